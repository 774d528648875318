/*
 * Checks the thesaurus reader and the lookup form built on it. The tests write small thesaurus
 * files as raw bytes, load them with TThesData and look at its validity flag, word order and
 * definition blocks. The form tests then drive TThesForm through its edit box, suggestion list and
 * link clicks over one shared set of entries. The message box hook is replaced for the length of a
 * test, so a rejected file is counted instead of shown. The last test reads an installed system
 * thesaurus and compares its synonyms with what libmythes returns.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/MsgIntf.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "proofing/ThesaurusForm.h"
#include "tests/support/TestSupport.h"

#ifdef ZRV_HAVE_LIBMYTHES
#include <mythes.hxx>
#endif

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using namespace zrv::test;

namespace {

const char* const kBom = "\xEF\xBB\xBF";

// SetUp saves the whole hook table and TearDown puts it back, so a derived fixture that overrides
// SetUp has to call this one first. Without that call TearDown would install an unfilled table.
class ThesaurusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        savedMsg = MsgHooks();
        Boxes = 0;
        // The handler captures nothing and reaches Boxes and LastBox only because they are static.
        // Their values therefore outlive a test, which is why SetUp sets the counter back to 0.
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            ++Boxes;
            LastBox = text;
            return int(mrOk);
        };
    }
    void TearDown() override { MsgHooks() = savedMsg; }
    // Each call writes the same t.thes in the scratch folder, so a second load replaces the file
    // of the first.
    std::unique_ptr<TThesData> Load(const std::string& bytes, bool system = false)
    {
        const std::string path = ScratchDir() + "/t.thes";
        WriteBytes(path, bytes);
        return std::make_unique<TThesData>(Utf8ToUtf16(path), system);
    }
    std::vector<std::string> Words(const TThesData& d)
    {
        std::vector<std::string> r;
        for (int i = 0; i < d.Count(); ++i)
            r.push_back(Utf16ToUtf8(d.Word(i)));
        return r;
    }
    TMsgHooks savedMsg;
    static inline int Boxes = 0;
    static inline std::string LastBox;
};

TEST_F(ThesaurusTest, FileLayout)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        std::vector<std::string> words;
    };
    // The entries stand in the order rust, run, rune to show that loading sorts them. Line ends
    // are mixed, a blank line splits the two meanings of run, and the last line has no line end.
    const std::string body = "rust|1\n(noun)|corrosion\nrun|2\r\n(verb)|go|move\r\n\r\n(noun)|trip\nrune|1\n(noun)|letter";
    // A file that breaks off at a bad entry is invalid but keeps the entries read before it. With
    // "b|1" followed by "A|0", b stays and A is not stored.
    const Case cases[] = {
        {"sorted without case", kBom + body, true, {"run", "rune", "rust"}},
        {"no byte-order mark", body, false, {}},
        {"too short", "\xEF\xBB", false, {}},
        {"count 0 stops", kBom + std::string("b|1\nx|y\nA|0\n(n)|z\n"), false, {"b"}},
        {"count not a number", kBom + std::string("b|1\nx|y\nc|two\n"), false, {"b"}},
        {"head without bar", kBom + std::string("b|1\nx|y\nc\n"), false, {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter has to restart for each case, since the check below expects exactly one box
        // for a bad file and none for a good one.
        Boxes = 0;
        auto d = Load(c.bytes);
        EXPECT_EQ(d->Valid, c.valid);
        EXPECT_EQ(Words(*d), c.words);
        EXPECT_EQ(Boxes, c.valid ? 0 : 1);
        if (!c.valid) {
            EXPECT_NE(LastBox.find("is not a valid data plugin."), std::string::npos);
        }
    }
    // Find ignores case, so RUN reaches the entry run. Its count of 2 makes the block reach from
    // the first meaning line to the second, with the CR LF and the blank line between them kept
    // and the final line end left off.
    auto d = Load(kBom + body);
    // Empty lines between meaning lines do not count; the last line is read whole.
    EXPECT_EQ(Utf16ToUtf8(d->Block(d->Find(u"RUN"))), "(verb)|go|move\r\n\r\n(noun)|trip");
    EXPECT_EQ(Utf16ToUtf8(d->Block(d->Find(u"rune"))), "(noun)|letter");
    // The entry run is a prefix of runs, but Find wants the whole word and answers -1.
    EXPECT_EQ(d->Find(u"runs"), -1);
}

TEST_F(ThesaurusTest, SystemFileNamesItsEncoding)
{
    // With the system flag the first line names the encoding and no byte-order mark is needed.
    // Byte E9 is U+00E9 in ISO 8859-1, and the search with U+00C9 shows that case is ignored
    // beyond ASCII too.
    auto d = Load("ISO8859-1\n\xe9t\xe9|1\n(noun)|summer\n", true);
    ASSERT_TRUE(d->Valid);
    ASSERT_EQ(d->Count(), 1);
    EXPECT_EQ(d->Word(0), u"\u00E9t\u00E9");
    EXPECT_EQ(d->Find(u"\u00C9T\u00C9"), 0);
}

class ThesFormTest : public ThesaurusTest {
protected:
    void SetUp() override
    {
        ThesaurusTest::SetUp();
        // The base SetUp runs first so that the message hook is in place during this load. Sorted,
        // the entries are fast, quick, rapid, run, rune, rust, each with one meaning. Go, dash,
        // swift and slow have no entry of their own, so they can't be link targets.
        data = Load(kBom + std::string("run|1\n(verb)|go|dash\nrune|1\n(noun)|letter\nrust|1\n(noun)|rot\n"
                                       "fast|1\n(adj)|quick (informal)|rapid|(antonym)slow\n"
                                       "quick|1\n(adj)|fast\nrapid|1\n(adj)|fast|swift\n"));
    }
    // Refresh is called here so that a test can read the suggestions and definitions straight
    // after getting the form.
    std::unique_ptr<TThesForm> Form(const std::u16string& word)
    {
        auto f = std::make_unique<TThesForm>(nullptr, *data, word, 1033);
        f->Refresh();
        return f;
    }
    std::vector<std::u16string> Suggestions(TThesForm& f) { return f.LookupBx->Items(); }
    std::unique_ptr<TThesData> data;
};

TEST_F(ThesFormTest, SuggestionsByPrefix)
{
    // The first pass takes the entries starting with "ru"; the next, with "r", adds rapid.
    auto f = Form(u"ru");
    EXPECT_EQ(Suggestions(*f), (std::vector<std::u16string>{u"run", u"rune", u"rust", u"rapid"}));
    EXPECT_TRUE(f->LookupBx->Enabled());
    // "rux" finds nothing, "ru" then gives run, rune and rust, and "r" adds rapid. The list keeps
    // the order of the passes, which is why rapid comes last although it sorts first.
    f->LookupEdt->SetText(u"rux"); // nothing in the first pass
    EXPECT_EQ(Suggestions(*f), (std::vector<std::u16string>{u"run", u"rune", u"rust", u"rapid"}));
    // Here "run" yields only rune, "ru" adds rust and "r" adds rapid. An entry found by an earlier
    // pass is not listed twice.
    f->LookupEdt->SetText(u"run"); // the word itself is no suggestion
    EXPECT_EQ(Suggestions(*f), (std::vector<std::u16string>{u"rune", u"rust", u"rapid"}));
    f->LookupEdt->SetText(u"RUSTY"); // three passes at most: "rusty", "rust", "rus"
    EXPECT_EQ(Suggestions(*f), (std::vector<std::u16string>{u"rust"}));
    f->LookupEdt->SetText(u"zzz");
    // The message takes the place of an entry in the list, so the list is disabled to keep it from
    // being picked as a word.
    EXPECT_EQ(Suggestions(*f), (std::vector<std::u16string>{u"(No suggestions)"}));
    EXPECT_FALSE(f->LookupBx->Enabled());
    EXPECT_EQ(f->Definitions(), u"No definitions for \"zzz\".");
    f->LookupEdt->SetText(u"");
    EXPECT_EQ(f->Definitions(), u"Specify text to lookup.");
}

TEST_F(ThesFormTest, DefinitionsLinkSynonymsOnly)
{
    auto f = Form(u"fast");
    // A link carries the entry's index in the data as its second number, so the expected text is
    // built from Find and not from fixed numbers. The note "(informal)" stays outside the link,
    // and the entry is found without it.
    const int quick = data->Find(u"quick"), rapid = data->Find(u"rapid");
    const std::u16string expected = std::u16string(1, hbLineBreak) + u"(adj) " +
                                    FormatHyperLink2(0, quick, u"quick") + u" (informal), " +
                                    FormatHyperLink2(0, rapid, u"rapid") + u", (antonym)slow" + char16_t(hbLineBreak) +
                                    char16_t(hbLineBreak);
    EXPECT_EQ(f->Definitions(), expected);
    // Several meanings are numbered in bold.
    auto r = Form(u"run");
    // With a single meaning no number is written: one line break and the six characters of
    // "(verb)" make up the seven compared.
    EXPECT_EQ(r->Definitions().substr(0, 7), std::u16string(1, hbLineBreak) + u"(verb)");
}

TEST_F(ThesFormTest, LinksGoBackAndInsert)
{
    auto f = Form(u"fast");
    EXPECT_FALSE(f->Buttons()->OkButton->Enabled());
    // Id 0 means "go to the entry with index Id2". The back link further down uses Id 1 and needs
    // no index.
    auto follow = [&](const char16_t* word) {
        THyperBoxHLink link;
        link.Id = 0;
        link.Id2 = data->Find(word);
        f->LinkClick(&link);
    };
    follow(u"quick");
    EXPECT_EQ(f->CurrentWord, u"quick");
    // Following a link also puts the word into the edit box. This change must not empty the
    // history as typing does, or there would be nothing to go back to.
    EXPECT_EQ(f->LookupEdt->Text(), u"quick");
    EXPECT_TRUE(f->Buttons()->OkButton->Enabled());
    follow(u"fast");
    follow(u"rapid");
    EXPECT_NE(f->Definitions().find(u"<-- Go back"), std::u16string::npos);
    THyperBoxHLink back;
    back.Id = 1;
    // The path was fast, quick, fast, rapid, so three clicks lead back to the opening word. There
    // the OK button is disabled again and the back link is gone.
    f->LinkClick(&back);
    f->LinkClick(&back);
    f->LinkClick(&back);
    EXPECT_EQ(f->CurrentWord, u"fast");
    EXPECT_FALSE(f->Buttons()->OkButton->Enabled());
    EXPECT_EQ(f->Definitions().find(u"<-- Go back"), std::u16string::npos);
    // Typing empties the history.
    follow(u"quick");
    f->LookupEdt->SetText(u"rapid");
    EXPECT_TRUE(f->History.empty());
    EXPECT_EQ(f->Definitions().find(u"<-- Go back"), std::u16string::npos);
    // A click in the suggestions goes there and remembers the word.
    f->LookupEdt->SetText(u"ru");
    // Index 1 is rune in the list run, rune, rust, rapid. The history receives the typed "ru"
    // although that is no entry.
    f->LookupBx->SetItemIndex(1);
    f->LookupBxClick();
    EXPECT_EQ(f->CurrentWord, u"rune");
    EXPECT_EQ(f->History, (std::vector<std::u16string>{u"ru"}));
}

// The meanings of the system's English thesaurus read as libmythes reads them.
TEST_F(ThesaurusTest, MeaningsEqualLibmythes)
{
#ifndef ZRV_HAVE_LIBMYTHES
    GTEST_SKIP() << "libmythes-dev is not installed";
#else
    const std::string dat = "/usr/share/mythes/th_en_US_v2.dat", idx = "/usr/share/mythes/th_en_US_v2.idx";
    if (!std::ifstream(dat) || !std::ifstream(idx))
        GTEST_SKIP() << "mythes-en-us is not installed";
    // Only the .dat file is given to TThesData, while libmythes needs the index file as well.
    TThesData ours(Utf8ToUtf16(dat), true);
    ASSERT_TRUE(ours.Valid);
    // This must stop the test, because the step below is Count() / 400 and a step of 0 would never
    // end the loop. As the division rounds down, at least 400 words are visited: 145003 entries
    // give a step of 362 and 401 words.
    ASSERT_GT(ours.Count(), 100000);
    MyThes reference(idx.c_str(), dat.c_str());
    int compared = 0;
    for (int i = 0; i < ours.Count(); i += ours.Count() / 400) {
        const std::string word = Utf16ToUtf8(ours.Word(i));
        SCOPED_TRACE(word);
        mentry* meanings = nullptr;
        const int n = reference.Lookup(word.c_str(), int(word.size()), &meanings);
        std::vector<std::string> lines;
        std::string block = Utf16ToUtf8(ours.Block(i));
        // Splits at either CR or LF and drops empty pieces, so a CR LF pair or a blank line adds
        // no meaning. When no break is left, e becomes the size and a moves past it, which ends
        // the loop.
        for (size_t a = 0; a <= block.size();) {
            size_t e = block.find_first_of("\r\n", a);
            if (e == std::string::npos)
                e = block.size();
            if (e > a)
                lines.push_back(block.substr(a, e - a));
            a = e + 1;
        }
        // An assertion, because the loop below indexes lines up to n.
        ASSERT_EQ(int(lines.size()), n);
        for (int m = 0; m < n; ++m) {
            std::vector<std::string> fields;
            std::string line = lines[size_t(m)];
            // Cuts off the part of speech before the first bar, which psyns does not contain:
            // "(noun)|a|b" becomes "a|b".
            line = line.substr(line.find('|') + 1);
            for (size_t a = 0;;) {
                const size_t e = line.find('|', a);
                // For the last field e is npos, and substr cuts the oversized length down to the
                // end of the line.
                fields.push_back(line.substr(a, e - a));
                if (e == std::string::npos)
                    break;
                a = e + 1;
            }
            // The strings are copied out of the library's array, which CleanUpAfterLookup releases
            // below.
            std::vector<std::string> expected(meanings[m].psyns, meanings[m].psyns + meanings[m].count);
            EXPECT_EQ(fields, expected);
        }
        reference.CleanUpAfterLookup(&meanings, n);
        ++compared;
    }
    EXPECT_GE(compared, 400);
#endif
}

}

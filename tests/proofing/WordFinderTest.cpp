// The proofing word around a position, and the caret-word state.
#include <gtest/gtest.h>

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Selection.h"
#include "document/WordList.h"
#include "proofing/Hooks.h"
#include "tests/document/DocBuilder.h"
#include "tests/proofing/ProofingFixtures.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

namespace {

// Gives each test a folder with a small English and a small French dictionary, and a document
// builder to put paragraphs in. A word missing from these lists, such as wrld, counts as misspelt.
class WordFinderTest : public SpellFolderTest {
protected:
    void SetUp() override
    {
        SpellFolderTest::SetUp();
        // "e.g." and "well-known" are listed with their punctuation, so the finder can recognise
        // them whole. "books" is there for the optional plural in "book(s)".
        Write("en.zlx", EncodeZlx({"hello", "world", "friend", "end", "next", "word", "e.g.", "etc.", "the", "this",
                                    "is", "a", "book", "books", "and", "well-known", "known", "well"},
                                   1033));
        Write("en.ssc", Ssc(1033, {"en.zlx"}, {}));
        // The dictionary holds the accented letter as the single byte E9, while the document text
        // has U+00E9 and the results are compared in UTF-8.
        Write("fr.zlx", EncodeZlx({"homme", "l", "\xE9tat-major", "le"}, 1036));
        Write("fr.ssc", Ssc(1036, {"fr.zlx"}, {}));
    }
    // Returns the paragraph's index in the document. The language code in front does not shift the
    // offsets the tests use: in "hello wrld end" the range 6 to 10 is wrld.
    int32_t Para(const char16_t* text, int32_t language = 1033)
    {
        TPar* p = NewParagraph(&b.doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpLanguage, language);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        return InsertInStory(b.doc, p, stMain);
    }
    // The word found at an offset, as text.
    std::string WordAt(int32_t par, int32_t offset, bool* address = nullptr)
    {
        TDocPos pos;
        SetDocPos(par, offset, pos);
        TProofWord w;
        int32_t language = 0;
        GetSpellcheckManager().FindWordAt(b.doc, pos, w, language);
        if (address)
            *address = w.Address;
        // A span of length 0 means that there is no word at the position.
        if (w.Span.Length == 0)
            return "";
        return Utf16ToUtf8(GetPieceText(&b.doc, {w.Span.Par, w.Span.Offset, w.Span.Length}, 0));
    }
    TDocBuilder b;
};

TEST_F(WordFinderTest, WordsAroundPositions)
{
    struct Case {
        const char16_t* Text;
        int32_t Language;
        int32_t Offset;
        const char* Want;
    };
    // Punctuation inside a word stays, as in "hello,world" and "end.Next", though both halves are
    // in the dictionary. At the edge it goes, so "word." gives word, but "e.g." keeps its last
    // full stop because the dictionary lists it so. The bracket ends friend in "friend(s)", and
    // the French l' is cut off homme.
    const Case cases[] = {
        {u"hello,world again", 1033, 2, "hello,world"},
        {u"a friend(s) here", 1033, 4, "friend"},
        {u"the end.Next one", 1033, 5, "end.Next"},
        {u"see e.g. this", 1033, 5, "e.g."},
        {u"a word. Then", 1033, 3, "word"},
        {u"--- ...", 1033, 1, ""},
        {u"l'homme est", 1036, 4, "homme"},
        {u"un \u00E9tat-major fort", 1036, 5, "\xC3\xA9tat-major"},
        {u"a well-known book", 1033, 3, "well-known"},
        {u"\"quoted\" word", 1033, 3, "quoted"},
        // Unknown words without punctuation are taken whole, however long.
        {u"say aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaahello now", 1033, 20,
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaahello"},
        {u"un homme2b ici", 1036, 5, "homme2b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        // The document is emptied for each case so that nothing from the paragraph before can
        // affect the search.
        b.Clear();
        const int32_t par = Para(c.Text, c.Language);
        EXPECT_EQ(WordAt(par, c.Offset), c.Want);
    }
}

TEST_F(WordFinderTest, PageFieldNumeralsAndNoteReferences)
{
    // "page XIV and XIV": the first XIV is a PAGE field's result.
    TField* page = NewFieldOfKind(mkField);
    page->FieldType = 33;
    b.doc.Markers->Add(page);
    TPar* p = NewParagraph(&b.doc);
    p->Format = DefaultParFormat;
    p->AppendCode(cpLanguage, 1033);
    p->AppendText(u"page ");
    // The start and end codes name the field by its handle, and the XIV between them is its
    // result.
    p->AppendCode(icMarkStart, page->Handle);
    p->AppendText(u"XIV");
    p->AppendCode(icMarkEnd, page->Handle);
    p->AppendText(u" and XIV");
    p->AppendCode(icSpecial, scParMark);
    const int32_t par = InsertInStory(b.doc, p, stMain);
    // "a word" and a footnote reference right after it.
    TField* note = NewFieldOfKind(mkNoteRef);
    b.doc.Markers->Add(note);
    TPar* q = NewParagraph(&b.doc);
    q->Format = DefaultParFormat;
    q->AppendCode(cpLanguage, 1033);
    q->AppendText(u"a word");
    q->AppendCode(icMarkStart, note->Handle);
    q->AppendCode(icSpecial, scNoteRef);
    q->AppendCode(icMarkEnd, note->Handle);
    q->AppendText(u" more");
    q->AppendCode(icSpecial, scParMark);
    const int32_t par2 = InsertInStory(b.doc, q, stMain);
    // The fields were put into the paragraphs by hand, so the index of fields is marked out of
    // date before the first search relies on it.
    b.doc.SetFlag(dfFieldIndexStale, true);
    // The codes take up no offsets: the first XIV is at 5 to 8 and the second at 13 to 16. The
    // same numerals are skipped as a page field's result and found as plain text.
    EXPECT_EQ(WordAt(par, 6), "");
    EXPECT_EQ(WordAt(par, 14), "XIV");
    // The note reference follows the word with no space between, and must not become part of it.
    EXPECT_EQ(WordAt(par2, 3), "word");
}

TEST_F(WordFinderTest, AddressesWhenIgnored)
{
    const int32_t par = Para(u"visit https://example.com/page today");
    // With this option an address is taken whole, with its colon, slashes and full stop. Offset 12
    // is the first slash, so the search has to grow over punctuation in both directions.
    GetSpellcheckManager().Options = soCaseCheck | soIgnoreAddresses;
    bool address = false;
    EXPECT_EQ(WordAt(par, 12, &address), "https://example.com/page");
    EXPECT_TRUE(address);
    EXPECT_EQ(WordAt(par, 2, &address), "visit");
    EXPECT_FALSE(address);
}

TEST_F(WordFinderTest, DoubledWordsAtTheCaret)
{
    struct Case {
        const char16_t* Text;
        int32_t Caret;
        bool Doubled;
        const char* Phrase;
    };
    // In the first case the caret is in the second "the", and the phrase reported includes both
    // spaces. A comma between the words prevents a doubling, and so do words made of digits.
    const Case cases[] = {
        {u"the  the end", 6, true, "the  the"},
        {u"the, the end", 6, false, ""},
        {u"12 12 end", 4, false, ""},
    };
    TSpellcheckManager& m = GetSpellcheckManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        b.Clear();
        const int32_t par = Para(c.Text);
        m.Options = soCaseCheck | soDoubledWords;
        SetDocPos(par, c.Caret, b.doc.Caret);
        m.CheckWordAtCaret(b.doc);
        EXPECT_EQ(m.Doubled, c.Doubled);
        // "the" is in the dictionary, so only the doubling can set this flag.
        EXPECT_EQ(m.Misspelled, c.Doubled);
        EXPECT_EQ(m.DoubledText, c.Phrase);
        EXPECT_FALSE(m.NoSpellchecker);
    }
}

TEST_F(WordFinderTest, CaretWordStateWithoutSpellchecker)
{
    // The folder has no dictionary for this language. The word is still reported, but it does not
    // count as misspelt because nothing could check it.
    const int32_t par = Para(u"hola mundo", 0x0C0A);
    SetDocPos(par, 2, b.doc.Caret);
    TSpellcheckManager& m = GetSpellcheckManager();
    m.CheckWordAtCaret(b.doc);
    EXPECT_TRUE(m.NoSpellchecker);
    EXPECT_FALSE(m.Misspelled);
    EXPECT_EQ(m.CaretText, "hola");
    // A click in the spaces just after a word reports that word.
    b.Clear();
    const int32_t p2 = Para(u"wrld   next");
    // The word ends at offset 4 and next begins at 7. Offset 6 is thus closer to next, and the
    // word before the spaces is still the one reported.
    SetDocPos(p2, 6, b.doc.Caret);
    m.CheckWordAtCaret(b.doc);
    EXPECT_EQ(m.CaretText, "wrld");
    EXPECT_TRUE(m.Misspelled);
}

TEST_F(WordFinderTest, MisspeltSelectionOrCaretWord)
{
    const int32_t par = Para(u"hello wrld end");
    SetDocPos(par, 1, b.doc.Caret);
    EXPECT_FALSE(IsMisspeltSelection(b.doc));
    SetDocPos(par, 8, b.doc.Caret);
    EXPECT_TRUE(IsMisspeltSelection(b.doc));
    // From here a range is selected, and its text decides instead of the word at the caret.
    SelectionOf(b.doc).SetSingleRange(par, 6, par, 10);
    EXPECT_TRUE(IsMisspeltSelection(b.doc)) << "the selected wrld";
    SelectionOf(b.doc).SetSingleRange(par, 0, par, 5);
    EXPECT_FALSE(IsMisspeltSelection(b.doc)) << "the selected hello";
}

TEST_F(WordFinderTest, OptionalPluralAndPhrases)
{
    // The brackets are at offsets 6 and 8 and the s at 7, which gives the start 7 and length 1
    // passed below.
    const int32_t par = Para(u"a book(s) here");
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    // "s" between parentheses after "book" is right because "books" is.
    EXPECT_EQ(s->CheckPhrase(b.doc, par, 7, 1, 1033, nullptr, "s"), crCorrect);
    EXPECT_TRUE(IsOptionalPluralSuffix(b.doc, par, 7, 1, "s", 1033));
    // The paragraph is the same as above and only the language argument differs, so the plural
    // rule follows the argument.
    EXPECT_FALSE(IsOptionalPluralSuffix(b.doc, par, 7, 1, "s", 1031));
}

TEST_F(WordFinderTest, WordListsTakeTheSpellCheckersForms)
{
    // Replaces the list written by SetUp, so that Paris exists only with its capital.
    Write("en.zlx", EncodeZlx({"Paris", "dog", "tis", "in"}, 1033));
    const TWordListServices saved = WordListServices;
    InstallProofing();
    const int32_t par = Para(u"paris 'tis dog's in \u0395\u03bb\u03bb\u03ac\u03b4\u03b1");
    TParWords& w = BuildWordList(b.doc, par);
    // The services are global. They are restored before the first check, so a failing check can't
    // leave them installed for other tests.
    WordListServices = saved;
    std::vector<std::u16string> words;
    std::vector<int32_t> starts;
    // Phrase entries are skipped, as only single words are compared here.
    for (size_t k = 0; k < w.Count(); ++k)
        if (!w.Entries[k].IsPhrase) {
            words.emplace_back(w.Item(k));
            starts.push_back(w.Entries[k].Start);
        }
    // The dictionary's capitals, the apostrophe cut off a word the checker
    // rejects, no possessive ending, and a word outside the code page as typed.
    const std::vector<std::u16string> expected = {u"Paris", u"tis", u"dog", u"in",
                                                  u"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1"};
    EXPECT_EQ(words, expected);
    // The start moves with the text that is cut off in front: the apostrophe is at 6, so tis
    // starts at 7. Cutting the end of "dog's" leaves its start at 11.
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 7, 11, 17, 20}));
}

}

// The clipboard history and the Darido Zoda over the offscreen desktop
// clipboard (the environment of ClipboardTest.cpp starts the document model
// and the clipboard manager).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "formats/native/DocIO.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "platform/Clipboard.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/ClippyBank.h"
#include "tests/foundation/UserHome.h"
#include "tests/support/DocFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::platform::Utf8ToUtf16;
using zrv::test::ParTexts;
using zrv::platform::testing::SetClipboardMime;

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Each case starts with a fresh manager (captions count from 1), a fresh
// user folder and the history on with the cap given.
class ClipHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::test::FreshUserHome();
        setenv("TMPDIR", (std::string(getenv("HOME")) + "/tmp").c_str(), 1);
        ::mkdir((std::string(getenv("HOME")) + "/tmp").c_str(), 0700);
        unsetenv("XDG_RUNTIME_DIR");
        zrv::platform::ResetTempFolderForTesting();
        FreeClipboardManager();
        CreateClipboardManager();
        FSavedGeneral = *LiveOptions().General;
        FSavedFlags = LiveOptions().Edit->Flags;
        LiveOptions().Edit->Flags |= eoClipboardHistory;
        SetCap(10);
    }
    void TearDown() override
    {
        FreeClipboardManager();
        CreateClipboardManager();
        *LiveOptions().General = FSavedGeneral;
        LiveOptions().Edit->Flags = FSavedFlags;
        for (TDoc* d : FDocs) {
            delete d;
        }
    }
    void SetCap(int cap) { LiveOptions().General->Histories = cap; }
    TClipboardManager& M() { return *GetClipboardManager(); }
    void Capture(const std::vector<std::pair<std::string, std::string>>& mime)
    {
        SetClipboardMime(mime);
        ASSERT_TRUE(M().Open(0));
        M().AddHistoryItem();
        M().Close();
    }
    void CaptureText(const std::string& text) { Capture({{"text/plain", text}}); }
    std::vector<std::u16string> Captions()
    {
        std::vector<std::u16string> out;
        for (const TClipHistoryItem* i : M().History())
            out.push_back(i->Caption);
        return out;
    }
    TDoc* Doc(const std::string& rtf)
    {
        TDoc* doc = NewDocWithoutForm();
        TDocOpeningOptions o;
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        EXPECT_TRUE(doc->Open(o));
        doc->RecordsUndo = 1;
        FDocs.push_back(doc);
        return doc;
    }
    std::u16string Text(TDoc& doc)
    {
        std::u16string out;
        for (const std::u16string& p : ParTexts(doc))
            out += p + u"|";
        return out;
    }

    std::vector<TDoc*> FDocs;
    TGeneralOptions FSavedGeneral;
    uint32_t FSavedFlags = 0;
};

TEST(ClipHistoryCaption, TextCaptions)
{
    const std::u16string twoHundred(200, u'x');
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string caption;
    } cases[] = {
        {"leading blanks and line ends go", u"  \r\nline\r\nmore", u"\"line\""},
        {"long single line", twoHundred, u"\"" + twoHundred.substr(0, 75) + u"...\""},
        {"cut at a lone LF", u"one\ntwo", u"\"one\""},
        {"trailing blanks go", u"word \t ", u"\"word\""},
        {"only blanks", u" \r\n \t", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistoryTextCaption(c.text, (c.text.size() + 1) * 2), c.caption);
    }
}

TEST_F(ClipHistory, PicturesAndDataWithoutTextAreNumbered)
{
    // A 2 x 2 picture, as another program offers it.
    std::vector<uint8_t> dib(40 + 16, 0);
    dib[0] = 40;
    dib[4] = 2;
    dib[8] = 2;
    dib[12] = 1;
    dib[14] = 32;
    std::vector<uint8_t> png;
    ASSERT_TRUE(DibToPng(dib.data(), dib.size(), png));
    Capture({{"image/png", std::string(png.begin(), png.end())}});
    Capture({{"text/uri-list", "file:///etc/hostname\r\n"}});
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Clip 2", u"Clip 1 (picture)"}));
    // The picture comes back as the picture it was.
    TMemory data;
    ASSERT_TRUE(M().History()[1]->LoadData(data));
    ASSERT_GE(data.Length(), 40);
    EXPECT_EQ(data.Data()[4], 2);
}

TEST_F(ClipHistory, TheCapDropsTheOldestFileAndRepastingMovesAnItemFirst)
{
    SetCap(3);
    for (const char* t : {"one", "two", "three"})
        CaptureText(t);
    const std::string oldest = M().History().back()->FileName;
    struct stat st;
    ASSERT_EQ(::stat(oldest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "history files may hold passwords";
    CaptureText("four");
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"\"four\"", u"\"three\"", u"\"two\""}));
    EXPECT_FALSE(Exists(oldest));

    TDoc* doc = Doc("{\\rtf1 {\\pard start \\par}}");
    SelectionRanges(*doc).SetSingleRange(0, 6, 0, 6);
    SetDocPos(0, 6, CaretOf(*doc));
    M().PasteHistoryItem(*doc, 2);
    EXPECT_EQ(ParTexts(*doc)[0], u"start two");
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"\"two\"", u"\"four\"", u"\"three\""}));
    EXPECT_EQ(M().PastingItem(), nullptr);
}

TEST_F(ClipHistory, SwitchingTheHistoryOffDeletesEveryFile)
{
    CaptureText("a");
    CaptureText("b");
    std::vector<std::string> files;
    for (const TClipHistoryItem* i : M().History())
        files.push_back(i->FileName);
    LiveOptions().Edit->Flags &= ~eoClipboardHistory;
    GetOptionsHolder()->TrimRecentLists();
    EXPECT_TRUE(M().History().empty());
    for (const std::string& f : files)
        EXPECT_FALSE(Exists(f)) << f;
    // A cap of 0 records nothing.
    LiveOptions().Edit->Flags |= eoClipboardHistory;
    SetCap(0);
    CaptureText("c");
    EXPECT_TRUE(M().History().empty());
}

TEST_F(ClipHistory, TheWatchSkipsSecretsAndUnchangedContent)
{
    auto watch = [&] {
        NoteClipboardChanged();
        ClipboardIdleStep(100);
    };
    SetClipboardMime({{"text/plain", "password"}, {"x-kde-passwordManagerHint", "secret"}});
    watch();
    EXPECT_TRUE(M().History().empty());
    SetClipboardMime({{"text/plain", "hello"}});
    NoteClipboardChanged();
    ClipboardIdleStep(10);
    EXPECT_TRUE(M().History().empty()) << "the user has not paused 50 ms yet";
    ClipboardIdleStep(60);
    watch();
    EXPECT_EQ(Captions(), std::vector<std::u16string>{u"\"hello\""});
}

// ---- the Darido Zoda ----------------------------------------------------------------------

TEST_F(ClipHistory, BankStepsAreOneUndoEachAndTheBankSurvivesARestart)
{
    TDoc* source = Doc("{\\rtf1 {\\pard alpha beta\\par}}");
    SelectionRanges(*source).SetSingleRange(0, 0, 0, 5);
    AppendToClippyBank(*source);
    TClippyBank* bank = M().GetClippyBank();
    TDoc& b = *bank->Doc();
    b.RecordsUndo = 1;
    EXPECT_TRUE(b.IsDaridoZoda);
    EXPECT_EQ(ParTexts(b)[0], u"alpha");

    // Appending again adds a paragraph end and the text: one Undo takes both.
    SelectionRanges(*source).SetSingleRange(0, 6, 0, 10);
    const std::u16string once = Text(b);
    AppendToClippyBank(*source);
    EXPECT_EQ(ParTexts(b)[1], u"beta");
    UndoStep(&b, true);
    EXPECT_EQ(Text(b), once);
    RedoStep(&b);
    EXPECT_EQ(ParTexts(b)[1], u"beta");

    // Cut to the bank takes the text out of the source.
    SelectionRanges(*source).SetSingleRange(0, 5, 0, 10);
    CutToClippyBank(*source);
    EXPECT_EQ(ParTexts(*source)[0], u"alpha");

    // Paste from the bank is one step of the target.
    TDoc* target = Doc("{\\rtf1 {\\pard x\\par}}");
    SelectionRanges(*target).SetSingleRange(0, 1, 0, 1);
    SetDocPos(0, 1, CaretOf(*target));
    const int targetBefore = HistoryCount(target);
    PasteFromClippyBank(*target);
    EXPECT_EQ(HistoryCount(target), targetBefore + 1);
    EXPECT_NE(Text(*target).find(u"beta"), std::u16string::npos);

    // Saved, and read back by the next run.
    SaveClippyBank(bank);
    ASSERT_TRUE(Exists(zrv::platform::Utf16ToUtf8(GetClippyBankPath())));
    FreeClipboardManager();
    CreateClipboardManager();
    TDoc& again = *M().GetClippyBank()->Doc();
    EXPECT_NE(Text(again).find(u"alpha|beta"), std::u16string::npos) << zrv::platform::Utf16ToUtf8(Text(again));

    // Emptying is one step; emptying an empty bank makes none.
    again.RecordsUndo = 1;
    const int full = HistoryCount(&again);
    EmptyClippyBank();
    EXPECT_TRUE(M().GetClippyBank()->IsEmpty());
    EXPECT_EQ(HistoryCount(&again), full + 1);
    EmptyClippyBank();
    EXPECT_EQ(HistoryCount(&again), full + 1);
    EXPECT_FALSE(ClippyBankHasContent());
}

TEST_F(ClipHistory, AnUnreadableBankFileIsSetAsideNotOverwritten)
{
    const std::string path = zrv::platform::Utf16ToUtf8(GetClippyBankPath());
    ::mkdir((std::string(getenv("HOME")) + "/Documents").c_str(), 0700);
    ::mkdir((std::string(getenv("HOME")) + "/Documents/Scrivora").c_str(), 0700);
    // A compound file whose directory is gone: no reader takes it.
    std::string broken = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    broken.resize(1024, '\xFF');
    zrv::test::WriteBytes(path, broken);
    const bool suppressed = MsgBoxes.Suppressed;
    MsgBoxes.Suppressed = true;
    TClippyBank* bank = M().GetClippyBank();
    MsgBoxes.Suppressed = suppressed;
    EXPECT_TRUE(bank->IsEmpty());
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Exists(path.substr(0, path.size() - 4) + " (unreadable 1).rtf"));
}

TEST_F(ClipHistory, TheCollectorAppendsWhatReachesTheClipboard)
{
    M().Collecting = true;
    SetClipboardMime({{"text/plain", "first"}});
    NoteClipboardChanged();
    ClipboardIdleStep(100);
    SetClipboardMime({{"text/plain", "second"}});
    NoteClipboardChanged();
    ClipboardIdleStep(100);
    EXPECT_EQ(Text(*M().GetClippyBank()->Doc()), u"first|second|");
    EXPECT_TRUE(M().History().empty()) << "the collector takes the history's place";
    SetClipboardMime({{"text/plain", "hidden"}, {"x-kde-passwordManagerHint", "secret"}});
    NoteClipboardChanged();
    ClipboardIdleStep(100);
    EXPECT_EQ(Text(*M().GetClippyBank()->Doc()), u"first|second|");
}

} // namespace

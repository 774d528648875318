// Save as Web Page with its dialogs scripted: the name offered, the pictures
// folder, the dialog's title, background and validation, Cancel in either
// dialog, the browser preview, and a document that ends as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Par.h"
#include "document/Sections.h"
#include "formats/markup/SaveAsWeb.h"
#include "foundation/ColorPal.h"
#include "foundation/CommonDialogs.h"
#include "foundation/Folders.h"
#include "layout/CollapsedHeadings.h"
#include "platform/vcl/Dialogs.h"
#include "shell/DocDispFileTypes.h"
#include "shell/WebPageSave.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"
#include "tests/shell/ShellFixture.h"

namespace fs = std::filesystem;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using zrv::test::Later;

namespace {

// Used in two forms: as hex text inside an RTF picture, and as real bytes through PngBytes. Both
// are the same picture, so a change here reaches the embedded and the file-based tests alike.
const char* const PngHex = "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73000000104944415478"
                           "9c63f8cfc000440c100a001fee03fd8b5f14d40000000049454e44ae426082";

std::string PngBytes()
{
    std::string out;
    // Takes two digits at a time, so "41" becomes the byte 65. Testing both digits ends the loop
    // before a lone last digit.
    for (size_t i = 0; PngHex[i] && PngHex[i + 1]; i += 2)
        out.push_back(char(std::stoi(std::string(PngHex + i, 2), nullptr, 16)));
    return out;
}

std::string Rtf(const std::string& body)
{
    // The shell around every test document: one font, and a size of 24 half-points, which is 12
    // points.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 " + body + "}";
}

// The picture is 2 by 2 pixels with a wanted size of 300 twips each way, which is 15 points. RTF
// takes the data as hex digits, so the text goes in unconverted.
std::string Pict() { return std::string("{\\pict\\pngblip\\picw2\\pich2\\picwgoal300\\pichgoal300 ") + PngHex + "}"; }

// Runs the save with nobody at the screen: file dialogs are answered from a list and the web page
// dialog is worked by a script. A test first calls AnswerFiles and Script, in either order, and
// then SaveDocumentAsWeb, during which both come into play. What the file dialogs were asked is
// kept in Requests, and what was written is found under Out. SetUp starts each test with default
// web options and TearDown puts the earlier ones back.
class WebPageSaveTest : public zrv::test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SavedOptions = GetOptionsHolder()->SaveAsWeb;
        // Tests compare against the default options, so a choice left by earlier use must not show
        // through.
        GetOptionsHolder()->SaveAsWeb = TSaveAsWebOptions{};
        // The trailing slash lets tests append a file name directly. Only saves write here, so an
        // empty folder proves that nothing was saved.
        Out = Home + "/out/";
        fs::create_directories(Out);
    }
    void TearDown() override
    {
        // This runner and the callback ended on the next line both hold the fixture's this
        // pointer, so they must be gone before the fixture is.
        zrv::platform::DialogRunners.FileDialog = nullptr;
        zrv::test::EndWhenShown();
        GetOptionsHolder()->SaveAsWeb = SavedOptions;
        ShellTest::TearDown();
    }
    // File dialogs are recorded and answered with the next path; an empty
    // one cancels.
    void AnswerFiles(std::vector<std::string> paths)
    {
        Files = std::move(paths);
        // Cleared together with the new list, because the number of requests so far is the index
        // of the next answer.
        Requests.clear();
        zrv::platform::DialogRunners.FileDialog = [this](TFileDialogRecord& r) {
            // Recorded before the answer is filled in, so Requests shows the name the program
            // offered and not the path returned to it.
            Requests.push_back(r);
            // A request past the end of the list is cancelled too: with one path given, the second
            // dialog gets false instead of waiting for a user.
            if (Requests.size() > Files.size() || Files[Requests.size() - 1].empty())
                return false;
            r.File = Utf8ToUtf16(Files[Requests.size() - 1]);
            return true;
        };
    }
    // The dialog, once shown, runs the script and then presses a button
    // (Save or Cancel); the form is remembered while it runs.
    void Script(std::function<void(TSaveAsWebForm*)> script, bool save)
    {
        // Kept in a member because the script runs only after this function has returned, while
        // the save shows its dialog. Variables a script captures by reference must live until
        // then.
        Steps = std::move(script);
        SaveWithButton = save;
        zrv::test::WhenShown<TSaveAsWebForm>([this](TSaveAsWebForm* f) {
            Later(f, [this, f] {
                Form = f;
                if (Steps)
                    Steps(f);
                // Skipped when the script has closed the dialog itself. The casts give both arms
                // of the choice one type.
                if (f->ModalResult == mrNone)
                    (SaveWithButton ? static_cast<TButton*>(f->Buttons()->OkButton)
                                    : static_cast<TButton*>(f->Buttons()->CancelButton))->Click();
                // Validation kept the dialog open: leave it.
                if (f->ModalResult == mrNone)
                    f->Buttons()->CancelButton->Click();
            });
        });
    }
    TDoc* OpenRtf(const std::string& name, const std::string& body)
    {
        // EXPECT and not ASSERT, since ASSERT can only be used in functions returning void. After
        // a failure the active document is still returned, so callers check it for null.
        EXPECT_TRUE(Open(Write(name, Rtf(body))));
        return GetActiveDoc();
    }
    std::string Page(const std::string& name) { return zrv::test::ReadBytes(Out + name); }

    TSaveAsWebOptions SavedOptions;
    std::string Out;
    std::vector<std::string> Files;
    // Requests[i] is the dialog that was answered with Files[i].
    std::vector<TFileDialogRecord> Requests;
    std::function<void(TSaveAsWebForm*)> Steps;
    bool SaveWithButton = true;
    TSaveAsWebForm* Form = nullptr;
};

// The whole text of a document, for before-and-after comparisons.
std::u16string AllText(TDoc* doc)
{
    std::u16string text;
    for (int32_t i = 0; i < doc->ParCount(); ++i) {
        TPar* p = doc->Par(i);
        // Appended by length, without relying on a terminator, and copied before ReleaseText gives
        // the text back.
        text.append(p->GetText(), size_t(p->Length));
        p->ReleaseText();
        // Marks each paragraph's end, so that a moved break is noticed: "ab" and "c" give "ab|c|",
        // while "a" and "bc" give "a|bc|".
        text += u'|';
    }
    return text;
}

} // namespace

// The plain path through both dialogs: no script, just Save. It checks the name offered, the
// relative link to the picture and that the open document is not renamed or marked as changed.
TEST_F(WebPageSaveTest, ReportOffersItsNameAndFillsItsPicturesFolder)
{
    TDoc* doc = OpenRtf("Report.rtf", "One " + Pict() + " two\\par");
    ASSERT_NE(doc, nullptr);
    AnswerFiles({Out + "Report.htm"});
    Script(nullptr, true);
    ASSERT_TRUE(SaveDocumentAsWeb(*doc));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_TRUE(Requests[0].Save);
    EXPECT_EQ(Utf16ToUtf8(Requests[0].Title), "Save Document As Web Page...");
    // The offered name is that of the open document with its extension exchanged: Report.rtf gives
    // Report.htm.
    EXPECT_EQ(Utf16ToUtf8(FileNameOf(Requests[0].File)), "Report.htm");
    EXPECT_NE(Utf16ToUtf8(Requests[0].Filter).find("Web Page (*.htm; *.html)"), std::string::npos);
    // The folder is named after the page with "_files" added, and the link is relative, so page
    // and folder can be moved together.
    EXPECT_NE(Page("Report.htm").find("src=\"Report_files/Img000001.png\""), std::string::npos) << Page("Report.htm");
    EXPECT_TRUE(fs::exists(Out + "Report_files/Img000001.png"));
    // The document keeps its own name, format and saved state.
    EXPECT_EQ(Utf16ToUtf8(doc->FileName), Home + "/Report.rtf");
    EXPECT_EQ(doc->Modified, 0);
}

// The title offered comes from the properties, or from the first sentence;
// what is typed reaches the page's head, escaped, and stays with the document.
TEST_F(WebPageSaveTest, TypedTitleKeywordsAndAuthorReachTheHead)
{
    TDoc* doc = OpenRtf("letter.rtf", "First sentence here. More text.\\par");
    ASSERT_NE(doc, nullptr);
    AnswerFiles({Out + "letter.htm"});
    std::u16string offered;
    Script(
        [&](TSaveAsWebForm* f) {
            // Read before the new text is set; afterwards the offer would be lost.
            offered = f->TitleEdt->Text();
            f->TitleEdt->SetText(u"Fish & <Chips>");
            f->KeywordsEdt->SetText(u"food, \"fried\"");
            f->AuthorEdt->SetText(u"Cook & Co");
        },
        true);
    ASSERT_TRUE(SaveDocumentAsWeb(*doc));
    // The full stop that ends the sentence is not part of the title.
    EXPECT_EQ(Utf16ToUtf8(offered), "First sentence here");
    const std::string page = Page("letter.htm");
    EXPECT_NE(page.find("<title>Fish &amp; &lt;Chips&gt;</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<meta name=\"keywords\" content=\"food, &quot;fried&quot;\">"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"Author\" content=\"Cook &amp; Co\">"), std::string::npos);
    // The document keeps the text as typed. Only the page holds the escaped form, so a later save
    // does not escape it twice.
    EXPECT_EQ(Utf16ToUtf8(doc->WebInfo.Title), "Fish & <Chips>");
    // The next time the dialog offers what was typed.
    AnswerFiles({Out + "letter2.htm"});
    Script([&](TSaveAsWebForm* f) { offered = f->TitleEdt->Text(); }, false);
    // Cancelled, because the offered title is all that is wanted from this second run.
    EXPECT_FALSE(SaveDocumentAsWeb(*doc));
    EXPECT_EQ(Utf16ToUtf8(offered), "Fish & <Chips>");
}

// The first block cancels the file dialog, the second gets past it and cancels the web page dialog
// after changing its fields. The checks after both look for any trace in options, document and
// folder.
TEST_F(WebPageSaveTest, CancelInEitherDialogLeavesEverythingAsItWas)
{
    TDoc* doc = OpenRtf("plain.rtf", "Text " + Pict() + "\\par");
    ASSERT_NE(doc, nullptr);
    doc->WebInfo = {u"Kept title", u"kept", u"Keeper"};
    {
        SCOPED_TRACE("the save dialog");
        AnswerFiles({""});
        // The script is there only to fail: reaching it would mean the second dialog opened
        // although the first was cancelled.
        Script([](TSaveAsWebForm*) { ADD_FAILURE() << "no dialog after a cancelled save dialog"; }, true);
        EXPECT_FALSE(SaveDocumentAsWeb(*doc));
    }
    {
        SCOPED_TRACE("the web page dialog");
        AnswerFiles({Out + "plain.htm"});
        Script(
            [](TSaveAsWebForm* f) {
                f->TitleEdt->SetText(u"Changed");
                f->SepFldrChkBx->SetChecked(false);
                // The handlers are called by hand after the value is set, so the test does not
                // depend on the setters calling them.
                f->SepFldrChkBxClick();
                f->BkColorCmbBx->SetColor32(0x00FF00);
                f->BkColorCmbBxChange();
            },
            false);
        EXPECT_FALSE(SaveDocumentAsWeb(*doc));
    }
    // The script had switched this off and chosen a colour; both must still hold the default
    // values that SetUp stored.
    EXPECT_TRUE(GetOptionsHolder()->SaveAsWeb.SepFldr);
    EXPECT_EQ(GetOptionsHolder()->SaveAsWeb.BkClr, COLORREF(0x80000000));
    EXPECT_EQ(Utf16ToUtf8(doc->WebInfo.Title), "Kept title");
    EXPECT_EQ(Utf16ToUtf8(doc->WebInfo.Author), "Keeper");
    EXPECT_TRUE(fs::is_empty(Out)) << "nothing is written";
    EXPECT_EQ(doc->Modified, 0);
}

// The colour box starts with "(None)"; a colour gives bgcolor and the
// preview's colour; a picture is browsed for, shown and cleared.
TEST_F(WebPageSaveTest, BackgroundColourAndPicture)
{
    TDoc* doc = OpenRtf("bg.rtf", "Text\\par");
    ASSERT_NE(doc, nullptr);
    zrv::test::WriteBytes(Home + "/tile.png", PngBytes());
    uint32_t previewColour = 0;
    std::u16string shown, cleared;
    bool clearEnabled = false, clearDisabled = true;
    Script(
        [&](TSaveAsWebForm* f) {
            EXPECT_EQ(f->BkColorCmbBx->Color32(), ColorAutomatic);
            EXPECT_EQ(Utf16ToUtf8(f->PictEdit->Text()), "(None)");
            EXPECT_FALSE(f->ClearPictBtn->Enabled());
            // Red is in the lowest byte here, so 0x0000FF is pure red, which the page writes as
            // bgcolor=red.
            f->BkColorCmbBx->SetColor32(0x0000FF);
            f->BkColorCmbBxChange();
            // Samples a point three pixels in from the right and bottom edges of the preview.
            previewColour = f->PreviewPixel(f->BkPreviewImage->Width() - 3, f->BkPreviewImage->Height() - 3);
            f->BrowseBtn->Click();
            shown = f->PictEdit->Text();
            clearEnabled = f->ClearPictBtn->Enabled();
            f->ClearPictBtn->Click();
            cleared = f->PictEdit->Text();
            clearDisabled = !f->ClearPictBtn->Enabled();
            // Chosen again after the clearing, so that a picture is in force when Save is pressed.
            f->BrowseBtn->Click();
        },
        true);
    // Answers in the order the dialogs come: the page's path first, since that dialog precedes the
    // web page dialog, then one picture for each of the two Browse clicks.
    AnswerFiles({Out + "bg.htm", Home + "/tile.png", Home + "/tile.png"});
    ASSERT_TRUE(SaveDocumentAsWeb(*doc));
    EXPECT_EQ(previewColour, 0x0000FFu);
    EXPECT_EQ(Utf16ToUtf8(shown), Home + "/tile.png");
    EXPECT_TRUE(clearEnabled);
    EXPECT_EQ(Utf16ToUtf8(cleared), "(None)");
    EXPECT_TRUE(clearDisabled);
    ASSERT_GE(Requests.size(), 2u);
    EXPECT_EQ(Utf16ToUtf8(Requests[1].Title), "Open Picture");
    const std::string page = Page("bg.htm");
    EXPECT_NE(page.find("<body bgcolor=red background=\"bg_files/Img000001.png\">"), std::string::npos) << page;
    // The picture is given a new name in the page's folder, but its bytes must be copied
    // unchanged.
    EXPECT_EQ(zrv::test::ReadBytes(Out + "bg_files/Img000001.png"), PngBytes());
}

// A background picture that is gone stops Save with the message, puts the
// focus into the picture edit and writes nothing.
TEST_F(WebPageSaveTest, AMissingBackgroundPictureStopsTheSave)
{
    TDoc* doc = OpenRtf("gone.rtf", "Text\\par");
    ASSERT_NE(doc, nullptr);
    // Put into the stored options and not typed, so the dialog opens with a picture path that is
    // already dead.
    GetOptionsHolder()->SaveAsWeb.BkImg = Utf8ToUtf16(Home + "/missing.png");
    AnswerFiles({Out + "gone.htm"});
    bool stayedOpen = false, focusInPicture = false;
    Script(
        [&](TSaveAsWebForm* f) {
            // Pressed by the script itself so that the refusal can be examined while the dialog is
            // open. Script then finds no result, presses Save once more and finally Cancel. The
            // message can therefore come more than once, which is why only the first is compared.
            f->Buttons()->OkButton->Click();
            stayedOpen = f->ModalResult == mrNone;
            focusInPicture = f->ActiveControl() == f->PictEdit;
        },
        true);
    EXPECT_FALSE(SaveDocumentAsWeb(*doc));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(focusInPicture);
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked[0], "Cannot open file \"" + Home + "/missing.png\".");
    EXPECT_TRUE(fs::is_empty(Out));
}

// Collapsed headings and notes that restart per section: the page holds all
// the text with continuous note numbers; the document ends unchanged.
TEST_F(WebPageSaveTest, CollapsedHeadingsAndNoteRestartsLeaveTheDocumentAsItWas)
{
    const std::string note = "{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note %s.}}";
    // Works on a copy of the template and replaces the two characters %s, so each call gives a
    // separate note.
    auto withNote = [&](const char* n) {
        std::string s = note;
        s.replace(s.find("%s"), 2, n);
        return s;
    };
    TDoc* doc = OpenRtf("outline.rtf", "\\pard\\outlinelevel0 Heading one\\par\\pard Hidden body text" + withNote("alpha") +
                                           "\\par\\sect\\pard\\outlinelevel0 Heading two\\par\\pard Second body" +
                                           withNote("beta") + "\\par");
    ASSERT_NE(doc, nullptr);
    // Position 0, 0 lies in the first heading; collapsing it hides the body text below, which the
    // page must still contain.
    ToggleCollapsed(*doc, TDocPos{0, 0});
    ASSERT_GT(GetCollapsedRangeCount(*doc), 0);
    ASSERT_GE(doc->Sections->Count(), 2);
    // Every section restarts its notes. If the page followed that, the second note, the only one
    // in its section, would be 1 and not 2.
    for (int i = 0; i < doc->Sections->Count(); ++i)
        doc->Sections.At(i)->Footnotes.Restart = 1;
    // The set-up above may have marked the document as changed. Cleared here, the flag tells at
    // the end about the save alone.
    doc->SetModified(false);
    const std::u16string before = AllText(doc);

    AnswerFiles({Out + "outline.htm"});
    Script(nullptr, true);
    ASSERT_TRUE(SaveDocumentAsWeb(*doc));
    const std::string page = Page("outline.htm");
    for (const char* text : {"Heading one", "Hidden body text", "Heading two", "Second body", "Note alpha.", "Note beta."})
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    // Continuous numbers: the second note is 2.
    EXPECT_NE(page.find(">2</span></sup></a>"), std::string::npos) << page;

    // The save may open headings and alter note settings for its own use, but text, flag,
    // collapsed ranges and restart settings must all be back when it returns.
    EXPECT_EQ(AllText(doc), before);
    EXPECT_EQ(doc->Modified, 0);
    EXPECT_GT(GetCollapsedRangeCount(*doc), 0);
    for (int i = 0; i < doc->Sections->Count(); ++i)
        EXPECT_EQ(doc->Sections.At(i)->Footnotes.Restart, 1);
}

// The preview is written into a new private temporary folder under the
// chosen name and handed to xdg-open; the next preview removes the last.
TEST_F(WebPageSaveTest, PreviewInBrowserOpensAPrivateCopy)
{
    const std::string bin = Home + "/bin";
    fs::create_directories(bin);
    const std::string record = Home + "/opened.txt";
    // Stands in for the real xdg-open and appends its first argument as a line to the record.
    // Appending matters, since two previews are made and both lines are waited for.
    zrv::test::WriteBytes(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    // Copied into a string before PATH is changed, because the pointer from getenv may not survive
    // setenv. A missing PATH counts as empty.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The test's folder goes first, so its xdg-open is found before any installed one.
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    TDoc* doc = OpenRtf("shown.rtf", "Words to preview " + Pict() + "\\par");
    ASSERT_NE(doc, nullptr);
    AnswerFiles({Out + "shown.htm"});
    std::vector<std::u16string> folders;
    Script(
        [&](TSaveAsWebForm* f) {
            f->TitleEdt->SetText(u"Preview title");
            f->PagePreviewBtn->Click();
            folders.push_back(WebPreviewFolder());
            // A marker in the first preview's folder. Should the second preview get the same
            // folder name, the missing marker still proves that the old folder was removed.
            zrv::test::WriteBytes(Utf16ToUtf8(WebPreviewFolder()) + "stale.txt", "from the first preview");
            f->PagePreviewBtn->Click();
            folders.push_back(WebPreviewFolder());
        },
        false);
    // The dialog is cancelled after the previews, so the save itself reports false.
    EXPECT_FALSE(SaveDocumentAsWeb(*doc));
    // The launched program runs on its own: wait for its record.
    for (int i = 0; i < 500; ++i) {
        const std::string so_far = zrv::test::ReadBytes(record);
        if (std::count(so_far.begin(), so_far.end(), '\n') >= 2)
            break;
        // Ten milliseconds a turn for at most 500 turns, about five seconds. If the lines do not
        // come by then, the checks below decide.
        usleep(10000);
    }
    setenv("PATH", path.c_str(), 1);
    const std::string opened = zrv::test::ReadBytes(record);
    ASSERT_EQ(folders.size(), 2u);
    ASSERT_FALSE(folders[1].empty());
    // The earlier preview's folder is gone (a new one may take its free name).
    EXPECT_FALSE(fs::exists(Utf16ToUtf8(folders[0]) + "stale.txt"));
    const std::string second = Utf16ToUtf8(folders[1]) + "shown.htm";
    EXPECT_NE(opened.find(second + "\n"), std::string::npos) << opened;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // preview folder lies under the temporary folder.
    EXPECT_EQ(Utf16ToUtf8(folders[1]).rfind(Utf16ToUtf8(GetTempFolder()), 0), 0u);
    struct stat st{};
    ASSERT_EQ(::stat(Utf16ToUtf8(GetTempFolder()).c_str(), &st), 0);
    // The mask picks the rights of group and others: mode 0700 leaves 0, while 0755 would leave
    // 055.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the temporary folder is private";
    const std::string page = zrv::test::ReadBytes(second);
    EXPECT_NE(page.find("Words to preview"), std::string::npos);
    EXPECT_NE(page.find("<title>Preview title</title>"), std::string::npos);
    EXPECT_TRUE(fs::exists(Utf16ToUtf8(folders[1]) + "shown_files/Img000001.png"));
    EXPECT_TRUE(fs::is_empty(Out)) << "a preview writes nothing beside the chosen page";
}

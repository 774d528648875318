// Save Selection As through the command, and the Save As dialog's move
// option, with the program's own dialogs answered by the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/Command.h"
#include "document/DocProps.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Selection.h"
#include "formats/native/DocSave.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;
namespace fs = std::filesystem;

namespace {

std::u16string U(const std::string& s) { return zrv::platform::Utf8ToUtf16(s); }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveSelectionTest : public ShellTest {
protected:
    void TearDown() override
    {
        zrv::platform::DialogRunners.FileDialog = nullptr;
        ShellTest::TearDown();
    }
    // Every shown file dialog is recorded and answered with the next path;
    // an empty one cancels. check ticks the move option when it is shown.
    void Answer(std::vector<std::string> paths, bool check = false)
    {
        fs::create_directories(Home + "/Documents");
        zrv::platform::DialogRunners.FileDialog = [this, paths, check](TFileDialogRecord& r) {
            Requests.push_back(r);
            // The move option is the folder row's check box, shown when offered.
            TCheckBox* move = nullptr;
            for (int i = 0; r.BottomPanel && i < r.BottomPanel->ControlCount(); ++i)
                if (auto* box = dynamic_cast<TCheckBox*>(r.BottomPanel->Controls(i)); box && box->Visible())
                    move = box;
            MoveShown.push_back(move != nullptr);
            if (move) {
                EXPECT_EQ(move->Caption(), u"Move file");
            }
            if (check && move)
                move->SetChecked(true);
            if (Requests.size() > paths.size() || paths[Requests.size() - 1].empty())
                return false;
            r.File = U(paths[Requests.size() - 1]);
            return true;
        };
    }
    TDoc* OpenLetter()
    {
        const std::string path = Write("letter.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
                                                     "\\pard Plain opening words. Keep {\\b bold middle} here.\\par "
                                                     "\\pard Second paragraph stays out.\\par "
                                                     "\\pard Third line ends it.\\par}");
        EXPECT_TRUE(Open(path));
        return GetActiveDoc();
    }
    // The text of a saved file, as the program reads it.
    std::u16string TextOf(const std::string& path)
    {
        TDoc* doc = NewDocWithoutForm();
        TDocOpeningOptions o;
        o.FileName = U(path);
        std::u16string text;
        if (doc->Open(o)) {
            TDocRange r;
            GetMainTextRange(doc, r);
            text = GetMultiParText(doc, r, 0);
        }
        while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n'))
            text.pop_back();
        delete doc;
        return text;
    }
    std::vector<TFileDialogRecord> Requests;
    std::vector<bool> MoveShown;
};

TEST_F(SaveSelectionTest, TheFileHoldsOnlyTheSelection)
{
    TDoc* doc = OpenLetter();
    ASSERT_NE(doc, nullptr);
    // "Keep bold middle here." of the first paragraph.
    SetSelection(*doc, 0, 21, 0, 43, 0);
    const std::string target = Home + "/Documents/part.rtf";
    Answer({target});
    const std::u16string titleBefore = DocPropsOf(*doc).Title;
    ASSERT_TRUE(ExecuteCommand(3680));
    Settle();

    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Title, u"Save Selection As");
    EXPECT_FALSE(MoveShown[0]);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(TextOf(target), u"Keep bold middle here.");
    const std::string rtf = ReadFile(target);
    EXPECT_NE(rtf.find("\\b"), std::string::npos) << "the bold run keeps its format";
    // The file's title is the sentence the selection starts in; the
    // document's own properties are as they were.
    EXPECT_NE(rtf.find("{\\title Keep bold middle here}"), std::string::npos) << rtf;
    EXPECT_EQ(DocPropsOf(*doc).Title, titleBefore);
    // The document keeps its name, its file and its unsaved state.
    EXPECT_EQ(doc->FileName, U(Home + "/letter.rtf"));
    EXPECT_FALSE(doc->Modified);
    EXPECT_EQ(OpenCount(), 1u);
}

TEST_F(SaveSelectionTest, SeveralRangesAreWrittenThroughAScratchCopy)
{
    TDoc* doc = OpenLetter();
    ASSERT_NE(doc, nullptr);
    // "opening" and "Third line": two ranges of one selection.
    SetSelection(*doc, 0, 6, 0, 13, 0);
    SaveSelection(*doc);
    SetSelection(*doc, 2, 0, ssAddToSaved, 10, 2);
    ASSERT_EQ(SelectionOf(*doc).Count(), 2);
    const std::string target = Home + "/two.txt";
    Answer({target});
    ASSERT_TRUE(ExecuteCommand(3680));
    ASSERT_TRUE(fs::exists(target));
    const std::string text = ReadFile(target);
    EXPECT_NE(text.find("opening"), std::string::npos) << text;
    EXPECT_NE(text.find("Third line"), std::string::npos) << text;
    EXPECT_EQ(text.find("Plain"), std::string::npos) << text;
    EXPECT_EQ(text.find("Second"), std::string::npos) << text;
    EXPECT_EQ(text.find("ends it"), std::string::npos) << text;
    // No scratch document is left among the open ones.
    EXPECT_EQ(OpenCount(), 1u);
}

TEST_F(SaveSelectionTest, CancelOrAnOpenDocumentsNameWritesNothing)
{
    TDoc* doc = OpenLetter();
    ASSERT_NE(doc, nullptr);
    SetSelection(*doc, 0, 0, 0, 5, 0);
    Answer({""});
    ExecuteCommand(3680);
    EXPECT_EQ(Requests.size(), 1u);

    // The document's own name: the warning, and the command ends, so the
    // rest of the document stays in its file.
    const std::string own = Home + "/letter.rtf";
    const std::string before = ReadFile(own);
    Requests.clear();
    Answer({own});
    Answers = {mrOk};
    ExecuteCommand(3680);
    EXPECT_EQ(Requests.size(), 1u);
    EXPECT_EQ(ReadFile(own), before);
    // Nothing written: the documents folder may have been made, but holds no file.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(Home + "/Documents"))
        EXPECT_FALSE(e.is_regular_file()) << e.path();
}

TEST_F(SaveSelectionTest, SaveAsWithTheMoveOptionMovesTheFile)
{
    TDoc* doc = OpenLetter();
    ASSERT_NE(doc, nullptr);
    const std::string from = Home + "/letter.rtf", to = Home + "/moved.rtf";
    const std::string bytes = ReadFile(from);
    Answer({to}, true);
    ASSERT_EQ(doc->SaveAs(doc->FileName, true), srSaved);
    ASSERT_EQ(MoveShown.size(), 1u);
    EXPECT_TRUE(MoveShown[0]) << "the document's own file exists, so the option is offered";
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadFile(to), bytes) << "moved, not written again";
    EXPECT_EQ(doc->FileName, U(to));

    // Left unticked, Save As writes a copy and the first file stays.
    const std::string third = Home + "/third.rtf";
    Requests.clear();
    MoveShown.clear();
    Answer({third}, false);
    ASSERT_EQ(doc->SaveAs(doc->FileName, true), srSaved);
    EXPECT_TRUE(MoveShown[0]);
    EXPECT_TRUE(fs::exists(to));
    EXPECT_TRUE(fs::exists(third));
    EXPECT_EQ(doc->FileName, U(third));
}

}

namespace {

// The first save of a new document proposes a name in the default documents
// folder of the user folder; taken as it is, it is written there, even when
// that folder has never been made.
TEST_F(SaveSelectionTest, ANewDocumentSavesUnderTheProposedNameInTheDefaultFolder)
{
    const std::string folder = zrv::platform::Utf16ToUtf8(TOptionsHolder::DefaultFolderOfKind(1));
    fs::remove_all(folder);
    LiveOptions().LoadSave->Paths[1].clear();
    ASSERT_TRUE(GetDocDispatcher()->NewDocument(u"", dfmtRtf, false));
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    zrv::platform::DialogRunners.FileDialog = [this](TFileDialogRecord& r) {
        Requests.push_back(r);
        return true; // the proposal as it stands
    };
    ASSERT_EQ(doc->SaveAs(doc->FileName, true), srSaved);
    ASSERT_EQ(Requests.size(), 1u);
    const std::string saved = zrv::platform::Utf16ToUtf8(doc->FileName);
    EXPECT_EQ(saved.rfind(folder, 0), 0u) << saved;
    EXPECT_TRUE(fs::exists(saved));
}

}

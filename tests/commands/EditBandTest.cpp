/*
 * Runs editing commands on documents loaded from short RTF strings and compares the paragraphs,
 * selections, messages or history they leave. A test usually opens a document, places the caret or
 * a selection directly, executes a command by its id and reads the text back through ParText.
 * Commands that the edit band passes to the objects band are only recorded in Ran(), not carried
 * out, so those tests check the id and not a changed table. Tests that replace shared options or
 * hooks put them back at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/EditBand.h"
#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "editing/TableOps.h"
#include "foundation/Options.h"
#include "resources/CommandIds.h"
#include "services/find_clip/Clipboard.h"
#include "platform/Unicode.h"
#include "tests/commands/RtfCommandFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

// Returns one paragraph as UTF-8 with its closing mark included, so an empty paragraph reads "\r"
// and expected texts end in "\r" too.
std::string ParText(TDoc& doc, int32_t p)
{
    const char16_t* t = doc.Par(p)->GetText();
    std::u16string s(t, size_t(doc.Par(p)->Length));
    // The characters were copied into the string above, so the borrowed text can be given back
    // before the copy is changed.
    doc.Par(p)->ReleaseText();
    // Marks and breaks read as the characters typed for them.
    for (char16_t& c : s)
        c = c == 2 ? u'\r' : c == 8 ? u'\f' : c;
    return Utf16ToUtf8(s);
}

// The clipboard manager lives as long as the suite: it is created after the base fixture is set up
// and freed before the base is torn down.
class EditBandTest : public RtfCommandFixture {
protected:
    static void SetUpTestSuite()
    {
        RtfCommandFixture::SetUpTestSuite();
        RegisterPasteOperations();
        CreateClipboardManager();
    }
    static void TearDownTestSuite()
    {
        FreeClipboardManager();
        RtfCommandFixture::TearDownTestSuite();
    }
    void SetUp() override
    {
        RtfCommandFixture::SetUp();
        InstallEditBand();
        // The objects band records what the edit band hands on to it.
        RegisterBandExecutor(TCommandBand::Object, [](int32_t id) { Ran().push_back(id); });
    }
};

// "before" is paragraph 0 and cell A is paragraph 1, which is why the tests below use paragraph 1
// as the table's start.
const std::string TableRtf = "{\\rtf1\\ansi before\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row"
                             "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\cell D\\cell\\row\\pard after\\par}";

TEST_F(EditBandTest, EnterAtATablesStartSplitsTheTable)
{
    TDoc* doc = OpenRtf(TableRtf);
    ASSERT_TRUE(ParInTable(*doc, 1));
    // Sets a selection in the first cell and cancels it at once, so the command meets a bare caret
    // and no selected text.
    SetSelection(*doc, 1, 0, 0, 0, 1);
    CancelSelection(*doc, 0);
    doc->Caret = TDocPos{1, 0, 0, 0};
    const int32_t pars = doc->ParCount();
    ExecuteCommand(cmInsertParagraphEndMark);
    // At offset 0 of the first cell Enter is handed on as another command. The recorder does not
    // carry it out, so the unchanged paragraph count shows that the edit band typed nothing
    // itself.
    EXPECT_EQ(Ran(), (std::vector<int32_t>{16112}));
    EXPECT_EQ(doc->ParCount(), pars); // no paragraph mark went into the cell

    // Inside the cell Enter types a paragraph mark.
    Ran().clear();
    // Offset 1 is behind the "A". Here the command is handled as typing, and the count grows by
    // one.
    doc->Caret = TDocPos{1, 1, 0, 0};
    ExecuteCommand(cmInsertParagraphEndMark);
    EXPECT_TRUE(Ran().empty());
    EXPECT_EQ(doc->ParCount(), pars + 1);
}

// In "abcd" at offset 2 a mark goes in before and after the break, giving "ab", the break and "cd"
// as three paragraphs. At offset 0 the mark before it is left out, since it would only add an
// empty paragraph.
TEST_F(EditBandTest, PageBreakInsertsMarksAroundItInMidParagraph)
{
    struct Case {
        int32_t offset;
        std::vector<std::string> pars;
    } cases[] = {
        {2, {"ab\r", "\f\r", "cd\r"}},
        {0, {"\f\r", "abcd\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        TDoc* doc = OpenRtf("{\\rtf1\\ansi abcd\\par}");
        doc->Caret = TDocPos{0, c.offset, 0, 0};
        EXPECT_TRUE(IsCommandEnabled(cmInsertPageBreak)) << Utf16ToUtf8(GetUnavailableReasonText());
        ExecuteCommand(cmInsertPageBreak);
        std::vector<std::string> got;
        // Counts the paragraphs of the main story alone, so other stories cannot add to the
        // result.
        for (int32_t p = 0; p < doc->StorySize[stMain]; ++p)
            got.push_back(ParText(*doc, p));
        EXPECT_EQ(got, c.pars);
    }
    // Asks the helper directly: the page break gets a mark on both sides, the \x0F break just one
    // before it, and a plain paragraph mark stays as it is.
    EXPECT_EQ(BreakText(u'\f', false), u"\r\f\r");
    EXPECT_EQ(BreakText(u'\x0F', false), u"\r\x0F");
    EXPECT_EQ(BreakText(u'\r', false), u"\r");
}

TEST_F(EditBandTest, CuttingWholeRowsDeletesTheRows)
{
    TDoc* doc = OpenRtf(TableRtf);
    // Both rows, cell by cell: a whole-cells selection.
    TDocRange table;
    GetTableRange(*doc, 1, table);
    // SetSelection takes the end offset before the end paragraph, the reverse of the order used
    // for the start.
    SetSelection(*doc, table.Start.Par, 0, 0, table.End.Offset, table.End.Par);
    ASSERT_TRUE(IsWholeCellsFragment(*doc, SelectionOf(*doc)));
    // Read before the cut, because the command manager must afterwards hold this same kind.
    const uint8_t kind = GetTableSelectionKind(*doc);
    ASSERT_GE(kind, 1);
    ASSERT_LE(kind, 3);
    ExecuteCommand(cmCut);
    // Removing the rows is passed on to the objects band; the edit band itself remembers which
    // kind of table selection was copied.
    EXPECT_EQ(Ran(), (std::vector<int32_t>{16150}));
    EXPECT_EQ(GetCommandManager()->CopiedTableSelectionKind, kind);
}

// Deleting the empty paragraph between two tables lines the lower table up
// with the upper one, when the edit option asks for it.
TEST_F(EditBandTest, DeletingBetweenTwoTablesJoinsThemWhenTheOptionIsOn)
{
    // A row's end takes a paragraph of its own: A, B and the row end are 0 to 2, the empty
    // paragraph is 3 and C is 4. The upper table's first edge is 2000, the lower one's 3000.
    const std::string twoTables = "{\\rtf1\\ansi \\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row"
                                  "\\pard\\par\\trowd\\cellx3000\\cellx6000\\pard\\intbl C\\cell D\\cell\\row"
                                  "\\pard after\\par}";
    RegisterTableOperations();
    TEditOptions edit;
    TEditOptions* saved = LiveOptions().Edit;
    // The live pointer now refers to a local object, so it has to be set back before this test
    // returns.
    LiveOptions().Edit = &edit;
    const struct {
        const char* name;
        int32_t command;
        int32_t caretPar;
        bool option;
        int32_t firstEdge;
    } cases[] = {
        {"Delete on the empty paragraph", cmDelete, 3, true, 2000},
        {"Backspace at the lower table's start", cmDeleteBeforeCursor, 4, true, 2000},
        {"option off", cmDelete, 3, false, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDoc* doc = OpenRtf(twoTables);
        ASSERT_FALSE(ParInTable(*doc, 3));
        // Changes just the bit 0x200 and keeps the other flags. It is set or cleared for every
        // case, since the object is shared by the whole loop.
        edit.Flags = c.option ? (edit.Flags | 0x200) : (edit.Flags & ~0x200u);
        CancelSelection(*doc, 0);
        doc->Caret = TDocPos{c.caretPar, 0, 0, 0};
        ExecuteCommand(c.command);
        // With the empty paragraph gone, C has moved up from 4 to 3, so paragraph 3 is now in the
        // lower table's first row.
        ASSERT_TRUE(ParInTable(*doc, 3)) << "one table now";
        const TTableRow* lower = GetRowData(*doc, 3);
        ASSERT_NE(lower, nullptr);
        // 2000 means the row took over the upper table's edge; with the option off it keeps its
        // own 3000.
        EXPECT_EQ(lower->Cells[0].RightEdge, c.firstEdge);
    }
    LiveOptions().Edit = saved;
}

// A text box's text follows its anchor paragraph in the model, but Backspace
// and Delete join body paragraphs as the page shows them, and stop at the
// box's edges.
TEST_F(EditBandTest, BackspaceAndDeleteJoinAcrossATextBoxsTextAndStopAtItsEdges)
{
    // The box sits in the middle of "Anchor". The paragraphs load as 0 "Anchor", 1 "Box one", 2
    // "Box two" and 3 "After", so the two body paragraphs are not neighbours in the list.
    const std::string box = "{\\rtf1\\ansi \\pard An{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3000\\shpbottom1500"
                            "\\shpwr2{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt\\pard Box one\\par\\pard Box two\\par}}}"
                            "chor\\par\\pard After\\par}";
    const struct {
        const char* name;
        int32_t command;
        TDocPos caret;
        const char* body; // the main text but the box's
        const char* box;  // the box's text
    } cases[] = {
        {"Backspace after the box's text", cmDeleteBeforeCursor, {3, 0, 0, 0}, "AnchorAfter\r|", "Box one\r|Box two\r|"},
        {"Delete at the anchor paragraph's end", cmDelete, {0, 6, 0, 0}, "AnchorAfter\r|", "Box one\r|Box two\r|"},
        {"Backspace at the box's start", cmDeleteBeforeCursor, {1, 0, 0, 0}, "Anchor\r|After\r|",
         "Box one\r|Box two\r|"},
        {"Delete at the box's end", cmDelete, {2, 7, 0, 0}, "Anchor\r|After\r|", "Box one\r|Box two\r|"},
        {"Backspace inside the box", cmDeleteBeforeCursor, {2, 0, 0, 0}, "Anchor\r|After\r|", "Box oneBox two\r|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDoc* doc = OpenRtf(box);
        ASSERT_EQ(doc->Shapes->Count(), 1);
        TShape* shape = doc->Shapes.At(0);
        CancelSelection(*doc, 0);
        doc->Caret = c.caret;
        ExecuteCommand(c.command);
        // The box's range is read after the command, because a join may have changed it. After
        // "Backspace inside the box" it covers a single paragraph.
        int32_t first = 0, last = 0;
        ASSERT_TRUE(GetShapeTextRange(*shape, first, last));
        std::string body, inBox;
        // Sorts the main story's paragraphs into box and body by the box's range. The "|" after
        // each one makes a lost or added paragraph visible.
        for (int32_t p = 0; p <= doc->StoryLastParagraph(stMain); ++p)
            (p >= first && p <= last ? inBox : body) += ParText(*doc, p) + "|";
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(inBox, c.box);
        // The box's text must still follow directly after the anchor paragraph, whatever was
        // joined.
        EXPECT_EQ(first, 1);
    }
}

TEST_F(EditBandTest, TheLastMarkOfANoteIsRefusedWithTheMessage)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi Text{\\chftn{\\footnote\\pard {\\chftn} note}} more\\par}");
    ASSERT_GT(doc->StorySize[stFootnotes], 0);
    const int32_t note = doc->StoryFirstParagraph(stFootnotes);
    // The paragraph's length includes its mark, so the mark itself is at length minus one.
    const TDocPos mark{note, doc->GetParLength(note) - 1, 0, 0};
    ASSERT_TRUE(IsNoteEndMarkAt(*doc, mark));
    const std::string before = ParText(*doc, note);
    // The caret on the mark, then a selection that ends after it.
    for (int32_t id : {3200, 3220}) {
        SCOPED_TRACE(id);
        Messages().clear();
        if (id == cmDelete) {
            CancelSelection(*doc, 0);
            doc->Caret = mark;
        } else {
            // Ends one past the mark's offset, so the mark is part of the selection together with
            // the note's text.
            SetSelection(*doc, note, 0, 0, mark.Offset + 1, note);
        }
        ExecuteCommand(id);
        ASSERT_EQ(Messages().size(), 1u);
        // Finding the sentence at position 0 checks just the beginning of the message, so more
        // text may follow it.
        EXPECT_EQ(Messages()[0].rfind("The last paragraph mark of a footnote/endnote cannot be deleted.", 0), 0u);
        // The refusal covers the whole command: with a selection, the text in front of the mark
        // stays as well.
        EXPECT_EQ(ParText(*doc, note), before);
    }
}

TEST_F(EditBandTest, InsertModeTogglesAndUndoRedoWalkTheHistory)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi abcd\\par}");
    EXPECT_FALSE(GetCommandManager()->InsertModeOverwrite);
    ExecuteCommand(cmToggleOverwrite);
    EXPECT_TRUE(GetCommandManager()->InsertModeOverwrite);
    // The editing services must report the same mode as the command manager, since the toggle has
    // to reach both.
    EXPECT_TRUE(EditingServices.Overtype());
    ExecuteCommand(cmToggleOverwrite);
    EXPECT_FALSE(GetCommandManager()->InsertModeOverwrite);

    // Offset 4 is behind the "d" and in front of the paragraph mark.
    doc->Caret = TDocPos{0, 4, 0, 0};
    ExecuteCommand(cmInsertLongDash); // long dash
    EXPECT_EQ(ParText(*doc, 0), "abcd\u2014\r");
    ExecuteCommand(cmSelectAll);
    EXPECT_TRUE(HasSelection(*doc));
    ExecuteCommand(cmDelete);
    EXPECT_EQ(ParText(*doc, 0), "\r");
    // The history holds two steps, the dash and the deletion. One undo brings back the text with
    // the dash, undoing all leaves "abcd", and redoing all ends with the empty paragraph again.
    ExecuteCommand(cmUndo);
    EXPECT_EQ(ParText(*doc, 0), "abcd\u2014\r");
    ExecuteCommand(cmUndoAll);
    EXPECT_EQ(ParText(*doc, 0), "abcd\r");
    ExecuteCommand(cmRedoAll);
    EXPECT_EQ(ParText(*doc, 0), "\r");
}


TEST_F(EditBandTest, InsertFileInsertsTheChosenFilesWithoutOfferingReadOnly)
{
    // Both are static, because the hook lambda captures nothing and still has to hand over the
    // files and report the flag.
    static std::vector<std::u16string> chosen;
    static bool offeredReadOnly;
    chosen.clear();
    for (const char* name : {"first", "second"}) {
        const std::string path = ScratchDir() + "/" + name + ".rtf";
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before any command opens it.
        std::ofstream(path) << "{\\rtf1\\ansi \\pard " << name << "\\par}";
        chosen.push_back(zrv::platform::Utf8ToUtf16(path));
    }
    const TFileBandHooks saved = FileBandHooks();
    FileBandHooks().RunOpenDialog = [](std::vector<std::u16string>& files, int32_t& filterIndex, bool& readOnly) {
        // Notes the value the command passes in before the dialog could change it.
        offeredReadOnly = readOnly;
        files = chosen;
        filterIndex = 1; // RTF
        return true;
    };
    struct TCase {
        const char* Name;
        bool TwoRanges;
        std::vector<std::string> Pars;
    } cases[] = {
        // A one-paragraph file joins the paragraph it goes into (spaces aside).
        {"both files in order at the caret", false, {"firstsecondone", "two"}},
        {"each of two ranges takes the first file only", true, {"first", "first"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc* doc = OpenRtf("{\\rtf1\\ansi one\\par two\\par}");
        if (c.TwoRanges) {
            // Selects "one", saves that range and then adds "two", which gives two ranges. Each is
            // replaced by "first", and the second file is not used.
            SetSelection(*doc, 0, 0, 0, 3, 0);
            SaveSelection(*doc);
            SetSelection(*doc, 1, 0, ssAddToSaved, 3, 1);
            ASSERT_EQ(SelectionOf(*doc).Count(), 2);
        }
        // Starts as true, so the false expected below can come only from the command's call to the
        // dialog.
        offeredReadOnly = true;
        Messages().clear();
        ExecuteCommand(cmInsertFile);
        EXPECT_TRUE(Messages().empty()) << Messages()[0];
        EXPECT_FALSE(offeredReadOnly);
        std::vector<std::string> pars;
        for (int32_t p = 0; p < doc->ParCount(); ++p)
            if (std::string t = ParText(*doc, p); t.size() > 1) {
                // Paragraphs that hold nothing but their mark were skipped above; here the mark is
                // cut off, and then the spaces, so only the words are compared.
                t.pop_back();
                t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
                pars.push_back(t);
            }
        EXPECT_EQ(pars, c.Pars);
    }
    // The open dialog belongs to the whole program, so the saved hooks are put back for later
    // tests.
    FileBandHooks() = saved;
}

}

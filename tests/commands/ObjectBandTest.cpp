// The object band over documents read from RTF: table commands change the
// grid as one undo step, availability and its reasons, header rows and cell
// alignment, wrapping, position and stacking of shapes, section breaks, and
// the dialog commands that wait for their units.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/CommandState.h"
#include "commands/ObjectBand.h"
#include "commands/ObjectBandHooks.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "editing/Sections.h"
#include "editing/ShapeOps.h"
#include "editing/TableOps.h"
#include "document/Pictures.h"
#include "foundation/Imaging.h"
#include "foundation/Lists.h"
#include "foundation/PNG.h"
#include "foundation/Options.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "tests/commands/ObjectBandFixture.h"
#include "tests/formats/native/ModelText.h"

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

// Runs the object band's commands by id over small documents and compares the outcome, the number
// of history steps and often what undo gives back. Table and section tests place the caret with
// Caret or Select and use Run; shape tests select through the document's handle list and use
// RunOnShapes. Dialogs are hooks that a test fills with fixed answers. Here each case opens its
// own table, runs one command from a caret or a selection, and must add exactly one step that undo
// takes back in full.
TEST_F(ObjectBandTest, TableCommandsChangeTheGridAsOneUndoStep)
{
    struct TCase {
        const char* Name;
        int32_t Id;
        const char* Table;
        int Row, Column;      // the caret's cell
        int ToRow, ToColumn;  // with a selection: its last cell (-1 none)
        TGrid Expected;
    };
    // Grid reads only the first table, so after the split just the row above the caret is
    // expected; the other two rows are in a table of their own. Merged cells keep their texts as
    // paragraphs, hence "a/b/c".
    const TCase cases[] = {
        {"rows above", 15910, "a|b;c|d", 1, 0, -1, -1, {{"a", "b"}, {"", ""}, {"c", "d"}}},
        {"rows below", 15911, "a|b;c|d", 0, 1, -1, -1, {{"a", "b"}, {"", ""}, {"c", "d"}}},
        {"columns left", 15920, "a|b;c|d", 0, 1, -1, -1, {{"a", "", "b"}, {"c", "", "d"}}},
        {"columns right", 15921, "a|b;c|d", 0, 1, -1, -1, {{"a", "b", ""}, {"c", "d", ""}}},
        {"split table at the second row", 16112, "a|b;c|d;e|f", 1, 0, -1, -1, {{"a", "b"}}},
        {"merge a row's cells", 16110, "a|b|c;d|e|f", 0, 0, 0, 2, {{"a/b/c"}, {"d", "e", "f"}}},
        {"delete whole rows without a dialog", 16150, "a|b;c|d;e|f", 1, 0, 1, 1, {{"a", "b"}, {"e", "f"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc* doc = OpenTable(c.Table);
        const TGrid before = Grid(*doc);
        if (c.ToRow < 0) {
            Caret(*doc, CellPar(*doc, c.Row, c.Column));
        } else {
            const int32_t last = CellPar(*doc, c.ToRow, c.ToColumn);
            // Whole rows reach over the row end, a block ends inside its last cell.
            const bool rows = c.Id == 16150;
            // last + 1 is the row-end paragraph, as these cells have one paragraph each. For row 1
            // of "a|b;c|d;e|f" the range runs from paragraph 3 to offset 1 of paragraph 5; a block
            // stops before its last cell's mark.
            Select(*doc, CellPar(*doc, c.Row, c.Column), 0, rows ? last + 1 : last,
                   rows ? 1 : doc->GetParLength(last) - 1);
        }
        ASSERT_TRUE(IsCommandEnabled(c.Id)) << GetUnavailableReasonText().size();
        const int steps = HistoryCount(doc);
        Run(c.Id);
        EXPECT_EQ(Grid(*doc), c.Expected);
        EXPECT_EQ(HistoryCount(doc), steps + 1) << "one step";
        UndoStep(doc, true);
        EXPECT_EQ(Grid(*doc), before) << "undo gives the table back";
        EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(ObjectBandTest, AvailabilityAndReasons)
{
    TDoc* doc = Open(TableRtf("a|b;c|d") + "\\pard after\\par \\pard one\\sect \\pard two\\par ");
    // Cell (1, 1) is paragraph 4 and its row end 5, so the text after the table is 6 and the
    // paragraph ending in the section break 7. The assertion below guards this count.
    const int32_t outside = CellPar(*doc, 1, 1) + 2;
    const int32_t sectionEnd = outside + 1;
    ASSERT_EQ(ParText(*doc, outside), "after");
    struct TCase {
        const char* Name;
        int32_t Par; // the caret's paragraph
        int32_t Id;
        bool Enabled;
        const char* Reason;
    };
    const TCase cases[] = {
        {"insert rows outside a table", outside, 15910, false, "no table selected"},
        {"insert table outside a table", outside, 15900, true, ""},
        {"insert table inside a table", 0, 15900, false, "the selection contains tables"},
        {"insert rows inside a table", 0, 15911, true, ""},
        {"merge with the caret only", 0, 16110, false, "the current selection doesn't contain multiple cells"},
        {"header row from the second row", CellPar(*doc, 1, 0), 16190, false,
         "only the table's first row or a contiguous sequence of the table's top rows can be repeated as header rows"},
        {"header row from the first row", 0, 16190, true, ""},
        {"distribute rows of a two-row table", 0, 16155, true, ""},
        {"select picture without one", outside, 15045, false, "no picture selected"},
        {"stacking without pictures", outside, 15092, false, "no picture selected"},
        {"section break commands off a break", outside, 15641, false, "no section break selected"},
        {"section break commands at a break", sectionEnd, 15641, true, ""},
        {"break kind at a break", sectionEnd, 15651, true, ""},
        {"panel section commands without the panel", outside, 15661, false,
         "no section selected in the Vederad Uvuva above"},
        {"gridlines", outside, 16100, true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Caret(*doc, c.Par);
        EXPECT_EQ(IsCommandEnabled(c.Id), c.Enabled);
        if (!c.Enabled) {
            EXPECT_EQ(Utf16ToUtf8(GetUnavailableReasonText()), c.Reason);
        }
    }
    // A one-row table has no rows to distribute.
    TDoc* single = OpenTable("a|b");
    Caret(*single, 0);
    EXPECT_FALSE(IsCommandEnabled(cmDistributeRowsEvenly));
    EXPECT_EQ(Utf16ToUtf8(GetUnavailableReasonText()), "the table contains a single row");
}

TEST_F(ObjectBandTest, DialogCommandsSayNotAvailableUntilTheirUnitsComeAndChangeNothing)
{
    TDoc* doc = OpenTable("a|b;c|d");
    Caret(*doc, 0);
    const TGrid before = Grid(*doc);
    // These four are run with the caret in the table. Inserting a table is not available there, so
    // the caret moves out before the last two. Each of the six must report once and leave table
    // and history alone.
    const int32_t ids[] = {15930, 16111, 16160, 16000};
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(IsCommandEnabled(id));
        Run(id);
    }
    Caret(*doc, doc->ParCount() - 1);
    Run(15900);
    Run(15600);
    ExpectNotAvailable(6);
    EXPECT_EQ(Grid(*doc), before);
    EXPECT_EQ(HistoryCount(doc), 0);
}

TEST_F(ObjectBandTest, DialogsFilledRunTheirOperations)
{
    TObjectBandHooks& h = ObjectBandHooks();
    // Insert Cells remembers "down"; Convert Table to Text stores its separator.
    h.ShowInsertCellsDialog = [](bool& down) {
        down = true;
        return true;
    };
    h.ShowTableToTextDialog = [](int32_t& separator) {
        // The separator is a character code: 44 is the comma seen in "a,d" below.
        separator = 44;
        return true;
    };
    h.ShowInsertTableDialog = [](TDoc&, TInsTableValues& choice) {
        EXPECT_FALSE(choice.Converting);
        choice.Columns = 3;
        choice.Rows = 2;
        return int(itdOK);
    };
    TDoc* doc = OpenTable("a|b;c|d");
    Caret(*doc, CellPar(*doc, 0, 0));
    // Both start cleared, so a set flag afterwards can only come from the dialog's answer.
    LiveOptions().General->FlagsDOff &= ~(dofInsertCellsDown | dofDeleteCellsUp);
    Run(15930);
    EXPECT_TRUE(LiveOptions().General->FlagsDOff & dofInsertCellsDown) << "kept in the options";
    // Only the caret's column moves: a goes to row 1, c to a new row 2, and b and d stay. The
    // conversion to text below starts from this table, which is why paragraph 1 becomes "a,d".
    EXPECT_EQ(Grid(*doc), (TGrid{{"", "b"}, {"a", "d"}, {"c", ""}}));
    EXPECT_EQ(HistoryCount(doc), 1);

    Caret(*doc, 0);
    Run(16160);
    EXPECT_EQ(LiveOptions().General->TableToTextCellSep, 44);
    EXPECT_TRUE(Grid(*doc).empty()) << "the table became text";
    EXPECT_EQ(ParText(*doc, 1), "a,d");
    EXPECT_EQ(HistoryCount(doc), 2);

    // Delete Cells with the caret alone asks, and remembers "shift left".
    LiveOptions().General->FlagsDOff |= dofDeleteCellsUp;
    // dofDeleteCellsUp was set above, so the hook must get left as false; its answer of true then
    // clears the flag and closes the gap from the right.
    ObjectBandHooks().ShowDeleteCellsDialog = [](bool& left) {
        EXPECT_FALSE(left) << "the remembered choice comes first";
        left = true;
        return true;
    };
    TDoc* cells = OpenTable("a|b;c|d");
    Caret(*cells, CellPar(*cells, 0, 0));
    Run(16150);
    EXPECT_FALSE(LiveOptions().General->FlagsDOff & dofDeleteCellsUp);
    EXPECT_EQ(Grid(*cells), (TGrid{{"b"}, {"c", "d"}}));
    EXPECT_EQ(HistoryCount(cells), 1);

    TDoc* plain = Open("\\pard text\\par ");
    Caret(*plain, 0, 4);
    Run(15900);
    EXPECT_EQ(Grid(*plain), (TGrid{{"", "", ""}, {"", "", ""}}));
    EXPECT_EQ(LiveOptions().General->TblData[0], 3);
    EXPECT_EQ(LiveOptions().General->InsTableRows, 2);
    EXPECT_EQ(HistoryCount(plain), 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ObjectBandTest, SplitCellsOneByOneChangesNothingButTheRememberedColumns)
{
    ObjectBandHooks().ShowSplitCellsDialog = [](TDoc&, int32_t& columns, int32_t& rows) {
        columns = 1;
        rows = 1;
        return true;
    };
    // 5 is set so that a change shows. Answering one column by one row edits nothing and adds no
    // step, yet leaves 2 remembered, not 1.
    LiveOptions().General->TblData[1] = 5;
    TDoc* doc = OpenTable("a|b");
    Caret(*doc, 0);
    Run(16111);
    EXPECT_EQ(Grid(*doc), (TGrid{{"a", "b"}}));
    EXPECT_EQ(HistoryCount(doc), 0);
    EXPECT_EQ(LiveOptions().General->TblData[1], 2);

    ObjectBandHooks().ShowSplitCellsDialog = [](TDoc&, int32_t& columns, int32_t& rows) {
        columns = 2;
        rows = 1;
        return true;
    };
    Run(16111);
    EXPECT_EQ(Grid(*doc), (TGrid{{"a", "", "b"}}));
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(ObjectBandTest, RepeatAsHeaderRowSetsThenClearsTheFlag)
{
    TDoc* doc = OpenTable("a|b;c|d;e|f");
    auto flags = [&] {
        std::vector<int> out;
        for (int r = 0; r < 3; ++r)
            out.push_back(GetRowData(*doc, CellPar(*doc, r, 0))->HeaderRow);
        return out;
    };
    Caret(*doc, CellPar(*doc, 0, 1));
    EXPECT_EQ(GetCommandState(cmRepeatAsHeaderRow), csUnchecked);
    Run(16190);
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(GetCommandState(cmRepeatAsHeaderRow), csChecked);
    EXPECT_EQ(HistoryCount(doc), 1);

    // The row below a header row may follow it.
    Caret(*doc, CellPar(*doc, 1, 0));
    ASSERT_TRUE(IsCommandEnabled(cmRepeatAsHeaderRow));
    Run(16190);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0}));

    // A selection of header and plain rows is mixed; all header rows clear.
    Select(*doc, CellPar(*doc, 1, 0), 0, CellPar(*doc, 2, 0), 1);
    EXPECT_EQ(GetCommandState(cmRepeatAsHeaderRow), csMixed);
    // Two header rows and no plain one: the command now clears both as one step, the third.
    // Undoing that step brings back {1, 1, 0}, not the state before the first command.
    Select(*doc, CellPar(*doc, 0, 0), 0, CellPar(*doc, 1, 1), 1);
    Run(16190);
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(HistoryCount(doc), 3);
    UndoStep(doc, true);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0}));
}

TEST_F(ObjectBandTest, CellAlignmentSetsVerticalAlignmentAndAlignsTheParagraphs)
{
    TDoc* doc = OpenTable("a|b;c|d");
    Caret(*doc, CellPar(*doc, 1, 1));
    // 16125: vertical centre, horizontal right.
    Run(16125);
    EXPECT_EQ(GetParAttr(doc->Par(CellPar(*doc, 1, 1))->Format, ppAlign), 2);
    EXPECT_NE(GetParAttr(doc->Par(CellPar(*doc, 1, 0))->Format, ppAlign), 2);
    TTableRow* row = GetRowData(*doc, CellPar(*doc, 1, 1));
    EXPECT_EQ(row->Cells[1].VerticalAlign, cvaCenter);
    EXPECT_EQ(row->Cells[0].VerticalAlign, cvaTop) << "only the caret's cell";
    EXPECT_EQ(HistoryCount(doc), 1);
    UndoStep(doc, true);
    EXPECT_EQ(GetRowData(*doc, CellPar(*doc, 1, 1))->Cells[1].VerticalAlign, cvaTop);
}

TEST_F(ObjectBandTest, ChangingASectionBreakAndJoiningSections)
{
    // The first \sect ends section 0 and the caret stays in that section's only paragraph, so both
    // commands below act on that break.
    TDoc* doc = Open("\\pard one\\sect \\sbkcol\\pard two\\sect \\pard three\\par ");
    ASSERT_EQ(doc->Sections->Count(), 3);
    Caret(*doc, 0);
    ASSERT_TRUE(IsCommandEnabled(cmSectionBreakEvenPage));
    Run(15652);
    EXPECT_EQ(doc->Sections.At(0)->Format.BreakKind, 2);
    EXPECT_TRUE(ObjectMenuItemChecked(15652));
    EXPECT_FALSE(ObjectMenuItemChecked(15651));
    EXPECT_EQ(HistoryCount(doc), 1);

    // Merge the next section into the previous one: one section fewer, the first one's settings kept.
    Run(15641);
    EXPECT_EQ(doc->Sections->Count(), 2);
    EXPECT_EQ(doc->Sections.At(0)->Format.BreakKind, 2);
    EXPECT_EQ(HistoryCount(doc), 2);
    UndoStep(doc, true);
    EXPECT_EQ(doc->Sections->Count(), 3);
}

// Puts floating shapes straight into the document, so setting up adds no history step, and selects
// them by handle in slSelectedShapes. That list is separate from the text selection, so commands
// go through RunOnShapes, which calls ExecuteCommand itself and then reports with
// SelectionStateChanged.
class ObjectBandShapesTest : public ObjectBandTest {
protected:
    TShape* Floating(TDoc& doc, int32_t z)
    {
        auto* s = new TShape(&doc);
        s->Props->WrapMode = wmSquare;
        s->Props->ZOrder = z;
        doc.Shapes->Add(s);
        return s;
    }
    static void SelectShapes(TDoc& doc, const std::vector<TShape*>& shapes)
    {
        for (TShape* s : shapes)
            doc.SelectionLists[slSelectedShapes]->Add(intptr_t(s->Handle));
        SelectionStateChanged(doc);
    }
    // A command on the selected shapes; a text selection change would drop them.
    static void RunOnShapes(TDoc& doc, int32_t id)
    {
        ExecuteCommand(id);
        SelectionStateChanged(doc);
    }
};

TEST_F(ObjectBandShapesTest, WrapPositionAndStacking)
{
    TDoc* doc = Open("\\pard text\\par ");
    TShape* a = Floating(*doc, 0);
    TShape* b = Floating(*doc, 1);
    SelectShapes(*doc, {a});
    EXPECT_TRUE(IsCommandEnabled(15082));
    EXPECT_EQ(GetCommandState(15082), csChecked);
    EXPECT_EQ(GetCommandState(15084), csUnchecked);

    // Square on a square picture: no change, no step.
    RunOnShapes(*doc, 15082);
    EXPECT_EQ(HistoryCount(doc), 0);

    RunOnShapes(*doc, 15084);
    EXPECT_EQ(a->GetWrapMode(), wmNone);
    EXPECT_EQ(a->Props->GetValue(spBehindDocument), 1);
    EXPECT_EQ(GetCommandState(15084), csChecked);
    EXPECT_EQ(GetCommandState(15085), csUnchecked);
    EXPECT_EQ(HistoryCount(doc), 1);

    // Middle centre: keys 911 and 913 are 2, the references 0, and the wrap square again.
    RunOnShapes(*doc, 15101);
    EXPECT_EQ(a->Props->GetValue(spPosH), 2);
    EXPECT_EQ(a->Props->GetValue(spPosV), 2);
    EXPECT_EQ(a->Props->GetValue(spPosRelH), 0);
    EXPECT_EQ(a->Props->GetValue(spPosRelV), 0);
    // The position command also sets the wrapping, so a picture behind the text comes back to
    // square in the same step.
    EXPECT_EQ(a->GetWrapMode(), wmSquare);
    EXPECT_EQ(GetCommandState(15101), csChecked);
    EXPECT_EQ(GetCommandState(15097), csUnchecked);
    EXPECT_EQ(HistoryCount(doc), 2);

    // SelectShapes adds without clearing, so the list is emptied first; otherwise a's handle could
    // stand in it twice.
    doc->SelectionLists[slSelectedShapes]->Clear();
    SelectShapes(*doc, {a});
    RunOnShapes(*doc, 15092);
    EXPECT_EQ(a->Props->ZOrder, 1) << "bring to front";
    EXPECT_EQ(b->Props->ZOrder, 0);
    EXPECT_EQ(HistoryCount(doc), 3);
    UndoStep(doc, true);
    EXPECT_EQ(a->Props->ZOrder, 0);
    EXPECT_EQ(b->Props->ZOrder, 1);
    // Two more undos take back the position and then the wrap. spBehindDocument must be absent
    // again, not stored as 0.
    UndoStep(doc, true);
    UndoStep(doc, true);
    EXPECT_EQ(a->GetWrapMode(), wmSquare);
    EXPECT_FALSE(a->Props->HasValue(spBehindDocument));
}

TEST_F(ObjectBandShapesTest, WrapStateIsMixedWhenTheSelectedShapesDiffer)
{
    TDoc* doc = Open("\\pard text\\par ");
    TShape* a = Floating(*doc, 0);
    TShape* b = Floating(*doc, 1);
    b->Props->WrapMode = wmTight;
    SelectShapes(*doc, {a, b});
    // One square and one tight shape: each of the three wrap commands asked reports mixed,
    // whichever shape it would fit.
    EXPECT_EQ(GetCommandState(15082), csMixed);
    EXPECT_EQ(GetCommandState(15086), csMixed);
    EXPECT_EQ(GetCommandState(15081), csMixed);
}

TEST_F(ObjectBandTest, GridlinesFlipTheViewFlag)
{
    ASSERT_NE(LiveOptions().View, nullptr);
    const uint32_t saved = LiveOptions().View->Flags;
    Open("\\pard text\\par ");
    const uint8_t before = GetCommandState(cmGridlines);
    Run(16100);
    EXPECT_NE(GetCommandState(cmGridlines), before);
    // XOR leaves only the bits that changed, so this also shows that no other view flag moved.
    EXPECT_EQ(LiveOptions().View->Flags ^ saved, 0x04u);
    // ObjectBandTest saves the general options but not the view flags, so this second flip also
    // puts them back for later tests.
    Run(16100);
    EXPECT_EQ(LiveOptions().View->Flags, saved);
}

} // namespace

namespace {

TEST_F(ObjectBandShapesTest, DeletePictureDeletesOnlyThePicturesOfTheSelection)
{
    TDoc* doc = Open("\\pard abc\\par ");
    auto* s = new TShape(doc);
    doc->Shapes->Add(s);
    // Puts the picture into the text as an object code that names the shape by its handle. Written
    // into the content directly, not by a command, it makes no history step.
    TMemory code;
    AppendFormatCode(code, icObject, s->Handle);
    TPar* p = doc->Par(0);
    p->Content.InsertData(code.Data(), 0, code.Length());
    // The content was changed from outside the paragraph, so it is told and normalized before
    // Length is read.
    p->ContentChanged();
    p->Normalize();
    ASSERT_EQ(p->Length, 5) << "the picture, a, b, c and the mark";
    // Offsets 0 to 4 cover the picture and the three letters but not the paragraph mark. The
    // letters must survive although they are selected too.
    Select(*doc, 0, 0, 0, 4);
    ASSERT_TRUE(IsCommandEnabled(cmDeletePicture));
    Run(15047);
    EXPECT_EQ(ParText(*doc, 0), "abc");
    EXPECT_EQ(doc->Par(0)->Length, 4);
    EXPECT_EQ(HistoryCount(doc), 1);
    UndoStep(doc, true);
    EXPECT_EQ(doc->Par(0)->Length, 5);
}

} // namespace

namespace {

// A 16 x 16 PNG of 64 different colours.
std::vector<uint8_t> ColourfulPng()
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(16, 16);
    for (int y = 0; y < 16; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 16; ++x) {
            // n repeats every 4 rows, so the 16 x 16 pixels show each of the 64 values four times.
            // Two bits go to each channel, times 85 for 0, 85, 170 or 255: n = 27 has the bit
            // pairs 3, 2 and 1 from the low end and gives the bytes 255, 170 and 85.
            const int n = (y * 16 + x) % 64;
            row[x * 3] = uint8_t((n & 3) * 85);
            row[x * 3 + 1] = uint8_t(((n >> 2) & 3) * 85);
            row[x * 3 + 2] = uint8_t(((n >> 4) & 3) * 85);
        }
    }
    TPNGImage png;
    png.Assign(&bitmap);
    TMemoryStream out;
    png.SaveToStream(&out);
    const auto* p = static_cast<const uint8_t*>(out.Memory());
    // A copy, since the stream frees its memory on return.
    return std::vector<uint8_t>(p, p + out.Size());
}

std::vector<uint32_t> ColoursOf(TShape& shape)
{
    // The bitmap is the caller's to free, hence the unique_ptr; when there is none the result is
    // an empty list.
    std::unique_ptr<TBitmap> bitmap(shape.Picture->CreateBitmap());
    std::vector<uint32_t> colours;
    if (bitmap) {
        bitmap->SetPixelFormat(pf24bit);
        CollectColors(bitmap.get(), colours);
    }
    // std::unique drops only equal neighbours, so the list is sorted first. What remains is the
    // set of distinct colours in ascending order, which lets the test compare it with {0,
    // 0xFFFFFF}.
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return colours;
}

TEST_F(ObjectBandShapesTest, ReduceQualityConvertsPicturesWithMoreColoursAsOneStep)
{
    const std::vector<uint8_t> png = ColourfulPng();
    struct TCase {
        int32_t Id;
        size_t MaxColours; // after the command
        bool Changes;
    };
    const TCase cases[] = {
        {15057, 64, false}, // 256 colours: a picture of 64 stays as it is
        {15055, 64, false}, // 64 colours: not more than that
        {15052, 8, true},
        {15050, 2, true},   // black and white
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        TDoc* doc = Open("\\pard text\\par ");
        TShape* s = CreatePictureShape(*doc, gkPng, png.data(), int64_t(png.size()));
        s->Props->WrapMode = wmSquare;
        SelectShapes(*doc, {s});
        // Confirms that the picture starts with all 64 colours; the cases that must change nothing
        // depend on this exact count.
        ASSERT_EQ(ColoursOf(*s).size(), 64u);
        // Pointer and bytes are both kept: the pointer shows whether the picture object was
        // replaced, the bytes whether undo returns the same source.
        TDocGraphic* original = s->Picture;
        const std::vector<uint8_t> bytes = original->ReadSource();
        ASSERT_TRUE(IsCommandEnabled(c.Id));
        RunOnShapes(*doc, c.Id);
        const std::vector<uint32_t> colours = ColoursOf(*s);
        // An upper bound, as the reduction may use fewer colours than allowed; ColorCount below
        // holds the limit itself, 8 or 2.
        EXPECT_LE(colours.size(), c.MaxColours);
        EXPECT_EQ(HistoryCount(doc), c.Changes ? 1 : 0);
        if (!c.Changes) {
            EXPECT_EQ(s->Picture, original);
            continue;
        }
        EXPECT_GT(colours.size(), 1u) << "not one flat colour";
        EXPECT_EQ(s->Picture->Kind, gkPng);
        EXPECT_EQ(s->Picture->ColorCount, int32_t(c.MaxColours));
        if (c.MaxColours == 2) {
            EXPECT_EQ(colours, (std::vector<uint32_t>{0, 0xFFFFFF}));
        }
        EXPECT_NE(s->Picture->ReadSource(), bytes);
        EXPECT_GE(doc->SelectionLists[slSelectedShapes]->IndexOf(intptr_t(s->Handle)), 0) << "stays selected";
        EXPECT_FALSE(original->IsLoaded()) << "the picture the step keeps gives back its memory";
        TDocGraphic* reducedPicture = s->Picture;
        const std::vector<uint8_t> reduced = s->Picture->ReadSource();
        // Has the reduced picture decoded before the undo; otherwise IsLoaded being false
        // afterwards would prove nothing.
        ASSERT_TRUE(reducedPicture->GetRasterGraphic());
        UndoStep(doc, true);
        EXPECT_FALSE(reducedPicture->IsLoaded()) << "now kept by the step";
        EXPECT_EQ(s->Picture, original);
        EXPECT_EQ(s->Picture->ReadSource(), bytes);
        RedoStep(doc);
        EXPECT_EQ(s->Picture->ReadSource(), reduced);
    }
}

} // namespace

namespace {

// ActiveShape tells which shape has its wrap points edited: its handle, or 0 for none. The four
// runs take a square shape through start, stop and start again and then back to square; the counts
// show that starting and stopping alone add no step.
TEST_F(ObjectBandShapesTest, EditWrapPointsMakesTheShapeTightAndTogglesEditing)
{
    TDoc* doc = Open("\\pard text\\par ");
    TShape* a = Floating(*doc, 0);
    SelectShapes(*doc, {a});
    ASSERT_TRUE(IsCommandEnabled(cmEditWrapPoints));
    EXPECT_EQ(GetCommandState(cmEditWrapPoints), csUnchecked);
    RunOnShapes(*doc, 15088);
    EXPECT_EQ(a->GetWrapMode(), wmTight);
    EXPECT_EQ(doc->ActiveShape, a->Handle);
    EXPECT_EQ(GetCommandState(cmEditWrapPoints), csChecked);
    EXPECT_EQ(HistoryCount(doc), 1) << "the wrap change is the step";
    // Again: editing stops, nothing else changes.
    RunOnShapes(*doc, 15088);
    EXPECT_EQ(doc->ActiveShape, 0);
    EXPECT_EQ(a->GetWrapMode(), wmTight);
    EXPECT_EQ(HistoryCount(doc), 1);
    // A tight shape starts editing without a step; square drops it.
    RunOnShapes(*doc, 15088);
    EXPECT_EQ(doc->ActiveShape, a->Handle);
    EXPECT_EQ(HistoryCount(doc), 1);
    RunOnShapes(*doc, 15082);
    EXPECT_EQ(doc->ActiveShape, 0) << "no wrap points to edit on a square shape";
}

TEST_F(ObjectBandShapesTest, TightAndThroughShowWrapPointsAtOnceWhenTheOptionSaysSo)
{
    struct TCase {
        int32_t Id;
        uint32_t FlagsDOff;
        int Shapes;
        bool Editing;
    };
    // Editing starts only when all three hold: the flag 0x08 is set, exactly one shape is
    // selected, and the command is 15086 or 15087. The last three cases each break one of them.
    const TCase cases[] = {
        {15086, 0x08, 1, true}, {15087, 0x08, 1, true}, {15086, 0, 1, false},
        {15086, 0x08, 2, false}, {15083, 0x08, 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Id << " flags " << c.FlagsDOff << " shapes " << c.Shapes);
        // Overwrites the whole flag word; TearDown restores it with the saved general options.
        LiveOptions().General->FlagsDOff = c.FlagsDOff;
        TDoc* doc = Open("\\pard text\\par ");
        std::vector<TShape*> shapes;
        for (int i = 0; i < c.Shapes; ++i)
            shapes.push_back(Floating(*doc, i));
        SelectShapes(*doc, shapes);
        RunOnShapes(*doc, c.Id);
        EXPECT_EQ(doc->ActiveShape != 0, c.Editing);
    }
}

TEST_F(ObjectBandShapesTest, MoveWithTextAndFixPositionSetTheVerticalReference)
{
    TDoc* doc = Open("\\pard text\\par ");
    TShape* a = Floating(*doc, 0);
    TShape* b = Floating(*doc, 1);
    // Different references to start with, 2 and 0, so the state is mixed and undo has to give each
    // shape its own value back.
    a->Props->SetValue(spPosRelV, 2);
    b->Props->SetValue(spPosRelV, 0);
    SelectShapes(*doc, {a, b});
    EXPECT_EQ(GetCommandState(cmMoveWithText), csMixed);
    RunOnShapes(*doc, 15096);
    EXPECT_EQ(a->Props->GetValue(spPosRelV), 0);
    EXPECT_EQ(b->Props->GetValue(spPosRelV), 0);
    EXPECT_EQ(GetCommandState(cmFixedOnPage), csChecked);
    EXPECT_EQ(HistoryCount(doc), 1);
    RunOnShapes(*doc, 15096);
    EXPECT_EQ(HistoryCount(doc), 1) << "already fixed: no step";
    RunOnShapes(*doc, 15095);
    EXPECT_EQ(a->Props->GetValue(spPosRelV), 2);
    EXPECT_EQ(GetCommandState(cmMoveWithText), csChecked);
    // Only two steps exist, since the repeated 15096 made none, so two undos reach the starting
    // values.
    UndoStep(doc, true);
    UndoStep(doc, true);
    EXPECT_EQ(a->Props->GetValue(spPosRelV), 2);
    EXPECT_EQ(b->Props->GetValue(spPosRelV), 0);
}

} // namespace


namespace {

// The hook lambda captures nothing and reads the section from here. It points into the case's
// document, so each case sets it anew before asking for the command, and the test clears it at the
// end.
TSection* g_highlighted = nullptr;

// The model with its section ranges brought up to date.
std::string SectionModel(TDoc& doc)
{
    // Ranges out of date could make two dumps differ for reasons other than the command, so they
    // are updated before each dump.
    UpdateSectionRanges(doc);
    return zrv::test::ModelText(&doc);
}

TEST_F(ObjectBandTest, DeleteSectionRemovesItsTextAndTheRestKeepsItsSettings)
{
    struct TCase {
        int Section;
        std::vector<std::string> Texts;
        std::vector<int32_t> Margins; // of the sections of the texts left
    };
    // Each section carries its own left margin, so a margin moved to the wrong section shows: with
    // section 1 deleted, "three" must keep 3000 and not take the 2000 of the section before it.
    const TCase cases[] = {
        {0, {"two", "three"}, {2000, 3000}},
        {1, {"one", "three"}, {1000, 3000}},
        {2, {"one", "two"}, {1000, 2000}}, // the last: the break before it goes too
    };
    ObjectBandHooks().HighlightedSection = [](TDoc&) { return g_highlighted; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Section);
        TDoc* doc = Open("\\sectd\\marglsxn1000\\pard one\\par one b\\sect \\sectd\\marglsxn2000\\pard two\\sect "
                         "\\sectd\\marglsxn3000\\pard three\\par three b\\par ");
        ASSERT_EQ(doc->Sections->Count(), 3);
        g_highlighted = doc->Sections->Obj<TSection>(c.Section);
        const std::string before = SectionModel(*doc);
        ASSERT_TRUE(IsCommandEnabled(cmDeleteSection));
        Run(15664);
        EXPECT_EQ(doc->Sections->Count(), 2);
        EXPECT_EQ(HistoryCount(doc), 1);
        std::vector<std::string> texts;
        std::vector<int32_t> margins;
        for (int32_t p = 0; p <= doc->StoryLastParagraph(stMain); ++p) {
            const std::string t = ParText(*doc, p);
            // Leaves out "one b" and "three b", so each section gives one entry, and blank
            // paragraphs too; the empty test comes first because back() needs a character.
            if (t.empty() || t.back() == 'b')
                continue;
            texts.push_back(t);
            margins.push_back(SectionOfParagraph(*doc, p)->PageSetup.LeftMargin);
        }
        EXPECT_EQ(texts, c.Texts);
        EXPECT_EQ(margins, c.Margins);
        // Taken before the undo, so the redo can be held against the whole model and not just the
        // number of sections.
        const std::string after = SectionModel(*doc);
        UndoStep(doc, true);
        EXPECT_EQ(SectionModel(*doc), before);
        RedoStep(doc);
        EXPECT_EQ(SectionModel(*doc), after);
    }
    g_highlighted = nullptr;
}


} // namespace

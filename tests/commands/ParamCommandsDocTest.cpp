// Parameterised commands over documents read from RTF: cell shading and
// the conversion between keyboard layouts.
#include <gtest/gtest.h>

#include <vector>

#include "commands/Command.h"
#include "commands/CommandParams.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "editing/CaseChange.h"
#include "editing/KeyboardLayouts.h"
#include "editing/TableOps.h"
#include "platform/Keyboard.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

// Tables and case changes work through operations that are registered once for the suite, while
// the command bands are registered anew for each test. Both setup methods call the base version
// explicitly, because googletest runs the most derived one and would not reach the base by itself.
class ParamCommandsDocTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterTableOperations();
        RegisterCaseOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        RegisterParamCommandBands();
    }
    // Two rows of two cells: paragraphs 0, 1 (row end 2) and 3, 4 (row end 5).
    TDoc* OpenGrid()
    {
        TDoc* doc = OpenRtf("{\\rtf1\\ansi \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell \\row "
                            "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell d\\cell \\row \\pard after\\par }");
        doc->RecordsUndo = 1;
        return doc;
    }
    // Paragraph 0 lies in the first row and 3 in the second, so the result runs a, b, c, d, the
    // same order as the shaded flags in the test's cases.
    static std::vector<int32_t> Shades(TDoc& doc)
    {
        std::vector<int32_t> out;
        for (int32_t par : {0, 3})
            for (int i = 0; i < 2; ++i)
                out.push_back(GetRowData(doc, par)->Cells[i].Shading);
        return out;
    }
};

TEST_F(ParamCommandsDocTest, CellShadingColoursTheSelectedCellsInOneStep)
{
    TDoc* doc = OpenGrid();
    // Read once, before any case runs. It serves as the expected colour of the cells a case leaves
    // alone and as the state undo must restore, so a case that failed to undo would also upset the
    // next.
    const std::vector<int32_t> before = Shades(*doc);
    const int32_t red = 0x0000FF;
    struct TCase {
        int32_t from, to; // paragraphs; equal: the caret alone
        // Indexes follow Shades. Selecting from paragraph 1 (b) to 4 (d) crosses a row, so it
        // marks column 1 of both rows: indexes 1 and 3, but not c at index 2.
        std::vector<bool> shaded;
    } cases[] = {
        {4, 4, {false, false, false, true}},
        {0, 1, {true, true, false, false}},
        {1, 4, {false, true, false, true}}, // a block of the second column
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.from * 10 + c.to);
        // Clears the selection of the preceding case; otherwise the case with the caret alone
        // could not be told from one with selected cells.
        CancelSelection(*doc, 0);
        if (c.from == c.to)
            doc->Caret = TDocPos{c.from, 0, 0, 0};
        else
            SetSelection(*doc, c.from, 0, 0, 1, c.to);
        SelectionChanged(*doc);
        TCellShadingParam color = red;
        ExecuteCommandWithParam(215100, &color);
        const std::vector<int32_t> after = Shades(*doc);
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i], c.shaded[i] ? red : before[i]) << i;
        UndoStep(doc, true);
        EXPECT_EQ(Shades(*doc), before) << "one undo step takes it all back";
    }
}

// The outline level from the toolbar goes to the caret's paragraph when
// nothing is selected, not to where the last selection was cancelled.
TEST_F(ParamCommandsDocTest, OutlineLevelWithoutASelectionSetsTheCaretParagraph)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard one\\par \\pard two\\par \\pard three\\par }");
    doc->RecordsUndo = 1;
    CancelSelection(*doc, 0);
    // The selection was cancelled with 0 and the caret now stands in paragraph 2, so a command
    // that used the cancelled position would miss the third paragraph.
    doc->Caret = TDocPos{2, 1, 0, 0};
    SelectionChanged(*doc);
    int32_t level = 3;
    ExecuteCommandWithParam(cmSetOutlineLevel, &level);
    std::vector<int32_t> levels;
    for (int32_t p = 0; p < 3; ++p) {
        const TParFormat& f = doc->Par(p)->Format;
        // An attribute that is not set is recorded as PropUndefined, which also counts as not
        // being 3 in the checks below.
        levels.push_back(IsParAttrUndefined(f, ppOutlineLevel) ? PropUndefined : GetParAttr(f, ppOutlineLevel));
    }
    EXPECT_NE(levels[0], 3);
    EXPECT_NE(levels[1], 3);
    EXPECT_EQ(levels[2], 3);
}

TEST_F(ParamCommandsDocTest, LayoutConversionTakesTheGivenLayouts)
{
    // The two indexes in the layout choice point into this list: 0 is German and 1 is US. The key
    // that types Z in German types Y in US, while e, i and t share their keys, hence Zeit to Yeit.
    zrv::platform::SetSessionXkbLayouts({"de", "us", "ru"});
    zrv::platform::StopKeyboardLayout();
    TDoc* doc = Rtf({"Zeit"});
    doc->RecordsUndo = 1;
    SetSelection(*doc, 0, 0, 0, 4, 0);
    SelectionChanged(*doc);
    auto text = [&] {
        // The four characters are copied into the string before ReleaseText, so the result does
        // not depend on the paragraph's text staying available.
        const std::u16string t(doc->Par(0)->GetText(), 4);
        doc->Par(0)->ReleaseText();
        return t;
    };
    TLayoutChoice layouts{lcCurrentToPrevious, 0, 1}; // the command always takes the indexes
    ExecuteCommandWithParam(204000, &layouts);
    EXPECT_EQ(text(), u"Yeit");
    UndoStep(doc, true);
    EXPECT_EQ(text(), u"Zeit");
    // The layout list is set through a free function and does not belong to the fixture, so it is
    // emptied here to keep German and Russian out of later tests.
    zrv::platform::SetSessionXkbLayouts({});
    zrv::platform::StopKeyboardLayout();
}

} // namespace

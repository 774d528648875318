// The paragraph band: alignment and the paragraph switches in the document
// and under the Format Brush, spacing, the paragraph format clipboard,
// bullets and numbering, starting and resuming lists, selecting a list, and
// the commands whose dialogs live in later units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/FormatBandHooks.h"
#include "commands/ParaBand.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "foundation/MsgIntf.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

class ParaBandTest : public FormatBandFixture {
protected:
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        InstallParagraphBand();
    }
    static void Select(TDoc& doc, int32_t first, int32_t last)
    {
        SetSelection(doc, first, 0, 0, doc.GetParLength(last) - 1, last);
    }
    static void Caret(TDoc& doc, int32_t par)
    {
        CancelSelection(doc, 0);
        doc.Caret = TDocPos{par, 0, 0, 0};
        SelectionRanges(doc).SetSingleRange(par, 0, par, 0);
        SelectionChanged(doc);
    }
    static std::vector<int32_t> Props(TDoc& doc, int prop)
    {
        std::vector<int32_t> out;
        for (int32_t p = 0; p < doc.StorySize[0]; ++p) {
            const TParFormat& f = doc.Par(p)->Format;
            out.push_back(IsParAttrUndefined(f, prop) ? PropUndefined : GetParAttr(f, prop));
        }
        return out;
    }
    static int32_t ListOf(TDoc& doc, int32_t par) { return Props(doc, ppList)[size_t(par)]; }
};

TEST_F(ParaBandTest, AlignmentIsOneStepAndJustifyAgainKeepsJustification)
{
    TDoc* doc = Rtf({"one", "\\qj two"});
    Select(*doc, 0, 1);
    EXPECT_EQ(GetCommandState(9083), csMixed);
    const int steps = HistoryCount(doc);
    Run(9081);
    EXPECT_EQ(Props(*doc, ppAlign), (std::vector<int32_t>{paCenter, paCenter}));
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    EXPECT_EQ(GetCommandState(9081), csChecked);
    Run(9083);
    Run(9083);
    EXPECT_EQ(Props(*doc, ppAlign), (std::vector<int32_t>{paJustify, paJustify}));
    UndoStep(doc, true);
    EXPECT_EQ(Props(*doc, ppAlign), (std::vector<int32_t>{paCenter, paCenter}));
}

TEST_F(ParaBandTest, SwitchesOnAMixedSelectionGoOnForAllThenOff)
{
    struct TCase {
        int32_t id;
        const char* on;
        int prop;
    } cases[] = {
        {9270, "\\keepn", ppKeepNext},          {9271, "\\keep", ppKeepTogether},
        {9272, "\\pagebb", ppPageBreakBefore},  {9274, "\\contextualspace", ppContextualSpacing},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        TDoc* doc = Rtf({std::string(c.on) + " one", "two"});
        Select(*doc, 0, 1);
        ASSERT_EQ(GetCommandState(c.id), csMixed);
        Run(c.id);
        EXPECT_EQ(Props(*doc, c.prop), (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(GetCommandState(c.id), csChecked);
        Run(c.id);
        EXPECT_EQ(Props(*doc, c.prop), (std::vector<int32_t>{0, 0}));
    }
}

TEST_F(ParaBandTest, UnderTheFormatBrushCommandsChangeTheBrushNotTheDocument)
{
    TDoc* doc = Rtf({"one"});
    Select(*doc, 0, 0);
    SetParFormatUndefined(FormatBrush().ParFormat);
    MouseToolMode = mtFormatBrush;
    const int steps = HistoryCount(doc);
    // Justify when the brush already justifies leaves alignment out of the brush.
    Run(9083);
    EXPECT_EQ(GetParAttr(FormatBrush().ParFormat, ppAlign), paJustify);
    Run(9083);
    EXPECT_TRUE(IsParAttrUndefined(FormatBrush().ParFormat, ppAlign));
    // A switch goes not carried, on, off, not carried.
    for (int32_t want : {1, 0, PropUndefined}) {
        Run(9270);
        const TParFormat& f = FormatBrush().ParFormat;
        EXPECT_EQ(IsParAttrUndefined(f, ppKeepNext) ? PropUndefined : GetParAttr(f, ppKeepNext), want);
    }
    Run(9200);
    EXPECT_EQ(GetParAttr(FormatBrush().ParFormat, ppLineSpacing), 360);
    Run(9200);
    EXPECT_TRUE(IsParAttrUndefined(FormatBrush().ParFormat, ppLineSpacing));
    EXPECT_EQ(HistoryCount(doc), steps);
    EXPECT_EQ(Props(*doc, ppAlign), (std::vector<int32_t>{paLeft}));
}

TEST_F(ParaBandTest, SpacingLineSpacingAndFirstLineIndent)
{
    TDoc* doc = Rtf({"\\sb240 one", "\\li720\\fi-200 two"});
    Select(*doc, 0, 1);
    Run(9220);
    EXPECT_EQ(Props(*doc, ppLineSpacing), (std::vector<int32_t>{480, 480}));
    EXPECT_EQ(GetCommandState(9220), csChecked);
    Run(9246); // before is mixed, so both become 240
    EXPECT_EQ(Props(*doc, ppSpaceBefore), (std::vector<int32_t>{240, 240}));
    EXPECT_EQ(Props(*doc, ppSpaceAfter), (std::vector<int32_t>{240, 240}));
    Run(9246);
    EXPECT_EQ(Props(*doc, ppSpaceBefore), (std::vector<int32_t>{0, 0}));
    Run(9243);
    EXPECT_EQ(Props(*doc, ppSpaceAfter), (std::vector<int32_t>{240, 240}));
    Caret(*doc, 1);
    Run(9170);
    EXPECT_EQ(Props(*doc, ppFirstIndent)[1], 720);
    Run(9170);
    EXPECT_EQ(Props(*doc, ppFirstIndent)[1], 0);
    const int32_t left = Props(*doc, ppLeftIndent)[1];
    Run(9100);
    EXPECT_GT(Props(*doc, ppLeftIndent)[1], left);
    Run(9120);
    EXPECT_EQ(Props(*doc, ppLeftIndent)[1], left);
}

TEST_F(ParaBandTest, CopiedParagraphFormatPastesOntoAnotherParagraph)
{
    TDoc* doc = Rtf({"\\qr\\sa120\\keepn one", "two"});
    Caret(*doc, 0);
    Run(9020);
    EXPECT_TRUE(IsCommandEnabled(9040));
    Caret(*doc, 1);
    Run(9040);
    EXPECT_EQ(Props(*doc, ppAlign)[1], paRight);
    EXPECT_EQ(Props(*doc, ppSpaceAfter)[1], 120);
    EXPECT_EQ(Props(*doc, ppKeepNext)[1], 1);
}

TEST_F(ParaBandTest, BulletsToggleOffButReplaceNumbering)
{
    TDoc* doc = Rtf({"one", "two"});
    Select(*doc, 0, 1);
    Run(9320);
    const int32_t bullets = ListOf(*doc, 0);
    ASSERT_NE(bullets, 0) << "the default bullets are applied";
    EXPECT_EQ(ListOf(*doc, 1), bullets);
    EXPECT_EQ(GetCommandState(9320), csChecked);
    Run(9320);
    EXPECT_EQ(Props(*doc, ppList), (std::vector<int32_t>{0, 0}));

    Run(9321);
    const int32_t numbers = ListOf(*doc, 0);
    ASSERT_NE(numbers, 0);
    EXPECT_EQ(GetCommandState(9321), csChecked);
    const int steps = HistoryCount(doc);
    Run(9320);
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    EXPECT_EQ(GetCommandState(9320), csChecked) << "numbering became bullets";
    EXPECT_EQ(ListOf(*doc, 0), bullets) << "the document's equal list is used again";

    // A mixed selection loses its lists.
    Caret(*doc, 1);
    Run(9320);
    Select(*doc, 0, 1);
    EXPECT_EQ(GetCommandState(9320), csMixed);
    Run(9321);
    EXPECT_EQ(Props(*doc, ppList), (std::vector<int32_t>{0, 0}));
}

TEST_F(ParaBandTest, StartingANewListAndResumingThePreviousOne)
{
    TDoc* doc = Rtf({"a", "b", "c", "d"});
    Select(*doc, 0, 3);
    Run(9321);
    const int32_t first = ListOf(*doc, 0);
    ASSERT_NE(first, 0);

    // Resuming with no earlier list changes nothing.
    Caret(*doc, 0);
    const int steps = HistoryCount(doc);
    Run(9351);
    EXPECT_EQ(HistoryCount(doc), steps);
    EXPECT_EQ(Props(*doc, ppList), std::vector<int32_t>(4, first));

    // A new list from the caret's paragraph to the end of the story.
    Caret(*doc, 2);
    Run(9350);
    const int32_t second = ListOf(*doc, 2);
    EXPECT_NE(second, first);
    EXPECT_EQ(Props(*doc, ppList), (std::vector<int32_t>{first, first, second, second}));
    EXPECT_EQ(HistoryCount(doc), steps + 1);

    // Resuming joins it to the earlier list with the same levels again.
    Run(9351);
    EXPECT_EQ(Props(*doc, ppList), std::vector<int32_t>(4, first));
}

TEST_F(ParaBandTest, SelectListSelectsEveryParagraphOfTheList)
{
    TDoc* doc = Rtf({"a", "b", "plain", "c"});
    Select(*doc, 0, 1);
    Run(9321);
    // The list is continued on the fourth paragraph.
    Caret(*doc, 0);
    Run(9020);
    const int32_t list = ListOf(*doc, 0);
    TParFormat f;
    SetParFormatUndefined(f);
    SetParAttr(f, ppList, list);
    SetParAttr(f, ppListLevel, 0);
    Caret(*doc, 3);
    FormatParagraphs(*doc, nullptr, &SelectionRanges(*doc).GetRange(0), f);
    Caret(*doc, 1);
    SelectionChanged(*doc);
    Run(9562);
    const TCompoundFragment& sel = SelectionRanges(*doc);
    ASSERT_EQ(sel.Count(), 2);
    EXPECT_EQ(sel.GetRange(0).Start.Par, 0);
    EXPECT_EQ(sel.GetRange(0).End.Par, 1);
    EXPECT_EQ(sel.GetRange(1).Start.Par, 3);
    EXPECT_EQ(sel.GetRange(1).End.Par, 3);
}

TEST_F(ParaBandTest, DirectListCommandsRefuseAStyleControlledList)
{
    TDoc* doc = Rtf({"one"});
    auto* styles = static_cast<TStyleList*>(doc->StyleList);
    ASSERT_NE(styles, nullptr);
    // A style that carries the document's bullets.
    Select(*doc, 0, 0);
    Run(9320);
    const int32_t list = ListOf(*doc, 0);
    ASSERT_NE(list, 0);
    auto* style = new TStyle(styles);
    style->Name = style->DisplayName = u"Bulleted";
    SetParFormatUndefined(style->ParFormat);
    SetParAttr(style->ParFormat, ppList, list);
    styles->AddStyle(style);
    SetParAttr(doc->Par(0)->Format, ppStyle, styles->Count() - 1);
    SelectionChanged(*doc);
    const int steps = HistoryCount(doc);
    Messages().clear();
    Run(9535);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("The \"Remove bullets\" command formats lists directly.", 0), 0u) << Messages()[0];
    EXPECT_NE(Messages()[0].find("select the associated \"Bulleted\" style"), std::string::npos);
    EXPECT_EQ(HistoryCount(doc), steps);
    EXPECT_EQ(ListOf(*doc, 0), list);
}

TEST_F(ParaBandTest, DialogCommandsReportNotAvailableUntilTheirUnitExists)
{
    TDoc* doc = Rtf({"one"});
    Select(*doc, 0, 0);
    const int steps = HistoryCount(doc);
    for (int32_t id : {9000, 9285, 9300}) {
        SCOPED_TRACE(id);
        Messages().clear();
        Run(id);
        ExpectNotAvailable(1);
    }
    EXPECT_EQ(HistoryCount(doc), steps);

    // With the dialog, its answer is applied as one step.
    FormatBandHooks().ShowParagraphFormatDialog = [](TParFormat& f, int mode, int help) {
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(help, 10000);
        SetParAttr(f, ppRightIndent, 500);
        return true;
    };
    Run(9000);
    EXPECT_EQ(Props(*doc, ppRightIndent), (std::vector<int32_t>{500}));
    EXPECT_EQ(HistoryCount(doc), steps + 1);
}

} // namespace

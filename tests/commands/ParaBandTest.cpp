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
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "foundation/MsgIntf.h"
#include "foundation/PNG.h"
#include "platform/Streams.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

// Tests build a small document, select in it, run commands by number and read the outcome back
// from the paragraphs, the command states and the undo history. Paragraph numbers start at 0.
class ParaBandTest : public FormatBandFixture {
protected:
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        InstallParagraphBand();
    }
    static void Select(TDoc& doc, int32_t first, int32_t last)
    {
        // Selects whole paragraphs, up to one position short of the last one's length. The end
        // offset comes before the end paragraph in this argument list.
        SetSelection(doc, first, 0, 0, doc.GetParLength(last) - 1, last);
    }
    // Moves both the caret and the collapsed selection range, because some calls read the range
    // even when nothing is selected. The change is announced last, when both already agree.
    static void Caret(TDoc& doc, int32_t par)
    {
        CancelSelection(doc, 0);
        doc.Caret = TDocPos{par, 0, 0, 0};
        SelectionRanges(doc).SetSingleRange(par, 0, par, 0);
        SelectionChanged(doc);
    }
    // One value for each paragraph of story 0. An attribute that is not set comes back as
    // PropUndefined, which keeps it apart from a real 0.
    static std::vector<int32_t> Props(TDoc& doc, int prop)
    {
        std::vector<int32_t> out;
        for (int32_t p = 0; p < doc.StorySize[0]; ++p) {
            const TParFormat& f = doc.Par(p)->Format;
            out.push_back(IsParAttrUndefined(f, prop) ? PropUndefined : GetParAttr(f, prop));
        }
        return out;
    }
    // The list handle of a paragraph, 0 when it is in no list. The index is not checked, so the
    // paragraph must exist.
    static int32_t ListOf(TDoc& doc, int32_t par) { return Props(doc, ppList)[size_t(par)]; }
};

TEST_F(ParaBandTest, AlignmentIsOneStepAndJustifyAgainKeepsJustification)
{
    TDoc* doc = Rtf({"one", "\\qj two"});
    Select(*doc, 0, 1);
    // The first paragraph is left aligned and the second justified, so the command is neither on
    // nor off.
    EXPECT_EQ(GetCommandState(cmJustifiedAlign), csMixed);
    const int steps = HistoryCount(doc);
    Run(9081);
    EXPECT_EQ(Props(*doc, ppAlign), (std::vector<int32_t>{paCenter, paCenter}));
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    EXPECT_EQ(GetCommandState(cmCenteredAlign), csChecked);
    Run(9083);
    // The second run must not switch back to left, unlike the paragraph switches tested below.
    Run(9083);
    EXPECT_EQ(Props(*doc, ppAlign), (std::vector<int32_t>{paJustify, paJustify}));
    // A single undo returns to centred after two runs, so the second Justify added no step of its
    // own.
    UndoStep(doc, true);
    EXPECT_EQ(Props(*doc, ppAlign), (std::vector<int32_t>{paCenter, paCenter}));
}

// Without a selection the caret's paragraph is formatted, wherever the
// cancelled selection was left.
TEST_F(ParaBandTest, WithoutASelectionTheCaretParagraphIsFormatted)
{
    TDoc* doc = Rtf({"one", "two", "three"});
    Select(*doc, 0, 0);
    CancelSelection(*doc, 0);
    // The caret is set directly instead of through the Caret helper, which would move the range as
    // well. Here the range stays at paragraph 0 while the caret is in paragraph 2, so a command
    // that used the range would format the wrong one.
    doc->Caret = TDocPos{2, 1, 0, 0};
    ASSERT_FALSE(HasSelection(*doc));
    SelectionChanged(*doc);
    Run(9082);
    EXPECT_EQ(Props(*doc, ppAlign), (std::vector<int32_t>{paLeft, paLeft, paRight}));
    Run(9100);
    const std::vector<int32_t> indents = Props(*doc, ppLeftIndent);
    EXPECT_EQ(indents[0], 0);
    EXPECT_EQ(indents[1], 0);
    // The size of the indent step is left open; what matters is that the third paragraph alone
    // moved.
    EXPECT_GT(indents[2], 0);
}

TEST_F(ParaBandTest, SwitchesOnAMixedSelectionGoOnForAllThenOff)
{
    // Each case names the command, the RTF word that turns the property on, and the property to
    // read. The word is put on the first paragraph only, so each case starts mixed.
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
        // Now that both paragraphs agree on 1, the same command turns the property off for both.
        Run(c.id);
        EXPECT_EQ(Props(*doc, c.prop), (std::vector<int32_t>{0, 0}));
    }
}

TEST_F(ParaBandTest, UnderTheFormatBrushCommandsChangeTheBrushNotTheDocument)
{
    TDoc* doc = Rtf({"one"});
    Select(*doc, 0, 0);
    // The brush starts with no attribute set, so whatever is found in it later was put there by a
    // command.
    SetParFormatUndefined(FormatBrush().ParFormat);
    // In this tool mode the commands act on the brush, even though a paragraph is selected.
    GetCommandManager()->MouseToolMode = mtFormatBrush;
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
    // Line spacing has two stages in the brush, 360 and then not carried, without the explicit off
    // stage a switch has.
    EXPECT_TRUE(IsParAttrUndefined(FormatBrush().ParFormat, ppLineSpacing));
    // All those runs left no undo step, and the selected paragraph is still left aligned.
    EXPECT_EQ(HistoryCount(doc), steps);
    EXPECT_EQ(Props(*doc, ppAlign), (std::vector<int32_t>{paLeft}));
}

TEST_F(ParaBandTest, SpacingLineSpacingAndFirstLineIndent)
{
    TDoc* doc = Rtf({"\\sb240 one", "\\li720\\fi-200 two"});
    Select(*doc, 0, 1);
    Run(9220);
    EXPECT_EQ(Props(*doc, ppLineSpacing), (std::vector<int32_t>{480, 480}));
    EXPECT_EQ(GetCommandState(cmDoubleLineSpacing), csChecked);
    Run(9246); // before is mixed, so both become 240
    EXPECT_EQ(Props(*doc, ppSpaceBefore), (std::vector<int32_t>{240, 240}));
    EXPECT_EQ(Props(*doc, ppSpaceAfter), (std::vector<int32_t>{240, 240}));
    // Both paragraphs now have 240, so the same command takes the space away instead of adding it.
    Run(9246);
    EXPECT_EQ(Props(*doc, ppSpaceBefore), (std::vector<int32_t>{0, 0}));
    Run(9243);
    EXPECT_EQ(Props(*doc, ppSpaceAfter), (std::vector<int32_t>{240, 240}));
    Caret(*doc, 1);
    Run(9170);
    // The hanging indent of -200 is replaced, not added to: the result is 720 and not 520.
    EXPECT_EQ(Props(*doc, ppFirstIndent)[1], 720);
    Run(9170);
    // Switching off gives 0; the earlier -200 does not come back.
    EXPECT_EQ(Props(*doc, ppFirstIndent)[1], 0);
    const int32_t left = Props(*doc, ppLeftIndent)[1];
    Run(9100);
    EXPECT_GT(Props(*doc, ppLeftIndent)[1], left);
    Run(9120);
    // The decrease must land exactly where the increase started, whatever the step is.
    EXPECT_EQ(Props(*doc, ppLeftIndent)[1], left);
}

TEST_F(ParaBandTest, CopiedParagraphFormatPastesOntoAnotherParagraph)
{
    TDoc* doc = Rtf({"\\qr\\sa120\\keepn one", "two"});
    // A caret is enough for both copying and pasting; no paragraph has to be selected.
    Caret(*doc, 0);
    Run(9020);
    EXPECT_TRUE(IsCommandEnabled(cmPasteParagraphFormat));
    Caret(*doc, 1);
    Run(9040);
    EXPECT_EQ(Props(*doc, ppAlign)[1], paRight);
    EXPECT_EQ(Props(*doc, ppSpaceAfter)[1], 120);
    // Alignment, spacing and a switch are checked because the second paragraph had none of them,
    // so each must come from the copy.
    EXPECT_EQ(Props(*doc, ppKeepNext)[1], 1);
}

TEST_F(ParaBandTest, BulletsToggleOffButReplaceNumbering)
{
    TDoc* doc = Rtf({"one", "two"});
    Select(*doc, 0, 1);
    Run(9320);
    const int32_t bullets = ListOf(*doc, 0);
    ASSERT_NE(bullets, 0) << "the default bullets are applied";
    // Both paragraphs share one list handle instead of getting a list each.
    EXPECT_EQ(ListOf(*doc, 1), bullets);
    EXPECT_EQ(GetCommandState(cmBullets), csChecked);
    Run(9320);
    EXPECT_EQ(Props(*doc, ppList), (std::vector<int32_t>{0, 0}));

    Run(9321);
    const int32_t numbers = ListOf(*doc, 0);
    ASSERT_NE(numbers, 0);
    EXPECT_EQ(GetCommandState(cmNumbering), csChecked);
    const int steps = HistoryCount(doc);
    Run(9320);
    // Replacing numbering counts as one step, not as a removal followed by a new list.
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    EXPECT_EQ(GetCommandState(cmBullets), csChecked) << "numbering became bullets";
    EXPECT_EQ(ListOf(*doc, 0), bullets) << "the document's equal list is used again";

    // A mixed selection loses its lists.
    Caret(*doc, 1);
    // Bullets are toggled off on the second paragraph alone, which leaves the first bulleted and
    // the selection mixed.
    Run(9320);
    Select(*doc, 0, 1);
    EXPECT_EQ(GetCommandState(cmBullets), csMixed);
    // The numbering command is used on a selection partly in bullets, and it clears the lists
    // rather than numbering both paragraphs. This is the opposite of the paragraph switches, which
    // go on for all.
    Run(9321);
    EXPECT_EQ(Props(*doc, ppList), (std::vector<int32_t>{0, 0}));
}

TEST_F(ParaBandTest, StartingANewListAndResumingThePreviousOne)
{
    TDoc* doc = Rtf({"a", "b", "c", "d"});
    Select(*doc, 0, 3);
    Run(9321);
    // All four paragraphs start in this list; its handle is the reference for the comparisons that
    // follow.
    const int32_t first = ListOf(*doc, 0);
    ASSERT_NE(first, 0);

    // Resuming with no earlier list changes nothing.
    Caret(*doc, 0);
    const int steps = HistoryCount(doc);
    Run(9351);
    EXPECT_EQ(HistoryCount(doc), steps);
    // Four copies of the same handle: the refused resume left every paragraph in place.
    EXPECT_EQ(Props(*doc, ppList), std::vector<int32_t>(4, first));

    // A new list from the caret's paragraph to the end of the story.
    Caret(*doc, 2);
    Run(9350);
    const int32_t second = ListOf(*doc, 2);
    EXPECT_NE(second, first);
    EXPECT_EQ(Props(*doc, ppList), (std::vector<int32_t>{first, first, second, second}));
    // The count taken before the refused resume still serves, as that run added no step.
    EXPECT_EQ(HistoryCount(doc), steps + 1);

    // Resuming joins it to the earlier list with the same levels again.
    Run(9351);
    EXPECT_EQ(Props(*doc, ppList), std::vector<int32_t>(4, first));
}

TEST_F(ParaBandTest, SelectListSelectsEveryParagraphOfTheList)
{
    // The third paragraph stays out of the list, so the list has a gap that the selection must
    // skip.
    TDoc* doc = Rtf({"a", "b", "plain", "c"});
    Select(*doc, 0, 1);
    Run(9321);
    // The list is continued on the fourth paragraph.
    Caret(*doc, 0);
    Run(9020);
    const int32_t list = ListOf(*doc, 0);
    TParFormat f;
    // With everything else undefined, the call below sets the list and level and leaves the
    // paragraph's other formatting alone.
    SetParFormatUndefined(f);
    SetParAttr(f, ppList, list);
    SetParAttr(f, ppListLevel, 0);
    Caret(*doc, 3);
    // Formats through the collapsed range that the Caret helper has just placed on the fourth
    // paragraph.
    FormatParagraphs(*doc, nullptr, &SelectionRanges(*doc).GetRange(0), f);
    Caret(*doc, 1);
    SelectionChanged(*doc);
    Run(9562);
    const TCompoundFragment& sel = SelectionRanges(*doc);
    // The neighbours 0 and 1 form one range and paragraph 3 another; paragraph 2 is in neither.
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
    // Running the command first gives the document a real bullet list, whose handle the new style
    // can then carry.
    Run(9320);
    const int32_t list = ListOf(*doc, 0);
    ASSERT_NE(list, 0);
    auto* style = new TStyle(styles);
    style->Name = style->DisplayName = u"Bulleted";
    SetParFormatUndefined(style->ParFormat);
    SetParAttr(style->ParFormat, ppList, list);
    styles->AddStyle(style);
    // AddStyle has put the style at the end, so its index is Count() - 1. The paragraph is written
    // directly, without a command, which is why the change has to be announced before the next
    // command runs.
    SetParAttr(doc->Par(0)->Format, ppStyle, styles->Count() - 1);
    SelectionChanged(*doc);
    // Taken after the bullets were applied, so any further step would come from the refused
    // command.
    const int steps = HistoryCount(doc);
    Messages().clear();
    Run(9535);
    ASSERT_EQ(Messages().size(), 1u);
    // rfind with position 0 matches at the start only, so the message must begin with this text.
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
        // Cleared for each command, so that the expected count is 1 every time and not a running
        // total.
        Messages().clear();
        Run(id);
        ExpectNotAvailable(1);
    }
    EXPECT_EQ(HistoryCount(doc), steps);

    // With the dialog, its answer is applied as one step.
    FormatBandHooks().ShowParagraphFormatDialog = [](TParFormat& f, int mode, int help) {
        // The dialog receives the format by reference. Changing one attribute and returning true
        // is its OK answer, and the command then applies the result to the selection.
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

namespace {

// A 4 x 4 PNG picture.
std::string SmallPng()
{
    // The bytes must come out the same on every call, because the test encodes the picture once
    // for the bullet and again to compare with the copy.
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(4, 4);
    TMemoryStream out;
    png.SaveToStream(&out);
    // The size is passed along because PNG data contains zero bytes. The string owns its copy, so
    // it outlives the stream.
    return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

struct TCopied {
    TDoc* Target = nullptr;
    std::vector<int32_t> Objects; // shape handles of the inline object codes
    bool WholeSelected = false;
};
TCopied& Copied()
{
    static TCopied c;
    return c;
}

TEST_F(ParaBandTest, TheBulletPictureGoesToTheClipboardFromAScratchDocument)
{
    TDoc* doc = Rtf({"item", "plain"});
    Select(*doc, 0, 0);
    Run(9320);
    TAutoList* list = ListOfHandle(ListOf(*doc, 0));
    ASSERT_NE(list, nullptr);
    const std::string png = SmallPng();
    TShape* bullet = CreatePictureShape(*doc, gkPng, reinterpret_cast<const uint8_t*>(png.data()), int64_t(png.size()));
    bullet->Flags |= shPictureBullet;
    // The level refers to the shape by handle, not by pointer, and 0 means no picture.
    list->Levels[0].PictureBullet = bullet->Handle;

    // Copy (3340) runs in the Edit band; the scratch document is its target.
    Copied() = {};
    // The checks on the copy are made inside this executor because the scratch document exists
    // only while the command runs.
    RegisterBandExecutor(TCommandBand::Edit, [](int32_t id) {
        ASSERT_EQ(id, 3340);
        TDoc* target = GetCommandTargetDoc();
        Copied().Target = target;
        const TMemory& content = target->Par(0)->Content;
        // Content is walked in steps of two bytes, and the bound keeps a whole inline code
        // readable at each position.
        for (int32_t o = 0; o + InlineCodeSize <= content.Length(); o += 2)
            if (TPar::IsCodeAt(content.Data() + o) && TPar::CodeOf(content.Data() + o) == icObject)
                Copied().Objects.push_back(TPar::ArgOf(content.Data() + o));
        const TDocRange r = SelectionRanges(*target).Active();
        // Whole means from the very start to the last paragraph, with at most its final position
        // left out.
        Copied().WholeSelected = r.Start.Par == 0 && r.Start.Offset == 0 && r.End.Par == target->StorySize[0] - 1 &&
                                 r.End.Offset >= target->GetParLength(r.End.Par) - 1;
        ASSERT_EQ(Copied().Objects.size(), 1u);
        const TShape* copy = ShapeOfHandle(Copied().Objects[0]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Doc, target);
        EXPECT_FALSE(copy->Flags & shPictureBullet) << "an ordinary inline picture";
        // The source bytes are compared, so the picture must arrive as the same PNG and not merely
        // look alike.
        const std::vector<uint8_t> bytes = copy->Picture->ReadSource();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), SmallPng());
    });
    Caret(*doc, 0);
    const int steps = HistoryCount(doc);
    Run(9532);
    ASSERT_NE(Copied().Target, nullptr) << "nothing was copied";
    EXPECT_NE(Copied().Target, doc);
    EXPECT_TRUE(Copied().WholeSelected);
    EXPECT_EQ(GetCommandTargetDoc(), doc) << "the document is the target again";
    // The handle resolved during the copy and no longer does, which shows that the shape went away
    // with its document.
    EXPECT_EQ(ShapeOfHandle(Copied().Objects[0]), nullptr) << "the scratch document is freed";
    EXPECT_EQ(HistoryCount(doc), steps);

    // A level without a picture copies nothing.
    list->Levels[0].PictureBullet = 0;
    // Emptied again, so that a null Target afterwards proves that Copy did not run.
    Copied() = {};
    Run(9532);
    EXPECT_EQ(Copied().Target, nullptr);
}

}

namespace {

// A function with a static counter, since the hook lambda captures nothing.
int& KeptHighlighted()
{
    static int n = 0;
    return n;
}

TEST_F(ParaBandTest, UpdatingTheHighlightedStyleRemembersItsName)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1 Quote Mine;}}"
                        "\\pard\\s1 {\\b quoted}\\par}");
    Select(*doc, 0, 0);
    // Stands in for the panel: index 1 is "Quote Mine" in the style sheet above. The paragraph has
    // bold on top of that style, so there is something to update it with.
    FormatBandHooks().HighlightedPanelStyle = [] { return int32_t(1); };
    KeptHighlighted() = 0;
    FormatBandHooks().KeepPanelStyleHighlighted = [] { ++KeptHighlighted(); };
    const int steps = HistoryCount(doc);
    // Enabled only with the Styles panel, which no unit shows yet: the
    // band's executor runs it as the panel will.
    GetBandExecutor(TCommandBand::Paragraph)(9609);
    EXPECT_EQ(HistoryCount(doc), steps + 1) << "operation 11 is one step";
    EXPECT_EQ(doc->PanelStyle, u"Quote Mine");
    EXPECT_EQ(KeptHighlighted(), 1);

    // No highlighted style: nothing changes.
    FormatBandHooks().HighlightedPanelStyle = [] { return int32_t(-1); };
    // Cleared so that a name written by the second run would show.
    doc->PanelStyle.clear();
    GetBandExecutor(TCommandBand::Paragraph)(9609);
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    EXPECT_TRUE(doc->PanelStyle.empty());
}

}

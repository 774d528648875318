/*
 * Checks that command bars lay out, update and paint their controls, and that the band holding
 * them scrolls, opens pop-ups and runs commands. The bar tests pass a list of command ids to
 * FillButtons, then read the resulting controls, their hints or their pixels. The band tests fill
 * several bars, choose the visible ones in a bit mask and call Layout; only then do clicks, focus
 * or clock ticks have something to act on. Metrics, live options, service hooks and dialog runners
 * are shared by the whole process, so a test that changes one for its own purpose has to think of
 * the tests after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandBar.h"
#include "commands/CommandHooks.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarHints.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "commands/Toolbars.h"
#include "document/Doc.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/UndoStyleRecords.h"
#include "editing/Editing.h"
#include "foundation/Options.h"
#include "layout/ViewState.h"
#include "platform/vcl/ComboList.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "resources/CommandIds.h"
#include "tests/commands/CommandsTestEnv.h"

namespace {

using zrv::test::CommandFixture;

// Gives each test a toolbar manager, metrics for one fixed scale and an open document. Bars are
// built by the tests themselves, with no owner, as locals that end with the test.
class CommandBarTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        CreateToolbarManager();
        // The tables and the metrics get the same scale, 96, so positions computed from
        // ToolbarMetrics() in the tests agree with those the bars use.
        ScaleToolbarTables(96);
        ToolbarMetrics() = ComputeToolbarMetrics(true, bsNormal, 96);
        AddDoc();
    }
    void TearDown() override
    {
        // The hint windows go first, while what the base fixture set up still exists.
        FreeToolbarHintWindows();
        CommandFixture::TearDown();
    }
    // Left and row of each control, in order.
    static std::vector<std::pair<int, int>> Places(const TCommandBar& bar)
    {
        // The row is worked back from Top: row r starts at ButtonGap + r * (ButtonPixels +
        // ButtonGap). With 22 pixel buttons and a gap of 1, a Top of 24 gives (24 - 1) / 23 = 1.
        // The division truncates, so a control placed a few pixels lower in its row still counts
        // to that row.
        const TToolbarMetrics& m = ToolbarMetrics();
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < bar.ControlCount(); ++i) {
            const TControl* c = bar.Controls(i);
            out.emplace_back(c->Left(), (c->Top() - m.ButtonGap) / (m.ButtonPixels + m.ButtonGap));
        }
        return out;
    }
};

TEST_F(CommandBarTest, FillButtonsWrapsRowsAndHandsTheRestOn)
{
    const TToolbarMetrics& m = ToolbarMetrics();
    const int slot = m.ButtonPixels + m.ButtonGap; // neighbours share a gap
    // The left edge of the first button in a row: the bar's border line, then one gap.
    const int x0 = m.ThinLine + m.ButtonGap;
    // One call of FillButtons and its outcome. places covers the controls on the bar itself;
    // overflowCount covers those handed to the pop-up's bar.
    struct TCase {
        const char* name;
        std::vector<int32_t> list;
        int32_t width, maxRows;
        bool overflow;
        std::vector<std::pair<int, int>> places; // left, row
        size_t overflowCount;
    };
    // Widths are picked to force each rule. At width 10 not even one button fits, yet each row
    // still takes one, so three entries need three rows. At width 40 with a single row and no
    // overflow there is nowhere to wrap to, so the buttons run on past the width. EntryGap takes a
    // full slot, which puts the next button at x0 + 2 * slot.
    const std::vector<TCase> cases = {
        {"the first entry always fits", {12120, 12140, 12170}, 10, 3, false,
         {{x0, 0}, {x0, 1}, {x0, 2}}, 0},
        {"one row without overflow stays one row", {12120, 12140, 12170}, 40, 1, false,
         {{x0, 0}, {x0 + slot, 0}, {x0 + 2 * slot, 0}}, 0},
        // The row break is a button of its own, shown only while customising.
        {"a row break ends its row", {12120, cmToolbarRowBreak, 12140}, 400, 2, true,
         {{x0, 0}, {x0 + slot, 0}, {x0, 1}}, 0},
        {"a row break in the last row sends the rest on", {12120, cmToolbarRowBreak, 12140, 12170}, 400, 1, true,
         {{x0, 0}, {x0 + slot, 0}}, 2},
        {"-1 leaves a gap, -2 starts a row", {12120, EntryGap, 12140, EntryNewRow, 12170}, 400, 2, false,
         {{x0, 0}, {x0 + 2 * slot, 0}, {x0, 1}}, 0},
        {"what does not fit goes to the pop-up", {12120, 12140, 12170, 12180}, x0 + 2 * slot + m.ButtonGap, 1, true,
         {{x0, 0}, {x0 + slot, 0}}, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCommandBar bar(nullptr);
        // Both flags are set before FillButtons, because they decide how it deals with surplus
        // entries and whether a row break gets a button.
        bar.HasOverflow = c.overflow;
        bar.Customizable = true;
        bar.FillButtons(c.list, 0, 0, barFont, c.maxRows, c.width);
        EXPECT_EQ(Places(bar), c.places);
        TCommandBar* inner = bar.OverflowBar();
        // A bar may have no overflow bar at all, which counts here as zero controls handed on.
        EXPECT_EQ(inner ? size_t(inner->ControlCount()) : 0u, c.overflowCount);
    }
}

TEST_F(CommandBarTest, SplitButtonsAndTooltipsByMode)
{
    // Only 12120 gets a shortcut text, so the first button is the one whose hint can show whether
    // the mode adds the key.
    CommandHooks().HotKeyText = [](int32_t id) { return id == 12120 ? std::u16string(u"Ctrl+B") : std::u16string(); };
    for (uint8_t mode : {ttBrief, ttAdvanced, ttDelayedAdvanced}) {
        SCOPED_TRACE(mode);
        TCommandBar bar(nullptr);
        bar.TooltipMode = mode;
        const int32_t list[] = {12120, cmHighlight};
        bar.FillButtons(list, 0, 0, barFont, 1, 400);
        const auto buttons = bar.Buttons();
        ASSERT_EQ(buttons.size(), 3u); // the highlight button has its arrow part
        // The split button is two neighbouring controls: the main part points to its arrow through
        // Partner. Code that indexes Buttons() must allow for the extra entry.
        EXPECT_EQ(buttons[1]->Partner, buttons[2]);
        EXPECT_TRUE(buttons[2]->IsArrowPart);
        EXPECT_EQ(buttons[2]->Width(), ToolbarMetrics().ArrowWidth);
        const bool withKey = buttons[0]->Hint.find(u"Ctrl+B") != std::u16string::npos;
        // Only the brief mode puts the shortcut into the hint; both advanced modes must leave it
        // out.
        EXPECT_EQ(withKey, mode == ttBrief);
    }
}

TEST_F(CommandBarTest, StatesFollowTheCommands)
{
    TCommandBar bar(nullptr);
    const int32_t list[] = {cmUndo, cmPaste};
    bar.FillButtons(list, 0, 0, barEdit, 1, 400);
    // Filling the bar creates the controls; this call is what brings their enabled state and hints
    // in line with the document.
    bar.UpdateButtonStates();
    const auto buttons = bar.Buttons();
    ASSERT_GE(buttons.size(), 1u);
    // Nothing to undo in a new document: disabled and named plainly.
    EXPECT_FALSE(buttons[0]->Enabled());
    EXPECT_EQ(buttons[0]->Hint, ToolbarTooltip(cmUndo, bar.TooltipMode));
    // After a step, Undo names it.
    TDoc* doc = Active();
    TParFormat f;
    // The format starts with no attribute defined and then gets only the alignment, so the
    // operation has just that one to apply.
    SetParFormatUndefined(f);
    SetParAttr(f, ppAlign, paCenter);
    SetSelection(*doc, 0, 0, 0, 0, 0);
    // The operation receives pointers to the selection's ranges and to f, so both must outlive the
    // call. The selection is set just before because the ranges are taken from it.
    PerformOperation(doc, TOpFormatParagraphs{.Fragment = &SelectionRanges(*doc), .Format = &f});
    bar.UpdateButtonStates();
    EXPECT_TRUE(buttons[0]->Enabled());
    // The hint is rebuilt from the plain tooltip plus the name of the step, so the expected text
    // follows the tooltip mode too.
    EXPECT_EQ(buttons[0]->Hint, ToolbarTooltip(cmUndo, bar.TooltipMode) + u" format paragraph");
}

// The zoom box offers the named modes the view has, and a chosen mode zooms
// by its name; the outline box shows the paragraph's level.
TEST_F(CommandBarTest, TheZoomAndOutlineBoxesFollowTheDocument)
{
    TDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    TCommandBar bar(nullptr);
    const int32_t list[] = {cmSetZoom, cmSetOutlineLevel};
    bar.FillButtons(list, 0, 0, barView, 1, 600);
    TCommandBarComboBox* zoom = nullptr;
    TCommandBarComboBox* outline = nullptr;
    // The list has just two box commands, so a combo box that is not the zoom box is taken to be
    // the outline box. The conditional expression yields one of the two pointers as the target of
    // the assignment.
    for (int i = 0; i < bar.ControlCount(); ++i)
        if (auto* k = dynamic_cast<TCommandBarComboBox*>(bar.Controls(i)))
            (k->Command == cmSetZoom ? zoom : outline) = k;
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(outline, nullptr);
    const auto modes = [&] {
        // The first nine items are percentages and the named modes follow from index 9. Fewer than
        // nine items would put begin() + 9 past the end, which is why the count is asserted before
        // modes() is called.
        return std::vector<std::u16string>(zoom->Items().begin() + 9, zoom->Items().end());
    };
    // The print layout comes twice: the last case shows that modes removed for the draft views
    // return in the same order.
    struct Case {
        int32_t kind;
        std::vector<std::u16string> modes;
    } cases[] = {{vkPrintLayout, {u"Page Width", u"Text Width", u"Whole Pages", u"Two Pages"}},
                 {vkDraft, {u"Text Width"}},
                 {vkDraftWrapped, {}},
                 {vkPrintLayout, {u"Page Width", u"Text Width", u"Whole Pages", u"Two Pages"}}};
    // The kind is changed directly on the document, without switching the view, so it has to be
    // put back by hand.
    const int32_t savedKind = doc->ViewKind;
    for (const Case& c : cases) {
        doc->ViewKind = c.kind;
        bar.UpdateButtonStates();
        ASSERT_GE(zoom->Count(), 9);
        EXPECT_EQ(zoom->Items()[0], u"500%");
        EXPECT_EQ(modes(), c.modes) << c.kind;
    }
    doc->ViewKind = savedKind;
    // The box still holds the print layout's items, as no update has run since the last case. Mode
    // 1 is item 9, Page Width, and mode 4 is item 12, Two Pages.
    for (int mode = 1; mode <= 4; ++mode)
        EXPECT_EQ(ZoomModeOfItem(zoom->Items()[size_t(8 + mode)]), mode);
    // Zero means that the text is no named mode, as for a plain percentage.
    EXPECT_EQ(ZoomModeOfItem(u"150%"), 0);

    // Stored levels count from 0 and the shown ones from 1, so 0 reads Level 1 and 8 reads Level
    // 9; 9 stands for body text. A mixed selection has the attribute undefined and shows nothing.
    struct Level {
        int32_t level; // -1: mixed
        std::u16string shown;
    } levels[] = {{9, u"Body text"}, {0, u"Level 1"}, {8, u"Level 9"}, {-1, u""}};
    const TParFormat savedPar = doc->CurParFormat;
    for (const Level& l : levels) {
        if (l.level < 0)
            SetParAttrUndefined(doc->CurParFormat, ppOutlineLevel);
        else
            SetParAttr(doc->CurParFormat, ppOutlineLevel, l.level);
        bar.UpdateButtonStates();
        // With nothing chosen ItemIndex() is negative and must not be used as an index, so it is
        // compared as an empty text.
        EXPECT_EQ(outline->ItemIndex() >= 0 ? outline->Items()[size_t(outline->ItemIndex())] : std::u16string(), l.shown);
    }
    doc->CurParFormat = savedPar;
}

TEST_F(CommandBarTest, PaintedPixelsShowTheStates)
{
    TCommandBar bar(nullptr);
    const int32_t list[] = {12120};
    bar.FillButtons(list, 0, 0, barFont, 1, 400);
    TCommandBarButton* b = bar.Buttons()[0];
    const std::vector<uint32_t> plain = b->Picture();
    // The state is assigned directly and Picture() is asked again, with no update in between that
    // could set it back from the document.
    b->CheckState = csChecked;
    const std::vector<uint32_t> checked = b->Picture();
    b->CheckState = csUnchecked;
    b->SetEnabled(false);
    const std::vector<uint32_t> disabled = b->Picture();
    ASSERT_EQ(plain.size(), size_t(b->Width() * b->Height()));
    // The middle of a white cell: the checked blue, the disabled grey.
    const size_t mid = size_t(b->Height() / 2 * b->Width() + 2);
    EXPECT_NE(plain[mid], checked[mid]);
    const uint32_t g = disabled[mid];
    // A grey has equal channels, so the top and the bottom colour byte are compared: 0xC8C8C8
    // gives 0xC8 on both sides. The shift binds tighter than the mask, so no brackets are needed.
    EXPECT_EQ(g >> 16 & 0xFF, g & 0xFF);
}

// A paint handler replaces the strip's image and is asked again at every
// paint; the button's state still applies to what it drew.
TEST_F(CommandBarTest, APaintHandlerDrawsTheImage)
{
    TCommandBar bar(nullptr);
    const int32_t list[] = {12120};
    bar.FillButtons(list, 0, 0, barFont, 1, 400);
    TCommandBarButton* b = bar.Buttons()[0];
    // The centre of the button, where the image lies, unlike the edge pixel used for the
    // background in the test above.
    const size_t mid = size_t(b->Height() / 2 * b->Width() + b->Width() / 2);
    const uint32_t image = b->Picture()[mid];
    // Static, because the handler captures nothing and can still reach it. It is assigned
    // separately since a static keeps its value if the test runs again in the same process.
    static uint32_t ink = 0;
    ink = 0x000000;
    b->PaintHandler = [](TCommandBarButton&, uint32_t* pixels, int w, int h) {
        for (int i = 0; i < w * h; ++i)
            pixels[i] = ink;
    };
    const uint32_t black = b->Picture()[mid];
    ink = 0xFFFFFF;
    const uint32_t white = b->Picture()[mid];
    EXPECT_NE(black, white) << "drawn again without a change of state";
    // The three channels together stay below 3 * 128 = 384, so the ink is still dark after the
    // button has processed it, though it need not be pure black.
    EXPECT_LT((black & 0xFF) + (black >> 8 & 0xFF) + (black >> 16 & 0xFF), 3 * 0x80);
    ink = 0x000000;
    b->CheckState = csChecked;
    EXPECT_NE(b->Picture()[mid], black) << "checked: highlighted";
    b->CheckState = csUnchecked;
    b->PaintHandler = nullptr;
    // Without the handler the strip's image returns, so the handler's pixels must not have been
    // written into shared image data.
    EXPECT_EQ(b->Picture()[mid], image);
}

TEST_F(CommandBarTest, TheColourStripAndTheBrushFrameFollowTheirValues)
{
    TCommandBar bar(nullptr);
    const int32_t list[] = {cmFontColor, 12120};
    bar.FillButtons(list, 0, 0, barFont, 1, 400);
    TCommandBarButton* colour = bar.Buttons()[0];
    // Index 2, not 1: the font colour button is split, and its arrow part takes the place between.
    TCommandBarButton* bold = bar.Buttons()[2];
    ASSERT_EQ(colour->Command, cmFontColor);
    ASSERT_EQ(bold->Command, 12120);
    // A reference into the live options, not a copy: the button reads the colour from there, so
    // the old value is saved and put back.
    TGeneralOptions& g = *LiveOptions().General;
    const COLORREF saved = g.FontCol;
    const int s = ToolbarMetrics().ImageSize, w = colour->Width();
    // A pixel inside the strip under the picture.
    const size_t strip = size_t((colour->Height() - s) / 2 + s * 20 / 24) * size_t(w) + size_t(w / 2);
    g.FontCol = RGB(255, 0, 0);
    const uint32_t red = colour->Picture()[strip];
    g.FontCol = RGB(0, 0, 255);
    EXPECT_NE(colour->Picture()[strip], red);
    g.FontCol = saved;
    const std::vector<uint32_t> before = bold->Picture();
    // The frame depends on the manager's mouse mode, not on a field of the button. Pixel 0 is the
    // corner, which the frame covers and the image does not reach.
    GetCommandManager()->MouseToolMode = mtFormatBrush;
    const uint32_t framed = bold->Picture()[0];
    GetCommandManager()->MouseToolMode = mtNone;
    EXPECT_NE(framed, before[0]);
    EXPECT_EQ(bold->Picture()[0], before[0]);
}

// Puts a band 400 wide with its bars on a shown form. Time comes from now, which tests advance by
// hand, so delays are exact and no test has to wait.
class BandTest : public CommandBarTest {
protected:
    void SetUp() override
    {
        CommandBarTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 800, 200);
        band = CreateCommandBarBand(form.get());
        band->SetBounds(0, 0, 400, 100);
        // The lambda reads the fixture's field at each call, so changing now takes effect at the
        // next Tick.
        band->Clock = [this] { return now; };
        band->CreateBars();
        form->Show();
    }
    void TearDown() override
    {
        // The form is destroyed before the base fixture takes the document and manager away, and
        // while the entry lists still exist. The raw band pointer must not be used after this.
        form.reset();
        CommandBarTest::TearDown();
    }
    // Fills one bar with a single row and records the same width in the active settings, so the
    // bar's contents and the width the settings hold for it agree. Layout must follow before the
    // bar's place counts.
    void Fill(int bar, std::vector<int32_t> list, int32_t width)
    {
        // The fixture keeps the list so that it outlives this call. Adding further lists may move
        // the inner vectors, but a moved vector keeps its buffer, so earlier entries stay where
        // they are.
        lists.push_back(std::move(list));
        band->Bars[size_t(bar)]->FillButtons(lists.back(), 0, 0, bar, 1, width);
        GetToolbarManager()->GetActiveSettings().BarWidths[size_t(bar)] = width;
    }
    std::unique_ptr<TForm> form;
    TCommandBarBand* band = nullptr;
    uint32_t now = 1000;
    std::vector<std::vector<int32_t>> lists;
};

TEST_F(BandTest, FocusInAComboBoxIsFocusInsideItsBarAndTheBand)
{
    Fill(barFont, {cmSetFont, 12060}, 300);
    Fill(barFile, {100}, 100);
    // One bit for each bar, at the position of its index. The value is replaced, so bars not named
    // here are hidden.
    band->VisibleBars = (1u << barFont) | (1u << barFile);
    band->Layout(true);
    zrv::platform::testing::Pump();
    TCommandBar* font = band->Bars[barFont];
    ASSERT_FALSE(font->Combos().empty());
    form->SetActiveControl(font->Combos()[0]);
    zrv::platform::testing::Pump();
    EXPECT_TRUE(HasFocusInside(font));
    EXPECT_TRUE(HasFocusInside(band));
    EXPECT_FALSE(HasFocusInside(band->Bars[barFile]));
    EXPECT_FALSE(HasFocusInside(nullptr));
    // Focus inside any bar means the user is working there, so the toolbars do not count as idle.
    EXPECT_FALSE(band->ToolbarsIdle());
}

TEST_F(BandTest, OneBarWiderThanTheBandDoesNotScroll)
{
    // The bar wants 600 of the band's 400. Scrolling would bring up no other bar, so it is cut to
    // the band's width instead.
    Fill(barFile, {100, 120, 180}, 600);
    band->VisibleBars = 1u << barFile;
    band->Layout(true);
    EXPECT_FALSE(band->Scrolling);
    EXPECT_TRUE(band->Bars[barFile]->Visible());
    EXPECT_EQ(band->Bars[barFile]->Width(), 400);
}

TEST_F(BandTest, RevealingAnEarlierBarScrollsBack)
{
    for (int b : {barFile, barEdit, barFont, barParagraph})
        Fill(b, {100}, 150);
    band->VisibleBars = (1u << barFile) | (1u << barEdit) | (1u << barFont) | (1u << barParagraph);
    // Starting at the last bar leaves 400 - 150 = 250 free. One earlier bar of 150 fits into that,
    // a second would need about 450 in all, so the first shown bar moves back by exactly one.
    band->FirstShownBar = barParagraph;
    band->Layout(true);
    EXPECT_TRUE(band->Scrolling);
    // Leftover space is filled by scrolling back while whole bars fit.
    EXPECT_EQ(band->FirstShownBar, barFont);
    band->BarToReveal = barFile;
    band->Layout(true);
    EXPECT_EQ(band->FirstShownBar, barFile);
    EXPECT_TRUE(band->Bars[barFile]->Visible());
    // The request holds for one layout and is then reset to -1, so later layouts do not jump back
    // to that bar.
    EXPECT_EQ(band->BarToReveal, -1);
}

TEST_F(BandTest, HelpBarTakesTheFreeSpaceUntilTheBandScrolls)
{
    Fill(barFile, {100}, 100);
    Fill(barHelp, {100000}, 50);
    band->VisibleBars = (1u << barFile) | (1u << barHelp);
    band->Layout(true);
    TCommandBar* help = band->Bars[barHelp];
    const int32_t t = ToolbarMetrics().ThinLine;
    // Neighbouring bars share a border line, so the second starts t before the first ends. With t
    // = 1 the help bar starts at 99, is 301 wide, and its button moves right by 400 - 149 = 251.
    EXPECT_EQ(help->Left(), 100 - t);
    EXPECT_EQ(help->Width(), 400 - (100 - t));
    TCommandBarButton* b = help->Buttons()[0];
    EXPECT_EQ(b->Left(), b->DesignLeft + (400 - (100 + 50 - t)));
    // Scrolling: back to its own width, buttons at their places.
    Fill(barEdit, {100}, 300);
    band->VisibleBars |= 1u << barEdit;
    band->Layout(true);
    EXPECT_TRUE(band->Scrolling);
    // The help bar may itself be scrolled out of view; its width and button positions are checked
    // only when it is shown.
    if (help->Visible()) {
        EXPECT_EQ(help->Width(), 50);
        EXPECT_EQ(b->Left(), b->DesignLeft);
    }
}

TEST_F(BandTest, OverflowOpensOnTheNextTickAndSurvivesShortAbsences)
{
    Fill(barFont, {12120, 12140, 12170, 12180, 12200}, 80);
    band->VisibleBars = 1u << barFont;
    band->Layout(true);
    TCommandBar* bar = band->Bars[barFont];
    ASSERT_GT(bar->OverflowBar()->ControlCount(), 0);
    const POINT inside = bar->ClientToScreen(POINT{10, 10});
    // Far below the band, which is only 100 high, so the point lies over neither the bar nor its
    // pop-up.
    const POINT away = bar->ClientToScreen(POINT{10, 300});
    zrv::platform::SetCursorPosition(inside);
    // The first tick with the pointer inside only notes it; the pop-up opens at the next one, 50
    // ms later, if the pointer is still there.
    band->Tick();
    EXPECT_FALSE(bar->OverflowShown);
    now += 50;
    band->Tick();
    EXPECT_TRUE(bar->OverflowShown);
    zrv::platform::SetCursorPosition(away);
    now += 50;
    band->Tick();
    now += 150;
    band->Tick();
    EXPECT_TRUE(bar->OverflowShown); // 150 ms away
    // Coming back ends the first absence, so the second is timed afresh: the pointer leaves at
    // 1350 and the pop-up closes at 1551, after 201 ms.
    zrv::platform::SetCursorPosition(inside);
    now += 50;
    band->Tick();
    zrv::platform::SetCursorPosition(away);
    now += 50;
    band->Tick();
    now += 201;
    band->Tick();
    EXPECT_FALSE(bar->OverflowShown);
}

TEST_F(BandTest, AnOverflowStaysOpenWhileItsComboListIsDown)
{
    Fill(barFont, {12120, 12140, cmSetFontSize}, 80);
    band->VisibleBars = 1u << barFont;
    band->Layout(true);
    TCommandBar* bar = band->Bars[barFont];
    // The box lies on the overflow bar because 80 is too narrow for it, so it is looked up there
    // and not on the main bar.
    auto* size = dynamic_cast<TCommandBarComboBox*>(bar->OverflowBar()->FindCommandControl(cmSetFontSize));
    ASSERT_NE(size, nullptr);
    zrv::platform::SetCursorPosition(bar->ClientToScreen(POINT{10, 10}));
    band->Tick();
    now += 50;
    band->Tick();
    ASSERT_TRUE(bar->OverflowShown);
    size->DropDown();
    ASSERT_TRUE(size->DroppedDown());
    zrv::platform::SetCursorPosition(bar->ClientToScreen(POINT{10, 300}));
    // Six steps of 100 ms, well beyond the 201 ms that closed the pop-up in the test above. Only
    // the open list can be keeping it.
    for (int i = 0; i < 6; ++i) {
        now += 100;
        band->Tick();
    }
    EXPECT_TRUE(bar->OverflowShown);
    // The list closes as the toolkit tells it.
    size->OnCloseUp(size);
    ASSERT_FALSE(size->DroppedDown());
    // Focus leaves the box as well, so neither an open list nor focus inside the pop-up is left to
    // hold it open.
    form->SetFocus();
    now += 50;
    band->Tick();
    now += 201;
    band->Tick();
    EXPECT_FALSE(bar->OverflowShown);
}

// While a button's own menu is open the toolbars know it (they neither
// hover nor open pop-ups meanwhile), and the button draws as open; once
// the menu closes, nothing is open.
TEST_F(BandTest, AButtonsMenuCountsAsOpenUntilItCloses)
{
    Fill(barFile, {100}, 100);
    band->VisibleBars = 1u << barFile;
    band->Layout(true);
    TCommandBar* bar = band->Bars[barFile];
    TCommandBarButton* button = nullptr;
    for (int i = 0; i < bar->ControlCount() && !button; ++i)
        button = dynamic_cast<TCommandBarButton*>(bar->Controls(i));
    ASSERT_NE(button, nullptr);
    TPopupMenu menu(nullptr);
    auto* item = new TMenuItem(&menu);
    item->Caption = u"Item";
    menu.Items()->Add(item);
    button->DropDownMenu = &menu;
    // Static, so that the runner below can write to them without captures.
    static bool activeWhileOpen = false;
    static TCommandBarButton* openWhileOpen = nullptr;
    const auto savedChoice = zrv::platform::DialogRunners.PopupMenu;
    // Stands in the place where the menu would wait for the user. It records the state while the
    // menu counts as open, and returning null means that nothing was chosen.
    zrv::platform::DialogRunners.PopupMenu = [](TPopupMenu*) -> TMenuItem* {
        activeWhileOpen = ToolbarMenuActive();
        openWhileOpen = OpenMenuButton();
        return nullptr;
    };
    EXPECT_FALSE(ToolbarMenuActive());
    bar->ClickButton(button, true);
    zrv::platform::DialogRunners.PopupMenu = savedChoice;
    EXPECT_TRUE(activeWhileOpen);
    EXPECT_EQ(openWhileOpen, button);
    EXPECT_FALSE(ToolbarMenuActive());
    EXPECT_EQ(OpenMenuButton(), nullptr);
    // The menu is a local and ends before the button, which lives until TearDown, so the button
    // must let go of it here.
    button->DropDownMenu = nullptr;
}

TEST_F(BandTest, ARightClickOnTheBandOrADockedBarOpensTheBandsMenu)
{
    using namespace zrv::platform::testing;
    Fill(barFont, {12120, 12140, 12170, 12180, 12200}, 80);
    band->VisibleBars = 1u << barFont;
    band->Layout(true);
    TCommandBar* bar = band->Bars[barFont];
    TPopupMenu menu(nullptr);
    static int shown = 0;
    static bool quietWhileOpen = false;
    // Reset by hand, because a static keeps its count from an earlier run in the same process.
    shown = 0;
    menu.OnPopup = [](TObject*) { ++shown; };
    band->PopupMenu = &menu;
    const auto savedChoice = zrv::platform::DialogRunners.PopupMenu;
    zrv::platform::DialogRunners.PopupMenu = [](TPopupMenu*) -> TMenuItem* {
        quietWhileOpen = ToolbarMenuActive();
        return nullptr;
    };
    // Sends press and release, then handles the waiting messages, so the count can be checked
    // directly after the call.
    const auto rightClick = [](TWinControl* c, int x, int y) {
        SendMouse(c->Handle(), MouseAction::Press, x, y, VK_RBUTTON);
        SendMouse(c->Handle(), MouseAction::Release, x, y, VK_RBUTTON);
        Pump();
    };
    bar->ShowOverflow();
    ASSERT_TRUE(bar->OverflowShown);
    rightClick(bar, 10, 10); // over a button
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(bar->OverflowShown); // the menu takes over
    EXPECT_TRUE(quietWhileOpen);
    EXPECT_FALSE(ToolbarMenuActive());
    // The bar is 80 wide and the band 400, so x = 380 is the band's own empty area.
    rightClick(band, band->Width() - 20, 5); // beyond the last bar
    EXPECT_EQ(shown, 2);
    // The pop-up's bar lies in a window of its own, outside the band.
    bar->ShowOverflow();
    rightClick(bar->OverflowBar(), 10, 10);
    EXPECT_EQ(shown, 2);
    zrv::platform::DialogRunners.PopupMenu = savedChoice;
    // The band outlives the local menu, so the pointer is cleared before the menu goes.
    band->PopupMenu = nullptr;
}

TEST_F(BandTest, ClickToolbarCommandOfADisabledCommandDoesNothing)
{
    Fill(barEdit, {cmUndo}, 100);
    band->VisibleBars = 1u << barEdit;
    band->Layout(true);
    Ran().clear();
    // A new document has nothing to undo, so the button is disabled. The call must report false
    // and also run nothing, which the empty record shows.
    EXPECT_FALSE(band->ClickToolbarCommand(cmUndo));
    EXPECT_TRUE(Ran().empty());
    // An available command on no bar is not found either.
    EXPECT_FALSE(band->ClickToolbarCommand(cmCopy));
}

TEST_F(BandTest, AKeyboardCommandShowsTheAutoHiddenBandBeforeActingThroughIt)
{
    Fill(barFile, {100}, 100);
    band->VisibleBars = 1u << barFile;
    band->Layout(true);
    // The executor only records the id, so the test sees that the click reached it without running
    // the real command.
    RegisterBandExecutor(TCommandBand::File, [](int32_t id) { Ran().push_back(id); });
    TViewOptions& view = *LiveOptions().View;
    const uint8_t savedMode = view.Toolbars[0];
    const auto savedShow = ToolbarServices().ShowAutoHiddenBand;
    static int shown = 0;
    shown = 0;
    // The replacement only counts and leaves the band hidden, so the command has to run through a
    // band that is still invisible.
    ToolbarServices().ShowAutoHiddenBand = [] { ++shown; };
    // Mode 1 keeps the band visible, mode 2 hides it automatically. The order matters: shown is
    // not reset between the rounds, so it is still 0 after the first and 1 after the second.
    for (uint8_t mode : {uint8_t(1), uint8_t(2)}) {
        view.Toolbars[0] = mode;
        band->SetVisible(mode == 1);
        // The flag is global and is set by the mode 2 round, so each round starts it at false.
        KeepAutoHiddenBandShown() = false;
        Ran().clear();
        EXPECT_TRUE(band->ClickToolbarCommand(100));
        EXPECT_EQ(Ran(), std::vector<int32_t>{100});
        EXPECT_EQ(shown, mode == 2 ? 1 : 0);
        EXPECT_EQ(KeepAutoHiddenBandShown(), mode == 2);
    }
    KeepAutoHiddenBandShown() = false;
    view.Toolbars[0] = savedMode;
    ToolbarServices().ShowAutoHiddenBand = savedShow;
}

TEST_F(BandTest, TheZoomBoxDropsFromTheFirstShownBarHoldingIt)
{
    Fill(barFile, {100}, 100);
    Fill(barView, {cmSetZoom}, 150);
    band->VisibleBars = 1u << barFile;
    band->Layout(true);
    // On a hidden bar only: 6160 opens the Zoom dialog instead.
    EXPECT_FALSE(DropDownZoomBox());
    band->VisibleBars |= 1u << barView;
    band->Layout(true);
    auto* combo = dynamic_cast<TCommandBarComboBox*>(band->Bars[barView]->FindCommandControl(cmSetZoom));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(DropDownZoomBox());
    EXPECT_TRUE(combo->DroppedDown());
    // The list is closed first, so that the last check starts without an open one.
    CloseComboList(*combo);
    band->SetVisible(false);
    // The bar's own bit is still set, but the band around it is hidden, so there is no box on
    // screen to drop.
    EXPECT_FALSE(DropDownZoomBox());
}

// A table of single and combined conditions that fixes which one wins. Customising beats an
// inactive window; an inactive window, a mouse operation or starting up beats the pointer. The
// pointer over the band's place counts only while the band is visible, so a hidden band appears
// from its strip alone.
TEST(AutoHideTest, TheBandShowsFromItsStripAndStaysWhileInUse)
{
    struct TCase {
        const char* name;
        TAutoHideState state;
        bool hide;
    };
    // Builds a state from the defaults with only the named flags set, so each row shows just what
    // differs.
    auto with = [](auto set) {
        TAutoHideState s;
        set(s);
        return s;
    };
    const TCase cases[] = {
        {"nothing: hidden", {}, true},
        {"pointer in the strip", with([](TAutoHideState& s) { s.InActivationStrip = true; }), false},
        {"shown, pointer over it", with([](TAutoHideState& s) { s.BandVisible = s.OverBand = true; }), false},
        {"shown, pointer left", with([](TAutoHideState& s) { s.BandVisible = true; }), true},
        {"hidden, pointer where the band would be", with([](TAutoHideState& s) { s.OverBand = true; }), true},
        {"shown with a drop-down open", with([](TAutoHideState& s) { s.BandVisible = s.DropDownOpen = true; }), false},
        {"inactive beats the strip",
         with([](TAutoHideState& s) { s.Inactive = s.InActivationStrip = true; }), true},
        {"a mouse operation beats the band",
         with([](TAutoHideState& s) { s.MouseOperation = s.BandVisible = s.OverBand = true; }), true},
        {"starting up", with([](TAutoHideState& s) { s.StartingUp = s.InActivationStrip = true; }), true},
        {"customising keeps it", with([](TAutoHideState& s) { s.Customizing = s.Inactive = true; }), false},
        {"kept for a keyboard command", with([](TAutoHideState& s) { s.KeptForCommand = true; }), false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShouldHideToolbar(c.state), c.hide) << c.name;
}

TEST(ToolbarHintsTest, DelaysLabelsAndWidths)
{
    EXPECT_EQ(ExtHintDelay(ttBrief), 0u);
    EXPECT_EQ(ExtHintDelay(ttAdvanced), 500u);
    EXPECT_EQ(ExtHintDelay(ttDelayedAdvanced), 3000u);
    // Only Pictures is set below; the other counts stay 0, which is why the notes label reads (0)
    // for both kinds. The last argument of BarLabelText chooses between the text with counts and
    // the plain one.
    TBarLabelCounts one, three;
    one.Pictures = 1;
    three.Pictures = 3;
    EXPECT_EQ(BarLabelText(20, one, true), u"Picture");
    EXPECT_EQ(BarLabelText(20, three, true), u"Pictures (3)");
    EXPECT_EQ(BarLabelText(24, one, true), u"Footnotes (0) &\rEndnotes (0)");
    EXPECT_EQ(BarLabelText(24, one, false), u"Footnote &\rEndnote");
    // This test has no fixture, so it sets the metrics itself.
    ToolbarMetrics() = ComputeToolbarMetrics(true, bsNormal, 96);
    // A short text narrows to the least width, never below 104.
    EXPECT_EQ(ExtHintWidth([](int32_t, void*) { return 1; }, nullptr), 104);
    // A text whose lines grow under 200 stays there.
    EXPECT_EQ(ExtHintWidth([](int32_t w, void*) { return w < 200 ? 3 : 2; }, nullptr), 200);
}

} // namespace

TEST_F(BandTest, AnOpenStyleBoxTakesANewStyleListAndChoosesNothingFromIt)
{
    TDoc* doc = Active();
    // The styles added below need a list to go into, and the document may not have one yet.
    if (!doc->StyleList)
        doc->StyleList = new TStyleList(doc);
    static std::vector<std::u16string> applied;
    applied.clear();
    const TParamBandExecutor savedBand = GetParamBandExecutor(209000);
    // The parameter is untyped and is a string for this command, so the id is checked before the
    // cast. Other commands of the same band may pass something else.
    RegisterParamBandExecutor(209000, [](int32_t id, const void* param) {
        if (id == cmSetStyle)
            applied.push_back(*static_cast<const std::u16string*>(param));
    });
    Fill(barParagraph, {cmSetStyle, cmSetZoom}, 300);
    band->VisibleBars = 1u << barParagraph;
    band->Layout(true);
    TCommandBar* bar = band->Bars[barParagraph];
    auto* box = dynamic_cast<TCommandBarComboBox*>(bar->FindCommandControl(cmSetStyle));
    auto* zoom = dynamic_cast<TCommandBarComboBox*>(bar->FindCommandControl(cmSetZoom));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(zoom, nullptr);
    band->UpdateAllBars();
    // A copy, not a reference, so that it still holds the old items when the box is compared with
    // it later.
    const std::vector<std::u16string> shown = box->Items();
    const auto holds = [&](const std::u16string& name) {
        return std::find(box->Items().begin(), box->Items().end(), name) != box->Items().end();
    };

    // Other updates leave an open list alone.
    box->DropDown();
    ASSERT_TRUE(box->DroppedDown());
    // Added directly to the list, not through an operation, so nothing announces the change and
    // the open box must keep its items.
    doc->StyleList->AddStyle(new TStyle(doc->StyleList));
    doc->StyleList->Style(doc->StyleList->Count() - 1)->Name = u"Quiet";
    band->UpdateAllBars();
    EXPECT_EQ(box->Items(), shown);

    auto* info = new TFormatStyleListInfo(doc);
    auto* loud = new TStyle(info->Styles);
    loud->Name = loud->DisplayName = u"Loud";
    info->Styles->AddStyle(loud);
    // Going through the operation is what raises StyleListChanged; the next update uses the flag
    // to refill even an open box.
    PerformOperation(doc, TOpApplyStyleListChanges{.Info = info});
    EXPECT_TRUE(band->StyleListChanged);
    // Until the update the box may show a list that is no longer the document's.
    box->SetText(u"Loud");
    // The text names a style that exists by now, yet the input must be dropped while the flag is
    // set. The same input is accepted at the end, once the update has run.
    GetToolbarManager()->ComboInput(box);
    EXPECT_TRUE(applied.empty());

    // Emptied on purpose, so that the count checked after the update proves that this closed box
    // was filled again.
    zoom->SetItems({});
    // Refills the style box without closing it and clears the flag. Both new styles must appear,
    // the one added directly and the one from the operation.
    band->UpdateAllBars();
    EXPECT_FALSE(band->StyleListChanged);
    EXPECT_TRUE(box->DroppedDown());
    EXPECT_TRUE(holds(u"Quiet"));
    EXPECT_TRUE(holds(u"Loud"));
    EXPECT_GE(zoom->Count(), 9); // a closed box is filled as always
    CloseComboList(*box);

    box->SetText(u"Loud");
    GetToolbarManager()->ComboInput(box);
    // Exactly one entry: the earlier attempt left nothing behind that is applied late.
    EXPECT_EQ(applied, std::vector<std::u16string>{u"Loud"});
    RegisterParamBandExecutor(209000, savedBand);
}

// The rulers offscreen: the snapshot and its comparison, scale and layout,
// painting, hit kinds and hints, and the drags with their one step each.
#include <gtest/gtest.h>

#include <cstring>

#include "document/Par.h"
#include "document/Selection.h"
#include "document/TabStops.h"
#include "editing/Hooks.h"
#include "foundation/Colors.h"
#include "foundation/Units.h"
#include "layout/PaintDocView.h"
#include "layout/Pages.h"
#include "platform/GuiTesting.h"
#include "platform/WindowFocus.h"
#include "shell/Ruler.h"
#include "tests/shell/ShellFixture.h"

namespace zrv::test {
namespace {

class RulerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallEditing();
        SavedUnit = MeasurementUnit;
        MeasurementUnit = muInches;
        std::memcpy(SavedSet, GetOptionsHolder()->NormalViewSet, sizeof SavedSet);
    }
    void TearDown() override
    {
        MeasurementUnit = SavedUnit;
        PersonalizeHighlight = 0;
        std::memcpy(GetOptionsHolder()->NormalViewSet, SavedSet, sizeof SavedSet);
        ShellTest::TearDown();
    }

    // A document with both rulers shown; its window.
    TDocForm* OpenWithRulers(const std::string& body)
    {
        const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 " + body + "}";
        if (!Open(Write("ruler.rtf", rtf)))
            return nullptr;
        TOptionsHolder* holder = GetOptionsHolder();
        holder->NormalViewSet[0] = holder->NormalViewSet[1] = 1;
        TDocForm* f = GetActiveDocForm();
        f->ArrangeControls(f->ClientRect());
        Settle();
        f->Ruler->Drawn = false;
        f->VerRuler->Drawn = false;
        f->RefreshRulers();
        return f;
    }

    // The document's horizontal ruler at 100 %, drawn; with undo, steps are recorded.
    static TRuler* DrawnRuler(TDocForm* f, bool undo = false)
    {
        if (undo)
            f->Doc->RecordsUndo = 1;
        SetZoom(*f->Doc, 100);
        f->Ruler->Draw(f->Ruler->State);
        return f->Ruler;
    }

    // The colour the horizontal ruler drew at a point of its own (after a fresh draw).
    static COLORREF RulerPixel(TRuler* r, int x, int y)
    {
        r->Draw(r->State);
        const uint32_t p = reinterpret_cast<const uint32_t*>(ServiceBitmap->Bits)[size_t(y) * ServiceBitmap->Width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

    static COLORREF Col(int index) { return ColorManager ? ColorManager->Color(index) : DefaultDocColor(index); }

    static int32_t StepCount(TDoc* doc) { return HistoryCount(doc); }

    int32_t SavedUnit = 0;
    uint8_t SavedSet[5] = {};
};

TEST_F(RulerTest, TheStateIsOneRecordAndSameStateLooksOnlyAtWhatTheOrientationShows)
{
    EXPECT_EQ(sizeof(TRulerState), 2092u);
    TDocForm* f = OpenWithRulers("\\pard\\li720 Text\\par");
    ASSERT_NE(f, nullptr);
    TRulerState a;
    TakeRulerState(*f->Doc, &f->TextArea, a);
    struct Case {
        const char* change;
        void (*apply)(TRulerState&);
        bool sameForHorizontal, sameForVertical;
    };
    const Case cases[] = {
        {"nothing", [](TRulerState&) {}, true, true},
        {"left indent", [](TRulerState& s) { SetParAttr(s.CommonFormat, ppLeftIndent, 100); }, false, true},
        {"left margin", [](TRulerState& s) { s.PageSetup.LeftMargin += 20; }, false, true},
        {"top margin", [](TRulerState& s) { s.PageSetup.TopMargin += 20; }, true, false},
        {"vertical scroll", [](TRulerState& s) { s.ScrollY += 5; }, true, false},
        {"horizontal scroll", [](TRulerState& s) { s.ScrollX += 5; }, false, true},
        {"zoom", [](TRulerState& s) { s.Zoom += 10; }, false, false},
        {"caret offset", [](TRulerState& s) { s.CaretOffset += 1; }, true, true},
        {"a cell boundary", [](TRulerState& s) { s.Cells[3][1] = 99; }, false, true},
        {"header distance", [](TRulerState& s) { s.PageSetup.HeaderDistance += 1; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TRulerState b = a;
        c.apply(b);
        EXPECT_EQ(f->Ruler->SameState(a, b), c.sameForHorizontal);
        EXPECT_EQ(f->VerRuler->SameState(a, b), c.sameForVertical);
    }
}

TEST_F(RulerTest, ScaleMetricsFollowUnitAndZoom)
{
    TDocForm* f = OpenWithRulers("\\pard Text\\par");
    ASSERT_NE(f, nullptr);
    struct Case {
        int32_t unit, zoom, step, subdivisions;
    };
    const Case cases[] = {
        {muInches, 100, 100, 8}, {muInches, 50, 100, 8}, {muInches, 25, 100, 4}, {muInches, 10, 200, 1},
        {muCentimeters, 100, 100, 4}, {muCentimeters, 200, 100, 4}, {muCentimeters, 50, 100, 2},
        {muCentimeters, 25, 200, 1}, {muPoints, 100, 3600, 6}, {muPoints, 50, 3600, 2}, {muPicas, 50, 600, 6},
        {muMillimeters, 100, 2000, 10}, {muMillimeters, 50, 2000, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " zoom " << c.zoom);
        SetZoom(*f->Doc, c.zoom);
        TRuler* r = f->Ruler;
        r->State.Unit = c.unit;
        r->ComputeScale();
        EXPECT_EQ(r->Scale.Step, c.step);
        EXPECT_EQ(r->Scale.Subdivisions, c.subdivisions);
        EXPECT_GE(r->Scale.StepPixels, 16);
    }
}

TEST_F(RulerTest, LayoutOfPrintLayoutDraftMirrorMarginsAndAHeaderZone)
{
    TDocForm* f = OpenWithRulers("\\margl1440\\margr2880\\margt1440\\margb1440\\headery500\\pard Text\\par");
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    SetZoom(doc, 100);
    TRuler* h = f->Ruler;
    TRuler* v = f->VerRuler;
    h->Draw(h->State);
    // Print layout: margin areas of the margins' width less the grab strips.
    EXPECT_EQ(h->TextRect.left - h->Band.left, h->Px(1440));
    EXPECT_EQ(h->Band.right - h->TextRect.right, h->Px(2880));
    EXPECT_EQ(h->TextRect.left - h->LeftArea.right, RulerMetrics.EdgeTolerance);
    EXPECT_EQ(h->Band.right - h->Band.left, h->Px(12240));
    // Mirror margins on an odd page exchange left and right.
    TRulerState s = h->State;
    s.PageSetup.MirrorMargins = 1;
    s.CaretPage = 1;
    std::swap(s.PageSetup.LeftMargin, s.PageSetup.RightMargin);
    h->Draw(s);
    EXPECT_EQ(h->TextRect.left - h->Band.left, h->Px(2880));
    // The vertical ruler: the text between the margins; a header zone between
    // the header distance and the top margin.
    v->Draw(v->State);
    EXPECT_EQ(v->TextRect.top - v->Band.top, v->Px(1440));
    TRulerState hs = v->State;
    hs.EditedHeaderFooter = 1 + hfHeader;
    v->Draw(hs);
    EXPECT_EQ(v->TextRect.top - v->Band.top, v->Px(500));
    EXPECT_EQ(v->TextRect.bottom - v->Band.top, v->Px(1440));
    // Draft: both margins are the draft side margin and give no hits.
    TRulerState d = h->State;
    d.ViewKind = vkDraft;
    h->Draw(d);
    int32_t margin = 0, tw = 0, ww = 0;
    GetDraftWidths(doc, margin, tw, ww);
    EXPECT_EQ(h->TextRect.left - h->Band.left, h->Px(margin));
    const int32_t y = (h->Band.top + h->Band.bottom) / 2;
    for (int32_t x : {h->TextRect.left - 1, h->Band.left + 1, h->TextRect.right + 1})
        EXPECT_NE(h->HitTest(x, y).Kind, rhLeftMarginEdge);
    EXPECT_EQ(h->HintFor(h->HitTest(h->Band.left + 1, y)), u"");
}

TEST_F(RulerTest, PaintingGreysDifferingMarkersAndLeavesRowEndsBare)
{
    TDocForm* f = OpenWithRulers("\\pard\\li720\\tx2880 One\\par\\pard\\li1440 Two\\par");
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    TRuler* h = DrawnRuler(f);
    int32_t base = h->TextRect.left;
    int32_t bottom = h->Band.bottom;
    // The left marker's box under the band at 720 twips: outline in ruler text colour.
    EXPECT_EQ(RulerPixel(h, base + h->Px(720), bottom + RulerMetrics.BoxHeight - 1), Col(dcRulerText));
    // The tab stop at 2880: its stroke stands on the band bottom.
    EXPECT_EQ(RulerPixel(h, base + h->Px(2880), bottom - 3), Col(dcRulerText));
    // A default tab mark after the stop, none before it.
    EXPECT_EQ(RulerPixel(h, base + h->Px(3600), bottom + 1), Col(dcRulerText));
    EXPECT_NE(RulerPixel(h, base + h->Px(2160), bottom + 1), Col(dcRulerText));
    // Both paragraphs selected: indents differ, markers grey from the first one.
    SelectAll(doc);
    f->RefreshRulers();
    base = h->TextRect.left;
    EXPECT_TRUE(IsParAttrUndefined(h->State.CommonFormat, ppLeftIndent));
    EXPECT_EQ(RulerPixel(h, base + h->Px(720), bottom + RulerMetrics.BoxHeight - 1),
              Col(dcRulerGrayedTab));
    // Tab tables differ: neither stops nor default marks.
    EXPECT_TRUE(IsParAttrUndefined(h->State.CommonFormat, ppTabs));
    EXPECT_NE(RulerPixel(h, base + h->Px(3600), bottom + 1), Col(dcRulerText));
    // A row end: no markers at all.
    TRulerState s = h->State;
    s.RowEnd = 1;
    h->Draw(s);
    EXPECT_NE(RulerPixel(h, base + h->Px(720), bottom + RulerMetrics.BoxHeight - 1),
              Col(dcRulerGrayedTab));
    EXPECT_EQ(h->HitTest(base + h->Px(720), bottom + 2).Kind, rhTextColumn);
}

TEST_F(RulerTest, AnEmptyTabTableShowsDefaultMarksFromZeroAndOnly64CellsCount)
{
    TDocForm* f = OpenWithRulers("\\pard Text\\par");
    ASSERT_NE(f, nullptr);
    TRuler* h = DrawnRuler(f);
    int32_t base = h->TextRect.left, bottom = h->Band.bottom;
    EXPECT_EQ(RulerPixel(h, base + h->Px(720), bottom + 1), Col(dcRulerText));
    TRulerState s = h->State;
    for (int i = 0; i < 64; ++i) {
        s.Cells[i][0] = i * 100;
        s.Cells[i][1] = i * 100 + 10;
    }
    h->Draw(s);
    EXPECT_EQ(h->CellRectCount, 64);
    EXPECT_EQ(h->HitTest(h->CellRects[63].left, h->Band.top + 2).Kind, rhCellBoundary);
}

TEST_F(RulerTest, HitKindsAndHints)
{
    TDocForm* f = OpenWithRulers("\\margl1440\\margr1440\\pard\\li720\\fi-360\\tx2880 Text\\par");
    ASSERT_NE(f, nullptr);
    TRuler* h = DrawnRuler(f);
    const int32_t base = h->TextRect.left, mid = (h->Band.top + h->Band.bottom) / 2, bottom = h->Band.bottom;
    struct Case {
        const char* place;
        int32_t x, y;
        uint8_t kind;
        std::u16string hint;
    };
    const Case cases[] = {
        {"tab selector", 5, 5, rhTabSelector, u"Tab selector switch"},
        {"left margin", h->Band.left + 2, mid, rhLeftMarginArea, u"Page left margin (1\")"},
        {"left edge", base - 2, mid, rhLeftMarginEdge, u"Change page left margin"},
        {"right edge", h->TextRect.right + 1, mid, rhRightMarginEdge, u"Change page right margin"},
        {"first line", base + h->Px(360), RulerMetrics.FirstLineTop + 2, rhFirstLineIndent, u"First line outdent (0.25\")"},
        {"left triangle", base + h->Px(720), bottom - 2, rhLeftIndent, u"Left indent (0.5\")"},
        {"left box", base + h->Px(720), bottom + 2, rhLeftIndentBox, u"Left indent (0.5\")"},
        {"right marker", h->TextRect.right, bottom - 2, rhRightIndent, u"Right indent (0\")"},
        {"tab stop", base + h->Px(2880) + 1, bottom - 2, rhTabStop, u"Tab position (2\")"},
        {"above the band", base + h->Px(1800), 1, rhTextColumn, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const TRulerHit hit = h->HitTest(c.x, c.y);
        EXPECT_EQ(hit.Kind, c.kind);
        EXPECT_EQ(h->HintFor(hit), c.hint);
    }
    // Mirror margins name inside and outside by page.
    TRulerState s = h->State;
    s.PageSetup.MirrorMargins = 1;
    h->Draw(s);
    EXPECT_EQ(h->HintFor(TRulerHit{rhLeftMarginEdge}), u"Change page inside margin");
    EXPECT_EQ(h->HintFor(TRulerHit{rhRightMarginArea}), u"Page outside margin (1\")");
    s.CaretPage = 1;
    h->Draw(s);
    EXPECT_EQ(h->HintFor(TRulerHit{rhLeftMarginEdge}), u"Change page outside margin");
    EXPECT_EQ(h->HintFor(TRulerHit{rhRightMarginArea}), u"Page inside margin (1\")");
    // A positive first line reads as an indent; differing values name the first paragraph's.
    s = h->State;
    SetParAttr(s.CommonFormat, ppFirstIndent, 720);
    h->Draw(s);
    EXPECT_EQ(h->HintFor(TRulerHit{rhFirstLineIndent}), u"First line indent (0.5\")");
    SetParAttrUndefined(s.CommonFormat, ppLeftIndent);
    SetParAttr(s.FirstFormat, ppFirstIndent, 360);
    h->Draw(s);
    EXPECT_EQ(h->HintFor(TRulerHit{rhFirstLineIndent}),
              u"First line indent (0.25\") (selected paragraphs have not the same value of first line indent/outdent each)");
    // The vertical ruler's text area is not a place for anything.
    TRuler* v = f->VerRuler;
    v->Draw(v->State);
    const TRulerHit vh = v->HitTest((v->Band.left + v->Band.right) / 2, (v->TextRect.top + v->TextRect.bottom) / 2);
    EXPECT_EQ(vh.Kind, rhTextArea);
    EXPECT_EQ(v->HintFor(vh), u"");
}

// A press, moves and release of the horizontal ruler's drag.
void Drag(TRuler* r, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool alt = false)
{
    r->MouseDown(x0, y0, false);
    r->MouseMove((x0 + x1) / 2, (y0 + y1) / 2, alt);
    r->MouseMove(x1, y1, alt);
    r->MouseUp(x1, y1);
}

TEST_F(RulerTest, IndentDragsAreOneStepEachAndKeepTheFirstLineInPlace)
{
    TDocForm* f = OpenWithRulers("\\pard\\li720\\fi360 Text\\par");
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    TRuler* h = DrawnRuler(f, true);
    int32_t base = h->TextRect.left, bottom = h->Band.bottom;
    int32_t steps = StepCount(&doc);
    // The triangle: the left indent moves, the first line stays where it was.
    Drag(h, base + h->Px(720), bottom - 2, base + h->Px(1440), bottom - 2);
    EXPECT_EQ(StepCount(&doc), steps + 1);
    EXPECT_EQ(int16_t(GetParAttr(doc.Par(0)->Format, ppLeftIndent)), 1440);
    EXPECT_EQ(int16_t(GetParAttr(doc.Par(0)->Format, ppFirstIndent)), 360 + 720 - 1440);
    // The box moves both.
    f->RefreshRulers();
    base = h->TextRect.left;
    steps = StepCount(&doc);
    Drag(h, base + h->Px(1440), bottom + 2, base + h->Px(720), bottom + 2);
    EXPECT_EQ(StepCount(&doc), steps + 1);
    EXPECT_EQ(int16_t(GetParAttr(doc.Par(0)->Format, ppLeftIndent)), 720);
    EXPECT_EQ(int16_t(GetParAttr(doc.Par(0)->Format, ppFirstIndent)), -360);
    // Releasing without moving runs the formatting step with the values as they were.
    f->RefreshRulers();
    base = h->TextRect.left;
    h->MouseDown(base + h->Px(720), bottom + 2, false);
    EXPECT_EQ(h->ModeInfo.Mode, rmIndent);
    h->MouseUp(base + h->Px(720), bottom + 2);
    EXPECT_EQ(h->ModeInfo.Mode, rmNone);
    EXPECT_EQ(int16_t(GetParAttr(doc.Par(0)->Format, ppLeftIndent)), 720);
    EXPECT_EQ(int16_t(GetParAttr(doc.Par(0)->Format, ppFirstIndent)), -360);
    // Dragged far right the left indent stops at the column width.
    f->RefreshRulers();
    base = h->TextRect.left;
    Drag(h, base + h->Px(720), bottom + 2, h->Band.right + 200, bottom + 2);
    EXPECT_EQ(int16_t(GetParAttr(doc.Par(0)->Format, ppLeftIndent)), h->State.PageSetup.TextWidth);
}

TEST_F(RulerTest, MarginDragsKeepTheTextWideAndAltGivesValuesOffTheGrid)
{
    TDocForm* f = OpenWithRulers("\\paperw12240\\margl1440\\margr1440\\pard Text\\par");
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    TRuler* h = DrawnRuler(f, true);
    const int32_t mid = (h->Band.top + h->Band.bottom) / 2;
    const int32_t steps = StepCount(&doc);
    // Far past the right margin: the text keeps 180 twips.
    Drag(h, h->TextRect.left - 1, mid, h->Band.right + 50, mid);
    EXPECT_EQ(StepCount(&doc), steps + 1);
    EXPECT_EQ(doc.Sections.At(0)->PageSetup.LeftMargin, 12240 - 1440 - 180);
    // With Alt the value is not rounded to the 1/16 inch grid.
    UndoStep(&doc, true);
    Settle();
    f->RefreshRulers();
    h->Draw(h->State);
    Drag(h, h->TextRect.left - 1, mid, h->TextRect.left + 37, mid, true);
    const int32_t alt = doc.Sections.At(0)->PageSetup.LeftMargin;
    EXPECT_NE(alt, 1440);
    EXPECT_NE(alt % 90, 0);
}

TEST_F(RulerTest, HeaderDistanceStopsAtFortyPercentOfThePage)
{
    TDocForm* f = OpenWithRulers("\\paperh15840\\margt1440\\headery720\\pard Text\\par");
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    SetZoom(doc, 100);
    TRuler* v = f->VerRuler;
    TRulerState s = v->State;
    s.EditedHeaderFooter = 1 + hfHeader;
    v->Draw(s);
    const int32_t x = (v->Band.left + v->Band.right) / 2;
    v->MouseDown(x, v->TextRect.top - 1, false);
    ASSERT_EQ(v->ModeInfo.Mode, rmMargin);
    v->MouseMove(x, v->Band.bottom + 400, false);
    EXPECT_EQ(v->ModeInfo.NewValue, 15840 * 40 / 100);
    SendMessageW(f->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_EQ(v->ModeInfo.Mode, rmNone);
}

TEST_F(RulerTest, TabDragsMoveRemoveAndStopBesideOtherStops)
{
    TDocForm* f = OpenWithRulers("\\pard\\tx1440\\tx2880 Text\\par");
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    TRuler* h = DrawnRuler(f, true);
    int32_t base = h->TextRect.left, bottom = h->Band.bottom;
    auto stops = [&] {
        std::vector<int32_t> out;
        const int32_t index = int16_t(GetParAttr(doc.Par(0)->Format, ppTabs));
        if (index >= 1)
            for (int i = 0; i < TabManager().Table(index)->Count(); ++i)
                out.push_back(TabPosition(TabManager().Table(index)->Stop(i)));
        return out;
    };
    // Onto the other stop: it stays at its last free place.
    int32_t steps = StepCount(&doc);
    h->MouseDown(base + h->Px(1440) + 1, bottom - 2, false);
    h->MouseMove(base + h->Px(2160) + 1, bottom - 2, false);
    h->MouseMove(base + h->Px(2880) + 1, bottom - 2, false);
    h->MouseUp(base + h->Px(2880) + 1, bottom - 2);
    EXPECT_EQ(StepCount(&doc), steps + 1);
    EXPECT_EQ(stops(), (std::vector<int32_t>{2160, 2880}));
    // Dragged off below the ruler: removed.
    f->RefreshRulers();
    base = h->TextRect.left;
    steps = StepCount(&doc);
    Drag(h, base + h->Px(2160) + 1, bottom - 2, base + h->Px(2160), h->Height() + 30);
    EXPECT_EQ(StepCount(&doc), steps + 1);
    EXPECT_EQ(stops(), (std::vector<int32_t>{2880}));
    // A click in the text area adds a stop of the selector's kind.
    f->RefreshRulers();
    base = h->TextRect.left;
    SetRulerTabKind(tkRight);
    steps = StepCount(&doc);
    h->MouseDown(base + h->Px(720), (h->Band.top + h->Band.bottom) / 2, false);
    h->MouseUp(base + h->Px(720), (h->Band.top + h->Band.bottom) / 2);
    EXPECT_EQ(StepCount(&doc), steps + 1);
    EXPECT_EQ(stops(), (std::vector<int32_t>{720, 2880}));
}

TEST_F(RulerTest, TheFiftyFirstTabIsRefused)
{
    std::string tabs;
    for (int i = 1; i <= 50; ++i)
        tabs += "\\tx" + std::to_string(i * 100);
    TDocForm* f = OpenWithRulers("\\pard" + tabs + " Text\\par");
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    TRuler* h = DrawnRuler(f, true);
    const int32_t steps = StepCount(&doc);
    Asked.clear();
    h->MouseDown(h->TextRect.left + h->Px(7000), (h->Band.top + h->Band.bottom) / 2, false);
    EXPECT_EQ(StepCount(&doc), steps);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "Too many tab stops.");
}

TEST_F(RulerTest, ColumnGapsEqualSpacingAndUnequalWidths)
{
    TDocForm* f = OpenWithRulers("\\cols2\\colsx720\\pard Text\\par");
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    TRuler* h = DrawnRuler(f, true);
    ASSERT_EQ(h->State.Section.ColumnCount, 2);
    TColumnRec a{}, b{};
    GetColumnGeometry(h->State.Section, h->State.PageSetup, 0, a);
    GetColumnGeometry(h->State.Section, h->State.PageSetup, 1, b);
    const int32_t mid = (h->Band.top + h->Band.bottom) / 2;
    const int32_t l = h->TextRect.left + h->Px(a.X + a.Width), r = h->TextRect.left + h->Px(b.X);
    // Equal columns: the middle of the gap is not a grip.
    EXPECT_EQ(h->HitTest((l + r) / 2, mid).Kind, rhColumnGap);
    EXPECT_EQ(h->HitTest(l - 1, mid).Kind, rhGapLeftEdge);
    // Dragging the right edge changes the common spacing, one step.
    const int32_t steps = StepCount(&doc);
    Drag(h, r + 1, mid, r + h->Px(360), mid);
    EXPECT_EQ(StepCount(&doc), steps + 1);
    const TSectionFormat& after = doc.Sections.At(0)->Format;
    EXPECT_TRUE(after.EqualWidth);
    EXPECT_GT(after.Spacing, 720);
    // Unequal columns: a gap move keeps each column at least 720 twips.
    TRulerState s = h->State;
    s.Section.EqualWidth = 0;
    s.Section.Columns[0].Width = 4000;
    s.Section.Columns[0].SpaceAfter = 720;
    s.Section.Columns[1].Width = s.PageSetup.TextWidth - 4720;
    h->Draw(s);
    GetColumnGeometry(s.Section, s.PageSetup, 0, a);
    GetColumnGeometry(s.Section, s.PageSetup, 1, b);
    const int32_t centre = (h->TextRect.left + h->Px(a.X + a.Width) + h->TextRect.left + h->Px(b.X)) / 2;
    ASSERT_EQ(h->HitTest(centre, mid).Kind, rhGapGrip);
    h->MouseDown(centre, mid, false);
    h->MouseMove(h->Band.right + 500, mid, false);
    EXPECT_EQ(h->ModeInfo.NewWidth2, 720);
    h->MouseMove(h->Band.left - 500, mid, false);
    EXPECT_EQ(h->ModeInfo.NewWidth1, 720);
    SendMessageW(f->Handle(), WM_CANCELMODE, 0, 0);
}

TEST_F(RulerTest, RulersFollowTheViewSetAndTakeTheirPlaceInTheTextArea)
{
    TDocForm* f = OpenWithRulers("\\pard Text\\par");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Ruler->Visible());
    EXPECT_TRUE(f->VerRuler->Visible());
    EXPECT_EQ(f->TextArea.top, f->Ruler->Height());
    EXPECT_EQ(f->TextArea.left, f->VerRuler->Width());
    TOptionsHolder* holder = GetOptionsHolder();
    holder->NormalViewSet[0] = 0;
    holder->ApplyDocViewSet(f->Doc);
    EXPECT_FALSE(f->Ruler->Visible());
    EXPECT_EQ(f->TextArea.top, 0);
    // Draft view has no vertical ruler.
    holder->NormalViewSet[0] = 1;
    SetViewMode(*f->Doc, vkDraft);
    f->ArrangeControls(f->ClientRect());
    EXPECT_TRUE(f->Ruler->Visible());
    EXPECT_FALSE(f->VerRuler->Visible());
    // The view kind chosen is remembered for new documents: back to print layout.
    SetViewMode(*f->Doc, vkPrintLayout);
}

// While the personalization wizard points at the rulers, the active
// window's rulers wear a red frame two pixels thick inside their outline,
// both in the drawn bitmap and in what the window shows.
TEST_F(RulerTest, TheWizardsHighlightFramesTheActiveWindowsRulers)
{
    TDocForm* f = OpenWithRulers("\\pard Text\\par");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(GetActiveDocForm(), f);
    const COLORREF red = RGB(255, 0, 0);
    for (TRuler* r : {f->Ruler, f->VerRuler}) {
        SCOPED_TRACE(r->Vertical ? "vertical" : "horizontal");
        const int w = r->Width(), h = r->Height();
        ASSERT_GT(w, 4);
        ASSERT_GT(h, 4);
        struct Point {
            int x, y;
            bool framed;
        };
        const Point points[] = {
            {w / 2, 0, true},     {w / 2, 1, true},     {w / 2, 2, false},     {0, h / 2, true},
            {1, h / 2, true},     {2, h / 2, false},    {w - 1, h / 2, true},  {w - 2, h / 2, true},
            {w - 3, h / 2, false}, {w / 2, h - 1, true}, {w / 2, h - 2, true}, {w / 2, h - 3, false},
        };
        for (uint8_t bits : {uint8_t(0), uint8_t(phRulers), uint8_t(phDocBar)}) {
            PersonalizeHighlight = bits;
            r->Repaint();
            for (const Point& p : points) {
                SCOPED_TRACE(testing::Message() << "bits " << int(bits) << " at " << p.x << "," << p.y);
                const bool want = p.framed && bits == phRulers;
                EXPECT_EQ(RulerPixel(r, p.x, p.y) == red, want);
                EXPECT_EQ(zrv::platform::testing::GrabPixel(r->Handle(), p.x, p.y) == 0xFF0000u, want) << "on screen";
            }
        }
    }
    // Another document becomes active: the first window's rulers go plain.
    ASSERT_TRUE(Open(Write("other.rtf", "{\\rtf1\\ansi Other\\par}")));
    ASSERT_NE(GetActiveDocForm(), f);
    PersonalizeHighlight = phRulers;
    EXPECT_NE(RulerPixel(f->Ruler, f->Ruler->Width() / 2, 0), red);
}

} // namespace
// A press on the rulers leaves the keyboard with the document, so Ctrl+S and
// typing work right after a drag. (Only a real click moves the focus; the
// windows' click policy is what decides it.)
TEST_F(RulerTest, AClickOnTheRulersLeavesTheKeysWithTheDocument)
{
    TDocForm* f = OpenWithRulers("\\pard Text\\par");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Ruler->HandleAllocated());
    ASSERT_TRUE(f->VerRuler->HandleAllocated());
    EXPECT_TRUE(WindowTakesClickFocus(f->Handle()));
    EXPECT_FALSE(WindowTakesClickFocus(f->Ruler->Handle()));
    EXPECT_FALSE(WindowTakesClickFocus(f->VerRuler->Handle()));
}

} // namespace zrv::test

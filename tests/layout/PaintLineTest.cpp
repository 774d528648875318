/*
 * Paints single laid-out lines into an off-screen canvas and checks the pixels: where ink falls,
 * which colours appear and what reaches the selection region. The usual path is to build a
 * paragraph, lay it out with ResetLines, call PaintLine with a device context and an origin, then
 * scan cells whose edges come from the same layout. Paint options and hooks are globals that tests
 * overwrite, so the fixture saves them before a test and puts them back after it. Hooks are
 * lambdas without captures, so the data they read sits in static variables.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include "platform/Font.h"
#include <vector>

#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "layout/Measure.h"
#include "foundation/Colors.h"
#include "foundation/Lists.h"
#include "layout/Line.h"
#include "layout/ListLabels.h"
#include "layout/ViewState.h"
#include "layout/PaintLine.h"
#include "layout/PaintView.h"
#include "foundation/ServiceBitmap.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Region.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/PixelCanvas.h"

int32_t StartRealFonts(const char16_t* face);
void StopRealFonts();

using namespace layouttest;
using zrv::test::TPixelCanvas;
using zrv::test::White;

namespace {

// A colour manager for the test when the program has none.
struct TColorManagerInUse {
    // Filled only when the program had no manager, so it also records who has to clear the global
    // pointer. A manager that was there before is used as it stands and outlives this object,
    // including any palette a test has chosen in it.
    std::unique_ptr<TColorManager> Own;
    TColorManagerInUse()
    {
        if (!ColorManager) {
            Own = std::make_unique<TColorManager>();
            ColorManager = Own.get();
        }
    }
    // The body runs before the member Own is destroyed, so the global is already null when the
    // manager goes away and never points at a freed object.
    ~TColorManagerInUse()
    {
        if (Own)
            ColorManager = nullptr;
    }
};

class PaintLineTest : public LayoutFixture {
protected:
    // A font that cannot be started leaves serif at 0, the value NEED_FONT tests. The options and
    // hooks are copied last, as they stand when the test body begins, so the test may overwrite
    // them freely.
    void SetUp() override
    {
        LayoutFixture::SetUp();
        SetLayoutMeasurer(nullptr);
        serif = StartRealFonts(u"Liberation Serif");
        savedOptions = LinePaintOptions;
        savedPaintServices = LinePaintServices;
    }
    // The selection region is deleted only when a test left one behind, and the pointer is cleared
    // with it. The next test therefore starts without a region and cannot add to, or delete, a
    // handle that is already gone.
    void TearDown() override
    {
        LinePaintOptions = savedOptions;
        LinePaintServices = savedPaintServices;
        if (ViewPaintRegions.Selection) {
            DeleteObject(ViewPaintRegions.Selection);
            ViewPaintRegions.Selection = nullptr;
        }
        StopRealFonts();
        LayoutFixture::TearDown();
    }
    // Builds a paragraph and lays it out at once. The format is set before ResetLines because the
    // lines are made from it; a test that needs indents, borders or tabs calls the same three
    // steps itself, with its attributes set in between. The width is in twips: 8640 is 576 pixels
    // at 96 DPI, wide enough to keep these short texts on one line.
    TPar* Laid(std::initializer_list<Item> items, int32_t width = 8640)
    {
        TPar* p = AddPar(items);
        p->Format = DefaultParFormat;
        ResetLines(*p, true, width);
        return p;
    }
    // Left edge in pixels of character k, counted from the start of the line and not of the
    // paragraph. It is relative to the origin given to PaintLine, so callers add that x
    // themselves. With k equal to the line's Count it is the right end of the last cell, so X(k)
    // to X(k + 1) spans one character.
    int32_t X(TPar* p, int line, int k) { return ScaleByZoom(*doc, GetCharX(L(p, line), k)); }
    int32_t serif = 0;
    TLinePaintOptions savedOptions;
    TLinePaintServices savedPaintServices;
};

// A macro and not a function because GTEST_SKIP returns from the function it stands in. Inside a
// helper it would leave only the helper, and the test would go on without its font.
#define NEED_FONT()                                                                                                    \
    if (!serif)                                                                                                        \
    GTEST_SKIP() << "Liberation Serif is not installed"

TEST_F(PaintLineTest, TextInkStaysInsideTheLineRectangles)
{
    NEED_FONT();
    TPar* a = Laid({C{cpFont, serif}, u"Hello world, the quick brown fox", Mark});
    TPar* b = Laid({C{cpFont, serif}, C{cpSize, 40}, u"Jumpy gq", Mark});
    TPixelCanvas c(700, 200);
    const int32_t xa = 10, ya = 10;
    const int32_t yb = ya + GetPixelHeight(L(a, 0)) + 20;
    PaintLine(L(a, 0), c.dc, xa, pmAll, ya);
    PaintLine(L(b, 0), c.dc, xa, pmAll, yb);
    // Lines are whole twips high; the pixel rows round down, so a descender
    // may reach into the row after.
    const RECT ra{xa + X(a, 0, 0), ya, xa + X(a, 0, L(a, 0).Count), ya + GetPixelHeight(L(a, 0)) + 1};
    const RECT rb{xa + X(b, 0, 0), yb, xa + X(b, 0, L(b, 0).Count), yb + GetPixelHeight(L(b, 0)) + 1};
    // Ink is counted on both sides of the rectangles. The count inside must be large as well, or a
    // canvas with nothing painted would pass with its zero pixels outside.
    int inside = 0, outside = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            if (!c.Ink(x, y))
                continue;
            const POINT pt{x, y};
            if (PtInRect(&ra, pt) || PtInRect(&rb, pt))
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    // Each word stands at its layout position: ink starts in the cell of "w".
    auto inkIn = [&](int x1, int x2) {
        int n = 0;
        for (int y = ra.top; y < ra.bottom; ++y)
            for (int x = x1; x < x2; ++x)
                n += c.Ink(x, y);
        return n;
    };
    // "Hello " has six characters, so cell 6 is the "w" and cell 5 the space before it. The space
    // is scanned one pixel in from both edges, since a neighbouring letter may reach slightly over
    // its cell.
    EXPECT_GT(inkIn(xa + X(a, 0, 6), xa + X(a, 0, 7)), 5);      // "w"
    EXPECT_EQ(inkIn(xa + X(a, 0, 5) + 1, xa + X(a, 0, 6) - 1), 0); // the space before it
}

TEST_F(PaintLineTest, SmallCapitalsDrawLowerCaseLettersAtEightyPercent)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 80}, C{cpSmallCaps, 1}, u"Ab", Mark});
    TPixelCanvas c(300, 150);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    const auto capA = c.InkRows(10 + X(p, 0, 0), 10 + X(p, 0, 1));
    const auto capB = c.InkRows(10 + X(p, 0, 1), 10 + X(p, 0, 2));
    ASSERT_GT(capA.first, -1);
    ASSERT_GT(capB.first, -1);
    // InkRows gives the first and last inked row, both included, hence the + 1. For a capital of
    // 35 rows, a reduced letter of 28 rows gives 0.8; one row more or less gives 0.83 or 0.77,
    // still within 0.06, while a letter drawn at full size gives 1 and fails.
    const double ha = capA.second - capA.first + 1, hb = capB.second - capB.first + 1;
    EXPECT_NEAR(hb / ha, 0.8, 0.06);
    EXPECT_NEAR(capA.second, capB.second, 1); // one baseline
}

TEST_F(PaintLineTest, HighlightsNeverCoverTheParagraphMark)
{
    NEED_FONT();
    const COLORREF yellow = 0x00FFFF;
    // The highlight is never switched off, so the paragraph mark carries it too. That is the case
    // under test: the colour has to stop at X(2) although the mark's own format asks for it.
    TPar* p = Laid({C{cpFont, serif}, C{cpHighlight, int32_t(yellow)}, u"ab", Mark});
    L(p, 0).Flags |= lfHighlight;
    TPixelCanvas c(300, 100);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    const int32_t h = GetPixelHeight(L(p, 0));
    EXPECT_GT(c.CountColor(10 + X(p, 0, 0), 10, 10 + X(p, 0, 2), 10 + h, yellow), 20);
    // The mark's cell must have some width, or the count of zero below would hold for an empty
    // strip and prove nothing.
    ASSERT_GT(X(p, 0, 3), X(p, 0, 2));
    EXPECT_EQ(c.CountColor(10 + X(p, 0, 2), 0, 10 + X(p, 0, 3), 100, yellow), 0);
}

TEST_F(PaintLineTest, AHyphenatedLineDrawsItsHyphenInTheLastCell)
{
    NEED_FONT();
    // The break points split the word as "hy", "hyphen" and the rest. With the three characters of
    // "xx " before it, the first line ends after 5 or 9 characters, so either break satisfies the
    // limit of 11 asserted below.
    LineServices.HyphenationPoints = [](int32_t, const std::u16string& word, std::vector<int32_t>& points) {
        if (word == u"hyphenation")
            points = {2, 6};
        return true;
    };
    doc->HyphenationZone = 0;
    TPar* p = Laid({C{cpFont, serif}, u"xx hyphenation", Mark}, 900);
    TLine& l = L(p, 0);
    ASSERT_TRUE(l.Flags & lfHyphenated);
    ASSERT_LT(l.Count, 11);
    const auto inkInLastCell = [&] {
        TPixelCanvas c(300, 80);
        PaintLine(l, c.dc, 10, pmAll, 10);
        int n = 0;
        for (int y = 10; y < 10 + GetPixelHeight(l); ++y)
            for (int x = 10 + X(p, 0, l.Count - 1); x < 10 + X(p, 0, l.Count); ++x)
                n += c.Ink(x, y);
        return n;
    };
    const int withHyphen = inkInLastCell();
    // The flag is cleared after layout, so the line keeps its characters and positions and only
    // the painting changes. Both counts then include the same last letter, and the difference
    // between them is the hyphen alone. The flag is set again so that the line is left as it was
    // laid out.
    l.Flags &= ~lfHyphenated;
    const int without = inkInLastCell();
    l.Flags |= lfHyphenated;
    EXPECT_GT(withHyphen, without + 3) << "the '-' stands right of the last letter";
}

TEST_F(PaintLineTest, UnderlineAcrossAFontChangeTakesTheLargerFont)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, C{cpUnderline, ulSingle}, C{cpSize, 20}, u"aa", C{cpSize, 48}, u"bb",
                    C{cpUnderline, 0}, Mark});
    TPixelCanvas c(400, 120);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    // The underline is the lowest ink under the small letters and the large ones alike.
    const auto small = c.InkRows(10 + X(p, 0, 0), 10 + X(p, 0, 2));
    const auto large = c.InkRows(10 + X(p, 0, 2), 10 + X(p, 0, 4));
    EXPECT_EQ(small.second, large.second);
    // Continuous under both runs.
    for (int x = 10 + X(p, 0, 0); x < 10 + X(p, 0, 4); ++x)
        EXPECT_TRUE(c.Ink(x, large.second)) << x;
    // Apart, the small run's own underline sits higher.
    TPar* q = Laid({C{cpFont, serif}, C{cpUnderline, ulSingle}, C{cpSize, 20}, u"aa", C{cpUnderline, 0}, Mark});
    TPixelCanvas d(400, 120);
    // The line of small text alone has a smaller ascent, so its y is moved down by the difference
    // of the two baseline offsets. Both baselines then fall on the same pixel row, and a smaller
    // row number really means an underline closer to the baseline.
    PaintLine(L(q, 0), d.dc, 10, pmAll, 10 + BaselineOffset(L(p, 0)) - BaselineOffset(L(q, 0)));
    EXPECT_LT(d.InkRows(10 + X(q, 0, 0), 10 + X(q, 0, 2)).second, small.second);
}

TEST_F(PaintLineTest, WordsOnlyUnderlineSkipsSpaces)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 40}, C{cpUnderline, ulWords}, u"ab  cd", C{cpUnderline, 0}, Mark});
    TPixelCanvas c(400, 120);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    // Neither "a" nor "b" reaches below the baseline, so the lowest ink under them is the
    // underline. In "ab  cd" the spaces are characters 2 and 3; the row has to be inked at the "b"
    // and the "d" but empty between X(2) and X(4), one pixel in from both edges.
    const int32_t y = c.InkRows(10 + X(p, 0, 0), 10 + X(p, 0, 2)).second;
    ASSERT_GT(y, 0);
    EXPECT_TRUE(c.Ink(10 + X(p, 0, 1), y));
    EXPECT_TRUE(c.Ink(10 + X(p, 0, 5), y));
    for (int x = 10 + X(p, 0, 2) + 1; x < 10 + X(p, 0, 4) - 1; ++x)
        EXPECT_FALSE(c.Ink(x, y)) << x;
}

TEST_F(PaintLineTest, SquiggleIsAZigzagOfFourPixelsAt96Dpi)
{
    EXPECT_EQ(SquigglePeriod(), 4);
    std::vector<int32_t> offs;
    // Two full periods are listed: the wave stays on its row, goes up one, comes back and goes
    // down one. Rows grow downwards, so -1 is the crest.
    for (int h = 0; h < 8; ++h)
        offs.push_back(SquiggleOffset(h, 4));
    EXPECT_EQ(offs, (std::vector<int32_t>{0, -1, 0, 1, 0, -1, 0, 1}));
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, u"wrongg word", Mark});
    p->AddSpellMark(0, 6, 0x0000FF);
    TPixelCanvas c(300, 80);
    PaintLine(L(p, 0), c.dc, 10, pmOverlays, 10);
    // Red pixels only, one per column, following the pattern.
    const int32_t x1 = 10 + X(p, 0, 0);
    std::vector<int> rows;
    for (int x = x1; x < x1 + 8; ++x) {
        int row = -1, n = 0;
        for (int y = 0; y < c.h; ++y)
            if (c.At(x, y) == 0x0000FF) {
                row = y;
                ++n;
            }
        EXPECT_EQ(n, 1) << x;
        rows.push_back(row);
    }
    // The phase counts from the line's origin at x = 10, not from the left end of the mark. Both
    // sides are taken relative to the first column, so the test needs no absolute row: if x1 is 10
    // the expected steps are 0, -1, 0, 1 and then the same again.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rows[size_t(i)] - rows[0], SquiggleOffset(x1 + i - 10, 4) - SquiggleOffset(x1 - 10, 4)) << i;
    EXPECT_EQ(c.InkRows(10 + X(p, 0, 7), 10 + X(p, 0, 10)).first, -1); // no mark there
}

TEST_F(PaintLineTest, SelectionAddsTheSelectedCharactersToTheSelectionRegion)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, u"abcdef", Mark});
    const int32_t pi = p->GetIndex();
    // The end of a range is not part of it: 1 to 4 selects "b", "c" and "d", so the region's box
    // must end at the left edge of the "e".
    doc->Selections[0]->SetSingleRange(pi, 1, pi, 4);
    // An empty region has to exist before painting, as PaintLine adds the selected cells to it.
    // TearDown deletes it.
    ViewPaintRegions.Selection = CreateRectRgn(0, 0, 0, 0);
    TPixelCanvas c(300, 80);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    RECT box{};
    GetRgnBox(ViewPaintRegions.Selection, &box);
    EXPECT_EQ(box.left, 10 + X(p, 0, 1));
    EXPECT_EQ(box.right, 10 + X(p, 0, 4));
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.bottom, 10 + GetPixelHeight(L(p, 0)));
}

TEST_F(PaintLineTest, FormattingMarksShowTheParagraphMarkOnlyWhenAsked)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 40}, u"a", Mark});
    TPixelCanvas c(200, 80);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    const int32_t m1 = 10 + X(p, 0, 1), m2 = m1 + 20;
    // One pixel is skipped here in case the "a" reaches over the edge of its cell, since a single
    // stray pixel would break a check for no ink. The later check only asks for some ink and
    // starts at the edge.
    EXPECT_EQ(c.InkRows(m1 + 1, m2).first, -1);
    LinePaintOptions.ShowMarks = true;
    c.Clear();
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    EXPECT_GT(c.InkRows(m1, m2).first, -1);
    EXPECT_EQ(MarkDisplayChar(0x02, false), u'\u00B6');
    // The second argument decides whether a space becomes a middle dot or stays a space.
    EXPECT_EQ(MarkDisplayChar(0x20, true), u'\u00B7');
    EXPECT_EQ(MarkDisplayChar(0x20, false), u' ');
    EXPECT_EQ(MarkDisplayChar(0x0B, false), u'\u00B0');
    EXPECT_EQ(std::u16string(BreakLabelText(3)), u"Section Break (Next Page)");
}

TEST_F(PaintLineTest, FieldShadingSkipsIndexEntriesAndSymbols)
{
    NEED_FONT();
    TField* page = NewFieldOfType(ftPage);
    TField* xe = NewFieldOfType(ftXE);
    // Type 88 is HYPERLINK, which is shaded like any other field; only XE (4) is not.
    TField* link = NewFieldOfType(88);
    TPar* p = Laid({C{cpFont, serif}, u"ab", C{icMarkStart, page->Handle}, u"cd", C{icMarkEnd, page->Handle}, u"ef",
                    C{icMarkStart, xe->Handle}, u"gh", C{icMarkEnd, xe->Handle}, C{icMarkStart, link->Handle}, u"ij",
                    C{icMarkEnd, link->Handle}, Mark});
    // Marker codes take no offset, so the text alone is counted: "ab" is 0 to 2, "cd" 2 to 4, "ef"
    // 4 to 6, "gh" 6 to 8 and "ij" 8 to 10. The ranges are filled in by hand to match, and the
    // cells checked below use the same numbers.
    const int32_t pi = p->GetIndex();
    page->Range.Start = TDocPos{pi, 2};
    page->Range.End = TDocPos{pi, 4};
    xe->Range.Start = TDocPos{pi, 6};
    xe->Range.End = TDocPos{pi, 8};
    link->Range.Start = TDocPos{pi, 8};
    link->Range.End = TDocPos{pi, 10};
    static TField* fields[3];
    fields[0] = page;
    fields[1] = xe;
    fields[2] = link;
    LinePaintServices.CollectFields = [](TDoc&, int32_t, int32_t, int32_t, std::vector<TField*>& out) {
        out.assign(fields, fields + 3);
    };
    LinePaintOptions.FieldShading = 2;
    // Both flags are set by hand, since the fields come from the hook above and their ranges were
    // given after the line had been laid out.
    p->Flags |= pfMarkers;
    L(p, 0).Flags |= lfMayShadeFields;
    TPixelCanvas c(300, 80);
    PaintLine(L(p, 0), c.dc, 10, pmBackgrounds, 10);
    const int32_t h = GetPixelHeight(L(p, 0));
    EXPECT_GT(c.CountColor(10 + X(p, 0, 2), 10, 10 + X(p, 0, 4), 10 + h, 0xC0C0C0), 10);
    EXPECT_EQ(c.CountColor(10 + X(p, 0, 0), 10, 10 + X(p, 0, 2), 10 + h, 0xC0C0C0), 0);
    EXPECT_EQ(c.CountColor(10 + X(p, 0, 6), 0, 10 + X(p, 0, 8), 80, 0xC0C0C0), 0);
    EXPECT_GT(c.CountColor(10 + X(p, 0, 8), 10, 10 + X(p, 0, 10), 10 + h, 0xC0C0C0), 10);
    EXPECT_TRUE(L(p, 0).Flags & lfMayShadeFields);
    delete page;
    delete xe;
    delete link;
}

TEST_F(PaintLineTest, StrikeThroughStopsBeforeTheParagraphMark)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 40}, C{cpStrike, 1}, u"ab", Mark});
    TPixelCanvas c(300, 100);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    int strikeRow = -1;
    // Looks for the first row inked without a gap from the left edge of "a" to the right edge of
    // "b". Letters alone leave gaps in a row, so only the strike-through can fill it, and the
    // search needs no knowledge of the bar's height.
    for (int y = 10; y < 100 && strikeRow < 0; ++y) {
        bool full = true;
        for (int x = 10 + X(p, 0, 0); x < 10 + X(p, 0, 2); ++x)
            full = full && c.Ink(x, y);
        if (full)
            strikeRow = y;
    }
    ASSERT_GT(strikeRow, 0);
    EXPECT_FALSE(c.Ink(10 + X(p, 0, 2) + 1, strikeRow));
    // Through the lower-case letters: 70 % down the ascent, below the middle of the "a".
    const auto a = c.InkRows(10 + X(p, 0, 0) + 1, 10 + X(p, 0, 1) - 1);
    EXPECT_GT(strikeRow, (a.first + a.second) / 2 - 2);
    EXPECT_LT(strikeRow, a.second);
}

}

namespace {

TEST_F(PaintLineTest, CollapseMarkerShowsAPlusLeftOfACollapsedHeadingAndAMinusUnderTheMouse)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 32}, u"Heading", Mark});
    TPixelCanvas c(200, 80);
    const int32_t x0 = 40;
    // Right edge 9 pixels left of the text start: the square spans 22..31 here.
    const int32_t right = x0 + X(p, 0, 0) - 9, left = right - 9;
    const RECT text = TextBandRect(L(p, 0), x0, 10, 0, 0);
    const int32_t top = (text.top + text.bottom - 9) / 2;
    // Only the strip left of x0 is searched. Pure red does not occur in the text itself, so a
    // count of zero there means that no part of the marker was drawn.
    auto redIn = [&](int x1, int y1, int x2, int y2) { return c.CountColor(x1, y1, x2, y2, 0x0000FF); };
    PaintLine(L(p, 0), c.dc, x0, pmAll, 10);
    EXPECT_EQ(redIn(0, 0, x0, 80), 0) << "a heading that cannot collapse shows nothing";
    static int32_t hovered;
    // The four states are taken in order: no heading can collapse, it can but the mouse is
    // elsewhere, the mouse is over it, and it is collapsed with the mouse elsewhere again. No
    // layout is needed in between, as the painter asks the hooks and the paragraph format afresh.
    hovered = -1;
    LinePaintServices.CanCollapseHeading = [](TDoc&, int32_t) { return true; };
    LinePaintServices.HeadingUnderMouse = [](TDoc&) { return hovered; };
    c.Clear();
    PaintLine(L(p, 0), c.dc, x0, pmAll, 10);
    EXPECT_EQ(redIn(0, 0, x0, 80), 0) << "shown only under the mouse or when collapsed";
    hovered = p->GetIndex();
    c.Clear();
    PaintLine(L(p, 0), c.dc, x0, pmAll, 10);
    // The square is nine pixels high, so row top + 4 is its middle and carries the horizontal bar.
    // Row top + 2 in the middle column is above that bar: inked for a plus, empty for a minus. The
    // frame is sampled at top + 1, on the left edge.
    const int mid = top + 4, cx = (left + right) / 2;
    EXPECT_EQ(c.At(left + 3, mid), COLORREF(0x0000FF)) << "the minus bar";
    EXPECT_NE(c.At(cx, top + 2), COLORREF(0x0000FF)) << "no vertical bar";
    EXPECT_EQ(c.At(left, top + 1), COLORREF(0x0000FF)) << "framed";
    hovered = -1;
    SetParAttr(p->Format, ppCollapsed, 1);
    c.Clear();
    PaintLine(L(p, 0), c.dc, x0, pmAll, 10);
    EXPECT_EQ(c.At(cx, top + 2), COLORREF(0x0000FF)) << "a plus when collapsed";
    EXPECT_EQ(c.At(cx, top + 6), COLORREF(0x0000FF));
}

}

namespace {

TEST_F(PaintLineTest, TypingEffectLeavesItsCharacterOutAndRecordsItsCell)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 40}, u"mmm", Mark});
    static TTypingEffect effect;
    // The static object keeps its values between runs of the test in one process, so it is reset
    // before the fields are set.
    effect = TTypingEffect{};
    effect.State = 2;
    effect.Par = p;
    effect.Char = 1;
    LinePaintServices.TypingEffectOf = [](TDoc&) { return &effect; };
    TPixelCanvas c(200, 80);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    // Painting moves the effect from state 2 to 3 and fills in the cell, the grown rectangle and
    // the character's format. The grown rectangle starts three cell widths further left: a cell
    // from 40 to 70 gives a left edge of -50, so it may well lie outside the canvas.
    EXPECT_EQ(effect.State, 3);
    EXPECT_EQ(effect.Cell.left, 10 + X(p, 0, 1));
    EXPECT_EQ(effect.Cell.right, 10 + X(p, 0, 2));
    EXPECT_EQ(effect.Grown.left, effect.Cell.left - 3 * (effect.Cell.right - effect.Cell.left));
    EXPECT_EQ(effect.Format[cpSize], 40);
    EXPECT_GT(c.InkRows(10 + X(p, 0, 0) + 1, 10 + X(p, 0, 1) - 1).first, -1) << "the first m";
    // Two pixels are left out at both edges, because the first and third "m" are still drawn and
    // may touch the cell between them.
    EXPECT_EQ(c.InkRows(10 + X(p, 0, 1) + 2, 10 + X(p, 0, 2) - 2).first, -1) << "the typed one is left out";
    // Once done the character shows again.
    effect.State = 0;
    c.Clear();
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    EXPECT_GT(c.InkRows(10 + X(p, 0, 1) + 2, 10 + X(p, 0, 2) - 2).first, -1);
}

}

#include "foundation/ServiceBitmap.h"
#include "layout/ViewState.h"

namespace {

// While the typing effect runs, highlights lie over what the bitmap holds
// and dash patterns start at their own left end instead of the document's origin.
TEST_F(PaintLineTest, TypingEffectBlendsHighlightsAndStartsDashesAtTheirRun)
{
    NEED_FONT();
    ASSERT_NE(ServiceBitmap, nullptr);
    GrowServiceBitmap(300, 100);
    HDC sb = ServiceBitmap->MemoryDC;
    ServiceBitmap->ResetClipRect();
    const COLORREF yellow = 0x00FFFF;
    TPar* p = Laid({C{cpFont, serif}, C{cpHighlight, int32_t(yellow)}, u"ab", Mark});
    L(p, 0).Flags |= lfHighlight;
    const int32_t h = GetPixelHeight(L(p, 0));
    static TTypingEffect effect;
    effect = TTypingEffect{};
    LinePaintServices.TypingEffectOf = [](TDoc&) { return &effect; };
    // A grey patch under the left edge of the highlight, then the line.
    const RECT band = TextBandRect(L(p, 0), 10, 10, 0, 2);
    // Each call starts from the same white bitmap with the same grey patch, so the two results
    // differ only by the state of the effect. GdiFlush completes batched drawing before the pixel
    // is read.
    auto paint = [&] {
        ServiceBitmap->FillRect(RECT{0, 0, 300, 100}, White);
        ServiceBitmap->FillRect(RECT{band.left, band.top, band.left + 2, band.bottom}, 0x808080);
        PaintLine(L(p, 0), sb, 10, pmBackgrounds, 10);
        GdiFlush();
        return GetPixel(sb, band.left, (band.top + band.bottom) / 2) & 0xFFFFFF;
    };
    EXPECT_EQ(paint(), yellow) << "a plain fill";
    effect.State = 3;
    // The colours combine channel by channel. Grey 80 stays 80 under yellow's two full channels
    // and becomes 0 under its empty one, which gives 0x008080. White under yellow gives plain
    // yellow, as the pixel three columns in, beyond the two-pixel patch, shows.
    EXPECT_EQ(paint(), COLORREF(0x008080)) << "grey under yellow";
    EXPECT_EQ(GetPixel(sb, band.left + 3, band.top + 1) & 0xFFFFFF, yellow);
    EXPECT_LE(band.bottom - band.top, h);

    // A dashed underline: anchored to the origin, its left end falls in a
    // gap for some scroll positions; while the effect runs it never does.
    TPar* q = Laid({C{cpFont, serif}, C{cpUnderline, ulDash}, u"mmmmmmmm", C{cpUnderline, 0}, Mark});
    const int32_t x1 = 10 + X(q, 0, 0);
    // Counts at how many of twelve scroll positions the underline's first column is empty. The row
    // is taken from the lowest ink under the whole text, so it is found even when the left end
    // falls in a gap. The origin goes back to 0 afterwards so that later painting is not shifted.
    auto gapsAtStart = [&] {
        int gaps = 0;
        for (int32_t scroll = 0; scroll < 12; ++scroll) {
            ViewOf(*doc).ScrollOrigin.X = scroll;
            TPixelCanvas c(300, 100);
            PaintLine(L(q, 0), c.dc, 10, pmOverlays, 10);
            const int row = c.InkRows(x1 + 1, 10 + X(q, 0, 8) - 1).second;
            gaps += row >= 0 && !c.Ink(x1, row);
        }
        ViewOf(*doc).ScrollOrigin.X = 0;
        return gaps;
    };
    effect.State = 0;
    EXPECT_GT(gapsAtStart(), 0);
    effect.State = 3;
    EXPECT_EQ(gapsAtStart(), 0);
}

}

#include "document/Borders.h"
#include "layout/Box.h"

namespace {

// Neighbouring paragraphs with the same borders make one box: the top border
// over the first, the between border over the second, the bottom border
// under the last only, and the side borders down all of them.
TEST_F(PaintLineTest, ParagraphsWithEqualBordersShareOneBox)
{
    NEED_FONT();
    TBorderSet set;
    InitBorderSet(set);
    // Top, bottom, between and left are told apart by colour alone, so these four must differ from
    // one another. Only entries 0 and 2 share a colour. None of them is the black of the text.
    const COLORREF colors[BorderSetSize] = {0x00C000, 0x0000FF, 0x00C000, 0xFF0000, 0x00FFFF};
    for (int b = 0; b < BorderSetSize; ++b) {
        set.B[b].Style = bsSingle;
        set.B[b].Width = 30; // 2 pixels
        set.B[b].Spacing = 0;
        set.B[b].Color = int32_t(colors[b]);
    }
    // Both paragraphs get the same handle and the same indents. That equality is what joins them
    // into one run of borders.
    const int32_t borders = FindOrAddBorderSet(set);
    TPar* a = AddPar({C{cpFont, serif}, u"First", Mark});
    TPar* b = AddPar({C{cpFont, serif}, u"Second", Mark});
    for (TPar* p : {a, b}) {
        p->Format = DefaultParFormat;
        SetParAttr(p->Format, ppBorders, borders);
        SetParAttr(p->Format, ppLeftIndent, 720);
        SetParAttr(p->Format, ppRightIndent, 720);
        ResetLines(*p, true, 8640);
    }
    auto count = [](TPixelCanvas& c, COLORREF color) { return c.CountColor(0, 0, c.w, c.h, color); };
    // The lines stand in a box as wide as the text.
    TPage* page = AcquirePage(doc);
    TBox* box = AddChildBox(page, bfLineBox, arBody);
    box->Bounds = TIntRect{0, 0, 8640, 1440};
    // The lines borrow this box only for the two paints. The pointers are set back to null before
    // the page is released, so that no line is left pointing at a box that no longer exists.
    L(a, 0).Box = L(b, 0).Box = box;
    TPixelCanvas first(700, 80), second(700, 80);
    PaintLine(L(a, 0), first.dc, 10, pmAll, 10);
    PaintLine(L(b, 0), second.dc, 10, pmAll, 10);
    L(a, 0).Box = L(b, 0).Box = nullptr;
    ReleaseBox(page);
    EXPECT_GT(count(first, colors[bdTop]), 100) << "the run's top border";
    EXPECT_EQ(count(first, colors[bdBottom]), 0) << "not the last of the run";
    EXPECT_EQ(count(first, colors[bdBetween]), 0);
    EXPECT_EQ(count(second, colors[bdTop]), 0);
    EXPECT_GT(count(second, colors[bdBetween]), 100) << "between the two";
    EXPECT_GT(count(second, colors[bdBottom]), 100) << "the run's bottom border";
    EXPECT_GT(count(first, colors[bdLeft]), 10);
    EXPECT_GT(count(second, colors[bdLeft]), 10);
    // The between border stays inside the side borders.
    const auto rows = second.InkRows(0, 700, colors[bdBetween]);
    int leftmost = 700;
    for (int x = 0; x < 700; ++x)
        if (second.At(x, rows.first) == colors[bdBetween]) {
            leftmost = x;
            break;
        }
    EXPECT_EQ(second.At(leftmost - 1, rows.first), colors[bdLeft]);
}

}

namespace {

// A superscript stands at the top of the full-size text and a subscript at
// its bottom, both inside the line; small capitals in a superscript share
// its baseline, their lower-case letters reduced again.
TEST_F(PaintLineTest, ScriptsKeepToTheFullSizeTextAndSmallCapitalsFollowTheirBaseline)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 80}, u"H", C{cpVertScript, 1}, u"H", C{cpVertScript, 2}, u"H",
                    C{cpVertScript, 1}, C{cpSmallCaps, 1}, u"Hh", Mark});
    TPixelCanvas c(400, 200);
    const int32_t y = 10;
    PaintLine(L(p, 0), c.dc, 10, pmAll, y);
    // The scan starts one pixel into the cell, because the letter before may reach over the edge
    // and its rows would be taken for this one's.
    auto rows = [&](int k) { return c.InkRows(10 + X(p, 0, k) + 1, 10 + X(p, 0, k + 1)); };
    const auto full = rows(0), super = rows(1), sub = rows(2), smallH = rows(3), smallh = rows(4);
    const int32_t bottom = y + GetPixelHeight(L(p, 0));
    // The bounds are checked for full-size, raised, lowered and reduced letters together: none may
    // rise above the line's y or sink below its height, or a repaint of this line alone would
    // leave pixels behind.
    for (const auto& r : {full, super, sub, smallH, smallh}) {
        ASSERT_GE(r.first, y);
        EXPECT_LE(r.second, bottom);
    }
    // Scripts are 65 % high; the superscript's baseline is raised by about
    // a third of the full letter, the subscript's lowered below the line's.
    const double h = full.second - full.first + 1;
    // With a full capital of 35 rows, a script of 23 rows gives 0.66. The next two checks place
    // it: its foot is more than a quarter of the letter above the baseline, and its head is below
    // the top of the full capital.
    EXPECT_NEAR((super.second - super.first + 1) / h, 0.65, 0.07);
    EXPECT_LT(super.second, full.second - h / 4);
    EXPECT_GT(super.second, full.first);
    EXPECT_GT(sub.second, full.second);
    EXPECT_LT(sub.first, full.second);
    // Small capitals: the capital like any superscript, the small letter 80 % of it on the same baseline.
    EXPECT_EQ(smallH.first, super.first);
    EXPECT_NEAR(smallh.second, smallH.second, 1);
    // The two reductions multiply: the lower-case letter is 80 % of a letter that is itself 65 %
    // high, about 52 % of the full capital. If the capital has 23 rows, 18 rows for the small
    // letter give 0.78.
    EXPECT_NEAR(double(smallh.second - smallh.first + 1) / (smallH.second - smallH.first + 1), 0.8, 0.08);
}

}

namespace {

// Capitals are drawn in the text's language: a Turkish "i" becomes the
// dotted capital, whose dot stands above the plain capital; the language
// may change inside the line.
TEST_F(PaintLineTest, CapitalsFollowTheLanguageOfTheirText)
{
    NEED_FONT();
    // 0x0409 is US English and 0x041F Turkish. The language is not changed again before the third
    // "i", so the small capital is Turkish as well. Codes take no position, so the three letters
    // are cells 0, 1 and 2.
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 80}, C{cpAllCaps, 1}, C{cpLanguage, 0x0409}, u"i",
                    C{cpLanguage, 0x041F}, u"i", C{cpSmallCaps, 1}, C{cpAllCaps, 0}, u"i", Mark});
    TPixelCanvas c(300, 150);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    auto rows = [&](int k) { return c.InkRows(10 + X(p, 0, k), 10 + X(p, 0, k + 1)); };
    const auto english = rows(0), turkish = rows(1), small = rows(2);
    ASSERT_GT(english.first, -1);
    EXPECT_EQ(turkish.second, english.second);
    EXPECT_LT(turkish.first, english.first - 3) << "the dot over the capital";
    // In small capitals the reduced dotted capital still carries its dot.
    EXPECT_EQ(small.second, english.second);
    // Without its dot a reduced capital is about 80 % as tall as the English one. The ink must
    // therefore span more than that: if the English capital's rows are 34 apart, the small one's
    // must be more than 27 apart, which only the dot above it can bring about.
    EXPECT_LT(small.first, small.second - (english.second - english.first) * 8 / 10);
}

}

TEST_F(PaintLineTest, LineQueriesGiveItsRangeWrapRowAndTheSelectionRangesMeetingIt)
{
    NEED_FONT();
    TPar* before = Laid({C{cpFont, serif}, u"xx", Mark});
    TPar* p = Laid({C{cpFont, serif}, u"alpha beta gamma delta epsilon zeta eta theta", Mark}, 1440);
    TPar* after = Laid({C{cpFont, serif}, u"yy", Mark});
    ASSERT_GE(p->Lines->Count(), 4);
    const int32_t pi = p->GetIndex();
    TLine& l1 = L(p, 1);
    // The range is half open and in paragraph offsets: it ends at First + Count, which is the
    // First of the line after.
    const TDocRange r = GetRange(l1);
    EXPECT_EQ(r.Start.Par, pi);
    EXPECT_EQ(r.End.Par, pi);
    EXPECT_EQ(r.Start.Offset, l1.First);
    EXPECT_EQ(r.End.Offset, l1.First + l1.Count);

    // Rows 0, 1, 1, 2...: the row of line 1 is lines 1..2.
    for (int i = 0; i < p->Lines->Count(); ++i)
        L(p, i).Row = i == 0 ? 0 : i <= 2 ? 1 : 2;
    EXPECT_EQ(FirstOfRow(L(p, 2)), &L(p, 1));
    EXPECT_EQ(LastOfRow(L(p, 1)), &L(p, 2));
    EXPECT_EQ(FirstOfRow(L(p, 0)), &L(p, 0));
    EXPECT_EQ(LastOfRow(L(p, 0)), &L(p, 0));

    // Ranges: one in the paragraph before, two on line 1, one running on
    // from line 2 into the next paragraph.
    TCompoundFragment& sel = *doc->Selections[0];
    // The ranges are put in document order, and the indexes 0 to 3 used here are the ones
    // SelectionRangesOnLine reports below.
    sel.SetSingleRange(before->GetIndex(), 0, before->GetIndex(), 1);
    sel.InsertRange(1, TDocRange{{pi, l1.First}, {pi, l1.First + 1}});
    sel.InsertRange(2, TDocRange{{pi, l1.First + 2}, {pi, l1.First + 3}});
    sel.InsertRange(3, TDocRange{{pi, L(p, 2).First + 1}, {after->GetIndex(), 1}});
    int first = -1, last = -1;
    EXPECT_TRUE(SelectionRangesOnLine(l1, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_TRUE(SelectionRangesOnLine(L(p, 3), first, last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(SelectionRangesOnLine(L(p, 0), first, last));
    int32_t from = 0, to = 0;
    // The range is cut to the line: it starts at its own first character, one into the line, and
    // ends at the line's end although it runs on into the next paragraph.
    ASSERT_TRUE(RangePartOnLine(L(p, 2), sel.GetRange(3), from, to));
    EXPECT_EQ(from, L(p, 2).First + 1);
    EXPECT_EQ(to, L(p, 2).First + L(p, 2).Count);

    // The painter selects just those parts of line 1.
    ViewPaintRegions.Selection = CreateRectRgn(0, 0, 0, 0);
    TPixelCanvas c(300, 80);
    PaintLine(l1, c.dc, 10, pmBackgrounds, 10);
    RECT box{};
    GetRgnBox(ViewPaintRegions.Selection, &box);
    // GetRgnBox gives the rectangle around the whole region. Characters 0 and 2 of the line are
    // selected, so it runs from X(0) to X(3); the unselected character between them does not show
    // in this check.
    EXPECT_EQ(box.left, 10 + X(p, 1, 0));
    EXPECT_EQ(box.right, 10 + X(p, 1, 3));
}

TEST_F(PaintLineTest, PointBookmarksAlwaysShow)
{
    NEED_FONT();
    TField* mark = NewFieldOfType(0);
    mark->Kind = mkBookmark;
    mark->Flags = 0x4;
    // Start and end code follow each other with no text between them, so the bookmark has no width
    // and stands at the boundary between "b" and "c".
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 40}, u"ab", C{icMarkStart, mark->Handle}, C{icMarkEnd, mark->Handle},
                    u"cd", Mark});
    const int32_t x = 10 + X(p, 0, 2);
    auto redAtMark = [&] {
        TPixelCanvas c(300, 80);
        PaintLine(L(p, 0), c.dc, 10, pmBackgrounds, 10);
        // The mark has no cell of its own, so three pixels on both sides of its position are
        // searched. Only the background pass is painted, which keeps the letters out of the count.
        return c.CountColor(x - 3, 0, x + 3, 80, 0x0000FF);
    };
    EXPECT_GT(redAtMark(), 0) << "a point bookmark always shows";
    delete mark;
}

TEST_F(PaintLineTest, SquigglesFollowTheOptionsTheSpellStateAndTheProofingHook)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, u"wrongg word", Mark});
    TLine& line = L(p, 0);
    // No proofing unit: marks already there are drawn, nothing is checked.
    EXPECT_FALSE(SpellMarksReady(line)) << "no marks";
    p->AddSpellMark(0, 6, 0x0000FF);
    EXPECT_TRUE(SpellMarksReady(line));

    static bool running, dimmed;
    static int state;
    running = dimmed = false;
    state = 0;
    LinePaintServices.SpellcheckRunning = [] { return running; };
    LinePaintServices.SpellcheckState = [](TDoc&) { return state; };
    LinePaintServices.IsParagraphDimmed = [](TDoc&, TPar&) { return dimmed; };
    // Marks are ready when misspellings are underlined and either background checking is on or the
    // checker is running: row 3 has neither of these two and fails, row 4 has a running checker
    // and passes. A state of 1 fails while 0 and 2 pass. A dimmed paragraph or a print preview
    // fails with everything else in order.
    struct Case {
        bool background, underline, running, dimmed, preview;
        int state;
        bool ready;
    } cases[] = {
        {true, true, false, false, false, 0, true},  {true, false, false, false, false, 0, false},
        {false, true, false, false, false, 0, false}, {false, true, true, false, false, 0, true},
        {true, true, false, false, false, 1, false}, {true, true, false, false, false, 2, true},
        {true, true, false, true, false, 0, false},  {true, true, false, false, true, 0, false},
    };
    for (const Case& k : cases) {
        LinePaintOptions.BackgroundSpellcheck = k.background;
        LinePaintOptions.UnderlineMisspellings = k.underline;
        running = k.running;
        dimmed = k.dimmed;
        state = k.state;
        ViewOf(*doc).PrintPreview = k.preview;
        EXPECT_EQ(SpellMarksReady(line), k.ready) << k.background << k.underline << k.running << k.dimmed
                                                 << k.preview << k.state;
    }
    ViewOf(*doc).PrintPreview = false;
    running = dimmed = false;
    state = 0;
    // The loop leaves the options as its last row had them, so they are switched on again together
    // with the neutral hook values. The checks that follow depend on both.
    LinePaintOptions.BackgroundSpellcheck = LinePaintOptions.UnderlineMisspellings = true;

    // An unchecked line is checked now, once, unless the manager runs.
    static std::vector<std::pair<int32_t, int32_t>> checked;
    checked.clear();
    // Stands in for a checker. It records the range it was asked for, marks it as checked and adds
    // a mark over "word", characters 7 to 11. Marking the range as checked is what keeps the
    // second paint from asking again.
    LinePaintServices.CheckSpelling = [](TDoc&, TPar& par, int32_t from, int32_t to) {
        checked.push_back({from, to});
        par.AddSpellCheckedRange(from, to);
        par.AddSpellMark(7, 11, 0x00FF00);
    };
    // While the checker runs by itself, painting must not start a check of its own. The line still
    // counts as ready, because the mark added earlier can be drawn.
    running = true;
    EXPECT_TRUE(SpellMarksReady(line));
    EXPECT_TRUE(checked.empty());
    running = false;
    TPixelCanvas c(300, 80);
    PaintLine(line, c.dc, 10, pmOverlays, 10);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0], std::make_pair(line.First, line.First + line.Count));
    EXPECT_GT(c.CountColor(10 + X(p, 0, 7), 0, 10 + X(p, 0, 11), 80, 0x00FF00), 0) << "the new mark is drawn";
    PaintLine(line, c.dc, 10, pmOverlays, 10);
    EXPECT_EQ(checked.size(), 1u) << "checked lines are not checked again";
    // A list label or line number stands outside the document: its line is
    // neither checked nor marked, though a checker is installed.
    p->Flags |= pfLabel;
    EXPECT_FALSE(SpellMarksReady(line));
    p->Flags &= ~pfLabel;

    // Print preview shows no squiggles.
    c.Clear();
    ViewOf(*doc).PrintPreview = true;
    PaintLine(line, c.dc, 10, pmOverlays, 10);
    ViewOf(*doc).PrintPreview = false;
    EXPECT_EQ(c.CountColor(0, 0, c.w, c.h, 0x0000FF), 0);
}

TEST_F(PaintLineTest, AboveTheMemoryLimitAPaintedParagraphGivesBackWidthsAndSpellMarks)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, u"wrongg word", Mark});
    p->AddSpellCheckedRange(0, 12);
    p->AddSpellMark(0, 6, 0x0000FF);
    TPixelCanvas c(300, 80);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    EXPECT_NE(p->SpellMarks, nullptr) << "kept below the limit";
    // The probe replaces the real memory figure by one just past the limit, so the release can be
    // seen without using much memory. It is removed straight after the paint, or later painting
    // would give back its caches too.
    SetMemoryInUseProbe([]() -> uint64_t { return PoolMemoryLimit + 1; });
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    SetMemoryInUseProbe(nullptr);
    EXPECT_EQ(p->SpellMarks, nullptr);
    // The mask leaves only the part of the field that holds the count; its other bits are not part
    // of this check.
    EXPECT_EQ(p->SpellMarkCount & SpellMarkCountMask, 0u);
    EXPECT_FALSE(p->WidthCache);
    EXPECT_FALSE(p->IsRangeSpellChecked(0, 6)) << "the line is checked again when next painted";

    // A last line outside the repaint gives its paragraph's widths back too.
    ASSERT_NE(ServiceBitmap, nullptr);
    GrowServiceBitmap(300, 80);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    // With the probe gone, a normal paint fills the width cache again. Without this the last check
    // would pass on a cache that had been empty since the first half.
    ASSERT_TRUE(p->WidthCache);
    // The clip starts at row 200 while the line is painted at row 10, so no part of it needs
    // drawing. The widths must be given back on this path as well, or paragraphs outside the
    // repaint would keep theirs above the limit.
    ServiceBitmap->ClipRect = RECT{0, 200, 300, 280};
    ViewPaintRegions.InViewPaint = true;
    SetMemoryInUseProbe([]() -> uint64_t { return PoolMemoryLimit + 1; });
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    SetMemoryInUseProbe(nullptr);
    ViewPaintRegions.InViewPaint = false;
    ServiceBitmap->ResetClipRect();
    EXPECT_FALSE(p->WidthCache);
}

TEST_F(PaintLineTest, ColouredMarksOnlyWithTheNormalPalette)
{
    NEED_FONT();
    TColorManagerInUse colors;
    LinePaintOptions.ShowMarks = LinePaintOptions.ColoredMarks = true;
    LinePaintOptions.MarksColor = 0x00FF00;
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 48}, u"a", Mark});
    // The exact marks colour is counted in the cell of the paragraph mark alone. The canvas is new
    // for each call, so a mark from the first paint cannot be counted in the second.
    auto greenMarks = [&] {
        TPixelCanvas c(200, 100);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        return c.CountColor(10 + X(p, 0, 1), 0, 10 + X(p, 0, 2), 100, 0x00FF00);
    };
    EXPECT_GT(greenMarks(), 0);
    ColorManager->UsePrintPalette();
    EXPECT_EQ(greenMarks(), 0);
    // The manager may belong to the program and not to this test, in which case it lives on. It
    // therefore has to be put back on the screen palette by hand.
    ColorManager->UseScreenPalette();
}

// Blanks drawn one at a time (no-break and typographic spaces, the no-break
// hyphen, spaces shown as coloured marks) keep the underline and the
// strike-through of the text around them.
TEST_F(PaintLineTest, UnderlineAndStrikeRunOnThroughBlanksDrawnAlone)
{
    NEED_FONT();
    TColorManagerInUse colors;
    struct Case {
        const char* name;
        Item blank;
        bool coloredMarks;
    } cases[] = {
        {"no-break space U+00A0", u"\u00A0", false},
        {"en space", u"\u2002", false},
        {"no-break space code", C{icSpecial, scNoBreakSpace}, false},
        {"no-break hyphen", C{icSpecial, scNoBreakHyphen}, false},
        {"space with coloured marks", u" ", true},
    };
    for (const Case& k : cases) {
        LinePaintOptions.ShowMarks = LinePaintOptions.ColoredMarks = k.coloredMarks;
        // A space turned into a dot would be a different case. With marks shown and dots off, the
        // space stays blank but is still drawn by itself.
        LinePaintOptions.SpacesAsDots = false;
        for (const int32_t prop : {int32_t(cpUnderline), int32_t(cpStrike)}) {
            TPar* p = Laid({C{cpFont, serif}, C{cpSize, 40}, C{uint8_t(prop), 1}, u"ab", k.blank, u"cd",
                            C{uint8_t(prop), 0}, Mark});
            TPixelCanvas c(400, 120);
            PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
            // The row of the bar: the lowest ink under "a" for an underline;
            // for a strike the row inked right across "a".
            int row = -1;
            if (prop == cpUnderline)
                row = c.InkRows(10 + X(p, 0, 0), 10 + X(p, 0, 1)).second;
            else
                for (int y = 10; y < c.h && row < 0; ++y) {
                    bool full = true;
                    for (int x = 10 + X(p, 0, 0); x < 10 + X(p, 0, 1); ++x)
                        full = full && c.Ink(x, y);
                    if (full)
                        row = y;
                }
            ASSERT_GT(row, 0) << k.name;
            int gaps = 0;
            // The row was found under the "a" alone and is now followed through five cells: two
            // letters, the blank and two letters. One empty column is enough to fail, so a bar
            // that is broken at the blank or stands at another height there is caught.
            for (int x = 10 + X(p, 0, 0); x < 10 + X(p, 0, 5); ++x)
                gaps += !c.Ink(x, row);
            EXPECT_EQ(gaps, 0) << k.name << (prop == cpUnderline ? " underline" : " strike");
        }
    }
}

// The text band (highlights, field shading) covers the text alone: not the
// space after on a paragraph's last line, and not the space before at any zoom.
TEST_F(PaintLineTest, TextBandLeavesOutTheSpaceBeforeAndAfterAtAnyZoom)
{
    NEED_FONT();
    const COLORREF yellow = 0x00FFFF;
    struct Case {
        int32_t zoom, before, after;
    } cases[] = {{100, 0, 240}, {200, 0, 240}, {200, 240, 0}, {150, 240, 240}, {100, 240, 0}};
    for (const Case& k : cases) {
        SetZoom(*doc, k.zoom);
        TPar* p = AddPar({C{cpFont, serif}, C{cpHighlight, int32_t(yellow)}, u"ab", Mark});
        p->Format = DefaultParFormat;
        // The spaces are set before ResetLines, since the line's height has to include them.
        p->SpaceBeforeUsed = int16_t(k.before);
        p->SpaceAfterUsed = int16_t(k.after);
        ResetLines(*p, true, 8640);
        TLine& l = L(p, 0);
        l.Flags |= lfHighlight;
        TPixelCanvas c(300, 200);
        PaintLine(l, c.dc, 10, pmBackgrounds, 10);
        const auto rows = c.InkRows(10 + X(p, 0, 0), 10 + X(p, 0, 2), yellow);
        ASSERT_GE(rows.first, 0) << k.zoom << " " << k.before << " " << k.after;
        // At 96 DPI, 240 twips are 16 pixels at 100 %, 24 at 150 % and 32 at 200 %, so the band
        // starts at row 26, 34 or 42. With no space before it starts at the line's own y.
        EXPECT_EQ(rows.first, 10 + TwipsToPixelsY(*doc, k.before)) << k.zoom << " " << k.before << " " << k.after;
        // Ascent and descent divided by 16 are pixels at 100 %, which are then zoomed. Dividing
        // first fixes the rounding, so the band has to be computed in the same order to match to
        // the row.
        EXPECT_EQ(rows.second - rows.first + 1, ScaleByZoom(*doc, (l.Ascent + l.Descent) / 16))
            << k.zoom << " " << k.before << " " << k.after;
        EXPECT_LT(rows.second, 10 + GetPixelHeight(l) - TwipsToPixelsY(*doc, k.after) + 1);
    }
    SetZoom(*doc, 100);
}

// In a paragraph with raised or lowered text a squiggle follows the offset of
// the text it marks, not that of the line's start.
TEST_F(PaintLineTest, SquiggleFollowsTheVerticalOffsetOfItsText)
{
    NEED_FONT();
    TPar* p = Laid({C{cpFont, serif}, u"abc ", C{cpVertOffset, 6}, u"def ", C{cpVertOffset, -3}, u"ghi", Mark});
    ASSERT_TRUE(p->Flags & pfVertOffset);
    p->AddSpellMark(0, 3, 0x0000FF);
    p->AddSpellMark(4, 7, 0x00FF00);
    p->AddSpellMark(8, 11, 0xFF0000);
    TPixelCanvas c(300, 120);
    PaintLine(L(p, 0), c.dc, 10, pmOverlays, 30);
    const int plain = c.InkRows(0, c.w, 0x0000FF).first;
    const int raised = c.InkRows(0, c.w, 0x00FF00).first;
    const int lowered = c.InkRows(0, c.w, 0xFF0000).first;
    ASSERT_GE(plain, 0);
    // The offset is in points and a point is 20 twips: 6 gives 120 twips or 8 pixels, and -3 gives
    // 60 twips or 4 pixels at 96 DPI. Rows grow downwards, so the raised squiggle has the smaller
    // row and the order of the subtraction is reversed for the lowered one.
    EXPECT_EQ(plain - raised, TwipsToPixelsY(*doc, 120));
    EXPECT_EQ(lowered - plain, TwipsToPixelsY(*doc, 60));
}

// The square of "keep with next" shows on the paragraph's first line only,
// only with marks shown and only on screen.
TEST_F(PaintLineTest, ParagraphPropertiesMarkerOnTheFirstLineWithMarksOnScreen)
{
    NEED_FONT();
    LinePaintOptions.MarksColor = 0x00FF00;
    TPar* p = AddPar({C{cpFont, serif}, u"alpha beta gamma delta epsilon zeta eta theta", Mark});
    p->Format = DefaultParFormat;
    SetParAttr(p->Format, ppKeepNext, 1);
    ResetLines(*p, true, 1440);
    ASSERT_GE(p->Lines->Count(), 2);
    auto marker = [&](int line) {
        TPixelCanvas c(300, 80);
        PaintLine(L(p, line), c.dc, 30, pmBackgrounds, 10);
        return c.CountColor(0, 0, c.w, c.h, 0x00FF00);
    };
    EXPECT_EQ(marker(0), 0) << "marks hidden";
    LinePaintOptions.ShowMarks = true;
    // 60 twips are 4 pixels at 96 DPI and 100 % zoom, so the first line must show exactly 16
    // pixels in the marks colour, and no other mark may use that colour in this pass.
    const int32_t s = TwipsToPixelsY(*doc, 60);
    EXPECT_EQ(marker(0), s * s);
    EXPECT_EQ(marker(1), 0) << "a later line";
    doc->SetFlag(dfPaintsToDevice, true);
    EXPECT_EQ(marker(0), 0) << "printed";
    doc->SetFlag(dfPaintsToDevice, false);
}

// Under the default options a space shows as a dot while marks are shown.
TEST_F(PaintLineTest, SpacesShowAsDotsWithMarksByDefault)
{
    NEED_FONT();
    // The defaults are what is tested, so the options are rebuilt here and do not depend on what
    // the program had set.
    LinePaintOptions = TLinePaintOptions{};
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 48}, u"a b", Mark});
    auto inkInSpace = [&] {
        TPixelCanvas c(200, 100);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        return c.InkRows(10 + X(p, 0, 1), 10 + X(p, 0, 2)).first >= 0;
    };
    EXPECT_FALSE(inkInSpace());
    LinePaintOptions.ShowMarks = true;
    EXPECT_TRUE(inkInSpace());
    // With coloured marks the dot takes the marks colour. The dot is small
    // and smoothed, so it may cover no pixel fully: look for green-tinted ink.
    TColorManagerInUse colors;
    LinePaintOptions.ColoredMarks = true;
    LinePaintOptions.MarksColor = 0x00FF00;
    TPixelCanvas c(200, 100);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    int green = 0, grey = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 10 + X(p, 0, 1); x < 10 + X(p, 0, 2); ++x) {
            const COLORREF px = c.At(x, y);
            // A COLORREF keeps red in the lowest byte, then green, then blue. A smoothed green dot
            // on white has more green than red or blue, while a smoothed black one has three equal
            // channels; white pixels are skipped, as they too would count as grey.
            const int r = px & 0xFF, g = (px >> 8) & 0xFF, b = (px >> 16) & 0xFF;
            if (px == White)
                continue;
            green += g > r && g > b;
            grey += r == g && g == b;
        }
    EXPECT_GT(green, 0);
    EXPECT_EQ(grey, 0) << "no dot in the text colour";
    LinePaintOptions.ColoredMarks = false;
    LinePaintOptions.SpacesAsDots = false;
    EXPECT_FALSE(inkInSpace());
}

// A SYMBOL field's character is painted in the font its instruction names,
// the font the line was measured in.
TEST_F(PaintLineTest, SymbolFieldCharacterIsPaintedInItsInstructionsFont)
{
    NEED_FONT();
    const int32_t mono = FontHandleByName(u"Liberation Mono");
    TField* symbol = NewFieldOfType(ftSymbol);
    // 109 is the character code of "m", the same letter the plain line sets in the named font
    // through a font code.
    symbol->Text = u"SYMBOL 109 \\f \"Liberation Mono\"";
    // The result's own font code (as files carry it) only changes the font
    // that comes back after the character.
    const int32_t sans = FontHandleByName(u"Liberation Sans");
    for (const bool fontCode : {false, true}) {
        const int32_t back = fontCode ? sans : serif;
        // The plain line states the expected fonts outright: the "m" in the instruction's font and
        // the "a" after it in the font that comes back. That is the sans font when the field's
        // result carries its own font code, and the serif font otherwise.
        TPar* plain =
            Laid({C{cpFont, serif}, C{cpSize, 48}, u"ab", C{cpFont, mono}, u"m", C{cpFont, back}, u"a", Mark});
        TPar* field = fontCode ? Laid({C{cpFont, serif}, C{cpSize, 48}, u"ab", C{icMarkStart, symbol->Handle},
                                       C{cpFont, sans}, u"m", C{icMarkEnd, symbol->Handle}, u"a", Mark})
                               : Laid({C{cpFont, serif}, C{cpSize, 48}, u"ab", C{icMarkStart, symbol->Handle}, u"m",
                                       C{icMarkEnd, symbol->Handle}, u"a", Mark});
        // The positions must agree first, because the images are compared pixel by pixel and a
        // shift of one column would make equal letters differ.
        ASSERT_EQ(X(field, 0, 3), X(plain, 0, 3)) << "measured in the same font";
        ASSERT_EQ(X(field, 0, 4), X(plain, 0, 4));
        TPixelCanvas a(300, 100), b(300, 100);
        PaintLine(L(field, 0), a.dc, 10, pmAll, 10);
        PaintLine(L(plain, 0), b.dc, 10, pmAll, 10);
        int ink = 0, differ = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 10 + X(plain, 0, 2); x < 10 + X(plain, 0, 4); ++x) {
                ink += b.Ink(x, y);
                differ += a.At(x, y) != b.At(x, y);
            }
        EXPECT_GT(ink, 20);
        EXPECT_EQ(differ, 0) << "the field's letter and the one after it as in the plain line; font code " << fontCode;
    }
    delete symbol;
}

// A section break shows the label of its section's break kind.
TEST_F(PaintLineTest, SectionBreakLabelNamesItsBreakKind)
{
    NEED_FONT();
    EnsureDefaultSection(*doc);
    TSection* section = doc->Sections.At(0);
    TPar* p = Laid({C{cpFont, serif}, u"ab", C{icSectionEnd, section->Handle}});
    LinePaintOptions.ShowMarks = true;
    std::vector<std::vector<COLORREF>> shown;
    // The line is laid out once, and only the section's break kind changes between paints, so the
    // label has to be looked up while painting. The four images are then compared in pairs, six in
    // all, and no two may be equal.
    for (int32_t kind = 0; kind < 4; ++kind) {
        section->Format.BreakKind = kind;
        TPixelCanvas c(400, 80);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                pixels.push_back(c.At(x, y));
        shown.push_back(pixels);
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_NE(shown[i], shown[j]) << "kinds " << i << " and " << j;
}

// Line numbers show for multiples of the section's step only, ending the
// numbering distance (360 twips for one column by default) left of the line.
TEST_F(PaintLineTest, LineNumbersShowForMultiplesOfTheStep)
{
    NEED_FONT();
    EnsureDefaultSection(*doc);
    TSection* section = doc->Sections.At(0);
    section->PageSetup.LineNumberCountBy = 5;
    section->PageSetup.LineNumberDistance = 0;
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 24}, u"abc", Mark});
    const int32_t x0 = 200;
    auto numberInk = [&](int32_t number) {
        L(p, 0).LineNumber = number;
        TPixelCanvas c(300, 60);
        PaintLine(L(p, 0), c.dc, x0, pmAll, 10);
        // Only the pixels left of the line's origin are searched, so the text does not count. The
        // result is the amount of ink and its rightmost column, or -1 when no number was drawn.
        int right = -1, n = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < x0; ++x)
                if (c.Ink(x, y)) {
                    right = std::max(right, x);
                    ++n;
                }
        return std::make_pair(n, right);
    };
    for (int32_t number = 1; number <= 15; ++number) {
        const auto [ink, right] = numberInk(number);
        if (number % 5 == 0) {
            EXPECT_GT(ink, 5) << number;
            // 360 twips are 24 pixels at 96 DPI, so with the line at 200 the number must end near
            // 176. The two bounds accept columns 173 to 176, which leaves room for the blank edge
            // of the last digit.
            EXPECT_LT(right, x0 - TwipsToPixelsY(*doc, 360) + 1) << number;
            EXPECT_GT(right, x0 - TwipsToPixelsY(*doc, 360) - 4) << number;
        } else {
            EXPECT_EQ(ink, 0) << number;
        }
    }
    section->PageSetup.LineNumberDistance = 720;
    // A distance of its own replaces the default: 720 twips are 48 pixels, so the number has to
    // end at column 152 or before.
    EXPECT_LT(numberInk(10).second, x0 - TwipsToPixelsY(*doc, 720) + 1);
    L(p, 0).LineNumber = 0;
}

// A dotted leader fills the tab's cell; an underline leader runs to its end;
// a bar tab inverts a thin column of the line's height at its stop; the tab
// arrow shows only with marks.
TEST_F(PaintLineTest, TabLeadersBarTabsAndTheTabArrow)
{
    NEED_FONT();
    auto laidWithTabs = [&](int leader, bool bar) {
        // The table is a local value. The format stores only what FindOrAdd returns for it, so the
        // table need not outlive the call. As usual the attribute is set before the lines are
        // built.
        TTabTable own;
        AddTabStop(own, 2880, tkLeft, leader);
        if (bar)
            AddTabStop(own, 4320, tkBar, 0);
        TPar* p = AddPar({C{cpFont, serif}, C{cpSize, 24}, u"a", Tab, u"b", Mark});
        p->Format = DefaultParFormat;
        SetParAttr(p->Format, ppTabs, TabManager().FindOrAdd(own));
        ResetLines(*p, true, 8640);
        return p;
    };
    const int32_t h = 80;
    for (const int leader : {int(tlNone), int(tlDots), int(tlUnderline)}) {
        SCOPED_TRACE(leader);
        TPar* p = laidWithTabs(leader, false);
        TPixelCanvas c(400, h);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        const int32_t x1 = 10 + X(p, 0, 1), x2 = 10 + X(p, 0, 2);
        ASSERT_GT(x2 - x1, 40);
        // Inked columns across the cell, in quarters.
        int quarters = 0;
        // The cell is split in quarters so that a leader filling only part of it fails. Integer
        // division keeps the parts adjoining: the end of one is the start of the next.
        for (int q = 0; q < 4; ++q) {
            const int32_t a = x1 + (x2 - x1) * q / 4, b = x1 + (x2 - x1) * (q + 1) / 4;
            quarters += c.InkRows(a, b).first >= 0;
        }
        EXPECT_EQ(quarters, leader == tlNone ? 0 : 4);
        if (leader == tlUnderline) {
            // One unbroken rule to the cell's end.
            const int row = c.InkRows(x1 + 2, x2 - 2).second;
            int gaps = 0;
            for (int x = x1 + 2; x < x2 - 2; ++x)
                gaps += !c.Ink(x, row);
            EXPECT_EQ(gaps, 0);
        }
    }
    TPar* p = laidWithTabs(tlNone, true);
    TPixelCanvas c(400, h);
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    // 4320 twips are 288 pixels at 96 DPI, so the bar is looked for at column 298. It must be
    // inked over the whole height of the line, and two columns further on nothing may be black, so
    // it is at most two pixels wide.
    const int32_t bar = 10 + TwipsToPixelsX(*doc, 4320);
    const int32_t lh = GetPixelHeight(L(p, 0));
    EXPECT_EQ(c.CountColor(bar, 10, bar + 1, 10 + lh, 0x000000), lh) << "inverted white is black";
    EXPECT_EQ(c.CountColor(bar + 2, 0, bar + 10, h, 0x000000), 0);
    // The arrow: marks only, in the cell's middle.
    const int32_t x1 = 10 + X(p, 0, 1), x2 = 10 + X(p, 0, 2);
    EXPECT_EQ(c.InkRows(x1, x2).first, -1);
    LinePaintOptions.ShowMarks = true;
    c.Clear();
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    const auto rows = c.InkRows((x1 + x2) / 2 - 3, (x1 + x2) / 2 + 3);
    EXPECT_GT(rows.first, 10);
    EXPECT_LT(rows.second, 10 + lh);
    // The stop is at 192 pixels, so the cell is many times wider than the arrow. An arrow in its
    // middle leaves the first quarter empty.
    EXPECT_EQ(c.InkRows(x1, x1 + (x2 - x1) / 4).first, -1) << "the shaft is 12 pixels, centred";
}

// Effects: a shadow in light grey down and right of the letters, an outline
// hollow in the page colour; emboss raises the text up-left of a grey copy,
// engrave sinks it down-right.
TEST_F(PaintLineTest, ShadowOutlineEmbossAndEngrave)
{
    NEED_FONT();
    TColorManagerInUse colors;
    const COLORREF red = 0x0000FF;
    struct Case {
        uint8_t prop;
        int dx;  // where the grey copy stands against the red letters
        COLORREF grey;
    } cases[] = {{cpShadow, 1, 0xC0C0C0}, {cpEmboss, 1, 0x808080}, {cpEngrave, -1, 0x808080}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.prop));
        TPar* p = Laid({C{cpFont, serif}, C{cpSize, 96}, C{cpColor, int32_t(red)}, C{k.prop, 1}, u"I", Mark});
        TPixelCanvas c(200, 140);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        // The scan runs six pixels past the letter's cell, since the grey copy may stand outside
        // it.
        const int32_t x1 = 10 + X(p, 0, 0), x2 = 10 + X(p, 0, 1) + 6;
        int redLeft = c.w, greyLeft = c.w, redRight = -1, greyRight = -1;
        for (int y = 0; y < c.h; ++y)
            for (int x = x1; x < x2; ++x) {
                if (c.At(x, y) == red) {
                    redLeft = std::min(redLeft, x);
                    redRight = std::max(redRight, x);
                }
                // Grey, or a grey edge blended with the white page.
                const COLORREF g = c.At(x, y);
                // Equal channels mean grey. Tones from the copy's own grey up to white are
                // accepted, which takes in its smoothed edges; darker greys are not counted.
                if (g != White && GetRValue(g) == GetGValue(g) && GetGValue(g) == GetBValue(g) &&
                    GetRValue(g) >= GetRValue(k.grey)) {
                    greyLeft = std::min(greyLeft, x);
                    greyRight = std::max(greyRight, x);
                }
            }
        ASSERT_LE(redLeft, redRight);
        ASSERT_LE(greyLeft, greyRight) << "a grey copy";
        // Only the outer edge that no red letter covers is compared: the right one for shadow and
        // emboss, the left one for engrave. Where the two copies overlap, red may hide the grey.
        if (k.dx > 0)
            EXPECT_GT(greyRight, redRight);
        else
            EXPECT_LT(greyLeft, redLeft);
    }
    // Outline: red rim, the page colour inside the stem.
    TPar* p = Laid({C{cpFont, serif}, C{cpSize, 96}, C{cpColor, int32_t(red)}, C{cpOutline, 1}, u"I", Mark});
    TPixelCanvas c(200, 140);
    c.Clear();
    PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
    const int32_t cx = 10 + (X(p, 0, 0) + X(p, 0, 1)) / 2;
    const auto rows = c.InkRows(cx - 1, cx + 1);
    ASSERT_GE(rows.first, 0);
    // The middle row crosses the upright stem of the "I", well away from the serifs, so the
    // outline shows there as two red edges with the inside between them.
    const int midRow = (rows.first + rows.second) / 2;
    auto reddish = [&](int x) {
        const COLORREF g = c.At(x, midRow);
        // A rim pixel may be blended with white, so red only has to exceed green by 60 and need
        // not be pure.
        return GetRValue(g) > GetGValue(g) + 60;
    };
    int left = -1, right = -1;
    for (int x = 0; x < c.w; ++x)
        if (reddish(x)) {
            if (left < 0)
                left = x;
            right = x;
        }
    ASSERT_GT(right - left, 4);
    int inside = 0;
    for (int x = left + 1; x < right; ++x)
        inside += c.At(x, midRow) == White;
    EXPECT_GT(inside, 0) << "hollow";
}

// Marks that are drawn, not typed: the line-break arrow, the optional
// hyphen's mark, bookmark brackets and the index-entry field's bracket show
// only with marks, in their colours; a hidden bookmark shows none.
TEST_F(PaintLineTest, DrawnMarksShowOnlyWithMarks)
{
    NEED_FONT();
    TColorManagerInUse colors;
    LinePaintOptions.ColoredMarks = true;
    LinePaintOptions.MarksColor = 0x00FF00;
    LinePaintOptions.BookmarkColor = 0xFF0000;
    TField* bookmark = NewBookmarkField(u"b");
    TField* hidden = NewBookmarkField(u"_h");
    hidden->Flags |= mfHiddenBookmark;
    TField* xe = NewFieldOfType(ftXE);
    struct Case {
        const char* name;
        std::vector<Item> items;
        int32_t at;   // the character the mark stands at
        COLORREF color;
        bool shown;
    } cases[] = {
        {"line break", {u"ab", C{icSpecial, scLineBreak}}, 2, 0x00FF00, true},
        {"optional hyphen", {u"ab", C{icSpecial, scOptHyphen}, u"cd", Mark}, 2, 0x00FF00, true},
        {"bookmark", {u"ab", C{icMarkStart, bookmark->Handle}, u"cd", C{icMarkEnd, bookmark->Handle}, u"ef", Mark},
         2, 0xFF0000, true},
        {"hidden bookmark", {u"ab", C{icMarkStart, hidden->Handle}, u"cd", C{icMarkEnd, hidden->Handle}, u"ef", Mark},
         2, 0xFF0000, false},
        {"index entry", {u"ab", C{icMarkStart, xe->Handle}, u"cd", C{icMarkEnd, xe->Handle}, u"ef", Mark}, 2,
         0xFF0000, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Laid takes an initializer list, which cannot be put together at run time. The common
        // font and size codes are therefore joined with the case's items in a vector and the
        // paragraph is laid out by hand.
        std::vector<Item> items{C{cpFont, serif}, C{cpSize, 48}};
        items.insert(items.end(), k.items.begin(), k.items.end());
        TPar* p = AddPar(items);
        p->Format = DefaultParFormat;
        ResetLines(*p, true, 8640);
        auto marked = [&] {
            TPixelCanvas c(300, 100);
            PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
            const int32_t x = 10 + X(p, 0, k.at);
            // Brackets and arrows stand at the edge of a character and may cross it, so eight
            // pixels on both sides of the cell are searched too. COLORREF 0xFF0000 is blue, here
            // the bookmark colour, which the index entry's bracket takes as well.
            return c.CountColor(x - 8, 0, 10 + X(p, 0, k.at + 1) + 8, 100, k.color);
        };
        LinePaintOptions.ShowMarks = false;
        EXPECT_EQ(marked(), 0);
        LinePaintOptions.ShowMarks = true;
        if (k.shown)
            EXPECT_GT(marked(), 4);
        else
            EXPECT_EQ(marked(), 0);
    }
    delete bookmark;
    delete hidden;
    delete xe;
}

// The underline styles below the baseline: how many bars, how thick, and
// what share of the length the pattern inks.
TEST_F(PaintLineTest, UnderlineStylesDrawTheirBarsAndPatterns)
{
    NEED_FONT();
    struct Shape {
        int bars;          // separate groups of rows
        int minRows, maxRows;
        double minInk, maxInk; // share of the columns inked
    };
    struct Case {
        int style;
        Shape shape;
    } cases[] = {
        {ulSingle, {1, 2, 5, 0.99, 1.0}},    {ulDouble, {2, 4, 8, 0.99, 1.0}},
        {ulThick, {1, 6, 8, 0.99, 1.0}},     {ulDotted, {1, 2, 6, 0.4, 0.6}},
        {ulDash, {1, 2, 6, 0.7, 0.9}},       {ulDashDot, {1, 2, 6, 0.65, 0.85}},
        {ulDashDotDot, {1, 2, 6, 0.6, 0.8}}, {ulLongDash, {1, 2, 6, 0.7, 0.9}},
        {ulThickDotted, {1, 6, 9, 0.4, 0.6}}, {ulThickDash, {1, 6, 8, 0.7, 0.9}},
        {ulWave, {1, 5, 12, 0.99, 1.0}},     {ulHeavyWave, {1, 6, 14, 0.99, 1.0}},
        {ulDoubleWave, {1, 8, 20, 0.99, 1.0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.style);
        TPar* p = Laid({C{cpFont, serif}, C{cpSize, 96}, C{cpUnderline, k.style}, u"mmmmmmmmmm", C{cpUnderline, 0},
                        Mark});
        TPixelCanvas c(600, 160);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        const int32_t base = 10 + BaselineOffset(L(p, 0));
        const int32_t x1 = 10 + X(p, 0, 0), x2 = 10 + X(p, 0, 10);
        // The letter "m" stays above the baseline, so all ink from base + 1 downwards belongs to
        // the underline. The row of the baseline itself is never marked, which lets the loop below
        // look at the row before its first one.
        std::vector<bool> rowInk(size_t(c.h), false);
        int inkedColumns = 0;
        for (int x = x1; x < x2; ++x) {
            bool any = false;
            for (int y = base + 1; y < c.h; ++y)
                if (c.Ink(x, y)) {
                    any = true;
                    rowInk[size_t(y)] = true;
                }
            inkedColumns += any;
        }
        int bars = 0, rows = 0;
        for (int y = base + 1; y < c.h; ++y) {
            rows += rowInk[size_t(y)];
            // A bar begins at an inked row whose upper neighbour is empty. With ink in the third,
            // fourth, seventh and eighth rows this counts two bars and four rows. A wave counts as
            // one bar with more rows, since its ink moves up and down.
            bars += rowInk[size_t(y)] && !rowInk[size_t(y - 1)];
        }
        EXPECT_EQ(bars, k.shape.bars);
        EXPECT_GE(rows, k.shape.minRows);
        EXPECT_LE(rows, k.shape.maxRows);
        // The share of inked columns tells the patterns apart: solid bars and waves ink nearly all
        // of them, dots about half, and the dashed styles lie in between.
        const double share = double(inkedColumns) / (x2 - x1);
        EXPECT_GE(share, k.shape.minInk);
        EXPECT_LE(share, k.shape.maxInk);
    }
}

// A note reference shows its mark text in its cell, "?" without one; a mark
// of several symbols shares the cell out.
TEST_F(PaintLineTest, NoteReferenceShowsItsMarkInItsCell)
{
    NEED_FONT();
    EnsureDefaultSection(*doc);
    TSection* section = doc->Sections.At(0);
    static std::u16string text;
    LineServices.NoteRefText = [](TPar&, int32_t) { return text; };
    struct Case {
        std::u16string mark;
        int32_t format;
    } cases[] = {{u"7", 0}, {u"", 0}, {u"***", 9}, {u"123", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.mark.begin(), k.mark.end()));
        // The text is set before the paragraph is laid out, since the cell is measured with the
        // same mark that is painted into it. The empty string is the case that has to show "?".
        text = k.mark;
        section->Footnotes.NumberFormat = k.format;
        TPar* p = Laid({C{cpFont, serif}, C{cpSize, 48}, u"ab", C{icSpecial, scNoteRef}, u" cd", Mark});
        TPixelCanvas c(400, 100);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        const int32_t x1 = 10 + X(p, 0, 2), x2 = 10 + X(p, 0, 3);
        ASSERT_GT(x2, x1);
        EXPECT_GE(c.InkRows(x1, x2).first, 0);
        // Nothing spills into the space after the mark.
        EXPECT_EQ(c.InkRows(x2 + 1, 10 + X(p, 0, 4) - 1).first, -1);
    }
    // TearDown of this class puts back the paint options and paint hooks but not LineServices, so
    // the hook gets its default again here.
    LineServices.NoteRefText = TLineServices{}.NoteRefText;
}

// Without a line service the painted mark is the one the reference field
// holds, as lines are measured with, not a stand-in.
TEST_F(PaintLineTest, NoteReferenceMarkComesFromTheDocumentWithoutALineService)
{
    NEED_FONT();
    EnsureDefaultSection(*doc);
    std::unique_ptr<TField> ref(NewFieldOfKind(mkNoteRef));
    ref->MarkText = u"7";
    static std::u16string text;
    auto paint = [&](bool service) {
        // Each call begins and ends with the default hook, so the order of the calls does not
        // matter and no hook stays behind.
        LineServices.NoteRefText = TLineServices{}.NoteRefText;
        if (service)
            LineServices.NoteRefText = [](TPar&, int32_t) { return text; };
        TPar* p = Laid({C{cpFont, serif}, C{cpSize, 48}, u"ab", C{icMarkStart, ref->Handle},
                        C{icSpecial, scNoteRef}, C{icMarkEnd, ref->Handle}, u" cd", Mark});
        TPixelCanvas c(400, 100);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                pixels.push_back(c.At(x, y));
        LineServices.NoteRefText = TLineServices{}.NoteRefText;
        return pixels;
    };
    const std::vector<COLORREF> fromDocument = paint(false);
    text = u"7";
    // A hook that returns the field's own "7" must give the same image, pixel for pixel. The last
    // check is the counterpart: with an empty mark the image has to differ, so the first result
    // cannot have been the "?" shown for a missing mark.
    EXPECT_EQ(fromDocument, paint(true));
    text = u"";
    EXPECT_NE(fromDocument, paint(true));
}

#include "document/Pictures.h"
#include "document/Shapes.h"
#include "foundation/PNG.h"
#include "layout/ShapeLayout.h"
#include "platform/Streams.h"

// An inline picture stands on the baseline at its character's x, at its
// scale, raised with its text's vertical offset.
TEST_F(PaintLineTest, InlinePictureStandsOnTheBaseline)
{
    NEED_FONT();
    // The picture is made in memory and encoded as PNG, so the test needs no file. It is plain
    // red, a colour nothing else in the line uses, and its edges can be found by colour.
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            png.SetPixel(x, y, 0x0000FF);
    TMemoryStream bytes;
    png.SaveToStream(&bytes);
    TShape* s = CreatePictureShape(*doc, gkPng, static_cast<const uint8_t*>(bytes.Memory()), bytes.Size());
    ASSERT_NE(s, nullptr);
    s->Props->WrapMode = wmInline;
    InstallShapeLayoutServices();
    for (const int32_t raise : {0, 6}) {
        SCOPED_TRACE(raise);
        TPar* p = Laid({C{cpFont, serif}, C{cpSize, 24}, u"ab", C{cpVertOffset, raise}, C{icObject, s->Handle},
                        C{cpVertOffset, 0}, u"cd", Mark});
        TPixelCanvas c(300, 120);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        const auto rows = c.InkRows(0, c.w, 0x0000FF);
        ASSERT_GE(rows.first, 0);
        EXPECT_EQ(rows.second - rows.first + 1, TwipsToPixelsY(*doc, s->Props->NaturalHeight));
        // The row after the picture's last one is its lower edge, which must meet the baseline. A
        // raise of 6 points is 120 twips, or 8 pixels at 96 DPI, and moves it up by that much; one
        // pixel is allowed for rounding.
        EXPECT_NEAR(rows.second + 1, 10 + BaselineOffset(L(p, 0)) - TwipsToPixelsY(*doc, raise * 20), 1);
        int left = -1;
        for (int x = 0; x < c.w && left < 0; ++x)
            if (c.At(x, rows.first) == 0x0000FF)
                left = x;
        EXPECT_EQ(left, 10 + X(p, 0, 2));
    }
}

#include "layout/PaintLineInternal.h"

// A line starts the paragraph's text at its start or when only page and
// column breaks come before it; a line after a line break, or after text
// and a page break, does not (its list label would show twice); a line
// that is a lone page or column break does not either.
TEST_F(PaintLineTest, ALineStartsTheParagraphTextOnlyAfterBreaksAlone)
{
    // No font is needed, as nothing is painted: only the way the breaks divide the paragraph
    // matters. A break ends its own line, so two column breaks and a text make three lines, of
    // which the last starts the text.
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<bool> starts;  // per line
    } cases[] = {
        {"line break", {u"ab", C{icSpecial, scLineBreak}, u"cd", Mark}, {true, false}},
        {"text then page break", {u"ab", C{icSpecial, scPageBreak}, u"cd", Mark}, {true, false}},
        {"leading page break", {C{icSpecial, scPageBreak}, u"cd", Mark}, {false, true}},
        {"leading column breaks",
         {C{icSpecial, scColumnBreak}, C{icSpecial, scColumnBreak}, u"cd", Mark},
         {false, false, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TPar* p = AddPar(k.items);
        p->Format = DefaultParFormat;
        ResetLines(*p, true, 8640);
        ASSERT_EQ(LineCount(*p), int(k.starts.size()));
        for (int i = 0; i < LineCount(*p); ++i)
            EXPECT_EQ(StartsParagraphText(L(p, i)), k.starts[size_t(i)]) << "line " << i;
    }
}

// A strike-through in small capitals stands at one height above the
// baseline, as thick, whatever the case of the run's last letter.
TEST_F(PaintLineTest, SmallCapitalsStrikeThroughAtOneHeight)
{
    NEED_FONT();
    auto strikeRows = [&](const char16_t* text) {
        TPar* p = Laid({C{cpFont, serif}, C{cpSize, 80}, C{cpSmallCaps, 1}, C{cpStrike, 1}, text, C{cpStrike, 0}, Mark});
        TPixelCanvas c(300, 120);
        PaintLine(L(p, 0), c.dc, 10, pmAll, 10);
        // Rows inked across the whole run, gaps between letters included.
        std::vector<int> rows;
        for (int y = 0; y < c.h; ++y) {
            bool full = true;
            for (int x = 10 + X(p, 0, 0); x < 10 + X(p, 0, 2) && full; ++x)
                full = c.Ink(x, y);
            // Rows are stored relative to the baseline, so lines with different ascents can be
            // compared. Because the whole list is compared, equal lists mean the same height and
            // the same thickness at once.
            if (full)
                rows.push_back(y - 10 - BaselineOffset(L(p, 0)));
        }
        return rows;
    };
    const std::vector<int> capitals = strikeRows(u"AB");
    ASSERT_FALSE(capitals.empty());
    EXPECT_EQ(strikeRows(u"ab"), capitals);
    EXPECT_EQ(strikeRows(u"aB"), capitals);
}

#include "document/Lists.h"
#include "document/Numbering.h"
#include "layout/ListLabels.h"

// While the selection takes whole list labels, a selection from the
// paragraph's start shows over the label area (from the label's start to the
// text) and the line's own selection is left to it.
TEST_F(PaintLineTest, ASelectionOfWholeLabelsShowsOverTheLabel)
{
    NEED_FONT();
    // These services are global and not among those TearDown puts back, so the test keeps a copy
    // and restores it at its end.
    const TNumberingServices savedNumbering = NumberingServices;
    InstallListLabelServices();
    TAutoList* list = NewAutoList();
    doc->Lists->Add(list);
    list->Levels[0].LevelText = std::u16string(1, char16_t(0)) + u".";
    TPar* p = AddPar({C{cpFont, serif}, u"aaaa bbbb", Mark});
    p->Format = DefaultParFormat;
    SetParAttr(p->Format, ppList, list->Handle);
    SetParAttr(p->Format, ppListLevel, 0);
    // The first line starts 360 twips, or 24 pixels at 96 DPI, left of the other lines' indent of
    // 720, which gives the label its room before the text.
    SetParAttr(p->Format, ppLeftIndent, 720);
    SetParAttr(p->Format, ppFirstIndent, -360);
    // The list is numbered before the lines are built, because the label has to be known when the
    // first line is laid out. The label is a line of its own in LabelPar, and its width is read
    // from there further down.
    RenumberLists(*doc, true);
    ResetLines(*p, true, 8640);
    TLine& l = L(p, 0);
    ASSERT_TRUE(HasListLabel(l));
    TLine& label = *p->LabelPar->Lines->Obj<TLine>(0);
    const int32_t pi = p->GetIndex();
    doc->Selections[0]->SetSingleRange(pi, 0, pi, 4);
    static bool whole;
    LinePaintServices.SelectsListLabels = [](TDoc&) { return whole; };
    // Each call paints into a new empty region and deletes it after reading its box. Otherwise the
    // second result would still contain the cells of the first, and TearDown finds no region left
    // to delete.
    auto selected = [&] {
        ViewPaintRegions.Selection = CreateRectRgn(0, 0, 0, 0);
        TPixelCanvas c(400, 80);
        PaintLine(l, c.dc, 50, pmBackgrounds, 10);
        RECT box{};
        GetRgnBox(ViewPaintRegions.Selection, &box);
        DeleteObject(ViewPaintRegions.Selection);
        ViewPaintRegions.Selection = nullptr;
        return box;
    };
    whole = false;
    RECT r = selected();
    EXPECT_EQ(r.left, 50 + X(p, 0, 0)) << "the text alone";
    EXPECT_EQ(r.right, 50 + X(p, 0, 4));
    whole = true;
    r = selected();
    // The label ends where the text begins, so its start is the text's left edge less the width of
    // the label line.
    const int32_t labelStart =
        50 + X(p, 0, 0) - ScaleByZoom(*doc, GetCharX(label, label.Count) - GetCharX(label, 0));
    ASSERT_LT(labelStart, 50 + X(p, 0, 0));
    EXPECT_EQ(r.left, labelStart);
    // Characters 0 to 4 are still selected, yet the region ends at the start of the text: the line
    // has left its own cells out.
    EXPECT_EQ(r.right, 50 + X(p, 0, 0));
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, 10 + GetPixelHeight(l));
    NumberingServices = savedNumbering;
}

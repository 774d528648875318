#include <gtest/gtest.h>

#include <vector>

#include "layout/PaintView.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "tests/platform/GuiFixture.h"

namespace {

uint32_t Px(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST(PaintView, SelectionBlendTurnsBlackTextLightUnderADarkColourAndDarkensLightPixelsLeast)
{
    std::vector<uint32_t> bits(4 * 2, Px(255, 255, 255));
    bits[1] = Px(0, 0, 0);
    // Dark colour: each channel becomes min(255, colour + (255 - pixel)).
    BlendHighlight(bits.data(), 4, RECT{0, 0, 4, 1}, RGB(0, 0, 128), hpSolid, 0, 0);
    EXPECT_EQ(bits[0] & 0xFFFFFF, Px(0, 0, 128));   // white shows the colour
    EXPECT_EQ(bits[1] & 0xFFFFFF, Px(255, 255, 255)); // black text turns white
    EXPECT_EQ(bits[4] & 0xFFFFFF, Px(255, 255, 255)); // outside the rectangle
    // Light colour: max(0, colour - (255 - pixel) * 2 / 3).
    std::vector<uint32_t> light{Px(255, 255, 255), Px(0, 0, 0), Px(105, 105, 105)};
    BlendHighlight(light.data(), 3, RECT{0, 0, 3, 1}, RGB(200, 220, 240), hpSolid, 0, 0);
    EXPECT_EQ(light[0] & 0xFFFFFF, Px(200, 220, 240));
    EXPECT_EQ(light[1] & 0xFFFFFF, Px(30, 50, 70));
    EXPECT_EQ(light[2] & 0xFFFFFF, Px(100, 120, 140));
}

TEST(PaintView, LayerPatternsAreAnchoredToTheViewOrigin)
{
    std::vector<uint32_t> bits(12, Px(255, 255, 255));
    BlendHighlight(bits.data(), 12, RECT{0, 0, 12, 1}, RGB(0, 0, 0), hpStripes, 0, 0);
    std::vector<int> on;
    for (int x = 0; x < 12; ++x)
        on.push_back((bits[size_t(x)] & 0xFFFFFF) == 0);
    EXPECT_EQ(on, (std::vector<int>{1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}));
    std::vector<uint32_t> check(6, Px(255, 255, 255));
    BlendHighlight(check.data(), 6, RECT{0, 0, 6, 1}, RGB(0, 0, 0), hpChecker, 1, 0);
    on.clear();
    for (int x = 0; x < 6; ++x)
        on.push_back((check[size_t(x)] & 0xFFFFFF) == 0);
    EXPECT_EQ(on, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(HighlightPassColor(RGB(0, 90, 255), 0), RGB(0, 90, 255));
    EXPECT_EQ(HighlightPassColor(RGB(0, 90, 255), 2), RGB(208, 208, 255));
}

TEST(PaintView, SharedCellBorderShowsOnlyTheHigherRankedOne)
{
    zrv::platform::EnsureApplication();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 60, 60);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, 60, 60};
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(dc, &all, white);
    DeleteObject(white);
    TBorder red{45, bsSingle, 0x0000FF, 0, 0, 0, 0};   // 3 pixels
    TBorder black{15, bsSingle, 0x000000, 0, 0, 0, 0}; // 1 pixel
    TBorderLines lines;
    // The left cell's right border and the right cell's left border on x = 30,
    // the black one longer at both ends.
    lines.Add(true, 30, 10, 40, red);
    lines.Add(true, 30, 5, 50, black);
    ASSERT_EQ(lines.Lines(true).size(), 1u);
    EXPECT_EQ(lines.Lines(true)[0].second.size(), 3u);
    lines.Draw(dc, 0, [](const TBorder& b) { return b.Width / 15; });
    int black1 = 0;
    for (int y = 10; y < 40; ++y) {
        for (int x = 29; x < 32; ++x)
            EXPECT_EQ(GetPixel(dc, x, y) & 0xFFFFFF, COLORREF(0x0000FF)) << x << "," << y;
        for (int x = 0; x < 60; ++x)
            black1 += (GetPixel(dc, x, y) & 0xFFFFFF) == 0;
    }
    EXPECT_EQ(black1, 0);
    EXPECT_EQ(GetPixel(dc, 30, 6) & 0xFFFFFF, COLORREF(0)); // beyond the red stretch the black one shows
    EXPECT_EQ(GetPixel(dc, 30, 45) & 0xFFFFFF, COLORREF(0));
    // Added in the other order the result is the same.
    TBorderLines other;
    other.Add(true, 30, 5, 50, black);
    other.Add(true, 30, 10, 40, red);
    ASSERT_EQ(other.Lines(true)[0].second.size(), 3u);
    EXPECT_EQ(other.Lines(true)[0].second[1].Border.Color, int32_t(0x0000FF));
    EXPECT_EQ(other.Lines(true)[0].second[1].From, 10);
    // The buffer is kept across paints: emptied, it keeps its room (at
    // least 256 KB of 48-byte pieces, 8 a cell) and ranks the same again.
    other.Reserve(10);
    const size_t room = other.Capacity();
    EXPECT_GE(room, size_t(256 * 1024 / 48));
    for (int line = 40; line > 0; line -= 10) // lines come in any order
        other.Add(false, line, 0, 20, black);
    other.Clear();
    EXPECT_EQ(other.Capacity(), room);
    other.Add(true, 30, 10, 40, red);
    other.Add(true, 30, 5, 50, black);
    other.Add(true, 10, 0, 5, black);
    const auto again = other.Lines(true);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].first, 10);
    ASSERT_EQ(again[1].second.size(), 3u);
    EXPECT_EQ(again[1].second[1].Border.Color, int32_t(0x0000FF));
    other.Reserve(100000);
    EXPECT_GE(other.Capacity(), size_t(800000));
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(PaintView, HeaderAndFooterLabels)
{
    THeaderFooterLabelInput in;
    EXPECT_EQ(HeaderFooterLabel(in), u"Header");
    in.SectionCount = 2;
    EXPECT_EQ(HeaderFooterLabel(in), u"Section 1 Header");
    in.Footer = true;
    in.SectionNumber = 12;
    EXPECT_EQ(HeaderFooterLabel(in), u"Section 12 Footer");
    in.SectionCount = 1;
    in.OddEvenPages = true;
    in.PageIndex = 1;
    EXPECT_EQ(HeaderFooterLabel(in), u"Even Page Footer");
    in.PageIndex = 2;
    EXPECT_EQ(HeaderFooterLabel(in), u"Odd Page Footer");
    in.DifferentFirstPage = true;
    in.FirstPageOfSection = true;
    EXPECT_EQ(HeaderFooterLabel(in), u"First Page Footer");
    const int32_t own[6] = {0, 11, 0, 12, 0, 0};
    EXPECT_FALSE(ShowsSameAsPrevious(own, 12));
    EXPECT_TRUE(ShowsSameAsPrevious(own, 7)); // the previous section's footer
    EXPECT_EQ(std::u16string(SameAsPreviousText), u"Same as Previous");
}

}

// ---- pages -----------------------------------------------------------------------------------------

#include "document/Pictures.h"
#include "document/Shapes.h"
#include "foundation/PNG.h"
#include "layout/Pages.h"
#include "layout/PaintBox.h"
#include "layout/ShapeLayout.h"
#include "tests/layout/PaginateSupport.h"

int32_t StartRealFonts(const char16_t* face);
void StopRealFonts();

namespace {

class PagePaintTest : public layouttest::PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        SetLayoutMeasurer(nullptr);
        serif = StartRealFonts(u"Liberation Serif");
        InstallShapeLayoutServices();
        // No margin borders or gridlines: the tests that show them turn them on.
        savedBoxOptions = BoxPaintOptions;
        BoxPaintOptions.PageMarginBorders = false;
        BoxPaintOptions.Gridlines = false;
    }
    void TearDown() override
    {
        BoxPaintOptions = savedBoxOptions;
        ClearPages(*doc);
        StopRealFonts();
        PaginateFixture::TearDown();
    }
    TBoxPaintOptions savedBoxOptions;
    // n one-line paragraphs of text in the serif face.
    void TextPars(int n, const char16_t* text)
    {
        for (int i = 0; i < n; ++i) {
            TPar* p = NewParagraph(doc);
            p->Format = DefaultParFormat;
            p->AppendCode(cpFont, serif);
            p->AppendText(text);
            p->AppendCode(icSpecial, scParMark);
            doc->Paragraphs->Add(p);
        }
        doc->StorySize[stMain] = doc->Paragraphs->Count();
        doc->SetFlag(dfSectionRangesStale, true);
    }
    // A 96 x 96 picture of one colour floating from paragraph par, which
    // becomes "The anchor paragraph.".
    TShape* AnchoredPicture(int par, int32_t wrapMode, RECT stored, COLORREF color)
    {
        TPNGImage png;
        png.SetPixelFormat(pf24bit);
        png.SetSize(96, 96);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                png.SetPixel(x, y, color);
        TMemoryStream bytes;
        png.SaveToStream(&bytes);
        TShape* s = CreatePictureShape(*doc, gkPng, static_cast<const uint8_t*>(bytes.Memory()), bytes.Size());
        s->Props->WrapMode = wrapMode;
        s->Props->Stored = stored;
        TField* anchor = NewFieldOfKind(mkShapeAnchor);
        anchor->Shape = s->Handle;
        doc->Markers->Add(anchor);
        TPar* a = doc->Par(par);
        a->Content.Clear();
        a->AppendCode(icMarkStart, anchor->Handle);
        a->AppendCode(icObject, s->Handle);
        a->AppendCode(icMarkEnd, anchor->Handle);
        a->AppendCode(cpFont, serif);
        a->AppendText(u"The anchor paragraph.");
        a->AppendCode(icSpecial, scParMark);
        a->ContentChanged();
        a->Normalize();
        return s;
    }
    // Pages arranged for a window of w x h pixels.
    void Arrange(int w, int h)
    {
        TDocView& v = ViewOf(*doc);
        v.ClientSize = TIntPoint{w, h};
        doc->SetFlag(dfHasWindow, true);
        ArrangePages(*doc);
        doc->SetFlag(dfHasWindow, false);
    }
    int32_t serif = 0;
};

TEST_F(PagePaintTest, APageShowsItsTextInsideTheMarginsAndItsFloatingPicture)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(5, u"Painted text stands inside the page margins, line after line after line.");
    // A red 96 x 96 picture floating in front of the text, 1 inch right of the column.
    TShape* s = AnchoredPicture(2, wmNone, RECT{1440, 0, 2880, 1440}, 0x0000FF);
    doc->StorySize[stMain] = doc->Paragraphs->Count();
    doc->SetFlag(dfSectionRangesStale, true);
    SetZoom(*doc, 100);
    Run();
    ASSERT_EQ(Pages(), 1);
    HBITMAP bmp = RenderPage(*doc, 0);
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    // Letter at 96 DPI with 1-inch margins: text only between 96 and 720 across.
    int inkInside = 0, inkOutside = 0, red = 0;
    for (int y = 0; y < 1056; y += 1)
        for (int x = 0; x < 816; x += 1) {
            const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
            if (c == 0x0000FF) {
                ++red;
                continue;
            }
            if (c == 0xFFFFFF)
                continue;
            if (x >= 96 && x < 720 && y >= 96 && y < 960)
                ++inkInside;
            else
                ++inkOutside;
        }
    EXPECT_GT(inkInside, 500);
    EXPECT_EQ(inkOutside, 0);
    // The picture: 96 x 96 pixels from 1 inch right of the column's left edge.
    EXPECT_NEAR(red, 96 * 96, 2 * 96);
    EXPECT_EQ(GetPixel(dc, 96 + 96 + 48, s->Rect.top / 15 + 48) & 0xFFFFFF, COLORREF(0x0000FF));
    const std::string grab = zrv::test::GrabPath("page-with-picture");
    zrv::platform::SaveBitmapPng(bmp, grab);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
}

}

#include "document/Fragment.h"
#include "foundation/Colors.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Pages.h"
#include "layout/PaintDocView.h"

namespace {

// The highlight-layer slots as they start: only the selection shows.
void ResetHighlightLayers()
{
    const TViewPaintServices fresh;
    ViewPaintServices.HighlightLayerShows = fresh.HighlightLayerShows;
    ViewPaintServices.SwapHighlightFragments = fresh.SwapHighlightFragments;
    ViewPaintServices.TemporaryShowState = fresh.TemporaryShowState;
}

TEST_F(PagePaintTest, TheViewPaintsTheVisiblePagesAndBlendsTheSelection)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(120, u"A line of text on one of the pages.");
    SetZoom(*doc, 100);
    Run();
    ASSERT_GE(Pages(), 3);
    Arrange(900, 600);
    TDocView& v = ViewOf(*doc);
    TPage* second = PageAt(*doc, 1);
    v.ScrollOrigin = TIntPoint{0, second->PixelBounds.Top + 50};
    EXPECT_EQ(GetFirstVisiblePage(*doc), 1);
    EXPECT_EQ(GetLastVisiblePage(*doc), 1);
    EXPECT_EQ(GetMostVisiblePage(*doc), 1);
    EXPECT_EQ(GetPageRect(*doc, 1).Top, second->PixelBounds.Top);
    v.ScrollOrigin.Y = second->PixelBounds.Bottom - 100;
    EXPECT_EQ(GetLastVisiblePage(*doc), 2);
    v.ScrollOrigin.Y = second->PixelBounds.Top - 20;
    // Select the first paragraph of the second page.
    TLine* firstLine = second->GetFirstLine(AreaBit(arBody));
    ASSERT_NE(firstLine, nullptr);
    const int32_t pi = firstLine->Paragraph->GetIndex();
    doc->Selections[0]->SetSingleRange(pi, 0, pi, 5);
    GrowServiceBitmap(900, 600);
    PaintView(*doc);
    HDC dc = ServiceBitmap->MemoryDC;
    // The gap above the page shows the desk, the page is white with text.
    const int32_t pageLeft = second->PixelBounds.Left;
    EXPECT_NE(GetPixel(dc, pageLeft + 300, 15) & 0xFFFFFF, COLORREF(0xFFFFFF)); // the 10-pixel gap
    int ink = 0, selected = 0;
    const COLORREF sel = ColorManager ? ColorManager->Color(dcSelection) : COLORREF(0xD77800);
    for (int y = 20; y < 600; ++y)
        for (int x = pageLeft; x < pageLeft + 816 && x < 900; ++x) {
            const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
            ink += c != 0xFFFFFF && c != sel;
            selected += c == sel;
        }
    EXPECT_GT(ink, 1000);
    EXPECT_GT(selected, 50); // the white around the selected letters takes the selection colour
}

}

// ---- page overlays, layers, partial repaints ---------------------------------------------------------

#include <functional>

#include "document/Selection.h"
#include "layout/PaintLine.h"

namespace {

// Counts pixels of a rendered page (or any DC) matching a test.
int CountPixels(HDC dc, const RECT& r, const std::function<bool(COLORREF)>& test)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += test(GetPixel(dc, x, y) & 0xFFFFFF);
    return n;
}
bool Ink(COLORREF c) { return c != 0xFFFFFF; }

struct TRendered {
    HBITMAP Bitmap = nullptr;
    HDC DC = nullptr;
    HGDIOBJ Old = nullptr;
    TRendered(TDoc& doc, int page)
    {
        Bitmap = RenderPage(doc, page);
        DC = CreateCompatibleDC(nullptr);
        Old = SelectObject(DC, Bitmap);
    }
    ~TRendered()
    {
        SelectObject(DC, Old);
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
};

class PageOverlayTest : public PagePaintTest {
protected:
    void TearDown() override
    {
        ResetHighlightLayers();
        if (doc->View) {
            ViewOf(*doc).EditedHeaderFooter = nullptr;
            ViewOf(*doc).EditedPage = -1;
        }
        delete marker;
        PagePaintTest::TearDown();
    }
    // A one-paragraph header story in the serif face on every page.
    void AddHeader(const char16_t* text)
    {
        TPar* h = NewParagraph(doc);
        h->Format = DefaultParFormat;
        h->AppendCode(cpFont, serif);
        h->AppendText(text);
        h->AppendCode(icSpecial, scParMark);
        const int32_t at = doc->Paragraphs->Count();
        doc->Paragraphs->Add(h);
        doc->StorySize[stHeaders] = 1;
        marker = NewFieldOfKind(mkHeaderFooter);
        SetDocRange(at, 0, at, h->Length, marker->Range);
        UpdateSectionRanges(*doc);
        doc->Sections.At(0)->HeadersFooters[hfHeader] = marker->Handle;
    }
    // Two pages or more of body text under a running header, laid out at 100 %.
    void PagesUnderHeader()
    {
        TextPars(90, u"Body text of the page.");
        AddHeader(u"Running header");
        SetZoom(*doc, 100);
        Run();
    }
    TField* marker = nullptr;
};

// On a laid-out page every line's text stands in the line's rectangle (a
// descender may reach one row further, the rows rounding down): paragraphs
// of several sizes, wrapped over several lines, with space before and after.
TEST_F(PagePaintTest, PageInkStandsInsideItsLineRectanglesAndEveryLineHasSome)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    struct TParCase {
        int32_t Size;
        int32_t SpaceBefore, SpaceAfter;
        const char16_t* Text;
    };
    const TParCase pars[] = {
        {24, 0, 0, u"Painted text keeps to its lines, line after line, as the layout placed every one of them, "
                   u"word after word until the paragraph ends; and then it goes on a little longer, so that "
                   u"there is a third line and perhaps a fourth one before the paragraph mark."},
        {40, 240, 120, u"Jumpy quirky gq descenders and Capitals wrap here too, over lines."},
        {18, 0, 360, u"Small print: a long paragraph of small print that runs over more than one line of the page, "
                     u"and more, and more again, until it has filled two lines and a bit of a third."},
        {56, 120, 0, u"Big Ag"},
    };
    for (const TParCase& c : pars) {
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        SetParAttr(p->Format, ppSpaceBefore, c.SpaceBefore);
        SetParAttr(p->Format, ppSpaceAfter, c.SpaceAfter);
        p->AppendCode(cpFont, serif);
        p->AppendCode(cpSize, c.Size);
        p->AppendText(c.Text);
        p->AppendCode(icSpecial, scParMark);
        p->Normalize();
        doc->Paragraphs->Add(p);
    }
    doc->StorySize[stMain] = doc->Paragraphs->Count();
    doc->SetFlag(dfSectionRangesStale, true);
    SetZoom(*doc, 100);
    Run();
    ASSERT_EQ(Pages(), 1);
    TRendered page(*doc, 0);
    std::vector<RECT> lines;
    for (int i = 0; i < doc->Paragraphs->Count(); ++i) {
        TPar* p = doc->Par(i);
        for (int k = 0; k < p->Lines->Count(); ++k) {
            TLine& l = *p->Lines->Obj<TLine>(k);
            ASSERT_NE(l.Box, nullptr);
            const TIntPoint o = l.Box->LocalToPage(TIntPoint{0, 0});
            const int32_t x = o.X + l.Box->PixelMargins.Left;
            const int32_t top = o.Y + l.Box->PixelMargins.Top + TwipsToPixelsY(*doc, l.Top);
            lines.push_back(RECT{x + ScaleByZoom(*doc, GetCharX(l, 0)), top,
                                 x + ScaleByZoom(*doc, GetCharX(l, l.Count)), top + GetPixelHeight(l) + 1});
        }
    }
    ASSERT_GE(lines.size(), 8u) << "the long paragraphs wrap";
    std::vector<int> inkPerLine(lines.size(), 0);
    int outside = 0;
    for (int y = 0; y < 1056; ++y)
        for (int x = 0; x < 816; ++x) {
            if ((GetPixel(page.DC, x, y) & 0xFFFFFF) == 0xFFFFFF)
                continue;
            bool in = false;
            for (size_t i = 0; i < lines.size(); ++i)
                if (x >= lines[i].left && x < lines[i].right && y >= lines[i].top && y < lines[i].bottom) {
                    ++inkPerLine[i];
                    in = true;
                    break;
                }
            outside += !in;
        }
    EXPECT_EQ(outside, 0);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_GT(inkPerLine[i], 30) << "line " << i;
}

TEST_F(PageOverlayTest, HeaderContentShowsOnEveryPageAndLabelsWhileEditing)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    PagesUnderHeader();
    ASSERT_GE(Pages(), 2);
    for (int i = 0; i < 2; ++i) {
        TPage* page = PageAt(*doc, i);
        ASSERT_NE(page->HeaderBox, nullptr);
        const TIntRect& hb = page->HeaderBox->PixelBounds;
        TRendered r(*doc, i);
        EXPECT_GT(CountPixels(r.DC, RECT{hb.Left, hb.Top, hb.Right, hb.Bottom}, Ink), 100) << "page " << i;
        EXPECT_EQ(page->HeaderBox->Count(), 0) << "the content is not kept per page";
    }
    // Editing the header on page 1: page 2 shows the "Header" label above
    // its header area and no "Same as Previous".
    TDocView& v = ViewOf(*doc);
    v.EditedHeaderFooter = marker;
    v.EditedPage = 0;
    TPage* page = PageAt(*doc, 1);
    const TIntRect hb = page->HeaderBox->PixelBounds;
    const int32_t w = page->PixelBounds.Right - page->PixelBounds.Left;
    const RECT left{0, hb.Top - 16, 120, hb.Top - 1};
    const RECT right{w - 160, hb.Top - 16, w, hb.Top - 1};
    {
        TRendered r(*doc, 1);
        EXPECT_GT(CountPixels(r.DC, left, Ink), 20);
        EXPECT_EQ(CountPixels(r.DC, right, Ink), 0);
        EXPECT_GT(CountPixels(r.DC, RECT{hb.Left, hb.Top, hb.Right, hb.Bottom}, Ink), 100);
    }
    // A page whose header story is not its section's own says "Same as Previous".
    doc->Sections.At(0)->HeadersFooters[hfHeader] = 0;
    {
        TRendered r(*doc, 1);
        EXPECT_GT(CountPixels(r.DC, right, Ink), 20);
    }
    // Without header editing no label shows.
    v.EditedHeaderFooter = nullptr;
    TRendered r(*doc, 1);
    EXPECT_EQ(CountPixels(r.DC, left, Ink), 0);
}

// The edited header, laid out again to paint another page, leaves the page
// where it is edited its lines and its shapes' places; every page keeps its
// own list of shapes.
TEST_F(PageOverlayTest, PaintingAnotherPageKeepsTheEditedHeaderAndItsShapesInPlace)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(90, u"Body text of the page.");
    AddHeader(u"Running header");
    const int32_t hp = doc->Paragraphs->Count() - 1;
    TShape* s = AnchoredPicture(hp, wmNone, RECT{2880, 0, 4320, 1440}, 0x0000FF);
    SetDocRange(hp, 0, hp, doc->Par(hp)->Length, marker->Range);
    doc->SetFlag(dfFieldIndexStale, true);
    SetZoom(*doc, 100);
    Run();
    ASSERT_GE(Pages(), 2);
    // The story is edited on the page where the flow placed its shape last;
    // page 0 is painted meanwhile.
    TPage* edited = s->Page;
    ASSERT_NE(edited, nullptr);
    TPage* other = PageAt(*doc, 0);
    ASSERT_NE(edited, other);
    TDocView& v = ViewOf(*doc);
    v.EditedHeaderFooter = marker;
    v.EditedPage = edited->PageIndex;
    const RECT placed = s->Rect;
    TPar& h = *doc->Par(hp);
    ASSERT_GT(LineCount(h), 0);
    TLine* line = h.Lines->Obj<TLine>(0);
    TBox* lineBox = line->Box;
    const int32_t lineTop = line->Top;
    const int shapesEdited = edited->Shapes->Count(), shapesOther = other->Shapes->Count();
    for (int k = 0; k < 3; ++k) {
        TRendered r(*doc, 0);
        EXPECT_GT(CountPixels(r.DC, RECT{0, 0, 816, 1056}, [](COLORREF c) { return c == 0x0000FF; }), 96 * 80)
            << "the picture shows on the other page";
    }
    EXPECT_EQ(s->Page, edited);
    EXPECT_EQ(s->Rect.left, placed.left);
    EXPECT_EQ(s->Rect.top, placed.top);
    ASSERT_GT(LineCount(h), 0);
    EXPECT_EQ(h.Lines->Obj<TLine>(0), line);
    EXPECT_EQ(line->Box, lineBox);
    EXPECT_EQ(line->Top, lineTop);
    EXPECT_EQ(edited->Shapes->Count(), shapesEdited);
    EXPECT_EQ(other->Shapes->Count(), shapesOther) << "painting adds no shapes to the page";
    EXPECT_FALSE(doc->Flag(dfFieldIndexStale));
    EXPECT_EQ(GetFieldRange(*doc, *marker).Start.Par, hp);
}

// The story not being edited shows dimmed: the headers while the body is
// edited, the body while a header is.
TEST_F(PageOverlayTest, TheStoryNotBeingEditedShowsDimmed)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    PagesUnderHeader();
    ASSERT_GE(Pages(), 2);
    TPage* page = PageAt(*doc, 0);
    ASSERT_NE(page->HeaderBox, nullptr);
    const TIntRect hb = page->HeaderBox->PixelBounds;
    const RECT header{hb.Left, hb.Top, hb.Right, hb.Bottom};
    const RECT body{96, hb.Bottom + 4, 720, 300};
    auto black = [](COLORREF c) { return GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64; };
    {
        TRendered r(*doc, 0);
        EXPECT_EQ(CountPixels(r.DC, header, black), 0) << "the header is dimmed";
        EXPECT_GT(CountPixels(r.DC, header, Ink), 50);
        EXPECT_GT(CountPixels(r.DC, body, black), 50);
    }
    TDocView& v = ViewOf(*doc);
    v.EditedHeaderFooter = marker; // edited on page 2, shown on page 1 too
    v.EditedPage = 1;
    {
        TRendered r(*doc, 0);
        EXPECT_GT(CountPixels(r.DC, header, black), 50);
        EXPECT_EQ(CountPixels(r.DC, body, black), 0) << "the body is dimmed";
    }
    const TLinePaintOptions saved = LinePaintOptions;
    LinePaintOptions.DimInactiveStory = false;
    {
        TRendered r(*doc, 0);
        EXPECT_GT(CountPixels(r.DC, body, black), 50) << "the option is off";
    }
    LinePaintOptions = saved;
}

TEST_F(PageOverlayTest, MarginsAreShadedWithDarkerCornersAndBordersDashed)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(3, u"Short.");
    SetZoom(*doc, 100);
    Run();
    BoxPaintOptions.PageMarginColor = RGB(200, 220, 240);
    {
        TRendered r(*doc, 0);
        EXPECT_EQ(GetPixel(r.DC, 400, 40) & 0xFFFFFF, COLORREF(RGB(200, 220, 240)));   // top strip
        EXPECT_EQ(GetPixel(r.DC, 40, 500) & 0xFFFFFF, COLORREF(RGB(200, 220, 240)));   // left strip
        EXPECT_EQ(GetPixel(r.DC, 20, 20) & 0xFFFFFF, COLORREF(RGB(196, 216, 236)));    // corner
        EXPECT_EQ(GetPixel(r.DC, 790, 1040) & 0xFFFFFF, COLORREF(RGB(196, 216, 236))); // corner
        EXPECT_EQ(GetPixel(r.DC, 600, 500) & 0xFFFFFF, COLORREF(0xFFFFFF));            // text area
    }
    BoxPaintOptions.PageMarginColor = 0xFFFFFFFF;
    BoxPaintOptions.PageMarginBorders = true;
    TRendered r(*doc, 0);
    // Letter, 1-inch margins at 96 DPI: dashed lines just outside the text area.
    const int onLeft = CountPixels(r.DC, RECT{95, 0, 96, 1056}, Ink);
    EXPECT_GT(onLeft, 200);
    EXPECT_LT(onLeft, 1000) << "dashed, not solid";
    EXPECT_GT(CountPixels(r.DC, RECT{0, 95, 816, 96}, Ink), 150);
    EXPECT_EQ(CountPixels(r.DC, RECT{0, 50, 816, 51}, Ink), 0);
    // With the space between pages hidden only the vertical lines stay.
    PageViewOptions.HideSpaceBetweenPages = true;
    {
        TRendered hidden(*doc, 0);
        EXPECT_GT(CountPixels(hidden.DC, RECT{95, 0, 96, 1056}, Ink), 200);
        EXPECT_EQ(CountPixels(hidden.DC, RECT{0, 95, 816, 96}, Ink), 0);
    }
    PageViewOptions.HideSpaceBetweenPages = false;
}

TEST_F(PageOverlayTest, LockedLayerBlendsStripesAndAPartialRepaintCopiesOnlyItsLines)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(30, u"A line of text for the layers.");
    SetZoom(*doc, 100);
    Run();
    Arrange(900, 600);
    TDocView& v = ViewOf(*doc);
    v.ScrollOrigin = TIntPoint{0, 40};
    GrowServiceBitmap(900, 600);
    HDC sb = ServiceBitmap->MemoryDC;
    PaintView(*doc);
    std::vector<COLORREF> plain(900 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 900; ++x)
            plain[size_t(y * 900 + x)] = GetPixel(sb, x, y) & 0xFFFFFF;
    // The locked layer: paragraph 3, swapped through the selection slot.
    static TCompoundFragment* locked;
    locked = NewCompoundFragment();
    locked->SetSingleRange(3, 0, 3, doc->Par(3)->Length);
    ViewPaintServices.HighlightLayerShows = [](TDoc&, int layer) { return layer == hlLocked; };
    ViewPaintServices.SwapHighlightFragments = [](TDoc& d, int) { std::swap(d.Selections[0], locked); };
    PaintView(*doc);
    int changed = 0, offPattern = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 900; ++x)
            if ((GetPixel(sb, x, y) & 0xFFFFFF) != plain[size_t(y * 900 + x)]) {
                ++changed;
                const int s = (x + y + v.ScrollOrigin.X + v.ScrollOrigin.Y) % 6;
                offPattern += s > 1;
                if (s > 1 && offPattern < 5)
                    ADD_FAILURE() << x << "," << y << " " << std::hex << (GetPixel(sb, x, y) & 0xFFFFFF) << " was "
                                  << plain[size_t(y * 900 + x)];
            }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(offPattern, 0) << "diagonal stripes anchored to the view origin";
    EXPECT_EQ(doc->Selections[0]->Count() > 0 && locked->Count() > 0, true) << "swapped back";
    EXPECT_FALSE(doc->Flag(dfLayerSwapped));
    ResetHighlightLayers();
    ReleaseCompoundFragment(locked);

    // A partial repaint into the window copies only the band of the changed lines.
    HDC win = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(win, 900, 600);
    HGDIOBJ old = SelectObject(win, bmp);
    FillRectColor(win, RECT{0, 0, 900, 600}, 0x00FF00);
    TCompoundFragment* changedPar = NewCompoundFragment();
    changedPar->SetSingleRange(10, 0, 10, 3);
    PaintView(*doc, win, changedPar);
    TLine* line = doc->Par(10)->Lines->Obj<TLine>(0);
    int32_t bx = 0, by = 0;
    for (TBox* b = line->Box; b && b->Kind != bkPage; b = b->Parent) {
        bx += b->PixelBounds.Left;
        by += b->PixelBounds.Top;
    }
    TPage* page = PageAt(*doc, 0);
    const int32_t ly = page->PixelBounds.Top - v.ScrollOrigin.Y + by + line->Box->PixelMargins.Top +
                       TwipsToPixelsY(*doc, line->Top) + GetPixelHeight(*line) / 2;
    const int32_t lx = page->PixelBounds.Left + bx + 300;
    EXPECT_NE(GetPixel(win, lx, ly) & 0xFFFFFF, COLORREF(0x00FF00)) << "the changed line was copied";
    EXPECT_EQ(GetPixel(win, lx, 5) & 0xFFFFFF, COLORREF(0x00FF00)) << "far lines were not";
    EXPECT_EQ(GetPixel(win, 2, ly) & 0xFFFFFF, COLORREF(0x00FF00)) << "nor the desk beside them";
    PaintView(*doc, win);
    EXPECT_EQ(CountPixels(win, RECT{0, 0, 900, 600}, [](COLORREF c) { return c == 0x00FF00; }), 0);
    ReleaseCompoundFragment(changedPar);
    SelectObject(win, old);
    DeleteObject(bmp);
    DeleteDC(win);
}

TEST_F(PageOverlayTest, RepeatedHeaderRowsShowOnTheContinuationPage)
{
    SetLayoutMeasurer(nullptr);
    TTableRow* h = Row({1});
    h->HeaderRow = 1;
    h->Cells[0].Shading = 0x00C000;
    for (int i = 0; i < 80; ++i)
        Row({1});
    SetZoom(*doc, 100);
    Run();
    ASSERT_GE(Pages(), 2);
    auto green = [](COLORREF c) { return c == 0x00C000; };
    TRendered r0(*doc, 0), r1(*doc, 1);
    const int first = CountPixels(r0.DC, RECT{0, 0, 816, 1056}, green);
    const int second = CountPixels(r1.DC, RECT{0, 0, 816, 1056}, green);
    EXPECT_GT(first, 100);
    EXPECT_NEAR(second, first, first / 10) << "the header row is painted again";
    // At the top of the continuation, inside the text area.
    EXPECT_GT(CountPixels(r1.DC, RECT{0, 96, 816, 130}, green), 50);
}

TEST_F(PageOverlayTest, AnchorMarkerAndOutlineOfASelectedTightShape)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(5, u"Text around a floating picture.");
    TShape* s = AnchoredPicture(2, wmTight, RECT{2880, 0, 4320, 1440}, 0);
    TPar* a = doc->Par(2);
    SetZoom(*doc, 100);
    Run();
    ASSERT_EQ(Pages(), 1);
    Arrange(900, 700);
    TPage* page = PageAt(*doc, 0);
    RECT m;
    EXPECT_FALSE(GetAnchorMarkerRect(*doc, *page, m)) << "nothing selected";
    doc->SelectionLists[slSelectedShapes]->Add(intptr_t(s->Handle));
    ASSERT_TRUE(GetAnchorMarkerRect(*doc, *page, m));
    EXPECT_EQ(m.right - m.left, 14);
    EXPECT_EQ(m.bottom - m.top, 15);
    EXPECT_GE(m.left, 14 / 3);
    TLine* line = a->Lines->Obj<TLine>(0);
    int32_t bx = 0, by = 0;
    for (TBox* b = line->Box; b && b->Kind != bkPage; b = b->Parent) {
        bx += b->PixelBounds.Left;
        by += b->PixelBounds.Top;
    }
    EXPECT_LT(m.left, bx + line->Box->PixelMargins.Left) << "left of the anchor line";
    {
        TRendered r(*doc, 0);
        EXPECT_GT(CountPixels(r.DC, m, [](COLORREF c) { return c == 0; }), 10) << "the inverted anchor";
    }
    // A full paint takes the selected mark from the selection and marks the
    // shape framed; once deselected, the next full paint clears both.
    EXPECT_EQ(s->Flags & (shSelected | shFramed), shSelected | shFramed);
    doc->SelectionLists[slSelectedShapes]->Clear();
    {
        TRendered r(*doc, 0);
        EXPECT_EQ(s->Flags & (shSelected | shFramed), 0);
        EXPECT_FALSE(GetAnchorMarkerRect(*doc, *page, m));
    }
    doc->SelectionLists[slSelectedShapes]->Add(intptr_t(s->Handle));
    // The wrap outline of the tight shape: the default square in its own
    // order (top-right, bottom-right, bottom-left, top-left), closed, in
    // window pixels.
    doc->ActiveShape = s->Handle;
    std::unique_ptr<TMemory> pts(GetOutlinePoints(*s));
    ASSERT_EQ(pts->Length(), int32_t(5 * sizeof(POINT)));
    const POINT* p = reinterpret_cast<const POINT*>(pts->Data());
    const RECT px = GetShapePixelRect(*s);
    TDocView& v = ViewOf(*doc);
    const int32_t left = page->PixelBounds.Left - v.ScrollOrigin.X + px.left;
    const int32_t top = page->PixelBounds.Top - v.ScrollOrigin.Y + px.top;
    EXPECT_EQ(p[0].x, left + (px.right - px.left));
    EXPECT_EQ(p[0].y, top);
    EXPECT_EQ(p[1].y, top + (px.bottom - px.top));
    EXPECT_EQ(p[3].x, left);
    EXPECT_EQ(p[3].y, top);
    EXPECT_EQ(p[4].x, p[0].x);
    EXPECT_EQ(p[4].y, p[0].y);
    // Dragging vertex 3 (the top-left corner) and a new vertex in before the second one.
    ViewOf(*doc).OutlineDrag = TOutlineDrag{true, 3, 0, 10800};
    pts.reset(GetOutlinePoints(*s));
    ASSERT_EQ(pts->Length(), int32_t(5 * sizeof(POINT)));
    p = reinterpret_cast<const POINT*>(pts->Data());
    EXPECT_EQ(p[3].x, left);
    EXPECT_EQ(p[3].y, top + (px.bottom - px.top) / 2);
    ViewOf(*doc).OutlineDrag = TOutlineDrag{true, -1, 10800, 10800};
    pts.reset(GetOutlinePoints(*s));
    ViewOf(*doc).OutlineDrag = TOutlineDrag{};
    ASSERT_EQ(pts->Length(), int32_t(6 * sizeof(POINT)));
    p = reinterpret_cast<const POINT*>(pts->Data());
    EXPECT_EQ(p[1].x, left + (px.right - px.left) / 2);
    EXPECT_EQ(p[1].y, top + (px.bottom - px.top) / 2);
    // Square wrapping has no outline to edit.
    s->Props->WrapMode = wmSquare;
    pts.reset(GetOutlinePoints(*s));
    EXPECT_EQ(pts->Length(), 0);
    doc->ActiveShape = 0;
    doc->SelectionLists[slSelectedShapes]->Clear();
}

TEST(PaintView, PrintedGridlinesAreDottedAndUndefinedBordersASoftBand)
{
    zrv::platform::EnsureApplication();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 60, 60);
    HGDIOBJ old = SelectObject(dc, bmp);
    FillRectColor(dc, RECT{0, 0, 60, 60}, 0xFFFFFF);
    TBorderLines lines;
    TBorder none{15, bsNone, 0, 0, 0, 0, 0};
    lines.Add(false, 10, 0, 50, none, true);
    TBorder undefined{0, BorderStyleUnset, 0, 0, 0, 0, 0};
    lines.Add(false, 40, 0, 50, undefined);
    TBorderLines::TDrawStyle output;
    output.Output = true;
    lines.Draw(dc, output, [](const TBorder&) { return 1; });
    std::vector<int> dots;
    for (int x = 0; x < 50; ++x)
        if ((GetPixel(dc, x, 10) & 0xFFFFFF) == 0x808080)
            dots.push_back(x);
    EXPECT_EQ(dots, (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45}));
    EXPECT_EQ(GetPixel(dc, 20, 40) & 0xFFFFFF, COLORREF(RGB(228, 228, 228)));
    EXPECT_EQ(GetPixel(dc, 20, 44) & 0xFFFFFF, COLORREF(RGB(252, 252, 252)));
    // On the screen an undefined border draws nothing.
    FillRectColor(dc, RECT{0, 0, 60, 60}, 0xFFFFFF);
    lines.Draw(dc, TBorderLines::TDrawStyle{}, [](const TBorder&) { return 1; });
    EXPECT_EQ(GetPixel(dc, 20, 40) & 0xFFFFFF, COLORREF(0xFFFFFF));
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

}

#include "layout/LineDeps.h"

namespace {

TEST_F(PageOverlayTest, SecondTextPathDrawsEveryRunWithCharactersAtTheirLayoutPositions)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(2, u"Glyphs at layout positions.");
    // A horizontally scaled paragraph has no text format: it is drawn in the overlays pass.
    TPar* scaled = doc->Par(1);
    scaled->Content.Clear();
    scaled->Length = 0;
    scaled->AppendCode(cpFont, serif);
    scaled->AppendCode(cpScale, 150);
    scaled->AppendText(u"Scaled wide text.");
    scaled->AppendCode(icSpecial, scParMark);
    scaled->Normalize();
    SetZoom(*doc, 100);
    Run();
    auto lineInk = [&](HDC dc, int par) {
        TLine* l = doc->Par(par)->Lines->Obj<TLine>(0);
        int32_t by = 0;
        for (TBox* b = l->Box; b && b->Kind != bkPage; b = b->Parent)
            by += b->PixelBounds.Top;
        const int32_t top = by + l->Box->PixelMargins.Top + TwipsToPixelsY(*doc, l->Top);
        return CountPixels(dc, RECT{0, top, 816, top + GetPixelHeight(*l)}, Ink);
    };
    int gdi0, gdi1;
    {
        TRendered r(*doc, 0);
        gdi0 = lineInk(r.DC, 0);
        gdi1 = lineInk(r.DC, 1);
    }
    LineServices.DirectWriteReady = true;
    LineServices.TextRendering = 4;
    ASSERT_TRUE(UsesDirectWrite(*doc));
    int dw0, dw1;
    {
        TRendered r(*doc, 0);
        dw0 = lineInk(r.DC, 0);
        dw1 = lineInk(r.DC, 1);
    }
    LineServices.DirectWriteReady = false;
    LineServices.TextRendering = 0;
    EXPECT_GT(gdi0, 200);
    EXPECT_NEAR(dw0, gdi0, gdi0 / 5);
    EXPECT_GT(gdi1, 200);
    EXPECT_NEAR(dw1, gdi1, gdi1 / 5) << "the scaled run is drawn once, in the overlays pass";
}

}

namespace {

// A selected shape's selection takes in a margin of half a handle around
// it, where its sizing handles reach out; the page beyond stays white.
TEST_F(PageOverlayTest, ASelectedShapesSelectionReachesOverItsHandles)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(5, u"Text beside a floating picture.");
    TShape* s = AnchoredPicture(2, wmNone, RECT{2880, 0, 4320, 1440}, 0);
    SetZoom(*doc, 100);
    Run();
    ASSERT_EQ(Pages(), 1);
    Arrange(900, 700);
    doc->SelectionLists[slSelectedShapes]->Add(intptr_t(s->Handle));
    GrowServiceBitmap(900, 700);
    PaintView(*doc);
    HDC dc = ServiceBitmap->MemoryDC;
    TPage* page = PageAt(*doc, 0);
    TDocView& v = ViewOf(*doc);
    RECT px = GetShapePixelRect(*s);
    OffsetRect(&px, page->PixelBounds.Left - v.ScrollOrigin.X, page->PixelBounds.Top - v.ScrollOrigin.Y);
    const COLORREF sel = ColorManager ? ColorManager->Color(dcSelection) : COLORREF(0xD77800);
    // Between the corner and the middle handles, left and right of the shape.
    const int32_t y = px.top + (px.bottom - px.top) / 4 + 4;
    const int32_t reach = ShapeHandleSize / 2;
    for (int32_t d = 1; d <= reach; ++d) {
        EXPECT_EQ(GetPixel(dc, px.left - d, y) & 0xFFFFFF, sel) << d;
        EXPECT_EQ(GetPixel(dc, px.right - 1 + d, y) & 0xFFFFFF, sel) << d;
    }
    EXPECT_EQ(GetPixel(dc, px.left - reach - 2, y) & 0xFFFFFF, COLORREF(0xFFFFFF));
    EXPECT_EQ(GetPixel(dc, px.right + reach + 1, y) & 0xFFFFFF, COLORREF(0xFFFFFF));
    doc->SelectionLists[slSelectedShapes]->Clear();
}

}

// ---- a paint that fails ---------------------------------------------------------------------------

#include <new>

namespace {

// A paint that throws part-way (a bitmap that cannot be had) must not keep
// the view from painting again, nor leave its caret hold, regions, the
// window's device context or a line's borrowed text behind.
int ThrowsLeft = 0, OverlaysHidden = 0, DCsReleased = 0;
HDC FakeWindow = nullptr;

void ThrowOnce()
{
    if (ThrowsLeft > 0) {
        --ThrowsLeft;
        throw std::bad_alloc();
    }
}

TEST_F(PagePaintTest, APaintThatThrowsLeavesTheViewFreeToPaintAgain)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(3, u"A line of text on the only page.");
    SetZoom(*doc, 100);
    Run();
    Arrange(900, 600);
    ViewOf(*doc).ScrollOrigin = TIntPoint{0, 0};
    doc->Selections[0]->SetSingleRange(0, 0, 0, 6);
    GrowServiceBitmap(900, 600);
    FakeWindow = CreateCompatibleDC(nullptr);
    const TViewPaintServices savedView = ViewPaintServices;
    const TLinePaintServices savedLine = LinePaintServices;
    ViewPaintServices.GetWindowDC = [](TDoc&) { return FakeWindow; };
    ViewPaintServices.ReleaseWindowDC = [](TDoc&, HDC) { ++DCsReleased; };
    const TPage* page = PageAt(*doc, 0);
    const COLORREF sel = ColorManager ? ColorManager->Color(dcSelection) : COLORREF(0xD77800);
    struct TCase {
        const char* Where;
        void (*HideOverlays)(TDoc&);
        void (*AddToSelectionRegion)(TDoc&, const RECT&);
        int Released; // the window DC was obtained before the throw
    };
    const TCase cases[] = {
        {"before the caret hold", [](TDoc&) { ++OverlaysHidden, ThrowOnce(); }, TLinePaintServices{}.AddToSelectionRegion, 0},
        {"inside a line", [](TDoc&) { ++OverlaysHidden; },
         [](TDoc& d, const RECT& r) {
             ThrowOnce();
             AddToSelectionRegion(d, r);
         },
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Where);
        ViewPaintServices.HideOverlays = c.HideOverlays;
        LinePaintServices.AddToSelectionRegion = c.AddToSelectionRegion;
        OverlaysHidden = DCsReleased = 0;
        ThrowsLeft = 1;
        const int depth = doc->FlagStackDepth();
        const int textDepth = doc->ParTexts.Depth();
        const bool caret = doc->Flag(dfCaretMayShow);
        EXPECT_THROW(PaintView(*doc), std::bad_alloc);
        EXPECT_EQ(ThrowsLeft, 0);
        EXPECT_EQ(doc->FlagStackDepth(), depth);
        EXPECT_EQ(doc->ParTexts.Depth(), textDepth) << "the line's text is given back";
        EXPECT_EQ(doc->Flag(dfCaretMayShow), caret);
        EXPECT_EQ(ViewPaintRegions.Selection, nullptr);
        EXPECT_FALSE(ViewPaintRegions.InViewPaint);
        EXPECT_EQ(ServiceBitmap->ClipRect, (RECT{0, 0, ServiceBitmap->Width, ServiceBitmap->Height}));
        EXPECT_EQ(DCsReleased, c.Released);
        // The next paint runs whole: the page and its selection show.
        ServiceBitmap->FillRect(RECT{0, 0, 900, 600}, 0);
        OverlaysHidden = DCsReleased = 0;
        PaintView(*doc);
        EXPECT_EQ(OverlaysHidden, 1);
        EXPECT_EQ(DCsReleased, 1);
        HDC dc = ServiceBitmap->MemoryDC;
        EXPECT_EQ(GetPixel(dc, page->PixelBounds.Left + 400, page->PixelBounds.Top + 20) & 0xFFFFFF, COLORREF(0xFFFFFF));
        const RECT text{page->PixelBounds.Left + 90, page->PixelBounds.Top + 90, page->PixelBounds.Left + 200,
                        page->PixelBounds.Top + 130};
        EXPECT_GT(CountPixels(dc, text, [&](COLORREF c) { return c == sel; }), 50);
        EXPECT_EQ(doc->FlagStackDepth(), depth);
    }
    ViewPaintServices = savedView;
    LinePaintServices = savedLine;
    DeleteDC(FakeWindow);
}

}

// ---- the selection region's forms ------------------------------------------------------------------

#include "tests/layout/LayoutTestSupport.h"

namespace {

class SelectionRegionFormsTest : public layouttest::LayoutFixture {
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        zrv::platform::EnsureApplication();
        CreateServiceBitmap();
    }
    void TearDown() override
    {
        ResetHighlightLayers();
        ViewPaintRegions.InViewPaint = false;
        FreeServiceBitmap();
        if (ViewPaintRegions.Selection)
            DeleteObject(ViewPaintRegions.Selection);
        ViewPaintRegions.Selection = nullptr;
        LayoutFixture::TearDown();
    }
    // The region one form builds from nothing.
    template <class F> HRGN Built(F add)
    {
        if (ViewPaintRegions.Selection)
            DeleteObject(ViewPaintRegions.Selection);
        ViewPaintRegions.Selection = CreateRectRgn(0, 0, 0, 0);
        add();
        HRGN out = ViewPaintRegions.Selection;
        ViewPaintRegions.Selection = nullptr;
        return out;
    }
};

int BlinkState = 0;

TEST_F(SelectionRegionFormsTest, EveryFormCoversTheSamePixels)
{
    ASSERT_NE(ServiceBitmap, nullptr);
    GrowServiceBitmap(300, 200);
    ViewPaintServices.TemporaryShowState = [](TDoc&) { return BlinkState; };
    struct TCase {
        RECT R;
        int Blink;
        bool Swapped;
        bool Clipped; // cut to a 100 x 80 clip at (20, 10)
        RECT Box;     // what the region covers; empty: nothing
    };
    const TCase cases[] = {
        {{30, 20, 70, 40}, 0, false, false, {30, 20, 70, 40}},
        {{30, 20, 70, 40}, 3, false, false, {28, 18, 72, 42}}, // a blink step grows it
        {{30, 20, 70, 40}, 5, false, false, {28, 18, 72, 42}},
        {{30, 20, 70, 40}, 4, false, false, {30, 20, 70, 40}},
        {{30, 20, 70, 40}, 3, true, false, {30, 20, 70, 40}}, // not while a layer is swapped in
        {{0, 0, 200, 150}, 0, false, true, {20, 10, 120, 90}},
        {{110, 85, 150, 120}, 3, false, true, {108, 83, 120, 90}},
        {{130, 20, 160, 40}, 0, false, true, {0, 0, 0, 0}}, // wholly outside the clip
        {{50, 20, 50, 40}, 0, false, false, {0, 0, 0, 0}},  // no width
        {{50, 40, 60, 20}, 0, false, false, {0, 0, 0, 0}},  // upside down
        {{50, 20, 50, 40}, 3, false, false, {48, 18, 52, 42}}, // grown, it shows
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.R.left << "," << c.R.top << "," << c.R.right << "," << c.R.bottom
                                        << " blink " << c.Blink << (c.Clipped ? " clipped" : ""));
        BlinkState = c.Blink;
        doc->SetFlag(dfLayerSwapped, c.Swapped);
        ViewPaintRegions.InViewPaint = c.Clipped;
        ServiceBitmap->ClipRect = c.Clipped ? RECT{20, 10, 120, 90} : RECT{0, 0, 300, 200};
        const RECT r = c.R;
        HRGN byRect = Built([&] { AddToSelectionRegion(*doc, r); });
        HRGN byBounds = Built([&] { AddToSelectionRegionBounds(*doc, r.left, r.top, r.right, r.bottom); });
        HRGN bySize =
            Built([&] { AddToSelectionRegionSized(*doc, r.left, r.top, r.right - r.left, r.bottom - r.top); });
        RECT box{};
        GetRgnBox(byRect, &box);
        EXPECT_EQ(box, c.Box);
        EXPECT_TRUE(EqualRgn(byRect, byBounds));
        EXPECT_TRUE(EqualRgn(byRect, bySize));
        for (HRGN h : {byRect, byBounds, bySize})
            DeleteObject(h);
    }
    doc->SetFlag(dfLayerSwapped, false);
    BlinkState = 0;
    ViewPaintRegions.InViewPaint = false;
    // Pieces added one after another through different forms make one region.
    HRGN mixed = Built([&] {
        AddToSelectionRegionSized(*doc, 10, 10, 20, 5);
        AddToSelectionRegionBounds(*doc, 30, 10, 40, 15);
        AddToSelectionRegion(*doc, RECT{10, 15, 40, 20});
    });
    HRGN whole = CreateRectRgn(10, 10, 40, 20);
    EXPECT_TRUE(EqualRgn(mixed, whole));
    DeleteObject(mixed);
    DeleteObject(whole);
}

}

// ---- the caret on painted text ---------------------------------------------------------------------

#include <cstring>

#include <tuple>

#include "layout/Caret.h"
#include "layout/PaintCaret.h"
#include "layout/PaintFont.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"

namespace {

TTypingEffect RecordedRun;

// The caret stands on the text as painted: its top is the top of the run it
// stands in, so its baseline (that top plus the ascent of the font the run's
// capitals are painted in) is the one the capitals' ink sits on.
TEST_F(PagePaintTest, TheCaretStandsOnThePaintedScriptAndSmallCapitalText)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    struct TCase {
        int32_t Size; // half-points
        int32_t Script;
        bool SmallCaps;
    };
    std::vector<TCase> cases;
    for (int32_t size : {16, 21, 24, 31, 48, 72})
        for (int32_t script : {1, 2})
            cases.push_back({size, script, true});
    cases.push_back({24, 1, false});
    cases.push_back({24, 2, false});
    cases.push_back({31, 0, true});
    for (const TCase& c : cases) {
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpFont, serif);
        p->AppendCode(cpSize, c.Size);
        p->AppendText(u"x");
        p->AppendCode(cpSmallCaps, c.SmallCaps ? 1 : 0);
        p->AppendCode(cpVertScript, c.Script);
        p->AppendText(u"HHH");
        p->AppendCode(cpSmallCaps, 0);
        p->AppendCode(cpVertScript, 0);
        p->AppendText(u"x");
        p->AppendCode(icSpecial, scParMark);
        p->Normalize();
        doc->Paragraphs->Add(p);
    }
    doc->StorySize[stMain] = doc->Paragraphs->Count();
    doc->SetFlag(dfSectionRangesStale, true);
    SetZoom(*doc, 100);
    Run();
    ASSERT_EQ(Pages(), 1);
    TPage* page = PageAt(*doc, 0);
    const TLinePaintServices saved = LinePaintServices;
    LinePaintServices.TypingEffectOf = [](TDoc&) { return &RecordedRun; };
    TRendered plain(*doc, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "size " << c.Size << " script " << c.Script
                                        << (c.SmallCaps ? " small capitals" : ""));
        TPar* p = doc->Par(int32_t(i));
        // The middle capital's run: its cell as painted.
        RecordedRun = TTypingEffect{};
        RecordedRun.State = 2;
        RecordedRun.Par = p;
        RecordedRun.Char = 2;
        TRendered withEffect(*doc, 0);
        ASSERT_EQ(RecordedRun.State, 3);
        TIntRect caret;
        ASSERT_TRUE(GetCaretPixelRect(*doc, TDocPos{int32_t(i), 2, 0, 0}, caret));
        const int32_t caretTop = caret.Top - page->PixelBounds.Top;
        EXPECT_EQ(caretTop, RecordedRun.Cell.top);
        // The capitals' ink ends on the caret's baseline.
        int32_t format[23];
        std::memcpy(format, RecordedRun.Format, sizeof format);
        format[cpSmallCaps] = 0;
        const int32_t full = c.Size;
        const int32_t capitalSize = c.Script ? (full * 65 + 50) / 100 : full;
        TPaintFontMetrics m;
        HDC measure = CreateCompatibleDC(nullptr);
        ASSERT_TRUE(SelectPaintFont(format, HalfPointsToFontHeight(*doc, capitalSize), measure, m));
        DeleteDC(measure);
        const RECT cell = RecordedRun.Cell;
        int inkBottom = -1;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left + 1; x < cell.right - 1; ++x)
                if ((GetPixel(plain.DC, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    inkBottom = y;
                    break;
                }
        ASSERT_GT(inkBottom, cell.top);
        EXPECT_EQ(inkBottom + 1, caretTop + m.Ascent);
    }
    LinePaintServices = saved;
}

// The caret as the caret unit places it, moved there like any caret: its
// top is the top of the run painted at it, for plain text, small capitals,
// superscript, the line beside a drop capital and text in a table cell.
TEST_F(PagePaintTest, TheCaretMovedThereStandsOnThePaintedRun)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    // Paragraph text "xHHHx" with the capitals' property; the caret between
    // the first two capitals.
    auto text = [&](TPar* p, int prop, int32_t value, uint8_t end) {
        p->AppendCode(cpFont, serif);
        p->AppendCode(cpSize, 28);
        p->AppendText(u"x");
        if (prop >= 0)
            p->AppendCode(uint8_t(prop), value);
        p->AppendText(u"HHH");
        if (prop >= 0)
            p->AppendCode(uint8_t(prop), 0);
        p->AppendText(u"x");
        p->AppendCode(end, end == icSpecial ? scParMark : 0);
        p->Normalize();
    };
    struct TCase {
        const char* Name;
        int32_t Par;
        int32_t Offset;
    };
    std::vector<TCase> cases;
    for (auto [name, prop, value] : {std::tuple{"plain", -1, 0}, std::tuple{"small capitals", int(cpSmallCaps), 1},
                                     std::tuple{"superscript", int(cpVertScript), 1}}) {
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        text(p, prop, value, icSpecial);
        cases.push_back({name, int32_t(doc->Paragraphs->Count()), 2});
        doc->Paragraphs->Add(p);
    }
    doc->StorySize[stMain] = doc->Paragraphs->Count();
    // Beside a drop capital of three lines: the caret after the capital
    // stands on the first line of text.
    auto* settings = new TDropCapSettings;
    settings->Position = 1;
    settings->Lines = 3;
    TField* cap = NewFieldOfKind(mkDropCap);
    cap->Object = settings;
    doc->Markers->Add(cap);
    TPar* dropped = NewParagraph(doc);
    dropped->Format = DefaultParFormat;
    dropped->AppendCode(cpFont, serif);
    dropped->AppendCode(icMarkStart, cap->Handle);
    dropped->AppendText(u"D");
    dropped->AppendCode(icMarkEnd, cap->Handle);
    dropped->AppendCode(cpSize, 28);
    for (int i = 0; i < 30; ++i)
        dropped->AppendText(u"abcd ");
    dropped->AppendCode(icSpecial, scParMark);
    cases.push_back({"beside a drop capital", int32_t(doc->Paragraphs->Count()), 1});
    AddToMainStory(dropped);
    // A one-cell table.
    Row({1}, 4000);
    const int32_t cellPar = doc->Paragraphs->Count() - 2;
    TPar* cell = doc->Par(cellPar);
    cell->Content.Clear();
    cell->Length = 0;
    text(cell, -1, 0, icCellEnd);
    cases.push_back({"table cell", cellPar, 2});
    Lines(1);
    doc->SetFlag(dfSectionRangesStale, true);
    doc->SetFlag(dfFieldIndexStale, true);
    SetZoom(*doc, 100);
    Run();
    ASSERT_EQ(Pages(), 1);
    Arrange(900, 1200);
    TPage* page = PageAt(*doc, 0);
    const TLinePaintServices saved = LinePaintServices;
    LinePaintServices.TypingEffectOf = [](TDoc&) { return &RecordedRun; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MoveCaretTo(*doc, c.Par, c.Offset, 0);
        ASSERT_EQ(doc->Caret.Par, c.Par);
        ASSERT_EQ(doc->Caret.Offset, c.Offset);
        TPar* p = doc->Par(c.Par);
        // Page pixels: the page is rendered on its own, at the origin.
        const TDocView& v = ViewOf(*doc);
        const TIntPoint caret{v.CaretPixel.X - page->PixelBounds.Left, v.CaretPixel.Y - page->PixelBounds.Top};
        RecordedRun = TTypingEffect{};
        RecordedRun.State = 2;
        RecordedRun.Par = p;
        RecordedRun.Char = c.Offset;
        TRendered painted(*doc, 0);
        ASSERT_EQ(RecordedRun.State, 3) << "the run at the caret was painted";
        EXPECT_EQ(caret.Y, RecordedRun.Cell.top);
        EXPECT_EQ(caret.X, RecordedRun.Cell.left);
        EXPECT_NEAR(v.CaretHeight, RecordedRun.Cell.bottom - RecordedRun.Cell.top, 1) << "as tall as the run";
    }
    EXPECT_EQ(doc->Caret.LineHint, 0);
    MoveCaretTo(*doc, cases[3].Par, 1, 0);
    EXPECT_EQ(doc->Caret.LineHint, 1) << "after the drop capital, the caret is on the text beside it";
    LinePaintServices = saved;
}

}

// ---- text area edges, unprintable margins, separators ----------------------------------------------

namespace {

// The first box below b (depth first) that passes the test.
TBox* FindBox(TBox& b, const std::function<bool(TBox&)>& test)
{
    for (int i = 0; i < b.Count(); ++i)
        if (TBox* c = b.Child(i)) {
            if (test(*c))
                return c;
            if (TBox* f = FindBox(*c, test))
                return f;
        }
    return nullptr;
}
bool IsTableBox(TBox& b) { return b.Kind == bkTable; }
// A rectangle in a box's own pixels, in page pixels.
RECT OnPage(TBox& b, const TIntRect& r)
{
    const TIntPoint o = b.LocalToPage(TIntPoint{0, 0});
    return RECT{o.X + r.Left, o.Y + r.Top, o.X + r.Right, o.Y + r.Bottom};
}
RECT OnPage(TBox& b)
{
    return OnPage(b, TIntRect{0, 0, b.PixelBounds.Right - b.PixelBounds.Left, b.PixelBounds.Bottom - b.PixelBounds.Top});
}

class PageEdgesTest : public PageOverlayTest {
protected:
    // A footer story of n lines on every page.
    TField* AddFooter(int n)
    {
        const int32_t at = doc->Paragraphs->Count();
        for (int i = 0; i < n; ++i) {
            TPar* p = NewParagraph(doc);
            p->Format = DefaultParFormat;
            p->AppendCode(cpFont, serif);
            p->AppendText(u"Footer line");
            p->AppendCode(icSpecial, scParMark);
            doc->Paragraphs->Add(p);
        }
        doc->StorySize[stHeaders] += n;
        footer = NewFieldOfKind(mkHeaderFooter);
        SetDocRange(at, 0, at + n - 1, doc->Par(at + n - 1)->Length, footer->Range);
        UpdateSectionRanges(*doc);
        doc->Sections.At(0)->HeadersFooters[hfFooter] = footer->Handle;
        return footer;
    }
    void TearDown() override
    {
        delete footer;
        PageOverlayTest::TearDown();
    }
    TField* footer = nullptr;
};

// A footer taller than the bottom margin pushes the text area's bottom edge
// up to its top: the margin border and the margin shading follow it.
TEST_F(PageEdgesTest, ATallFooterBoundsTheTextAreaAtItsTop)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(3, u"Body text.");
    AddFooter(7);
    SetZoom(*doc, 100);
    Run();
    ASSERT_EQ(Pages(), 1);
    TPage* page = PageAt(*doc, 0);
    ASSERT_NE(page->FooterBox, nullptr);
    const int32_t footerTop = page->FooterBox->PixelBounds.Top;
    ASSERT_LT(footerTop, 1056 - 96 - 20) << "the footer reaches above the bottom margin";
    BoxPaintOptions.PageMarginBorders = true;
    {
        TRendered r(*doc, 0);
        // Left of the text, where only the dashed lines can be.
        EXPECT_GT(CountPixels(r.DC, RECT{0, footerTop, 90, footerTop + 1}, Ink), 20) << "the line at the footer's top";
        EXPECT_EQ(CountPixels(r.DC, RECT{0, 960, 90, 961}, Ink), 0) << "none at the bottom margin";
    }
    BoxPaintOptions.PageMarginBorders = false;
    BoxPaintOptions.PageMarginColor = RGB(200, 220, 240);
    TRendered r(*doc, 0);
    EXPECT_EQ(GetPixel(r.DC, 40, footerTop + 4) & 0xFFFFFF, COLORREF(RGB(196, 216, 236))) << "a corner";
    EXPECT_EQ(GetPixel(r.DC, 40, footerTop - 4) & 0xFFFFFF, COLORREF(RGB(200, 220, 240))) << "the left strip";
}

}

// ---- what a paint that throws gives back -----------------------------------------------------------

namespace {

int ThrowsWhenSwapped = 0, OptionsApplied = 0, OptionsRestored = 0;
TCompoundFragment* LockedLayer = nullptr;
TCompoundFragment* SelectionBefore = nullptr;

// A paint that stops inside a line while the locked layer stands in the
// selection slot: the selection, the palette and view options, the bitmap's
// clip all come back, and the next paint fills the desk beside the page.
TEST_F(PagePaintTest, APaintThatThrowsInsideALayerGivesBackTheSelectionOptionsAndClip)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(3, u"A line of text on the only page.");
    SetZoom(*doc, 100);
    Run();
    Arrange(900, 600);
    ViewOf(*doc).ScrollOrigin = TIntPoint{0, 0};
    doc->Selections[0]->SetSingleRange(0, 0, 0, 6);
    SelectionBefore = doc->Selections[0];
    LockedLayer = NewCompoundFragment();
    LockedLayer->SetSingleRange(1, 0, 1, 8);
    GrowServiceBitmap(900, 600);
    const TViewPaintServices savedView = ViewPaintServices;
    const TLinePaintServices savedLine = LinePaintServices;
    ViewPaintServices.HighlightLayerShows = [](TDoc&, int layer) { return layer == hlLocked; };
    ViewPaintServices.SwapHighlightFragments = [](TDoc& d, int) { std::swap(d.Selections[0], LockedLayer); };
    ViewPaintServices.ApplyViewOptions = [](TDoc&, bool apply) { ++(apply ? OptionsApplied : OptionsRestored); };
    LinePaintServices.AddToSelectionRegion = [](TDoc& d, const RECT& r) {
        if (d.Flag(dfLayerSwapped) && ThrowsWhenSwapped > 0) {
            --ThrowsWhenSwapped;
            throw std::bad_alloc();
        }
        AddToSelectionRegion(d, r);
    };
    ThrowsWhenSwapped = 1;
    OptionsApplied = OptionsRestored = 0;
    EXPECT_THROW(PaintView(*doc), std::bad_alloc);
    EXPECT_EQ(ThrowsWhenSwapped, 0);
    EXPECT_EQ(doc->Selections[0], SelectionBefore) << "the selection is back in its slot";
    EXPECT_FALSE(doc->Flag(dfLayerSwapped));
    EXPECT_EQ(OptionsApplied, 1);
    EXPECT_EQ(OptionsRestored, 1);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(ServiceBitmap->MemoryDC, clip), 0) << "the bitmap's context is not left clipped to the page";
    DeleteObject(clip);
    // The next paint runs whole: the desk beside the page, the selection and the stripes.
    HDC dc = ServiceBitmap->MemoryDC;
    ServiceBitmap->FillRect(RECT{0, 0, 900, 600}, 0);
    PaintView(*doc);
    const TPage* page = PageAt(*doc, 0);
    ASSERT_GT(page->PixelBounds.Left, 4);
    EXPECT_NE(GetPixel(dc, 2, 300) & 0xFFFFFF, COLORREF(0)) << "the desk";
    const COLORREF sel = ColorManager ? ColorManager->Color(dcSelection) : COLORREF(0xD77800);
    EXPECT_GT(CountPixels(dc, RECT{page->PixelBounds.Left + 90, page->PixelBounds.Top + 90,
                                   page->PixelBounds.Left + 200, page->PixelBounds.Top + 115},
                          [&](COLORREF c) { return c == sel; }),
              50);
    EXPECT_EQ(OptionsApplied, 2);
    EXPECT_EQ(OptionsRestored, 2);
    ViewPaintServices = savedView;
    LinePaintServices = savedLine;
    ResetHighlightLayers();
    ReleaseCompoundFragment(LockedLayer);
    LockedLayer = nullptr;
}

int SecondPaintsAsked = 0;

// Spotlight asks for a second paint: the first leaves the document's view
// options in force for it, so they are applied twice and restored once.
TEST_F(PagePaintTest, ASecondPaintKeepsTheViewOptionsOfTheFirst)
{
    TextPars(2, u"Lit text.");
    SetZoom(*doc, 100);
    Run();
    Arrange(900, 600);
    GrowServiceBitmap(900, 600);
    const TViewPaintServices savedView = ViewPaintServices;
    ViewPaintServices.ApplyViewOptions = [](TDoc&, bool apply) { ++(apply ? OptionsApplied : OptionsRestored); };
    ViewPaintServices.SpotlightWantsSecondPaint = [](TDoc&) { return SecondPaintsAsked-- > 0; };
    ViewOf(*doc).Spotlight = 1;
    OptionsApplied = OptionsRestored = 0;
    SecondPaintsAsked = 1;
    PaintView(*doc);
    ViewOf(*doc).Spotlight = 0;
    ViewPaintServices = savedView;
    EXPECT_EQ(SecondPaintsAsked, -1) << "two paints ran";
    EXPECT_EQ(OptionsApplied, 2);
    EXPECT_EQ(OptionsRestored, 1);
}

int ThrowsInLines = 0;
TPar* ThrowingPar = nullptr;

bool DimmedOrThrow(TDoc&, TPar& par)
{
    if (ThrowsInLines > 0 && (!ThrowingPar || &par == ThrowingPar)) {
        --ThrowsInLines;
        throw std::bad_alloc();
    }
    return false;
}

// A page paint that throws inside the repeated header rows of a table
// gives the borrowed cells back to the table's first part.
TEST_F(PageOverlayTest, APagePaintThatThrowsGivesBackTheBorrowedHeaderCells)
{
    SetLayoutMeasurer(nullptr);
    TTableRow* h = Row({1});
    h->HeaderRow = 1;
    for (int i = 0; i < 80; ++i)
        Row({1});
    SetZoom(*doc, 100);
    Run();
    ASSERT_GE(Pages(), 2);
    std::vector<TTableBox*> tables;
    for (int p = 0; p < 2; ++p)
        if (TBox* t = FindBox(*PageAt(*doc, p), IsTableBox))
            tables.push_back(static_cast<TTableBox*>(t));
    ASSERT_EQ(tables.size(), 2u);
    ASSERT_GT(tables[1]->HeaderHeight, 0);
    const int firstCount = tables[0]->Count(), secondCount = tables[1]->Count();
    TBox* headerCell = tables[0]->Child(0);
    const TIntRect bounds = headerCell->Bounds, pixels = headerCell->PixelBounds;
    const TLinePaintServices saved = LinePaintServices;
    LinePaintServices.IsParagraphDimmed = DimmedOrThrow;
    ThrowingPar = nullptr;
    ThrowsInLines = 1;
    EXPECT_THROW(TRendered(*doc, 1), std::bad_alloc);
    LinePaintServices = saved;
    EXPECT_EQ(ThrowsInLines, 0);
    EXPECT_EQ(tables[1]->Count(), secondCount) << "no borrowed cell stays in the continuing part";
    EXPECT_EQ(tables[0]->Count(), firstCount);
    EXPECT_EQ(tables[1]->IndexOf(headerCell), -1);
    EXPECT_EQ(headerCell->Bounds.Left, bounds.Left);
    EXPECT_EQ(headerCell->PixelBounds.Left, pixels.Left);
    EXPECT_EQ(headerCell->PixelBounds.Right, pixels.Right);
}

// Painting another page's copy of the edited header stops with an error:
// the edited story keeps its lines in its own page's box.
TEST_F(PageOverlayTest, AHeaderPaintThatThrowsLeavesTheEditedHeaderInPlace)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    PagesUnderHeader();
    ASSERT_GE(Pages(), 2);
    TDocView& v = ViewOf(*doc);
    v.EditedHeaderFooter = marker;
    v.EditedPage = 1;
    TPar& hp = *doc->Par(marker->Range.Start.Par);
    // The header laid out to stay on the page where it is edited.
    RelayoutHeaderFooter(PageAt(*doc, 1), marker);
    ASSERT_GT(LineCount(hp), 0);
    TLine* line = hp.Lines->Obj<TLine>(0);
    TBox* lineBox = line->Box;
    ASSERT_NE(lineBox, nullptr);
    ASSERT_EQ(lineBox->Page, PageAt(*doc, 1));
    const TLinePaintServices saved = LinePaintServices;
    LinePaintServices.IsParagraphDimmed = DimmedOrThrow;
    ThrowingPar = &hp;
    ThrowsInLines = 1;
    EXPECT_THROW(TRendered(*doc, 0), std::bad_alloc);
    LinePaintServices = saved;
    ThrowingPar = nullptr;
    EXPECT_EQ(ThrowsInLines, 0);
    ASSERT_GT(LineCount(hp), 0);
    EXPECT_EQ(hp.Lines->Obj<TLine>(0), line);
    EXPECT_EQ(line->Box, lineBox);
    EXPECT_EQ(PageAt(*doc, 0)->HeaderBox->Count(), 0) << "the other page keeps no content";
    TRendered again(*doc, 0);
    const TIntRect hb = PageAt(*doc, 0)->HeaderBox->PixelBounds;
    EXPECT_GT(CountPixels(again.DC, RECT{hb.Left, hb.Top, hb.Right, hb.Bottom}, Ink), 100);
}

}

// ---- the text area bounds a view paint --------------------------------------------------------------

namespace {

// The shared bitmap is larger than the window (it is sized for the
// screen): a view paint fills, draws and copies only the window's text
// area, so lines below it are not painted at all.
TEST_F(PagePaintTest, AViewPaintStaysInsideTheWindowsTextArea)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(40, u"A line of text on the page, painted only where the window shows it.");
    SetZoom(*doc, 100);
    Run();
    Arrange(900, 300);
    ViewOf(*doc).ScrollOrigin = TIntPoint{0, 0};
    GrowServiceBitmap(900, 1100);
    ASSERT_GE(ServiceBitmap->Height, 1100);
    HDC dc = ServiceBitmap->MemoryDC;
    constexpr COLORREF Marker = 0xFF00FF;
    ServiceBitmap->FillRect(RECT{0, 0, ServiceBitmap->Width, ServiceBitmap->Height}, Marker);
    const TLinePaintServices saved = LinePaintServices;
    static int lastPainted;
    lastPainted = -1;
    // Asked for every line painted.
    LinePaintServices.IsParagraphDimmed = [](TDoc&, TPar& p) {
        lastPainted = std::max(lastPainted, p.GetIndex());
        return false;
    };
    PaintView(*doc);
    LinePaintServices = saved;
    const auto notMarker = [](COLORREF c) { return c != Marker; };
    EXPECT_EQ(CountPixels(dc, RECT{0, 300, 900, 1100}, notMarker), 0) << "nothing below the text area";
    EXPECT_EQ(CountPixels(dc, RECT{0, 0, 900, 300}, [](COLORREF c) { return c == Marker; }), 0);
    // One line a paragraph: the last one painted is the one the window's bottom cuts.
    TLine* lastShown = nullptr;
    for (int i = 0; i < doc->ParCount(); ++i) {
        TLine* l = doc->Par(i)->Lines->Obj<TLine>(0);
        const TIntPoint o = l->Box->LocalToPage(TIntPoint{0, 0});
        const int32_t top = PageAt(*doc, 0)->PixelBounds.Top + o.Y + l->Box->PixelMargins.Top +
                            TwipsToPixelsY(*doc, l->Top);
        if (top - 5 < 300)
            lastShown = l;
    }
    ASSERT_NE(lastShown, nullptr);
    EXPECT_EQ(lastPainted, lastShown->Paragraph->GetIndex());
}

}

// ---- table handles and drag feedback ----------------------------------------------------------------

namespace {

class TableHandlesTest : public PageOverlayTest {
protected:
    void TearDown() override
    {
        BoxPaintState = TBoxPaintState{};
        PageOverlayTest::TearDown();
    }
    // A two-column table over two pages; its boxes on pages 0 and 1.
    void TwoPageTable()
    {
        SetLayoutMeasurer(nullptr);
        for (int i = 0; i < 80; ++i)
            Row({1, 1});
        SetZoom(*doc, 100);
        Run();
        ASSERT_GE(Pages(), 2);
        for (int p = 0; p < 2; ++p) {
            tables[p] = static_cast<TTableBox*>(FindBox(*PageAt(*doc, p), IsTableBox));
            ASSERT_NE(tables[p], nullptr);
        }
    }
    TTableBox* tables[2] = {};
};

// The move handle frames the corner before the table's start, the resize
// handle the corner after its end, each on the page of that part.
TEST_F(TableHandlesTest, HandlesStandAtTheTablesCornersInPagePixels)
{
    TwoPageTable();
    ASSERT_TRUE(tables[0]->Flags & bfTableStart);
    ASSERT_TRUE(tables[1]->Flags & bfTableEnd);
    const COLORREF red = ColorManager ? ColorManager->MapToScheme(0x0000FF) : COLORREF(0x0000FF);
    auto isRed = [&](COLORREF c) { return c == red; };
    BoxPaintState.ActiveTableParagraph = 0;
    const RECT move = OnPage(*tables[0], tables[0]->MoveHandleRect);
    const RECT resize = OnPage(*tables[1], tables[1]->ResizeHandleRect);
    ASSERT_EQ(move.right - move.left, 15);
    TRendered first(*doc, 0), last(*doc, 1);
    const int moveRed = CountPixels(first.DC, move, isRed);
    EXPECT_GE(moveRed, 4 * 14) << "the framed move handle";
    EXPECT_EQ(CountPixels(first.DC, RECT{0, 0, 816, 1056}, isRed), moveRed) << "nothing red elsewhere";
    const int resizeRed = CountPixels(last.DC, resize, isRed);
    EXPECT_GE(resizeRed, 4 * (resize.right - resize.left - 1));
    EXPECT_EQ(CountPixels(last.DC, RECT{0, 0, 816, 1056}, isRed), resizeRed);
    // Without an active table there are none.
    BoxPaintState.ActiveTableParagraph = -1;
    TRendered none(*doc, 0);
    EXPECT_EQ(CountPixels(none.DC, move, isRed), 0);
}

// During a drag the feedback shows on the page of the dragged box only, and
// no handles show.
TEST_F(TableHandlesTest, DragFeedbackShowsOnTheDraggedPageAlone)
{
    TwoPageTable();
    BoxPaintState.ActiveTableParagraph = 0;
    BoxPaintState.TableDrag = true;
    BoxPaintState.DragPage = 0;
    BoxPaintState.DragRect = RECT{200, 300, 400, 360};
    const COLORREF fill = ColorManager ? ColorManager->Color(dcSelection) : COLORREF(0xD77800);
    auto isFill = [&](COLORREF c) { return c == fill; };
    const RECT inside{210, 310, 390, 350};
    const int area = (inside.right - inside.left) * (inside.bottom - inside.top);
    TRendered dragged(*doc, 0), other(*doc, 1);
    EXPECT_GT(CountPixels(dragged.DC, inside, isFill), area * 9 / 10);
    EXPECT_EQ(CountPixels(other.DC, RECT{0, 0, 816, 1056}, isFill), 0);
    const RECT move = OnPage(*tables[0], tables[0]->MoveHandleRect);
    const COLORREF red = ColorManager ? ColorManager->MapToScheme(0x0000FF) : COLORREF(0x0000FF);
    EXPECT_EQ(CountPixels(dragged.DC, move, [&](COLORREF c) { return c == red; }), 0) << "no handle while dragging";
}

}

// ---- note separators and lines between columns -----------------------------------------------------

namespace {

class SeparatorsTest : public PageOverlayTest {
protected:
    void TearDown() override
    {
        PageOverlayTest::TearDown();
        delete ref;
        delete body;
    }
    // Paragraph par gets a footnote reference; the note's text is one line.
    void Footnote(int par)
    {
        ref = NewFieldOfKind(mkNoteRef);
        body = NewFieldOfKind(mkNoteBody);
        body->NoteKind = ntFootnote;
        ref->Partner = body;
        body->Partner = ref;
        ref->Number = 1;
        TPar* p = doc->Par(par);
        p->Content.Clear();
        p->Length = 0;
        p->AppendCode(cpFont, serif);
        p->AppendText(u"Noted");
        p->AppendCode(icMarkStart, ref->Handle);
        p->AppendText(u"1");
        p->AppendCode(icMarkEnd, ref->Handle);
        p->AppendCode(icSpecial, scParMark);
        p->Normalize();
        doc->StorySize[stMain] = doc->Paragraphs->Count();
        TPar* n = NewParagraph(doc);
        n->Format = DefaultParFormat;
        n->AppendCode(cpFont, serif);
        n->AppendText(u"The note.");
        n->AppendCode(icSpecial, scParMark);
        doc->Paragraphs->Add(n);
        doc->StorySize[stFootnotes] = 1;
        const int32_t at = doc->Paragraphs->Count() - 1;
        SetDocRange(at, 0, at, n->Length, body->Range);
        doc->SetFlag(dfFieldIndexStale, true);
        doc->SetFlag(dfSectionRangesStale, true);
    }
    TField* ref = nullptr;
    TField* body = nullptr;
};

// The separator: 2 inches from the note area's left margin, centred in its
// top margin, silver on the screen; gone when the option is off.
TEST_F(SeparatorsTest, AFootnoteAreaDrawsItsSeparatorInItsTopMargin)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(3, u"Body text.");
    Footnote(1);
    SetZoom(*doc, 100);
    Run();
    ASSERT_EQ(Pages(), 1);
    TBox* area = FindBox(*PageAt(*doc, 0), [](TBox& b) { return (b.Flags & bfStoryArea) && b.Area == arFootnotes; });
    ASSERT_NE(area, nullptr);
    ASSERT_GT(area->Margins.Top, 0);
    const RECT a = OnPage(*area);
    const int32_t left = a.left + area->PixelMargins.Left;
    const RECT margin{a.left, a.top, a.right, a.top + area->PixelMargins.Top};
    auto silver = [](COLORREF c) { return c == 0xC0C0C0; };
    {
        TRendered r(*doc, 0);
        // One pixel thick, 192 long.
        EXPECT_EQ(CountPixels(r.DC, margin, silver), 192);
        EXPECT_EQ(CountPixels(r.DC, margin, Ink), 192) << "nothing else in the margin";
        const int32_t mid = a.top + area->PixelMargins.Top / 2;
        EXPECT_TRUE(silver(GetPixel(r.DC, left, mid) & 0xFFFFFF) || silver(GetPixel(r.DC, left, mid - 1) & 0xFFFFFF));
        EXPECT_EQ(GetPixel(r.DC, left + 192, mid) & 0xFFFFFF, COLORREF(0xFFFFFF));
    }
    BoxPaintOptions.ShowNoteSeparators = false;
    TRendered r(*doc, 0);
    EXPECT_EQ(CountPixels(r.DC, margin, Ink), 0);
}

// Two columns with a line between: one line at the first column's right
// edge as tall as the band's text; none after the last column.
TEST_F(SeparatorsTest, ColumnsWithALineBetweenShowOneLineAtTheFirstColumnsEdge)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(80, u"Column text.");
    UpdateSectionRanges(*doc);
    TSection& s = *doc->Sections.At(0);
    s.Format.ColumnCount = 2;
    s.Format.EqualWidth = 1;
    s.Format.Spacing = 720;
    s.Format.LineBetween = 1;
    doc->SetFlag(dfSectionRangesStale, true);
    SetZoom(*doc, 100);
    Run();
    ASSERT_GE(Pages(), 1);
    TPage* page = PageAt(*doc, 0);
    TBox* band = FindBox(*page, [](TBox& b) { return (b.Flags & bfBand) != 0; });
    ASSERT_NE(band, nullptr);
    ASSERT_GE(band->Count(), 2);
    ASSERT_GT(band->SeparatorHeight, 0);
    const RECT first = OnPage(*band->Child(0)), second = OnPage(*band->Child(1));
    const int32_t tall = TwipsToPixelsY(*doc, band->SeparatorHeight);
    TRendered r(*doc, 0);
    // The gap between the columns holds the line, one pixel wide, ending at the edge.
    const RECT gap{first.right - 1, first.top, second.left, first.top + tall};
    const int lineInk = CountPixels(r.DC, RECT{first.right - 1, first.top, first.right, first.top + tall}, Ink);
    EXPECT_GE(lineInk, tall - 1);
    EXPECT_EQ(CountPixels(r.DC, gap, Ink), lineInk) << "nothing else in the gap";
    EXPECT_EQ(CountPixels(r.DC, RECT{second.right, second.top, 816, second.top + tall}, Ink), 0)
        << "no line after the last column";
}

}

// ---- previews and gridlines --------------------------------------------------------------------------

namespace {

RECT Unprintable{};

// A preview shows only the printer's printable area: the unprintable
// margins the printing unit reports stay blank, even under a picture that
// reaches the page's corner.
TEST_F(PageOverlayTest, APreviewLeavesThePrintersUnprintableMarginsBlank)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(3, u"Text of the preview.");
    AnchoredPicture(0, wmNone, RECT{-1440, -1440, 1440, 1440}, 0x0000FF);
    SetZoom(*doc, 100);
    Run();
    ASSERT_EQ(Pages(), 1);
    auto red = [](COLORREF c) { return c == 0x0000FF; };
    const RECT corner{0, 0, 40, 40};
    {
        TRendered r(*doc, 0);
        ASSERT_EQ(CountPixels(r.DC, corner, red), 40 * 40) << "the picture covers the page's corner";
    }
    const auto saved = ViewPaintServices.UnprintableMargins;
    Unprintable = RECT{20, 30, 40, 50};
    ViewPaintServices.UnprintableMargins = [](TDoc&, TPage&, RECT& m) {
        m = Unprintable;
        return true;
    };
    ViewOf(*doc).PreviewDocument = true;
    {
        TRendered r(*doc, 0);
        EXPECT_EQ(CountPixels(r.DC, RECT{0, 0, 20, 40}, red), 0) << "the left margin";
        EXPECT_EQ(CountPixels(r.DC, RECT{0, 0, 40, 30}, red), 0) << "the top margin";
        EXPECT_EQ(CountPixels(r.DC, RECT{20, 30, 40, 40}, red), 20 * 10) << "the printable area";
    }
    // No printer: the whole page shows.
    ViewPaintServices.UnprintableMargins = [](TDoc&, TPage&, RECT&) { return false; };
    {
        TRendered r(*doc, 0);
        EXPECT_EQ(CountPixels(r.DC, corner, red), 40 * 40);
    }
    ViewOf(*doc).PreviewDocument = false;
    ViewPaintServices.UnprintableMargins = saved;
}

// Gridlines show the edges of cells without borders as dashed grey lines on
// the screen, and not in a preview.
TEST_F(PageOverlayTest, GridlinesShowCellEdgesDashedOnTheScreenOnly)
{
    SetLayoutMeasurer(nullptr);
    for (int i = 0; i < 3; ++i)
        Row({1, 1});
    SetZoom(*doc, 100);
    Run();
    TBox* cell = FindBox(*PageAt(*doc, 0),
                         [](TBox& b) { return b.Kind == bkCell && !(b.Flags & (bfRowEnd | bfMergedAway)); });
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(static_cast<TCellBox*>(cell)->Cell->Borders[cbRight].Style, bsNone);
    const TIntPoint o = cell->LocalToPage(TIntPoint{0, 0});
    const int32_t right = o.X + cell->PixelBounds.Right - cell->PixelBounds.Left;
    const int32_t top = o.Y, bottom = o.Y + cell->PixelBounds.Bottom - cell->PixelBounds.Top;
    auto grey = [](COLORREF c) { return c == 0x808080; };
    const RECT edge{right - 1, top + 2, right + 1, bottom - 2};
    {
        TRendered r(*doc, 0);
        EXPECT_EQ(CountPixels(r.DC, edge, grey), 0) << "no gridlines without the option";
    }
    BoxPaintOptions.Gridlines = true;
    {
        TRendered r(*doc, 0);
        const int n = CountPixels(r.DC, edge, grey);
        EXPECT_GT(n, (bottom - top - 4) / 3) << "the cell's right edge";
        EXPECT_LT(n, bottom - top - 4) << "dashed";
    }
    ViewOf(*doc).PreviewDocument = true;
    {
        TRendered r(*doc, 0);
        EXPECT_EQ(CountPixels(r.DC, edge, grey), 0) << "not in a preview";
    }
    ViewOf(*doc).PreviewDocument = false;
}

}

// ---- pages laid out as they come into view -------------------------------------------------------------

namespace {

// Scrolling to where pages are not laid out yet lays out exactly the pages
// the window shows; with pagination off the paint stops at the last
// laid-out page and lays out nothing.
TEST_F(PagePaintTest, PagesComingIntoViewAreLaidOutUpToTheLastVisibleOne)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(300, u"A line of text on one of the many pages.");
    SetZoom(*doc, 100);
    Paginate(*doc, 0, 0);
    ASSERT_EQ(Pages(), 1);
    TDocView& v = ViewOf(*doc);
    ASSERT_FALSE(v.PaginatedToEnd);
    // The view reached down to five pages before: the slots of pages not
    // laid out yet follow the first one.
    v.ViewExtent.Y = 5 * 1066;
    Arrange(900, 600);
    GrowServiceBitmap(900, 600);
    // The window's top in the third slot, its bottom in the fourth.
    v.ScrollOrigin = TIntPoint{0, GetPageRect(*doc, 2).Bottom - 300};
    ASSERT_EQ(GetFirstVisiblePage(*doc), 2);
    const int32_t last = GetLastVisiblePage(*doc);
    ASSERT_EQ(last, 3);
    doc->SetFlag(dfNoPagination, true);
    PaintView(*doc);
    EXPECT_EQ(Pages(), 1) << "pagination is off";
    doc->SetFlag(dfNoPagination, false);
    static int added;
    added = 0;
    const TViewPaintServices saved = ViewPaintServices;
    ViewPaintServices.PagesAdded = [](TDoc&) { ++added; };
    // With its window the document arranges the pages it lays out.
    doc->SetFlag(dfHasWindow, true);
    PaintView(*doc);
    doc->SetFlag(dfHasWindow, false);
    ViewPaintServices = saved;
    EXPECT_EQ(Pages(), last + 1) << "up to the last visible page, no further";
    EXPECT_GE(added, 1);
    // The new page's text shows in the window.
    const TIntRect page = GetPageRect(*doc, last);
    const int32_t top = page.Top - v.ScrollOrigin.Y;
    ASSERT_LT(top + 130, 600);
    EXPECT_GT(CountPixels(ServiceBitmap->MemoryDC, RECT{page.Left + 96, top + 96, page.Left + 400, top + 130},
                          [](COLORREF c) { return c == 0; }),
              50);
}

}

// ---- partial repaints on the second text path ----------------------------------------------------------

namespace {

// The second text path paints a page's bands in three passes; a partial
// repaint gives the changed lines their background once, before the first,
// so that the text of the second pass still shows after the third.
TEST_F(PagePaintTest, APartialRepaintOnTheSecondTextPathKeepsTheLinesText)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(10, u"A line of text repainted after a change.");
    SetZoom(*doc, 100);
    Run();
    Arrange(900, 600);
    ViewOf(*doc).ScrollOrigin = TIntPoint{0, 0};
    GrowServiceBitmap(900, 600);
    TLine* line = doc->Par(4)->Lines->Obj<TLine>(0);
    const RECT lr = OnPage(*line->Box, TIntRect{line->Box->PixelMargins.Left,
                                               line->Box->PixelMargins.Top + TwipsToPixelsY(*doc, line->Top),
                                               line->Box->PixelMargins.Left + 400,
                                               line->Box->PixelMargins.Top + TwipsToPixelsY(*doc, line->Top) +
                                                   GetPixelHeight(*line)});
    const TPage* page = PageAt(*doc, 0);
    RECT onScreen = lr;
    OffsetRect(&onScreen, page->PixelBounds.Left, page->PixelBounds.Top);
    HDC win = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(win, 900, 600);
    HGDIOBJ old = SelectObject(win, bmp);
    auto black = [](COLORREF c) { return GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64; };
    PaintView(*doc, win);
    const int whole = CountPixels(win, onScreen, black);
    ASSERT_GT(whole, 100);
    LineServices.DirectWriteReady = true;
    LineServices.TextRendering = 4;
    ASSERT_TRUE(UsesDirectWrite(*doc));
    FillRectColor(win, RECT{0, 0, 900, 600}, 0x00FF00);
    TCompoundFragment* changed = NewCompoundFragment();
    changed->SetSingleRange(4, 0, 4, 3);
    PaintView(*doc, win, changed);
    ReleaseCompoundFragment(changed);
    LineServices.DirectWriteReady = false;
    LineServices.TextRendering = 0;
    EXPECT_NEAR(CountPixels(win, onScreen, black), whole, whole / 5) << "the changed line shows its text";
    SelectObject(win, old);
    DeleteObject(bmp);
    DeleteDC(win);
}

}

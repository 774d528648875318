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
    }
    void TearDown() override
    {
        ClearPages(*doc);
        StopRealFonts();
        PaginateFixture::TearDown();
    }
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
    int32_t serif = 0;
};

TEST_F(PagePaintTest, APageShowsItsTextInsideTheMarginsAndItsFloatingPicture)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(5, u"Painted text stands inside the page margins, line after line after line.");
    // A red 96 x 96 picture floating in front of the text, 1 inch right of the column.
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(96, 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            png.SetPixel(x, y, 0x0000FF);
    TMemoryStream bytes;
    png.SaveToStream(&bytes);
    TShape* s = CreatePictureShape(*doc, gkPng, static_cast<const uint8_t*>(bytes.Memory()), bytes.Size());
    s->Props->WrapMode = wmNone;
    s->Props->Stored = RECT{1440, 0, 2880, 1440};
    TField* anchor = NewFieldOfKind(mkShapeAnchor);
    anchor->Shape = s->Handle;
    doc->Markers->Add(anchor);
    TPar* a = doc->Par(2);
    a->Content.Clear();
    a->AppendCode(icMarkStart, anchor->Handle);
    a->AppendCode(icObject, s->Handle);
    a->AppendCode(icMarkEnd, anchor->Handle);
    a->AppendCode(cpFont, serif);
    a->AppendText(u"The anchor paragraph.");
    a->AppendCode(icSpecial, scParMark);
    a->ContentChanged();
    a->Normalize();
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

TEST_F(PagePaintTest, TheViewPaintsTheVisiblePagesAndBlendsTheSelection)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TextPars(120, u"A line of text on one of the pages.");
    SetZoom(*doc, 100);
    Run();
    ASSERT_GE(Pages(), 3);
    TDocView& v = ViewOf(*doc);
    v.ClientSize = TIntPoint{900, 600};
    doc->SetFlag(dfHasWindow, true);
    ArrangePages(*doc);
    doc->SetFlag(dfHasWindow, false);
    TPage* second = PageAt(*doc, 1);
    v.ScrollOrigin = TIntPoint{0, second->PixelBounds.Top + 50};
    EXPECT_EQ(GetFirstVisiblePage(*doc), 1);
    EXPECT_EQ(GetLastVisiblePage(*doc), 1);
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

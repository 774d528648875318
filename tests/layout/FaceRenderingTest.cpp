// Text is measured and drawn in the face fontconfig matches for the
// document's font name, and characters that face lacks come from the face
// that fontconfig puts next for them.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layout/Line.h"
#include "layout/Measure.h"
#include "layout/PaintLine.h"
#include "layout/ViewState.h"
#include "platform/Font.h"
#include "platform/FontFile.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/PixelCanvas.h"

int32_t StartRealFonts(const char16_t* face);
void StopRealFonts();

using namespace layouttest;
using zrv::test::TPixelCanvas;
using zrv::test::White;

namespace {

// The advance of a text in the font file at an em size, in pixels.
double FileAdvance(const zrv::platform::FontFileRef& ref, const std::u16string& text, double em)
{
    std::ifstream in(ref.path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zrv::platform::SfntFont font;
    zrv::platform::FaceMetrics m;
    zrv::platform::CharToGlyph cmap;
    if (!font.Open(zrv::platform::FontBytes(bytes.data(), bytes.size()), uint32_t(ref.index)) ||
        !zrv::platform::ReadFaceMetrics(font, m) || !cmap.Load(font))
        return 0;
    double units = 0;
    for (char16_t c : text) {
        uint16_t adv = 0;
        int16_t lsb = 0;
        zrv::platform::GlyphHMetrics(font, m, cmap.Glyph(c), adv, lsb);
        units += adv;
    }
    return units * em / m.unitsPerEm;
}

// The inked box of a column range: left, top, right, bottom (right and
// bottom inclusive); left is -1 when nothing is inked.
struct TInkBox {
    int left = -1, top = -1, right = -1, bottom = -1;
};
TInkBox InkBox(const TPixelCanvas& c, int x1, int x2)
{
    TInkBox b;
    for (int y = 0; y < c.h; ++y)
        for (int x = std::max(0, x1); x < std::min(c.w, x2); ++x)
            if (c.Ink(x, y)) {
                if (b.left < 0 || x < b.left)
                    b.left = x;
                b.right = std::max(b.right, x);
                if (b.top < 0)
                    b.top = y;
                b.bottom = y;
            }
    return b;
}

class FaceRenderingTest : public LayoutFixture {
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        SetLayoutMeasurer(nullptr);
        fonts = StartRealFonts(u"Liberation Serif") != 0;
    }
    void TearDown() override
    {
        StopRealFonts();
        LayoutFixture::TearDown();
    }
    // One line of text in the face of a font name, 24 pt.
    TPar* Line(const char16_t* face, const char16_t* text)
    {
        TPar* p = AddPar({C{cpFont, FontHandleByName(face)}, C{cpSize, 48}, text, Mark});
        p->Format = DefaultParFormat;
        ResetLines(*p, true, 14400);
        return p;
    }
    int32_t X(TPar* p, int k) { return ScaleByZoom(*doc, GetCharX(L(p, 0), k)); }
    // 24 pt at the screen's 96 DPI.
    static constexpr double Em = 32;
    bool fonts = false;
};

TEST_F(FaceRenderingTest, EachFaceMeasuresAndDrawsWithTheMatchedFontsMetrics)
{
    if (!fonts)
        GTEST_SKIP() << "Liberation Serif is not installed";
    const std::u16string sample = u"abcdefghijklmnopqrstuvwxyz QUICK BROWN FOXES";
    struct Case {
        const char16_t* name;
        const char16_t* family; // fontconfig's usual stand-in
    };
    const Case cases[] = {
        {u"Times New Roman", u"Liberation Serif"}, {u"Arial", u"Liberation Sans"}, {u"Courier New", u"Liberation Mono"},
        {u"Calibri", u"Carlito"},                  {u"Cambria", u"Caladea"},
    };
    std::vector<double> widths;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const auto ref = zrv::platform::MatchFontFile(c.name, 400, false);
        if (ref.family != c.family)
            GTEST_SKIP() << "fontconfig matches another face here";
        const double want = FileAdvance(ref, sample, Em);
        ASSERT_GT(want, 0);
        TPar* p = Line(c.name, sample.c_str());
        const int32_t n = int32_t(sample.size());
        const double laid = X(p, n) - X(p, 0);
        // Layout rounds each advance at its reference size.
        EXPECT_NEAR(laid, want, want * 0.005 + 2) << "laid out";
        TPixelCanvas canvas(900, 80);
        PaintLine(L(p, 0), canvas.dc, 0, pmAll, 0);
        const TInkBox ink = InkBox(canvas, 0, canvas.w);
        ASSERT_GE(ink.left, 0) << "nothing drawn";
        // The last glyph's ink ends within its cell, near the advance.
        EXPECT_GE(ink.right, X(p, n - 1));
        EXPECT_LE(ink.right, X(p, n) + 2);
        EXPECT_NEAR(ink.right - ink.left, want, want * 0.04 + 3) << "drawn";
        widths.push_back(laid);
    }
    // The faces differ as their own metrics say (by 19 pixels at least).
    for (size_t i = 0; i < widths.size(); ++i)
        for (size_t j = i + 1; j < widths.size(); ++j)
            EXPECT_GT(std::abs(widths[i] - widths[j]), 12) << i << " and " << j;
}

// A character the face lacks is drawn as the next face in fontconfig's order
// draws it; a Symbol bullet with no symbol face as the Unicode bullet.
TEST_F(FaceRenderingTest, MissingGlyphsComeFromAFaceThatHasThem)
{
    if (!fonts)
        GTEST_SKIP() << "Liberation Serif is not installed";
    struct Case {
        const char16_t* face;
        char16_t shown; // the character in the document
        char16_t drawn; // the character the stand-in face draws
    };
    const Case cases[] = {
        // RTF keeps a symbol font's codes below U+0100, Word's bullets at U+F0B7.
        {u"Symbol", 0xF0B7, 0x2022},          {u"Symbol", 0x00B7, 0x2022},          {u"Symbol", 0xF0A7, 0x2663},
        {u"Times New Roman", 0x65E5, 0x65E5}, {u"Times New Roman", 0x304B, 0x304B},
        {u"Arial", 0x8A9E, 0x8A9E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shown));
        const auto standIn = zrv::platform::MatchFallbackFile(c.face, 400, false, c.drawn);
        if (standIn.path.empty())
            GTEST_SKIP() << "no installed face has U+" << std::hex << int(c.drawn);
        const std::u16string text{u'x', c.shown, u'x'};
        TPar* p = Line(c.face, text.c_str());
        TPixelCanvas canvas(300, 80);
        PaintLine(L(p, 0), canvas.dc, 0, pmAll, 0);
        const TInkBox got = InkBox(canvas, X(p, 1), X(p, 2));
        ASSERT_GE(got.left, 0) << "nothing drawn";
        // The same character drawn directly in the stand-in face.
        TPixelCanvas ref(300, 80);
        HFONT font = CreateFontW(-int(Em), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                 standIn.family.c_str());
        HGDIOBJ old = SelectObject(ref.dc, font);
        SetBkMode(ref.dc, TRANSPARENT);
        SetTextAlign(ref.dc, TA_BASELINE);
        ExtTextOutW(ref.dc, 50, 50, 0, nullptr, &c.drawn, 1, nullptr);
        SelectObject(ref.dc, old);
        DeleteObject(font);
        const TInkBox want = InkBox(ref, 0, ref.w);
        ASSERT_GE(want.left, 0);
        EXPECT_EQ(got.right - got.left, want.right - want.left) << "ink width";
        EXPECT_EQ(got.bottom - got.top, want.bottom - want.top) << "ink height";
        // The cell is as wide as the stand-in's glyph.
        SIZE size{};
        HFONT again = CreateFontW(-int(Em), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                  standIn.family.c_str());
        old = SelectObject(ref.dc, again);
        GetTextExtentPoint32W(ref.dc, &c.drawn, 1, &size);
        SelectObject(ref.dc, old);
        DeleteObject(again);
        EXPECT_NEAR(X(p, 2) - X(p, 1), size.cx, 2) << "cell width";
    }
}

}

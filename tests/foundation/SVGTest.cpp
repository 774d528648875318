/*
 * Checks how TSVGImage takes its size from the document, draws it to PNG pictures, keeps results
 * for reuse and converts to other forms. Each test loads SVG text through a memory stream and then
 * examines sizes, single pixels or stream contents. Pixels are probed well inside areas of plain
 * colour, so smoothing at the edges does not matter.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "foundation/Imaging.h"
#include "foundation/PNG.h"
#include "foundation/SVG.h"
#include "tests/support/TestSupport.h"

namespace {

void LoadSvg(TSVGImage& svg, const std::string& text)
{
    TMemoryStream s;
    if (!text.empty())
        s.WriteBuffer(text.data(), int32_t(text.size()));
    // Writing leaves the position at the end, so it is moved back to the start before loading.
    s.SetPosition(0);
    svg.LoadFromStream(&s);
}

// Turns every three bytes into four letters and pads a short last group with equals signs. The
// casts are there because Memory and Size are called on a const stream.
std::string Base64(const TMemoryStream& s)
{
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = static_cast<const uint8_t*>(const_cast<TMemoryStream&>(s).Memory());
    size_t n = size_t(const_cast<TMemoryStream&>(s).Size());
    std::string out;
    for (size_t i = 0; i < n; i += 3) {
        // Missing bytes count as zero. A single byte 0x41 gives 0x410000, whose two upper six-bit
        // groups are both 16, so the output is "QQ==".
        uint32_t v = uint32_t(p[i]) << 16 | (i + 1 < n ? uint32_t(p[i + 1]) << 8 : 0) | (i + 2 < n ? p[i + 2] : 0);
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += i + 1 < n ? t[(v >> 6) & 63] : '=';
        out += i + 2 < n ? t[v & 63] : '=';
    }
    return out;
}

// Only x from 0 to 19 is painted. The right half has no content and is expected to come out white.
const char* RedLeftHalf = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">
  <rect x="0" y="0" width="20" height="20" fill="#ff0000"/>
</svg>)";

TEST(Svg, NaturalSizeComesFromTheRootElement)
{
    struct Case {
        const char* attrs;
        int w, h;
    };
    // A missing or unreadable size becomes 100, even though the viewBox says 10. Fractions are cut
    // off, so 24.9 gives 24; a unit after the number is ignored; and results are held between 1
    // and 16384.
    for (auto c : {Case{"", 100, 100}, Case{R"(width="24.9" height="50")", 24, 50},
                   Case{R"(width="30")", 30, 100}, Case{R"(height="7.99")", 100, 7},
                   Case{R"(width="12px" height=" 9.5")", 12, 9}, Case{R"(width="0" height="-4")", 1, 1},
                   Case{R"(width="1e9" height="abc")", 16384, 100}}) {
        TSVGImage svg;
        LoadSvg(svg, std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" )") + c.attrs +
                         "><rect width=\"5\" height=\"5\"/></svg>");
        EXPECT_EQ(svg.GetWidth(), c.w) << c.attrs;
        EXPECT_EQ(svg.GetHeight(), c.h) << c.attrs;
        EXPECT_TRUE(svg.HasDocument());
    }
}

TEST(Svg, UnparsablePictureFallsBackToTextOnWhite)
{
    TSVGImage svg;
    LoadSvg(svg, "<svg><rect");
    EXPECT_FALSE(svg.GetEmpty());
    // The reported size follows the screen's DPI, while the fallback picture itself is 200 pixels
    // wide.
    EXPECT_EQ(svg.GetHeight(), ScaleByDpi(200));
    EXPECT_EQ(svg.GetWidth(), svg.GetHeight());
    // Parsed says that parsing was attempted, HasDocument that it succeeded. After broken input
    // only the first is true.
    EXPECT_TRUE(svg.Parsed());
    EXPECT_FALSE(svg.HasDocument());
    TPNGImage* png = svg.GetPng();
    ASSERT_EQ(png->Width(), 200);
    int dark = 0, darkOutsideMiddle = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) {
            COLORREF c = png->Pixel(x, y);
            // On a white ground, a low red value marks a pixel of the text. Any such pixel above
            // row 50 or below row 150 counts as outside the middle.
            if (GetRValue(c) < 128) {
                dark++;
                if (y < 50 || y > 150)
                    darkOutsideMiddle++;
            }
        }
    EXPECT_GT(dark, 50) << "the fallback text is drawn";
    EXPECT_EQ(darkOutsideMiddle, 0) << "and centred vertically";
    EXPECT_EQ(png->Pixel(0, 0), RGB(255, 255, 255));
}

TEST(Svg, RendersAtNaturalAndRequestedSizes)
{
    TSVGImage svg;
    LoadSvg(svg, RedLeftHalf);
    TPNGImage* png = svg.GetPng();
    ASSERT_EQ(png->Width(), 40);
    ASSERT_EQ(png->Height(), 20);
    EXPECT_EQ(png->Pixel(5, 10), RGB(255, 0, 0));
    EXPECT_EQ(png->Pixel(35, 10), RGB(255, 255, 255));
    // The drawn picture is kept: asking again, or asking for exactly the natural size, returns the
    // same object.
    EXPECT_EQ(svg.GetPng(), png);
    EXPECT_EQ(svg.GetPngAtSize(40, 20), png);

    // The probes lie on either side of the middle of the 80-pixel width, x = 40, where the red
    // should end.
    TPNGImage* big = svg.GetPngAtSize(80, 10);
    EXPECT_EQ(svg.GetPngAtSize(80, 10), big);
    EXPECT_EQ(big->Width(), 80);
    EXPECT_EQ(big->Pixel(30, 5), RGB(255, 0, 0));
    EXPECT_EQ(big->Pixel(60, 5), RGB(255, 255, 255));
    // The earlier picture is not touched after this call: the test does not promise that it
    // outlives a request for another size.
    TPNGImage* other = svg.GetPngAtSize(10, 10);
    EXPECT_EQ(other->Width(), 10);
    EXPECT_EQ(svg.GetPngAtSize(10, 10), other);
}

TEST(Svg, OutsideFilesAreNotRead)
{
    // A red picture beside the document, and one inlined as data.
    TPNGImage red;
    red.SetPixelFormat(pf24bit);
    red.SetSize(4, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            red.SetPixel(x, y, RGB(255, 0, 0));
    std::string path = zrv::test::ScratchDir() + "/red.png";
    TMemoryStream s;
    red.SaveToStream(&s);
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(s.Memory()), long(s.Size()));
    std::string b64 = Base64(s);
    // Tries the same picture as a file URL and as a plain path. White in the middle means it was
    // not loaded.
    for (std::string href : {"file://" + path, path}) {
        TSVGImage svg;
        LoadSvg(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10"><image width="10" height="10" xlink:href=")" +
                         href + R"("/></svg>)");
        EXPECT_EQ(svg.GetPng()->Pixel(5, 5), RGB(255, 255, 255)) << href;
    }
    TSVGImage inlined;
    LoadSvg(inlined, R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10"><image width="10" height="10" xlink:href="data:image/png;base64,)" +
                         b64 + R"("/></svg>)");
    // The same picture inlined does appear, so the white results above come from refusing the file
    // and not from images failing to draw.
    EXPECT_EQ(inlined.GetPng()->Pixel(5, 5), RGB(255, 0, 0));
}

TEST(Svg, StreamsAndAssignment)
{
    TSVGImage svg;
    LoadSvg(svg, RedLeftHalf);
    TMemoryStream out;
    svg.SaveToStream(&out);
    // Saving the picture this way writes nothing, so its contents are reached through the
    // compressed and PNG streams below.
    EXPECT_EQ(out.Size(), 0);

    TMemoryStream* z = svg.GetCompressedStream();
    EXPECT_EQ(svg.GetCompressedStream(), z);
    std::string text(RedLeftHalf);
    // The buffer is sized in advance because uncompress needs to know the room available; it fails
    // if the data does not fit.
    std::string back(text.size(), '\0');
    uLongf n = uLongf(back.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &n, static_cast<const Bytef*>(z->Memory()),
                         uLong(z->Size())),
              Z_OK);
    EXPECT_EQ(back, text);

    TMemoryStream* pngStream = svg.GetPngStream();
    pngStream->SetPosition(0);
    TPNGImage png;
    png.LoadFromStream(pngStream);
    EXPECT_EQ(png.Width(), 40);
    EXPECT_EQ(png.Pixel(1, 1), RGB(255, 0, 0));

    TSVGImage copy;
    copy.Assign(&svg);
    EXPECT_EQ(copy.Bytes(), svg.Bytes());
    // Assigning copies the source bytes but not the parsed state, so the copy has yet to be
    // parsed.
    EXPECT_FALSE(copy.Parsed());
    TBitmap bmp;
    svg.AssignTo(&bmp);
    EXPECT_EQ(bmp.PixelFormat(), pf24bit);
    EXPECT_EQ(bmp.Width(), 40);
    EXPECT_EQ(bmp.Pixel(2, 2), RGB(255, 0, 0));
}

TEST(Svg, EmptyStreamLeavesThePictureEmpty)
{
    TSVGImage svg;
    LoadSvg(svg, "");
    EXPECT_TRUE(svg.GetEmpty());
    // Clearing a picture that is already empty must be harmless and leave it unparsed.
    svg.Clear();
    EXPECT_FALSE(svg.Parsed());
}

}

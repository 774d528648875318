/*
 * Encodes small generated bitmaps as JPEG and checks the result both as raw bytes and as decoded
 * pixels. Some cases go through TJPEGImage and its streams, others call the encoder and decoder
 * directly. The byte checks search for segment markers, so they depend on the JPEG layout but not
 * on where the encoder puts a segment. Pixel checks use tolerances because the compression is
 * lossy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/Jpeg.h"

namespace {

// Red grows to the right and green downwards, each from 0 to 255. Both w and h must be at least 2,
// because w - 1 and h - 1 are divisors.
void Gradient(TBitmap& b, int w, int h)
{
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            b.SetPixel(x, y, RGB(uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t((x + y) * 2)));
}

// The first value of the first quantisation table (the luminance DC step).
int FirstQuantStep(const std::vector<uint8_t>& jpg)
{
    // Starts after the two-byte start marker. The step follows the marker (2 bytes), the segment
    // length (2) and the precision and table id (1), hence i + 5.
    for (size_t i = 2; i + 5 < jpg.size(); i++)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xDB)
            return jpg[i + 5];
    return -1;
}

TEST(Jpeg, RoundTripAtQualityNinety)
{
    TBitmap src;
    Gradient(src, 64, 48);
    TJPEGImage jpg;
    EXPECT_EQ(jpg.CompressionQuality, 90);
    jpg.Assign(&src);
    ASSERT_FALSE(jpg.GetEmpty());
    // Quality 90 scales the standard luminance table by 20 %: 16 becomes 3.
    EXPECT_EQ(FirstQuantStep(jpg.Data()), 3);
    EXPECT_EQ(jpg.GetWidth(), 64);
    EXPECT_EQ(jpg.GetHeight(), 48);

    TMemoryStream s;
    jpg.SaveToStream(&s);
    // Writing left the position at the end; loading reads from the current position.
    s.SetPosition(0);
    TJPEGImage back;
    back.LoadFromStream(&s);
    TBitmap* out = back.Bitmap();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Width(), 64);
    ASSERT_EQ(out->Height(), 48);
    EXPECT_EQ(out->PixelFormat(), pf24bit);
    double total = 0;
    int worst = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            COLORREF a = src.Pixel(x, y), b = out->Pixel(x, y);
            int d[3] = {std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                        std::abs(GetBValue(a) - GetBValue(b))};
            for (int k : d) {
                total += k;
                worst = std::max(worst, k);
            }
        }
    // The mean is taken over all 9216 channel values; single values may stray further, up to 16.
    EXPECT_LT(total / (64 * 48 * 3), 2.0);
    EXPECT_LE(worst, 16);
}

TEST(Jpeg, LowerQualityGivesCoarserTables)
{
    TBitmap src;
    Gradient(src, 16, 16);
    auto q50 = zrv::platform::EncodeJpeg(src, 50);
    // Quality 50 is the unscaled standard table, so its first step stays 16.
    EXPECT_EQ(FirstQuantStep(q50), 16);
}

TEST(Jpeg, DamagedDataIsRefused)
{
    TBitmap src;
    Gradient(src, 32, 32);
    auto good = zrv::platform::EncodeJpeg(src, 90);
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> noSof(good.begin(), good.begin() + 20);
    std::vector<uint8_t> garbage(200, 0x5A);
    std::vector<Case> cases = {{"empty", {}}, {"garbage", garbage}, {"header only", noSof}};
    for (auto& c : cases) {
        TBitmap out;
        EXPECT_FALSE(zrv::platform::DecodeJpeg(c.data.data(), c.data.size(), out)) << c.what;
        EXPECT_TRUE(out.GetEmpty()) << c.what;
        TJPEGImage j;
        TMemoryStream s;
        // An empty vector's data() may be null, so nothing is written and the load meets an empty
        // stream.
        if (!c.data.empty())
            s.WriteBuffer(c.data.data(), int32_t(c.data.size()));
        s.SetPosition(0);
        EXPECT_THROW(j.LoadFromStream(&s), EInvalidPicture) << c.what;
    }
    // A file cut short decodes what it has without running past its end.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    TBitmap out;
    // Either outcome is accepted for the cut data; a success must still report the full width.
    if (zrv::platform::DecodeJpeg(cut.data(), cut.size(), out)) {
        EXPECT_EQ(out.Width(), 32);
    }
}

TEST(Jpeg, OversizedFrameIsRefusedBeforeDecoding)
{
    TBitmap src;
    Gradient(src, 16, 16);
    auto data = zrv::platform::EncodeJpeg(src, 90);
    // Patch the frame header to 60000 x 60000.
    for (size_t i = 2; i + 8 < data.size(); i++)
        if (data[i] == 0xFF && data[i + 1] == 0xC0) {
            // Height and then width follow the marker, length and precision, high byte first:
            // 0xEA60 is 234 * 256 + 96 = 60000.
            data[i + 5] = 0xEA;
            data[i + 6] = 0x60;
            data[i + 7] = 0xEA;
            data[i + 8] = 0x60;
            break;
        }
    int w = 0, h = 0;
    TBitmap out;
    EXPECT_FALSE(zrv::platform::DecodeJpeg(data.data(), data.size(), out));
    EXPECT_FALSE(zrv::platform::JpegSize(data.data(), data.size(), w, h));
    // The size is refused, yet the width read from the header is still handed back.
    EXPECT_EQ(w, 60000);
}

TEST(Jpeg, PaletteBitmapIsEncodedByItsColours)
{
    TBitmap src;
    src.SetPixelFormat(pf1bit);
    src.SetSize(16, 16);
    // Only the left half is drawn black; the right half relies on a new one-bit bitmap being
    // white.
    for (int x = 0; x < 8; x++)
        for (int y = 0; y < 16; y++)
            src.SetPixel(x, y, 0);
    TJPEGImage j;
    j.Assign(&src);
    TBitmap back;
    j.AssignTo(&back);
    EXPECT_LT(GetRValue(back.Pixel(2, 8)), 30);
    EXPECT_GT(GetRValue(back.Pixel(13, 8)), 225);
}

}

// Font files and BMP images as the drawing layer reads them.
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/FontFile.h"

// Feeds the input to the font reader, for at most four of its faces, and then to the BMP loader. A
// face that opens has its metrics, character mapping, kerning pairs and name read; glyphs are
// measured only if the metrics could be read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zrv::platform;
    FontBytes bytes(data, size);
    uint32_t fonts = SfntFont::FontCount(bytes);
    for (uint32_t i = 0; i < fonts && i < 4; ++i) {
        SfntFont font;
        if (!font.Open(bytes, i))
            continue;
        FaceMetrics m;
        bool ok = ReadFaceMetrics(font, m);
        CharToGlyph cmap;
        if (cmap.Load(font))
            (void)cmap.Glyph('A'); // builds the mapping from the chosen subtable
        ReadKernPairs(font);
        ReadFontName(font, 1);
        // The glyph numbers are fixed, so a face with fewer than 64 glyphs is also asked for ones
        // past its end.
        if (ok)
            for (uint16_t g = 0; g < 64; ++g) {
                uint16_t adv;
                int16_t lsb, a, b, c, d;
                GlyphHMetrics(font, m, g, adv, lsb);
                GlyphBox(font, m, g, a, b, c, d);
            }
    }
    if (HBITMAP bmp = LoadBitmapFromBmp(data, size))
        DeleteObject(bmp);
    return 0;
}

/*
 * Keeps a bitmap as packed, 4-byte aligned rows with row 0 at the top, and lets GDI-style code
 * draw on it through a 32-bit surface. The two copies are synchronised on demand: CanvasHandle
 * loads the rows into the surface and marks it ahead, and PullCanvas writes it back before the
 * rows are read, resized, assigned or saved. Code here that touches FBits directly therefore has
 * to pull first. Drawing code should ask the canvas for its handle again after pixel access,
 * because only that call marks the surface as ahead.
 */
#include "platform/Graphics.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/BmpHeaders.h"
#include "platform/ByteOrder.h"
#include "platform/PackedPixels.h"
#include "platform/GdiInternal.h"
#include "platform/GuiInternal.h"

using namespace zrv::platform;

// Charges 4 bytes a pixel whatever the format, as the canvas surface needs that much. The limit of
// 2^24 per side keeps the product within 2^50, so it cannot overflow.
bool PictureSizeAllowed(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > (int64_t(1) << 24) || height > (int64_t(1) << 24))
        return false;
    return width * height * 4 <= MaxPictureBytes;
}

int BitsOfPixelFormat(TPixelFormat pf)
{
    switch (pf) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit:
    case pfDevice: return 32;
    default: return 32;
    }
}

int BytesPerScanline(int width, int bitsPerPixel)
{
    // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes with one of padding. The 64-bit product avoids overflow for wide rows.
    return int(((int64_t(width) * bitsPerPixel + 31) / 32) * 4);
}

// ---- canvas ----

void TCanvas::FillRect(const RECT& r)
{
    HDC dc = Handle();
    if (!dc)
        return;
    // The brush belongs to this call and is deleted after the fill; otherwise every fill would
    // leak one.
    HBRUSH b = CreateSolidBrush(BrushColor);
    ::FillRect(dc, &r, b);
    DeleteObject(b);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    if (!graphic || graphic->GetEmpty())
        return;
    // The rectangle has the graphic's own size, so nothing is scaled; StretchDraw passes the
    // caller's rectangle instead.
    RECT r{x, y, x + graphic->GetWidth(), y + graphic->GetHeight()};
    graphic->Draw(this, r);
}

void TCanvas::StretchDraw(const RECT& r, TGraphic* graphic)
{
    if (graphic && !graphic->GetEmpty())
        graphic->Draw(this, r);
}

// Holds no handle of its own and asks the bitmap on each call, which brings the surface up to date
// first. The owner pointer is not owned and has to outlive the canvas.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* owner) : FOwner(owner) {}
    HDC Handle() override { return FOwner->CanvasHandle(); }

private:
    TBitmap* FOwner;
};

// ---- graphic ----

void TGraphic::Assign(TGraphic* source)
{
    if (!source)
        throw EInvalidPicture("Cannot assign an empty reference to a picture");
    // The target does not know the source's type, so the source is asked to convert itself. A
    // source that does not override AssignTo ends in the exception below.
    source->AssignTo(this);
}

void TGraphic::AssignTo(TGraphic*) { throw EInvalidPicture("Cannot assign this picture"); }

// ---- bitmap ----

// The 32-bit drawing surface of a bitmap's canvas. When 'ahead' is set the
// surface holds newer pixels than the bitmap's own rows.
struct TBitmap::Surface {
    QImage image;
    HDC dc = nullptr;
    bool ahead = false;
    // The body runs before the members are destroyed, so the device context goes while the image
    // it draws on still exists.
    ~Surface()
    {
        if (dc)
            DeleteSurfaceDC(dc);
    }
};

namespace {

// Gives an empty palette for depths other than 1, 4 and 8.
std::vector<PALETTEENTRY> DefaultPalette(int bits)
{
    std::vector<PALETTEENTRY> p;
    if (bits == 1) {
        p = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (bits == 4) {
        static const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                        {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (auto& c : vga)
            p.push_back({c[0], c[1], c[2], 0});
    } else if (bits == 8) {
        // 6 x 6 x 6 colour cube and a grey ramp
        for (int r = 0; r < 6; r++)
            for (int g = 0; g < 6; g++)
                for (int b = 0; b < 6; b++)
                    p.push_back({BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
        // Fills the 216 cube entries up to 256. The greys run from 255 / 41 = 6 to 40 * 255 / 41 =
        // 248, so black and white come from the cube.
        for (int i = 0; i < 40; i++) {
            BYTE v = BYTE((i + 1) * 255 / 41);
            p.push_back({v, v, v, 0});
        }
    }
    return p;
}

// Smallest squared RGB distance; the lower index wins a tie. An empty palette gives 0. The largest
// distance, 3 * 255 * 255 = 195075, is well under the starting value.
int NearestEntry(const std::vector<PALETTEENTRY>& pal, COLORREF c)
{
    int best = 0;
    int bestD = 1 << 30;
    for (size_t i = 0; i < pal.size(); i++) {
        int dr = int(pal[i].peRed) - GetRValue(c);
        int dg = int(pal[i].peGreen) - GetGValue(c);
        int db = int(pal[i].peBlue) - GetBValue(c);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = int(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

}

TBitmap::TBitmap() : FCanvas(std::make_unique<TBitmapCanvas>(this)) {}

TBitmap::~TBitmap() = default;

// Pulling comes first, as dropping the surface would discard drawing not yet in the rows.
void TBitmap::Dormant() { PullCanvas(); FSurface.reset(); }

// Const for the sake of readers, yet it rewrites the rows when the surface is ahead. Reading one
// bitmap from several threads can therefore race. In indexed formats each drawn colour becomes its
// nearest palette entry.
void TBitmap::PullCanvas() const
{
    if (!FSurface || !FSurface->ahead)
        return;
    // Drawing still held by painters has to reach the image before its pixels are read.
    FlushPaintersOn(&FSurface->image);
    FSurface->ahead = false;
    auto* self = const_cast<TBitmap*>(this);
    int bits = BitsPerPixel();
    // Searches the palette once per distinct colour instead of once per pixel.
    std::unordered_map<QRgb, int> cache;
    for (int y = 0; y < FHeight; y++) {
        const QRgb* src = reinterpret_cast<const QRgb*>(FSurface->image.constScanLine(y));
        uint8_t* row = self->FBits.data() + size_t(y) * FStride;
        for (int x = 0; x < FWidth; x++) {
            // Clears the top byte, so 32-bit rows get 0 in their fourth byte, as SetPixel writes
            // it.
            QRgb c = src[x] & 0xFFFFFF;
            if (bits == 32) {
                std::memcpy(row + x * 4, &c, 4);
            } else if (bits == 24) {
                row[x * 3] = uint8_t(qBlue(c));
                row[x * 3 + 1] = uint8_t(qGreen(c));
                row[x * 3 + 2] = uint8_t(qRed(c));
            } else {
                auto it = cache.find(c);
                int idx;
                if (it != cache.end()) {
                    idx = it->second;
                } else {
                    idx = NearestEntry(FPalette, RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))));
                    cache.emplace(c, idx);
                }
                WritePackedIndex(row, x, bits, idx);
            }
        }
    }
}

// Returns null for an empty bitmap, which the drawing methods test for. Reloading copies the whole
// picture, so alternating canvas drawing with Pixel or ScanLine costs a full copy each way.
HDC TBitmap::CanvasHandle()
{
    if (GetEmpty())
        return nullptr;
    if (!FSurface) {
        FSurface = std::make_unique<Surface>();
        FSurface->image = QImage(FWidth, FHeight, QImage::Format_RGB32);
    }
    if (!FSurface->ahead) {
        FlushPaintersOn(&FSurface->image);
        for (int y = 0; y < FHeight; y++) {
            QRgb* dst = reinterpret_cast<QRgb*>(FSurface->image.scanLine(y));
            for (int x = 0; x < FWidth; x++) {
                COLORREF c = Pixel(x, y);
                dst[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
            }
        }
        // Set only after the loop: Pixel goes through PullCanvas, which would otherwise write the
        // half-filled surface back over the rows.
        FSurface->ahead = true;
    }
    if (!FSurface->dc)
        FSurface->dc = CreateSurfaceDC(&FSurface->image, nullptr, QRegion());
    return FSurface->dc;
}

TCanvas* TBitmap::Canvas() { return FCanvas.get(); }

// Builds the new rows completely, then swaps them in. New area is white, or index 0 when an
// indexed format has no palette. With keep, the overlapping top-left part is copied, provided the
// depth is unchanged. A refused size throws before anything changes.
void TBitmap::Reallocate(int width, int height, TPixelFormat pf, bool keep)
{
    if (width < 0 || height < 0)
        throw EInvalidPicture("Invalid picture size");
    if (width > 0 && height > 0 && !PictureSizeAllowed(width, height))
        throw EInvalidPicture("The picture is too large");
    // Brings canvas drawing into the rows so that keep copies it. The surface has the old size and
    // cannot be reused.
    PullCanvas();
    FSurface.reset();
    // A picture without width or height is stored as 0 by 0.
    if (width == 0 || height == 0) {
        width = 0;
        height = 0;
    }
    int bits = BitsOfPixelFormat(pf);
    int stride = BytesPerScanline(width, bits);
    std::vector<uint8_t> nb(size_t(stride) * height);
    if (bits >= 24) {
        std::fill(nb.begin(), nb.end(), uint8_t(0xFF));
        if (bits == 32)
            for (size_t i = 3; i < nb.size(); i += 4)
                nb[i] = 0;
    } else if (!FPalette.empty()) {
        int white = NearestEntry(FPalette, 0xFFFFFF);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                WritePackedIndex(nb.data() + size_t(y) * stride, x, bits, white);
    }
    if (keep && bits == BitsPerPixel()) {
        int w = std::min(width, FWidth), h = std::min(height, FHeight);
        for (int y = 0; y < h; y++) {
            const uint8_t* src = FBits.data() + size_t(y) * FStride;
            uint8_t* dst = nb.data() + size_t(y) * stride;
            // Below 8 bits a byte can hold both a kept and a new pixel. With 5 kept pixels at 4
            // bits, the third byte's other half must stay white, so pixels are copied singly.
            if (bits >= 8) {
                std::memcpy(dst, src, size_t(w) * (bits / 8));
            } else {
                for (int x = 0; x < w; x++)
                    WritePackedIndex(dst, x, bits, ReadPackedIndex(src, x, bits));
            }
        }
    }
    // The members change last, because the copy above still needs the old rows, stride and format.
    FBits = std::move(nb);
    FWidth = width;
    FHeight = height;
    FStride = stride;
    FPixelFormat = pf;
}

void TBitmap::SetSize(int width, int height)
{
    if (width == FWidth && height == FHeight)
        return;
    // Both formats have 32 bits, so Reallocate still keeps the pixels.
    if (FPixelFormat == pfDevice)
        FPixelFormat = pf32bit;
    Reallocate(width, height, FPixelFormat, true);
}

void TBitmap::SetPixelFormat(TPixelFormat pf)
{
    if (pf == pfDevice)
        pf = pf32bit;
    if (pf == pf15bit || pf == pf16bit || pf == pfCustom)
        throw EInvalidPicture("Unsupported pixel format");
    if (pf == FPixelFormat)
        return;
    PullCanvas();
    // No pixels are carried over here. The palette is set before Reallocate, which looks up white
    // in it.
    if (FPixelFormat == pfDevice || GetEmpty()) {
        int bits = BitsOfPixelFormat(pf);
        if (bits <= 8 && FPalette.empty())
            FPalette = DefaultPalette(bits);
        Reallocate(FWidth, FHeight, pf, false);
        return;
    }
    // Colours of the old pixels, then stored in the new format.
    std::vector<COLORREF> colors(size_t(FWidth) * FHeight);
    for (int y = 0; y < FHeight; y++)
        for (int x = 0; x < FWidth; x++)
            colors[size_t(y) * FWidth + x] = Pixel(x, y);
    int bits = BitsOfPixelFormat(pf);
    if (bits <= 8) {
        // Replaced only after the old colours were read, since Pixel looks them up in this
        // palette. One that fits is kept; going from 256 colours to 4 bits brings in the 16
        // default entries.
        if (FPalette.empty() || FPalette.size() > (size_t(1) << bits))
            FPalette = DefaultPalette(bits);
    }
    Reallocate(FWidth, FHeight, pf, false);
    for (int y = 0; y < FHeight; y++)
        for (int x = 0; x < FWidth; x++)
            SetPixel(x, y, colors[size_t(y) * FWidth + x]);
}

// Gives writable access to a row, counted from the top. The pointer lasts until the rows are
// reallocated, as by SetSize, SetPixelFormat or Assign.
uint8_t* TBitmap::ScanLine(int row)
{
    if (row < 0 || row >= FHeight)
        throw EInvalidPicture("Scan line index out of range");
    PullCanvas();
    if (FSurface)
        FSurface->ahead = false; // the rows may now change
    return FBits.data() + size_t(row) * FStride;
}

const uint8_t* TBitmap::ScanLine(int row) const
{
    if (row < 0 || row >= FHeight)
        throw EInvalidPicture("Scan line index out of range");
    PullCanvas();
    return FBits.data() + size_t(row) * FStride;
}

// Stored indices stay as they are, so existing pixels take on the new colours. Canvas drawing is
// pulled first, while the old palette still gives its indices their meaning.
void TBitmap::SetPalette(const std::vector<PALETTEENTRY>& entries)
{
    PullCanvas();
    if (FSurface)
        FSurface->ahead = false;
    FPalette = entries;
    int bits = BitsPerPixel();
    // Cuts entries no index can reach: 20 entries at 4 bits become 16.
    if (bits <= 8 && FPalette.size() > (size_t(1) << bits))
        FPalette.resize(size_t(1) << bits);
}

COLORREF TBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return CLR_INVALID;
    const uint8_t* row = ScanLine(y);
    int bits = BitsPerPixel();
    // Rows hold blue, green, red, whereas RGB takes red first.
    if (bits == 32)
        return RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    if (bits == 24)
        return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    int idx = ReadPackedIndex(row, x, bits);
    if (FPalette.empty())
        return 0;
    // An index past the palette shows its last entry.
    const PALETTEENTRY& e = FPalette[std::min<size_t>(size_t(idx), FPalette.size() - 1)];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// Ignores points outside the picture. Indexed formats store the nearest palette entry, so Pixel
// may return a different colour from the one set.
void TBitmap::SetPixel(int x, int y, COLORREF c)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    uint8_t* row = ScanLine(y);
    int bits = BitsPerPixel();
    if (bits == 32) {
        row[x * 4] = GetBValue(c);
        row[x * 4 + 1] = GetGValue(c);
        row[x * 4 + 2] = GetRValue(c);
        row[x * 4 + 3] = 0;
    } else if (bits == 24) {
        row[x * 3] = GetBValue(c);
        row[x * 3 + 1] = GetGValue(c);
        row[x * 3 + 2] = GetRValue(c);
    } else {
        WritePackedIndex(row, x, bits, NearestEntry(FPalette, c));
    }
}

COLORREF TBitmap::TransparentColor()
{
    if (FTransparentFixed)
        return FTransparentColor;
    // Without a fixed colour, the bottom left pixel decides; row 0 is the top.
    return GetEmpty() ? 0 : Pixel(0, FHeight - 1);
}

void TBitmap::Assign(TGraphic* source)
{
    // Null and other graphic types both fail the cast and go to the base class, which throws or
    // lets the source convert itself.
    auto* src = dynamic_cast<TBitmap*>(source);
    if (!src) {
        TGraphic::Assign(source);
        return;
    }
    if (src == this)
        return;
    // The rows are copied directly below, so the source's canvas drawing has to be in them.
    src->PullCanvas();
    PullCanvas();
    FSurface.reset();
    FWidth = src->FWidth;
    FHeight = src->FHeight;
    FStride = src->FStride;
    FPixelFormat = src->FPixelFormat;
    FBits = src->FBits;
    FPalette = src->FPalette;
    FTransparentColor = src->FTransparentColor;
    FTransparentFixed = src->FTransparentFixed;
    Transparent = src->Transparent;
}

void TBitmap::Draw(TCanvas* canvas, const RECT& rect)
{
    if (!canvas || GetEmpty())
        return;
    HDC dc = canvas->Handle();
    if (!dc)
        return;
    QImage img(FWidth, FHeight, QImage::Format_RGB32);
    for (int y = 0; y < FHeight; y++) {
        QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < FWidth; x++) {
            COLORREF c = Pixel(x, y);
            dst[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    }
    // Turns every pixel of exactly the key colour transparent, wherever it lies. The alpha bits
    // are forced on for the comparison because qRgb sets them in the key.
    if (Transparent) {
        COLORREF t = TransparentColor();
        QImage a = img.convertToFormat(QImage::Format_ARGB32);
        QRgb key = qRgb(GetRValue(t), GetGValue(t), GetBValue(t));
        for (int y = 0; y < a.height(); y++) {
            QRgb* p = reinterpret_cast<QRgb*>(a.scanLine(y));
            for (int x = 0; x < a.width(); x++)
                if ((p[x] | 0xFF000000) == key)
                    p[x] = 0;
        }
        img = a;
    }
    QPainter* p = PainterFor(dc);
    if (!p)
        return;
    p->setRenderHint(QPainter::SmoothPixmapTransform, GetStretchBltMode(dc) == HALFTONE);
    // Scales the picture to the rectangle, with right and bottom exclusive.
    p->drawImage(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), img);
}

namespace {


}

// Consumes the stream from its position to its end, so a picture followed by other data needs a
// stream of its own. All checks come before the first change to the bitmap, which a rejected file
// leaves as it was.
void TBitmap::LoadFromStream(TStream* stream)
{
    int64_t avail = stream->Size() - stream->Position();
    // 54 bytes are the 14-byte file header and the smallest accepted information header of 40.
    if (avail < 54 || avail > MaxPictureBytes + 4096)
        throw EInvalidPicture("Bitmap image is not valid");
    std::vector<uint8_t> data(static_cast<size_t>(avail));
    stream->ReadBuffer(data.data(), int32_t(avail));
    if (data[0] != 'B' || data[1] != 'M')
        throw EInvalidPicture("Bitmap image is not valid");
    uint32_t off = GetLE32(&data[10]);
    const uint8_t* h = &data[14];
    uint32_t hsize = GetLE32(h);
    int32_t w = int32_t(GetLE32(h + 4)), ht = int32_t(GetLE32(h + 8));
    int bits = h[14] | h[15] << 8;
    uint32_t comp = GetLE32(h + 16);
    uint32_t used = GetLE32(h + 32);
    // INT32_MIN is refused because its negation below would overflow.
    if (hsize < 40 || hsize > data.size() - 14 || comp != BI_RGB || w <= 0 || ht == 0 || ht == INT32_MIN)
        throw EInvalidPicture("Bitmap image is not valid");
    bool topDown = ht < 0;
    int height = topDown ? -ht : ht;
    TPixelFormat pf;
    switch (bits) {
    case 1: pf = pf1bit; break;
    case 4: pf = pf4bit; break;
    case 8: pf = pf8bit; break;
    case 24: pf = pf24bit; break;
    case 32: pf = pf32bit; break;
    default: throw EInvalidPicture("Bitmap image is not valid");
    }
    if (!PictureSizeAllowed(w, height))
        throw EInvalidPicture("The picture is too large");
    std::vector<PALETTEENTRY> pal;
    if (bits <= 8) {
        // A count of 0 means a full table, and larger counts are cut: 300 at 8 bits reads 256
        // entries.
        uint32_t n = used ? std::min<uint32_t>(used, 1u << bits) : 1u << bits;
        // The table follows the header's announced size: at byte 54 for 40 bytes, at 138 for 124.
        size_t po = 14 + hsize;
        if (po + size_t(n) * 4 > data.size())
            throw EInvalidPicture("Bitmap image is not valid");
        for (uint32_t i = 0; i < n; i++)
            pal.push_back({data[po + i * 4 + 2], data[po + i * 4 + 1], data[po + i * 4], 0});
    }
    int stride = BytesPerScanline(w, bits);
    // The offset is tested first, so the subtraction cannot wrap below zero.
    if (off > data.size() || uint64_t(stride) * height > data.size() - off)
        throw EInvalidPicture("Bitmap image is not valid");
    FPalette.clear();
    // Drops the old pixels and surface before the new palette goes in. The second call needs that
    // palette to fill with white.
    Reallocate(0, 0, pf, false);
    FPalette = pal;
    Reallocate(w, height, pf, false);
    for (int y = 0; y < height; y++) {
        // Files normally store the bottom row first: with height 3, row 0 comes from file row 2.
        // Both sides use the same stride, so whole rows are copied.
        int srcRow = topDown ? y : height - 1 - y;
        std::memcpy(FBits.data() + size_t(y) * FStride, &data[off + size_t(srcRow) * stride], size_t(stride));
    }
}

void TBitmap::SaveToStream(TStream* stream)
{
    PullCanvas();
    int bits = BitsPerPixel();
    // 2^bits entries of 4 bytes, 1024 at 8 bits, which puts the pixels at byte 1078.
    uint32_t palBytes = bits <= 8 ? uint32_t(4u << bits) : 0;
    uint32_t imageSize = uint32_t(FStride) * uint32_t(FHeight);
    std::vector<uint8_t> out;
    AppendBmpFileHeader(out, 54 + palBytes + imageSize, 54 + palBytes);
    AppendBmpInfoHeader(out, FWidth, FHeight, uint16_t(bits), imageSize, 0, bits <= 8 ? (1u << bits) : 0);
    if (bits <= 8) {
        // Writes the full table even when the palette is shorter, matching the count and offset in
        // the headers.
        for (int i = 0; i < (1 << bits); i++) {
            PALETTEENTRY e = size_t(i) < FPalette.size() ? FPalette[size_t(i)] : PALETTEENTRY{};
            out.push_back(e.peBlue);
            out.push_back(e.peGreen);
            out.push_back(e.peRed);
            out.push_back(0);
        }
    }
    // The height in the header is positive, so rows go out from the bottom up. They already carry
    // the padding the format requires.
    for (int y = FHeight - 1; y >= 0; y--) {
        const uint8_t* r = FBits.data() + size_t(y) * FStride;
        out.insert(out.end(), r, r + FStride);
    }
    stream->WriteBuffer(out.data(), int32_t(out.size()));
}

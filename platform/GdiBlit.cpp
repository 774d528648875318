// Blits with the ternary raster operations, stretching and masks.
#include "platform/DC.h"

#include <algorithm>

#include "platform/Bitmap.h"
#include "platform/DrawBitmap.h"
#include "platform/GdiInternal.h"

namespace zrv::platform {

namespace {

// The GDI calls here turn logical rectangles into device pixels with DeviceBox, read the source
// into a 32-bit image through SourceImage or DibToImage, scale or mirror it where needed, and
// leave the drawing to Apply. Apply combines pattern, source and destination pixel by pixel inside
// the clip, or goes through DeviceApply when the destination has no pixel image. BitBlt tries
// CopyRows first and otherwise goes on to StretchBlt, which hands operations without a source to
// PatBlt. The operation code is the byte at bits 16 to 23 of the rop value.
bool IsMono(HDC dc) { return dc->bitmap && dc->bitmap->depth == 1; }

// The pattern colour at a device pixel.
struct Pattern {
    // When set, color alone answers At; otherwise image is tiled from origin.
    bool solid = true;
    QRgb color = 0;
    QImage image; // RGB32
    QPoint origin;
    QRgb At(int x, int y) const
    {
        if (solid)
            return color;
        int w = image.width(), h = image.height();
        // The remainder keeps the sign of its dividend, so the size is added and the sum reduced
        // again. With w 8, origin 0 and x -3 the first remainder is -3 and px becomes 5, a valid
        // column left of the origin.
        int px = ((x - origin.x()) % w + w) % w, py = ((y - origin.y()) % h + h) % h;
        return reinterpret_cast<const QRgb*>(image.constScanLine(py))[px];
    }
};

Pattern PatternOf(HDC dc)
{
    Pattern p;
    GdiBrush* b = dc->s.brush;
    p.origin = QPoint(dc->s.brushOrg.x, dc->s.brushOrg.y);
    if (b->log.lbStyle == BS_SOLID) {
        p.color = ToQColor(b->log.lbColor).rgb();
    } else if (b->log.lbStyle == BS_NULL) {
        p.color = qRgb(0, 0, 0);
    } else {
        p.solid = false;
        QImage img(b->pattern.size(), QImage::Format_RGB32);
        // A hatch draws its lines in the brush's own colour, while other monochrome patterns take
        // the DC's text colour. Index 0 in the pattern takes fg and index 1 takes bg; coloured
        // patterns keep their pixels.
        QRgb fg = ToQColor(b->log.lbStyle == BS_HATCHED ? b->log.lbColor : dc->s.textColor).rgb();
        QRgb bg = ToQColor(dc->s.bkColor).rgb();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, b->monoPattern ? (b->pattern.pixelIndex(x, y) ? bg : fg) : b->pattern.pixel(x, y));
        p.image = img;
    }
    // A solid colour on a monochrome surface becomes black or white by its grey value: pure green
    // has grey 127 and turns black, yellow has 215 and turns white.
    if (IsMono(dc) && p.solid)
        p.color = qGray(p.color) >= 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    return p;
}

// The source rectangle as a 32-bit image in the destination's colours.
QImage SourceImage(HDC dst, HDC src, QRect srcDev)
{
    QImage* s = PixelsFor(src);
    QImage out(srcDev.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    // Only the part within the source is copied, and the rest stays black. With srcDev starting at
    // column -2, source column 0 lands in output column 2.
    QRect inside = srcDev & s->rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(s->constScanLine(y));
        QRgb* to = reinterpret_cast<QRgb*>(out.scanLine(y - srcDev.top()));
        for (int x = inside.left(); x <= inside.right(); ++x)
            to[x - srcDev.left()] = from[x] | 0xFF000000;
    }
    bool srcMono = IsMono(src), dstMono = IsMono(dst);
    // Monochrome to colour uses the destination's colours: black bits become its text colour,
    // white bits its background colour. This runs after the fill, so pixels outside the source
    // also end up in the text colour.
    if (srcMono && !dstMono) {
        QRgb fg = ToQColor(dst->s.textColor).rgb(), bg = ToQColor(dst->s.bkColor).rgb();
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                line[x] = (line[x] & 0xFFFFFF) ? bg : fg;
        }
    } else if (!srcMono && dstMono) {
        // Colour to monochrome uses the source's background colour: pixels that match it exactly
        // turn white, the others black.
        QRgb bk = ToQColor(src->s.bkColor).rgb() & 0xFFFFFF;
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                line[x] = (line[x] & 0xFFFFFF) == bk ? 0xFFFFFFFF : 0xFF000000;
        }
    }
    return out;
}

// A printer keeps no pixels to combine with: copies draw the source, and
// operations without one paint on white paper (inverting makes black).
void DeviceApply(HDC dst, QRect dstDev, const QImage* source, uint8_t rop, const QRgb* transparent)
{
    QPainter* p = PainterFor(dst);
    if (!p)
        return;
    p->save();
    // dstDev is already in device pixels, so a transform left on the painter would move it a
    // second time.
    p->resetTransform();
    if (source) {
        if (transparent) {
            // The alpha channel is needed so that keyed pixels, set to 0 below, draw as fully
            // transparent.
            QImage keyed = source->convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < keyed.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
                for (int x = 0; x < keyed.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == *transparent)
                        line[x] = 0;
            }
            p->drawImage(dstDev.topLeft(), keyed);
        } else {
            p->drawImage(dstDev.topLeft(), *source);
        }
    } else if (rop == 0xF0) {
        const Pattern pat = PatternOf(dst);
        p->fillRect(dstDev, pat.solid ? QColor::fromRgb(pat.color) : QColor(Qt::black));
    } else if (rop == 0x00 || rop == 0x55 || rop == 0x5A) {
        p->fillRect(dstDev, Qt::black);
    } else if (rop == 0xFF) {
        p->fillRect(dstDev, Qt::white);
    }
    p->restore();
}

// Writes the operation into the destination rectangle (device pixels),
// within its clip. source (when used) has the rectangle's size; mask, when
// given, chooses the background operation where its bit is 0.
void Apply(HDC dst, QRect dstDev, const QImage* source, uint8_t fore, uint8_t back, const QImage* mask,
           QPoint maskOrg, const QRgb* transparent)
{
    QImage* img = PixelsFor(dst);
    if (!img) {
        DeviceApply(dst, dstDev, source, fore, transparent);
        return;
    }
    QRegion clip;
    EffectiveClip(dst, clip);
    // Besides clipping, this keeps the source index in range, since source has the size of dstDev.
    clip &= dstDev;
    // The pattern is built once per call, and only when an operation in use reads it.
    bool needPattern = UsesPattern(fore) || (mask && UsesPattern(back));
    Pattern pat;
    if (needPattern)
        pat = PatternOf(dst);
    for (const QRect& r : clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* d = reinterpret_cast<QRgb*>(img->scanLine(y));
            const QRgb* s = source ? reinterpret_cast<const QRgb*>(source->constScanLine(y - dstDev.top())) : nullptr;
            int my = maskOrg.y() + (y - dstDev.top());
            for (int x = r.left(); x <= r.right(); ++x) {
                QRgb S = s ? s[x - dstDev.left()] : 0;
                // Keyed pixels are skipped before any operation, so the destination keeps its
                // value there.
                if (transparent && (S & 0xFFFFFF) == *transparent)
                    continue;
                uint8_t rop = fore;
                if (mask) {
                    int mx = maskOrg.x() + (x - dstDev.left());
                    // Positions outside the mask count as bit 0 and so get the background
                    // operation.
                    bool bit = mask->rect().contains(mx, my) && mask->pixelIndex(mx, my);
                    rop = bit ? fore : back;
                }
                QRgb P = needPattern ? pat.At(x, y) : 0;
                // The alpha byte is set again after the operation, because an exclusive or of two
                // opaque pixels would leave it 0.
                d[x] = (Rop3(rop, P, S, d[x]) & 0xFFFFFF) | 0xFF000000;
            }
        }
    }
}

// A negative w or h mirrors that axis: w -20 on an image 10 wide flips it left to right and makes
// it 20 wide.
QImage Stretch(const QImage& src, int w, int h, bool smooth)
{
    QImage s = src;
    if (w < 0 || h < 0)
        s = s.mirrored(w < 0, h < 0);
    return s.scaled(std::abs(w), std::abs(h), Qt::IgnoreAspectRatio,
                    smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

// Only the corner goes through LogicalToDevice; w and h count as device pixels. Negative extents
// are folded to a positive size: a corner at 10 with w -4 gives left 6 and width 4. The sign is
// lost here, so callers that mirror must look at it themselves.
QRect DeviceBox(HDC dc, int x, int y, int w, int h)
{
    QPoint a = LogicalToDevice(dc, x, y);
    if (w < 0) {
        a.rx() += w;
        w = -w;
    }
    if (h < 0) {
        a.ry() += h;
        h = -h;
    }
    return QRect(a, QSize(w, h));
}

}

}

using namespace zrv::platform;

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop)
{
    if (!IsLiveDC(dc))
        return FALSE;
    uint8_t r = uint8_t(rop >> 16);
    // There is no source DC here, so operations that read one are refused.
    if (UsesSource(r))
        return FALSE;
    Apply(dc, DeviceBox(dc, x, y, w, h), nullptr, r, r, nullptr, QPoint(), nullptr);
    return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
{
    if (!IsLiveDC(dst))
        return FALSE;
    uint8_t r = uint8_t(rop >> 16);
    // Such operations ignore src, which may then be null; this must come before src is checked.
    if (!UsesSource(r))
        return PatBlt(dst, x, y, w, h, rop);
    if (!IsLiveDC(src) || sw == 0 || sh == 0 || w == 0 || h == 0)
        return FALSE;
    QImage source = SourceImage(dst, src, DeviceBox(src, sx, sy, sw, sh));
    // Mirroring depends on the signs differing: w -20 with sw 10 flips, while two negative widths
    // cancel out.
    bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
    if (std::abs(w) != std::abs(sw) || std::abs(h) != std::abs(sh) || flipX || flipY)
        source = Stretch(source, flipX ? -std::abs(w) : std::abs(w), flipY ? -std::abs(h) : std::abs(h),
                         dst->s.stretchMode == HALFTONE);
    Apply(dst, DeviceBox(dst, x, y, w, h), &source, r, r, nullptr, QPoint(), nullptr);
    return TRUE;
}

namespace {

// A straight copy between two colour surfaces: row by row, without the
// general operation path and its copy of the source. Pixels outside the
// source read as black, as there.
bool CopyRows(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy)
{
    // False means nothing was drawn and the caller must take the general path, which also does the
    // monochrome colour conversion.
    if (w <= 0 || h <= 0 || IsMono(dst) || IsMono(src))
        return false;
    QImage* to = PixelsFor(dst);
    const QImage* from = PixelsFor(src);
    // Within one image, writing rows could overwrite pixels still to be read, as when moving a
    // picture down by one row. The general path copies the source first.
    if (!to || !from || to == from)
        return false;
    const QRect dstDev = DeviceBox(dst, x, y, w, h);
    const QRect srcDev = DeviceBox(src, sx, sy, w, h);
    // Offsets from destination to source: with source left 5 and destination left 20, dx is -15
    // and column 22 reads column 7.
    const int dx = srcDev.left() - dstDev.left(), dy = srcDev.top() - dstDev.top();
    QRegion clip;
    EffectiveClip(dst, clip);
    clip &= dstDev;
    const QRect inside = from->rect();
    for (const QRect& r : clip) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            auto* d = reinterpret_cast<QRgb*>(to->scanLine(row));
            const int srow = row + dy;
            if (srow < inside.top() || srow > inside.bottom()) {
                // QRect's right edge is inclusive, hence the + 1 for the end pointer.
                std::fill(d + r.left(), d + r.right() + 1, QRgb(0xFF000000));
                continue;
            }
            const QRgb* s = reinterpret_cast<const QRgb*>(from->constScanLine(srow));
            for (int col = r.left(); col <= r.right(); ++col) {
                const int scol = col + dx;
                d[col] = scol >= inside.left() && scol <= inside.right() ? (s[scol] | 0xFF000000) : 0xFF000000;
            }
        }
    }
    return true;
}

}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop)
{
    // CopyRows reads both DCs at once, so the handles are checked before it is called.
    if (rop == SRCCOPY && IsLiveDC(dst) && IsLiveDC(src) && CopyRows(dst, x, y, w, h, src, sx, sy))
        return TRUE;
    return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, HBITMAP mask, int mx, int my,
             DWORD rop4)
{
    if (!IsLiveDC(dst))
        return FALSE;
    uint8_t fore = uint8_t(rop4 >> 16), back = uint8_t(rop4 >> 24);
    // Without a mask the background byte is dropped, leaving an ordinary code: 0xAACC0020 becomes
    // 0x00CC0020, which is SRCCOPY.
    if (!mask)
        return BitBlt(dst, x, y, w, h, src, sx, sy, rop4 & 0x00FFFFFF);
    const QImage* m = BitmapImage(mask);
    if (!m || m->format() != QImage::Format_Mono)
        return FALSE;
    QImage source;
    // src is checked only if one of the two operations reads it.
    bool needSource = UsesSource(fore) || UsesSource(back);
    if (needSource) {
        if (!IsLiveDC(src))
            return FALSE;
        source = SourceImage(dst, src, DeviceBox(src, sx, sy, w, h));
    }
    Apply(dst, DeviceBox(dst, x, y, w, h), needSource ? &source : nullptr, fore, back, m, QPoint(mx, my), nullptr);
    return TRUE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    UINT transparent)
{
    if (!IsLiveDC(dst) || !IsLiveDC(src) || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return FALSE;
    QImage source = SourceImage(dst, src, DeviceBox(src, sx, sy, sw, sh));
    if (w != sw || h != sh)
        source = Stretch(source, w, h, false);
    QRgb key = ToQColor(transparent).rgb() & 0xFFFFFF;
    Apply(dst, DeviceBox(dst, x, y, w, h), &source, 0xCC, 0xCC, nullptr, QPoint(), &key);
    return TRUE;
}

int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT, DWORD rop)
{
    if (!IsLiveDC(dc) || !info || !bits || sw <= 0 || sh <= 0 || w == 0 || h == 0)
        return 0;
    QImage img = DibToImage(info, bits, DibImageSize(info->bmiHeader));
    if (img.isNull())
        return 0;
    // Source y counts from the bottom row of the picture, as in the DIB.
    int top = img.height() - sy - sh;
    QImage part = img.copy(QRect(sx, top, sw, sh));
    // sw and sh are positive here, so a negative w or h alone asks for mirroring.
    if (std::abs(w) != sw || std::abs(h) != sh || w < 0 || h < 0)
        part = Stretch(part, w, h, GetStretchBltMode(dc) == HALFTONE);
    uint8_t r = uint8_t(rop >> 16);
    Apply(dc, DeviceBox(dc, x, y, w, h), &part, r, r, nullptr, QPoint(), nullptr);
    return std::abs(sh);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT)
{
    if (!IsLiveDC(dc) || !info || !bits)
        return 0;
    QImage img = DibToImage(info, bits, DibImageSize(info->bmiHeader));
    if (img.isNull())
        return 0;
    (void)startScan;
    // sy counts from the bottom row: for a picture 100 high with sy 10 and h 30, top is 60, and
    // rows 60 to 89 are drawn.
    int top = img.height() - sy - int(h);
    QImage part = img.copy(QRect(sx, top, int(w), int(h)));
    Apply(dc, DeviceBox(dc, x, y, int(w), int(h)), &part, 0xCC, 0xCC, nullptr, QPoint(), nullptr);
    return int(lines);
}

namespace zrv::platform {

void DrawBitmap(HDC dc, int x, int y, int w, int h, HBITMAP bitmap)
{
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, bitmap);
    BitBlt(dc, x, y, w, h, src, 0, 0, SRCCOPY);
    // The old bitmap goes back before the DC is deleted, so that the caller's bitmap is no longer
    // selected anywhere by this call.
    SelectObject(src, old);
    DeleteDC(src);
}

void DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap)
{
    BITMAP bm{};
    // A null handle, or one GetObjectW cannot describe, draws nothing.
    if (bitmap && GetObjectW(bitmap, sizeof bm, &bm))
        DrawBitmap(dc, x, y, bm.bmWidth, bm.bmHeight, bitmap);
}

}

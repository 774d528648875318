/*
 * Works out the size, offsets, end dots and slant of a caret for a character format and, on
 * request, draws it into one bitmap shared by the whole program. BuildCaretBitmap computes and
 * returns the measures in either case; with cbDraw it also redraws the bar picture, which
 * CaretBitmap then hands out. The end dots come from a one-entry cache that both dots of a caret
 * share. The pictures are plain globals without locking, so a handed-out pointer is good only
 * until FreeCaretBitmap runs.
 */
#include "layout/PaintCaret.h"

#include <algorithm>
#include <memory>

#include "document/Formats.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/Units.h"
#include "layout/PaintFont.h"
#include "layout/PaintLine.h"
#include "layout/ViewState.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/Pen.h"

TCaretOptions CaretOptions;

namespace {

// The one caret's picture, and the round dot it was last drawn with, which
// is remade only when its size or colours change.
struct TCaretImage {
    std::unique_ptr<TBitmap> Bar;
    std::unique_ptr<TBitmap> Dot;
    COLORREF DotBar = 0, DotColor = 0;
    int32_t DotSize = 0;
} CaretImage;

// A round dot: a 64-pixel ellipse resampled to the size.
TBitmap* DotBitmap(int32_t size, COLORREF bar, COLORREF fill)
{
    TCaretImage& c = CaretImage;
    // The pointer is tested first, so after FreeCaretBitmap the dot is made again.
    if (c.Dot && c.DotSize == size && c.DotBar == bar && c.DotColor == fill)
        return c.Dot.get();
    TBitmap big;
    big.SetPixelFormat(pf24bit);
    big.SetSize(64, 64);
    HDC dc = big.CanvasHandle();
    FillRectColor(dc, RECT{0, 0, 64, 64}, 0);
    HPEN pen = CreatePen(PS_SOLID, 3, bar);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
    Ellipse(dc, 2, 2, 62, 62);
    // The old pen and brush go back before the deletes, since GDI does not delete an object that
    // is still selected.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    DeleteObject(brush);
    c.Dot.reset(CreateResized(&big, size, size, false));
    c.DotSize = size;
    c.DotBar = bar;
    c.DotColor = fill;
    return c.Dot.get();
}

} // namespace

// Null until the first build with cbDraw and again after FreeCaretBitmap; CaretImage keeps
// ownership.
TBitmap* CaretBitmap() { return CaretImage.Bar.get(); }

void FreeCaretBitmap()
{
    CaretImage.Bar.reset();
    CaretImage.Dot.reset();
    CaretImage.DotSize = 0;
}

TCaretSize BuildCaretBitmap(TDoc* doc, const TCaretOptions& o, const int32_t* format, uint32_t flags)
{
    TCaretSize r;
    // Colours are inverted: the caret is drawn by inversion.
    int32_t width = DefaultCaretWidth;
    COLORREF bar = 0xFFFFFF;
    // The mask clears the top byte that ~ sets. The default 0x00FF00 becomes 0xFF00FF, which
    // inverts a white page back to 0x00FF00.
    const COLORREF dotColor = ~o.DotColor & 0xFFFFFF;
    const bool over = flags & cbOvertype;
    const int32_t modeWidth = over ? o.OverWidth : o.InsertWidth;
    const COLORREF modeColor = over ? o.OverColor : o.InsertColor;
    if (modeWidth > 0)
        width = modeWidth;
    if (modeColor != 0xFFFFFF)
        bar = ~modeColor & 0xFFFFFF;
    int32_t dot = 0;
    const bool held = flags & cbKeyHeld;
    if ((o.Flags & 1) || held) {
        // Before scaling, DotSize 1 gives 7 and a held key gives 23. An odd difference to the
        // bar's width adds one pixel, so the bar can stand exactly in the middle.
        dot = ScaleByDpi(2 * (held ? 9 : o.DotSize) + 5);
        if ((dot - width) % 2 != 0)
            ++dot;
    }
    // The font the text at the caret is painted in: script and small-capitals
    // sizes included, so the bar is as tall as that text.
    const int32_t size = PaintFontSize(format, true);
    const int32_t fontHeight = doc ? HalfPointsToFontHeight(*doc, size) : HalfPointsToFontHeight(size);
    TPaintFontMetrics m;
    HDC measure = CreateCompatibleDC(nullptr);
    SelectPaintFont(format, fontHeight, measure, m);
    DeleteDC(measure);
    int32_t height = m.LineHeight > 0 ? m.LineHeight : m.Ascent + m.Descent;
    if (PropSet(format[cpSmallCaps]))
        height = height * 100 / 80;
    height = std::max(1, height);
    int32_t slant = 0, x = 0, y = 0;
    if (PropSet(format[cpItalic]) && o.ItalicCursors) {
        // One column per 4 pixels of height, rounded up: height 18 gives slant 5, and a 1-pixel
        // bar becomes 5 wide.
        slant = (height + 3) / 4;
        width += slant - 1;
        x = (m.Descent + 3) / 4 + 1;
    }
    if (dot > 0) {
        if (slant) {
            width += dot + 2;
            x += (dot + 1) / 2;
        } else if (width < dot) {
            x += (dot - width) / 2;
            width = dot;
        }
        // Each dot overlaps the bar by one row: a dot of 7 puts the bar at row 6, and height 18
        // grows to 30.
        y = dot - 1;
        height += 2 * y;
    }
    r.Width = width;
    r.Height = height;
    r.XOffset = x;
    r.YOffset = y;
    r.Dot = dot;
    r.Slant = slant;
    if (flags & cbDraw) {
        std::unique_ptr<TBitmap>& caret = CaretImage.Bar;
        if (!caret)
            caret = std::make_unique<TBitmap>();
        caret->SetPixelFormat(pf24bit);
        caret->SetSize(width, height);
        HDC dc = caret->CanvasHandle();
        FillRectColor(dc, RECT{0, 0, width, height}, 0);
        // Taken anew from the options, because width has by now grown by the slant and the dots.
        const int32_t barWidth = modeWidth > 0 ? modeWidth : DefaultCaretWidth;
        const int32_t barHeight = height - 2 * y;
        if (!slant) {
            const int32_t bx = dot > 0 ? (width - barWidth) / 2 : 0;
            FillRectColor(dc, RECT{bx, y, bx + barWidth, y + barHeight}, bar);
        } else {
            // A staircase: one pixel right per 4-pixel step upwards.
            const int32_t base = dot > 0 ? (dot + 1) / 2 : 0;
            for (int32_t i = 0; i < slant; ++i) {
                // The topmost step may be shorter: a bar 18 high with slant 5 ends in a step of 2
                // pixels, cut off at y.
                const int32_t bottom = y + barHeight - 4 * i, top = std::max(y, bottom - 4);
                FillRectColor(dc, RECT{base + i, top, base + i + barWidth, bottom}, bar);
            }
        }
        if (dot > 0) {
            TBitmap* d = DotBitmap(dot, bar, dotColor);
            if (d) {
                const int32_t cx = (width - dot) / 2;
                BitBlt(dc, cx + slant / 2, 0, dot, dot, d->CanvasHandle(), 0, 0, SRCCOPY);
                BitBlt(dc, cx, height - dot, dot, dot, d->CanvasHandle(), 0, 0, SRCCOPY);
            }
        }
    }
    return r;
}

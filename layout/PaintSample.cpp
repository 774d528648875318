/*
 * Draws a miniature of a page, or of two facing pages, with gray stripes standing in for text.
 * DrawPageSample picks one scale d, in page units per pixel, that fits the pages into the target,
 * and passes it down so that margins and columns shrink alike. DrawOnePage then lays out either
 * envelope addresses or text blocks, and Block splits a block into columns before Stripes fills
 * it. Everything is composed in a memory bitmap and copied to the canvas at the end, so incomplete
 * settings still give a cleared background.
 */
#include "layout/PaintSample.h"

#include <algorithm>
#include <cmath>

#include "document/Formats.h"
#include "document/Sections.h"
#include "foundation/Colors.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Graphics.h"


namespace {

constexpr COLORREF StripeColor = 0xA0A0A0;
// The remainder test in Stripes depends on this value: offsets run 0, 2, 4 and repeat after 6, and
// the 4 picks the short stripe.
constexpr int StripePitch = 2;

void Fill(HDC dc, int32_t l, int32_t t, int32_t r, int32_t b, COLORREF c)
{
    if (r > l && b > t)
        FillRectColor(dc, RECT{l, t, r, b}, c);
}

// One-pixel text stripes; every third stripe ends a paragraph, shorter.
void Stripes(HDC dc, int32_t l, int32_t t, int32_t r, int32_t b)
{
    for (int32_t y = t; y < b; y += StripePitch)
        Fill(dc, l, y, (y - t) % 6 == 4 ? r - 6 : r, y + 1, StripeColor);
}

// Fills one band of the page, across the full width or in the section's columns.
void Block(HDC dc, const RECT& area, int32_t top, int32_t bottom, bool inColumns, const TPageSetup& p,
           const TSectionFormat* f, double d)
{
    if (!inColumns || !f || f->ColumnCount <= 1) {
        Stripes(dc, area.left, top, area.right, bottom);
        return;
    }
    const int count = std::clamp(f->ColumnCount, 1, MaxColumns);
    for (int c = 0; c < count; ++c) {
        TColumnRec col{};
        GetColumnGeometry(*f, p, c, col);
        const int32_t l = area.left + int32_t(std::lround(col.X / d));
        const int32_t r = l + int32_t(std::lround(col.Width / d));
        Stripes(dc, l, top, std::min<int32_t>(r, area.right), bottom);
        if (f->LineBetween && c + 1 < count) {
            // The dividing line stands in the middle of the gap: a SpaceAfter of 720 at d = 40 is
            // 18 pixels, so it lies 9 right of the column. The last column gets none.
            const int32_t gap = r + int32_t(std::lround(col.SpaceAfter / d)) / 2;
            Fill(dc, gap, top, gap + 1, bottom, StripeColor);
        }
    }
}

void DrawOnePage(HDC dc, int32_t x, int32_t y, int32_t pw, int32_t ph, const TPageSetup& p, int mode, int applyTo,
                 const TPageNumberOptions* numbers, const TSectionFormat* f, const TPageSampleEnvelope& e, double d,
                 bool leftPage)
{
    Fill(dc, x, y, x + pw, y + ph, ColorManager ? ColorManager->Color(dcPageBackground) : COLORREF(0xFFFFFF));
    if (mode & psEnvelope) {
        auto address = [&](int32_t ax, int32_t ay, int32_t width) {
            // Address positions are ten-thousandths of the page, so 5000 on a page 200 pixels wide
            // is 100.
            const int32_t l = x + MulDiv(ax, pw, 10000), t = y + MulDiv(ay, ph, 10000);
            for (int k = 0; k < 3; ++k)
                Fill(dc, l, t + 3 * k, std::min(l + width, x + pw - 2), t + 3 * k + 1, StripeColor);
        };
        if (e.PrintsReturnAddress)
            address(e.ReturnX, e.ReturnY, pw / 4);
        address(e.DeliveryX, e.DeliveryY, pw / 3);
        const int32_t side = (pw + ph) / 16;
        const int32_t sr = x + pw - pw / 20, st = y + ph / 20;
        Fill(dc, sr - side, st, sr, st + side, StripeColor);
    } else {
        const RECT area{x + int32_t(std::lround(p.LeftMargin / d)), y + int32_t(std::lround(p.TopMargin / d)),
                        x + pw - int32_t(std::lround(p.RightMargin / d)),
                        y + int32_t(std::lround((p.Height - p.BottomMargin) / d))};
        const int32_t h = area.bottom - area.top;
        if (applyTo == 1) {
            Block(dc, area, area.top, area.top + h / 5, false, p, f, d);
            Block(dc, area, area.top + h / 5 + StripePitch, area.bottom, true, p, f, d);
        } else if (applyTo >= 2 && applyTo <= 4) {
            // Only the middle part is shown in columns here. For a height of 100 the bands are 0
            // to 20, 22 to 80 and 82 to 100.
            Block(dc, area, area.top, area.top + h / 5, false, p, f, d);
            Block(dc, area, area.top + h / 5 + StripePitch, area.top + h * 4 / 5, true, p, f, d);
            Block(dc, area, area.top + h * 4 / 5 + StripePitch, area.bottom, false, p, f, d);
        } else {
            Block(dc, area, area.top, area.bottom, true, p, f, d);
        }
        if (numbers) {
            // 3 and 4 depend on the page's side: 3 becomes the edge next to the facing page, 4 the
            // outer edge. What remains is 0 for left, 1 for center and 2 for right.
            int a = numbers->Alignment;
            if (a == 3)
                a = leftPage ? 2 : 0;
            else if (a == 4)
                a = leftPage ? 0 : 2;
            const int32_t mx = a == 0 ? area.left : a == 1 ? (area.left + area.right) / 2 - 1 : area.right - 2;
            const int32_t my = numbers->Position == 0 ? y + (area.top - y) / 2 - 1
                                                      : area.bottom + (y + ph - area.bottom) / 2 - 1;
            Fill(dc, mx, my, mx + 2, my + 3, 0);
        }
    }
    if (mode & psFramed) {
        const COLORREF c = 0x000000;
        Fill(dc, x, y, x + pw, y + 1, c);
        Fill(dc, x, y + ph - 1, x + pw, y + ph, c);
        Fill(dc, x, y, x + 1, y + ph, c);
        Fill(dc, x + pw - 1, y, x + pw, y + ph, c);
        // The shadow lies one pixel outside the page on the right and bottom, beyond pw and ph.
        Fill(dc, x + pw, y + 1, x + pw + 1, y + ph + 1, 0x808080);
        Fill(dc, x + 1, y + ph, x + pw + 1, y + ph + 1, 0x808080);
    }
}

} // namespace

void DrawPageSample(TCanvas& canvas, const RECT& r, const TPageSetup& setup, int mode, int applyTo,
                    const TPageNumberOptions* numbers, const TSectionFormat* columns,
                    const TPageSampleEnvelope* envelope)
{
    const TPageSampleEnvelope e = envelope ? *envelope : TPageSampleEnvelope{};
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || !canvas.Handle())
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(dc, bmp);
    FillRectColor(dc, RECT{0, 0, w, h}, canvas.BrushColor);
    TPageSetup p = setup;
    // A column sample shows a single page, so mirroring is dropped before m is derived from it.
    if (columns)
        p.MirrorMargins = 0;
    auto unset = [](int32_t v) { return v == PropUndefined; };
    const bool drawable = !unset(p.Width) && !unset(p.Height) && p.Width > 0 && p.Height > 0 &&
                          !unset(p.LeftMargin) && !unset(p.RightMargin) && !unset(p.TopMargin) &&
                          !unset(p.BottomMargin) && p.MirrorMargins != 0x80;
    const int m = p.MirrorMargins ? 1 : 0;
    // Ten pixels stay free on each side and five between facing pages. A target too small for that
    // would make a divisor zero or negative, so it gets no page.
    if (drawable && w - 5 * m - 20 > 0 && h - 20 > 0) {
        // The larger ratio fits both directions: a page of 12000 by 16000 in 220 by 180 gives 60
        // and 100, so d is 100 and the page becomes 120 by 160.
        const double d = std::max(double(p.Width + m * p.Width) / (w - 5 * m - 20), double(p.Height) / (h - 20));
        const int32_t pw = int32_t(p.Width / d), ph = int32_t(p.Height / d);
        p.TextWidth = p.Width - p.LeftMargin - p.RightMargin;
        const int32_t total = pw * (1 + m) + 5 * m;
        int32_t x = (w - total) / 2;
        const int32_t y = (h - ph) / 2;
        if (m) {
            TPageSetup left = p;
            // The left page mirrors the right one, so its side margins trade places.
            std::swap(left.LeftMargin, left.RightMargin);
            DrawOnePage(dc, x, y, pw, ph, left, mode, applyTo, numbers, columns, e, d, true);
            x += pw + 5;
        }
        DrawOnePage(dc, x, y, pw, ph, p, mode, applyTo, numbers, columns, e, d, false);
    }
    BitBlt(canvas.Handle(), r.left, r.top, w, h, dc, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

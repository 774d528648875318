#pragma once
// A white 32-bit canvas to paint on and read the ink back.
#include <algorithm>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"

namespace zrv::test {

constexpr COLORREF White = 0xFFFFFF;

// A white 32-bit canvas.
struct TPixelCanvas {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    int w, h;
    TPixelCanvas(int width, int height) : w(width), h(height)
    {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bmp);
        Clear();
    }
    ~TPixelCanvas()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    void Clear()
    {
        RECT r{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(White);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
    bool Ink(int x, int y) const { return At(x, y) != White; }
    // Inked rows of a column range: first and last (-1 when none).
    std::pair<int, int> InkRows(int x1, int x2, COLORREF only = 0xFFFFFFFF) const
    {
        int top = -1, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = x1; x < x2; ++x) {
                const COLORREF c = At(x, y);
                if (c != White && (only == 0xFFFFFFFF || c == only)) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
            }
        return {top, bottom};
    }
    // The bounding box of the pixels that match (right and bottom exclusive;
    // left > right when none does).
    template <class Pred>
    RECT Box(Pred pred) const
    {
        RECT r{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pred(At(x, y))) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    RECT InkBox() const
    {
        return Box([](COLORREF c) { return c != White; });
    }
    int CountColor(int x1, int y1, int x2, int y2, COLORREF c) const
    {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += At(x, y) == c;
        return n;
    }
};

}

#pragma once
// A white 32-bit canvas to paint on and read the ink back.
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

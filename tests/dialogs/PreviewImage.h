#pragma once
// A drawn preview whose pixels a test reads.
#include <algorithm>

#include "platform/DC.h"
#include "platform/Bitmap.h"

namespace zrv::test {

struct TPreviewImage {
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    int Width, Height;
    TPreviewImage(int w, int h) : Width(w), Height(h)
    {
        DC = CreateCompatibleDC(nullptr);
        Bitmap = CreateCompatibleBitmap(DC, w, h);
        Old = SelectObject(DC, Bitmap);
    }
    ~TPreviewImage()
    {
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    // The bounding box of the pixels that match.
    template <class Pred>
    RECT Box(Pred pred) const
    {
        RECT r{Width, Height, -1, -1};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (pred(GetPixel(DC, x, y) & 0xFFFFFF)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    RECT Ink() const
    {
        return Box([](COLORREF c) { return c != 0xFFFFFF; });
    }
};

} // namespace zrv::test

/*
 * Holds one off-screen 32-bit bitmap that can be drawn on through GDI, by its memory DC, and
 * directly through its pixel memory. Direct writes flush GDI first, so that the two ways of
 * drawing keep their order. CreateServiceBitmap must come before use; growing or recreating the
 * bitmap gives new pixel memory, drops what was drawn and resets the clip. The code also owns the
 * glyph strip and the layout samples, which are composed at a fixed size and scaled to the screen.
 * FreeServiceBitmap releases them all.
 */
#include "foundation/ServiceBitmap.h"

#include <algorithm>
#include <span>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/Units.h"
#include "foundation/PNG.h"
#include "platform/Streams.h"
#include "platform/Resources.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"

TServiceBitmap* ServiceBitmap = nullptr;

// Each entry is a cell count and the cells, 1 for ink and 0 for a gap. A cell is as long as an
// interface line is thick, so the patterns grow with the line width.
const TDashPattern DashPatterns[5] = {
    {2, {1, 0}},
    {3, {1, 0, 0}},
    {5, {1, 0, 0, 0, 0}},
    {8, {1, 0, 0, 1, 0, 0, 0, 0}},
    {8, {1, 1, 0, 1, 1, 0, 0, 0}},
};

namespace {

// The pictures read from the resources for the interface, which go with the
// service bitmap: the glyph strip, the picture the layout samples show, and
// the samples made from it.
struct TServicePictures {
    TPNGImage* Glyphs = nullptr;
    TPNGImage* Cat = nullptr;
    TBitmap* Wrap[7] = {};
    TBitmap* Position[9] = {};
};

// Owns every picture it points to. The functions that free them also set the pointers to null, so
// they can be loaded or made again.
TServicePictures pictures;
constexpr COLORREF kKeyColor = RGB(128, 128, 0);

HBITMAP NewDib(int w, int h, uint32_t** bits)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    // A negative height stores the rows from the top down, so pixel (x, y) is at index y * w + x.
    // At four bytes a pixel the rows need no padding.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biSizeImage = DWORD(w) * DWORD(h) * 4;
    void* p = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    if (bits)
        *bits = static_cast<uint32_t*>(p);
    return b;
}

// A PNG picture from bytes; null when they are not one.
TPNGImage* LoadPng(const void* data, size_t size)
{
    // The stream counts in 32-bit signed integers, so a larger size could not be passed on.
    if (!data || size == 0 || size > 0x7FFFFFFF)
        return nullptr;
    TMemoryStream stream;
    stream.WriteBuffer(data, int32_t(size));
    stream.SetPosition(0);
    auto* png = NewPngImage();
    try {
        png->LoadFromStream(&stream);
    } catch (...) {
        delete png;
        return nullptr;
    }
    return png;
}

// Filled pixel by pixel with one colour; the caller owns the bitmap.
TBitmap* NewBitmap24(int w, int h, COLORREF fill)
{
    auto* b = new TBitmap;
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->SetPixel(x, y, fill);
    return b;
}

}

TServiceBitmap::TServiceBitmap()
{
    HDC screen = GetDC(nullptr);
    MemoryDC = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    SetBkMode(MemoryDC, TRANSPARENT);
    // Read before AllocateBits selects a DIB, while the DC still holds the bitmap it was created
    // with.
    InitialBitmap = static_cast<HBITMAP>(GetCurrentObject(MemoryDC, OBJ_BITMAP));
    SetHalftoneMode(MemoryDC);
    // Only the size is set here; there are no pixels until AllocateBits runs, and the drawing
    // methods do nothing while Bits is null.
    Width = ScreenUnits.MainMonitor.cx + 32;
    Height = ScreenUnits.MainMonitor.cy + 32;
}

TServiceBitmap::~TServiceBitmap()
{
    // The DC goes first, because GDI does not delete a bitmap that is still selected into a DC.
    DeleteDC(MemoryDC);
    if (DIBSection)
        DeleteObject(DIBSection);
}

void TServiceBitmap::AllocateBits()
{
    uint32_t* bits = nullptr;
    HBITMAP dib = NewDib(std::max(1, Width), std::max(1, Height), &bits);
    if (!dib)
        throw std::bad_alloc();
    Width = std::max(1, Width);
    Height = std::max(1, Height);
    // Selecting the new DIB releases the old one from the DC, which is what allows it to be
    // deleted. The old contents are not copied, and pointers taken from Bits before this call are
    // no longer valid.
    SelectObject(MemoryDC, dib);
    if (DIBSection)
        DeleteObject(DIBSection);
    DIBSection = dib;
    Bits = reinterpret_cast<uint8_t*>(bits);
    ResetClipRect();
}

void TServiceBitmap::ResetClipRect() { ClipRect = RECT{0, 0, Width, Height}; }

RECT TServiceBitmap::SafeClip() const
{
    if (!Bits)
        return RECT{};
    // ClipRect can be set larger than the bitmap, and the direct writes have no other guard
    // against leaving its memory. The result may be empty or inverted, so callers test for that.
    return RECT{std::max<LONG>(ClipRect.left, 0), std::max<LONG>(ClipRect.top, 0),
                std::min<LONG>(ClipRect.right, Width), std::min<LONG>(ClipRect.bottom, Height)};
}

void TServiceBitmap::FillBounds(int left, int top, int right, int bottom, COLORREF color)
{
    RECT c = SafeClip();
    left = std::max<int>(left, c.left);
    top = std::max<int>(top, c.top);
    right = std::min<int>(right, c.right);
    bottom = std::min<int>(bottom, c.bottom);
    if (right <= left || bottom <= top)
        return;
    // GDI may still hold drawing calls in its queue; without the flush they could land on top of
    // the pixels written here.
    GdiFlush();
    uint32_t word = ColorToPixel(color);
    for (int y = bottom - 1; y >= top; --y)
        std::fill(Row(y) + left, Row(y) + right, word);
}

void TServiceBitmap::FillSized(int left, int top, int width, int height, COLORREF color)
{
    FillBounds(left, top, left + width, top + height, color);
}

void TServiceBitmap::FillRect(const RECT& r, COLORREF color) { FillBounds(r.left, r.top, r.right, r.bottom, color); }

void TServiceBitmap::FrameBounds(int left, int top, int right, int bottom, COLORREF color)
{
    // Right and bottom are exclusive, so the frame lies inside the rectangle: for 10 to 20 the
    // last column is 19. Each side is a fill one pixel thick and is clipped on its own.
    FillBounds(left, top, right, top + 1, color);
    FillBounds(left, top, left + 1, bottom, color);
    FillBounds(right - 1, top, right, bottom, color);
    FillBounds(left, bottom - 1, right, bottom, color);
}

void TServiceBitmap::FrameSized(int left, int top, int width, int height, COLORREF color)
{
    FrameBounds(left, top, left + width, top + height, color);
}

void TServiceBitmap::FrameRect(const RECT& r, COLORREF color) { FrameBounds(r.left, r.top, r.right, r.bottom, color); }

void TServiceBitmap::FrameRectThick(const RECT& r, COLORREF color)
{
    // Nested frames going inwards: with LineWidth 2, a rectangle from 10 to 20 gets one frame at
    // 10 to 20 and another at 11 to 19.
    for (int k = 0; k < ScreenUnits.LineWidth; ++k)
        FrameBounds(r.left + k, r.top + k, r.right - k, r.bottom - k, color);
}

void TServiceBitmap::SetPixel(int x, int y, COLORREF color)
{
    // Limited by the bitmap alone; ClipRect has no effect here.
    if (!Bits || x < 0 || y < 0 || x >= Width || y >= Height)
        return;
    GdiFlush();
    uint8_t* p = Bits + (size_t(y) * size_t(Width) + size_t(x)) * 4;
    // The bytes of a pixel are in the order blue, green, red, and the fourth is left as it was.
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

namespace {

// One dashed line from a1 to a2 at b (along x when horizontal), as many
// pixels thick as an interface line. The phase stays at a1 whatever the clip
// cuts off.
void DashLine(TServiceBitmap& bm, const RECT& c, bool vertical, int b, int a1, int a2, COLORREF color, int style)
{
    if (style < 0 || style > 4 || !bm.Bits)
        return;
    GdiFlush();
    uint32_t word = ColorToPixel(color);
    const TDashPattern& pat = DashPatterns[style];
    const int lowA = vertical ? c.top : c.left, highA = vertical ? c.bottom : c.right;
    const int lowB = vertical ? c.left : c.top, highB = vertical ? c.right : c.bottom;
    if (a1 >= highA || a2 < lowA)
        return;
    // Both ends of the line are inclusive, while the clip's far edge is not, hence the 1. The near
    // end is not cut here: the loop walks from a1 and skips pixels before lowA, which keeps the
    // phase.
    a2 = std::min(a2, highA - 1);
    const int w = std::max(1, ScreenUnits.LineWidth);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(bm.Bits);
    const size_t width = size_t(bm.Width);
    for (int across = 0; across < w; ++across) {
        int bb = b + across;
        if (bb < lowB || bb >= highB)
            continue;
        int a = a1;
        // Each cell covers w pixels. Style 1 at width 2 inks two pixels, leaves four blank and
        // starts again; every row across the line repeats the same phase.
        while (a <= a2)
            for (int cell = 0; cell < pat.Length && a <= a2; ++cell)
                for (int k = 0; k < w && a <= a2; ++k, ++a)
                    if (a >= lowA && pat.Cells[cell])
                        pixels[vertical ? size_t(a) * width + size_t(bb) : size_t(bb) * width + size_t(a)] = word;
    }
}

} // namespace

void TServiceBitmap::DashLineH(int x1, int x2, int y, COLORREF color, int style)
{
    DashLine(*this, SafeClip(), false, y, x1, x2, color, style);
}

void TServiceBitmap::DashLineV(int x, int y1, int y2, COLORREF color, int style)
{
    DashLine(*this, SafeClip(), true, x, y1, y2, color, style);
}

// Glyphs ---------------------------------------------------------------------

bool LoadSharedGlyphsFrom(const void* data, size_t size)
{
    // The old strip goes first, so after a failed load there is none, and glyph cells come out as
    // plain background.
    FreeSharedGlyphs();
    pictures.Glyphs = LoadPng(data, size);
    return pictures.Glyphs != nullptr;
}

bool LoadSharedGlyphs()
{
    auto d = zrv::platform::FindResourceData("PNG", "SHAREDGLYPHS");
    return !d.empty() && LoadSharedGlyphsFrom(d.data(), d.size());
}

void FreeSharedGlyphs()
{
    delete pictures.Glyphs;
    pictures.Glyphs = nullptr;
}

TPNGImage* SharedGlyphStrip() { return pictures.Glyphs; }

void SharedGlyphCell(int index, int& x, int& width)
{
    // Wraps any index into 0 to 127. The remainder of a negative number is negative in C++, so 128
    // is added before the second one: -1 gives 127.
    index = ((index % 128) + 128) % 128;
    if (index < 25) {
        x = 16 * index;
        width = 16;
    } else if (index <= 35) {
        // Continues where the 16-pixel cells end: index 25 starts at 400, which is 16 * 25, and
        // index 35 starts at 610 and ends at 631.
        x = 21 * index - 125;
        width = 21;
    } else {
        x = -1; // past the strip
        width = 16;
    }
}

// Returns a new bitmap that the caller must delete. With no strip loaded, or a cell outside it,
// the result is just the background.
TBitmap* GetSharedGlyph(int index, COLORREF background)
{
    int x0, w;
    SharedGlyphCell(index, x0, w);
    TBitmap* cell = NewBitmap24(w, 16, background);
    // The brush-copy rule: key-coloured pixels take the background.
    if (pictures.Glyphs && x0 >= 0 && x0 + w <= pictures.Glyphs->Width() && pictures.Glyphs->Height() >= 16)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < w; ++x) {
                COLORREF c = pictures.Glyphs->Pixel(x0 + x, y) & 0xFFFFFF;
                if (c != kKeyColor)
                    cell->SetPixel(x, y, c);
            }
    // At 96 dpi the cell already has its final size. Otherwise a scaled copy is returned, and the
    // unscaled cell is deleted here.
    if (ScreenUnits.Resolution == 96)
        return cell;
    TBitmap* scaled = CreateResized(cell, ScaleByDpi(w), ScaleByDpi(16), true);
    delete cell;
    return scaled;
}

// Picture-layout samples -----------------------------------------------------

bool LoadSamplePictureFrom(const void* data, size_t size)
{
    // On failure the old picture is gone too and the pointer is null, so EnsureCat tries the
    // resource again next time.
    delete pictures.Cat;
    pictures.Cat = LoadPng(data, size);
    return pictures.Cat != nullptr;
}

namespace {

bool EnsureCat()
{
    if (pictures.Cat)
        return true;
    auto d = zrv::platform::FindResourceData("PNG", "CAT");
    return !d.empty() && LoadSamplePictureFrom(d.data(), d.size());
}

// Uses the default document colours while there is no colour manager.
COLORREF Pal(int i) { return ColorManager ? ColorManager->Color(i) : DefaultDocColor(i); }

void Fill(TBitmap* b, int left, int top, int right, int bottom, COLORREF c)
{
    // Clipped to the bitmap, as the samples pass rectangles that can reach past its edges.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, b->Width());
    bottom = std::min(bottom, b->Height());
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            b->SetPixel(x, y, c);
}

// The picture in automatic-text colour where its mask bits are set (its dark
// pixels); elsewhere the canvas stays, as a mask blit leaves it.
void PutPicture(TBitmap* canvas, int x, int y)
{
    COLORREF text = Pal(dcAutoText);
    for (int yy = 0; yy < pictures.Cat->Height(); ++yy)
        for (int xx = 0; xx < pictures.Cat->Width(); ++xx) {
            COLORREF c = pictures.Cat->Pixel(xx, yy);
            // The threshold is half of 3 * 256, so a pixel counts as dark when its channels
            // average below 128.
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 384) {
                int cx = x + xx, cy = y + yy;
                if (cx >= 0 && cy >= 0 && cx < canvas->Width() && cy < canvas->Height())
                    canvas->SetPixel(cx, cy, text);
            }
        }
}

void Bar(TBitmap* b, int x1, int x2, int top, int bottom) { Fill(b, x1, top, x2, bottom, Pal(dcRulerMargin)); }

// Draws a page of 400 by 400 with ten bars standing for lines of text, then shrinks it. Bars 0, 1,
// 8 and 9 always run the full width; the style decides what the six between them do beside the
// picture. The picture must be loaded.
TBitmap* MakeWrapSample(int s)
{
    TBitmap* c = NewBitmap24(400, 400, Pal(dcPageBackground));
    int px = s == 0 ? 25 : (400 - pictures.Cat->Width()) / 2;
    int py = (400 - pictures.Cat->Height()) / 2;
    // Style 5 puts the picture down before the bars, so the text runs over it; the other styles
    // draw it last, and in style 6 it covers full-width bars.
    if (s == 5)
        PutPicture(c, px, py);
    static const int left2[] = {80, 80, 90, 93, 130, 140}; // bars 2-7, styles 2 and 3
    static const int right2[] = {310, 315, 310, 302, 297, 285};
    for (int i = 0; i < 10; ++i) {
        int top = 25 + 37 * i, bottom = 40 + 37 * i;
        if (i < 2 || i > 7 || s == 5 || s == 6) {
            Bar(c, 20, 380, top, bottom);
            continue;
        }
        switch (s) {
        case 0:
            // Style 0 has the picture at the left, and only the seventh bar down to its right,
            // level with its lower part, is drawn.
            if (i == 7)
                Bar(c, 224, 380, top, bottom);
            break;
        case 1:
            Bar(c, 20, 76, top, bottom);
            Bar(c, 324, 380, top, bottom);
            break;
        case 2:
        case 3:
            Bar(c, 20, left2[i - 2], top, bottom);
            Bar(c, right2[i - 2], 380, top, bottom);
            // Style 3 adds short bars in the gaps within the outline that style 2 leaves open.
            if (s == 3) {
                if (i == 2)
                    Bar(c, 175, 260, top, bottom);
                else if (i == 3)
                    Bar(c, 170, 270, top, bottom);
                else if (i == 6)
                    Bar(c, 193, 225, top, bottom);
                else if (i == 7)
                    Bar(c, 190, 235, top, bottom);
            }
            break;
        default: break; // style 4: none
        }
    }
    if (s != 5)
        PutPicture(c, px, py);
    int size = ScaleByDpi(36);
    TBitmap* sample = CreateResized(c, size, size, true);
    delete c;
    return sample;
}

TBitmap* MakePositionSample(int p)
{
    int w = pictures.Cat->Width(), h = pictures.Cat->Height();
    TBitmap* c = NewBitmap24(600, 800, Pal(dcPageBackground));
    for (int i = 0; i < 12; ++i)
        Bar(c, 80, 520, 75 + 57 * i, 95 + 57 * i);
    // Positions run down the columns: 0 to 2 at the left, 3 to 5 in the middle, 6 to 8 at the
    // right. Position 5 is thus centred across, with its lower edge at 725.
    int x = p < 3 ? 80 : p < 6 ? 80 + (440 - w) / 2 : 520 - w;
    int y = p % 3 == 0 ? 75 : p % 3 == 1 ? (800 - h) / 2 : 725 - h;
    // Clears the bars behind the picture and for a quarter of its size on each side, so that the
    // text seems to flow around it.
    Fill(c, x - w / 4, y - h / 4, x + w + w / 4, y + h + h / 4, Pal(dcPageBackground));
    PutPicture(c, x, y);
    int sw = ScaleByDpi(40), sh = ScaleByDpi(56);
    TBitmap* sample = CreateResized(c, sw, sh, true);
    delete c;
    // The border is drawn after shrinking, so it stays one pixel wide at any resolution.
    COLORREF border = Pal(dcPageBorder);
    for (int xx = 0; xx < sw; ++xx) {
        sample->SetPixel(xx, 0, border);
        sample->SetPixel(xx, sh - 1, border);
    }
    for (int yy = 0; yy < sh; ++yy) {
        sample->SetPixel(0, yy, border);
        sample->SetPixel(sw - 1, yy, border);
    }
    return sample;
}

}

void MakePictureSamples()
{
    if (!EnsureCat())
        return;
    // Only empty slots are filled, so repeated calls cost little. Samples already made keep their
    // colours and picture until FreePictureSamples clears them.
    for (int s = 6; s >= 0; --s)
        if (!pictures.Wrap[s])
            pictures.Wrap[s] = MakeWrapSample(s);
    for (int p = 8; p >= 0; --p)
        if (!pictures.Position[p])
            pictures.Position[p] = MakePositionSample(p);
}

// Null for a style out of range, and also until MakePictureSamples has run. The bitmap stays owned
// here.
TBitmap* WrapSample(int style) { return style >= 0 && style < 7 ? pictures.Wrap[style] : nullptr; }

TBitmap* PositionSample(int position) { return position >= 0 && position < 9 ? pictures.Position[position] : nullptr; }

HDC ServiceDC() { return ServiceBitmap ? ServiceBitmap->MemoryDC : nullptr; }

void FreePictureSamples()
{
    for (auto& b : pictures.Wrap) {
        delete b;
        b = nullptr;
    }
    for (auto& b : pictures.Position) {
        delete b;
        b = nullptr;
    }
}

void CreateServiceBitmap()
{
    ServiceBitmap = new TServiceBitmap;
    ServiceBitmap->AllocateBits();
    // The result is not checked: the bitmap works without the glyph strip.
    LoadSharedGlyphs();
}

void FreeServiceBitmap()
{
    FreePictureSamples();
    delete ServiceBitmap;
    ServiceBitmap = nullptr;
    FreeSharedGlyphs();
    delete pictures.Cat;
    pictures.Cat = nullptr;
}

void GrowServiceBitmap(int windowWidth, int windowHeight)
{
    if (!ServiceBitmap)
        return;
    // The bitmap only grows. From 1952 by 1112, a window of 2000 by 900 makes it 2032 by 1112: the
    // width gets 32 to spare and the height stays. The object and its DC remain the same.
    if (windowWidth <= ServiceBitmap->Width && windowHeight <= ServiceBitmap->Height)
        return;
    ServiceBitmap->Width = std::max(windowWidth + 32, ServiceBitmap->Width);
    ServiceBitmap->Height = std::max(windowHeight + 32, ServiceBitmap->Height);
    ServiceBitmap->AllocateBits();
}

void RecreateServiceBitmap()
{
    if (!ServiceBitmap)
        return;
    auto* next = new TServiceBitmap;
    // Keeps the size reached by growing instead of the one the constructor takes from the main
    // monitor.
    next->Width = ServiceBitmap->Width;
    next->Height = ServiceBitmap->Height;
    next->AllocateBits();
    // The old bitmap is deleted only after the new one has its pixels. Its DC goes with it, so a
    // handle got earlier from ServiceDC must be fetched again.
    delete ServiceBitmap;
    ServiceBitmap = next;
}

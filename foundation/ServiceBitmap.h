#pragma once
// The shared off-screen bitmap that painting goes through, its direct pixel
// operations, the shared glyph strip and the picture-layout samples.
#include <cstdint>

#include "platform/Object.h"
#include "platform/WinGdi.h"

class TBitmap;
class TPNGImage;

class TServiceBitmap : public TObject {
public:
    // Sized from the main window's monitor plus 32 each way; no pixels
    // until AllocateBits.
    TServiceBitmap();
    TServiceBitmap(const TServiceBitmap&) = delete;
    TServiceBitmap& operator=(const TServiceBitmap&) = delete;
    ~TServiceBitmap() override;

    // A 32-bit top-down DIB section of Width x Height selected into the DC.
    void AllocateBits();
    void ResetClipRect();

    // Direct pixel operations in bitmap pixels, clipped to ClipRect.
    void FillBounds(int left, int top, int right, int bottom, COLORREF color);
    void FillSized(int left, int top, int width, int height, COLORREF color);
    void FillRect(const RECT& r, COLORREF color);
    void FrameBounds(int left, int top, int right, int bottom, COLORREF color);
    void FrameSized(int left, int top, int width, int height, COLORREF color);
    void FrameRect(const RECT& r, COLORREF color);
    void FrameRectThick(const RECT& r, COLORREF color);
    // Anywhere in the bitmap; the clip rectangle is not consulted.
    void SetPixel(int x, int y, COLORREF color);
    void DashLineH(int x1, int x2, int y, COLORREF color, int style);
    void DashLineV(int x, int y1, int y2, COLORREF color, int style);

    HBITMAP DIBSection = nullptr;
    HBITMAP InitialBitmap = nullptr;
    HDC MemoryDC = nullptr;
    uint8_t* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    // Right and bottom exclusive. Painting code narrows it directly; it is
    // kept within the bitmap by every operation that reads it.
    RECT ClipRect;

private:
    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(Bits) + size_t(y) * size_t(Width); }
    // The clip rectangle within the bitmap.
    RECT SafeClip() const;
};

// A program colour as the pixel word of the DIB (red x 65536 + green x 256 + blue).
constexpr uint32_t ColorToPixel(COLORREF c)
{
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

extern TServiceBitmap* ServiceBitmap;
HDC ServiceDC();

// Five dash patterns: length and on/off cells, each cell ScreenUnits.LineWidth long.
struct TDashPattern {
    int Length;
    uint8_t Cells[8];
};
extern const TDashPattern DashPatterns[5];

// The shared glyph strip (resource SHAREDGLYPHS of type PNG), or null
// before it is loaded.
TPNGImage* SharedGlyphStrip();
bool LoadSharedGlyphs();
// Loads the strip from PNG data instead (tests).
bool LoadSharedGlyphsFrom(const void* data, size_t size);
void FreeSharedGlyphs();
// Cell index (modulo 128) of the strip with the key colour (128, 128, 0)
// replaced by background, resampled to the screen DPI; the caller frees it.
// Indexes past the strip's 36 cells give a 16-pixel cell of background.
TBitmap* GetSharedGlyph(int index, COLORREF background);
// x and width of a cell in the strip.
void SharedGlyphCell(int index, int& x, int& width);

// Picture-layout samples: wrap styles 0-6 and positions 0-8, drawn in the
// current colour palette on demand.
// Null until made, and past the ends.
TBitmap* WrapSample(int style);
TBitmap* PositionSample(int position);
void MakePictureSamples();
void FreePictureSamples();
// The CAT picture from PNG data instead of the resource (tests).
bool LoadSamplePictureFrom(const void* data, size_t size);

// The service bitmap and its DC as the managers make them at start.
void CreateServiceBitmap();
void FreeServiceBitmap();
// The main window grows the bitmap when it grows past it; never shrinks.
void GrowServiceBitmap(int windowWidth, int windowHeight);
// After a system colour change: a new bitmap of the same size.
void RecreateServiceBitmap();

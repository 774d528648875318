#pragma once
// Bitmaps in memory: exact and quantised palettes with dithering,
// Mitchell-Netravali resampling with sharpening, DPI scaling of pixel
// sizes, content crop, rotation, lightening and picture resources.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Graphics.h"

class TPNGImage;
class TJPEGImage;
class TMetafile;

// ---- screen and DPI ----

// Start-up routine 7: the screen context, the screen DPI from it under the
// interface zoom, the stock drawing objects. Done routine 3 releases it.
void StartGraphics();
void DoneGraphics();

// n x screen DPI / 96, truncating (the screen DPI includes the interface zoom).
int ScaleByDpi(int n);
void ScaleByDpiInPlace(int& n);
// HALFTONE stretching; the brush origin is kept.
void SetHalftoneMode(HDC dc);
// The whole of self over the whole of dest with HALFTONE stretching.
void StretchTo(TBitmap* self, TBitmap* dest);

// ---- resampling ----

// The whole source (made 24-bit) into the whole destination (made 24-bit).
void Resample(TBitmap* self, TBitmap* dest, bool sharpen);
// A copy at the same size, else a 24-bit bitmap of that size by Resample.
TBitmap* CreateResized(TBitmap* self, int width, int height, bool sharpen);
// The Mitchell-Netravali filter with B = C = 1/3.
float MitchellFilter(float x);

// ---- palettes ----


// Pixel values red x 65536 + green x 256 + blue.
void CollectColors(TBitmap* bitmap, std::vector<uint32_t>& list);
// 1, 4 or 8 bits per pixel with an exact palette when the picture has at
// most 256 colours; else it stays 24-bit. Writers that need 8-bit palettes
// pass eightBit: 3 to 16 colours then take 8 bits too.
void ReduceBitmapColors(TBitmap* picture, bool eightBit = false);
// A new 8-bit bitmap with 2^(level + 1) palette colours. With showProgress
// the progress hook hears each row as it is done.
TBitmap* QuantizeToPalette(TBitmap* bitmap, int level, bool showProgress);

class TColorLookup : public TObject {
public:
    explicit TColorLookup(const std::vector<PALETTEENTRY>& palette);
    int FindNearest(int red, int green, int blue, int& outRed, int& outGreen, int& outBlue);

private:
    std::vector<PALETTEENTRY> FPalette;
    std::vector<int16_t> FCache; // 32768 cells of 5-bit blue, green, red
};

class TDitherer : public TObject {
public:
    TDitherer(int width, TColorLookup* lookup, bool noDiffusion);
    // Returns the palette index; outColor is its colour.
    int Dither(int red, int green, int blue, COLORREF& outColor);
    void NextRow();
    int Direction() const { return FDirection; }

private:
    int FDirection = 1;
    int FDirection2 = 2;
    int FX = 0;
    int FWidth;
    TColorLookup* FLookup;
    bool FNoDiffusion;
    // [channel][row 0 current, 1 next, 2 after next], width + 4 entries,
    // two guards at each end.
    std::vector<int32_t> FErrors[3][3];
    static constexpr int Divisor = 32;
};

class TOctreeNode : public TObject {
public:
    ~TOctreeNode() override;
    bool Leaf = false;
    int64_t PixelCount = 0;
    int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
    TOctreeNode* Next = nullptr;
    TOctreeNode* Children[8] = {};
};

class TColorQuantizer : public TObject {
public:
    explicit TColorQuantizer(int maxColors);
    ~TColorQuantizer() override;
    void Process(TBitmap* bitmap);
    // Leaf colours, depth first, children 0 to 7.
    void GetPalette(std::vector<PALETTEENTRY>& entries);
    int LeafCount() const { return FLeafCount; }

private:
    void AddColor(int r, int g, int b);
    void Reduce();

    TOctreeNode* FRoot = nullptr;
    int FLeafCount = 0;
    TOctreeNode* FReducible[8] = {};
    int FMaxColors;
};

// ---- other routines ----

// The content of a 24-bit rendering with a five-pixel border of background.
void AutoCropRect(TBitmap* bitmap, RECT& rect, COLORREF background);
// The same against the current palette's page background.
void AutoCropRect(TBitmap* bitmap, RECT& rect);
// Turned 90 degrees counter-clockwise; 8 and 24-bit pixels are moved.
void RotateBitmap(TBitmap*& bitmap);

constexpr int LighteningFactor = 7; // tenths
int LightenChannel(int c);
COLORREF LightenColor(COLORREF c);
// The same with its own factor (tenths).
COLORREF LightenColorBy(COLORREF c, int factor);
void LightenBitmap(TBitmap* bitmap, int factor);

// ---- metafiles ----

// size.cx 0: the metafile frame in screen pixels (at least 1 each way).
// Fills white, plays the metafile over the whole bitmap, then reduces its
// colours. Raises EInvalidPicture when the size is over the picture cap.
void RenderMetafileToBitmap(TMetafile* metafile, TBitmap* bitmap, SIZE size);
// A copy of the rendering's bitmap handle, or null when anything fails.
HBITMAP RenderMetafileToHandle(TMetafile* metafile, SIZE size);
void RenderMetafileToJpeg(TMetafile* metafile, TJPEGImage* jpeg, SIZE size);
// An enhanced metafile of the bitmap's size that draws it; a transparent
// bitmap shows white for its transparent colour. The caller frees it.
TMemoryStream* BitmapToMetafileStream(TBitmap* bitmap);

// ---- resources ----

// From the program's resources of type PNG or JPEG; false when missing or
// unreadable.
bool LoadPngResource(std::string_view name, TPNGImage* picture);
bool LoadJpegResource(std::string_view name, TJPEGImage* picture);

#pragma once
// Pictures in memory: the graphic base class, device-independent bitmaps
// with their palette, and the canvas a bitmap is drawn on.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/GdiTypes.h"
#include "platform/Object.h"
#include "platform/Streams.h"

// Unwinds to the caller without a message (format errors of readers).
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};
// A picture that cannot be made (too large, unknown kind).
class EInvalidPicture : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};
constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// Decoded pictures are held to this many bytes at 32 bits per pixel; a
// larger picture fails to load instead of exhausting memory.
constexpr int64_t MaxPictureBytes = int64_t(256) << 20;
// Whether a picture of that size may be decoded (both sides positive).
bool PictureSizeAllowed(int64_t width, int64_t height);

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
int BitsOfPixelFormat(TPixelFormat pf);

class TGraphic;
class TBitmap;

// Drawing on a device context. A bitmap's canvas makes its context on
// demand; ask for Handle() each time rather than keeping it across direct
// pixel access, as the pixels move between the two.
class TCanvas : public TObject {
public:
    explicit TCanvas(HDC dc = nullptr) : FHandle(dc) {}
    virtual HDC Handle() { return FHandle; }
    void SetHandle(HDC dc) { FHandle = dc; }

    COLORREF BrushColor = 0xFFFFFF;
    // Fills with BrushColor.
    void FillRect(const RECT& r);
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const RECT& r, TGraphic* graphic);

protected:
    HDC FHandle = nullptr;
};

class TGraphic : public TObject {
public:
    ~TGraphic() override = default;
    // Copies source; the default asks source to assign itself to this.
    virtual void Assign(TGraphic* source);
    // Raises EInvalidPicture when the destination cannot take this picture.
    virtual void AssignTo(TGraphic* dest);
    virtual void Draw(TCanvas* canvas, const RECT& rect) = 0;
    virtual bool GetEmpty() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;

    bool Transparent = false;
};

// Rows are stored top-down, each padded to 32 bits; ScanLine(0) is the top
// row. Palette formats (1, 4, 8 bits) keep up to 2^bits entries.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    ~TBitmap() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int GetWidth() override { return FWidth; }
    int GetHeight() override { return FHeight; }
    bool GetEmpty() override { return FWidth == 0 || FHeight == 0; }
    // Keeps the overlapping pixels; new ones are white. Raises
    // EInvalidPicture beyond the picture memory cap.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, FHeight); }
    void SetHeight(int height) { SetSize(FWidth, height); }

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Converts the pixels; to a palette format through the nearest entry of
    // the current palette (a default one when there is none).
    void SetPixelFormat(TPixelFormat pf);
    int BitsPerPixel() const { return BitsOfPixelFormat(FPixelFormat); }

    uint8_t* ScanLine(int row);
    const uint8_t* ScanLine(int row) const;
    int RowBytes() const { return FStride; }

    const std::vector<PALETTEENTRY>& Palette() const { return FPalette; }
    void SetPalette(const std::vector<PALETTEENTRY>& entries);

    // Colour of a pixel as red | green << 8 | blue << 16, and back (palette
    // formats take the nearest entry).
    COLORREF Pixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF c);

    TCanvas* Canvas();
    // Releases the canvas context (done by every pixel access).
    void Dormant();

    // Transparent colour: explicit, or the bottom-left pixel.
    COLORREF TransparentColor();
    void SetTransparentColor(COLORREF c) { FTransparentColor = c; FTransparentFixed = true; }

    void Assign(TGraphic* source) override;
    void Draw(TCanvas* canvas, const RECT& rect) override;
    // BMP file image.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;

    // Internal: the canvas context, made or refreshed from the pixels.
    HDC CanvasHandle();

private:
    friend class TBitmapCanvas;
    struct Surface;
    void PullCanvas() const;
    void Reallocate(int width, int height, TPixelFormat pf, bool keep);

    int FWidth = 0;
    int FHeight = 0;
    int FStride = 0;
    TPixelFormat FPixelFormat = pfDevice;
    std::vector<uint8_t> FBits;
    std::vector<PALETTEENTRY> FPalette;
    COLORREF FTransparentColor = 0;
    bool FTransparentFixed = false;
    std::unique_ptr<TCanvas> FCanvas;
    mutable std::unique_ptr<Surface> FSurface;
};

// Bytes of one row of a bitmap of that width and depth, padded to 32 bits.
int BytesPerScanline(int width, int bitsPerPixel);

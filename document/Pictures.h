#pragma once
// The picture of a shape: its bytes in a backing file, the decoded image
// loaded on demand and dropped under memory pressure, its colour count, PNG
// data for the writers, the wrap contour of its outline, and drawing into a
// paint rectangle.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GdiTypes.h"
#include "platform/Object.h"

class TBitmap;
class TJPEGImage;
class TMemory;
class TPNGImage;
class TSVGImage;
class TShape;

// Picture kinds.
enum : uint8_t { gkEmf = 0, gkPng = 1, gkJpeg = 2, gkSvg = 3, gkNone = 255 };

// Paint-record flags.
enum : uint32_t { gdSelected = 0x1, gdDimmed = 0x2 };

// Decoded pictures of all documents stay loaded while their total is at or
// below this many bytes.
constexpr int64_t PictureMemoryLimit = 0x10000000;

struct TGraphicPaint {
    HDC DC = nullptr;
    RECT Rect{};                      // pixels
    uint32_t Flags = 0;
    COLORREF Background = 0xFF000000; // automatic
    // How the view draws pictures.
    bool ShowPlaceholders = false;    // the view option to show picture placeholders
    bool Printing = false;            // printing or print preview
    int32_t Zoom = 100;               // percent, for the placeholder font
    int32_t Unit = 1;                 // selection frame unit (pixels)
    int32_t HandleSize = 8;           // pixels
    HRGN SelectionRegion = nullptr;   // selected shapes add their frame and handles here
};

class TDocGraphic : public TObject {
public:
    explicit TDocGraphic(TShape* shape);
    ~TDocGraphic() override;
    TDocGraphic(const TDocGraphic&) = delete;
    TDocGraphic& operator=(const TDocGraphic&) = delete;

    int32_t ColorCount = 0;
    TShape* Shape = nullptr;
    std::u16string FileName;
    int FileHandle = -1;               // the backing file, open for reading
    int32_t LoadedSize = 0;
    int32_t PaintCount = 0;
    int32_t MappingMode = 8;
    int32_t ExtentX = 0;
    int32_t ExtentY = 0;
    std::vector<uint8_t> PngData;      // PNG rendering of a metafile for the writers
    TPNGImage* Png = nullptr;
    TJPEGImage* Jpeg = nullptr;
    TSVGImage* Svg = nullptr;
    TBitmap* Dimmed = nullptr;
    uint8_t Unloaded = 1;
    uint8_t Kind = gkNone;
    // The backing file was created by this program in its private temporary
    // folder; only then is it deleted with the picture.
    bool OwnsFile = false;

    // The backing file. inPlace: fileName itself becomes the backing file
    // (only for temporary files the caller just wrote); otherwise a new
    // temporary file receives a copy of fileName, or bytes when fileName is
    // empty. Raises EFCreateError / EFOpenError when a file cannot be had.
    void SetSourceFile(std::u16string_view fileName, const uint8_t* bytes, bool inPlace, int64_t count);
    void SetSourceBytes(const uint8_t* bytes, int64_t count) { SetSourceFile({}, bytes, false, count); }
    // The backing file's bytes (empty when there is none or it cannot be read).
    std::vector<uint8_t> ReadSource() const;

    void SetUnloaded(bool unloaded);
    bool IsLoaded() const { return !Unloaded; }
    // Loads; the PNG, JPEG or SVG object; nullptr for a metafile.
    TObject* GetGraphic();
    // Loads; the PNG, the JPEG's decoded bitmap, or the SVG's PNG rendering.
    TBitmap* GetRasterGraphic();
    // Loads; a new bitmap of the picture (the caller frees it); nullptr when
    // it does not load.
    TBitmap* CreateBitmap();
    // The metafile bytes of a kind-0 picture while loaded.
    const std::vector<uint8_t>& MetafileData() const { return FMetafileData; }
    // For the writers: PNG rendering of a metafile at the shape's render size.
    void MakePngData();
    int32_t GetColorCount();
    void UpdateLoadedSize();
    // The picture's pixel size (loads; a metafile from its frame); false when
    // it does not load.
    bool GetPixelSize(int32_t& width, int32_t& height);
    // The outline as a wrap polygon: pairs of 32-bit (x, y) in 0..21600.
    void ComputeWrapContour(TMemory* output);
    void Draw(const TGraphicPaint& paint);

private:
    void Load();
    void Unload();
    void CloseFile();
    std::vector<uint8_t> FMetafileData;
};

// The outline of a bitmap as a wrap polygon (pairs of 32-bit x, y in
// 0..21600); the default square when nothing stands out.
void ComputeBitmapWrapContour(TBitmap* bitmap, TMemory* output);
// The default square (21600, 0), (21600, 21600), (0, 21600), (0, 0).
void WriteDefaultWrapPolygon(TMemory* output);

// Total bytes of decoded pictures of all documents.
int64_t TotalPictureMemory();
bool IsPictureMemoryHigh();
// Whether a picture just drawn may stay loaded; may unload the least-painted
// other picture instead.
bool KeepPictureLoaded(TDocGraphic* graphic);
// Tests: the last drawn picture is forgotten.
void ResetPictureTracking();
// Tests: raises the total by delta bytes (to simulate memory pressure).
void AdjustPictureMemoryForTesting(int64_t delta);

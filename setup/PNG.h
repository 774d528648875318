#pragma once
// The setup program's own small PNG reader, for its logo.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/WinBase.h"

class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPNGImage;
class TChunkList;

class TChunk {
public:
    explicit TChunk(TChunkList* list) : List(list) {}
    virtual ~TChunk() = default;
    virtual void Decode() {}

    TChunkList* List;
    std::vector<uint8_t> Data;
    char Type[4] = {};
};

class TChunkIHDR : public TChunk {
public:
    explicit TChunkIHDR(TChunkList* list) : TChunk(list) { Data.resize(13); }
    uint32_t Width() const;
    uint32_t Height() const;
    uint8_t BitDepth() const { return Data[8]; }
    uint8_t ColorType() const { return Data[9]; }
};

class TChunkIDAT : public TChunk {
public:
    using TChunk::TChunk;
    void Decode() override;
};

class TChunkPLTE : public TChunk {
public:
    using TChunk::TChunk;
    std::vector<COLORREF> Palette() const;
};

class TChunkIEND : public TChunk {
public:
    using TChunk::TChunk;
};

class TChunkList {
public:
    explicit TChunkList(TPNGImage* image) : Image(image) {}
    TChunk* Find(const char type[4]) const;

    TPNGImage* Image;
    std::vector<std::unique_ptr<TChunk>> Chunks;
};

using TChunkFactory = std::unique_ptr<TChunk> (*)(TChunkList*);
struct TChunkClass {
    char Type[4];
    TChunkFactory Create;
};
// The chunk types the reader knows: IEND, IHDR, IDAT, PLTE.
const std::vector<TChunkClass>& TChunkClasses();

class TPNGImage {
public:
    // Limits against damaged or hostile files.
    static constexpr uint32_t MaxSide = 16384;
    static constexpr uint64_t MaxPixels = uint64_t(1) << 26;
    static constexpr size_t MaxImageData = size_t(256) << 20;

    // Decodes a PNG stream; EInvalidGraphic when it is not one this reader
    // can show. The previous image is kept on failure.
    void LoadFromStream(const uint8_t* data, size_t size);
    void LoadFromFile(const std::string& path);
    void SaveToStream(std::vector<uint8_t>&) const {}

    // Palette formats have 1, 4 or 8 bits per pixel; true colour is 32-bit,
    // bytes blue, green, red, alpha.
    int Width = 0, Height = 0, PixelBits = 0;
    size_t Stride = 0; // bytes per scan line, 4-byte aligned
    std::vector<COLORREF> Palette;
    std::vector<uint8_t> Bits;

    const uint8_t* ScanLine(int y) const { return Bits.data() + size_t(y) * Stride; }
    int PixelIndex(int x, int y) const;      // palette formats
    COLORREF PixelColor(int x, int y) const; // any format (alpha dropped)
    uint8_t PixelAlpha(int x, int y) const;  // 255 for palette formats
};

// Undoes one PNG row filter in place (bpp: bytes per complete pixel).
void UnfilterPNGRow(int filter, uint8_t* row, const uint8_t* prior, size_t length, size_t bpp);

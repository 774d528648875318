#pragma once
// JPEG pictures through libjpeg: baseline and progressive decoding into a
// bitmap, and encoding (quality 90 unless set otherwise).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Graphics.h"

namespace zrv::platform {

// Decodes into a 24-bit bitmap (8-bit with a grey ramp for grey pictures).
// False for damaged data, unsupported kinds and pictures over the picture
// memory cap; the bitmap is then unchanged.
bool DecodeJpeg(const uint8_t* data, size_t size, TBitmap& out);
// Encodes the bitmap's colours; empty on failure.
std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality);
// Width and height from the frame header without decoding; false when the
// data has none.
bool JpegSize(const uint8_t* data, size_t size, int& width, int& height);

}

class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;

    int CompressionQuality = 90;

    // From a bitmap: encodes it. From another JPEG: copies its bytes.
    void Assign(TGraphic* source) override;
    // To a bitmap: the decoded picture.
    void AssignTo(TGraphic* dest) override;
    void Draw(TCanvas* canvas, const RECT& rect) override;
    bool GetEmpty() override { return FData.empty(); }
    int GetWidth() override;
    int GetHeight() override;
    // Reads to the end of the stream; raises EInvalidPicture when the data
    // is not a readable JPEG.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void SaveToFile(std::u16string_view fileName);

    // The decoded picture (decoded on first use); null when unreadable.
    TBitmap* Bitmap();
    const std::vector<uint8_t>& Data() const { return FData; }

private:
    std::vector<uint8_t> FData;
    std::unique_ptr<TBitmap> FBitmap;
    int FWidth = 0;
    int FHeight = 0;
};

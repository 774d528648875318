#pragma once
// Windows metafiles (WMF, placeable WMF) and enhanced metafiles (EMF):
// a player of the records that document pictures carry, drawing onto a
// device context, and the picture class over them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace zrv::platform {

enum class TMetafileKind { None, Wmf, PlaceableWmf, Emf };

struct TMetafileInfo {
    TMetafileKind kind = TMetafileKind::None;
    // Picture frame in 0.01 mm; EMF: the header's frame, placeable WMF:
    // its box in its units per inch, plain WMF: from its window extent at
    // 96 units per inch when it sets one.
    RECT frame{};
    // The frame in pixels at 96 per inch (at least 1 each way).
    int width = 0;
    int height = 0;
};

// Reads the header; kind None when the data is no metafile.
TMetafileInfo ReadMetafileInfo(const uint8_t* data, size_t size);

// Plays the records into the rectangle (logical coordinates of dc).
// Unknown records are skipped; damaged ones end the playback. False when
// the data is no metafile or the context cannot be drawn on.
bool PlayMetafile(HDC dc, const uint8_t* data, size_t size, const RECT& dest);

// Plays onto a white 24-bit bitmap of that size (false: data unreadable or
// size over the picture memory cap; the bitmap is then unchanged).
bool RenderMetafile(const uint8_t* data, size_t size, int width, int height, TBitmap& out);

// An enhanced metafile that draws the bitmap at its size.
std::vector<uint8_t> MakeBitmapMetafile(TBitmap& bitmap);

}

class TMetafile : public TGraphic {
public:
    // Keeps the bytes; raises EInvalidPicture when they are no metafile.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void LoadFromBytes(const uint8_t* data, size_t size);
    void Assign(TGraphic* source) override;
    void AssignTo(TGraphic* dest) override;
    void Draw(TCanvas* canvas, const RECT& rect) override;
    bool GetEmpty() override { return FData.empty(); }
    int GetWidth() override { return FInfo.width; }
    int GetHeight() override { return FInfo.height; }

    bool Enhanced() const { return FInfo.kind == zrv::platform::TMetafileKind::Emf; }
    const zrv::platform::TMetafileInfo& Info() const { return FInfo; }
    const std::vector<uint8_t>& Data() const { return FData; }

private:
    std::vector<uint8_t> FData;
    zrv::platform::TMetafileInfo FInfo;
};

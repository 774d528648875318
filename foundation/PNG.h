#pragma once
// The program's PNG reader and writer: a bitmap that loads and saves PNG.
// Transparency is composited over white while reading.
#include "platform/Graphics.h"

class TPNGImage : public TBitmap {
public:
    // Reads from the stream's position. Raises EAbort on a format error,
    // EReadError when a chunk runs past the end of the stream.
    void LoadFromStream(TStream* stream) override;
    // Palette pictures (1, 4, 8 bits) as colour type 3; anything else is
    // first converted to 24 bits and written as RGB.
    void SaveToStream(TStream* stream) override;
};

TPNGImage* NewPngImage();

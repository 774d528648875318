#pragma once
// GIF pictures: the first frame, composited over white.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace zrv::platform {

// Decodes the first frame into a 24-bit bitmap; transparent pixels become
// white. False for damaged data and pictures over the picture memory cap;
// the bitmap is then unchanged.
bool DecodeGif(const uint8_t* data, size_t size, TBitmap& out);

// A one-frame GIF89a of an 8-bit bitmap, its palette as the colour table;
// empty for other pixel formats and empty bitmaps.
std::vector<uint8_t> EncodeGif(const TBitmap& picture);

}

#pragma once
// GIF pictures: the first frame, composited over white.
#include <cstddef>
#include <cstdint>

#include "platform/Graphics.h"

namespace zrv::platform {

// Decodes the first frame into a 24-bit bitmap; transparent pixels become
// white. False for damaged data and pictures over the picture memory cap;
// the bitmap is then unchanged.
bool DecodeGif(const uint8_t* data, size_t size, TBitmap& out);

}

#pragma once
// The headers of BMP files and of uncompressed bottom-up device-independent
// bitmaps, as they are stored.
#include <cstdint>
#include <vector>

#include "platform/ByteOrder.h"

// The file header: the file's size and where its pixels start.
inline void AppendBmpFileHeader(std::vector<uint8_t>& out, uint32_t fileSize, uint32_t pixelsAt)
{
    out.push_back('B');
    out.push_back('M');
    AppendLE32(out, fileSize);
    AppendLE32(out, 0);
    AppendLE32(out, pixelsAt);
}

// The 40-byte information header; no compression.
inline void AppendBmpInfoHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, uint16_t bits,
                                uint32_t imageSize, uint32_t pixelsPerMeter, uint32_t colorsUsed)
{
    AppendLE32(out, 40);
    AppendLE32(out, uint32_t(width));
    AppendLE32(out, uint32_t(height));
    AppendLE16(out, 1);
    AppendLE16(out, bits);
    AppendLE32(out, 0);
    AppendLE32(out, imageSize);
    AppendLE32(out, pixelsPerMeter);
    AppendLE32(out, pixelsPerMeter);
    AppendLE32(out, colorsUsed);
    AppendLE32(out, 0);
}

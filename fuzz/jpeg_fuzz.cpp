// JPEG decoding through libjpeg.
#include <cstddef>
#include <cstdint>

#include "platform/Jpeg.h"

// Queries the size of a JPEG and then decodes it whatever the query gave, so neither call depends
// on the other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    TBitmap out;
    int w = 0, h = 0;
    zrv::platform::JpegSize(data, size, w, h);
    zrv::platform::DecodeJpeg(data, size, out);
    return 0;
}

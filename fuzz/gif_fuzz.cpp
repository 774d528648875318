// GIF first frames through the toolkit's image reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/App.h"
#include "platform/Gif.h"

// Decodes the input as a GIF into a bitmap, with the application created once on Qt's offscreen
// platform before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Must precede the application, which picks its platform when it is created.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    zrv::platform::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    TBitmap out;
    zrv::platform::DecodeGif(data, size, out);
    return 0;
}

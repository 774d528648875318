// SVG pictures: parsing, the natural size and drawing into a bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "foundation/PNG.h"
#include "foundation/SVG.h"
#include "platform/App.h"

// Loads the input as an SVG and draws it at 64 by 48, with Qt started once, offscreen, before the
// first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    zrv::platform::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    TMemoryStream in;
    if (size)
        in.WriteBuffer(data, int32_t(size));
    in.SetPosition(0);
    TSVGImage svg;
    svg.LoadFromStream(&in);
    // An exception from drawing is an accepted outcome; one from the load above is not caught.
    try {
        svg.GetPngAtSize(64, 48);
    } catch (const std::exception&) {
    }
    return 0;
}

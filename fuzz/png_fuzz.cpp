// PNG reader, and the writer on whatever the reader accepted.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "foundation/PNG.h"

// Loads the input as a PNG, saves what was accepted and loads it again; the width and height must
// survive the round trip.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    TMemoryStream in;
    if (size)
        in.WriteBuffer(data, int32_t(size));
    in.SetPosition(0);
    TPNGImage img;
    try {
        img.LoadFromStream(&in);
    } catch (const std::exception&) {
        return 0;
    }
    TMemoryStream out;
    img.SaveToStream(&out);
    out.SetPosition(0);
    TPNGImage back;
    // Stands outside the try, so an exception from reading back the writer's own output ends the
    // run as a crash.
    back.LoadFromStream(&out);
    if (back.Width() != img.Width() || back.Height() != img.Height())
        __builtin_trap();
    return 0;
}

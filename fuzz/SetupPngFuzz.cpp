// The setup's PNG reader on arbitrary bytes.
#include "setup/PNG.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPNGImage img;
    try {
        img.LoadFromStream(data, size);
        // Reads every seventh pixel both ways after a successful load. EInvalidGraphic is a normal
        // refusal; other exceptions escape and stop the run.
        for (int y = 0; y < img.Height; y += 7)
            for (int x = 0; x < img.Width; x += 7)
                (void)img.PixelColor(x, y);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}

// The setup payload's record reader on arbitrary inflated bytes.
#include "setup/AttachFiles.h"
#include "setup/SetupResources.h"

#include <cstddef>
#include <cstdint>
#include <vector>
#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uLongf len = compressBound(uLong(size));
    std::vector<uint8_t> z(len);
    // Compressing the input first means the reader inflates it back to exactly these bytes, so
    // they reach the record parsing.
    if (compress(z.data(), &len, data, uLong(size)) != Z_OK)
        return 0;
    // Only ESetupDamaged counts as a normal refusal; other exceptions escape.
    try {
        TAttachedFiles files(z.data(), len);
        (void)files.GetComponentSize("Templates\\\rzrv", "/");
    } catch (const ESetupDamaged&) {
    }
    return 0;
}

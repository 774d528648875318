// Reads arbitrary bytes as RTF from memory, with the post-load repairs.
#include <cstdint>

#include "formats/native/NativeFormats.h"
#include "fuzz/FuzzOpen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        StartFuzzDocuments(".rtf");
        StartNativeFormats();
        return true;
    }();
    (void)started;
    if (size > (1u << 20)) return 0;
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, data, int32_t(size));
    o.Format = dfmtRtf;
    doc->Open(o);
    delete doc;
    return 0;
}

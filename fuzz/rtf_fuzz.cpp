// Reads arbitrary bytes as RTF from memory, with the post-load repairs.
#include <cstdint>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        StartNativeFormats();
        return true;
    }();
    (void)started;
    if (size > (1u << 20)) return 0;
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, data, int32_t(size));
    o.Format = dfmtRtf;
    DocOpen(doc, o);
    ForgetDocFileState(doc);
    delete doc;
    return 0;
}

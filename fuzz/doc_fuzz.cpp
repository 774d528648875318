// Reads arbitrary bytes as a Word document (97-2003 or 6/95) through the opening frame.
#include "formats/native/WinWordReader.h"
#include "fuzz/FuzzOpen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string p = StartFuzzDocuments(".doc");
        RegisterDocReader();
        return p;
    }();
    if (size > (1u << 20)) return 0;
    FuzzOpenAs(path, data, size, dfmtDoc);
    return 0;
}

// Reads arbitrary bytes as a Windows Write file.
#include "formats/native/WinWrite.h"
#include "fuzz/FuzzOpen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string p = StartFuzzDocuments(".wri");
        RegisterWriReader();
        return p;
    }();
    if (size > (1u << 20)) return 0;
    FuzzOpenAs(path, data, size, dfmtWri);
    return 0;
}

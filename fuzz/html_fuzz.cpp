// Reads arbitrary bytes as clipboard HTML from memory: as they come when the
// first byte is odd (the header is searched for), else behind a clipboard header.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/native/NativeFormats.h"
#include "fuzz/FuzzOpen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        StartFuzzDocuments(".html");
        StartNativeFormats();
        std::atexit(StopNativeFormats);
        return true;
    }();
    (void)started;
    if (size == 0 || size > (1u << 20)) return 0;
    std::string input;
    if (data[0] & 1) {
        input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        char header[64];
        const int n = std::snprintf(header, sizeof header, "Version:0.9\r\nStartHTML:%.10d\r\n", 37);
        input.assign(header, size_t(n));
        input.append(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, input.data(), int32_t(input.size()));
    o.Format = dfmtHtml;
    doc->Open(o);
    delete doc;
    return 0;
}

// Reads arbitrary bytes as a Windows Write file.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/WinWrite.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        RegisterWriReader();
        return "/tmp/zrv-wri-fuzz-" + std::to_string(::getpid()) + ".wri";
    }();
    if (size > (1u << 20)) return 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    o.FileName = zrv::platform::Utf8ToUtf16(path);
    o.Format = dfmtWri;
    DocFileState(doc).FailOnWrongFormat = true;
    DocOpen(doc, o);
    DocCloseFileHandle(doc);
    ForgetDocFileState(doc);
    delete doc;
    return 0;
}

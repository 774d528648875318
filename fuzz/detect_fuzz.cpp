// Opens an arbitrary file with format detection; questions are answered as cancelled.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

namespace {

// Writes the input to one file in a temporary folder made once per process and opens it as a
// document with its format left to detection. The first call also starts the character classes and
// the document module; later calls only return the same path, so each run overwrites the input
// before it.
const std::string& WorkFile()
{
    static const std::string file = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zrv-detectfuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        return tmpl + "/input";
    }();
    return file;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = WorkFile();
    {
        // The inner block closes the stream, which flushes the bytes to the file before Open reads
        // it.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    o.FileName = zrv::platform::Utf8ToUtf16(path);
    o.Format = dfmtDetect;
    doc->Open(o);
    doc->CloseFileHandle();
    delete doc;
    return 0;
}

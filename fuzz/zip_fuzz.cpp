// Lists an arbitrary archive and extracts every listed entry.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/markup/Zip.h"
#include "platform/Unicode.h"

namespace {

// Hands the input to the unpacker as an in-memory file, checks up to eight listed paths and
// extracts those entries to one target in a temporary folder that is made once per process.
const std::string& WorkFolder()
{
    static const std::string folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zrv-zipfuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        return tmpl;
    }();
    return folder;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("zipfuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size && ::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return 0;
    }
    const std::u16string prefix = zrv::platform::Utf8ToUtf16(WorkFolder() + "/p/");
    {
        // The inner block ends the archive's life before its descriptor is closed.
        TUnpackedZip zip(fd, prefix);
        for (int i = 0; i < zip.Count() && i < 8; ++i) {
            const std::u16string& name = zip.Strings(i);
            // Every listed path stays inside the prefix folder.
            if (name.compare(0, prefix.size(), prefix) != 0 || name.find(u"/../") != std::u16string::npos ||
                name.find(u':') != std::u16string::npos)
                std::abort();
            ExtractZipEntry(&zip, name, zrv::platform::Utf8ToUtf16(WorkFolder() + "/target"));
        }
        if (zip.Count() > 0)
            ExtractZipEntry(&zip, zip.Strings(0), u"");
    }
    ::close(fd);
    std::error_code ec;
    // With an error code, remove_all reports a failure there instead of throwing, and a folder
    // that was not created is no error.
    std::filesystem::remove_all(WorkFolder() + "/p", ec);
    return 0;
}

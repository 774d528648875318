// Opens an arbitrary compound file, reads every stream and parses each as a property set.
#include <cstdint>
#include <vector>

#include "platform/CompoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto cf = zrv::platform::CompoundFile::OpenMemory(data, size);
    if (!cf) return 0;
    std::vector<uint8_t> out;
    for (const auto& path : cf->StreamPaths()) {
        int entry = cf->Find(path);
        if (!cf->ReadStream(entry, out)) continue;
        std::vector<zrv::platform::OlePropertySection> sections;
        zrv::platform::ReadPropertySet(out.data(), out.size(), sections);
        uint8_t part[100];
        cf->ReadAt(entry, out.size() / 2, part, sizeof part);
    }
    return 0;
}

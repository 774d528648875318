// Settings files, the system data file and the settings blobs from arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/SysData.h"
#include "platform/Unicode.h"

// Puts the input in a temporary file and reads it as a settings file, with the text flag on and
// off, and then as the system data file. The same bytes are also unpacked from memory as e-book
// and writing data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    char name[] = "/tmp/zrv-settings-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return 0;
    // A short write counts as a failure too, and the file is removed before leaving.
    if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        close(fd);
        unlink(name);
        return 0;
    }
    close(fd);
    std::u16string file = zrv::platform::Utf8ToUtf16(name);
    for (bool text : {true, false}) {
        TIniFile ini(file, text, false);
        ini.SelectKey("General");
        ini.ReadInt("Flags", 0, 5, 10);
        ini.ReadWide("UsrName", u"");
        ini.ReadHex("OptMsg");
        uint8_t b[4];
        ini.ReadPacked("ODlgData", &b[0], 0x4B4B0201, 0x5F5F0303, 0, &b[1], &b[2], &b[3]);
    }
    TSysData sd(file);
    sd.Load();
    for (int tag = 0; tag < 10; ++tag)
        sd.Read(uint8_t(tag));
    // Comes after the reads, so that those see what was loaded and not this value.
    sd.Write(8, "125");
    std::vector<TEbookMetaEntry> meta;
    UnpackEbookMeta(bytes, meta);
    std::vector<TWritingDataEntry> writing;
    UnpackWritingData(bytes, writing);
    unlink(name);
    return 0;
}

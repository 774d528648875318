/*
 * Reads the resources appended to an executable, working back from the fixed trailer at its end.
 * The constructor checks trailer, directory digest and each entry's bounds, and keeps the file
 * open; Load later reads one resource through that descriptor and checks its own digest.
 * LoadResourceData wraps this for one lookup in the setup program's file, opening and closing it
 * on each call.
 */
#include "setup/SetupResources.h"

#include "platform/FileIO.h"
#include "setup/PayloadFormat.h"
#include "setup/Sha256.h"
#include "setup/SetupUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zrv::setup;

TSetupResources::TSetupResources(const std::string& path)
{
    Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        throw ESetupDamaged("cannot open " + path);
    try {
        struct stat st;
        if (fstat(Fd, &st) != 0 || uint64_t(st.st_size) < TrailerSize)
            throw ESetupDamaged("no setup data");
        const uint64_t fileSize = uint64_t(st.st_size);
        // Trailer fields by position: magic at 0, version at 8, directory size at 12, block size
        // at 16, directory offset at 24, digest at 32.
        uint8_t t[TrailerSize];
        if (!PreadAll(Fd, t, TrailerSize, fileSize - TrailerSize) || std::memcmp(t, TrailerMagic, 8) != 0)
            throw ESetupDamaged("no setup data");
        if (GetLE32(t + 8) != TrailerVersion)
            throw ESetupDamaged("unknown setup data version");
        const uint64_t dirSize = GetLE32(t + 12);
        const uint64_t blockSize = GetLE64(t + 16);
        DirOffset = GetLE64(t + 24);
        // Each subtraction comes after the test that keeps it from wrapping, so huge values from
        // the file cannot slip through. The minimum of 4 guarantees that the entry count can be
        // read.
        if (blockSize > fileSize - TrailerSize || DirOffset > blockSize || blockSize - DirOffset != dirSize ||
            dirSize < 4)
            throw ESetupDamaged("setup data out of bounds");
        // With a file of 1000 bytes and a block of 900, the block starts at 1000 - 64 - 900 = 36.
        // A directory offset of 800 then means file position 836.
        BlockStart = fileSize - TrailerSize - blockSize;
        std::vector<uint8_t> dir(dirSize);
        if (!PreadAll(Fd, dir.data(), dir.size(), BlockStart + DirOffset))
            throw ESetupDamaged("setup data cut short");
        // The digest is compared before parsing, so a damaged directory is reported as such and
        // its entries are not looked at.
        TSha256::TDigest d = TSha256::Of(dir.data(), dir.size());
        if (std::memcmp(d.data(), t + 32, 32) != 0)
            throw ESetupDamaged("setup directory checksum mismatch");
        const uint8_t* p = dir.data();
        const uint8_t* end = p + dir.size();
        uint32_t count = GetLE32(p);
        p += 4;
        // The count is not used to reserve memory; one that is too large simply runs into the "cut
        // short" checks below.
        for (uint32_t i = 0; i < count; ++i) {
            TEntry e;
            // Type comes before Name in the file, and the order of this list must follow that.
            // Each string is one length byte and then that many bytes.
            for (std::string* s : {&e.Type, &e.Name}) {
                if (end - p < 1 || size_t(end - p) < 1u + *p)
                    throw ESetupDamaged("setup directory cut short");
                s->assign(reinterpret_cast<const char*>(p + 1), *p);
                p += 1 + *p;
            }
            if (size_t(end - p) < DirectoryEntryFixed)
                throw ESetupDamaged("setup directory cut short");
            e.Offset = GetLE64(p);
            e.Size = GetLE64(p + 8);
            std::memcpy(e.Digest, p + 16, 32);
            p += DirectoryEntryFixed;
            // Resources must end at or before the directory. Comparing Size with the room left
            // avoids a sum that could overflow.
            if (e.Offset > DirOffset || e.Size > DirOffset - e.Offset)
                throw ESetupDamaged("setup resource out of bounds");
            Items.push_back(std::move(e));
        }
        if (p != end)
            throw ESetupDamaged("setup directory has trailing bytes");
    } catch (...) {
        // A destructor does not run for an object whose constructor threw, so the descriptor is
        // closed here.
        close(Fd);
        Fd = -1;
        throw;
    }
}

TSetupResources::~TSetupResources()
{
    if (Fd >= 0)
        close(Fd);
}

const TSetupResources::TEntry* TSetupResources::Find(const std::string& name, const std::string& type) const
{
    // Names are compared exactly, including case, and the first match wins. The pointer refers
    // into Items and lasts only as long as this object.
    for (const TEntry& e : Items)
        if (e.Name == name && e.Type == type)
            return &e;
    return nullptr;
}

std::vector<uint8_t> TSetupResources::Load(const TEntry& e) const
{
    // The entry must come from this same object, because its offset is relative to this object's
    // BlockStart and file.
    std::vector<uint8_t> data;
    try {
        data.resize(size_t(e.Size));
    } catch (const std::bad_alloc&) {
        throw ESetupDamaged("setup resource too large");
    }
    if (!PreadAll(Fd, data.data(), data.size(), BlockStart + e.Offset))
        throw ESetupDamaged("setup resource cut short");
    TSha256::TDigest d = TSha256::Of(data.data(), data.size());
    if (std::memcmp(d.data(), e.Digest, 32) != 0)
        throw ESetupDamaged("setup resource checksum mismatch: " + e.Name);
    return data;
}

std::string GetSetupProgramPath()
{
    if (!SetupRun.ProgramPath.empty())
        return SetupRun.ProgramPath;
    // On Linux this link leads to the running executable itself, however it was started.
    return "/proc/self/exe";
}

void SetSetupProgramPath(const std::string& path) { SetupRun.ProgramPath = path; }

bool LoadResourceData(const std::string& name, const std::string& type, std::vector<uint8_t>& data)
{
    TSetupResources res(GetSetupProgramPath());
    const TSetupResources::TEntry* e = res.Find(name, type);
    if (!e)
        return false;
    // When Load throws, the caller's data keep their former contents.
    data = res.Load(*e);
    return true;
}

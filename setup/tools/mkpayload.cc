// Packs files into the setup payload and appends it, with the resource
// directory and trailer, to a copy of the setup program.
//
// mkpayload --exe SETUP --out OUTPUT [--list FILE] [--file NAME=PATH]...
//           [--resource TYPE:NAME=PATH]... [--fast]
// --fast compresses at the quickest level (test builds, whose programs are
// large and never shipped); the format is the same.
// A list file holds one NAME=PATH per line; '#' starts a comment line.
// NAME is the entry's path below the install folder ('/' or '\').
#include "setup/AttachFiles.h"
#include "setup/PayloadFormat.h"
#include "setup/Sha256.h"
#include "setup/SetupUtils.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/stat.h>
#include <zlib.h>

using namespace zrv::setup;

namespace {

struct TInput {
    std::string Name, Path;
};
struct TResource {
    std::string Type, Name;
    std::vector<uint8_t> Data;
};

// Ends the process, so callers need no error path. The output is written as the last step of main,
// so a failure before that leaves no partial file.
[[noreturn]] void Fail(const std::string& msg)
{
    std::cerr << "mkpayload: " << msg << "\n";
    std::exit(1);
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        Fail("cannot read " + path);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Splits at the first '=', so the path may contain that character but the name cannot: "a=b=c"
// gives "a" and "b=c". An empty name or path ends the run.
TInput ParseAssign(const std::string& s)
{
    size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == s.size())
        Fail("expected NAME=PATH: " + s);
    return {s.substr(0, eq), s.substr(eq + 1)};
}

// Accepts a name only if each part between separators is a plain one. Absolute names, doubled or
// trailing separators, "." and "..", colons and control characters are refused: "docs/a.txt"
// passes, "docs/../a.txt" does not.
bool SafeName(const std::string& name)
{
    std::string part;
    // Runs one step past the end, so the last part is checked like those before a separator.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos)
                return false;
            part.clear();
        } else if (static_cast<unsigned char>(name[i]) < 32) {
            return false;
        } else {
            part += name[i];
        }
    }
    return true;
}

void Append(std::vector<uint8_t>& v, const void* p, size_t n)
{
    auto b = static_cast<const uint8_t*>(p);
    v.insert(v.end(), b, b + n);
}

// Builds one record per input, back to back: name length (1 byte), name, date (8), data size (4),
// data. Name "a/b.txt" with 5 bytes of data takes 1 + 7 + 12 + 5 = 25 bytes.
std::vector<uint8_t> BuildRecords(const std::vector<TInput>& inputs)
{
    std::vector<uint8_t> raw;
    for (const TInput& in : inputs) {
        std::string ansi;
        if (!SafeName(in.Name))
            Fail("name would leave the install folder: " + in.Name);
        // The limit applies to the converted name, whose length has to fit the record's single
        // length byte.
        if (!Utf8ToAnsi(in.Name, ansi) || ansi.size() > 255)
            Fail("name cannot be stored: " + in.Name);
        for (char& c : ansi)
            if (c == '/')
                c = '\\';
        struct stat st;
        if (stat(in.Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            Fail("not a file: " + in.Path);
        std::vector<uint8_t> data = ReadFile(in.Path);
        // The record stores the size in 32 bits; a larger value would be cut off and misplace the
        // records after it.
        if (data.size() > 0xFFFFFFFFu)
            Fail("file too large: " + in.Path);
        double date = UnixTimeToDosDayCount(st.st_mtime);
        // Copies the double's bit pattern, so the date is stored without rounding and in a fixed
        // byte order.
        uint64_t bits;
        std::memcpy(&bits, &date, 8);
        uint8_t head[12];
        PutLE64(head, bits);
        PutLE32(head + 8, uint32_t(data.size()));
        raw.push_back(uint8_t(ansi.size()));
        Append(raw, ansi.data(), ansi.size());
        Append(raw, head, 12);
        Append(raw, data.data(), data.size());
    }
    return raw;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw, int level)
{
    // Enters compress2 as the buffer's capacity, the worst case for this input, and comes back as
    // the length actually used.
    uLongf len = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(len);
    if (compress2(out.data(), &len, raw.data(), uLong(raw.size()), level) != Z_OK)
        Fail("compression failed");
    out.resize(len);
    return out;
}

// The program without a payload that an earlier run may have appended.
void StripOldBlock(std::vector<uint8_t>& exe)
{
    if (exe.size() < TrailerSize)
        return;
    // The trailer is the last thing in a packed file, so it is found by counting back from the
    // end.
    const uint8_t* t = exe.data() + exe.size() - TrailerSize;
    if (std::memcmp(t, TrailerMagic, 8) != 0)
        return;
    // This field counts the resource data and directory but not the trailer itself, as main writes
    // it.
    uint64_t block = GetLE64(t + 16);
    // The check keeps the subtraction from wrapping when the field exceeds the file. With 1000
    // program bytes and a block of 300, the file has 1300 + TrailerSize bytes and shrinks back to
    // 1000.
    if (block <= exe.size() - TrailerSize)
        exe.resize(exe.size() - TrailerSize - size_t(block));
}

} // namespace

int main(int argc, char** argv)
{
    std::string exePath, outPath;
    std::vector<TInput> inputs;
    std::vector<TResource> resources;
    int level = Z_DEFAULT_COMPRESSION;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances the loop's own i, so the value it returns is not parsed again as an option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail("missing value after " + a);
            return argv[++i];
        };
        if (a == "--exe")
            exePath = next();
        else if (a == "--out")
            outPath = next();
        else if (a == "--file")
            inputs.push_back(ParseAssign(next()));
        else if (a == "--list") {
            std::ifstream f(next());
            if (!f)
                Fail("cannot read the list");
            std::string line;
            while (std::getline(f, line))
                if (!line.empty() && line[0] != '#')
                    inputs.push_back(ParseAssign(line));
        } else if (a == "--resource") {
            std::string v = next();
            // The type ends at the first colon, and the name then runs to the first '=' after it.
            size_t colon = v.find(':');
            if (colon == std::string::npos)
                Fail("expected TYPE:NAME=PATH: " + v);
            TInput in = ParseAssign(v.substr(colon + 1));
            resources.push_back({v.substr(0, colon), in.Name, ReadFile(in.Path)});
        } else if (a == "--fast")
            level = Z_BEST_SPEED;
        else
            Fail("unknown argument " + a);
    }
    if (exePath.empty() || outPath.empty())
        Fail("usage: mkpayload --exe SETUP --out OUTPUT [--list FILE] [--file NAME=PATH]... "
             "[--resource TYPE:NAME=PATH]... [--fast]");
    // Placed first whatever the argument order, and added even without input files, when it holds
    // an empty compressed stream.
    resources.insert(resources.begin(), TResource{"FILES", "FILES", Compress(BuildRecords(inputs), level)});

    std::vector<uint8_t> out = ReadFile(exePath);
    StripOldBlock(out);
    const size_t blockStart = out.size();
    // Starts with the 4-byte entry count; the entries are appended behind it while their data goes
    // straight to out.
    std::vector<uint8_t> dir(4);
    PutLE32(dir.data(), uint32_t(resources.size()));
    for (const TResource& r : resources) {
        if (r.Type.size() > 255 || r.Name.size() > 255)
            Fail("resource name too long");
        uint8_t fixed[DirectoryEntryFixed];
        // Must be taken before the data is appended below. Offsets count from blockStart, not from
        // the file's start: resources of 100 and 40 bytes get 0 and 100, and the directory follows
        // at 140.
        PutLE64(fixed, out.size() - blockStart);
        PutLE64(fixed + 8, r.Data.size());
        TSha256::TDigest d = TSha256::Of(r.Data.data(), r.Data.size());
        std::memcpy(fixed + 16, d.data(), 32);
        dir.push_back(uint8_t(r.Type.size()));
        Append(dir, r.Type.data(), r.Type.size());
        dir.push_back(uint8_t(r.Name.size()));
        Append(dir, r.Name.data(), r.Name.size());
        Append(dir, fixed, sizeof fixed);
        Append(out, r.Data.data(), r.Data.size());
    }
    const size_t dirOffset = out.size() - blockStart;
    Append(out, dir.data(), dir.size());
    uint8_t trailer[TrailerSize] = {};
    std::memcpy(trailer, TrailerMagic, 8);
    PutLE32(trailer + 8, TrailerVersion);
    PutLE32(trailer + 12, uint32_t(dir.size()));
    // Measured before the trailer is appended; StripOldBlock relies on this length to find where
    // the program ends.
    PutLE64(trailer + 16, out.size() - blockStart);
    PutLE64(trailer + 24, dirOffset);
    // The directory already holds a digest of each resource, so this one digest ties the trailer
    // to the resource data too.
    TSha256::TDigest dd = TSha256::Of(dir.data(), dir.size());
    std::memcpy(trailer + 32, dd.data(), 32);
    Append(out, trailer, sizeof trailer);

    size_t slash = outPath.rfind('/');
    std::string folder = slash == std::string::npos ? "." : outPath.substr(0, slash);
    // The mode is set only after a successful write, and the result has to be executable because
    // it is itself a program.
    if (!WriteWholeFile(outPath, out.data(), out.size()) || chmod(outPath.c_str(), 0755) != 0)
        Fail("cannot write " + outPath + " in " + folder);
    std::cout << "mkpayload: " << inputs.size() << " files, " << out.size() - blockStart << " bytes appended\n";
    return 0;
}

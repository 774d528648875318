/*
 * Opens a container file, checks its signature and builds an index of its elements without loading
 * their payloads. Open creates the stream, then a TDPElementList over the bytes after the
 * signature, and the list walks the element headers through ReadAt. Elements keep a plain pointer
 * to the plug-in and read through its stream, so they work only while it lives and stays open.
 */
#include "services/app/DataPlugin.h"

#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Shell.h"
#include "platform/FileIO.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;

void TDataPlugin::ReadAt(int64_t pos, void* buffer, int64_t count)
{
    // The room left is found by subtraction, since pos + count could overflow. The tests before it
    // make sure that FileSize - pos is not negative.
    if (count < 0 || pos < 0 || pos > FileSize || count > FileSize - pos || !Stream ||
        !PreadAll(Stream->Handle(), buffer, size_t(count), uint64_t(pos)))
        throw EDataPluginError("data plugin read failed");
}

void TDPElement::Seek() const
{
    Plugin->Stream->Seek(DataStart, soBeginning);
}

int64_t TDPElement::Read(void* buffer) const
{
    Seek();
    const int64_t n = DataSize();
    if (n <= 0)
        return 0;
    // May return fewer bytes than DataSize when the file ends early; ReadString cuts its buffer to
    // that count.
    return int64_t(PreadUpTo(Plugin->Stream->Handle(), buffer, size_t(n), uint64_t(DataStart)));
}

std::string TDPElement::ReadString() const
{
    std::string s(size_t(std::max<int64_t>(DataSize(), 0)), '\0');
    s.resize(size_t(Read(s.data())));
    return s;
}

TDPElementList::TDPElementList(TDataPlugin* plugin, int64_t start, int64_t end) : Plugin(plugin)
{
    if (start < 0 || end < start || end > plugin->FileSize)
        throw EDataPluginError("element list outside its file");
    int64_t pos = start;
    while (pos < end) {
        uint8_t head[6];
        // The size field alone may fit where the kind and name length do not.
        if (end - pos < 6)
            throw EDataPluginError("element header past its range");
        plugin->ReadAt(pos, head, 6);
        // The size is little-endian and read as signed, so a value with the top bit set becomes
        // negative and fails the check below.
        const int64_t size = int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                                     uint32_t(head[3]) << 24);
        const uint8_t nameLength = head[5];
        // The size counts what follows its own four bytes: kind, name length, name and payload. At
        // pos 4 with a 3-byte name and size 10, the payload runs from 13 to 18, which is 5 bytes.
        if (size < 2 + int64_t(nameLength) || size > end - pos - 4)
            throw EDataPluginError("element size outside its range");
        auto e = std::make_unique<TDPElement>();
        e->Kind = head[4];
        e->Name.resize(nameLength);
        plugin->ReadAt(pos + 6, e->Name.data(), nameLength);
        e->DataStart = pos + 6 + nameLength;
        e->DataEnd = pos + 4 + size;
        e->Plugin = plugin;
        // Each element takes at least 6 bytes, so the walk moves forward and comes to an end.
        pos = e->DataEnd;
        FItems.push_back(std::move(e));
    }
}

TDPElement* TDPElementList::Find(const std::string& name) const
{
    for (const auto& e : FItems)
        if (e->Name == name)
            return e.get();
    return nullptr;
}

std::string TDPElementList::GetText(const std::string& name, const std::string& def) const
{
    const TDPElement* e = Find(name);
    return e ? e->ReadString() : def;
}

// Constructor and destructor are defined here because the header only forward-declares
// TFileStream, and unique_ptr needs the complete type to delete it.
TDataPlugin::TDataPlugin() = default;
TDataPlugin::~TDataPlugin() = default;

bool TDataPlugin::Open(const std::u16string& fileName, uint32_t signature)
{
    FileName = fileName;
    Elements.reset();
    try {
        Stream = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        Stream.reset();
        AskMessageBox("Cannot open file \"" + Utf16ToUtf8(fileName) + "\".", mkError, mbOK);
        return false;
    }
    try {
        FileSize = Stream->Size();
        uint8_t sig[4];
        ReadAt(0, sig, 4);
        if ((uint32_t(sig[0]) | uint32_t(sig[1]) << 8 | uint32_t(sig[2]) << 16 | uint32_t(sig[3]) << 24) != signature)
            throw EDataPluginError("wrong signature");
        // The list starts at 4, just behind the signature. If it throws, the handler below drops
        // the stream too, so a failed Open leaves no half-read plug-in.
        Elements = std::make_unique<TDPElementList>(this, 4, FileSize);
        return true;
    } catch (const std::exception&) {
        Elements.reset();
        Stream.reset();
        AskMessageBox("File \"" + Utf16ToUtf8(fileName) + "\" is not a valid data plugin.", mkError, mbOK);
        return false;
    }
}

std::u16string ResolveDataPluginPath(const std::u16string& name)
{
    const size_t slash = name.find_last_of(u'/');
    // A bare name goes to the user folder without a look at the disk, while "a/b.dat" does so as
    // "b.dat" only if that path does not exist. No separator is added between folder and name.
    if (slash == std::u16string::npos || !FileExists(name))
        return GetProgramFolder(pfUserFolder) + (slash == std::u16string::npos ? name : name.substr(slash + 1));
    return name;
}

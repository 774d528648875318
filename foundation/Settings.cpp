/*
 * Settings are read and written as named values under a current key, with one interface over a
 * null storage, a registry or an ini file. The base class builds packed bytes, wide text, paths,
 * hex and long texts from a few virtual reads and writes, so a new kind of storage only has to
 * override those. A key has to be selected before its values are used, and the prefix kept by
 * PushKey and PopKey goes in front of each selected path. The ini storage either indexes a whole
 * file on construction or collects text that is written out once at the end. The settings version
 * is shared program state that decides how old texts and lists are decoded, so it has to be set
 * before they are read.
 */
#include "foundation/Settings.h"

#include <algorithm>
#include <cstdio>
#include <unicode/uchar.h>

#include "foundation/Folders.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "platform/CodePages.h"
#include "platform/HexDigits.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// Integer text as the ini reader accepts it: blanks, a sign, decimal digits
// or "$"/"0x" hexadecimal; anything else, or a value that does not fit in
// 32 bits, is no number.
bool ParseInt(std::string_view s, int32_t& out)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing after the blanks, sign or hexadecimal prefix is no number, so "", "-", "$" and "0x"
    // all fail here.
    if (i >= s.size())
        return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        int d = hex ? HexDigitValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0)
            return false;
        v = v * (hex ? 16 : 10) + uint64_t(d);
        // Testing after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit value cannot overflow however long the text is.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    if (hex) {
        // Hexadecimal texts give the bit pattern, as the registry era wrote them.
        uint32_t u = uint32_t(v);
        // "$FFFFFFFF" gives -1, and "-$1" also gives -1, because the unsigned subtraction wraps to
        // 0xFFFFFFFF.
        out = int32_t(neg ? uint32_t(0) - u : u);
        return true;
    }
    // The negative side reaches one further: "-2147483648" passes while "2147483648" is refused.
    // The negation below is done in 64 bits because that lowest value has no positive 32-bit
    // counterpart.
    if (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull)
        return false;
    out = neg ? int32_t(-int64_t(v)) : int32_t(v);
    return true;
}

int32_t Clamp(int32_t v, int32_t min, int32_t max)
{
    if (v < min)
        return min;
    if (v > max)
        return max;
    return v;
}

// A line break or other control character would start a new line in the
// file and so plant keys of its own; the tab is harmless and used.
bool UnsafeForIni(std::string_view s)
{
    // The bytes are taken as unsigned, since a UTF-8 byte from 0x80 up could otherwise be negative
    // and count as a control character.
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return true;
    return false;
}
}

int32_t GetSettingsVersion() { return ProgramState().SettingsVersion; }
void SetSettingsVersion(int32_t version) { ProgramState().SettingsVersion = version; }

std::u16string AnsiToWide(std::string_view s)
{
    return zrv::platform::CodePageToUtf16(CP_ACP, s);
}

// Two lower-case digits per byte, high half first, so 0x1F becomes "1f"; BytesOfHex reads the same
// order back.
std::string HexOfBytes(const void* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    std::string r;
    r.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        r += digits[p[i] >> 4];
        r += digits[p[i] & 15];
    }
    return r;
}

// The result has half the text's length even when decoding stops early, and an odd last character
// is ignored. "12G3" gives 0x12 and 0x00, while "1G22" gives 0x10 and 0x22, because a bad second
// digit merely counts as 0.
std::string BytesOfHex(std::string_view text)
{
    std::string r(text.size() / 2, '\0');
    for (size_t i = 0; i < r.size(); ++i) {
        int hi = HexDigitValue(text[2 * i]);
        if (hi < 0)
            break;
        int lo = HexDigitValue(text[2 * i + 1]);
        r[i] = char(hi * 16 + (lo < 0 ? 0 : lo));
    }
    return r;
}

// Works on single UTF-16 units, so the length never changes and characters stored as surrogate
// pairs stay as they are.
std::u16string LowerForCompare(std::u16string_view s)
{
    std::u16string r(s);
    for (char16_t& c : r)
        c = char16_t(u_tolower(UChar32(c)));
    return r;
}

// ---------------------------------------------------------------------------
// The null storage and the operations built on the slots.

bool TSettingsStorage::KeyExists(const std::string&) { return false; }
void TSettingsStorage::SelectKey(const std::string&) {}
bool TSettingsStorage::ReadBool(const std::string&, bool def) { return def; }
int32_t TSettingsStorage::ReadInt(const std::string&, int32_t, int32_t def, int32_t) { return def; }
std::string TSettingsStorage::ReadString(const std::string&, const std::string& def) { return def; }
void TSettingsStorage::WriteBool(const std::string&, bool) {}
void TSettingsStorage::WriteInt(const std::string&, int32_t) {}
void TSettingsStorage::WriteString(const std::string&, const std::string&) {}

// Remembers the old prefix length, which is all PopKey needs to cut the subkey off again. No
// separator is added, so the subkey has to bring its own, and the current key stays as it was
// until the next SelectKey.
void TSettingsStorage::PushKey(const std::string& subkey)
{
    PrefixStack.push_back(KeyPrefix.size());
    KeyPrefix += subkey;
}

void TSettingsStorage::PopKey()
{
    if (PrefixStack.empty())
        return;
    KeyPrefix.resize(PrefixStack.back());
    PrefixStack.pop_back();
}

int32_t TSettingsStorage::ReadIntDef(const std::string& name, int32_t def)
{
    // The limits span the whole 32-bit range, so clamping changes no stored value.
    return ReadInt(name, int32_t(0x80000000u), def, 0x7FFFFFFF);
}

// Byte 0 is the lowest, and the loop ends at the first null output. With def 0x0203, min 0, max
// 0x0505 and a stored 0x0901, out0 gets 1, but out1 gets the default's 2 because 9 is above 5.
void TSettingsStorage::ReadPacked(const std::string& name, uint8_t* out0, uint32_t def, uint32_t max,
                                  uint32_t min, uint8_t* out1, uint8_t* out2, uint8_t* out3)
{
    uint32_t v = uint32_t(ReadIntDef(name, int32_t(def)));
    uint8_t* outs[4] = {out0, out1, out2, out3};
    for (int i = 0; i < 4 && outs[i]; ++i) {
        uint8_t b = uint8_t(v >> (8 * i));
        uint8_t lo = uint8_t(min >> (8 * i)), hi = uint8_t(max >> (8 * i));
        *outs[i] = b < lo || b > hi ? uint8_t(def >> (8 * i)) : b;
    }
}

std::u16string TSettingsStorage::ReadWide(const std::string& name, const std::u16string& def)
{
    // A marker that no stored text can equal tells a missing value from an empty one.
    static const std::string missing("\x01\x02missing\x03", 10);
    std::string s = ReadString(name, missing);
    if (s == missing)
        return def;
    // From 40200000 on the text is stored as UTF-8; earlier settings hold it in the ANSI code
    // page.
    if (GetSettingsVersion() > 40199999)
        return Utf8ToUtf16(s);
    return AnsiToWide(s);
}

std::u16string TSettingsStorage::ReadPath(const std::string& name)
{
    return DecodeStoredPath(ReadWideOrEmpty(name));
}

// Before 40200004 a long text was a key of its own, holding "Count" and the pieces "0", "1" and so
// on. Reading that form selects the key and does not go back, so the caller has to select its own
// key again before reading on.
std::string TSettingsStorage::ReadLongText(const std::string& name, const std::string& def)
{
    if (GetSettingsVersion() >= 40200004)
        return ReadString(name, def);
    SelectKey(name);
    int32_t count = ReadIntDef("Count", -1);
    // A missing "Count" reads as -1 and gives the default, whereas a stored 0 gives an empty text.
    if (count < 0)
        return def;
    std::string r;
    for (int32_t i = 0; i < count; ++i)
        r += ReadString(std::to_string(i), "");
    return r;
}

std::string TSettingsStorage::ReadHex(const std::string& name)
{
    return BytesOfHex(ReadLongText(name, ""));
}

// Only a text of exactly 2 * n characters is used, such as 32 for 16 bytes; a missing, shorter or
// longer one gives the default bytes. A bad digit in a text of the right length does not bring the
// default back but leaves zeros as BytesOfHex does. With n of 0 or less, dest is untouched.
void TSettingsStorage::ReadHexFixed(const std::string& name, uint8_t* dest, const uint8_t* defBytes, int n)
{
    std::string text = ReadLongText(name, "");
    if (n > 0 && text.size() == size_t(n) * 2) {
        std::string bytes = BytesOfHex(text);
        std::copy(bytes.begin(), bytes.end(), dest);
    } else if (n > 0)
        std::copy(defBytes, defBytes + n, dest);
}

// A value equal to def leaves no entry, so the reading side has to pass the same default to get it
// back.
void TSettingsStorage::WriteIntIfChanged(const std::string& name, int32_t value, int32_t def)
{
    if (value != def)
        WriteInt(name, value);
}

void TSettingsStorage::WriteIntIfNonZero(const std::string& name, int32_t value)
{
    if (value != 0)
        WriteInt(name, value);
}

// Counterpart of ReadPacked, in0 being the lowest byte. With in0 1, in1 2, in2 -1 and in3 5 the
// value is 0x0201, as in3 is past the first absent byte. It is compared with def as a whole, so
// one differing byte stores all of them.
void TSettingsStorage::WritePacked(const std::string& name, uint8_t in0, uint32_t def, int in1, int in2, int in3)
{
    uint32_t v = in0;
    int more[3] = {in1, in2, in3};
    for (int i = 0; i < 3 && more[i] >= 0; ++i)
        v |= uint32_t(uint8_t(more[i])) << (8 * (i + 1));
    if (v != def)
        WriteInt(name, int32_t(v));
}

void TSettingsStorage::WriteWide(const std::string& name, std::u16string_view text)
{
    WriteString(name, Utf16ToUtf8(text));
}

void TSettingsStorage::WriteStrIfChanged(const std::string& name, const std::string& value, const std::string& def)
{
    if (value != def)
        WriteString(name, value);
}

void TSettingsStorage::WriteWideIfChanged(const std::string& name, std::u16string_view text, std::u16string_view def)
{
    if (text != def)
        WriteWide(name, text);
}

void TSettingsStorage::WriteStrIfNotEmpty(const std::string& name, const std::string& value)
{
    if (!value.empty())
        WriteString(name, value);
}

void TSettingsStorage::WriteWideIfNotEmpty(const std::string& name, std::u16string_view text)
{
    if (!text.empty())
        WriteWide(name, text);
}

// A path whose encoded form is empty is not written at all.
void TSettingsStorage::WritePath(const std::string& name, const std::u16string& path)
{
    WriteWideIfNotEmpty(name, EncodeStoredPath(path));
}

void TSettingsStorage::WriteHex(const std::string& name, const void* bytes, size_t n)
{
    WriteString(name, HexOfBytes(bytes, n));
}

// ---------------------------------------------------------------------------
// Registry storage.

TRegistryEx::TRegistryEx() : FRegistry(std::make_unique<TRegistry>()) {}
TRegistryEx::~TRegistryEx() = default;

bool TRegistryEx::KeyExists(const std::string& path)
{
    return FRegistry->KeyExists(KeyPrefix + path);
}

void TRegistryEx::SelectKey(const std::string& path)
{
    // The path is kept even if the key cannot be opened, because the writes use it to open or
    // create the key later.
    FPath = KeyPrefix + path;
    FRegistry->OpenKeyReadOnly(FPath);
}

bool TRegistryEx::ReadBool(const std::string& name, bool def)
{
    auto v = FRegistry->ReadInteger(name);
    return v ? *v != 0 : def;
}

// Only a stored value is clamped. The default is returned untouched, so a caller may pass one
// outside min..max to recognise a missing value.
int32_t TRegistryEx::ReadInt(const std::string& name, int32_t min, int32_t def, int32_t max)
{
    auto v = FRegistry->ReadInteger(name);
    return v ? Clamp(*v, min, max) : def;
}

std::string TRegistryEx::ReadString(const std::string& name, const std::string& def)
{
    auto v = FRegistry->ReadString(name);
    return v ? *v : def;
}

void TRegistryEx::WriteBool(const std::string& name, bool value)
{
    WriteInt(name, value ? 1 : 0);
}

// With no path selected, or a key that cannot be opened for writing, the value is dropped without
// any report to the caller.
void TRegistryEx::WriteInt(const std::string& name, int32_t value)
{
    // SelectKey opened the key for reading (or found none); a write creates it.
    if (FPath.empty() || !FRegistry->OpenKey(FPath, true))
        return;
    FRegistry->WriteInteger(name, value);
    // Goes back to the read-only key so that reads after the write still find the selected key
    // open.
    FRegistry->OpenKeyReadOnly(FPath);
}

void TRegistryEx::WriteString(const std::string& name, const std::string& value)
{
    if (FPath.empty() || !FRegistry->OpenKey(FPath, true))
        return;
    FRegistry->WriteString(name, value);
    FRegistry->OpenKeyReadOnly(FPath);
}

// ---------------------------------------------------------------------------
// Ini files.

void TIniFileGroup::Add(std::string name, std::string value)
{
    // The index is taken before the value is appended and so names its slot. Sorting moves only
    // Names, which leaves Values in file order.
    Names.emplace_back(std::move(name), int(Values.size()));
    Values.push_back(std::move(value));
}

void TIniFileGroup::Sort()
{
    // Stable, so that of two equal names the first one is found.
    std::stable_sort(Names.begin(), Names.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// A binary search, so Sort must have run after the last Add. Names compare byte for byte, case
// included, and the pointer is good only while Values is unchanged.
const std::string* TIniFileGroup::Find(std::string_view name) const
{
    auto it = std::lower_bound(Names.begin(), Names.end(), name,
                               [](const auto& a, std::string_view n) { return std::string_view(a.first) < n; });
    if (it == Names.end() || it->first != name)
        return nullptr;
    return &Values[size_t(it->second)];
}

TIniFile::TIniFile(const std::u16string& fileName, bool textFlag, bool writeMode)
    : FFileName(fileName), FWriteMode(writeMode)
{
    if (!writeMode)
        Load(textFlag);
}

TIniFile::~TIniFile()
{
    if (FWriteMode && !FSaved)
        Save();
}

// A file that cannot be opened counts as empty, so the reads give their defaults. A UTF-8 mark
// takes precedence over textFlag; without a mark the flag chooses between UTF-8 and the ANSI code
// page.
void TIniFile::Load(bool textFlag)
{
    std::string bytes;
    if (FILE* f = std::fopen(Utf16ToUtf8(FFileName).c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    std::string text;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text = bytes.substr(3);
    else if (textFlag)
        text = std::move(bytes);
    else
        text = Utf16ToUtf8(AnsiToWide(bytes));

    TIniFileGroup* group = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        // This also skips the empty line found between "\r" and "\n". A line such as "a=" is
        // skipped too, so that name reads as missing, not as empty.
        if (line.size() <= 2)
            continue;
        if (line[0] == '[') {
            // The first and last characters are cut off, "[General]" giving "General". A section
            // that appears twice continues the same group, and the pointer stays valid because
            // adding to a std::map does not move its elements.
            group = &FGroups[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        // Splits at the first "=", so "a=b=c" is the name "a" with the value "b=c". Entries before
        // the first section header are skipped, and blanks around the sign are kept.
        size_t eq = line.find('=');
        if (!group || eq == std::string_view::npos)
            continue;
        group->Add(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
    // Sorted only now, since a section may receive more entries later in the file.
    for (auto& [name, g] : FGroups)
        g.Sort();
}

bool TIniFile::KeyExists(const std::string& path)
{
    return !FWriteMode && FGroups.count(KeyPrefix + path) > 0;
}

// In read mode an unknown section leaves a null group and the reads give defaults. In write mode a
// header is appended each time, even for a section written before.
void TIniFile::SelectKey(const std::string& path)
{
    std::string section = KeyPrefix + path;
    if (!FWriteMode) {
        auto it = FGroups.find(section);
        FGroup = it == FGroups.end() ? nullptr : &it->second;
        return;
    }
    // After a refused section name the following writes are dropped and counted as well, so they
    // cannot land in the section before it.
    FSectionValid = !UnsafeForIni(section);
    if (!FSectionValid) {
        ++FDropped;
        return;
    }
    // A section that received no values leaves no trace.
    if (FLastLineIsHeader)
        FText.resize(FLastLineStart);
    else if (!FText.empty())
        FText += "\r\n";
    // Marks where the header starts so that it can be cut off again. After "[A]" and "x=1" with
    // their breaks and a blank line this is 12; if the next section stays empty, the one after it
    // starts at 12 too.
    FLastLineStart = FText.size();
    FText += "[" + section + "]\r\n";
    FLastLineIsHeader = true;
}

// Only the first character counts: "1" and "10" are true, "true" and an empty stored value are
// false.
bool TIniFile::ReadBool(const std::string& name, bool def)
{
    std::string s = ReadString(name, def ? "1" : "0");
    return !s.empty() && s[0] == '1';
}

int32_t TIniFile::ReadInt(const std::string& name, int32_t min, int32_t def, int32_t max)
{
    std::string s = ReadString(name, "");
    if (s.empty())
        return def;
    int32_t v;
    if (!ParseInt(s, v))
        v = def;
    // The default returns before the clamp, so one outside min..max survives, for a missing value
    // as well as for text that is no number.
    if (v == def)
        return def;
    return Clamp(v, min, max);
}

// Putting each name at the index of its value undoes the sorting, so equal names also come out in
// file order.
std::vector<std::pair<std::string, std::string>> TIniFile::SectionEntries(const std::string& path) const
{
    std::vector<std::pair<std::string, std::string>> out;
    auto it = FWriteMode ? FGroups.end() : FGroups.find(KeyPrefix + path);
    if (it == FGroups.end())
        return out;
    const TIniFileGroup& g = it->second;
    out.resize(g.Values.size());
    for (const auto& [name, index] : g.Names)
        out[size_t(index)] = {name, g.Values[size_t(index)]};
    return out;
}

std::string TIniFile::ReadString(const std::string& name, const std::string& def)
{
    if (FWriteMode || !FGroup)
        return def;
    const std::string* v = FGroup->Find(name);
    return v ? *v : def;
}

void TIniFile::WriteBool(const std::string& name, bool value)
{
    WriteString(name, value ? "1" : "0");
}

void TIniFile::WriteInt(const std::string& name, int32_t value)
{
    WriteString(name, std::to_string(value));
}

// Bools and integers come through here too, so the checks and the dropped count cover every kind
// of value. A "=" within the name or a "[" at its start would be read back as a different entry or
// as a header; a "=" in the value does no harm, as Load splits at the first one.
void TIniFile::WriteString(const std::string& name, const std::string& value)
{
    if (!FWriteMode)
        return;
    if (!FSectionValid || name.empty() || name.find('=') != std::string::npos || name[0] == '[' ||
        UnsafeForIni(name) || UnsafeForIni(value)) {
        ++FDropped;
        return;
    }
    FText += name;
    FText += '=';
    FText += value;
    FText += "\r\n";
    FLastLineIsHeader = false;
}

// Works on a copy, so writing can go on afterwards. A last header without values is cut off, and
// the mark is added only when a byte is 0x80 or above; without it Load would take such text for
// the ANSI code page unless textFlag is set.
std::string TIniFile::FileBytes() const
{
    std::string body = FText;
    if (FLastLineIsHeader)
        body.resize(FLastLineStart);
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n'))
        body.pop_back();
    bool high = std::any_of(body.begin(), body.end(), [](char c) { return uint8_t(c) >= 0x80; });
    return high ? "\xEF\xBB\xBF" + body : body;
}

bool TIniFile::Save()
{
    if (!FWriteMode)
        return false;
    // Set before the write, so after a failure the destructor does not try again; the result
    // returned here is the caller's only notice.
    FSaved = true;
    return zrv::platform::ReplaceFileContents(Utf16ToUtf8(FFileName), FileBytes());
}

// ---------------------------------------------------------------------------
// Recent-file lists.

void TFileList::Load(const std::string& keyName, TSettingsStorage* storage)
{
    Items.clear();
    storage->SelectKey(keyName);
    // Newer lists are numbered from 1 and end at the first empty entry. Older ones have a "Count",
    // limited to 30, and names starting at "A", so index 2 is "C"; there an empty entry is skipped
    // and reading goes on.
    if (GetSettingsVersion() > 40200003) {
        for (int i = 1;; ++i) {
            std::u16string p = storage->ReadPath(std::to_string(i));
            if (p.empty())
                break;
            Items.push_back(std::move(p));
        }
    } else {
        int count = storage->ReadInt("Count", 0, 0, 30);
        for (int i = 0; i < count; ++i) {
            std::u16string p = storage->ReadPath(std::string(1, char('A' + i)));
            if (!p.empty())
                Items.push_back(std::move(p));
        }
    }
    if (Kind == flkFolders)
        Locked = storage->ReadBool("Locked", false);
}

void TFileList::Save(const std::string& keyName, TSettingsStorage* ini)
{
    ini->SelectKey(keyName);
    int n = 0;
    for (const auto& item : Items) {
        // An entry that cannot be stored safely would end the list early on
        // reading; it is left out and the numbering stays gapless.
        std::u16string stored = EncodeStoredPath(item);
        if (stored.empty())
            continue;
        std::string utf8 = Utf16ToUtf8(stored);
        if (UnsafeForIni(utf8))
            continue;
        ini->WriteString(std::to_string(++n), utf8);
    }
    // An unlocked list gets no entry, which Load takes as false for a folder list.
    ini->WriteIntIfNonZero("Locked", Locked ? 1 : 0);
}

// Moves a known name to the front instead of listing it twice: adding C to A, B, C gives C, A, B.
// A locked list stays as it is.
void TFileList::AddFile(const std::u16string& name)
{
    if (Locked)
        return;
    // File names compare exactly: on this system case makes another file.
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i] == name) {
            Items.erase(Items.begin() + long(i));
            break;
        }
    Items.insert(Items.begin(), name);
    Trim(-1);
}

// Returns whether the list became shorter. A negative limit stands for the Histories option, and 0
// empties the list.
bool TFileList::Trim(int limit)
{
    if (Locked)
        return false;
    size_t before = Items.size();
    // Missing entries go first so that they do not use up places under the limit.
    if (LiveOptions().General->FlagsDOff & dofRemoveObsoleteHistory)
        RemoveMissing();
    if (limit < 0)
        limit = LiveOptions().General->Histories;
    if (Items.size() > size_t(limit))
        Items.resize(size_t(limit));
    return Items.size() != before;
}

// Does not look at Locked itself; Trim does that before calling it.
bool TFileList::RemoveMissing()
{
    size_t before = Items.size();
    std::erase_if(Items, [this](const std::u16string& p) {
        if (Kind == flkFiles)
            return !FileExists(p);
        // A folder that cannot be found is still kept when it is on a removable drive, since the
        // medium may only be out; files get no such exception.
        return !FolderExists(p) && !IsRemovableDrive(p);
    });
    return Items.size() != before;
}

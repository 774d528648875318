/*
 * Turns the bytes of an address book file into a list of titled addresses and back. Loading
 * decodes the bytes to UTF-16, splits the text at empty lines and then normalises the whole list,
 * so callers get it sorted and with distinct titles. Saving writes the entries in list order
 * without normalising, so a caller that adds entries has to normalise first. An empty line is what
 * parts two entries, which is why the writer and the address helpers put a space on empty lines
 * inside an address.
 */
#include "services/app/AddressBook.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "foundation/Memory.h"
#include "foundation/Utils.h"
#include "foundation/Shell.h"
#include "foundation/TextLines.h"
#include "platform/CodePages.h"
#include "platform/LocaleInfo.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"

namespace {

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = uint8_t(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t v;
        // C0 and C1 could only begin overlong forms and bytes above F4 only values past U+10FFFF,
        // so they are refused as lead bytes, as is a stray continuation byte.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            v = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            v = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            v = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence is at i + extra and must lie inside the string: a two-byte
        // lead in the last place gives n - 1 + 1 >= n and fails.
        if (i + size_t(extra) >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto t = uint8_t(s[i + size_t(k)]);
            if ((t & 0xC0) != 0x80)
                return false;
            v = (v << 6) | (t & 0x3F);
        }
        // The lead byte alone does not settle these cases: E0 80 80 has the right shape but
        // decodes to 0.
        if ((extra == 2 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) || (extra == 3 && (v < 0x10000 || v > 0x10FFFF)))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

std::u16string WithoutTrailingLineEnds(std::u16string s)
{
    while (!s.empty() && IsLineEnd(s.back()))
        s.pop_back();
    return s;
}

// The base of a numbered title: "Home (12)" gives "Home"; other titles stand as they are.
std::u16string_view TitleBase(std::u16string_view title)
{
    if (title.size() <= 4 || title.back() != u')')
        return title;
    size_t i = title.size() - 1;
    // In "Home (12)" i starts at 8, the closing bracket, and stops at 6, the first digit. The
    // opening bracket and the space are then at 5 and 4, and the base is the first 4 characters.
    while (i > 0 && title[i - 1] >= u'0' && title[i - 1] <= u'9')
        --i;
    if (i == title.size() - 1 || i < 2 || title[i - 1] != u'(' || title[i - 2] != u' ')
        return title;
    return title.substr(0, i - 2);
}

std::u16string WithNumber(std::u16string_view base, int n)
{
    std::u16string s(base);
    s += u" (";
    for (char c : std::to_string(n))
        s += char16_t(c);
    s += u')';
    return s;
}

} // namespace

TEnvAddress LimitedAddress(std::u16string title, std::u16string address)
{
    if (title.size() > MaxAddressTitle)
        title.resize(MaxAddressTitle);
    if (address.size() > MaxAddressText)
        address.resize(MaxAddressText);
    return {std::move(title), std::move(address)};
}

std::u16string AddressBookFolder() { return GetProgramFolder(pfUserFolder) + u"Address Books/"; }

std::vector<std::u16string> ListAddressBooks()
{
    std::vector<std::u16string> books;
    const std::u16string folder = AddressBookFolder();
    if (FolderExists(folder))
        FindFilesRecursive(folder, u"*.txt", books, false);
    return books;
}

std::u16string AddressBookDisplayName(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(u'.');
    // A dot in first place is kept, so ".txt" does not become an empty name. Only the last
    // extension goes: "Work.old.txt" gives "Work.old".
    if (dot != std::u16string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::u16string DecodeContactText(std::string_view b)
{
    const auto u = [&](size_t i) { return uint8_t(b[i]); };
    // The marks are tested first, because a marked UTF-8 file would also pass the validity test
    // below and its mark would then be decoded as text.
    if (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF)
        return zrv::platform::Utf8ToUtf16(b.substr(3));
    if (b.size() >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF))) {
        const bool big = u(0) == 0xFE;
        std::u16string text;
        text.reserve(b.size() / 2);
        // FF FE 41 00 gives 0x00 << 8 | 0x41, the letter A. An odd byte at the end is left out.
        for (size_t i = 2; i + 1 < b.size(); i += 2)
            text += char16_t(big ? (u(i) << 8 | u(i + 1)) : (u(i + 1) << 8 | u(i)));
        return text;
    }
    if (IsValidUtf8(b))
        return zrv::platform::Utf8ToUtf16(b);
    return zrv::platform::CodePageToUtf16(1252, b);
}

bool ReadContactFile(const std::u16string& path, std::u16string& text)
{
    text.clear();
    TMemory m;
    if (!m.LoadFromFileOrEmpty(path))
        return false;
    text = DecodeContactText(std::string_view(reinterpret_cast<const char*>(m.Data()), size_t(m.Length())));
    return true;
}

// A title followed directly by an empty line or the end of the text has no address and is dropped.
// A line holding one space is not empty, so it stays part of the address.
void ParseAddressBook(std::u16string_view text, TEnvAddressList& list)
{
    const std::vector<std::u16string> lines = TextLines(text);
    size_t i = 0;
    while (i < lines.size()) {
        while (i < lines.size() && lines[i].empty())
            ++i;
        if (i >= lines.size())
            break;
        std::u16string title = lines[i++];
        std::u16string address;
        while (i < lines.size() && !lines[i].empty()) {
            if (!address.empty())
                address += u"\r\n";
            address += lines[i++];
        }
        TEnvAddress entry = LimitedAddress(std::move(title), WithoutTrailingLineEnds(std::move(address)));
        if (!entry.Name.empty() && !entry.Address.empty())
            list.push_back(std::move(entry));
    }
}

void LoadAddressBook(const std::u16string& fileName, TEnvAddressList& list)
{
    std::u16string text;
    if (ReadContactFile(fileName, text))
        ParseAddressBook(text, list);
    // This covers the entries that were in the list before the call too, so the loaded titles also
    // become distinct from those.
    NormalizeAddressList(list);
}

// The first entry with a title keeps it and later ones are dropped or renumbered, so the order of
// the list decides who keeps a title.
void NormalizeAddressList(TEnvAddressList& list)
{
    const uint16_t lang = GetUserDefaultLangID();
    // Sort keys stand for the locale's comparison without case; each title
    // and address is keyed once.
    std::map<std::string, size_t> index; // title key -> entry
    std::vector<std::string> addressKeys(list.size());
    // Per numbered base: every number below this one is taken already.
    std::unordered_map<std::string, int> nextNumber;
    std::vector<bool> keep(list.size(), true);
    for (size_t i = 0; i < list.size(); ++i) {
        TEnvAddress& e = list[i];
        std::string key = SortKeyNoCase(lang, e.Name);
        addressKeys[i] = SortKeyNoCase(lang, e.Address);
        auto found = index.find(key);
        if (found == index.end()) {
            index.emplace(std::move(key), i);
            continue;
        }
        if (addressKeys[found->second] == addressKeys[i]) {
            keep[i] = false;
            continue;
        }
        // A clashing "Home (2)" is numbered from "Home" and becomes "Home (3)", not "Home (2)
        // (2)".
        const std::u16string base(TitleBase(e.Name));
        const std::string baseKey = SortKeyNoCase(lang, base);
        // n refers to the stored counter, so the search goes on where the last clash of this base
        // ended. With three different addresses titled "Home", the second takes 2 and leaves 3,
        // which the third gets at the first try.
        int& n = nextNumber.try_emplace(baseKey, 2).first->second;
        for (;; ++n) {
            std::u16string title = WithNumber(base, n);
            std::string titleKey = SortKeyNoCase(lang, title);
            if (index.count(titleKey))
                continue;
            e.Name = std::move(title);
            index.emplace(std::move(titleKey), i);
            ++n;
            break;
        }
    }
    TEnvAddressList sorted;
    sorted.reserve(index.size());
    // The map is ordered by sort key, so walking it yields the sorted list. Dropped entries were
    // never put in the index and fall out here.
    for (auto& [key, i] : index)
        sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

std::string AddressBookBytes(const TEnvAddressList& list)
{
    std::u16string text;
    for (size_t i = 0; i < list.size(); ++i) {
        // Each entry ends with a line break of its own; this further one makes the empty line
        // between two entries.
        if (i > 0)
            text += u"\r\n";
        text += list[i].Name;
        text += u"\r\n";
        // An empty line would end the entry: it is written as one space.
        for (const std::u16string& line : TextLines(list[i].Address)) {
            text += line.empty() ? u" " : line;
            text += u"\r\n";
        }
    }
    // Pure ASCII passes the UTF-8 test on reading and needs no mark.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
    std::string bytes = ascii ? std::string() : std::string("\xEF\xBB\xBF");
    bytes += zrv::platform::Utf16ToUtf8(text);
    return bytes;
}

bool SaveAddressBook(const std::u16string& fileName, const TEnvAddressList& list)
{
    const std::string bytes = AddressBookBytes(list);
    try {
        zrv::platform::WriteFileReplacing(fileName, bytes.data(), bytes.size());
    } catch (...) {
        return false;
    }
    return true;
}

std::u16string KeepEmptyAddressLines(std::u16string_view address)
{
    std::u16string out;
    out.reserve(address.size());
    size_t i = 0;
    while (i < address.size()) {
        // Of three breaks in a row the first two are taken together and the third is copied as it
        // is. The empty line this leaves is filled by AddressBookBytes when the book is written.
        if (address.substr(i, 4) == u"\r\n\r\n") {
            out += u"\r\n \r\n";
            i += 4;
        } else {
            out += address[i++];
        }
    }
    return out;
}

std::u16string WithCrLf(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsLineEnd(text[i])) {
            out += text[i];
            continue;
        }
        out += u"\r\n";
        // CR LF is one break; without skipping the LF it would come out as two.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return out;
}

std::u16string LinesToStoredText(std::u16string_view text)
{
    return CollapseLineBreaksW(WithCrLf(text));
}

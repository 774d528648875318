#include "platform/CodePages.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <iconv.h>

namespace zrv::platform {

namespace {

struct PageInfo {
    UINT cp;
    const char* iconvName;
    bool singleByte;
};

constexpr PageInfo kPages[] = {
    {437, "CP437", true},     {850, "CP850", true},     {874, "CP874", true},     {932, "CP932", false},
    {936, "CP936", false},    {949, "CP949", false},    {950, "CP950", false},    {1250, "CP1250", true},
    {1251, "CP1251", true},   {1252, "CP1252", true},   {1253, "CP1253", true},   {1254, "CP1254", true},
    {1255, "CP1255", true},   {1256, "CP1256", true},   {1257, "CP1257", true},   {1258, "CP1258", true},
    {1361, "CP1361", false},  {10000, "MACINTOSH", true}, {10007, "MAC-CYRILLIC", true},
};
constexpr size_t kPageCount = std::size(kPages);
constexpr uint16_t kNoByte = 0xFFFF;

UINT Resolve(UINT cp)
{
    switch (cp) {
    case CP_ACP:
    case 3: // CP_THREAD_ACP
        return 1252;
    case CP_OEMCP:
        return 437;
    case CP_MACCP:
        return 10000;
    default:
        return cp;
    }
}

int PageIndex(UINT cp)
{
    for (size_t i = 0; i < kPageCount; ++i)
        if (kPages[i].cp == cp)
            return int(i);
    return -1;
}

// A single-byte page as two tables, built once through iconv byte by byte,
// so that every byte is one character as on Windows (no composing of
// combining marks as the converter itself would do for 1255 and 1258).
struct SingleTable {
    std::array<char16_t, 256> toWide{};
    std::array<bool, 256> valid{};
    std::vector<uint16_t> fromWide = std::vector<uint16_t>(65536, kNoByte);
};

// A multi-byte page: converters kept open, used under the lock.
struct MultiConverter {
    std::mutex lock;
    iconv_t toWide = iconv_t(-1);
    iconv_t fromWide = iconv_t(-1);
};

struct Registry {
    std::array<std::once_flag, kPageCount> once;
    std::array<std::unique_ptr<SingleTable>, kPageCount> single;
    std::array<std::unique_ptr<MultiConverter>, kPageCount> multi;

    ~Registry()
    {
        for (auto& m : multi) {
            if (!m)
                continue;
            if (m->toWide != iconv_t(-1))
                iconv_close(m->toWide);
            if (m->fromWide != iconv_t(-1))
                iconv_close(m->fromWide);
        }
    }
};

Registry& R()
{
    static Registry r;
    return r;
}

std::unique_ptr<SingleTable> BuildSingle(const char* name)
{
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1))
        return nullptr;
    auto t = std::make_unique<SingleTable>();
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char out[16];
        char* ip = &in;
        size_t il = 1;
        char* op = out;
        size_t ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        if (r != size_t(-1))
            iconv(cd, nullptr, nullptr, &op, &ol); // a converter may hold a base letter back
        size_t produced = size_t(op - out);
        if (r == size_t(-1) || il != 0 || produced != 2)
            continue;
        char16_t u = char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
        t->toWide[size_t(b)] = u;
        t->valid[size_t(b)] = true;
        if (t->fromWide[u] == kNoByte)
            t->fromWide[u] = uint16_t(b);
    }
    iconv_close(cd);
    return t;
}

// Null for an unsupported page.
void Load(int index, SingleTable*& single, MultiConverter*& multi)
{
    Registry& r = R();
    std::call_once(r.once[size_t(index)], [&] {
        const PageInfo& p = kPages[size_t(index)];
        if (p.singleByte) {
            r.single[size_t(index)] = BuildSingle(p.iconvName);
        } else {
            auto m = std::make_unique<MultiConverter>();
            m->toWide = iconv_open("UTF-16LE", p.iconvName);
            m->fromWide = iconv_open(p.iconvName, "UTF-16LE");
            if (m->toWide != iconv_t(-1) && m->fromWide != iconv_t(-1))
                r.multi[size_t(index)] = std::move(m);
            else {
                if (m->toWide != iconv_t(-1))
                    iconv_close(m->toWide);
                if (m->fromWide != iconv_t(-1))
                    iconv_close(m->fromWide);
            }
        }
    });
    single = r.single[size_t(index)].get();
    multi = r.multi[size_t(index)].get();
}

struct PageTables {
    SingleTable* single = nullptr;
    MultiConverter* multi = nullptr;
};

// Both null for a page outside the list or one whose converter would not open.
PageTables LoadPage(UINT cp)
{
    PageTables page;
    if (int index = PageIndex(cp); index >= 0)
        Load(index, page.single, page.multi);
    return page;
}
std::u16string DecodeWith(iconv_t cd, std::string_view bytes, bool& invalid);

std::u16string DecodeMulti(MultiConverter& m, std::string_view bytes, bool& invalid)
{
    std::lock_guard g(m.lock);
    return DecodeWith(m.toWide, bytes, invalid);
}

std::u16string DecodeWith(iconv_t cd, std::string_view bytes, bool& invalid)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::u16string out;
    out.reserve(bytes.size());
    std::vector<char> buf(2 * bytes.size() + 16);
    char* ip = const_cast<char*>(bytes.data());
    size_t il = bytes.size();
    auto drain = [&](char* end) {
        for (char* p = buf.data(); p + 1 < end; p += 2)
            out.push_back(char16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8)));
    };
    while (il > 0) {
        char* op = buf.data();
        size_t ol = buf.size();
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        drain(op);
        if (r != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        invalid = true;
        out.push_back(u'\uFFFD');
        if (errno == EILSEQ) {
            ++ip;
            --il;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            break; // EINVAL: a sequence cut off at the end
        }
    }
    char* op = buf.data();
    size_t ol = buf.size();
    iconv(cd, nullptr, nullptr, &op, &ol);
    drain(op);
    return out;
}

std::string EncodeMulti(MultiConverter& m, std::u16string_view text, char defaultChar, bool& usedDefault)
{
    std::vector<char> in(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        in[2 * i] = char(text[i] & 0xFF);
        in[2 * i + 1] = char(text[i] >> 8);
    }
    std::lock_guard g(m.lock);
    iconv(m.fromWide, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::vector<char> buf(text.size() * 4 + 16);
    char* ip = in.data();
    size_t il = in.size();
    while (il > 0) {
        char* op = buf.data();
        size_t ol = buf.size();
        size_t r = iconv(m.fromWide, &ip, &il, &op, &ol);
        out.append(buf.data(), size_t(op - buf.data()));
        if (r != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        // One default character per UTF-16 unit of what cannot be converted.
        size_t unit = size_t(ip - in.data()) / 2;
        size_t skip = 1;
        char16_t c = text[unit];
        if (c >= 0xD800 && c < 0xDC00 && unit + 1 < text.size() && text[unit + 1] >= 0xDC00 && text[unit + 1] < 0xE000)
            skip = 2;
        out.append(skip, defaultChar);
        usedDefault = true;
        ip += 2 * skip;
        il -= 2 * skip;
        iconv(m.fromWide, nullptr, nullptr, nullptr, nullptr);
    }
    char* op = buf.data();
    size_t ol = buf.size();
    iconv(m.fromWide, nullptr, nullptr, &op, &ol);
    out.append(buf.data(), size_t(op - buf.data()));
    return out;
}

size_t CountReplacementSequences(std::string_view s)
{
    size_t n = 0;
    for (size_t p = s.find("\xEF\xBF\xBD"); p != std::string_view::npos; p = s.find("\xEF\xBF\xBD", p + 3))
        ++n;
    return n;
}

// Converts; false for an unsupported page. invalid tells of bytes that the
// page does not define.
bool Decode(UINT cp, std::string_view bytes, std::u16string& out, bool& invalid)
{
    cp = Resolve(cp);
    invalid = false;
    if (cp == CP_UTF8) {
        out = Utf8ToUtf16(bytes);
        invalid = size_t(std::count(out.begin(), out.end(), u'\uFFFD')) != CountReplacementSequences(bytes);
        return true;
    }
    const auto [single, multi] = LoadPage(cp);
    if (single) {
        out.clear();
        out.reserve(bytes.size());
        for (char c : bytes) {
            uint8_t b = uint8_t(c);
            if (single->valid[b]) {
                out.push_back(single->toWide[b]);
            } else {
                out.push_back(u'\uFFFD');
                invalid = true;
            }
        }
        return true;
    }
    if (multi) {
        out = DecodeMulti(*multi, bytes, invalid);
        return true;
    }
    return false;
}

bool Encode(UINT cp, std::u16string_view text, char defaultChar, std::string& out, bool& usedDefault)
{
    cp = Resolve(cp);
    usedDefault = false;
    if (cp == CP_UTF8) {
        out = Utf16ToUtf8(text);
        return true;
    }
    const auto [single, multi] = LoadPage(cp);
    if (single) {
        out.clear();
        out.reserve(text.size());
        for (char16_t u : text) {
            uint16_t b = single->fromWide[u];
            if (b == kNoByte) {
                out.push_back(defaultChar);
                usedDefault = true;
            } else {
                out.push_back(char(b));
            }
        }
        return true;
    }
    if (multi) {
        out = EncodeMulti(*multi, text, defaultChar, usedDefault);
        return true;
    }
    return false;
}

// The length written, or with no room the length needed; 0 when it does not fit.
template <class Str, class Ch>
int CopyOut(const Str& out, Ch* dst, int dstLen)
{
    if (out.size() > size_t(INT_MAX))
        return 0;
    if (dstLen == 0)
        return int(out.size());
    if (out.size() > size_t(dstLen))
        return 0;
    std::copy(out.begin(), out.end(), dst);
    return int(out.size());
}

} // namespace

bool IsCodePageSupported(UINT codePage)
{
    codePage = Resolve(codePage);
    if (codePage == CP_UTF8)
        return true;
    const PageTables page = LoadPage(codePage);
    return page.single || page.multi;
}

bool IsSingleByteCodePage(UINT codePage)
{
    int index = PageIndex(Resolve(codePage));
    return index >= 0 && kPages[size_t(index)].singleByte;
}

std::u16string CodePageToUtf16(UINT codePage, std::string_view bytes)
{
    std::u16string out;
    bool invalid = false;
    if (!Decode(codePage, bytes, out, invalid))
        out.clear();
    return out;
}

std::u16string CharsetToUtf16(const char* charset, std::string_view bytes, bool* supported)
{
    iconv_t cd = iconv_open("UTF-16LE", charset);
    if (supported)
        *supported = cd != iconv_t(-1);
    if (cd == iconv_t(-1))
        return {};
    bool invalid = false;
    std::u16string out = DecodeWith(cd, bytes, invalid);
    iconv_close(cd);
    return out;
}

std::string Utf16ToCodePage(UINT codePage, std::u16string_view text, char defaultChar, bool* usedDefault)
{
    std::string out;
    bool used = false;
    if (!Encode(codePage, text, defaultChar, out, used))
        out.clear();
    if (usedDefault)
        *usedDefault = used;
    return out;
}

} // namespace zrv::platform

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen)
{
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst))
        return 0;
    size_t n = srcLen == -1 ? std::strlen(src) + 1 : size_t(srcLen);
    std::u16string out;
    bool invalid = false;
    if (!zrv::platform::Decode(codePage, std::string_view(src, n), out, invalid))
        return 0;
    if (invalid && (flags & MB_ERR_INVALID_CHARS))
        return 0;
    return zrv::platform::CopyOut(out, dst, dstLen);
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefaultChar)
{
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst))
        return 0;
    UINT cp = zrv::platform::Resolve(codePage);
    if (cp == CP_UTF8 && (defaultChar || usedDefaultChar))
        return 0;
    size_t n = srcLen == -1 ? std::char_traits<char16_t>::length(src) + 1 : size_t(srcLen);
    std::string out;
    bool used = false;
    char def = defaultChar && *defaultChar ? *defaultChar : '?';
    if (!zrv::platform::Encode(cp, std::u16string_view(src, n), def, out, used))
        return 0;
    if (usedDefaultChar)
        *usedDefaultChar = used ? 1 : 0;
    return zrv::platform::CopyOut(out, dst, dstLen);
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b)
{
    switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default: return 0;
    }
}

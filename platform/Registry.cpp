/*
 * Keeps registry-like keys and typed values in a sorted in-memory map and mirrors them to one text
 * file. A TRegistry object holds just a path and two flags; its lookups and changes go through a
 * single shared Store. Each operation first calls Refresh, which re-reads the file when its stamp
 * differs, then searches or alters the map, and after a change Save rewrites the whole file. Since
 * Refresh may clear the map, a Key or Value pointer is good only until the next Refresh.
 */
#include "platform/Registry.h"

#include "platform/HexDigits.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zrv::platform {

namespace {

// Empty while the default applies; RegistryFileName then works the path out anew at each call.
std::string g_fileName;

// XDG_CONFIG_HOME counts only as an absolute path; a relative one falls through to HOME. With
// HOME=/home/u and no XDG_CONFIG_HOME the result is /home/u/.config/zrv/registry.
std::string DefaultRegistryFile()
{
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.config";
    else
        base = "/tmp";
    return base + "/zrv/registry";
}

// Makes a folder after its missing parents, by recursion: with /a present, a call for /a/b/c makes
// /a/b, then /a/b/c. A path that exists but is no folder gives false.
bool MakeFolders(const std::string& folder, mode_t mode)
{
    if (folder.empty())
        return true;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // slash > 0 ends the recursion at a name directly under the root, such as /a.
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash), mode))
        return false;
    // Another process may make the folder between stat and mkdir, so EEXIST counts as success.
    return mkdir(folder.c_str(), mode) == 0 || errno == EEXIST;
}

}

std::string RegistryFileName()
{
    return g_fileName.empty() ? DefaultRegistryFile() : g_fileName;
}

// Turns an EStreamError from WriteFileReplacing into false. The mode matters only when no regular
// file is there yet, because a replaced file passes its own permission bits on to the new one.
bool ReplaceFileContents(const std::string& path, std::string_view data, unsigned mode)
{
    // Such a path names no file, so it is refused before a temporary file is made.
    if (path.empty() || path.back() == '/')
        return false;
    try {
        WriteFileReplacing(Utf8ToUtf16(path), data.data(), data.size(), mode);
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

namespace {

// The type decides how data is read. As a REG_DWORD, 258 is held as the bytes 02 01 00 00.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data; // text, 4 little-endian bytes or raw bytes
};

// Store files a Key under the lower-case form of path, while path itself keeps the spelling to
// show and save. Value names are unique without regard to ASCII case, since Parse and PutValue
// look for an existing name before they append.
struct Key {
    std::string path; // as first created
    std::vector<Value> values;
};

// Folds ASCII letters only, so UTF-8 sequences pass unchanged and the length stays the same.
// SubKeys relies on the equal length when it cuts a mixed-case path by the size of a lower-case
// prefix.
std::string Lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return r;
}

// "\a\\b\" -> "a\b"; empty names between separators are dropped.
std::string NormalisePath(std::string_view p)
{
    std::string r;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('\\', i);
        if (j == std::string_view::npos)
            j = p.size();
        if (j > i) {
            if (!r.empty())
                r += '\\';
            r.append(p.substr(i, j - i));
        }
        i = j + 1;
    }
    return r;
}

// Bytes from 0x80 up pass, so UTF-8 names are accepted; the unsigned type keeps them from
// comparing as negative numbers.
bool HasControl(std::string_view s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Brackets are escaped because they delimit the header line, and '%' because it starts an escape.
// "a]b" becomes "a%5db", which UnescapeKey turns back.
std::string EscapeKey(std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    std::string r;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '%' || c == ']' || c == '[') {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        } else
            r += char(c);
    }
    return r;
}

// A '%' without two hex digits after it is kept as it stands, so "50%" comes back unchanged.
std::string UnescapeKey(std::string_view s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int v = HexByteValue(s[i + 1], s[i + 2]);
            if (v >= 0) {
                r += char(v);
                // With the loop's own increment this passes all three characters of the escape.
                i += 2;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

// Control characters become \x and two digits, so a line feed is written as \x0a. That keeps each
// value on one line, which Parse needs because it splits the file at line feeds before it looks at
// quotes.
std::string QuoteText(std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            r += "\\x";
            r += hex[c >> 4];
            r += hex[c & 15];
        } else
            r += char(c);
    }
    return r + "\"";
}

// Reads a quoted text at s[pos]; pos ends after the closing quote.
bool UnquoteText(std::string_view s, size_t& pos, std::string& out)
{
    // pos moves only on success. After a failure out may hold part of the text, so callers must
    // discard it.
    if (pos >= s.size() || s[pos] != '"')
        return false;
    out.clear();
    for (size_t i = pos + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= s.size())
                return false;
            char e = s[++i];
            // \x takes exactly two hex digits; after a backslash any other character stands for
            // itself, which covers the quote and the backslash that QuoteText escapes.
            if (e == 'x') {
                if (i + 2 >= s.size())
                    return false;
                const int v = HexByteValue(s[i + 1], s[i + 2]);
                if (v < 0)
                    return false;
                out += char(v);
                i += 2;
            } else
                out += e;
        } else
            out += c;
    }
    // The text ended before a closing quote was found.
    return false;
}

// One sorted map holds the whole tree, keyed by lower-case path. Keys below "a" share the prefix
// "a\" and so lie next to each other, which lets Exists, Erase and SubKeys start at lower_bound
// and stop at the first mismatch. The other fields are the stamp of the file the map was read from
// or last saved to.
class Store {
public:
    // Re-reads the file when it changed since the last look.
    void Refresh()
    {
        std::string file = RegistryFileName();
        struct stat st;
        // A missing file counts as an empty store, not as an error.
        if (stat(file.c_str(), &st) != 0) {
            if (file != file_ || loadedSomething_) {
                keys_.clear();
                loadedSomething_ = false;
            }
            file_ = file;
            return;
        }
        // The inode is compared too because writers replace the file by renaming a new one over
        // it, which can leave the size the same.
        if (file == file_ && loadedSomething_ && st.st_mtim.tv_sec == mtime_.tv_sec &&
            st.st_mtim.tv_nsec == mtime_.tv_nsec && st.st_size == size_ && st.st_ino == inode_)
            return;
        // The stamp is from before the read. If the file is replaced in between, the next look
        // finds another stamp and reads again; a stamp taken afterwards could hide that change.
        file_ = file;
        mtime_ = st.st_mtim;
        size_ = st.st_size;
        inode_ = st.st_ino;
        loadedSomething_ = true;
        keys_.clear();
        std::string text;
        if (FILE* f = std::fopen(file.c_str(), "rb")) {
            char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            std::fclose(f);
        }
        Parse(text);
    }

    // Gives null for a missing key. The pointer leads into the map: adding other keys leaves it
    // valid, erasing this key or reloading does not.
    Key* Find(std::string_view path)
    {
        auto it = keys_.find(Lower(NormalisePath(path)));
        return it == keys_.end() ? nullptr : &it->second;
    }

    // The empty path is the root and exists even in an empty store. The separator is part of the
    // compared prefix, so "a\b" makes "a" exist but "ab" does not.
    bool Exists(std::string_view path)
    {
        std::string p = Lower(NormalisePath(path));
        if (p.empty())
            return true;
        if (keys_.count(p))
            return true;
        auto it = keys_.lower_bound(p + "\\");
        return it != keys_.end() && it->first.compare(0, p.size() + 1, p + "\\") == 0;
    }

    // Creating "A\B\C" adds entries for a, a\b and a\b\c. try_emplace leaves an existing entry
    // alone, with its first spelling and its values, so this also serves to fetch a key. Callers
    // pass a path with at least one name.
    Key& Create(std::string_view path)
    {
        std::string norm = NormalisePath(path);
        // Parents exist in their own right, as in the registry.
        for (size_t i = norm.find('\\'); i != std::string::npos; i = norm.find('\\', i + 1)) {
            std::string parent = norm.substr(0, i);
            keys_.try_emplace(Lower(parent), Key{parent, {}});
        }
        return keys_.try_emplace(Lower(norm), Key{norm, {}}).first->second;
    }

    // Removes the key and everything below it, and tells whether anything was there. The empty
    // path is refused, so no single call can clear the whole store.
    bool Erase(std::string_view path)
    {
        std::string p = Lower(NormalisePath(path));
        if (p.empty())
            return false;
        bool any = keys_.erase(p) > 0;
        // Starting at "a\" rather than "a" spares a sibling such as "ab".
        auto it = keys_.lower_bound(p + "\\");
        while (it != keys_.end() && it->first.compare(0, p.size() + 1, p + "\\") == 0) {
            it = keys_.erase(it);
            any = true;
        }
        return any;
    }

    // For "a" the entry "a\b" yields "b", while "a\b\c" leaves "b\c", which still has a separator
    // and is dropped. No direct sub-key is missed by this, as Create gives each parent an entry of
    // its own. The empty path lists the top-level keys.
    std::vector<std::string> SubKeys(std::string_view path)
    {
        std::string p = Lower(NormalisePath(path));
        std::string pre = p.empty() ? std::string() : p + "\\";
        std::vector<std::string> names;
        for (auto it = keys_.lower_bound(pre); it != keys_.end(); ++it) {
            if (it->first.compare(0, pre.size(), pre) != 0)
                break;
            // The name is cut from the stored path, not from the map key, to keep its original
            // case.
            std::string rest = it->second.path.substr(pre.size());
            if (!rest.empty() && rest.find('\\') == std::string::npos)
                names.push_back(rest);
        }
        return names;
    }

    // Writes a first line, then a [path] section for each key, even one without values, so that
    // empty keys survive. Parse passes over the first line because no section is open there.
    bool Save()
    {
        std::string out = "ZRV-REGISTRY 1\n";
        for (auto& [lower, key] : keys_) {
            out += "\n[" + EscapeKey(key.path) + "]\n";
            for (auto& v : key.values) {
                out += QuoteText(v.name) + "=";
                // Whatever is neither a four-byte REG_DWORD nor a REG_SZ is written as hex pairs
                // and comes back as REG_BINARY.
                if (v.type == REG_DWORD && v.data.size() == 4) {
                    char buf[16];
                    // The step through uint8_t stops bytes from 0x80 up from spreading their sign
                    // into the higher bits. Bytes 02 01 00 00 give dword:00000102.
                    uint32_t d = uint32_t(uint8_t(v.data[0])) | uint32_t(uint8_t(v.data[1])) << 8 |
                                 uint32_t(uint8_t(v.data[2])) << 16 | uint32_t(uint8_t(v.data[3])) << 24;
                    std::snprintf(buf, sizeof buf, "dword:%08x", d);
                    out += buf;
                } else if (v.type == REG_SZ) {
                    out += QuoteText(v.data);
                } else {
                    static const char hex[] = "0123456789abcdef";
                    out += "hex:";
                    for (size_t i = 0; i < v.data.size(); ++i) {
                        if (i)
                            out += ',';
                        out += hex[uint8_t(v.data[i]) >> 4];
                        out += hex[uint8_t(v.data[i]) & 15];
                    }
                }
                out += '\n';
            }
        }
        // New folders get 0700 and a new file 0600, which keeps the store to its owner.
        std::string file = RegistryFileName();
        size_t slash = file.find_last_of('/');
        if (slash != std::string::npos && !MakeFolders(file.substr(0, slash), 0700))
            return false;
        if (!ReplaceFileContents(file, out, 0600))
            return false;
        // Our own write must not trigger a reload that would lose nothing but time.
        struct stat st;
        if (stat(file.c_str(), &st) == 0) {
            file_ = file;
            mtime_ = st.st_mtim;
            size_ = st.st_size;
            inode_ = st.st_ino;
            loadedSomething_ = true;
        }
        return true;
    }

private:
    // Adds to keys_, which Refresh has emptied beforehand. A line that does not parse is skipped
    // and reading goes on; a section that appears twice is merged, since Create returns the
    // existing key.
    void Parse(const std::string& text)
    {
        Key* cur = nullptr;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            std::string_view line(text.data() + pos, end - pos);
            pos = end + 1;
            // Lines ending in CR LF are accepted too.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                std::string path = UnescapeKey(line.substr(1, line.size() - 2));
                // A refused path sets cur to null, so the values under it are dropped instead of
                // landing in the key before it.
                cur = HasControl(path) || NormalisePath(path).empty() ? nullptr : &Create(path);
                continue;
            }
            if (!cur || line.empty() || line.front() != '"')
                continue;
            size_t p = 0;
            Value v;
            if (!UnquoteText(line, p, v.name) || p >= line.size() || line[p] != '=')
                continue;
            std::string_view rest = line.substr(p + 1);
            if (rest.substr(0, 6) == "dword:") {
                std::string digits(rest.substr(6));
                // Eight hex digits fill 32 bits; more could pass strtoul where unsigned long is
                // wider, and would then lose their upper part.
                if (digits.empty() || digits.size() > 8)
                    continue;
                char* stop = nullptr;
                unsigned long d = std::strtoul(digits.c_str(), &stop, 16);
                if (*stop)
                    continue;
                v.type = REG_DWORD;
                for (int i = 0; i < 4; ++i)
                    v.data += char((d >> (8 * i)) & 0xFF);
            } else if (!rest.empty() && rest.front() == '"') {
                size_t q = 0;
                // The closing quote must end the line; text after it makes the line invalid.
                if (!UnquoteText(rest, q, v.data) || q != rest.size())
                    continue;
                v.type = REG_SZ;
            } else if (rest.substr(0, 4) == "hex:") {
                std::string_view h = rest.substr(4);
                bool ok = true;
                // Takes two digits and then a comma: "0a,ff" gives two bytes, "0aff" is refused.
                // Nothing after "hex:" gives an empty binary value.
                for (size_t i = 0; i < h.size() && ok;) {
                    if (i + 2 > h.size()) {
                        ok = false;
                        break;
                    }
                    const int b = HexByteValue(h[i], h[i + 1]);
                    if (b < 0) {
                        ok = false;
                        break;
                    }
                    v.data += char(b);
                    i += 2;
                    if (i < h.size()) {
                        if (h[i] != ',')
                            ok = false;
                        ++i;
                    }
                }
                if (!ok)
                    continue;
                v.type = REG_BINARY;
            } else
                continue;
            // When a name occurs twice in a key, the later line wins and takes the place of the
            // earlier one.
            std::string lname = Lower(v.name);
            bool replaced = false;
            for (auto& old : cur->values)
                if (Lower(old.name) == lname) {
                    old = v;
                    replaced = true;
                }
            if (!replaced)
                cur->values.push_back(std::move(v));
        }
    }

    std::map<std::string, Key> keys_;
    std::string file_;
    struct timespec mtime_ {};
    off_t size_ = -1;
    ino_t inode_ = 0;
    // False means the stamp describes no file, so Refresh reads the next file it finds whatever
    // its stamp.
    bool loadedSomething_ = false;
};

// One store for the whole process, built on first use, so TRegistry objects see each other's
// changes at once.
Store& TheStore()
{
    static Store store;
    return store;
}

// Accepts the null that Store::Find gives for a missing key. The result points into the key's
// vector, so adding or erasing values there ends its validity.
Value* FindValue(Key* key, std::string_view name)
{
    if (!key)
        return nullptr;
    std::string l = Lower(name);
    for (auto& v : key->values)
        if (Lower(v.name) == l)
            return &v;
    return nullptr;
}

// The value as the file holds it now; null without one.
Value* CurrentValue(const std::string& keyPath, std::string_view name)
{
    Store& store = TheStore();
    store.Refresh();
    return FindValue(store.Find(keyPath), name);
}

// The data of a value of that type; none without one (or while no key is open).
std::optional<std::string> DataOfType(bool open, const std::string& keyPath, std::string_view name, DWORD type)
{
    // A closed key is settled without touching the file. The caller gets a copy, which a later
    // Refresh cannot invalidate.
    const Value* v = open ? CurrentValue(keyPath, name) : nullptr;
    if (!v || v->type != type)
        return std::nullopt;
    return v->data;
}

}

void SetRegistryFileName(const std::string& fileName)
{
    g_fileName = fileName;
    // The changed name makes Refresh drop the former file's keys and load the new file right away.
    TheStore().Refresh();
}

}

using zrv::platform::TheStore;

// The former key is closed first, so a failed call leaves no key open. The path starts at the
// root, whatever key was open before.
bool TRegistry::OpenKey(std::string_view path, bool canCreate)
{
    CloseKey();
    auto& store = TheStore();
    store.Refresh();
    std::string norm = zrv::platform::NormalisePath(path);
    // Parse drops headers whose path holds control characters, so such a key would be lost at the
    // next read.
    if (norm.empty() || zrv::platform::HasControl(norm))
        return false;
    if (!store.Exists(norm)) {
        if (!canCreate)
            return false;
        // A new key is saved at once, and the call fails if that fails. On success current_ is
        // normalised and never empty, which PutValue relies on.
        store.Create(norm);
        if (!store.Save())
            return false;
    }
    open_ = true;
    readOnly_ = false;
    current_ = norm;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view path)
{
    if (!OpenKey(path, false))
        return false;
    // Set after OpenKey, which resets the flag.
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    open_ = false;
    readOnly_ = false;
    current_.clear();
}

bool TRegistry::KeyExists(std::string_view path) const
{
    auto& store = TheStore();
    store.Refresh();
    std::string norm = zrv::platform::NormalisePath(path);
    // Store::Exists accepts the empty path as the root, but here it names no key.
    if (norm.empty())
        return false;
    return store.Exists(norm);
}

// Needs no open key and ignores the read-only flag. If the current key is deleted it stays open:
// reads then find nothing, and the next write creates it again.
bool TRegistry::DeleteKey(std::string_view path)
{
    auto& store = TheStore();
    store.Refresh();
    if (!store.Erase(path))
        return false;
    return store.Save();
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    if (!open_)
        return {};
    auto& store = TheStore();
    store.Refresh();
    return store.SubKeys(current_);
}

std::vector<std::string> TRegistry::GetValueNames() const
{
    std::vector<std::string> names;
    if (!open_)
        return names;
    auto& store = TheStore();
    store.Refresh();
    if (auto* key = store.Find(current_))
        for (auto& v : key->values)
            names.push_back(v.name);
    return names;
}

bool TRegistry::ValueExists(std::string_view name) const
{
    return GetDataType(name) != REG_NONE;
}

DWORD TRegistry::GetDataType(std::string_view name) const
{
    if (!open_)
        return REG_NONE;
    auto* v = zrv::platform::CurrentValue(current_, name);
    return v ? v->type : REG_NONE;
}

bool TRegistry::DeleteValue(std::string_view name)
{
    if (!open_ || readOnly_)
        return false;
    auto& store = TheStore();
    store.Refresh();
    auto* key = store.Find(current_);
    if (!key)
        return false;
    std::string l = zrv::platform::Lower(name);
    for (auto it = key->values.begin(); it != key->values.end(); ++it)
        if (zrv::platform::Lower(it->name) == l) {
            // Erasing invalidates the iterator, so the loop must end here; names are unique, so
            // nothing else can match.
            key->values.erase(it);
            return store.Save();
        }
    return false;
}

// Puts the bytes together lowest first: 02 01 00 00 gives 258, and four FF bytes give -1.
std::optional<int32_t> TRegistry::ReadInteger(std::string_view name) const
{
    const std::optional<std::string> data = zrv::platform::DataOfType(open_, current_, name, REG_DWORD);
    if (!data || data->size() != 4)
        return std::nullopt;
    uint32_t d = 0;
    for (int i = 0; i < 4; ++i)
        d |= uint32_t(uint8_t((*data)[i])) << (8 * i);
    return int32_t(d);
}

std::optional<std::string> TRegistry::ReadString(std::string_view name) const
{
    return zrv::platform::DataOfType(open_, current_, name, REG_SZ);
}

std::optional<std::string> TRegistry::ReadBinaryData(std::string_view name) const
{
    return zrv::platform::DataOfType(open_, current_, name, REG_BINARY);
}

namespace {

// Callers have checked that a key is open for writing. Refresh must come first: Save writes the
// whole map, so changes made by other processes since the last look would otherwise be
// overwritten. A value that exists keeps its place and spelling but may change its type.
bool PutValue(const std::string& keyPath, std::string_view name, DWORD type, std::string data)
{
    auto& store = TheStore();
    store.Refresh();
    auto& key = store.Create(keyPath);
    if (auto* v = zrv::platform::FindValue(&key, name)) {
        v->type = type;
        v->data = std::move(data);
    } else
        key.values.push_back({std::string(name), type, std::move(data)});
    return store.Save();
}

}

bool TRegistry::WriteInteger(std::string_view name, int32_t value)
{
    if (!open_ || readOnly_)
        return false;
    // The shifts work on the unsigned form, so a negative number keeps its bit pattern: -2 becomes
    // FE FF FF FF.
    std::string d;
    for (int i = 0; i < 4; ++i)
        d += char((uint32_t(value) >> (8 * i)) & 0xFF);
    return PutValue(current_, name, REG_DWORD, std::move(d));
}

bool TRegistry::WriteString(std::string_view name, std::string_view value)
{
    if (!open_ || readOnly_)
        return false;
    return PutValue(current_, name, REG_SZ, std::string(value));
}

bool TRegistry::WriteBinaryData(std::string_view name, std::string_view bytes)
{
    if (!open_ || readOnly_)
        return false;
    return PutValue(current_, name, REG_BINARY, std::string(bytes));
}

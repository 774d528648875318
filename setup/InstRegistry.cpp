#include "setup/InstRegistry.h"

#include "setup/FileOps.h"
#include "setup/SetupUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

std::string Quote(const std::string& s)
{
    std::string r = "\"";
    for (char c : s) {
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '"': r += "\\\""; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        default: r += c;
        }
    }
    return r + "\"";
}

// Reads a quoted text at pos; pos ends after the closing quote.
bool Unquote(const std::string& line, size_t& pos, std::string& out)
{
    out.clear();
    if (pos >= line.size() || line[pos] != '"')
        return false;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= line.size())
                return false;
            switch (line[pos]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: out += line[pos];
            }
        } else {
            out += c;
        }
    }
    return false;
}

std::string Hex8(uint32_t v)
{
    static const char H[] = "0123456789abcdef";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4)
        s[size_t(i)] = H[v & 15];
    return s;
}

} // namespace

std::string TInstRegistry::DefaultPath()
{
    const char* x = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (x && *x == '/')
        base = x;
    else {
        const char* h = std::getenv("HOME");
        base = std::string(h && *h ? h : "/") + "/.config";
    }
    return JoinPath(base, "scrivora/registry");
}

TInstRegistry::TInstRegistry(std::string path) : FilePath(std::move(path)) {}

std::string TInstRegistry::FullKeyName(TRegRoot root, const std::string& key)
{
    std::string k = key;
    while (!k.empty() && k.back() == '\\')
        k.pop_back();
    return std::string(root == TRegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE") + "\\" + k;
}

TInstRegistry::TKey* TInstRegistry::FindKey(const std::string& full)
{
    for (TKey& k : Keys)
        if (SameTextAnsi(k.FullName, full))
            return &k;
    return nullptr;
}

const TInstRegistry::TKey* TInstRegistry::FindKey(const std::string& full) const
{
    return const_cast<TInstRegistry*>(this)->FindKey(full);
}

bool TInstRegistry::Load()
{
    Keys.clear();
    std::ifstream f(FilePath, std::ios::binary);
    if (!f) {
        struct stat st;
        return stat(FilePath.c_str(), &st) != 0 && errno == ENOENT;
    }
    std::string line;
    TKey* cur = nullptr;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[' && line.back() == ']') {
            std::string full = line.substr(1, line.size() - 2);
            cur = FindKey(full);
            if (!cur) {
                Keys.push_back({full, {}});
                cur = &Keys.back();
            }
            continue;
        }
        if (!cur)
            continue;
        size_t pos = 0;
        TValue v;
        if (!Unquote(line, pos, v.Name) || pos >= line.size() || line[pos] != '=')
            continue;
        ++pos;
        if (line.compare(pos, 6, "dword:") == 0) {
            std::string hex = line.substr(pos + 6);
            if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                continue;
            v.IsInteger = true;
            v.Number = uint32_t(std::stoul(hex, nullptr, 16));
        } else if (!Unquote(line, pos, v.Text) || pos != line.size()) {
            continue;
        }
        bool replaced = false;
        for (TValue& old : cur->Values)
            if (SameTextAnsi(old.Name, v.Name)) {
                old = v;
                replaced = true;
            }
        if (!replaced)
            cur->Values.push_back(v);
    }
    return !f.bad();
}

bool TInstRegistry::Save() const
{
    std::ostringstream os;
    os << "; registry store\n";
    for (const TKey& k : Keys) {
        os << '[' << k.FullName << "]\n";
        for (const TValue& v : k.Values) {
            os << Quote(v.Name) << '=';
            if (v.IsInteger)
                os << "dword:" << Hex8(v.Number) << '\n';
            else
                os << Quote(v.Text) << '\n';
        }
    }
    std::string text = os.str();
    size_t slash = FilePath.rfind('/');
    if (slash != std::string::npos) {
        std::string folder = FilePath.substr(0, slash);
        struct stat st;
        if (stat(folder.c_str(), &st) != 0) {
            size_t up = folder.rfind('/');
            if (up != std::string::npos && up > 0)
                mkdir(folder.substr(0, up).c_str(), 0700);
            mkdir(folder.c_str(), 0700);
        }
    }
    return WriteFileReplacing(FilePath, text.data(), text.size(), 0600, nullptr);
}

bool TInstRegistry::KeyExists(TRegRoot root, const std::string& key) const
{
    return FindKey(FullKeyName(root, key)) != nullptr;
}

void TInstRegistry::CreateKey(TRegRoot root, const std::string& key)
{
    std::string full = FullKeyName(root, key);
    if (!FindKey(full))
        Keys.push_back({full, {}});
}

bool TInstRegistry::DeleteKey(TRegRoot root, const std::string& key)
{
    std::string full = FullKeyName(root, key);
    for (size_t i = 0; i < Keys.size(); ++i)
        if (SameTextAnsi(Keys[i].FullName, full)) {
            Keys.erase(Keys.begin() + long(i));
            return true;
        }
    return false;
}

TInstRegistry::TValue& TInstRegistry::ValueFor(TRegRoot root, const std::string& key, const std::string& name)
{
    CreateKey(root, key);
    TKey* k = FindKey(FullKeyName(root, key));
    for (TValue& v : k->Values)
        if (SameTextAnsi(v.Name, name))
            return v;
    k->Values.push_back(TValue{name, false, {}, 0});
    return k->Values.back();
}

const TInstRegistry::TValue* TInstRegistry::FindValue(TRegRoot root, const std::string& key,
                                                      const std::string& name) const
{
    const TKey* k = FindKey(FullKeyName(root, key));
    if (!k)
        return nullptr;
    for (const TValue& v : k->Values)
        if (SameTextAnsi(v.Name, name))
            return &v;
    return nullptr;
}

bool TInstRegistry::ReadString(TRegRoot root, const std::string& key, const std::string& name,
                               std::string& out) const
{
    const TValue* v = FindValue(root, key, name);
    if (!v || v->IsInteger)
        return false;
    out = v->Text;
    return true;
}

bool TInstRegistry::ReadInteger(TRegRoot root, const std::string& key, const std::string& name,
                                uint32_t& out) const
{
    const TValue* v = FindValue(root, key, name);
    if (!v || !v->IsInteger)
        return false;
    out = v->Number;
    return true;
}

void TInstRegistry::WriteString(TRegRoot root, const std::string& key, const std::string& name,
                                const std::string& value)
{
    TValue& v = ValueFor(root, key, name);
    v.IsInteger = false;
    v.Text = value;
}

void TInstRegistry::WriteInteger(TRegRoot root, const std::string& key, const std::string& name, uint32_t value)
{
    TValue& v = ValueFor(root, key, name);
    v.IsInteger = true;
    v.Number = value;
}

#include "tools/rescomp/Compiler.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace zrv::rescomp {

namespace {

void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

bool ValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = uint8_t(s[i]);
        int len = c < 0x80 ? 1 : (c >= 0xC2 && c < 0xE0) ? 2 : (c >= 0xE0 && c < 0xF0) ? 3 : (c >= 0xF0 && c < 0xF5) ? 4 : 0;
        if (!len || i + size_t(len) > s.size())
            return false;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < len; ++k) {
            uint8_t d = uint8_t(s[i + size_t(k)]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp < 0xE000))
            return false;
        i += size_t(len);
    }
    return true;
}

[[noreturn]] void Fail(const std::string& file, size_t line, const std::string& message)
{
    throw CompileError(file + ":" + std::to_string(line) + ": " + message);
}

std::vector<std::string> SplitWords(std::string_view s)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t')
            ++j;
        if (j > i)
            words.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

bool ValidResourceWord(const std::string& w)
{
    if (w.empty())
        return false;
    for (char c : w)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

bool ValidCppName(std::string_view w)
{
    if (w.empty() || (w[0] >= '0' && w[0] <= '9'))
        return false;
    for (char c : w)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string CString(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::vector<uint8_t> BuildIdTable(std::vector<IdTableEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const IdTableEntry& a, const IdTableEntry& b) { return a.id < b.id; });
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].id == entries[i - 1].id)
            throw CompileError("duplicate id " + std::to_string(entries[i].id));
    const uint64_t n = entries.size();
    uint64_t offset = 4 + 8 * n;
    std::vector<uint8_t> out;
    PutLe32(out, uint32_t(n));
    for (const auto& e : entries)
        PutLe32(out, uint32_t(e.id));
    for (const auto& e : entries) {
        if (e.text.size() > kMaxIdTextLength)
            throw CompileError("text of id " + std::to_string(e.id) + " is longer than 1023 bytes");
        if (offset >= (uint64_t(1) << 22))
            throw CompileError("id table too large for 22-bit offsets");
        PutLe32(out, uint32_t(offset << 10) | uint32_t(e.text.size()));
        offset += e.text.size();
    }
    for (const auto& e : entries)
        out.insert(out.end(), e.text.begin(), e.text.end());
    return out;
}

namespace {

int32_t ParseId(std::string_view idText, const std::string& fileName, size_t lineNo)
{
    std::string t(idText);
    size_t used = 0;
    long long id = 0;
    try {
        id = std::stoll(t, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != t.size() || t[0] == ' ' || t[0] == '+')
        Fail(fileName, lineNo, "bad id \"" + t + "\"");
    if (id < INT32_MIN || id > INT32_MAX)
        Fail(fileName, lineNo, "id out of 32-bit range");
    return int32_t(id);
}

std::string Unescape(std::string_view raw, const std::string& fileName, size_t lineNo)
{
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            text += raw[i];
            continue;
        }
        if (++i >= raw.size())
            Fail(fileName, lineNo, "backslash at the end of the line");
        switch (raw[i]) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '\\': text += '\\'; break;
        default: Fail(fileName, lineNo, std::string("unknown escape \\") + raw[i]);
        }
    }
    if (!ValidUtf8(text))
        Fail(fileName, lineNo, "text is not valid UTF-8");
    return text;
}

// Menu records: caption length (0-253), caption, 32-bit id; 254 opens the
// submenu of the item before it, 255 closes it.
class MenuBuilder {
public:
    void Add(size_t depth, const std::string& caption, int32_t id, const std::string& fileName, size_t lineNo)
    {
        if (depth > depth_ + 1 || (depth == depth_ + 1 && !any_))
            Fail(fileName, lineNo, "indented more than one level below the item before it");
        if (depth == depth_ + 1)
            data_.push_back(254);
        for (; depth_ > depth; --depth_)
            data_.push_back(255);
        depth_ = depth;
        data_.push_back(uint8_t(caption.size()));
        data_.insert(data_.end(), caption.begin(), caption.end());
        PutLe32(data_, uint32_t(id));
        any_ = true;
    }
    std::vector<uint8_t> Finish()
    {
        // The end of the data closes the top level by itself.
        for (; depth_ > 0; --depth_)
            data_.push_back(255);
        return std::move(data_);
    }

private:
    std::vector<uint8_t> data_;
    size_t depth_ = 0;
    bool any_ = false;
};

} // namespace

Resource CompileTextSource(std::string_view source, const std::string& fileName)
{
    if (source.substr(0, 3) == "\xEF\xBB\xBF")
        source.remove_prefix(3);
    Resource res;
    std::string kind;
    std::vector<IdTableEntry> entries;
    std::set<int32_t> seen;
    std::set<std::string> seenNames;
    bool named = false;
    MenuBuilder menu;
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line[0] == '#') {
            if (line.substr(0, 10) == "#resource " || line == "#resource") {
                if (!kind.empty())
                    Fail(fileName, lineNo, "second #resource line");
                auto w = SplitWords(line.substr(9));
                named = w.size() == 4 && w[0] == "idtable" && w[3] == "named";
                if ((w.size() != 3 && !named) || (w[0] != "idtable" && w[0] != "menu"))
                    Fail(fileName, lineNo, "expected \"#resource idtable|menu <TYPE> <NAME>\"");
                if (!ValidResourceWord(w[1]) || !ValidResourceWord(w[2]))
                    Fail(fileName, lineNo, "resource type and name may hold letters, digits, '_', '-' and '.'");
                kind = w[0];
                res.type = w[1];
                res.name = w[2];
            }
            continue;
        }
        if (kind.empty())
            Fail(fileName, lineNo, "entry before the #resource line");
        if (kind == "menu") {
            size_t depth = 0;
            while (depth < line.size() && line[depth] == '\t')
                ++depth;
            std::string_view rest = line.substr(depth);
            size_t tab = rest.rfind('\t');
            std::string caption = Unescape(tab == std::string_view::npos ? rest : rest.substr(0, tab), fileName, lineNo);
            if (caption.empty())
                Fail(fileName, lineNo, "empty caption");
            if (caption.size() > kMaxMenuCaptionLength)
                Fail(fileName, lineNo, "caption is longer than 253 bytes");
            int32_t id = 0;
            if (tab != std::string_view::npos)
                id = ParseId(rest.substr(tab + 1), fileName, lineNo);
            else if (caption != "-")
                Fail(fileName, lineNo, "expected <caption><TAB><id>");
            menu.Add(depth, caption, id, fileName, lineNo);
            continue;
        }
        size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            Fail(fileName, lineNo, named ? "expected <id><TAB><name>[<TAB><text>]" : "expected <id><TAB><text>");
        int32_t id = ParseId(line.substr(0, tab), fileName, lineNo);
        if (!seen.insert(id).second)
            Fail(fileName, lineNo, "duplicate id " + std::to_string(id));
        std::string_view rest = line.substr(tab + 1);
        if (named) {
            size_t nameEnd = rest.find('\t');
            std::string name(rest.substr(0, nameEnd));
            if (!ValidCppName(name))
                Fail(fileName, lineNo, "bad name \"" + name + "\"");
            if (!seenNames.insert(name).second)
                Fail(fileName, lineNo, "duplicate name " + name);
            res.names.emplace_back(name, id);
            if (nameEnd == std::string_view::npos)
                continue;
            rest = rest.substr(nameEnd + 1);
        }
        std::string text = Unescape(rest, fileName, lineNo);
        if (text.size() > kMaxIdTextLength)
            Fail(fileName, lineNo, "text is longer than 1023 bytes");
        entries.push_back({id, std::move(text)});
    }
    if (kind.empty())
        Fail(fileName, lineNo, "no #resource line");
    if (kind == "menu") {
        res.data = menu.Finish();
        return res;
    }
    try {
        res.data = BuildIdTable(std::move(entries));
    } catch (const CompileError& e) {
        throw CompileError(fileName + ": " + e.what());
    }
    return res;
}

void CheckUnique(const std::vector<Resource>& resources)
{
    auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return s;
    };
    std::set<std::pair<std::string, std::string>> seen;
    for (const Resource& r : resources)
        if (!seen.insert({upper(r.type), upper(r.name)}).second)
            throw CompileError("resource " + r.type + " " + r.name + " given twice");
}

std::string GenerateHeader(const std::string& functionName)
{
    return "// Generated by zrv_rescomp; do not edit.\n"
           "#pragma once\n\n"
           "extern \"C\" void " + functionName + "();\n\n"
           "namespace zrv::resources {\n\n"
           "// Registers the built-in resources with the resource store; safe to call\n"
           "// more than once. A static initialiser calls it as well.\n"
           "inline void RegisterBuiltinResources() { " + functionName + "(); }\n\n"
           "}\n";
}

std::string GenerateNamesHeader(const std::vector<Resource>& resources)
{
    std::vector<std::pair<int32_t, std::string>> all;
    std::set<std::string> seen;
    std::string sources;
    for (const Resource& r : resources) {
        if (r.names.empty())
            continue;
        sources += (sources.empty() ? "" : ", ") + r.name;
        for (const auto& [name, id] : r.names) {
            if (!seen.insert(name).second)
                throw CompileError("name " + name + " given twice");
            all.emplace_back(id, name);
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = "// Generated by zrv_rescomp from the named id tables (" + sources +
                      ");\n// do not edit: add or rename an id in its table.\n"
                      "#pragma once\n\n"
                      "#include <cstdint>\n\n";
    for (const auto& [id, name] : all)
        out += "inline constexpr int32_t " + name + " = " + std::to_string(id) + ";\n";
    return out;
}

std::string GenerateSource(const std::vector<Resource>& resources, const std::string& functionName,
                           const std::string& headerName)
{
    std::string out = "// Generated by zrv_rescomp; do not edit.\n"
                      "#include \"" + headerName + "\"\n\n"
                      "#include \"platform/Resources.h\"\n\n"
                      "namespace {\n\n";
    for (size_t r = 0; r < resources.size(); ++r) {
        const Resource& res = resources[r];
        out += "// " + res.type + " " + res.name + ", " + std::to_string(res.data.size()) + " bytes\n";
        out += "alignas(4) const char kData" + std::to_string(r) + "[] =\n    \"";
        size_t col = 0;
        for (uint8_t b : res.data) {
            if (col >= 76) {
                out += "\"\n    \"";
                col = 0;
            }
            if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
                out += char(b);
                ++col;
            } else {
                // Always three octal digits, so a following digit cannot join the escape.
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\%03o", unsigned(b));
                out += esc;
                col += 4;
            }
        }
        out += "\";\n\n";
    }
    out += "constexpr zrv::platform::ResourceEntry kEntries[] = {\n";
    for (size_t r = 0; r < resources.size(); ++r)
        out += "    {" + CString(resources[r].type) + ", " + CString(resources[r].name) + ", kData" +
               std::to_string(r) + ", sizeof kData" + std::to_string(r) + " - 1},\n";
    if (resources.empty())
        out += "    {nullptr, nullptr, nullptr, 0},\n";
    out += "};\n\n"
           "[[maybe_unused]] const bool kRegistered = (" + functionName + "(), true);\n\n"
           "}\n\n"
           "extern \"C\" void " + functionName + "()\n"
           "{\n"
           "    static const bool done = (zrv::platform::RegisterResources(kEntries), true);\n"
           "    (void)done;\n"
           "}\n";
    return out;
}

}

#include "services/app/AddressImport.h"

#include <algorithm>
#include <cctype>

#include "foundation/TextLines.h"
#include "foundation/Utils.h"
#include "platform/CodePages.h"
#include "platform/HexDigits.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"

namespace {

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

bool SameNameNoCase(std::u16string_view a, std::u16string_view b)
{
    return CompareNoCase(GetUserDefaultLangID(), a, b) == 0;
}

int HeaderIndex(const std::vector<std::u16string>& header, std::u16string_view name)
{
    for (size_t i = 0; i < header.size(); ++i)
        if (SameNameNoCase(header[i], name))
            return int(i);
    return -1;
}

// The header indices of all names, or empty when one is missing.
std::vector<int> IndicesOfAll(const std::vector<std::u16string>& header, std::initializer_list<std::u16string_view> names)
{
    std::vector<int> out;
    for (std::u16string_view n : names) {
        const int i = HeaderIndex(header, n);
        if (i < 0)
            return {};
        out.push_back(i);
    }
    return out;
}

std::vector<int> LinesOf(std::string_view layout)
{
    std::vector<int> lines;
    for (char c : layout)
        lines.push_back(c - '0');
    return lines;
}

bool LayoutFits(std::string_view layout, size_t count)
{
    if (layout.size() != count)
        return false;
    char last = '0';
    for (char c : layout) {
        if (c < '0' || c > '5' || c < last)
            return false;
        last = c;
    }
    return true;
}

bool IsBlank(std::u16string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

std::u16string JoinLines(const std::vector<std::u16string>& lines)
{
    std::u16string out;
    for (const auto& l : lines) {
        if (!out.empty())
            out += u"\r\n";
        out += l;
    }
    return out;
}

} // namespace

bool ParseCsvText(std::u16string_view text, char16_t listSeparator, TCsvTable& table)
{
    table.Rows.clear();
    const auto isSeparator = [listSeparator](char16_t c) {
        return c == u',' || c == u';' || (listSeparator < 256 && c == listSeparator);
    };
    std::vector<std::u16string> record;
    std::u16string field;
    bool lineHasText = false;
    const size_t n = text.size();
    size_t i = 0;
    bool fieldStart = true;
    const auto endRecord = [&] {
        record.push_back(std::move(field));
        field.clear();
        if (lineHasText)
            table.Rows.push_back(std::move(record));
        record.clear();
        lineHasText = false;
        fieldStart = true;
    };
    while (i < n) {
        const char16_t c = text[i];
        if (fieldStart && c == u'"') {
            // A quoted field: separators and line breaks inside belong to it.
            lineHasText = true;
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            fieldStart = false;
            continue;
        }
        fieldStart = false;
        if (IsLineEnd(c)) {
            endRecord();
            i += c == u'\r' && i + 1 < n && text[i + 1] == u'\n' ? 2 : 1;
            continue;
        }
        lineHasText = true;
        if (isSeparator(c)) {
            record.push_back(std::move(field));
            field.clear();
            fieldStart = true;
        } else {
            field += c;
        }
        ++i;
    }
    if (lineHasText)
        endRecord();
    if (table.Rows.size() < 2 || table.Rows[0].size() < 2)
        return false;
    const size_t width = table.Rows[0].size();
    for (auto& row : table.Rows)
        row.resize(width);
    return true;
}

std::vector<int> DefaultCsvLines(size_t n)
{
    std::vector<int> lines(n, 0);
    for (size_t i = 1; i + 1 < n; ++i)
        lines[i] = std::min(5, int(i + 1) / 2);
    if (n > 1)
        lines[n - 1] = lines[n - 2] + 1;
    return lines;
}

TCsvChoice InitialCsvChoice(const std::vector<std::u16string>& header, std::u16string_view storedNames,
                            std::string_view storedLayout)
{
    TCsvChoice c;
    if (!storedNames.empty()) {
        bool all = true;
        for (const std::u16string& name : TextLines(ExpandLineBreaksW(storedNames))) {
            const int i = HeaderIndex(header, name);
            if (i < 0) {
                all = false;
                break;
            }
            c.Fields.push_back(i);
        }
        if (all && !c.Fields.empty()) {
            if (LayoutFits(storedLayout, c.Fields.size())) {
                c.Lines = LinesOf(storedLayout);
            } else {
                for (size_t i = 0; i < c.Fields.size(); ++i)
                    c.Lines.push_back(std::min(5, int(i / 2)));
            }
            return c;
        }
        c.Fields.clear();
    }
    c.Fields = IndicesOfAll(header, {u"Name", u"Home Street", u"Home City", u"Home Postal Code", u"Home State",
                                     u"Home Country/Region"});
    if (!c.Fields.empty()) {
        c.Lines = LinesOf("011223");
        return c;
    }
    if (!IndicesOfAll(header, {u"Nom", u"Rue (domicile)", u"Ville (domicile)", u"Code postal (domicile)",
                               u"D\u00e9partement (domicile)", u"Pays/r\u00e9gion (domicile)"})
             .empty()) {
        c.Fields = IndicesOfAll(header, {u"Nom", u"Rue (domicile)", u"Code postal (domicile)", u"Ville (domicile)",
                                         u"Pays/r\u00e9gion (domicile)"});
        c.Lines = LinesOf("01223");
    }
    return c;
}

void MoveCsvField(TCsvChoice& choice, size_t from, int line, int position)
{
    if (from >= choice.Fields.size())
        return;
    line = std::clamp(line, 0, 5);
    const int field = choice.Fields[from];
    choice.Fields.erase(choice.Fields.begin() + std::ptrdiff_t(from));
    choice.Lines.erase(choice.Lines.begin() + std::ptrdiff_t(from));
    const int lastUsed = choice.Lines.empty() ? -1 : choice.Lines.back();
    size_t at = choice.Fields.size();
    if (line <= lastUsed) {
        size_t first = 0;
        while (first < choice.Lines.size() && choice.Lines[first] < line)
            ++first;
        size_t onLine = 0;
        while (first + onLine < choice.Lines.size() && choice.Lines[first + onLine] == line)
            ++onLine;
        at = first + std::min(size_t(std::max(0, position)), onLine);
    }
    choice.Fields.insert(choice.Fields.begin() + std::ptrdiff_t(at), field);
    choice.Lines.insert(choice.Lines.begin() + std::ptrdiff_t(at), line);
    const int lift = choice.Lines.front();
    for (int& l : choice.Lines)
        l -= lift;
}

std::string CsvLayoutString(const TCsvChoice& choice)
{
    std::string s;
    for (int l : choice.Lines)
        s += char('0' + l);
    return s;
}

std::u16string CsvStoredNames(const TCsvChoice& choice, const std::vector<std::u16string>& header)
{
    std::u16string s;
    for (size_t i = 0; i < choice.Fields.size(); ++i) {
        if (i > 0)
            s += u"||";
        s += header[size_t(choice.Fields[i])];
    }
    return s;
}

std::vector<bool> CsvImportedRecords(const TCsvTable& table, const TCsvChoice& choice)
{
    const size_t records = table.Rows.empty() ? 0 : table.Rows.size() - 1;
    std::vector<bool> imported(records, true);
    if (choice.Fields.size() <= 3)
        return imported;
    bool anyUsable = false;
    for (size_t r = 0; r < records; ++r) {
        const auto& row = table.Rows[r + 1];
        bool usable = row[size_t(choice.Fields[0])].empty();
        for (size_t k = 1; k < choice.Fields.size() && !usable; ++k)
            usable = !row[size_t(choice.Fields[k])].empty();
        imported[r] = usable;
        anyUsable = anyUsable || usable;
    }
    if (!anyUsable)
        std::fill(imported.begin(), imported.end(), true);
    return imported;
}

std::u16string BuildCsvAddress(const std::vector<std::u16string>& record, const TCsvChoice& choice)
{
    if (choice.Fields.empty())
        return {};
    std::u16string text(size_t(choice.Lines[0]), u'\n');
    text += record[size_t(choice.Fields[0])];
    for (size_t k = 1; k < choice.Fields.size(); ++k) {
        for (int b = 0; b < choice.Lines[k] - choice.Lines[k - 1]; ++b) {
            if (b > 0)
                text += u' ';
            text += u'\n';
        }
        const std::u16string& value = record[size_t(choice.Fields[k])];
        if (value.empty())
            continue;
        if (!text.empty() && text.back() != u'\n' && text.back() != u' ')
            text += u' ';
        text += value;
    }
    std::vector<std::u16string> lines;
    for (std::u16string& line : TextLines(text))
        if (!line.empty())
            lines.push_back(std::move(line));
    while (!lines.empty() && IsBlank(lines.back()))
        lines.pop_back();
    return JoinLines(lines);
}

TEnvAddressList CsvAddresses(const TCsvTable& table, const TCsvChoice& choice)
{
    TEnvAddressList list;
    const std::vector<bool> imported = CsvImportedRecords(table, choice);
    for (size_t r = 0; r < imported.size(); ++r) {
        if (!imported[r])
            continue;
        const std::u16string address = BuildCsvAddress(table.Rows[r + 1], choice);
        if (IsBlank(address))
            continue; // nothing a book could keep
        std::u16string name = address.substr(0, address.find(u'\r'));
        if (IsBlank(name))
            name = u"Address " + zrv::platform::Utf8ToUtf16(std::to_string(r + 1));
        list.push_back(LimitedAddress(std::move(name), address));
    }
    return list;
}

// ---- vCard ----------------------------------------------------------------------

namespace {

struct TVCardProperty {
    std::string Name;              // upper case, without group
    std::vector<std::string> Types; // lower case
    std::string Encoding;          // upper case
    std::string Charset;
    std::string Value;             // raw bytes after ':'
};

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Unquote(std::string s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

void AddTypes(std::vector<std::string>& types, const std::string& value)
{
    size_t start = 0;
    const std::string v = Unquote(value);
    while (start <= v.size()) {
        size_t comma = v.find(',', start);
        if (comma == std::string::npos)
            comma = v.size();
        if (comma > start)
            types.push_back(Lower(v.substr(start, comma - start)));
        start = comma + 1;
    }
}

bool ParseProperty(const std::string& line, TVCardProperty& p)
{
    size_t colon = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos)
        return false;
    p.Value = line.substr(colon + 1);
    std::vector<std::string> parts;
    size_t start = 0;
    quoted = false;
    for (size_t i = 0; i <= colon; ++i) {
        if (i < colon && line[i] == '"')
            quoted = !quoted;
        if (i == colon || (line[i] == ';' && !quoted)) {
            parts.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string name = Upper(parts[0]);
    const size_t dot = name.rfind('.');
    p.Name = dot == std::string::npos ? name : name.substr(dot + 1);
    for (size_t k = 1; k < parts.size(); ++k) {
        const size_t eq = parts[k].find('=');
        if (eq == std::string::npos) {
            // vCard 2.1 writes bare parameters.
            const std::string bare = Upper(parts[k]);
            if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT")
                p.Encoding = bare;
            else
                AddTypes(p.Types, parts[k]);
            continue;
        }
        const std::string key = Upper(parts[k].substr(0, eq));
        const std::string value = parts[k].substr(eq + 1);
        if (key == "TYPE")
            AddTypes(p.Types, value);
        else if (key == "ENCODING")
            p.Encoding = Upper(Unquote(value));
        else if (key == "CHARSET")
            p.Charset = Unquote(value);
    }
    return true;
}

std::string DecodeQuotedPrintable(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const int byte = s[i] == '=' && i + 2 < s.size() ? HexByteValue(s[i + 1], s[i + 2]) : -1;
        if (byte >= 0) {
            out += char(byte);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::u16string DecodeValue(const TVCardProperty& p)
{
    const std::string bytes = p.Encoding == "QUOTED-PRINTABLE" ? DecodeQuotedPrintable(p.Value) : p.Value;
    if (!p.Charset.empty()) {
        bool supported = false;
        std::u16string text = zrv::platform::CharsetToUtf16(p.Charset.c_str(), bytes, &supported);
        if (supported)
            return text;
    }
    return DecodeContactText(bytes);
}

// Components at unescaped ';', each unescaped (\n a line break).
std::vector<std::u16string> SplitComponents(std::u16string_view value)
{
    std::vector<std::u16string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            const char16_t e = value[++i];
            if (e == u'n' || e == u'N')
                parts.back() += u'\n';
            else
                parts.back() += e;
        } else if (c == u';') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::u16string Trimmed(std::u16string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t' || IsLineEnd(s[a])))
        ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t' || IsLineEnd(s[b - 1])))
        --b;
    return std::u16string(s.substr(a, b - a));
}

std::u16string JoinNonEmpty(std::initializer_list<std::u16string> parts, std::u16string_view glue)
{
    std::u16string out;
    for (const auto& p : parts) {
        const std::u16string t = Trimmed(p);
        if (t.empty())
            continue;
        if (!out.empty())
            out += glue;
        out += t;
    }
    return out;
}

struct TVCardContact {
    std::u16string FormattedName, StructuredName;
    struct TAdr {
        std::vector<std::u16string> Parts;
        bool Home = false, Work = false;
    };
    std::vector<TAdr> Addresses;
};

void AddContact(const TVCardContact& c, size_t number, TEnvAddressList& list)
{
    if (c.Addresses.empty())
        return;
    const TVCardContact::TAdr* chosen = &c.Addresses[0];
    const auto home = std::find_if(c.Addresses.begin(), c.Addresses.end(), [](const auto& a) { return a.Home; });
    const auto work = std::find_if(c.Addresses.begin(), c.Addresses.end(), [](const auto& a) { return a.Work; });
    if (home != c.Addresses.end())
        chosen = &*home;
    else if (work != c.Addresses.end())
        chosen = &*work;
    std::vector<std::u16string> parts = chosen->Parts;
    parts.resize(7);
    const std::u16string name = !c.FormattedName.empty() ? c.FormattedName : c.StructuredName;
    std::vector<std::u16string> lines;
    if (!name.empty())
        lines.push_back(name);
    for (const std::u16string& street : TextLines(parts[2])) {
        std::u16string s = Trimmed(street);
        if (!s.empty())
            lines.push_back(std::move(s));
    }
    std::u16string place = JoinNonEmpty({parts[3], parts[4], parts[5]}, u" ");
    if (!place.empty())
        lines.push_back(std::move(place));
    std::u16string country = Trimmed(parts[6]);
    if (!country.empty())
        lines.push_back(std::move(country));
    if (lines.size() <= (name.empty() ? 0u : 1u))
        return; // the address holds nothing but the name
    std::u16string title = !name.empty() ? name : u"Address " + zrv::platform::Utf8ToUtf16(std::to_string(number));
    list.push_back(LimitedAddress(std::move(title), JoinLines(lines)));
}

} // namespace

TEnvAddressList ParseVCards(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // Physical lines without their CR.
    const std::vector<std::string> physical = SplitLines(bytes);
    TEnvAddressList list;
    TVCardContact contact;
    bool inCard = false;
    size_t number = 0;
    for (size_t i = 0; i < physical.size();) {
        std::string line = physical[i++];
        // Folded lines continue after a space or tab.
        while (i < physical.size() && !physical[i].empty() && (physical[i][0] == ' ' || physical[i][0] == '\t'))
            line += physical[i++].substr(1);
        TVCardProperty p;
        if (!ParseProperty(line, p))
            continue;
        // Quoted-printable soft breaks: a value ending in '=' goes on.
        if (p.Encoding == "QUOTED-PRINTABLE") {
            while (!p.Value.empty() && p.Value.back() == '=' && i < physical.size()) {
                p.Value.pop_back();
                std::string next = physical[i++];
                const size_t lead = next.find_first_not_of(" \t");
                p.Value += lead == std::string::npos ? std::string() : next.substr(lead);
            }
        }
        if (p.Name == "BEGIN" && Upper(p.Value) == "VCARD") {
            contact = TVCardContact();
            inCard = true;
        } else if (p.Name == "END" && Upper(p.Value) == "VCARD") {
            if (inCard)
                AddContact(contact, ++number, list);
            inCard = false;
        } else if (!inCard) {
            continue;
        } else if (p.Name == "FN") {
            // An unescaped ';' in a formatted name is text, not a component.
            std::u16string whole;
            for (const auto& part : SplitComponents(DecodeValue(p)))
                whole += (whole.empty() ? u"" : u";") + part;
            contact.FormattedName = Trimmed(whole);
        } else if (p.Name == "N") {
            std::vector<std::u16string> n = SplitComponents(DecodeValue(p));
            n.resize(5);
            contact.StructuredName = JoinNonEmpty({n[3], n[1], n[2], n[0], n[4]}, u" ");
        } else if (p.Name == "ADR") {
            TVCardContact::TAdr a;
            a.Parts = SplitComponents(DecodeValue(p));
            a.Home = std::find(p.Types.begin(), p.Types.end(), "home") != p.Types.end();
            a.Work = std::find(p.Types.begin(), p.Types.end(), "work") != p.Types.end();
            contact.Addresses.push_back(std::move(a));
        }
    }
    return list;
}

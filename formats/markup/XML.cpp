#include "formats/markup/XML.h"
#include "formats/markup/XMLStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "formats/markup/Zip.h"
#include "foundation/Memory.h"
#include "platform/HexDigits.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"
#include "foundation/Utils.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


const char* const XmlOoxmlSchemaBase = "http://schemas.openxmlformats.org";

namespace {

// Lookups that find nothing answer this node; its Data holds its own address.
struct TNullNode : TXML {
    TNullNode() { Data = reinterpret_cast<intptr_t>(static_cast<TXML*>(this)); }
} NullNodeObject;

// Released nodes kept for reuse: the first Count() slots hold one each.
// Everything pooled is freed at exit.
class TNodePool {
public:
    TNodePool() : FSlots(32768, nullptr) {}
    ~TNodePool() { DeletePooled(); }
    TNodePool(const TNodePool&) = delete;
    TNodePool& operator=(const TNodePool&) = delete;

    TXML* Take()
    {
        if (FFree == 0)
            return nullptr;
        TXML* n = FSlots[size_t(--FFree)];
        FSlots[size_t(FFree)] = nullptr;
        return n;
    }
    void Give(TXML* n)
    {
        if (FFree == int(FSlots.size()))
            FSlots.resize(FSlots.empty() ? 32 : FSlots.size() * 2, nullptr);
        FSlots[size_t(FFree++)] = n;
    }
    // Frees the pooled nodes; the pool starts small again.
    void Free()
    {
        DeletePooled();
        FSlots.assign(32, nullptr);
    }
    int Slots() const { return int(FSlots.size()); }
    int Count() const { return FFree; }

private:
    void DeletePooled()
    {
        for (int i = 0; i < FFree; ++i)
            delete FSlots[size_t(i)];
        FFree = 0;
    }
    std::vector<TXML*> FSlots;
    int FFree = 0;
};
TNodePool NodePool;

} // namespace

// Attribute text of the trees of one store until its Clear, in blocks that never
// move, so that the lists can hold views into it.
template <class C>
class TXmlTextArena {
public:
    std::basic_string_view<C> Store(std::basic_string_view<C> text)
    {
        if (text.empty())
            return {};
        if (FBlock >= FBlocks.size() || FUsed + text.size() > FBlocks[FBlock].second) {
            if (FBlock < FBlocks.size() && FUsed > 0)
                ++FBlock;
            while (FBlock < FBlocks.size() && FBlocks[FBlock].second < text.size())
                ++FBlock;
            if (FBlock >= FBlocks.size()) {
                const size_t size = std::max(BlockSize, text.size());
                FBlocks.emplace_back(std::make_unique<C[]>(size), size);
                FBlock = FBlocks.size() - 1;
            }
            FUsed = 0;
        }
        C* at = FBlocks[FBlock].first.get() + FUsed;
        std::copy(text.begin(), text.end(), at);
        FUsed += text.size();
        return {at, text.size()};
    }
    // Forgets the text; a few blocks stay for the next document.
    void Reset()
    {
        if (FBlocks.size() > KeptBlocks)
            FBlocks.resize(KeptBlocks);
        FBlock = 0;
        FUsed = 0;
    }

private:
    static constexpr size_t BlockSize = 1 << 16;
    static constexpr size_t KeptBlocks = 4;
    std::vector<std::pair<std::unique_ptr<C[]>, size_t>> FBlocks;
    size_t FBlock = 0;
    size_t FUsed = 0;
};

namespace {

// ASCII characters that the writer escapes.
constexpr auto EscapeTable = [] {
    std::array<bool, 128> t{};
    for (char c : {'"', '&', '\'', '<', '>'})
        t[uint8_t(c)] = true;
    return t;
}();

} // namespace

// The text behind the attribute lists' views.
struct TXmlAttrStore::TText {
    TXmlTextArena<char> Names;
    TXmlTextArena<char16_t> Values;
};
TXmlAttrStore::TXmlAttrStore() : Text(std::make_unique<TText>()) {}
TXmlAttrStore::~TXmlAttrStore() = default;

void TXmlAttrStore::Clear()
{
    std::vector<std::string_view>().swap(Names);
    std::vector<std::u16string_view>().swap(Values);
    Text->Names.Reset();
    Text->Values.Reset();
}

TXML* const NullXmlNode = &NullNodeObject;

TXML* NewXmlNode(TXmlAttrStore& attrs)
{
    TXML* n = NodePool.Take();
    if (!n)
        n = new TXML;
    n->Attrs = &attrs;
    return n;
}

namespace {

void RecycleNode(TXML* n, bool keep)
{
    if (!keep) {
        delete n;
        return;
    }
    n->Name.clear();
    n->Text.clear();
    n->FileName.clear();
    n->FirstAttr = n->LastAttr = -1;
    n->Attrs = nullptr;
    n->PreserveSpace = 0;
    n->Data = 0;
    n->Tag = 0;
    n->FirstProp = n->LastProp = 0;
    if (n->Capacity() > 8)
        n->Clear();
    else
        n->SetCount(0);
    NodePool.Give(n);
}

} // namespace

void ReleaseXmlTree(TXML* node)
{
    if (!node || node == NullXmlNode)
        return;
    const bool keep = !OverMemoryLimit();
    // Deepest and last first, without recursion: a node is recycled once all
    // its children are.
    std::vector<std::pair<TXML*, int>> stack;
    stack.emplace_back(node, node->Count());
    while (!stack.empty()) {
        auto& [n, next] = stack.back();
        if (next > 0) {
            TXML* c = n->Child(--next);
            if (c && c != NullXmlNode)
                stack.emplace_back(c, c->Count());
            continue;
        }
        TXML* done = n;
        stack.pop_back();
        RecycleNode(done, keep);
    }
}

void FreeXmlNodePool() { NodePool.Free(); }

int XmlNodePoolSlots() { return NodePool.Slots(); }

int XmlNodePoolCount() { return NodePool.Count(); }

// ---------------------------------------------------------------- lookups

TXML* TXML::FindChild(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Child(i)->Name == name)
            return Child(i);
    return NullXmlNode;
}

TXML* TXML::FindChildOf(std::string_view name1, std::string_view name2) const
{
    TXML* n = FindChild(name1);
    return n != NullXmlNode ? n : FindChild(name2);
}

TXML* TXML::FindChildWithAttr(std::string_view childName, std::string_view attrName,
                              std::u16string_view value) const
{
    for (int i = 0; i < Count(); ++i) {
        TXML* c = Child(i);
        if (c->Name != childName)
            continue;
        const std::u16string_view* v = c->FindAttr(attrName);
        if (v && *v == value)
            return c;
    }
    return NullXmlNode;
}

TXML* TXML::FindChildByTag(uint32_t tag) const
{
    for (int i = 0; i < Count(); ++i)
        if (Child(i)->Tag == tag)
            return Child(i);
    return NullXmlNode;
}

const std::u16string_view* TXML::FindAttr(std::string_view name) const
{
    if (FirstAttr < 0)
        return nullptr;
    // Indexes of a tree that outlived its attribute lists are meaningless;
    // never read past the lists.
    const int64_t last = std::min<int64_t>(LastAttr, int64_t(Attrs->Names.size()) - 1);
    const int64_t lastValue = int64_t(Attrs->Values.size()) - 1;
    for (int64_t i = FirstAttr; i <= last && i <= lastValue; ++i)
        if (Attrs->Names[size_t(i)] == name)
            return &Attrs->Values[size_t(i)];
    return nullptr;
}

bool TXML::GetAttr(std::string_view name, std::string& value) const
{
    const std::u16string_view* v = FindAttr(name);
    if (!v)
        return false;
    value = Utf16ToUtf8(*v);
    return true;
}

bool TXML::GetAttrW(std::string_view name, std::u16string& value) const
{
    const std::u16string_view* v = FindAttr(name);
    if (!v)
        return false;
    value = *v;
    return true;
}

bool TXML::GetWAttr(std::string_view name, std::string& value) const
{
    if (GetAttr("w:" + std::string(name), value))
        return true;
    value.clear();
    return false;
}

bool TXML::GetWAttrW(std::string_view name, std::u16string& value) const
{
    if (GetAttrW("w:" + std::string(name), value))
        return true;
    value.clear();
    return false;
}

int32_t TXML::GetInt(int32_t def) const
{
    size_t i = 0;
    bool neg = false;
    if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+'))
        neg = Text[i++] == u'-';
    if (i == Text.size())
        return def;
    int64_t v = 0;
    for (; i < Text.size(); ++i) {
        char16_t c = Text[i];
        if (c < u'0' || c > u'9')
            return def;
        v = v * 10 + (c - u'0');
        if (v > int64_t(INT32_MAX) + 1)
            return def;
    }
    v = neg ? -v : v;
    if (v > INT32_MAX)
        return def;
    return int32_t(v);
}

// ---------------------------------------------------------------- building

TXML* TXML::AddChild(std::string_view name)
{
    TXML* n = NewXmlNode(*Attrs);
    n->Name = name;
    Add(n);
    return n;
}

TXML* TXML::AddWChild(std::string_view name)
{
    return AddChild("w:" + std::string(name));
}

void TXML::AddAttrW(std::string_view name, std::u16string_view value)
{
    Attrs->Names.push_back(Attrs->Text->Names.Store(name));
    Attrs->Values.push_back(Attrs->Text->Values.Store(value));
    LastAttr = int32_t(Attrs->Names.size() - 1);
    if (FirstAttr == -1)
        FirstAttr = LastAttr;
}

void TXML::AddAttr(std::string_view name, std::string_view utf8Value)
{
    AddAttrW(name, Utf8ToUtf16(utf8Value));
}

void TXML::AddIntAttr(std::string_view name, int32_t value)
{
    AddAttr(name, std::to_string(value));
}

void TXML::AddWAttr(std::string_view name, std::string_view utf8Value)
{
    AddAttr("w:" + std::string(name), utf8Value);
}

void TXML::AddWAttrW(std::string_view name, std::u16string_view value)
{
    AddAttrW("w:" + std::string(name), value);
}

void TXML::AddWIntAttr(std::string_view name, int32_t value)
{
    AddIntAttr("w:" + std::string(name), value);
}

void TXML::AddWVal(std::string_view utf8Value)
{
    AddAttr("w:val", utf8Value);
}

void TXML::AddWValW(std::u16string_view value)
{
    AddAttrW("w:val", value);
}

void TXML::AddUriAttr(std::string_view name, std::string_view utf8Value)
{
    if (!utf8Value.empty() && utf8Value[0] == '/')
        AddAttr(name, std::string(XmlOoxmlSchemaBase) + std::string(utf8Value));
    else
        AddAttr(name, utf8Value);
}

void TXML::AddUriAttrs(const char* const* names, const char* const* values, int highIndex)
{
    for (int i = 0; i <= highIndex; ++i)
        AddUriAttr(names[i], values[i]);
}

void TXML::SetInt(int32_t value)
{
    std::string s = std::to_string(value);
    Text.assign(s.begin(), s.end());
}

// ---------------------------------------------------------------- parser

namespace {

inline bool IsXmlSpace(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline void AppendCode(std::u16string& s, uint32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        s.push_back(char16_t(0xD800 + (cp >> 10)));
        s.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        s.push_back(char16_t(cp));
    }
}

// Windows-1252 bytes 0x80..0x9F; the rest of the high half is Latin-1.
const char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = uint8_t(s[i]);
        const size_t len = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (!len || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

// Comment values: UTF-8, or the Windows code page of files written elsewhere.
std::u16string FromSystemCodePage(std::string_view s)
{
    if (IsValidUtf8(s))
        return Utf8ToUtf16(s);
    std::u16string out;
    out.reserve(s.size());
    for (char ch : s) {
        uint8_t c = uint8_t(ch);
        out.push_back(c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char16_t(c));
    }
    return out;
}

// Element names whose text runs keep their spaces under the OpenDocument rule.
bool OdfKeepsSpaces(const std::string& n)
{
    if (n == "text:p" || n == "text:h" || n == "text:a" || n == "text:span" || n == "text:bookmark")
        return true;
    if (n.size() >= 14 && n.compare(0, 13, "text:ref-poin") == 0)
        return true;
    if (n.size() >= 15 && n.compare(0, 14, "text:bookmark-") == 0 && (n[14] == 'e' || n[14] == 's'))
        return true;
    if (n.size() == 11 && (n.compare(0, 4, "numb") == 0 || n.compare(4, 4, "er:t") == 0))
        return true;
    return false;
}

void TrimSpacesFrom(std::u16string& s, size_t start)
{
    const std::u16string_view t = TrimmedView(std::u16string_view(s).substr(start), TTrim::Spaces);
    const size_t b = size_t(t.data() - s.data()), e = b + t.size();
    if (b == start) {
        s.resize(e);
    } else {
        s.erase(e);
        s.erase(start, b - start);
    }
}

class TXmlParser {
public:
    TXmlParser(const uint8_t* p, TXmlAttrStore& attrs, const TXmlParseModes& modes) : P(p), Attrs(attrs), Modes(modes) {}
    TXML* Run();

private:
    // Decodes up to a zero byte or the stop byte (not consumed).
    void DecodeXmlText(std::u16string& target, uint8_t stop);
    void DecodeEntity(std::u16string& target, uint8_t stop);
    std::string_view ReadName();
    // Comments, declarations, processing instructions; lt is the opening '<'.
    void SkipSpecial(const uint8_t* lt, std::string_view name, TXML* parent);
    // Start tag after its name; true when the element has content to parse.
    bool ReadStartTag(TXML* node);
    void TextRun(TXML* node);

    const uint8_t* P;
    TXmlAttrStore& Attrs;
    const TXmlParseModes Modes;
    std::u16string Scratch;
};

std::string_view TXmlParser::ReadName()
{
    const uint8_t* s = P;
    while (*P && !IsXmlSpace(*P) && *P != '/' && *P != '>')
        ++P;
    return {reinterpret_cast<const char*>(s), size_t(P - s)};
}

void TXmlParser::DecodeEntity(std::u16string& target, uint8_t stop)
{
    ++P; // '&'
    const uint8_t* s = P;
    while (*P && *P != ';' && *P != stop)
        ++P;
    std::string_view e(reinterpret_cast<const char*>(s), size_t(P - s));
    if (*P == ';')
        ++P;
    if (e == "lt")
        target.push_back(u'<');
    else if (e == "gt")
        target.push_back(u'>');
    else if (e == "amp")
        target.push_back(u'&');
    else if (e == "apos")
        target.push_back(u'\'');
    else if (e == "quot")
        target.push_back(u'"');
    else if (e.size() > 1 && e[0] == '#') {
        uint32_t v = 0;
        bool ok = true;
        if (e[1] == 'x') {
            std::string_view d = e.substr(2);
            ok = !d.empty() && d.size() <= 8;
            for (char c : d) {
                const int h = HexDigitValue(c);
                if (h < 0) {
                    ok = false;
                    break;
                }
                v = v * 16 + uint32_t(h);
            }
        } else {
            for (char c : e.substr(1)) {
                if (c < '0' || c > '9') {
                    ok = false;
                    break;
                }
                v = v * 10 + uint32_t(c - '0');
                if (v > 0x10FFFF) {
                    ok = false;
                    break;
                }
            }
        }
        // Codes beyond the BMP become a surrogate pair, as their UTF-8 does.
        if (ok && v >= 32 && v <= 0x10FFFF)
            AppendCode(target, v);
    }
}

void TXmlParser::DecodeXmlText(std::u16string& target, uint8_t stop)
{
    for (;;) {
        const uint8_t* run = P;
        while (*P >= 0x20 && *P < 0x80 && *P != '&' && *P != stop)
            ++P;
        if (P != run) {
            // Widened in place: appending a byte range to a UTF-16 string
            // would build a temporary string first.
            const size_t at = target.size();
            target.resize(at + size_t(P - run));
            std::copy(run, P, target.begin() + ptrdiff_t(at));
        }
        const uint8_t c = *P;
        if (c == 0 || c == stop)
            return;
        if (c == '&') {
            DecodeEntity(target, stop);
        } else if (c < 0x20) {
            if (c == '\t')
                target.push_back(u'\t');
            ++P;
        } else if (c >= 0xC2 && c < 0xE0 && (P[1] & 0xC0) == 0x80) {
            target.push_back(char16_t(((c & 0x1F) << 6) | (P[1] & 0x3F)));
            P += 2;
        } else if (c >= 0xE0 && c < 0xF0 && (P[1] & 0xC0) == 0x80 && (P[2] & 0xC0) == 0x80 &&
                   (c != 0xE0 || P[1] >= 0xA0)) {
            // Surrogates encoded one by one (as older files have them) pass
            // through as code units.
            target.push_back(char16_t(((c & 0x0F) << 12) | ((P[1] & 0x3F) << 6) | (P[2] & 0x3F)));
            P += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && (P[1] & 0xC0) == 0x80 && (P[2] & 0xC0) == 0x80 &&
                   (P[3] & 0xC0) == 0x80 && (c != 0xF0 || P[1] >= 0x90) && (c != 0xF4 || P[1] < 0x90)) {
            AppendCode(target, (uint32_t(c & 0x07) << 18) | (uint32_t(P[1] & 0x3F) << 12) |
                                   (uint32_t(P[2] & 0x3F) << 6) | uint32_t(P[3] & 0x3F));
            P += 4;
        } else {
            // A byte that starts no valid sequence is dropped on its own, so
            // that the markup behind it is still read.
            ++P;
        }
    }
}

void TXmlParser::SkipSpecial(const uint8_t* lt, std::string_view name, TXML* parent)
{
    if (name == "!--") {
        const uint8_t* s = P;
        const char* end = std::strstr(reinterpret_cast<const char*>(P), "-->");
        const uint8_t* e = end ? reinterpret_cast<const uint8_t*>(end) : s + std::strlen(reinterpret_cast<const char*>(s));
        P = end ? e + 3 : e;
        std::string_view text(reinterpret_cast<const char*>(s), size_t(e - s));
        if (parent && text.size() >= 5 && text.substr(1, 4) == "zrv:") {
            text = text.substr(1, text.size() - 2);
            size_t eq = text.find('=');
            if (eq != std::string_view::npos) {
                TXML* n = NewXmlNode(Attrs);
                n->Name = text.substr(0, eq);
                n->Text = FromSystemCodePage(text.substr(eq + 1));
                parent->Add(n);
            }
        }
        return;
    }
    P = lt + 1;
    int depth = 1;
    while (*P) {
        if (*P == '<') {
            ++depth;
        } else if (*P == '>' && --depth == 0) {
            ++P;
            return;
        }
        ++P;
    }
}

bool TXmlParser::ReadStartTag(TXML* node)
{
    while (IsXmlSpace(*P))
        ++P;
    while (*P) {
        while (IsXmlSpace(*P))
            ++P;
        if (*P == '/') {
            while (*P && *P != '>')
                ++P;
            if (*P)
                ++P;
            return false;
        }
        if (*P == '>') {
            ++P;
            return true;
        }
        if (!*P)
            break;
        const uint8_t* s = P;
        while (*P && !IsXmlSpace(*P) && *P != '/' && *P != '=' && *P != '>')
            ++P;
        std::string_view name(reinterpret_cast<const char*>(s), size_t(P - s));
        while (IsXmlSpace(*P) || *P == '=')
            ++P;
        if (*P != '"')
            continue;
        ++P;
        // Decoded into a scratch string whose room is kept, then stored
        // with the other values: no allocation per attribute.
        Scratch.clear();
        DecodeXmlText(Scratch, '"');
        if (*P == '"')
            ++P;
        if (name.empty())
            continue;
        if (!Modes.Odf && name == "xml:space")
            node->PreserveSpace = Scratch == u"default" ? 0 : 1;
        Attrs.Values.push_back(Attrs.Text->Values.Store(Scratch));
        Attrs.Names.push_back(Attrs.Text->Names.Store(name));
        node->LastAttr = int32_t(Attrs.Names.size() - 1);
        if (node->FirstAttr == -1)
            node->FirstAttr = node->LastAttr;
    }
    return false;
}

void TXmlParser::TextRun(TXML* node)
{
    const bool trim = Modes.Odf ? !OdfKeepsSpaces(node->Name) : Modes.TrimText && node->PreserveSpace == 0;
    if (Modes.TextAsNodes) {
        TXML* t = NewXmlNode(Attrs);
        t->Name = "content:zrv";
        DecodeXmlText(t->Text, '<');
        if (trim)
            TrimSpacesFrom(t->Text, 0);
        node->Add(t);
        return;
    }
    const size_t start = node->Text.size();
    DecodeXmlText(node->Text, '<');
    if (trim)
        TrimSpacesFrom(node->Text, start);
}

TXML* TXmlParser::Run()
{
    // Find the root element; text, declarations and comments before it go.
    TXML* root = nullptr;
    while (!root) {
        while (*P && *P != '<')
            ++P;
        if (!*P)
            return NullXmlNode;
        const uint8_t* lt = P++;
        std::string_view name = ReadName();
        if (name.empty() || name[0] == '!' || name[0] == '?') {
            SkipSpecial(lt, name, nullptr);
            continue;
        }
        root = NewXmlNode(Attrs);
        root->Name = name;
        if (!ReadStartTag(root))
            return root;
    }
    // Open elements, innermost last: no recursion for input depth to exhaust.
    std::vector<TXML*> open{root};
    while (*P) {
        TXML* cur = open.back();
        if (*P != '<') {
            TextRun(cur);
            continue;
        }
        if (P[1] == '/') {
            while (*P && *P != '>')
                ++P;
            if (*P)
                ++P;
            open.pop_back();
            if (open.empty())
                break;
            continue;
        }
        const uint8_t* lt = P++;
        std::string_view name = ReadName();
        if (name.empty() || name[0] == '!' || name[0] == '?') {
            SkipSpecial(lt, name, cur);
            continue;
        }
        if (int(open.size()) >= XmlMaxDepth)
            break;
        TXML* n = NewXmlNode(Attrs);
        n->Name = name;
        n->PreserveSpace = cur->PreserveSpace;
        cur->Add(n);
        if (ReadStartTag(n))
            open.push_back(n);
    }
    return root;
}

} // namespace

TXML* ParseXmlPadded(const char* data, size_t size, TXmlAttrStore& attrs, const TXmlParseModes& modes)
{
    // Both attribute lists stay the same length. Every attribute has its "=",
    // so room for as many as the text has saves regrowing lists of strings.
    attrs.Values.resize(attrs.Names.size());
    size_t equals = 0;
    for (const char *p = data, *end = data + size; (p = static_cast<const char*>(std::memchr(p, '=', size_t(end - p))));
         ++p)
        ++equals;
    const size_t expected = attrs.Names.size() + equals;
    if (attrs.Names.capacity() < expected) {
        attrs.Names.reserve(expected);
        attrs.Values.reserve(expected);
    }
    TXmlParser parser(reinterpret_cast<const uint8_t*>(data), attrs, modes);
    return parser.Run();
}

TXML* ParseXmlData(std::string_view data, TXmlAttrStore& attrs, const TXmlParseModes& modes)
{
    std::string copy;
    copy.reserve(data.size() + 4);
    copy.append(data);
    copy.append(4, '\0');
    return ParseXmlPadded(copy.data(), data.size(), attrs, modes);
}

TXML* LoadXmlFile(const std::u16string& path, TXmlAttrStore& attrs, TList* trees, const TXmlParseModes& modes)
{
    std::error_code ec;
    std::filesystem::path fsPath(Utf16ToUtf8(path));
    if (!std::filesystem::is_regular_file(fsPath, ec))
        return NullXmlNode;
    // The whole file and 4 zero bytes that keep every step of the parser
    // inside the buffer.
    struct Buffer {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    } buffer;
    zrv::platform::ReadWholeFile(
        path, INT32_MAX - 4,
        [](void* ctx, int64_t size) -> void* {
            auto* b = static_cast<Buffer*>(ctx);
            b->data.reset(new char[size_t(size) + 4]);
            b->size = size_t(size);
            std::memset(b->data.get() + size, 0, 4);
            return b->data.get();
        },
        &buffer);
    if (!buffer.data)
        return NullXmlNode;
    TXML* root = ParseXmlPadded(buffer.data.get(), buffer.size, attrs, modes);
    if (root == NullXmlNode)
        return root;
    root->FileName = path;
    if (trees)
        trees->Add(root);
    return root;
}

// ---------------------------------------------------------------- writer

namespace {

inline void PutUtf8(std::string& out, uint32_t cp) { zrv::platform::AppendUtf8(out, cp); }

// An ASCII character as XML text (or attribute text): markup characters as
// entities, control characters other than tab and line ends left out.
inline void PutEscapedAscii(std::string& out, char c, bool attr)
{
    switch (c) {
    case '\t': case '\n': case '\r': out.push_back(c); break;
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += attr ? "&quot;" : "\""; break;
    case '\'': out += attr ? "&apos;" : "'"; break;
    default:
        if (static_cast<unsigned char>(c) >= 0x20)
            out.push_back(c);
    }
}

} // namespace

// Control characters that XML 1.0 cannot carry are left out; a pair of
// surrogates is one 4-byte sequence, a lone one becomes U+FFFD.
void WriteXmlEscaped(std::string& out, std::u16string_view s, bool attr)
{
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const size_t run = i;
        while (i < n && s[i] < 0x80 && s[i] >= 0x20 && !EscapeTable[s[i]])
            ++i;
        for (size_t k = run; k < i; ++k)
            out.push_back(char(s[k]));
        if (i == n)
            break;
        const char16_t c = s[i++];
        if (c < 0x80) {
            PutEscapedAscii(out, char(c), attr);
        } else if (c >= 0xD800 && c < 0xDC00 && i < n && s[i] >= 0xDC00 && s[i] < 0xE000) {
            PutUtf8(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(s[i]) - 0xDC00));
            ++i;
        } else if ((c >= 0xD800 && c < 0xE000) || c == 0xFFFE || c == 0xFFFF) {
            PutUtf8(out, 0xFFFD);
        } else {
            PutUtf8(out, c);
        }
    }
}

void WriteXmlEscapedUtf8(std::string& out, std::string_view s, bool attr)
{
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || (c >= 0x20 && !EscapeTable[c]))
            out.push_back(ch);
        else
            PutEscapedAscii(out, ch, attr);
    }
}

namespace {

// A comment must not hold "--"; the second dash of a pair is left out.
void WriteCommentPart(std::string& out, std::string_view s)
{
    for (char c : s) {
        if (c == '-' && !out.empty() && out.back() == '-')
            continue;
        out.push_back(c);
    }
}

void OpenNode(std::string& out, const TXML* node, const TXML* root)
{
    out.push_back('<');
    out += node->Name;
    if (node->FirstAttr >= 0) {
        const TXmlAttrStore& attrs = *node->Attrs;
        const int64_t last = std::min<int64_t>({int64_t(node->LastAttr), int64_t(attrs.Names.size()) - 1,
                                                int64_t(attrs.Values.size()) - 1});
        for (int64_t i = node->FirstAttr; i <= last; ++i) {
            out.push_back(' ');
            out += attrs.Names[size_t(i)];
            out += "=\"";
            WriteXmlEscaped(out, attrs.Values[size_t(i)], true);
            out.push_back('"');
        }
    }
    const std::u16string& t = node->Text;
    if (root->PreserveSpace == 1 && !t.empty() && (t.front() == u' ' || t.back() == u' '))
        out += " xml:space=\"preserve\"";
}

} // namespace

void WriteXmlNodeTo(std::string& out, const TXML* node, const TXML* root, bool lineBreaks)
{
    if (!root)
        root = node;
    // Open elements with the index of their next child.
    std::vector<std::pair<const TXML*, int>> stack;
    const TXML* next = node;
    for (;;) {
        if (next) {
            const TXML* n = next;
            next = nullptr;
            if (lineBreaks)
                out += "\r\n";
            if (n->Tag & 0xFF) {
                out += "<!-- ";
                WriteCommentPart(out, n->Name);
                out.push_back('=');
                WriteCommentPart(out, Utf16ToUtf8(n->Text));
                out += " -->";
            } else {
                OpenNode(out, n, root);
                if (n->Text.empty() && n->Count() == 0) {
                    out += "/>";
                } else {
                    out.push_back('>');
                    if (!n->Text.empty() && n->Text[0] != 0)
                        WriteXmlEscaped(out, n->Text, false);
                    stack.emplace_back(n, 0);
                }
            }
        }
        if (stack.empty())
            return;
        auto& [cur, index] = stack.back();
        if (index < cur->Count()) {
            next = cur->Child(index++);
            continue;
        }
        if (lineBreaks && cur->Count() > 0)
            out += "\r\n";
        if (!cur->Text.empty() && cur->Text[0] == 0) {
            std::string raw = Utf16ToUtf8(std::u16string_view(cur->Text).substr(1));
            out += raw;
            if (raw.empty() || raw.back() != '\n')
                out += "\r\n";
        }
        out += "</";
        out += cur->Name;
        out.push_back('>');
        stack.pop_back();
    }
}

void WriteXmlNode(TMemory* out, const TXML* node, const TXML* root, bool lineBreaks)
{
    std::string s;
    WriteXmlNodeTo(s, node, root, lineBreaks);
    out->AddData(s.data(), int32_t(s.size()));
}

void SaveXml(TXML* root, std::string_view header, int32_t sizeHint, TPendingXmlPart* inMemory)
{
    std::string out;
    if (sizeHint > int32_t(header.size()))
        out.reserve(size_t(sizeHint));
    out.append(header);
    WriteXmlNodeTo(out, root, root);
    std::filesystem::path target(Utf16ToUtf8(root->FileName));
    if (target.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
    }
    if (inMemory) {
        zrv::platform::WriteFileReplacing(root->FileName, "", 0);
        auto data = std::make_unique<TMemory>();
        data->SetData(out.data(), int32_t(out.size()));
        inMemory->Data = std::move(data);
        inMemory->File = root->FileName;
        return;
    }
    zrv::platform::WriteFileReplacing(root->FileName, out.data(), out.size());
}

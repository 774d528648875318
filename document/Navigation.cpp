#include "document/Navigation.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Lists.h"

namespace {

char16_t FindCodeLetter(char16_t c)
{
    switch (c) {
    case 2: return u'p';
    case 3: return u'b';
    case 6: return u'n';
    case 7: return u'l';
    case 8: return u'm';
    default: return u't'; // 9
    }
}

const char16_t* ControlName(char16_t c)
{
    switch (c) {
    case 2: return u"<paragraph end mark>";
    case 3: return u"<section break>";
    case 6: return u"<column break>";
    case 7: return u"<line break>";
    case 8: return u"<page break>";
    default: return u"<tab character>"; // 9
    }
}

// Appends the text written for one character.
void ConvertChar(std::u16string& out, char16_t c, uint32_t flags)
{
    switch (c) {
    case 2: case 3: case 6: case 7: case 8: case 9:
        if (flags & ptFindCodes) {
            out += u'^';
            out += FindCodeLetter(c);
        } else if (flags & ptNamedControls) {
            if (c != 2 || out.empty())
                out += ControlName(c);
        } else if (flags & ptControlsAsSpaces) {
            out += u' ';
        } else if (c == 8) {
            out += char16_t(12);
        } else if (c == 9) {
            out += char16_t(9);
        } else {
            out += u"\r\n";
        }
        return;
    case 4: case 5:
        if (flags & ptControlsAsSpaces)
            out += u' ';
        else
            out += u"\r\n";
        return;
    case 10:
        if (flags & ptFindCodes)
            out += u"^g";
        else if (flags & ptNamedControls)
            out += u"<picture>";
        else
            out += u' ';
        return;
    case 11:
        out += (flags & (ptKeepNbsp | ptFindCodes)) ? char16_t(0x00A0) : u' ';
        return;
    case 12:
        out += (flags & (ptUnicodeHyphens | ptFindCodes)) ? char16_t(0x2011) : u'-';
        return;
    case 15:
        if (flags & ptUnicodeHyphens)
            out += char16_t(0x00AD);
        else if (flags & ptOptionalHyphenAsSpace)
            out += u' ';
        return;
    case u'^':
        out += (flags & ptFindCodes) ? u"^^" : u"^";
        return;
    case 0x2002: case 0x2003: case 0x2005:
        out += (flags & ptControlsAsSpaces) ? u' ' : c;
        return;
    default:
        if (c < 32 && (flags & (ptControlsAsSpaces | ptFindCodes | ptNamedControls)))
            out += u' ';
        else
            out += c;
        return;
    }
}

struct SymbolIndexes {
    TList* List;
};

bool IsSymbolIndex(void* context, int32_t index)
{
    return static_cast<SymbolIndexes*>(context)->List->FindSortedInt(index) >= 0;
}

} // namespace

std::u16string ConvertPieceText(std::u16string_view text, uint32_t flags,
                                bool (*symbol)(void* context, int32_t index), void* context)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t before = out.size();
        ConvertChar(out, text[i], flags);
        if ((flags & ptSymbolsAsStars) && symbol && symbol(context, int32_t(i)))
            std::fill(out.begin() + std::ptrdiff_t(before), out.end(), u'*');
    }
    return out;
}

std::u16string GetPieceText(TDoc* doc, const TDocPiece& piece, uint32_t flags)
{
    if (piece.Par < 0 || piece.Par >= doc->ParCount())
        return {};
    TPar* par = doc->Par(piece.Par);
    const int32_t len = doc->GetParLength(piece.Par);
    // Pieces from outside (search results, stored positions) are clipped to the paragraph.
    const int32_t from = std::clamp(piece.Offset, 0, len);
    const int32_t to = std::clamp(piece.Offset + std::max(piece.Length, 0), from, len);
    if (from == to)
        return {};
    struct TextLease {
        TPar* Par;
        const char16_t* Text;
        ~TextLease() { Par->ReleaseText(); }
    } lease{par, par->GetText()};
    std::u16string_view view(lease.Text + from, size_t(to - from));
    std::u16string out;
    if (flags & ptSymbolsAsStars) {
        SymbolIndexes sym{par->GetSymbolCharIndexes()};
        struct ListLease {
            TList* L;
            ~ListLease() { delete L; }
        } listLease{sym.List};
        struct Shifted {
            SymbolIndexes* S;
            int32_t From;
        } ctx{&sym, from};
        out = ConvertPieceText(
            view, flags,
            [](void* c, int32_t i) {
                auto* s = static_cast<Shifted*>(c);
                return IsSymbolIndex(s->S, i + s->From);
            },
            &ctx);
    } else {
        out = ConvertPieceText(view, flags, nullptr, nullptr);
    }
    return out;
}

std::u16string GetRangeText(TDoc* doc, const TDocRange& range, uint32_t flags)
{
    TDocPiece piece{range.Start.Par, range.Start.Offset, 0};
    if (range.Start.Par == range.End.Par)
        piece.Length = range.End.Offset - range.Start.Offset;
    else
        piece.Length = doc->GetParLength(range.Start.Par) - 1 - range.Start.Offset;
    return GetPieceText(doc, piece, flags);
}

std::u16string GetMultiParText(TDoc* doc, const TDocRange& range, uint32_t flags)
{
    if (range.Start.Par == range.End.Par)
        return GetRangeText(doc, range, flags);
    std::u16string out = GetPieceText(
        doc, {range.Start.Par, range.Start.Offset, doc->GetParLength(range.Start.Par) - range.Start.Offset},
        flags);
    for (int32_t p = range.Start.Par + 1; p < range.End.Par; ++p)
        out += GetPieceText(doc, {p, 0, doc->GetParLength(p)}, flags);
    out += GetPieceText(doc, {range.End.Par, 0, range.End.Offset}, flags);
    return out;
}

namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool HasDrivePart(std::u16string_view t)
{
    if (t.size() >= 2 && IsAsciiLetter(t[0]) && t[1] == u':')
        return true;
    if (t.size() < 5 || t[0] != u'\\' || t[1] != u'\\')
        return false;
    const size_t slash = t.find(u'\\', 2);
    // A server name and a share name, both non-empty.
    return slash != std::u16string_view::npos && slash > 2 && slash + 1 < t.size() && t[slash + 1] != u'\\';
}

} // namespace

bool IsFileNameLike(std::u16string_view text, bool (*supported)(std::u16string_view extension))
{
    if (HasDrivePart(text))
        return true;
    const size_t sep = text.find_last_of(u"\\:");
    const std::u16string_view name = sep == std::u16string_view::npos ? text : text.substr(sep + 1);
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot + 1 >= name.size())
        return false;
    return supported && supported(name.substr(dot + 1));
}

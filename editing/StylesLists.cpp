#include "editing/StylesLists.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <span>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "document/UndoStyleRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/OpsCommon.h"
#include "editing/Format.h"
#include "formats/native/DocIO.h"
#include "foundation/CharClasses.h"
#include "foundation/Fonts.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"

namespace {

using namespace editops;

TStyleList* OwnStyleList(TDoc& doc)
{
    return doc.StyleList;
}

int32_t Attr(const TParFormat& f, int i)
{
    return GetParAttr(f, i);
}

bool Defined(const TParFormat& f, int i)
{
    return !IsParAttrUndefined(f, i);
}

int32_t ParStyleIndex(TDoc& doc, int32_t par)
{
    const int32_t s = Attr(doc.Par(par)->Format, ppStyle);
    return s == PropUndefined ? 0 : s;
}

TStyle* StyleOfPar(TDoc& doc, int32_t par)
{
    TStyleList* list = OwnStyleList(doc);
    const int32_t s = ParStyleIndex(doc, par);
    return list && s >= 0 && s < list->Count() ? list->Style(s) : nullptr;
}

bool StyleHasList(TDoc& doc, int32_t par)
{
    const TStyle* s = StyleOfPar(doc, par);
    return s && s->HasList();
}

int32_t ListHandleOf(TDoc& doc, int32_t par)
{
    const int32_t l = Attr(doc.Par(par)->Format, ppList);
    return l == PropUndefined ? 0 : l;
}

TAutoList* ListOfPar(TDoc& doc, int32_t par)
{
    const int32_t h = ListHandleOf(doc, par);
    return h ? ListOfHandle(h) : nullptr;
}

int32_t LevelOfPar(TDoc& doc, int32_t par)
{
    const int32_t l = Attr(doc.Par(par)->Format, ppListLevel);
    return l == PropUndefined || l < 0 || l >= ListLevelCount ? 0 : l;
}

int32_t EffectiveLevel(const TAutoList& list, int32_t level)
{
    return list.IsSimple() ? 0 : std::clamp(level, 0, ListLevelCount - 1);
}

bool IsEmptyPar(TDoc& doc, int32_t par)
{
    return doc.GetParLength(par) <= 1;
}

void WholeParRange(TDoc& doc, int32_t first, int32_t last, TDocRange& r)
{
    SetDocRange(first, 0, last, doc.GetParLength(last), r);
}

void FormatPars(TDoc& doc, int32_t first, int32_t last, const TParFormat& format)
{
    TDocRange r;
    WholeParRange(doc, first, last, r);
    FormatParagraphs(doc, nullptr, &r, format);
}

void FormatChars(TDoc& doc, int32_t par, int32_t start, int32_t end, const TCharFormat& format)
{
    if (end <= start)
        return;
    TDocRange r;
    SetDocRange(par, start, par, end, r);
    FormatCharacters(doc, nullptr, &r, 0, format);
}

// The paragraph spans of a fragment or range (a collapsed target is the caret's paragraph).
std::vector<std::pair<int32_t, int32_t>> ParSpans(TDoc& doc, const TCompoundFragment* fragment,
                                                  const TDocRange* range)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    const int32_t last = doc.ParCount() - 1;
    auto add = [&](const TDocRange& r) {
        int32_t a = std::min(r.Start.Par, r.End.Par), b = std::max(r.Start.Par, r.End.Par);
        const TDocPos& end = CompareDocPos(r.Start, r.End) <= 0 ? r.End : r.Start;
        if (b > a && end.Offset == 0)
            --b;
        out.emplace_back(std::clamp(a, 0, last), std::clamp(b, 0, last));
    };
    if (range && !IsDocRangeEmpty(*range))
        add(*range);
    else if (fragment && !IsCollapsedFragment(fragment))
        for (int i = 0; i < fragment->Count(); ++i)
            add(fragment->GetRange(i));
    else if (range)
        add(*range);
    else {
        const int32_t p = std::clamp(CaretOf(doc).Par, 0, last);
        out.emplace_back(p, p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<int32_t, int32_t>> SelectionSpans(TDoc& doc)
{
    return ParSpans(doc, HasSelection(doc) ? &SelectionOf(doc) : nullptr, nullptr);
}

std::vector<int32_t> SpanPars(const std::vector<std::pair<int32_t, int32_t>>& spans)
{
    std::vector<int32_t> v;
    for (const auto& [a, b] : spans)
        for (int32_t p = a; p <= b; ++p)
            v.push_back(p);
    return v;
}

// Runs the body with the selection set to a fragment, and puts the selection back.
template <class F>
void WithSelection(TDoc& doc, const TCompoundFragment& f, F&& body)
{
    TLease saved = Lease(CloneCompoundFragment(SelectionOf(doc)));
    const TDocPos caret = CaretOf(doc);
    SelectionOf(doc).AssignRanges(f);
    body();
    SelectionOf(doc).AssignRanges(*saved);
    CaretOf(doc) = caret;
}

bool IsListDocs(TDoc& doc, const TAutoList* list)
{
    for (int i = 0; i < doc.Lists->Count(); ++i)
        if (doc.Lists.At(i) == list)
            return true;
    return false;
}

// ---- stream scanning -----------------------------------------------------------------------------

struct TItem {
    int32_t Offset;  // character offset of the item (codes 0-22 and 28-29: of the next character)
    bool IsCode;
    uint8_t Code;
    int32_t Arg;
    char16_t Char;
};

template <class F>
void ScanItems(const TPar& p, F&& visit)
{
    const uint8_t* d = p.Content.Data();
    const int32_t n = p.Content.Length();
    int32_t offset = 0;
    for (int32_t o = 0; o + 2 <= n;) {
        if (TPar::IsCodeAt(d + o) && o + InlineCodeSize <= n) {
            const uint8_t code = TPar::CodeOf(d + o);
            visit(TItem{offset, true, code, TPar::ArgOf(d + o), 0});
            if (TPar::IsCharCode(code))
                ++offset;
            o += InlineCodeSize;
        } else {
            visit(TItem{offset, false, 0, 0, char16_t(d[o] | d[o + 1] << 8)});
            ++offset;
            o += 2;
        }
    }
}

bool IsHyperlinkMarker(int32_t handle)
{
    return MarkerKind(handle) == mkField && MarkerFieldType(handle) == ftHyperlink;
}

bool IsNoteMarker(int32_t handle)
{
    const int k = MarkerKind(handle);
    return k == mkNoteRef || k == mkNoteMark;
}

// A marker of the given test that encloses the paragraph's start, started before it.
template <class Test>
bool StartsInside(TDoc& doc, int32_t par, Test&& test)
{
    TList markers;
    TDocRange r;
    SetDocRange(par, 0, par, 0, r);
    GetMarkersAroundRange(doc, r, markers);
    const TDocPos start = At(par, 0);
    for (int i = 0; i < markers.Count(); ++i) {
        TField* f = markers.Obj<TField>(i);
        if (!test(f->Handle))
            continue;
        const TDocRange& fr = GetFieldRange(doc, *f);
        if (CompareDocPos(fr.Start, start) < 0 && CompareDocPos(fr.End, start) >= 0)
            return true;
    }
    return false;
}

// ---- applying a style to the characters of one paragraph -------------------------------------------

struct TStyleContext {
    int Hyperlinks = 0;
    int Notes = 0;
};

void ApplyStyleToParChars(TDoc& doc, int32_t par, const TCharFormat& styleChars, const TCharFormat& ownChars,
                          TStyleContext& ctx)
{
    TPar* p = doc.Par(par);
    // Where to start: after a drop cap.
    int32_t from = 0;
    if (p->Flags & pfDropCap)
        ScanItems(*p, [&](const TItem& it) {
            if (it.IsCode && it.Code == icMarkEnd && MarkerKind(it.Arg) == mkDropCap)
                from = it.Offset;
        });
    // Attributes that vary over the paragraph's visible text and objects.
    TCharFormat cur = DefaultCharFormat, prev{};
    bool seen = false;
    bool varying[CharPropCount] = {};
    auto compare = [&] {
        if (seen)
            for (int i = 0; i < CharPropCount; ++i)
                if (cur[i] != prev[i])
                    varying[i] = true;
        prev = cur;
        seen = true;
    };
    ScanItems(*p, [&](const TItem& it) {
        if (it.IsCode && TPar::IsPropCode(it.Code)) {
            cur[it.Code] = it.Arg;
            return;
        }
        if (it.Offset < from)
            return;
        if (!it.IsCode) {
            if (!SpaceTabChars->Contains(it.Char))
                compare();
        } else if (it.Code == icObject) {
            compare();
        }
    });

    const bool inToc = FindFieldOfTypeAt(doc, At(par, 0), ftToc) != nullptr;
    TCharFormat base = styleChars;
    for (int i = 0; i < CharPropCount; ++i)
        if (varying[i] && ownChars[i] == PropUndefined)
            base[i] = PropUndefined;
    auto formatSegment = [&](int32_t a, int32_t b) {
        TCharFormat f = base;
        if (ctx.Hyperlinks > 0 && !inToc) {
            f[cpUnderline] = PropUndefined;
            f[cpColor] = PropUndefined;
        }
        if (ctx.Notes > 0)
            f[cpVertScript] = PropUndefined;
        FormatChars(doc, par, a, b, f);
    };
    // Segments end at every start and end of a hyperlink or a note mark.
    std::vector<std::pair<int32_t, std::pair<int, int>>> cuts; // offset, (hyperlink delta, note delta)
    ScanItems(*p, [&](const TItem& it) {
        if (!it.IsCode || (it.Code != icMarkStart && it.Code != icMarkEnd))
            return;
        const int delta = it.Code == icMarkStart ? 1 : -1;
        if (IsHyperlinkMarker(it.Arg))
            cuts.push_back({it.Offset, {delta, 0}});
        else if (IsNoteMarker(it.Arg))
            cuts.push_back({it.Offset, {0, delta}});
    });
    const int32_t length = p->Length;
    int32_t segStart = from;
    for (const auto& [at, d] : cuts) {
        if (at > segStart) {
            formatSegment(segStart, at);
            segStart = at;
        }
        ctx.Hyperlinks = std::max(0, ctx.Hyperlinks + d.first);
        ctx.Notes = std::max(0, ctx.Notes + d.second);
    }
    formatSegment(segStart, length);
}

// ---- list helpers ---------------------------------------------------------------------------------------

constexpr std::u16string_view BulletChars = u"*>\u2022\u00B7\u25CF\u25CB\u25E6\u25AA\u25A0\u25A1\u2023\u2043\u2219\uF0B7\uF0A7\uF0D8\uF0FC";

bool IsRomanNumeral(std::u16string_view s)
{
    if (s.empty())
        return false;
    const bool lower = s[0] >= u'a';
    const std::u16string_view set = lower ? u"ivxlcdm" : u"IVXLCDM";
    return std::all_of(s.begin(), s.end(), [&](char16_t c) { return set.find(c) != std::u16string_view::npos; });
}

// "1.", "iv)", "(b)", "aa." and the like.
bool IsTypedNumber(std::u16string_view s)
{
    if (s.size() < 2)
        return false;
    const char16_t last = s.back();
    if (last != u'.' && last != u')')
        return false;
    std::u16string_view inside = s.substr(0, s.size() - 1);
    if (!inside.empty() && inside[0] == u'(') {
        if (last != u')')
            return false;
        inside.remove_prefix(1);
    }
    if (inside.empty())
        return false;
    if (std::all_of(inside.begin(), inside.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return true;
    if (IsRomanNumeral(inside))
        return true;
    const char16_t c = inside[0];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return letter && std::all_of(inside.begin(), inside.end(), [&](char16_t x) { return x == c; });
}


// How many characters of a typed list mark start the paragraph (0 when none).
int32_t TypedMarkLength(TDoc& doc, int32_t par)
{
    const std::u16string s = ParText(doc, par);
    if (s.size() >= 3) {
        TCharFormat f;
        GetCharFormatAt(doc, par, 0, f);
        const bool symbol = f[cpFont] != PropUndefined && IsSymbolFontHandle(f[cpFont]);
        if ((BulletChars.find(s[0]) != std::u16string_view::npos || symbol) && (s[1] == u'\t' || s[1] == u' ') && s[2] >= 33)
            return 2;
    }
    for (size_t i = 0; i < s.size() && i < 13; ++i)
        if (s[i] == u'\t' || s[i] == u' ')
            return IsTypedNumber(std::u16string_view(s).substr(0, i)) ? int32_t(i + 1) : 0;
    return 0;
}

void RemoveTypedMark(TDoc& doc, int32_t par)
{
    const int32_t n = TypedMarkLength(doc, par);
    if (n <= 0)
        return;
    TLease sel = Lease(CloneCompoundFragment(SelectionOf(doc)));
    const TDocPos caret = CaretOf(doc), anchor = doc.SelAnchor;
    DeleteFragments(doc, nullptr, At(par, 0), 0, At(par, n));
    // The caret and selection keep their places in the remaining text.
    auto follow = [&](TDocPos p) {
        if (p.Par == par)
            p.Offset = std::max(0, p.Offset - n);
        return p;
    };
    CaretOf(doc) = follow(caret);
    doc.SelAnchor = follow(anchor);
    sel->AdjustForParReplace(At(par, 0), n, 0);
    SelectionOf(doc).AssignRanges(*sel);
    SetPostActionCaret(doc, CaretOf(doc));
    if (!IsCollapsedFragment(sel.get()))
        GetPostActions(&doc)->Selection->AssignRanges(*sel);
}

// Indents shared by every paragraph of the list at the level in the story; false when they differ or none.
bool SharedLevelIndents(TDoc& doc, const TAutoList& list, int32_t level, int story, int32_t& first, int32_t& left,
                        const std::set<int32_t>* skip = nullptr)
{
    bool any = false;
    for (int32_t p = doc.StoryFirstParagraph(story); p <= doc.StoryLastParagraph(story); ++p) {
        if (ListHandleOf(doc, p) != list.Handle || EffectiveLevel(list, LevelOfPar(doc, p)) != level)
            continue;
        if (skip && skip->count(p))
            continue;
        const TParFormat& f = doc.Par(p)->Format;
        const int32_t fi = Attr(f, ppFirstIndent), li = Attr(f, ppLeftIndent);
        if (!any) {
            first = fi;
            left = li;
            any = true;
        } else if (fi != first || li != left) {
            return false;
        }
    }
    return any;
}

void LevelIndents(const TAutoList& list, int32_t level, int32_t& first, int32_t& left)
{
    const TParFormat& lf = list.Levels[EffectiveLevel(list, level)].ParFormat;
    first = Defined(lf, ppFirstIndent) ? Attr(lf, ppFirstIndent) : 0;
    left = Defined(lf, ppLeftIndent) ? Attr(lf, ppLeftIndent) : 0;
}

// A list not of the document is copied into it.
TAutoList* DocList(TDoc& doc, TAutoList* list)
{
    if (!list || IsListDocs(doc, list))
        return list;
    TAutoList* copy = NewAutoList();
    copy->AssignToDoc(*list, doc);
    doc.Lists->Add(copy);
    return copy;
}

std::vector<int32_t> ParsOfList(TDoc& doc, const TAutoList* list, int scope)
{
    std::vector<int32_t> v;
    int32_t from = 0, to = doc.ParCount() - 1;
    if (scope == 3) {
        from = doc.StoryFirstParagraph(stHeaders);
    } else if (scope == 0) {
        to = doc.StoryFirstParagraph(stHeaders) - 1;
    }
    for (int32_t p = from; p <= to; ++p)
        if (list && ListHandleOf(doc, p) == list->Handle)
            v.push_back(p);
    return v;
}

TCompoundFragment* FragmentOfPars(TDoc& doc, const std::vector<int32_t>& pars)
{
    TCompoundFragment* f = NewCompoundFragment();
    bool first = true;
    for (int32_t p : pars) {
        TDocRange r;
        WholeParRange(doc, p, p, r);
        if (first)
            f->GetRange(0) = r;
        else
            f->InsertRange(f->Count(), r);
        first = false;
    }
    return f;
}

int32_t SectionTextWidth(TDoc& doc, int32_t par)
{
    if (TSection* s = PageSetupSectionOf(doc, par))
        return s->PageSetup.TextWidth;
    return 9360;
}

int32_t PageHeightOf(TDoc& doc, int32_t par)
{
    if (TSection* s = PageSetupSectionOf(doc, par))
        return s->PageSetup.Height;
    return 15840;
}

bool StartsSection(TDoc& doc, int32_t par)
{
    return par > 0 && doc.Par(par - 1)->LastChar() == chSectionEnd;
}

} // namespace

// ---- styles ------------------------------------------------------------------------------------------------

void ApplyStyle(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, const TParFormat* parFormat,
                const TCharFormat* charFormat, bool withFormats, int32_t styleIndex)
{
    TStyleList* styles = OwnStyleList(doc);
    if (!styles || styleIndex < 0 || styleIndex >= styles->Count())
        return;
    const TStyle& style = *styles->Style(styleIndex);
    const auto spans = ParSpans(doc, fragment, range);
    if (!withFormats) {
        TParFormat f;
        SetParFormatUndefined(f);
        SetParAttr(f, ppStyle, styleIndex);
        for (const auto& [a, b] : spans)
            FormatPars(doc, a, b, f);
        return;
    }
    TCharFormat ownChars, fullChars;
    TParFormat ownPar, fullPar;
    ResolveStyleFormats(style, &ownChars, &ownPar, rsDifferencesOnly);
    ResolveStyleFormats(style, &fullChars, &fullPar, rsListIndents);
    SetParAttr(fullPar, ppStyle, styleIndex);
    const TCharFormat& chars = charFormat ? *charFormat : fullChars;
    const TParFormat& pars = parFormat ? *parFormat : fullPar;
    doc.SetFlag(dfTypingFormatFollows, false);

    for (const auto& [a, b] : spans) {
        TStyleContext ctx;
        if (a > 0) {
            ctx.Hyperlinks = StartsInside(doc, a, [&](int32_t h) { return IsHyperlinkMarker(h); }) &&
                                     !FindFieldOfTypeAt(doc, At(a, 0), ftToc)
                                 ? 1
                                 : 0;
            ctx.Notes = StartsInside(doc, a, [&](int32_t h) { return IsNoteMarker(h); }) ? 1 : 0;
        }
        for (int32_t p = a; p <= b; ++p)
            ApplyStyleToParChars(doc, p, chars, ownChars, ctx);
        FormatPars(doc, a, b, pars);
    }
}

void ApplyStyleToParagraph(TDoc& doc, int32_t par, int32_t style)
{
    TDocRange r;
    SetCollapsedDocRange(par, 0, r);
    ApplyStyle(doc, nullptr, &r, nullptr, nullptr, true, style);
}

void ApplyStyleListChanges(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                           TFormatStyleListInfo* request)
{
    if (!request)
        return;
    std::unique_ptr<TFormatStyleListInfo> owned(request);
    for (const uint32_t key : request->TakenHotKeys)
        FormatServices.TakeHotKey(key);
    for (int i = 0; i < doc.Lists->Count() && i < int(request->ListLevels.size()); ++i) {
        TAutoList* list = doc.Lists.At(i);
        const TAutoList* set = request->ListLevels[size_t(i)];
        if (set && !SameAutoListLevels(*list, *set, 0))
            ChangeListDefinition(doc, list, CloneAutoList(*set));
    }
    const int32_t apply = request->DefaultStyle;
    if (request->Styles->Count() > 0)
        ExecuteRecord(&doc, new TFormatStyleListOperation(&doc, owned.release()));
    if (apply >= 0)
        ApplyStyle(doc, fragment, range, nullptr, nullptr, true, apply);
    SetPostActionCaret(doc, CaretOf(doc));
    if (!doc.Flag(dfTypingFormatFollows))
        doc.SetFlag(dfKeepTypingFormat, false);
}

void UpdateStyleFromSelection(TDoc& doc, int32_t styleIndex)
{
    TStyleList* styles = OwnStyleList(doc);
    if (!styles || doc.ParCount() == 0)
        return;
    const int32_t caretPar = std::clamp(CaretOf(doc).Par, 0, doc.ParCount() - 1);
    if (styleIndex < 0)
        styleIndex = ParStyleIndex(doc, caretPar);
    if (styleIndex < 0 || styleIndex >= styles->Count())
        return;
    const TStyle& style = *styles->Style(styleIndex);

    TParFormat pf;
    TCharFormat cf = doc.CurCharFormat;
    if (HasSelection(doc)) {
        TDocRange none{};
        GetCommonParFormat(doc, &SelectionOf(doc), none, pf);
    } else {
        pf = doc.Par(caretPar)->Format;
    }
    if (IsCharFormatUndefined(cf))
        GetCharFormatAtPos(doc, CaretOf(doc), cf);

    TCharFormat baseChars = DefaultCharFormat;
    TParFormat basePar = DefaultParFormat;
    if (style.BasedOn >= 0 && style.BasedOn < styles->Count())
        ResolveStyleFormats(*styles->Style(style.BasedOn), &baseChars, &basePar, 0);
    TParFormat full = pf;
    UndefineEqualCharProps(cf, baseChars);
    UndefineEqualParProps(pf, basePar);
    if (style.IsHeading())
        SetParAttr(pf, ppOutlineLevel, style.BuiltInId - 1);
    SetParAttr(pf, ppStyle, styleIndex);

    const int32_t listHandle = Defined(full, ppList) ? Attr(full, ppList) : 0;
    if (TAutoList* list = listHandle ? ListOfHandle(listHandle) : nullptr) {
        const int32_t level = Defined(full, ppListLevel) ? Attr(full, ppListLevel) : 0;
        const int32_t first = Defined(full, ppFirstIndent) ? Attr(full, ppFirstIndent) : Attr(basePar, ppFirstIndent);
        const int32_t left = Defined(full, ppLeftIndent) ? Attr(full, ppLeftIndent) : Attr(basePar, ppLeftIndent);
        // A paragraph of another style without a list of its own shares the list.
        bool shared = false;
        for (int32_t p = 0; p < doc.ParCount() && !shared; ++p)
            shared = ListHandleOf(doc, p) == listHandle && ParStyleIndex(doc, p) != styleIndex && !StyleHasList(doc, p);
        const int32_t lv = EffectiveLevel(*list, level);
        TParFormat& lf = list->Levels[lv].ParFormat;
        const bool differ = Attr(lf, ppFirstIndent) != first || Attr(lf, ppLeftIndent) != left;
        if (differ || shared) {
            TAutoList* copy = CloneAutoList(*list);
            if (differ) {
                SetParAttr(copy->Levels[lv].ParFormat, ppFirstIndent, first);
                SetParAttr(copy->Levels[lv].ParFormat, ppLeftIndent, left);
            }
            if (shared) {
                doc.Lists->Add(copy);
                SetParAttr(pf, ppList, copy->Handle);
            } else {
                ChangeListDefinition(doc, list, copy);
                SetParAttr(pf, ppList, listHandle);
            }
        }
        SetParAttr(pf, ppListLevel, level);
    }
    cf[cpLanguage] = PropUndefined;
    SetParAttrUndefined(pf, ppInTable);
    SetParAttrUndefined(pf, ppCollapsed);

    auto* request = new TFormatStyleListInfo(&doc);
    TStyle* copy = request->Styles->Style(styleIndex);
    copy->ParFormat = pf;
    copy->CharFormat = cf;
    request->MarkStyleChanged(styleIndex);
    request->Options |= sloFromSelection;
    ApplyStyleListChanges(doc, HasSelection(doc) ? &SelectionOf(doc) : nullptr, nullptr, request);
}

TAutoList* GetDefaultListDefinition(bool bullets)
{
    const std::span<const uint8_t> data = zrv::platform::FindResourceData("LSTGAL", "LSTGAL");
    if (data.empty())
        return nullptr;
    TDoc gallery(false);
    TDocOpeningOptions options;
    InitOpeningOptions(options, data.data(), int32_t(data.size()));
    options.Format = dfmtRtf;
    if (!gallery.Open(options))
        return nullptr;
    for (int i = 0; i < gallery.Lists->Count(); ++i) {
        const TAutoList* l = gallery.Lists.At(i);
        if (l->IsSimple())
            continue;
        bool match = true;
        for (int k = 0; k < ListLevelCount && match; ++k)
            match = l->IsBulletLevel(k) == bullets;
        if (match)
            return CloneAutoList(*l);
    }
    return nullptr;
}

void StepParagraphFormat(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, int32_t step,
                         uint8_t mode)
{
    if (mode > spLevelDown)
        return;
    const bool levels = mode == spLevelUp || mode == spLevelDown;
    auto sameGroup = [&](int32_t a, int32_t b) {
        const TParFormat& fa = doc.Par(a)->Format;
        const TParFormat& fb = doc.Par(b)->Format;
        if (levels)
            return ListHandleOf(doc, a) == ListHandleOf(doc, b) && LevelOfPar(doc, a) == LevelOfPar(doc, b);
        if (StartsSection(doc, b))
            return false;
        switch (mode) {
        case spIndent:
        case spIndentKeepFirstLine:
            return Attr(fa, ppLeftIndent) == Attr(fb, ppLeftIndent) && Attr(fa, ppFirstIndent) == Attr(fb, ppFirstIndent);
        case spLessSpaceBefore:
        case spMoreSpaceBefore:
            return Attr(fa, ppSpaceBefore) == Attr(fb, ppSpaceBefore);
        default:
            return Attr(fa, ppSpaceAfter) == Attr(fb, ppSpaceAfter);
        }
    };
    for (const auto& [a, b] : ParSpans(doc, fragment, range)) {
        for (int32_t g = a; g <= b;) {
            int32_t e = g;
            while (e < b && sameGroup(g, e + 1))
                ++e;
            const TParFormat& old = doc.Par(g)->Format;
            TParFormat f;
            SetParFormatUndefined(f);
            const int32_t width = SectionTextWidth(doc, e);
            const int32_t L = Attr(old, ppLeftIndent), F = Attr(old, ppFirstIndent);
            bool apply = true;
            switch (mode) {
            case spIndent: {
                const int32_t low = F < 0 ? -F : 0;
                SetParAttr(f, ppLeftIndent, std::min(std::max(L + step, low), width));
                SetParAttr(f, ppFirstIndent, F);
                break;
            }
            case spIndentKeepFirstLine: {
                const int32_t nl = std::clamp(L + step, 0, width);
                SetParAttr(f, ppLeftIndent, nl);
                SetParAttr(f, ppFirstIndent, L + F - nl);
                break;
            }
            case spLessSpaceBefore:
            case spLessSpaceAfter: {
                const int attr = mode == spLessSpaceBefore ? ppSpaceBefore : ppSpaceAfter;
                const int32_t v = Attr(old, attr);
                SetParAttr(f, attr, v == SpaceAuto ? 0 : std::max(0, v - 60));
                break;
            }
            case spMoreSpaceBefore:
            case spMoreSpaceAfter: {
                const int attr = mode == spMoreSpaceBefore ? ppSpaceBefore : ppSpaceAfter;
                const int32_t v = Attr(old, attr);
                SetParAttr(f, attr, v == SpaceAuto ? 340 : std::min(v + 60, PageHeightOf(doc, e) * 4 / 10));
                break;
            }
            default: {
                TAutoList* list = ListOfPar(doc, g);
                const int32_t level = LevelOfPar(doc, g);
                const int32_t to = level + (mode == spLevelUp ? -1 : 1);
                if (!list || to < 0 || to >= ListLevelCount) {
                    apply = false;
                    break;
                }
                if (StyleHasList(doc, g)) {
                    // The style that carries the list at the new level is applied instead.
                    const int found = OwnStyleList(doc)->FindByList(list->Handle, to);
                    if (found >= 0) {
                        TDocRange r;
                        WholeParRange(doc, g, e, r);
                        ApplyStyle(doc, nullptr, &r, nullptr, nullptr, true, found);
                    }
                    apply = false;
                    break;
                }
                if (list->IsSimple() && to > 0) {
                    // A simple list becomes the default multilevel list of its kind.
                    if (TAutoList* multi = GetDefaultListDefinition(list->IsBulletLevel(0))) {
                        multi->Levels[0] = list->Levels[0];
                        SetParAttr(multi->Levels[0].ParFormat, ppLeftIndent, L);
                        SetParAttr(multi->Levels[0].ParFormat, ppFirstIndent, F);
                        for (int k = 1; k < ListLevelCount; ++k) {
                            SetParAttr(multi->Levels[k].ParFormat, ppLeftIndent, L + k * 360);
                            SetParAttr(multi->Levels[k].ParFormat, ppFirstIndent, F);
                        }
                        multi->Simple = 0;
                        ChangeListDefinition(doc, list, multi);
                    }
                }
                const int32_t newLevel = EffectiveLevel(*list, to);
                SetParAttr(f, ppListLevel, to);
                FillUndefinedParProps(f, list->Levels[newLevel].ParFormat);
                SetParAttrUndefined(f, ppStyle);
                // The indents every other paragraph of the list at that level agrees on.
                bool any = false, agree = true;
                int32_t fi = 0, li = 0;
                for (int32_t p = 0; p < doc.ParCount() && agree; ++p) {
                    if ((p >= g && p <= e) || ListHandleOf(doc, p) != list->Handle ||
                        EffectiveLevel(*list, LevelOfPar(doc, p)) != newLevel)
                        continue;
                    const TParFormat& pf = doc.Par(p)->Format;
                    if (any && (Attr(pf, ppFirstIndent) != fi || Attr(pf, ppLeftIndent) != li))
                        agree = false;
                    fi = Attr(pf, ppFirstIndent);
                    li = Attr(pf, ppLeftIndent);
                    any = true;
                }
                if (agree && any) {
                    SetParAttr(f, ppFirstIndent, fi);
                    SetParAttr(f, ppLeftIndent, li);
                }
                break;
            }
            }
            if (apply)
                FormatPars(doc, g, e, f);
            g = e + 1;
        }
    }
}

// ---- list queries ----------------------------------------------------------------------------------------------

TCompoundFragment* GetListParagraphs(TDoc& doc, const TAutoList* list, int scope)
{
    return FragmentOfPars(doc, ParsOfList(doc, list, scope));
}

bool IsListWhollySelected(TDoc& doc, const TAutoList* list, int32_t level)
{
    const std::vector<int32_t> pars = ParsOfList(doc, list, -1);
    if (pars.empty())
        return false;
    const std::vector<int32_t> sel = SpanPars(SelectionSpans(doc));
    const std::set<int32_t> selected(sel.begin(), sel.end());
    const bool anyLevel = level == PropUndefined || list->IsSimple();
    for (int32_t p : pars)
        if ((anyLevel || LevelOfPar(doc, p) == level) && !selected.count(p))
            return false;
    return true;
}

bool IsListLinkedToStyle(TDoc& doc, const TAutoList* list)
{
    TStyleList* styles = OwnStyleList(doc);
    for (int i = 0; styles && i < styles->Count(); ++i)
        if (Attr(styles->Style(i)->ParFormat, ppList) == list->Handle)
            return true;
    return false;
}

void CollectListLevelFormats(TDoc& doc, const TAutoList* list, TParFormat parFormats[9], TCharFormat charFormats[9])
{
    bool any[ListLevelCount] = {};
    for (int k = 0; k < ListLevelCount; ++k) {
        SetParFormatUndefined(parFormats[k]);
        SetCharFormatUndefined(charFormats[k]);
    }
    for (int32_t p : ParsOfList(doc, list, -1)) {
        const int32_t k = EffectiveLevel(*list, LevelOfPar(doc, p));
        TParFormat pf = doc.Par(p)->Format;
        SetParAttrUndefined(pf, ppStyle);
        SetParAttrUndefined(pf, ppList);
        SetParAttrUndefined(pf, ppListLevel);
        // What the text has that its paragraph mark has not.
        TCharFormat text, mark;
        const int32_t len = doc.GetParLength(p);
        GetCharFormatAt(doc, p, len - 1, mark);
        if (len > 1) {
            TDocRange r;
            SetDocRange(p, 0, p, len - 1, r);
            GetCommonCharFormat(doc, nullptr, r, text);
        } else {
            text = mark;
        }
        UndefineEqualCharProps(text, mark);
        if (!any[k]) {
            parFormats[k] = pf;
            charFormats[k] = text;
            any[k] = true;
        } else {
            UndefineDifferingParProps(parFormats[k], pf);
            UndefineDifferingCharProps(charFormats[k], text);
        }
    }
}

bool SameListParagraphs(TDoc& doc, int32_t a, int32_t b)
{
    if (a < 0 || b < 0 || a >= doc.ParCount() || b >= doc.ParCount())
        return false;
    const int32_t h = ListHandleOf(doc, a);
    return h != 0 && ListOfHandle(h) && h == ListHandleOf(doc, b);
}

TAutoList* FindListToContinue(TDoc& doc, const TAutoList* list, const TCompoundFragment* fragment)
{
    if (!list)
        return nullptr;
    const auto spans = ParSpans(doc, fragment, nullptr);
    if (spans.empty())
        return nullptr;
    const auto& lastSpan = spans.back();
    const int story = doc.StoryOfParagraph(lastSpan.first);
    int32_t storyFirst = doc.StoryFirstParagraph(story), storyLast = doc.StoryLastParagraph(story);
    TDocRange hf;
    if (story == stHeaders && GetHeaderFooterRange(doc, hf)) {
        storyFirst = hf.Start.Par;
        storyLast = hf.End.Par;
    }
    std::set<int32_t> inside;
    for (int32_t p : SpanPars(spans))
        inside.insert(p);
    const bool bulletsOnly = list->IsBulletOnly();
    auto near = [&](const TAutoList& x) {
        if (bulletsOnly || story == stHeaders)
            return true;
        const std::vector<int32_t> pars = ParsOfList(doc, &x, 0);
        if (pars.empty())
            return false;
        for (int32_t p : pars)
            for (const auto& [a, b] : spans)
                if (p >= a - 1 && p <= b + 1)
                    return true;
        if (pars.size() == 1) {
            for (const auto& [a, b] : spans)
                if (std::abs(pars[0] - a) <= 10 || std::abs(pars[0] - b) <= 10)
                    return true;
            return false;
        }
        bool contiguous = true;
        for (size_t i = 1; i < pars.size(); ++i)
            if (pars[i] != pars[i - 1] + 1)
                contiguous = false;
        if (contiguous)
            return false;
        const int32_t d = 2 * (pars.back() - pars.front()) / int32_t(pars.size() - 1);
        for (int32_t p : pars)
            for (const auto& [a, b] : spans)
                if (std::abs(p - a) <= d || std::abs(p - b) <= d)
                    return true;
        return false;
    };
    auto candidate = [&](int32_t p) -> TAutoList* {
        if (inside.count(p))
            return nullptr;
        TAutoList* x = ListOfPar(doc, p);
        if (!x || x == list || !SameAutoListLevels(*x, *list, slIgnoreStart) || IsListLinkedToStyle(doc, x))
            return nullptr;
        return near(*x) ? x : nullptr;
    };
    for (int32_t p = lastSpan.first - 1; p >= storyFirst; --p)
        if (TAutoList* x = candidate(p))
            return x;
    for (int32_t p = lastSpan.second + 1; p <= storyLast; ++p)
        if (TAutoList* x = candidate(p))
            return x;
    return nullptr;
}

std::vector<TAutoList*>& PastedLists(TDoc& doc)
{
    return EditStateOf(doc).PastedLists;
}

void JoinPastedLists(TDoc& doc)
{
    std::vector<TAutoList*>& pasted = PastedLists(doc);
    const int story = GetCurrentStory(doc);
    std::vector<std::pair<TAutoList*, TAutoList*>> joins;
    for (TAutoList* list : pasted) {
        std::vector<int32_t> pars;
        for (int32_t p = doc.StoryFirstParagraph(story); p <= doc.StoryLastParagraph(story); ++p)
            if (ListHandleOf(doc, p) == list->Handle)
                pars.push_back(p);
        if (pars.empty())
            continue;
        TLease f = Lease(FragmentOfPars(doc, pars));
        if (TAutoList* to = FindListToContinue(doc, list, f.get()))
            joins.emplace_back(list, to);
    }
    for (const auto& [list, to] : joins) {
        if (std::find(pasted.begin(), pasted.end(), to) != pasted.end())
            continue;
        std::vector<int32_t> pars;
        for (int32_t p = doc.StoryFirstParagraph(story); p <= doc.StoryLastParagraph(story); ++p)
            if (ListHandleOf(doc, p) == list->Handle)
                pars.push_back(p);
        TLease f = Lease(FragmentOfPars(doc, pars));
        TLease postSel = Lease(CloneCompoundFragment(*GetPostActions(&doc)->Selection));
        WithSelection(doc, *f, [&] { ApplyList(doc, to); });
        GetPostActions(&doc)->Selection->AssignRanges(*postSel);
    }
    pasted.clear();
}

bool CheckListFormatNotStyleControlled(TDoc& doc)
{
    const int32_t s = Attr(doc.CurParFormat, ppStyle);
    TStyleList* styles = OwnStyleList(doc);
    if (s == PropUndefined || !styles || s < 0 || s >= styles->Count() || !styles->Style(s)->HasList())
        return true;
    const std::string name = zrv::platform::Utf16ToUtf8(styles->Style(s)->DisplayName.empty()
                                                            ? styles->Style(s)->Name
                                                            : styles->Style(s)->DisplayName);
    std::string text =
        "The list format of the selected paragraphs is style-controlled. Direct formatting cannot be used to override "
        "style-controlled list formatting.\r\rIf you want to change the list formatting characteristics of the selected "
        "paragraphs, please open the \"Format | Style...\" dialog, select the associated \"" +
        name +
        "\" style, click \"Modify > List\", and adjust the list formatting characteristics of this style to your "
        "liking.\r\rWould you like to adjust the list formatting characteristics of the \"" +
        name + "\" style right now?";
    if (AskMessageBox(text, mkConfirmation, mbYes | mbNo) == mrYes)
        EditStyleListFormat(doc, s);
    return false;
}

int32_t StyleListLevel(const TStyle& style)
{
    const int32_t level = Attr(style.ParFormat, ppListLevel);
    if (level != PropUndefined)
        return level;
    if (style.IsHeading())
        return style.BuiltInId - 1;
    const int32_t outline = Attr(style.ParFormat, ppOutlineLevel);
    return outline == PropUndefined || outline < 0 || outline >= ListLevelCount ? 0 : outline;
}

void EditStyleListFormat(TDoc& doc, int32_t styleIndex)
{
    TStyleList* styles = OwnStyleList(doc);
    if (!styles || styleIndex < 0 || styleIndex >= styles->Count())
        return;
    const TStyle& style = *styles->Style(styleIndex);
    int32_t level = StyleListLevel(style);
    std::vector<TAutoList*> copies = CloneLists(doc);
    const std::u16string name = style.DisplayName.empty() ? style.Name : style.DisplayName;
    TAutoList* chosen = ListOfHandle(Attr(style.ParFormat, ppList));
    const std::u16string title = u"\"" + name + u"\" Style - List Format";
    if (!FormatServices.ShowStyleListDialog(doc, styleIndex, title, copies, chosen, level)) {
        for (TAutoList* l : copies)
            delete l;
        return;
    }
    auto* request = new TFormatStyleListInfo(&doc);
    TStyle* copy = request->Styles->Style(styleIndex);
    // A chosen copy stands for the document list at its index; any other list is new.
    TAutoList* target = nullptr;
    if (chosen) {
        for (size_t i = 0; i < copies.size(); ++i)
            if (copies[i] == chosen)
                target = doc.Lists.At(int(i));
        if (!target) {
            target = NewAutoList();
            target->AssignToDoc(*chosen, doc);
            doc.Lists->Add(target);
        }
        SetParAttr(copy->ParFormat, ppList, target->Handle);
        SetParAttr(copy->ParFormat, ppListLevel, level);
    } else {
        SetParAttr(copy->ParFormat, ppList, 0);
        SetParAttrUndefined(copy->ParFormat, ppListLevel);
    }
    request->MarkStyleChanged(styleIndex);
    request->ListLevels = std::move(copies);
    PerformOperation(&doc, TOpApplyStyleListChanges{request});
}

// ---- list operations -------------------------------------------------------------------------------------------------

void ApplyList(TDoc& doc, TAutoList* list)
{
    list = DocList(doc, list);
    if (!list)
        return;
    const auto spans = SelectionSpans(doc);
    const std::vector<int32_t> all = SpanPars(spans);
    const bool allEmpty = std::all_of(all.begin(), all.end(), [&](int32_t p) { return IsEmptyPar(doc, p); });
    // Outline lists take levels from the first-line positions of plain paragraphs.
    std::map<int32_t, int32_t> ranked;
    if (list->Kind() == 2) {
        std::set<int32_t> positions;
        for (int32_t p : all)
            if (!ListHandleOf(doc, p) && !StyleHasList(doc, p)) {
                const TParFormat& f = doc.Par(p)->Format;
                positions.insert(Attr(f, ppLeftIndent) + Attr(f, ppFirstIndent));
            }
        if (positions.size() >= 2 && positions.size() <= 8)
            for (int32_t p : all)
                if (!ListHandleOf(doc, p) && !StyleHasList(doc, p)) {
                    const TParFormat& f = doc.Par(p)->Format;
                    const int32_t x = Attr(f, ppLeftIndent) + Attr(f, ppFirstIndent);
                    ranked[p] = int32_t(std::distance(positions.begin(), positions.find(x)));
                }
    }
    auto levelOf = [&](int32_t p) {
        auto it = ranked.find(p);
        if (it != ranked.end())
            return it->second;
        return ListHandleOf(doc, p) ? LevelOfPar(doc, p) : 0;
    };
    auto eligible = [&](int32_t p) {
        return (!IsEmptyPar(doc, p) || allEmpty || ListHandleOf(doc, p)) && !StyleHasList(doc, p);
    };
    const int story = doc.StoryOfParagraph(all.empty() ? 0 : all.front());
    for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
        for (int32_t p = s->second; p >= s->first;) {
            if (!eligible(p)) {
                --p;
                continue;
            }
            // A run of neighbours of one style (and level) ending at p.
            int32_t q = p;
            while (q - 1 >= s->first && eligible(q - 1) && ParStyleIndex(doc, q - 1) == ParStyleIndex(doc, p) &&
                   (list->Kind() != 2 || levelOf(q - 1) == levelOf(p)))
                --q;
            const int32_t level = EffectiveLevel(*list, levelOf(p));
            std::set<int32_t> run;
            for (int32_t k = q; k <= p; ++k)
                run.insert(k);
            int32_t first, left;
            if (!SharedLevelIndents(doc, *list, level, story, first, left, &run))
                LevelIndents(*list, level, first, left);
            for (int32_t k = p; k >= q; --k)
                RemoveTypedMark(doc, k);
            TParFormat f;
            SetParFormatUndefined(f);
            SetParAttr(f, ppList, list->Handle);
            SetParAttr(f, ppListLevel, level);
            SetParAttr(f, ppFirstIndent, first);
            SetParAttr(f, ppLeftIndent, left);
            FormatPars(doc, q, p, f);
            p = q - 1;
        }
    }
    doc.SetFlag(dfRenumberLists, true);
}

void RemoveListFormattingOfParagraphs(TDoc& doc, int32_t first, int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, doc.ParCount() - 1);
    for (int32_t p = first; p <= last;) {
        const int32_t h = ListHandleOf(doc, p);
        if (!h || StyleHasList(doc, p)) {
            ++p;
            continue;
        }
        const int32_t style = ParStyleIndex(doc, p);
        int32_t e = p;
        while (e < last && ListHandleOf(doc, e + 1) == h && ParStyleIndex(doc, e + 1) == style && !StyleHasList(doc, e + 1))
            ++e;
        TParFormat f;
        SetParFormatUndefined(f);
        SetParAttr(f, ppList, 0);
        SetParAttr(f, ppListLevel, 0);
        if (!doc.Flag(dfFindLayerShown)) {
            const int story = doc.StoryOfParagraph(p);
            const int32_t sf = doc.StoryFirstParagraph(story), sl = doc.StoryLastParagraph(story);
            auto plain = [&](int32_t k) { return !ListHandleOf(doc, k) && ParStyleIndex(doc, k) == style; };
            int32_t source = -1;
            for (int32_t k = p - 1; k >= sf; --k)
                if (plain(k)) {
                    source = k;
                    break;
                }
            if (source >= 0 && source != p - 1 && e + 1 <= sl && plain(e + 1))
                source = e + 1;
            if (source < 0)
                for (int32_t k = e + 1; k <= sl; ++k)
                    if (plain(k)) {
                        source = k;
                        break;
                    }
            TParFormat from;
            if (source >= 0)
                from = doc.Par(source)->Format;
            else if (TStyle* st = StyleOfPar(doc, p))
                ResolveStyleFormats(*st, nullptr, &from, 0);
            else
                from = DefaultParFormat;
            CopyParAttr(f, ppFirstIndent, from);
            CopyParAttr(f, ppLeftIndent, from);
        }
        FormatPars(doc, p, e, f);
        p = e + 1;
    }
    doc.SetFlag(dfRenumberLists, true);
}

void RemoveListFormatting(TDoc& doc)
{
    for (const auto& [a, b] : SelectionSpans(doc))
        RemoveListFormattingOfParagraphs(doc, a, b);
}

void RemoveList(TDoc& doc, TAutoList* list)
{
    if (!list)
        return;
    if (TStyleList* styles = OwnStyleList(doc)) {
        auto* request = new TFormatStyleListInfo(&doc);
        bool changed = false;
        for (int i = 0; i < styles->Count(); ++i)
            if (Attr(styles->Style(i)->ParFormat, ppList) == list->Handle) {
                TStyle* s = request->Styles->Style(i);
                SetParAttr(s->ParFormat, ppList, 0);
                SetParAttrUndefined(s->ParFormat, ppListLevel);
                request->MarkStyleChanged(i);
                changed = true;
            }
        if (changed)
            ApplyStyleListChanges(doc, nullptr, nullptr, request);
        else
            delete request;
    }
    int32_t shown = -1;
    for (int scope : {3, 0}) {
        const std::vector<int32_t> pars = ParsOfList(doc, list, scope);
        if (pars.empty())
            continue;
        TLease f = Lease(FragmentOfPars(doc, pars));
        WithSelection(doc, *f, [&] { RemoveListFormatting(doc); });
        if (scope == 0)
            shown = pars.front();
    }
    if (shown >= 0)
        SetPostActionCaret(doc, At(shown, 0));
}

void ApplyListCopy(TDoc& doc, TAutoList* list)
{
    if (!list)
        return;
    TParFormat pars[ListLevelCount];
    TCharFormat chars[ListLevelCount];
    CollectListLevelFormats(doc, list, pars, chars);
    TAutoList* copy = NewAutoList();
    copy->AssignToDoc(*list, doc);
    doc.Lists->Add(copy);
    ApplyList(doc, copy);
    for (int k = 0; k < copy->UsedLevelCount(); ++k) {
        for (int32_t p : ParsOfList(doc, copy, -1)) {
            if (EffectiveLevel(*copy, LevelOfPar(doc, p)) != k)
                continue;
            if (!IsParFormatUndefined(pars[k]))
                FormatPars(doc, p, p, pars[k]);
            if (!IsCharFormatUndefined(chars[k]))
                FormatChars(doc, p, 0, doc.GetParLength(p) - 1, chars[k]);
        }
    }
}

namespace {

// An inline copy of a picture bullet at the bullet's scale; 0 when the picture cannot be read.
int32_t CopyBulletPicture(TDoc& doc, int32_t bullet, int32_t scale)
{
    const TShape* shape = ShapeOfHandle(bullet);
    if (!shape || !shape->Picture)
        return 0;
    const std::vector<uint8_t> bytes = shape->Picture->ReadSource();
    if (bytes.empty())
        return 0;
    try {
        TShape* copy = CreatePictureShape(doc, shape->Picture->Kind, bytes.data(), int64_t(bytes.size()));
        if (copy->Props && scale > 0) {
            copy->Props->ScaleX = scale;
            copy->Props->ScaleY = scale;
        }
        return copy->Handle;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

void ConvertToManualList(TDoc& doc, TAutoList* list)
{
    if (!list)
        return;
    if (doc.Flag(dfRenumberLists))
        RenumberLists(doc);
    TDocPos caret = CaretOf(doc);
    for (int32_t p : ParsOfList(doc, list, -1)) {
        if (IsMergedCellContinuation(doc, p))
            continue;
        TPar* par = doc.Par(p);
        if (!par->LabelPar || par->LabelPar->Content.Length() == 0)
            continue;
        TMemory stream;
        AppendFormatChanges(stream, DefaultCharFormat, nullptr);
        const TMemory& label = par->LabelPar->Content;
        const uint8_t* d = label.Data();
        for (int32_t o = 0; o + 2 <= label.Length();) {
            if (TPar::IsCodeAt(d + o) && o + InlineCodeSize <= label.Length()) {
                if (TPar::CodeOf(d + o) != icObject)
                    stream.AddData(d + o, InlineCodeSize);
                else if (const int32_t copy = CopyBulletPicture(doc, TPar::ArgOf(d + o), par->LabelPar->PictureScale))
                    AppendFormatCode(stream, icObject, copy);
                o += InlineCodeSize;
            } else {
                stream.AddData(d + o, 2);
                o += 2;
            }
        }
        const int32_t inserted = CountStreamChars(stream.Data(), stream.Length());
        if (inserted <= 0)
            continue;
        InsertText(doc, stream, At(p, 0), itNoParagraphMark, doc.StoryOfParagraph(p), 0);
        if (caret.Par == p)
            caret.Offset += inserted;
    }
    CaretOf(doc) = caret;
    doc.PushFlagOn(dfFindLayerShown);
    RemoveList(doc, list);

    doc.PopFlag();
    CancelSelection(doc, 0);
    ResetPostActionSelection(doc);
    SetPostActionCaret(doc, CaretOf(doc));
}

bool ChangeBulletSize(TDoc& doc, bool increase, bool perform)
{
    std::map<std::pair<TAutoList*, int32_t>, int32_t> sizes;
    for (int32_t p : SpanPars(SelectionSpans(doc))) {
        TAutoList* list = ListOfPar(doc, p);
        if (!list)
            continue;
        const int32_t level = EffectiveLevel(*list, LevelOfPar(doc, p));
        const int32_t own = list->Levels[level].NumberFormat[cpSize];
        int32_t size = own;
        if (own == PropUndefined) {
            TCharFormat f;
            GetCharFormatAt(doc, p, doc.GetParLength(p) - 1, f);
            size = f[cpSize] == PropUndefined ? DefaultCharFormat[cpSize] : f[cpSize];
        }
        auto [it, added] = sizes.emplace(std::make_pair(list, level), size);
        if (!added && own == PropUndefined)
            it->second = increase ? std::max(it->second, size) : std::min(it->second, size);
    }
    bool changes = false;
    for (const auto& [key, f] : sizes) {
        const int32_t g = std::max(f * 15 / 100, 4);
        const int32_t size = increase ? std::min(144, f + g) : std::max(8, f - g);
        if (size == f)
            continue;
        changes = true;
        if (perform) {
            TCharFormat format = key.first->Levels[key.second].NumberFormat;
            format[cpSize] = size;
            ExecuteRecord(&doc, new TFormatListLevelOperation(&doc, key.first, key.second, format));
        }
    }
    return changes;
}

void ChangeListDefinition(TDoc& doc, TAutoList* list, TAutoList* newDefinition)
{
    if (!list || !newDefinition)
        return;
    auto* record = new TFormatAutoListOperation(&doc, list, newDefinition);
    ExecuteRecord(&doc, record);
    const TAutoList& old = *newDefinition; // after the exchange it holds the old levels
    const std::vector<int32_t> pars = ParsOfList(doc, list, -1);
    if (pars.empty())
        return;
    TLease f = Lease(FragmentOfPars(doc, pars));
    WithSelection(doc, *f, [&] { ApplyList(doc, list); });
    const bool simpleChanged = old.IsSimple() != list->IsSimple();
    for (int k = 0; k < ListLevelCount; ++k) {
        const TParFormat& now = list->Levels[k].ParFormat;
        const TParFormat& was = old.Levels[k].ParFormat;
        if (!simpleChanged && Attr(now, ppFirstIndent) == Attr(was, ppFirstIndent) &&
            Attr(now, ppLeftIndent) == Attr(was, ppLeftIndent))
            continue;
        if (IsParFormatUndefined(now))
            continue;
        for (int32_t p : pars)
            if (EffectiveLevel(*list, LevelOfPar(doc, p)) == k)
                FormatPars(doc, p, p, now);
    }
}

// ---- registration ----------------------------------------------------------------------------------------------------

void RegisterStyleListOperations()
{
    StyleRecordServices.ApplyStyle = [](TDoc& doc, const TDocRange& range, const TParFormat* par,
                                        const TCharFormat* chars, bool withFormats, int32_t style) {
        ApplyStyle(doc, nullptr, &range, par, chars, withFormats, style);
    };
    StyleRecordServices.UpdateStyleFromFormat = [](TDoc& doc, int32_t style) { UpdateStyleFromSelection(doc, style); };

    RegisterOperation(opStepParagraphFormat, {[](TDoc* doc, TOperationCall& call) {
                              const auto& a = call.Args<TOpStepParagraphFormat>();
                              StepParagraphFormat(*doc, a.Fragment, a.Range, a.Amount, a.Mode);
                          },
                          nullptr, nullptr});
    RegisterOperation(opApplyStyle, {[](TDoc* doc, TOperationCall& call) {
                              const auto& a = call.Args<TOpApplyStyle>();
                              ApplyStyle(*doc, HasSelection(*doc) ? &SelectionOf(*doc) : nullptr, nullptr, nullptr,
                                         nullptr, a.Flag != 0, a.Style);
                          },
                          nullptr, nullptr});
    RegisterOperation(opApplyStyleListChanges, {[](TDoc* doc, TOperationCall& call) {
                               ApplyStyleListChanges(*doc, HasSelection(*doc) ? &SelectionOf(*doc) : nullptr, nullptr,
                                                     call.Args<TOpApplyStyleListChanges>().Info);
                           },
                           nullptr, nullptr});
    RegisterOperation(opUpdateStyleFromFormat, {[](TDoc* doc, TOperationCall& call) {
                               UpdateStyleFromSelection(*doc, call.Args<TOpUpdateStyleFromFormat>().Style);
                           },
                           nullptr, nullptr});
    RegisterOperation(opApplyList, {[](TDoc* doc, TOperationCall& call) { ApplyList(*doc, call.Args<TOpApplyList>().List); },
                           nullptr, nullptr});
    RegisterOperation(opRemoveLists, {[](TDoc* doc, TOperationCall&) { RemoveListFormatting(*doc); }, nullptr, nullptr});
    RegisterOperation(opDeleteListDefinition, {[](TDoc* doc, TOperationCall& call) { RemoveList(*doc, call.Args<TOpDeleteListDefinition>().List); },
                           nullptr, nullptr});
    RegisterOperation(opAddListDefinition, {[](TDoc* doc, TOperationCall& call) {
                               ApplyListCopy(*doc, call.Args<TOpAddListDefinition>().List);
                           },
                           nullptr, nullptr});
    RegisterOperation(opRestartListNumbering, {[](TDoc* doc, TOperationCall& call) {
                               ConvertToManualList(*doc, call.Args<TOpRestartListNumbering>().List);
                           },
                           nullptr, nullptr});
    RegisterOperation(opChangeListLevels, {[](TDoc* doc, TOperationCall& call) {
                               call.Result = ChangeBulletSize(*doc, call.Args<TOpChangeListLevels>().Increase != 0, true);
                           },
                           nullptr, nullptr});
    RegisterOperation(opReplaceListDefinition, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Args<TOpReplaceListDefinition>();
                               ChangeListDefinition(*doc, a.List, a.Definition);
                           },
                           nullptr, nullptr});
}

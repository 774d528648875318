// Lines: the pool, alignment and heights, and the geometric queries.
#include "layout/Line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Par.h"
#include "document/Pools.h"
#include "document/Sections.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Paginate.h"
#include "layout/LineDeps.h"
#include "layout/LineInternal.h"
#include "layout/CollapsedHeadings.h"
#include "layout/ListLabels.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/WinBase.h"


namespace {

// Lines still pooled when the program ends belong to the pool.
struct TLinePool : std::vector<TLine*> {
    ~TLinePool()
    {
        for (TLine* line : *this)
            delete line;
    }
};
TLinePool LinePool;

int32_t PixelRound(int64_t product, int32_t divisor)
{
    // Positive values round half up, negative ones truncate.
    const int64_t q = product / divisor, r = product % divisor;
    return int32_t(r * 2 >= divisor ? q + 1 : q);
}

// Half to even of num / den, den > 0.
int32_t RoundHalfEven(int64_t num, int64_t den)
{
    int64_t q = num / den, r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (r * 2 > den || (r * 2 == den && (q & 1)))
        ++q;
    return int32_t(q);
}

}

// ---- options ----

bool JustifiesNoBreakSpaces()
{
    const TGeneralOptions* g = LiveOptions().General;
    return g && (g->FlagsDOn & dnJustifyNonbreakingSpaces);
}

bool JustifiesLinesWithLineBreak()
{
    const TGeneralOptions* g = LiveOptions().General;
    return g && (g->FlagsDOn & dnJustifyManualBreakLines);
}

// ---- conversions ----

int32_t LayoutPixelResolution(TDoc& doc)
{
    return doc.Flag(dfZoomUnits) ? ScreenUnits.Resolution : LayoutResolution;
}

int32_t LayoutFontHeight(TDoc& doc, int32_t size)
{
    const int64_t p = int64_t(size) * LayoutPixelResolution(doc);
    int64_t q = p / 144;
    if (p % 144 > 71)
        ++q;
    return -int32_t(std::max<int64_t>(q, 3));
}

int32_t LayoutUnitsToPixels(TDoc& doc, int32_t units)
{
    return PixelRound(int64_t(units) * LayoutPixelResolution(doc), 1440);
}

int32_t TwipsToLayoutPixels(TDoc& doc, int32_t twips)
{
    return LayoutUnitsToPixels(doc, TwipsToLayoutUnits2(doc, twips));
}

int32_t LayoutPixelsToUnits(TDoc& doc, int32_t pixels)
{
    return MulDiv(pixels, 1440, LayoutPixelResolution(doc));
}

int32_t LayoutPixelsToTwips(TDoc& doc, int32_t pixels)
{
    return LayoutUnitsToTwips(doc, LayoutPixelsToUnits(doc, pixels));
}

int32_t LayoutPixelsToTwipsUnzoomed(int32_t pixels)
{
    return LayoutUnitsToTwipsUnzoomed(MulDiv(pixels, 1440, LayoutResolution));
}

int32_t TwipsToPixelsZoomLayout(TDoc& doc, int32_t units, int32_t percent)
{
    const int64_t p = int64_t(units) * percent * LayoutPixelResolution(doc);
    const int64_t q = p / 144000, r = p % 144000;
    return int32_t(r > 71999 ? q + 1 : q);
}

// ---- TLine and the pool ----

TLine::~TLine()
{
    std::free(Positions);
    ForgetLineSlot(this);
}

TLine* NewLine(TPar& par)
{
    TLine* line;
    if (!LinePool.empty()) {
        line = LinePool.back();
        LinePool.pop_back();
        line->FootnoteRef = nullptr;
        line->EndnoteRef = nullptr;
        line->LineNumber = 0;
    } else {
        line = new TLine;
    }
    line->XStart = 0;
    line->Width = 0;
    line->Ascent = line->TextAscent = line->Descent = 0;
    line->ContentLength = 0;
    line->Height = 0;
    line->Top = 0;
    line->Count = 0;
    line->Box = nullptr;
    line->BoxIndex = 0;
    line->Row = 0;
    line->ResolvedTabs.clear();
    line->ContentOffset = 0;
    line->First = 0;
    line->LineIndex = 0;
    if (par.Lines && par.Lines->Count() > 0) {
        const TLine* last = par.Lines->Obj<TLine>(par.Lines->Count() - 1);
        line->ContentOffset = last->ContentOffset + last->ContentLength;
        line->First = last->First + last->Count;
    }
    TCharFormat f;
    std::memcpy(f.P, LayoutBuilder().Format, sizeof f.P);
    line->FormatIndex = uint16_t(par.Doc ? AddCharFormatToPool(par.Doc, f) : 0);
    line->Flags = lfMayShadeFields;
    line->Paragraph = &par;
    return line;
}

void ReleaseLine(TLine* line)
{
    if (!line)
        return;
    if (OverMemoryLimit()) {
        delete line;
        return;
    }
    ForgetLineSlot(line);
    line->Box = nullptr;
    std::free(line->Positions);
    line->Positions = nullptr;
    line->ResolvedTabs.clear();
    if (LinePool.size() == LinePool.capacity())
        LinePool.reserve(std::max<size_t>(16, LinePool.capacity() * 2));
    LinePool.push_back(line);
}

int32_t LinePoolCount()
{
    return int32_t(LinePool.size());
}

void FreeLinePool()
{
    for (TLine* l : LinePool)
        delete l;
    LinePool.clear();
    LinePool.shrink_to_fit();
}

void InstallLayoutServices()
{
    DocServices.EmptyLayoutPools = [] {
        FreeBoxPools();
        FreeLinePool();
    };
    InstallPaginationServices();
    InstallListLabelServices();
    InstallCollapsedHeadingServices();
}

TPaginatedLineInfo::TPaginatedLineInfo(const TLine& line)
    : Box(line.Box), Top(line.Top), BoxIndex(line.BoxIndex), Flags(line.Flags), Height(line.Height),
      LineNumber(line.LineNumber)
{
}

void TPaginatedLineInfo::RestoreInto(TLine& line) const
{
    line.Box = Box;
    line.BoxIndex = BoxIndex;
    line.Top = Top;
    line.LineNumber = LineNumber;
    line.Flags |= Flags & 0xF80;
}

// ---- position arrays ----

void GrowIntArray(TLine& line, int32_t bytes)
{
    if (bytes > 320)
        bytes = (bytes + 31) / 32 * 32;
    bytes = std::max<int32_t>(bytes, 12);
    if (line.Positions && line.Positions[0] >= bytes)
        return;
    auto* p = static_cast<int32_t*>(std::realloc(line.Positions, size_t(bytes)));
    if (!p)
        throw std::bad_alloc();
    if (!line.Positions)
        p[1] = 0;
    p[0] = bytes;
    line.Positions = p;
}

void AppendLinePosition(TLine& line, int32_t x)
{
    const int32_t need = (line.Count + 3) * 4;
    if (line.Positions[0] < need)
        GrowIntArray(line, need);
    ++line.Count;
    line.Positions[line.Count + 1] = x;
}

void PositionsToWidths(const int32_t* positions, int16_t* widths, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        widths[i] = int16_t(positions[i + 1] - positions[i]);
}

void WidenWidths(const int16_t* widths, int32_t* values, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        values[i] = widths[i];
}

int32_t GetTextRunLength(const uint8_t* run, int32_t byteLength)
{
    int32_t n = 0;
    for (int32_t o = 0; o + 2 <= byteLength; o += 2, ++n)
        if (run[o] == 0 && run[o + 1] == 0)
            break;
    return n;
}

uint8_t ResolvedTabAt(const TLine& line, int32_t charIndex)
{
    for (const auto& [i, v] : line.ResolvedTabs)
        if (i == charIndex)
            return v;
    return 0;
}

void SetResolvedTab(TLine& line, int32_t charIndex, uint8_t kindLeader)
{
    // Entries past the character were left by a rewound attempt.
    std::erase_if(line.ResolvedTabs, [&](const auto& e) { return e.first >= charIndex; });
    line.ResolvedTabs.emplace_back(charIndex, kindLeader);
}

// ---- text caches ----

namespace {

void MakeHolder(TParTextCache& cache, TPar& par, bool ansi)
{
    if (cache.Holder == &par)
        return;
    cache.Holder = nullptr;
    if (!cache.Own)
        cache.Own = std::make_unique<TMemory>();
    cache.Buffer = cache.Own.get();
    cache.Filling = true;
    if (ansi)
        par.GetAnsiText();
    else
        par.GetText();
    cache.Filling = false;
    cache.Holder = &par;
}

}

void CacheParagraphText(TPar& par)
{
    MakeHolder(par.Texts().Text, par, false);
}

void ClearParagraphTextCache(TDoc& doc)
{
    doc.ParTexts.Text.Holder = nullptr;
}

void CacheParagraphAnsiText(TPar& par)
{
    MakeHolder(par.Texts().Ansi, par, true);
}

void ClearParagraphAnsiTextCache(TDoc& doc)
{
    doc.ParTexts.Ansi.Holder = nullptr;
}

// ---- start, alignment, heights ----

int32_t LineStartX(TLine& line, const TWrapContext* wrap)
{
    if (line.Flags & lfDropCap)
        return 0;
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    int32_t segLeft = INT32_MIN;
    if (wrap && (line.Flags & lfWrapRow) && wrap->Segments && wrap->Segments->Length() >= 16) {
        const int32_t* seg = reinterpret_cast<const int32_t*>(wrap->Segments->Data() + wrap->Segments->Length() - 16);
        segLeft = TwipsToLayoutPixels(doc, seg[0]);
    }
    int32_t x;
    if (segLeft != INT32_MIN && !(line.Flags & lfFirstSegment))
        x = segLeft;
    else
        x = std::max(GetLeftIndentPixels(p, line.First), segLeft);
    if (LineShowsListLabel(line))
        x += ListLabelRoom(p, doc.Flag(dfZoomUnits));
    return x;
}

namespace {

bool IsTrailingBreak(char16_t c)
{
    return c >= 2 && c <= 8;
}

int32_t RuleAlignment(TLine& line)
{
    for (const TContentItem& it :
         TContentItems(line.Paragraph->Content.Data() + line.ContentOffset, line.ContentLength)) {
        if (it.IsCode() && it.Code() == icObject) {
            TInlineObjectInfo info;
            if (LineServices.InlineObject(it.Arg(), info) && info.HorizontalRule)
                return info.AlignHR >= 0 && info.AlignHR <= 2 ? info.AlignHR : paLeft;
        }
    }
    return paLeft;
}

bool IsLastLineOfParagraph(const TLine& line)
{
    return line.First + line.Count >= line.Paragraph->Length;
}

void AlignLine(TLine& line, const char16_t* text)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    int32_t align = (line.Flags & lfHorizontalRule) ? RuleAlignment(line) : GetParAttr(p.Format, ppAlign);
    if (align == paLeft || align == PropUndefined)
        return;
    const char16_t* t = text + line.First;
    int32_t i = line.Count;
    while (i > 0 && IsTrailingBreak(t[i - 1]))
        --i;
    while (i > 0 && t[i - 1] == u' ')
        --i;
    const int32_t limit = TwipsToLayoutPixels(doc, line.Width);
    const int32_t f = std::max(0, limit - line.Pos(i));
    if (align == paCenter || align == paRight) {
        const int32_t shift = align == paCenter ? f / 2 : f;
        for (int32_t k = 0; k <= line.Count; ++k)
            line.Positions[k + 1] += shift;
        return;
    }
    if (align != paJustify || IsLastLineOfParagraph(line) || f == 0)
        return;
    if (!JustifiesLinesWithLineBreak() && line.Count > 0 && t[line.Count - 1] == scLineBreak)
        return;
    int32_t start = 0;
    while (start < i && IsBlankChar(t[start]))
        ++start;
    for (int32_t k = start; k < i; ++k)
        if (t[k] == scTab)
            start = k + 1;
    auto stretchable = [&](int32_t k) {
        if (t[k] == u' ')
            return true;
        if (t[k] != scNoBreakSpace || !JustifiesNoBreakSpaces())
            return false;
        const char16_t next = k + 1 < line.Count ? t[k + 1] : 0;
        return !(next == u'!' || next == u',' || next == u'.' || next == u':' || next == u';' || next == u'?');
    };
    int32_t n = 0;
    for (int32_t k = start; k <= i - 2; ++k)
        if (stretchable(k))
            ++n;
    if (n == 0)
        return;
    int32_t m = 0, acc = 0;
    for (int32_t k = start; k < line.Count; ++k) {
        if (k <= i - 2 && stretchable(k)) {
            ++m;
            acc = RoundHalfEven(int64_t(m) * f, n);
        }
        line.Positions[k + 2] += acc;
    }
}

}

int32_t SpaceAbove(TLine& line)
{
    // A list label or line number takes no room of its own; while it is
    // painted beside its owner's line it stands as low as the owner's text.
    TPar* owner = line.Paragraph;
    if (owner->Flags & pfLabel) {
        if (!(line.Flags & lfPainting) || !owner->LabelPar || (owner->LabelPar->Flags & pfLabel))
            return 0;
        owner = owner->LabelPar;
    }
    TPar& p = *owner;
    const TLine* l = &line;
    if (p.Lines && line.LineIndex >= 0 && line.LineIndex < p.Lines->Count() && p.Lines->Get(line.LineIndex))
        l = p.Lines->Obj<TLine>(line.LineIndex);
    else if (owner != line.Paragraph)
        return 0;
    if (!(l->Flags & lfLoneSectionBreak)) {
        const char16_t c = p.CharAt(l->First);
        if (c == chSectionEnd || c == scColumnBreak || c == scPageBreak)
            return 0;
        bool counts = l->LineIndex == 0 || (l->Flags & lfFirstRow);
        if (!counts && l->LineIndex == 1 && p.Lines && p.Lines->Count() > 0) {
            TLine* l0 = p.Lines->Obj<TLine>(0);
            const char16_t c0 = p.CharAt(l0->First);
            counts = (l0->Flags & lfDropCap) || (l0->Count == 1 && (c0 == scColumnBreak || c0 == scPageBreak));
        }
        if (!counts)
            return 0;
    }
    int32_t result = p.SpaceBeforeUsed;
    const int32_t set = GetParAttr(p.Format, ppBorders);
    if (set > 0 && p.Doc) {
        const TBorderSet& borders = GetBorderSet(set);
        const int32_t index = p.GetIndex();
        int32_t first = index, last = index;
        if (index >= 0)
            GetBorderRunExtent(*p.Doc, index, first, last);
        result += BorderRoom(borders.B[first == index ? bdTop : bdBetween]);
    }
    return result;
}

namespace {

// The height of a line with these metrics under the paragraph's line spacing.
int32_t SpacedHeight(TLine& line, int32_t ascent, int32_t textAscent, int32_t descent)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    int32_t h = LayoutPixelsToTwips(doc, ascent + descent);
    const int32_t v = GetParAttr(p.Format, ppLineSpacing);
    if (GetParAttr(p.Format, ppLineMultiple) > 0) {
        if (v != 240 && v != PropUndefined)
            h += MulDiv(LayoutPixelsToTwips(doc, textAscent + descent), v - 240, 240);
        h = std::max(h, 1);
    } else if (v != PropUndefined) {
        if (v < 0)
            h = -v;
        else if (v > h)
            h = v;
    }
    return h;
}

}

int32_t RowCandidateHeight(TLine& line, int32_t ascent, int32_t textAscent, int32_t descent,
                           bool endsPar)
{
    TPar& p = *line.Paragraph;
    if (!ViewOf(*p.Doc).Measuring && HasListLabel(line)) {
        const TLine* l0 = p.LabelPar->Lines->Obj<TLine>(0);
        ascent = std::max<int32_t>(ascent, l0->Ascent);
        textAscent = std::max<int32_t>(textAscent, l0->TextAscent);
    }
    int32_t h = SpacedHeight(line, ascent, textAscent, descent) + SpaceAbove(line);
    if (endsPar)
        h += GetBorderSpaceBelow(p);
    return h;
}

void FinishLine(TLine& line, const char16_t* text)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    if (line.Flags & lfDropCap) {
        line.Height = LineServices.DropCapLineHeight(p);
        // Without an exact height the letter keeps its own, rather than none.
        if (line.Height <= 0)
            line.Height = LayoutPixelsToTwips(doc, line.Ascent + line.Descent);
    } else {
        if (line.Count > 0)
            AlignLine(line, text);
        if (!ViewOf(doc).Measuring && HasListLabel(line)) {
            const TLine* l0 = p.LabelPar->Lines->Obj<TLine>(0);
            line.Ascent = std::max(line.Ascent, l0->Ascent);
            line.TextAscent = std::max(line.TextAscent, l0->TextAscent);
        }
        int32_t h = SpacedHeight(line, line.Ascent, line.TextAscent, line.Descent);
        if (IsLastLineOfParagraph(line) || (line.Flags & lfLastRow))
            h += GetBorderSpaceBelow(p) + p.SpaceAfterUsed;
        line.Height = h;
    }
    line.Height += SpaceAbove(line);
}

// ---- break queries ----

bool EndsWithBreak(TLine& line)
{
    if (line.Count == 0)
        return false;
    TPar& p = *line.Paragraph;
    const char16_t last = p.CharAt(line.First + line.Count - 1);
    if (last == scColumnBreak || last == scLineBreak || last == scPageBreak)
        return true;
    return line.Count >= 2 && p.CharAt(line.First + line.Count - 2) == scPageBreak;
}

bool EndsWithColumnOrPageBreak(TLine& line)
{
    if (line.Count == 0)
        return false;
    TPar& p = *line.Paragraph;
    const char16_t last = p.CharAt(line.First + line.Count - 1);
    if (last == scColumnBreak || last == scPageBreak)
        return true;
    if (line.Count >= 2 && p.CharAt(line.First + line.Count - 2) == scPageBreak)
        return true;
    if (last == chSectionEnd) {
        const TSection* s = SectionOfHandle(p.GetEndingSection());
        return s && s->Format.BreakKind >= 1 && s->Format.BreakKind <= 3;
    }
    return false;
}

bool IsLoneBreak(TLine& line)
{
    return line.Count == 1 && EndsWithColumnOrPageBreak(line);
}

bool LineHasPageBreakAfter(TLine& line)
{
    TPar& p = *line.Paragraph;
    if (!p.Doc || p.Doc->ViewKind != vkPrintLayout || line.Count == 0)
        return false;
    if (p.CharAt(line.First + line.Count - 1) == scPageBreak)
        return true;
    return (line.Flags & lfJoinedPageBreak) && line.Count >= 2 &&
           p.CharAt(line.First + line.Count - 2) == scPageBreak;
}

bool LineStartsNewPage(TLine& line)
{
    TPar& p = *line.Paragraph;
    if (!p.Lines || line.LineIndex <= 0 || line.LineIndex > p.Lines->Count())
        return false;
    TLine* prev = p.Lines->Obj<TLine>(line.LineIndex - 1);
    return prev && LineHasPageBreakAfter(*prev);
}

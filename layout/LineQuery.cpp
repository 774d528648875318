// Geometry of laid-out lines at the zoom: the zoomed width cache, character
// x positions, hit testing and pixel heights.
#include <algorithm>
#include <cstring>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Pools.h"
#include "document/TabStops.h"
#include "foundation/Lists.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/LineDeps.h"
#include "layout/LineInternal.h"
#include "layout/ViewState.h"
#include "platform/WinBase.h"

namespace {

uint32_t CacheHeader(TDoc& doc)
{
    return uint32_t(doc.Zoom & 0xFFFF) | uint32_t(ViewOf(doc).PixelZoom & 0xFFFF) << 16;
}

// The line's character widths re-measured at the zoom.
std::vector<int16_t> MeasureAtZoom(TLine& line)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    TDocView& view = ViewOf(doc);

    // The line itself is restored afterwards: only its zoomed widths are wanted.
    const int32_t savedCount = line.Count, savedLength = line.ContentLength, savedHeight = line.Height;
    const int16_t savedAscent = line.Ascent, savedText = line.TextAscent, savedDescent = line.Descent;
    const uint32_t savedFlags = line.Flags;
    int32_t* const savedPositions = line.Positions;
    const auto savedTabs = line.ResolvedTabs;
    TLayoutBuilderState savedBuilder = LayoutBuilder();
    const uint8_t savedMeasuring = view.Measuring;

    view.Measuring = 1;
    doc.PushFlagOn(dfZoomUnits);
    line.Positions = nullptr;
    try {
        TCharFormat f;
        GetPooledCharFormat(&doc, f, line.FormatIndex);
        LoadLineFormat(doc, f.P);
        TabManager().ComputeEffectiveStops(p);
        TContentCursor cursor{p.Content.Data() + line.ContentOffset, line.ContentLength};
        const char16_t* text = p.GetText();
        BuildLine(line, cursor, text, nullptr);
        FinishLine(line, text);
        p.ReleaseText();
    } catch (...) {
        std::free(line.Positions);
        line.Positions = savedPositions;
        doc.PopFlag();
        view.Measuring = savedMeasuring;
        LayoutBuilder() = savedBuilder;
        throw;
    }
    doc.PopFlag();
    const int32_t n = std::min(line.Count, savedCount);
    std::vector<int16_t> widths(size_t(std::max(savedCount, 0)), 0);
    if (line.Positions)
        PositionsToWidths(line.Positions + 1, widths.data(), n);
    std::free(line.Positions);
    view.Measuring = savedMeasuring;

    line.Positions = savedPositions;
    line.Count = savedCount;
    line.ContentLength = savedLength;
    line.Height = savedHeight;
    line.Ascent = savedAscent;
    line.TextAscent = savedText;
    line.Descent = savedDescent;
    line.Flags = savedFlags;
    line.ResolvedTabs = savedTabs;
    LayoutBuilder() = savedBuilder;
    SelectLineFont(doc);
    return widths;
}

}

void UpdateZoomedWidths(TLine& line)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    const uint32_t header = CacheHeader(doc);
    if (!p.WidthCache || uint32_t(p.WidthCache[0]) != header) {
        if (!p.WidthCache)
            p.WidthCache.reset(new int32_t[size_t(std::max(p.Length, 0)) + 1]());
        p.WidthCache[0] = int32_t(header);
        if (p.Lines)
            for (int i = 0; i < p.Lines->Count(); ++i)
                if (TLine* l = p.Lines->Obj<TLine>(i))
                    l->Flags &= ~lfZoomedWidths;
        line.Flags &= ~lfZoomedWidths;
    }
    if (line.Flags & lfZoomedWidths)
        return;
    const std::vector<int16_t> widths = MeasureAtZoom(line);

    const int32_t Z = ViewOf(doc).PixelZoom;
    line.XStart = MulDiv(line.Pos(0), Z, doc.Zoom * 16);
    const int32_t align = GetParAttr(p.Format, ppAlign);
    const bool justified = align == paJustify;
    int32_t T0 = 16 * Z;
    if (align == paLeft || align == paCenter || align == PropUndefined)
        T0 *= 2;
    const int32_t T1 = 16 * Z;
    int64_t h = MulDiv(line.Pos(0), Z, 1600);
    const int64_t e0 = h * 1600 - int64_t(line.Pos(0)) * Z;
    const char16_t* text = p.GetText();
    int32_t* cache = p.WidthCache.get() + 1;
    for (int32_t i = 1; i <= line.Count; ++i) {
        const int32_t ci = line.First + i - 1;
        if (ci < 0 || ci >= p.Length)
            break;
        int64_t t = h;
        const char16_t c = text[ci];
        const bool stretch = c == scTab || (justified && (c == u' ' || (c == scNoBreakSpace && JustifiesNoBreakSpaces())));
        if (stretch) {
            h = std::max<int64_t>(h, MulDiv(line.Pos(i), Z, 1600));
        } else {
            h += widths[size_t(i - 1)];
            const int64_t u = h * 1600 - int64_t(line.Pos(i)) * Z - e0;
            if (i >= 2) {
                const char16_t prev = text[ci - 1];
                const int32_t limit = prev == u' ' || prev == scNoBreakSpace ? T1 : T0;
                if (u > -T0 && u >= limit) {
                    if (cache[ci - 1] != 0) {
                        --cache[ci - 1];
                        --h;
                        --t;
                    }
                } else if (u <= -T0) {
                    ++cache[ci - 1];
                    ++h;
                    ++t;
                }
            }
        }
        cache[ci] = int32_t(h - t);
    }
    p.ReleaseText();
    // A lone section break measured again would take the room it was first
    // laid out with; its mark spans what its placement left it.
    if ((line.Flags & lfLoneSectionBreak) && line.Count == 1 && line.First >= 0 && line.First < p.Length)
        cache[line.First] = std::max(0, MulDiv(line.Pos(1), Z, doc.Zoom * 16) - line.XStart);
    line.Flags |= lfZoomedWidths;
}

int32_t GetCharX(TLine& line, int32_t n)
{
    TDoc& doc = *line.Paragraph->Doc;
    n = std::clamp(n, 0, std::max(line.Count, 0));
    if (UsesDirectWrite(doc))
        return MulDiv(line.Pos(n), 1, 16);
    UpdateZoomedWidths(line);
    const int32_t* cache = line.Paragraph->WidthCache.get() + 1;
    int64_t s = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ci = line.First + i;
        if (ci >= 0 && ci < line.Paragraph->Length)
            s += cache[ci];
    }
    if (doc.Zoom == 100)
        return int32_t(line.XStart + s);
    const int64_t q = s * 100 / doc.Zoom, r = s * 100 % doc.Zoom;
    return int32_t(line.XStart + q + (r >= 50 ? 1 : 0));
}

int32_t CharIndexAtX(TLine& line, int32_t x)
{
    for (int32_t k = 0; k < line.Count; ++k) {
        const int32_t b = GetCharX(line, k);
        if (b >= x) {
            if (k == 0)
                return 0;
            return x - GetCharX(line, k - 1) < b - x ? k - 1 : k;
        }
    }
    const bool last = line.First + line.Count >= line.Paragraph->Length;
    return last && line.Count > 0 ? line.Count - 1 : line.Count;
}

void CharRangeInX(TLine& line, int32_t anchorX, int32_t currentX, int32_t& first, int32_t& last)
{
    first = last = 0;
    if (anchorX == currentX)
        return;
    TDoc& doc = *line.Paragraph->Doc;
    const int32_t lo = std::min(anchorX, currentX), hi = std::max(anchorX, currentX);
    int32_t c = line.Count;
    if (line.First + line.Count >= line.Paragraph->Length && c > 0)
        --c;
    auto xs = [&](int32_t k) { return ScaleByZoom(doc, GetCharX(line, k)); };
    while (first < c && (xs(first + 1) < lo || (xs(first) < lo && lo - xs(first) >= xs(first + 1) - lo)))
        ++first;
    last = first;
    while (last < c && !(xs(last) > hi || (xs(last + 1) > hi && xs(last + 1) - hi >= hi - xs(last))))
        ++last;
}

TDocRange GetRange(TLine& line)
{
    TDocRange r{};
    r.Start.Par = r.End.Par = line.Paragraph->GetIndex();
    r.Start.Offset = line.First;
    r.End.Offset = line.First + line.Count;
    return r;
}

TLine* FirstOfRow(TLine& line)
{
    TList* lines = line.Paragraph ? line.Paragraph->Lines : nullptr;
    TLine* first = &line;
    if (lines)
        for (int i = line.LineIndex - 1; i >= 0; --i) {
            TLine* l = lines->Obj<TLine>(i);
            if (!l || l->Row != line.Row)
                break;
            first = l;
        }
    return first;
}

TLine* LastOfRow(TLine& line)
{
    TList* lines = line.Paragraph ? line.Paragraph->Lines : nullptr;
    TLine* last = &line;
    if (lines)
        for (int i = line.LineIndex + 1; i < lines->Count(); ++i) {
            TLine* l = lines->Obj<TLine>(i);
            if (!l || l->Row != line.Row)
                break;
            last = l;
        }
    return last;
}

int32_t GetPixelHeight(TLine& line)
{
    TDoc& doc = *line.Paragraph->Doc;
    int32_t p = TwipsToPixelsY(doc, line.Height);
    TBox* box = line.Box;
    if (box && box->Lines && !(line.Flags & lfDropCap)) {
        const int count = box->Lines->Count();
        for (int i = line.BoxIndex + 1; i < count; ++i) {
            TLine* next = box->Lines->Obj<TLine>(i);
            if (!next || (next->Flags & 0x180) == lfWrapRow)
                continue;
            if (p < TwipsToPixelsY(doc, next->Top - line.Top))
                ++p;
            break;
        }
    }
    return std::max(p, 1);
}

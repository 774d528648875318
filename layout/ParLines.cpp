// The paragraph's line list and the driver that breaks it into lines.
#include "layout/ParLines.h"

#include <algorithm>
#include <cstring>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Formats.h"
#include "document/Par.h"
#include "document/Pools.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "foundation/Lists.h"
#include "layout/Line.h"
#include "layout/LineInternal.h"
#include "layout/ViewState.h"

namespace {

void ReleaseLinesFrom(TPar& par, int32_t first)
{
    if (!par.Lines)
        return;
    for (int i = par.Lines->Count() - 1; i >= first; --i)
        ReleaseLine(par.Lines->Obj<TLine>(i));
    if (first < par.Lines->Count())
        par.Lines->SetCount(first);
}

// The character format in force at a byte offset of the content stream.
void FormatAtOffset(const TPar& par, int32_t offset, TCharFormat& f)
{
    f = DefaultCharFormat;
    const uint8_t* d = par.Content.Data();
    const int32_t len = std::min(offset, par.Content.Length());
    for (int32_t o = 0; o + 2 <= len;) {
        if (TPar::IsCodeAt(d + o)) {
            if (o + InlineCodeSize > par.Content.Length())
                break;
            const uint8_t code = TPar::CodeOf(d + o);
            if (code < CharPropCount)
                f[code] = TPar::ArgOf(d + o);
            o += InlineCodeSize;
        } else {
            o += 2;
        }
    }
}

// Byte offset just past the end code of the paragraph's drop-cap marker, or -1.
int32_t DropCapEnd(const TPar& par)
{
    if (!DocServices.MarkerKind)
        return -1;
    const uint8_t* d = par.Content.Data();
    const int32_t len = par.Content.Length();
    for (int32_t o = 0; o + 2 <= len;) {
        if (TPar::IsCodeAt(d + o)) {
            if (o + InlineCodeSize > len)
                break;
            if (TPar::CodeOf(d + o) == icMarkEnd && DocServices.MarkerKind(TPar::ArgOf(d + o)) == mkDropCap)
                return o + InlineCodeSize;
            o += InlineCodeSize;
        } else {
            o += 2;
        }
    }
    return -1;
}

int32_t BorderRoom(const TBorder& b)
{
    if (b.Style == bsNone || b.Style == BorderStyleUnset)
        return 0;
    return b.Width + b.Spacing;
}

}

int32_t LineCount(const TPar& par)
{
    return par.Lines ? par.Lines->Count() : 0;
}

bool IsPlaced(const TPar& par)
{
    return (par.Flags & pfLaidOut) && par.Lines && par.Lines->Count() > 0 &&
           par.Lines->Obj<TLine>(0)->Box != nullptr;
}

void ResetLines(TPar& par, bool relayout, int32_t width)
{
    ReleaseLinesFrom(par, 0);
    if (!relayout) {
        par.Flags &= uint16_t(~(pfLaidOut | pfTidy));
        return;
    }
    if (!(par.Flags & pfTidy))
        par.Normalize();
    int32_t right = GetParAttr(par.Format, ppRightIndent);
    if (right == PropUndefined || (right < 0 && par.Doc && IsDraftView(*par.Doc)))
        right = 0;
    BreakLines(par, 0, width - right, nullptr);
    par.Flags |= pfLaidOut;
}

void BreakLines(TPar& par, int32_t firstLine, int32_t width, TWrapContext* wrap)
{
    TDoc& doc = *par.Doc;
    if (firstLine == 0)
        par.Flags &= uint16_t(~pfWrapsShapes);
    const char16_t* text = par.GetText();
    TContentCursor cursor{par.Content.Data(), par.Content.Length()};
    const int32_t count = LineCount(par);
    firstLine = std::clamp(firstLine, 0, count);

    TCharFormat f;
    if (firstLine == 0) {
        f = DefaultCharFormat;
    } else if (firstLine < count) {
        const TLine* l = par.Lines->Obj<TLine>(firstLine);
        GetPooledCharFormat(&doc, f, l->FormatIndex);
        cursor.Data += l->ContentOffset;
        cursor.Length -= l->ContentOffset;
    } else {
        const TLine* l = par.Lines->Obj<TLine>(count - 1);
        const int32_t end = l->ContentOffset + l->ContentLength;
        FormatAtOffset(par, end, f);
        cursor.Data += end;
        cursor.Length -= end;
    }
    TabManager().ComputeEffectiveStops(par);
    LoadLineFormat(doc, f.P);

    ReleaseLinesFrom(par, firstLine);
    if (!par.Lines)
        par.Lines = AcquireList();

    TDocView& view = ViewOf(doc);
    if (firstLine == 0 && (par.Flags & pfDropCap)) {
        const int32_t end = DropCapEnd(par);
        if (end >= 0)
            cursor.Length = std::min(cursor.Length, end);
        TLine* line = NewLine(par);
        line->Width = width;
        line->LineIndex = 0;
        line->Row = 0;
        line->Flags |= lfDropCap;
        par.Lines->Add(line);
        const uint8_t measuring = view.Measuring, dropCap = view.DropCapBuild;
        view.Measuring = 1;
        view.DropCapBuild = 1;
        BuildLine(*line, cursor, text, nullptr);
        view.Measuring = measuring;
        view.DropCapBuild = dropCap;
    } else {
        // Flowing around shapes arrives with the flow; until then a wrap
        // context lays the paragraph out as ordinary lines.
        (void)wrap;
        while (cursor.Length > 0) {
            TLine* line = NewLine(par);
            line->Width = width;
            line->LineIndex = line->Row = par.Lines->Count();
            par.Lines->Add(line);
            const int32_t before = cursor.Length;
            BuildLine(*line, cursor, text, nullptr);
            if (cursor.Length >= before) { // no progress: a stream the builder cannot read on
                cursor.Data += cursor.Length;
                line->ContentLength += cursor.Length;
                cursor.Length = 0;
            }
        }
    }
    for (int i = par.Lines->Count() - 1; i >= firstLine; --i)
        FinishLine(*par.Lines->Obj<TLine>(i), text);
    ReleaseParText();
}

int32_t LineIndexOfChar(TPar& par, int32_t c, int32_t lowest, bool preferPrevious)
{
    const int32_t n = LineCount(par);
    if (n == 0)
        return 0;
    int32_t lo = 0, hi = n - 1, m = 0;
    while (lo <= hi) {
        m = (lo + hi) / 2;
        const TLine* l = par.Lines->Obj<TLine>(m);
        if (c < l->First)
            hi = m - 1;
        else if (c >= l->First + l->Count)
            lo = m + 1;
        else
            break;
    }
    TLine* found = par.Lines->Obj<TLine>(m);
    if (c == found->First && m > lowest && m > 0 &&
        (preferPrevious || !EndsWithBreak(*par.Lines->Obj<TLine>(m - 1))))
        return m - 1;
    return m;
}

int32_t GetLeftIndentPixels(TPar& par, int32_t firstChar)
{
    TDoc& doc = *par.Doc;
    int32_t left = GetParAttr(par.Format, ppLeftIndent);
    int32_t first = GetParAttr(par.Format, ppFirstIndent);
    if (left == PropUndefined)
        left = 0;
    if (first == PropUndefined)
        first = 0;
    int32_t indent = left;
    if (firstChar == 0 || par.OnlyBreaksBefore(firstChar))
        indent += first;
    if (!(par.Flags & pfLabel) && IsDraftView(doc)) {
        // No line starts left of the margin in the Draft views.
        const int32_t m = std::min(left, left + first);
        if (m < 0)
            indent -= m;
    }
    return TwipsToLayoutPixels(doc, indent);
}

int32_t GetBorderSpaceBelow(TPar& par)
{
    if (par.Flags & pfLabel)
        return 0;
    const int32_t set = GetParAttr(par.Format, ppBorders);
    if (set <= 0 || !par.Doc)
        return 0;
    const TBorderSet& borders = GetBorderSet(set);
    const int32_t index = par.GetIndex();
    int32_t first = index, last = index;
    if (index >= 0)
        GetBorderRunExtent(*par.Doc, index, first, last);
    return BorderRoom(borders.B[last == index ? bdBottom : bdBetween]);
}

uint16_t SaveLayoutState(TPar& par, TParLayoutState& state)
{
    state.Lines = par.Lines;
    par.Lines = nullptr;
    state.Content.SetData(par.Content.Data(), par.Content.Length());
    state.Length = par.Length;
    state.Flags = par.Flags;
    par.Flags &= uint16_t(~pfLaidOut);
    return state.Flags;
}

void RestoreLayoutState(TPar& par, TParLayoutState& state)
{
    if (par.Lines) {
        ReleaseLinesFrom(par, 0);
        par.Lines->Release();
    }
    par.Lines = state.Lines;
    state.Lines = nullptr;
    par.Content.SetData(state.Content.Data(), state.Content.Length());
    state.Content.SetLength(0);
    par.Length = state.Length;
    par.Flags = state.Flags;
    par.WidthCache.reset();
}

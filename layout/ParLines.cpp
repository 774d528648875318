// The paragraph's line list and the driver that breaks it into lines.
#include "layout/ParLines.h"

#include <algorithm>
#include <cstring>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Formats.h"
#include "document/Par.h"
#include "document/Pools.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "foundation/Lists.h"
#include "layout/Line.h"
#include "layout/LineInternal.h"
#include "layout/ListLabels.h"
#include "foundation/Memory.h"
#include "layout/ViewState.h"

namespace {

// Frees the lines from the last back to `first` and shortens the list; the list object itself
// stays with the paragraph for reuse.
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
    for (const TContentItem& it : par.Items()) {
        // A code counts only if it starts at least two bytes before the offset: one at 10 applies
        // at offset 12 but not at 11.
        if (it.Offset + 2 > offset)
            break;
        if (it.IsCode() && it.Code() < CharPropCount)
            f[it.Code()] = it.Arg();
    }
}

// Byte offset just past the end code of the paragraph's drop-cap marker, or -1.
int32_t DropCapEnd(const TPar& par)
{
    for (const TContentItem& it : par.Items())
        if (it.IsCode() && it.Code() == icMarkEnd && MarkerKind(it.Arg()) == mkDropCap)
            return it.End();
    return -1;
}

// The right and bottom edges are outside, so a point moved to an obstacle's Right has left that
// obstacle.
bool PointIn(const TIntRect& r, int32_t x, int32_t y)
{
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// Builds one line, taking the rest of a stream the builder cannot read on.
void BuildOne(TLine& line, TContentCursor& cursor, const char16_t* text, TWrapContext* wrap)
{
    const int32_t before = cursor.Length;
    BuildLine(line, cursor, text, wrap);
    // Without this a builder that consumes nothing would keep the callers' loops running forever.
    // The unread bytes are credited to this line so that content offsets still add up. With
    // wrapping, an empty segment is a normal result that BreakWrapped handles itself.
    if (!wrap && cursor.Length >= before) {
        cursor.Data += cursor.Length;
        line.ContentLength += cursor.Length;
        cursor.Length = 0;
    }
}

int32_t LastRow(const TPar& par)
{
    const int32_t n = LineCount(par);
    // The -1 for a paragraph without lines makes the first row number come out as 0 when callers
    // add one.
    return n ? par.Lines->Obj<TLine>(n - 1)->Row : -1;
}

// The place below the obstacles where a row of the segment width and the row
// height finds room: its top and its left.
void FindRoomBelow(const TWrapContext& w, int32_t left, int32_t& top, int32_t& x)
{
    int32_t n;
    const TIntRect* ob = ObstacleRects(w, n);
    int32_t y = INT32_MAX;
    for (int32_t k = 0; k < n; ++k)
        if (ob[k].Bottom > w.RowTop)
            y = std::min(y, ob[k].Bottom);
    if (y == INT32_MAX)
        y = w.RowTop;
    const int32_t segW = std::max(1, w.SegmentWidth), rowH = w.RowHeight;
    for (;;) {
        x = left;
        int32_t overlap = INT32_MAX;
        for (bool touched = true; touched && x + segW <= w.RightLimit;) {
            touched = false;
            const TIntRect r{x, y, x + segW, y + rowH};
            for (int32_t k = 0; k < n; ++k)
                if (Intersects(r, ob[k])) {
                    x = ob[k].Right;
                    // The smallest distance to the bottom of an obstacle that was hit is the least
                    // drop that can change the outcome.
                    overlap = std::min(overlap, ob[k].Bottom - y);
                    touched = true;
                    break;
                }
        }
        // A row wider than the room stands at the left once nothing is in its way.
        if (x + segW <= w.RightLimit || overlap == INT32_MAX || overlap <= 0) {
            if (x + segW > w.RightLimit)
                x = left;
            break;
        }
        y += overlap;
    }
    // Stored only at the end because BreakWrapped passes w.RowTop as `top`, and the search above
    // starts from that same field.
    top = y;
}

// Lines in rows beside the obstacles, each row one or more segments.
void BreakWrapped(TPar& par, TContentCursor& cursor, const char16_t* text, int32_t width, TWrapContext& w)
{
    TDoc& doc = *par.Doc;
    TMemory segments;
    w.Segments = &segments;
    w.RightLimit = width;
    w.SegmentWidth = 1;
    int32_t no;
    const TIntRect* ob = ObstacleRects(w, no);
    bool ordinary = false, skipped = false;
    int32_t left = 0;
    while (cursor.Length > 0) {
        // The row top never moves up, so once no obstacle reaches below it the answer stays true
        // and the test is not repeated.
        if (!ordinary) {
            ordinary = true;
            for (int32_t k = 0; k < no; ++k)
                if (ob[k].Bottom > w.RowTop)
                    ordinary = false;
        }
        if (ordinary) {
            TLine* line = NewLine(par);
            line->Width = width;
            line->LineIndex = par.Lines->Count();
            line->Row = LastRow(par) + 1;
            // After a jump the line cannot simply follow the one before it, so its top is pinned.
            // Plain lines after it carry no fixed top.
            if (skipped) {
                line->Top = w.RowTop;
                line->Flags |= lfTopFixed;
                skipped = false;
            }
            par.Lines->Add(line);
            BuildOne(*line, cursor, text, nullptr);
            continue;
        }
        const int32_t rowStart = par.Lines->Count();
        segments.SetLength(0);
        w.RowHeight = 0;
        if (!skipped) {
            // The next row's first character decides whether the first-line indent applies. After
            // a jump this block is skipped, since FindRoomBelow has already chosen the start.
            const int32_t next = rowStart ? par.Lines->Obj<TLine>(rowStart - 1)->First +
                                                par.Lines->Obj<TLine>(rowStart - 1)->Count
                                          : 0;
            left = LayoutPixelsToTwips(doc, GetLeftIndentPixels(par, next));
            w.NextX = left;
            // Repeats until a full pass moves nothing, because leaving one obstacle may enter
            // another checked earlier: with 50..90 listed before 0..50, a start at 0 goes to 50
            // and then to 90.
            for (bool moved = true; moved;) {
                moved = false;
                for (int32_t k = 0; k < no; ++k)
                    if (PointIn(ob[k], w.NextX, w.RowTop)) {
                        w.NextX = ob[k].Right;
                        moved = true;
                    }
            }
        }
        skipped = false;
        while (cursor.Length > 0 && w.NextX < w.RightLimit) {
            const bool firstSegment = par.Lines->Count() == rowStart;
            TLine* line = NewLine(par);
            line->Width = width;
            line->LineIndex = par.Lines->Count();
            line->Top = w.RowTop;
            line->Flags |= lfWrapRow | lfTopFixed | (firstSegment ? uint32_t(lfFirstSegment) : 0u);
            // All segments of a row share one row number; only the first takes a new one.
            line->Row = std::max(0, firstSegment ? LastRow(par) + 1 : LastRow(par));
            par.Lines->Add(line);
            // Entry i of the segment list belongs to line rowStart + i. The loops below index both
            // together, so they must be added and removed in pairs.
            const TIntRect r{w.NextX, w.RowTop, w.NextX, w.RowTop};
            segments.AddData(&r, sizeof r);
            const int32_t startX = w.NextX;
            BuildLine(*line, cursor, text, &w);
            // An empty segment is taken back out of both lists. When the position has not advanced
            // either, moving it to the right limit ends the row; otherwise this loop would repeat
            // the same attempt.
            if (line->ContentLength == 0) {
                par.Lines->Delete(par.Lines->Count() - 1);
                ReleaseLine(line);
                segments.SetLength(segments.Length() - int32_t(sizeof r));
                if (w.NextX <= startX) // no room found further right
                    w.NextX = w.RightLimit;
            }
        }
        const int32_t made = par.Lines->Count() - rowStart;
        if (made == 0) {
            par.Flags |= pfWrapsShapes;
            int32_t x;
            FindRoomBelow(w, left, w.RowTop, x);
            w.NextX = x;
            skipped = true;
            continue;
        }
        const auto* seg = reinterpret_cast<const TIntRect*>(segments.Data());
        // At least one unit down, so that a row without height still makes progress: a bottom of
        // 340 gives 340, while a bottom equal to the row top of 100 gives 101.
        w.RowTop = std::max(w.RowTop + 1, seg[0].Bottom);
        int16_t ascent = 0, textAscent = 0, descent = 0;
        for (int32_t i = 0; i < made; ++i) {
            TLine& l = *par.Lines->Obj<TLine>(rowStart + i);
            ascent = std::max(ascent, l.Ascent);
            textAscent = std::max(textAscent, l.TextAscent);
            descent = std::max(descent, l.Descent);
            // The segment's room ends at the next obstacle on its right.
            int32_t right = width;
            for (int32_t k = 0; k < no; ++k)
                if (ob[k].Top < seg[i].Bottom && seg[i].Top < ob[k].Bottom && ob[k].Left >= seg[i].Left)
                    right = std::min(right, ob[k].Left);
            // Width holds the right edge as an x position, not the segment's length: a segment
            // starting at 500 with an obstacle at 4000 gets 4000.
            l.Width = right;
        }
        // A second pass, since the row's largest ascent and descent are known only after every
        // segment was seen. Sharing them puts the segments on one baseline.
        for (int32_t i = 0; i < made; ++i) {
            TLine& l = *par.Lines->Obj<TLine>(rowStart + i);
            l.Ascent = ascent;
            l.TextAscent = textAscent;
            l.Descent = descent;
        }
    }
    // The segment list is local to this function, so the context must not keep pointing at it.
    w.Segments = nullptr;
    const int32_t n = LineCount(par);
    // The marks cover every segment of the first row and of the last row; when the paragraph has a
    // single row, its segments get both.
    if (n && (par.Lines->Obj<TLine>(0)->Flags & lfWrapRow))
        for (int32_t i = 0; i < n; ++i) {
            TLine& l = *par.Lines->Obj<TLine>(i);
            if (i > 0 && (l.Flags & lfFirstSegment))
                break;
            l.Flags |= lfFirstRow;
        }
    if (n && (par.Lines->Obj<TLine>(n - 1)->Flags & lfWrapRow))
        for (int32_t i = n - 1; i >= 0; --i) {
            TLine& l = *par.Lines->Obj<TLine>(i);
            l.Flags |= lfLastRow;
            if (l.Flags & lfFirstSegment)
                break;
        }
}

}

// Rectangles that only touch do not intersect, and an empty one intersects nothing, so a row of
// zero height is never blocked.
bool Intersects(const TIntRect& a, const TIntRect& b)
{
    return a.Left < a.Right && a.Top < a.Bottom && b.Left < b.Right && b.Top < b.Bottom && a.Left < b.Right &&
           b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The result points into the context's own memory and is null when there are none. A trailing
// incomplete record is not counted.
const TIntRect* ObstacleRects(const TWrapContext& w, int32_t& n)
{
    n = w.Obstacles ? w.Obstacles->Length() / int32_t(sizeof(TIntRect)) : 0;
    return n ? reinterpret_cast<const TIntRect*>(w.Obstacles->Data()) : nullptr;
}

// Moves x right until a strip one unit wide and `height` high is clear. Each hit restarts the scan
// from the new x, and since x only grows the loop ends. There is no right limit here; callers
// compare x with theirs.
void SkipObstacles(const TWrapContext& w, int32_t& x, int32_t top, int32_t height)
{
    int32_t n;
    const TIntRect* ob = ObstacleRects(w, n);
    for (bool moved = true; moved;) {
        moved = false;
        const TIntRect strip{x, top, x + 1, top + height};
        for (int32_t k = 0; k < n; ++k)
            if (Intersects(strip, ob[k]) && ob[k].Right > x) {
                x = ob[k].Right;
                moved = true;
                break;
            }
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

// Without relayout the lines are dropped and both flags cleared, so the next relayout normalizes
// the paragraph again. With relayout they are rebuilt at full width, ignoring obstacles.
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
    // A negative indent lets text run past the margin except in the Draft views: for width 9000
    // and indent -500 the lines get 9500, or 9000 in Draft.
    if (right == PropUndefined || (right < 0 && par.Doc && IsDraftView(*par.Doc)))
        right = 0;
    BreakLines(par, 0, width - right, nullptr);
    par.Flags |= pfLaidOut;
}

// Keeps the lines before firstLine and breaks the rest again. The start position and format come
// from the stored lines, so these must be read before ReleaseLinesFrom discards them.
void BreakLines(TPar& par, int32_t firstLine, int32_t width, TWrapContext* wrap)
{
    TDoc& doc = *par.Doc;
    // The owner's first line takes the label's room and heights.
    if (!(par.Flags & pfLabel))
        RefreshListLabels(doc);
    // A partial break leaves the flag alone, as it may have been set by lines that are kept.
    if (firstLine == 0)
        par.Flags &= uint16_t(~pfWrapsShapes);
    // The hyphenation of each line asks for the paragraph's words, and each
    // ask built the whole text again: while the builder's cache is free it
    // holds this paragraph, so those asks read the text built here.
    const bool holdText = !doc.ParTexts.Text.Holder;
    if (holdText)
        CacheParagraphText(par);
    const char16_t* text = par.GetText();
    TContentCursor cursor{par.Content.Data(), par.Content.Length()};
    const int32_t count = LineCount(par);
    // A value equal to the count means appending after the last line. With no lines it becomes 0,
    // so the branch that reads line count - 1 always has one.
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
        // The drop cap makes exactly one line, its content cut at the end of the marker; nothing
        // after the marker is broken here.
        const int32_t end = DropCapEnd(par);
        if (end >= 0)
            cursor.Length = std::min(cursor.Length, end);
        TLine* line = NewLine(par);
        line->Width = width;
        line->LineIndex = 0;
        line->Row = 0;
        line->Flags |= lfDropCap;
        par.Lines->Add(line);
        // The old values are put back rather than cleared, so a build running inside another
        // leaves the outer state intact.
        const uint8_t measuring = view.Measuring, dropCap = view.DropCapBuild;
        view.Measuring = 1;
        view.DropCapBuild = 1;
        BuildLine(*line, cursor, text, nullptr);
        view.Measuring = measuring;
        view.DropCapBuild = dropCap;
    } else if (wrap && wrap->Obstacles && wrap->Obstacles->Length() >= int32_t(sizeof(TIntRect))) {
        BreakWrapped(par, cursor, text, width, *wrap);
    } else {
        while (cursor.Length > 0) {
            TLine* line = NewLine(par);
            line->Width = width;
            line->LineIndex = line->Row = par.Lines->Count();
            par.Lines->Add(line);
            BuildOne(*line, cursor, text, nullptr);
        }
    }
    int32_t no = 0;
    const TIntRect* ob = wrap ? ObstacleRects(*wrap, no) : nullptr;
    for (int i = par.Lines->Count() - 1; i >= firstLine; --i) {
        TLine& l = *par.Lines->Obj<TLine>(i);
        FinishLine(l, text);
        // Only the vertical ranges are compared: a line at 100 with height 20 and an obstacle from
        // 110 to 300 set the flag even if they stand side by side.
        if ((l.Flags & lfTopFixed) && !(par.Flags & pfWrapsShapes))
            for (int32_t k = 0; k < no; ++k)
                if (ob[k].Top < l.Top + l.Height && l.Top < ob[k].Bottom) {
                    par.Flags |= pfWrapsShapes;
                    break;
                }
    }
    // The text is needed by FinishLine, so it is released only after the loop. The cache is
    // cleared only if this call filled it; another holder's text stays.
    par.ReleaseText();
    if (holdText)
        ClearParagraphTextCache(doc);
}

// Binary search for the line containing c. A position before all lines gives the first line and
// one past the end gives the last; a paragraph without lines gives 0.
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
        // Shifts every line by the same amount, so a hanging indent keeps its shape: left 0 and
        // first -360 become 0 for the first line and 360 for the others.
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
    // Within a run of paragraphs sharing borders only the last has the bottom border; the others
    // use the one between. In a run 4..6, paragraph 5 takes bdBetween and 6 takes bdBottom.
    return BorderRoom(borders.B[last == index ? bdBottom : bdBetween]);
}

// Hands the lines over to the state instead of copying them, so a trial layout cannot release
// them, and copies the content. The returned and stored flags are those from before pfLaidOut is
// cleared. Pair it with RestoreLayoutState.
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

// Frees the lines of the interim layout and takes the saved ones back. The state is emptied on the
// way, so each save can be restored only once.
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
    // Cached widths may stem from the interim content, so they are dropped.
    par.WidthCache.reset();
}

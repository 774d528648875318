/*
 * Keeps a document's selection as a fragment of ranges and brings changes to it into a regular
 * form. SetSelection clamps and adjusts the new range, NormalizeSelection fits it to table cells
 * and rows, MergeFragmentRanges joins what touches, and SelectionChanged then updates shapes,
 * current formats and listeners before the repaint. Three fragments work together: the current
 * selection, the saved one that additions build on, and a full copy that also covers collapsed
 * text. No selection is one empty range, so range 0 has to exist in the current fragment.
 */
#include "document/HiddenText.h"
#include "document/Selection.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/TableSelection.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "foundation/Lists.h"

TSelectionServices SelectionServices;

namespace {

int32_t Len(TDoc& doc, int32_t par)
{
    return doc.GetParLength(par);
}

// The row's end past its row-end paragraph's mark.
TDocPos RowEnd(TDoc& doc, int32_t par)
{
    const int32_t last = RowRangeOf(doc, par).End.Par;
    return DocPosAt(last, Len(doc, last));
}

bool SameRow(TDoc& doc, int32_t p, int32_t q)
{
    TDocRange a, b;
    GetRowRange(doc, p, a);
    GetRowRange(doc, q, b);
    return a.Start.Par == b.Start.Par;
}

bool SameStory(TDoc& doc, int32_t p, int32_t q)
{
    return doc.StoryOfParagraph(p) == doc.StoryOfParagraph(q);
}

// Only reads the stored number, which is why NormalizeSelection calls EnsureTableRowNumbers first;
// 0 stands for a paragraph without row data.
int32_t RowNumberOf(TDoc& doc, int32_t par)
{
    const TTableRow* row = GetRowData(doc, par);
    return row ? row->RowNumber : 0;
}

// Clamps both ends into the document and orders them, then trims ends that cover no text: a start
// at a paragraph's end moves on to the next paragraph, an end at offset 0 moves back to the
// previous one.
void Adjust(TDoc& doc, TDocPos& start, TDocPos& end, bool cellAware)
{
    const int32_t last = doc.ParCount() - 1;
    start.Par = std::clamp(start.Par, 0, last);
    end.Par = std::clamp(end.Par, 0, last);
    start.Offset = std::clamp(start.Offset, 0, Len(doc, start.Par));
    end.Offset = std::clamp(end.Offset, 0, Len(doc, end.Par));
    if (CompareDocPos(end, start) < 0)
        std::swap(start, end);
    if (start.Offset == Len(doc, start.Par) && start.Par < last) {
        // At the end of a cell's last paragraph the start stays put, since the next paragraph lies
        // outside that cell.
        if (!ParInTable(doc, start.Par) || CellRangeOf(doc, start.Par).End.Par != start.Par)
            start = DocPosAt(start.Par + 1, 0);
    }
    // With cellAware, an end at the start of a table paragraph stays there, so the range still
    // reaches into that cell.
    if (end.Offset == 0 && end.Par > 0 && (!cellAware || !ParInTable(doc, end.Par)))
        end = DocPosAt(end.Par - 1, Len(doc, end.Par - 1));
    // The two trims can cross. In plain text, from the end of paragraph 3 to the start of
    // paragraph 4, the start becomes (4, 0) and the end goes back to the end of 3; the result is
    // an empty range at (4, 0).
    if (CompareDocPos(end, start) < 0)
        end = start;
}

// True when nothing but a paragraph boundary parts the two ranges; ranges in different stories do
// not touch.
bool Touching(TDoc& doc, const TDocRange& a, const TDocRange& b)
{
    return a.End.Offset == Len(doc, a.End.Par) && b.Start.Offset == 0 && b.Start.Par == a.End.Par + 1 &&
           SameStory(doc, a.End.Par, b.Start.Par);
}

// The join within a row. Either both ranges start in one cell and end in one cell, or the result
// runs from a cell's start to a cell's end in the same row; anything else would tie parts of
// different cells together.
bool JoinFirstPass(TDoc& doc, const TDocRange& a, const TDocRange& b)
{
    if (!ParInTable(doc, a.Start.Par) || !ParInTable(doc, a.End.Par) || !ParInTable(doc, b.Start.Par) ||
        !ParInTable(doc, b.End.Par))
        return false;
    if (InSameCell(doc, a.Start.Par, b.Start.Par) && InSameCell(doc, a.End.Par, b.End.Par))
        return true;
    return SameRow(doc, a.Start.Par, b.End.Par) && SameDocPos(a.Start, CellRangeOf(doc, a.Start.Par).Start) &&
           SameDocPos(b.End, CellRangeOf(doc, b.End.Par).End);
}

// The join across rows and table borders. A range ending in a table must hold its last row
// completely, and one starting in a table its first row completely; a side outside a table needs
// no test.
bool JoinSecondPass(TDoc& doc, const TDocRange& a, const TDocRange& b)
{
    if (ParInTable(doc, a.End.Par) &&
        !(CompareDocPos(a.Start, RowRangeOf(doc, a.End.Par).Start) <= 0 && SameDocPos(a.End, RowEnd(doc, a.End.Par))))
        return false;
    if (ParInTable(doc, b.Start.Par) &&
        !(SameDocPos(b.Start, RowRangeOf(doc, b.Start.Par).Start) &&
          CompareDocPos(b.End, RowEnd(doc, b.Start.Par)) >= 0))
        return false;
    return true;
}

void JoinNeighbours(TDoc& doc, TCompoundFragment& f, int pass)
{
    // Runs backwards so that a joined range can be taken in by the one before it: three touching
    // ranges become one in a single call. The pass number matters only at a table edge, and 0
    // serves documents without tables.
    for (int i = f.Count() - 2; i >= 0; --i) {
        TDocRange& a = f.GetRange(i);
        const TDocRange b = f.GetRange(i + 1);
        if (!Touching(doc, a, b))
            continue;
        const bool tableEdge = ParInTable(doc, a.End.Par) || ParInTable(doc, b.Start.Par);
        if (tableEdge && !(pass == 1 ? JoinFirstPass(doc, a, b) : JoinSecondPass(doc, a, b)))
            continue;
        a.End = b.End;
        f.DeleteRange(i + 1);
    }
}

// Gives an empty selection one fixed form, wherever the empty range was left.
void ZeroIfEmpty(TCompoundFragment& f)
{
    if (f.Count() == 1 && IsDocRangeEmpty(f.GetRange(0)))
        f.SetSingleRange(0, 0, 0, 0);
}

void AppendRanges(TCompoundFragment& f, const std::vector<TDocRange>& ranges)
{
    for (const TDocRange& r : ranges)
        f.InsertRange(f.Count(), r);
}

bool HasTableMarkPar(TDoc& doc, const TDocRange& r)
{
    for (int32_t p = r.Start.Par; p <= r.End.Par && p < doc.ParCount(); ++p) {
        if (!ParInTable(doc, p))
            continue;
        const char16_t c = doc.Par(p)->LastChar();
        if (c == chCellEnd || c == chRowEnd)
            return true;
    }
    return false;
}

} // namespace

// ---- tests and accessors ---------------------------------------------------------

TCompoundFragment& SelectionOf(TDoc& doc)
{
    return *doc.Selections[selCurrent];
}

bool HasSelection(TDoc& doc)
{
    const TCompoundFragment& s = SelectionOf(doc);
    // More than one range counts as a selection without a test for emptiness.
    return s.Count() > 1 || !IsDocRangeEmpty(s.GetRange(0));
}

bool HasSingleSelection(TDoc& doc)
{
    const TCompoundFragment& s = SelectionOf(doc);
    return s.Count() == 1 && !IsDocRangeEmpty(s.GetRange(0));
}

TDocPos GetSelStartOrCaret(TDoc& doc)
{
    // A selection of several ranges has no single start, so the caret answers for it.
    return HasSingleSelection(doc) ? SelectionOf(doc).GetRange(0).Start : doc.Caret;
}

bool IsPosInSelection(TDoc& doc, const TDocPos& pos)
{
    return DocPosInFragment(pos, SelectionOf(doc));
}

bool IsParWhollySelected(TDoc& doc, int32_t par)
{
    const TCompoundFragment& s = SelectionOf(doc);
    const int32_t len = Len(doc, par);
    for (int i = 0; i < s.Count(); ++i) {
        const TDocRange& r = s.GetRange(i);
        // Each range is judged by itself; a paragraph covered only by two ranges together does not
        // count. For an empty paragraph len is 0, so a range from an earlier paragraph that ends
        // at its start is enough.
        const bool startsBefore = r.Start.Par < par || (r.Start.Par == par && r.Start.Offset == 0);
        const bool endsAfter = r.End.Par > par || (r.End.Par == par && r.End.Offset >= len);
        if (startsBefore && endsAfter)
            return true;
    }
    return false;
}

bool IsSingleObjectRange(TDoc& doc, const TDocRange& range)
{
    if (range.Start.Par != range.End.Par || range.End.Offset != range.Start.Offset + 1)
        return false;
    // Tested before the paragraph is fetched. An all-zero range has already failed above, as it is
    // not one character long.
    if (range.Start.Par < 0 || range.Start.Par >= doc.ParCount())
        return false;
    return doc.Par(range.Start.Par)->CharAt(range.Start.Offset) == chObject;
}

bool IsPictureSelected(TDoc& doc)
{
    return HasSingleSelection(doc) && IsSingleObjectRange(doc, SelectionOf(doc).GetRange(0));
}

bool IsSelectionContiguous(TDoc& doc)
{
    // Works on a copy because merging rewrites the ranges, and asking must not change the
    // selection.
    TFragmentLease copy(CloneCompoundFragment(SelectionOf(doc)));
    MergeFragmentRanges(doc, *copy);
    return copy->Count() == 1;
}

bool SameFragments(TDoc& doc, const TCompoundFragment& a, const TCompoundFragment& b)
{
    // Both copies are merged first, so the same text cut into different ranges compares as equal
    // where the joining rules allow.
    TFragmentLease ca(CloneCompoundFragment(a));
    TFragmentLease cb(CloneCompoundFragment(b));
    MergeFragmentRanges(doc, *ca);
    MergeFragmentRanges(doc, *cb);
    return ca->SameRanges(*cb);
}

int GetSelectionStory(TDoc& doc)
{
    if (!HasSelection(doc))
        return doc.StoryOfParagraph(doc.Caret.Par);
    const TCompoundFragment& s = SelectionOf(doc);
    // Only the start of each range is looked at; 0xFF reports ranges in different stories.
    const int story = doc.StoryOfParagraph(s.GetRange(0).Start.Par);
    for (int i = 1; i < s.Count(); ++i)
        if (doc.StoryOfParagraph(s.GetRange(i).Start.Par) != story)
            return 0xFF;
    return story;
}

bool DocHasTables(TDoc& doc)
{
    for (int32_t p = doc.ParCount() - 1; p >= 0; --p)
        if (ParInTable(doc, p))
            return true;
    return false;
}

bool IsSelectionInOneTable(TDoc& doc)
{
    // Only a caret asks about the whole document; a selection's ends answer.
    if (!HasSelection(doc))
        return DocHasTables(doc);
    const TCompoundFragment& s = SelectionOf(doc);
    return SameTable(doc, s.GetRange(0).Start.Par, s.Active().End.Par);
}

bool IsWholeCellsFragment(TDoc& doc, const TCompoundFragment& f)
{
    if (IsCollapsedFragment(&f))
        return false;
    const int32_t first = f.GetRange(0).Start.Par;
    const int32_t last = f.GetRange(f.Count() - 1).End.Par;
    if (!SameTable(doc, first, last))
        return false;
    // Only a range inside a single cell is tested, and only at its end: one that stops short of
    // the cell's end selects text, not the cell.
    for (int i = 0; i < f.Count(); ++i) {
        const TDocRange& r = f.GetRange(i);
        if (ParInTable(doc, r.Start.Par) && ParInTable(doc, r.End.Par) && InSameCell(doc, r.Start.Par, r.End.Par) &&
            !SameDocPos(r.End, CellRangeOf(doc, r.End.Par).End))
            return false;
    }
    return true;
}

bool IsRowEndOnlySelection(TDoc& doc)
{
    if (!DocHasTables(doc))
        return false;
    // The answer is yes when splitting the selection by rows leaves nothing but an empty range.
    TFragmentLease rows(SplitFragmentByRows(doc, SelectionOf(doc)));
    return IsCollapsedFragment(rows.F);
}

bool IsAtRowEnd(TDoc& doc)
{
    if (HasSelection(doc))
        return IsRowEndOnlySelection(doc);
    return IsRowEndMark(doc, doc.Caret.Par);
}

// ---- normalisation -----------------------------------------------------------------

void AdjustRange(TDoc& doc, TDocRange& range, bool cellAware)
{
    Adjust(doc, range.Start, range.End, cellAware);
}

void MergeFragmentRanges(TDoc& doc, TCompoundFragment& f)
{
    // A range that reaches the end of a cell's last paragraph from within that paragraph is taken
    // as the whole cell. In a cell of paragraphs 4 to 6, a range from (6, 2) to the end of 6
    // starts at (4, 0) afterwards. This runs before Normalize because it moves starts.
    for (int i = 0; i < f.Count(); ++i) {
        TDocRange& r = f.GetRange(i);
        if (r.Start.Par == r.End.Par && ParInTable(doc, r.End.Par) && r.End.Offset >= Len(doc, r.End.Par)) {
            TDocRange cell;
            GetCellRange(doc, r.End.Par, cell);
            if (cell.End.Par == r.End.Par)
                r.Start = DocPosAt(cell.Start.Par, 0);
        }
    }
    f.Normalize();
    if (!DocHasTables(doc)) {
        JoinNeighbours(doc, f, 0);
        return;
    }
    // Order matters: the first pass joins cells along a row, and only then can the second see
    // complete rows and join them with each other or with the text around the table.
    JoinNeighbours(doc, f, 1);
    JoinNeighbours(doc, f, 2);
}

void NormalizeSelection(TDoc& doc)
{
    TCompoundFragment& sel = SelectionOf(doc);
    if (!HasSelection(doc))
        return;
    // A range that is exactly the table is already in its final form; the column-block step below
    // could break it up into cells.
    if (sel.Count() == 1 && ParInTable(doc, sel.GetRange(0).Start.Par)) {
        TDocRange table;
        GetTableRange(doc, sel.GetRange(0).Start.Par, table);
        if (SameDocPos(table.Start, sel.GetRange(0).Start) && SameDocPos(table.End, sel.GetRange(0).End))
            return;
    }
    std::vector<TDocRange> kept, blocks;
    for (int i = sel.Count() - 1; i >= 0; --i) {
        // A copy, so the selection stays unchanged until all results are gathered.
        TDocRange r = sel.GetRange(i);
        AdjustRange(doc, r, true);
        if (ParInTable(doc, r.End.Par)) {
            TDocRange cell;
            GetCellRange(doc, r.End.Par, cell);
            // Reaching a cell's end from inside selects the whole cell. AdjustRange has put the
            // ends in order, so this paragraph test is enough to place the start in that cell.
            if (SameDocPos(r.End, cell.End) && r.Start.Par >= cell.Start.Par)
                r.Start = DocPosAt(cell.Start.Par, 0);
        }
        const bool startIn = ParInTable(doc, r.Start.Par);
        const bool endIn = ParInTable(doc, r.End.Par);
        if (r.Start.Par != r.End.Par && (startIn || endIn)) {
            const bool oneTable = SameTable(doc, r.Start.Par, r.End.Par);
            const bool oneCell = oneTable && InSameCell(doc, r.Start.Par, r.End.Par);
            if (oneTable && !doc.Flag(dfNoColumnBlocks) && !oneCell) {
                // A column block: the cells under the joined extents of both end cells.
                TDocRange table;
                GetTableRange(doc, r.Start.Par, table);
                // Brings the row numbers up to date before RowNumberOf reads them for
                // GetColumnCells.
                EnsureTableRowNumbers(doc, r.Start.Par);
                int32_t l1, r1, l2, r2;
                GetCellBounds(doc, r.Start.Par, l1, r1);
                GetCellBounds(doc, r.End.Par, l2, r2);
                // A start cell from 0 to 2000 and an end cell from 1000 to 3000 give the extent 0
                // to 3000, so a wider or shifted cell at either corner widens the block in all its
                // rows.
                TFragmentLease cells(GetColumnCells(doc, table, RowNumberOf(doc, r.Start.Par), std::min(l1, l2),
                                                    std::max(r1, r2), RowNumberOf(doc, r.End.Par)));
                for (int k = 0; k < cells->Count(); ++k)
                    if (!IsDocRangeEmpty(cells->GetRange(k)))
                        blocks.push_back(cells->GetRange(k));
                continue;
            }
            // Two paragraphs of one cell stay a text range.
            if (!oneCell) {
                // Reached when the range crosses a table's border, or a cell border while column
                // blocks are off. Each end that lies in a table grows to its full row; an end in
                // plain text stays.
                if (startIn)
                    r.Start = RowRangeOf(doc, r.Start.Par).Start;
                if (endIn)
                    r.End = RowEnd(doc, r.End.Par);
            }
        }
        kept.push_back(r);
    }
    // kept was filled from the last range to the first. The blocks go behind it without regard to
    // position; ordering them is left to the Normalize in MergeFragmentRanges.
    std::reverse(kept.begin(), kept.end());
    kept.insert(kept.end(), blocks.begin(), blocks.end());
    sel.SetCount(int(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i)
        sel.GetRange(int(i)) = kept[i];
    MergeFragmentRanges(doc, sel);
}

void SplitRangesAtCells(TDoc& doc, TCompoundFragment& f)
{
    // Walks each range from its end back and cuts off one cell at a time. For paragraphs 0 to 5
    // with one-paragraph cells at 2 and 3 it emits 4 to 5, cell 3, cell 2 and then the rest, 0 to
    // 1. The results come out back to front, hence the Normalize at the end.
    std::vector<TDocRange> out;
    for (int i = 0; i < f.Count(); ++i) {
        TDocRange rest = f.GetRange(i);
        bool done = false;
        int32_t p = rest.End.Par;
        while (!done && p >= rest.Start.Par && p >= 0) {
            if (!ParInTable(doc, p)) {
                --p;
                continue;
            }
            TDocRange cell;
            GetCellRange(doc, p, cell);
            const TDocPos cellStart = DocPosAt(cell.Start.Par, 0);
            const TDocPos cellEnd = cell.End;
            const int c = CompareDocPos(cellStart, rest.Start);
            // Holds when the cell starts after the range does, or starts with it and ends sooner.
            // Otherwise the range begins inside the cell or does not reach past it, and the rest
            // is emitted uncut.
            if (c > 0 || (c == 0 && CompareDocPos(cellEnd, rest.End) < 0)) {
                if (CompareDocPos(cellEnd, rest.End) < 0 && cell.End.Par + 1 <= rest.End.Par) {
                    TDocRange after;
                    SetDocRangeFromPos(DocPosAt(cell.End.Par + 1, 0), rest.End, after);
                    out.push_back(after);
                }
                TDocRange inside;
                SetDocRangeFromPos(cellStart, CompareDocPos(cellEnd, rest.End) < 0 ? cellEnd : rest.End, inside);
                out.push_back(inside);
                if (c > 0) {
                    // c > 0 means the cell begins in a later paragraph than the range, so there is
                    // a paragraph before it to end at.
                    rest.End = DocPosAt(cell.Start.Par - 1, Len(doc, cell.Start.Par - 1));
                    if (CompareDocPos(rest.End, rest.Start) < 0)
                        rest.End = rest.Start;
                } else {
                    // The cell began where the range did, so no rest is left to emit.
                    done = true;
                }
            } else {
                break;
            }
            p = cell.Start.Par - 1;
        }
        if (!done)
            out.push_back(rest);
    }
    f.SetCount(int(out.size()));
    for (size_t i = 0; i < out.size(); ++i)
        f.GetRange(int(i)) = out[i];
    f.Normalize();
}

void InvertFragment(TDoc& doc, TCompoundFragment& f, const TDocRange& within)
{
    // The n ranges leave n + 1 gaps, counting those before the first and after the last, which
    // requires the ranges to be in order. In a story of one paragraph of length 10 with 3 to 5
    // selected, the result is 0 to 3 and 5 to 10.
    std::vector<TDocRange> gaps;
    TDocPos from = within.Start;
    for (int i = 0; i <= f.Count(); ++i) {
        const TDocPos to = i < f.Count() ? f.GetRange(i).Start : within.End;
        TDocRange g;
        SetDocRangeFromPos(from, to, g);
        // Gap ends that cover no text are trimmed as in Adjust, without its regard for cells; a
        // gap whose ends cross becomes empty.
        if (g.Start.Offset >= Len(doc, g.Start.Par) && g.Start.Par < within.End.Par)
            g.Start = DocPosAt(g.Start.Par + 1, 0);
        if (g.End.Offset == 0 && g.End.Par > within.Start.Par)
            g.End = DocPosAt(g.End.Par - 1, Len(doc, g.End.Par - 1));
        if (CompareDocPos(g.End, g.Start) < 0)
            g.End = g.Start;
        gaps.push_back(g);
        if (i < f.Count())
            from = f.GetRange(i).End;
    }
    // One gap is kept even when it is empty, because a fragment's range 0 is read without a count
    // test elsewhere.
    for (int i = int(gaps.size()) - 1; i >= 0 && gaps.size() > 1; --i)
        if (IsDocRangeEmpty(gaps[size_t(i)]))
            gaps.erase(gaps.begin() + i);
    f.SetCount(int(gaps.size()));
    for (size_t i = 0; i < gaps.size(); ++i)
        f.GetRange(int(i)) = gaps[i];
    // Cutting at the cells first lets the merge put table pieces together by its own cell and row
    // rules only.
    SplitRangesAtCells(doc, f);
    MergeFragmentRanges(doc, f);
}

// ---- changing the selection ------------------------------------------------------------

void MoveCaretTo(TDoc& doc, const TDocPos& pos, uint32_t flags)
{
    SelectionServices.MoveCaretTo(doc, pos, flags);
}

// Only stores the position; the flags are ignored, and neither selection nor screen is touched.
void StoreCaret(TDoc& doc, const TDocPos& pos, uint32_t)
{
    doc.Caret = pos;
}

void SetSelection(TDoc& doc, int32_t startPar, int32_t startOffset, uint32_t flags, int32_t endOffset,
                  int32_t endPar)
{
    if (!doc.Flag(dfHoldParSelectionMode))
        doc.SetFlag(dfParSelectionMode, false);
    TCompoundFragment& sel = SelectionOf(doc);
    // Copied before the selection changes, for the repaint further down. With ssReplace or
    // ssNoChangeProcessing no copy is taken, and the earlier range counts as all zero there.
    TFragmentLease old(flags & (ssReplace | ssNoChangeProcessing) ? nullptr : CloneCompoundFragment(sel));

    const int32_t last = doc.ParCount() - 1;
    TDocRange r;
    SetDocRange(std::clamp(startPar, 0, last), 0, std::clamp(endPar, 0, last), 0, r);
    // Offsets are clamped after the paragraphs, because the length of the settled paragraph is
    // their limit.
    r.Start.Offset = std::clamp(startOffset, 0, Len(doc, r.Start.Par));
    r.End.Offset = std::clamp(endOffset, 0, Len(doc, r.End.Par));

    // The anchor survives only if there was a selection and it lies inside the new range;
    // otherwise it moves to the new start. It is compared with the range as requested, before
    // AdjustRange moves the ends.
    if (!HasSelection(doc) || CompareDocPos(doc.SelAnchor, r.Start) < 0 || CompareDocPos(doc.SelAnchor, r.End) > 0)
        doc.SelAnchor = r.Start;
    AdjustRange(doc, r, true);
    sel.Block = 0;
    r.Start.LineHint = INT32_MAX;
    // ssReplace overrides ssAddToSaved. A plain selection also resets the saved fragment, so that
    // a later addition does not bring back older ranges.
    if ((flags & ssReplace) || !(flags & ssAddToSaved)) {
        sel.SetCount(1);
        sel.GetRange(0) = r;
        doc.Selections[selSaved]->Reset();
    } else {
        r.End.LineHint = 0;
        // Starts from the saved ranges each time, so repeated calls replace the added range
        // instead of piling up its earlier extents.
        sel.AssignRanges(*doc.Selections[selSaved]);
        if (IsCollapsedFragment(&sel))
            sel.GetRange(0) = r;
        else
            sel.InsertRange(0, r);
    }
    NormalizeSelection(doc);
    // Done before SelectionChanged, so that its listeners meet the fixed empty form.
    ZeroIfEmpty(sel);

    if (!(flags & ssNoChangeProcessing))
        SelectionChanged(doc);

    if (!doc.Flag(dfNoSelectionRepaint)) {
        TCompoundFragment* before = old.F;
        TDocRange oldRange{};
        if (before)
            oldRange = before->GetRange(0);
        // With several ranges before or after, no difference is worked out: everything from the
        // earlier start to the later end is repainted. If the selection is gone, repainting the
        // old ranges is enough.
        if ((before && before->Count() > 1) || sel.Count() > 1) {
            if (!HasSelection(doc) && before) {
                RepaintFragment(doc, *before);
            } else {
                TDocRange span;
                span.Start = before && CompareDocPos(oldRange.Start, sel.GetRange(0).Start) < 0 ? oldRange.Start
                                                                                               : sel.GetRange(0).Start;
                span.End = sel.Active().End;
                if (before && CompareDocPos(before->Active().End, span.End) > 0)
                    span.End = before->Active().End;
                RepaintRange(doc, span);
            }
        } else {
            // A lone selected object that becomes part of a larger range is selected before and
            // after, so the difference would leave it out. Clearing the old range brings it into
            // the repaint.
            if (IsSingleObjectRange(doc, oldRange) && CompareDocPos(sel.GetRange(0).Start, oldRange.Start) <= 0 &&
                CompareDocPos(oldRange.End, sel.GetRange(0).End) <= 0 && !SameDocRange(oldRange, sel.GetRange(0)))
                ClearDocRange(oldRange);
            RepaintSelectionChange(doc, oldRange);
        }
    }

    if (!(flags & ssNoCommandRefresh))
        DocEvents.ViewChanged.Raise(doc, vcCommands);
    DocEvents.ViewChanged.Raise(doc, vcTypingPopups);
    // Without the change processing the listeners still hear of it.
    if (flags & ssNoChangeProcessing)
        DocEvents.SelectionChanged.Raise(doc);
}

void SelectAll(TDoc& doc)
{
    TDocRange story;
    GetCurrentStoryRange(doc, story);
    SetSelection(doc, story.Start.Par, story.Start.Offset, 0, Len(doc, story.End.Par), story.End.Par);
}

void CancelSelection(TDoc& doc, uint32_t flags)
{
    // Goes through SetSelection so that change processing, events and repaint follow; without a
    // selection nothing happens.
    if (HasSelection(doc))
        SetSelection(doc, 0, 0, flags, 0, 0);
}

void SaveSelection(TDoc& doc)
{
    TCompoundFragment& saved = *doc.Selections[selSaved];
    // The saved ranges are cut at the cells, so additions made with ssAddToSaved start from single
    // cells.
    saved.Assign(&SelectionOf(doc));
    SplitRangesAtCells(doc, saved);
}

void CollapseToSelStart(TDoc& doc)
{
    // The anchor keeps the range's own LineHint; only the copy for the caret gets INT32_MAX.
    doc.SelAnchor = SelectionOf(doc).GetRange(0).Start;
    TDocPos p = doc.SelAnchor;
    p.LineHint = INT32_MAX;
    MoveCaretTo(doc, p, 0);
}

void InvertSelection(TDoc& doc)
{
    TDocRange story;
    GetCurrentStoryRange(doc, story);
    // Rewrites the fragment in place without SetSelection, so the empty form, the change
    // processing, the event and the repaint have to follow here.
    InvertFragment(doc, SelectionOf(doc), story);
    ZeroIfEmpty(SelectionOf(doc));
    SelectionChanged(doc);
    DocEvents.ViewChanged.Raise(doc, vcCommands);
    SelectionServices.Repaint(doc, nullptr);
}

void SelectionChanged(TDoc& doc)
{
    TList& selected = *doc.SelectionLists[slSelectedShapes];
    TList& anchored = *doc.SelectionLists[slAnchoredShapes];
    if (!doc.Flag(dfKeepSelectedShapes) && selected.Count() > 0) {
        selected.Clear();
        DocEvents.ViewChanged.Raise(doc, vcShapes);
    }
    anchored.Clear();
    // A shape anchored in a wholly selected paragraph leaves the list of separately selected
    // shapes. The loop runs backwards because Delete shifts the items after i.
    for (int i = selected.Count() - 1; i >= 0; --i) {
        const int32_t par = ShapeAnchorParOf(doc, int32_t(selected.Int(i)));
        if (par >= 0 && par < doc.ParCount() && IsParWhollySelected(doc, par))
            selected.Delete(i);
    }
    ValidateActiveShape(doc);

    TCompoundFragment& sel = SelectionOf(doc);
    TCompoundFragment& full = *doc.Selections[selFull];
    // Copied before hidden text is taken out of sel. From here the two part: full grows over
    // collapsed text while sel loses it. If nothing is left in sel, full is reset too, so that
    // both agree there is no selection.
    full.Assign(&sel);
    if (HasSelection(doc)) {
        if (HasCollapsedHeadings(doc)) {
            ExtendOverCollapsedText(doc, full);
            RemoveHiddenText(doc, sel);
            ZeroIfEmpty(sel);
            if (!HasSelection(doc))
                full.Reset();
        }
        TDocRange none{};
        GetCommonParFormat(doc, &sel, none, doc.CurParFormat);
        GetCommonCharFormat(doc, &sel, none, doc.CurCharFormat);
    } else {
        // A caret outside the document reads the format of the nearest paragraph.
        const int32_t par = std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1);
        doc.CurParFormat = doc.Par(par)->Format;
        if (!doc.Flag(dfKeepTypingFormat))
            GetCharFormatAtPos(doc, doc.Caret, doc.CurCharFormat);
    }
    if (HasSelection(doc) && HasAnchoredShapes(doc))
        CollectAnchoredShapes(doc);
    // Raised last, when formats, shape lists and both fragments already match the new selection.
    DocEvents.SelectionChanged.Raise(doc);
}

void SnapAnchorToSelection(TDoc& doc)
{
    if (!HasSelection(doc))
        return;
    const TCompoundFragment& sel = SelectionOf(doc);
    TDocRange at;
    SetCollapsedDocRange(doc.SelAnchor.Par, doc.SelAnchor.Offset, at);
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange& r = sel.GetRange(i);
        if (!DocPosInRangeInclusive(doc.SelAnchor, r))
            continue;
        int64_t toStart, toEnd;
        // Distance is counted in paragraphs when the range spans several, else in characters. An
        // anchor in paragraph 4 of a range from 2 to 8 is 2 from the start and 4 from the end, so
        // it goes to the start; a tie goes there too.
        if (r.Start.Par != r.End.Par) {
            toStart = doc.SelAnchor.Par - r.Start.Par;
            toEnd = r.End.Par - doc.SelAnchor.Par;
        } else {
            toStart = doc.SelAnchor.Offset - r.Start.Offset;
            toEnd = r.End.Offset - doc.SelAnchor.Offset;
        }
        doc.SelAnchor = toStart <= toEnd ? r.Start : r.End;
        return;
    }
    // An anchor outside all the ranges falls back to the first one.
    doc.SelAnchor = sel.GetRange(0).Start;
}

// ---- hidden text --------------------------------------------------------------------------

void ExtendOverCollapsedText(TDoc& doc, TCompoundFragment& f)
{
    TFragmentLease blocks(NewCompoundFragment());
    AppendHiddenBlocks(doc, *blocks);
    if (IsCollapsedFragment(blocks.F))
        return;
    bool changed = false;
    for (int i = 0; i < f.Count(); ++i) {
        TDocRange& r = f.GetRange(i);
        // Only a range running from a paragraph's start to a paragraph's end is extended, so
        // partly selected text leaves the hidden block after it alone. With paragraph 4 fully
        // selected and a block from 5 to 9, the range then ends at the end of 9.
        if (r.Start.Offset != 0 || r.End.Offset < Len(doc, r.End.Par))
            continue;
        for (int k = 0; k < blocks->Count(); ++k) {
            const TDocRange& b = blocks->GetRange(k);
            if (b.Start.Par == r.End.Par + 1) {
                r.End = DocPosAt(b.End.Par, Len(doc, b.End.Par));
                changed = true;
                break;
            }
        }
    }
    // An extended range may now touch or overlap the next one.
    if (changed)
        MergeFragmentRanges(doc, f);
}

void RemoveHiddenText(TDoc& doc, TCompoundFragment& f)
{
    TFragmentLease hidden(NewCompoundFragment());
    AppendHiddenBlocks(doc, *hidden);
    std::vector<TDocRange> extra;
    if ((doc.StorySize[stFootnotes] > 0 || doc.StorySize[stEndnotes] > 0) ) {
        for (int i = 0; i < f.Count(); ++i) {
            const TDocRange& r = f.GetRange(i);
            for (int32_t p = r.Start.Par; p <= r.End.Par; ++p)
                if (doc.IsNoteParagraph(p) && IsInHiddenNote(doc, p)) {
                    TDocRange pr;
                    GetParRange(doc, p, pr);
                    extra.push_back(pr);
                }
        }
    }
    if (!extra.empty()) {
        // While no block was appended, the fragment still holds its one empty range. The first
        // note paragraph fills that slot, so no empty range is left among the hidden ones.
        if (IsCollapsedFragment(hidden.F)) {
            hidden->GetRange(0) = extra.front();
            extra.erase(extra.begin());
        }
        AppendRanges(*hidden, extra);
    }
    if (IsCollapsedFragment(hidden.F))
        return;
    // Note paragraphs were appended behind the blocks, so the ranges have to be put in order
    // before the subtraction.
    hidden->Normalize();
    f.Subtract(*hidden);
    // The subtraction can leave ends on paragraph boundaries. With cellAware false, an end at the
    // start of a table paragraph moves back as well.
    for (int i = 0; i < f.Count(); ++i)
        AdjustRange(doc, f.GetRange(i), false);
    MergeFragmentRanges(doc, f);
}

// ---- repainting --------------------------------------------------------------------------

void RepaintFragment(TDoc& doc, const TCompoundFragment& f)
{
    // Empty fragments stop here, so callers need not test for them.
    if (!IsCollapsedFragment(&f))
        SelectionServices.Repaint(doc, &f);
}

bool FragmentHasTableMarks(TDoc& doc, const TCompoundFragment& f)
{
    for (int i = 0; i < f.Count(); ++i)
        if (HasTableMarkPar(doc, f.GetRange(i)))
            return true;
    return false;
}

void RepaintRange(TDoc& doc, const TDocRange& r)
{
    TFragmentLease f(NewCompoundFragmentFromRange(r));
    RepaintFragment(doc, *f);
}

void RepaintSelectionChange(TDoc& doc, const TDocRange& earlier)
{
    TDocRange bounds, a, b;
    SelectionOf(doc).GetBounds(bounds);
    // Only the part that changed is repainted. Growing from paragraphs 3 to 5 into 3 to 8 gives
    // one range, growing at both ends gives two, and an unchanged selection gives none. Both are
    // taken as single spans, which is why SetSelection handles several ranges itself.
    const int n = DocRangeDifference(a, b, earlier, bounds);
    if (n == 1) {
        RepaintRange(doc, a);
    } else if (n == 2) {
        TFragmentLease f(NewCompoundFragmentFromRange(a));
        f->InsertRange(1, b);
        RepaintFragment(doc, *f);
    }
}


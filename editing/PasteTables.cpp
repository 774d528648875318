// The paste modes that do more than insert at the caret: copied rows and
// cells going into a table as new rows, new columns or over cells, content
// into one cell, a table or a list of paragraphs spread over selected cells,
// content replacing every selected range, and block lines below one another.
#include <algorithm>
#include <map>
#include <vector>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "editing/OpsCommon.h"
#include "editing/PasteInternal.h"
#include "editing/TableOps.h"
#include "editing/TableShared.h"
#include "formats/native/DocIO.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "layout/Line.h"
#include "layout/ScrollSelected.h"

using namespace tableops;

namespace {

constexpr uint16_t NativeBlock = 0x01;

bool CellFormatInTable(TDoc& doc, int32_t par)
{
    return par >= 0 && par < doc.ParCount() && GetParAttr(doc.Par(par)->Format, ppInTable) == 1;
}

// The end of a paragraph's content, before its paragraph, cell or row mark.
int32_t ContentEnd(TDoc& doc, int32_t par)
{
    const int32_t length = doc.GetParLength(par);
    const char16_t last = doc.Par(par)->LastChar();
    return length > 0 && (last == chParMark || last == chCellEnd || last == chRowEnd) ? length - 1 : length;
}

int RowOfPar(const std::vector<TRowSpan>& rows, int32_t par)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (par >= rows[i].First && par <= rows[i].End)
            return int(i);
    return -1;
}

// The index of the cell of the row that holds par (the cell count for the row end).
int CellIndexInRow(TDoc& doc, const TRowSpan& row, int32_t par)
{
    const std::vector<int32_t> starts = CellStarts(doc, row);
    int index = int(starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] <= par)
            index = int(i);
    return par >= row.End ? int(starts.size()) : index;
}

// The content of the cell that starts at first, without its cell mark.
TDocRange CellTextRange(TDoc& doc, int32_t first)
{
    TDocRange cell;
    GetCellRange(doc, first, cell);
    TDocRange r{};
    r.Start = At(cell.Start.Par, 0);
    r.End = At(cell.End.Par, ContentEnd(doc, cell.End.Par));
    return r;
}

void ClearCell(TDoc& doc, int32_t first)
{
    const TDocRange r = CellTextRange(doc, first);
    if (CompareDocPos(r.Start, r.End) < 0)
        DeleteFragments(doc, nullptr, r.Start, dlEndAsGiven, r.End);
}

// The paste document's content begins with a table.
bool PasteDocHasTable(const TPasteJob& job)
{
    return job.PasteDoc && job.PasteDoc->ParCount() > 0 && ParInTable(*job.PasteDoc, 0) &&
           !TableRowSpans(*job.PasteDoc, 0).empty();
}

bool PasteDocHoldsTables(TDoc& paste)
{
    const int32_t last = paste.StoryLastParagraph(stMain);
    for (int32_t p = 0; p <= last; ++p)
        if (IsRowEndMark(paste, p))
            return true;
    return false;
}

void MarkContentInTable(TPasteJob& job)
{
    const int32_t last = job.PasteDoc->StoryLastParagraph(stMain);
    for (int32_t p = 0; p <= last; ++p)
        SetParAttr(job.PasteDoc->Par(p)->Format, ppInTable, 1);
    job.ContentMarkedInTable = true;
}

// The paragraphs of the paste document as ranges without their marks; a
// last empty paragraph after others is the content's final mark.
std::vector<TDocRange> ContentParagraphs(TDoc& paste)
{
    std::vector<TDocRange> out;
    const int32_t last = paste.StoryLastParagraph(stMain);
    for (int32_t p = 0; p <= last; ++p) {
        TDocRange r{};
        r.Start = At(p, 0);
        r.End = At(p, ContentEnd(paste, p));
        out.push_back(r);
    }
    if (out.size() > 1 && IsDocRangeEmpty(out.back()))
        out.pop_back();
    return out;
}

void Select(TDoc& doc, const TDocRange& r)
{
    SelectionRanges(doc).SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
    CaretOf(doc) = r.End;
}

// 3381: the copied rows go in front of the caret's row.
void PasteAsNewRows(TPasteJob& job)
{
    TDoc& doc = job.Target;
    const int32_t caretPar = CaretOf(doc).Par;
    TDoc& paste = *job.PasteDoc;
    const std::vector<TRowSpan> copied = TableRowSpans(paste, 0);
    const TRowSpan row = RowSpanOf(doc, caretPar);
    const int32_t whole = copied.back().End + 1;
    TMemory stream;
    if (!InsertDocument(doc, paste, whole, stream))
        return;
    InsertText(doc, stream, At(row.First, 0), 0, doc.StoryOfParagraph(row.First), whole);
    SetPostActionCaret(doc, At(row.First, 0));
}

// Where a paste of copied cells lands: the content's rows, the rows of the
// caret's table, the caret's row among them, and the x where the caret's
// cell starts in the grid of the top row (new columns) or of the caret's row.
struct TCellTarget {
    int32_t CaretPar = 0;
    std::vector<TRowSpan> Copied;
    std::vector<TRowSpan> Rows;
    int CaretRow = -1;
    int32_t X = 0;
};

// False when the content holds no rows, the caret is in none, or a row would
// get more cells than a row may have (which the user is told).
bool FindCellTarget(TPasteJob& job, bool newColumns, TCellTarget& t)
{
    TDoc& doc = job.Target;
    const int32_t caretPar = t.CaretPar = CaretOf(doc).Par;
    t.Copied = TableRowSpans(*job.PasteDoc, 0);
    t.Rows = TableRowSpans(doc, caretPar);
    t.CaretRow = RowOfPar(t.Rows, caretPar);
    if (t.Copied.empty() || t.Rows.empty() || t.CaretRow < 0)
        return false;
    const TRowSpan& caretRow = t.Rows[size_t(t.CaretRow)];
    const TableRowData& grid = (newColumns ? t.Rows.front() : caretRow).Row->Data();
    const int ci = std::min(CellIndexInRow(doc, caretRow, caretPar), CellCountOf(grid));
    t.X = ci > 0 ? grid.Cells[ci - 1].RightEdge : grid.Left;
    // New columns go into every row from the top; cells from the caret's row down.
    const size_t first = newColumns ? 0 : size_t(t.CaretRow);
    for (size_t j = 0; j < t.Copied.size() && first + j < t.Rows.size(); ++j) {
        const TableRowData& row = t.Rows[first + j].Row->Data();
        const int before = newColumns ? CellCountOf(row) : CellIndexAtX(row, t.X);
        if (before + CellCountOf(t.Copied[j].Row->Data()) > MaxTableCells) {
            ShowInformation(ColumnLimitMessage);
            return false;
        }
    }
    return true;
}

// 3382: the copied cells become new columns from the caret's column on.
void PasteAsNewColumns(TPasteJob& job)
{
    TDoc& doc = job.Target;
    TDoc& paste = *job.PasteDoc;
    TCellTarget t;
    if (!FindCellTarget(job, true, t))
        return;
    const std::vector<TRowSpan>& copied = t.Copied;
    std::vector<TRowSpan>& rows = t.Rows;
    const int32_t x = t.X;
    TFlagScope flags(doc, {dfTableNormalizeSuspended, dfTableStructureEdit});
    if (copied.size() > rows.size()) {
        AppendEmptyTableRows(doc, t.CaretPar, int32_t(copied.size() - rows.size()));
        rows = TableRowSpans(doc, t.CaretPar);
    }
    std::vector<std::pair<TTableRow*, TableRowData>> changes;
    for (size_t j = copied.size(); j-- > 0;) {
        const TRowSpan& target = rows[j];
        TableRowData d = target.Row->Data();
        const int count = CellCountOf(d);
        int b = 0;
        if (x > d.Left) {
            b = count;
            for (int c = 0; c < count; ++c)
                if (d.Cells[c].RightEdge >= x - 3) {
                    b = c + 1;
                    break;
                }
        }
        const TableRowData& cd = copied[j].Row->Data();
        const int m = CellCountOf(cd);
        if (m == 0)
            continue;
        int32_t total = 0;
        for (int k = 0; k < m; ++k)
            total += std::max(cd.Cells[k].RightEdge - CellLeft(cd, k), 0);
        const int32_t start = CellLeft(d, b);
        for (int c = count - 1; c >= b; --c) {
            d.Cells[c + m] = d.Cells[c];
            d.Cells[c + m].RightEdge += total;
        }
        int32_t edge = start;
        for (int k = 0; k < m; ++k) {
            edge += std::max(cd.Cells[k].RightEdge - CellLeft(cd, k), 0);
            d.Cells[b + k] = cd.Cells[k];
            d.Cells[b + k].RightEdge = edge;
        }
        d.CellCount = count + m;
        // Empty cells formatted like their neighbour take the copied contents.
        const std::vector<int32_t> starts = CellStarts(doc, target);
        const int32_t at = b < int(starts.size()) ? starts[size_t(b)] : target.End;
        const int32_t like = b > 0 ? CellTextRange(doc, starts[size_t(b - 1)]).End.Par
                                   : (starts.empty() ? target.End : CellTextRange(doc, starts[0]).End.Par);
        InsertEmptyCells(doc, at, like, m);
        const std::vector<int32_t> from = CellStarts(paste, copied[j]);
        for (int k = m - 1; k >= 0; --k)
            if (k < int(from.size()))
                PasteRangeAt(job, CellTextRange(paste, from[size_t(k)]), At(at + k, 0));
        changes.emplace_back(target.Row, d);
    }
    ApplyRows(doc, changes, rows.front().First);
}

// 3383: the copied cells overwrite the cells from the caret's on, right and down.
void PasteCells(TPasteJob& job)
{
    TDoc& doc = job.Target;
    TDoc& paste = *job.PasteDoc;
    TCellTarget t;
    if (!FindCellTarget(job, false, t))
        return;
    const size_t first = size_t(t.CaretRow);
    TFlagScope flags(doc, {dfTableNormalizeSuspended, dfTableStructureEdit});
    if (first + t.Copied.size() > t.Rows.size()) {
        AppendEmptyTableRows(doc, t.CaretPar, int32_t(first + t.Copied.size() - t.Rows.size()));
        t.Rows = TableRowSpans(doc, t.CaretPar);
    }
    std::vector<std::pair<TTableRow*, TableRowData>> changes;
    for (size_t j = t.Copied.size(); j-- > 0;) {
        const TRowSpan target = t.Rows[first + j];
        TableRowData d = target.Row->Data();
        const int count = CellCountOf(d);
        const int di = CellIndexAtX(d, t.X);
        const TableRowData& cd = t.Copied[j].Row->Data();
        const int m = CellCountOf(cd);
        if (m == 0)
            continue;
        // Cells missing at the row's end come with the widths of the copied ones.
        const int extra = di + m - count;
        if (extra > 0) {
            const std::vector<int32_t> starts = CellStarts(doc, target);
            const int32_t like = starts.empty() ? target.End : CellTextRange(doc, starts.back()).End.Par;
            InsertEmptyCells(doc, target.End, like, extra);
        }
        for (int k = 0; k < m; ++k) {
            const int idx = di + k;
            const int32_t width = std::max(cd.Cells[k].RightEdge - CellLeft(cd, k), 0);
            const int32_t edge = idx < count ? d.Cells[idx].RightEdge : CellLeft(d, idx) + width;
            d.Cells[idx] = cd.Cells[k];
            d.Cells[idx].RightEdge = edge;
        }
        d.CellCount = std::max(count, di + m);
        const std::vector<int32_t> starts = CellStarts(doc, RowSpanOf(doc, target.First));
        const std::vector<int32_t> from = CellStarts(paste, t.Copied[j]);
        for (int k = m - 1; k >= 0; --k) {
            const size_t idx = size_t(di + k);
            if (idx >= starts.size() || size_t(k) >= from.size())
                continue;
            if (di + k < count)
                ClearCell(doc, starts[idx]);
            PasteRangeAt(job, CellTextRange(paste, from[size_t(k)]), At(starts[idx], 0));
        }
        changes.emplace_back(target.Row, d);
    }
    ApplyRows(doc, changes, t.Rows.front().First);
}

// 3384: the content goes into the caret's cell.
void PasteAsCellContents(TPasteJob& job)
{
    TDoc& doc = job.Target;
    if (PasteDocHoldsTables(*job.PasteDoc)) {
        job.Build(CaretOf(doc).Par, false);
        if (job.Result.Failed)
            return;
    }
    TDocPos caret = CaretOf(doc);
    if (IsRowEndMark(doc, caret.Par)) {
        int32_t p = caret.Par + 1;
        while (p < doc.ParCount() && IsMergedCellContinuation(doc, p)) {
            TDocRange cell;
            GetCellRange(doc, p, cell);
            p = cell.End.Par + 1;
        }
        if (p >= doc.ParCount())
            return;
        caret = At(p, 0);
        Select(doc, TDocRange{caret, caret});
    }
    if (CellFormatInTable(doc, caret.Par))
        MarkContentInTable(job);
    job.Insert(pcCellContents);
}

// The distinct cells a fragment touches, by their first paragraphs in reading order.
std::vector<int32_t> TouchedCells(TDoc& doc, const TCompoundFragment& f)
{
    std::vector<int32_t> out;
    for (int i = 0; i < f.Count(); ++i) {
        const TDocRange r = f.GetRange(i);
        for (int32_t p = r.Start.Par; p <= r.End.Par && p < doc.ParCount();) {
            if (!ParInTable(doc, p) || IsRowEndMark(doc, p)) {
                ++p;
                continue;
            }
            TDocRange cell;
            GetCellRange(doc, p, cell);
            if (std::find(out.begin(), out.end(), cell.Start.Par) == out.end())
                out.push_back(cell.Start.Par);
            p = cell.End.Par + 1;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// 3390: a whole copied table over the selected cells, repeated when it has fewer cells.
void PasteTableIntoCells(TPasteJob& job)
{
    TDoc& doc = job.Target;
    TDoc& paste = *job.PasteDoc;
    if (!job.Before || job.Before->Count() == 0)
        return;
    editops::TLease rows = editops::Lease(SplitFragmentByRows(doc, *job.Before));
    if (!rows)
        return;
    SplitFragmentByCells(doc, *rows);
    const std::vector<int32_t> targets = TouchedCells(doc, *rows);
    struct TCopied {
        int32_t First;
        const TTableCell* Record;
    };
    std::vector<TCopied> cells;
    for (const TRowSpan& r : TableRowSpans(paste, 0)) {
        const std::vector<int32_t> starts = CellStarts(paste, r);
        for (size_t k = 0; k < starts.size() && int(k) < CellCountOf(r.Row->Data()); ++k)
            cells.push_back({starts[k], &r.Row->Cells[k]});
    }
    if (targets.empty() || cells.empty())
        return;
    TFlagScope flags(doc, {dfTableNormalizeSuspended, dfTableStructureEdit});
    std::map<TTableRow*, TableRowData> changed;
    std::vector<TTableRow*> order;
    for (size_t i = targets.size(); i-- > 0;) {
        const int32_t t = targets[i];
        const TCopied& c = cells[i % cells.size()];
        TTableRow* row = GetRowData(doc, t);
        if (row) {
            auto it = changed.find(row);
            if (it == changed.end()) {
                it = changed.emplace(row, row->Data()).first;
                order.push_back(row);
            }
            const int idx = GetCellIndex(doc, t);
            if (idx >= 0 && idx < CellCountOf(it->second)) {
                const int32_t edge = it->second.Cells[idx].RightEdge;
                it->second.Cells[idx] = *c.Record;
                it->second.Cells[idx].RightEdge = edge;
            }
        }
        ClearCell(doc, t);
        PasteRangeAt(job, CellTextRange(paste, c.First), At(t, 0));
    }
    std::vector<std::pair<TTableRow*, TableRowData>> changes;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        changes.emplace_back(*it, changed[*it]);
    ApplyRows(doc, changes, targets.front());
}

// Tab-separated fields of every content paragraph become pieces of their own.
std::vector<TDocRange> SplitAtTabs(TDoc& paste, const std::vector<TDocRange>& pars)
{
    for (const TDocRange& r : pars) {
        bool tab = false;
        for (int32_t o = r.Start.Offset; o < r.End.Offset && !tab; ++o)
            tab = paste.Par(r.Start.Par)->CharAt(o) == chTab;
        if (!tab)
            return pars;
    }
    std::vector<TDocRange> out;
    for (const TDocRange& r : pars) {
        TPar* par = paste.Par(r.Start.Par);
        int32_t from = r.Start.Offset;
        for (int32_t o = r.Start.Offset; o <= r.End.Offset; ++o)
            if (o == r.End.Offset || par->CharAt(o) == chTab) {
                TDocRange piece{};
                piece.Start = At(r.Start.Par, from);
                piece.End = At(r.Start.Par, o);
                out.push_back(piece);
                from = o + 1;
            }
    }
    return out;
}

// 3391: content paragraphs dealt out over several whole cells.
void PasteParagraphsIntoCells(TPasteJob& job)
{
    TDoc& doc = job.Target;
    if (!job.Before || job.Before->Count() == 0)
        return;
    const uint16_t clipState = ClipInsertionState;
    ClipInsertionState = uint16_t(ClipInsertionState & ~0x80);
    struct TRestore {
        uint16_t Value;
        ~TRestore() { ClipInsertionState = Value; }
    } restore{clipState};
    editops::TLease rows = editops::Lease(SplitFragmentByRows(doc, *job.Before));
    if (!rows || rows->Count() == 0)
        return;
    job.Build(rows->GetRange(0).Start.Par, false);
    if (job.Result.Failed)
        return;
    const std::vector<TDocRange> pieces = SplitAtTabs(*job.PasteDoc, ContentParagraphs(*job.PasteDoc));
    if (pieces.empty())
        return;
    SplitFragmentByCells(doc, *rows);
    std::vector<int32_t> targets;
    for (int32_t t : TouchedCells(doc, *rows))
        if (!IsMergedCellContinuation(doc, t))
            targets.push_back(t);
    TFlagScope flags(doc, {dfTableNormalizeSuspended, dfTableStructureEdit});
    for (size_t i = targets.size(); i-- > 0;) {
        ClearCell(doc, targets[i]);
        PasteRangeAt(job, pieces[i % pieces.size()], At(targets[i], 0));
    }
}

// 3392: every selected range (per cell inside a table) is replaced by the content.
void PasteIntoEachRange(TPasteJob& job)
{
    TDoc& doc = job.Target;
    if (!job.Before)
        return;
    std::vector<TDocRange> ranges;
    for (int i = 0; i < job.Before->Count(); ++i)
        ranges.push_back(job.Before->GetRange(i));
    std::sort(ranges.begin(), ranges.end(),
              [](const TDocRange& a, const TDocRange& b) { return CompareDocPos(a.Start, b.Start) < 0; });
    TFlagScope flags(doc, {dfTableNormalizeSuspended, dfTableStructureEdit});
    for (size_t i = ranges.size(); i-- > 0;) {
        const TDocRange r = ranges[i];
        if (!SameTable(doc, r.Start.Par, r.End.Par)) {
            job.Build(r.Start.Par, true);
            if (job.Result.Failed)
                return;
            Select(doc, r);
            job.Insert(pcPaste);
            continue;
        }
        editops::TLease one = editops::Lease(NewCompoundFragmentFromRange(r));
        editops::TLease byRows = editops::Lease(SplitFragmentByRows(doc, *one));
        if (!byRows)
            continue;
        std::vector<TDocRange> pieces;
        for (int k = 0; k < byRows->Count(); ++k) {
            const TDocRange piece = byRows->GetRange(k);
            if (InSameCell(doc, piece.Start.Par, piece.End.Par)) {
                pieces.push_back(piece);
                continue;
            }
            editops::TLease cells = editops::Lease(NewCompoundFragmentFromRange(piece));
            SplitFragmentByCells(doc, *cells);
            for (int c = 0; c < cells->Count(); ++c)
                pieces.push_back(cells->GetRange(c));
        }
        for (size_t k = pieces.size(); k-- > 0;) {
            TDocRange piece = pieces[k];
            if (!ParInTable(doc, piece.Start.Par) || IsRowEndMark(doc, piece.Start.Par) ||
                IsMergedCellContinuation(doc, piece.Start.Par))
                continue;
            // The cell mark stays the cell's: the piece ends before it.
            TDocRange cell;
            GetCellRange(doc, piece.Start.Par, cell);
            if (CompareDocPos(piece.End, At(cell.End.Par, ContentEnd(doc, cell.End.Par))) > 0)
                piece.End = At(cell.End.Par, ContentEnd(doc, cell.End.Par));
            job.Build(piece.Start.Par, false);
            if (job.Result.Failed)
                return;
            MarkContentInTable(job);
            Select(doc, piece);
            job.Insert(pcPaste);
        }
    }
}

// One line of the target for a block paste: its paragraph and character span.
struct TBlockLine {
    int32_t Par;
    int32_t First;
    int32_t Count;
    TLine* Line; // nullptr: the paragraph has no layout, its whole text counts as one line
};

std::vector<TBlockLine> LinesOf(TDoc& doc, int32_t par)
{
    std::vector<TBlockLine> out;
    TPar* p = doc.Par(par);
    if (!p->Lines || p->Lines->Count() == 0)
        EnsureParagraphLaidOut(doc, par);
    if (p->Lines && p->Lines->Count() > 0) {
        for (int i = 0; i < p->Lines->Count(); ++i) {
            TLine* line = p->Lines->Obj<TLine>(i);
            out.push_back({par, line->First, line->Count, line});
        }
        return out;
    }
    out.push_back({par, 0, doc.GetParLength(par), nullptr});
    return out;
}

// The offset nearest x in the line; without layout x counts characters.
int32_t OffsetAtX(TDoc& doc, const TBlockLine& l, int32_t x)
{
    const int32_t end = std::min(l.First + l.Count, ContentEnd(doc, l.Par));
    if (l.Line)
        return std::clamp(l.First + CharIndexAtX(*l.Line, x), l.First, std::max(end, l.First));
    return std::clamp(l.First + x, l.First, std::max(end, l.First));
}

// 3399: lines of a block selection go below one another from the caret's column.
void PasteBlock(TPasteJob& job)
{
    TDoc& doc = job.Target;
    TDocPos pos = CaretOf(doc);
    if (HasSelection(doc)) {
        pos = SelectionRanges(doc).GetRange(0).Start;
        Select(doc, TDocRange{pos, pos});
    }
    const std::vector<TDocRange> pieces = ContentParagraphs(*job.PasteDoc);
    if (pieces.empty())
        return;
    // The caret's x inside its line.
    int32_t x = 0;
    size_t lineIndex = 0;
    std::vector<TBlockLine> lines = LinesOf(doc, pos.Par);
    for (size_t i = 0; i < lines.size(); ++i)
        if (pos.Offset >= lines[i].First && (pos.Offset < lines[i].First + lines[i].Count || i + 1 == lines.size())) {
            lineIndex = i;
            break;
        }
    {
        const TBlockLine& l = lines[lineIndex];
        x = l.Line ? GetCharX(*l.Line, pos.Offset - l.First) : pos.Offset - l.First;
    }
    // The last paragraph lines may come from: the story's, or the caret's cell's.
    int32_t lastPar = doc.StoryLastParagraph(doc.StoryOfParagraph(pos.Par));
    if (ParInTable(doc, pos.Par) && !IsRowEndMark(doc, pos.Par)) {
        TDocRange cell;
        GetCellRange(doc, pos.Par, cell);
        lastPar = cell.End.Par;
    }
    std::vector<TDocPos> targets{pos};
    int32_t par = pos.Par, lastUsable = pos.Par;
    while (targets.size() < pieces.size()) {
        if (++lineIndex >= lines.size()) {
            ++par;
            while (par <= lastPar && (IsRowEndMark(doc, par) || IsMergedCellContinuation(doc, par)))
                ++par;
            if (par > lastPar)
                break;
            lines = LinesOf(doc, par);
            lineIndex = 0;
        }
        lastUsable = par;
        targets.push_back(At(par, OffsetAtX(doc, lines[lineIndex], x)));
    }
    // Lines ran out: empty paragraphs after the last usable one take the rest.
    const size_t missing = pieces.size() - targets.size();
    if (missing > 0) {
        const std::u16string breaks(missing, u'\r');
        InsertPlainText(doc, breaks, At(lastUsable, ContentEnd(doc, lastUsable)), 0);
        for (size_t k = 1; k <= missing; ++k)
            targets.push_back(At(lastUsable + int32_t(k), 0));
    }
    for (size_t i = pieces.size(); i-- > 0;)
        if (!IsDocRangeEmpty(pieces[i]))
            PasteRangeAt(job, pieces[i], targets[i]);
    SetPostActionCaret(doc, pos);
}

} // namespace

int32_t CellIndexAtX(const TableRowData& row, int32_t x)
{
    const int count = CellCountOf(row);
    for (int c = 0; c < count; ++c)
        if (row.Cells[c].RightEdge > x)
            return c;
    return count;
}

void AppendEmptyTableRows(TDoc& doc, int32_t tablePar, int32_t n)
{
    const std::vector<TRowSpan> rows = TableRowSpans(doc, tablePar);
    if (rows.empty() || n <= 0)
        return;
    const TRowSpan& last = rows.back();
    const std::vector<int32_t> starts = CellStarts(doc, last);
    TMemory stream;
    for (int32_t i = 0; i < n; ++i) {
        AppendEmptyRow(doc, stream, last, starts, NewRowLike(*last.Row));
    }
    const int32_t at = last.End + 1;
    InsertText(doc, stream, At(at, 0), 0, doc.StoryOfParagraph(last.End), n * (int32_t(starts.size()) + 1));
}

int32_t ChoosePasteMode(TDoc& doc, const TPasteJob& job)
{
    int32_t mode = job.Data.PasteCommand;
    if (job.PasteDoc->Shapes->Count() > 0 && IsEmptyPasteContent(*job.PasteDoc))
        return pcPaste;
    const int32_t caretPar = CaretOf(doc).Par;
    if (job.Data.Source == psClipboard && doc.StoryOfParagraph(caretPar) != stHeaders && !doc.IsDaridoZoda &&
        (job.NativeFlags() & NativeBlock))
        return pcBlock;
    const bool inTable = CellFormatInTable(doc, caretPar);
    const bool selected = HasSelection(doc);
    const bool keep = (job.Data.Flags & pfKeepSelection) != 0;
    const uint8_t kind = job.CopiedTableKind();
    if (mode == pcPaste && !job.PlainText && inTable && (!selected || keep)) {
        switch (kind) {
        case tskNone: return pcCells;
        case tskBlock: {
            const std::vector<TRowSpan> rows = TableRowSpans(doc, caretPar);
            return RowOfPar(rows, caretPar) == 0 ? pcNewColumns : pcCells;
        }
        case tskRows:
        case tskTable: return IsRowEndMark(doc, caretPar) ? pcCells : pcNewRows;
        default: return job.Result.IsWholeTable ? pcNewRows : pcCellContents;
        }
    }
    if (!selected || keep)
        return mode;
    const TCompoundFragment& sel = SelectionRanges(doc);
    const TDocRange firstRange = sel.GetRange(0), lastRange = sel.GetRange(sel.Count() - 1);
    const bool oneTable = inTable && SameTable(doc, firstRange.Start.Par, lastRange.End.Par);
    if (!oneTable)
        return sel.Count() >= 2 ? pcSeveralRanges : mode;
    if (job.Result.IsWholeTable) {
        const uint8_t targetKind = GetTableSelectionKind(doc);
        const bool rowsOnRows = (kind == tskRows || kind == tskTable) &&
                                (targetKind == tskRows || targetKind == tskTable) && sel.Count() == 1;
        if (rowsOnRows) {
            const TDocPos end = firstRange.End;
            const bool atRowEnd = IsRowEndMark(doc, end.Par) ||
                                  (end.Offset == 0 && end.Par > 0 && IsRowEndMark(doc, end.Par - 1));
            if (atRowEnd)
                return pcPaste;
        }
        return pcWholeTable;
    }
    const bool wholeCells = IsWholeCellsFragment(doc, sel);
    return wholeCells && !InSameCell(doc, firstRange.Start.Par, lastRange.End.Par) ? pcCellSelection
                                                                                   : pcSeveralRanges;
}

void RunPasteMode(TPasteJob& job, int32_t mode)
{
    TDoc& doc = job.Target;
    const bool caretInTable = ParInTable(doc, CaretOf(doc).Par);
    switch (mode) {
    case pcNewRows:
    case pcNewColumns:
    case pcCells:
        // Content that is no table goes into the caret's cell; outside tables it is inserted.
        if (!caretInTable)
            job.Insert(pcPaste);
        else if (!PasteDocHasTable(job))
            PasteAsCellContents(job);
        else if (mode == pcNewRows)
            PasteAsNewRows(job);
        else if (mode == pcNewColumns)
            PasteAsNewColumns(job);
        else
            PasteCells(job);
        break;
    case pcCellContents:
        if (caretInTable)
            PasteAsCellContents(job);
        else
            job.Insert(pcPaste);
        break;
    case pcWholeTable:
        if (PasteDocHasTable(job))
            PasteTableIntoCells(job);
        else
            PasteIntoEachRange(job);
        break;
    case pcCellSelection: PasteParagraphsIntoCells(job); break;
    case pcSeveralRanges: PasteIntoEachRange(job); break;
    case pcBlock: PasteBlock(job); break;
    default: job.Insert(mode); break;
    }
}

TDocPos PasteRangeAt(TPasteJob& job, TDocRange range, TDocPos pos)
{
    TDoc& doc = job.Target;
    TDoc& paste = *job.PasteDoc;
    // Marks stay behind: a range never takes a cell or row end.
    if (IsRowEndMark(paste, range.End.Par) && range.End.Par > range.Start.Par)
        range.End = At(range.End.Par - 1, ContentEnd(paste, range.End.Par - 1));
    range.End.Offset = std::min(range.End.Offset, ContentEnd(paste, range.End.Par));
    if (IsRowEndMark(doc, pos.Par) && pos.Par > 0)
        pos = At(pos.Par - 1, ContentEnd(doc, pos.Par - 1));
    if (CompareDocPos(range.Start, range.End) >= 0)
        return pos;
    const bool inTable = CellFormatInTable(doc, pos.Par);
    if (job.PlainText) {
        TMemory text;
        if (SaveRangeAsText(paste, range, text) && text.Length() > 0)
            InsertPlainText(doc, TPlainText(text), pos, 0);
        return pos;
    }
    TMemory rtf;
    if (!SaveRangeAsRtf(paste, range, rtf))
        return pos;
    TDoc* piece = NewDocWithoutForm();
    piece->InitNewDocument();
    DocPropsOf(*piece).PasteTarget = uint8_t(ptNoTables | (inTable ? ptTableCell : 0));
    struct TFree {
        TDoc* Doc;
        ~TFree()
        {
            delete Doc;
        }
    } owner{piece};
    TDocOpeningOptions o;
    InitOpeningOptions(o, rtf.Data(), rtf.Length());
    o.Format = dfmtRtf;
    DocFileState(piece).SuppressOpenError = true;
    if (!piece->Open(o))
        return pos;
    const int32_t last = piece->StoryLastParagraph(stMain);
    for (int32_t p = 0; p <= last; ++p)
        SetParAttr(piece->Par(p)->Format, ppInTable, inTable ? 1 : 0);
    // Every paragraph but the last is taken whole; the last goes without its mark.
    const int32_t whole = last;
    TMemory stream;
    if (!InsertDocument(doc, *piece, whole, stream))
        return pos;
    const TCharFormat atStart = CharFormatAt(doc, pos.Par, pos.Offset);
    const TParFormat parAtStart = doc.Par(pos.Par)->Format;
    const TDocPos end = InsertText(doc, stream, pos, 0, doc.StoryOfParagraph(pos.Par), whole);
    AdaptPastedFormatting(doc, job, pos, parAtStart, atStart, &end);
    return end;
}

// Making tables: inserting a new table, turning paragraphs into a table and
// rows back into text, cutting a table in two and lining a table up with
// the rows above it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/TabStops.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/OpsCommon.h"
#include "editing/Paragraphs.h"
#include "editing/TableOps.h"
#include "editing/TableShared.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/Utils.h"
#include "platform/WinBase.h"

using namespace tableops;


namespace {

// New rows copy the template's first row, its last row, and a middle row for the rest.
int TemplateIndex(int i, int n, int t)
{
    // An empty template gives -1, which callers read as "use the defaults". Otherwise the result
    // is a valid index below t.
    if (t <= 0)
        return -1;
    // The first-row test comes before the last-row test, so a table with a single row takes the
    // template's first row, not its last.
    if (i == 0)
        return 0;
    if (i == n - 1)
        return t - 1;
    // With n = 6 and t = 4 the rows map to 0, 1, 2, 2, 2, 3: the last middle row repeats. With t =
    // 1 or 2 there is no middle row, and max() falls back to row 0 where t - 2 gives -1 or 0.
    return std::max(0, std::min(i, t - 2));
}

// A new table's row made from nothing: the full width, standard paddings,
// thin single borders around every cell, edges left to layout.
TableRowData NewTableRowData(int c)
{
    TableRowData d;
    // Zeroing comes first, so the fields not set below, such as Left and Height, start at 0.
    std::memset(&d, 0, sizeof d);
    d.PreferredWidth = 5000;
    d.PaddingLeft = 108;
    d.PaddingRight = 108;
    d.Shading = ColorAuto;
    d.CellCount = std::clamp(c, 1, MaxTableCells);
    // The loop runs over the whole cell array, not just the first c entries, so cells past
    // CellCount also hold defaults if the count is raised later.
    for (TTableCell& cell : d.Cells) {
        InitTableCell(cell);
        for (TBorder& b : cell.Borders) {
            std::memset(&b, 0, sizeof b);
            b.Width = 10;
            b.Style = 1;
            b.Color = ColorAuto;
        }
    }
    return d;
}

// The row block of new row i of n with c cells: the defaults changed by the template.
TableRowData TemplateRowData(const TList& tmpl, int i, int n, int c, int* cellIndex)
{
    TableRowData d = NewTableRowData(c);
    const int t = tmpl.Count();
    const int ti = TemplateIndex(i, n, t);
    // With an empty template cellIndex is left untouched, so a caller that reads it has to fill it
    // with -1 beforehand, as InsertTable does.
    if (ti < 0)
        return d;
    // Alignment, left edge and preferred width come from the template's first row whatever i is,
    // so the new rows agree on them. Height, paddings and the row flags follow the template row
    // chosen for i.
    const auto* first = static_cast<const TableRowData*>(tmpl.Get(0));
    const auto* row = static_cast<const TableRowData*>(tmpl.Get(ti));
    d.Alignment = first->Alignment;
    d.Left = first->Left;
    d.PreferredWidth = first->PreferredWidth;
    d.KeepTogether = row->KeepTogether;
    d.HeaderRow = row->HeaderRow;
    d.Height = row->Height;
    d.PaddingLeft = row->PaddingLeft;
    d.PaddingTop = row->PaddingTop;
    d.PaddingRight = row->PaddingRight;
    d.PaddingBottom = row->PaddingBottom;
    const int k = CellCountOf(*row);
    for (int j = 0; j < c && k > 0; ++j) {
        // Columns are matched by the same rule as rows: first to first, last to last, and a middle
        // cell for the others. Only the look is copied, through CopyCellLook.
        const int tj = TemplateIndex(j, c, k);
        const TTableCell& from = row->Cells[tj];
        CopyCellLook(from, d.Cells[j]);
        if (cellIndex)
            cellIndex[j] = tj;
    }
    return d;
}

// Holds the loaded template for as long as new rows are built from it. The row blocks in Rows
// belong to this object and are freed with it, so pointers taken from Rows must not outlive it.
// Formats is passed to the loader only when the caller wants the cells' text and paragraph formats
// too.
struct TTemplate {
    TList Rows;
    TMemory Formats;
    TTemplate(bool withFormats) { LoadTableTemplate(withFormats ? &Formats : nullptr, Rows); }
    ~TTemplate() { Rows.FreeMemItems(); }
};

} // namespace

// ---- insert table -----------------------------------------------------------------------------

void InsertTable(TDoc& doc, int32_t rows, int32_t cols, bool allowAfterTable, const TList* rowList)
{
    if (rows < 1 || cols < 1)
        return;
    cols = std::min<int32_t>(cols, MaxTableCells);
    TDocPos p;
    if (HasSelection(doc)) {
        const TDocRange& a = SelectionRanges(doc).Active();
        // The active range can run backwards, so the later of its two ends is taken and the table
        // goes behind the selection.
        p = CompareDocPos(a.Start, a.End) > 0 ? a.Start : a.End;
        // An offset past the paragraph mark really means the next paragraph's start. Without this
        // step the split below would be asked for behind the mark.
        if (p.Offset >= doc.GetParLength(p.Par) && p.Par + 1 < doc.ParCount())
            p = At(p.Par + 1, 0);
    } else {
        p = CaretOf(doc);
    }
    const int story = doc.StoryOfParagraph(CaretOf(doc).Par);
    const int32_t storyLast = doc.StoryLastParagraph(story);
    // The story is the caret's. A position that ran past its last paragraph is pulled back to just
    // before that paragraph's mark, so the table stays in the same story.
    if (p.Par > storyLast)
        p = At(storyLast, std::max(doc.GetParLength(storyLast) - 1, 0));
    // A table placed directly under another would join it. Unless the caller allows that,
    // splitting at offset 0 leaves an empty paragraph between the two.
    const bool gluedToTable = !allowAfterTable && p.Par > doc.StoryFirstParagraph(story) && ParInTable(doc, p.Par - 1);
    if (p.Offset > 0 || gluedToTable) {
        SplitParagraphAt(doc, p);
        p = At(p.Par + 1, 0);
    }
    // Read only after the split, when p is the paragraph the table goes in front of; its formats
    // are the base for the new cells.
    const TCharFormat cf = CharFormatAt(doc, p.Par, p.Offset);
    const TParFormat pf = TableCellFormat(doc.Par(p.Par)->Format);

    std::unique_ptr<TTemplate> tmpl;
    if (!rowList)
        tmpl = std::make_unique<TTemplate>(true);
    TMemory stream;
    int32_t paragraphs = 0;
    int cellTemplate[MaxTableCells];
    for (int i = 0; i < rows; ++i) {
        auto* row = new TTableRow;
        // Reset for each row, because rows taken from rowList or from an empty template do not
        // write these indices, and -1 keeps the format copy below from running.
        std::fill(std::begin(cellTemplate), std::end(cellTemplate), -1);
        // A row from rowList brings its own cell count, so cols matters only for rows beyond the
        // end of the list. The count is clamped because it drives the cell loop and indexes fixed
        // arrays.
        if (rowList && i < rowList->Count()) {
            row->Data() = *static_cast<const TableRowData*>(rowList->Get(i));
            row->CellCount = std::clamp<int32_t>(row->CellCount, 1, MaxTableCells);
        } else {
            row->Data() = tmpl ? TemplateRowData(tmpl->Rows, i, rows, cols, cellTemplate)
                               : NewTableRowData(cols);
        }
        const TableRowData* tmplRow =
            tmpl && tmpl->Rows.Count() > 0
                ? static_cast<const TableRowData*>(tmpl->Rows.Get(TemplateIndex(i, rows, tmpl->Rows.Count())))
                : nullptr;
        for (int j = 0; j < CellCountOf(*row); ++j) {
            TCharFormat cellCf = cf;
            TParFormat cellPf = pf;
            if (tmplRow && cellTemplate[j] >= 0) {
                const TTableCell& tc = tmplRow->Cells[cellTemplate[j]];
                // The template overrides character attributes 2 to 21 except the character style,
                // which stays that of the text at the insertion point.
                if (const TCharFormat* tcf = TemplateCharFormat(tmpl->Formats, tc))
                    for (int k = 2; k <= 21; ++k)
                        if (k != cpCharStyle)
                            cellCf[k] = (*tcf)[k];
                // Only the listed paragraph attributes are taken from the template; the others
                // keep the values of the paragraph at the insertion point.
                if (const TParFormat* tpf = TemplateParFormat(tmpl->Formats, tc))
                    for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 17, 20, 21, 22, 23})
                        CopyParAttr(cellPf, k, *tpf);
                // Set after the template's attributes are copied, so the cell is marked as in a
                // table whatever the copy brought.
                SetParAttr(cellPf, ppInTable, 1);
            }
            AppendEmptyCell(stream, cellCf, cellPf);
            ++paragraphs;
        }
        AppendRowEnd(stream, row, TableParFormat);
        // The row end is a paragraph of its own and has to be counted with the cells: 2 rows of 3
        // cells make 8 paragraphs. InsertText is given this total.
        ++paragraphs;
        row->Refit = 1;
    }
    InsertText(doc, stream, p, 0, doc.StoryOfParagraph(p.Par), paragraphs);
    SetPostActionCaret(doc, p);
    ResetPostActionSelection(doc);
}

// ---- text to table ------------------------------------------------------------------------------

namespace {

// The range from 0x2013 to 0x2015 covers the en dash, em dash and horizontal bar; U+2012 does not
// match.
bool IsDashClass(char16_t c)
{
    return c == 12 || c == 15 || c == 0x2D || c == 0x2010 || c == 0x2011 || (c >= 0x2013 && c <= 0x2015);
}

// A hyphen as separator stands for the whole dash class, so "a-b" and a text with an en dash split
// alike. Other separators must match exactly.
bool IsSeparator(char16_t c, int32_t sep)
{
    if (sep == u'-')
        return IsDashClass(c);
    return c == char16_t(sep);
}

// The text of a paragraph without its end mark (codes other than characters read as U+0000).
std::u16string TextOf(TDoc& doc, int32_t par)
{
    return editops::ParText(doc, par);
}

} // namespace

// Works in place, row by row: existing paragraphs become cells by changing their marks, then
// missing cells and the row end are inserted behind them. With sep 2 each paragraph is one cell;
// otherwise each paragraph is one row, split at the separator. Any other value below 32 means a
// tab. Paragraphs left over after the given number of rows stay as text below the table.
void ConvertTextToTable(TDoc& doc, int32_t cols, int32_t rows, int32_t sep)
{
    cols = std::clamp<int32_t>(cols, 1, MaxTableCells);
    if (rows < 1)
        return;
    if (sep < 32 && sep != 2)
        sep = 9;
    TFlagScope flags(doc, {dfKeepTypingLanguage});
    TDocPos s, e;
    if (HasSelection(doc)) {
        TCompoundFragment& sel = SelectionRanges(doc);
        s = sel.GetRange(0).Start;
        e = sel.Active().End;
        if (CompareDocPos(sel.Active().Start, e) > 0)
            e = sel.Active().Start;
        if (CompareDocPos(s, e) > 0)
            std::swap(s, e);
    } else {
        s = e = CaretOf(doc);
    }
    // A selection ending at a paragraph's start ends with the paragraph before.
    if (e.Offset == 0 && e.Par > s.Par)
        e = At(e.Par - 1, doc.GetParLength(e.Par - 1));
    const int story = doc.StoryOfParagraph(s.Par);
    if (s.Offset > 0) {
        SplitParagraphAt(doc, s);
        // The split moves the end as well. With s at offset 5 and e at offset 12 of paragraph 3, e
        // becomes offset 7 of paragraph 4; an end in a later paragraph just moves down by one.
        if (e.Par == s.Par)
            e = At(e.Par + 1, std::max(e.Offset - s.Offset, 0));
        else
            e.Par += 1;
        s = At(s.Par + 1, 0);
    }
    // Text behind the selection's end is split off so that it stays outside the table. An end
    // directly before the mark has nothing behind it and needs no split.
    if (e.Offset < doc.GetParLength(e.Par) - 1)
        SplitParagraphAt(doc, e);
    // Keeps a paragraph below the table when the text reaches the story's end. The row ends are
    // inserted at the start of the paragraph after the row, so one has to exist.
    if (e.Par >= doc.StoryLastParagraph(story))
        SplitParagraphAt(doc, At(e.Par, std::max(doc.GetParLength(e.Par) - 1, 0)));
    int32_t first = s.Par, last = e.Par;

    // Breaks that a cell cannot hold become line breaks; across a section
    // break the table keeps one look, that of the section the break ends.
    for (int32_t p = last; p >= first; --p) {
        const std::u16string text = TextOf(doc, p);
        for (size_t o = text.size(); o-- > 0;)
            if (text[o] == char16_t(scColumnBreak) || text[o] == char16_t(scPageBreak))
                ReplaceSpecialChar(doc, p, int32_t(o), scLineBreak);
        if (doc.Par(p)->GetEndingSection() && p + 1 < doc.ParCount()) {
            TSection* ended = SectionOfParagraph(doc, p);
            TSection* next = SectionOfParagraph(doc, p + 1);
            if (ended && next && ended != next)
                ExecuteRecord(&doc, new TAssignSectOperation(&doc, next, ended));
        }
    }

    // The rows copy a table just above or below; otherwise the template.
    const TTableRow* adjacent = nullptr;
    // The row above wins over the row below. The pointer is read again for each new row, after the
    // document has been edited, so that row's data must stay alive through the loop.
    if (first > doc.StoryFirstParagraph(story) && ParInTable(doc, first - 1))
        adjacent = GetRowData(doc, first - 1);
    else if (ParInTable(doc, last + 1))
        adjacent = GetRowData(doc, last + 1);
    std::unique_ptr<TTemplate> tmpl;
    // Loaded without formats, since the converted text keeps its own.
    if (!adjacent)
        tmpl = std::make_unique<TTemplate>(false);

    int32_t start = first;
    int32_t lastRowEnd = first;
    // start is the first paragraph not yet converted. last moves down with each paragraph inserted
    // above it, so it keeps marking the end of the original text.
    for (int r = 0; r < rows && start <= last; ++r) {
        int32_t rowLast;
        int missing;
        if (sep == 2) {
            // With 7 paragraphs and 3 columns the rows take 3, 3 and 1 paragraphs, and the last
            // row lacks 2 cells.
            rowLast = std::min(last, start + cols - 1);
            for (int32_t p = start; p <= rowLast; ++p)
                ReplaceSpecialChar(doc, p, doc.GetParLength(p) - 1, 4);
            missing = cols - (rowLast - start + 1);
        } else {
            const std::u16string text = TextOf(doc, start);
            int found = 0;
            // Only the number of separators is needed here, capped at cols - 1; the splitting
            // below starts from the front. With 3 columns "a;b;c;d" gives a, b and "c;d": surplus
            // separators stay in the last cell.
            for (size_t i = text.size(); i-- > 0 && found < cols - 1;)
                if (IsSeparator(text[i], sep))
                    ++found;
            int32_t q = start;
            for (int k = 0; k < found; ++k) {
                const std::u16string t = TextOf(doc, q);
                size_t at = 0;
                while (at < t.size() && !IsSeparator(t[at], sep))
                    ++at;
                if (at >= t.size())
                    break;
                // The separator becomes a paragraph mark, which puts the rest of the text in
                // paragraph q + 1. The mark of q is then changed to code 4, and the search goes on
                // in the new paragraph.
                ReplaceRangeWithText(doc, At(q, int32_t(at)), At(q, int32_t(at) + 1), 0, u"\r");
                ReplaceSpecialChar(doc, q, doc.GetParLength(q) - 1, 4);
                ++q;
                ++last;
            }
            // Surplus tabs at the start of the last cell are dropped: "a", two tabs, "b" in 2
            // columns gives a and b, not a cell that begins with a tab.
            if (sep == 9) {
                const std::u16string t = TextOf(doc, q);
                int32_t tabs = 0;
                while (tabs < int32_t(t.size()) && t[size_t(tabs)] == u'\t')
                    ++tabs;
                if (tabs > 0)
                    DeleteFragments(doc, nullptr, At(q, 0), dlEndAsGiven, At(q, tabs));
            }
            ReplaceSpecialChar(doc, q, doc.GetParLength(q) - 1, 4);
            rowLast = q;
            missing = cols - 1 - found;
        }

        auto* row = new TTableRow;
        if (adjacent) {
            TableRowData d = adjacent->Data();
            const int k = std::max(CellCountOf(d), 1);
            if (k != cols) {
                // When the column count differs, the neighbour's total width is shared out evenly.
                // Left 100 and last edge 9100 with 3 columns give edges 3100, 6100 and 9100, so
                // the outer edges still line up. Width and the unset test are read before the
                // edges are overwritten, and the product is 64-bit to avoid overflow.
                const int32_t width = d.Cells[k - 1].RightEdge - d.Left;
                const bool unset = d.Cells[k - 1].RightEdge == EdgeUnset;
                for (int j = k; j < cols; ++j)
                    d.Cells[j] = d.Cells[k - 1];
                d.CellCount = cols;
                for (int j = 0; j < cols; ++j)
                    d.Cells[j].RightEdge =
                        unset ? EdgeUnset : d.Left + int32_t(int64_t(width) * (j + 1) / cols);
            }
            // A copy from a neighbour never starts inside a merge.
            for (int j = 0; j < cols; ++j)
                d.Cells[j].MergeStart = d.Cells[j].Merged = 0;
            row->Data() = d;
        } else {
            row->Data() = TemplateRowData(tmpl->Rows, r, rows, cols, nullptr);
        }
        row->Refit = 1;
        // Cells added to fill up a short row take their formats from the row's last existing cell.
        const TCharFormat cf = CharFormatAt(doc, rowLast, std::max(doc.GetParLength(rowLast) - 1, 0));
        const TParFormat pf = TableCellFormat(doc.Par(rowLast)->Format);
        TMemory stream;
        for (int m = 0; m < missing; ++m)
            AppendEmptyCell(stream, cf, pf);
        AppendRowEnd(stream, row, TableParFormat);
        InsertText(doc, stream, At(rowLast + 1, 0), 0, story, missing + 1);

        // Built on the undefined format so the existing paragraphs are not given another
        // paragraph's attributes. It is applied only now, when the row end that closes these cells
        // is in place.
        const TParFormat inTable = TableCellFormat(UndefinedParFormat);
        TDocRange existing;
        SetDocRange(start, 0, rowLast, doc.GetParLength(rowLast), existing);
        FormatParagraphs(doc, nullptr, &existing, inTable);

        // Example with 3 columns: "a,b" at paragraph 10 fills 10 and 11, the added cell is 12 and
        // the row end 13, so the next row starts at 14.
        lastRowEnd = rowLast + missing + 1;
        last += missing + 1;
        start = lastRowEnd + 1;
    }
    for (int32_t p = first; p <= lastRowEnd; ++p)
        CheckDropCaps(doc, p);
    SetPostActionCaret(doc, At(first, 0));
    SetPostActionSelection(doc, At(first, 0), At(lastRowEnd, 1));
}

// ---- table to text ------------------------------------------------------------------------------

void ConvertTableToText(TDoc& doc, int32_t separator)
{
    const TDocPos at = GetSelStartOrCaret(doc);
    if (!ParInTable(doc, at.Par))
        return;
    int32_t sep = separator;
    if (sep < 32 && sep != 2)
        sep = 9;
    editops::TLease source = editops::Lease(nullptr);
    // Only a selection of whole rows limits the conversion; with any other selection, or just a
    // caret, the whole table is converted. The selection is cloned so the work does not depend on
    // the live one.
    if (HasSelection(doc) && GetTableSelectionKind(doc) == tskRows) {
        source = editops::Lease(CloneCompoundFragment(SelectionRanges(doc)));
    } else {
        TDocRange table;
        GetTableRange(doc, at.Par, table);
        source = editops::Lease(NewCompoundFragmentFromRange(table));
    }
    editops::TLease rows = editops::Lease(SplitFragmentByRows(doc, *source));
    std::vector<TDocRange> ranges;
    // The selection may reach beyond tables, so pieces that start outside one are left out.
    for (int i = 0; i < rows->Count(); ++i)
        if (ParInTable(doc, rows->GetRange(i).Start.Par))
            ranges.push_back(rows->GetRange(i));
    std::vector<TDocRange> converted(ranges.size());
    // Rows are converted from the last to the first, so the paragraph numbers in the ranges still
    // to come stay valid.
    for (size_t k = ranges.size(); k-- > 0;) {
        int32_t lastPar;
        {
        // Both flags hold only for the inner block. It must close before NormalizeTable below is
        // called, which is why lastPar is declared outside it.
        TFlagScope suspended(doc, {dfTableNormalizeSuspended, dfTableStructureEdit});
        const TRowSpan row = RowSpanOf(doc, ranges[k].Start.Par);
        std::vector<int32_t> cellEnds;
        // The end paragraph of each cell is noted before anything changes, because cells are found
        // through the table structure that the next steps take apart. A cell may span several
        // paragraphs.
        for (int32_t p = ranges[k].Start.Par; p < row.End;) {
            TDocRange c;
            GetCellRange(doc, p, c);
            cellEnds.push_back(c.End.Par);
            p = c.End.Par + 1;
        }
        const int32_t first = ranges[k].Start.Par;
        TParFormat out = UndefinedParFormat;
        SetParAttr(out, ppInTable, 0);
        if (sep == 9 && row.Row) {
            TTabTable tabs;
            // Tab stops at the cells' right edges let the text after each tab start where its
            // column did. Edges that are unset or not positive give no stop.
            for (int c = 0; c < CellCountOf(*row.Row); ++c)
                if (row.Row->Cells[c].RightEdge != EdgeUnset && row.Row->Cells[c].RightEdge > 0)
                    AddTabStop(tabs, row.Row->Cells[c].RightEdge, tkLeft, tlNone);
            SetParAttr(out, ppTabs, TabManager().FindOrAdd(tabs));
        }
        {
            TFlagScope formatting(doc, {dfTableToTextFormatting});
            TDocRange whole;
            SetDocRange(first, 0, row.End, 1, whole);
            FormatParagraphs(doc, nullptr, &whole, out);
        }
        // The row end paragraph goes after the formatting, whose range still includes it, and
        // before the cell marks are replaced.
        DeleteParagraphs(doc, row.End, row.End);
        const int n = int(cellEnds.size());
        // Replacing a cell's mark with a separator joins it to the next paragraph and renumbers
        // those below. Going from the last cell to the first keeps the remaining entries of
        // cellEnds valid. The last cell gets a paragraph mark, which ends the line of text.
        for (int c = n - 1; c >= 0; --c) {
            const int32_t p = cellEnds[size_t(c)];
            const int32_t mark = doc.GetParLength(p) - 1;
            if (sep == 2 || c == n - 1) {
                ReplaceSpecialChar(doc, p, mark, scParMark);
            } else {
                const char16_t ch = char16_t(sep);
                ReplaceRangeWithText(doc, At(p, mark), At(p, mark + 1), 0, std::u16string_view(&ch, 1));
            }
        }
        // For three one-paragraph cells at 10 to 12 with the row end at 13, a separator leaves
        // paragraph 10 alone, so 3 paragraphs are gone; with sep 2 paragraphs 10 to 12 remain and
        // only the row end is gone.
        lastPar = sep == 2 ? row.End - 1 : row.End - 1 - (n - 1);
        converted[k] = TDocRange{At(first, 0), At(lastPar, doc.GetParLength(lastPar))};
        const int32_t removed = sep == 2 ? 1 : n;
        // The ranges already recorded lie below this row and move up by the paragraphs it lost;
        // the final selection is built from them.
        for (size_t j = k + 1; j < converted.size(); ++j) {
            converted[j].Start.Par -= removed;
            converted[j].End.Par -= removed;
        }
        }
        // Some rows of a table became text: the rest of it is repaired.
        if (ParInTable(doc, lastPar + 1))
            NormalizeTable(doc, lastPar + 1);
    }
    if (converted.empty())
        return;
    SetPostActionCaret(doc, converted.front().Start);
    SetPostActionSelection(doc, converted.front().Start, converted.back().End);
}

// ---- split and align ------------------------------------------------------------------------------

void SplitTable(TDoc& doc)
{
    const TDocPos at = GetSelStartOrCaret(doc);
    if (!ParInTable(doc, at.Par))
        return;
    TRowSpan row = RowSpanOf(doc, at.Par);
    if (!row.Row)
        return;
    // Continuation cells would lose their merge: they take the look of its start.
    const std::vector<TRowSpan> rows = TableRowSpans(doc, at.Par);
    // Finds the caret's row among the table's rows by its end paragraph. The search for a merge
    // start then goes upwards from there.
    size_t index = 0;
    while (index < rows.size() && rows[index].End != row.End)
        ++index;
    TableRowData copy = row.Row->Data();
    bool repaired = false;
    for (int c = 0; c < CellCountOf(copy); ++c) {
        TTableCell& cell = copy.Cells[c];
        if (!(cell.Merged && !cell.MergeStart))
            continue;
        for (size_t r = index; r-- > 0;) {
            const TableRowData& above = rows[r].Row->Data();
            // The cell above is matched by its right edge, not by its index, since rows may have
            // different numbers of cells.
            const int j = CellEndingAt(above, cell.RightEdge);
            if (j >= 0 && above.Cells[j].MergeStart) {
                cell = above.Cells[j];
                break;
            }
        }
        // The cell becomes the start of its own merge, so the cells below that continue it still
        // have one after the split. This happens even when no start was found above; the cell then
        // keeps its own look.
        cell.MergeStart = 1;
        cell.Merged = 1;
        repaired = true;
    }
    if (repaired) {
        ApplyRows(doc, {{row.Row, copy}}, row.First);
        NormalizeTable(doc, row.First);
        // The row's data was replaced and the table normalized, so the span is read again.
        row = RowSpanOf(doc, row.First);
    }
    const TParFormat format = doc.Par(row.First)->Format;
    // Splitting at offset 0 puts an empty paragraph at row.First and moves the row down by one.
    // That paragraph still has the cell's format until ppInTable is cleared on it, which is what
    // separates the two parts. On the table's first row it becomes a paragraph above the table.
    SplitParagraphAt(doc, At(row.First, 0));
    TParFormat out = format;
    SetParAttr(out, ppInTable, 0);
    TDocRange gap;
    SetDocRange(row.First, 0, row.First, doc.GetParLength(row.First), gap);
    FormatParagraphs(doc, nullptr, &gap, out);
    SetPostActionCaret(doc, At(row.First, 0));
    ResetPostActionSelection(doc);
}

// Fits the rows from p downwards to the left and right edges of the row that ends just above p.
// The checks come before the first change, so either the whole group of rows is adjusted or
// nothing is.
void AlignTableWithPrevious(TDoc& doc, int32_t p)
{
    if (p <= 0 || !ParInTable(doc, p) || !ParInTable(doc, p - 1) || !IsRowEndMark(doc, p - 1))
        return;
    const TTableRow* above = GetRowData(doc, p - 1);
    std::vector<TRowSpan> rows;
    for (int32_t q = p; ParInTable(doc, q);) {
        const TRowSpan r = RowSpanOf(doc, q);
        if (!r.Row)
            break;
        rows.push_back(r);
        q = r.End + 1;
    }
    if (!above || rows.empty())
        return;
    const TableRowData& first = rows.front().Row->Data();
    const int n = CellCountOf(first);
    for (const TRowSpan& r : rows) {
        const TableRowData& d = r.Row->Data();
        // Only a group of rows with identical edges is adjusted; one deviating row leaves the
        // table as it is.
        if (CellCountOf(d) != n || d.Left != first.Left)
            return;
        for (int c = 0; c < n; ++c)
            if (d.Cells[c].RightEdge != first.Cells[c].RightEdge)
                return;
    }
    const int m = CellCountOf(above->Data());
    if (n == 0 || m == 0)
        return;
    const int32_t bigW = above->Cells[m - 1].RightEdge - above->Left;
    const int32_t smallW = first.Cells[n - 1].RightEdge - first.Left;
    // With equal cell counts the edges are copied whatever the widths. With different counts the
    // columns are scaled, and only if the total widths are close: for 9000 above, a difference of
    // 900 is already too much.
    if (m != n && std::abs(bigW - smallW) >= PercentOf(bigW, 10))
        return;
    // smallW is the divisor in the scaling below.
    if (smallW == 0)
        return;
    std::vector<std::pair<TTableRow*, TableRowData>> changes;
    for (const TRowSpan& r : rows) {
        TableRowData d = r.Row->Data();
        const int32_t oldLast = d.Cells[n - 1].RightEdge;
        const int32_t newLast = above->Cells[m - 1].RightEdge;
        d.Left = above->Left;
        // Edges are scaled by their distance from the right edge, and the last one is set
        // directly, so it meets the row above without rounding error. Edges 3100, 6200 and 9300
        // under a row from 0 to 9000 become 3000, 6000 and 9000.
        for (int c = 0; c < n; ++c)
            d.Cells[c].RightEdge = m == n ? above->Cells[c].RightEdge
                                          : c == n - 1 ? newLast
                                                       : newLast - MulDiv(oldLast - d.Cells[c].RightEdge, bigW, smallW);
        changes.emplace_back(r.Row, d);
    }
    // The new row data was collected as copies, so the rows are changed together in one call.
    ApplyRows(doc, changes, p);
}

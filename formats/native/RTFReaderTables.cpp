// Table rows and cells, sections, page setup, columns, line and page
// numbering, note settings, and the header and footer stories.
#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "foundation/Lists.h"
#include "formats/native/DocLoader.h"
#include "formats/native/RTFReaderState.h"

namespace {

// At 1440 twips to the inch this is 22 inches. Parameters come straight from the file, so a
// measurement is bounded before it is stored. Page width and height get four times the range,
// 126720.
constexpr int32_t MaxRtfTwips = 31680;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

// Stores the addresses of one border's four fields rather than their values, so a later write
// through BorderTarget changes that border in place. The addresses point into the pending cell or
// the current row and hold only as long as that object does.
void PointBorderTargets(TBorder& b, TRtfState& s)
{
    s.BorderTarget[0] = &b.Width;
    s.BorderTarget[1] = &b.Style;
    s.BorderTarget[2] = &b.Color;
    s.BorderTarget[3] = &b.Spacing;
}

// Used once a cell is closed: the pending cell is then reset for its successor, and a border word
// that follows must not land in it by way of the old addresses.
void ClearTargets(TRtfState& s)
{
    for (auto& t : s.BorderTarget) t = nullptr;
}

// Appends a copy, so the caller can reset its pending cell straight afterwards. CellCount is also
// the next free index; once it reaches MaxTableCells, further cells are dropped without an error.
void DefineCell(TTableCell cell, TRtfState& s)
{
    TTableRow& row = *s.Row;
    if (row.CellCount >= MaxTableCells) return;
    row.Cells[row.CellCount++] = cell;
}

bool InNoteOrHeader(const TRtfState& s) { return (s.Flags & (rgNote | rgHeader)) != 0; }

// The default section has to be ensured first, because the index Count() - 1 is valid only for a
// list that is not empty.
TSection* LastSection(TDoc& doc)
{
    EnsureDefaultSection(doc);
    return doc.Sections.At(doc.Sections->Count() - 1);
}

// The list must not be empty. The pointer is fetched before its entry is removed, since the
// paragraph itself is deleted here as a separate step.
void DropLastParagraph(TList* pars)
{
    TPar* last = pars->Obj<TPar>(pars->Count() - 1);
    pars->Delete(pars->Count() - 1);
    delete last;
}

// Looks only at the last InlineCodeSize bytes, so the mark counts only as the very last item.
// Content shorter than one code cannot hold it and gives false.
bool EndsWithParMarkCode(TPar* par)
{
    const TMemory& c = par->Content;
    if (c.Length() < InlineCodeSize) return false;
    const uint8_t* p = c.Data() + c.Length() - InlineCodeSize;
    return TPar::IsCodeAt(p) && TPar::CodeOf(p) == icSpecial && TPar::ArgOf(p) == scParMark;
}

}

// While this holds, a cell end becomes an ordinary paragraph end, a row end is ignored and cell
// definitions are not added to the row.
bool RtfTablesRefused(const TRtfState& s) { return (s.PasteTarget & ptNoTables) != 0; }

bool RtfTargetIsStoryOrCell(const TRtfState& s) { return (s.PasteTarget & (ptNoteOrHeaderStory | ptTableCell)) != 0; }

// The state owns its row until EndRtfRow puts it into the document's row list; a row found there
// must not be deleted here. Callers set a new row straight away, because ApplyRtfTableWord
// dereferences s.Row for any word.
void FreeRtfRowState(TRtfState& s)
{
    if (s.Row && s.L.Doc->Rows->IndexOf(s.Row) < 0) delete s.Row;
    s.Row = nullptr;
}

// Must run before any table or section word is applied: it supplies the section and the row that
// those handlers use without a null check.
void BeginRtfReading(TRtfState& s)
{
    TDocLoader& L = s.L;
    TDoc& doc = *L.Doc;
    s.Char = L.DefaultCharFormat;
    s.DefaultFont.Number = INT32_MAX;
    s.DefaultFont.Font = L.DefaultCharFormat[cpFont];
    s.DefaultFont.Name = u"Times New Roman";
    InitBorderSet(s.Borders);
    s.PasteTarget = DocPropsOf(doc).PasteTarget;
    // A placeholder ahead of the list table's definitions; no override binds to it.
    if (L.FileLists) L.FileLists->Add(new TAutoList());
    s.Section = LastSection(doc);
    // LastSection has just made sure that a section exists, so index 0 is valid. Suppression
    // starts switched on, and the endnhere word clears it for the section being read.
    doc.Sections.At(0)->PageSetup.SuppressEndnotes = 1;
    s.Row = NewReaderRow();
    InitCellRecord(s.Cell);
    // Undefined rather than default values, so that an override level can be told apart from one
    // that sets a property to its default.
    for (TListLevel& l : s.OverrideLevels) {
        SetCharFormatUndefined(l.NumberFormat);
        SetParFormatUndefined(l.ParFormat);
    }
}

void EndRtfCell(TRtfState& s)
{
    // With tables refused or the cell limit reached, the text is kept as a normal paragraph and
    // CellEnds does not grow past MaxTableCells.
    if (RtfTablesRefused(s) || s.CellEnds >= MaxTableCells) {
        EndRtfParagraph(s, kw_par);
        return;
    }
    // The code has to go in before EndRtfParagraph, because that call moves CurPar on to another
    // paragraph.
    s.L.CurPar->AppendCode(icCellEnd, 0);
    ++s.CellEnds;
    EndRtfParagraph(s, kw_cell);
}

// Brings two counts into line before closing the row: the cells defined by cellx (CellCount) and
// the cell ends met in the text (CellEnds). Whichever is short is filled up, then the row passes
// to the document and a new one takes its place in the state.
void EndRtfRow(TRtfState& s)
{
    if (RtfTablesRefused(s)) return;
    TTableRow* row = s.Row;
    // Text after the last cell end does not survive; each missing cell end
    // gives an empty cell of its own.
    TPar* par = s.L.CurPar;
    par->Content.Clear();
    par->Length = 0;
    par->ContentChanged();
    // With three cells defined and one cell end read, this adds two empty cells. CurPar is fetched
    // again in each round, since ending the paragraph replaces it, and the fresh paragraph is
    // emptied so that it can carry the row end.
    while (s.CellEnds < row->CellCount) {
        s.L.CurPar->AppendCode(icCellEnd, 0);
        ++s.CellEnds;
        EndRtfParagraph(s, kw_cell);
        par = s.L.CurPar;
        par->Content.Clear();
        par->Length = 0;
        par->ContentChanged();
    }
    // The opposite case: more cell ends than definitions. Each added cell is 720 twips wide,
    // measured from the previous right edge, or from the row's left when there is no usable edge.
    // After an edge at 3000 the next is 3720; after 31500 it is held at 31680.
    while (row->CellCount < s.CellEnds && row->CellCount < MaxTableCells) {
        TTableCell cell;
        InitCellRecord(cell);
        int32_t before = row->CellCount > 0 ? row->Cells[row->CellCount - 1].RightEdge : row->Left;
        if (before == EdgeUnset) before = row->Left;
        cell.RightEdge = Clamp(int32_t(std::min<int64_t>(int64_t(before) + 720, MaxRtfTwips)), -MaxRtfTwips, MaxRtfTwips);
        DefineCell(cell, s);
    }
    // The row end code refers to the row by its handle. Once the row is in the list,
    // FreeRtfRowState no longer deletes it.
    par->AppendCode(icRowEnd, row->Handle);
    s.L.Doc->Rows->Add(row);
    // The new row starts from the same data, so a following row without its own trowd keeps this
    // definition. A trowd replaces it with a fresh row.
    TTableRow* next = new TTableRow;
    next->Data() = row->Data();
    s.Row = next;
    s.CellEnds = 0;
    EndRtfParagraph(s, kw_row);
}

void EndRtfSection(TRtfState& s)
{
    TDoc& doc = *s.L.Doc;
    // Section breaks belong to the main text only.
    if (RtfTargetIsStoryOrCell(s) || InNoteOrHeader(s) || GetParAttr(s.L.CurPar->Format, ppInTable) > 0) {
        if (!(s.Flags & rgSkipText)) EndRtfParagraph(s, kw_par);
        return;
    }
    // The code names the section that ends here, not the one that begins. The new section starts
    // as a copy of it, so settings carry over until sectd resets them or single words change them.
    TSection* last = LastSection(doc);
    s.L.CurPar->AppendCode(icSectionEnd, last->Handle);
    auto* next = new TSection(&doc);
    next->SetDefaults();
    next->Assign(*last);
    doc.Sections->Add(next);
    // The list of sections has grown, so ranges worked out earlier no longer fit and have to be
    // computed again before use.
    doc.SetFlag(dfSectionRangesStale, true);
    s.Section = next;
    s.ColumnIndex = 0;
    EndRtfParagraph(s, kw_sect);
}

// Applies one control word to the pending cell, the current row or the current section, and
// returns false for a word it does not handle. Numbers out of range are clamped, ignored or
// replaced by a default, depending on the word. Row and section must be set, since both are
// dereferenced before the switch.
bool ApplyRtfTableWord(const TRtfToken& t, int32_t kw, TRtfState& s)
{
    const int32_t n = RtfTokenParameter(t);
    TTableCell& cell = s.Cell;
    TTableRow& row = *s.Row;
    TDoc& doc = *s.L.Doc;
    TSection& sec = *s.Section;
    TPageSetup& ps = sec.PageSetup;
    switch (kw) {
    // ---- cells ----
    case kw_clpadt: cell.PaddingLeft = Clamp(n, 0, MaxRtfTwips); break;
    case kw_clpadl: cell.PaddingTop = Clamp(n, 0, MaxRtfTwips); break;
    case kw_clpadr: cell.PaddingRight = Clamp(n, 0, MaxRtfTwips); break;
    case kw_clpadb: cell.PaddingBottom = Clamp(n, 0, MaxRtfTwips); break;
    case kw_clvertalt: cell.VerticalAlign = cvaTop; break;
    case kw_clvertalc: cell.VerticalAlign = cvaCenter; break;
    case kw_clvertalb: cell.VerticalAlign = cvaBottom; break;
    // The first cell of a vertical merge carries both marks, while a continuing cell has Merged
    // alone. MergeStart is what tells the two apart.
    case kw_clvmgf: cell.MergeStart = cell.Merged = 1; break;
    case kw_clvmrg: cell.Merged = 1; break;
    case kw_clrltvwdth: cell.RelativeWidth = 1; break;
    case kw_clbrdrl: PointBorderTargets(cell.Borders[cbLeft], s); break;
    case kw_clbrdrt: PointBorderTargets(cell.Borders[cbTop], s); break;
    case kw_clbrdrr: PointBorderTargets(cell.Borders[cbRight], s); break;
    case kw_clbrdrb: PointBorderTargets(cell.Borders[cbBottom], s); break;
    case kw_clcbpat: cell.Shading = RtfColorFromTable(n, s); break;
    case kw_clcfpat: cell.PatternColor = RtfColorFromTable(n, s); break;
    case kw_clshdng:
        // A value outside 0 to 10000 is ignored, so an earlier percentage stays in force.
        if (n >= 0 && n <= 10000) cell.ShadingPercent = n;
        break;
    case kw_cellx:
        // cellx comes after the words that describe its cell and closes it: the collected
        // properties are stored with the right edge, then the pending cell is reset for the next
        // description.
        if (!RtfTablesRefused(s) && row.CellCount < MaxTableCells) {
            cell.RightEdge = std::min(n, MaxRtfTwips);
            DefineCell(cell, s);
            InitCellRecord(cell);
        }
        ClearTargets(s);
        break;

    // ---- rows ----
    case kw_trowd:
        // The old row is freed only if the document has not taken it over, so a trowd straight
        // after a finished row leaves that row alone.
        FreeRtfRowState(s);
        s.Row = NewReaderRow();
        break;
    case kw_trql: row.Alignment = taLeft; break;
    case kw_trqc: row.Alignment = taCenter; break;
    case kw_trqr: row.Alignment = taRight; break;
    case kw_trleft: row.Left = Clamp(n, -MaxRtfTwips, MaxRtfTwips); break;
    case kw_trrh: row.Height = Clamp(n, -MaxRtfTwips, MaxRtfTwips); break;
    case kw_trgaph: row.PaddingLeft = row.PaddingRight = Clamp(n, 0, MaxRtfTwips); break;
    case kw_trpaddl: row.PaddingLeft = Clamp(n, 0, MaxRtfTwips); break;
    case kw_trpaddt: row.PaddingTop = Clamp(n, 0, MaxRtfTwips); break;
    case kw_trpaddr: row.PaddingRight = Clamp(n, 0, MaxRtfTwips); break;
    case kw_trpaddb: row.PaddingBottom = Clamp(n, 0, MaxRtfTwips); break;
    case kw_trbrdrl: PointBorderTargets(row.RowBorders[rbLeft], s); break;
    case kw_trbrdrt: PointBorderTargets(row.RowBorders[rbTop], s); break;
    case kw_trbrdrr: PointBorderTargets(row.RowBorders[rbRight], s); break;
    case kw_trbrdrb: PointBorderTargets(row.RowBorders[rbBottom], s); break;
    case kw_trbrdrh: PointBorderTargets(row.RowBorders[rbInsideH], s); break;
    case kw_trbrdrv: PointBorderTargets(row.RowBorders[rbInsideV], s); break;
    case kw_trcbpat: row.Shading = RtfColorFromTable(n, s); break;
    case kw_trcfpat: row.PatternColor = RtfColorFromTable(n, s); break;
    case kw_trshdng:
        if (n >= 0 && n <= 10000) row.ShadingPercent = n;
        break;
    case kw_trkeep: row.KeepTogether = 1; break;
    case kw_trhdr: row.HeaderRow = 1; break;
    case kw_trftswidth: row.WidthUnit = n; break;
    // Depends on trftswidth having been read first. The width is kept only for unit 2; with
    // another unit the preferred width becomes 0.
    case kw_trwwidth: row.PreferredWidth = row.WidthUnit == 2 ? n : 0; break;

    // ---- sections ----
    case kw_sectd:
        // The first section is not reset, because document-level words such as paperw and margl
        // write into that same record and would be lost.
        if (doc.Sections->Count() <= 1 || InNoteOrHeader(s)) break;
        {
            // SetDefaults would wipe these, so they are held aside and put back. A sectd therefore
            // keeps the mirror, facing-page, endnote and note settings the section already had.
            uint8_t mirror = ps.MirrorMargins, facing = ps.OddEvenPages, suppress = ps.SuppressEndnotes;
            TNoteSettings foot = sec.Footnotes, end = sec.Endnotes;
            sec.SetDefaults();
            ps.MirrorMargins = mirror;
            ps.OddEvenPages = facing;
            ps.SuppressEndnotes = suppress;
            sec.Footnotes = foot;
            sec.Endnotes = end;
            // Page size and margins fall back to those of the first section, not to built-in
            // defaults, as that is where the document-level values were stored.
            const TPageSetup& first = doc.Sections.At(0)->PageSetup;
            ps.Width = first.Width;
            ps.Height = first.Height;
            ps.LeftMargin = first.LeftMargin;
            ps.RightMargin = first.RightMargin;
            ps.TopMargin = first.TopMargin;
            ps.BottomMargin = first.BottomMargin;
        }
        break;
    case kw_sbknone:
    case kw_sbkpage:
    case kw_sbkeven:
    case kw_sbkodd:
        // The file gives the break kind with the section that follows the break, but here it
        // belongs to the section that ended. With three sections it goes to index 1; with a single
        // section there is no break to describe, and the word is ignored.
        if (doc.Sections->Count() > 1) {
            TSection* ended = doc.Sections.At(doc.Sections->Count() - 2);
            ended->Format.BreakKind = kw == kw_sbknone ? 0 : kw == kw_sbkpage ? 1 : kw == kw_sbkeven ? 2 : 3;
        }
        break;
    case kw_paperw:
    case kw_pgwsxn: ps.Width = Clamp(n, 0, 31680 * 4); break;
    case kw_paperh:
    case kw_pghsxn: ps.Height = Clamp(n, 0, 31680 * 4); break;
    case kw_margl:
    case kw_marglsxn: ps.LeftMargin = Clamp(n, -MaxRtfTwips, MaxRtfTwips); break;
    case kw_margr:
    case kw_margrsxn: ps.RightMargin = Clamp(n, -MaxRtfTwips, MaxRtfTwips); break;
    case kw_margt:
    case kw_margtsxn: ps.TopMargin = Clamp(n, -MaxRtfTwips, MaxRtfTwips); break;
    case kw_margb:
    case kw_margbsxn: ps.BottomMargin = Clamp(n, -MaxRtfTwips, MaxRtfTwips); break;
    case kw_headery: ps.HeaderDistance = Clamp(n, 0, MaxRtfTwips); break;
    case kw_footery: ps.FooterDistance = Clamp(n, 0, MaxRtfTwips); break;
    case kw_landscape:
    case kw_lndscpsxn: ps.Landscape = 1; break;
    // A document-wide setting, so it goes to the first section whichever section is being read.
    case kw_margmirror: doc.Sections.At(0)->PageSetup.MirrorMargins = 1; break;
    case kw_facingp: doc.Sections.At(0)->PageSetup.OddEvenPages = 1; break;
    case kw_titlepg: ps.DifferentFirstPage = 1; break;
    case kw_sectfullsaved: sec.FullSaved = 1; break;
    case kw_endnhere: ps.SuppressEndnotes = 0; break;
    case kw_cols: sec.Format.ColumnCount = Clamp(n, 1, MaxColumns); break;
    case kw_colno: s.ColumnIndex = Clamp(n, 1, std::max(1, sec.Format.ColumnCount)); break;
    case kw_colsx: sec.Format.Spacing = Clamp(n, 0, MaxRtfTwips); break;
    case kw_colw:
    case kw_colsr: {
        // ColumnIndex counts from 1, so colno 2 selects Columns[1]. Without a colno the index is
        // 0, and the clamp turns that into the first column. Giving a width or a gap also ends
        // equal widths.
        TColumnRec& c = sec.Format.Columns[std::clamp(s.ColumnIndex - 1, 0, MaxColumns - 1)];
        (kw == kw_colw ? c.Width : c.SpaceAfter) = Clamp(n, 0, MaxRtfTwips);
        sec.Format.EqualWidth = 0;
        break;
    }
    case kw_linebetcol: sec.Format.LineBetween = 1; break;
    // Out of range means 0 here rather than the nearest limit: 150 gives 0, not 100.
    case kw_linemod: ps.LineNumberCountBy = n >= 0 && n <= 100 ? n : 0; break;
    case kw_linex: ps.LineNumberDistance = n >= 0 && n <= MaxRtfTwips ? n : 0; break;
    case kw_linestarts: ps.LineNumberStart = n >= 1 && n <= 32767 ? n : 1; break;
    case kw_lineppage: ps.LineNumberRestart = 0; break;
    case kw_linerestart: ps.LineNumberRestart = 1; break;
    case kw_linecont: ps.LineNumberRestart = 2; break;
    // -1 stands for continued numbering, so 0 remains usable as a real start number for pgnstarts.
    case kw_pgncont: sec.PageNumberStart = -1; break;
    case kw_pgnrestart: sec.PageNumberStart = 1; break;
    case kw_pgnstarts: sec.PageNumberStart = Clamp(n, 0, 32767); break;
    case kw_pgndec: sec.PageNumberFormat = 0; break;
    case kw_pgnlcltr: sec.PageNumberFormat = 1; break;
    case kw_pgnucltr: sec.PageNumberFormat = 2; break;
    case kw_pgnlcrm: sec.PageNumberFormat = 3; break;
    case kw_pgnucrm: sec.PageNumberFormat = 4; break;
    // The document form and the section form of each note word share a case, so both change the
    // section currently being read.
    case kw_ftnbj:
    case kw_sftnbj: sec.Footnotes.Position = 1; break;
    case kw_ftntj:
    case kw_sftntj: sec.Footnotes.Position = 2; break;
    case kw_ftnnar:
    case kw_sftnnar: sec.Footnotes.NumberFormat = 0; break;
    case kw_ftnnruc:
    case kw_sftnnruc: sec.Footnotes.NumberFormat = 1; break;
    case kw_ftnnrlc:
    case kw_sftnnrlc: sec.Footnotes.NumberFormat = 2; break;
    case kw_ftnnauc:
    case kw_sftnnauc: sec.Footnotes.NumberFormat = 3; break;
    case kw_ftnnalc:
    case kw_sftnnalc: sec.Footnotes.NumberFormat = 4; break;
    case kw_ftnnchi:
    case kw_sftnnchi: sec.Footnotes.NumberFormat = 9; break;
    case kw_ftnrstcont:
    case kw_sftnrstcont: sec.Footnotes.Restart = 0; break;
    case kw_ftnrestart:
    case kw_sftnrestart: sec.Footnotes.Restart = 1; break;
    case kw_ftnrstpg:
    case kw_sftnrstpg: sec.Footnotes.Restart = 2; break;
    case kw_ftnstart:
    case kw_sftnstart: sec.Footnotes.StartNumber = Clamp(n, 1, 16383); break;
    case kw_aendnotes: sec.Endnotes.Position = 0; break;
    case kw_aenddoc: sec.Endnotes.Position = 3; break;
    case kw_aftnnar:
    case kw_saftnnar: sec.Endnotes.NumberFormat = 0; break;
    case kw_aftnnruc:
    case kw_saftnnruc: sec.Endnotes.NumberFormat = 1; break;
    case kw_aftnnrlc:
    case kw_saftnnrlc: sec.Endnotes.NumberFormat = 2; break;
    case kw_aftnnauc:
    case kw_saftnnauc: sec.Endnotes.NumberFormat = 3; break;
    case kw_aftnnalc:
    case kw_saftnnalc: sec.Endnotes.NumberFormat = 4; break;
    case kw_aftnnchi:
    case kw_saftnnchi: sec.Endnotes.NumberFormat = 9; break;
    case kw_aftnrstcont:
    case kw_saftnrstcont: sec.Endnotes.Restart = 0; break;
    case kw_aftnrestart:
    case kw_saftnrestart: sec.Endnotes.Restart = 1; break;
    case kw_aftnstart:
    case kw_saftnstart: sec.Endnotes.StartNumber = Clamp(n, 1, 16383); break;
    default: return false;
    }
    return true;
}

// Saves the table state of the text around a story and gives the story fresh ones.
TRtfStoryScope::TRtfStoryScope(TRtfState& s, bool flagOn, uint16_t groupFlag)
    : S(s), GroupFlag(groupFlag), SavedPars(s.L.Doc->Paragraphs), SavedCur(s.L.CurPar), SavedRow(s.Row),
      SavedCell(s.Cell), SavedCellEnds(s.CellEnds)
{
    TDoc& doc = *s.L.Doc;
    // The destructor takes this push back with PopFlag, so a scope must not outlive one opened
    // before it.
    if (flagOn) doc.PushFlagOn(dfNoTables);
    else doc.PushFlagOff(dfNoTables);
    // The group flag is raised before the state is pushed; the destructor pops first and then
    // lowers the flag. The surrounding row is not freed here, as SavedRow still holds it.
    s.Flags |= groupFlag;
    PushRtfState(s);
    s.Row = NewReaderRow();
    InitCellRecord(s.Cell);
    s.CellEnds = 0;
}

// Puts the story's own list in place of the document's paragraphs and makes its first paragraph
// current. The ordinary reading code then fills the story without knowing about it.
void TRtfStoryScope::BeginStory()
{
    TDoc& doc = *S.L.Doc;
    Story = AcquireList();
    TPar* first = NewParagraph(&doc);
    SetParFormatDefault(first->Format);
    SetParAttr(first->Format, ppWidowControl, S.DocWidowControl ? 1 : 0);
    Story->Add(first);
    doc.Paragraphs = TListOf<TPar>(Story);
    S.L.CurPar = first;
}

// Acts only while the story is still the document's paragraph list. It can therefore be called
// early and again from the destructor: the second call finds the list already switched back and
// returns.
void TRtfStoryScope::EndStory()
{
    if (!Story || S.L.Doc->Paragraphs != Story) return;
    S.L.Doc->Paragraphs = SavedPars;
    S.L.CurPar = SavedCur;
}

// Undoes the constructor on normal exit and on an exception alike. Paragraphs still in the story
// are freed with it, while those moved out by AppendRtfStoryPars are no longer listed. The story's
// own row is released before the saved one returns.
TRtfStoryScope::~TRtfStoryScope()
{
    EndStory();
    if (Story) {
        Story->FreeObjects();
        Story->Release();
    }
    FreeRtfRowState(S);
    S.Row = SavedRow;
    S.Cell = SavedCell;
    S.CellEnds = SavedCellEnds;
    PopRtfState(S);
    S.Flags &= uint16_t(~GroupFlag);
    S.L.Doc->PopFlag();
}

// Moves ownership of the paragraphs into the loader's list for this kind of story, creating it on
// first use. Clearing the source without freeing is essential, or the scope's destructor would
// delete paragraphs the loader now holds.
void AppendRtfStoryPars(int which, TList* story, TRtfState& s)
{
    TList*& list = s.L.StoryPars[which];
    if (!list) list = AcquireList();
    for (int i = 0; i < story->Count(); ++i) list->Add(story->Get(i));
    story->Clear();
}

void ReadRtfHeaderFooter(int32_t keyword, TRtfState& s)
{
    // A header inside a note, inside another header or in a paste aimed at a story or cell has no
    // section to belong to, so its whole group is skipped.
    if (RtfTargetIsStoryOrCell(s) || InNoteOrHeader(s)) {
        SkipRtfRest(s);
        return;
    }
    int slot;
    switch (keyword) {
    case kw_headerl: slot = hfEvenHeader; break;
    case kw_footerl: slot = hfEvenFooter; break;
    case kw_footer:
    case kw_footerr: slot = hfFooter; break;
    case kw_headerf: slot = hfFirstHeader; break;
    case kw_footerf: slot = hfFirstFooter; break;
    default: slot = hfHeader; break;
    }
    TDoc& doc = *s.L.Doc;
    // Passing false turns dfNoTables off for the story, so tables are allowed inside headers and
    // footers.
    TRtfStoryScope scope(s, false, rgHeader);
    scope.BeginStory();
    TField* field = NewFieldOfKind(mkHeaderFooter);
    TList* story = scope.Story;
    // The start mark goes in before the body is read, so it stands ahead of the text; the matching
    // end mark is appended at the close.
    s.L.CurPar->AppendCode(icMarkStart, field->Handle);
    // The field joins the document's markers only further down, so until then it has to be deleted
    // here if reading fails. The scope restores everything else.
    try {
        ReadRtfGroupBody(false, s);
    } catch (...) {
        delete field;
        throw;
    }
    // The last paragraph goes unless it is the only one or follows a table paragraph. After a
    // table it stays, because the end mark needs a paragraph outside the table.
    if (story->Count() >= 2 && !ParInTableFormat(story->Obj<TPar>(story->Count() - 2)))
        DropLastParagraph(story);
    if (story->Count() == 0) {
        delete field;
        return;
    }
    TPar* last = story->Obj<TPar>(story->Count() - 1);
    s.L.CurPar = last;
    doc.Markers->Add(field);
    SetParAttr(last->Format, ppInTable, 0);
    // Adds the paragraph mark only if it is not there yet, so the end marker follows exactly one
    // closing mark at the end.
    if (!EndsWithParMarkCode(last)) last->AppendCode(icSpecial, scParMark);
    last->AppendCode(icMarkEnd, field->Handle);
    // The section refers to the story by handle, so a later group for the same slot takes its
    // place.
    s.Section->HeadersFooters[slot] = field->Handle;
    doc.SetFlag(dfFieldIndexStale, true);
    AppendRtfStoryPars(2, story, s);
}

bool ParInTableFormat(const TPar* par) { return GetParAttr(par->Format, ppInTable) > 0; }

// The text of a DOC document: the piece table, the stories in their reading
// order, characters, paragraphs, cells, rows and section breaks.
#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "formats/native/CodePageTables.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocLoader.h"
#include "formats/native/WinWordReaderState.h"
#include "document/DocDeps.h"

// Turns the text of a Word binary document into paragraphs, table rows, fields and sections.
// ReadStories sets up the reader and goes through the stories; for complex and 97 files
// ReadClxPieces maps character positions to stretches of the stream, and ReadPieceText walks a
// stretch, following the formatting and passing marks on to the paragraph, cell and section
// handlers. The handlers work on shared state: the current paragraph, the paragraph record and the
// fields of the current piece, which have to be set before they run. In the text loop a paragraph
// ends with EndParagraph followed by StartNextParagraph, which picks up the formatting behind the
// mark.
bool ParInTable(const TWwReader& r) { return GetParAttr(r.ParRec.F, ppInTable) > 0; }

namespace {


bool InStoryOrCellTarget(const TWwReader& r) { return r.PasteTarget(ptNoteOrHeaderStory | ptTableCell); }

TSection* WwLastSection(TDoc& doc)
{
    EnsureDefaultSection(doc);
    return doc.Sections.At(doc.Sections->Count() - 1);
}

// Builds the row from the definition in the row-end paragraph and from CellEnds, the number of
// cell ends seen since the last row.
void AppendRow(TWwReader& r)
{
    const TWwTap& t = r.ParRec.Tap;
    // Every cell of the row has its cell end: missing ones become empty cells, and cells beyond
    // the definition get a default width, as far as the model's row reaches.
    const int defined = std::clamp(t.CellCount, 1, MaxTableCells);
    // With 4 cells defined and 2 ended, two paragraphs that hold nothing but a cell end are added.
    while (r.CellEnds < defined) {
        r.L.CurPar->AppendCode(icCellEnd, 0);
        ++r.CellEnds;
        EndParagraph(r, false);
        EmitParFormat(r);
    }
    // CellEnds is at least defined by now, so the text decides: 3 defined and 5 ended gives 5
    // cells.
    const int n = std::clamp(r.CellEnds, defined, MaxTableCells);
    auto* row = new TTableRow;
    InitTableRowData(row->Data(), n);
    row->CellCount = n;
    if (WwDefined(t.Jc)) row->Alignment = t.Jc;
    row->Left = WwDefined(t.Bound[0]) ? t.Bound[0] : 0;
    // The gap is the default for both sides; explicit padding, stored as left, top, right, bottom,
    // is applied after it and wins.
    const int32_t gap = WwDefined(t.GapHalf) ? t.GapHalf : 0;
    row->PaddingLeft = row->PaddingRight = gap;
    if (WwDefined(t.DefPadding[0])) row->PaddingLeft = t.DefPadding[0];
    if (WwDefined(t.DefPadding[2])) row->PaddingRight = t.DefPadding[2];
    if (WwDefined(t.DefPadding[1])) row->PaddingTop = t.DefPadding[1];
    if (WwDefined(t.DefPadding[3])) row->PaddingBottom = t.DefPadding[3];
    if (WwDefined(t.Height)) row->Height = t.Height;
    if (WwDefined(t.Width)) row->PreferredWidth = t.Width;
    if (WwDefined(t.CantSplit)) row->KeepTogether = t.CantSplit != 0;
    if (WwDefined(t.Header)) row->HeaderRow = t.Header != 0;
    row->Shading = WwDefined(t.Shading) ? t.Shading : ColorAuto;
    // TAP order top, left, bottom, right, inside h, inside v; the row's left, top, right, bottom, h, v.
    static const int RowSlot[6] = {rbTop, rbLeft, rbBottom, rbRight, rbInsideH, rbInsideV};
    for (int k = 0; k < 6; ++k) {
        TBorder& b = row->RowBorders[RowSlot[k]];
        b.Width = t.RowBrc[k].Width;
        b.Style = t.RowBrc[k].Style;
        b.Color = t.RowBrc[k].Color;
        b.Spacing = t.RowBrc[k].Spacing;
    }
    static const int CellSlot[4] = {cbTop, cbLeft, cbBottom, cbRight};
    // Cells beyond what the model's row holds are dropped; the row ends at the last kept one.
    for (int i = 0; i < n; ++i) {
        TTableCell& c = row->Cells[i];
        InitCellRecord(c);
        const int32_t before = i > 0 ? row->Cells[i - 1].RightEdge : row->Left;
        // Bound[i + 1] is the right edge of cell i. A missing one is put 720 past the previous
        // edge, so edges 2000, none, none become 2000, 2720, 3440. The cell before must already be
        // filled in.
        c.RightEdge = i < defined && WwDefined(t.Bound[i + 1]) ? t.Bound[i + 1] : before + 720;
        int32_t* pads[4] = {&c.PaddingLeft, &c.PaddingTop, &c.PaddingRight, &c.PaddingBottom};
        for (int k = 0; k < 4; ++k)
            if (WwDefined(t.Padding[i][k])) *pads[k] = t.Padding[i][k];
        const TWwCell& w = t.Cells[i];
        c.RelativeWidth = WwDefined(w.RelWidth) && w.RelWidth != 0;
        c.VerticalAlign = uint8_t(WwDefined(w.VertAlign) ? std::clamp(w.VertAlign, 0, 2) : 0);
        c.MergeStart = WwDefined(w.MergeStart) && w.MergeStart != 0;
        c.Merged = WwDefined(w.Merged) && w.Merged != 0;
        for (int k = 0; k < 4; ++k) {
            TBorder& b = c.Borders[CellSlot[k]];
            b.Width = w.Brc[k].Width;
            b.Style = w.Brc[k].Style;
            b.Color = w.Brc[k].Color;
            b.Spacing = w.Brc[k].Spacing;
        }
        c.Shading = WwDefined(t.CellShading[i]) ? t.CellShading[i] : ColorAuto;
    }
    // The code in the text carries the row's handle, which ties the paragraphs to the row object.
    r.L.CurPar->AppendCode(icRowEnd, row->Handle);
    r.L.Doc->Rows->Add(row);
}

// The same character ends a cell and a row; Ttp in the paragraph record tells which. Outside a
// table it ends an ordinary paragraph.
void HandleCellMark(TWwReader& r)
{
    // Where tables are not accepted, the end of a cell becomes a paragraph mark, while the end of
    // a row closes its paragraph without one.
    if (r.TablesRefused()) {
        if (r.ParRec.Tap.Ttp != 1) EndParagraph(r, true);
        else EndParagraph(r, false);
        StartNextParagraph(r);
        return;
    }
    if (ParInTable(r)) {
        if (r.ParRec.Tap.Ttp != 1) {
            if (r.CellEnds >= MaxTableCells) {
                // The model's row holds no more cells: the cell's text becomes a paragraph of the last one.
                EndParagraph(r, true);
                StartNextParagraph(r);
                return;
            }
            r.L.CurPar->AppendCode(icCellEnd, 0);
            ++r.CellEnds;
        } else if (WwDefined(r.ParRec.Tap.CellCount) && r.ParRec.Tap.CellCount > 0) {
            AppendRow(r);
            // Counting starts again for the next row; otherwise its cells would be added to this
            // one's.
            r.CellEnds = 0;
        }
        EndParagraph(r, false);
        StartNextParagraph(r);
        return;
    }
    SetParAttr(r.ParRec.F, ppInTable, 0);
    r.CellEnds = 0;
    EndParagraph(r, true);
    StartNextParagraph(r);
}

void HandleSectionBreak(TWwReader& r)
{
    TDoc& doc = *r.L.Doc;
    // Sections exist only in the main story, outside tables. Elsewhere the break becomes a
    // paragraph mark.
    if (InStoryOrCellTarget(r) || ParInTable(r) || r.Story != 0) {
        EndParagraph(r, true);
        StartNextParagraph(r);
        return;
    }
    // The section being closed gets its properties here. The new one only gets defaults, until its
    // own break closes it or ReadStories fills in the last one.
    TSection* closed = WwLastSection(doc);
    r.L.CurPar->AppendCode(icSectionEnd, closed->Handle);
    auto* next = new TSection(&doc);
    next->SetDefaults();
    doc.Sections->Add(next);
    int32_t sep[SepValueCount + 2 * WwMaxCells];
    // How a section begins is stored with that section, so the kind of this break comes from the
    // properties at the next position. Value 2 becomes kind 1; values without a case leave the
    // kind as it was.
    ReadSectionProperties(r, sep, r.CurCp + 1);
    switch (sep[sepBreak]) {
    case 0: closed->Format.BreakKind = 0; break;
    case 2: closed->Format.BreakKind = 1; break;
    case 3: closed->Format.BreakKind = 2; break;
    case 4: closed->Format.BreakKind = 3; break;
    default: break;
    }
    ApplySectionProperties(r, *closed, r.CurCp);
    EndParagraph(r, false);
    StartNextParagraph(r);
}

void AppendCharacter(TWwReader& r, char16_t ch)
{
    const uint8_t code = GetSpecialCharCode(ch);
    if (code) AppendSpecialChar(r.L, code);
    else AppendChar(r.L, ch);
}

// True where a page or column break is written as a line break instead.
bool BreakBecomesLine(const TWwReader& r) { return InStoryOrCellTarget(r) || ParInTable(r); }

// Steps over an instruction of a field that is not a special run: up to the next 20 or 21.
void ReadPieceText(TWwReader& r, int32_t cp, int32_t fc, int32_t length, bool wide)
{
    const int s = r.Story;
    const int32_t base = r.StoryBase[s];
    const int shift = wide ? 1 : 0;
    // Pieces are clipped to the story being read. With base 1000, a wide piece from 900 and length
    // 600, 200 bytes are skipped and 400 remain from position 1000.
    if (cp < base) {
        const int64_t skip = (int64_t(base) - cp) << shift;
        if (skip >= length) return;
        fc += int32_t(skip);
        length -= int32_t(skip);
        cp = base;
    }
    // The last character of stories 1, 2 and 4 is left out.
    int32_t limit = base + r.Ccp[s] - ((s == 1 || s == 2 || s == 4) ? 1 : 0);
    if (cp >= limit) return;
    if (int64_t(cp) + (length >> shift) > limit) length = (limit - cp) << shift;
    // Story 2 begins at the first position in its table; text before that is passed over.
    if (s == 2 && cp == base && r.Plc[6].size() >= 8) {
        const int32_t first = TWwBytes{r.Plc[6].data(), int32_t(r.Plc[6].size())}.I32(0) + base;
        if (first > cp) {
            const int64_t skip = int64_t(std::min(first, limit) - cp) << shift;
            if (skip >= length) return;
            fc += int32_t(skip);
            length -= int32_t(skip);
            cp += int32_t(skip >> shift);
        }
    }
    if (length <= 0) return;
    TWwBytes text = r.Block(r.Word, fc, length);
    // Each character of a document is stored once: pieces that read the stream over and over
    // are damage, and would not end.
    r.TextBytesRead += length;
    if (r.TextBytesRead > 2 * int64_t(r.Word.N) + 65536) WwFail("pieces read the text more than once");
    r.PieceCp = cp;
    r.PieceFc = fc;
    r.PieceBytes = length;
    r.PieceWide = wide;
    r.CurCp = cp;
    // Both lookups come before BeginRun, so the run starts with the formatting that holds at this
    // offset.
    LookupPapx(r, fc);
    LookupChpx(r, fc);
    BeginRun(r, 7);
    EmitParFormat(r);
    EmitCharFormat(r);
    // ReadStories sets -1 for each story, so the first event is searched from the first text read
    // in it.
    if (r.NextEvent == -1) FindNextEvent(r, cp);
    const int step = wide ? 2 : 1;
    bool skipping = false;   // an ordinary field instruction is stepped over
    for (int32_t o = 0; o < length; o += step) {
        r.CurCp = cp + (o >> shift);
        // Asked for each character, but inside the current run LookupFkp returns at once;
        // formatting is written only when the run changes.
        if (LookupChpx(r, fc + o)) {
            BeginRun(r, 2);
            EmitCharFormat(r);
        }
        // Events come before the character at their position, so what they insert stands in front
        // of it.
        HandleCpEvents(r);
        char16_t ch;
        uint8_t byte = text.P[o];
        if (wide) ch = char16_t(text.U16(o));
        else ch = byte;
        if (skipping) {
            // The 20 or 21 that ends the skipping goes on to the switch, which drops it, so the
            // result text after it is kept.
            if (ch == 20 || ch == 21) skipping = false;
            else continue;
        }
        // Tested before instruction collecting, so that special characters inside an instruction
        // are still treated as such.
        if (r.Run.V[crSpec] == 1) {
            InsertSpecialCharacter(r, ch);
            continue;
        }
        // Instruction text goes to the field and not to the paragraph. Of the control characters
        // only the field marks 19 to 21 count here.
        if (CollectingInstruction(r)) {
            if (ch > 31) {
                if (!wide && ch >= 128 && r.CodePage) ch = CodePageByteTable(r.CodePage)[byte];
                AddFieldInstructionChar(r, ch);
            } else if (ch == 19 || ch == 20 || ch == 21) {
                InsertSpecialCharacter(r, ch);
            }
            continue;
        }
        if (!wide && ch >= 128) ch = r.CodePage ? CodePageByteTable(r.CodePage)[byte] : ch;
        switch (ch) {
        case 7: HandleCellMark(r); break;
        case 9: AppendSpecialChar(r.L, scTab); break;
        case 11: AppendSpecialChar(r.L, scLineBreak); break;
        case 12:
            // Character 12 is a page break as well as a section break; only the section table can
            // tell them apart.
            if (r.Story == 0 && IsSectionEnd(r, r.CurCp)) HandleSectionBreak(r);
            else AppendSpecialChar(r.L, BreakBecomesLine(r) ? scLineBreak : scPageBreak);
            break;
        case 13:
            EndParagraph(r, true);
            StartNextParagraph(r);
            break;
        case 14: AppendSpecialChar(r.L, BreakBecomesLine(r) ? scLineBreak : scColumnBreak); break;
        case 19: skipping = true; break;
        case 20:
        case 21: break;
        case 30: AppendSpecialChar(r.L, scNoBreakHyphen); break;
        case 31: AppendSpecialChar(r.L, scOptHyphen); break;
        case 160: AppendSpecialChar(r.L, scNoBreakSpace); break;
        default:
            // This tests byte because ch has already been through the code page. The two bytes
            // become U+2013 and U+2014, the en and em dash, in any code page.
            if (!wide && byte == 150) ch = 0x2013;
            else if (!wide && byte == 151) ch = 0x2014;
            if (ch < 32) break;
            AppendCharacter(r, ch);
            break;
        }
    }
    // Moves one past the last character, so that events lying exactly at the end of the piece are
    // handled.
    r.CurCp = cp + (length >> shift);
    HandleCpEvents(r);
}

// Footnote and endnote stories end with a paragraph that no note owns.
void DropTrailingNoteParagraph(TWwReader& r)
{
    TList* pars = r.L.Doc->Paragraphs;
    const int n = pars->Count();
    if (n < 2) return;
    TPar* last = pars->Obj<TPar>(n - 1);
    // The last paragraph must be the empty current one. It stays, as reading goes on in it, and
    // the one before it is removed.
    if (last->Length != 0 || last != r.L.CurPar) return;
    TPar* before = pars->Obj<TPar>(n - 2);
    const TMemory& c = before->Content;
    if (c.Length() >= 10) {
        const uint8_t* p = c.Data() + c.Length() - InlineCodeSize;
        if (TPar::IsCodeAt(p) && TPar::CodeOf(p) == icMarkEnd) {
            TField* f = FieldOfHandle(TPar::ArgOf(p));
            // A paragraph that closes a field of kind 2 is taken to belong to a note and is kept.
            if (f && f->Kind == 2) return;
        }
    }
    pars->Delete(n - 2);
    delete before;
}

void ReadClxPieces(TWwReader& r)
{
    const TWwBytes clx{r.Clx.data(), int32_t(r.Clx.size())};
    int32_t at = 0;
    while (at < clx.N && clx.U8(at) == 1) at += 3 + clx.U16(at + 1);
    // Blocks of type 1 come first and were stepped over; type 2 holds the piece table. If it is
    // not there, no text is read.
    if (at + 5 > clx.N || clx.U8(at) != 2) return;
    const int32_t lcb = clx.I32(at + 1);
    const int32_t plc = at + 5;
    if (lcb < 4 || int64_t(plc) + lcb > clx.N) return;
    // n pieces take n + 1 positions of four bytes and n descriptors of eight: 28 bytes give (28 -
    // 4) / 12 = 2.
    const int32_t n = (lcb - 4) / 12;
    // The Prcs in CLX order, for piece sprms that name one.
    std::vector<std::pair<int32_t, int32_t>> prcs;
    for (int32_t o = 0; o < clx.N && clx.U8(o) == 1;) {
        const int32_t size = clx.U16(o + 1);
        prcs.emplace_back(o + 3, std::min(size, clx.N - o - 3));
        o += 3 + size;
    }
    int32_t readTo = INT32_MIN;   // CPs below have been read from an earlier piece
    for (int32_t i = 0; i < n; ++i) {
        const int32_t pcd = plc + 4 * (n + 1) + 8 * i;
        if (pcd + 8 > clx.N) break;
        const int32_t cpStart = clx.I32(plc + 4 * i), cpEnd = clx.I32(plc + 4 * (i + 1));
        if (cpEnd <= cpStart) continue;
        uint32_t fc = clx.U32(pcd + 2);
        const uint16_t prm = clx.U16(pcd + 6);
        bool wide = r.Is97;
        // This bit marks text of one byte per character, whose offset is stored doubled:
        // 0x40000800 is byte 0x400.
        if (fc & 0x40000000u) {
            fc = (fc & ~0x40000000u) / 2;
            wide = false;
        }
        r.PieceSprms = nullptr;
        r.PieceSprmsLength = 0;
        // An odd value is an index into prcs. An even one holds a single property: 0x0512 gives
        // number 9 with operand 5. It is written to r.PrmBytes, which lives on in the reader while
        // PieceSprms points to it.
        if (prm & 1) {
            const size_t k = prm >> 1;
            if (k < prcs.size()) {
                r.PieceSprms = clx.P + prcs[k].first;
                r.PieceSprmsLength = prcs[k].second;
            }
        } else if (prm != 0) {
            const int isprm = (prm >> 1) & 0x7F;
            const uint8_t operand = uint8_t(prm >> 8);
            if (r.Is97) {
                const uint16_t op = PrmOpcode97(isprm);
                if (op) {
                    r.PrmBytes[0] = uint8_t(op);
                    r.PrmBytes[1] = uint8_t(op >> 8);
                    r.PrmBytes[2] = operand;
                    r.PrmBytes[3] = 0;
                    r.PieceSprms = r.PrmBytes;
                    r.PieceSprmsLength = 4;
                }
            } else {
                r.PrmBytes[0] = uint8_t(isprm);
                r.PrmBytes[1] = operand;
                r.PieceSprms = r.PrmBytes;
                r.PieceSprmsLength = 2;
            }
        }
        int32_t from = cpStart;
        // Positions already read are not read again. With readTo 100, a piece from 50 to 120
        // starts at 100, and fc moves on by 50 bytes, or 100 if wide.
        if (from < readTo) {
            if (cpEnd <= readTo) continue;
            fc += uint32_t((int64_t(readTo) - from) << (wide ? 1 : 0));
            from = readTo;
        }
        readTo = cpEnd;
        const int64_t bytes = (int64_t(cpEnd) - from) << (wide ? 1 : 0);
        if (bytes > WwMaxStream) WwFail("piece too long");
        ReadPieceText(r, from, int32_t(fc), int32_t(bytes), wide);
    }
    // Otherwise the last piece's modifiers would also be applied to the final section, which
    // ReadStories fills in after this.
    r.PieceSprms = nullptr;
    r.PieceSprmsLength = 0;
}

}

// Replaces the whole format, except that a paragraph which already has text keeps a page break
// before it once that is set.
void EmitParFormat(TWwReader& r)
{
    TPar* par = r.L.CurPar;
    TParFormat f = r.ParRec.F;
    if (par->Length > 0 && !IsParAttrUndefined(par->Format, ppPageBreakBefore) &&
        IsParAttrUndefined(f, ppPageBreakBefore))
        CopyParAttr(f, ppPageBreakBefore, par->Format);
    else if (par->Length > 0 && !IsParAttrUndefined(par->Format, ppPageBreakBefore))
        CopyParAttr(f, ppPageBreakBefore, par->Format);
    par->Format = f;
}

// Writes only what differs between r.Prev and r.Cur, so r.Prev must describe the formatting in
// force at the end of the paragraph's content.
void EmitCharFormat(TWwReader& r)
{
    TPar* par = r.L.CurPar;
    AppendFormatChanges(par->Content, r.Cur, &r.Prev);
    par->ContentChanged();
    r.Prev = r.Cur;
}

// mark is false when a cell, row or section code already closes the paragraph.
void EndParagraph(TWwReader& r, bool mark)
{
    TPar* par = r.L.CurPar;
    const int32_t dcs = r.ParRec.Tap.Dcs;
    // A drop cap does not end its paragraph: it gets a marker, and the text that follows goes on
    // in the same one. The low three bits of dcs and the next five are passed on separately, so 26
    // gives 2 and 3.
    if (WwDefined(dcs) && ((dcs & 7) == 1 || (dcs & 7) == 2) && par->Length > 0 && !ParInTable(r) && r.Story == 0 &&
        !InStoryOrCellTarget(r)) {
        AddDropCapMarker(r.L, *par, uint8_t(dcs & 7), uint8_t((dcs >> 3) & 0x1F),
                         int16_t(WwDefined(r.ParRec.Tap.DcsDistance) ? r.ParRec.Tap.DcsDistance : 0), r.ParRec.F);
        // The next paragraph of the file continues this one.
        r.ParRec.Tap.Dcs = WwUndefined;
        return;
    }
    if (mark) AppendSpecialChar(r.L, scParMark);
    // Text of shapes anchored here has to be placed before the new paragraph is started, so that
    // it follows this one.
    PlaceShapeText(r.L, r.PendingShapeText);
    StartNewParagraph(r.L, r.ParRec.F);
    if (ShowFileProgress) DocServices.Progress(r.CurCp);
    if (++r.Steps > 50000000) WwFail("too many paragraphs");
}

void StartNextParagraph(TWwReader& r)
{
    // Offset of the character behind the mark: in a wide piece with PieceFc 2048 and PieceCp 100,
    // CurCp 109 gives 2048 + 20 = 2068. If that is past the piece, ReadPieceText does the lookup
    // for the next piece.
    const int32_t next = r.PieceFc + ((r.CurCp + 1 - r.PieceCp) << (r.PieceWide ? 1 : 0));
    if (next < r.PieceFc + r.PieceBytes && LookupPapx(r, next)) BeginRun(r, 3);
    EmitParFormat(r);
    TPar* par = r.L.CurPar;
    r.Prev = r.Cur;
    // An empty paragraph gets what differs from the default format. One with text, as after a drop
    // cap, has no such known base.
    AppendFormatChanges(par->Content, r.Cur, par->Length == 0 ? &DefaultCharFormat : nullptr);
    par->ContentChanged();
}

// The text after the last box's range belongs to no box (the range of the
// table's spare entry): it is left out, or it would open the main text.
static void DropSpareTextBoxText(TWwReader& r)
{
    // Clears the document's list down to the current paragraph, which is possible only because the
    // text box stories come before the main text. It runs backwards so that the remaining indices
    // stay valid.
    TList* pars = r.L.Doc->Paragraphs;
    for (int i = pars->Count() - 1; i >= 0; --i) {
        if (pars->Get(i) == static_cast<void*>(static_cast<TObject*>(r.L.CurPar))) continue;
        delete pars->Obj<TPar>(i);
        pars->Delete(i);
    }
}

void ReadStories(TWwReader& r)
{
    TDoc& doc = *r.L.Doc;
    int32_t base = 0;
    // The stories share one range of positions: lengths 1000, 50 and 0 put the first four at 0,
    // 1000, 1050 and 1050.
    for (int s = 0; s < 7; ++s) {
        r.StoryBase[s] = base;
        base += std::max(0, r.Ccp[s]);
    }
    r.Cur = DefaultCharFormat;
    r.Prev = DefaultCharFormat;
    SetCharFormatUndefined(r.StyleChar);
    SetParRecordUndefined(r.ParRec);
    r.ParRec.F = r.L.DefaultParFormat;
    SetCharRunUndefined(r.Run);
    const int32_t fcSed = r.FibFc(0x88, 0xCA), lcbSed = r.FibLcb(0x88, 0xCA);
    if (lcbSed > 0) r.ReadTableBlock(r.Sed, fcSed, lcbSed);
    if (r.Complex || r.Is97) {
        const int32_t fcClx = r.FibFc(0x160, 0x1A2), lcbClx = r.FibLcb(0x160, 0x1A2);
        if (lcbClx > 0) r.ReadTableBlock(r.Clx, fcClx, lcbClx);
    }
    // Story 3 is not read, but its length still counts in the bases of those behind it.
    static const int Order[6] = {5, 6, 0, 1, 4, 2};
    static const int FieldTable6[7] = {0xD8, 0xE8, 0xE0, 0, 0x1E2, 0x22A, 0x23A};
    static const int FieldTable97[7] = {0x11A, 0x12A, 0x122, 0, 0x21A, 0x262, 0x272};
    for (int s : Order) {
        if ((s == 1 || s == 2 || s == 4) && InNoteOrHeaderTarget(r)) continue;
        // The main story goes on even when empty, because its section and size are set below.
        if (r.Ccp[s] <= 0 && s != 0) continue;
        r.Story = s;
        r.FieldTable.clear();
        r.FieldTypes.clear();
        const int32_t fcFld = r.FibFc(FieldTable6[s], FieldTable97[s]);
        const int32_t lcbFld = r.FibLcb(FieldTable6[s], FieldTable97[s]);
        if (lcbFld > 0) r.ReadTableBlock(r.FieldTable, fcFld, lcbFld);
        const bool pushed = s != 0;
        if (s == 5 || s == 6) doc.PushFlagOn(dfNoTables);
        else if (pushed) doc.PushFlagOff(dfNoTables);
        const int32_t before = doc.ParCount();
        r.NextEvent = -1;
        BuildEventIndex(r);
        try {
            if (r.Complex || r.Is97) {
                ReadClxPieces(r);
            } else {
                // The whole text follows fcMin, the annotations and text boxes included.
                int64_t total = 0;
                // The whole text goes in as one piece for each story; ReadPieceText cuts out the
                // story's part.
                for (int k = 0; k < 7; ++k) total += std::max(0, r.Ccp[k]);
                ReadPieceText(r, 0, r.Fib.I32(0x18), int32_t(std::min<int64_t>(total, WwMaxStream)), false);
            }
        } catch (...) {
            // The flag must come off on failure too, or the document would keep a table setting
            // meant for one story.
            if (pushed) doc.PopFlag();
            throw;
        }
        if (pushed) doc.PopFlag();
        // Dropped before the story's paragraphs are counted, so that StorySize does not include
        // it.
        if (s == 1 || s == 4) DropTrailingNoteParagraph(r);
        if (s == 5 || s == 6) DropSpareTextBoxText(r);
        if (s == 0) {
            // Text boxes anchored in the last paragraph follow it.
            PlaceShapeText(r.L, r.PendingShapeText);
            // The index of the current paragraph equals the number of paragraphs before it.
            doc.StorySize[stMain] = CurParIndex(r.L);
            ApplySectionProperties(r, *WwLastSection(doc), -1);
            if (r.Ccp[2] > 0) NormalizeHeaderTable(r);
        } else if (s == 1) {
            doc.StorySize[stFootnotes] = doc.ParCount() - before;
        } else if (s == 4) {
            doc.StorySize[stEndnotes] = doc.ParCount() - before;
        } else if (s == 2) {
            doc.StorySize[stHeaders] = doc.ParCount() - before;
        }
    }
    // A text that ends with a section break and an empty paragraph: the break becomes a paragraph mark.
    TList* pars = doc.Paragraphs;
    TPar* cur = r.L.CurPar;
    const int at = pars->IndexOf(cur);
    if (cur->Length == 0 && at > 0) {
        TPar* prev = pars->Obj<TPar>(at - 1);
        if (prev->LastChar() == chSectionEnd && doc.Sections->Count() > 1 && at == doc.StorySize[stMain]) {
            pars->Delete(at);
            delete cur;
            // The current paragraph has just been freed, so the reader must point to the one
            // before it.
            r.L.CurPar = prev;
            // The last section-break code becomes a paragraph mark in place.
            uint8_t* d = prev->Content.Data();
            const int32_t n = prev->Content.Length();
            int32_t last = -1;
            // Items differ in size, so they can only be walked from the front; last ends up at the
            // final section break.
            for (int32_t o = 0; o < n;) {
                const int32_t size = TPar::ItemSize(d, n, o);
                if (size == 0) break;
                if (size == InlineCodeSize && TPar::CodeOf(d + o) == icSectionEnd) last = o;
                o += size;
            }
            if (last >= 0) {
                // Byte 2 of a code is its type and bytes 3 to 6 its argument, low byte first. Both
                // codes have the same size, so nothing in the content moves.
                d[last + 2] = icSpecial;
                const uint32_t arg = uint32_t(scParMark);
                for (int k = 0; k < 4; ++k) d[last + 3 + k] = uint8_t(arg >> (8 * k));
                prev->ContentChanged();
            }
            // With the break gone, the empty section after it has no text and goes as well; the
            // section the break closed becomes the last one.
            TSection* lastSection = doc.Sections.At(doc.Sections->Count() - 1);
            doc.Sections->Delete(doc.Sections->Count() - 1);
            delete lastSection;
            doc.StorySize[stMain] = std::max(1, doc.StorySize[stMain]);
        }
    }
}

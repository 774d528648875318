/*
 * Buffers the bytes of a document being saved and works out beforehand what the writers must know
 * about it: the fonts, colours and lists in use, the notes and tables inside the range, and the
 * cells a partial row keeps. Bytes collect in one buffer of the saver and go to the file when it
 * fills, or straight to a memory object for destination 1. For dfmtCod the buffer is enciphered in
 * place just before it is written, so bytes must be flushed in file order. FlushOutput has to run
 * once more after the last write, since the destructor drops what is still buffered.
 */
#include "formats/native/DocSaver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "formats/native/FontRefs.h"
#include "formats/native/ParItems.h"
#include "formats/native/RTFWriterState.h"
#include "foundation/Fonts.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "platform/FileIO.h"

TDocSaver::TDocSaver(TDoc* doc, const TDocSavingOptions& options) : Doc(doc), Options(options)
{
    // The buffer is allocated for destination 1 too, although Put then bypasses it.
    OutputBuffer = new TMemory;
    OutputBuffer->SetLength(OutputBufferSize);
}

TDocSaver::~TDocSaver()
{
    delete OutputBuffer;
}

namespace {

inline void Put(TDocSaver& s, const void* p, int32_t n)
{
    // Memory output skips the buffer, so BufCount stays 0 and FlushOutput has nothing to do.
    // Without a memory object the bytes are dropped.
    if (s.Options.Destination == 1) {
        if (s.Options.Memory) s.Options.Memory->AddData(p, n);
        return;
    }
    int32_t cap = s.OutputBuffer->Length();
    if (s.BufCount + n > cap) {
        FlushOutput(s);
        // The flush has emptied the buffer, so growing it loses nothing and the block is copied to
        // its start. A block of 70001 bytes makes the buffer 70002 bytes long, and it keeps that
        // size for later writes.
        if (n > cap) {
            s.OutputBuffer->SetLength((n + 1) & ~1); // the smallest even size that holds the block
        }
    }
    std::memcpy(s.OutputBuffer->Data() + s.BufCount, p, size_t(n));
    s.BufCount += n;
}

}

void WriteByte(TDocSaver& saver, uint8_t b)
{
    Put(saver, &b, 1);
    // WriteByte and WriteWord clear NeedDelimiter; WriteBlock and WriteBytes leave it as it was,
    // so their callers must set it themselves where it matters.
    saver.NeedDelimiter = false;
}

void WriteWord(TDocSaver& saver, uint16_t w)
{
    uint8_t le[2] = {uint8_t(w), uint8_t(w >> 8)};
    Put(saver, le, 2);
    saver.NeedDelimiter = false;
}

void WriteBlock(TDocSaver& saver, const void* bytes, int32_t n)
{
    // A zero or negative length writes nothing.
    if (n > 0) Put(saver, bytes, n);
}

void WriteBytes(TDocSaver& saver, const void* bytes, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t done = 0; done < n;) {
        // WriteBlock takes a 32-bit length, so a longer run is cut into pieces that fit it.
        const int32_t block = int32_t(std::min<size_t>(n - done, 1 << 20));
        WriteBlock(saver, p + done, block);
        done += size_t(block);
    }
}

void FlushOutput(TDocSaver& saver)
{
    if (saver.BufCount < 1 || saver.Options.Destination == 1) return;
    uint8_t* data = saver.OutputBuffer->Data();
    if (saver.Options.Format == dfmtCod) {
        // The first 42 bytes of the file are the encrypted header, whose key part is already
        // enciphered with the password, so the body cipher must leave them out. A first flush of
        // 65536 bytes enciphers 65494, from offset 42; later flushes encipher from 0. The whole
        // header must be in the buffer by the first flush.
        int32_t from = saver.BytesFlushed == 0 ? std::min(42, saver.BufCount) : 0;
        if (!DocIOHooks.Encipher(saver, data + from, saver.BufCount - from))
            throw EDocWriteError("cannot encipher");
    }
    // Enciphering is done once, ahead of the retry loop: the cipher state moves on with each byte,
    // so a second pass over the same block would give different bytes. The position is kept so
    // that a partly written block can be overwritten on retry.
    off_t start = saver.OutputHandle >= 0 ? ::lseek(saver.OutputHandle, 0, SEEK_CUR) : -1;
    while (true) {
        if (saver.OutputHandle >= 0 && start >= 0 && WriteAll(saver.OutputHandle, data, size_t(saver.BufCount)) == 0) break;
        saver.FailureReported = true;
        // Any answer but Retry ends the writer with an exception that passes through the Write
        // functions.
        if (AskFileAccessError(saver.Doc->GetDisplayFileName(), 1) != mrRetry) throw EDocWriteError("write cancelled");
        // The same bytes again, from where this block began.
        if (saver.OutputHandle >= 0 && start >= 0) ::lseek(saver.OutputHandle, start, SEEK_SET);
    }
    // A nonzero BytesFlushed tells the next flush that the header is already out.
    saver.BytesFlushed += saver.BufCount;
    saver.BufCount = 0;
}

void UpdateSaveProgress(TDocSaver& saver)
{
    // Progress is reported at each 256th paragraph of a file save. The callers advance ParCounter;
    // this function just reads it.
    if (saver.ParCounter % 256 == 0 && saver.Options.Destination == 0 && !ProgramState().BatchConversionRunning &&
        !ProgramState().ClipboardCopyRunning)
        DocServices.Progress(saver.ParCounter);
}

void ShowSavingStatus(TDocSaver& saver)
{
    TDocFileState& state = DocFileState(saver.Doc);
    std::string text;
    auto shorten = [](const std::u16string& p) {
        return DocIOHooks.ShortenPathForStatus(p);
    };
    // The backup text wins if both flags are set.
    if (state.WritingBackup)
        text = "Creating backup for \"" + shorten(saver.Options.FileName) + "\" ...";
    else if (state.WritingSafeCopy)
        text = "Creating a Safe Copy for \"" + shorten(saver.Options.FileName) + "\" ...";
    else
        text = "Saving document \"" + shorten(saver.Doc->GetDisplayFileName()) + "\" ...";
    // The length counts paragraphs with both ends included, the same unit as ParCounter:
    // paragraphs 10 to 19 give 10.
    BeginFileProgress(saver.Options.Range.End.Par - saver.Options.Range.Start.Par + 1, text);
}

void AddUsedColor(TDocSaver& saver, int32_t color)
{
    // Each colour is kept once, in the order it was first met. That order matters, because
    // MarkUsedResources adds some colours last on purpose.
    if (std::find(saver.UsedColors.begin(), saver.UsedColors.end(), color) == saver.UsedColors.end())
        saver.UsedColors.push_back(color);
}

void AddBorderColor(TDocSaver& saver, const TBorder& border)
{
    if (border.Style != bsNone && border.Style != BorderStyleUnset) AddUsedColor(saver, border.Color);
}

void AddBorderSetColors(TDocSaver& saver, int32_t setIndex)
{
    // Index 0 and below stand for no border set, so the pool is not asked.
    if (setIndex <= 0) return;
    for (const TBorder& b : GetBorderSet(setIndex).B) AddBorderColor(saver, b);
}

namespace {

void AddCharColors(TDocSaver& saver, const TCharFormat& f)
{
    for (int k : {int(cpColor), int(cpHighlight), int(cpUnderlineColor)})
        if (f[k] != PropUndefined) AddUsedColor(saver, f[k]);
}

void AddParColors(TDocSaver& saver, const TParFormat& f)
{
    if (!IsParAttrUndefined(f, ppBorders)) AddBorderSetColors(saver, GetParAttr(f, ppBorders));
    // A negative shading value is no colour and stays out of the table.
    if (!IsParAttrUndefined(f, ppShading) && GetParAttr(f, ppShading) >= 0) AddUsedColor(saver, GetParAttr(f, ppShading));
}

void UseFont(TDocSaver& saver, int32_t font)
{
    if (font != PropUndefined) saver.UsedFonts.Use(font);
}

void UseList(TDocSaver& saver, const TParFormat& f)
{
    if (IsParAttrUndefined(f, ppList)) return;
    const int32_t handle = GetParAttr(f, ppList);
    // The 0 is a placeholder: MarkUsedResources gives the real number later and drops the handles
    // that still have 0. A list met twice keeps its one entry.
    if (handle > 0) saver.UsedLists.try_emplace(handle, 0);
}

bool IsSymbolFace(int32_t font)
{
    std::u16string name;
    bool symbol = false;
    // The registered font information decides first; a font without a symbol flag there is still
    // checked by its handle.
    if (GetRegFontInfo(font, name, symbol) && symbol) return true;
    return IsSymbolFontHandle(font);
}

// One walk over a paragraph's stream: fonts switched by codes, the charset
// groups of their text (RTF only) and the colours of colour codes.
void MarkParagraphContent(TDocSaver& saver, const TPar& par, bool charsets)
{
    // The walk starts from the default font, so text ahead of the first font code counts for that
    // font.
    int32_t font = DefaultCharFormat[cpFont];
    bool selected = false;
    bool symbol = false;
    const uint8_t* d = par.Content.Data();
    const int32_t n = par.Content.Length();
    for (int32_t i = 0; i + 1 < n;) {
        const uint16_t unit = uint16_t(d[i] | d[i + 1] << 8);
        // Text is stored as little-endian 16-bit units, and a zero unit can open an inline code of
        // InlineCodeSize bytes.
        if (unit != 0) {
            if (unit >= 128 && charsets) {
                // The symbol test is made at the first character from 128 up after a font change
                // and reused until the next font code, which spares a lookup per character. Symbol
                // fonts get no charset bits.
                if (!selected) {
                    symbol = IsSymbolFace(font);
                    selected = true;
                }
                // A character of group 2 sets bit 2, mask 0x0004. ASCII characters set no bit.
                if (!symbol) saver.UsedFonts.Use(font) |= uint16_t(1u << (CharsetGroupOf(char16_t(unit)) & 15));
            }
            i += 2;
            continue;
        }
        // A zero unit that is no complete code is stepped over as one unit, so a cut-off code at
        // the end is not read past the content.
        if (i + InlineCodeSize > n || !TPar::IsCodeAt(d + i)) {
            i += 2;
            continue;
        }
        const uint8_t code = TPar::CodeOf(d + i);
        const int32_t arg = TPar::ArgOf(d + i);
        if (code == cpFont) {
            font = arg;
            selected = false;
            UseFont(saver, font);
        } else if (code == cpColor || code == cpHighlight || code == cpUnderlineColor) {
            AddUsedColor(saver, arg);
        }
        i += InlineCodeSize;
    }
}

}

uint16_t& TUsedFonts::Use(int32_t font)
{
    // The map holds positions in FItems, which keeps the order of first use. The returned
    // reference is good until the next call that adds a font, since the vector may then move its
    // items.
    const auto [it, added] = FIndex.try_emplace(font, int32_t(FItems.size()));
    if (added) FItems.emplace_back(font, uint16_t(0));
    return FItems[size_t(it->second)].second;
}

const TUsedFonts::TItem* TUsedFonts::Find(int32_t font) const
{
    // Unlike Use, this adds nothing and gives null for a font that was not marked.
    const auto it = FIndex.find(font);
    return it == FIndex.end() ? nullptr : &FItems[size_t(it->second)];
}

void MarkUsedResources(TDocSaver& saver)
{
    TDoc* doc = saver.Doc;
    const int32_t format = saver.Options.Format;
    // Every format the RTF writer writes needs the charset groups of its fonts.
    const bool charsets = format == dfmtRtf || format == dfmtOdt || format == dfmtCod || format == dfmtWri;
    // Fonts and lists are collected afresh on each call. The default font goes in first, so it is
    // the first item of UsedFonts.
    saver.UsedFonts.clear();
    saver.UsedLists.clear();
    UseFont(saver, DefaultCharFormat[cpFont]);
    for (const TCharFormat& f : doc->NoteMarkFormat) UseFont(saver, f[cpFont]);
    auto* styles = doc->StyleList;
    for (int i = 0; styles && i < styles->Count(); ++i) {
        const TStyle* st = styles->Style(i);
        AddParColors(saver, st->ParFormat);
        UseFont(saver, st->CharFormat[cpFont]);
        AddCharColors(saver, st->CharFormat);
        if (st->HasList()) UseList(saver, st->ParFormat);
    }
    for (const TCharFormat& f : doc->NoteMarkFormat) AddCharColors(saver, f);
    for (int i = 0; i < doc->Rows->Count(); ++i) {
        const TTableRow* row = doc->Rows.At(i);
        if (!row) continue;
        for (int c = 0; c < std::clamp(row->CellCount, 0, MaxTableCells); ++c) {
            for (const TBorder& b : row->Cells[c].Borders) AddBorderColor(saver, b);
            AddUsedColor(saver, row->Cells[c].Shading);
        }
    }
    // All paragraphs are walked, even when a smaller range is saved, so the tables can hold
    // entries the range does not use.
    for (int32_t p = 0; p < doc->ParCount(); ++p) {
        const TPar& par = *doc->Par(p);
        UseList(saver, par.Format);
        AddParColors(saver, par.Format);
        MarkParagraphContent(saver, par, charsets);
        // The list label is written in the font it ends with.
        if (par.LabelPar) {
            TCharFormat label;
            RtfCharFormatBefore(*par.LabelPar, par.LabelPar->Content.Length(), label);
            UseFont(saver, label[cpFont]);
        }
    }
    // Used lists in document order, numbered from 1; they bring their levels' fonts and colours.
    saver.UsedListCount = 0;
    const bool allLists = DocFileState(doc).SaveAllLists;
    for (int i = 0; i < doc->Lists->Count(); ++i) {
        TAutoList* list = doc->Lists.At(i);
        // Going through the document's own list order, not the hash map's, gives stable numbers.
        // If the document holds lists A, B and C and uses A and C, they become 1 and 2; with
        // SaveAllLists B is added as well and C becomes 3.
        auto it = saver.UsedLists.find(list->Handle);
        if (it == saver.UsedLists.end()) {
            if (!allLists) continue;
            it = saver.UsedLists.emplace(list->Handle, 0).first;
        }
        for (int l = 0; l < list->UsedLevelCount(); ++l) {
            UseFont(saver, list->Levels[l].NumberFormat[cpFont]);
            AddCharColors(saver, list->Levels[l].NumberFormat);
        }
        it->second = ++saver.UsedListCount;
    }
    // References to lists the document does not hold are not used lists.
    for (auto it = saver.UsedLists.begin(); it != saver.UsedLists.end();)
        it = it->second == 0 ? saver.UsedLists.erase(it) : std::next(it);
    // Row shading after everything else, so that the colour table keeps its order.
    for (int i = 0; i < doc->Rows->Count(); ++i)
        if (const TTableRow* row = doc->Rows.At(i)) AddUsedColor(saver, row->Shading);
    if (format == dfmtDoc) {
        for (const char16_t* name : {u"Times New Roman", u"Symbol"}) {
            // A face that is not registered comes back as PropUndefined, which UseFont ignores.
            const int32_t font = FindRegFontHandle(name, PropUndefined);
            UseFont(saver, font);
        }
    }
    auto& colors = saver.UsedColors;
    // The automatic colour may have been added anywhere by the steps above. It is taken out and
    // put back in front, so that index 0 is the automatic colour and real colours start at 1.
    colors.erase(std::remove_if(colors.begin(), colors.end(),
                                [](int32_t v) { return v == PropUndefined || v == ColorAuto; }),
                 colors.end());
    colors.insert(colors.begin(), ColorAuto);
    saver.ResourcesMarked = true;
}

bool IsEmptyStory(TDocSaver& saver, TField* storyMarker)
{
    // A missing story counts as empty.
    if (!storyMarker) return true;
    TDoc& doc = *saver.Doc;
    const TDocRange& r = GetFieldRange(doc, *storyMarker);
    if (r.Start.Par != r.End.Par || r.Start.Par < 0 || r.Start.Par >= doc.ParCount()) return false;
    TPar* par = doc.Par(r.Start.Par);
    if (par->Length != 1 || par->LastChar() != chParMark) return false;
    // The length test is done first, so that just a lone paragraph mark is normalized and searched
    // for codes. A shape anchored there has no character of its own and would otherwise be lost
    // with the story.
    par->Normalize();
    for (const TParItem& it : ParItems(par))
        if (it.Code && it.Kind == icMarkStart) {
            const TField* f = FieldOfHandle(it.Arg);
            if (f && f->Kind == mkShapeAnchor) return false;
        }
    return true;
}

void MarkNotesInRange(TDocSaver& saver)
{
    TDoc& doc = *saver.Doc;
    saver.FootnotesInRange = doc.StorySize[stFootnotes] > 0;
    saver.EndnotesInRange = doc.StorySize[stEndnotes] > 0;
    if (!saver.FootnotesInRange && !saver.EndnotesInRange) return;
    TDocRange main;
    GetMainTextRange(&doc, main);
    // For the whole main text the story sizes set above are the answer, and the marker scan is
    // skipped. For a part, both flags start again from false and a reference starting inside the
    // range sets its own.
    if (SameDocRange(main, saver.Options.Range)) return;
    saver.FootnotesInRange = saver.EndnotesInRange = false;
    RebuildFieldIndex(doc);
    for (int i = 0; i < doc.Markers->Count(); ++i) {
        const TField* f = doc.Markers.At(i);
        if (f->Kind != mkNoteRef || !DocPosInRange(f->Range.Start, saver.Options.Range)) continue;
        // Either the reference or its partner may carry the endnote kind; anything else counts as
        // a footnote.
        const bool endnote = f->NoteKind == ntEndnote || (f->Partner && f->Partner->NoteKind == ntEndnote);
        (endnote ? saver.EndnotesInRange : saver.FootnotesInRange) = true;
    }
}

bool PrepareTables(TDocSaver& saver)
{
    TDoc& doc = *saver.Doc;
    const TDocSavingOptions& o = saver.Options;
    if (o.Flags & sfShapesOnly) return false;
    // Structure is kept for web output and for formats below dfmtText; the others get tables
    // without it.
    if (!((o.Flags & sfSaveAsWeb) || o.Format < dfmtText) || doc.ParCount() == 0) return false;
    const int32_t first = std::clamp(o.Range.Start.Par, 0, doc.ParCount() - 1);
    if (GetParAttr(doc.Par(first)->Format, ppInTable) > 0 && !IsParAttrUndefined(doc.Par(first)->Format, ppInTable)) {
        TDocRange table;
        GetTableRange(doc, first, table);
        // A range that starts inside a table it does not wholly hold still keeps
        // the structure of the rows it covers: the writers write them as partial rows.
        if (CompareDocPos(table.Start, o.Range.Start) < 0 || CompareDocPos(o.Range.End, table.End) < 0) return true;
    }
    const TSection* section = SectionOfParagraph(doc, first);
    const int32_t width = section ? section->PageSetup.TextWidth : 0;
    if (width > 0 && doc.Rows->Count() > 0) {
        // The rows are gathered in a borrowed list that must be released after use. Empty slots in
        // the row table are skipped.
        TList* rows = AcquireList();
        for (int i = 0; i < doc.Rows->Count(); ++i)
            if (TTableRow* row = doc.Rows.At(i)) rows->Add(row);
        RespaceRows(*rows, width, true);
        rows->Release();
    }
    return true;
}

TRowCells RowCellsInRange(TDoc& doc, int32_t par, const TTableRow& row, const TDocRange& range)
{
    TRowCells cells;
    // At least one cell is assumed, so Last cannot fall below 0.
    const int32_t count = std::clamp(row.CellCount, 1, MaxTableCells);
    cells.Last = count - 1;
    TDocRange rowRange;
    GetRowRange(doc, par, rowRange);
    // For a row outside the range the defaults stand: all cells, no offset, Whole set.
    if (rowRange.End.Par < range.Start.Par || rowRange.Start.Par > range.End.Par) return cells;
    const int32_t firstPar = std::max(rowRange.Start.Par, range.Start.Par);
    const int32_t endPar = std::min(range.End.Par, rowRange.End.Par);
    cells.First = std::clamp(GetCellIndex(doc, firstPar), 0, count - 1);
    // A range that reaches the row's last paragraph keeps all cells to the end. Otherwise the cell
    // holding the last covered paragraph is the limit, held at First or above.
    cells.Last = endPar == rowRange.End.Par ? count - 1 : std::clamp(GetCellIndex(doc, endPar), cells.First, count - 1);
    TDocRange table;
    GetTableRange(doc, par, table);
    // Whole speaks of the table, not the row: a fully covered row of a partly covered table has it
    // false.
    cells.Whole = table.Start.Par >= range.Start.Par && table.End.Par <= range.End.Par;
    // The offset is the distance from the row's left edge to the first kept cell. With Left 100,
    // First 2 and a right edge of 2100 on cell 1, it is 2000.
    cells.Offset = cells.First == 0 ? 0 : row.Cells[cells.First - 1].RightEdge - row.Left;
    return cells;
}

void CharRangeBytes(const TPar& par, int32_t start, int32_t end, int32_t& from, int32_t& to)
{
    const int32_t len = par.Content.Length();
    from = 0;
    to = len;
    int32_t ci = 0;
    // Codes take bytes but are not counted as characters. From start 0 the leading codes belong to
    // the range; from a later start the range begins at the character itself and leaves out the
    // codes before it. Start must not lie beyond end.
    bool fromSet = start == 0;
    for (const TContentItem& it : par.Items()) {
        if (!it.IsChar())
            continue;
        if (!fromSet && ci >= start) {
            from = it.Offset;
            fromSet = true;
        }
        if (ci >= end) {
            // The range runs up to the character at index end, so codes between it and the one
            // before are included. For a, a code, b: characters 0 to 1 take a and the code, while
            // characters 1 to 2 take b alone.
            to = it.Offset;
            break;
        }
        ++ci;
    }
    if (!fromSet)
        from = len;
}

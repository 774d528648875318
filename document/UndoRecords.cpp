/*
 * Holds the undo records for formatting, page setup, document settings and field changes. Most of
 * them keep the values the document does not have at the moment and swap them with the document's,
 * so running the same exchange again reverses it. Character formatting cannot be swapped like
 * that: its redo rewrites the paragraph streams and saves the codes it removes, and its undo puts
 * them back. After a change the records drop line layout or set flags for what has become stale,
 * such as list numbers, table caches or the field index.
 */
#include "document/UndoRecords.h"

#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/TabStops.h"
#include "document/Tables.h"
#include "document/UndoText.h"
#include "foundation/Lists.h"


namespace {


// Copied byte by byte because the values sit at any offset in the packed buffers, where a direct
// int32_t read could be misaligned.
int32_t ReadI32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteI32(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

void AppendI32(TMemory& m, int32_t v)
{
    m.AddData(&v, 4);
}

void AppendByte(TMemory& m, uint8_t v)
{
    m.AddByte(v);
}

inline bool IsCharItem(const uint8_t* d, int32_t size)
{
    // An item of two bytes is a plain character. An item of another size counts as one only when
    // its code is a character code; property codes take no character position.
    return size == 2 || TPar::IsCharCode(TPar::CodeOf(d));
}

void AppendCode(TMemory& m, uint8_t code, int32_t arg)
{
    AppendFormatCode(m, code, arg);
}

} // namespace

void DropParLines(TDoc& doc, int32_t par)
{
    // An index outside the document is ignored.
    if (par < 0 || par >= doc.ParCount())
        return;
    TPar& p = *doc.Par(par);
    TextRecordServices.ResetLines(doc, p);
}

// ---- TFormatParsOperation --------------------------------------------------------------------

void TFormatParsOperation::BeginParagraph(int32_t par)
{
    // An entry is the paragraph index in 4 bytes, a count byte, and 5 bytes for each change: the
    // attribute and its value. Two changes thus make 5 + 2 * 5 = 15 bytes. The entry is remembered
    // by offset, which stays right when the buffer grows.
    FEntryStart = Buffer.Length();
    AppendI32(Buffer, par);
    AppendByte(Buffer, 0);
}

void TFormatParsOperation::AddChange(int attribute, int32_t value)
{
    AppendByte(Buffer, uint8_t(attribute));
    AppendI32(Buffer, value);
    // The count sits behind the 4 bytes of the index. This works only between BeginParagraph and
    // EndParagraph, while FEntryStart is set.
    ++Buffer.Data()[FEntryStart + 4];
}

bool TFormatParsOperation::EndParagraph()
{
    // An entry without changes is cut off again. The result tells whether the buffer holds an
    // entry of any paragraph so far, not whether this one was kept.
    if (FEntryStart >= 0 && Buffer.Data()[FEntryStart + 4] == 0)
        Buffer.SetLength(FEntryStart);
    FEntryStart = -1;
    return Buffer.Length() > 0;
}

namespace {

// The paragraphs whose borders can join with par's: its story, or for the
// header and footer story the header or footer that holds it.
void BorderNeighbourRange(TDoc& doc, int32_t par, int32_t& first, int32_t& last)
{
    const int story = doc.StoryOfParagraph(par);
    first = doc.StoryFirstParagraph(story);
    last = doc.StoryLastParagraph(story);
    if (story != stHeaders)
        return;
    TDocPos pos{};
    SetDocPos(par, 0, pos);
    if (TField* hf = FindMarkerOfKindAt(doc, pos, mkHeaderFooter)) {
        // The story's range is narrowed to the header or footer around par, so borders do not join
        // across two of them. When no such field is found, the whole story remains.
        const TDocRange& r = GetFieldRange(doc, *hf);
        first = std::max(first, r.Start.Par);
        last = std::min(last, r.End.Par);
    }
}

bool HasBorders(const TParFormat& f)
{
    // An undefined value and 0 both mean no borders.
    const int32_t b = GetParAttr(f, ppBorders);
    return b != PropUndefined && b != 0;
}

} // namespace

// Swaps the values in the buffer with those of the paragraphs, so undo and redo can share it. The
// buffer is walked with the layout written by BeginParagraph and AddChange.
void TFormatParsOperation::Exchange()
{
    TDoc& doc = *Doc;
    uint8_t* d = Buffer.Data();
    const int32_t len = Buffer.Length();
    for (int32_t o = 0; o + 5 <= len;) {
        const int32_t p = ReadI32(d + o);
        const int n = d[o + 4];
        o += 5;
        // Stops at an entry that names a paragraph outside the document or claims more changes
        // than the buffer holds.
        if (p < 0 || p >= doc.ParCount() || o + n * 5 > len)
            break;
        TPar& par = *doc.Par(p);
        bool indent = false, borders = false;
        for (int i = 0; i < n; ++i, o += 5) {
            const int a = d[o];
            // An unknown attribute is passed over; the loop still moves 5 bytes on to the next
            // change.
            if (a >= ParPropCount)
                continue;
            const int32_t old = GetParAttr(par.Format, a);
            SetParAttr(par.Format, a, ReadI32(d + o + 1));
            WriteI32(d + o + 1, old);
            switch (a) {
            case ppFirstIndent: case ppLeftIndent: case ppRightIndent:
                indent = true;
                doc.SetFlag(dfRenumberLists, true);
                break;
            case ppTabs: case ppList: case ppListLevel:
                doc.SetFlag(dfRenumberLists, true);
                break;
            case ppOutlineLevel:
                // The new value is already set here, so this asks whether the paragraph has just
                // become body text, which is not kept collapsed.
                if (GetParAttr(par.Format, ppCollapsed) > 0 && GetParAttr(par.Format, ppOutlineLevel) == OutlineBodyText) {
                    SetParAttr(par.Format, ppCollapsed, 0);
                    doc.SetFlag(dfOutlineChanged, true);
                }
                break;
            case ppStyle:
                doc.SetFlag(dfOutlineChanged, true);
                break;
            case ppBorders:
                borders = true;
                break;
            default:
                break;
            }
        }
        // Without a change to borders, or to the indents of a bordered paragraph, only this
        // paragraph needs new lines.
        if (!borders && !(indent && HasBorders(par.Format))) {
            MarkChangedParagraph(&doc, p);
            DropParLines(doc, p);
            continue;
        }
        int32_t first, last;
        BorderNeighbourRange(doc, p, first, last);
        // Joined borders also change the look of the neighbours. For paragraph 7, the last of its
        // story, this gives 6 to 7, as the range is clamped to where borders can join.
        const int32_t from = std::max(first, p - 1), to = std::min(last, p + 1);
        MarkChangedParagraph(&doc, from);
        for (int32_t q = from; q <= to; ++q)
            DropParLines(doc, q);
    }
    doc.SetFlag(dfStructureChanged, true);
    ClearTableCaches(doc);
    NoteFormatsChanged(doc, fcParagraphs);
}

// ---- TFormatFontOperation --------------------------------------------------------------------

TFormatFontOperation::TFormatFontOperation(TDoc* doc, const TDocPos& start, const TDocPos& end,
                                           const TCharFormat& values)
    : Doc(doc), StartPar(start.Par), StartOffset(start.Offset), EndPar(end.Par), EndOffset(end.Offset),
      NewValues(values)
{
    // The end values are not known until Redo has read the paragraphs.
    SetCharFormatUndefined(EndValues);
}

// Gives the character range to format in paragraph p. For a range from paragraph 3, offset 5, to
// paragraph 5, offset 2, this is 5 to the end in 3, all of 4, and 0 to 2 in 5. Row ends and empty
// spans return false, and from and to must not be used then.
bool TFormatFontOperation::Span(int32_t p, int32_t& from, int32_t& to) const
{
    TDoc& doc = *Doc;
    if (p < 0 || p >= doc.ParCount() || IsRowEndMark(doc, p))
        return false;
    const int32_t length = doc.Par(p)->Length;
    from = p == StartPar ? StartOffset : 0;
    to = p == EndPar ? std::min(EndOffset, length) : length;
    return from < length && from < to;
}

// Runs before the streams are rewritten. Only the first paragraph is marked as changed, but the
// lines of the whole range are dropped.
void TFormatFontOperation::ResetParagraphs()
{
    TDoc& doc = *Doc;
    MarkChangedParagraph(&doc, StartPar);
    const int32_t last = std::min(EndPar, doc.ParCount() - 1);
    for (int32_t p = std::max(StartPar, 0); p <= last; ++p)
        DropParLines(doc, p);
    NoteFormatsChanged(doc, fcCharacters);
}

// Rewrites each paragraph in one pass: the new values go in before the first character of the
// span, codes for the changed attributes inside it are taken out and saved, and the old values go
// in after it. In "abcdef" with span 2 to 4, the new values stand before c and the old ones before
// e.
void TFormatFontOperation::Redo()
{
    TDoc& doc = *Doc;
    ResetParagraphs();
    // The saved codes are gathered afresh on each redo.
    Codes.SetLength(0);
    TMemory out;
    TMemory block;
    const int32_t last = std::min(EndPar, doc.ParCount() - 1);
    for (int32_t p = std::max(StartPar, 0); p <= last; ++p) {
        int32_t from, to;
        if (!Span(p, from, to))
            continue;
        TPar& par = *doc.Par(p);
        const uint8_t* d = par.Content.Data();
        const int32_t len = par.Content.Length();
        out.SetLength(0);
        block.SetLength(0);
        // Follows the formatting in effect in the old stream, from the paragraph start up to the
        // end of the span, so that emitEnds can write the values the text after it had.
        TCharFormat ends = DefaultCharFormat;
        bool startDone = false, endDone = false;
        int32_t k = 0;              // index of the next character
        int32_t blockPos = -1;      // the position whose item count is being written
        int32_t countAt = -1;
        auto emitEnds = [&] {
            endDone = true;
            // When the span reaches the paragraph end, no text follows that would need the old
            // values.
            if (to >= par.Length)
                return;
            for (int a = 0; a < CharPropCount; ++a)
                if (Changed(a))
                    AppendCode(out, uint8_t(a), ends[a]);
        };
        for (int32_t o = 0; o < len;) {
            const int32_t size = StreamItemSize(d, len, o);
            // An item of size 0 cannot be stepped over, so the rest of the stream is copied as it
            // is.
            if (!size) {
                out.AddData(d + o, len - o);
                break;
            }
            if (!startDone && k >= from) {
                startDone = true;
                for (int a = 0; a < CharPropCount; ++a)
                    if (Changed(a))
                        AppendCode(out, uint8_t(a), NewValues[a]);
            }
            // Checked before the item is copied, so a code that already stood at the end of the
            // span comes after these values and still wins.
            if (!endDone && k >= to)
                emitEnds();
            if (size == InlineCodeSize && TPar::IsPropCode(TPar::CodeOf(d + o)) && k < to) {
                const uint8_t a = TPar::CodeOf(d + o);
                const int32_t v = TPar::ArgOf(d + o);
                ends[a] = v;
                if (k >= from && Changed(a)) {
                    // The removed codes are grouped by the character they stood before: its index
                    // in 4 bytes, a count byte, then 5 bytes for each code.
                    if (blockPos != k) {
                        blockPos = k;
                        AppendI32(block, k);
                        countAt = block.Length();
                        AppendByte(block, 0);
                    }
                    ++block.Data()[countAt];
                    AppendByte(block, a);
                    AppendI32(block, v);
                    o += size;
                    continue;
                }
            }
            out.AddData(d + o, size);
            if (IsCharItem(d + o, size))
                ++k;
            o += size;
        }
        if (!endDone && k >= to)
            emitEnds();
        // Overwritten by each paragraph, so the values of the last one formatted remain. Undo uses
        // them only in EndPar.
        EndValues = ends;
        // A paragraph that lost no codes gets no entry; Undo notices this by comparing the
        // paragraph index.
        if (block.Length() > 0) {
            AppendI32(Codes, p);
            AppendI32(Codes, block.Length());
            Codes.AddData(block.Data(), block.Length());
        }
        // The old stream is replaced only here, as d points into it throughout the loop.
        par.Content.SetData(out.Data(), out.Length());
        par.ContentChanged();
        par.Normalize();
    }
    doc.SetFlag(dfRenumberLists, true);
    doc.SetFlag(dfStructureChanged, true);
}

// Reverses Redo in one pass over each paragraph: codes added at the start and the end of the span
// are left out, and the saved ones return before their characters. Saved positions count
// characters rather than bytes, so they still fit although codes have been added and merged.
void TFormatFontOperation::Undo()
{
    TDoc& doc = *Doc;
    ResetParagraphs();
    // The removed codes of each paragraph, by paragraph index.
    const uint8_t* c = Codes.Data();
    const int32_t clen = Codes.Length();
    int32_t co = 0;
    TMemory out;
    const int32_t last = std::min(EndPar, doc.ParCount() - 1);
    for (int32_t p = std::max(StartPar, 0); p <= last; ++p) {
        int32_t from, to;
        if (!Span(p, from, to))
            continue;
        const uint8_t* items = nullptr;
        int32_t itemsLen = 0;
        // Redo wrote the entries in rising paragraph order, so one cursor is enough. An entry for
        // a later paragraph waits until the loop gets there.
        if (co + 8 <= clen && ReadI32(c + co) == p) {
            itemsLen = std::min(ReadI32(c + co + 4), clen - co - 8);
            items = c + co + 8;
            co += 8 + itemsLen;
        }
        TPar& par = *doc.Par(p);
        const uint8_t* d = par.Content.Data();
        const int32_t len = par.Content.Length();
        // End values were written only where the span stops short of the paragraph end, which can
        // happen only in the last paragraph of the range.
        const bool endCodes = p == EndPar && to < par.Length;
        // What follows the range keeps its look. Normalising after the redo
        // can merge away a code of the original stream there, which the
        // removed codes do not hold.
        TCharFormat following{};
        // Read before the stream is changed; the result is compared after the codes have been put
        // back.
        if (endCodes)
            FormatAtByte(par, ByteOfChar(par, to), following);
        out.SetLength(0);
        // One bit for each attribute, so just one end value of each is removed; a second code for
        // the same attribute at that place stays.
        uint32_t endRemoved = 0;
        int32_t k = 0, io = 0;
        for (int32_t o = 0; o < len;) {
            const int32_t size = StreamItemSize(d, len, o);
            if (!size) {
                out.AddData(d + o, len - o);
                break;
            }
            const bool isChar = IsCharItem(d + o, size);
            if (!isChar && TPar::IsPropCode(TPar::CodeOf(d + o))) {
                const uint8_t a = TPar::CodeOf(d + o);
                // The new values at the range start go.
                if (k == from && Changed(a)) {
                    o += size;
                    continue;
                }
                // So do the end values put after the range.
                if (endCodes && k == to && Changed(a) && !(endRemoved & (1u << a)) &&
                    TPar::ArgOf(d + o) == EndValues[a]) {
                    endRemoved |= 1u << a;
                    o += size;
                    continue;
                }
            }
            if (isChar) {
                // The codes that stood before this character come back.
                while (io + 5 <= itemsLen && ReadI32(items + io) == k) {
                    // Each group restores its codes in the order in which they were removed.
                    const int n = items[io + 4];
                    io += 5;
                    for (int i = 0; i < n && io + 5 <= itemsLen; ++i, io += 5)
                        AppendCode(out, items[io], ReadI32(items + io + 1));
                }
                ++k;
            }
            out.AddData(d + o, size);
            o += size;
        }
        par.Content.SetData(out.Data(), out.Length());
        par.ContentChanged();
        par.Normalize();
        if (endCodes) {
            TCharFormat now;
            // Only codes have moved, so the character index to is still valid, but its byte offset
            // must be worked out again.
            FormatAtByte(par, ByteOfChar(par, to), now);
            bool restored = false;
            for (int a = 0; a < CharPropCount; ++a)
                if (Changed(a) && now[a] != following[a]) {
                    // Inserted straight before the first character after the span, so the text
                    // inside the span is not affected.
                    InsertFormatCode(par.Content, ByteOfChar(par, to), uint8_t(a), following[a]);
                    restored = true;
                }
            if (restored) {
                par.ContentChanged();
                par.Normalize();
            }
        }
    }
    doc.SetFlag(dfRenumberLists, true);
    doc.SetFlag(dfStructureChanged, true);
}

// ---- TFormatTabsOperation ---------------------------------------------------------------------

TFormatTabsOperation::TFormatTabsOperation(TDoc* doc, int32_t defaultTab, int16_t tabTable,
                                           const TCompoundFragment& target)
    : Doc(doc), DefaultTab(defaultTab), TabTable(uint16_t(tabTable)), Target(CloneCompoundFragment(target))
{
}

TFormatTabsOperation::~TFormatTabsOperation()
{
    // The nested step was never put into the history, so this record has to free it.
    delete Nested;
    ReleaseCompoundFragment(Target);
}

void TFormatTabsOperation::Exchange()
{
    TDoc& doc = *Doc;
    // Runs again on each exchange, before the default tab or the paragraphs change.
    TabManager().ResetCache();
    if (doc.DefaultTab != DefaultTab) {
        MarkChangedParagraph(&doc, 0);
        std::swap(doc.DefaultTab, DefaultTab);
        // The default tab holds for the whole document, so the lines of all paragraphs go.
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            DropParLines(doc, p);
        doc.SetFlag(dfRenumberLists, true);
    }
    // The paragraphs are formatted through the service only the first time; later calls replay the
    // records kept from then.
    if (DoneOnce) {
        if (Nested)
            Nested->Redo();
        return;
    }
    DoneOnce = true;
    if ((TabTable & 0xFFFF) == TabTableUnset)
        return;
    // Opened on top of the stack so that the records of the paragraph formatting go into this step
    // and not into the one around it. It is popped without EndOperation and so does not enter the
    // history by itself.
    TOperation* op = BeginOperation(Doc, 0);
    TParFormat f;
    SetParFormatUndefined(f);
    // The table was stored unsigned and is turned back to signed here: -2 is kept as 65534 and
    // becomes -2 again.
    SetParAttr(f, ppTabs, int16_t(TabTable));
    try {
        FormatRowsServices.FormatParagraphs(doc, Target, nullptr, f);
    } catch (...) {
        // The stack is balanced on failure too, and the step is kept so that the records made so
        // far are freed with this one.
        PopOperation(Doc);
        Nested = op;
        throw;
    }
    PopOperation(Doc);
    Nested = op;
}

// ---- TChangePageParamsOperation ----------------------------------------------------------------

TChangePageParamsOperation::TChangePageParamsOperation(TDoc* doc, TList* sections, const TPageSetup* setups)
    : Doc(doc), Setups(new TPageSetup[size_t(std::max(sections->Count(), 1))]), Sections(sections)
{
    std::copy(setups, setups + sections->Count(), Setups);
}

TChangePageParamsOperation::~TChangePageParamsOperation()
{
    delete[] Setups;
    delete Sections;
}

void TChangePageParamsOperation::Exchange()
{
    TDoc& doc = *Doc;
    const int n = Sections->Count();
    if (n == 0)
        return;
    // Mirror margins and facing pages hold for the whole document: the first
    // setup's pair goes to every section.
    const uint8_t wide[2] = {Setups[0].MirrorMargins, Setups[0].OddEvenPages};
    for (int i = 0; i < n; ++i)
        std::swap(Sections->Obj<TSection>(i)->PageSetup, Setups[i]);
    TextRecordServices.PagesChanged(doc, true);
    doc.SetFlag(dfSectionRangesStale, true);
    doc.SetFlag(dfColumnWidthsStale, true);
    // Goes through all sections of the document, not just those of the record, so the pair also
    // reaches sections whose setup was not exchanged.
    if (doc.Sections)
        for (int i = 0; i < doc.Sections->Count(); ++i) {
            TPageSetup& ps = doc.Sections.At(i)->PageSetup;
            ps.MirrorMargins = wide[0];
            ps.OddEvenPages = wide[1];
        }
    TPostActions* pa = GetPostActions(Doc);
    pa->FirstPage = 0;
    // Hands the present selection to the post actions, so it is still there after they have run.
    if (TCompoundFragment* sel = doc.Selections[0])
        pa->Selection->AssignRanges(*sel);
}

// ---- document settings ------------------------------------------------------------------------------

void GetDocPropsRecord(TDoc& doc, TDocPropsRecord& out)
{
    const TDocProps& p = DocPropsOf(doc);
    // Filled by position, so this order has to match the order of the members in TDocPropsRecord.
    out = {p.Title, p.Subject, p.Author, p.Manager, p.Company, p.Category, p.Keywords, p.Comments};
}

void TChangeDocPropsOperation::Exchange()
{
    // Only the text properties move: the statistics and the other automatic
    // properties stay as the document has them.
    TDocProps& p = DocPropsOf(*Doc);
    std::swap(p.Title, Props.Title);
    std::swap(p.Subject, Props.Subject);
    std::swap(p.Author, Props.Author);
    std::swap(p.Manager, Props.Manager);
    std::swap(p.Company, Props.Company);
    std::swap(p.Category, Props.Category);
    std::swap(p.Keywords, Props.Keywords);
    std::swap(p.Comments, Props.Comments);
    // The writers take the author from the document.
    Doc->Author = p.Author;
    Doc->SetFlag(dfParChangedInStep, true);
}

void TChangeDefLangOperation::Exchange()
{
    std::swap(DocPropsOf(*Doc).DefaultLanguage, Language);
    NoteFormatsChanged(*Doc, fcLanguage);
}

// The options live in two places, the document and its properties. TChangeHyphOptionsOperation
// swaps the same four values, so a field added here must be added there as well.
void GetHyphenationOptions(TDoc& doc, THyphenationOptions& out)
{
    const TDocProps& p = DocPropsOf(doc);
    out = THyphenationOptions{};
    out.Automatic = doc.AutoHyphenate;
    out.Capitals = p.HyphenateCaps;
    out.Zone = doc.HyphenationZone;
    out.ConsecutiveLimit = p.ConsecutiveHyphens;
}

void TChangeHyphOptionsOperation::Exchange()
{
    TDoc& doc = *Doc;
    TDocProps& p = DocPropsOf(doc);
    std::swap(doc.AutoHyphenate, Options.Automatic);
    std::swap(p.HyphenateCaps, Options.Capitals);
    std::swap(doc.HyphenationZone, Options.Zone);
    std::swap(p.ConsecutiveHyphens, Options.ConsecutiveLimit);
    // Hyphenation can move line breaks in any paragraph, so the document counts as changed from
    // its start and all lines are dropped.
    MarkChangedParagraph(&doc, 0);
    for (int32_t i = 0; i < doc.ParCount(); ++i)
        DropParLines(doc, i);
}

// ---- fields ---------------------------------------------------------------------------------------------

void TEditFieldOperation::Exchange()
{
    // After the swap the record holds the former text, ready for the next exchange. The index is
    // marked stale because the field's text has changed.
    std::swap(Field->Text, Text);
    Doc->SetFlag(dfFieldIndexStale, true);
}

void TChangeFieldPropsOperation::Exchange()
{
    // Type and text are exchanged together, so an undo cannot leave the text of one type with the
    // other.
    std::swap(Field->FieldType, FieldType);
    std::swap(Field->Text, Text);
    Doc->SetFlag(dfFieldIndexStale, true);
}

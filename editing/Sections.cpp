/*
 * Turns section edits into undo records. The public calls either pack their arguments and go
 * through the operation dispatcher to the handlers bound at the end, so registration has to come
 * first, or, inside an open step, execute or add records directly. Section paragraph ranges are
 * refreshed before sections are looked up by page or range. A header slot holding 0 means that the
 * section shows an earlier section's story, which is the state the Same as Previous code tests and
 * flips.
 */
#include "editing/Sections.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/OpsCommon.h"
#include "editing/Paste.h"
#include "formats/native/DocIO.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "layout/ViewState.h"

namespace {

bool KeepsBreakKind(const TSectionFormat& f)
{
    return (f.BreakKind & 0xFF) == 0xFF || f.BreakKind == PropUndefined;
}

// The widths and spacings the section's columns have now, written as explicit ones.
void FixColumnWidths(TDoc& doc, const TSection& s, TSectionFormat& out)
{
    const TSection* setup = PageSetupSectionOf(doc, s.FirstPar);
    const TPageSetup& page = setup ? setup->PageSetup : s.PageSetup;
    // Only columns present both before and after get the current geometry: going from 3 to 2
    // writes columns 0 and 1, going from 2 to 4 writes 0 and 1 and leaves 2 and 3 as the caller
    // filled them. A single-column section writes nothing.
    const int n = std::clamp(std::min(s.Format.ColumnCount, out.ColumnCount), 0, MaxColumns);
    for (int c = 0; c < n && s.Format.ColumnCount > 1; ++c) {
        TColumnRec geometry{};
        GetColumnGeometry(s.Format, page, c, geometry);
        out.Columns[c].Width = geometry.Width;
        out.Columns[c].SpaceAfter = geometry.SpaceAfter;
    }
}

TSectionFormat NewSectionFormat(TDoc& doc, const TSection& s, const TSectionFormat& request)
{
    // A given column count makes the whole request the base, so a caller that sets the count must
    // fill widths and spacing too. Without it the section's own format is the base for the fields
    // settled below.
    const bool countGiven = request.ColumnCount != PropUndefined;
    TSectionFormat f = countGiven ? request : s.Format;
    if (request.EqualWidth == PropUndefined) {
        f.EqualWidth = s.Format.EqualWidth;
    } else if (request.EqualWidth == -1) {
        // A one-column section asked for 2 columns with -1 lands in the other branch: EqualWidth
        // becomes 0 and, as there were no columns to measure, the requested widths stand.
        if (s.Format.ColumnCount > 1 && s.Format.EqualWidth) {
            f.EqualWidth = 1;
        } else {
            f.EqualWidth = 0;
            FixColumnWidths(doc, s, f);
        }
    } else {
        f.EqualWidth = request.EqualWidth;
        // Switching equal columns to explicit ones without a new count freezes the widths they
        // have now, because the stored ones need not match what equal layout showed.
        if (!countGiven && request.EqualWidth == 0 && s.Format.EqualWidth)
            FixColumnWidths(doc, s, f);
    }
    f.LineBetween = request.LineBetween == PropUndefined ? s.Format.LineBetween : request.LineBetween;
    f.BreakKind = KeepsBreakKind(request) ? s.Format.BreakKind : request.BreakKind;
    return f;
}


TField* SlotField(const TSection& s, int slot)
{
    // Null covers an empty slot, a handle that does not resolve and a field of another kind;
    // callers take all three as linked to the previous section.
    TField* f = s.HeadersFooters[slot] ? FieldOfHandle(s.HeadersFooters[slot]) : nullptr;
    return f && f->Kind == mkHeaderFooter ? f : nullptr;
}

int SlotOf(const TSection& s, const TField* marker)
{
    for (int k = 0; k < HeaderFooterCount; ++k)
        if (marker && s.HeadersFooters[k] == marker->Handle)
            return k;
    return -1;
}

struct TSameAsPreviousTarget {
    TSection* Section = nullptr;
    int Index = -1; // of the section
    int Slot = -1;
};

// The section of the edited page and the slot of the edited story, found in
// it or in the nearest earlier section that holds it.
TSameAsPreviousTarget FindSameAsPreviousTarget(TDoc& doc)
{
    TSameAsPreviousTarget t;
    const TDocView& v = ViewOf(doc);
    if (!v.EditedHeaderFooter || !doc.Sections)
        return t;
    UpdateSectionRanges(doc);
    t.Section = SectionOfPage(doc, std::max(v.EditedPage, 0));
    t.Index = t.Section ? doc.Sections->IndexOf(t.Section) : -1;
    // A linked section does not hold the field itself, so the walk goes back to the section that
    // does. With section 2 showing slot 1 of section 0, i runs 2, 1, 0 and Slot becomes 1, while
    // Index stays 2.
    for (int i = t.Index; i >= 0 && t.Slot < 0; --i)
        t.Slot = SlotOf(*doc.Sections.At(i), v.EditedHeaderFooter);
    return t;
}

// The range of a story marker as an insertion stream made by the readers,
// so that its fields and bookmarks become new ones; the paragraph count.
int32_t StoryAsStream(TDoc& doc, TField& marker, TMemory& stream)
{
    // The result is dropped: the call is made for its side effect on the index before a field
    // range is read, as before every GetFieldRange here.
    FieldIndexOf(doc);
    TDocRange r = GetFieldRange(doc, marker);
    const int32_t lastPar = std::clamp(r.End.Par, r.Start.Par, doc.ParCount() - 1);
    SetDocPos(lastPar, std::max(doc.GetParLength(lastPar) - 1, 0), r.End);
    SetDocPos(r.Start.Par, 0, r.Start);
    TMemory rtf;
    if (!SaveRangeAsRtf(doc, r, rtf))
        return -1;
    std::unique_ptr<TDoc> hidden(NewDocWithoutForm());
    hidden->InitNewDocument();
    TDocFileState& state = DocFileState(hidden.get());
    state.SuppressOpenError = true;
    for (int i = 0; i < doc.Markers->Count(); ++i)
        if (const TField* f = doc.Markers.At(i); f->Kind == mkBookmark && !f->Text.empty())
            state.ReservedBookmarkNames.push_back(f->Text);
    TDocOpeningOptions open;
    InitOpeningOptions(open, rtf.Data(), rtf.Length());
    open.Format = dfmtRtf;
    int32_t pars = -1;
    if (hidden->Open(open)) {
        pars = hidden->StoryLastParagraph(stMain) + 1;
        if (!InsertDocument(doc, *hidden, pars, stream))
            pars = -1;
    }
    return pars;
}

// Where the last paragraph-end word of an insertion stream stands.
int32_t LastParEndWord(const TMemory& stream)
{
    const uint8_t* d = stream.Data();
    const int32_t n = stream.Length();
    int32_t last = -1;
    // Steps by whole items, since bytes inside a longer item could match the separator by chance.
    // An item of size 0 ends the walk with the last separator found so far.
    for (int32_t o = 0; o < n;) {
        const int32_t size = TPar::ItemSize(d, n, o);
        if (!size)
            break;
        if (size == 2 && char16_t(d[o] | d[o + 1] << 8) == ParSeparatorChar) {
            last = o;
            o += 2;
            // A paragraph format block follows its separator as a code word plus a raw TParFormat;
            // both are skipped together so that the structure's bytes are not read as items.
            if (o + 2 <= n && char16_t(d[o] | d[o + 1] << 8) == ParFormatBlockChar)
                o += 2 + int32_t(sizeof(TParFormat));
            continue;
        }
        o += size;
    }
    return last;
}

void ToggleSameAsPreviousRoutine(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    const TSameAsPreviousTarget t = FindSameAsPreviousTarget(doc);
    // The first section has nothing before it to link to.
    if (t.Index <= 0 || t.Slot < 0)
        return;
    TSection* s = t.Section;
    int32_t slots[HeaderFooterCount];
    std::copy(std::begin(s->HeadersFooters), std::end(s->HeadersFooters), slots);
    if (!SlotField(*s, t.Slot)) {
        // Linked: the section gets a copy of what it showed.
        TMemory content;
        const int32_t pars = StoryAsStream(doc, *v.EditedHeaderFooter, content);
        const int32_t end = LastParEndWord(content);
        if (pars <= 0 || end < 0)
            return;
        TField* own = NewFieldOfKind(mkHeaderFooter);
        TMemory stream;
        // The end mark goes in before the last paragraph end, so the field closes inside its own
        // last paragraph. With 10 bytes of content and that end at 8, the order is start mark,
        // bytes 0 to 7, end mark, bytes 8 and 9.
        AppendFormatCode(stream, icMarkStart, own->Handle);
        stream.AddData(content.Data(), end);
        AppendFormatCode(stream, icMarkEnd, own->Handle);
        stream.AddData(content.Data() + end, content.Length() - end);
        const TDocPos at{doc.StoryFirstParagraph(stHeaders), 0, 0, 0};
        doc.PushFlagOn(dfInsertMovesAllMarkers);
        InsertText(doc, stream, at, 0, stHeaders, pars);
        doc.PopFlag();
        slots[t.Slot] = own->Handle;
        SetSectionHeaders(doc, s, slots);
        v.EditedHeaderFooter = own;
    } else {
        TField* own = SlotField(*s, t.Slot);
        // The slot is cleared before the text is deleted, so the section no longer refers to the
        // field when its paragraphs go.
        slots[t.Slot] = 0;
        SetSectionHeaders(doc, s, slots);
        FieldIndexOf(doc);
        const TDocRange r = GetFieldRange(doc, *own);
        // A field in paragraphs 4 to 5 of a longer story is deleted from 4:0 to 6:0, which removes
        // paragraph 5 entirely. If 5 is the story's last paragraph there is no 6, so the end is 5
        // at its full length.
        const int32_t last = doc.StoryLastParagraph(stHeaders);
        // Whole paragraphs go, with the markers they hold.
        const TDocPos end = r.End.Par < last ? TDocPos{r.End.Par + 1, 0, 0, 0}
                                             : TDocPos{r.End.Par, doc.GetParLength(r.End.Par), 0, 0};
        DeleteFragments(doc, nullptr, TDocPos{r.Start.Par, 0, 0, 0}, 0, end);
        // The old field is gone, so editing moves to the nearest earlier section with a field of
        // its own in this slot. If none has one, the pointer stays null and no caret is set.
        v.EditedHeaderFooter = nullptr;
        for (int i = t.Index - 1; i >= 0 && !v.EditedHeaderFooter; --i)
            v.EditedHeaderFooter = SlotField(*doc.Sections.At(i), t.Slot);
    }
    if (v.EditedHeaderFooter) {
        FieldIndexOf(doc);
        const TDocRange r = GetFieldRange(doc, *v.EditedHeaderFooter);
        SetPostActionCaret(doc, TDocPos{r.Start.Par, 0, 0, 0});
    }
    ResetPostActionSelection(doc);
}

// The target takes the source's settings; the break between them goes.
void MergeSectionsRoutine(TDoc& doc, const TOpCopySectionFormat& args)
{
    TSection* a = args.Target;
    TSection* b = const_cast<TSection*>(args.Source);
    if (!a || !b || a == b || !doc.Sections || !doc.Sections->Contains(a) || !doc.Sections->Contains(b))
        return;
    ExecuteRecord(&doc, new TAssignSectOperation(&doc, a, b));
    UpdateSectionRanges(doc);
    const TSection* earlier = a->FirstPar <= b->FirstPar ? a : b;
    const int32_t par = earlier->LastPar;
    if (par < 0 || par >= doc.StoryLastParagraph(stMain) || !doc.Par(par)->GetEndingSection())
        return;
    doc.PushFlagOn(dfTableNormalizeSuspended);
    // The break stands alone in a paragraph of its own, then goes.
    TMemory mark;
    // In a paragraph 7 of length 12 the break is at offset 11. The new paragraph end goes in
    // there, so 7 keeps its text and an end of its own, 8 holds only the break, and the deletion
    // takes 8:0 to 8:1.
    mark.AddWord(u'\r');
    InsertPlainText(doc, TPlainText(mark), TDocPos{par, doc.GetParLength(par) - 1, 0, 0}, 0);
    DeleteFragments(doc, nullptr, TDocPos{par + 1, 0, 0, 0}, dlNoNoteFollowUp, TDocPos{par + 1, 1, 0, 0});
    doc.PopFlag();
    SetPostActionCaret(doc, CaretOf(doc));
    ResetPostActionSelection(doc);
}

} // namespace

void SetSectionFormatUnset(TSectionFormat& f)
{
    // Clears everything first, so the column widths are 0, not unset. NewSectionFormat ignores
    // them and Spacing unless a count is given.
    std::memset(&f, 0, sizeof f);
    f.BreakKind = 0xFF;
    f.ColumnCount = PropUndefined;
    f.EqualWidth = PropUndefined;
    f.Spacing = PropUndefined;
    f.LineBetween = PropUndefined;
}

void SetSectionFormats(TDoc& doc, const TDocRange& range, const TSectionFormat& format)
{
    EnsureDefaultSection(doc);
    UpdateSectionRanges(doc);
    TList* sections = SectionsOfRange(doc, range);
    if (!sections || sections->Count() == 0) {
        delete sections;
        return;
    }
    auto* record = new TFormatSectOperation(&doc, sections, false);
    // Each new format is worked out from the section as it stands, before ExecuteRecord applies
    // any of them.
    for (int i = 0; i < sections->Count(); ++i)
        record->SetFormat(i, NewSectionFormat(doc, *sections->Obj<TSection>(i), format));
    ExecuteRecord(&doc, record);
    editops::KeepCaretAndSelection(doc);
}

void FormatSections(TDoc& doc, const TDocRange& range, const TSectionFormat& format)
{
    PerformOperation(&doc, TOpFormatSections{&range, &format});
}

void ChangeSectionBreak(TDoc& doc, int32_t par, uint8_t kind)
{
    PerformOperation(&doc, TOpChangeSectionBreak{par, kind});
}

void MergeSections(TDoc& doc, TSection* a, TSection* b)
{
    PerformOperation(&doc, TOpCopySectionFormat{b, a});
}

void ToggleSameAsPrevious(TDoc& doc) { RunOperation(&doc, opLinkHeadersToPrevious); }

bool IsSameAsPrevious(TDoc& doc)
{
    const TSameAsPreviousTarget t = FindSameAsPreviousTarget(doc);
    // An empty slot alone is not enough: the first section has nothing to follow, and a story that
    // was not found gives Slot -1, which must not reach SlotField as an index.
    return t.Index > 0 && t.Slot >= 0 && !SlotField(*t.Section, t.Slot);
}

bool EditedHeaderFooterHasPrevious(TDoc& doc) { return FindSameAsPreviousTarget(doc).Index > 0; }

void SetNoteSeparator(TDoc& doc, uint8_t kind) { PerformOperation(&doc, TOpSetNoteSeparator{kind}); }

void SetSectionHeaders(TDoc& doc, TSection* section, const int32_t* slots)
{
    if (section && slots)
        ExecuteRecord(&doc, new TChangeSectHeadersOperation(&doc, section, slots));
}

void FormatNotes(TDoc& doc, const TDocRange& range, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                 const TCharFormat refFormats[2])
{
    bool formatsChanged = false;
    for (int k = 0; k < 2; ++k) {
        // k is 0 for footnotes and 1 for endnotes. A kind whose format already equals the
        // document's is left alone.
        if (SameCharFormat(refFormats[k], doc.NoteMarkFormat[k]))
            continue;
        formatsChanged = true;
        const int story = k == 0 ? stFootnotes : stEndnotes;
        // Fields are gathered before any formatting, as the index is refreshed for each target
        // below and should not change under the loop. The search spans the whole document; range
        // limits only the sections in the record.
        std::vector<TField*> targets;
        const TList& index = FieldIndexOf(doc);
        for (int i = 0; i < index.Count(); ++i) {
            TField* f = index.Obj<TField>(i);
            if (f->Kind == mkNoteRef && f->Partner && f->Partner->NoteKind == k)
                targets.push_back(f);
            else if (f->Kind == mkNoteMark && doc.StoryOfParagraph(f->Range.Start.Par) == story)
                targets.push_back(f);
        }
        for (TField* f : targets) {
            FieldIndexOf(doc);
            TDocRange r = GetFieldRange(doc, *f);
            FormatCharacters(doc, nullptr, &r, 0, refFormats[k]);
        }
    }
    // A reversed range shrinks to its start: 9 to 4 gives 9 to 9.
    auto* record = new TFormatNotesOperation(&doc, range.Start.Par, std::max(range.Start.Par, range.End.Par));
    for (int i = 0; i < record->SectionCount(); ++i) {
        record->Footnote(i) = footnotes;
        record->Endnote(i) = endnotes;
    }
    record->RefFormats[0] = refFormats[0];
    record->RefFormats[1] = refFormats[1];
    // Redo runs directly because ChangedAny is read right after it. The record then joins the
    // step, or is deleted if neither the settings nor the reference formats changed; a format
    // change alone also keeps it.
    record->Redo();
    if (!record->ChangedAny && !formatsChanged) {
        delete record;
        return;
    }
    AddSubOperation(&doc, record);
    editops::KeepCaretAndSelection(doc);
}

void RegisterSectionOperations()
{
    RegisterOperation(opFormatSections, {[](TDoc* doc, TOperationCall& call) {
                          const auto& args = call.Args<TOpFormatSections>();
                          if (args.Range && args.Format)
                              SetSectionFormats(*doc, *args.Range, *args.Format);
                      },
                      nullptr, nullptr});
    RegisterOperation(opChangeSectionBreak, {[](TDoc* doc, TOperationCall& call) {
                          const auto& args = call.Args<TOpChangeSectionBreak>();
                          if (args.Par < 0 || args.Par >= doc->ParCount())
                              return;
                          // A paragraph that ends no section, or a break that already has the
                          // kind, adds no record.
                          TSection* s = SectionOfHandle(doc->Par(args.Par)->GetEndingSection());
                          if (!s || s->Format.BreakKind == args.Kind)
                              return;
                          ExecuteRecord(doc, new TChangeSectBreakOperation(doc, args.Par, args.Kind));
                          SetPostActionCaret(*doc, CaretOf(*doc));
                          ResetPostActionSelection(*doc);
                      },
                      nullptr, nullptr});
    RegisterOperation(opCopySectionFormat, {[](TDoc* doc, TOperationCall& call) {
                          MergeSectionsRoutine(*doc, call.Args<TOpCopySectionFormat>());
                      },
                      nullptr, nullptr});
    RegisterOperation(opLinkHeadersToPrevious,
                      {[](TDoc* doc, TOperationCall&) { ToggleSameAsPreviousRoutine(*doc); }, nullptr, nullptr});
    RegisterOperation(opSetNoteSeparator, {[](TDoc* doc, TOperationCall& call) {
                          ExecuteRecord(doc, new TNoteSeparatorOperation(doc, call.Args<TOpSetNoteSeparator>().Separator));
                          editops::KeepCaretAndSelection(*doc);
                      },
                      nullptr, nullptr});
}

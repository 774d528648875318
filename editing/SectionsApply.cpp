/*
 * Applies column, note or page settings to a chosen part of the document as one operation step.
 * The choice is first turned into a range; for selected text or from the caret on, this can mean
 * inserting section breaks and splitting tables so that the part becomes whole sections. The
 * settings then go to that range. Paragraph numbers shift with each inserted break or split, so
 * section ranges are refreshed in between and several selected ranges are worked from the last to
 * the first.
 */
#include "editing/SectionsApply.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/Notes.h"
#include "editing/OpsCommon.h"
#include "editing/Sections.h"
#include "editing/TableOps.h"
#include "foundation/Lists.h"

using editops::At;

namespace {

constexpr uint8_t onChangePageSettings = 1, onFormatSections = 41, onFootnotesEndnotes = 59;
constexpr uint8_t ContinuousBreak = 0, PageBreak = 1;

uint8_t StepName(int kind)
{
    return kind == ssPageSetup ? onChangePageSettings : kind == ssColumns ? onFormatSections : onFootnotesEndnotes;
}

TDocPos MainEnd(TDoc& doc)
{
    const int32_t last = doc.StoryLastParagraph(stMain);
    return At(last, doc.GetParLength(last));
}

// A continuous section break at the position; the text before it ends its paragraph.
void InsertSectionBreak(TDoc& doc, const TDocPos& at)
{
    TMemory text;
    AddSectionBreakText(text, ContinuousBreak);
    doc.PushFlagOn(dfKeepTypingLanguage);
    InsertPlainText(doc, TPlainText(text), at, 0);
    doc.PopFlag();
    UpdateSectionRanges(doc);
}

bool StartsSection(TDoc& doc, const TDocPos& p)
{
    const TSection* s = SectionOfParagraph(doc, p.Par);
    return p.Offset == 0 && s && s->FirstPar == p.Par;
}

bool EndsSection(TDoc& doc, const TDocPos& p)
{
    const TSection* s = SectionOfParagraph(doc, p.Par);
    // The position just before the paragraph's last character already counts: with length 12,
    // offsets 11 and 12 both end the section.
    return s && s->LastPar == p.Par && p.Offset >= doc.GetParLength(p.Par) - 1;
}

// The caret to the start of its table row; the table is split there when it
// begins before that row.
TDocPos RowStartSplit(TDoc& doc, TDocPos p)
{
    if (!ParInTable(doc, p.Par))
        return p;
    TDocRange row{}, table{};
    GetRowRange(doc, p.Par, row);
    GetTableRange(doc, p.Par, table);
    p = At(row.Start.Par, 0);
    if (table.Start.Par < row.Start.Par) {
        // SplitTable is given no position, so caret and selection go to the row first. For a table
        // from paragraph 10 and a row at 14, the split leaves a new paragraph at 14 and the row at
        // 15, so the returned position is the paragraph between the two tables.
        CaretOf(doc) = p;
        SelectionRanges(doc).SetSingleRange(p.Par, 0, p.Par, 0);
        SplitTable(doc);
        // The row moved down past the paragraph the split put before it.
        p = At(row.Start.Par, 0);
    }
    return p;
}

// From the caret to the end of the document, starting a section.
TDocRange FromCaretOn(TDoc& doc)
{
    TDocPos p = RowStartSplit(doc, CaretOf(doc));
    if (!StartsSection(doc, p)) {
        InsertSectionBreak(doc, p);
        // The break ends the caret's paragraph: from 5:3 the rest of the text becomes paragraph 6
        // and the range starts at 6:0. The document's end is measured after this, so it includes
        // the new paragraph.
        p = At(p.Par + 1, 0);
    }
    TDocRange r{};
    SetDocRangeFromPos(p, MainEnd(doc), r);
    return r;
}

// The selected range made a section of its own.
TDocRange SelectedText(TDoc& doc, TDocRange r)
{
    // The end is handled before the start, because edits behind the selection leave the start's
    // paragraph number valid. When rows follow, the table is split after the selected row; either
    // way the end moves to the paragraph after that row.
    if (ParInTable(doc, r.End.Par)) {
        TDocRange row{}, table{};
        GetRowRange(doc, r.End.Par, row);
        GetTableRange(doc, r.End.Par, table);
        if (table.End.Par > row.End.Par) {
            CaretOf(doc) = At(row.End.Par + 1, 0);
            SelectionRanges(doc).SetSingleRange(row.End.Par + 1, 0, row.End.Par + 1, 0);
            SplitTable(doc);
        }
        r.End = At(row.End.Par + 1, 0);
    }
    if (ParInTable(doc, r.Start.Par)) {
        const int32_t before = doc.ParCount();
        r.Start = RowStartSplit(doc, r.Start);
        // A split at the start pushes the end down by as many paragraphs as it added.
        r.End.Par += doc.ParCount() - before;
    }
    UpdateSectionRanges(doc);
    if (!EndsSection(doc, r.End) && !(ParInTable(doc, r.End.Par)))
        InsertSectionBreak(doc, r.End);
    if (!StartsSection(doc, r.Start)) {
        InsertSectionBreak(doc, r.Start);
        // Cutting at the start moves the selected text to the next paragraph. For 3:4 to 3:10 the
        // end becomes 4:6 and the start 4:0; an end in a later paragraph keeps its offset.
        if (r.End.Par == r.Start.Par)
            r.End.Offset -= r.Start.Offset;
        ++r.End.Par;
        r.Start = At(r.Start.Par + 1, 0);
    }
    CaretOf(doc) = r.Start;
    return r;
}

TDocRange WholeSections(TDoc& doc, const TDocRange& r)
{
    const TSection* first = SectionOfParagraph(doc, r.Start.Par);
    const TSection* last = SectionOfParagraph(doc, r.End.Par);
    TDocRange out{};
    SetDocRange(first ? first->FirstPar : 0, 0, last ? last->LastPar : 0, 0, out);
    out.End.Offset = doc.GetParLength(out.End.Par);
    return out;
}

bool SamePageShape(const TPageSetup& a, const TPageSetup& b)
{
    // These fields alone decide whether neighbouring breaks turn into page breaks; a change to
    // another setting leaves the breaks as they are.
    return a.Width == b.Width && a.Height == b.Height && a.Landscape == b.Landscape &&
           a.LeftMargin == b.LeftMargin && a.RightMargin == b.RightMargin && a.TopMargin == b.TopMargin &&
           a.BottomMargin == b.BottomMargin && a.HeaderDistance == b.HeaderDistance &&
           a.FooterDistance == b.FooterDistance && a.DifferentFirstPage == b.DifferentFirstPage;
}

// A continuous break at the paragraph becomes a page break.
void BreakPageAt(TDoc& doc, int32_t par)
{
    if (par < 0 || par >= doc.ParCount())
        return;
    const TSection* s = SectionOfHandle(doc.Par(par)->GetEndingSection());
    if (s && s->Format.BreakKind == ContinuousBreak)
        ExecuteRecord(&doc, new TChangeSectBreakOperation(&doc, par, PageBreak));
}

void ApplyPageSetup(TDoc& doc, const TPageSetup& setup, const TDocRange& target)
{
    bool differs = false;
    {
        std::unique_ptr<TList> before(SectionsOfRange(doc, target));
        std::vector<TPageSetup> old;
        // The setups are copied by value before the change, since the list holds pointers to the
        // live sections and would show the new values afterwards.
        for (int i = 0; before && i < before->Count(); ++i)
            old.push_back(before->Obj<TSection>(i)->PageSetup);
        ChangePageSettings(doc, setup, target);
        std::unique_ptr<TList> after(SectionsOfRange(doc, target));
        for (int i = 0; after && i < after->Count() && i < int(old.size()); ++i)
            differs = differs || !SamePageShape(old[size_t(i)], after->Obj<TSection>(i)->PageSetup);
    }
    if (!differs)
        return;
    UpdateSectionRanges(doc);
    const TSection* first = SectionOfParagraph(doc, target.Start.Par);
    const TSection* last = SectionOfParagraph(doc, target.End.Par);
    // Two page shapes cannot share a page. The break before a section sits in the paragraph ahead
    // of it, so for a section starting at 6 the one at 5 changes; the document's last section has
    // no break after it to change.
    if (first && first->FirstPar > 0)
        BreakPageAt(doc, first->FirstPar - 1);
    if (last && doc.Sections && doc.Sections->IndexOf(const_cast<TSection*>(last)) < doc.Sections->Count() - 1)
        BreakPageAt(doc, last->LastPar);
}

TDocRange TargetOf(TDoc& doc, int choice, const TDocRange& r)
{
    UpdateSectionRanges(doc);
    switch (choice) {
    case atWholeDocument: {
        TDocRange all{};
        SetDocRangeFromPos(At(0, 0), MainEnd(doc), all);
        return all;
    }
    // These two choices may edit the text to make their sections; the others only read positions.
    case atThisPointForward: return FromCaretOn(doc);
    case atSelectedText: return SelectedText(doc, r);
    case atThisSection: {
        TDocRange caret{};
        SetDocRangeFromPos(CaretOf(doc), CaretOf(doc), caret);
        return WholeSections(doc, caret);
    }
    default: return WholeSections(doc, r);
    }
}

} // namespace

bool ApplySectionSettings(TDoc& doc, int choice, const TDocRange* range, const TSectionSettings& settings)
{
    EnsureDefaultSection(doc);
    doc.EnterCriticalEdit();
    TOperation* op = BeginOperation(&doc, StepName(settings.Kind));
    std::vector<TDocRange> ranges;
    // A range passed in is used as it is: choice is not consulted and no breaks are made to carve
    // it out.
    if (range) {
        ranges.push_back(*range);
    } else {
        const TCompoundFragment& sel = SelectionRanges(doc);
        for (int i = 0; i < sel.Count(); ++i) {
            TDocRange r = sel.GetRange(i);
            if (CompareDocPos(r.Start, r.End) > 0)
                std::swap(r.Start, r.End);
            if (choice == atSelectedText) {
                // A range that starts or ends inside a table takes whole rows.
                TDocRange row{};
                if (ParInTable(doc, r.Start.Par)) {
                    GetRowRange(doc, r.Start.Par, row);
                    r.Start = row.Start;
                }
                if (ParInTable(doc, r.End.Par)) {
                    GetRowRange(doc, r.End.Par, row);
                    r.End = row.End;
                }
            }
            ranges.push_back(r);
        }
        if (ranges.empty())
            ranges.push_back(TDocRange{CaretOf(doc), CaretOf(doc)});
        // The whole document, this point forward and this section are one part whatever is selected.
        if (choice == atWholeDocument || choice == atThisPointForward || choice == atThisSection)
            ranges.resize(1);
    }
    // With ranges 2 to 3 and 8 to 9 in document order, the breaks made for the second lie behind
    // the first, whose paragraph numbers stay valid.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        const TDocRange target = range ? *range : TargetOf(doc, choice, *it);
        UpdateSectionRanges(doc);
        switch (settings.Kind) {
        case ssColumns:
            if (settings.Columns)
                SetSectionFormats(doc, target, *settings.Columns);
            break;
        case ssNoteSettings:
            // Without reference formats the document's own are passed, so FormatNotes finds them
            // equal and reformats no references.
            if (settings.Footnotes && settings.Endnotes)
                FormatNotes(doc, target, *settings.Footnotes, *settings.Endnotes,
                            settings.RefFormats ? settings.RefFormats : doc.NoteMarkFormat);
            break;
        default:
            if (settings.PageSetup)
                ApplyPageSetup(doc, *settings.PageSetup, target);
            break;
        }
    }
    PopOperation(&doc);
    // A step that recorded nothing counts as no change: post actions are skipped and the result is
    // false. A null step has nothing to count and is taken as changed.
    const bool changed = op ? op->Count() > 0 : true;
    if (changed)
        ApplyPostActions(&doc);
    EndOperation(&doc, op);
    doc.LeaveCriticalEdit();
    return changed;
}

bool ApplyNoteOptions(TDoc& doc, int choice, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                      const TInsertNote_Options& options)
{
    const TCharFormat refFormats[2] = {options.FootnoteRefFormat, options.EndnoteRefFormat};
    TSectionSettings settings;
    settings.Kind = ssNoteSettings;
    settings.Footnotes = &footnotes;
    settings.Endnotes = &endnotes;
    // The settings point at this function's local array and at its arguments, which stay alive
    // until the call below has returned.
    settings.RefFormats = refFormats;
    return ApplySectionSettings(doc, choice, nullptr, settings);
}

// Deleting ranges and multiple selections with the rules that keep a
// document well formed, replacing ranges, and the table repair after them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/Hyperlinks.h"
#include "editing/StylesLists.h"
#include "editing/Paragraphs.h"
#include "editing/ShapeText.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"

namespace {

// Takes a whole marker out of the text as one record.
void RemoveWholeMarker(TDoc& doc, TField* f)
{
    // Start and end are copied from the marker when the record is built, so f->Range has to be
    // current by then. The callers run RebuildFieldIndex before they come here.
    auto* r = new TInsDelFieldOperation(&doc, f, 3, 1);
    r->StartPos = f->Range.Start;
    r->EndPos = f->Range.End;
    if (f->Kind == mkShapeAnchor)
        r->Options |= ifoShapeAnchor;
    ExecuteRecord(&doc, r);
}

bool HasFloatingShapes(TDoc& doc)
{
    // Shapes with shRemoved can still be in the list, so they are passed over. The callers use the
    // answer to leave early, and it also tells them that doc.Shapes is not null.
    if (doc.Shapes)
        for (int i = 0; i < doc.Shapes->Count(); ++i)
            if (const TShape* s = doc.Shapes.At(i); s->IsFloating() && !(s->Flags & shRemoved))
                return true;
    return false;
}

int SectionCount(TDoc& doc)
{
    // A document without a section list counts as zero sections, so callers that test the count
    // first may index doc.Sections without a null test of their own.
    return doc.Sections ? doc.Sections->Count() : 0;
}

class TDeleteCall {
public:
    // One delete request. Range does the work and calls the private steps in a fixed order,
    // because most of them read paragraph numbers that the next step changes. Further deletions of
    // note bodies, header bodies and text box paragraphs run in inner objects with their own
    // flags, count and table list.
    TDeleteCall(TDoc& d, uint32_t f) : doc(d), flags(f) {}
    void Range(TDocPos start, TDocPos end);
    void DeleteParagraphBlocks(const std::vector<std::pair<int32_t, int32_t>>& blocks);

    TDoc& doc;
    // Not constant over the call: DeleteFragments switches dlSmartSpacing on or off here before
    // each range of a multiple selection.
    uint32_t flags;
    // Ranges that really removed text. The early returns of Range leave it alone, and
    // DeleteFragments skips its whole-story check when it is 0 unless dfWholeStorySelected is set.
    int32_t deleted = 0;
    // Tables to normalize once all ranges are gone. RemoveText shifts the stored paragraph numbers
    // when a later call removes paragraphs above them.
    std::vector<TDocRange> tables;

private:
    // The main story's sections as they stood before the deletion.
    struct TSectionsBefore {
        // Compared with the count after the deletion to find out whether sections went.
        int Count = 0;
        std::vector<TSection*> Seen; // every section, where there are several
        TSection* First = nullptr;   // the section of the range's start
        // Format and Setup are copies, since the section itself may have left the document by the
        // time they are given to the surviving one.
        TSectionFormat Format{};
        TPageSetup Setup{};
        // Last paragraph of First, in the numbering from before the deletion.
        int32_t FirstLast = 0;
    };

    bool DeleteWholeCells(const TDocPos& start, const TDocPos& end);
    void PlaceEndAtMark(const TDocPos& start, TDocPos& end, bool& pastEnd);
    void DropAnchoredShapes(const TDocPos& start, const TDocPos& end, bool pastEnd);
    void TakeShapeTextAlong(const TDocPos& start, TDocPos& end, bool pastEnd);
    void KeepFirstParagraphFormat(const TDocPos& start, const TDocPos& end, bool pastEnd);
    std::vector<TField*> NoteBodiesInRange(const TDocPos& start, const TDocPos& end, int story);
    void MoveHeadersToEndSection(TSection* firstSection, const TDocPos& start, const TDocPos& end, int32_t last);
    void GiveFirstSectionSettings(TSection* holder, const TSectionFormat& format, const TPageSetup& setup);
    void DeleteStoryParagraphs(int32_t first, int32_t lastPar, uint32_t innerFlags);
    void DeleteNotesAndHeaders(std::vector<TField*>& notes, const std::vector<TSection*>& sectionsSeen,
                               bool sectionsGone);
    void RememberTable(const TDocPos& start);
    bool KeepsCellMark(const TDocPos& start, const TDocPos& end);
    TSectionsBefore NoteSections(const TDocPos& start, int story);
    void RemoveText(const TDocPos& start, const TDocPos& end, bool pastEnd, int32_t last, int story,
                    TCharFormat (&formats)[2]);
    bool PlaceCaretAfter(const TDocPos& start, int story);
};

// 3. Whole cells: each loses its content, not its mark. False when the range is not whole cells.
bool TDeleteCall::DeleteWholeCells(const TDocPos& start, const TDocPos& end)
{
    // The range counts as whole cells only when it begins exactly at the start of one cell and
    // ends exactly at the end of another (or the same) cell of one table. Anything else returns
    // false and takes the ordinary path.
    if (!doc.Flag(dfCellDeleteMode) || !SameTable(doc, start.Par, end.Par))
        return false;
    TDocRange startCell, endCell;
    GetCellRange(doc, start.Par, startCell);
    GetCellRange(doc, end.Par, endCell);
    if (!SameDocPos(start, startCell.Start) || !SameDocPos(end, endCell.End))
        return false;
    // Range is called again below for each cell; with the mode off those calls go straight to the
    // ordinary deletion.
    doc.PushFlagOff(dfCellDeleteMode);
    // Cells from the last to the first.
    std::vector<TDocRange> cells;
    // Steps from cell to cell: the paragraph after a cell's end starts the next cell, unless it is
    // a row-end mark, which is stepped over.
    for (int32_t p = start.Par; p <= end.Par;) {
        TDocRange c;
        GetCellRange(doc, p, c);
        cells.push_back(c);
        p = c.End.Par + 1;
        if (p <= end.Par && IsRowEndMark(doc, p))
            ++p;
    }
    // Working backwards keeps the collected ranges valid. With cells at paragraphs 4-5 and 6,
    // emptying 6 first leaves 4-5 where they were, while the other order would move 6.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        TDocPos s = it->Start, e = it->End;
        // The end goes in front of the cell's last character, its mark. In a cell holding just the
        // mark, start and end then coincide and nothing is deleted.
        SetDocPos(e.Par, std::max(doc.GetParLength(e.Par) - 1, 0), e);
        if (!SameDocPos(s, e))
            Range(s, e);
    }
    doc.PopFlag();
    // True even if all the cells were empty already, so Range does not go on to treat the range as
    // plain text.
    return true;
}

// 4. The paragraph mark at the end.
void TDeleteCall::PlaceEndAtMark(const TDocPos& start, TDocPos& end, bool& pastEnd)
{
    // Lengths include the paragraph mark, so an offset equal to the length means that the mark is
    // selected. With dlEndAsGiven nothing changes here, and a pastEnd that Range has set stays
    // set; DeleteStoryParagraphs relies on that to remove a story's last mark.
    if ((flags & dlEndAsGiven) || end.Offset < doc.GetParLength(end.Par))
        return;
    const int story = doc.StoryOfParagraph(start.Par);
    const int32_t storyFirst = doc.StoryFirstParagraph(story);
    const int32_t last = doc.StoryLastParagraph(story);
    const bool lastOfStory = end.Par == last;
    // From here on pastEnd is true only if the last branch decides that the story's final mark may
    // go.
    pastEnd = false;
    // Text cut from the middle of the paragraph before a table: the mark stays, or the rest of the
    // paragraph would run into the table's first cell.
    if (start.Offset > 0 && end.Par != last && !ParInTable(doc, end.Par) && ParInTable(doc, end.Par + 1)) {
        end.Offset = doc.GetParLength(end.Par) - 1;
    } else if (!lastOfStory) {
        // Taking the mark means ending at the start of the next paragraph: in a paragraph 12 long,
        // the end (5,12) becomes (6,0).
        SetDocPos(end.Par + 1, 0, end);
    } else if (!(flags & dlDeleteCommand) || story != stMain) {
        // Outside the main story, or without the Delete command's rules, the story's final mark
        // stays.
        end.Offset = doc.GetParLength(end.Par) - 1;
    } else {
        // The Delete command may take the main story's final mark, which makes the paragraph
        // before the range the last one. That needs a range starting at offset 0 of a paragraph
        // that is not the story's first; the tests below add further reasons to keep the mark.
        bool markStays = start.Par == storyFirst || start.Offset > 0;
        // If the text before the range ends in a table, the final mark stays so that a paragraph
        // still follows the table. The look at start.Par - 1 is in range, because markStays is
        // still false only when the start lies after the story's first paragraph.
        if (!markStays && end.Par != 0 && !ParInTable(doc, end.Par)) {
            const bool startInOlderTable = ParInTable(doc, start.Par) && [&] {
                TDocRange t;
                GetTableRange(doc, start.Par, t);
                return t.Start.Par < start.Par;
            }();
            if (startInOlderTable || ParInTable(doc, start.Par - 1))
                markStays = true;
        }
        // A range starting at a section's first paragraph would otherwise leave that section
        // without a paragraph.
        if (!markStays && SectionCount(doc) > 1) {
            TSection* s = SectionOfParagraph(doc, start.Par);
            markStays = s && s->FirstPar == start.Par;
        }
        if (markStays)
            end.Offset = doc.GetParLength(end.Par) - 1;
        else
            pastEnd = true;
    }
    // Moving the end before the mark can put it in front of the start. With length 7 and both
    // positions at offset 7, the end becomes 6 and is pulled back to 7, which leaves an empty
    // range.
    if (CompareDocPos(end, start) < 0)
        end = start;
}

// Floating shapes anchored in wholly deleted paragraphs leave the stacking order.
void TDeleteCall::DropAnchoredShapes(const TDocPos& start, const TDocPos& end, bool pastEnd)
{
    // When the start lies inside a paragraph, no shape is dropped.
    if (start.Offset != 0 || !HasFloatingShapes(doc))
        return;
    // The last paragraph that goes as a whole. For (3,0) to (5,0) it is 4. Within one paragraph,
    // as in (3,0) to (3,4), it is 2, which is below the start, so the loop does not run.
    const int32_t last = pastEnd || end.Offset >= doc.GetParLength(end.Par) ? end.Par : end.Par - 1;
    for (int i = 0; i < doc.Shapes->Count() && last >= start.Par; ++i) {
        TShape* sh = doc.Shapes.At(i);
        if (!sh->IsFloating() || (sh->Flags & shRemoved) || !sh->AnchorPar)
            continue;
        const int32_t at = sh->AnchorPar->GetIndex();
        if (at >= start.Par && at <= last)
            ExecuteRecord(&doc, new TRemoveShapeFromZOrderOperation(&doc, sh));
    }
}

// Text boxes anchored in wholly deleted paragraphs go, and their text with
// them: the range grows over that text (up to the story's final mark, which
// stays).
void TDeleteCall::TakeShapeTextAlong(const TDocPos& start, TDocPos& end, bool pastEnd)
{
    // With the start inside a paragraph the range is left as it is. Text boxes are followed only
    // in the main story.
    if (start.Offset != 0 || !HasFloatingShapes(doc) || doc.StoryOfParagraph(start.Par) != stMain)
        return;
    // Last wholly deleted paragraph, worked out as in DropAnchoredShapes, but it grows below as
    // box text is found.
    int32_t last = pastEnd || end.Offset >= doc.GetParLength(end.Par) ? end.Par : end.Par - 1;
    std::vector<TField*> anchors;
    for (int32_t p = start.Par; p <= last; ++p) {
        // A negative result means that no box text follows this paragraph. Otherwise the result is
        // the last paragraph of that text, and p jumps to it so that the box's own paragraphs are
        // not searched for anchors.
        const int32_t text = LastShapeTextAfter(doc, p);
        if (text < 0)
            continue;
        const TList& shapes = *doc.Par(p)->AnchoredShapes;
        for (int i = 0; i < shapes.Count(); ++i)
            if (const TShape* s = ShapeOfHandle(int32_t(shapes.Int(i))); s && s->TextParCount > 0 && s->AnchorMarker)
                anchors.push_back(s->AnchorMarker);
        // The loop runs up to last, so raising it also lets the search go on behind the box text.
        // If paragraph 3 anchors a box whose text fills 4-5, a range (3,0) to (4,0) grows to end
        // at (6,0).
        last = std::max(last, text);
        p = text;
    }
    if (anchors.empty())
        return;
    // The end only ever moves forward here. If the box text reaches the story's last paragraph,
    // the end stops in front of that paragraph's mark.
    const int32_t storyLast = doc.StoryLastParagraph(stMain);
    if (CompareDocPos(end, TDocPos{last + 1, 0, 0, 0}) < 0 && !pastEnd)
        end = last < storyLast ? TDocPos{last + 1, 0, 0, 0} : TDocPos{storyLast, doc.GetParLength(storyLast) - 1, 0, 0};
    // The markers' positions must be current before RemoveWholeMarker copies them. The markers
    // were collected first, so the removals do not disturb the walk over the shapes.
    RebuildFieldIndex(doc);
    for (TField* f : anchors)
        RemoveWholeMarker(doc, f);
}

// Whole paragraphs of the main text, the last block first; the caret keeps
// its place in the text, or goes to where a block holding it stood.
void TDeleteCall::DeleteParagraphBlocks(const std::vector<std::pair<int32_t, int32_t>>& blocks)
{
    // This refers to the document's own caret, which each nested deletion moves; the position to
    // come back to is followed in keep.
    TDocPos& caret = CaretOf(doc);
    TDocPos keep = caret;
    // The blocks have to come last one first, since a deletion would shift the numbers of the
    // blocks after it.
    for (const auto& [first, last] : blocks) {
        DeleteStoryParagraphs(first, last, flags & dlNoNoteFollowUp);
        // Behind the block the caret moves up by the block's length: paragraph 10 becomes 7 after
        // 4-6 went. Inside the block it takes the place where the deletion left the caret, and
        // before it nothing changes.
        if (keep.Par > last)
            keep.Par -= last - first + 1;
        else if (keep.Par >= first)
            keep = caret;
    }
    caret = keep;
}

// 8. The surviving paragraph looks like the first one.
void TDeleteCall::KeepFirstParagraphFormat(const TDocPos& start, const TDocPos& end, bool pastEnd)
{
    // When paragraphs are joined, the mark of the last one survives and with it the last one's
    // format. The first one's format is put there only if its beginning stays in the text, or,
    // with dlListFormatPasses, if it belongs to a list. Within one paragraph, or past the story's
    // end, there is no joining.
    if ((flags & dlKeepLastFormat) || start.Par == end.Par || pastEnd ||
        !(start.Offset > 0 || ((flags & dlListFormatPasses) && !IsParAttrUndefined(doc.Par(start.Par)->Format, ppList) &&
                               GetParAttr(doc.Par(start.Par)->Format, ppList) != 0)))
        return;
    int32_t q = end.Par;
    if (end.Offset == 0 && q > start.Par)
        --q;
    // A copy, taken before any record runs. Equal formats are not recorded.
    const TParFormat first = doc.Par(start.Par)->Format;
    if (!SameParFormat(first, doc.Par(end.Offset == 0 ? end.Par : q)->Format)) {
        const int32_t target = end.Offset == 0 ? end.Par : q;
        // The record holds whichever format the paragraph does not have at the moment, so the same
        // swap serves undo and redo.
        class TParFormatSwap : public TSubOperation {
        public:
            TParFormatSwap(TDoc* d, int32_t p, const TParFormat& f) : Doc(d), Par(p), Format(f) {}
            void Undo() override
            {
                std::swap(Doc->Par(Par)->Format, Format);
                MarkChangedParagraph(Doc, Par);
                Doc->SetFlag(dfStructureChanged, true);
            }
            void Redo() override { Undo(); }
            TDoc* Doc;
            // A number and not a pointer, so it is right only while the records are replayed in
            // their order; this one is made before the text goes and uses the numbering of that
            // time.
            int32_t Par;
            TParFormat Format;
        };
        ExecuteRecord(&doc, new TParFormatSwap(&doc, target, first));
    }
    // For a list paragraph the character format of its closing mark is handed on as well, again as
    // a record. It covers just the target's last character: in a paragraph 9 long, offsets 8 to 9.
    const TParFormat& ff = doc.Par(start.Par)->Format;
    if (!IsParAttrUndefined(ff, ppList) && GetParAttr(ff, ppList) != 0) {
        const int32_t target = end.Offset == 0 ? end.Par : q;
        TPar* fp = doc.Par(start.Par);
        TCharFormat closing;
        FormatAtByte(*fp, ByteOfChar(*fp, std::max(fp->Length - 1, 0)), closing);
        const int32_t len = doc.GetParLength(target);
        ExecuteRecord(&doc, new TFormatFontOperation(&doc, TDocPos{target, std::max(len - 1, 0), 0, 0},
                                                     TDocPos{target, len, 0, 0}, closing));
    }
}

// Note references wholly inside the range (main story): their bodies go too.
std::vector<TField*> TDeleteCall::NoteBodiesInRange(const TDocPos& start, const TDocPos& end, int story)
{
    std::vector<TField*> notes;
    // No references are looked up when follow-up is switched off, outside the main story, or in a
    // document without fields. Range then sees an empty list.
    if ((flags & dlNoNoteFollowUp) || story != stMain || FieldIndexOf(doc).Count() == 0)
        return notes;
    TList list;
    TDocRange r{start, end};
    CollectFieldsInRange(doc, nullptr, r, list, 255, mkNoteRef);
    for (int i = 0; i < list.Count(); ++i) {
        TField* f = list.Obj<TField>(i);
        // The reference must lie wholly inside the range, and one without a partner has no body to
        // remove. The result holds the bodies, not the references, because the references
        // disappear with the text.
        if (CompareDocPos(f->Range.Start, start) >= 0 && CompareDocPos(f->Range.End, end) <= 0 && f->Partner)
            notes.push_back(f->Partner);
    }
    return notes;
}

// Headers and footers the ending section lacks move to it.
void TDeleteCall::MoveHeadersToEndSection(TSection* firstSection, const TDocPos& start, const TDocPos& end,
                                          int32_t last)
{
    const int32_t endPar = end.Offset == 0 && end.Par > start.Par ? end.Par : end.Par;
    TSection* endSection = SectionOfParagraph(doc, std::min(endPar, last));
    // A range that stays within one section leaves the headers alone.
    if (!endSection || endSection == firstSection)
        return;
    // The records take a full set of handles, so both sets start as copies of the present state.
    int32_t newHeaders[HeaderFooterCount], leftHeaders[HeaderFooterCount];
    bool moved = false;
    for (int h = 0; h < HeaderFooterCount; ++h) {
        newHeaders[h] = endSection->HeadersFooters[h];
        leftHeaders[h] = firstSection->HeadersFooters[h];
        // Slot by slot, 0 meaning none. If the first section has {5,0} and the ending one {0,8},
        // the ending one gets {5,8} and the first is left with {0,0}. Where both have a body, the
        // ending section keeps its own.
        if (firstSection->HeadersFooters[h] && !endSection->HeadersFooters[h]) {
            newHeaders[h] = firstSection->HeadersFooters[h];
            leftHeaders[h] = 0;
            moved = true;
        }
    }
    // The starting section lets go of what moved, so that the clean-up
    // of removed sections below leaves those bodies alone.
    if (moved) {
        ExecuteRecord(&doc, new TChangeSectHeadersOperation(&doc, endSection, newHeaders));
        ExecuteRecord(&doc, new TChangeSectHeadersOperation(&doc, firstSection, leftHeaders));
    }
}

// The remaining text takes the first section's settings.
void TDeleteCall::GiveFirstSectionSettings(TSection* holder, const TSectionFormat& format, const TPageSetup& setup)
{
    class TSectionSettingsSwap : public TSubOperation {
    public:
        TSectionSettingsSwap(TDoc* d, TSection* s, const TSectionFormat& f, const TPageSetup& p)
            : Doc(d), Section(s), Format(f), Setup(p) {}
        // As with the paragraph formats, one swap serves both directions. The section is held by
        // pointer, so its object has to live as long as the record.
        void Undo() override
        {
            std::swap(Section->Format, Format);
            std::swap(Section->PageSetup, Setup);
            Doc->SetFlag(dfSectionRangesStale, true);
            MarkChangedParagraph(Doc, 0);
        }
        void Redo() override { Undo(); }
        TDoc* Doc;
        TSection* Section;
        TSectionFormat Format;
        TPageSetup Setup;
    };
    ExecuteRecord(&doc, new TSectionSettingsSwap(&doc, holder, format, setup));
}

// Whole paragraphs of another story (note bodies, header bodies): the
// story's last paragraph goes with its mark.
void TDeleteCall::DeleteStoryParagraphs(int32_t first, int32_t lastPar, uint32_t innerFlags)
{
    const int story = doc.StoryOfParagraph(first);
    TDocPos e{lastPar + 1, 0, 0, 0};
    // An end behind the story is set to the paragraph after its last one. Range reads this as past
    // the end, and dlEndAsGiven keeps PlaceEndAtMark from taking that back, so the final mark goes
    // too.
    if (e.Par > doc.StoryLastParagraph(story))
        e = TDocPos{doc.StoryLastParagraph(story) + 1, 0, 0, 0};
    // A separate object: the outer call's flags do not apply, and its deletion count and table
    // list do not change.
    TDeleteCall inner(doc, innerFlags | dlEndAsGiven);
    inner.Range(TDocPos{first, 0, 0, 0}, e);
    // Callers go on to read marker positions of other bodies, which this deletion may have moved.
    RebuildFieldIndex(doc);
}

// The bodies of deleted note references, and the header and footer bodies of
// the sections that went unless a remaining section still refers to them.
void TDeleteCall::DeleteNotesAndHeaders(std::vector<TField*>& notes, const std::vector<TSection*>& sectionsSeen,
                                        bool sectionsGone)
{
    TDocPos& caret = CaretOf(doc);
    // During a replace this flag makes Range skip its marker upkeep, because the replace does that
    // around the changed text. The bodies lie elsewhere, so their deletions need upkeep of their
    // own.
    doc.PushFlagOff(dfReplaceKeepsMarkers);
    const TDocPos keep = caret;
    // Endnotes first, then footnotes; bodies that follow each other go in one deletion.
    std::sort(notes.begin(), notes.end(), [](TField* a, TField* b) {
        // Descending order, so that deleting one body does not move those still to come.
        return CompareDocPos(a->Range.Start, b->Range.Start) > 0;
    });
    RebuildFieldIndex(doc);
    for (size_t i = 0; i < notes.size();) {
        TField* b = notes[i];
        TDocPos s{b->Range.Start.Par, 0, 0, 0};
        TDocPos e{b->Range.End.Par + 1, 0, 0, 0};
        size_t j = i + 1;
        // Joins bodies that touch. With bodies in paragraphs 20, 19 and 15, the first round
        // reaches back from 20 to 19 and deletes 19-20; 15 is left for the next round.
        while (j < notes.size() && notes[j]->Range.End.Par + 1 == s.Par) {
            s.Par = notes[j]->Range.Start.Par;
            ++j;
        }
        DeleteStoryParagraphs(s.Par, e.Par - 1, dlNoNoteFollowUp);
        // Each nested deletion leaves the caret in the story it worked on, so it is put back.
        caret = keep;
        i = j;
    }
    if (sectionsGone) {
        // Sections can share a body, so the handles in use by the remaining sections are gathered
        // before any body is removed.
        std::vector<int32_t> stillUsed;
        for (int i = 0; i < SectionCount(doc); ++i)
            for (int32_t h : doc.Sections.At(i)->HeadersFooters)
                if (h)
                    stillUsed.push_back(h);
        for (TSection* gone : sectionsSeen) {
            // The list was taken before the deletion. Sections that have left the document are
            // still read here, so their objects must not be freed by the deletion.
            if (doc.Sections->Contains(gone))
                continue;
            for (int32_t h : gone->HeadersFooters) {
                if (!h || std::find(stillUsed.begin(), stillUsed.end(), h) != stillUsed.end())
                    continue;
                TField* marker = FieldOfHandle(h);
                // The marker may be gone already, for instance when two removed sections named the
                // same body and the first of them took it.
                if (!marker || !doc.Markers->Contains(marker))
                    continue;
                // Earlier rounds moved text, so the index is rebuilt before the marker's
                // paragraphs are read.
                RebuildFieldIndex(doc);
                if (doc.StoryOfParagraph(marker->Range.Start.Par) != stHeaders)
                    continue;
                DeleteStoryParagraphs(marker->Range.Start.Par, marker->Range.End.Par, dlNoNoteFollowUp | dlUpkeepFromEnd);
                caret = keep;
            }
        }
    }
    caret = keep;
    doc.PopFlag();
}

// A range that crossed a table's edge leaves the table to repair afterwards.
void TDeleteCall::RememberTable(const TDocPos& start)
{
    // Runs after the deletion, when the start may lie behind the last paragraph.
    int32_t p = std::min(start.Par, doc.ParCount() - 1);
    // If the table's end was removed, the start now stands just after the table, so the paragraph
    // before it is tried too.
    if (!ParInTable(doc, p) && p > 0 && ParInTable(doc, p - 1))
        --p;
    if (ParInTable(doc, p)) {
        TDocRange t;
        GetTableRange(doc, p, t);
        tables.push_back(t);
    }
}

// 7. A single cell mark stays unless a table edit runs.
bool TDeleteCall::KeepsCellMark(const TDocPos& start, const TDocPos& end)
{
    // PlaceEndAtMark has by now turned an end behind the cell mark into the start of the next
    // paragraph, and that is the form tested here. When this is true, Range returns without
    // deleting anything, text before the mark included. NormalizeTable sets the flag to be able to
    // remove rows.
    return !doc.Flag(dfTableStructureEdit) && end.Par == start.Par + 1 && end.Offset == 0 &&
           ParInTable(doc, start.Par) && doc.Par(start.Par)->LastChar() == chCellEnd;
}

TDeleteCall::TSectionsBefore TDeleteCall::NoteSections(const TDocPos& start, int story)
{
    TSectionsBefore s;
    s.Count = SectionCount(doc);
    // Sections can go only from a main story that has several of them; in other cases Seen stays
    // empty and the later comparison is skipped.
    if (story == stMain && s.Count > 1)
        for (int i = 0; i < s.Count; ++i)
            s.Seen.push_back(doc.Sections.At(i));
    // Null without sections or when none is found. Range tests it before moving headers.
    s.First = s.Count > 0 ? SectionOfParagraph(doc, start.Par) : nullptr;
    if (s.First) {
        s.Format = s.First->Format;
        s.Setup = s.First->PageSetup;
        s.FirstLast = s.First->LastPar;
    }
    return s;
}

// The text itself goes as one record; table ranges found by earlier
// (later-placed) ranges move up with it. formats: those at the deletion.
void TDeleteCall::RemoveText(const TDocPos& start, const TDocPos& end, bool pastEnd, int32_t last, int story,
                             TCharFormat (&formats)[2])
{
    // The number of paragraphs removed is taken from the count before and after, not from the
    // positions.
    const int32_t parsBefore = doc.ParCount();
    auto* r = new TInsDelOperation(&doc);
    r->State = 1;
    r->Start = start;
    // Past the end the record runs to the start of the paragraph after the last, so that the final
    // mark is included.
    r->End = pastEnd ? TDocPos{last + 1, 0, 0, 0} : end;
    r->ParBreaks = end.Par - start.Par;
    r->MarkParagraph = (flags & dlNoParagraphMark) ? 0 : 1;
    r->RememberEditPos = doc.Flag(dfTextOperation) && !doc.Flag(dfSmartSpaceRepair) ? 1 : 0;
    r->Story = uint8_t(story);
    // Run here and stored afterwards, because the formats at the deletion are read from the
    // document in between.
    r->Redo();
    TEditState& st = EditStateOf(doc);
    st.DeletionFormats[0] = doc.LastDeletionFormats[0];
    st.DeletionFormats[1] = doc.LastDeletionFormats[1];
    // The caller gets its own copy, since the deletions that follow overwrite the edit state.
    formats[0] = doc.LastDeletionFormats[0];
    formats[1] = doc.LastDeletionFormats[1];
    AddSubOperation(&doc, r);
    const int32_t removedPars = parsBefore - doc.ParCount();
    if (removedPars > 0)
        for (TDocRange& t : tables)
            if (t.Start.Par > start.Par) {
                // A table remembered at paragraphs 12-15 becomes 9-12 when three paragraphs go at
                // paragraph 4.
                t.Start.Par -= removedPars;
                t.End.Par -= removedPars;
            }
}

// The caret goes to the start, or back to the story's end when nothing is
// left there; true in the second case.
bool TDeleteCall::PlaceCaretAfter(const TDocPos& start, int story)
{
    TDocPos& caret = CaretOf(doc);
    // The story can end before the start only when its final paragraph was taken. The caret then
    // goes in front of the mark of the new last paragraph.
    const int32_t newLast = doc.StoryLastParagraph(story);
    if (newLast < start.Par) {
        SetDocPos(newLast, std::max(doc.GetParLength(newLast) - 1, 0), caret);
        return true;
    }
    caret = start;
    return false;
}

void TDeleteCall::Range(TDocPos start, TDocPos end)
{
    const int story = doc.StoryOfParagraph(start.Par);
    const int32_t last = doc.StoryLastParagraph(story);
    // Whether the end, as given, reached the story's final character.
    const bool reachedEnd = end.Par > last || (end.Par == last && end.Offset >= doc.GetParLength(last) - 1);
    // 1. An end beyond the last paragraph: the end of the last paragraph.
    bool pastEnd = false;
    // The offset is set to the full length, so the later steps see the final mark as selected.
    if (end.Par > last) {
        SetDocPos(last, doc.GetParLength(last), end);
        pastEnd = true;
    }
    // 2. From inside a paragraph outside tables into a table: nothing.
    if (start.Offset >= 1 && !ParInTable(doc, start.Par) && ParInTable(doc, end.Par))
        return;
    // Must come before PlaceEndAtMark: whole cells are recognized by the end as given, which that
    // step would move into the next paragraph.
    if (DeleteWholeCells(start, end))
        return;
    PlaceEndAtMark(start, end, pastEnd);
    // This one needs the end as PlaceEndAtMark left it.
    if (KeepsCellMark(start, end))
        return;
    KeepDeletionInShapeText(doc, start, end, pastEnd);
    // Goes before TakeShapeTextAlong, which lengthens the range and takes out anchor markers.
    DropAnchoredShapes(start, end, pastEnd);
    TakeShapeTextAlong(start, end, pastEnd);
    // Taken before the boxes' text moves out of the range: the boxes know their paragraphs.
    TShapeTexts boxes(doc);
    MoveShapeTextPastDeletion(doc, start, end, pastEnd);
    // Decided before the text goes, because afterwards the paragraph numbers stand for other
    // paragraphs. It holds when one end is in a table and the other is not, or when the ends are
    // in two different tables.
    const bool crossesTable = ParInTable(doc, start.Par) != ParInTable(doc, end.Par) ||
                              (ParInTable(doc, start.Par) && !SameTable(doc, start.Par, end.Par));
    KeepFirstParagraphFormat(start, end, pastEnd);
    TEditState& st = EditStateOf(doc);
    // Nothing is left to remove, but a replace still reads the deletion formats for its new text,
    // so both are set from the character at the start. The range does not count as deleted.
    if (SameDocPos(start, end) && !pastEnd) {
        TPar* p = doc.Par(start.Par);
        FormatAtByte(*p, ByteOfChar(*p, start.Offset), st.DeletionFormats[0]);
        st.DeletionFormats[1] = st.DeletionFormats[0];
        return;
    }
    // A replace that keeps its hyperlinks has none to watch.
    const std::vector<THyperlinkWatch> links =
        doc.Flag(dfKeepHyperlinkOnReplace) ? std::vector<THyperlinkWatch>{} : WatchHyperlinks(doc, TDocRange{start, end});
    // Notes and sections are noted while the references and sections still exist; their follow-up
    // comes after the text has gone.
    std::vector<TField*> notes = NoteBodiesInRange(start, end, story);
    const TSectionsBefore sections = NoteSections(start, story);
    if (!(flags & dlNoSectionTransfer) && sections.First && story == stMain)
        MoveHeadersToEndSection(sections.First, start, end, last);
    // A replace sets the flag and runs its own upkeep around deletion and insertion, so the two
    // must not be nested.
    const bool upkeep = !doc.Flag(dfReplaceKeepsMarkers);
    if (upkeep)
        BeginMarkerUpkeep(doc, (flags & dlUpkeepFromEnd) ? end : start, end, false);

    TCharFormat formats[2];
    RemoveText(start, end, pastEnd, last, story, formats);
    // Where whole paragraphs went, there are no two pieces of text on one line whose spaces would
    // need fixing.
    const bool wholePars = start.Offset == 0 && (end.Offset == 0 || pastEnd);
    const bool movedBack = PlaceCaretAfter(start, story);
    if (upkeep)
        EndMarkerUpkeep(doc, start, start);
    // The paragraphs of the boxes were moved out of the range earlier and are deleted now as
    // blocks.
    DeleteParagraphBlocks(boxes.AfterDelete());
    // When the text is deleted from one section through to the document's end, the last section is
    // the one that survives, with its own settings. The text in front belonged to the first
    // section, so the survivor gets the settings saved before the deletion.
    TSection* holder = SectionCount(doc) > 0 ? doc.Sections.At(SectionCount(doc) - 1) : nullptr;
    if (!(flags & dlNoSectionTransfer) && reachedEnd && sections.Count > 1 && sections.FirstLast >= start.Par &&
        holder && holder != sections.First)
        GiveFirstSectionSettings(holder, sections.Format, sections.Setup);
    TDocPos& caret = CaretOf(doc);
    if ((flags & dlSmartSpacing) && !movedBack && !wholePars) {
        TSmartSpacingResult res;
        FixSmartSpacing(doc, caret, res);
        // Spaces removed to the left shift the caret: start offset 10 with one such space gives 9.
        SetDocPos(start.Par, start.Offset - res.RemovedLeft, caret);
    }
    const bool followUp = !(flags & dlNoNoteFollowUp) && story == stMain;
    const bool sectionsGone = followUp && !sections.Seen.empty() && SectionCount(doc) != sections.Count;
    if (followUp && (!notes.empty() || sectionsGone))
        DeleteNotesAndHeaders(notes, sections.Seen, sectionsGone);
    UpdateWatchedHyperlinks(doc, links);
    // The nested deletions of boxes, notes and headers have replaced these values, so those of
    // this range are put back for the caller.
    st.DeletionFormats[0] = formats[0];
    st.DeletionFormats[1] = formats[1];
    if (!(flags & dlNoParagraphMark))
        CheckDropCaps(doc, caret.Par);
    ++deleted;
    if (crossesTable)
        RememberTable(start);
}

} // namespace

// With a fragment, its ranges are deleted and start and end are not used; without one, the single
// range from start to end is deleted. Shapes go first, then the text, then the crossed tables are
// repaired, and the caret is handed on last.
void DeleteFragments(TDoc& doc, const TCompoundFragment* fragment, const TDocPos& start, uint32_t flags,
                     const TDocPos& end)
{
    // Selected floating shapes go first, their selection recorded around it;
    // a text box's paragraphs go after the range.
    std::unique_ptr<TShapeTexts> boxes;
    if (flags & dlShapes) {
        std::vector<TShape*> floating;
        if (const TList* selected = doc.SelectionLists[slSelectedShapes])
            for (int i = 0; i < selected->Count(); ++i)
                if (TShape* sh = ShapeOfHandle(int32_t(selected->Int(i))); sh && sh->IsFloating())
                    floating.push_back(sh);
        if (!floating.empty()) {
            RecordShapeSelection(doc);
            // With dlNoParagraphMark the shapes stay and only their selection is recorded.
            // Otherwise the boxes' paragraphs are noted before the anchor markers go.
            if (!(flags & dlNoParagraphMark)) {
                boxes = std::make_unique<TShapeTexts>(doc);
                RebuildFieldIndex(doc);
                for (TShape* sh : floating)
                    if (sh->AnchorMarker)
                        RemoveWholeMarker(doc, sh->AnchorMarker);
                doc.SelectionLists[slSelectedShapes]->Clear();
                RecordShapeSelection(doc);
            }
        }
    }
    TDeleteCall call(doc, flags);
    // Tables are repaired once at the end. A NormalizeTable call made while ranges are still being
    // deleted returns at once.
    doc.PushFlagOn(dfTableNormalizeSuspended);
    if (fragment) {
        // The caller's fragment must not change, so the copy is the one normalized.
        TCompoundFragment* copy = CloneCompoundFragment(*fragment);
        copy->Normalize();
        bool first = true;
        // From the last range to the first, so that the positions of the remaining ranges still
        // fit the text.
        for (int i = copy->Count() - 1; i >= 0; --i) {
            TDocRange r = copy->GetRange(i);
            if (!first) {
                const TDocPos& caret = CaretOf(doc);
                // The caret stands where the previous deletion began, and text behind it has
                // changed. A range reaching over it is cut there: with the caret at (5,2), the
                // range (4,0) to (5,6) ends at (5,2).
                if (CompareDocPos(r.Start, caret) > 0)
                    r.Start = caret;
                if (CompareDocPos(r.End, caret) > 0)
                    r.End = caret;
            }
            if (IsDocRangeEmpty(r))
                continue;
            // With smart cut each range decides for itself, and spaces are fixed only around whole
            // words.
            if (flags & dlSmartCut)
                call.flags = IsWholeWordRange(doc, r) ? (call.flags | dlSmartSpacing) : (call.flags & ~dlSmartSpacing);
            call.Range(r.Start, r.End);
            first = false;
        }
        ReleaseCompoundFragment(copy);
    } else {
        call.Range(start, end);
    }
    if (boxes)
        call.DeleteParagraphBlocks(boxes->AfterDelete());
    // Has to come before the repair, since NormalizeTable does nothing while the flag is on.
    doc.PopFlag();
    for (auto it = call.tables.rbegin(); it != call.tables.rend(); ++it)
        if (ParInTable(doc, it->Start.Par))
            NormalizeTable(doc, it->Start.Par);
    if ((call.deleted > 0 || doc.Flag(dfWholeStorySelected)) && !doc.Flag(dfSmartSpaceRepair)) {
        if (doc.Flag(dfWholeStorySelected)) {
            // The emptied story starts over in Normal, or in its style's own format.
            const int32_t caretPar = CaretOf(doc).Par;
            const int story = doc.StoryOfParagraph(caretPar);
            TDocRange par{};
            SetDocRange(caretPar, 0, caretPar, doc.GetParLength(caretPar), par);
            const TParFormat& pf = doc.Par(caretPar)->Format;
            // A paragraph with no defined style counts as style 0. Only the main story changes its
            // style; other stories keep theirs and lose their own formatting.
            const int32_t style = IsParAttrUndefined(pf, ppStyle) ? 0 : GetParAttr(pf, ppStyle);
            if (story == stMain && style != 0) {
                ApplyStyleToParagraph(doc, caretPar, 0);
            } else {
                ResetToStyleFormat(doc, nullptr, &par, false);
            }
            // The emptied story loses its markers but note bodies and header/footer stories.
            RebuildFieldIndex(doc);
            const int32_t a = doc.StoryFirstParagraph(story), b = doc.StoryLastParagraph(story);
            // Collected first and removed afterwards, last to first, because removing markers
            // changes the index being walked.
            std::vector<TField*> gone;
            const TList& index = FieldIndexOf(doc);
            for (int i = 0; i < index.Count(); ++i) {
                TField* f = index.Obj<TField>(i);
                if (f->Range.Start.Par >= a && f->Range.Start.Par <= b && f->Kind != mkNoteBody &&
                    f->Kind != mkHeaderFooter)
                    gone.push_back(f);
            }
            for (auto it = gone.rbegin(); it != gone.rend(); ++it)
                RemoveWholeMarker(doc, *it);
        }
        ResetPostActionSelection(doc);
    }
    SetPostActionCaret(doc, CaretOf(doc));
}

namespace {

// After the deletion half of a replace: the formats beside the caret are
// those of the character after the removed range.
void TakeDeletionFormats(TDoc& doc, const TEditState& st, const TDocPos& start)
{
    // Reads what DeleteFragments has just left in the edit state, so it must run before anything
    // else deletes. At offset 0 the paragraph has no character before the caret, and the same
    // format serves both sides.
    doc.FormatAfterCaret = st.DeletionFormats[1];
    if (start.Offset == 0)
        doc.FormatBeforeCaret = st.DeletionFormats[1];
}

// An end after the story's final mark moves before it; with the Delete
// command's rules the mark goes when the range starts at the start of a
// paragraph that is neither the story's first nor a section's first.
void ClampReplaceEnd(TDoc& doc, const TDocPos& start, TDocPos& end, uint32_t flags)
{
    const int story = doc.StoryOfParagraph(start.Par);
    const int32_t last = doc.StoryLastParagraph(story);
    if (end.Par > last || (end.Par == last && end.Offset >= doc.GetParLength(last))) {
        // When keep holds, the end is left behind the mark and PlaceEndAtMark makes the final
        // decision. Otherwise it moves before the mark: in a last paragraph 6 long, (8,6) becomes
        // (8,5).
        const bool keep = (flags & dlDeleteCommand) && start.Par != doc.StoryFirstParagraph(story) &&
                          start.Offset == 0 &&
                          !(SectionCount(doc) > 1 && SectionOfParagraph(doc, start.Par) &&
                            SectionOfParagraph(doc, start.Par)->FirstPar == start.Par);
        if (!keep)
            SetDocPos(last, std::max(doc.GetParLength(last) - 1, 0), end);
    }
}

} // namespace

void ReplaceRangeWithText(TDoc& doc, const TDocPos& startIn, const TDocPos& endIn, uint32_t flags,
                          TPlainText text)
{
    TDocPos start = startIn, end = endIn;
    ClampReplaceEnd(doc, start, end, flags);
    SuspendDropCap(doc, start);
    // Keep-format mode: the paragraphs' formats go to the new paragraphs in order.
    std::vector<std::pair<TParFormat, TCharFormat>> kept;
    // Only of use when several paragraphs are replaced by text that has paragraph breaks itself.
    // An end behind a mark also takes in the following paragraph's format.
    if (doc.Flag(dfKeepFormatMode) && start.Par != end.Par && text.HasCR()) {
        int32_t to = end.Par;
        if (end.Offset >= doc.GetParLength(end.Par) && to + 1 < doc.ParCount())
            ++to;
        for (int32_t p = start.Par; p <= to; ++p) {
            TPar* par = doc.Par(p);
            TCharFormat mark;
            FormatAtByte(*par, ByteOfChar(*par, std::max(par->Length - 1, 0)), mark);
            kept.emplace_back(par->Format, mark);
        }
    }
    if (!doc.Flag(dfKeepHyperlinkOnReplace) && FieldIndexOf(doc).Count() > 0) {
        TField* link = FindFieldOfTypeAt(doc, start, ftHyperlink);
        // The link goes with its look, so the new text does not take the link's underline and colour.
        if (link && SameDocPos(link->Range.Start, start) && SameDocPos(link->Range.End, end))
            RemoveHyperlinkBody(doc, link);
    }
    // The format at the start is read while the old text is still there. Its highlight is kept and
    // put back after the deletion formats have been taken over.
    UpdateCurrentFormat(doc, start, false);
    const int32_t highlight = doc.CurCharFormat[cpHighlight];
    // Stops Range from doing its own upkeep; the pair of upkeep calls here spans the deletion and
    // the insertion as one change.
    doc.SetFlag(dfReplaceKeepsMarkers, true);
    const bool upkeep = !doc.Flag(dfNoUpkeepInReplace);
    if (upkeep)
        BeginMarkerUpkeep(doc, start, end, false);
    // Smart spacing is masked out, so that no spaces are removed at the gap that the new text is
    // about to fill.
    DeleteFragments(doc, nullptr, start, flags & ~uint32_t(dlSmartSpacing), end);
    TEditState& st = EditStateOf(doc);
    TakeDeletionFormats(doc, st, start);
    // The new text takes the format of the deleted text, with the saved highlight and a newly
    // computed language, unless the flag says that the current format is to stand.
    if (!doc.Flag(dfFormatAtParEnd)) {
        doc.CurCharFormat = st.DeletionFormats[0];
        doc.CurCharFormat[cpHighlight] = highlight;
        int32_t language = doc.CurCharFormat[cpLanguage];
        ComputeTypingLanguage(doc, language);
        doc.CurCharFormat[cpLanguage] = language;
    }
    doc.PushFlagOn(dfSkipUpkeepOnInsert);
    InsertPlainText(doc, text, start, flags);
    doc.PopFlag();
    doc.SetFlag(dfReplaceKeepsMarkers, false);
    if (upkeep)
        EndMarkerUpkeep(doc, start, CaretOf(doc));
    if (!kept.empty()) {
        // Recorded, so that undo gives the paragraphs their formats back.
        const int32_t to = CaretOf(doc).Par;
        for (int32_t p = start.Par, n = 0; p <= to; ++p, ++n) {
            // The last new paragraph takes the last kept format, and the others go in order,
            // repeating the last if they run out. With A, B, C kept, two paragraphs get A, C and
            // four get A, B, C, C.
            const auto& k = p == to ? kept.back() : kept[size_t(std::min<int32_t>(n, int32_t(kept.size()) - 1))];
            TDocRange par{}, mark{};
            SetDocPos(p, 0, par.Start);
            SetDocPos(p, doc.GetParLength(p), par.End);
            FormatParagraphs(doc, nullptr, &par, k.first);
            // The closing mark has its own character format, which is restored over just that
            // character.
            SetDocPos(p, std::max(doc.GetParLength(p) - 1, 0), mark.Start);
            mark.End = par.End;
            if (!IsDocRangeEmpty(mark))
                ExecuteRecord(&doc, new TFormatFontOperation(&doc, mark.Start, mark.End, k.second));
        }
    }
    ResumeDropCap(doc);
    if (!(flags & itSelectInserted))
        ResetPostActionSelection(doc);
}

void ReplaceRangeWithContent(TDoc& doc, const TDocPos& startIn, const TDocPos& endIn, uint32_t flags,
                             int32_t paragraphBreaks, const TMemory& content)
{
    // Built like ReplaceRangeWithText, with one upkeep around deletion and insertion, but it
    // leaves the current character format, the links and the keep-format mode alone.
    TDocPos start = startIn, end = endIn;
    ClampReplaceEnd(doc, start, end, flags);
    doc.SetFlag(dfReplaceKeepsMarkers, true);
    const bool upkeep = !doc.Flag(dfNoUpkeepInReplace);
    if (upkeep)
        BeginMarkerUpkeep(doc, start, end, false);
    DeleteFragments(doc, nullptr, start, flags & ~uint32_t(dlSmartSpacing), end);
    TakeDeletionFormats(doc, EditStateOf(doc), start);
    doc.PushFlagOn(dfSkipUpkeepOnInsert);
    InsertText(doc, content, start, flags, doc.StoryOfParagraph(start.Par), paragraphBreaks);
    doc.PopFlag();
    doc.SetFlag(dfReplaceKeepsMarkers, false);
    if (upkeep)
        EndMarkerUpkeep(doc, start, CaretOf(doc));
    if (!(flags & itSelectInserted))
        ResetPostActionSelection(doc);
}

// ---- table repair ----------------------------------------------------------------------------------

bool NormalizeTable(TDoc& doc, int32_t par)
{
    // Returns true only when rows were deleted; changes to the format of rows do not count.
    if (doc.Flag(dfTableNormalizeSuspended) || !ParInTable(doc, par))
        return false;
    // The first flag keeps the row deletions below from starting another repair, and the second
    // lets them remove cell marks, which KeepsCellMark would otherwise protect. Both are popped
    // together at the end.
    doc.PushFlagOn(dfTableNormalizeSuspended);
    doc.PushFlagOn(dfTableStructureEdit);
    bool result = false;
    TDocRange table;
    GetTableRange(doc, par, table);
    TList rows;
    GetTableRows(doc, par, rows, table);
    // This list belongs to the function and is deleted at the end. It may be null, in which case
    // no edges are snapped.
    TList* edges = GetTableColumnBoundaries(doc, par, &rows, true);
    // First paragraph and row-end paragraph of each row, in table order.
    std::vector<std::pair<int32_t, int32_t>> rowPars;
    // The entries run parallel to rows, so both have to be read again after rows were deleted.
    auto findRows = [&] {
        rowPars.clear();
        int32_t first = table.Start.Par;
        for (int32_t p = table.Start.Par; p <= table.End.Par && p < doc.ParCount(); ++p)
            if (IsRowEndMark(doc, p)) {
                rowPars.emplace_back(first, p);
                first = p + 1;
            }
    };
    findRows();
    // Dead rows: every cell a continuation cell.
    for (int i = rows.Count() - 1; i >= 0; --i) {
        TTableRow* row = rows.Obj<TTableRow>(i);
        // A cell with Merged but not MergeStart continues the one above it. A row without cells is
        // not dead.
        bool dead = row->CellCount > 0;
        for (int c = 0; c < row->CellCount && dead; ++c)
            dead = row->Cells[c].Merged && !row->Cells[c].MergeStart;
        if (!dead)
            continue;
        if (size_t(i) >= rowPars.size())
            continue;
        DeleteFragments(doc, nullptr, TDocPos{rowPars[size_t(i)].first, 0, 0, 0}, dlEndAsGiven,
                        TDocPos{rowPars[size_t(i)].second + 1, 0, 0, 0});
        result = true;
    }
    if (result) {
        rows.Clear();
        if (ParInTable(doc, table.Start.Par)) {
            GetTableRows(doc, table.Start.Par, rows, table);
            findRows();
        }
    }
    if (ParInTable(doc, table.Start.Par)) {
        // Finds the cell below by its left and right edges, not by its index, since rows can have
        // different numbers of cells. Null when no cell fits or the one that fits is not a
        // continuation.
        auto continuationBelow = [&](int r, int32_t left, int32_t right) -> const TTableCell* {
            if (r + 1 >= rows.Count())
                return nullptr;
            TTableRow* below = rows.Obj<TTableRow>(r + 1);
            int32_t x = below->Left;
            for (int c = 0; c < below->CellCount; ++c) {
                const TTableCell& cell = below->Cells[c];
                if (NearlyEqualTwips(x, left) && NearlyEqualTwips(cell.RightEdge, right))
                    return cell.Merged && !cell.MergeStart ? &cell : nullptr;
                x = cell.RightEdge;
            }
            return nullptr;
        };
        // The same search upwards, but a merge start is accepted as well as a continuation.
        auto cellAbove = [&](int r, int32_t left, int32_t right) -> const TTableCell* {
            if (r == 0)
                return nullptr;
            TTableRow* above = rows.Obj<TTableRow>(r - 1);
            int32_t x = above->Left;
            for (int c = 0; c < above->CellCount; ++c) {
                const TTableCell& cell = above->Cells[c];
                if (NearlyEqualTwips(x, left) && NearlyEqualTwips(cell.RightEdge, right))
                    return cell.Merged ? &cell : nullptr;
                x = cell.RightEdge;
            }
            return nullptr;
        };
        TTableRow* firstRow = rows.Count() > 0 ? rows.Obj<TTableRow>(0) : nullptr;
        for (int r = 0; r < rows.Count(); ++r) {
            TTableRow* row = rows.Obj<TTableRow>(r);
            // The changes are made on a copy and compared at the end, so a row that needs nothing
            // is not formatted.
            TableRowData copy = row->Data();
            if (edges) {
                // Brings edges that almost match onto the common column boundaries; unset edges
                // are left as they are.
                copy.Left = SnapToNearEdge(copy.Left, *edges);
                for (int c = 0; c < copy.CellCount; ++c)
                    if (copy.Cells[c].RightEdge != EdgeUnset)
                        copy.Cells[c].RightEdge = SnapToNearEdge(copy.Cells[c].RightEdge, *edges);
            }
            // The first row's padding applies to the whole table.
            if (firstRow) {
                copy.PaddingLeft = firstRow->PaddingLeft;
                copy.PaddingTop = firstRow->PaddingTop;
                copy.PaddingRight = firstRow->PaddingRight;
                copy.PaddingBottom = firstRow->PaddingBottom;
            }
            // Cell paragraphs of this row, for the emptiness test.
            std::vector<TDocRange> cellRanges;
            const int32_t rowFirst = size_t(r) < rowPars.size() ? rowPars[size_t(r)].first : 0;
            const int32_t rowEnd = size_t(r) < rowPars.size() ? rowPars[size_t(r)].second : 0;
            // Collects one range per cell, in order, so that the cell index c also finds its
            // paragraphs. The row-end paragraph is left out.
            for (int32_t p = rowFirst; p < rowEnd;) {
                TDocRange cr;
                GetCellRange(doc, p, cr);
                cellRanges.push_back(cr);
                p = cr.End.Par + 1;
            }
            for (int c = copy.CellCount - 1; c >= 0; --c) {
                TTableCell& cell = copy.Cells[c];
                const int32_t left = c == 0 ? copy.Left : copy.Cells[c - 1].RightEdge;
                if (cell.MergeStart && cell.Merged) {
                    // Follows the merge down to its lowest cell, whose bottom border becomes that
                    // of the start cell. With the start in row 2 and continuations in rows 3 and
                    // 4, the border comes from row 4.
                    int rr = r;
                    const TTableCell* lowest = nullptr;
                    while (const TTableCell* below = continuationBelow(rr, left, cell.RightEdge)) {
                        lowest = below;
                        ++rr;
                    }
                    if (lowest)
                        cell.Borders[cbBottom] = lowest->Borders[cbBottom];
                } else if (cell.Merged) {
                    // A continuation must be empty and have a merged cell with the same edges
                    // above it; it then takes that cell's borders. If not, it becomes a start
                    // itself, so its text is not treated as part of another cell.
                    const bool empty = size_t(c) < cellRanges.size() && IsEmptyCellRange(cellRanges[size_t(c)]);
                    const TTableCell* above = r > 0 && empty ? cellAbove(r, left, cell.RightEdge) : nullptr;
                    if (!above)
                        cell.MergeStart = 1;
                    else if (std::memcmp(cell.Borders, above->Borders, sizeof cell.Borders) != 0)
                        std::memcpy(cell.Borders, above->Borders, sizeof cell.Borders);
                }
                // A start with nothing below it is no merge. This also catches a cell promoted
                // just above: a continuation with text in the last row first gets MergeStart and
                // then ends as an ordinary cell.
                if (cell.MergeStart && !continuationBelow(r, left, cell.RightEdge)) {
                    cell.MergeStart = 0;
                    cell.Merged = 0;
                }
            }
            if (copy.Height == 0) {
                bool allMerged = copy.CellCount > 0;
                // Merge starts count here as well as continuations, and the flags are those after
                // the repair above.
                for (int c = 0; c < copy.CellCount && allMerged; ++c)
                    allMerged = copy.Cells[c].Merged == 1;
                if (allMerged)
                    copy.Height = 360;
            }
            if (r > 0) {
                const TTableRow* prev = rows.Obj<TTableRow>(r - 1);
                // Header rows have to follow each other from the top. After a row that is no
                // header this one cannot be one, and after a header row it is one only if one of
                // its cells continues a merge from above.
                if (!prev->HeaderRow)
                    copy.HeaderRow = 0;
                else {
                    bool continuation = false;
                    for (int c = 0; c < copy.CellCount; ++c)
                        continuation = continuation || (copy.Cells[c].Merged && !copy.Cells[c].MergeStart);
                    copy.HeaderRow = continuation ? 1 : 0;
                }
            }
            if (std::memcmp(&copy, &row->Data(), sizeof copy) != 0)
                FormatRow(doc, row, rowEnd, copy);
        }
    }
    delete edges;
    doc.PopFlags(2);
    return result;
}

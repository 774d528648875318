/*
 * Carries out editing steps on whole paragraphs and on fragments: joining, splitting, sorting,
 * moving, and carrying text from one place to another. The handlers registered at the end unpack
 * an operation's arguments and call these functions, which change the document through undo
 * records or the shared insert, delete and paste routines. Most then set a post-action caret or
 * selection for the step. Paragraph numbers are inclusive and shift with each insertion or
 * deletion, so the loops either work from the end or adjust their bounds as they go. Moving or
 * copying a fragment goes through RTF in memory, written before the source is deleted and pasted
 * afterwards.
 */
#include "editing/Paragraphs.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/DocDeps.h"
#include "document/Fragment.h"
#include "document/HiddenText.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/OpsCommon.h"
#include "editing/Paste.h"
#include "editing/TableOps.h"
#include "foundation/Constants.h"
#include "foundation/MsgIntf.h"
#include "formats/native/DocIO.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "layout/Line.h"
#include "layout/ScrollSelected.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"

namespace {

using namespace editops;

// An empty paragraph counts as blank too, because the end mark is left out of the text and all_of
// is true for an empty string.
bool IsBlankParagraph(TDoc& doc, int32_t par)
{
    const std::u16string s = ParText(doc, par);
    return std::all_of(s.begin(), s.end(), IsSpacingWhite);
}

char16_t LastCharOf(TDoc& doc, int32_t par)
{
    return doc.Par(par)->LastChar();
}

// A paragraph number outside the document gives false, so callers may pass the neighbour of a
// first or last paragraph unchecked.
bool EndsWithSectionBreak(TDoc& doc, int32_t par)
{
    return par >= 0 && par < doc.ParCount() && LastCharOf(doc, par) == chSectionEnd;
}

// The progress display of a long step, when none runs already.
class TStepProgress {
public:
    // A tenth of the steps is added as a head start, so the display begins above zero. With 200
    // steps FBase is 20 and the total 220: the call to Step here reports 20, and the 200 later
    // calls report 21 to 220.
    TStepProgress(int32_t steps, uint8_t nameIndex)
    {
        if (steps <= 50 || DocServices.ProgressShown())
            return;
        FOn = true;
        FBase = steps / 10;
        const std::string caption =
            "Performing " + std::string(OperationName(nameIndex)) + " ...";
        DocServices.BeginProgress(zrv::platform::Utf8ToUtf16(caption), steps + FBase);
        Step();
    }
    // Ends the display only if this object began it; one that was already running belongs to an
    // outer step and goes on.
    ~TStepProgress()
    {
        if (FOn)
            DocServices.EndProgress(false);
    }
    void Step()
    {
        if (FOn)
            DocServices.Progress(FBase + FDone++);
    }

private:
    bool FOn = false;
    int32_t FBase = 0;
    int32_t FDone = 0;
};

// The collapsed-heading blocks as [first, last] paragraph pairs.
std::vector<std::pair<int32_t, int32_t>> HiddenBlocks(TDoc& doc)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    TLease blocks = Lease(NewCompoundFragment());
    AppendHiddenBlocks(doc, *blocks);
    // A new fragment holds one empty range, so without this test a document with no hidden blocks
    // would yield a false pair.
    if (IsCollapsedFragment(blocks.get()))
        return out;
    for (int i = 0; i < blocks->Count(); ++i)
        out.emplace_back(blocks->GetRange(i).Start.Par, blocks->GetRange(i).End.Par);
    return out;
}

// The text of the text boxes of the main text: it stays after its anchor paragraph.
std::vector<std::pair<int32_t, int32_t>> ShapeTextBlocks(TDoc& doc)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int i = 0; doc.Shapes && i < doc.Shapes->Count(); ++i) {
        TShape* s = doc.Shapes.At(i);
        int32_t first = 0, last = 0;
        if (s->TextParCount > 0 && !(s->Flags & shRemoved) && GetShapeTextRange(*s, first, last))
            out.emplace_back(first, last);
    }
    // The order matters to MoveParagraphs, which takes in adjoining blocks in one pass: with a
    // block ending at 5, text at 6 to 7 and then at 8 to 9 is added only if the pairs come in
    // rising order.
    std::sort(out.begin(), out.end());
    return out;
}

// First and last paragraph of a range of whole paragraphs.
void ParsOfRange(const TDocRange& r, int32_t& first, int32_t& last)
{
    first = r.Start.Par;
    last = r.End.Par;
    // An end at offset 0 takes in nothing of that paragraph: a range from paragraph 3 to the start
    // of 5 gives 3 to 4. The test against first keeps a range inside one paragraph from becoming
    // negative.
    if (last > first && r.End.Offset == 0)
        --last;
}

void Refuse(const char* text)
{
    AskMessageBox(text, mkInformation, mbOK);
}

} // namespace

// ---- joining and splitting ------------------------------------------------------------------------

void JoinParagraphs(TDoc& doc, int32_t first, int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, doc.ParCount() - 1);
    if (last <= first)
        return;
    TStepProgress progress(last - first, 24);
    // A seam is the boundary between two neighbours, and it is kept when either side is blank. The
    // count is taken before anything changes, both to find out early that there is nothing to join
    // and to work out the final selection.
    int32_t blankSeams = 0;
    for (int32_t c = last; c > first; --c)
        if (IsBlankParagraph(doc, c - 1) || IsBlankParagraph(doc, c))
            ++blankSeams;
    if (blankSeams == last - first)
        return;
    doc.PushFlagOn(dfNoSelectionRepaint);
    CancelSelection(doc, 0);
    doc.PopFlag();
    for (int32_t p = first; p < last;) {
        if (!IsBlankParagraph(doc, p) && !IsBlankParagraph(doc, p + 1)) {
            // Deleting from the end mark of p to the start of p + 1 merges the two. p then stays
            // where it is, since the paragraph that follows the merged one may be joined to it as
            // well, while last drops by one.
            DeleteFragments(doc, nullptr, At(p, doc.GetParLength(p) - 1), dlSmartSpacing, At(p + 1, 0));
            --last;
        } else {
            ++p;
        }
        progress.Step();
    }
    // Each kept seam leaves one more paragraph after first. Joining 4 to 8 with 6 blank keeps two
    // seams and leaves the paragraphs 4, 5 and 6, so end is 4 + 2.
    const int32_t end = std::min(first + blankSeams, doc.ParCount() - 1);
    SetPostActionSelection(doc, At(first, 0), At(end, doc.GetParLength(end)));
}

// Turns each laid-out line after a paragraph's first into a paragraph of its own, so the result
// depends on the current line breaks.
void SplitParagraphs(TDoc& doc, int32_t first, int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, doc.ParCount() - 1);
    if (last < first)
        return;
    // A single paragraph that has no lines yet is left as it is, and this is decided before the
    // selection is cancelled.
    if (first == last) {
        TPar* p = doc.Par(first);
        if (!(p->Flags & pfLaidOut) || !p->Lines || p->Lines->Count() == 0)
            return;
    }
    // CancelSelection below discards the selection; its first range is kept so that it can be put
    // back if no paragraph had a second line.
    const TDocRange remembered = SelectionOf(doc).GetRange(0);
    doc.PushFlagOn(dfNoSelectionRepaint);
    CancelSelection(doc, 0);
    doc.PopFlag();
    EnsureParagraphLaidOut(doc, last);
    const TEditOptions* options = LiveOptions().Edit;
    const uint32_t flags = options && (options->Flags & eoSmartCutAndPaste) ? uint32_t(itSmartSpacing) : 0u;
    int32_t added = 0;
    // From the last paragraph up, so that the new paragraphs do not shift the numbers of those
    // still to be split.
    for (int32_t p = last; p >= first; --p) {
        TPar* par = doc.Par(p);
        if (!par->Lines || par->Lines->Count() < 2)
            continue;
        // The offsets are copied out before any insertion, because inserting changes the paragraph
        // whose lines are being read.
        std::vector<int32_t> starts;
        for (int i = 1; i < par->Lines->Count(); ++i)
            starts.push_back(par->Lines->Obj<TLine>(i)->First);
        // Backwards, so that each remaining offset still lies in paragraph p. With lines starting
        // at 0, 40 and 83 the mark goes in at 83 first, then at 40; the other order would leave 83
        // pointing into the wrong text.
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            if (*it <= 0 || *it >= doc.GetParLength(p))
                continue;
            const TDocPos at = At(p, *it);
            UpdateCurrentFormat(doc, at, true);
            InsertPlainText(doc, u"\r", at, flags);
            ++added;
        }
    }
    if (added == 0)
        SelectionOf(doc).SetSingleRange(remembered.Start.Par, remembered.Start.Offset, remembered.End.Par,
                                        remembered.End.Offset);
    // Each inserted mark adds one paragraph. Paragraphs 2 and 3 with three and two lines get three
    // marks, so the selection runs from 2 to 6.
    const int32_t end = std::min(last + added, doc.ParCount() - 1);
    SetPostActionCaret(doc, At(end, doc.GetParLength(end) - 1));
    SetPostActionSelection(doc, At(first, 0), At(end, doc.GetParLength(end)));
}

// ---- sorting ------------------------------------------------------------------------------------------

bool SortParagraphs(TDoc& doc, int32_t first, int32_t last, uint8_t mode)
{
    first = std::max(first, 0);
    last = std::min(last, doc.ParCount() - 1);
    bool sorted = false;
    // The range is cut into runs that are sorted separately, so no paragraph crosses a cell or
    // table boundary. For plain text at 10 to 14, a one-paragraph cell at 15, a row end at 16 and
    // plain text at 17 to 18, the sorted runs are 10 to 14 and 17 to 18.
    for (int32_t p = first; p <= last;) {
        int32_t end = p;
        const char16_t mark = LastCharOf(doc, p);
        if (mark == chCellEnd || mark == chRowEnd) {
            end = p;
        } else if (ParInTable(doc, p)) {
            // The run goes on to the paragraph that closes the cell, even where last falls inside
            // the cell.
            while (end + 1 < doc.ParCount() && LastCharOf(doc, end) != chCellEnd)
                ++end;
        } else {
            while (end < last && !ParInTable(doc, end + 1))
                ++end;
        }
        // A run of one paragraph needs no record and does not count as sorted, so the result can
        // be false for a range of several cells.
        if (end > p) {
            auto* record = new TSortParsOperation(&doc, p, end, mode == 1);
            ExecuteRecord(&doc, record);
            sorted = true;
            // The caret goes to offset 0 because its old offset may not exist in the paragraph
            // that now has this number.
            SetPostActionCaret(doc, At(std::clamp(CaretOf(doc).Par, 0, doc.ParCount() - 1), 0));
            SetPostActionSelection(doc, At(first, 0), At(last, doc.GetParLength(last)));
        }
        p = end + 1;
    }
    // References travel with their paragraphs, so the note bodies have to be brought back into
    // reference order.
    ReorderNotes(doc);
    return sorted;
}

// Returns null when there are no duplicates, otherwise a fragment the caller must release. Only
// neighbours are compared, so equal paragraphs must already be adjacent: for the texts a, a, b, a
// only the second is found. End marks are not part of the comparison.
TCompoundFragment* FindDuplicateParagraphs(TDoc& doc, int32_t first, int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, doc.ParCount() - 1);
    TCompoundFragment* f = nullptr;
    std::u16string previous = first <= last ? ParText(doc, first) : std::u16string();
    // The copies after the first: each paragraph that reads as the one before it.
    for (int32_t p = first + 1; p <= last; ++p) {
        std::u16string text = ParText(doc, p);
        if (text == previous) {
            TDocRange r;
            SetDocRange(p, 0, p, doc.GetParLength(p), r);
            if (!f)
                f = NewCompoundFragmentFromRange(r);
            else
                f->InsertRange(f->Count(), r);
        }
        previous = std::move(text);
    }
    return f;
}

// ---- moving -----------------------------------------------------------------------------------------------

TCompoundFragment* GetParagraphsToMove(TDoc& doc)
{
    // In either case the caller owns the fragment. Within one table the unit of movement is the
    // row, so the selection is widened there instead of being taken as it is.
    if (!IsSelectionInOneTable(doc))
        return GetSelectionOrCaretPar(doc);
    TCompoundFragment* f = NewCompoundFragment();
    // The first range takes the place of the empty one a new fragment holds.
    auto add = [&](const TDocRange& r) {
        if (IsCollapsedFragment(f))
            f->GetRange(0) = r;
        else
            f->InsertRange(f->Count(), r);
    };
    auto addRow = [&](int32_t par) {
        TDocRange row;
        GetRowRange(doc, par, row);
        add(row);
    };
    if (!HasSelection(doc)) {
        addRow(std::clamp(CaretOf(doc).Par, 0, doc.ParCount() - 1));
        return f;
    }
    const TCompoundFragment& sel = SelectionOf(doc);
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange& r = sel.GetRange(i);
        TDocRange a, b;
        GetRowRange(doc, r.Start.Par, a);
        GetRowRange(doc, r.End.Par, b);
        // Both ends in the same row mean that the whole row moves; a range that spans rows is
        // passed on unchanged.
        if (a.Start.Par == b.Start.Par)
            addRow(r.Start.Par);
        else
            add(r);
    }
    return f;
}

// Only the sign of direction counts: negative moves up, positive moves down, by one paragraph,
// table row or hidden block with its leading paragraph.
void MoveParagraphs(TDoc& doc, int32_t direction)
{
    if (direction == 0)
        return;
    TLease f = Lease(GetParagraphsToMove(doc));
    // Touching ranges are merged first, so that the count tested below exceeds one only for a
    // selection that is really in pieces.
    MergeFragmentRanges(doc, *f);
    ExtendOverCollapsedText(doc, *f);

    const TDocRange r = f->GetRange(0);
    const int story = doc.StoryOfParagraph(r.Start.Par);
    if (story == stFootnotes || story == stEndnotes) {
        Refuse("This operation is not possible on footnotes/endnotes.");
        return;
    }
    if (story == stHeaders) {
        Refuse("This operation is not possible on headers/footers.");
        return;
    }
    if (f->Count() > 1) {
        if (IsSelectionInOneTable(doc))
            Refuse("This operation is not possible on tables.");
        else
            Refuse("Currently, a number of non-contiguous fragments are selected in this document. This operation "
                   "cannot be applied to such a multiple selection.\r\rPlease, select a single fragment and try again.");
        return;
    }
    int32_t from, to;
    ParsOfRange(r, from, to);
    // A text box's paragraphs move only with their anchor paragraph.
    auto hidden = HiddenBlocks(doc);
    for (const auto& b : ShapeTextBlocks(doc)) {
        if (from >= b.first && from <= b.second)
            return;
        // Moving paragraph 5 with box text at 6 to 7 moves 5 to 7. The block also joins the hidden
        // ones, so that the search for a target never lands between an anchor and its text.
        if (b.first == to + 1)
            to = b.second;
        hidden.push_back(b);
    }
    const int32_t count = to - from + 1;
    const int32_t storyFirst = doc.StoryFirstParagraph(story);
    const int32_t storyLast = doc.StoryLastParagraph(story);

    int32_t target;
    if (direction < 0) {
        if (from <= storyFirst)
            return;
        // Moving the story's last paragraph up past a table or a section break would leave that at
        // the end of the story, so the move is not made.
        if (to >= storyLast && (ParInTable(doc, from - 1) || EndsWithSectionBreak(doc, from - 1)))
            return;
        target = from - 1;
        for (const auto& b : hidden)
            if (target >= b.first && target <= b.second) {
                // Steps over the block to the paragraph that leads it: with a heading at 3 and
                // hidden text at 4 to 8, moving 9 up gives target 3, not 8.
                target = b.first - 1;
                break;
            }
        if (ParInTable(doc, target)) {
            TDocRange row;
            GetRowRange(doc, target, row);
            // Landing inside a row would split it, so the block goes above the row's first
            // paragraph.
            target = row.Start.Par;
        }
    } else {
        const int32_t follow = storyLast - to;
        // With one paragraph left after it, a table row moved down would end the story; the
        // section break test below keeps the same rule.
        if (follow <= 0 || (ParInTable(doc, to) && follow <= 1))
            return;
        if (EndsWithSectionBreak(doc, to) && follow <= 1)
            return;
        // The target is the paragraph the block is placed before, in the numbering before the
        // move, so passing one paragraph means to + 2.
        target = to + 2;
        for (const auto& b : hidden)
            if (b.first == to + 2) {
                // The paragraph being passed leads a hidden block, which must be passed with it:
                // moving 4 below a heading at 5 with hidden text at 6 to 9 gives target 10.
                target = b.second + 1;
                break;
            }
        if (ParInTable(doc, to + 1)) {
            TDocRange row;
            GetRowRange(doc, to + 1, row);
            target = row.End.Par + 1;
        }
        target = std::min(target, storyLast + 1);
    }
    // These targets leave the block where it is: for paragraphs 5 and 6, going before 5, 6 or 7
    // changes nothing.
    if (target >= from && target <= from + count)
        return;

    const bool keepSelection = HasSelection(doc) || IsSelectionInOneTable(doc);
    auto* record = new TMoveParsOperation(&doc, from, count, target);
    record->Redo();
    // Going down, the target was counted with the block still in its old place. Moving 5 and 6
    // before 8 puts them at 6 and 7, since 8 - 2 is 6.
    const int32_t newFirst = target <= from ? target : target - count;
    const int32_t newLast = newFirst + count - 1;
    if (keepSelection) {
        SelectionOf(doc).SetSingleRange(newFirst, 0, newLast, doc.GetParLength(newLast));
        doc.SetFlag(dfCaretPlaced, true);
        // The caret goes to the leading edge of the move, the start when going up and the end when
        // going down.
        const TDocPos caret = direction < 0 ? At(newFirst, 0) : At(newLast, doc.GetParLength(newLast));
        CaretOf(doc) = caret;
        SetPostActionSelection(doc, At(newFirst, 0), At(newLast, doc.GetParLength(newLast)));
        SetPostActionCaret(doc, caret);
    } else {
        TDocPos caret = CaretOf(doc);
        // With no selection the caret keeps its offset and travels with its paragraph.
        caret.Par += newFirst - from;
        CaretOf(doc) = caret;
        SetPostActionCaret(doc, caret);
    }
    AddSubOperation(&doc, record);
    doc.SetFlag(dfScrollWithRoom, true);
    // Rows at either end of the block have new neighbours now, so the tables found there are
    // normalised.
    for (int32_t p : {target <= from ? target : target - count, newLast, newFirst})
        if (p >= 0 && p < doc.ParCount() && ParInTable(doc, p))
            NormalizeTable(doc, p);
}

// An empty range does nothing, and before is in the numbering before the move. Unlike
// MoveParagraphs, it reorders the notes itself, so callers need not.
void MoveParagraphBlock(TDoc& doc, int32_t first, int32_t last, int32_t before)
{
    if (last < first)
        return;
    auto* record = new TMoveParsOperation(&doc, first, last - first + 1, before);
    record->FieldsFollow = 1;
    ExecuteRecord(&doc, record);
    ReorderNotes(doc);
}

void ReplaceSpecialChar(TDoc& doc, int32_t par, int32_t offset, uint8_t kind)
{
    ExecuteRecord(&doc, new TFastReplaceTextOperation2(&doc, par, offset, kind));
}

void RecordShapeSelection(TDoc& doc)
{
    auto* shapes = new TList;
    // The record gets its own list, which does not follow later changes of the selection; with no
    // list in the document an empty one is recorded.
    if (const TList* selected = doc.SelectionLists[slSelectedShapes])
        for (int i = 0; i < selected->Count(); ++i)
            shapes->Add(selected->Int(i));
    AddSubOperation(&doc, new TSelShapesOperation(&doc, shapes));
}

// ---- moving and copying fragments ---------------------------------------------------------------------

void MoveOrCopyFragment(TDoc& doc, const TCompoundFragment* fragment, const TDocPos& start, uint32_t flags,
                        const TDocPos& target, const TDocPos& end)
{
    TLease work = Lease(fragment ? CloneCompoundFragment(*fragment) : NewCompoundFragment());
    // Without a fragment, start and end give the range in either order; they are swapped here if
    // needed.
    if (!fragment) {
        const bool forward = CompareDocPos(start, end) <= 0;
        work->SetSingleRange(forward ? start.Par : end.Par, forward ? start.Offset : end.Offset,
                             forward ? end.Par : start.Par, forward ? end.Offset : start.Offset);
    }
    const bool move = flags & mcMove;
    // A move into the source, its edges included, would delete its own target; a copy may go
    // there.
    if (move && DocPosInFragmentInclusive(target, *work))
        return;
    if (IsCollapsedFragment(work.get()))
        return;

    TDocSavingOptions options;
    options.Destination = 1;
    options.Format = dfmtRtf;
    // A copy: writing the fragment must not mark the document as saved.
    options.Flags = uint8_t(sfSaveCopy | (flags & mcNoMarkers ? sfNoMarkers : 0));
    TMemory rtf;
    options.Memory = &rtf;

    const uint32_t pasteFlags = work->Count() == 1 && IsWholeWordRange(doc, work->GetRange(0)) ? 1 : 3;
    // The table selection kind describes the selection only, so it is asked for just when the
    // fragment is that selection. It has to be read before the source is deleted.
    const bool isSelection = work->SameRanges(SelectionOf(doc));
    // The table selection kind (1 cells, 2 rows, 3 table, 255 none) before the write.
    const uint8_t tableKind =
        isSelection && IsWholeCellsFragment(doc, *work) ? GetTableSelectionKind(doc) : 255;
    // The bit stays set through the writing and the deletion, and must be cleared on the failed
    // path as well as before the paste.
    ProgramState().StateFlags |= psWritingMovedFragment;
    bool written;
    if (work->Count() >= 2) {
        written = WriteSelectionRtf(doc, *work, rtf);
    } else {
        TDocRange r = work->GetRange(0);
        // A last empty paragraph other than the first is not written.
        if (r.End.Par > r.Start.Par && r.End.Offset == 0)
            SetDocPos(r.End.Par - 1, doc.GetParLength(r.End.Par - 1), r.End);
        options.Range = r;
        written = doc.SaveToFile(options) == 0;
    }
    // Nothing has been deleted yet, so a failed write leaves the text as it was.
    if (!written) {
        ProgramState().StateFlags &= uint16_t(~psWritingMovedFragment);
        return;
    }

    if (move) {
        // A hidden mark keeps the target through the deletion of the source.
        TField* mark = NewFieldOfKind(mkBookmark);
        mark->Text = std::u16string(1, char16_t(1));
        mark->Flags |= mfHiddenBookmark;
        // The mark reaches to just before the paragraph's end mark, or is empty when the target is
        // already there.
        const int32_t markEnd = std::max(target.Offset, doc.GetParLength(target.Par) - 1);
        InsertFieldMarkers(doc, mark, target.Par, target.Offset, target.Par, markEnd);
        const uint8_t kind = tableKind;
        if (kind >= 1 && kind <= 3) {
            DeleteTableParts(doc, kind);
        } else {
            doc.PushFlagOn(dfCellDeleteMode);
            DeleteFragments(doc, work.get(), TDocPos{}, flags, TDocPos{});
            doc.PopFlag();
        }
        // If the deletion took the mark with it, the paste goes wherever the caret now stands.
        if (doc.Markers->Contains(mark)) {
            // The mark's position is read from the rebuilt index: a target in paragraph 9 is found
            // in 7 after two whole paragraphs above it are gone.
            RebuildFieldIndex(doc);
            const TDocRange at = GetFieldRange(doc, *mark);
            CaretOf(doc) = at.Start;
            auto* removal = new TInsDelFieldOperation(&doc, mark, 3, 1);
            removal->StartPos = at.Start;
            removal->EndPos = at.End;
            ExecuteRecord(&doc, removal);
        }
    } else {
        CaretOf(doc) = target;
    }
    ProgramState().StateFlags &= uint16_t(~psWritingMovedFragment);
    // The selection is collapsed at the caret, so the paste has no old range left to replace.
    SelectionOf(doc).SetSingleRange(CaretOf(doc).Par, CaretOf(doc).Offset, CaretOf(doc).Par, CaretOf(doc).Offset);
    SetPostActionCaret(doc, CaretOf(doc));
    PasteRtfAt(doc, rtf, cmPaste, pasteFlags, flags & mcSelectPasted);
}

// ---- registration -------------------------------------------------------------------------------------------

void RegisterParagraphOperations()
{
    RegisterOperation(opCopyRangeTo, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Args<TOpCopyRangeTo>();
                               MoveOrCopyFragment(*doc, a.Fragment, a.Start, a.Flags, a.Target, a.End);
                           },
                           nullptr, nullptr});
    RegisterOperation(opJoinParagraphs, {[](TDoc* doc, TOperationCall& call) {
                               JoinParagraphs(*doc, call.Args<TOpJoinParagraphs>().First, call.Args<TOpJoinParagraphs>().Last);
                           },
                           nullptr, nullptr});
    RegisterOperation(opSplitParagraphs, {[](TDoc* doc, TOperationCall& call) {
                               SplitParagraphs(*doc, call.Args<TOpSplitParagraphs>().First, call.Args<TOpSplitParagraphs>().Last);
                           },
                           nullptr, nullptr});
    RegisterOperation(opSortParagraphs, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Args<TOpSortParagraphs>();
                               // The result tells the last callback whether anything was sorted;
                               // only then does it look for duplicates.
                               call.Result = SortParagraphs(*doc, a.First, a.Last, a.Options);
                           },
                           nullptr,
                           [](TDoc* doc, TOperationCall& call) {
                               // Offer to select the identical neighbours the sort brought together.
                               if (!call.Result)
                                   return;
                               const auto& a = call.Args<TOpSortParagraphs>();
                               // Sorting keeps the number of paragraphs, so the same first and
                               // last still cover the sorted text.
                               TLease dups = Lease(FindDuplicateParagraphs(*doc, a.First, a.Last));
                               if (!dups)
                                   return;
                               if (AskMessageBox("The current selection includes several paragraphs with identical "
                                                 "text. Would you like Scrivora to select all the duplicate items?",
                                                 mkConfirmation, mbYes | mbNo) != mrYes)
                                   return;
                               SetDocPos(dups->GetRange(0).Start.Par, 0, CaretOf(*doc));
                               SelectionOf(*doc).AssignRanges(*dups);
                           }});
    RegisterOperation(opMoveParagraphs, {[](TDoc* doc, TOperationCall& call) {
                               MoveParagraphs(*doc, call.Args<TOpMoveParagraphs>().Direction);
                               // MoveParagraphs leaves the order of the notes alone, so it is
                               // restored here after the move.
                               ReorderNotes(*doc);
                           },
                           nullptr, nullptr});
}

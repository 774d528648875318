/*
 * Carries out editing commands on the command target document, chosen by numeric id.
 * ExecuteEditCommand first serves the ids that need no document, then fetches the target and sorts
 * the rest by id range into breaks, single characters, section breaks, deletions and one large
 * switch. The helpers turn the selection or caret into positions and hand the change to
 * PerformOperation, and several compare the last operation id before and after to learn whether a
 * step was recorded. Copying also leaves the table selection kind in the command manager, which
 * cutting reads next. InstallEditBand connects all this to the command layer and supplies the
 * find, format and typing code with callbacks.
 */
#include "commands/EditBand.h"

#include "services/app/SoundEvents.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/ClippyBank.h"
#include "services/find_clip/ClipCommands.h"
#include "services/find_clip/ClipLibrary.h"
#include "platform/Input.h"
#include "commands/ObjectBand.h"
#include "commands/FileBandInternal.h"
#include "commands/MouseTools.h"

#include <algorithm>
#include <vector>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/FormatBandHooks.h"
#include "resources/CommandIds.h"
#include "commands/ReferenceCommands.h"
#include "dialogs/SymbolsWindow.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "editing/Calculator.h"
#include "editing/CaseChange.h"
#include "editing/EditHistory.h"
#include "editing/Editing.h"
#include "editing/Notes.h"
#include "editing/Paste.h"
#include "editing/ShapeText.h"
#include "editing/TableOps.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Sounds.h"
#include "layout/Caret.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/PaintDocView.h"
#include "resources/CommandIds.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindMatch.h"
#include "services/find_clip/FindWindow.h"
#include "services/find_clip/SavedSearches.h"
#include "platform/Format.h"


namespace {

// Indexed by the command id minus cmInsertParagraphEndMark, so the entries must stay in the order
// of the ids. Index 0 is the paragraph mark 0x000D, and index 27, for cmInsertQuarterEmSpace, is
// 0x2005.
constexpr char16_t SpecialChars[28] = {0x000D, 0x000B, 0x000C, 0x0009, 0x00A9, 0x00AE, 0x2122, 0x00A0, 0x2011, 0x00AD,
                                       0x2026, 0x2014, 0x2013, 0x0027, 0x2018, 0x2019, 0x201C, 0x201D, 0x00AB, 0x00BB,
                                       0x201E, 0x201C, 0x000F, 0x00A7, 0x00B6, 0x2003, 0x2002, 0x2005};



// Shown by the forward, backward and selection deletes alike when they would take away a note's
// closing mark.
const char* const NoteEndMessage =
    "The last paragraph mark of a footnote/endnote cannot be deleted.\rTo remove a whole footnote/endnote, you "
    "must delete the corresponding footnote/endnote reference mark in the document main text. The note itself will "
    "be removed automatically.";



// The list pointer may be null, which counts as no shapes selected.
bool HasSelectedShapes(TDoc& doc)
{
    const TList* shapes = doc.SelectionLists[slSelectedShapes];
    return shapes && shapes->Count() > 0;
}

// Declared ahead because Delete, Duplicate's neighbours and ParagraphOperation call them before
// their bodies, which stand further down in the same unnamed namespace.
bool SelectionIsAllSpaces(TDoc& doc);
bool IsWholeStorySelected(TDoc& doc);
bool DeleteSelection(TDoc& doc, bool wholeWords);

bool SelectionHasBookmarksOrFields(TDoc& doc);

void Sound(int event)
{
    PlayEventSound(event);
}

TDoc* Target() { return GetCommandTargetDoc(); }

// An operation code whose table entry holds no routine counts as unregistered, so a caller can
// skip it instead of performing it.
bool Registered(TOperationCode code) { return OperationEntry(code).Routine != nullptr; }

bool StartsParagraph(TDoc& doc)
{
    // With a selection its start decides, not the caret, because the break takes the place of the
    // selected text.
    const TDocPos p = GetSelStartOrCaret(doc);
    return p.Offset == 0;
}

// True with no selection and the caret at offset 0 of the table's very first paragraph.
// ExecuteEditCommand then sends Enter to the table split command instead of InsertBreak.
bool AtTableStart(TDoc& doc)
{
    const TDocPos& c = doc.Caret;
    if (HasSelection(doc) || c.Offset != 0 || !ParInTable(doc, c.Par))
        return false;
    TDocRange table;
    GetTableRange(doc, c.Par, table);
    return table.Start.Par == c.Par;
}

// Operation 13 takes its text as a buffer of UTF-16 units.
void TypeBufferOp(TDoc& doc, TMemory& text)
{
    uint32_t flags = 0;
    // The flag holds just for this one operation. Push and pop work as a pair, so a return added
    // between them would leave the flag on for later commands.
    doc.PushFlagOn(dfKeepTypingLanguage);
    PerformOperation(&doc, TOpTypeText{.Text = &text, .Flags = flags});
    doc.PopFlag();
}

// Puts the string into a TMemory buffer, which lives until the operation has returned, and passes
// it on to TypeBufferOp.
void TypeTextOp(TDoc& doc, const std::u16string& text)
{
    TMemory buffer;
    buffer.AddWideText(text);
    TypeBufferOp(doc, buffer);
}

// The break or character went in at `at`; AutoCorrect looks at the text before it.
void RunAutoCorrect(TDoc& doc, const TDocPos& at, char16_t ch)
{
    // Does nothing unless the operation has a routine, the options holder exists and the lowest
    // bit of AutocorrectFlags is set.
    TOptionsHolder* options = GetOptionsHolder();
    if (!Registered(opAutoCorrectAt) || !options || !(options->AutocorrectFlags & 1))
        return;
    TDocPos pos = at;
    // The id is read before the operation so that a change afterwards shows a correction was
    // recorded; the sound is played in that case only.
    const uint32_t before = GetLastOperationId(&doc);
    PerformOperation(&doc, TOpAutoCorrectAt{.Character = ch, .Position = pos});
    if (GetLastOperationId(&doc) != before)
        Sound(seAutocorrect);
}

// A selection that ends after the paragraph mark before a table is cut back
// to leave that mark.
void KeepMarkBeforeTable(TDoc& doc)
{
    if (!HasSingleSelection(doc))
        return;
    TCompoundFragment& sel = SelectionOf(doc);
    const TDocRange r = sel.GetRange(0);
    // The range must end at offset 0 of a table paragraph whose predecessor lies outside the
    // table. Say it runs from paragraph 4 to paragraph 6, offset 0, with 6 in a table and 5
    // outside it: if paragraph 5 has length 8, the new end is paragraph 5, offset 7, just before
    // its mark.
    if (r.End.Offset == 0 && r.End.Par > r.Start.Par && ParInTable(doc, r.End.Par) &&
        !ParInTable(doc, r.End.Par - 1)) {
        const int32_t par = r.End.Par - 1;
        // The max keeps the end offset at 0 if the paragraph's length is 0.
        SetSelection(doc, r.Start.Par, r.Start.Offset, 0, std::max(0, doc.GetParLength(par) - 1), par);
    }
}

// Puts in a paragraph mark, line, page or column break as typed text. The order matters: the
// selection is trimmed, the table split if need be, the position noted, and only then is the text
// typed and AutoCorrect run on what precedes it.
void InsertBreak(TDoc& doc, int32_t id)
{
    // Enter on a row end adds a row rather than a paragraph.
    if (id == cmInsertParagraphEndMark && !HasSelection(doc) && IsRowEndMark(doc, doc.Caret.Par)) {
        EnterAtRowEnd(doc);
        Sound(seCarriageReturn);
        return;
    }
    const char16_t ch = SpecialChars[id - cmInsertParagraphEndMark];
    const bool pageOrColumn = id == cmInsertPageBreak || id == cmInsertColumnBreak;
    // Comes before the position is read and the text typed, since it may shorten the very
    // selection that the typing replaces.
    KeepMarkBeforeTable(doc);
    uint32_t splitStep = 0;
    // A page or column break is not typed inside a table: the table is split first. The id of the
    // last operation is kept so that the typing can be chained to the split further down.
    if (pageOrColumn && ParInTable(doc, GetSelStartOrCaret(doc).Par)) {
        ExecuteCommand(cmSplitTable);
        splitStep = GetLastOperationId(&doc);
    }
    // Taken before the selection is cut down to its first range, so it still tells whether there
    // were several ranges to begin with; with several, AutoCorrect is left out.
    const bool single = SelectionOf(doc).Count() <= 1;
    // The typing moves the caret, so the place where the break goes in has to be noted beforehand
    // for AutoCorrect.
    const TDocPos remembered = GetSelStartOrCaret(doc);
    const std::u16string text = BreakText(ch, StartsParagraph(doc));
    // Of several ranges the first alone is kept, so the break replaces that range and goes in
    // once.
    if (SelectionOf(doc).Count() > 1) {
        const TDocRange first = SelectionOf(doc).GetRange(0);
        SetSelection(doc, first.Start.Par, first.Start.Offset, 0, first.End.Offset, first.End.Par);
    }
    TypeTextOp(doc, text);
    if (id == cmInsertParagraphEndMark)
        Sound(seCarriageReturn);
    if (single)
        RunAutoCorrect(doc, remembered, ch);
    // Chains only if the typing was recorded as a new operation. If the id still equals splitStep,
    // the last operation is the split itself, and chaining would tie it to whatever came before
    // the command.
    if (splitStep && GetLastOperationId(&doc) != splitStep)
        ChainLastOperation(&doc);
}

// Inserts a single special character through the paste operation, with the character code in the
// paste data, rather than as typed text. AutoCorrect then gets the position noted before the
// insertion, as for breaks.
void InsertCharacter(TDoc& doc, char16_t ch)
{
    TPasteData data;
    data.Source = psCharacter;
    data.PasteCommand = pcPaste;
    data.CharCode = ch;
    const bool single = SelectionOf(doc).Count() <= 1;
    const TDocPos remembered = GetSelStartOrCaret(doc);
    // Marks the document for the length of the paste operation; it must be popped before
    // AutoCorrect runs, which is an operation of its own.
    doc.PushFlagOn(dfInsertingSpecial);
    PerformOperation(&doc, TOpPaste{.Data = &data});
    doc.PopFlag();
    if (single)
        RunAutoCorrect(doc, remembered, ch);
}

// The open-document dialog's files go in one after another, in the format its
// filter names; a selection of several ranges takes only the first file.
void InsertFilesFromDialog(TDoc& doc)
{
    std::vector<std::u16string> files;
    // The dialog counts its filters from 1, while InsertFile is given a number from 0: filter 1 is
    // passed on as 0.
    int32_t filterIndex = 1;
    bool readOnly = false;
    // A cancelled dialog and an empty list of files both leave the document untouched.
    if (!FileBandHooks().RunOpenDialog(files, filterIndex, readOnly) || files.empty())
        return;
    if (SelectionOf(doc).Count() > 1)
        files.resize(1);
    for (const std::u16string& file : files)
        InsertFile(doc, file, filterIndex - 1);
}

void InsertSectionBreak(TDoc& doc, int32_t id)
{
    KeepMarkBeforeTable(doc);
    uint32_t splitStep = 0;
    // Here the kind of break makes no difference: whenever the insertion point lies in a table,
    // the table is split before the section break goes in.
    if (ParInTable(doc, GetSelStartOrCaret(doc).Par)) {
        ExecuteCommand(cmSplitTable);
        splitStep = GetLastOperationId(&doc);
    }
    TMemory text;
    // The kind is the distance from the first section break id, so cmInsertSectionBreakContinuous
    // gives 0. The ids must stay consecutive and in the order that AddSectionBreakText expects.
    AddSectionBreakText(text, uint8_t(id - cmInsertSectionBreakContinuous));
    TypeBufferOp(doc, text);
    Sound(seCarriageReturn);
    if (splitStep && GetLastOperationId(&doc) != splitStep)
        ChainLastOperation(&doc);
}

void DeleteRange(TDoc& doc, const TDocPos& start, const TDocPos& end, uint32_t flags)
{
    // An empty or reversed range is dropped here, so the callers can pass equal positions, as when
    // the caret already stands at the end of the line, without recording an operation or playing
    // the sound.
    if (end.Par < start.Par || (end.Par == start.Par && end.Offset <= start.Offset))
        return;
    // The fragment is created here and released here once the operation has returned; a return in
    // between would leak it.
    TCompoundFragment* f = NewCompoundFragmentFromRange(TDocRange{start, end});
    PerformOperation(&doc, TOpDeleteFragments{.Fragment = f, .Flags = flags});
    ReleaseCompoundFragment(f);
    Sound(seDelete);
}

// The screen line the caret stands on: its first and last offsets.
bool CaretLineRange(TDoc& doc, int32_t& from, int32_t& to)
{
    const TDocPos c = doc.Caret;
    TPar* par = c.Par < doc.ParCount() ? doc.Par(c.Par) : nullptr;
    // A paragraph without laid-out lines is treated as one line running over its whole length.
    // False comes back here only when the paragraph itself is not there.
    if (!par || !par->Lines || par->Lines->Count() == 0) {
        from = 0;
        to = doc.GetParLength(c.Par);
        return par != nullptr;
    }
    for (int i = 0; i < par->Lines->Count(); ++i) {
        TLine* l = par->Lines->Obj<TLine>(i);
        // An offset on a boundary belongs to the later line: with lines of 0 to 10 and 10 to 15,
        // offset 10 gives the second. The last line takes whatever is left, so a caret at the
        // paragraph's end still finds a line.
        if (c.Offset < l->First + l->Count || i == par->Lines->Count() - 1) {
            from = l->First;
            to = l->First + l->Count;
            return true;
        }
    }
    return false;
}

// An empty paragraph that alone keeps two tables apart.
bool IsEmptyParBetweenTables(TDoc& doc, int32_t par)
{
    // The bounds are tested first because both neighbours are looked at. A length of 1 or less
    // means the paragraph holds nothing but its mark.
    return par > 0 && par + 1 < doc.ParCount() && doc.GetParLength(par) <= 1 && !ParInTable(doc, par) &&
           ParInTable(doc, par - 1) && ParInTable(doc, par + 1);
}

// Deletes as the command asks; true when the deletion took away the empty
// paragraph between two tables (the tables may then be joined).
bool Delete(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmDelete: {
        // Selected text or shapes go through DeleteSelection, which makes its own checks and gives
        // its own answer about the tables; the code below deals with a bare caret.
        if (HasSelection(doc) || HasSelectedShapes(doc))
            return DeleteSelection(doc, true);
        if (IsNoteEndMarkAt(doc, doc.Caret)) {
            ShowInformation(NoteEndMessage);
            return false;
        }
        const TDocPos c = doc.Caret;
        // On the last mark of the last paragraph nothing follows that could be deleted.
        if (c.Par + 1 >= doc.ParCount() && c.Offset + 1 >= doc.GetParLength(c.Par))
            return false;
        // Worked out before the deletion, because afterwards the paragraph numbers have moved and
        // the empty paragraph is gone.
        const bool between = c.Offset == 0 && IsEmptyParBetweenTables(doc, c.Par);
        TDocPos end = c;
        // Before the mark one character goes; on the mark the range runs to the start of the
        // paragraph that gets joined. With a length of 6, a caret at offset 3 deletes 3 to 4,
        // while a caret at 5 reaches into the next paragraph.
        if (c.Offset + 1 < doc.GetParLength(c.Par) || c.Par + 1 >= doc.ParCount()) {
            end.Offset = c.Offset + 1;
        } else {
            // Text boxes' text after the paragraph is not what it joins.
            const int32_t next = ParagraphJoinedAfter(doc, c.Par);
            // Stops when there is nothing to join, or when the paragraph found is not the
            // neighbour and lies beyond the end of the caret's story.
            if (next < 0 || (next != c.Par + 1 && next > doc.StoryLastParagraph(doc.StoryOfParagraph(c.Par))))
                return false;
            end = TDocPos{next, 0, 0, 0};
        }
        DeleteRange(doc, c, end, delForward);
        return between;
    }
    case cmDeleteBeforeCursor: {
        if (HasSelection(doc)) {
            // Fully selected cells are removed by the cell command and not as text. False is
            // returned because no paragraph between tables was involved.
            if (IsWholeCellsFragment(doc, SelectionOf(doc))) {
                ExecuteCommand(cmDeleteCells);
                return false;
            }
            return DeleteSelection(doc, false);
        }
        const TDocPos c = doc.Caret;
        const int story = doc.StoryOfParagraph(c.Par);
        // The start of a story is a wall: going further back would run into the text of another
        // story.
        if (c.Offset == 0 && c.Par == doc.StoryFirstParagraph(story))
            return false;
        TDocPos start = c;
        if (c.Offset > 0) {
            start.Offset = c.Offset - 1;
        } else {
            const int32_t before = ParagraphJoinedBefore(doc, c.Par);
            if (before < 0)
                return false;
            // At offset 0 the range starts on the mark of the paragraph before, the last of its
            // characters, so deleting it joins the two. For a length of 8 that is offset 7.
            start = TDocPos{before, std::max(0, doc.GetParLength(before) - 1), 0, 0};
        }
        // The position about to be deleted is tested, not the caret, since a backward delete from
        // the start of a paragraph would take the mark before it.
        if (IsNoteEndMarkAt(doc, start)) {
            ShowInformation(NoteEndMessage);
            return false;
        }
        // Mirrors the forward case: the caret stands at the start of the lower table and the empty
        // paragraph is the one before it, whose mark is about to go.
        const bool between = c.Offset == 0 && ParInTable(doc, c.Par) && IsEmptyParBetweenTables(doc, c.Par - 1);
        DeleteRange(doc, start, c, delBackward);
        return between;
    }
    default: break;
    }
    // The word and line deletes act from the caret.
    if (HasSelection(doc))
        CollapseToSelStart(doc);
    // Read after the selection has been collapsed, so that it holds the former start of the
    // selection.
    const TDocPos c = doc.Caret;
    switch (id) {
    case cmDeletePreviousWord: DeleteRange(doc, PrevWordStart(doc, c), c, 0); break;
    case cmDeleteNextWord: DeleteRange(doc, c, NextWordStart(doc, c), delForward); break;
    case cmDeleteCurrentLine:
    case cmDeleteToBeginningOfLine:
    case cmDeleteToEndOfLine: {
        int32_t from = 0, to = 0;
        if (!CaretLineRange(doc, from, to))
            return false;
        if (id == cmDeleteToEndOfLine) {
            // The break or mark that ends the line stays.
            const char16_t last = to > from ? doc.Par(c.Par)->CharAt(to - 1) : 0;
            if (last == 13 || last == 11 || last == 12 || last == 15 || to >= doc.GetParLength(c.Par))
                to = std::max(from, std::min(to, doc.GetParLength(c.Par) - 1));
        }
        // Capped before the paragraph mark, so removing the last line of a paragraph does not join
        // it with the next one.
        if (id == cmDeleteCurrentLine)
            to = std::min(to, doc.GetParLength(c.Par) - 1);
        // The caret replaces one end of the line range: it is the start when deleting to the end
        // of the line and the end when deleting to its beginning. Deleting the current line uses
        // both line ends.
        const TDocPos a{c.Par, id == cmDeleteToEndOfLine ? c.Offset : from, 0, 0};
        const TDocPos b{c.Par, id == cmDeleteToBeginningOfLine ? c.Offset : to, 0, 0};
        DeleteRange(doc, a, b, id == cmDeleteToBeginningOfLine ? 0u : uint32_t(delForward));
        break;
    }
    default: break;
    }
    return false;
}

// Copies with the state flag raised and the table kind set, both before the clipboard code runs.
// The flag is cleared afterwards but the kind is left standing, since cutting looks at it to
// choose how to delete. 255 stands for a selection that is not made of whole cells.
bool Copy(TDoc& doc)
{
    GetCommandManager()->StateFlags |= csfCopying;
    GetCommandManager()->CopiedTableSelectionKind = IsWholeCellsFragment(doc, SelectionOf(doc)) ? GetTableSelectionKind(doc) : 255;
    const bool ok = CopyToClipboard(doc);
    GetCommandManager()->StateFlags &= ~uint32_t(csfCopying);
    return ok;
}

// The clipboard code reads the bit and the table kind while the selection
// is written (3680, or 5250 as a clip: whole cells go to "Tables").
void SaveSelectionCommand(TDoc& doc, bool clip)
{
    GetCommandManager()->StateFlags |= csfSavingSelection;
    // Asked once and used twice: for the table kind and for telling the clip library that whole
    // cells are being stored. Unlike Copy, this function sets the kind back to 255 when it is
    // done.
    const bool cells = IsWholeCellsFragment(doc, SelectionOf(doc));
    GetCommandManager()->CopiedTableSelectionKind = cells ? GetTableSelectionKind(doc) : 255;
    if (clip)
        AddSelectionToClipLibrary(doc, cells);
    else
        doc.SaveSelectionAs();
    GetCommandManager()->CopiedTableSelectionKind = 255;
    GetCommandManager()->StateFlags &= ~uint32_t(csfSavingSelection);
}

void Duplicate(TDoc& doc)
{
    // The ranges are put in order first, because the target below is taken from the end of the
    // last one.
    NormalizeSelection(doc);
    if (!HasSelection(doc))
        return;
    uint32_t flags = 2;
    // The extra flag needs the smart cut and paste option, a single range and whole words; the
    // Edit options pointer may be null and is tested first.
    if (LiveOptions().Edit && (LiveOptions().Edit->Flags & eoSmartCutAndPaste) && HasSingleSelection(doc) &&
        IsWholeWordsFragment(doc, SelectionOf(doc)))
        flags |= 0x40;
    // The operation works on a clone, so changes to the live selection while it runs do not touch
    // its source. The clone is released here afterwards.
    TCompoundFragment* f = CloneCompoundFragment(SelectionOf(doc));
    const TCompoundFragment& sel = SelectionOf(doc);
    TDocPos end = sel.GetRange(sel.Count() - 1).End;
    PerformOperation(&doc, TOpCopyRangeTo{.Fragment = f, .Target = end, .Flags = flags});
    ReleaseCompoundFragment(f);
}

void SelectScreenLine(TDoc& doc)
{
    int32_t from = 0, to = 0;
    if (CaretLineRange(doc, from, to))
        SetSelection(doc, doc.Caret.Par, from, 0, to, doc.Caret.Par);
}

// Sets the selection for the select commands, measured from the start of the current selection or,
// without one, from the caret. The document's text is not changed.
void Select(TDoc& doc, int32_t id)
{
    const TDocPos c = GetSelStartOrCaret(doc);
    switch (id) {
    case cmSelectAll: SelectAll(doc); break;
    case cmInvertSelection: InvertSelection(doc); break;
    case cmSelectCurrentWord: {
        TDocPos at = c;
        // For a paragraph "cat" with its mark the length is 4. A caret at offset 3 stands on the
        // mark, so it is moved to 2, inside the word.
        if (at.Offset > 0 && at.Offset + 1 >= doc.GetParLength(at.Par))
            --at.Offset; // at the end of its paragraph the word before counts
        const TDocPiece w = GetWordAt(doc, at);
        // Where no word is found the present selection is left as it is.
        if (w.Length > 0)
            SetSelection(doc, w.Par, w.Offset, 0, w.Offset + w.Length, w.Par);
        break;
    }
    case cmSelectCurrentLine: SelectScreenLine(doc); break;
    case cmSelectCurrentSentence: {
        TDocRange r;
        GetSentenceRange(doc, c, r);
        // An empty sentence range cancels the selection, where the word case leaves it alone.
        if (r.Start.Par == r.End.Par && r.Start.Offset == r.End.Offset)
            CancelSelection(doc, 0);
        else
            SetSelection(doc, r.Start.Par, r.Start.Offset, 0, r.End.Offset, r.End.Par);
        break;
    }
    // The paragraph's length counts its mark, so the mark is selected too.
    case cmSelectCurrentParagraph: SetSelection(doc, c.Par, 0, 0, doc.GetParLength(c.Par), c.Par); break;
    case cmSelectCurrentPage: {
        // The first to the last line of the caret's page.
        int32_t first = c.Par, last = c.Par;
        TPar* par = doc.Par(c.Par);
        // Without lines, or without a box for the first line, the page stays null. Then onPage
        // refuses every paragraph and the selection is the caret's paragraph alone.
        const void* page = par->Lines && par->Lines->Count() && par->Lines->Obj<TLine>(0)->Box
                               ? static_cast<const void*>(par->Lines->Obj<TLine>(0)->Box->Page)
                               : nullptr;
        // Pages are compared by pointer. One line on the page is enough, so a paragraph that runs
        // over a page edge is taken whole.
        auto onPage = [&](int32_t p) {
            TPar* q = doc.Par(p);
            if (!page || !q->Lines)
                return false;
            for (int i = 0; i < q->Lines->Count(); ++i)
                if (q->Lines->Obj<TLine>(i)->Box && q->Lines->Obj<TLine>(i)->Box->Page == page)
                    return true;
            return false;
        };
        while (first > 0 && onPage(first - 1))
            --first;
        while (last + 1 < doc.ParCount() && onPage(last + 1))
            ++last;
        SetSelection(doc, first, 0, 0, doc.GetParLength(last), last);
        break;
    }
    case cmSelectCurrentSection: {
        int32_t first = c.Par, last = c.Par;
        TSection* s = SectionOfParagraph(doc, c.Par);
        // Grows outwards while the neighbour belongs to the same section object. The upper limit
        // is the size of the main story, so paragraphs of other stories are not taken in.
        while (first > 0 && SectionOfParagraph(doc, first - 1) == s)
            --first;
        while (last + 1 < doc.StorySize[stMain] && SectionOfParagraph(doc, last + 1) == s)
            ++last;
        SetSelection(doc, first, 0, 0, doc.GetParLength(last), last);
        break;
    }
    default: break;
    }
}

// Gives an inclusive range from the first selected range to the last, with any paragraphs in
// between. A selection from paragraph 2 to paragraph 5, offset 0, gives 2 to 4; without a
// selection both ends are the caret's paragraph.
void SelectedParagraphs(TDoc& doc, int32_t& first, int32_t& last)
{
    if (HasSelection(doc)) {
        const TCompoundFragment& sel = SelectionOf(doc);
        first = sel.GetRange(0).Start.Par;
        last = sel.GetRange(sel.Count() - 1).End.Par;
        // A range that ends at the start of a paragraph leaves that paragraph out.
        if (last > first && sel.GetRange(sel.Count() - 1).End.Offset == 0)
            --last;
    } else {
        first = last = doc.Caret.Par;
    }
}

void ParagraphOperation(TDoc& doc, int32_t id)
{
    // Joining puts the selection in order before the paragraph numbers are read from it below.
    if (id == cmJoinParagraphs)
        NormalizeSelection(doc);
    int32_t first = 0, last = 0;
    SelectedParagraphs(doc, first, last);
    switch (id) {
    case cmJoinParagraphs: PerformOperation(&doc, TOpJoinParagraphs{.First = first, .Last = last}); break;
    case cmSplitParagraphs: PerformOperation(&doc, TOpSplitParagraphs{.First = first, .Last = last}); break;
    case cmSortInAscendingOrder:
    case cmSortInDescendingOrder: {
        uint8_t direction = id == cmSortInDescendingOrder ? 1 : 0;
        PerformOperation(&doc, TOpSortParagraphs{.First = first, .Last = last, .Options = direction});
        break;
    }
    case cmMoveParagraphsUp:
    case cmMoveParagraphsDown: {
        // Checked before anything moves. The move operation gets just a direction, without the
        // first and last paragraph found above.
        if (SelectionHasBookmarksOrFields(doc)) {
            ShowInformation("This operation cannot be applied to the current selection because of the contained "
                        "bookmarks or fields.");
            return;
        }
        int32_t step = id == cmMoveParagraphsUp ? -1 : 1;
        PerformOperation(&doc, TOpMoveParagraphs{.Direction = step});
        break;
    }
    default: {
        // Case changes: operation 23, flag 2.
        uint8_t mode = 0;
        // Both keyboard layout commands use the same mode; this value is what tells them apart, 0
        // for the next layout and 1 for the other command.
        int32_t layoutChoice = 0;
        switch (id) {
        case cmConvertToNextKeyboardLayout: mode = ccLayout; break;
        case cmConvertKeyboardLayouts:
            mode = ccLayout;
            layoutChoice = 1;
            break;
        case cmUppercase: mode = ccUpper; break;
        case cmLowercase: mode = ccLower; break;
        case cmInvertCapitals: mode = ccInvert; break;
        case cmChangeCaseSentences: mode = ccSentence; break;
        case cmChangeCaseHeadings: mode = ccHeading; break;
        default: return;
        }
        uint32_t flags = ccReselect;
        PerformOperation(&doc, TOpChangeCase{.Mode = mode, .Flags = flags, .LayoutChoice = layoutChoice});
        break;
    }
    }
}

// Tabs and paragraph marks count as something other than a space, while a selection without any
// text gives true. DeleteSelection uses the answer to leave out its smart cutting flag.
bool SelectionIsAllSpaces(TDoc& doc)
{
    const TCompoundFragment& sel = SelectionOf(doc);
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange& r = sel.GetRange(i);
        // The range is cut into pieces, one paragraph with its from and to offsets at a time, with
        // to itself left out.
        for (const auto [p, from, to] : ParPartsOf(doc, r))
            for (int32_t k = from; k < to; ++k)
                if (doc.Par(p)->CharAt(k) != u' ')
                    return false;
    }
    return true;
}

bool IsWholeStorySelected(TDoc& doc)
{
    if (!HasSingleSelection(doc))
        return false;
    const TDocRange r = SelectionOf(doc).GetRange(0);
    const int story = doc.StoryOfParagraph(r.Start.Par);
    const int32_t last = doc.StoryLastParagraph(story);
    // The end may lie before or after the closing mark: for a last paragraph of length 10, offsets
    // 9 and 10 both count as the whole story.
    return r.Start.Par == doc.StoryFirstParagraph(story) && r.Start.Offset == 0 && r.End.Par == last &&
           r.End.Offset >= doc.GetParLength(last) - 1;
}

// Looks at the flag of whole paragraphs, so a marker outside the selected part of a paragraph
// counts as well. Without a selection the caret's paragraph is tested.
bool SelectionHasBookmarksOrFields(TDoc& doc)
{
    const TCompoundFragment& sel = SelectionOf(doc);
    const int32_t first = HasSelection(doc) ? sel.GetRange(0).Start.Par : doc.Caret.Par;
    const int32_t last = HasSelection(doc) ? sel.GetRange(sel.Count() - 1).End.Par : doc.Caret.Par;
    for (int32_t p = first; p <= last && p < doc.ParCount(); ++p)
        if (doc.Par(p)->Flags & pfMarkers)
            return true;
    return false;
}

}

char16_t SpecialCharacterOf(int32_t id)
{
    // Ids outside the range give 0, which keeps the table index between 0 and 27.
    return id >= cmInsertParagraphEndMark && id <= cmInsertQuarterEmSpace ? SpecialChars[id - cmInsertParagraphEndMark]
                                                                           : 0;
}

std::u16string BreakText(char16_t breakChar, bool atParagraphStart)
{
    std::u16string text;
    const bool pageOrColumn = breakChar == 0x000C || breakChar == 0x000F;
    // In the middle of a paragraph 0x000C becomes mark, break, mark, and 0x000F becomes mark,
    // break. At a paragraph start the leading mark is dropped, since it would leave an empty
    // paragraph before the break. Other characters come back alone.
    if (pageOrColumn && !atParagraphStart)
        text += u'\r';
    text += breakChar;
    if (breakChar == 0x000C)
        text += u'\r';
    return text;
}

void DeleteSelectionOrPrevChar(bool wholeWords)
{
    // Without a target document the call does nothing.
    if (TDoc* doc = Target())
        DeleteSelection(*doc, wholeWords);
}

namespace {

// The selection or shapes deleted; true when that took away the empty
// paragraph between two tables.
bool DeleteSelection(TDoc& doc, bool wholeWords)
{
    // The note check comes first, so a selection that holds a note's closing mark is refused
    // whole, with nothing deleted.
    if (SelectionHasNoteEndMark(doc) || (!HasSelection(doc) && IsNoteEndMarkAt(doc, doc.Caret))) {
        ShowInformation(NoteEndMessage);
        return false;
    }
    if (!HasSelection(doc) && !HasSelectedShapes(doc)) {
        // Goes back through the dispatcher to Delete, which handles the bare caret. This cannot
        // loop, because that branch calls DeleteSelection only when there is a selection. False is
        // right here, as the inner call joins the tables itself.
        ExecuteEditCommand(cmDeleteBeforeCursor);
        return false;
    }
    bool between = false;
    if (SelectionOf(doc).Count() == 1) {
        TDocRange r = SelectionOf(doc).GetRange(0);
        // A range may have been made backwards, so its ends are put in order before they are
        // compared with the empty paragraph.
        if (CompareDocPos(r.Start, r.End) > 0)
            std::swap(r.Start, r.End);
        // The range must cover just that paragraph: for paragraph 5 it starts at offset 0 and ends
        // within 5 or at paragraph 6, offset 0. This has to be found out before the deletion
        // renumbers the paragraphs.
        between = r.Start.Offset == 0 && IsEmptyParBetweenTables(doc, r.Start.Par) &&
                  (r.End.Par == r.Start.Par || (r.End.Par == r.Start.Par + 1 && r.End.Offset == 0));
    }
    uint32_t flags = 0x100;
    // Smart cutting is left out for a selection of nothing but spaces, where the spaces are
    // themselves what the user wants gone.
    if (LiveOptions().Edit && (LiveOptions().Edit->Flags & eoSmartCutAndPaste) && !SelectionIsAllSpaces(doc))
        flags |= 0x80;
    if (wholeWords)
        flags |= 0x8000;
    // Kept in a variable because the answer changes once the text is deleted, and the pop below
    // must match the push.
    const bool wholeStory = IsWholeStorySelected(doc);
    if (wholeStory)
        doc.PushFlagOn(dfWholeStorySelected);
    // The live selection changes as the text goes, so the operation is given a clone, released
    // right after it.
    TCompoundFragment* f = CloneCompoundFragment(SelectionOf(doc));
    PerformOperation(&doc, TOpDeleteFragments{.Fragment = f, .Flags = flags});
    ReleaseCompoundFragment(f);
    if (wholeStory)
        doc.PopFlag();
    Sound(seDelete);
    return between;
}

// After a deletion brought two tables together: with the option on, the
// lower table's rows line up with the upper one's.
void JoinTablesAtCaret(TDoc& doc)
{
    const TEditOptions* e = LiveOptions().Edit;
    const TDocPos c = CaretOf(doc);
    // Runs after the deletion, so it tests the new state: the caret at the start of a table
    // paragraph with another table paragraph directly above. If the deletion did not bring tables
    // together there, nothing is performed.
    if (!e || !(e->Flags & eoJoinTablesAfterDelete) || HasSelection(doc) || c.Offset != 0 || c.Par <= 0 ||
        !ParInTable(doc, c.Par) || !ParInTable(doc, c.Par - 1))
        return;
    PerformOperation(&doc, TOpAlignTableWithAbove{.FirstPar = c.Par});
}

} // namespace

void ExecuteEditCommand(int32_t id)
{
    // The Darido Zoda's own commands need no document.
    switch (id) {
    case cmEmptyDaridoZoda: EmptyClippyBank(); return;
    case cmDeleteClip: DeleteCurrentClip(); return;
    case cmEditClip: EditCurrentClip(); return;
    case cmRenameClip: RenameCurrentClip(); return;
    case cmCopyClipToClipboard: CopyCurrentClipToClipboard(); return;
    case cmClipLibraryOptions: ShowClipLibraryOptions(); return;
    case cmEditQuickTables: RunCommandRoutine(id); return;
    case cmBrowsePrevious:
    case cmBrowseNext:
    case cmSelectBrowseObject: RunCommandRoutine(id); return;
    case cmEditBatchFindReplace: EditBatches(); return;
    case cmDaridoZodaCollects: ToggleClippyBankCollecting(); return;
    case cmCollectPlainText:
        // The manager is created before it is read on the next line, as this command may come
        // before anything else has used the clipboard.
        CreateClipboardManager();
        GetClipboardManager()->CollectPlainText = !GetClipboardManager()->CollectPlainText;
        RefreshMainUI();
        return;
    default: break;
    }
    if (id >= cmBrowseFind && id <= cmBrowseTable) {
        RunCommandRoutine(id);
        return;
    }
    // From here on a document is needed; without one the command ends quietly.
    TDoc* docp = Target();
    if (!docp)
        return;
    TDoc& doc = *docp;
    AddEditingTime(doc);
    // Undo and redo are spared, so stepping through the history does not first end an overtype
    // over several ranges. Any other command that gets this far ends it before acting.
    if (id != cmUndo && id != cmRedo && id != cmUndoAll && id != cmRedoAll)
        EndMultiSelectionOvertype(doc);
    if (id >= cmInsertParagraphEndMark && id <= cmInsertQuarterEmSpace) {
        if (id == cmInsertParagraphEndMark && AtTableStart(doc)) {
            ExecuteCommand(cmSplitTable);
            return;
        }
        // These four go in as typed text with the handling of tables and extra marks; the
        // remaining characters of the range take the paste route.
        if (id == cmInsertParagraphEndMark || id == cmInsertLineBreak || id == cmInsertPageBreak ||
            id == cmInsertColumnBreak)
            InsertBreak(doc, id);
        else
            InsertCharacter(doc, SpecialChars[id - cmInsertParagraphEndMark]);
    } else if (id >= cmInsertSectionBreakContinuous && id <= cmInsertSectionBreakOddPage) {
        InsertSectionBreak(doc, id);
    } else if (id >= cmDelete && id <= cmDeleteToEndOfLine) {
        // Delete answers true only if the empty paragraph between two tables was in the deleted
        // range, and only then is joining tried.
        if (Delete(doc, id))
            JoinTablesAtCaret(doc);
    } else {
        switch (id) {
        case cmCopy:
            if (Copy(doc))
                Sound(seCopy);
            RefreshMainUI();
            break;
        case cmPaste:
        case cmPasteAsEnvironment:
        case cmPasteAsNewRows:
        case cmPasteAsNewColumns:
        case cmPasteCells:
        case cmPasteAsCellContents:
            PasteFromClipboard(doc, id);
            Sound(sePaste);
            break;
        case cmCut:
            // If the copy fails the cut stops here, so text that did not reach the clipboard is
            // not deleted.
            if (!Copy(doc))
                break;
            // Copy has just set this kind. Values 1 to 3 remove the cells themselves; with 255,
            // for no whole cells, the selection is deleted as text.
            if (const uint8_t kind = GetCommandManager()->CopiedTableSelectionKind; kind >= 1 && kind <= 3)
                ExecuteCommand(cmDeleteCells);
            else if (DeleteSelection(doc, true))
                JoinTablesAtCaret(doc);
            // A selection that is still there means the deletion was refused, as with a note's
            // closing mark, so the sound is left out.
            if (!HasSelection(doc))
                Sound(seCut);
            break;
        case cmPasteSpecial:
        case cmClipartGallery:
        case cmSavePictureAs: RunCommandRoutine(id); break;
        case cmInsertPicture: ExecuteCommandWithParam(204500, nullptr); break;
        case cmInsertFile: InsertFilesFromDialog(doc); break;
        case cmAppendToDaridoZoda: AppendToClippyBank(doc); break;
        case cmCutToDaridoZoda: CutToClippyBank(doc); break;
        case cmPasteFromDaridoZoda: PasteFromClippyBank(doc); break;
        case cmInsertClip:
            InsertCurrentClip(doc, GetKeyState(VK_CONTROL) < 0);
            Repaint(doc);
            break;
        case cmDuplicateSelection: Duplicate(doc); break;
        case cmSaveSelectionAs: SaveSelectionCommand(doc, false); break;
        case cmAddSelectionToClipLibrary: SaveSelectionCommand(doc, true); break;
        case cmCopyAllFormatting:
            ExecuteCommand(cmCopyParagraphFormat);
            ExecuteCommand(cmCopyFontFormat);
            break;
        case cmPasteAllFormatting: {
            const uint32_t before = GetLastOperationId(&doc);
            ExecuteCommand(cmPasteParagraphFormat);
            const uint32_t middle = GetLastOperationId(&doc);
            ExecuteCommand(cmPasteFontFormat);
            // Chains only if both pastes were recorded. Ids going 40, 41, 42 are chained; with 40,
            // 40, 41 the first paste did nothing, and chaining would tie the second to an older,
            // unrelated operation.
            if (middle != before && GetLastOperationId(&doc) != middle)
                ChainLastOperation(&doc);
            break;
        }
        case cmInsertSymbol: ShowSymbolsWindow(); break;
        case cmInsertHorizontalLine: InsertHorizontalLineCommand(doc); break;
        case cmToggleOverwrite:
            // The mode belongs to the command manager and not to a document, so it holds for all
            // of them. The caret is then rebuilt and the interface refreshed to show it.
            GetCommandManager()->InsertModeOverwrite ^= true;
            RecreateSystemCaret(doc);
            RefreshMainUI();
            Sound(seInsertMode);
            break;
        case cmSelectAll:
        case cmInvertSelection:
        case cmSelectCurrentWord:
        case cmSelectCurrentLine:
        case cmSelectCurrentSentence:
        case cmSelectCurrentParagraph:
        case cmSelectCurrentPage:
        case cmSelectCurrentSection:
            Select(doc, id);
            // Comes after the selection has been set, because the tool works on the new selection.
            ApplyToolToSelection();
            break;
        case cmNavigateRecentLocations: GoToEditPosition(doc); break;
        case cmFind:
        case cmReplace: ShowFindWindow(id - cmFind); break;
        case cmFindNext:
        case cmReplaceNext:
        case cmRedoLastFindReplace:
        case cmReplaceAllNextOccurrences:
        case cmFindNext + 4: RunFindCommand(id - cmFindNext); break;
        case cmSaveCurrentSearch:
            SaveCurrentSearch();
            break;
        case cmEditSavedSearches: {
            int chosen = -1;
            EditSavedSearches(0, chosen);
            break;
        }
        case cmClearSearchHistory:
        case cmFindWholeWords:
        case cmFindExactMatch:
        case cmFindWildcards:
        case cmFindPanelInsteadOfDialog:
        case cmOpenFindReplaceDialog: RunFindOptionCommand(id); break;
        case cmGoTo:
            if (TDocRange hf{}; GetHeaderFooterRange(doc, hf))
                ExecuteCommand(cmHeaderFooter);
            ShowGoTo();
            break;
        case cmCalculate: Calculate(doc); break;
        case cmInsertFootnote:
        case cmInsertEndnote: InsertNoteCommand(doc, id - cmFootnoteEndnote); break;
        // The number picks which notes are gathered: 2 for turning into footnotes, 1 for turning
        // into endnotes, and 3, both bits together, for the swap.
        case cmConvertToFootnote: ConvertNotes(doc, SelectedNoteBodies(doc, 2)); break;
        case cmConvertToEndnote: ConvertNotes(doc, SelectedNoteBodies(doc, 1)); break;
        case cmSwapFootnotesAndEndnotes: ConvertNotes(doc, SelectedNoteBodies(doc, 3)); break;
        case cmUndo:
            UndoStep(&doc, true);
            Sound(seUndo);
            break;
        case cmRedo:
            RedoStep(&doc);
            Sound(seRedo);
            break;
        case cmUndoAll:
            UndoAll(&doc);
            Sound(seUndo);
            break;
        case cmRedoAll:
            RedoAll(&doc);
            Sound(seRedo);
            break;
        default:
            // Paragraph and case ids are picked out by range, so an id added inside these ranges
            // lands in ParagraphOperation. Anything else is offered to the reference commands and
            // reported as not available if they decline it.
            if ((id >= cmJoinParagraphs && id <= cmMoveParagraphsDown) || id == cmConvertToNextKeyboardLayout ||
                id == cmConvertKeyboardLayouts || (id >= cmUppercase && id <= cmChangeCaseHeadings))
                ParagraphOperation(doc, id);
            else if (!ExecuteReferenceCommand(doc, id))
                // Ids whose units are missing yet.
                ReportNotAvailable(id);
            break;
        }
    }
}

void InstallEditBand()
{
    // Until this has run, the command layer has no executor from here for the edit band.
    RegisterBandExecutor(TCommandBand::Edit, ExecuteEditCommand);
    // The find window edits its patterns' formats through the format commands.
    FindCommandServices.ActiveDoc = [] { return CommandHooks().ActiveDoc(); };
    FindCommandServices.RunCommand = [](int32_t id) { ExecuteCommand(id); };
    TFormatBandHooks& f = FormatBandHooks();
    // These return addresses inside the shared SearchOptions, so a format command writes straight
    // into the find pattern or, with true, into the replacement. SearchOptions must therefore
    // outlive the hooks.
    f.FindCharFormat = [](bool replacement) { return &SearchOptions.Format(replacement).Char; };
    f.FindParFormat = [](bool replacement) { return &SearchOptions.Format(replacement).Par; };
    f.FindLanguage = [](bool replacement) { return &SearchOptions.Format(replacement).Char.P[cpLanguage]; };
    f.RefreshFindWindow = RefreshFindWindowLayout;
    // Asks the command manager at the moment of the call instead of storing the mode, so a toggle
    // counts from the next call on.
    EditingServices.Overtype = [] { return GetCommandManager()->InsertModeOverwrite; };
}

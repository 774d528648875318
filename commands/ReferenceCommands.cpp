/*
 * Carries out commands on notes, bookmarks, hyperlinks, contents tables, indexes, locked fragments
 * and fields. ExecuteReferenceCommand sends each id to the editing layer or to a helper here, and
 * offers ids it does not know to two further executors. Copying and deleting work through the
 * selection: the fields are selected, then the ordinary copy command or a delete operation handles
 * their text. Deletions chain their operations so that one undo takes back both the fields and the
 * text.
 */
#include "commands/ReferenceCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/PanelCommands.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandInternal.h"

#include "commands/DropCapCommands.h"
#include "commands/FieldDialogCommands.h"
#include "commands/NoteCommands.h"
#include "commands/ReferenceOptions.h"
#include "commands/Validators.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "layout/PaintDocView.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/HeaderFooter.h"
#include "editing/Index.h"
#include "editing/Notes.h"
#include "editing/Toc.h"
#include "foundation/MsgIntf.h"
#include "foundation/ValEdit.h"
#include "resources/CommandIds.h"
#include "services/find_clip/Clipboard.h"

namespace {

constexpr uint8_t unDeleteText = 20;
const char* const NoteEndMessage =
    "The last paragraph mark of a footnote/endnote cannot be deleted.\rTo remove a whole footnote/endnote, you "
    "must delete the corresponding footnote/endnote reference mark in the document main text. The note itself will "
    "be removed automatically.";

// Copies the fields' ranges; the selection is as it was afterwards.
void CopyFieldList(TDoc& doc, const std::vector<TField*>& fields, bool hyperlinks)
{
    if (fields.empty())
        return;
    // The ranges, the caret and the anchor are all saved, because selecting the fields below
    // replaces them.
    TCompoundFragment* saved = CloneCompoundFragment(SelectionOf(doc));
    const TDocPos caret = doc.Caret, anchor = doc.SelAnchor;
    SelectFieldList(doc, fields);
    TClipboardManager* clipboard = GetClipboardManager();
    TList links;
    if (hyperlinks && clipboard) {
        for (TField* f : fields)
            links.Add(f);
        // The clipboard manager holds a pointer to a local list while the copy runs. It must be
        // reset before this function returns, or it would point at a dead object.
        clipboard->Hyperlinks = &links;
    }
    ExecuteCommand(cmCopy);
    if (clipboard)
        clipboard->Hyperlinks = nullptr;
    // The ranges alone do not bring back the caret and the anchor, so those are set separately
    // before the change is announced.
    SelectionOf(doc).AssignRanges(*saved);
    ReleaseCompoundFragment(saved);
    doc.SelAnchor = anchor;
    MoveCaretTo(doc, caret, 0);
    SelectionChanged(doc);
}

// The fields go and their text with them, as one step named "delete text".
void DeleteFieldList(TDoc& doc, const std::vector<TField*>& fields)
{
    if (fields.empty())
        return;
    SelectFieldList(doc, fields);
    // Tested on the selected text before anything is removed, so a refusal leaves the document's
    // content as it was. The fields remain selected.
    if (SelectionHasNoteEndMark(doc)) {
        ShowInformation(NoteEndMessage);
        return;
    }
    // Cloned while the fields still exist: the copy tells the delete operation which text to
    // remove once the fields are gone.
    TCompoundFragment* text = CloneCompoundFragment(SelectionOf(doc));
    doc.NameOverride = unDeleteText;
    RemoveFields(doc, fields);
    // Chained to the field removal, so that undo brings back the text and the fields together.
    RunChainedOperation(&doc, unDeleteText, TOpDeleteFragments{.Fragment = text, .Flags = delForward});
    ReleaseCompoundFragment(text);
}

// Like DeleteFieldList, but each table is taken apart by RemoveTableOfContents, which may add an
// operation each time, so the chaining is done here by comparing operation ids.
void DeleteTablesOfContents(TDoc& doc, const std::vector<TField*>& tocs)
{
    if (tocs.empty())
        return;
    SelectFieldList(doc, tocs);
    TCompoundFragment* text = CloneCompoundFragment(SelectionOf(doc));
    const uint32_t before = GetLastOperationId(&doc);
    for (TField* toc : tocs) {
        const uint32_t last = GetLastOperationId(&doc);
        doc.NameOverride = unDeleteText;
        RemoveTableOfContents(doc, toc);
        // The first removal that adds an operation starts the step and later ones join it. With
        // before = 10, the first table makes 11 and is not chained, as last is still 10; the
        // second makes 12 with last = 11 and is chained. A removal that adds nothing is not
        // chained either.
        if (last != before && GetLastOperationId(&doc) != last)
            ChainLastOperation(&doc);
    }
    // The text goes last, from the ranges cloned before the removals.
    RunChainedOperation(&doc, unDeleteText, TOpDeleteFragments{.Fragment = text, .Flags = delForward});
    ReleaseCompoundFragment(text);
}

void OpenSelectedHyperlinks(TDoc& doc)
{
    const std::vector<TField*> links = SelectedHyperlinks(doc);
    // A single link opens without a question. With several, any answer but Yes opens none of them.
    if (links.size() > 1 &&
        AskOptionalMessage("Opening multiple hyperlinks at once may take a long time and cause your computer to "
                           "respond slowly.\r\rDo you want to proceed?",
                           mkConfirmation, 42) != mrYes)
        return;
    for (TField* link : links)
        FollowHyperlink(doc, link);
}

void NewBookmark(TDoc& doc)
{
    // Only the first selected range is used, and it serves just to propose a name.
    TDocRange range = HasSelection(doc) ? SelectionOf(doc).GetRange(0) : TDocRange{doc.Caret, doc.Caret};
    // A range may run backwards, with its end before its start, so it is put in document order.
    if (CompareDocPos(range.Start, range.End) > 0)
        std::swap(range.Start, range.End);
    std::u16string name = ProposeBookmarkName(doc, range);
    // The bookmark is inserted only when the dialog is accepted; the check runs on the entered
    // name and has the document at hand for it.
    if (EditStringDialog(
            name, u"New bookmark", [&doc](const std::u16string& n) { return CheckNewBookmarkName(doc, n); }, MaxBookmarkName)) {
        InsertBookmark(doc, name);
        RefreshMainUI();
    }
}

std::vector<std::u16string> BookmarkNames(TDoc& doc)
{
    std::vector<std::u16string> names;
    for (const TBookmarkName& b : GetBookmarkNames(doc))
        names.push_back(b.Name);
    return names;
}

// The list of Show bookmarks was chosen from: data is its document, whose
// names the list showed in this order.
void BookmarkPicked(void* data, int index)
{
    auto* doc = static_cast<TDoc*>(data);
    const std::vector<TDoc*> open = CommandHooks().OpenDocuments();
    // The document may have closed while the list was up.
    if (!doc || std::find(open.begin(), open.end(), doc) == open.end())
        return;
    // The names are read again, so the index is checked against the present count in case
    // bookmarks were removed meanwhile.
    const std::vector<std::u16string> names = BookmarkNames(*doc);
    if (index >= 0 && size_t(index) < names.size())
        GoToBookmark(*doc, names[size_t(index)], false);
}

// The locked fragments chosen in the Selection tool, in its order.
std::vector<TField*> ChosenLockedFragments(TDoc& doc)
{
    std::vector<TField*> locked, chosen;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i)
        if (TField* f = index.Obj<TField>(i); f->Kind == mkLocked)
            locked.push_back(f);
    // A row number is a position among the locked fields in field index order. With locked fields
    // A, B, C and rows 2 and 0, the result is C, A; a row 5 is dropped, as the panel's rows may no
    // longer match the document.
    for (int32_t row : PanelCommandHooks().ChosenLockedRows(doc))
        if (row >= 0 && size_t(row) < locked.size())
            chosen.push_back(locked[size_t(row)]);
    return chosen;
}

void ChosenLockedCommand(TDoc& doc, int32_t id)
{
    // Collected before any case changes the selection or the locks, since the row numbers refer to
    // the present list.
    const std::vector<TField*> chosen = ChosenLockedFragments(doc);
    if (chosen.empty())
        return;
    switch (id) {
    case cmExcludeFromLockedSelection: LockSelection(doc, &chosen); break;
    case cmDeleteLockedFragment:
        SelectFieldList(doc, chosen);
        // The fields are selected and the normal delete command does the rest, so it follows the
        // same path as a deletion from the keyboard command.
        ExecuteCommand(cmDeleteBeforeCursor);
        break;
    // Returns without the repaint below, because CopyFieldList puts the selection back itself.
    case cmCopyLockedFragment: CopyFieldList(doc, chosen, false); return;
    default: // reselect
        // Header or footer editing is switched by this command first, before the fragments are
        // selected.
        if (IsEditingHeaderFooter(doc))
            ExecuteCommand(cmHeaderFooter);
        SelectFieldList(doc, chosen);
        break;
    }
    Repaint(doc);
}

} // namespace

// The document is passed as the callback's data. The list may outlive it, so BookmarkPicked looks
// it up among the open documents before using it.
void ShowBookmarkList(TDoc& doc, int32_t x, int32_t y)
{
    CommandHooks().ShowBrowseList(BookmarkNames(doc), x, y, BookmarkPicked, &doc);
}

// Runs one reference command. True means that the id was recognised, not that anything changed:
// many cases return true with nothing selected. False leaves the id to the caller.
bool ExecuteReferenceCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmInsertDropCap: return ExecuteDropCapCommand(doc, id);
    case cmFootnoteEndnote:
    case cmNoteOptions: return ExecuteNoteDialogCommand(doc, id);
    case cmUpdateFields: { // every field of the selection, else of the caret's story
        if (HasSelection(doc)) {
            UpdateFieldsInRange(doc, &SelectionRanges(doc), nullptr);
        } else {
            const int story = doc.StoryOfParagraph(CaretOf(doc).Par);
            const int32_t last = doc.StoryLastParagraph(story);
            TDocRange all{};
            // Without a selection the range spans the caret's whole story, from offset 0 of its
            // first paragraph to the end of its last one. A caret in a footnote thus updates the
            // footnotes, not the main text.
            SetDocRange(doc.StoryFirstParagraph(story), 0, last, doc.GetParLength(last), all);
            UpdateFieldsInRange(doc, nullptr, &all);
        }
        return true;
    }
    // The masks are the same throughout: 1 for footnotes, 2 for endnotes and 3 for both.
    case cmDeleteFootnotesAndEndnotes: DeleteNotes(doc, SelectedNoteBodies(doc, 3)); return true;
    case cmDeleteFootnote: DeleteNotes(doc, SelectedNoteBodies(doc, 1)); return true;
    case cmDeleteEndnote: DeleteNotes(doc, SelectedNoteBodies(doc, 2)); return true;
    case cmGoToFootnote: GoToNote(doc, ntFootnote); return true;
    case cmGoToEndnote: GoToNote(doc, ntEndnote); return true;
    case cmPreviousFootnote: StepToNote(doc, ntFootnote, false); return true;
    case cmNextFootnote: StepToNote(doc, ntFootnote, true); return true;
    case cmPreviousEndnote: StepToNote(doc, ntEndnote, false); return true;
    case cmNextEndnote: StepToNote(doc, ntEndnote, true); return true;
    // The last argument picks the part to select: true for the reference mark, false for the note
    // itself.
    case cmSelectFootnoteReference: SelectNoteParts(doc, SelectedNoteBodies(doc, 1), true); return true;
    case cmSelectEndnoteReference: SelectNoteParts(doc, SelectedNoteBodies(doc, 2), true); return true;
    case cmSelectFootnote: SelectNoteParts(doc, SelectedNoteBodies(doc, 1), false); return true;
    case cmSelectEndnote: SelectNoteParts(doc, SelectedNoteBodies(doc, 2), false); return true;
    case cmSwitchFootnoteAndReference: SwitchNoteAndReference(doc, 1); return true;
    case cmSwitchEndnoteAndReference: SwitchNoteAndReference(doc, 2); return true;
    case cmPreviousBookmark: GoToPreviousBookmark(doc); return true;
    case cmNextBookmark: GoToNextBookmark(doc); return true;
    case cmNewBookmark:
    case cmPanelNewBookmark: NewBookmark(doc); return true;
    case cmGoToBookmark:
    case cmRenameBookmark:
    case cmDeleteBookmark:
    case cmLinkSelectionToBookmark: PanelCommandHooks().Execute(id); return true;
    case cmShowBookmarks: ShowBookmarkList(doc, BrowseListCentred, 0); return true;
    case cmOpenHyperlink: OpenSelectedHyperlinks(doc); return true;
    case cmHyperlinkBack: LinkHistoryBack(doc); return true;
    case cmHyperlinkForward: LinkHistoryForward(doc); return true;
    case cmCloseHyperlinkHistory: CloseLinkHistory(doc); return true;
    case cmSelectHyperlink: SelectFieldList(doc, SelectedHyperlinks(doc)); return true;
    case cmCopyHyperlink: CopyFieldList(doc, SelectedHyperlinks(doc), true); return true;
    case cmDeactivateHyperlink: DeactivateHyperlinks(doc); return true;
    case cmDeleteHyperlink: DeleteFieldList(doc, SelectedHyperlinks(doc)); return true;
    case cmConvertHyperlinkToUrl: ShowHyperlinkAddresses(doc); return true;
    case cmUpdateEntireTableOfContents: { // update the whole table at the caret
        if (!TocAtSelection(doc))
            return true;
        TTocRequest update;
        update.Update = 1;
        BuildTableOfContents(doc, update);
        return true;
    }
    case cmUpdatePageNumbersOnly: // its page numbers only
        if (TField* toc = TocAtSelection(doc)) {
            const TDocRange r = GetFieldRange(doc, *toc);
            TFieldTypeSet refs;
            // The set holds just page references, so other kinds of field inside the table are not
            // updated.
            refs.Add(ftPageRef);
            UpdateFields(doc, nullptr, &r, refs, 45);
        }
        return true;
    case cmSelectTableOfContents: SelectFieldList(doc, SelectedContentsFields(doc, 0)); return true;
    case cmCopyTableOfContents: CopyFieldList(doc, SelectedContentsFields(doc, 0), false); return true;
    // Deactivating removes the table's field but keeps its text, unlike the delete command below,
    // which removes both.
    case cmDeactivateTableOfContents: RemoveTableOfContents(doc, TocAtSelection(doc)); return true;
    case cmDeleteTableOfContents: DeleteTablesOfContents(doc, SelectedContentsFields(doc, 0)); return true;
    case cmSelectIndex: SelectFieldList(doc, SelectedContentsFields(doc, 1)); return true;
    case cmCopyIndex: CopyFieldList(doc, SelectedContentsFields(doc, 1), false); return true;
    case cmDeleteIndex: DeleteFieldList(doc, SelectedContentsFields(doc, 1)); return true;
    case cmUpdateIndex: // update the index at the caret with its own instruction
        if (TField* index = FieldOfTypeAtSelection(doc, ftIndex))
            BuildIndex(doc, std::u16string(index->Text));
        return true;
    case cmDeactivateIndex:
        if (TField* index = FieldOfTypeAtSelection(doc, ftIndex))
            RemoveFields(doc, {index});
        return true;
    case cmLockSelection: { // unlocks every fragment when there are any, else locks the selection
        std::vector<TField*> locked;
        const TList& index = FieldIndexOf(doc);
        for (int i = 0; i < index.Count(); ++i)
            if (TField* f = index.Obj<TField>(i); f->Kind == mkLocked)
                locked.push_back(f);
        // A list releases the fragments in it; a null pointer locks the current selection instead.
        // The list is gathered first because locking changes the field index it is read from.
        LockSelection(doc, locked.empty() ? nullptr : &locked);
        Repaint(doc);
        return true;
    }
    case cmIncludeInLockedSelection:
        LockSelection(doc);
        Repaint(doc);
        return true;
    case cmExcludeFromLockedSelection: case cmDeleteLockedFragment: case cmCopyLockedFragment:
    case cmReselectLockedFragment:
        ChosenLockedCommand(doc, id);
        return true;
    // These share the copy and delete helpers, which do nothing when there are no current fields.
    case cmCopyCurrentFields: CopyFieldList(doc, CurrentFields(doc), false); return true;
    case cmDeleteCurrentFields: DeleteFieldList(doc, CurrentFields(doc)); return true;
    // The second executor is asked only when the first does not take the id.
    default: return ExecuteReferenceOptionCommand(doc, id) || ExecuteFieldDialogCommand(doc, id);
    }
}

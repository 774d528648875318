// Availability of the drop-cap, note, hyperlink, contents, index, locking and
// Same as Previous commands.
#include "commands/ReferenceCommands.h"

#include <vector>

#include "commands/CommandAvail.h"
#include "commands/PanelCommands.h"
#include "commands/ReferenceOptions.h"
#include "dialogs/IndexPanel.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/HeaderFooter.h"
#include "editing/Notes.h"
#include "editing/Sections.h"
#include "editing/Toc.h"
#include "foundation/Lists.h"
#include "resources/CommandIds.h"

namespace {

// Indexed by the note kind mask, 1 for footnotes or 2 for endnotes. Slot 0 is a filler, and a mask
// of 3 would read past the end, so callers must deal with it before indexing.
constexpr uint8_t urNoNoteSelectedOfKind[3] = {0, 77, 78};
constexpr uint8_t urNoNoteSelected = 79, urFirstHeaderFooter = 29, urNoHeaderFooter = 89, urNoToc = 94,
                  urNoIndex = 95, urNoPageRefs = 54, urDropCapStart = 107, urNoLinkHistory = 28,
                  urSeveralLinks = 30, urLinksShowTargets = 31, urSeveralNotes = 32, urNoBookmarks = 60, urNoLockedFragments = 96, urAlreadyLocked = 98,
                  urNoIndexEntries = 92, urSeveralIndexEntries = 93, urNoLockedChosen = 97;

// Records why a command is unavailable and returns false, so a rule can refuse in a single return
// expression. Where several conditions fail, the order of a rule's checks decides which reason is
// recorded.
bool Refuse(uint8_t reason)
{
    SetUnavailableReason(reason);
    return false;
}

TDocPos SelectionStart(TDoc& doc)
{
    return HasSelection(doc) ? GetSelStartOrCaret(doc) : doc.Caret;
}

// True in the footnote and the endnote story alike; the paragraph's story decides, not the
// selection.
bool InNoteStory(TDoc& doc, int32_t par)
{
    const int story = doc.StoryOfParagraph(par);
    return story == stFootnotes || story == stEndnotes;
}

// Searches the whole document, not just the selection. A document without a marker list has none.
bool HasMarkerOfKind(TDoc& doc, int kind)
{
    for (int i = 0; doc.Markers && i < doc.Markers->Count(); ++i)
        if (doc.Markers->Obj<TField>(i)->Kind == kind)
            return true;
    return false;
}

bool DropCapRule(TDoc& doc)
{
    if (!NotHeaderFooter(doc) || !NoTableParts(doc) || !StartNotNoteText(doc))
        return false;
    const TDocPos start = SelectionStart(doc);
    // Once the document holds a drop cap anywhere, the text test is skipped. Otherwise the
    // starting paragraph needs a length of at least 2 and a first character above 0x20, so one
    // that opens with a space or a tab is refused.
    if (!HasMarkerOfKind(doc, mkDropCap) && !(doc.GetParLength(start.Par) > 1 && doc.Par(start.Par)->CharAt(0) > 0x20))
        return Refuse(urDropCapStart);
    return NoObjects(doc);
}

// Tells whether a page reference field starts inside the table's range. The range is half open: a
// field starting exactly at its start counts, one starting at its end does not.
bool TocHasPageRefs(TDoc& doc, TField& toc)
{
    const TDocRange r = GetFieldRange(doc, toc);
    const TList& all = FieldIndexOf(doc);
    for (int i = 0; i < all.Count(); ++i) {
        const TField* f = all.Obj<TField>(i);
        if (f->Kind == mkField && f->FieldType == ftPageRef && CompareDocPos(f->Range.Start, r.Start) >= 0 &&
            CompareDocPos(f->Range.Start, r.End) < 0)
            return true;
    }
    return false;
}

bool TocRule(TDoc& doc, int32_t id)
{
    // The table must be found first, since the page number test below dereferences it.
    TField* toc = TocAtSelection(doc);
    if (!toc)
        return Refuse(urNoToc);
    // Only rebuilding or modifying the table is barred from note text; selecting, copying,
    // deactivating and deleting it are not.
    if ((id == cmModifyTableOfContents || id == cmUpdateEntireTableOfContents) && !StartNotNoteText(doc))
        return false;
    // Updating page numbers alone has nothing to work on in a table built without page references.
    if (id == cmUpdatePageNumbersOnly && !TocHasPageRefs(doc, *toc))
        return Refuse(urNoPageRefs);
    return true;
}

bool IndexRule(TDoc& doc, int32_t id)
{
    if (!FieldOfTypeAtSelection(doc, ftIndex))
        return Refuse(urNoIndex);
    // As with contents tables, just the commands that rebuild the index are refused in note text.
    return (id == cmModifyIndex || id == cmUpdateIndex) ? StartNotNoteText(doc) : true;
}

// Inserting a table of contents, an index or index entries.
bool ReferenceInsertRule(TDoc& doc, int32_t id)
{
    if (!NotRowEnds(doc) || !NotHeaderFooter(doc) || !NoObjects(doc))
        return false;
    // The table and the index themselves may not go into a note, but the index entry commands may
    // be used there.
    return id == cmTableOfContents || id == cmIndex ? StartNotNoteText(doc) : true;
}

// The commands on index entries; editing and going to one take a single
// entry chosen in the Index panel.
bool IndexEntryRule(TDoc& doc, int32_t id)
{
    // Sorting and deleting entries need no more than one existing entry, so they pass right after
    // this test.
    if (IndexEntriesOf(doc).Count() == 0)
        return Refuse(urNoIndexEntries);
    if (id != cmEditIndexEntry && id != cmGoToIndexEntry)
        return true;
    const TIndexPanel* panel = ActiveIndexPanel();
    // The panel's choice counts only while the panel shows this same document. No panel, or an
    // empty choice, does not refuse the command.
    if (panel && panel->Document() == &doc && panel->SelectedEntries().size() > 1)
        return Refuse(urSeveralIndexEntries);
    return true;
}

// The commands on the locked fragments chosen in the Selection tool.
bool ChosenLockedRule(TDoc& doc, int32_t id)
{
    // Copying and reselecting a locked fragment stay available in a header or footer; excluding
    // and deleting do not.
    if ((id == cmExcludeFromLockedSelection || id == cmDeleteLockedFragment) && !NotHeaderFooter(doc))
        return false;
    if (!AnyLocked(doc))
        return Refuse(urNoLockedFragments);
    // Locked fragments may exist without being chosen, so that case has a reason of its own.
    return PanelCommandHooks().ChosenLockedRows(doc).empty() ? Refuse(urNoLockedChosen) : true;
}

bool LockRule(TDoc& doc)
{
    if (!NoObjects(doc) || !NotHeaderFooter(doc))
        return false;
    // One command both locks and unlocks: it needs a selection to lock or an existing lock to
    // release.
    return HasSelection(doc) || AnyLocked(doc) ? true : Refuse(urNoSelection);
}

// Include in locked selection: some selected range is not already a locked one.
bool IncludeLockedRule(TDoc& doc)
{
    if (!NotHeaderFooter(doc))
        return false;
    if (!AnyLocked(doc))
        return Refuse(urNoLockedFragments);
    if (!NoObjects(doc))
        return false;
    if (!HasSelection(doc))
        return Refuse(urNoSelection);
    const TCompoundFragment& locked = LockedRanges(doc);
    const TCompoundFragment& sel = SelectionOf(doc);
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange r = OrderedSelectionRange(doc, i);
        bool already = false;
        // Only an exact match counts as locked. With 0 to 10 locked, a selected 0 to 10 is already
        // included, but 2 to 5 is not and enables the command.
        for (int k = 0; k < locked.Count() && !already; ++k)
            already = SameDocRange(locked.GetRange(k), r);
        if (!already && !IsDocRangeEmpty(r))
            return true;
    }
    return Refuse(urAlreadyLocked);
}

// kinds: bit 0 footnotes, bit 1 endnotes; exact: the other kind must not be selected.
bool NotesSelectedRule(TDoc& doc, int kinds)
{
    // With both bits set, any selected note of either kind is enough. Returning here also keeps 3
    // from being used as an index below.
    if (kinds == 3)
        return SelectedNoteBodies(doc, 3).empty() ? Refuse(urNoNoteSelected) : true;
    // Swaps the masks: 3 - 1 = 2 and 3 - 2 = 1.
    const int other = 3 - kinds;
    if (SelectedNoteBodies(doc, kinds).empty() || !SelectedNoteBodies(doc, other).empty())
        return Refuse(urNoNoteSelectedOfKind[kinds]);
    return true;
}

// kind: bit 0 footnotes, bit 1 endnotes.
bool OneNoteSelectedRule(TDoc& doc, int kind)
{
    // The kind must be 1 or 2, as it indexes the reason table when nothing is selected.
    const size_t n = SelectedNoteBodies(doc, kind).size();
    return n == 1 ? true : Refuse(n == 0 ? urNoNoteSelectedOfKind[kind] : urSeveralNotes);
}

bool BookmarkRule(TDoc& doc, int32_t id)
{
    // Listing bookmarks only needs one to exist, wherever the caret is; stepping between them also
    // depends on where the caret is, and creating one does not need any to exist.
    if (id == cmShowBookmarks)
        return GetBookmarkNames(doc).empty() ? Refuse(urNoBookmarks) : true;
    if (id == cmPreviousBookmark || id == cmNextBookmark) {
        if (!NotHeaderFooter(doc) || !NoObjects(doc))
            return false;
        return GetBookmarkNames(doc).empty() ? Refuse(urNoBookmarks) : true;
    }
    return NotRowEnds(doc) && NotHeaderFooter(doc) && NoObjects(doc) && NotSeveralNotes(doc);
}

bool HyperlinkRule(TDoc& doc, int32_t id)
{
    // Inserting and the history commands do not depend on selected links, so they are settled
    // before the selection is searched.
    switch (id) {
    case cmInsertHyperlink: return NotSeveralNotes(doc);
    case cmHyperlinkBack: return CanGoLinkBack(doc) ? true : Refuse(urNoLinkHistory);
    case cmHyperlinkForward: return CanGoLinkForward(doc) ? true : Refuse(urNoLinkHistory);
    default: break;
    }
    const std::vector<TField*> links = SelectedHyperlinks(doc);
    if (links.empty())
        return false;
    // Editing takes exactly one link; the commands that fall through to the end accept several.
    if (id == cmEditHyperlink)
        return links.size() == 1 ? true : Refuse(urSeveralLinks);
    if (id == cmConvertHyperlinkToUrl) {
        // One link whose text differs from its target is enough, since converting would change
        // something.
        for (TField* link : links)
            if (!HyperlinkShowsItsTarget(doc, *link))
                return true;
        return Refuse(urLinksShowTargets);
    }
    return true;
}

} // namespace

// The start paragraph (not the whole selection) is what must not be note text.
bool StartNotNoteText(TDoc& doc)
{
    // InNoteStory sets no reason, so this adds it. A selection that starts in the main text passes
    // even if it runs on.
    return InNoteStory(doc, SelectionStart(doc).Par) ? Refuse(urNotesSelected) : true;
}

// Without a selection the caret's paragraph is tested, so a caret standing in a table cell is
// refused as well.
bool NoTableParts(TDoc& doc)
{
    if (!HasSelection(doc))
        return ParInTable(doc, doc.Caret.Par) ? Refuse(urHasTables) : true;
    return SelectionHasTableParts(doc) ? Refuse(urHasTables) : true;
}

// Mask 3 counts footnotes and endnotes together, so one of each is already too many.
bool NotSeveralNotes(TDoc& doc) { return SelectedNoteBodies(doc, 3).size() > 1 ? Refuse(urSeveralNotes) : true; }

bool AnyLocked(TDoc& doc)
{
    const TCompoundFragment& locked = LockedRanges(doc);
    // An empty first range is treated as nothing locked, so a count above 0 is not enough by
    // itself.
    return locked.Count() > 0 && !IsDocRangeEmpty(locked.GetRange(0));
}

// Finds the rule for a command. The caller must look at handled first: for an id not listed here
// the result is true but handled is false, which means no rule was applied.
bool ReferenceCommandEnabled(TDoc& doc, int32_t id, bool& handled)
{
    handled = true;
    switch (id) {
    case cmInsertDropCap: return DropCapRule(doc);
    case cmFootnoteEndnote: case cmInsertFootnote: case cmInsertEndnote: case cmNoteOptions:
        return NotHeaderFooter(doc) && NoObjects(doc);
    case cmConvertToFootnote: case cmDeleteEndnote: case cmSelectEndnoteReference: case cmSelectEndnote:
        return NotesSelectedRule(doc, 2);
    case cmConvertToEndnote: case cmDeleteFootnote: case cmSelectFootnoteReference: case cmSelectFootnote:
        return NotesSelectedRule(doc, 1);
    case cmSwapFootnotesAndEndnotes: case cmDeleteFootnotesAndEndnotes: return NotesSelectedRule(doc, 3);
    case cmSwitchFootnoteAndReference: return OneNoteSelectedRule(doc, 1);
    case cmSwitchEndnoteAndReference: return OneNoteSelectedRule(doc, 2);
    case cmPreviousBookmark: case cmNextBookmark: case cmNewBookmark: case cmPanelNewBookmark: case cmShowBookmarks:
        return BookmarkRule(doc, id);
    // These act on the bookmark chosen in a panel, so the panel's hooks decide.
    case cmGoToBookmark: case cmRenameBookmark: case cmDeleteBookmark: case cmLinkSelectionToBookmark:
        return PanelCommandHooks().Enabled(id);
    case cmInsertHyperlink: case cmEditHyperlink: case cmOpenHyperlink: case cmHyperlinkBack: case cmHyperlinkForward:
    case cmSelectHyperlink: case cmCopyHyperlink: case cmDeactivateHyperlink: case cmConvertHyperlinkToUrl:
    case cmDeleteHyperlink:
        return HyperlinkRule(doc, id);
    case cmModifyTableOfContents: case cmUpdateEntireTableOfContents: case cmUpdatePageNumbersOnly:
    case cmSelectTableOfContents: case cmCopyTableOfContents: case cmDeactivateTableOfContents:
    case cmDeleteTableOfContents: return TocRule(doc, id);
    case cmModifyIndex: case cmUpdateIndex: case cmSelectIndex: case cmCopyIndex: case cmDeactivateIndex:
    case cmDeleteIndex: return IndexRule(doc, id);
    case cmTableOfContents: case cmIndex: case cmNewIndexEntry: case cmPanelNewIndexEntry: case cmIndexAutoMark:
        return ReferenceInsertRule(doc, id);
    case cmEditIndexEntry: case cmDeleteIndexEntry: case cmSortIndexEntriesAlphabetically:
    case cmSortIndexEntriesByLocation: case cmGoToIndexEntry:
        return IndexEntryRule(doc, id);
    case cmCollapseHeading: case cmExpandHeading: case cmCollapseAllHeadings: case cmExpandAllHeadings:
        // The check gives only yes or no, so the refusal is recorded with the neutral reason.
        return HeadingCollapseEnabled(doc, id) ? true : Refuse(urNoReason);
    case cmLockSelection: return LockRule(doc);
    case cmIncludeInLockedSelection: return IncludeLockedRule(doc);
    case cmExcludeFromLockedSelection: case cmDeleteLockedFragment: case cmCopyLockedFragment:
    case cmReselectLockedFragment:
        return ChosenLockedRule(doc, id);
    default: handled = false; return true;
    }
}

bool SameAsPreviousEnabled(TDoc& doc)
{
    if (!IsEditingHeaderFooter(doc))
        return Refuse(urNoHeaderFooter);
    // The first header or footer has no earlier one to follow, and this is told apart from not
    // editing one at all.
    return EditedHeaderFooterHasPrevious(doc) ? true : Refuse(urFirstHeaderFooter);
}

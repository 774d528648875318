// The side panel's Index tool: the panel of index entries, refreshed only
// when the document's entries or the chosen entry changed.
#include "shell/IndexTool.h"

#include <algorithm>

#include "commands/ToolbarImages.h"
#include "dialogs/IndexPanel.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/PanelState.h"

namespace {

TWinControl* CreateIndexTool(TWinControl* host)
{
    return NewToolPanel<TIndexPanel>(host);
}

} // namespace

int ChooseIndexEntry(TDoc& doc, const std::vector<TField*>& entries, const TField* chosen)
{
    // A chosen entry still in the list wins wherever the caret is. Null, or an entry that has left
    // the list, falls through to the search by place.
    const auto it = std::find(entries.begin(), entries.end(), chosen);
    if (chosen && it != entries.end())
        return int(it - entries.begin());
    // The nearest at or before the caret, else the first after it (the
    // lowest row among equal places).
    int before = -1, after = -1;
    // The loop looks at the whole list, so the entries need not be in document order. With the
    // caret at 12 and entries at 20, 9, 9 and 5, before ends at row 1: row 2 is equal, not later,
    // and row 3 is earlier.
    for (int i = 0; i < int(entries.size()); ++i) {
        const TDocPos& at = entries[size_t(i)]->Range.Start;
        if (CompareDocPos(at, doc.Caret) <= 0) {
            if (before < 0 || CompareDocPos(at, entries[size_t(before)]->Range.Start) > 0)
                before = i;
        } else if (after < 0 || CompareDocPos(at, entries[size_t(after)]->Range.Start) < 0) {
            after = i;
        }
    }
    return before >= 0 ? before : after;
}

void RefreshIndexTool(TWinControl* control)
{
    auto* panel = static_cast<TIndexPanel*>(control);
    TDoc* doc = ToolPanelDoc();
    if (!doc)
        return;
    panel->SetColor(TColor(ToolbarColors().BarColor));
    const TList& list = IndexEntriesOf(*doc);
    const bool otherDoc = panel->Document() != doc;
    // The count is compared first, so the loop below can index panel->Entries by the document's
    // rows. Comparing the text as well catches an entry edited in place, whose pointer stays the
    // same.
    bool same = !otherDoc && int(panel->Entries.size()) == list.Count();
    for (int i = 0; same && i < list.Count(); ++i) {
        TField* f = list.Obj<TField>(i);
        same = f == panel->Entries[size_t(i)] && IndexEntryDisplayText(f->Text) == panel->Texts[size_t(i)];
    }
    TIndexPanelPlace& place = IndexPanelPlaceOf(*doc);
    // The top row the document last showed, before the rebuild forgets it.
    int32_t top = otherDoc ? place.TopRow : panel->TopIndex();
    if (!same) {
        if (otherDoc)
            panel->SetDocument(doc);
        else
            panel->Rebuild();
    }
    if (panel->Entries.empty()) {
        if (panel->Focused())
            if (TDocForm* f = FormOf(doc))
                f->SetFocus();
        return;
    }
    const bool listed = place.Current && std::find(panel->Entries.begin(), panel->Entries.end(), place.Current) !=
                                             panel->Entries.end();
    // Never -1 here, because an empty list has returned above.
    const int chosen = ChooseIndexEntry(*doc, panel->Entries, place.Current);
    // The lower bounds of 1 prevent a division by zero and a page of no rows when the panel has no
    // height yet.
    const int rows = std::max(1, panel->ClientHeight() / std::max(1, panel->ItemHeight));
    if (same && panel->ItemIndex() == chosen && chosen >= top && chosen < top + rows)
        return;
    // An entry chosen by the caret is scrolled into view.
    if (!listed && top >= 0)
        top = ~top;
    // A complemented top is negative yet still holds its row: 4 becomes -5. The rule can so tell a
    // caret-chosen entry from one that was already listed.
    ApplyCommonScrollRule(chosen, rows, top);
    if (panel->ItemIndex() != chosen)
        panel->SetItemIndex(chosen);
    if (panel->TopIndex() != top)
        panel->SetTopIndex(top);
    // Once stored, this entry counts as listed at the next refresh, so the caret no longer decides
    // while the entry stays stored and listed.
    place.Current = panel->Entries[size_t(chosen)];
    place.TopRow = top;
}

void InstallIndexTool()
{
    TBoardToolClass& tool = BoardToolClass(ctIndex);
    tool.Create = CreateIndexTool;
    tool.Refresh = RefreshIndexTool;
    tool.ApplyColors = [](TWinControl* panel) { panel->Invalidate(); };
}

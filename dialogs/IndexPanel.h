#pragma once
// The side panel's "Index" panel: the document's index entries (XE fields)
// with type-ahead search, hover highlighting of the entry in the document,
// full-text hints for rows wider than the panel, and the commands that go
// to, modify and delete the selected entries. The side panel hosts it; the
// commands also work without it, on the entry at the caret.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

class TDoc;
class TField;

// What the panel remembers per document, so that it returns to them when
// the document becomes active again.
struct TIndexPanelPlace {
    TField* Current = nullptr;
    int TopRow = 0;
};
TIndexPanelPlace& IndexPanelPlaceOf(TDoc& doc);

// The row text of an entry: its text, then a CR and in parentheses the
// identifier, the cross-reference or page-range bookmark and the bold and
// italic marks, when there are any.
std::u16string IndexEntryDisplayText(const std::u16string& instruction);

class TIndexPanel : public TListBox {
public:
    explicit TIndexPanel(TComponent* AOwner);
    ~TIndexPanel() override;

    // The entries of the document in the panel's order (fields and texts).
    std::vector<TField*> Entries;
    std::vector<std::u16string> Texts;
    std::u16string Prefix;        // the type-ahead prefix
    bool DeleteRequested = false; // Delete pressed in the panel
    bool HoverHighlight = true;   // the option of the panel's hover highlight

    TDoc* Document() const { return FDoc; }
    // Shows a document's entries (nullptr: none) and goes back to its place.
    void SetDocument(TDoc* doc);
    // The lists made again (the document's XE fields changed).
    void Rebuild();

    // Type-ahead: the character is appended; the first row starting with the
    // prefix is selected unless the selected row starts with it already; a
    // prefix nothing starts with restarts with the character alone.
    void TypeAhead(char16_t c);
    void ClearPrefix() { Prefix.clear(); }
    // The first row starting with the text (case ignored), -1 when none.
    int FindPrefix(const std::u16string& text) const;

    std::vector<TField*> SelectedEntries() const;
    // The row that becomes current after the selected rows are deleted: the
    // first unselected row after the selected one, else the last unselected
    // row before it; -1 when none is left.
    int NextCurrentAfterDelete() const;
    // Where a hint covers a row whose text is wider than the panel: the
    // text width, the panel width and whether a scroll bar shows.
    static bool RowNeedsHint(int textWidth, int panelWidth, int scrollBarWidth);
    // The entry under a point (nullptr when none) whose range the document
    // shows while the mouse stays; the caret position counts as no target.
    TField* HoverTarget(int x, int y) const;

    // The panel's commands (also the Index commands 5305, 5310, 5320).
    void GoToSelectedIndexEntry();
    void ModifySelectedIndexEntry();
    void DeleteSelectedIndexEntries();

private:
    void DrawRow(int index, HDC dc, const RECT& r, UINT state);
    void StorePlace();
    void UpdateHint();
    TDoc* FDoc = nullptr;
    TTimer* FHintTimer = nullptr;
    int FHintRow = -1;
    TField* FHovered = nullptr;
    POINT FMouse{-1, -1};
};

// The panel the side panel shows now (nullptr when none).
TIndexPanel* ActiveIndexPanel();

// The Index commands on the active panel's selection, else on the index
// entry at the caret.
void GoToSelectedIndexEntry(TDoc& doc);
void ModifySelectedIndexEntry(TDoc& doc);
void DeleteSelectedIndexEntries(TDoc& doc);

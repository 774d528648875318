#pragma once
// The Bookmarks tool of the side panel: the document's bookmarks in the
// sort order, with type-ahead, hover previews and the commands Go to,
// Rename (repairing the hyperlinks that named the old name), Delete (all
// selected bookmarks in one undoable step) and formatting the selection as
// a hyperlink to the bookmark.
#include <cstdint>
#include <string>
#include <vector>

#include "document/FieldIndex.h"
#include "platform/vcl/StdCtrls.h"

class TDoc;
class TField;
class TLineHintWindow;
struct THintInfo;

extern const char16_t* const NoBookmarkText;

// The check of a rename proposal: blank, reserved and invalid names are
// refused with their messages; another bookmark of the name asks whether to
// delete it first.
bool CheckRenameBookmarkName(TDoc& doc, const TField* renamed, const std::u16string& name);
// Renames in one step named "format bookmarks"; the hyperlinks to the old
// name are set to the new one in a step named "format hyperlinks" when the
// user agrees. False when nothing changed.
bool RenameBookmark(TDoc& doc, TField* bookmark, const std::u16string& name);
// Removes the bookmarks, each step joined to the one before.
void DeleteBookmarks(TDoc& doc, const std::vector<TField*>& bookmarks);
// The item to select after the selected ones go: the first unselected at
// or after the focused item, else the last unselected; -1 when none.
int ItemAfterDelete(const std::vector<bool>& selected, int focused);
// The selection becomes one hyperlink to the bookmark (replacing its links).
void LinkSelectionToBookmark(TDoc& doc, TField* bookmark);
// The item the panel chooses: the chosen bookmark when listed, else the
// last bookmark in document order at or before the caret, else the first.
int ChooseBookmarkItem(TDoc& doc, const std::vector<TBookmarkName>& names, const TField* chosen, bool& scroll);

class TBookmarkPanel : public TListBox {
public:
    explicit TBookmarkPanel(TComponent* owner);

    TDoc* Doc = nullptr;
    std::vector<TBookmarkName> Names;
    std::u16string TypeAhead;
    bool DeleteKey = false;
    bool Empty = true;

    // The selected bookmarks in list order.
    std::vector<TField*> SelectedBookmarks() const;
    // Type-ahead: a typed character; true when an item was found.
    bool TypeChar(char16_t c);
    void Hover(POINT p);
    void GoToSelected();

    ~TBookmarkPanel() override;
    // The hint over an item that is cut off (CM_HINTSHOW), or none.
    void ItemHint(THintInfo& info);

protected:
    void WndProc(TMessage& m) override;

private:
    void DrawItem(int index, HDC dc, const RECT& rect, UINT state);
    void HideItemHint();
    TLineHintWindow* FItemHint = nullptr;
};

TWinControl* CreateBookmarkPanel(TWinControl* host);
void RefreshBookmarksTool(TWinControl* panel);
bool BookmarkPanelCommandEnabled(int32_t id);
void ExecuteBookmarkPanelCommand(int32_t id);

#pragma once
// The Clip Library tool of the side panel: the library's folder tree, the
// selected folder's clips (names with small icons, or thumbnails for
// "Images" and "Symbols") and a preview of the current clip. The selected
// clip is the program's current clip; double-clicking inserts it, Delete
// deletes it, and dragging it into a document window inserts it there.
#include <climits>
#include <memory>
#include <string>

#include "foundation/TreeViewEx.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/TreeView.h"
#include "services/find_clip/ClipLibrary.h"

class TBitmap;
class TDoc;

// The clip list: the Delete key runs "Delete clip".
class TClipListBox : public TListBoxEx {
public:
    explicit TClipListBox(TComponent* owner);

protected:
    bool DoKeyDown(WORD& key, TShiftState shift) override;
};

class TClipLibPanel : public TCustomControl {
public:
    explicit TClipLibPanel(TComponent* owner);
    ~TClipLibPanel() override;

    TClipIconCache* Icons = nullptr;
    bool ThumbnailsShown = false;
    bool PreviewShown = false;
    // Where the left button went down in the list; far away when it is up.
    POINT Press{INT_MIN / 2, INT_MIN / 2};
    bool LayoutWanted = false;
    std::u16string FilledPath;
    TLabel* FoldersLbl = nullptr;
    TLabel* ClipsLbl = nullptr;
    TTreeView* Tree = nullptr;
    TCheckBox* ThumbChkBx = nullptr;
    TClipListBox* List = nullptr;
    TPanel* PreviewPnl = nullptr;
    TCheckBox* ShowPreviewChkBx = nullptr;
    TButton* PreviewBtn = nullptr;
    TPaintBox* PreviewImg = nullptr;
    std::u16string PreviewPath;
    bool Updating = false;
    // The preview is drawn again at the next idle pass.
    bool PreviewWanted = false;
    std::unique_ptr<TBitmap> PreviewBitmap;
    // The hint shown over the list.
    std::u16string HintText;

    // The folder selected in the tree, looked up in the library as it is now.
    TClipLibFolder* GetSelectedFolder() const;
    void BuildFolderTree();
    void FillClipList();
    void SelectionChanged();
    void DrawPreview();
    void ApplyColors();
    void Layout(int width, int height);
    // The side panel's refresh: rescans when the library is marked, rebuilds
    // the tree or refills the list as far as it changed, takes the selection.
    void RefreshFromLibrary();
    // Selects the folder with that path in the tree ('/' at the end).
    bool SelectFolder(const std::u16string& path);
    // The clip names of the list (empty for "(None)").
    bool ListEmpty() const { return FEmpty; }
    // The mouse over the list, as the list reports it.
    void ListMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void ListMouseMove(TShiftState shift, int x, int y);
    void ThumbChkBxClick();
    void ShowPreviewChkBxClick();
    void PreviewBtnClick();
    // How "Preview" opens the clip's preview window (tests look instead).
    void (*OpenPreview)(const std::u16string& path) = ShowClipPreview;
    // The first pixel of the list's first item and the list's rows (tests).
    int ListTop() const;

protected:
    void Resize() override;

private:
    void FolderChanged();
    void DrawListItem(int index, HDC dc, const RECT& rect, UINT state);
    void PaintPreview();
    void StartDrag();
    std::u16string FTreeSelected; // the selected folder's path
    bool FEmpty = true;
    int FListHeight = 0;
    int FLastPaneWidth = 0, FLastPaneHeight = 0;
};

TWinControl* CreateClipLibPanel(TWinControl* host);
// The panel while it exists.
TClipLibPanel* ClipLibPanel();
// The main window's idle pass: a preview marked for redrawing is drawn.
void ClipLibPanelIdleStep();
// The tool class, the library's questions to the panel and the commands
// 5260 and the panel-bound availability of 5205-5213.
void InstallClipLibPanel();

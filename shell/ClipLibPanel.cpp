#include "shell/ClipLibPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "commands/ToolbarImages.h"
#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "foundation/Colors.h"
#include "foundation/Folders.h"
#include "foundation/Imaging.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Sounds.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/Clipboard.h"
#include "platform/DC.h"
#include "platform/DropTarget.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/ToolTip.h"
#include "platform/Window.h"
#include "platform/vcl/ListColumns.h"
#include "resources/CommandIds.h"
#include "layout/PaintBox.h"
#include "services/app/DocPreview.h"
#include "services/find_clip/ClipServices.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/FileDialogs.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"

namespace {


std::u16string NameWithoutExtension(const std::u16string& name)
{
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool DragAndDropOn()
{
    const TEditOptions* e = LiveOptions().Edit;
    return e && (e->Flags & eoDragAndDrop);
}

COLORREF WindowColor() { return GetSysColor(COLOR_WINDOW); }

// Rows (from the top or bottom) or columns that are wholly the page colour
// are cut away from the edges, keeping at least 10 pixels each way.
RECT ContentBounds(TBitmap& b, COLORREF page, bool keepWidth)
{
    RECT r{0, 0, b.Width(), b.Height()};
    const auto rowBlank = [&](int y) {
        for (int x = int(r.left); x < int(r.right); ++x)
            if (b.Pixel(x, y) != page)
                return false;
        return true;
    };
    const auto columnBlank = [&](int x) {
        for (int y = int(r.top); y < int(r.bottom); ++y)
            if (b.Pixel(x, y) != page)
                return false;
        return true;
    };
    const int inset = 5;
    while (r.bottom - r.top > 10 && r.top + inset < r.bottom && rowBlank(int(r.top) + inset))
        ++r.top;
    while (r.bottom - r.top > 10 && r.bottom - 1 - inset > r.top && rowBlank(int(r.bottom) - 1 - inset))
        --r.bottom;
    if (!keepWidth) {
        while (r.right - r.left > 10 && r.left + inset < r.right && columnBlank(int(r.left) + inset))
            ++r.left;
        while (r.right - r.left > 10 && r.right - 1 - inset > r.left && columnBlank(int(r.right) - 1 - inset))
            --r.right;
    }
    return r;
}

} // namespace

// ---- the list ------------------------------------------------------------------------------------

TClipListBox::TClipListBox(TComponent* owner) : TListBoxEx(owner)
{
    // Columns scroll sideways: the painted bar is for rows only.
    OnViewChanged = [this](TObject*) {
        if (ListBoxColumnWidth(this) > 0)
            ScrollBar()->Hide();
        else
            UpdateBar();
    };
}

bool TClipListBox::DoKeyDown(WORD& key, TShiftState shift)
{
    if (key == VK_DELETE) {
        ExecuteCommand(cmDeleteClip);
        key = 0;
        return true;
    }
    return TListBoxEx::DoKeyDown(key, shift);
}

// ---- the panel -----------------------------------------------------------------------------------

TClipLibPanel::TClipLibPanel(TComponent* owner) : TCustomControl(owner)
{
    Icons = new TClipIconCache;
    FoldersLbl = new TLabel(this);
    FoldersLbl->SetParent(this);
    FoldersLbl->SetCaption(u"Clip folders:");
    FoldersLbl->Font()->SetStyle(fsBold);
    FoldersLbl->AdjustBounds();
    Tree = new TTreeView(this);
    Tree->SetParent(this);
    Tree->OnChange = [this](TObject*, TTreeNode* node) {
        if (Updating)
            return;
        FTreeSelected = node && node->Data ? static_cast<TClipLibFolder*>(node->Data)->Path : std::u16string();
        FolderChanged();
    };
    ClipsLbl = new TLabel(this);
    ClipsLbl->SetParent(this);
    ClipsLbl->SetCaption(u"Clips:");
    ClipsLbl->Font()->SetStyle(fsBold);
    ClipsLbl->AdjustBounds();
    ThumbChkBx = new TCheckBox(this);
    ThumbChkBx->SetParent(this);
    ThumbChkBx->SetCaption(u"Thumbnails");
    ThumbChkBx->SetChecked(ClipLibFlags() & clThumbnails);
    ThumbChkBx->OnClick = [this](TObject*) { ThumbChkBxClick(); };
    List = new TClipListBox(this);
    List->ItemHeight = GetListItemHeight();
    List->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) {
        DrawListItem(index, dc, rect, state);
    };
    List->SetParent(this);
    List->OnChange = [this](TObject*) {
        if (Updating)
            return;
        SelectionChanged();
        InvalidateMainUI();
    };
    List->OnDblClick = [this](TObject*) {
        if (!FEmpty)
            ExecuteCommand(cmInsertClip);
    };
    List->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { ListMouseDown(b, s, x, y); };
    List->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { ListMouseMove(s, x, y); };
    List->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int, int) {
        if (b == mbLeft)
            Press = POINT{INT_MIN / 2, INT_MIN / 2};
    };
    PreviewPnl = new TPanel(this);
    PreviewPnl->SetParent(this);
    PreviewPnl->BevelOuter = bvNone;
    PreviewPnl->ShowCaption = false;
    ShowPreviewChkBx = new TCheckBox(this);
    ShowPreviewChkBx->SetParent(PreviewPnl);
    ShowPreviewChkBx->SetCaption(u"Show preview");
    ShowPreviewChkBx->SetChecked(ClipLibFlags() & clShowPreview);
    ShowPreviewChkBx->OnClick = [this](TObject*) { ShowPreviewChkBxClick(); };
    PreviewBtn = new TButton(this);
    PreviewBtn->SetParent(PreviewPnl);
    PreviewBtn->SetCaption(u"...");
    PreviewBtn->Hint = u"Preview";
    PreviewBtn->ShowHint = true;
    PreviewBtn->OnClick = [this](TObject*) { PreviewBtnClick(); };
    PreviewImg = new TPaintBox(this);
    PreviewImg->SetParent(PreviewPnl);
    PreviewImg->OnPaint = [this](TObject*) { PaintPreview(); };
    PreviewImg->OnDblClick = [this](TObject*) { PreviewBtnClick(); };
    ApplyColors();
}

TClipLibPanel::~TClipLibPanel()
{
    ForgetToolPanel(this);
    delete Icons;
}

TClipLibFolder* TClipLibPanel::GetSelectedFolder() const
{
    // The tree's folder objects go with a rescan that replaces the tree:
    // the path finds the folder as the library holds it now.
    TClipLibrary* lib = GetClipLibrary();
    if (!lib->Root() || FTreeSelected.empty())
        return nullptr;
    return lib->Root()->FindFolderByName(FTreeSelected);
}

void TClipLibPanel::BuildFolderTree()
{
    Updating = true;
    Tree->Items()->Clear();
    TClipLibFolder* root = GetClipLibrary()->Root();
    TTreeNode* top = nullptr;
    if (root) {
        const auto add = [this](const auto& self, TTreeNode* parent, TClipLibFolder* folder) -> TTreeNode* {
            TTreeNode* node = Tree->Items()->AddChild(parent, folder->DisplayName);
            node->Data = folder;
            for (TClipLibFolder* child : folder->Children)
                self(self, node, child);
            return node;
        };
        top = add(add, nullptr, root);
        top->Expand(false);
    }
    Tree->SetSelected(top);
    FTreeSelected = root ? root->Path : std::u16string();
    Updating = false;
}

bool TClipLibPanel::SelectFolder(const std::u16string& path)
{
    TClipLibFolder* root = GetClipLibrary()->Root();
    TClipLibFolder* folder = root ? root->FindFolderByName(path) : nullptr;
    if (!folder)
        return false;
    for (int i = 0; i < Tree->Items()->Count(); ++i) {
        TTreeNode* node = Tree->Items()->Item(i);
        if (node->Data == folder) {
            node->MakeVisible();
            Tree->SetSelected(node);
            return true;
        }
    }
    return false;
}

void TClipLibPanel::FolderChanged()
{
    TClipLibFolder* folder = GetSelectedFolder();
    const std::u16string path = folder ? folder->Path : std::u16string();
    if (path == FilledPath)
        return;
    FillClipList();
    if (!FEmpty) {
        Updating = true;
        List->SetItemIndex(0);
        Updating = false;
    }
    SelectionChanged();
    UpdateMainUINow();
    FilledPath = path;
    Layout(Width(), Height());
}

void TClipLibPanel::FillClipList()
{
    TClipLibFolder* folder = GetSelectedFolder();
    const bool hasClips = folder && !folder->Clips.empty();
    const bool images = hasClips && IsImagesFolder(folder);
    const bool symbols = hasClips && IsSymbolsFolder(folder);
    ThumbChkBx->SetVisible(images || symbols);
    ThumbnailsShown = (ClipLibFlags() & clThumbnails) && (images || symbols);
    List->ItemHeight = ThumbnailsShown ? ScaleByUIFont(ThumbnailSize - (symbols ? 8 : 0) + 2) : GetListItemHeight();
    SetListBoxColumns(List, ThumbnailsShown ? ScaleByDpi(images ? 50 : 35) : 0);
    std::vector<std::u16string> names;
    if (hasClips)
        for (const TClipEntry& c : folder->Clips)
            names.push_back(c.Name);
    FEmpty = names.empty();
    Updating = true;
    if (FEmpty)
        names.push_back(u"(None)");
    List->SetItems(names);
    List->SetItemIndex(-1);
    List->SetEnabled(!FEmpty);
    Updating = false;
    FilledPath = folder ? folder->Path : std::u16string();
    const COLORREF page = PaletteColor(dcPageBackground, 0xFFFFFF);
    List->SetBaseColor(ThumbnailsShown ? (symbols ? page : WindowColor()) : ToolbarColors().PanelBackColor);
    List->Invalidate();
}

void TClipLibPanel::SelectionChanged()
{
    TClipLibFolder* folder = GetSelectedFolder();
    const int i = List->ItemIndex();
    std::u16string clip;
    if (folder && !FEmpty && i >= 0 && i < int(folder->Clips.size()))
        clip = folder->Path + folder->Clips[size_t(i)].Name;
    if (!Updating)
        SetCurrentClip(clip);
    if (CurrentClip() != PreviewPath)
        PreviewWanted = true;
    Updating = true;
    ShowPreviewChkBx->SetChecked(ClipLibFlags() & clShowPreview);
    ThumbChkBx->SetChecked(ClipLibFlags() & clThumbnails);
    Updating = false;
    PreviewBtn->SetVisible(!FEmpty);
    Layout(Width(), Height());
}

void TClipLibPanel::RefreshFromLibrary()
{
    TClipLibrary* lib = GetClipLibrary();
    int changed = rsUnchanged;
    if (ClipLibraryRefreshWanted() || !lib->Root() || Tree->Items()->Count() == 0) {
        ClearClipLibraryRefresh();
        lib->Rescan();
        // The tree may have been replaced by another rescan meanwhile.
        changed = rsFoldersChanged;
    }
    const std::u16string current = CurrentClip();
    if (changed == rsFoldersChanged) {
        BuildFolderTree();
        if (!SelectFolder(FolderOfPath(current)))
            SelectFolder(lib->Root() ? lib->Root()->Path : std::u16string());
        Updating = true;
        TTreeNode* node = Tree->Selected();
        FTreeSelected = node && node->Data ? static_cast<TClipLibFolder*>(node->Data)->Path : std::u16string();
        Updating = false;
    }
    if (changed != rsUnchanged) {
        FillClipList();
        TClipLibFolder* folder = GetSelectedFolder();
        Updating = true;
        if (folder)
            for (size_t i = 0; i < folder->Clips.size(); ++i)
                if (folder->Path + folder->Clips[i].Name == current)
                    List->SetItemIndex(int(i));
        Updating = false;
    }
    SelectionChanged();
}

void TClipLibPanel::ThumbChkBxClick()
{
    if (Updating)
        return;
    const int32_t flags = ClipLibFlags();
    SetClipLibFlags(ThumbChkBx->Checked() ? flags | clThumbnails : flags & ~clThumbnails);
    const int keep = List->ItemIndex();
    FillClipList();
    Updating = true;
    List->SetItemIndex(keep);
    Updating = false;
    Layout(Width(), Height());
}

void TClipLibPanel::ShowPreviewChkBxClick()
{
    if (Updating)
        return;
    const int32_t flags = ClipLibFlags();
    SetClipLibFlags(ShowPreviewChkBx->Checked() ? flags | clShowPreview : flags & ~clShowPreview);
    PreviewWanted = true;
    Layout(Width(), Height());
}

void TClipLibPanel::PreviewBtnClick()
{
    const int32_t flags = ClipLibFlags();
    if (!(flags & clShowPreview)) {
        SetClipLibFlags(flags | clShowPreview);
        DrawPreview();
        SetClipLibFlags(flags);
    }
    if (PreviewShown)
        OpenPreview(CurrentClip());
}

int TClipLibPanel::ListTop() const { return List->Top(); }

void TClipLibPanel::Resize()
{
    TCustomControl::Resize();
    if (GetActiveDoc())
        Layout(Width(), Height());
}

void TClipLibPanel::Layout(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    LayoutWanted = false;
    const int row = std::max(FoldersLbl->Height(), ThumbChkBx->Height());
    FoldersLbl->SetBounds(0, 0, FoldersLbl->Width(), FoldersLbl->Height());
    Tree->SetBounds(0, row, width, std::max(ScaleByDpi(40), height * 26 / 100));
    const int treeBottom = Tree->Top() + Tree->Height();
    int t = height - treeBottom - 2 * row - ScaleByDpi(3) - 2;
    TClipLibFolder* folder = GetSelectedFolder();
    const bool hasClips = folder && !folder->Clips.empty();
    const bool pane = t >= ScaleByDpi(190) && hasClips && !(IsSymbolsFolder(folder) && ThumbnailsShown);
    const bool previewOn = ClipLibFlags() & clShowPreview;
    const int paneHeight = ScaleByDpi(previewOn ? 117 : 21);
    if (pane)
        t -= paneHeight + 5;
    // Changes under one item keep the list's height.
    if (FListHeight <= 0 || std::abs(t - FListHeight) >= List->RowHeight())
        FListHeight = std::max(0, t);
    ClipsLbl->SetBounds(0, treeBottom + 2, ClipsLbl->Width(), ClipsLbl->Height());
    const int thumbWidth = std::min(ScaleByUIFont(96), std::max(0, width - ClipsLbl->Width() - 4));
    ThumbChkBx->SetBounds(width - thumbWidth, treeBottom + 2, thumbWidth, ThumbChkBx->Height());
    const int listTop = treeBottom + 2 + row + ScaleByDpi(3);
    List->SetBounds(0, listTop, width, FListHeight);
    PreviewPnl->SetVisible(pane);
    if (pane) {
        PreviewPnl->SetBounds(0, listTop + FListHeight + 5, width, paneHeight);
        const int button = ScaleByDpi(20);
        ShowPreviewChkBx->SetBounds(0, 0, std::max(0, width - button - 4), ShowPreviewChkBx->Height());
        PreviewBtn->SetBounds(width - button, 0, button, button);
        const int top = std::max(button, ShowPreviewChkBx->Height()) + 1;
        // The image keeps its size while hidden: "Preview" draws into it once.
        PreviewImg->SetVisible(previewOn);
        PreviewImg->SetBounds(0, top, width, std::max(0, ScaleByDpi(117) - top));
        if (PreviewImg->Width() != FLastPaneWidth || PreviewImg->Height() != FLastPaneHeight) {
            FLastPaneWidth = PreviewImg->Width();
            FLastPaneHeight = PreviewImg->Height();
            PreviewWanted = true;
        }
    }
    Invalidate();
}

void TClipLibPanel::ApplyColors()
{
    const TToolbarColors& c = ToolbarColors();
    SetColor(TColor(c.PanelBackColor));
    for (TControl* l : {static_cast<TControl*>(FoldersLbl), static_cast<TControl*>(ClipsLbl),
                        static_cast<TControl*>(ThumbChkBx), static_cast<TControl*>(ShowPreviewChkBx)})
        l->Font()->SetColor(TColor(c.PanelTextColor));
    PreviewPnl->SetColor(TColor(c.PanelBackColor));
    Tree->SetColor(TColor(c.PanelBackColor));
    if (!ThumbnailsShown)
        List->SetBaseColor(c.PanelBackColor);
    List->Invalidate();
    Invalidate();
}

void TClipLibPanel::DrawListItem(int index, HDC dc, const RECT& rect, UINT state)
{
    const TToolbarColors& c = ToolbarColors();
    TClipLibFolder* folder = GetSelectedFolder();
    const bool clip = folder && !FEmpty && index >= 0 && index < int(folder->Clips.size());
    const std::u16string path = clip ? folder->Path + folder->Clips[size_t(index)].Name : std::u16string();
    if (ThumbnailsShown && clip) {
        FillRectColor(dc, rect, WindowColor());
        if (state & ODS_SELECTED) {
            RECT frame{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
            HBRUSH black = CreateSolidBrush(0);
            FrameRect(dc, &frame, black);
            DeleteObject(black);
        }
        if (TBitmap* thumb = ThumbnailCache().GetThumbnail(path, folder)) {
            const int w = thumb->Width(), h = thumb->Height();
            const int cw = int(rect.right - rect.left) - 4, ch = int(rect.bottom - rect.top) - 4;
            const int x = int(rect.left) + (int(rect.right - rect.left) - w) / 2;
            const int y = int(rect.top) + (int(rect.bottom - rect.top) - h) / 2;
            const int sx = std::max(0, int(rect.left) + 2 - x), sy = std::max(0, int(rect.top) + 2 - y);
            BitBlt(dc, x + sx, y + sy, std::min(w - sx, cw), std::min(h - sy, ch), thumb->Canvas()->Handle(), sx, sy,
                   SRCCOPY);
        }
        return;
    }
    const bool selected = (state & ODS_SELECTED) && !FEmpty;
    FillRectColor(dc, rect, selected ? c.SelectionColor : c.PanelBackColor);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, FEmpty ? 0x808080 : selected ? c.SelectedTextColor : c.PanelTextColor);
    int x = int(rect.left) + 3;
    if (clip) {
        if (TBitmap* icon = Icons->GetIcon(path)) {
            const int size = icon->Width();
            BitBlt(dc, x, int(rect.top) + (int(rect.bottom - rect.top) - icon->Height()) / 2, size, icon->Height(),
                   icon->Canvas()->Handle(), 0, 0, SRCCOPY);
            x += size + 3;
        }
    }
    HGDIOBJ old = SelectObject(dc, List->Font()->Handle());
    RECT text{x, rect.top, rect.right, rect.bottom};
    const std::u16string name = clip ? NameWithoutExtension(folder->Clips[size_t(index)].Name) : u"(None)";
    DrawTextW(dc, name.c_str(), int(name.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

void TClipLibPanel::ListMouseDown(TMouseButton button, TShiftState, int x, int y)
{
    if (button == mbRight) {
        const int i = List->ItemAtPos(POINT{x, y});
        if (i >= 0 && !FEmpty) {
            List->SetItemIndex(i);
            List->SetFocus();
            SelectionChanged();
        }
    } else if (button == mbLeft) {
        Press = POINT{x, y};
    }
}

void TClipLibPanel::ListMouseMove(TShiftState shift, int x, int y)
{
    const TShiftState buttons = shift & (ssLeft | ssRight | ssMiddle);
    if (buttons == ssLeft) {
        // Only a press in the list starts a drag, and only a short way from it.
        if (DragAndDropOn() && !FEmpty && std::abs(x - int(Press.x)) <= 5 && std::abs(y - int(Press.y)) <= 5)
            StartDrag();
        return;
    }
    if (buttons)
        return;
    std::u16string hint;
    TClipLibFolder* folder = GetSelectedFolder();
    const int i = FEmpty ? -1 : List->ItemAtPos(POINT{x, y});
    if (folder && i >= 0 && i < int(folder->Clips.size())) {
        const std::u16string path = folder->Path + folder->Clips[size_t(i)].Name;
        hint = NameWithoutExtension(folder->Clips[size_t(i)].Name);
        if (ThumbnailsShown) {
            if (IsPictureFileName(path))
                if (std::u16string cached = ThumbnailCache().GetHint(path); !cached.empty())
                    hint = cached;
        } else {
            // A name that fits in its row needs no hint.
            HDC dc = GetDC(nullptr);
            HGDIOBJ old = SelectObject(dc, List->Font()->Handle());
            SIZE size{};
            GetTextExtentPoint32W(dc, hint.c_str(), int(hint.size()), &size);
            SelectObject(dc, old);
            ReleaseDC(nullptr, dc);
            const int bar = List->ScrollBar()->Visible() ? List->ScrollBar()->Width() : 0;
            if (size.cx + 6 + ScaleByDpi(16) < List->Width() - bar - 4)
                hint.clear();
        }
    }
    if (hint == HintText)
        return;
    HintText = hint;
    HideToolTipText();
    if (!hint.empty()) {
        ShowToolTipText(List->ClientToScreen(POINT{x, y + ScaleByDpi(20)}), hint);
    }
}

void TClipLibPanel::StartDrag()
{
    Press = POINT{INT_MIN / 2, INT_MIN / 2};
    HideToolTipText();
    UpdateMainUINow();
    PlayEventSound(10000);
    CreateClipboardManager();
    // The private format carries nothing: the drop inserts the current clip.
    BeginDragContent();
    if (OpenClipboard()) {
        EmptyClipboard();
        SetClipboardData(GetClipboardManager()->CF_CLIPLIB, "", 0);
        CloseClipboard();
    }
    DoDragDrop(List->Handle(), DROPEFFECT_COPY);
}

void TClipLibPanel::DrawPreview()
{
    PreviewWanted = false;
    if (PreviewImg->Height() <= 0 || !(ClipLibFlags() & clShowPreview))
        return;
    const std::u16string path = CurrentClip();
    PreviewPath = path;
    PreviewBitmap.reset();
    PreviewShown = false;
    const int bw = PreviewImg->Width(), bh = PreviewImg->Height();
    TClipLibFolder* folder = GetSelectedFolder();
    try {
        if (path.empty() || !FileExists(path)) {
            // Nothing to show: "(None)".
        } else if (IsPictureFileName(path)) {
            if (std::unique_ptr<TBitmap> picture = LoadPictureBitmap(path)) {
                const int w = picture->Width(), h = picture->Height();
                auto out = std::make_unique<TBitmap>();
                out->SetPixelFormat(pf32bit);
                out->SetSize(bw, bh);
                FillRectColor(out->Canvas()->Handle(), RECT{0, 0, bw, bh}, WindowColor());
                int tw = ScaleByDpi(w), th = ScaleByDpi(h);
                if (tw > bw - 2 || th > bh - 2) {
                    const double r = std::max(double(tw) / std::max(1, bw - 2), double(th) / std::max(1, bh - 2));
                    tw = std::max(2, int(std::lrint(tw / r)));
                    th = std::max(2, int(std::lrint(th / r)));
                }
                HDC dc = out->Canvas()->Handle();
                SetStretchBltMode(dc, HALFTONE);
                StretchBlt(dc, (bw - tw) / 2, (bh - th) / 2, tw, th, picture->Canvas()->Handle(), 0, 0, w, h, SRCCOPY);
                PreviewBitmap = std::move(out);
            }
        } else if (folder && (IsImagesFolder(folder) || IsSymbolsFolder(folder))) {
            if (TBitmap* thumb = ThumbnailCache().GetThumbnail(path, folder)) {
                auto out = std::make_unique<TBitmap>();
                out->SetPixelFormat(pf32bit);
                out->SetSize(bw, bh);
                HDC dc = out->Canvas()->Handle();
                FillRectColor(dc, RECT{0, 0, bw, bh}, WindowColor());
                BitBlt(dc, (bw - thumb->Width()) / 2, (bh - thumb->Height()) / 2, thumb->Width(), thumb->Height(),
                       thumb->Canvas()->Handle(), 0, 0, SRCCOPY);
                PreviewBitmap = std::move(out);
            }
        } else {
            TDocPreviewer previewer;
            if (previewer.LoadFile(path, 7)) {
                const bool tables = folder && IsTablesFolder(folder);
                TBitmap page;
                page.SetPixelFormat(pf32bit);
                page.SetSize(std::max(10, bw - 4), tables ? GetSystemMetrics(SM_CYSCREEN) : std::max(10, bh * 4));
                previewer.RenderToBitmap(page, true);
                const COLORREF pageColor = page.Pixel(0, 0);
                const RECT r = ContentBounds(page, pageColor, tables);
                auto out = std::make_unique<TBitmap>();
                out->SetPixelFormat(pf32bit);
                out->SetSize(bw, bh);
                HDC dc = out->Canvas()->Handle();
                FillRectColor(dc, RECT{0, 0, bw, bh}, PaletteColor(dcPageBackground, 0xFFFFFF));
                const int cw = int(r.right - r.left), ch = int(r.bottom - r.top);
                BitBlt(dc, cw < bw ? (bw - cw) / 2 : 0, 0, std::min(cw, bw), std::min(ch, bh), page.Canvas()->Handle(),
                       int(r.left), int(r.top), SRCCOPY);
                PreviewBitmap = std::move(out);
            }
        }
    } catch (...) {
        PreviewBitmap.reset();
    }
    PreviewShown = PreviewBitmap != nullptr;
    PreviewPnl->Invalidate();
}

void TClipLibPanel::PaintPreview()
{
    HDC dc = PreviewImg->Canvas()->Handle();
    const RECT all{0, 0, PreviewImg->Width(), PreviewImg->Height()};
    if (PreviewBitmap) {
        BitBlt(dc, 0, 0, PreviewBitmap->Width(), PreviewBitmap->Height(), PreviewBitmap->Canvas()->Handle(), 0, 0,
               SRCCOPY);
        return;
    }
    FillRectColor(dc, all, GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT r = all;
    DrawTextW(dc, u"(None)", 6, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- the tool ------------------------------------------------------------------------------------

TWinControl* CreateClipLibPanel(TWinControl* host)
{
    auto* panel = new TClipLibPanel(host);
    panel->SetParent(host);
    MarkClipLibraryChanged();
    return panel;
}

TClipLibPanel* ClipLibPanel() { return static_cast<TClipLibPanel*>(ToolPanel(ctClipLibrary)); }

void ClipLibPanelIdleStep()
{
    TClipLibPanel* panel = ClipLibPanel();
    if (panel && panel->PreviewWanted && panel->Visible() && panel->Parent() && panel->Parent()->Visible())
        panel->DrawPreview();
}

namespace {

// The panel is the shown tool of a shown board.
bool PanelActive()
{
    return ClipLibPanel() && BoardShowsTool(ctClipLibrary);
}

void QuickTables()
{
    RevealControlBoardTool(ctClipLibrary);
    UpdateMainUINow();
    if (TClipLibPanel* panel = ClipLibPanel())
        panel->SelectFolder(ClipLibraryFolder() + u"Tables/");
    ShowInformation("Quick Tables are stored under the \"Tables\" folder of the Clip Library. They can be inserted "
                    "directly from the Clip Library panel. Quick Tables can be also edited as any other clip of the "
                    "Clip Library.");
}

} // namespace

void InstallClipLibPanel()
{
    TBoardToolClass& tool = BoardToolClass(ctClipLibrary);
    tool.Create = CreateClipLibPanel;
    tool.Refresh = [](TWinControl* panel) { static_cast<TClipLibPanel*>(panel)->RefreshFromLibrary(); };
    tool.ApplyColors = [](TWinControl* panel) { static_cast<TClipLibPanel*>(panel)->ApplyColors(); };
    ClipServices.SelectedFolder = [] {
        TClipLibPanel* panel = ClipLibPanel();
        return panel ? panel->GetSelectedFolder() : static_cast<TClipLibFolder*>(nullptr);
    };
    ClipServices.PanelActive = PanelActive;
    ClipServices.ClipChanged = [](const std::u16string& path) {
        if (TClipLibPanel* panel = ClipLibPanel()) {
            if (path == panel->PreviewPath)
                panel->PreviewWanted = true;
            panel->List->Invalidate();
        }
    };
    RegisterCommandRoutine(cmEditQuickTables, [](int32_t) { QuickTables(); });
}

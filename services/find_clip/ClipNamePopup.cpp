#include "services/find_clip/ClipNamePopup.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Settings.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "services/find_clip/ClipCommands.h"
#include "services/find_clip/ClipServices.h"


namespace {

// The folder glyph of the shared strip.
constexpr int FolderGlyph = 1;

TReplaceClipFileNameForm* g_popup = nullptr;

std::u16string ShownName(const TCollectedClip& e)
{
    if (e.IsFolder())
        return e.Folder ? e.Folder->DisplayName : e.Path;
    const size_t slash = e.Path.rfind(u'/');
    std::u16string name = e.Path.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

TReplaceClipFileNameForm& Popup()
{
    if (!g_popup)
        g_popup = new TReplaceClipFileNameForm(nullptr);
    return *g_popup;
}

void Hide()
{
    if (!g_popup)
        return;
    if (g_popup->HandleAllocated())
        g_popup->Hide();
    g_popup->Shown = false;
}

void Place(TReplaceClipFileNameForm& f, TDoc& doc, bool first)
{
    RECT line{};
    if (!ClipServices.CaretLine(doc, line))
        return;
    const RECT work = GetMainMonitorWorkArea();
    int left = first ? int(line.left) : f.Left();
    if (left + f.Width() > work.right)
        left = std::max<int>(work.left, work.right - f.Width());
    int top = line.bottom;
    if (top + f.Height() > work.bottom)
        top = line.top - f.Height();
    f.SetBounds(left, top, f.Width(), f.Height());
}

void ShowEntries(std::vector<TCollectedClip> entries, TDoc* doc, bool scan, int32_t par, int32_t start,
                 int32_t end)
{
    if (entries.empty()) {
        Hide();
        return;
    }
    TReplaceClipFileNameForm& f = Popup();
    const bool wasVisible = f.Shown;
    f.SetEntries(std::move(entries));
    if (scan) {
        f.RangePar = par;
        f.RangeStart = start;
        f.RangeEnd = end;
    }
    f.Shown = true;
    if (doc)
        Place(f, *doc, !wasVisible);
    if (f.HandleAllocated() || doc)
        ShowWindow(f.Handle(), SW_SHOWNOACTIVATE);
}

} // namespace

bool ScanClipName(std::u16string_view before, TClipNameScan& out)
{
    if (before.size() > size_t(ClipNameLookBack))
        before = before.substr(before.size() - size_t(ClipNameLookBack));
    const size_t last = before.rfind(u'*');
    if (last == std::u16string_view::npos)
        return false;
    int run = 0;
    while (size_t(run) <= last && before[last - size_t(run)] == u'*')
        ++run;
    if (run >= 4)
        return false;
    out.Mode = run;
    out.Prefix = std::u16string(before.substr(last + 1));
    out.Start = int32_t(last + 1) - run;
    return out.Mode == 3 || out.Prefix.size() > 2;
}

TReplaceClipFileNameForm::TReplaceClipFileNameForm(TComponent* AOwner) : TShadowedForm(AOwner)
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    SetColor(clInfoBk);
    MainLbl = new TLabel(this);
    MainLbl->SetParent(this);
    MainLbl->SetCaption(u"Press Enter to insert highlighted clip:");
    MainLbl->AdjustBounds();
    LstBx = new TListBox(this);
    LstBx->ItemHeight = ScaleByDpi(16);
    LstBx->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) { DrawEntry(index, dc, rect, state); };
    LstBx->SetParent(this);
    LstBx->OnDblClick = [](TObject*) { AcceptClipNamePopup(); };
    PreviewBtn = new TButton(this);
    PreviewBtn->SetParent(this);
    PreviewBtn->SetCaption(u"...");
    PreviewBtn->Hint = u"Preview";
    PreviewBtn->OnClick = [this](TObject*) { PreviewBtnClick(); };
}

void TReplaceClipFileNameForm::DrawEntry(int index, HDC dc, const RECT& rect, UINT state)
{
    if (index < 0 || size_t(index) >= Entries.size())
        return;
    const TCollectedClip& e = Entries[size_t(index)];
    const bool selected = state & ODS_SELECTED;
    const COLORREF back = ThumbnailMode || !selected ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_HIGHLIGHT);
    FillRectColor(dc, rect, back);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ThumbnailMode || !selected ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_HIGHLIGHTTEXT));
    int x = int(rect.left) + 3;
    if (ThumbnailMode) {
        if (TBitmap* thumb = ThumbnailCache().GetThumbnail(e.Path, e.Folder))
            BitBlt(dc, int(rect.left) + 1, int(rect.top) + 1, thumb->Width(), thumb->Height(), thumb->Canvas()->Handle(),
                   0, 0, SRCCOPY);
        x = int(rect.left) + 1 + ScaleByDpi(ThumbnailSize) + 5;
        if (selected) {
            RECT frame{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
            HBRUSH black = CreateSolidBrush(0);
            FrameRect(dc, &frame, black);
            DeleteObject(black);
        }
    } else if (e.IsFolder()) {
        if (TBitmap* glyph = GetSharedGlyph(FolderGlyph, back)) {
            BitBlt(dc, x, int(rect.top) + (int(rect.bottom - rect.top) - glyph->Height()) / 2, glyph->Width(),
                   glyph->Height(), glyph->Canvas()->Handle(), 0, 0, SRCCOPY);
            x += glyph->Width() + 3;
            delete glyph;
        }
    }
    HGDIOBJ old = SelectObject(dc, LstBx->Font()->Handle());
    RECT text{x, rect.top, rect.right, rect.bottom};
    const std::u16string name = ShownName(e);
    DrawTextW(dc, name.c_str(), int(name.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

int TReplaceClipFileNameForm::Highlighted() const
{
    const int i = LstBx->ItemIndex();
    return i >= 0 && size_t(i) < Entries.size() ? i : (Entries.empty() ? -1 : 0);
}

void TReplaceClipFileNameForm::SetEntries(std::vector<TCollectedClip> entries)
{
    const int old = Highlighted();
    const std::u16string previous = old >= 0 ? Entries[size_t(old)].Path : std::u16string();
    std::sort(entries.begin(), entries.end(), [](const TCollectedClip& a, const TCollectedClip& b) {
        const std::u16string la = LowerForCompare(a.Path), lb = LowerForCompare(b.Path);
        return la != lb ? la < lb : a.Path < b.Path;
    });
    Entries = std::move(entries);
    const bool folders = !Entries.empty() && Entries.front().IsFolder();
    ThumbnailMode = !folders && std::any_of(Entries.begin(), Entries.end(), [](const TCollectedClip& e) {
        return IsImagesFolder(e.Folder) || IsSymbolsFolder(e.Folder);
    });
    MainLbl->SetCaption(folders ? u"Press Enter to open highlighted folder:" : u"Press Enter to insert highlighted clip:");
    MainLbl->AdjustBounds();
    std::vector<std::u16string> names;
    int keep = 0;
    for (size_t i = 0; i < Entries.size(); ++i) {
        names.push_back(ShownName(Entries[i]));
        if (Entries[i].Path == previous)
            keep = int(i);
    }
    LstBx->ItemHeight = ThumbnailMode ? ScaleByDpi(ThumbnailSize) : ScaleByDpi(16);
    LstBx->SetItems(names);
    LstBx->SetItemIndex(Entries.empty() ? -1 : keep);

    // The button right of the label; the list 8 pixels narrower than the form.
    const int margin = ScaleByUIFont(4);
    const int button = ScaleByDpi(26);
    PreviewBtn->SetVisible(!folders);
    PreviewBtn->SetBounds(margin + MainLbl->Width() + margin, margin, button, button);
    const int width = PreviewBtn->Left() + (folders ? 0 : button + 5);
    const int row = ThumbnailMode ? ScaleByDpi(ThumbnailSize) : ScaleByDpi(16);
    const int most = GetSystemMetrics(SM_CYSCREEN) * 2 / 5;
    const int listTop = std::max<int>(MainLbl->Top() + MainLbl->Height(), folders ? 0 : button + margin) + margin;
    const int listHeight = std::min(most, row * int(Entries.size()) + 4);
    MainLbl->SetBounds(margin, margin + (folders ? 0 : (button - MainLbl->Height()) / 2), MainLbl->Width(),
                       MainLbl->Height());
    LstBx->SetBounds(ScaleByDpi(4), listTop, width - ScaleByDpi(8), listHeight);
    SetBounds(Left(), Top(), width, listTop + listHeight + margin);
}

void TReplaceClipFileNameForm::PreviewBtnClick()
{
    const int i = Highlighted();
    if (i < 0 || Entries[size_t(i)].IsFolder())
        return;
    Previewing = true;
    ShowClipPreview(Entries[size_t(i)].Path);
    Previewing = false;
}

void ShowClipNamePopup(TClipLibFolder* folder)
{
    TDoc* doc = ClipServices.ActiveDoc();
    if (folder) {
        std::vector<TCollectedClip> clips;
        for (auto it = folder->Clips.rbegin(); it != folder->Clips.rend(); ++it)
            clips.push_back({folder->Path + it->Name, folder});
        if (clips.empty()) {
            Hide();
            ShowInformation("This folder is empty.");
            return;
        }
        ShowEntries(std::move(clips), doc, false, 0, 0, 0);
        return;
    }
    if (!doc || HasSelection(*doc)) {
        Hide();
        return;
    }
    const TDocPos caret = doc->Caret;
    TPar* par = doc->Par(caret.Par);
    const int32_t from = std::max(0, caret.Offset - ClipNameLookBack);
    const char16_t* text = par->GetText();
    const std::u16string before(text + from, text + std::min(caret.Offset, par->Length));
    par->ReleaseText();
    TClipNameScan scan;
    if (!ScanClipName(before, scan)) {
        Hide();
        return;
    }
    TClipLibrary* lib = CurrentClipLibrary();
    std::vector<TCollectedClip> found;
    CollectClips(lib->Root(), scan.Prefix, scan.Mode, found);
    ShowEntries(std::move(found), doc, true, caret.Par, from + scan.Start, caret.Offset);
}

void HideClipNamePopup()
{
    if (!g_popup || !g_popup->Previewing)
        Hide();
}

bool ClipNamePopupVisible() { return g_popup && g_popup->Shown; }

void ClipNamePopupAfterTyping(TDoc&)
{
    if (ClipLibFlags() & clReplaceNames)
        ShowClipNamePopup(nullptr);
}

bool ClipNamePopupKey(int key)
{
    if (!g_popup || !g_popup->Shown)
        return false;
    TListBox* list = g_popup->LstBx;
    const int count = list->Count(), at = g_popup->Highlighted();
    const int page = std::max(1, list->Height() / std::max(1, ScaleByDpi(16)) - 1);
    int to = at;
    switch (key) {
    case VK_RETURN: AcceptClipNamePopup(); return true;
    case VK_UP: to = at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_PRIOR: to = at - page; break;
    case VK_NEXT: to = at + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    default: return false;
    }
    list->SetItemIndex(std::clamp(to, 0, std::max(0, count - 1)));
    return true;
}

void AcceptClipNamePopup()
{
    if (!g_popup || !g_popup->Shown)
        return;
    TReplaceClipFileNameForm& f = *g_popup;
    const int i = f.Highlighted();
    if (i < 0)
        return;
    const TCollectedClip entry = f.Entries[size_t(i)];
    if (entry.IsFolder()) {
        ShowClipNamePopup(entry.Folder);
        return;
    }
    Hide();
    TDoc* doc = ClipServices.ActiveDoc();
    if (!doc || f.RangePar < 0 || f.RangePar >= doc->ParCount())
        return;
    const uint32_t before = GetLastOperationId(doc);
    PerformOperation(doc, TOpDeleteFragments{.Fragment = nullptr,
                                             .Start = TDocPos{f.RangePar, f.RangeStart, 0, 0},
                                             .End = TDocPos{f.RangePar, f.RangeEnd, 0, 0},
                                             .Flags = 0});
    const uint32_t deleted = GetLastOperationId(doc);
    SetCurrentClip(entry.Path);
    // Smart Cut & Paste stays out of the way of the inserted clip.
    TEditOptions* e = LiveOptions().Edit;
    const uint32_t flags = e ? e->Flags : 0;
    if (e)
        e->Flags &= ~eoSmartCutAndPaste;
    InsertCurrentClip(*doc, false);
    if (e)
        e->Flags = flags;
    if (deleted != before && GetLastOperationId(doc) != deleted)
        ChainLastOperation(doc);
    ClipServices.Repaint(*doc);
}

TReplaceClipFileNameForm* ClipNamePopupForm() { return g_popup; }

void FreeClipNamePopup()
{
    delete g_popup;
    g_popup = nullptr;
}

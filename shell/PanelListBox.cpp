#include "shell/PanelListBox.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/ToolbarImages.h"
#include "foundation/Colors.h"
#include "foundation/Units.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/Main.h"

TPanelListBox::TPanelListBox(TComponent* owner) : TCustomControl(owner)
{
    TabStop = true;
    Bar = new TScrollBar(this);
    Bar->Kind = sbVertical;
    Bar->SetParent(this);
    Bar->Hide();
    Bar->OnChange = [this](TObject*) {
        TopChanged();
        Invalidate();
    };
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int y) {
        if (CanFocus())
            SetFocus();
        const int i = ItemAt(y);
        if (b == mbLeft && i >= 0) {
            ChooseItem(i);
            InvalidateMainUI();
        }
    };
    OnDblClick = [this](TObject*) { ActivateItem(); };
}

void TPanelListBox::ActivateItem()
{
    if (SelectedItem() >= 0)
        ExecuteCommand(Tag);
}

int TPanelListBox::TopIndex() const { return Bar->Visible() ? Bar->Position() : 0; }

void TPanelListBox::SetTopIndex(int index)
{
    Bar->SetPosition(std::clamp(index, 0, Bar->Max()));
    TopChanged();
    Invalidate();
}

int TPanelListBox::VisibleCount() const { return std::max(1, ClientHeight() / std::max(1, ItemHeight)); }

int TPanelListBox::ItemAt(int y) const
{
    if (y < 0)
        return -1;
    const int i = TopIndex() + y / std::max(1, ItemHeight);
    return i < ItemCount() ? i : -1;
}

void TPanelListBox::Rebuild()
{
    const int maxTop = std::max(0, ItemCount() - VisibleCount());
    const int barWidth = ScaleByUIFont(17);
    Bar->SetBounds(ClientWidth() - barWidth, 0, barWidth, ClientHeight());
    Bar->SetParams(std::min(Bar->Position(), maxTop), 0, maxTop);
    Bar->SetVisible(maxTop > 0);
    Invalidate();
}

void TPanelListBox::Paint()
{
    HDC dc = Canvas()->Handle();
    const int width = ClientWidth() - (Bar->Visible() ? Bar->Width() : 0);
    const int n = ItemCount();
    const int shown = std::max(0, std::min(n - TopIndex(), VisibleCount() + 1));
    // Only what no row covers is filled here.
    const int covered = shown * ItemHeight;
    if (covered < ClientHeight())
        FillRectColor(dc, RECT{0, covered, width, ClientHeight()}, ToolbarColors().BarColor);
    if (n == 0)
        PaintEmpty(dc, RECT{0, 0, width, ClientHeight()});
    for (int k = 0; k < shown; ++k) {
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1, width), ItemHeight);
        HGDIOBJ old = SelectObject(mem, bitmap);
        SelectObject(mem, Font()->Handle());
        DrawItem(TopIndex() + k, mem, RECT{0, 0, width, ItemHeight});
        BitBlt(dc, 0, k * ItemHeight, width, ItemHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bitmap);
        DeleteDC(mem);
    }
}

void TPanelListBox::Resize()
{
    TCustomControl::Resize();
    Rebuild();
}

void TPanelListBox::WndProc(TMessage& m)
{
    if (m.Msg == WM_MOUSEWHEEL && Bar->Visible()) {
        SetTopIndex(TopIndex() - int16_t(HIWORD(m.WParam)) / 120);
        return;
    }
    TCustomControl::WndProc(m);
}

bool TPanelListBox::DoKeyDown(WORD& key, TShiftState shift)
{
    const int n = ItemCount();
    int i = SelectedItem();
    switch (key) {
    case VK_UP: i = std::max(0, i - 1); break;
    case VK_DOWN: i = std::min(n - 1, i + 1); break;
    case VK_HOME: i = 0; break;
    case VK_END: i = n - 1; break;
    case VK_RETURN: ActivateItem(); return true;
    default: return TCustomControl::DoKeyDown(key, shift);
    }
    if (n > 0) {
        ChooseItem(i);
        if (i < TopIndex())
            SetTopIndex(i);
        else if (i >= TopIndex() + VisibleCount())
            SetTopIndex(i - VisibleCount() + 1);
        InvalidateMainUI();
    }
    return true;
}

void DrawPanelRowBack(HDC dc, const RECT& rect, bool chosen, bool dimmed)
{
    FillRectColor(dc, rect, chosen ? PanelChosenRowBack : ToolbarColors().BarColor);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, chosen ? 0xFFFFFF : dimmed ? PanelGreyText : ToolbarColors().TextColor);
}

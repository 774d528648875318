/*
 * Shows a floating panel next to a combo box's open list and lets the owner's paint hook fill it.
 * The list hooks set in the constructor drive it: opening leads to ShowBeside, a new highlight to
 * ItemHighlighted, closing to HideHint. For a new item the hook runs twice, first with a null dc
 * so that it can resize the window, then from the panel's PaintWindow with a real one. FLastIndex
 * ties the two together and must be set before the panel repaints.
 */
#include "foundation/ComboBoxHint.h"

#include <algorithm>

#include "foundation/Colors.h"
#include "foundation/CommonDialogs.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Messages.h"
#include "platform/WinGdi.h"
#include "platform/Window.h"
#include "platform/vcl/ComboList.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

class THintPanel : public TCustomControl {
public:
    THintPanel(TComboBoxHint* hint) : TCustomControl(hint), Hint(hint) {}
    TComboBoxHint* Hint;

protected:
    void PaintWindow(HDC dc) override
    {
        const COLORREF back = TComboBoxHint::Background();
        RECT r{0, 0, ClientWidth(), ClientHeight()};
        HBRUSH brush = CreateSolidBrush(back);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        // FLastIndex is -1 until an item is highlighted; until then only the background shows.
        if (Hint->FPaint && Hint->FLastIndex >= 0)
            Hint->FPaint(*Hint, dc, Hint->FLastIndex);
    }
};

namespace {
constexpr LRESULT MA_NOACTIVATE = 3;
}

COLORREF TComboBoxHint::Background()
{
    return ColorManager ? ColorManager->Color(dcPageBackground) : DefaultDocColor(dcPageBackground);
}

// Height comes before width here, while SetHintSize takes width first.
TComboBoxHint::TComboBoxHint(TComboBox* combo, TPaintHook paint, int height, int width)
    : TForm(combo), FCombo(combo), FPaint(std::move(paint)), FWidth0(width), FHeight0(height)
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    FPanel = new THintPanel(this);
    FPanel->Align = alClient;
    FPanel->SetParent(this);
    SetBounds(0, 0, width, height);
    SetComboListHooks(*combo, TComboListHooks{[this] { ShowBeside(); }, [this](int i) { ItemHighlighted(i); },
                                             [this] { HideHint(); }});
}

// The hooks capture this, so they must go before the hint does; the box must still be valid here.
TComboBoxHint::~TComboBoxHint() { SetComboListHooks(*FCombo, {}); }

void TComboBoxHint::Place()
{
    const RECT list = ComboListRect(*FCombo);
    const POINT tl = FCombo->ClientToScreen(POINT{0, 0});
    const RECT mon = MainMonitorRect();
    const int listWidth = list.right > list.left ? int(list.right - list.left) : FCombo->Width();
    int left = int(tl.x) + listWidth;
    // With a monitor of 0..1920, a box at x 1700, box and list 150 wide and a hint of 200, 1850 +
    // 200 passes 1920 and the box's middle, 1775, passes 960, so the hint goes to 1500.
    if (left + Width() > mon.right && tl.x + FCombo->Width() / 2 > (mon.left + mon.right) / 2)
        left = int(tl.x) - Width();
    SetBounds(left, int(tl.y) + FCombo->Height(), Width(), Height());
}

void TComboBoxHint::ShowBeside()
{
    SetBounds(Left(), Top(), FWidth0, FHeight0);
    // Forgetting the last item makes ItemHighlighted size and paint again even when the same item
    // is still selected.
    FLastIndex = -1;
    Place();
    ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    ItemHighlighted(std::max(ComboListHighlight(*FCombo), FCombo->ItemIndex()));
}

void TComboBoxHint::HideHint()
{
    FLastIndex = -1;
    if (HandleAllocated())
        ShowWindow(Handle(), SW_HIDE);
}

void TComboBoxHint::ItemHighlighted(int index)
{
    if (index == FLastIndex || index < 0)
        return;
    FLastIndex = index;
    if (FPaint)
        FPaint(*this, nullptr, index);
    FPanel->Invalidate();
}

void TComboBoxHint::SetHintSize(int width, int height)
{
    if (width == Width() && height == Height())
        return;
    // Place reads Width(), so the new size has to be set first.
    SetBounds(Left(), Top(), width, height);
    Place();
}

void TComboBoxHint::WndProc(TMessage& m)
{
    if (m.Msg == WM_MOUSEACTIVATE) {
        m.Result = MA_NOACTIVATE;
        return;
    }
    TForm::WndProc(m);
}

#include "foundation/DropDown.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/SysMetrics.h"

POINT DropDownOrigin(const RECT& anchor, SIZE size, const RECT& work)
{
    POINT at{anchor.left, anchor.bottom};
    if (work.right <= work.left)
        return at;
    if (at.y + size.cy > work.bottom && anchor.top - size.cy >= work.top)
        at.y = anchor.top - size.cy;
    at.x = std::max<LONG>(work.left, std::min<LONG>(at.x, work.right - size.cx));
    return at;
}

POINT DropDownOrigin(const RECT& anchor, SIZE size)
{
    RECT work{};
    if (!GetWorkArea(&work))
        work = RECT{};
    return DropDownOrigin(anchor, size, work);
}

RECT ScreenRectOf(const TControl& control)
{
    const POINT tl = control.ClientToScreen(POINT{0, 0});
    return RECT{tl.x, tl.y, tl.x + control.Width(), tl.y + control.Height()};
}

TDropDownForm::TDropDownForm(TComponent* AOwner) : TForm(AOwner)
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    BorderIcons = 0;
    KeyPreview = true;
    OnDeactivate = [this](TObject*) { Hide(); };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key != VK_ESCAPE)
            return;
        key = 0;
        Hide();
        Escaped();
    };
}

void TDropDownForm::ShowUnder(const RECT& anchor, SIZE size)
{
    const POINT at = DropDownOrigin(anchor, size);
    SetBounds(at.x, at.y, size.cx, size.cy);
    Show();
    BringToFront();
}

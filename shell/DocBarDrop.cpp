// Drags from other windows and programs over the document bar: hovering a
// button for a second activates its document; nothing is dropped here.
#include "shell/DocBar.h"

#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/DropTarget.h"
#include "platform/Messages.h"

namespace {


class TDocBarDropTarget : public TDropTarget {
public:
    explicit TDocBarDropTarget(TDocBar& bar) : Bar(bar) {}

    DWORD DragEnter(const TDragData& data, DWORD keys, POINT point) override
    {
        Allowed = data.Allowed;
        return DragOver(keys, point);
    }
    DWORD DragOver(DWORD keys, POINT point) override
    {
        const DWORD effect = Bar.DropEffect(keys, point, Allowed);
        if (effect != DROPEFFECT_NONE)
            Bar.DragHover(point);
        else
            Bar.DragLeft();
        return effect;
    }
    void DragLeave() override { Bar.DragLeft(); }
    DWORD Drop(const TDragData& data, DWORD, POINT) override
    {
        Bar.DragLeft();
        if (data.Files.empty())
            Bar.DropRefused = true;
        return DROPEFFECT_NONE;
    }

private:
    TDocBar& Bar;
    DWORD Allowed = DROPEFFECT_NONE;
};

} // namespace

DWORD TDocBar::DropEffect(DWORD keys, POINT p, DWORD allowed) const
{
    if (!(LiveOptions().Edit->Flags & eoDragAndDrop) || ButtonAt(p) < 0)
        return DROPEFFECT_NONE;
    const bool ctrlOnly = (keys & (MK_CONTROL | MK_SHIFT | MK_ALT)) == MK_CONTROL;
    return (allowed & DROPEFFECT_MOVE) && !ctrlOnly ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

void TDocBar::ShowRefusedDropMessage()
{
    if (!DropRefused)
        return;
    DropRefused = false;
    ShowInfoBox("You cannot drop an item onto a document button.\r\rBut if you drag the item over a document button "
                "without releasing the mouse button for about a second, the corresponding document window will be "
                "activated and you can then drag the item into the document window.");
}

void TDocBar::CreateWnd()
{
    TCustomControl::CreateWnd();
    if (!FDropTarget)
        FDropTarget = std::make_unique<TDocBarDropTarget>(*this);
    RegisterDragDrop(Handle(), FDropTarget.get());
}

void TDocBar::DestroyWnd()
{
    if (HandleAllocated())
        RevokeDragDrop(Handle());
    TCustomControl::DestroyWnd();
}

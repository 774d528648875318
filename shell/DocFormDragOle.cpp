// Drags between a document window and other windows and programs. The
// window takes what the paste command can read from a drag (or a file
// list) at the drop caret that follows the mouse; selected text dragged
// beyond the window goes on as a drag that other programs and the
// program's other windows can take, and a move deletes it here afterwards.
#include <memory>

#include "commands/Command.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "platform/DropTarget.h"
#include "platform/Messages.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "services/find_clip/Clipboard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormMouseInternal.h"
#include "shell/ShellHooks.h"
#include "shell/StatusBar.h"

namespace {

bool DragAndDropOn()
{
    const TEditOptions* e = LiveOptions().Edit;
    return e && (e->Flags & 0x1);
}

// Ctrl alone of Ctrl and Shift copies; otherwise a move where the source allows it.
DWORD EffectFor(DWORD keys, DWORD allowed)
{
    if ((keys & (MK_CONTROL | MK_SHIFT)) == MK_CONTROL)
        return DROPEFFECT_COPY;
    return (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

// The drag's content as the clipboard manager reads it: whether paste can take it.
bool CanPasteDrag(const TDragData& data)
{
    TClipboardManager* m = GetClipboardManager();
    if (!m)
        return false;
    ReadDragAsClipboard(&data);
    bool can = false;
    if (m->Open(1000)) {
        can = m->CanPaste();
        m->Close();
    }
    ReadDragAsClipboard(nullptr);
    return can;
}

class TDocFormDropTarget : public TDropTarget {
public:
    explicit TDocFormDropTarget(TDocForm& form) : Form(form) {}

    DWORD DragEnter(const TDragData& data, DWORD keys, POINT) override
    {
        TDocForm& f = Form;
        f.AutoscrollPoint = POINT{-1, -1};
        Allowed = data.Allowed;
        Accept = false;
        if (!f.CanUse() || !DragAndDropOn())
            return DROPEFFECT_NONE;
        // The window's own text back over it: the drag goes on as the
        // window's own mouse drag.
        if (f.MouseFlags & mfOleDragging) {
            DragsOf(f).BackOverSource = true;
            CancelDragDrop();
            return DROPEFFECT_NONE;
        }
        Accept = (CanPasteDrag(data) || !data.Files.empty()) && (Allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE));
        if (!Accept)
            return DROPEFFECT_NONE;
        TDoc& doc = *f.Doc;
        if (GetActiveDoc() != &doc)
            ActivateDocument(doc);
        f.HideCaretIfShown();
        f.MouseFlags |= mfTextDragPending | mfDragOver;
        f.MouseFlags &= ~mfDragStarted;
        f.DragStartCursorPos = CursorNow();
        DragsOf(f).ForeignData = !data.FromThisProgram;
        if (!(f.MouseFlags & mfDropCaretShown)) {
            InvertCaret(doc);
            f.MouseFlags |= mfDropCaretShown;
        }
        return Remember(EffectFor(keys, Allowed));
    }

    DWORD DragOver(DWORD keys, POINT point) override
    {
        TDocForm& f = Form;
        if (!Accept || !f.CanUse())
            return DROPEFFECT_NONE;
        const DWORD effect = Remember(EffectFor(keys, Allowed));
        const POINT before = f.AutoscrollPoint;
        const uint32_t start = f.AutoscrollStart;
        uint32_t wparam = MK_LBUTTON | (keys & (MK_CONTROL | MK_SHIFT));
        SendMessageW(f.Handle(), WM_MOUSEMOVE, wparam, MAKELPARAM(point.x, point.y));
        // Holding the mouse still does not start the autoscroll wait again.
        if (f.AutoscrollPoint.x == before.x && f.AutoscrollPoint.y == before.y)
            f.AutoscrollStart = start;
        return effect;
    }

    void DragLeave() override
    {
        if (Form.CanUse())
            SendMessageW(Form.Handle(), WM_CANCELMODE, 0, 0);
    }

    DWORD Drop(const TDragData& data, DWORD keys, POINT) override
    {
        TDocForm& f = Form;
        if (!f.CanUse())
            return DROPEFFECT_NONE;
        SendMessageW(f.Handle(), WM_CANCELMODE, 0, 0);
        if (!Accept)
            return DROPEFFECT_NONE;
        TDoc& doc = *f.Doc;
        const bool paste = CanPasteDrag(data);
        doc.PushFlagOn(dfKeepView);
        SetCaretPos(doc, doc.Caret, cpfCancelSelection);
        doc.PopFlag();
        if (paste) {
            ReadDragAsClipboard(&data);
            PasteFromClipboard(doc, 3360);
            ReadDragAsClipboard(nullptr);
        } else if (!data.Files.empty()) {
            if (TDocDispatcher* d = GetDocDispatcher())
                d->DropFiles(data.Files, (keys & (MK_CONTROL | MK_SHIFT)) == MK_CONTROL ? 2 : 1);
        }
        if (ShellUnitHooks().PlaySoundEvent)
            ShellUnitHooks().PlaySoundEvent(10020);
        return (keys & (MK_CONTROL | MK_SHIFT)) == MK_CONTROL ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }

    TDocForm& Form;
    bool Accept = false;
    DWORD Allowed = 0;
    DWORD LastEffect = DROPEFFECT_NONE;

private:
    DWORD Remember(DWORD effect)
    {
        LastEffect = effect;
        DragsOf(Form).DropCopies = effect == DROPEFFECT_COPY;
        return effect;
    }
};

} // namespace

void RegisterDocFormDropTarget(TDocForm& f)
{
    if (!f.HandleAllocated())
        return;
    TMouseDrags& d = DragsOf(f);
    if (!d.DropTarget)
        d.DropTarget = std::make_shared<TDocFormDropTarget>(f);
    RegisterDragDrop(f.Handle(), d.DropTarget.get());
}

void RevokeDocFormDropTarget(TDocForm& f)
{
    if (f.HandleAllocated())
        RevokeDragDrop(f.Handle());
}

void DragOutOfWindow(TDocForm& f)
{
    TDoc& doc = *f.Doc;
    TClipboardManager* m = GetClipboardManager();
    if (!m || !f.HandleAllocated())
        return;
    KillTimer(f.Handle(), 3);
    f.EraseDragFeedback();
    f.MouseFlags |= mfOleDragging;
    ClearStatusMessage();
    BeginDragContent();
    if (m->Open(1000)) {
        m->CopySelection(doc);
        m->Close();
    }
    TMouseDrags& d = DragsOf(f);
    d.BackOverSource = false;
    const DWORD effect = DoDragDrop(f.Handle(), DROPEFFECT_MOVE | DROPEFFECT_COPY);
    if (!f.CanUse())
        return;
    f.MouseFlags &= ~mfOleDragging;
    if (effect == DROPEFFECT_MOVE && ShellUnitHooks().ExecuteCommand) {
        PushCommandTargetDoc(&doc);
        ShellUnitHooks().ExecuteCommand(3200);
        PopCommandTargetDoc();
    }
    // Back over its own window the drag goes on there; anywhere else the
    // button is up and the drag is over.
    if (DragsOf(f).BackOverSource)
        SetCapture(f.Handle());
    else
        SendMessageW(f.Handle(), WM_CANCELMODE, 0, 0);
}

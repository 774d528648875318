// Drags between a document window and other windows and programs. The
// window takes what the paste command can read from a drag (or a file
// list) at the drop caret that follows the mouse; selected text dragged
// beyond the window goes on as a drag that other programs and the
// program's other windows can take, and a move deletes it here afterwards.
#include <algorithm>
#include <memory>

#include "commands/Command.h"
#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"
#include "platform/DropTarget.h"
#include "platform/Messages.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "resources/CommandIds.h"
#include "services/find_clip/Clipboard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormMouseInternal.h"
#include "shell/DocFormSplit.h"
#include "shell/ShellHooks.h"
#include "shell/StatusBar.h"

namespace {

bool IsOpen(TDoc* doc)
{
    TDocDispatcher* d = GetDocDispatcher();
    return doc && d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) != d->OpenDocs.end();
}

// The program's window whose drag out is under way, if any.
TDocForm* ProgramDragSource()
{
    if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : d->OpenDocs)
            if (TDocForm* f = FormOf(doc); f && (f->MouseFlags & mfOleDragging))
                return f;
    return nullptr;
}

// The step the document made last, when it is still the one at its position.
TOperation* StepAtPosition(TDoc* doc, int32_t before)
{
    if (!IsOpen(doc) || doc->HistoryPos <= before || doc->HistoryPos >= HistoryCount(doc))
        return nullptr;
    return HistoryStep(doc, doc->HistoryPos);
}

bool DragAndDropOn()
{
    const TEditOptions* e = LiveOptions().Edit;
    return e && (e->Flags & eoDragAndDrop);
}

// Ctrl alone of Ctrl and Shift copies; otherwise a move where the source allows it.
DWORD EffectFor(DWORD keys, DWORD allowed)
{
    if ((keys & (MK_CONTROL | MK_SHIFT)) == MK_CONTROL)
        return DROPEFFECT_COPY;
    return (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

// Asks the clipboard manager about the drag's content as if it were the
// clipboard's; false when the manager is missing or cannot open.
template <class F> bool AskAboutDrag(const TDragData& data, F ask)
{
    TClipboardManager* m = GetClipboardManager();
    if (!m)
        return false;
    ReadDragAsClipboard(&data);
    bool answer = false;
    if (m->Open(1000)) {
        answer = ask(*m);
        m->Close();
    }
    ReadDragAsClipboard(nullptr);
    return answer;
}

// Whether paste can take the drag's content.
bool CanPasteDrag(const TDragData& data)
{
    return AskAboutDrag(data, [](TClipboardManager& m) { return m.CanPaste(); });
}

// A clip dragged from the clip library panel of this running program (the
// private format's name carries the process id).
bool DragHoldsClipItem(const TDragData& data)
{
    return AskAboutDrag(data, [](TClipboardManager& m) { return m.HasFormat(m.CF_CLIPLIB); });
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
        Accept = (CanPasteDrag(data) || !data.Files.empty() || DragHoldsClipItem(data)) &&
                 (Allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE));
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
        const bool copy = (keys & (MK_CONTROL | MK_SHIFT)) == MK_CONTROL;
        DWORD effect = copy ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
        if (paste) {
            TDocForm* source = ProgramDragSource();
            const bool fromProgram = source && source->Doc != &doc;
            const int32_t before = doc.HistoryPos;
            ReadDragAsClipboard(&data);
            PasteFromClipboard(doc, 3360);
            ReadDragAsClipboard(nullptr);
            TOperation* step = StepAtPosition(&doc, before);
            if (fromProgram && step) {
                DragsOf(*source).DropDoc = &doc;
                DragsOf(*source).DropStep = step;
            }
            // Nothing taken: a move must not delete the source.
            if (doc.HistoryPos == before && doc.RecordsUndo)
                effect = DROPEFFECT_NONE;
        } else if (DragHoldsClipItem(data)) {
            PushCommandTargetDoc(&doc);
            ExecuteCommand(cmInsertClip);
            PopCommandTargetDoc();
            effect = DROPEFFECT_COPY;
        } else if (!data.Files.empty()) {
            if (TDocDispatcher* d = GetDocDispatcher())
                d->DropFiles(data.Files, copy ? 2 : 1);
            // Opened, not taken: the files stay where they are.
            effect = DROPEFFECT_COPY;
        }
        PlayEventSound(10020);
        return effect;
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

class TInactivePaneDropTarget : public TDropTarget {
public:
    explicit TInactivePaneDropTarget(TDocForm& form) : Form(form) {}

    DWORD DragEnter(const TDragData&, DWORD, POINT) override
    {
        if (Form.CanUse() && ViewOf(*Form.Doc).Split)
            SwitchSplitPane(*Form.Doc, true);
        return DROPEFFECT_NONE;
    }
    DWORD DragOver(DWORD, POINT) override { return DROPEFFECT_NONE; }
    void DragLeave() override {}
    DWORD Drop(const TDragData&, DWORD, POINT) override { return DROPEFFECT_NONE; }

    TDocForm& Form;
};

} // namespace

void RegisterPaneDropTarget(TDocForm& f)
{
    if (!f.InactivePane || !f.InactivePane->HandleAllocated())
        return;
    TMouseDrags& d = DragsOf(f);
    const HWND pane = f.InactivePane->Handle();
    if (d.PaneTargetWindow == pane)
        return;
    if (!d.PaneDropTarget)
        d.PaneDropTarget = std::make_shared<TInactivePaneDropTarget>(f);
    RegisterDragDrop(pane, d.PaneDropTarget.get());
    d.PaneTargetWindow = pane;
}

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
    if (f.InactivePane && f.InactivePane->HandleAllocated())
        RevokeDragDrop(f.InactivePane->Handle());
    DragsOf(f).PaneTargetWindow = nullptr;
}

namespace {

// A move's second half: the source's text goes as one "Drag & Drop" step.
// A drop into another document of the program links the two steps, so that
// undoing either undoes both; when the source keeps its text, the drop is
// taken back, so that no move stays half done.
void DeleteMovedText(TDoc& doc, TDoc* dropDoc, TOperation* target)
{
    if (target && (!IsOpen(dropDoc) || dropDoc->HistoryPos < 0 || HistoryStep(dropDoc, dropDoc->HistoryPos) != target))
        target = nullptr;
    const int32_t before = doc.HistoryPos;
    doc.NameOverride = onDragAndDrop;
    PushCommandTargetDoc(&doc);
    ShellUnitHooks().ExecuteCommand(cmDelete);
    PopCommandTargetDoc();
    doc.NameOverride = NoNameOverride;
    TOperation* source = StepAtPosition(&doc, before);
    if (!target || !doc.RecordsUndo)
        return;
    if (!source) {
        UndoStep(dropDoc, true);
        return;
    }
    source->Link = target;
    target->Link = source;
    target->NameIndex = onDragAndDrop;
    target->ActivateAfterUndo = target->ActivateAfterRedo = &doc;
}

} // namespace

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
    d.DropDoc = nullptr;
    d.DropStep = nullptr;
    const DWORD effect = DoDragDrop(f.Handle(), DROPEFFECT_MOVE | DROPEFFECT_COPY);
    if (!f.CanUse())
        return;
    f.MouseFlags &= ~mfOleDragging;
    TDoc* const dropDoc = std::exchange(DragsOf(f).DropDoc, nullptr);
    TOperation* const dropStep = std::exchange(DragsOf(f).DropStep, nullptr);
    ClearStatusMessage();
    if (effect == DROPEFFECT_MOVE)
        DeleteMovedText(doc, dropDoc, dropStep);
    // Back over its own window the drag goes on there; anywhere else the
    // button is up and the drag is over.
    if (DragsOf(f).BackOverSource)
        SetCapture(f.Handle());
    else
        SendMessageW(f.Handle(), WM_CANCELMODE, 0, 0);
}

// Selected text dragged inside a document window: the drop caret follows
// the mouse, the status bar tells what the release will do, and the
// release moves or copies the selection there as one undoable step.
#include <algorithm>
#include <climits>
#include <memory>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Paragraphs.h"
#include "foundation/BaseForms.h"
#include "foundation/Imaging.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormSplit.h"
#include "shell/DocFormMouseInternal.h"
#include "shell/ShellHooks.h"
#include "shell/StatusBar.h"

const char16_t* const DragMessages[3] = {
    u"Move to where?   Hold the Ctrl key down to copy.",
    u"Copy to where?",
    u"Insert to where?",
};

namespace {

uint32_t EditFlags()
{
    const TEditOptions* e = LiveOptions().Edit;
    return e ? e->Flags : 0;
}


bool SameDrop(const TDocPos& a, const TDocPos& b)
{
    return a.Par == b.Par && a.Offset == b.Offset && a.LineHint == b.LineHint;
}

// Section, column and page breaks and note references cannot go into a note.
bool HoldsBreakOrNoteRef(TDoc& doc, const TDocRange& r)
{
    for (const auto [p, from, to] : ParPartsOf(doc, r)) {
        int32_t index = 0;
        for (const TContentItem& item : doc.Par(p)->Items()) {
            if (!item.IsChar())
                continue;
            if (index >= to)
                break;
            if (index >= from && item.IsCode()) {
                const int32_t arg = item.Arg();
                if (item.Code() == icSectionEnd ||
                    (item.Code() == icSpecial && (arg == 3 || arg == scColumnBreak || arg == scPageBreak || arg == scNoteRef)))
                    return true;
            }
            ++index;
        }
    }
    return false;
}

void DrawDropCaret(TDocForm& f)
{
    InvertCaret(*f.Doc);
    f.MouseFlags |= mfDropCaretShown;
}

} // namespace

TMouseDrags& DragsOf(TDocForm& f)
{
    if (!f.Drags)
        f.Drags = std::make_shared<TMouseDrags>();
    return *f.Drags;
}

void ShowDragMessage(TDocForm& f)
{
    if (!(f.MouseFlags & mfDragStarted)) {
        if (!(f.MouseFlags & mfDragOver))
            PlayEventSound(10000);
        f.MouseFlags |= mfDragStarted;
    }
    int message = (f.MouseFlags & mfTextDragCopy) ? 1 : 0;
    if (f.MouseFlags & mfDragOver)
        message = DragsOf(f).ForeignData ? 2 : DragsOf(f).DropCopies ? 1 : 0;
    ShowStatusMessage(DragMessages[message]);
}

void TrackTextDrag(TDocForm& f, const TDocHitInfo& hit, bool posUsable)
{
    TDoc& doc = *f.Doc;
    // A drag from elsewhere (mfDragOver) has no selection of its own here.
    const bool fromElsewhere = f.MouseFlags & mfDragOver;
    if (!(EditFlags() & eoDragAndDrop) || (!fromElsewhere && (IsRowEndOnlySelection(doc) || !HasSelection(doc))))
        return;
    const POINT cursor = CursorNow();
    if (!fromElsewhere && !(f.MouseFlags & mfDragStarted) && !MovedDragDistance(f.DragStartCursorPos, cursor))
        return;
    f.StartAutoscroll();
    RECT area{};
    GetClientRect(f.Handle(), &area);
    POINT topLeft{area.left, area.top}, bottomRight{area.right, area.bottom};
    ClientToScreen(f.Handle(), &topLeft);
    ClientToScreen(f.Handle(), &bottomRight);
    area = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    const int32_t slack = ScaleByDpi(2);
    InflateRect(&area, slack, slack);
    ReserveAutoHideTaskbarEdge(area);
    // A drag from elsewhere is over the window while its target hears it.
    if (!fromElsewhere && !PtInRect(&area, cursor)) {
        DragOutOfWindow(f);
        return;
    }
    if (GetActiveDoc() != &doc)
        ActivateDocument(doc);
    ShowDragMessage(f);
    // Near the edge of the other pane of a split view, that pane goes live.
    if (!fromElsewhere && ViewOf(doc).Split && !ViewOf(doc).EditedHeaderFooter && f.HandleAllocated()) {
        POINT c = cursor;
        ScreenToClient(f.Handle(), &c);
        RECT other = f.InactivePaneRect, deep = other;
        const int32_t edge = ScaleByDpi(40);
        InflateRect(&deep, -edge, -edge);
        if (PtInRect(&other, c) && !PtInRect(&deep, c)) {
            f.EraseDragFeedback();
            SwitchSplitPane(doc, true);
            return;
        }
    }
    TMouseDrags& d = DragsOf(f);
    TDocPos drop = posUsable ? hit.Pos : doc.Caret;
    if ((f.MouseFlags & mfDropCaretShown) && SameDrop(drop, d.DropPos))
        return;
    d.DropPos = drop;
    const TCompoundFragment& sel = SelectionOf(doc);
    if ((EditFlags() & eoSmartCutAndPaste) && !IsPictureSelected(doc) && IsWholeWordsFragment(doc, sel)) {
        const TDocPiece word = GetWordAt(doc, drop);
        if (word.Length > 0 && word.Par == drop.Par && drop.Offset > word.Offset &&
            drop.Offset < word.Offset + word.Length) {
            drop.Offset = drop.Offset - word.Offset < (word.Length + 1) / 2 ? word.Offset : word.Offset + word.Length;
            LocatePosition(doc, drop, false);
        }
    }
    const bool shown = f.MouseFlags & mfDropCaretShown;
    if (shown && SameDrop(drop, doc.Caret))
        return;
    f.EraseDragFeedback();
    doc.PushFlagOn(dfKeepSelectedShapes);
    f.SetCaretKeepAnchor(drop);
    doc.PopFlag();
    ScrollToCaret(doc, smPlain);
    UpdateCaretPixelPos(doc);
    DrawDropCaret(f);
    f.DesiredCaretX = NoHitPos;
    SetRectEmpty(&f.HoverRect);
}

void DropDraggedText(TDocForm& f, uint32_t flags)
{
    TDoc& doc = *f.Doc;
    const TCompoundFragment& sel = SelectionOf(doc);
    const TDocPos target = doc.Caret;
    if (SelectionHasNoteEndMark(doc)) {
        ShowInformation("This operation is not possible when the selection includes the last paragraph mark of a "
                        "footnote/endnote.");
        return;
    }
    const int story = doc.StoryOfParagraph(target.Par);
    if (story == stFootnotes || story == stEndnotes)
        for (int i = 0; i < sel.Count(); ++i)
            if (HoldsBreakOrNoteRef(doc, sel.GetRange(i))) {
                ShowInformation("This operation is not possible on footnotes/endnotes.");
                return;
            }
    uint32_t opFlags = 0x102;
    if (EditFlags() & eoSmartCutAndPaste) {
        if (sel.Count() == 1 && IsWholeWordsFragment(doc, sel))
            opFlags |= 0x40;
        else if (sel.Count() > 1)
            opFlags |= 0x80;
    }
    if (!(flags & mfTextDragCopy))
        opFlags |= mcMove;
    std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)> fragment(CloneCompoundFragment(sel),
                                                                               ReleaseCompoundFragment);
    doc.NameOverride = onDragAndDrop;
    PerformOperation(&doc, TOpCopyRangeTo{.Fragment = fragment.get(), .Target = target, .Flags = opFlags});
    doc.NameOverride = NoNameOverride;
    if (flags & mfDragStarted)
        PlayEventSound(10020);
}

// The document window's messages: closing, sizing, activation and focus,
// the scroll bars, the wheel and the thumb-tracking hint, and the split
// view's two controls.
#include <algorithm>
#include <cmath>

#include "commands/Command.h"
#include "document/Doc.h"
#include "document/Formats.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Undo.h"
#include "foundation/Colors.h"
#include "foundation/Lists.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Sounds.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/Caret.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Mdi.h"
#include "platform/SysMetrics.h"
#include "platform/Timer.h"
#include "platform/Unicode.h"
#include "layout/Pages.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormHint.h"
#include "shell/DocFormSplit.h"
#include "shell/Ruler.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/StatusBar.h"
#include "proofing/Completion.h"
#include "proofing/CompletionForm.h"
#include "services/find_clip/ClipNamePopup.h"

namespace {

// Name index of the "Header and Footer" step.
constexpr uint8_t onHeaderFooter = 50;

void RunCommand(int32_t id)
{
    ShellUnitHooks().ExecuteCommand(id);
}

void Sound(int32_t event)
{
    PlayEventSound(event);
}

// An undefined level counts as body text, so callers can recognise a heading by a level below
// OutlineBodyText.
int32_t OutlineLevelOf(TDoc& doc, int32_t par)
{
    const TParFormat& f = doc.Par(par)->Format;
    return IsParAttrUndefined(f, ppOutlineLevel) ? OutlineBodyText : GetParAttr(f, ppOutlineLevel);
}

}

// ---- closing -----------------------------------------------------------------------------

void TDocForm::FormCloseQuery(TObject*, bool& canClose)
{
    // Closing is allowed by default; the early returns below skip the question, and the refusal is
    // reached just on cancel or when saving does not succeed.
    canClose = true;
    if (!Doc)
        return;
    if (ProgramState().DriveRemoval)
        return;
    if (!Doc->Modified || Doc->IsDaridoZoda)
        return;
    const int count = HistoryCount(Doc);
    // A history whose single step is the header and footer one does not count as a change worth
    // asking about.
    if (count == 1 && HistoryStep(Doc, 0)->NameIndex == onHeaderFooter)
        return;
    // One step past the saved state: if that step is mere navigation, nothing is asked. At the end
    // of the list HistoryPos equals the count and has no step of its own, so with three steps and
    // position 3, step 2 is read.
    if (Doc->HistoryPos == Doc->SavedMarker + 1 && Doc->HistoryPos >= 0 && Doc->HistoryPos < count + 1) {
        const TOperation* last = HistoryStep(Doc, Doc->HistoryPos - (Doc->HistoryPos == count ? 1 : 0));
        if (last && last->IsNavigationOnly())
            return;
    }
    // The document comes to the front first, so the user sees which one the question is about.
    ActivateDocument(*Doc);
    const int answer = ShowMessageBoxFmtW("Document \"%s\" has been modified. Save changes?",
                                          Doc->GetDisplayFileName(), mkConfirmation, mbYes | mbNo | mbCancel);
    if (answer == mrNo)
        return;
    // A save that reports false falls through to the refusal, keeping the window and its changes
    // open.
    if (answer == mrYes && ShellUnitHooks().SaveDocument(Doc))
        return;
    canClose = false;
}

void TDocForm::FormClose(TObject*, TCloseAction& action)
{
    // With caNone the form takes no closing action of its own; the dispatcher closes the document
    // instead.
    action = caNone;
    TDoc* doc = Doc;
    if (TDocDispatcher* d = GetDocDispatcher(); d && doc)
        d->CloseDocument(doc, false);
    Sound(2040);
}

// ---- messages ----------------------------------------------------------------------------

void TDocForm::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_ERASEBKGND:
        // Reporting the background as erased stops Windows from clearing it before each paint,
        // which would flicker.
        m.Result = 1;
        return;
    case WM_SIZE:
        TCommandForm::WndProc(m);
        // The base class handles the new size first. A minimised window is not laid out, as its
        // client size says nothing about the text area.
        if (CanUse() && LOWORD(uint32_t(m.WParam)) != SIZE_MINIMIZED)
            WindowPosChanging(ClientWidth(), ClientHeight());
        return;
    case WM_MDIACTIVATE:
        // LParam holds the window being activated, so the window losing activation receives false
        // from the same message.
        MdiActivated(HWND(m.LParam) == Handle());
        return;
    case WM_SETFOCUS:
        TCommandForm::WndProc(m);
        HideInactiveCaret();
        if (CanUse()) {
            if (CanShowCaret())
                RecreateCaret();
            InvalidateMainUI();
        }
        return;
    case WM_KILLFOCUS:
        TCommandForm::WndProc(m);
        KillFocus(HWND(m.WParam));
        return;
    case WM_MOUSEWHEEL: {
        if (!CanUse())
            return;
        // The Windows key flags are turned into the bits MouseWheel expects: 1 for Shift, 4 for
        // Ctrl, 8 and 16 for the left and right buttons.
        const uint32_t mk = GET_KEYSTATE_WPARAM(m.WParam);
        uint32_t keys = 0;
        if (mk & MK_SHIFT)
            keys |= 1;
        if (mk & MK_CONTROL)
            keys |= 4;
        if (mk & MK_LBUTTON)
            keys |= 8;
        if (mk & MK_RBUTTON)
            keys |= 16;
        const int delta = GET_WHEEL_DELTA_WPARAM(m.WParam);
        // A positive delta, the wheel turned away from the user, becomes direction -1, which moves
        // towards smaller Y. The amount is passed without its sign.
        MouseWheel(keys, std::abs(delta), zrv::platform::WheelScrollLines(), delta < 0 ? 1 : -1);
        m.Result = 0;
        return;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_IME_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        KeyMessage(m);
        return;
    case WM_CANCELMODE:
        if (CanUse()) {
            // The rulers are windows of their own, so the message is passed on to let them drop a
            // drag in progress.
            if (Ruler)
                SendMessageW(Ruler->Handle(), WM_CANCELMODE, 0, 0);
            if (VerRuler)
                SendMessageW(VerRuler->Handle(), WM_CANCELMODE, 0, 0);
            KillTimer(Handle(), 3);
            EraseDragFeedback();
            // The tests on the drag flags have to come before the flags are cleared below.
            if (MouseFlags & mfEasyHand)
                PlayEventSound(10060);
            // A drag that leaves or stops takes its "where?" text with it.
            if (MouseFlags & mfDragStarted)
                ClearStatusMessage();
            MouseFlags &= ~(mfTextDragPending | mfTextDragCopy | mfDragOver | mfDragStarted | mfSelecting |
                            mfBlockSelecting | mfClickInSelection | mfInlineResize | mfTableBorderDrag |
                            mfEasyHand | mfMiddleScroll | mfLinkClickPending | mfShapeMove | mfShapeResize |
                            mfAnchorMove | mfWrapPointDrag);
            // Capture is released just when this window holds it, so another window's capture is
            // not taken away.
            if (GetCapture() == Handle())
                ReleaseCapture();
            EndShapeDrags(*this);
        }
        TCommandForm::WndProc(m);
        return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_CONTEXTMENU:
    case WM_TIMER:
    case WM_MOUSELEAVE:
        // Messages that MouseMessage does not consume still get their default handling.
        if (!MouseMessage(m))
            TCommandForm::WndProc(m);
        return;
    default:
        TCommandForm::WndProc(m);
        return;
    }
}

void TDocForm::WindowPosChanging(int width, int height)
{
    // Negative sizes become 0, so the controls are never arranged in an inverted rectangle.
    width = std::max<int>(width, 0);
    height = std::max<int>(height, 0);
    const RECT client{0, 0, width, height};
    const bool showing = !IsWindowVisible(Handle());
    // While the window is not yet visible the caret is held back; this push must be matched by the
    // pop at the end, under the same condition.
    if (showing)
        Doc->PushFlagOff(dfCaretMayShow);
    // The controls are placed first, so that the re-wrapping and zoom steps below work with the
    // new text area.
    ArrangeControls(client);
    if (Doc->ViewKind == vkDraftWrapped) {
        // The lines wrap at the new width, not the one cached.
        InvalidateDraftWidths(*Doc);
        DropLineLayouts(*Doc);
        ClearPages(*Doc);
    }
    SetZoom(*Doc, Doc->Zoom);
    Invalidate();
    InvalidateMainUI();
    if (showing)
        Doc->PopFlag();
}

void TDocForm::MdiActivated(bool active)
{
    if (CanUse() && active) {
        SetActiveDoc(Doc);
        InvalidateMainUI();
        // Focus is set just when it is elsewhere, which avoids a needless round of focus messages.
        if (HandleAllocated() && GetFocus() != Handle())
            ::SetFocus(Handle());
        // The view kind chosen here becomes that of new documents of its group.
        if (PageViewOptions.RememberViewMode && Doc->FileFormat != dfmtText)
            LiveOptions().NewDoc->ViewMode = Doc->ViewKind;
        else if (PageViewOptions.RememberViewModeTXT && Doc->FileFormat == dfmtText)
            LiveOptions().NewDoc->ViewModeTXT = Doc->ViewKind;
    }
    // The active document is that of the area's active window.
    if (TMainForm* main = GetMainForm2(); main && main->ClientHandle()) {
        // This part runs on deactivation too. If no usable document window is active, for instance
        // because the last one is being destroyed, the active document becomes null.
        TDoc* now = nullptr;
        if (HWND h = MdiGetActive(main->ClientHandle()))
            if (auto* f = dynamic_cast<TDocForm*>(FindControl(h)); f && !f->Destroying() && f->Doc)
                now = f->Doc;
        SetActiveDoc(now);
    }
}

void TDocForm::KillFocus(HWND next)
{
    if (HandleAllocated())
        HideCaret(Handle());
    MouseFlags &= ~mfCaretShown;
    DestroyCaret();
    // During an OLE drag the flags survive the loss of focus, so the drag can carry on; otherwise
    // the unfinished mouse actions are abandoned here.
    if (!(MouseFlags & mfOleDragging))
        MouseFlags &= ~(mfTextDragPending | mfTextDragCopy | mfDragOver | mfSelecting | mfInlineResize |
                        mfTableBorderDrag | mfMiddleScroll | mfLinkClickPending | mfShapeMove | mfShapeResize |
                        mfAnchorMove | mfWrapPointDrag);
    if (HandleAllocated() && GetCapture() == Handle())
        ReleaseCapture();
    // The typing pop-ups go unless the focus went into one of them.
    const auto into = [next](TWinControl* w) {
        // A pop-up counts as focused when the new window is the pop-up itself or one of its
        // children. With no next window both pop-ups close.
        return next && w && w->HandleAllocated() && (next == w->Handle() || IsChild(w->Handle(), next));
    };
    if (CompletionListVisible() && !into(CompletionForm()))
        HideCompletionList();
    if (ClipNamePopupVisible() && !into(ClipNamePopupForm()))
        HideClipNamePopup();
}

// ---- scroll bars and the wheel -----------------------------------------------------------

void TDocForm::ScrollBarScroll(TDocScrollBar* bar)
{
    // The lock flag makes the bar's notifications do nothing, as does a form that cannot be used.
    if ((MouseFlags & mfScrollBarLock) || !CanUse())
        return;
    Doc->SetFlag(dfKeyboardOvershoot, false);
    TDocView& v = ViewOf(*Doc);
    if (bar == VertScrollBar) {
        const int32_t n = PageCount(*Doc);
        // When the thumb is past nine tenths of the range and the document is not fully paginated,
        // a quarter more pages are made before scrolling: 40 pages ask for pages up to 50. The
        // 64-bit products keep large positions from overflowing.
        if (int64_t(bar->Position) * 10 > int64_t(bar->Max) * 9 && !v.PaginatedToEnd && n > 0)
            Paginate(*Doc, n, n + n / 4);
        ScrollToY(*Doc, bar->Position);
    } else {
        // The horizontal bar changes X alone; the present Y is passed back unchanged.
        ScrollTo(*Doc, TIntPoint{bar->Position, v.ScrollOrigin.Y});
    }
    HideCompletionList();
    NoteUserActivity();
}

void TDocForm::BrowseButtonClick(int button)
{
    // A button that is neither previous nor browse runs the next command.
    RunCommand(button == sbpPrevious ? cmBrowsePrevious
                                     : button == sbpBrowse ? cmSelectBrowseObject : cmBrowseNext);
}

std::u16string TDocForm::BrowseButtonHint(int part) const
{
    // Other parts have no hint, unlike the click handler, where they would fall through to next.
    if (part != sbpPrevious && part != sbpBrowse && part != sbpNext)
        return {};
    TCommandManager* m = GetCommandManager();
    return m ? m->GetCommandName(part == sbpPrevious ? cmBrowsePrevious
                                                     : part == sbpBrowse ? cmSelectBrowseObject : cmBrowseNext)
             : std::u16string();
}

void TDocForm::MouseWheel(uint32_t keys, int32_t amount, int32_t linesPerNotch, int32_t direction)
{
    // Ctrl alone zooms one step per message, whatever the amount. Combinations with a mouse button
    // or Ctrl+Shift neither zoom nor scroll.
    if (keys == 4) {
        RunCommand(direction == -1 ? cmIncreaseZoom : cmDecreaseZoom);
    } else if (keys == 0 || keys == 1) {
        TDocView& v = ViewOf(*Doc);
        const int32_t line = VertScrollBar->LineStep;
        const int32_t page = std::max(1, v.ScrollPage.Y);
        // Whole notches count and the remainder is dropped: an amount of 300 gives two. Usability
        // is tested again before each notch, since a scroll has run in between.
        for (int32_t n = amount / WHEEL_DELTA; n > 0 && CanUse(); --n) {
            Doc->SetFlag(dfWheelScroll, true);
            // Shift, the system's page-per-notch setting (-1), or lines that add up to a page or
            // more scroll by a page. With a step of 20 and three lines, a notch moves 60 pixels.
            if (keys == 1 || linesPerNotch == -1 || linesPerNotch * line >= page)
                ScrollToY(*Doc, v.ScrollOrigin.Y + direction * page);
            else
                ScrollToY(*Doc, v.ScrollOrigin.Y + direction * line * linesPerNotch);
        }
    }
    if (Doc)
        Doc->SetFlag(dfNavigating, false);
    NoteUserActivity();
}

void TDocForm::ZoomAt(int32_t x, int32_t y, bool zoomIn, uint32_t keyFlags)
{
    if (!CanUse())
        return;
    // This extreme value of x stands for "no point given"; the middle of the text area is used
    // instead, and y is ignored.
    if (x == int32_t(0x80000000)) {
        x = TextArea.left + TextAreaWidth / 2;
        y = TextArea.top + TextAreaHeight / 2;
    }
    // Ctrl takes precedence when Shift is held as well.
    const int32_t step = (keyFlags & MK_CONTROL) ? 10 : (keyFlags & MK_SHIFT) ? 100 : 25;
    TZoomAnchor anchor;
    anchor.WindowPoint = TIntPoint{x - TextArea.left, y - TextArea.top};
    const POINT d = ClientToDoc(POINT{x, y});
    anchor.ViewPoint = TIntPoint{d.x, d.y};
    // If the point lies on a page, the anchor is stored relative to that page, because the pages'
    // places in the view shift with the zoom. Between pages it stays in view coordinates.
    for (int32_t i = 0; i < PageCount(*Doc); ++i) {
        const TIntRect r = GetPageRect(*Doc, i);
        if (d.x >= r.Left && d.x < r.Right && d.y >= r.Top && d.y < r.Bottom) {
            anchor.Page = i;
            anchor.ViewPoint = TIntPoint{d.x - r.Left, d.y - r.Top};
            break;
        }
    }
    SetZoomAt(*Doc, Doc->Zoom + (zoomIn ? step : -step), &anchor);
    Sound(zoomIn ? 10120 : 10100);
}

// ---- the thumb-tracking hint --------------------------------------------------------

void TDocForm::ShowScrollHint(TDocScrollBar* bar)
{
    if (!CanUse() || PageCount(*Doc) <= 1)
        return;
    // The first call of a drag creates the window; later calls reuse it until HideScrollHint. The
    // impossible page number ensures that the first page found differs from the stored one.
    if (!(MouseFlags & mfScrollHintShown)) {
        MouseFlags |= mfScrollHintShown;
        ScrollHintPage = int32_t(0x80000000);
        ScrollHintText.clear();
        ScrollHintWindow = new THintWindow;
    }
    const bool pageView = Doc->ViewKind == vkPrintLayout;
    // The page is judged by what would stand at the middle of the text area if the view were at
    // the thumb's position.
    const int32_t target = bar->TrackPos + TextAreaHeight / 2;
    const int32_t count = PageCount(*Doc);
    int32_t page = 0;
    int64_t best = INT64_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const TIntRect r = GetPageRect(*Doc, i);
        // Distance is measured to each page's vertical centre, and on a tie the earlier page wins
        // because the comparison is strict.
        const int64_t dist = std::llabs(int64_t((r.Top + r.Bottom) / 2) - target);
        if (dist < best) {
            best = dist;
            page = i;
        }
    }
    TPage* p = PageAt(*Doc, page);
    // Pages without body text are passed over backwards, as they offer no paragraph to find a
    // heading from; the search stops at page 0.
    while (page > 0 && p && !p->GetFirstLine(AreaBit(arBody)))
        p = PageAt(*Doc, --page);
    // In page view an unchanged page means an unchanged hint. Other views go on to the text
    // comparison further down.
    if (pageView && page == ScrollHintPage)
        return;
    ScrollHintPage = page;
    // The heading in force: the first heading line on the page, else the
    // nearest heading before it.
    int32_t heading = -1;
    // The first paragraph with a known index is remembered as the starting point for the backward
    // search when the page has no heading.
    int32_t firstPar = -1;
    if (p) {
        if (TList* lines = p->CollectLines(AreaBit(arBody))) {
            for (int i = 0; i < lines->Count(); ++i) {
                const TLine* l = lines->Obj<TLine>(i);
                const int32_t par = l->Paragraph ? l->Paragraph->IndexHint : -1;
                if (par < 0)
                    continue;
                if (firstPar < 0)
                    firstPar = par;
                if (OutlineLevelOf(*Doc, par) < OutlineBodyText) {
                    heading = par;
                    break;
                }
            }
            // The list from CollectLines is released here once its lines have been read.
            lines->Release();
        }
    }
    // If no paragraph was found on the page, firstPar is -1 and this loop does not run.
    if (heading < 0)
        for (int32_t par = firstPar - 1; par >= 0; --par)
            if (OutlineLevelOf(*Doc, par) < OutlineBodyText) {
                heading = par;
                break;
            }
    std::vector<int32_t> chain;
    if (heading >= 0) {
        int32_t level = OutlineLevelOf(*Doc, heading);
        chain.push_back(heading);
        // Walks back for the enclosing headings, taking one just when its level is lower than the
        // last taken. From a heading at level 2, earlier levels 2, 1, 1, 0 add the nearest 1 and
        // then the 0. It ends at level 0 or at nine entries.
        for (int32_t par = heading - 1; par >= 0 && level > 0 && chain.size() < 9; --par) {
            const int32_t l = OutlineLevelOf(*Doc, par);
            if (l < level) {
                chain.insert(chain.begin(), par);
                level = l;
            }
        }
    }
    std::u16string text = pageView ? u"Page " + zrv::platform::Utf8ToUtf16(std::to_string(page + 1)) : u"";
    // Each heading goes on its own line, indented seven spaces per depth in the chain.
    for (size_t i = 0; i < chain.size(); ++i)
        text += u"\r" + std::u16string(7 * i, u' ') + GetParTextWithLabel(*Doc, chain[i]);
    // Without the page line the text would begin with an empty line.
    if (!text.empty() && text[0] == u'\r')
        text.erase(0, 1);
    // An unchanged text leaves the window alone, which avoids flicker while the thumb moves.
    if (text == ScrollHintText || !ScrollHintWindow)
        return;
    ScrollHintText = text;
    auto* hint = static_cast<THintWindow*>(ScrollHintWindow);
    if (text.empty()) {
        hint->Hide();
        return;
    }
    hint->HintText = text;
    const int lineCount = 1 + int(std::count(text.begin(), text.end(), u'\r'));
    // The width is an estimate of 8 pixels per character of the whole text, capped at half the
    // main monitor, or at 480 if its size is unknown. Taking the larger of this and the previous
    // width keeps the hint from shrinking during a drag.
    const int width = std::max<int>(ScrollHintWidth, std::min<int>(ScreenUnits.MainMonitor.cx > 0 ? ScreenUnits.MainMonitor.cx / 2 : 480,
                                                                    int(text.size()) * 8 + 2 * DocFormMetrics.ScrollHintMargin + 4));
    ScrollHintWidth = width;
    const int height = lineCount * 16 + 2 * DocFormMetrics.ScrollHintMargin + 4;
    POINT topRight{TextArea.right, TextArea.top};
    ::ClientToScreen(Handle(), &topRight);
    // The hint's right edge meets the text area's right edge, and its left edge does not go below
    // screen position 0.
    hint->SetBounds(std::max<int>(0, topRight.x - width), topRight.y, width, height);
    if (!hint->Visible())
        hint->Show();
    hint->Invalidate();
}

void TDocForm::HideScrollHint()
{
    if (!(MouseFlags & mfScrollHintShown))
        return;
    delete ScrollHintWindow;
    ScrollHintWindow = nullptr;
    MouseFlags &= ~mfScrollHintShown;
    // The width kept during the drag is forgotten, so the next hint is sized afresh.
    ScrollHintWidth = 0;
}

// ---- split view --------------------------------------------------------------------------

int32_t SplitRatioOf(int32_t edge, int32_t panes)
{
    // With no pane area there is nothing to divide by, so the split is taken as half and half.
    if (panes <= 0)
        return 5000;
    // Nearest multiple of 50, halves up.
    const int64_t num = int64_t(edge) * 10000 + int64_t(panes) * 25;
    // An edge at 301 of 800 gives 3030000 / 40000 = 75, so 3750. Negative values are rounded
    // downwards separately, since integer division would otherwise round them towards zero.
    const int64_t snapped = (num >= 0 ? num / (int64_t(panes) * 50) : -((-num + panes * 50 - 1) / (int64_t(panes) * 50))) * 50;
    // Neither pane can get less than a fifth of the area.
    return int32_t(std::clamp<int64_t>(snapped, 2000, 8000));
}

TSVInactivePane::TSVInactivePane(TDocForm* form) : TCustomControl(form), Form(form) {}

void TSVInactivePane::Paint()
{
    TDoc* doc = Form && Form->CanUse() ? Form->Doc : nullptr;
    if (!doc || doc->Flag(dfFormPaintLocked))
        return;
    // This rectangle is in the form's client coordinates, which the picture uses as well.
    const RECT place = BoundsRect();
    TBitmap* picture = Form->PanePicture;
    // A picture too small for the pane is made now; one out of date after
    // an edit waits for the idle pass.
    const bool missing = !picture || !EqualRect(&Form->PanePictureRect, &place);
    if (missing && ViewOf(*doc).Split) {
        PaintOtherPane(*doc);
        // The pointer is read again, because painting the pane may have replaced the bitmap.
        picture = Form->PanePicture;
    }
    RECT r = ClientRect();
    // The picture must reach the pane's right and bottom edges, as the copy starts at the pane's
    // own position inside it; otherwise plain grey is shown.
    if (!picture || picture->Width() < place.right || picture->Height() < place.bottom) {
        FillRectColor(Canvas()->Handle(), r, 0x808080);
        return;
    }
    BitBlt(Canvas()->Handle(), 0, 0, r.right, r.bottom, picture->Canvas()->Handle(), place.left, place.top, SRCCOPY);
}

void TSVInactivePane::WndProc(TMessage& m)
{
    TDoc* doc = Form && Form->CanUse() ? Form->Doc : nullptr;
    switch (m.Msg) {
    // The click is used up by making the pane live; it is not passed on to the form as a click in
    // the text.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        m.Result = 0;
        if (doc)
            SwitchSplitPane(*doc, false);
        return;
    case WM_MOUSEWHEEL:
        if (!doc || !Form->HandleAllocated())
            return;
        // The pane under the wheel becomes the live one, then scrolls.
        if (ViewOf(*doc).Split) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(Form->Handle(), &p);
            // The switch depends on the cursor's position, so a wheel message that arrives while
            // the cursor is elsewhere scrolls the pane already live.
            if (PtInRect(&Form->InactivePaneRect, p))
                SwitchSplitPane(*doc, false);
        }
        m.Result = SendMessageW(Form->Handle(), WM_MOUSEWHEEL, m.WParam, m.LParam);
        return;
    default: TCustomControl::WndProc(m); return;
    }
}

TSVResizer::TSVResizer(TDocForm* form) : TCustomControl(form), Form(form) {}

// ShowSplitRatioHint receives the pointer by reference and can fill it, so the resizer owns the
// hint window and frees it here.
TSVResizer::~TSVResizer() { delete RatioHint; }

// Turns a shift of the bar from its present place into a ratio. Taking the smaller start of the
// two panes makes the result independent of which one is live, and the bar's own width is not part
// of the sum.
int32_t TSVResizer::PosToRatio(int32_t offset) const
{
    const bool vertical = Form->Doc && Form->Doc->PaneData && Form->Doc->PaneData->SplitVertical;
    const RECT& a = Form->PaneRect;
    const RECT& i = Form->InactivePaneRect;
    const int32_t areaStart = vertical ? std::min(a.left, i.left) : std::min(a.top, i.top);
    const int32_t panes = vertical ? (a.right - a.left) + (i.right - i.left) : (a.bottom - a.top) + (i.bottom - i.top);
    const int32_t edge = (vertical ? Left() : Top()) + offset - areaStart;
    return SplitRatioOf(edge, panes);
}

// Inverting the same rectangle twice restores it, so calls come in pairs with the same offset: the
// first draws the bar and the second erases it. BarDrawn tells which of the two this call is.
void TSVResizer::InvertBar(int32_t offset)
{
    BarDrawn = !BarDrawn;
    if (!Form->HandleAllocated())
        return;
    if (!BarDrawn) {
        // Before erasing, the hint is hidden and the form repaints at once, so the inversion meets
        // settled pixels rather than an area still waiting to be painted.
        HideHintWindow(RatioHint);
        UpdateWindow(Form->Handle());
    }
    const bool vertical = Form->Doc && Form->Doc->PaneData && Form->Doc->PaneData->SplitVertical;
    RECT r = BoundsRect();
    if (vertical)
        OffsetRect(&r, offset, 0);
    else
        OffsetRect(&r, 0, offset);
    HDC dc = GetDC(Form->Handle());
    InvertRect(dc, &r);
    ReleaseDC(Form->Handle(), dc);
    if (BarDrawn)
        ShowSplitRatioHint(RatioHint, Form->Handle(), r, vertical, PosToRatio(offset));
}

void TSVResizer::Paint()
{
    RECT r = ClientRect();
    HDC dc = Canvas()->Handle();
    // System colour brushes belong to Windows and must not be deleted here.
    HBRUSH fill = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &r, fill);
    HBRUSH edge = GetSysColorBrush(COLOR_BTNSHADOW);
    const bool vertical = Form->Doc && Form->Doc->PaneData && Form->Doc->PaneData->SplitVertical;
    RECT a = r, b = r;
    if (vertical) {
        a.right = a.left + 1;
        b.left = b.right - 1;
    } else {
        a.bottom = a.top + 1;
        b.top = b.bottom - 1;
    }
    FillRect(dc, &a, edge);
    FillRect(dc, &b, edge);
}

void TSVResizer::WndProc(TMessage& m)
{
    const bool vertical = Form->Doc && Form->Doc->PaneData && Form->Doc->PaneData->SplitVertical;
    // Just the coordinate along the drag counts: X for panes side by side, Y for panes one above
    // the other.
    const int coord = vertical ? GET_X_LPARAM(m.LParam) : GET_Y_LPARAM(m.LParam);
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
        MouseStart = coord;
        Offset = 0;
        // Draws the bar at its present place; each later step first erases what the previous one
        // drew.
        InvertBar(0);
        SetCapture(Handle());
        Dragging = true;
        return;
    case WM_MOUSEMOVE:
        if (Dragging) {
            // The resizer window itself stays put during the drag, so this difference remains the
            // full shift from its place.
            const int32_t ratio = PosToRatio(coord - MouseStart);
            const RECT& a = Form->PaneRect;
            const RECT& i = Form->InactivePaneRect;
            const int32_t start = vertical ? std::min(a.left, i.left) : std::min(a.top, i.top);
            const int32_t end = vertical ? std::max(a.right, i.right) : std::max(a.bottom, i.bottom);
            // The offset is worked out back from the snapped ratio, so the drawn bar moves in
            // steps and stops at the limits. For an area of 0 to 806, a bar 6 wide at 400 and a
            // ratio of 3750, it is 300 - 400 = -100.
            const int32_t offset =
                MulDiv(end - start - DocFormMetrics.SplitterWidth, ratio, 10000) + start - (vertical ? Left() : Top());
            if (offset != Offset) {
                // The old bar must be erased with the old offset before the new one is stored and
                // drawn.
                InvertBar(Offset);
                Offset = offset;
                InvertBar(Offset);
            }
        }
        return;
    case WM_LBUTTONUP:
        if (Dragging) {
            // Erases the drawn bar before the layout moves anything; the ratio is then computed
            // while the panes still have their old rectangles, and RefreshLayout applies it.
            InvertBar(Offset);
            Dragging = false;
            ReleaseCapture();
            if (Form->Doc && Form->Doc->PaneData)
                Form->Doc->PaneData->SplitPosition = PosToRatio(Offset);
            Form->RefreshLayout();
        }
        return;
    case WM_CANCELMODE:
        // A cancelled drag erases its bar and leaves the stored ratio as it was.
        if (Dragging) {
            InvertBar(Offset);
            Dragging = false;
        }
        TCustomControl::WndProc(m);
        return;
    case WM_LBUTTONDBLCLK:
        RunCommand(cmCloseSplit);
        return;
    default: TCustomControl::WndProc(m); return;
    }
}

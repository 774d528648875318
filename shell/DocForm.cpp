/*
 * Runs the window around a document's view: it divides the client area among rulers, scroll bars,
 * split panes and text, paints the view and manages the caret. ArrangeControls decides which
 * controls show and derives the text area from them; that size goes into the view state, which in
 * turn supplies the scroll bars' ranges and positions. Scrolling by the user travels the other
 * way, from a bar's callbacks into the window, while moves made by the program are kept quiet so
 * that they don't return as scroll requests. The bits in MouseFlags pair actions that must
 * balance, such as showing and hiding a caret. Document and window point at each other, and CanUse
 * tells whether that link still permits work.
 */
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormHint.h"
#include "shell/DocFormSpotlight.h"

#include <algorithm>
#include <utility>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "editing/Editing.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/Pages.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Caret.h"
#include "platform/DC.h"
#include "platform/Mdi.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/Hints.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/MainUI.h"
#include "services/app/DocPrint.h"
#include "shell/Ruler.h"
#include "shell/ShellHooks.h"
#include "shell/UiCommands.h"

TDocFormMetrics DocFormMetrics;
// The navigation buttons' hints wait this long (milliseconds).
constexpr int BrowseHintPause = 200;

// Integer division drops fractions: 120 DPI gives a splitter of 5 pixels and a minimum size of
// 125. The splitter is held to at least 1 pixel so that a very low DPI value can't make it vanish.
void ScaleDocFormMetrics(int dpi)
{
    DocFormMetrics = {std::max(1, 4 * dpi / 96), 100 * dpi / 96, 4 * dpi / 96};
}

// The request is stored in the window, so a document without one drops it silently.
void SetSpotlightRepaintWanted(TDoc& doc, bool wanted)
{
    if (TDocForm* f = FormOf(&doc))
        f->SpotlightRepaintWanted = wanted;
}

// Reading also clears the request, so one request leads to one repaint and not to an endless
// series. A document without a window answers false.
bool TakeSpotlightRepaintWanted(TDoc& doc)
{
    TDocForm* f = FormOf(&doc);
    return f && std::exchange(f->SpotlightRepaintWanted, false);
}

// ---- the program's scroll bar --------------------------------------------------------

TDocScrollBar::TDocScrollBar(TComponent* AOwner, TScrollBarKind kind) : TScrollBarEx(AOwner)
{
    Vertical = kind == sbVertical;
    // The vertical bar carries the navigation buttons.
    SetPartsWanted(Vertical ? 0x7F : sbpBasicParts);
    SmallChange = LineStep;
    // FQuiet is set around position changes made by code, which keeps them from being reported as
    // scrolling by the user.
    OnChange = [this](TScrollBarEx*) {
        if (!FQuiet && OnScroll)
            OnScroll(this);
    };
    // TrackPos is stored before the callback because the handler receives only the bar and has to
    // read the position from it.
    TScrollBarEx::OnThumb = [this](TScrollBarEx*) {
        TrackPos = Position;
        if (OnTrack)
            OnTrack(this);
    };
    OnEnd = [this](TScrollBarEx*) {
        if (OnEndTrack)
            OnEndTrack(this);
    };
    OnButton = [this](TScrollBarEx*, int part) {
        if (OnBrowse)
            OnBrowse(this, part);
    };
}

void TDocScrollBar::WndProc(TMessage& m)
{
    if (m.Msg == CM_HINTSHOW) {
        // Each part is a hint area of its own, so moving onto a navigation
        // button asks again.
        THintInfo& info = *reinterpret_cast<THintInfo*>(m.LParam);
        // The part's own rectangle becomes the hint area. Outside the parts the area is left as it
        // came and the hint text is empty.
        const uint8_t part = PartAt(info.CursorPos.x, info.CursorPos.y);
        if (part != sbpNone)
            info.CursorRect = Parts[part];
        info.HintStr = OnBrowseHint && part != sbpNone ? OnBrowseHint(this, part) : std::u16string();
        m.Result = 0;
        return;
    }
    TScrollBarEx::WndProc(m);
}

// An unchanged state returns early, which spares the bar a needless repaint.
void TDocScrollBar::SetBrowseHeld(bool held)
{
    if (held == FBrowseHeld)
        return;
    FBrowseHeld = held;
    Invalidate();
}

void TDocScrollBar::Paint()
{
    TScrollBarEx::Paint();
    // The inversion goes over a freshly painted button, so repeated paints give the same look
    // instead of toggling it. The rectangle is shrunk by one pixel on each side, which leaves the
    // button's edge as drawn.
    if (FBrowseHeld && (PartsVisible & (1u << sbpBrowse))) {
        RECT r = Parts[sbpBrowse];
        InflateRect(&r, -1, -1);
        InvertRect(Canvas()->Handle(), &r);
    }
}

void TDocScrollBar::SetRange(int32_t maximum, int32_t page)
{
    maximum = std::max(0, maximum);
    page = std::max(0, page);
    // The steps are refreshed before the early return below, since LineStep or PageStep may have
    // changed while range and page stayed the same. A PageStep of 0 means a step of one page, and
    // the step is at least 1 so that paging still moves.
    SmallChange = LineStep;
    LargeChange = std::max(1, PageStep ? PageStep : page);
    if (maximum == Max && page == PageSize)
        return;
    Max = maximum;
    PageSize = page;
    // The highest position is the one that puts the last page at the end: a maximum of 999 with a
    // page of 300 stops at 700, showing 700 to 999. A page larger than the range leaves only
    // position 0.
    Position = std::min(Position, std::max(0, maximum - page + 1));
    Layout();
    Invalidate();
}

void TDocScrollBar::SetPositionEx(int32_t position)
{
    FQuiet = true;
    SetPosition(std::clamp(position, 0, std::max(0, Max - PageSize + 1)));
    FQuiet = false;
}

// Works out the target from the code, clamps it to the same limits as SetRange and reports it
// through OnScroll exactly once. The report comes even when the position did not change, for
// example on a line up at the top.
void TDocScrollBar::Scroll(int code, int trackPos)
{
    const int32_t top = std::max(0, Max - PageSize + 1);
    int32_t pos = Position;
    switch (code) {
    case SB_LINEUP: pos -= LineStep; break;
    case SB_LINEDOWN: pos += LineStep; break;
    case SB_PAGEUP: pos -= std::max(1, PageStep ? PageStep : PageSize); break;
    case SB_PAGEDOWN: pos += std::max(1, PageStep ? PageStep : PageSize); break;
    case SB_THUMBTRACK:
        // Tracking is reported before the bar moves, so a handler finds the new place in TrackPos
        // while Position still holds the old one.
        TrackPos = trackPos;
        if (OnTrack)
            OnTrack(this);
        pos = trackPos;
        break;
    case SB_THUMBPOSITION: pos = trackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = top; break;
    // The end of a scroll moves nothing, so it leaves before the shared clamp and report.
    case SB_ENDSCROLL:
        if (OnEndTrack)
            OnEndTrack(this);
        return;
    default: return;
    }
    pos = std::clamp(pos, 0, top);
    // Without the quiet flag, SetPosition could report the move through OnChange, and the call
    // below would report it a second time.
    FQuiet = true;
    SetPosition(pos);
    FQuiet = false;
    if (OnScroll)
        OnScroll(this);
}

// ---- the window ----------------------------------------------------------------------

TDocForm* FormOf(const TDoc* doc) { return doc ? dynamic_cast<TDocForm*>(doc->Form) : nullptr; }

TDocForm* GetActiveDocForm() { return FormOf(GetActiveDoc()); }

// The marker is drawn by inversion, so drawing it twice would erase it. The flag test prevents
// that, and a window that has the focus itself gets no marker.
void ShowInactiveCaret()
{
    TDocForm* f = GetActiveDocForm();
    if (!f || !f->CanUse() || (f->MouseFlags & mfInactiveCaretShown) || GetFocus() == f->Handle())
        return;
    InvertCaret(*f->Doc);
    f->MouseFlags |= mfInactiveCaretShown;
}

void HideInactiveCaret()
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    // The marker may belong to a document that is no longer the active one.
    for (TDoc* doc : d->OpenDocs)
        if (TDocForm* f = FormOf(doc); f && (f->MouseFlags & mfInactiveCaretShown)) {
            // A second inversion removes the marker. A window that can no longer be used skips the
            // drawing but still loses its bit, so that the marker doesn't count as shown.
            if (f->CanUse())
                InvertCaret(*doc);
            f->MouseFlags &= ~mfInactiveCaretShown;
        }
}

// Creates the rulers and scroll bars hidden and wires their callbacks to the window. They must
// exist before the closing ArrangeControls call, which uses them without null checks; the window
// is placed before that call too, so that the layout starts from the placed client area.
TDocForm::TDocForm(TDoc* doc) : TCommandForm(nullptr), Doc(doc)
{
    FormStyle = fsMDIChild;
    BorderStyle = bsSizeable;
    SetColor(clGray);
    OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    Ruler = new TRuler(this, false);
    Ruler->SetParent(this);
    Ruler->PopupMenu = LoadPopupMenu("RULER");
    Ruler->Hide();
    VerRuler = new TRuler(this, true);
    VerRuler->SetParent(this);
    VerRuler->PopupMenu = LoadPopupMenu("VRULER");
    VerRuler->Hide();
    VertScrollBar = new TDocScrollBar(this, sbVertical);
    VertScrollBar->SetParent(this);
    VertScrollBar->OnScroll = [this](TDocScrollBar* b) { ScrollBarScroll(b); };
    VertScrollBar->OnTrack = [this](TDocScrollBar* b) { ShowScrollHint(b); };
    VertScrollBar->OnEndTrack = [this](TDocScrollBar*) { HideScrollHint(); };
    VertScrollBar->OnBrowse = [this](TDocScrollBar*, int part) { BrowseButtonClick(part); };
    VertScrollBar->OnBrowseHint = [this](TDocScrollBar*, int part) { return BrowseButtonHint(part); };
    VertScrollBar->ShowHint = true;
    // The navigation buttons name their commands sooner than other hints come.
    SetHintPause(VertScrollBar, BrowseHintPause);
    HorzScrollBar = new TDocScrollBar(this, sbHorizontal);
    HorzScrollBar->SetParent(this);
    HorzScrollBar->OnScroll = [this](TDocScrollBar* b) { ScrollBarScroll(b); };
    VertScrollBar->Hide();
    HorzScrollBar->Hide();
    // A normal window of the area starts at the main window's cascade place.
    if (TMainForm* main = GetMainForm2())
        main->PlaceNewDocWindow(this);
    ArrangeControls(ClientRect());
}

TDocForm::~TDocForm()
{
    // Set first, so that CanUse answers false to whatever the following clean-up steps call.
    FDestroying = true;
    RevokeDocFormDropTarget(*this);
    HideScrollHint();
    delete MouseHintWindow;
    MouseHintWindow = nullptr;
    delete PanePicture;
    PanePicture = nullptr;
    // The document's pointer is cleared only while it still names this window, so a link to
    // another window survives. Clearing it keeps FormOf from returning a window that is already
    // gone.
    if (Doc && Doc->Form == this)
        Doc->Form = nullptr;
    Doc = nullptr;
}

bool TDocForm::CanUse() const
{
    return !(Application && Application->Terminated()) && !FDestroying && !EmergencySaveRunning() && Doc &&
           Doc->Form == this;
}

// Both links are cut before the window is hidden, because ShowWindow sends messages at once and
// their handlers must already find no document here.
void TDocForm::DetachAndRelease()
{
    if (Doc && Doc->Form == this)
        Doc->Form = nullptr;
    Doc = nullptr;
    if (HandleAllocated())
        ShowWindow(Handle(), SW_HIDE);
    Release();
}

void TDocForm::CreateWnd()
{
    TCommandForm::CreateWnd();
    if (!HandleAllocated())
        return;
    // Drop target and minimum size belong to the window handle, so they are set here, after the
    // handle exists, rather than in the constructor. The frame's extra is added so that the
    // minimum applies to the area inside it.
    RegisterDocFormDropTarget(*this);
    const SIZE extra = MdiFrameExtra(Handle());
    MdiSetMinimumSize(Handle(), DocFormMetrics.MinWindowSize + extra.cx, DocFormMetrics.MinWindowSize + extra.cy);
}

// Subtracts what is visible at the moment of the call, so the result is right only after rulers
// and bars have been shown or hidden for the new layout. In a tiny window the rectangle shrinks to
// zero size but never turns inside out.
RECT TDocForm::GetTextAreaRect(const RECT& clientRect) const
{
    RECT r;
    SplitRects(clientRect, &r, nullptr, nullptr);
    if (VerRuler && VerRuler->Visible())
        r.left += VerRuler->Width();
    if (Ruler && Ruler->Visible())
        r.top += Ruler->Height();
    if (VertScrollBar->Visible())
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (HorzScrollBar->Visible())
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    r.right = std::max(r.left, r.right);
    r.bottom = std::max(r.top, r.bottom);
    return r;
}

// Without a split the live pane is the whole client area, and the splitter and inactive rectangles
// are left untouched; a caller must initialise them itself.
void TDocForm::SplitRects(const RECT& client, RECT* active, RECT* splitter, RECT* inactive) const
{
    RECT act = client;
    const TSplitView_PaneData* pane = Doc ? Doc->PaneData : nullptr;
    const bool split = Doc && Doc->View && ViewOf(*Doc).Split && pane;
    if (split) {
        const bool vertical = pane->SplitVertical != 0;
        const int32_t a = vertical ? client.right - client.left : client.bottom - client.top;
        // SplitPosition is the first pane's share in 1/10000 of the length without the splitter.
        // With 1004 pixels, a splitter of 4 and a position of 3000, the first pane gets 300
        // pixels. If the second pane is the live one, c becomes 1004 - 4 - 300 = 700.
        int32_t c = MulDiv(std::max(0, a - DocFormMetrics.SplitterWidth), pane->SplitPosition, 10000);
        if (pane->ActiveSecond)
            c = a - DocFormMetrics.SplitterWidth - c;
        c = std::max(0, c);
        RECT spl = client, ina = client;
        // The same split across the width or across the height.
        const decltype(&RECT::left) lo = vertical ? &RECT::left : &RECT::top;
        const decltype(&RECT::left) hi = vertical ? &RECT::right : &RECT::bottom;
        // The live pane is measured from its own outer edge and the other two follow from it. In
        // the example above, a live first pane takes 0 to 300, the splitter 300 to 304 and the
        // inactive pane 304 to 1004; a live second pane takes 304 to 1004 and leaves the splitter
        // in the same place.
        if (!pane->ActiveSecond) {
            act.*hi = act.*lo + c;
            spl.*lo = act.*hi;
            spl.*hi = spl.*lo + DocFormMetrics.SplitterWidth;
            ina.*lo = spl.*hi;
        } else {
            act.*lo = act.*hi - c;
            spl.*hi = act.*lo;
            spl.*lo = spl.*hi - DocFormMetrics.SplitterWidth;
            ina.*hi = spl.*lo;
        }
        if (splitter)
            *splitter = spl;
        if (inactive)
            *inactive = ina;
    }
    if (active)
        *active = act;
}

// Lays out the window in dependent steps: wanted bars first, then rulers, then the real bars and
// split controls, and last the text area read back from what became visible. FInArrange stops a
// nested call, since moving child controls can lead back here.
void TDocForm::ArrangeControls(const RECT& client)
{
    if (!Doc || FInArrange)
        return;
    FInArrange = true;
    TDocView& v = ViewOf(*Doc);
    const uint8_t* set = GetOptionsHolder()->ViewSetFor(Doc);
    std::copy(set, set + 4, ShownDisplayBytes);
    const uint8_t scrollBars = set[2];
    const bool fullScreen = IsFullScreen();
    const uint32_t fsGui = uint32_t(LiveOptions().View->FSGUI);
    const bool barsHidden = fullScreen && !(fsGui & 0x8);
    // The view set's scroll bar byte reads 1 for horizontal, 2 for vertical and 3 for both. In
    // full screen, bit 0x8 of FSGUI keeps the bars. A zoom mode that fits pages to the window
    // needs no horizontal bar, except in a draft view.
    const bool wantV = !barsHidden && (scrollBars == 2 || scrollBars == 3);
    const bool fitting = v.ZoomMode >= zmPageWidth && v.ZoomMode <= zmTwoPages;
    bool wantH = !barsHidden && (scrollBars == 1 || scrollBars == 3) && (IsDraftView(*Doc) || !fitting);
    RECT pane, spl{}, ina{};
    SplitRects(client, &pane, &spl, &ina);
    const int32_t vbarW = GetSystemMetrics(SM_CXVSCROLL), hbarH = GetSystemMetrics(SM_CYHSCROLL);
    // A wanted horizontal bar stays only if the content is wider than the room beside the vertical
    // bar. In a draft view with a margin of 100 and text of 600, the content is 780; a pane of 790
    // with a 17 pixel bar leaves 773, so the bar shows.
    if (wantH) {
        int32_t content;
        if (Doc->ViewKind == vkPrintLayout) {
            content = v.MaxPageWidthPx + 20;
        } else {
            int32_t margin = 0, textWidth = 0, wrapWidth = 0;
            GetDraftWidths(*Doc, margin, textWidth, wrapWidth);
            content = int32_t(1.8 * margin) + textWidth;
        }
        const int32_t area = (pane.right - pane.left) - (wantV ? vbarW : 0);
        wantH = content > area;
    }
    // The rulers: what the view set shows, outside toolbar customising and
    // Draft View (wrap to window), and in full screen only when it keeps them.
    const bool rulersKept = !UiCustomizingToolbars() && !(fullScreen && !(fsGui & 0x4));
    const bool showH = rulersKept && set[0] && Doc->ViewKind != vkDraftWrapped;
    const bool showV = rulersKept && set[1] && Doc->ViewKind == vkPrintLayout;
    const int32_t thick = RulerThickness();
    if (showH) {
        Ruler->SetBounds(pane.left, pane.top, (pane.right - pane.left) - (wantV ? vbarW : 0), thick);
        Ruler->Show();
    } else {
        Ruler->Hide();
    }
    if (showV) {
        // The vertical ruler begins below the horizontal one when both show; the maximum with 0
        // guards against a negative height in a very low window.
        const int32_t top = pane.top + (showH ? thick : 0);
        VerRuler->SetBounds(pane.left, top, thick, std::max(0, pane.bottom - top - (wantH ? hbarH : 0)));
        VerRuler->Show();
    } else {
        VerRuler->Hide();
    }
    PaneRect = pane;
    SplitterRect = spl;
    InactivePaneRect = ina;
    if (wantH) {
        HorzScrollBar->SetBounds(pane.left, pane.bottom - hbarH, (pane.right - pane.left) - (wantV ? vbarW : 0),
                                 hbarH);
        HorzScrollBar->Show();
    } else {
        HorzScrollBar->Hide();
    }
    const int32_t textH = (pane.bottom - pane.top) - (wantH ? hbarH : 0);
    // The vertical bar goes when the whole view fits.
    const bool rangeV = v.ViewExtent.Y > textH;
    if (wantV && rangeV) {
        VertScrollBar->SetBounds(pane.right - vbarW, pane.top, vbarW, pane.bottom - pane.top - (wantH ? hbarH : 0));
        VertScrollBar->Show();
    } else {
        VertScrollBar->Hide();
    }
    if (v.Split) {
        // Pane and splitter are made at the first split and afterwards only hidden, so a later
        // split uses the same controls again.
        if (!InactivePane) {
            InactivePane = new TSVInactivePane(this);
            InactivePane->SetParent(this);
            Splitter = new TSVResizer(this);
            Splitter->SetParent(this);
        }
        InactivePane->SetBounds(ina.left, ina.top, ina.right - ina.left, ina.bottom - ina.top);
        Splitter->SetBounds(spl.left, spl.top, spl.right - spl.left, spl.bottom - spl.top);
        Splitter->Cursor = Doc->PaneData && Doc->PaneData->SplitVertical ? crSizeWE : crSizeNS;
        InactivePane->Show();
        RegisterPaneDropTarget(*this);
        Splitter->Show();
        InactivePane->Invalidate();
    } else if (InactivePane) {
        InactivePane->Hide();
        Splitter->Hide();
    }
    // This must follow the Show and Hide calls above, because GetTextAreaRect goes by visibility.
    // The view's size and the scroll bar pages are then taken from the result.
    TextArea = GetTextAreaRect(client);
    TextAreaWidth = TextArea.right - TextArea.left;
    TextAreaHeight = TextArea.bottom - TextArea.top;
    v.ClientSize = TIntPoint{TextAreaWidth, TextAreaHeight};
    UpdateScrollBarPages();
    FInArrange = false;
}

void TDocForm::RefreshLayout()
{
    if (!Doc)
        return;
    ArrangeControls(ClientRect());
    // The caret is held back while the current zoom is applied again to the new client size. The
    // flag is popped before RecreateCaret, which then works with the document's normal state.
    Doc->PushFlagOff(dfCaretMayShow);
    SetZoom(*Doc, Doc->Zoom);
    Doc->PopFlag();
    RecreateCaret();
}

// Sets the text area directly, with its origin at 0, 0, and leaves rulers, bars and panes as they
// are.
void TDocForm::SetViewSize(int32_t width, int32_t height)
{
    TextArea = RECT{0, 0, width, height};
    TextAreaWidth = width;
    TextAreaHeight = height;
    if (Doc)
        ViewOf(*Doc).ClientSize = TIntPoint{width, height};
}

// Adds the scroll origin and takes off the text area's offset: a client y of 120, with the text
// area starting at 20 and the view scrolled by 500, is document y 600. DocToClient is the exact
// inverse.
POINT TDocForm::ClientToDoc(POINT p) const
{
    const TIntPoint o = Doc ? ViewOf(*Doc).ScrollOrigin : TIntPoint{};
    return POINT{p.x + o.X - TextArea.left, p.y + o.Y - TextArea.top};
}

POINT TDocForm::DocToClient(POINT p) const
{
    const TIntPoint o = Doc ? ViewOf(*Doc).ScrollOrigin : TIntPoint{};
    return POINT{p.x - o.X + TextArea.left, p.y - o.Y + TextArea.top};
}

// Rectangles that only touch at an edge do not count as overlapping, and neither does an empty
// one.
bool TDocForm::IsRectInTextArea(const RECT& r) const
{
    RECT out;
    return IntersectRect(&out, &r, &TextArea);
}

void TDocForm::UpdateScrollBarPages()
{
    if (!Doc)
        return;
    MouseFlags |= mfScrollBarLock;
    const TDocView& v = ViewOf(*Doc);
    // The page steps go in first because SetRange reads them. Its maximum is the last pixel, not
    // the extent: an extent of 3000 in a text area 800 high gives a maximum of 2999 and a highest
    // position of 2200.
    VertScrollBar->PageStep = v.ScrollPage.Y;
    HorzScrollBar->PageStep = v.ScrollPage.X;
    VertScrollBar->SetRange(std::max(v.ViewExtent.Y - 1, 0), TextAreaHeight);
    HorzScrollBar->SetRange(std::max(v.ViewExtent.X - 1, 0), TextAreaWidth);
    MouseFlags &= ~mfScrollBarLock;
}

void TDocForm::UpdateScrollBars()
{
    if (!Doc)
        return;
    // The vertical bar comes or goes with the need to scroll.
    const TDocView& view = ViewOf(*Doc);
    const bool needV = view.ViewExtent.Y > TextAreaHeight;
    // During ArrangeControls the visibility is still being settled, so the flag keeps this from
    // starting another layout.
    if (!FInArrange && needV != VertScrollBar->Visible() && HandleAllocated()) {
        const uint8_t* set = GetOptionsHolder()->ViewSetFor(Doc);
        // The pages centre again in the new width on the next idle pass.
        if (set[2] == 2 || set[2] == 3) {
            ArrangeControls(ClientRect());
            RelayoutPending = true;
        }
    }
    // Ranges come after a possible new layout, which may have changed the text area, and before
    // the positions, which are clamped to them.
    UpdateScrollBarPages();
    const TDocView& v = ViewOf(*Doc);
    MouseFlags |= mfScrollBarLock;
    VertScrollBar->SetPositionEx(v.ScrollOrigin.Y);
    HorzScrollBar->SetPositionEx(v.ScrollOrigin.X);
    MouseFlags &= ~mfScrollBarLock;
}

// ---- painting ------------------------------------------------------------------------

void TDocForm::PaintWindow(HDC dc)
{
    if (!CanUse())
        return;
    // While a print run lays the document out for the printer, the window shows it as it was.
    if (Printing && PaintFromSnapshot(Handle(), dc))
        return;
    // A locked document is not drawn now; the pending mark leaves the repaint to a later pass.
    if (Doc->Flag(dfFormPaintLocked)) {
        RepaintPending = true;
        return;
    }
    // What neither the view nor a bar covers: the corner between the bars.
    if (VertScrollBar->Visible() && HorzScrollBar->Visible()) {
        RECT corner{TextArea.right, TextArea.bottom, PaneRect.right, PaneRect.bottom};
        HBRUSH b = GetSysColorBrush(COLOR_BTNFACE);
        FillRect(dc, &corner, b);
    }
    PaintView(*Doc, dc);
    // The fresh picture has wiped out the inverted marker, so it is inverted once more into the
    // same device context, which brings drawing and bit back into agreement.
    if (MouseFlags & mfInactiveCaretShown)
        InvertCaret(*Doc, dc);
    // Static, so the trace is written once per program run and not once per window.
    static bool traced = false;
    if (!traced) {
        traced = true;
        ProgramHooks().Trace("first page painted");
    }
}

// ---- caret ---------------------------------------------------------------------------

bool TDocForm::CanShowCaret() const
{
    // HandleAllocated comes first so that the focus test is made only for a window that exists. A
    // pending or running text drag, or a ruler drag, also keeps the caret away.
    return HandleAllocated() && GetFocus() == const_cast<TDocForm*>(this)->Handle() && Doc &&
           !(MouseFlags & (mfTextDragPending | mfDragOver | mfDragStarted)) && !RulerDragging() &&
           TypingAnimationState(*Doc) <= 3;
}

bool TDocForm::RulerDragging() const
{
    return (Ruler && Ruler->ModeInfo.Mode != rmNone) || (VerRuler && VerRuler->ModeInfo.Mode != rmNone);
}

void TDocForm::RefreshRulers()
{
    if (!CanUse() || (IsFullScreen() && !(uint32_t(LiveOptions().View->FSGUI) & 0x4)))
        return;
    const uint8_t* set = GetOptionsHolder()->ViewSetFor(Doc);
    if (set[0] && Ruler->Visible())
        Ruler->Refresh();
    if (set[1] && VerRuler->Visible())
        VerRuler->Refresh();
}

// Only notes whether the caret may be shown; ShowCaretNow does the showing. The bit is worked out
// afresh each time, so an old permission doesn't outlast a lost focus or a started drag.
bool TDocForm::UpdateCaretPending()
{
    MouseFlags &= ~mfCaretShowPending;
    const bool can = CanShowCaret();
    if (can)
        MouseFlags |= mfCaretShowPending;
    return can;
}

void TDocForm::ShowCaretNow()
{
    if (!HandleAllocated())
        return;
    ShowCaret(Handle());
    MouseFlags &= ~mfCaretShowPending;
    MouseFlags |= mfCaretShown;
}

// Windows counts HideCaret calls, and each needs a matching ShowCaret before the caret appears
// again. The bit therefore allows one hide for a recorded show, however often this is called.
void TDocForm::HideCaretIfShown()
{
    if ((MouseFlags & mfCaretShown) && HandleAllocated())
        HideCaret(Handle());
    MouseFlags &= ~mfCaretShown;
}

void TDocForm::RecreateCaret()
{
    if (!CanUse() || Doc->Flag(dfFormPaintLocked))
        return;
    // The caret's shape and place belong to the view, and are taken from it
    // as it is now: after a zoom or a new layout the old ones are stale.
    TDoc& doc = *Doc;
    // The caret's paragraph may lie outside the document, so shape and place are computed only for
    // a valid index and an existing view. PlaceCaret runs either way.
    if (doc.View && doc.Caret.Par >= 0 && doc.Caret.Par < doc.ParCount()) {
        UpdateCaretShape(doc);
        UpdateCaretPixelPos(doc);
    }
    ShellUnitHooks().PlaceCaret(*Doc);
    UpdateCaretPending();
}

void TDocForm::UpdateWindowIcon()
{
    // By the name's extension: an unsaved document shows its format's icon
    // without a stand-in file being made.
    if (Doc && HandleAllocated())
        SetWindowFileIcon(Handle(), Doc->GetDisplayFileName());
}

// The split view: two panes of one document window, only one live. The
// other pane's selection, caret, origin, zoom and view kind wait in the
// document's pane record; its picture is painted off screen from them.
#include "shell/DocFormSplit.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/FileBandInternal.h"
#include "commands/FormatBandHooks.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/DocEvents.h"
#include "editing/Editing.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/Pages.h"
#include "layout/PaintDocView.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/Graphics.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/WindowPaint.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/DocFormHint.h"
#include "shell/ShellHooks.h"

namespace {

// View option bits: new splits put the panes side by side; the inactive pane is dimmed.
constexpr uint32_t voSplitSideBySide = 0x1000;
constexpr uint32_t voDimInactivePane = 0x2000;
constexpr uint32_t voNotesInOtherPane = 0x4000;

uint32_t ViewFlags()
{
    // Without view options all bits read as off, so callers need no null test of their own.
    const TViewOptions* o = LiveOptions().View;
    return o ? o->Flags : 0;
}

// A pane's state: its selection, caret, origin, zoom and view kind.
struct TPaneState {
    // Owned by this state and released by its destructor. Copying is disabled because two copies
    // would release the same fragment.
    TCompoundFragment* Ranges = nullptr;
    TDocPos Caret{};
    TIntPoint Origin;
    int32_t Zoom = 100;
    uint8_t ZoomMode = 0;
    int32_t ViewKind = 0;

    TPaneState() = default;
    TPaneState(const TPaneState&) = delete;
    TPaneState& operator=(const TPaneState&) = delete;
    ~TPaneState()
    {
        if (Ranges)
            ReleaseCompoundFragment(Ranges);
    }
};

void Capture(TDoc& doc, TPaneState& s)
{
    const TDocView& v = ViewOf(doc);
    // The old ranges are released first, so one state can be filled repeatedly, as PaintOtherPane
    // does with the other pane's.
    if (s.Ranges)
        ReleaseCompoundFragment(s.Ranges);
    // The selection is cloned because Apply later overwrites the live one while this state still
    // has to hold the old ranges.
    s.Ranges = CloneCompoundFragment(SelectionOf(doc));
    s.Caret = doc.Caret;
    s.Origin = v.ScrollOrigin;
    s.Zoom = doc.Zoom;
    s.ZoomMode = v.ZoomMode;
    s.ViewKind = doc.ViewKind;
}

// The pane record of the document holds the inactive pane's state.
void StoreRecord(TDoc& doc, const TPaneState& s)
{
    // Needs a state that was filled before, since its ranges are dereferenced, and a document that
    // has its pane record.
    TSplitView_PaneData& rec = *doc.PaneData;
    rec.AssignRanges(*s.Ranges);
    rec.Caret = s.Caret;
    rec.OriginX = s.Origin.X;
    rec.OriginY = s.Origin.Y;
    rec.Zoom = s.Zoom;
    rec.ZoomMode = s.ZoomMode;
    rec.ViewKind = uint8_t(s.ViewKind);
}

void LoadRecord(TDoc& doc, TPaneState& s)
{
    const TSplitView_PaneData& rec = *doc.PaneData;
    if (s.Ranges)
        ReleaseCompoundFragment(s.Ranges);
    s.Ranges = CloneCompoundFragment(rec);
    s.Caret = rec.Caret;
    s.Origin = TIntPoint{rec.OriginX, rec.OriginY};
    s.Zoom = rec.Zoom;
    s.ZoomMode = rec.ZoomMode;
    s.ViewKind = rec.ViewKind;
}

// The window lays its panes out again and the pages follow the live pane's
// width (fitting zooms included).
void Arrange(TDoc& doc)
{
    TDocForm* f = FormOf(&doc);
    if (!f)
        return;
    f->ArrangeControls(f->ClientRect());
    doc.PushFlagOff(dfCaretMayShow);
    // Setting the zoom to the value it already has is deliberate: it makes zooms that fit the page
    // to the window work out their scale for the new pane width.
    SetZoom(doc, doc.Zoom);
    doc.PopFlag();
}

// Lays the document out again where the view kind or the pane's width
// decides the lines, and to its end.
void Repaginate(TDoc& doc, bool kindChanged)
{
    doc.PushFlagOff(dfCaretMayShow);
    // In the other view kinds the lines do not depend on the pane's width, so their layouts are
    // kept and the full rebuild is spared.
    if (kindChanged || doc.ViewKind == vkDraftWrapped) {
        // The wrapped view's width is the pane's, not the one cached.
        InvalidateDraftWidths(doc);
        DropLineLayouts(doc);
        ClearPages(doc);
    }
    PaginateAll(doc);
    ArrangePages(doc);
    doc.PopFlag();
}

// Puts a pane's state in force: view kind, zoom, layout, then (when asked)
// selection and caret, and the origin.
void Apply(TDoc& doc, const TPaneState& s, bool selection)
{
    TDocView& v = ViewOf(doc);
    // Compared before the view kind is assigned; afterwards the two would always be equal and
    // stale line layouts would survive.
    const bool kindChanged = doc.ViewKind != s.ViewKind;
    doc.ViewKind = s.ViewKind;
    if (s.Zoom != doc.Zoom || s.ZoomMode != v.ZoomMode) {
        SetZoomMode(doc, s.ZoomMode);
        SetZoom(doc, s.Zoom);
    }
    Repaginate(doc, kindChanged);
    if (selection && s.Ranges) {
        SelectionOf(doc).AssignRanges(*s.Ranges);
        NormalizeSelection(doc);
        SelectionChanged(doc);
        // The text may have become shorter while the pane was inactive. A stored paragraph 12 in a
        // document of 10 becomes 9, and the inner maximum keeps the upper bound from falling below
        // 0.
        const int32_t par = std::clamp<int32_t>(s.Caret.Par, 0, std::max<int32_t>(0, doc.ParCount() - 1));
        MoveCaretTo(doc, par, s.Caret.Offset, 0, s.Caret.LineHint);
    }
    // The origin is set last, after the steps that can scroll the view: zoom, layout and caret.
    ScrollTo(doc, s.Origin);
}

void LeaveHeaderFooter(TDoc& doc)
{
    // A pane's state has no field for an edited header or footer, so such editing must end before
    // a state is captured or exchanged.
    if (ViewOf(doc).EditedHeaderFooter)
        CaretServices.LeaveHeaderFooterEditing(doc);
}

// Side effects of painting, scrolling, the caret and notifications are held
// back while the panes' states are exchanged.
constexpr int HeldFlags = 11;
void HoldSideEffects(TDoc& doc)
{
    // One flag is pushed off and five pairs are pushed on, eleven in all. HeldFlags has to match,
    // or RestoreSideEffects leaves the flag stack unbalanced.
    doc.PushFlagOff(dfCaretMayShow);
    doc.PushFlagsOn(dfScrollOriginOnly, dfControlsArranged);
    doc.PushFlagsOn(dfFormPaintLocked, dfNoZoomRepaint);
    doc.PushFlagsOn(dfKeepOriginOnZoom, dfKeepView);
    // Besides its own effect, dfPaneExchange is what PaneOperation tests, so a switch or repaint
    // requested during an exchange returns at once instead of nesting.
    doc.PushFlagsOn(dfSplitArranging, dfPaneExchange);
    doc.PushFlagsOn(dfPaintLocked, dfKeepFindState);
}
void RestoreSideEffects(TDoc& doc) { doc.PopFlags(HeldFlags); }

// While the panes' states are exchanged (HoldSideEffects is in force).
bool PaneOperation(const TDoc& doc) { return doc.Flag(dfPaneExchange); }

} // namespace

// Needs a picture of 32 bits per pixel. The rectangle is clipped to the picture, so it may reach
// beyond the edges.
void DimPanePicture(TBitmap& picture, const RECT& r)
{
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, picture.Height()); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.ScanLine(y));
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, picture.Width()); ++x) {
            const uint32_t p = row[x];
            // Each colour channel is scaled to ten twelfths: 240 becomes 200 and 255 becomes 212.
            // Alpha is kept. A second call would darken the pixels further, so the pane must be
            // painted afresh before each dimming.
            const uint32_t rr = ((p >> 16) & 0xFF) * 10 / 12, gg = ((p >> 8) & 0xFF) * 10 / 12, bb = (p & 0xFF) * 10 / 12;
            row[x] = (p & 0xFF000000u) | (rr << 16) | (gg << 8) | bb;
        }
    }
}

void ToggleSplitView(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    if (v.PrintPreview)
        ShellUnitHooks().ExecuteCommand(cmPrintPreview);
    LeaveHeaderFooter(doc);
    // The state is flipped before Arrange, which has to lay out the window for the new number of
    // panes.
    v.Split = v.Split ? 0 : 1;
    doc.PaneData->SplitVertical = (ViewFlags() & voSplitSideBySide) ? 1 : 0;
    doc.PushFlagOn(dfSplitArranging);
    Arrange(doc);
    doc.PopFlag();
    if (v.Split) {
        TPaneState s;
        Capture(doc, s);
        // The new pane starts as a copy of the live one, with the same selection, zoom and
        // vertical place, but scrolled fully to the left.
        s.Origin.X = 0;
        StoreRecord(doc, s);
        PaintOtherPane(doc);
    } else if (doc.ViewKind == vkDraftWrapped) {
        // The lines follow the full window's width again.
        doc.SetFlag(dfZoomLayoutValid, false);
        doc.PushFlagOff(dfCaretMayShow);
        doc.PushFlagsOn(dfPaintLocked, dfScrollOriginOnly);
        doc.PushFlagsOn(dfControlsArranged, dfKeepOriginOnZoom);
        doc.PushFlagOn(dfKeepView);
        InvalidateDraftWidths(doc);
        DropLineLayouts(doc);
        ClearPages(doc);
        PaginateAll(doc);
        // The caret is set to its own position once more, so that it belongs to the lines just
        // laid out. A copy is taken because the call changes doc.Caret.
        const TDocPos c = doc.Caret;
        MoveCaretTo(doc, c.Par, c.Offset, 0, c.LineHint);
        // Takes off the six flags pushed above: one, two, two and one.
        doc.PopFlags(6);
    }
    if (TDocForm* f = FormOf(&doc)) {
        f->Invalidate();
        if (doc.Flag(dfCaretMayShow))
            f->RecreateCaret();
    }
}

void SwapSplitPanes(TDoc& doc)
{
    TSplitView_PaneData& pane = *doc.PaneData;
    // The position counts in parts of 10000. Mirroring it while the other side becomes active lets
    // the live pane keep its size: a split at 3000 moves to 7000. No pane state is exchanged.
    pane.SplitPosition = 10000 - pane.SplitPosition;
    pane.ActiveSecond = pane.ActiveSecond ? 0 : 1;
    if (TDocForm* f = FormOf(&doc)) {
        f->RefreshLayout();
        f->Invalidate();
    }
}

void SwitchSplitPane(TDoc& doc, bool keepSelection)
{
    // Without a split there is no other pane to go to, and during an exchange the record and the
    // live state are in transit.
    if (!ViewOf(doc).Split || PaneOperation(doc))
        return;
    LeaveHeaderFooter(doc);
    HoldSideEffects(doc);
    TPaneState old, now;
    // The record must be read before it is overwritten with the live state, or the waiting pane's
    // state would be lost.
    LoadRecord(doc, old);
    Capture(doc, now);
    StoreRecord(doc, now);
    doc.PaneData->ActiveSecond = doc.PaneData->ActiveSecond ? 0 : 1;
    Arrange(doc);
    // With keepSelection the present selection and caret stay in force, and only view kind, zoom
    // and origin come from the waiting pane.
    Apply(doc, old, !keepSelection);
    // The window is arranged again now that the pane's own zoom and view kind are in force. The
    // origin is then set once more, as the arranging can shift it.
    Arrange(doc);
    ScrollTo(doc, old.Origin);
    // The held flags come off before the caret test below, which would otherwise always see
    // dfCaretMayShow switched off.
    RestoreSideEffects(doc);
    if (TDocForm* f = FormOf(&doc)) {
        f->UpdateScrollBars();
        f->Invalidate();
        if (doc.Flag(dfCaretMayShow))
            f->RecreateCaret();
    }
    // Must follow RestoreSideEffects: while the exchange flag is on, PaintOtherPane returns
    // without painting.
    PaintOtherPane(doc);
    DocEvents.ViewChanged.Raise(doc, vcCommands);
}

void SwitchSplitPaneForNote(TDoc& doc)
{
    if (ViewOf(doc).Split && (ViewFlags() & voNotesInOtherPane))
        SwitchSplitPane(doc, true);
}

void PaintOtherPane(TDoc& doc)
{
    TDocForm* f = FormOf(&doc);
    TDocView& v = ViewOf(doc);
    // An early return leaves dfOtherPaneStale as it is, because only a finished painting clears
    // it.
    if (!f || !v.Split || !f->HandleAllocated() || PaneOperation(doc))
        return;
    LeaveHeaderFooter(doc);
    const RECT client = f->ClientRect();
    if (!f->PanePicture)
        f->PanePicture = new TBitmap;
    TBitmap& picture = *f->PanePicture;
    picture.SetPixelFormat(pf32bit);
    // The picture covers the whole client area, not just the pane, so the pane is painted at its
    // window coordinates. Each side is at least 1 even when the window has no area.
    if (picture.Width() != client.right || picture.Height() != client.bottom)
        picture.SetSize(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
    HoldSideEffects(doc);
    // The live state waits while the geometry and state are the other pane's.
    TPaneState live, other;
    Capture(doc, live);
    LoadRecord(doc, other);
    // The other side is made active for the time of painting. The same line further down flips it
    // back, and the two must stay paired.
    doc.PaneData->ActiveSecond = doc.PaneData->ActiveSecond ? 0 : 1;
    Arrange(doc);
    Apply(doc, other, true);
    // Applying a state can correct it, for instance by clamping the caret to the last paragraph.
    // Capturing it again puts the corrected state into the record.
    Capture(doc, other);
    StoreRecord(doc, other);
    // Painted without the Spotlight's dimming, into the picture at the pane's place.
    const uint8_t spotlight = v.Spotlight;
    v.Spotlight = 0;
    // HoldSideEffects locked painting; the lock is lifted for this one call and the matching
    // PopFlag puts it back.
    doc.PushFlagOff(dfPaintLocked);
    PaintView(doc, picture.Canvas()->Handle(), nullptr);
    doc.PopFlag();
    v.Spotlight = spotlight;
    // The pane's own scroll bars, where the window put them for it.
    f->UpdateScrollBars();
    // The scroll bars are windows of their own and not part of what PaintView draws, so the
    // visible ones are copied into the picture at their positions.
    for (TDocScrollBar* bar : {f->VertScrollBar, f->HorzScrollBar})
        if (bar && bar->Visible() && bar->HandleAllocated())
            PaintWindowInto(bar->Handle(), picture.Canvas()->Handle(), bar->Left(), bar->Top());
    doc.PaneData->ActiveSecond = doc.PaneData->ActiveSecond ? 0 : 1;
    Arrange(doc);
    // Brings back the live pane with its selection, followed by the same second arranging and
    // scrolling as in SwitchSplitPane.
    Apply(doc, live, true);
    Arrange(doc);
    ScrollTo(doc, live.Origin);
    RECT inactive{};
    // Asked for only after the live side is active again, so the inactive rectangle is that of the
    // pane just painted.
    f->SplitRects(client, nullptr, nullptr, &inactive);
    if (ViewFlags() & voDimInactivePane)
        DimPanePicture(picture, inactive);
    f->PanePictureRect = inactive;
    RestoreSideEffects(doc);
    if (f->InactivePane)
        f->InactivePane->Invalidate();
    if (doc.Flag(dfCaretMayShow) && f->CanShowCaret())
        f->RecreateCaret();
    doc.SetFlag(dfOtherPaneStale, false);
}

std::u16string SplitRatioText(int32_t ratio)
{
    std::string text = std::to_string(ratio / 100);
    // Trailing zeros are dropped: 5000 gives "50%", 3350 gives "33.5%" and 3305 gives "33.05%".
    if (const int32_t hundredths = ratio % 100) {
        text += '.' + std::to_string(hundredths / 10);
        if (hundredths % 10)
            text += std::to_string(hundredths % 10);
    }
    return zrv::platform::Utf8ToUtf16(text + "%");
}

void ShowSplitRatioHint(THintWindow*& hint, HWND form, const RECT& bar, bool sideBySide, int32_t ratio)
{
    POINT at = sideBySide ? POINT{bar.right, (bar.top + bar.bottom) / 2} : POINT{(bar.left + bar.right) / 2, bar.bottom};
    ClientToScreen(form, &at);
    // The hint is shown first because its size is known only with its text. Then it is moved back
    // by half its height or width, to be centred along the bar.
    ShowHintWindow(hint, SplitRatioText(ratio), at);
    if (sideBySide)
        at.y -= hint->Height() / 2;
    else
        at.x -= hint->Width() / 2;
    hint->SetBounds(at.x, at.y, hint->Width(), hint->Height());
}

void SetSplitOrientation(TDoc& doc, bool sideBySide)
{
    doc.PaneData->SplitVertical = sideBySide ? 1 : 0;
    if (TDocForm* f = FormOf(&doc)) {
        f->RefreshLayout();
        f->Invalidate();
    }
    RememberSplitOrientation();
}

void RememberSplitOrientation()
{
    TDoc* doc = GetActiveDoc();
    TViewOptions* o = LiveOptions().View;
    // Works on the active document, whichever one the caller dealt with, and leaves the option
    // alone unless that document is split.
    if (!doc || !doc->View || !ViewOf(*doc).Split || !o)
        return;
    o->Flags = doc->PaneData->SplitVertical ? o->Flags | voSplitSideBySide : o->Flags & ~voSplitSideBySide;
}

void ExecuteSplitCommand(int32_t id)
{
    TViewOptions* o = LiveOptions().View;
    // The two option commands come before the test for an active document, because they work
    // without one.
    if (id == cmFollowLinksIntoNextPane) {
        if (o)
            o->Flags ^= voNotesInOtherPane;
        return;
    }
    if (id == cmDimInactivePane) {
        if (o)
            o->Flags ^= voDimInactivePane;
        RelayoutAllDocForms();
        // The pictures are the same size: they are painted again to take the new look.
        if (TDocDispatcher* d = GetDocDispatcher())
            for (TDoc* each : d->OpenDocs)
                if (each->View && ViewOf(*each).Split)
                    PaintOtherPane(*each);
        return;
    }
    TDoc* doc = GetActiveDoc();
    if (!doc)
        return;
    switch (id) {
    case cmSplitHorizontal:
    case cmSplitVertical: SetSplitOrientation(*doc, id == cmSplitVertical); break;
    case cmSplit:
    case cmCloseSplit: ToggleSplitView(*doc); break;
    case cmSwapPanes:
        // SwapSplitPanes does not test for a split itself, so the test is made here;
        // SwitchSplitPane has its own.
        if (ViewOf(*doc).Split)
            SwapSplitPanes(*doc);
        break;
    case cmSplitSettings:
        FormatBandHooks().ClickToolbarCommand(id);
        break;
    case cmSwitchToInactivePane: SwitchSplitPane(*doc, false); break;
    default: break;
    }
}

int SplitCommandState(int32_t id)
{
    auto on = [](bool b) { return int(b ? csChecked : csUnchecked); };
    switch (id) {
    case cmSplitHorizontal:
    case cmSplitVertical: {
        TDoc* doc = GetCommandTargetDoc();
        const bool split = doc && doc->View && ViewOf(*doc).Split && doc->PaneData;
        // Without a split neither orientation is checked; with one, exactly the matching command
        // is.
        return on(split && bool(doc->PaneData->SplitVertical) == (id == cmSplitVertical));
    }
    case cmDimInactivePane: return on(ViewFlags() & voDimInactivePane);
    case cmFollowLinksIntoNextPane: return on(ViewFlags() & voNotesInOtherPane);
    // Tells the caller that this function does not decide the state of the command.
    default: return -1;
    }
}

void InstallDocFormSplit()
{
    EditingServices.SwitchSplitPaneForNote = SwitchSplitPaneForNote;
    ViewWindowHooks.Unsplit = [](TDoc& doc) {
        // The test is essential, since ToggleSplitView would open a split in a window that has
        // none.
        if (ViewOf(doc).Split)
            ToggleSplitView(doc);
    };
}

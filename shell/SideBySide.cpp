#include "shell/SideBySide.h"

#include <algorithm>
#include <exception>

#include "commands/Command.h"
#include "commands/CommandParams.h"
#include "document/Doc.h"
#include "foundation/Options.h"
#include "layout/Pages.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"

namespace {

// Bits of the general option word.

// The dispatcher's pair; none without a dispatcher.
TSideBySideState* PairState()
{
    TDocDispatcher* d = GetDocDispatcher();
    return d ? d->SideBySide.get() : nullptr;
}

TDoc* PairSide(int i)
{
    const TSideBySideState* pair = PairState();
    return pair ? pair->Sides[i].Doc : nullptr;
}

uint32_t& GeneralFlags() { return LiveOptions().General->Flags; }

bool IsPaired(const TDoc* doc) { return doc && (doc == PairSide(0) || doc == PairSide(1)); }

TDocForm* UsableForm(TDoc* doc)
{
    TDocForm* f = doc ? FormOf(doc) : nullptr;
    return f && f->CanUse() ? f : nullptr;
}

void Save(TSavedSide& side, TDoc* doc)
{
    side.Doc = doc;
    if (TDocForm* f = UsableForm(doc)) {
        side.State = f->WindowState();
        // The normal placement: the one a restored window takes again.
        if (side.State != wsNormal)
            f->SetWindowState(wsNormal);
        side.Placement = f->BoundsRect();
    }
    side.Zoom = doc->Zoom;
    side.ZoomMode = doc->View ? ViewOf(*doc).ZoomMode : 0;
    side.ViewKind = doc->ViewKind;
}

void Restore(const TSavedSide& side)
{
    TDoc* doc = side.Doc;
    TDocDispatcher* d = GetDocDispatcher();
    if (!doc || !d || std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) == d->OpenDocs.end())
        return;
    if (TDocForm* f = UsableForm(doc)) {
        f->SetWindowState(wsNormal);
        const RECT& r = side.Placement;
        f->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (side.State != wsNormal)
            f->SetWindowState(side.State);
    }
    if (doc->View) {
        if (doc->ViewKind != side.ViewKind)
            SetViewMode(*doc, side.ViewKind);
        SetZoomMode(*doc, side.ZoomMode);
        SetZoom(*doc, side.Zoom);
    }
}

void ZoomAsSideBySide(TDoc* doc)
{
    const TGeneralOptions& g = *LiveOptions().General;
    TZoomParam zoom;
    zoom.Percent = int16_t(g.SideBySideZoom);
    zoom.Mode = uint8_t(g.SideBySideZoomKind);
    PushCommandTargetDoc(doc);
    ExecuteCommandWithParam(cmSetZoom, &zoom);
    PopCommandTargetDoc();
}

void Activate(TDoc* doc)
{
    ShellSoundHooks().Suspend(true);
    ViewWindowHooks.Activate(*doc);
    ShellSoundHooks().Suspend(false);
}

void Start(TDoc* first, TDoc* second)
{
    if (second->View && first->View && second->ViewKind != first->ViewKind)
        SetViewMode(*second, first->ViewKind);
    TSideBySideState& pair = *CreateDocDispatcher()->SideBySide;
    const bool firstStart = !pair.Saved;
    if (firstStart) {
        Save(pair.Sides[0], first);
        Save(pair.Sides[1], second);
        for (TDoc* doc : {first, second})
            if (doc->View) {
                ViewOf(*doc).SideBySideOffset = 0;
                ScrollTo(*doc, TIntPoint{0, ViewOf(*doc).ScrollOrigin.Y});
            }
        pair.Saved = true;
    }
    pair.Sides[0].Doc = first;
    pair.Sides[1].Doc = second;
    ShellStateFlagsToChange() |= ssSideBySide;

    if (TDocForm* active = UsableForm(GetActiveDoc()); active && active->WindowState() != wsNormal)
        active->SetWindowState(wsNormal);
    TMainForm* main = GetMainForm2();
    RECT area = main ? main->MdiClientRect() : RECT{};
    InflateRect(&area, -4, -4);
    const int32_t w = area.right - area.left, h = area.bottom - area.top;
    const bool stacked = GeneralFlags() & goSideBySideOneAboveOther;
    for (int i = 0; i < 2; ++i) {
        TDocForm* f = UsableForm(pair.Sides[i].Doc);
        if (!f)
            continue;
        if (f->WindowState() != wsNormal)
            f->SetWindowState(wsNormal);
        if (stacked)
            f->SetBounds(area.left, area.top + i * (h / 2), w, h / 2);
        else
            f->SetBounds(area.left + i * (w / 2), area.top, w / 2, h);
    }
    ZoomAsSideBySide(first);
    ZoomAsSideBySide(second);
    if (TDocForm* f = UsableForm(second))
        f->BringToFront();
    Activate(first);
    if (firstStart && (GeneralFlags() & goSideBySideSync) && first->View && second->View)
        ScrollToY(*second, ViewOf(*first).ScrollOrigin.Y);
}

void End()
{
    ShellStateFlagsToChange() &= ~ssSideBySide;
    TDoc* active = GetActiveDoc();
    TSideBySideState* state = PairState();
    const TSideBySideState pair = state ? *state : TSideBySideState();
    if (state)
        *state = TSideBySideState();
    for (const TSavedSide& side : pair.Sides)
        Restore(side);
    if (active && (active == pair.Sides[0].Doc || active == pair.Sides[1].Doc))
        Activate(active);
}

// The document the command names and the partner it is to be shown with.
void ViewWithPartner()
{
    TDoc* target = GetCommandTargetDoc();
    TDocDispatcher* d = GetDocDispatcher();
    if (!target || !d)
        return;
    TDoc* partner = nullptr;
    if (d->OpenDocs.size() == 2)
        partner = d->OpenDocs[0] == target ? d->OpenDocs[1] : d->OpenDocs[0];
    else
        partner = ShellUnitHooks().ChooseOpenDocument(u"View Side by Side With ...", target);
    if (partner && partner != target)
        ArrangeSideBySide(target, partner);
}

void FlipSynchronisedScrolling()
{
    GeneralFlags() ^= goSideBySideSync;
    TDoc* a = PairSide(0);
    TDoc* b = PairSide(1);
    if (a && b && a->View && b->View) {
        const int32_t ya = ViewOf(*a).ScrollOrigin.Y, yb = ViewOf(*b).ScrollOrigin.Y;
        ViewOf(*a).SideBySideOffset = yb - ya;
        ViewOf(*b).SideBySideOffset = ya - yb;
    }
    InvalidateMainUI();
}

void SwapWindows()
{
    TSideBySideState* pair = PairState();
    if (!pair)
        return;
    TSavedSide& a = pair->Sides[0];
    TSavedSide& b = pair->Sides[1];
    TDocForm* fa = UsableForm(a.Doc);
    TDocForm* fb = UsableForm(b.Doc);
    if (fa && fb) {
        const RECT ra = fa->BoundsRect(), rb = fb->BoundsRect();
        fa->SetBounds(rb.left, rb.top, rb.right - rb.left, rb.bottom - rb.top);
        fb->SetBounds(ra.left, ra.top, ra.right - ra.left, ra.bottom - ra.top);
    }
    // The documents change sides; each keeps what it had saved.
    std::swap(a, b);
}

} // namespace

void ArrangeSideBySide(TDoc* first, TDoc* second)
{
    if (first && second)
        Start(first, second);
    else
        End();
    InvalidateMainUI();
}

bool IsSideBySide() { return (ShellStateFlags() & ssSideBySide) != 0; }
TDoc* SideBySideFirst() { return IsSideBySide() ? PairSide(0) : nullptr; }
TDoc* SideBySideSecond() { return IsSideBySide() ? PairSide(1) : nullptr; }

void EndSideBySideWith(TDoc* doc)
{
    if (!IsSideBySide() || !IsPaired(doc))
        return;
    // The close goes on whatever happens here.
    try {
        ArrangeSideBySide(nullptr, nullptr);
    } catch (const std::exception&) {
    }
}

int SideBySideCommandState(int32_t id)
{
    auto on = [](bool b) { return int(b ? csChecked : csUnchecked); };
    switch (id) {
    case cmViewSideBySide: return on(IsSideBySide());
    case cmSynchronizedScrolling: return on(GeneralFlags() & goSideBySideSync);
    case cmTileHorizontally: return on(GeneralFlags() & goSideBySideOneAboveOther);
    case cmTileVertically: return on(!(GeneralFlags() & goSideBySideOneAboveOther));
    default: return -1;
    }
}

bool ExecuteSideBySideCommand(int32_t id)
{
    switch (id) {
    case cmViewSideBySide:
    case cmCloseSideBySide:
        if (IsSideBySide())
            ArrangeSideBySide(nullptr, nullptr);
        else if (id == cmViewSideBySide)
            ViewWithPartner();
        return true;
    case cmSynchronizedScrolling: FlipSynchronisedScrolling(); return true;
    case cmTileHorizontally:
    case cmTileVertically:
        if (id == cmTileHorizontally)
            GeneralFlags() |= goSideBySideOneAboveOther;
        else
            GeneralFlags() &= ~goSideBySideOneAboveOther;
        [[fallthrough]];
    case cmRestoreSideBySide:
        if (IsSideBySide())
            ArrangeSideBySide(PairSide(0), PairSide(1));
        return true;
    case cmSwapWindows:
        if (IsSideBySide())
            SwapWindows();
        return true;
    default: return false;
    }
}

namespace {

// Who ran the window band's commands and the view band's parameter
// commands before: the window band's other commands go there, and the view
// band's commands run there first.
struct TWrappedExecutors {
    TBandExecutor Window = nullptr;
    TParamBandExecutor ViewParam = nullptr;
} g_wrapped;

void ExecuteWindowBandCommand(int32_t id)
{
    if (!ExecuteSideBySideCommand(id) && g_wrapped.Window)
        g_wrapped.Window(id);
}

// The zoom commands run first as they would; a synchronised pair then zooms
// the partner once, with the view flag off so that zoom does not come back.

void ExecuteViewParamCommand(int32_t id, const void* param)
{
    TDoc* target = GetCommandTargetDoc();
    const int32_t before = target ? target->Zoom : 0;
    if (g_wrapped.ViewParam)
        g_wrapped.ViewParam(id, param);
    if ((id != cmSetZoom && id != cmSetZoomStep) || !param || !IsSideBySide() || !IsPaired(target) || !target->View)
        return;
    if (id == cmSetZoomStep && target->Zoom == before)
        return;
    const bool synchronised = GeneralFlags() & goSideBySideSync;
    TZoomParam zoom;
    if (id == cmSetZoom)
        zoom = *static_cast<const TZoomParam*>(param);
    else
        zoom.Percent = int16_t(target->Zoom);
    if (synchronised) {
        TDoc* partner = target == PairSide(0) ? PairSide(1) : PairSide(0);
        ShellStateFlagsToChange() &= ~ssSideBySide;
        PushCommandTargetDoc(partner);
        try {
            ExecuteCommandWithParam(cmSetZoom, &zoom);
        } catch (...) {
            PopCommandTargetDoc();
            ShellStateFlagsToChange() |= ssSideBySide;
            throw;
        }
        PopCommandTargetDoc();
        ShellStateFlagsToChange() |= ssSideBySide;
    }
    // The next side-by-side view starts with this zoom.
    if (id == cmSetZoom && (target == PairSide(0) || synchronised)) {
        TGeneralOptions& g = *LiveOptions().General;
        g.SideBySideZoom = target->Zoom;
        g.SideBySideZoomKind = ViewOf(*target).ZoomMode;
    }
}

} // namespace

void InstallSideBySide()
{
    if (TParamBandExecutor before = GetParamBandExecutor(206000); before != ExecuteViewParamCommand)
        g_wrapped.ViewParam = before;
    RegisterParamBandExecutor(206000, ExecuteViewParamCommand);
    ViewWindowHooks.SideBySidePartner = [](TDoc& doc, bool& leads) -> TDoc* {
        if (!IsSideBySide() || !(GeneralFlags() & goSideBySideSync) || !IsPaired(&doc))
            return nullptr;
        leads = GetActiveDoc() == &doc;
        return &doc == PairSide(0) ? PairSide(1) : PairSide(0);
    };
    if (TBandExecutor before = GetBandExecutor(TCommandBand::Window); before != ExecuteWindowBandCommand)
        g_wrapped.Window = before;
    RegisterBandExecutor(TCommandBand::Window, ExecuteWindowBandCommand);
}

// The band of docked command bars: layout, scrolling, pop-ups, keyboard clicks.
#include "commands/ToolbarBand.h"

#include "foundation/Colors.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/ToolbarHints.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "document/DocEvents.h"
#include "foundation/EntryPoints.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Timer.h"
#include "platform/WinGdi.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/WindowFocus.h"
#include "resources/CommandIds.h"

namespace {

constexpr UINT_PTR BandTimer = 1;

bool PointIn(const TControl* c, POINT screen)
{
    if (!c || !c->Visible())
        return false;
    const POINT p = c->ScreenToClient(screen);
    return p.x >= 0 && p.y >= 0 && p.x < c->Width() && p.y < c->Height();
}

void NoteStyleListChange(TDoc& doc, uint32_t what)
{
    if (TCommandBarBand* band = GetCommandBarBand(); band && (what & fcStyles) && &doc == GetCommandTargetDoc())
        band->StyleListChanged = true;
}

} // namespace

TCommandBarBand* GetCommandBarBand()
{
    const TToolbarManager* m = GetToolbarManager();
    return m ? m->Band : nullptr;
}

bool StyleListJustChanged()
{
    const TCommandBarBand* band = GetCommandBarBand();
    return band && band->StyleListChanged;
}

TCommandBarBand* CreateCommandBarBand(TWinControl* mainForm)
{
    CreateToolbarManager();
    TCommandBarBand*& band = GetToolbarManager()->Band;
    if (!band) {
        band = new TCommandBarBand(mainForm);
        band->SetParent(mainForm);
        DocEvents.FormatsChanged.Subscribe(NoteStyleListChange);
    }
    return band;
}

void FreeCommandBarBand()
{
    delete GetCommandBarBand();
}

TCommandBarBand::TCommandBarBand(TComponent* AOwner) : TCustomControl(AOwner)
{
    const TToolbarMetrics& m = ToolbarMetrics();
    for (int i = 0; i < 2; ++i) {
        auto* b = new TCommandBarButton(this);
        b->Command = i == 0 ? cmBandScrollBack : cmBandScrollForward;
        b->HotFrame = false;
        b->ImageWidth = b->ImageHeight = 0;
        const int cell = GetCommandImageIndex(b->Command);
        b->ImageIndex = cell > 0 ? cell : 0;
        b->SetBounds(0, 0, m.ScrollButtonSize, m.ScrollButtonSize);
        b->SetVisible(false);
        b->SetParent(this);
        ScrollButtons[i] = b;
    }
}

TCommandBarBand::~TCommandBarBand()
{
    if (HandleAllocated() && FTimerRunning)
        KillTimer(Handle(), BandTimer);
    if (TToolbarManager* m = GetToolbarManager(); m && m->Band == this) {
        m->Band = nullptr;
        DocEvents.FormatsChanged.Unsubscribe(NoteStyleListChange);
    }
    HideAllExtHints();
}

uint32_t TCommandBarBand::Now() const { return Clock ? Clock() : GetTicks(); }

void TCommandBarBand::CreateBars()
{
    for (int b = 0; b < 32; ++b) {
        if (Bars[size_t(b)])
            continue;
        auto* bar = new TCommandBar(this);
        bar->BarIndex = b;
        bar->HasOverflow = b != barHelp;
        bar->IsContextBar = b >= barFirstContext && b <= barLastContext;
        bar->Customizable = true;
        bar->BorderSides = bdLeft | bdRight | bdBottom;
        bar->SetVisible(false);
        bar->SetParent(this);
        Bars[size_t(b)] = bar;
    }
}

int32_t TCommandBarBand::BarLength(int bar) const
{
    TCommandBar* b = Bars[size_t(bar)];
    if (!b)
        return 0;
    if (Vertical)
        return b->Height();
    TToolbarManager* manager = GetToolbarManager();
    return manager ? manager->GetActiveSettings().GetBarWidth(bar) : b->Width();
}

void TCommandBarBand::Layout(bool hideOverflows)
{
    HideAllExtHints();
    const TToolbarMetrics& m = ToolbarMetrics();
    const int32_t t = m.ThinLine;
    auto visible = [this](int b) { return b >= 0 && b < 32 && (VisibleBars >> b & 1) && Bars[size_t(b)]; };
    int32_t total = t, first = -1, count = 0;
    for (int b = 0; b < 32; ++b)
        if (visible(b)) {
            total += BarLength(b) - t;
            if (first < 0)
                first = b;
            ++count;
        }
    const bool wasScrolling = Scrolling;
    const int32_t bandLength = Vertical ? Height() : Width();
    Scrolling = count > 1 && total > bandLength;
    int32_t offset = 0, available = bandLength;
    if (first >= 0)
        FirstShownBar = std::max(FirstShownBar, first);
    if (Scrolling) {
        offset = m.ScrollButtonSize + (Vertical ? t : 0);
        available = bandLength - 2 * offset;
        auto clamped = [&](int b) { return std::min(BarLength(b), available); };
        while (FirstShownBar > first && !visible(FirstShownBar))
            --FirstShownBar;
        if (visible(BarToReveal)) {
            auto fitsFrom = [&](int s) {
                int32_t used = t;
                for (int b = s; b <= BarToReveal; ++b)
                    if (visible(b))
                        used += clamped(b) - t;
                return used <= available;
            };
            int chosen = -1;
            for (int s = FirstShownBar; s <= BarToReveal && chosen < 0; ++s)
                if (visible(s) && fitsFrom(s))
                    chosen = s;
            for (int s = std::min(FirstShownBar - 1, BarToReveal); s >= first && chosen < 0; --s)
                if (visible(s) && fitsFrom(s))
                    chosen = s;
            if (chosen >= 0)
                FirstShownBar = chosen;
        }
        int32_t used = t;
        for (int b = FirstShownBar; b < 32; ++b)
            if (visible(b))
                used += clamped(b) - t;
        while (FirstShownBar > 0 && used < available) {
            int prev = FirstShownBar - 1;
            while (prev >= 0 && !visible(prev))
                --prev;
            if (prev < 0 || used + clamped(prev) - t > available)
                break;
            FirstShownBar = prev;
            used += clamped(prev) - t;
        }
        const int32_t s = m.ScrollButtonSize;
        TCommandBarButton* back = ScrollButtons[0];
        TCommandBarButton* forward = ScrollButtons[1];
        back->Command = Vertical ? cmBandScrollUp : cmBandScrollBack;
        forward->Command = Vertical ? cmBandScrollDown : cmBandScrollForward;
        for (TCommandBarButton* b : ScrollButtons) {
            const int cell = GetCommandImageIndex(b->Command);
            b->ImageIndex = cell > 0 ? cell : 0;
        }
        if (Vertical) {
            back->SetBounds((Width() - s) / 2, t, s, s);
            forward->SetBounds((Width() - s) / 2, Height() - t - s, s, s);
        } else {
            back->SetBounds(0, (Height() - s) / 2, s, s);
            forward->SetBounds(Width() - s, (Height() - s) / 2, s, s);
        }
        back->SetEnabled(FirstShownBar > first);
        forward->SetEnabled(used > available);
        back->SetVisible(true);
        forward->SetVisible(true);
    } else {
        FirstShownBar = 0;
        ScrollButtons[0]->SetVisible(false);
        ScrollButtons[1]->SetVisible(false);
    }
    const bool helpVisible = visible(barHelp);
    int32_t pos = offset;
    bool stop = false;
    TCommandBar* last = nullptr;
    for (int b = 0; b < 32; ++b) {
        TCommandBar* bar = Bars[size_t(b)];
        if (!bar)
            continue;
        bar->IsLastInBand = false;
        bar->Vertical = Vertical;
        bar->AnchoredRight = Vertical ? DockedRight : (b == barDocument && !Scrolling && helpVisible);
        if (!visible(b) || b < FirstShownBar || stop) {
            if (bar->Visible()) {
                bar->HideOverflow();
                bar->SetVisible(false);
            }
            continue;
        }
        const int32_t length = std::min(BarLength(b), available);
        if (pos + length > offset + available) {
            bar->HideOverflow();
            bar->SetVisible(false);
            stop = true;
            continue;
        }
        int32_t width = length;
        if (b == barHelp && !Vertical) {
            // The Help bar takes the free space and keeps its buttons flush right.
            const int32_t free = Scrolling ? 0 : std::max(0, available - total);
            width = length + free;
            for (TCommandBarButton* button : bar->Buttons())
                button->SetLeft(button->DesignLeft + free);
        }
        if (Vertical)
            bar->SetBounds(0, pos, Width(), bar->Height());
        else
            bar->SetBounds(pos, 0, width, bar->Height());
        bar->SetVisible(true);
        pos += width - t;
        last = bar;
        if (bar->OverflowShown) {
            bar->HideOverflow();
            if (!hideOverflows)
                bar->ShowOverflow();
        }
    }
    if (last)
        last->IsLastInBand = true;
    (void)wasScrolling;
    Invalidate();
    BarToReveal = -1;
}

void TCommandBarBand::Scroll(int step)
{
    auto visible = [this](int b) { return (VisibleBars >> b & 1) && Bars[size_t(b)]; };
    if (step < 0)
        FirstShownBar = std::max(0, FirstShownBar - 1);
    else {
        int next = FirstShownBar + 1;
        while (next < 32 && !visible(next))
            ++next;
        if (next < 32)
            FirstShownBar = next;
    }
    Layout(true);
}

void TCommandBarBand::UpdateAllBars()
{
    for (int b = 0; b < 32; ++b)
        if (TCommandBar* bar = Bars[size_t(b)]; bar && (VisibleBars >> b & 1) && bar->Visible())
            bar->UpdateButtonStates();
    StyleListChanged = false;
}

void TCommandBarBand::HideAllOverflows()
{
    for (TCommandBar* bar : Bars)
        if (bar && bar->OverflowShown)
            bar->HideOverflow();
    if (TToolbarManager* manager = GetToolbarManager())
        manager->OpenMenuButton = nullptr;
}

void TCommandBarBand::HideOverflowsBut(TCommandBar* keep)
{
    for (TCommandBar* bar : Bars)
        if (bar && bar != keep && bar->OverflowShown)
            bar->HideOverflow();
}

void TCommandBarBand::HideAllExtHints()
{
    for (TCommandBar* bar : Bars)
        if (bar)
            bar->HideExtHint();
}

bool TCommandBarBand::ToolbarsIdle() const
{
    if (ToolbarMenuActive())
        return false;
    for (TCommandBar* bar : Bars)
        if (bar && bar->OverflowShown)
            return false;
    return !HasFocusInside(this);
}

bool ShouldHideToolbar(const TAutoHideState& s)
{
    if (s.Customizing || s.KeptForCommand)
        return false;
    if (s.StartingUp || s.Inactive || s.MouseOperation)
        return true;
    if (s.InActivationStrip)
        return false;
    if (!s.BandVisible)
        return true;
    return !(s.OverBand || s.DropDownOpen);
}

bool& KeepAutoHiddenBandShown()
{
    static bool keep = false;
    return keep;
}

bool TCommandBarBand::ClickToolbarCommand(int32_t command)
{
    if (!IsCommandEnabled(command))
        return false;
    if (!Visible() && IsToolbarAutoHide()) {
        KeepAutoHiddenBandShown() = true;
        ToolbarServices().ShowAutoHiddenBand();
    }
    for (int b = 0; b < 32; ++b) {
        TCommandBar* bar = Bars[size_t(b)];
        if (!bar || !(VisibleBars >> b & 1))
            continue;
        TControl* control = bar->FindCommandControl(command);
        TCommandBar* inner = bar->OverflowBar();
        bool inOverflow = false;
        if (!control && inner) {
            control = inner->FindCommandControl(command);
            inOverflow = control != nullptr;
        }
        if (!control)
            continue;
        if (!bar->Visible()) {
            BarToReveal = b;
            Layout(true);
        }
        if (inOverflow)
            bar->ShowOverflow();
        if (auto* combo = dynamic_cast<TCommandBarComboBox*>(control)) {
            // Qt's open list would take the keys typed next: the edit keeps
            // the focus with its text selected, ready to be typed over.
            combo->SetFocus();
            combo->SelectAllText();
        } else if (auto* button = dynamic_cast<TCommandBarButton*>(control)) {
            static_cast<TCommandBar*>(button->Parent())->ClickButton(button, IsWholeButtonDropDown(command));
        }
        return true;
    }
    return false;
}

void TCommandBarBand::ShowContextMenu(const TControl* from, POINT client)
{
    if (!PopupMenu)
        return;
    HideAllOverflows();
    HideAllExtHints();
    const POINT s = from->ClientToScreen(client);
    struct TOpen {
        bool& Flag;
        ~TOpen() { Flag = false; }
    } open{ContextMenuOpen = true};
    PopupMenu->Popup(s.x, s.y);
}

void TCommandBarBand::WakeTimer()
{
    if (FTimerRunning || !HandleAllocated())
        return;
    FTimerRunning = SetTimer(Handle(), BandTimer, 50, nullptr) != 0;
}

void TCommandBarBand::Tick()
{
    const uint32_t now = Now();
    bool busy = false;
    POINT cursor{};
    GetCursorPos(&cursor);
    for (TCommandBar* bar : Bars) {
        if (!bar)
            continue;
        bar->UpdateOverflow(now);
        ExtHintTick(bar, now);
        if (bar->OverflowShown || bar->OverflowShowTime || bar->HoverStart)
            busy = true;
        if (bar->Visible() && !PointIn(bar, cursor))
            bar->MouseLeft();
    }
    if (!busy && !PointIn(this, cursor) && FTimerRunning && HandleAllocated()) {
        KillTimer(Handle(), BandTimer);
        FTimerRunning = false;
    }
}

void TCommandBarBand::PaintWindow(HDC dc)
{
    const TToolbarColors& colors = ToolbarColors();
    const int t = ToolbarMetrics().ThinLine;
    RECT r{0, 0, ClientWidth(), ClientHeight()};
    FillRectColor(dc, r, colors.BarColor);
    RECT edge{0, 0, 0, 0};
    if (Vertical)
        edge = DockedRight ? RECT{0, 0, t, r.bottom} : RECT{r.right - t, 0, r.right, r.bottom};
    else if (IsToolbarAutoHide())
        edge = RECT{0, r.bottom - t, r.right, r.bottom};
    if (edge.right > edge.left) {
        FillRectColor(dc, edge, colors.BorderColor);
    }
    if (PersonalizeHighlight & phToolbars)
        DrawHighlightFrame(dc, r);
}

void TCommandBarBand::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_TIMER:
        if (m.WParam == BandTimer) {
            Tick();
            return;
        }
        break;
    case WM_MOUSEMOVE:
        WakeTimer();
        break;
    case WM_RBUTTONUP:
        ShowContextMenu(this, POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
        return;
    case WM_LBUTTONUP: {
        const POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        for (int i = 0; i < 2; ++i) {
            TCommandBarButton* b = ScrollButtons[i];
            if (b->Visible() && b->Enabled() && p.x >= b->Left() && p.x < b->Left() + b->Width() && p.y >= b->Top() &&
                p.y < b->Top() + b->Height()) {
                Scroll(i == 0 ? -1 : 1);
                return;
            }
        }
        break;
    }
    default: break;
    }
    TCustomControl::WndProc(m);
}

void TCommandBarBand::CreateWnd()
{
    TCustomControl::CreateWnd();
    if (HandleAllocated())
        SetWindowTakesClickFocus(Handle(), false);
}

void TCommandBarBand::Resize()
{
    TCustomControl::Resize();
    Layout(false);
}

/*
 * Switches the main window into and out of full-screen mode. ToggleFullScreen flips the On flag,
 * then runs Enter, which records the placement of the main window and the document windows before
 * changing them, or Leave, which puts them back and clears the record. The record lives in the
 * main form's FullScreen state, so without a main window the mode counts as off. A stored
 * placement handed in through SetPlacementBeforeFullScreen replaces the recorded one when Leave
 * runs.
 */
#include "shell/FullScreen.h"

#include <utility>
#include <vector>

#include "commands/Command.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "layout/ViewState.h"
#include "platform/Window.h"
#include "resources/CommandIds.h"
#include "shell/DocBar.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"

namespace {

// Bits of the full-screen option: the element stays in full-screen mode.
constexpr int32_t fsMainMenu = 0x01, fsControlBoard = 0x10, fsTaskbar = 0x80;

constexpr int32_t sndToggleFullScreen = 3020;

// The main window's state, or none without the window.
TFullScreenState* FullScreenStateOfMain()
{
    TMainForm* main = GetMainForm2();
    return main ? main->FullScreen.get() : nullptr;
}

std::vector<TDocForm*> OpenDocForms()
{
    // Forms without a window handle are left out, since Enter reads the placement through the
    // handle.
    std::vector<TDocForm*> forms;
    if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : d->OpenDocs)
            if (TDocForm* f = FormOf(doc); f && f->HandleAllocated())
                forms.push_back(f);
    return forms;
}

void Enter(TMainForm& main, int32_t keep)
{
    TFullScreenState::TSaved& saved = main.FullScreen->Saved;
    saved = {};
    for (TDocForm* f : OpenDocForms()) {
        WINDOWPLACEMENT wp;
        GetWindowPlacement(f->Handle(), &wp);
        saved.DocWindows.emplace_back(f->Handle(), wp);
    }
    GetWindowPlacement(main.Handle(), &saved.Main);
    // right and bottom hold the client width and height, not edges: a window at 100, 50 with an
    // 800 by 600 client area gives 100, 50, 800, 600. Read before the menu and the frame change
    // below.
    saved.MainBounds = TScreenRect{main.Left(), main.Top(), main.ClientWidth(), main.ClientHeight()};
    saved.MainMaximized = main.WindowState() == wsMaximized;
    // A bit set in keep leaves its element visible: 0x81 keeps the menu and the taskbar.
    ShowMenuBar(main.Handle(), keep & fsMainMenu);
    SetWindowFullScreen(main.Handle(), true, keep & fsTaskbar);
    if (TDoc* doc = GetActiveDoc())
        if (TDocForm* f = FormOf(doc))
            f->SetWindowState(wsMaximized);
    if (GetCommandManager()->MouseToolMode == mtPickNewFormat && !(keep & fsControlBoard))
        ExecuteCommand(cmMouseToolOff);
}

void Leave(TMainForm& main)
{
    TFullScreenState::TSaved& saved = main.FullScreen->Saved;
    SetWindowFullScreen(main.Handle(), false, false);
    ShowMenuBar(main.Handle(), true);
    // A placement from the settings has no WINDOWPLACEMENT, so it is applied as a window state
    // plus bounds; bounds without a positive width and height are ignored.
    if (!saved.MainFromSettings)
        SetWindowPlacement(main.Handle(), &saved.Main);
    else if (saved.MainMaximized)
        main.SetWindowState(wsMaximized);
    else {
        main.SetWindowState(wsNormal);
        const TScreenRect& r = saved.MainBounds;
        if (r.right > 0 && r.bottom > 0)
            main.SetBounds(r.left, r.top, r.right, r.bottom);
    }
    // A document window may have been closed during full screen, so its handle is checked first.
    for (auto& [hwnd, wp] : saved.DocWindows)
        if (IsWindow(hwnd))
            SetWindowPlacement(hwnd, &wp);
    saved = {};
    if (TDoc* target = GetCommandTargetDoc())
        ActivateDocument(*target);
}

} // namespace

bool IsFullScreen()
{
    const TFullScreenState* state = FullScreenStateOfMain();
    return state && state->On;
}

bool PlacementBeforeFullScreen(TScreenRect& bounds, bool& maximized)
{
    const TFullScreenState* state = FullScreenStateOfMain();
    if (!state || !state->On)
        return false;
    bounds = state->Saved.MainBounds;
    maximized = state->Saved.MainMaximized;
    return true;
}

void SetPlacementBeforeFullScreen(const TScreenRect& bounds, bool maximized)
{
    TFullScreenState* state = FullScreenStateOfMain();
    if (!state)
        return;
    state->Saved.MainBounds = bounds;
    state->Saved.MainMaximized = maximized;
    state->Saved.MainFromSettings = true;
}

void ToggleFullScreen()
{
    TMainForm* main = GetMainForm2();
    if (!main)
        return;
    PlayEventSound(sndToggleFullScreen);
    bool& on = main->FullScreen->On;
    on = !on;
    if (on)
        Enter(*main, LiveOptions().View->FSGUI);
    else
        Leave(*main);
    // After the flag: rulers and scroll bars follow what full screen keeps.
    RelayoutAllDocForms();
    if (TDocBar* bar = GetDocBar())
        bar->Invalidate();
    UpdateMainUINow();
}

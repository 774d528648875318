#include "shell/Main.h"
#include "shell/ClipLibPanel.h"
#include "shell/ControlBoard.h"
#include "shell/FindPanel.h"
#include "shell/FullScreen.h"
#include "shell/FullListPreview.h"
#include "shell/HighlightLayers.h"
#include "shell/Projects.h"
#include "shell/SafeCopies.h"

#include <algorithm>

#include "commands/ToolbarBand.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocFlags.h"
#include "document/Pictures.h"
#include "document/Undo.h"
#include "editing/Fields.h"
#include "foundation/EntryPoints.h"
#include "foundation/Folders.h"
#include "foundation/Instance.h"
#include "foundation/Lists.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "layout/Paginate.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/CaptureWatch.h"
#include "platform/Desktop.h"
#include "platform/HotKey.h"
#include "platform/Sizing.h"
#include "platform/Input.h"
#include "platform/vcl/Controls.h"
#include "platform/Mdi.h"
#include "platform/SysMetrics.h"
#include "platform/Timer.h"
#include "platform/vcl/Themes.h"
#include "platform/Unicode.h"
#include "platform/WindowFocus.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "proofing/Languages.h"
#include "proofing/SpellBackground.h"
#include "shell/DocForm.h"
#include "document/Selection.h"
#include "services/app/DocPrint.h"
#include "shell/SideBySide.h"
#include "shell/DocFormMouse.h"
#include "platform/EscapeWatch.h"
#include "shell/DocFormUpdate.h"
#include "shell/MainMessages.h"
#include "shell/MainUI.h"
#include "shell/ProgramServices.h"
#include "shell/ShellHooks.h"
#include "shell/StatusBar.h"
#include "services/app/Notif.h"
#include "services/app/UpdateCheck.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/FindWindow.h"
#include "dialogs/SymbolsWindow.h"
#include "proofing/OverusedWords.h"

using zrv::platform::Utf8ToUtf16;

namespace {

TMainForm* g_main = nullptr;

bool TimersMayRun()
{
    // A long find-and-replace or word count pumps messages; background work
    // must not change the documents under it.
    return !(Application && Application->Terminated()) && !EmergencySaveRunning() && !StartupRunning() &&
           !zrv::platform::EscapeWatchRunning();
}

}

TMainForm* GetMainForm2() { return g_main; }
bool StartupRunning() { return ProgramState().StartupFlag; }
bool EmergencySaveRunning() { return g_main && g_main->HandlingException; }
bool ProgramClosing() { return (Application && Application->Terminated()) || (g_main && g_main->Closing()); }
// Without the window there is no UI to update.
void InvalidateMainUI()
{
    if (g_main)
        g_main->UIUpdatePending = true;
}
bool MainUIUpdatePending() { return g_main && g_main->UIUpdatePending; }

void UpdateMainUINow()
{
    TMainForm* main = g_main;
    if (!main || main->UIUpdateRunning)
        return;
    main->UIUpdateRunning = true;
    main->UIUpdatePending = false;
    ShellUnitHooks().UpdateMainUI();
    // The hook may have closed the window.
    if (g_main == main)
        main->UIUpdateRunning = false;
}

void UpdateMainUIIfPending()
{
    if (MainUIUpdatePending())
        UpdateMainUINow();
}

void ShowWaitCursor()
{
    Screen->SetCursor(crHourGlass);
    if (g_main)
        g_main->WaitCursor = true;
}

namespace {

// The document window under the pointer sets its own cursor again, as if
// the mouse had moved, unless the mouse is busy in the active document.
void EndWaitCursorWithMouseMove()
{
    if (TDocForm* active = GetActiveDocForm(); active && (active->MouseFlags & MouseOperationFlags))
        return;
    POINT at;
    if (!GetCursorPos(&at))
        return;
    const HWND under = WindowFromPoint(at);
    if (under && dynamic_cast<TDocForm*>(FindControl(under))) {
        ScreenToClient(under, &at);
        WPARAM keys = 0;
        if (GetKeyState(VK_SHIFT) < 0)
            keys |= MK_SHIFT;
        if (GetKeyState(VK_CONTROL) < 0)
            keys |= MK_CONTROL;
        if (GetKeyState(VK_LBUTTON) < 0)
            keys |= MK_LBUTTON;
        if (GetKeyState(VK_RBUTTON) < 0)
            keys |= MK_RBUTTON;
        if (GetKeyState(VK_MBUTTON) < 0)
            keys |= MK_MBUTTON;
        SendMessageW(under, WM_MOUSEMOVE, keys, MAKELPARAM(at.x, at.y));
    }
}

} // namespace

void NoteUserActivity() { SetUserActivityTick(GetTicks()); }
bool IsUserIdleFor(uint32_t ms) { return MillisecondsSinceUserActivity() >= ms; }
uint32_t MillisecondsSinceUserActivity() { return uint32_t(GetTicks() - (g_main ? g_main->LastActivityTick : 0)); }

void SetUserActivityTick(uint32_t tick)
{
    if (g_main)
        g_main->LastActivityTick = tick;
}

namespace {

void PaginateInBackground(TDoc& doc, TDocView& v)
{
    const uint32_t start = GetTicks();
    while (!v.PaginatedToEnd && uint32_t(GetTicks() - start) < 50) {
        const int32_t count = PageCount(doc);
        if (count >= 1000) {
            v.BackgroundLimitReached = 1;
            InvalidateMainUI();
            break;
        }
        // A draft view of a document with anchored shapes keeps the pages it has.
        const int32_t to = IsDraftView(doc) && HasAnchoredShapes(doc) ? count : count + 5;
        Paginate(doc, count, to);
        if (PageCount(doc) == count && !v.PaginatedToEnd)
            break; // nothing more came; try again on the next tick
    }
    // The scroll bars follow the pages that came.
    if (TDocForm* f = FormOf(&doc))
        f->UpdateScrollBars();
}

} // namespace

void BackgroundLayoutStep(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    TDocForm* form = FormOf(&doc);
    // Pages must not move under a drag or a selection the mouse makes.
    if (v.WindowLayoutLocked || (form && (form->MouseFlags & MouseOperationFlags)))
        return;
    if (!v.PaginatedToEnd && !v.BackgroundLimitReached && IsUserIdleFor(300))
        PaginateInBackground(doc, v);
    // After a long pause the page-dependent fields catch up with the pages.
    if (IsUserIdleFor(5000))
        RefreshPageDependentFields(doc, false);
}

// ---- the window ----------------------------------------------------------------------

TMainForm::TMainForm(TComponent* AOwner)
    : TCommandForm(AOwner), FullScreen(std::make_unique<TFullScreenState>()), Menus(std::make_unique<TMainMenus>()),
      Boards(std::make_unique<TControlBoardSet>())
{
    g_main = this;
    FormStyle = fsMDIForm;
    BorderStyle = bsSizeable;
    SetColor(clGray);
    SetBounds(0, 0, 592, 434);
    OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
    LastSafeCopyTick = GetTicks();
    CreateMainBars(*this);
    if (Application) {
        Application->OnIdle = [this](bool& done) { Idle(done); };
        Application->OnException = [this](std::exception_ptr e) { HandleException(e); };
    }
    zrv::platform::WatchMouseCapture(MainCaptureChanged);
    // A new desktop theme: the frame repaints and the bars take their pictures again.
    if (TThemeServices* themes = ThemeServices())
        themes->OnThemeChange = [this](TObject*) {
            Invalidate();
            if (TCommandBarBand* band = GetCommandBarBand())
                band->BarsBuilt = false;
            InvalidateMainUI();
        };
}

TMainForm::~TMainForm()
{
    SetMenu(nullptr);
    FreeMainMenus();
    if (TThemeServices* themes = ThemeServices())
        themes->OnThemeChange = nullptr;
    if (Application) {
        Application->OnIdle = nullptr;
        Application->OnException = nullptr;
    }
    zrv::platform::WatchMouseCapture(nullptr);
    if (g_main == this)
        g_main = nullptr;
}

void TMainForm::CreateWnd()
{
    TCommandForm::CreateWnd();
    if (!HandleAllocated())
        return;
    HWND h = Handle();
    for (auto [id, ms] : {std::pair<uintptr_t, UINT>{tmBackgroundLayout, 100}, {tmFontCacheTrim, 10000},
                          {tmProofing, 10}, {tmSpellAnimation, 300}, {tmPanning, 1}, {tmHoverClient, 150},
                          {tmSafety, 100}})
        SetTimer(h, id, ms, nullptr);
    AlignMdiClient();
    NoteMonitor();
    DragAcceptFiles(h, (LiveOptions().Edit->Flags & eoDragAndDrop) ? TRUE : FALSE);
    // A click on the frame or on a bar that takes no focus (the status bar,
    // the menu bar) leaves the keyboard with the document.
    SetWindowTakesClickFocus(h, false);
    WatchSessionEnd(h);
    // A portable copy ends when the drive it runs from goes.
    if (IsPortable())
        WatchDeviceRemoval(h, ProgramState().ProgramPath);
}

void TMainForm::DestroyWnd()
{
    StopClipboardWatch();
    if (HandleAllocated()) {
        WatchSessionEnd(nullptr);
        WatchDeviceRemoval(nullptr, std::u16string());
    }
    if (HandleAllocated())
        for (uintptr_t id : {tmBackgroundLayout, tmFontCacheTrim, tmProofing, tmSpellAnimation, tmPanning,
                             tmHoverClient, tmDocBarDropHover, tmSafety})
            KillTimer(Handle(), id);
    TCommandForm::DestroyWnd();
}

RECT TMainForm::MdiClientRect() const
{
    RECT r{0, 0, 0, 0};
    if (FClientHandle)
        GetClientRect(FClientHandle, &r);
    return r;
}

void TMainForm::PlaceNewDocWindow(TDocForm* form)
{
    const RECT area = MdiClientRect();
    const int32_t w = area.right - area.left, h = area.bottom - area.top;
    const std::vector<HWND> children = FClientHandle ? MdiChildren(FClientHandle) : std::vector<HWND>();
    if (children.empty()) {
        FCascade = POINT{0, 0};
    } else {
        const int32_t step = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSIZE);
        FCascade.x += step;
        FCascade.y += step;
    }
    if (2 * DocFormMetrics.MinWindowSize + FCascade.x >= w || 2 * DocFormMetrics.MinWindowSize + FCascade.y >= h)
        FCascade = POINT{0, 0};
    const int32_t left = FCascade.x + 6, top = FCascade.y + 6;
    form->SetBounds(left, top, std::max<int32_t>(DocFormMetrics.MinWindowSize, w - 12 - FCascade.x),
                    std::max<int32_t>(DocFormMetrics.MinWindowSize, h - 12 - FCascade.y));
}

void TMainForm::ApplyStoredPlacement()
{
    const TOptionsHolder* o = GetOptionsHolder();
    const TScreenRect& r = o->MainWndRect;
    // Full screen already covers the monitor: the placement waits for its end.
    if (IsFullScreen()) {
        TScreenRect before;
        bool maximized = false;
        PlacementBeforeFullScreen(before, maximized);
        SetPlacementBeforeFullScreen(r.right > 0 && r.bottom > 0 ? r : before, o->MainWndState == 2);
        return;
    }
    if (r.right > 0 && r.bottom > 0)
        SetBounds(r.left, r.top, r.right, r.bottom);
    if (o->MainWndState == 2)
        SetWindowState(wsMaximized);
}

void TMainForm::StorePlacement()
{
    if (!HandleAllocated())
        return;
    TOptionsHolder* o = GetOptionsHolder();
    TScreenRect before;
    bool maximized = false;
    if (PlacementBeforeFullScreen(before, maximized)) {
        o->MainWndState = maximized ? 2 : 0;
        if (!maximized && before.right > 0 && before.bottom > 0)
            o->MainWndRect = before;
        return;
    }
    const TWindowState s = WindowState();
    o->MainWndState = s == wsMaximized ? 2 : 0;
    if (s == wsNormal) {
        RECT r;
        GetWindowRect(Handle(), &r);
        o->MainWndRect = TScreenRect{Left(), Top(), ClientWidth(), ClientHeight()};
    }
}

void TMainForm::FormCloseQuery(TObject*, bool& canClose)
{
    canClose = true;
    if (ProgramState().DriveRemoval || !ProgramState().PendingExitProgram.empty())
        return;
    // Every document window decides for its document before any closes.
    if (TDocDispatcher* d = GetDocDispatcher()) {
        std::vector<TDoc*> docs = d->OpenDocs;
        for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
            TDocForm* f = FormOf(*it);
            if (!f)
                continue;
            bool can = true;
            f->FormCloseQuery(f, can);
            if (!can) {
                canClose = false;
                return;
            }
        }
        // A project that cannot be written keeps the program open.
        if (!WriteCurrentProject()) {
            canClose = false;
            return;
        }
        NoteDocsToReload();
        // Answered: the documents go now, without asking again.
        const bool closing = FClosing;
        FClosing = true;
        while (!d->OpenDocs.empty())
            d->CloseDocument(d->OpenDocs.back(), true);
        FClosing = closing;
    }
    // What the program put on the clipboard for itself goes with it.
    if (TClipboardManager* clipboard = GetClipboardManager())
        clipboard->ExitCleanup();
    StorePlacement();
}

void TMainForm::CloseForPendingLaunch()
{
    if (FClosing)
        return;
    FClosing = true;
    Close();
    FClosing = false;
    // Refused: a later close must not start it without asking.
    if (!(Application && Application->Terminated()) && HandleAllocated() && Visible()) {
        TProgramState& state = ProgramState();
        state.PendingExitProgram.clear();
        state.PendingExitParameters.clear();
        state.PendingExitArguments.clear();
    }
}

void TMainForm::PlaceFormAtBottom(TCustomForm* form, int lines)
{
    if (!form)
        return;
    RECT r;
    GetWindowRect(Handle(), &r);
    const int32_t bar = BaseFormHooks().StatusBarHeight();
    form->SetBounds((r.left + r.right - form->Width()) / 2, r.bottom - lines * bar - form->Height(), form->Width(),
                    form->Height());
}

void TMainForm::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_STARTUPDONE:
        ProgramState().StartupFlag = false;
        ProgramHooks().AfterStartup();
        return;
    case WM_OFFERPERSONALIZATION:
        OfferQuickPersonalization();
        return;
    case WM_TIMER:
        if (TimersMayRun())
            Timer(uintptr_t(m.WParam));
        return;
    case WM_DROPFILES: {
        const HDROP drop = reinterpret_cast<HDROP>(m.WParam);
        const std::vector<std::u16string> files = DragQueryFiles(drop);
        DragFinish(drop);
        m.Result = 0;
        if (TDocDispatcher* d = GetDocDispatcher())
            d->DropFiles(files, 0);
        return;
    }
    case WM_QUERYENDSESSION: {
        // The close query asks about every document and, when all may
        // go, closes them.
        bool can = true;
        FormCloseQuery(this, can);
        m.Result = can ? 1 : 0;
        return;
    }
    case WM_ENDSESSION:
        if (m.WParam)
            EndSessionNow();
        m.Result = 0;
        return;
    case WM_DEVICECHANGE:
        m.Result = DeviceChange(m.WParam, reinterpret_cast<const DEV_BROADCAST_HDR*>(m.LParam));
        return;
    case WM_SIZE:
        TCommandForm::WndProc(m);
        AlignMdiClient();
        NoteMonitor();
        return;
    case WM_WINDOWPOSCHANGING:
        TCommandForm::WndProc(m);
        MainPositionChanging(*reinterpret_cast<WINDOWPOS*>(m.LParam));
        return;
    case WM_ACTIVATEAPP:
        TCommandForm::WndProc(m);
        MainApplicationActivated(m.WParam != 0);
        return;
    case WM_HOTKEY:
        MainHotKey(int(m.WParam));
        m.Result = 0;
        return;
    case WM_FONTCHANGE:
        MainFontsChanged();
        return;
    case WM_SYSCOLORCHANGE:
        TCommandForm::WndProc(m);
        MainSystemColorsChanged();
        return;
    case WM_SETTINGCHANGE:
        TCommandForm::WndProc(m);
        MainSettingsChanged();
        return;
    case WM_MOVE:
        TCommandForm::WndProc(m);
        NoteMonitor();
        return;
    default:
        TCommandForm::WndProc(m);
        return;
    }
}

void TMainForm::EndSessionNow()
{
    // Nobody may be asked: what is unsaved stays in safe copies, which the
    // next start offers.
    if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : d->OpenDocs)
            if (doc->Modified)
                doc->WriteSafeCopy();
    KeepSafeCopiesOfOpenDocuments();
    NoteDocsToReload();
    StorePlacement();
    if (Application)
        Application->Terminate();
}

LRESULT TMainForm::DeviceChange(WPARAM event, const DEV_BROADCAST_HDR* header)
{
    TProgramState& st = ProgramState();
    if (!IsPortable() || st.DriveRemoval || !header || header->dbch_devicetype != DBT_DEVTYP_HANDLE)
        return TRUE;
    if (event == DBT_DEVICEQUERYREMOVE) {
        bool can = true;
        FormCloseQuery(this, can);
        if (!can)
            return BROADCAST_QUERY_DENY;
        st.DriveRemoval = true;
        Close();
    } else if (event == DBT_DEVICEREMOVECOMPLETE) {
        st.DriveRemoval = true;
        st.DriveGone = true;
        Close();
    }
    return TRUE;
}

void TMainForm::NoteMonitor()
{
    if (!HandleAllocated())
        return;
    MONITORINFO mi;
    if (GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTOPRIMARY), &mi)) {
        ScreenUnits.MainMonitor = SIZE{mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top};
        GrowServiceBitmap(ScreenUnits.MainMonitor.cx, ScreenUnits.MainMonitor.cy);
    }
    // A window larger than its monitor still paints whole.
    GrowServiceBitmap(ClientWidth(), ClientHeight());
}

void TMainForm::Timer(uintptr_t id)
{
    switch (id) {
    case tmBackgroundLayout:
        if (TDoc* doc = GetActiveDoc()) {
            BackgroundLayoutStep(*doc);
            // Both documents shown side by side grow their pages.
            if (IsSideBySide())
                for (TDoc* other : {SideBySideFirst(), SideBySideSecond()})
                    if (other && other != doc)
                        BackgroundLayoutStep(*other);
            if (!Printing)
                if (TOptionsHolder* o = GetOptionsHolder())
                    o->SelectDocPalette(doc);
        }
        break;
    case tmFontCacheTrim:
        TrimSharedFontCache();
        break;
    case tmHoverClient:
        if (Timer12Client)
            Timer12Client();
        break;
    case tmProofing:
        // Re-armed after the step, so that a long step never overlaps the next tick.
        KillTimer(Handle(), tmProofing);
        if (Enabled())
            BackgroundProofingStep(GetActiveDoc());
        if (HandleAllocated())
            SetTimer(Handle(), tmProofing, 10, nullptr);
        break;
    case tmSpellAnimation:
        if (TDoc* doc = GetActiveDoc(); doc && SpellStatusShown(*doc) == bsRunning) {
            ++SpellStateOf(*doc).AnimationFrame;
            InvalidateMainUI();
        }
        break;
    case tmSafety: SafetyTimer(); break;
    case tmPanning:
        if (TDocForm* f = GetActiveDocForm())
            f->PanStep();
        break;
    default: break;
    }
    MainTimerSteps(id);
}

void TMainForm::SafetyTimer()
{
    // An AutoCorrect pass holds them off until it ends.
    if (TDoc* doc = GetActiveDoc(); doc && doc->Flag(dfAutoCorrectPass))
        return;
    // Backups and safe copies wait for a pause in the user's work, but
    // never longer than a minute.
    const uint32_t now = GetTicks();
    if (IsUserIdleFor(5000) || (SafetyPostponedTick && now - SafetyPostponedTick >= 60000)) {
        RunAutomaticBackups();
        if (WriteSafeCopiesIfDue(LastSafeCopyTick))
            OptionsSavePending = true;
        SafetyPostponedTick = 0;
    } else if (!SafetyPostponedTick) {
        SafetyPostponedTick = std::max<uint32_t>(1, now);
    }
    // Not while a modal window may be changing them.
    if (OptionsSavePending && Enabled()) {
        OptionsSavePending = false;
        SaveOptionsPeriodically();
    }
    // Pooled memory goes back when the process grows past 1 GiB.
    if (MemoryInUse() > (uint64_t(1) << 30)) {
        TrimListPool();
        DocServices.EmptyLayoutPools();
    }
}

void TMainForm::Idle(bool& done)
{
    (void)done;
    if ((Application && Application->Terminated()) || StartupRunning() || HandlingException)
        return;
    if (!FirstIdleTick)
        FirstIdleTick = std::max<uint32_t>(1, GetTicks());
    TDocDispatcher* d = GetDocDispatcher();
    // Deferred window and view work of each document, last first.
    RunDocumentIdleWork();
    StepDueTemporaryShows();
    RunActiveOccurrenceSearch();
    MainUIIdleSteps();
    // Operations that show progress run without the idle pass, or with the
    // main window disabled by a question.
    if (Enabled())
        ForgetProgressShown();
    UpdatePreviewButton();
    ClipboardIdleStep(MillisecondsSinceUserActivity());
    if (Enabled())
        UpdateCheckIdleStep();
    // Nothing pops up in the first three seconds.
    if (GetTicks() - FirstIdleTick >= 3000)
        DeliverPendingNotifications();
    RunNotificationAction();
    // A wanted language without a dictionary is offered once; a pop-up menu
    // runs its own loop, so only a mouse capture can be under way here.
    if (Enabled() && !GetCapture())
        OfferProofingModuleDownload(false);
    ClipLibPanelIdleStep();
    FindPanelIdleStep();
    SettingsIdleStep(Enabled());
    if (UIUpdatePending)
        UpdateMainUINow();
    if (WaitCursor && IsUserIdleFor(50)) {
        WaitCursor = false;
        Screen->SetCursor(crDefault);
        EndWaitCursorWithMouseMove();
    }
    // Deferred activation.
    if (DocToActivate) {
        TDoc* doc = DocToActivate;
        DocToActivate = nullptr;
        if (d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) != d->OpenDocs.end())
            ActivateDocument(*doc);
    }
    // One handed-over document per pass, once the main window is enabled.
    if (!HandedOverDocuments().empty() && Enabled() && d) {
        static bool reentered = false;
        if (!reentered) {
            reentered = true;
            OpenHandedOverDocuments();
            reentered = false;
        }
    }
    if (!d || d->DeniedAccess.empty() || !Enabled())
        return;
    std::u16string list;
    for (const std::u16string& p : d->DeniedAccess)
        list += p + u"\r";
    d->DeniedAccess.clear();
    ShowWarningBoxFmtW("Scrivora was denied full access to the following file(s):\r\r%s\r\rPlease make sure that "
                       "Scrivora is not blocked by your security software (antivirus, firewall, etc).",
                       list);
}

void TMainForm::HandleException(std::exception_ptr e)
{
    std::string message = "Unknown error";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        message = x.what();
    } catch (...) {
    }
    TDoc* doc = CriticalEdit.Doc;
    if (CriticalEdit.Depth < 1 || HandlingException || !doc) {
        ShowErrorBox(message);
        return;
    }
    HandlingException = true;
    DropAllLayouts(*doc);
    const TWindowState state = WindowState();
    SetWindowState(wsMinimized);
    try {
        ShowErrorBox(message + ". Document \"" + zrv::platform::Utf16ToUtf8(doc->FileName) + "\" will be closed.");
        if (doc->Modified && !doc->IsDaridoZoda &&
            ShowMessageBoxFmtW("Document \"%s\" was modified. Scrivora could try to save it under a different "
                               "name. Would you like to save this document under a different name?",
                               doc->FileName, mkError, mbYes | mbNo) == mrYes)
            ShellUnitHooks().SaveDocumentAs(doc, u"Emergency saving " + FileNameOf(doc->FileName));
    } catch (...) {
    }
    // The safe copy stays, so that the next start offers what the save
    // may have missed.
    doc->HasSafeCopy = 0;
    doc->SetFlag(dfHasSafeCopy, false);
    try {
        if (TDocDispatcher* d = GetDocDispatcher())
            d->CloseDocument(doc, true);
    } catch (...) {
    }
    CriticalEdit.Depth = 0;
    CriticalEdit.Doc = nullptr;
    HandlingException = false;
    SetWindowState(state);
}

void HideFloatingTools()
{
    HideFindWindow();
    HideSymbolsWindow();
    HideGoTo();
    HideOverusedWords();
}

// The main window's interface update: one pass per idle pass brings the
// menus, the status bar and the document bar in line with the active
// document, and the document area takes what the docked bars leave.
#include "shell/MainUI.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/Operations.h"
#include "document/Statistics.h"
#include "document/Undo.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "foundation/BaseForms.h"
#include "foundation/Imaging.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/Mdi.h"
#include "foundation/EntryPoints.h"
#include "platform/Timer.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/CommandBar.h"
#include "resources/CommandIds.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarManager.h"
#include "shell/StylesPanel.h"
#include "commands/FileBandHooks.h"
#include "commands/Menus.h"
#include "foundation/MenuRes.h"
#include "platform/Resources.h"
#include "platform/vcl/Forms.h"
#include "shell/ControlBoard.h"
#include "shell/DocBar.h"
#include "shell/DocForm.h"
#include "commands/ToolbarSettings.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/Projects.h"
#include "shell/ShellHooks.h"
#include "shell/StatusBar.h"
#include "services/app/Notif.h"

namespace {

// Progress ranges beyond 32 bits are counted in larger steps.
void BeginProgress64(const std::u16string& caption, int64_t maximum)
{
    int shift = 0;
    while ((maximum >> shift) > INT32_MAX)
        ++shift;
    if (TStatusBar* bar = GetStatusBar())
        bar->ProgressShift = shift;
    BeginProgress(int32_t(maximum >> shift), caption);
}

void SetProgress64(int64_t position)
{
    const TStatusBar* bar = GetStatusBar();
    SetProgress(int32_t(std::max<int64_t>(position, 0) >> (bar ? bar->ProgressShift : 0)));
}

std::string ShortenPathUtf8(const std::u16string& path) { return zrv::platform::Utf16ToUtf8(ShortenPathForStatus(path)); }

// The main window's menus; none without the window.
TMainMenus* MainMenus()
{
    TMainForm* main = GetMainForm2();
    return main ? main->Menus.get() : nullptr;
}

std::vector<std::pair<std::u16string, bool>> BarState()
{
    std::vector<std::pair<std::u16string, bool>> state;
    TMenuItem* items = MainMenus()->Bar->Items();
    for (int i = 0; i < items->Count(); ++i)
        state.emplace_back(items->Items(i)->Caption, items->Items(i)->Visible);
    return state;
}

// Opening, closing, renaming, reordering and activating documents all
// change the list; it is built again whenever what it shows has changed.
void NoteWindowListState()
{
    TMainMenus* menus = MainMenus();
    if (!menus)
        return;
    TMainMenus::TWindowList now;
    if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : d->OpenDocs)
            now.Docs.emplace_back(doc, MenuHooks().WindowCaption(doc));
    now.Active = GetActiveDoc();
    if (now == menus->WindowList)
        return;
    menus->WindowList = std::move(now);
    GetCommandManager()->StateFlags |= csfWindowListChanged;
}

// The context bars shown for the command target's state (bit n: bar n).
uint32_t ContextBarMask()
{
    auto on = [](int32_t id) { return IsCommandEnabled(id); };
    auto checked = [](int32_t id) { return GetCommandState(id) == csChecked; };
    uint32_t mask = 0;
    auto set = [&mask](int bar, bool shown) {
        if (shown)
            mask |= 1u << bar;
    };
    set(10, on(cmHyperlinkBack) || on(cmHyperlinkForward));
    set(11, on(cmEditHyperlink));
    set(12, on(cmModifyTableOfContents));
    set(13, on(cmModifyIndex));
    set(14, CurrentProject() != nullptr);
    set(15, on(cmCloseHeaderFooter));
    set(16, on(cmEditListFormat));
    set(17, on(cmEditNumberedListFormat));
    set(18, checked(cmViewSideBySide));
    set(19, on(cmTableProperties));
    set(20, on(cmPictureLayout));
    set(21, on(cmHorizontalLineFormat));
    const bool foot = on(cmSelectFootnote), end = on(cmSelectEndnote);
    set(22, foot && !end);
    set(23, end && !foot);
    set(24, foot && end);
    set(25, on(cmChangeSectionBreakType));
    set(26, checked(cmSpotlight));
    set(27, checked(cmSplit));
    set(28, on(cmDropCapFormat));
    set(29, checked(cmPrintPreview));
    return mask;
}

// Whether the auto-hiding band should be out of sight now: the pointer
// reveals it from a strip along the band's edge of the window and keeps it
// while over it or one of its drop-downs.
bool AutoHiddenBandShouldHide(TCommandBarBand& band, TMainForm& main)
{
    TAutoHideState s;
    s.Customizing = ToolbarCustomizing();
    s.KeptForCommand = KeepAutoHiddenBandShown();
    s.StartingUp = StartupRunning();
    const HWND active = GetActiveWindow();
    s.Inactive = !main.Enabled() || !active;
    // A drag in the document holds the mouse.
    if (TDoc* doc = GetActiveDoc())
        if (TDocForm* f = FormOf(doc); f && f->HandleAllocated())
            s.MouseOperation = GetCapture() == f->Handle();
    POINT p{};
    GetCursorPos(&p);
    const POINT o = main.ClientToScreen(POINT{0, 0});
    const int cw = main.ClientWidth(), ch = main.ClientHeight();
    RECT work{};
    GetWorkArea(&work);
    const int monW = std::max<int>(1, work.right - work.left), monH = std::max<int>(1, work.bottom - work.top);
    const int strip = ScaleByDpi(3), border = ToolbarMetrics().ThinLine;
    auto inside = [&p](int l, int t, int r, int b) { return p.x >= l && p.x < r && p.y >= t && p.y < b; };
    switch (ToolbarLayout()) {
    case 1: s.InActivationStrip = inside(o.x - monW, o.y, o.x + strip, o.y + ch); break;
    case 2: s.InActivationStrip = inside(o.x + cw - strip, o.y, o.x + cw + monW, o.y + ch); break;
    default: s.InActivationStrip = inside(o.x - border, o.y - monH, o.x + cw + border, o.y + strip); break;
    }
    s.BandVisible = band.Visible();
    const POINT b = band.ClientToScreen(POINT{0, 0});
    s.OverBand = inside(b.x - border, b.y - border, b.x + band.Width() + border, b.y + band.Height() + border);
    s.DropDownOpen = !band.ToolbarsIdle();
    return ShouldHideToolbar(s);
}

// Makes the band and its bars once, fills them for the settings, and
// shows the bars the state asks for.
void UpdateCommandBars()
{
    TMainForm* main = GetMainForm2();
    TToolbarManager* manager = GetToolbarManager();
    if (!main || !manager)
        return;
    const uint8_t mode = LiveOptions().View->Toolbars[0];
    TCommandBarBand* band = GetCommandBarBand();
    if (mode == 0) {
        if (band && band->Visible()) {
            band->HideAllOverflows();
            band->SetVisible(false);
        }
        return;
    }
    if (!band) {
        band = CreateCommandBarBand(main);
        manager->CreateMenus(main);
        band->PopupMenu = LoadPopupMenu("TBAR");
    }
    const TToolbarSettings& s = manager->GetActiveSettings();
    const TToolbarMetrics& m = ToolbarMetrics();
    const int layout = ToolbarLayout();
    const bool vertical = layout != 0;
    const bool classic = ToolbarsClassic();
    const int32_t rows = s.CommandRows;
    const int32_t bandThickness = vertical ? s.GetVerticalBandWidth()
                                           : rows * (m.ButtonPixels + m.ButtonGap) + m.ButtonGap +
                                                 (IsToolbarAutoHide() ? m.ThinLine : 0);
    const bool autoHide = IsToolbarAutoHide();
    // An auto-hiding band lies over the document instead of taking room.
    const TAlign align = autoHide ? alNone : layout == 1 ? alLeft : layout == 2 ? alRight : alTop;
    bool changed = false;
    if (band->Align != align || band->Vertical != vertical || (vertical ? band->Width() : band->Height()) != bandThickness) {
        band->Align = align;
        band->Vertical = vertical;
        band->DockedRight = layout == 2;
        if (vertical)
            band->SetBounds(layout == 2 ? main->ClientWidth() - bandThickness : 0, 0, bandThickness, main->ClientHeight());
        else
            band->SetBounds(0, 0, main->ClientWidth(), bandThickness);
        band->BarsBuilt = false;
        changed = true;
    }
    if (!band->BarsBuilt) {
        band->CreateBars();
        for (int b = 0; b < 32; ++b) {
            TCommandBar* bar = band->Bars[size_t(b)];
            if (!bar)
                continue;
            bar->PopupMenu = band->PopupMenu;
            bar->Vertical = vertical;
            bar->TooltipMode = b == barHelp ? uint8_t(ttBrief) : s.TooltipMode;
            bar->BorderSides = uint8_t(vertical ? (bdTop | bdBottom | (layout == 1 ? bdRight : bdLeft)) : (bdLeft | bdRight | bdBottom));
            const std::span<const int32_t> list = s.CommandsOf(b);
            if (vertical)
                bar->FillButtons(list, 0, 0, b, s.GetBarRows(b), s.GetVerticalBandWidth());
            else
                bar->FillButtons(list, 0, 0, b, rows, s.GetBarWidth(b));
        }
        band->BarsBuilt = true;
        changed = true;
    }
    uint32_t mask = classic ? (1u << barClassic) : 0x7FFFFFFFu & ~(1u << barDocument);
    if (!(classic && ToolbarCustomizing())) {
        mask &= ~0x3FFFFC00u;
        if (!ToolbarCustomizing() || !s.CustomizeContextBars)
            mask |= ContextBarMask();
        else
            mask |= 0x3FFFFC00u;
    }
    for (int bar : s.DisabledBars)
        if (!(classic && bar == barClassic))
            mask &= ~(1u << bar);
    // The document bar sits among the bars when it is placed there and shows.
    if (LiveOptions().View->DocBar[1] == dbpEmbedded && DocBarWanted())
        mask |= 1u << barDocument;
    if (mask != band->VisibleBars) {
        band->VisibleBars = mask;
        changed = true;
    }
    if (autoHide) {
        const bool hide = AutoHiddenBandShouldHide(*band, *main);
        if (hide) {
            if (band->Visible()) {
                band->HideAllOverflows();
                band->SetVisible(false);
            }
            return;
        }
        const int left = layout == 2 ? main->ClientWidth() - band->Width() : 0;
        if (band->Left() != left || band->Top() != 0)
            band->SetBounds(left, 0, band->Width(), band->Height());
        if (!band->Visible()) {
            band->SetVisible(true);
            changed = true;
        }
        if (band->HandleAllocated())
            SetWindowPos(band->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (changed)
            band->Layout(false);
        return;
    }
    if (!band->Visible()) {
        band->SetVisible(true);
        changed = true;
    }
    if (changed) {
        main->Realign();
        band->Layout(false);
    }
}

// The auto-hiding band follows the pointer between interface updates.
void AutoHideIdleStep()
{
    TCommandBarBand* band = GetCommandBarBand();
    TMainForm* main = GetMainForm2();
    if (!band || !main || !IsToolbarAutoHide())
        return;
    if (AutoHiddenBandShouldHide(*band, *main) == band->Visible())
        UpdateMainUINow();
}

void RefreshMenus()
{
    TMainMenus* menus = MainMenus();
    if (!menus || !menus->Bar)
        return;
    UpdateMenu(menus->Bar);
    UpdateFavoritesMenu();
    UpdateRecentFilesMenu();
    NoteWindowListState();
    UpdateWindowListMenu();
    const std::vector<std::pair<std::u16string, bool>> state = BarState();
    if (state != menus->BarState) {
        menus->BarState = state;
        menus->Bar->Changed();
    }
}

}

void BuildMenus()
{
    TMainForm* main = GetMainForm2();
    if (!main || main->Menus->Bar || zrv::platform::FindResourceData("_MENU", "MAIN").empty())
        return;
    TMainMenus& menus = *main->Menus;
    menus.Bar = new TMainMenu(main);
    LoadMenuResource(menus.Bar, "MAIN");
    BindMenu(menus.Bar);
    SetMainMenu(menus.Bar);
    // Each drop-down is refreshed as it opens.
    for (int i = 0; i < menus.Bar->Items()->Count(); ++i)
        menus.Bar->Items()->Items(i)->OnClick = [](TObject*) {
            if (TMainMenus* m = MainMenus(); m && m->Bar)
                UpdateMenu(m->Bar);
        };
    // The bar starts as the update leaves it: it is made again only when a
    // top-level caption changes, never under a menu that is running a command.
    for (int i = 1; i < menus.Bar->Items()->Count(); ++i)
        FixAccessKey(menus.Bar->Items()->Items(i));
    menus.BarState = BarState();
    if (PopupList)
        PopupList->Add(menus.Bar);
    main->SetMenu(menus.Bar);
    if (TDocBar* bar = GetDocBar())
        bar->PopupMenu = LoadPopupMenu("DOCBAR");
}

TPopupMenu* LoadPopupMenu(const char* name)
{
    TMainForm* main = GetMainForm2();
    if (!main)
        return nullptr;
    for (auto& [n, menu] : main->Menus->Popups)
        if (n == name)
            return menu;
    if (zrv::platform::FindResourceData("_MENU", name).empty())
        return nullptr;
    auto* menu = new TPopupMenu(main);
    LoadMenuResource(menu, name);
    BindMenu(menu);
    menu->OnPopup = [](TObject* sender) { UpdateMenu(static_cast<TPopupMenu*>(sender)); };
    main->Menus->Popups.emplace_back(name, menu);
    return menu;
}

void RebindMenus()
{
    TMainMenus* menus = MainMenus();
    if (!menus)
        return;
    if (menus->Bar)
        BindMenu(menus->Bar);
    for (auto& [name, menu] : menus->Popups)
        BindMenu(menu);
}

void UpdateTitle()
{
    TMainForm* main = GetMainForm2();
    const std::u16string& program = ProgramState().Title;
    // Before start-up names the program the caption stays as it is.
    if (!main || program.empty())
        return;
    std::u16string title = program;
    if (const TDocProject* project = CurrentProject()) {
        const std::string name = std::filesystem::path(zrv::platform::Utf16ToUtf8(project->Path)).stem().string();
        title = Format(u"%s - [Project \"%s\"]", {program, zrv::platform::Utf8ToUtf16(name)});
    }
    if (main->Caption() != title)
        main->SetCaption(title);
}

std::u16string DocWindowCaption(TDoc& doc)
{
    const std::u16string name = doc.GetDisplayFileName();
    const TDocFileState& state = DocFileState(&doc);
    if (state.WorkingCopy)
        return Format(u"%s (copy)", {name});
    if (doc.ReadOnly)
        return Format(u"%s (read-only)", {name});
    if (doc.RestoredCopy)
        return Format(u"%s (restored)", {name});
    return name;
}

void UpdateDocCaptions(TDoc* doc)
{
    auto update = [](TDoc* d) {
        if (TDocForm* f = FormOf(d); f && f->Caption() != DocWindowCaption(*d))
            f->SetCaption(DocWindowCaption(*d));
    };
    if (doc)
        update(doc);
    else if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* open : d->OpenDocs)
            update(open);
    GetCommandManager()->StateFlags |= csfRecentChanged | csfWindowListChanged;
    InvalidateMainUI();
}

bool MainUIUpdating()
{
    const TMainForm* main = GetMainForm2();
    return main && main->UpdatingUI;
}

void UpdateMainUI()
{
    TMainForm* main = GetMainForm2();
    if (!main || main->UpdatingUI || (Application && Application->Terminated()) || EmergencySaveRunning())
        return;
    main->UpdatingUI = true;
    // Each step may fail alone; the layout of the area always follows.
    try {
        UpdateTitle();
        RefreshMenus();
    } catch (...) {
    }
    try {
        UpdateCommandBars();
        if (TCommandBarBand* band = GetCommandBarBand(); band && band->Visible())
            band->UpdateAllBars();
        KeepAutoHiddenBandShown() = false;
    } catch (...) {
    }
    try {
        UpdateStatusContents();
    } catch (...) {
    }
    try {
        UpdateDocBar();
    } catch (...) {
    }
    try {
        UpdateControlBoards();
    } catch (...) {
    }
    // The status bar stays below a bottom document bar unless the options
    // give it its own place.
    if (TStatusBar* bar = GetStatusBar(); bar && bar->Visible()) {
        TDocBar* docBar = GetDocBar();
        const uint32_t flags = LiveOptions().View->Flags;
        if (docBar && docBar->Visible() && docBar->Align == alBottom && !(flags & vfStatusBarMaxWidth))
            bar->SetTop(docBar->Top() + docBar->Height());
    }
    main->Realign();
    AlignMdiClient();
    main->UpdatingUI = false;
}

RECT FreeClientRect()
{
    TMainForm* main = GetMainForm2();
    if (!main)
        return RECT{0, 0, 0, 0};
    RECT r{0, 0, main->ClientWidth(), main->ClientHeight()};
    for (int i = 0; i < main->ControlCount(); ++i) {
        TControl* c = main->Controls(i);
        if (!c->Visible())
            continue;
        switch (c->Align) {
        case alTop: r.top = std::max<LONG>(r.top, c->Top() + c->Height()); break;
        case alBottom: r.bottom = std::min<LONG>(r.bottom, c->Top()); break;
        case alLeft: r.left = std::max<LONG>(r.left, c->Left() + c->Width()); break;
        case alRight: r.right = std::min<LONG>(r.right, c->Left()); break;
        default: break;
        }
    }
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

SIZE GetFreeClientSize()
{
    const RECT r = FreeClientRect();
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void AlignMdiClient()
{
    TMainForm* main = GetMainForm2();
    if (!main || !main->ClientHandle())
        return;
    const RECT r = FreeClientRect();
    MoveWindow(main->ClientHandle(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void MainUIIdleSteps()
{
    AutoHideIdleStep();
    TDoc* doc = GetActiveDoc();
    TStatusBar* bar = GetStatusBar();
    if (TDocBar* docBar = GetDocBar()) {
        docBar->HideCloseIfLeft();
        docBar->ShowRefusedDropMessage();
    }
    if (!doc || !bar || !bar->Visible())
        return;
    const uint32_t now = GetTicks();
    if (uint32_t(now - bar->StatisticsTick) < 50)
        return;
    const uint32_t countPanels = (1u << spCharsNoSpaces) | (1u << spCharsWithSpaces) | (1u << spWords);
    const bool wanted = (LiveOptions().View->SBarPanels3 & countPanels) || DocPropsOf(*doc).WritingTarget[1] > 0;
    if (!wanted)
        return;
    bar->StatisticsTick = now;
    std::vector<TDoc*> docs{doc};
    if (TDocDispatcher* d = GetDocDispatcher(); d && d->SelectedDocs.size() >= 2)
        docs = d->SelectedDocs;
    bool done = true, worked = false;
    const uint32_t start = GetTicks();
    for (TDoc* d : docs) {
        const uint32_t spent = GetTicks() - start;
        bool counted = false;
        if (spent >= 10 || !StatisticsPass(*d, 10 - spent, &counted)) {
            done = false;
            break;
        }
        worked = worked || counted;
    }
    // The panels show the totals once every paragraph is counted.
    if (done && worked)
        InvalidateMainUI();
}

void RestartBackgroundStatistics()
{
    if (TStatusBar* bar = GetStatusBar())
        bar->StatisticsTick = GetTicks() - 50;
}

void MainTimerSteps(uintptr_t id)
{
    if (id == tmProofing) {
        // A reached writing target blinks its panel, twice a second at most.
        TStatusBar* bar = GetStatusBar();
        const uint32_t now = GetTicks();
        if (GetActiveDoc() && bar && bar->Visible() && bar->TargetReached && bar->PanelShown(spWritingTarget) &&
            uint32_t(now - bar->TargetBlinkTick) >= 500) {
            bar->TargetBlinkTick = now;
            bar->TargetBlink = !bar->TargetBlink;
            bar->RequestRepaint();
        }
    } else if (id == tmSafety) {
        TStatusBar* bar = GetStatusBar();
        if (bar)
            bar->ZoomRepeatTimer();
        // New notifications blink their panel for a while, twice a second.
        const uint32_t now = GetTicks();
        if (bar && (NotificationBlinkSteps() > 0 || bar->NotificationLit) &&
            uint32_t(now - bar->NotificationBlinkTick) >= 500) {
            bar->NotificationBlinkTick = now;
            bar->NotificationLit = StepNotificationBlink();
            bar->ArrangePanels();
            bar->RequestRepaint();
            InvalidateMainUI();
        }
    } else if (id == tmDocBarDropHover) {
        if (TDocBar* docBar = GetDocBar())
            docBar->DropHoverTimer();
    }
}

void CreateMainBars(TMainForm& mainForm)
{
    CreateStatusBar(mainForm);
    CreateDocBar(mainForm);
    BuildMenus();
}

void FreeMainMenus()
{
    // The main window owns the menus and frees them with itself.
    SetMainMenu(nullptr);
    if (TMainMenus* menus = MainMenus())
        *menus = {};
    ForgetControlBoards();
}

void InstallMainUI()
{
    ScaleDocBarMetrics(96);
    ToolbarServices().ShowAutoHiddenBand = [] {
        InvalidateMainUI();
        UpdateMainUINow();
    };
    ToolbarServices().RenderStyleSample = RenderStyleSample;
    ToolbarServices().FocusActiveDocument = [] {
        if (TDoc* doc = GetActiveDoc())
            if (TDocForm* f = FormOf(doc)) {
                f->SetFocus();
                return;
            }
        if (TMainForm* main = GetMainForm2())
            main->SetFocus();
    };
    ShellUnitHooks().UpdateMainUI = UpdateMainUI;
    CommandHooks().RebindMenus = RebindMenus;
    MenuHooks().WindowCaption = [](TDoc* doc) {
        TDocForm* f = FormOf(doc);
        return f ? f->Caption() : doc->GetDisplayFileName();
    };
    FileBandHooks().RepaintDocumentBar = [] {
        if (TDocBar* bar = GetDocBar())
            bar->Invalidate();
    };
    BaseFormHooks().StatusBarHeight = [] {
        TStatusBar* bar = GetStatusBar();
        return bar && bar->Visible() ? bar->Height() : 0;
    };
    DocIOHooks.ClearStatusMessage = ClearStatusMessage;
    DocIOHooks.ShortenPathForStatus = ShortenPathUtf8;
    ZipUiHooks.ShortenPathForStatus = ShortenPathUtf8;
    DispatchServices.ClearStatusMessage = [](TDoc*) { ClearStatusMessage(); };
    DocServices.ProgressShown = ProgressShown;
    DocServices.BeginProgress = BeginProgress64;
    DocServices.Progress = SetProgress64;
    DocServices.EndProgress = EndProgress;
    BaseFormHooks().ImagingProgress = [](int done, int total) {
        if (!ProgressShown())
            return;
        TStatusBar* bar = GetStatusBar();
        if (bar && total > 0)
            SetProgress(int32_t(int64_t(done) * bar->ProgressMax / total));
    };
}

#pragma once
// The main window: the frame of the multiple-document area that holds one
// document window per open document, the program's clock (its window timers
// and the idle pass that run all deferred work once start-up has ended),
// the handler of exceptions that reach the message loop, and the close
// query of the program.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "foundation/BaseForms.h"

class TDoc;
class TDocBar;
class TDocForm;
class TStatusBar;
class TFloatingToolbar;
class TFullListPreviewButtonForm;
class TFullListPreviewForm;
struct TControlBoardSet;
struct TFullScreenState;
struct TMainMenus;
struct DEV_BROADCAST_HDR;

// Window timers of the main window.
enum : uintptr_t {
    tmBackgroundLayout = 1,
    tmFontCacheTrim = 2,
    tmProofing = 9,
    tmSpellAnimation = 10,
    tmPanning = 11,
    tmHoverClient = 12,
    tmDocBarDropHover = 13,
    tmSafety = 100,
};

class TMainForm : public TCommandForm {
public:
    explicit TMainForm(TComponent* AOwner);
    ~TMainForm() override;

    // Places a new document window at the cascade offset (the first one at
    // (6, 6), filling the area less 12 pixels).
    void PlaceNewDocWindow(TDocForm* form);
    // The area's client rectangle.
    RECT MdiClientRect() const;
    // Puts the window where the settings had it, in their state.
    void ApplyStoredPlacement();
    // Writes its place and state into the options holder for saving.
    void StorePlacement();
    // Activated on the next idle pass (when still open).
    TDoc* DocToActivate = nullptr;
    // The window's bars, made with it; each clears its entry when it goes.
    // The second document bar shows in the drop-down of a band's document
    // bar what the embedded one leaves out.
    TStatusBar* StatusBar = nullptr;
    TDocBar* DocBar = nullptr;
    TDocBar* SecondaryDocBar = nullptr;
    // Called every 150 ms by timer 12 while set.
    std::function<void()> Timer12Client;
    void SetTimer12Client(std::function<void()> client) { Timer12Client = std::move(client); }
    void FormCloseQuery(TObject* sender, bool& canClose);
    // Closes the window so that the pending program starts at exit; when
    // the window stays open that program is forgotten.
    void CloseForPendingLaunch();
    // True from the close's answer until the window is gone.
    bool Closing() const { return FClosing; }
    // Moves a floating form to the centre of the window, its bottom edge
    // `lines` status-bar heights above the window's bottom edge.
    void PlaceFormAtBottom(TCustomForm* form, int lines);
    // The idle pass (installed on the application object).
    void Idle(bool& done);
    // The session ends without asking: safe copies keep the unsaved work.
    void EndSessionNow();
    // WM_DEVICECHANGE of a portable copy: the drive it runs from goes.
    LRESULT DeviceChange(WPARAM event, const DEV_BROADCAST_HDR* header);
    // The exception handler (installed on the application object).
    void HandleException(std::exception_ptr e);
    uint32_t FirstIdleTick = 0;
    uint32_t DeferredSafetyTick = 0;
    uint32_t LastSafeCopyTick = 0;
    uint32_t SafetyPostponedTick = 0; // when a busy user first put the safety pass off
    // Set by each round of safe copies; the settings follow them to disk.
    bool OptionsSavePending = false;
    // While an exception that reached the message loop closes its document.
    bool HandlingException = false;
    // The hourglass shows until the user pauses.
    bool WaitCursor = false;
    // While the menus, bars and panels follow the state (UpdateMainUI).
    bool UpdatingUI = false;
    // The main UI update: whether one is wanted, and whether one runs.
    bool UIUpdatePending = false, UIUpdateRunning = false;
    // When the user last typed, clicked or ran a command.
    uint32_t LastActivityTick = 0;
    // Full-screen mode (FullScreen.h).
    std::unique_ptr<TFullScreenState> FullScreen;
    // The menus it owns (MainUI.h).
    std::unique_ptr<TMainMenus> Menus;
    // The control boards and their tool panels (ControlBoard.h).
    std::unique_ptr<TControlBoardSet> Boards;
    // Its floating forms while they exist: the browse palette, and the
    // full-preview button and preview of the lists.
    TFloatingToolbar* BrowsePaletteForm = nullptr;
    TFullListPreviewButtonForm* PreviewButton = nullptr;
    TFullListPreviewForm* ListPreview = nullptr;
    // The folder of the last web-page preview (the next one removes it).
    std::u16string LastWebPreviewFolder;
    // The desktop settings changed; the idle pass looks at them.
    bool SettingsChanged = false;
    // Set to make the end of start-up offer the personalization again.
    bool OfferPersonalization = false;
    // The tab kind of the rulers' tab selector, 0..4.
    int32_t RulerTabKind = 0;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& m) override;

private:
    void Timer(uintptr_t id);
    void SafetyTimer();
    // Records the monitor that shows the window; the shared bitmap grows to it.
    void NoteMonitor();
    POINT FCascade{0, 0};
    bool FClosing = false;
};

// The main window, or null before it is made and after it is gone.
TMainForm* GetMainForm2();

// The start-up flag: set while start-up runs; message 2044 clears it.
bool StartupRunning();
// The program closes: nothing is activated any more.
bool ProgramClosing();
// True while the exception handler closes a damaged document.
bool EmergencySaveRunning();
// Full-screen mode (set by the view commands).
bool IsFullScreen();
void InvalidateMainUI();
void UpdateMainUINow();
void UpdateMainUIIfPending();
bool MainUIUpdatePending();
void ShowWaitCursor();

// Cuts the shared fonts back to the 128 most used (timer 2).
void TrimSharedFontCache();
// Hides the find, Go To, symbols and overused-words windows (no document is left).
void HideFloatingTools();

// Background layout of a document: one slice of pagination (timer 1).
void BackgroundLayoutStep(TDoc& doc);

// The user activity clock.
void NoteUserActivity();
bool IsUserIdleFor(uint32_t ms);
uint32_t MillisecondsSinceUserActivity();
// Tests move the clock.
void SetUserActivityTick(uint32_t tick);

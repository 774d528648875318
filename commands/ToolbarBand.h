#pragma once
// The band of the main window that holds the 32 docked command bars side by
// side (a row at the top, or a column at the left or right), scrolls them
// with two arrow buttons when they do not fit, right-aligns the Help bar
// and drives the bars' overflow pop-ups from one shared 50 ms timer that
// runs only while the pointer is over the band or one of its pop-ups.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/vcl/Controls.h"

class TCommandBar;
class TCommandBarButton;
class TForm;
class TPopupMenu;

class TCommandBarBand : public TCustomControl {
public:
    explicit TCommandBarBand(TComponent* AOwner);
    ~TCommandBarBand() override;

    std::array<TCommandBar*, 32> Bars{};
    uint32_t VisibleBars = 0;
    int32_t FirstShownBar = 0;
    int32_t BarToReveal = -1;
    bool Scrolling = false;
    TCommandBarButton* ScrollButtons[2] = {nullptr, nullptr};
    bool Vertical = false;  // docked left or right
    bool DockedRight = false;
    // The bars were filled for the current settings (cleared to rebuild).
    bool BarsBuilt = false;
    // The target document's style list changed since the last update: the
    // style box takes the new list even while it is dropped down.
    bool StyleListChanged = false;
    // The band's menu is open: the bars neither hover nor open pop-ups.
    bool ContextMenuOpen = false;
    // The clock of the pop-ups (tests inject one).
    std::function<uint32_t()> Clock;
    // The extended tooltip and the bar-name label of the bars (ToolbarHints),
    // made on first use.
    std::unique_ptr<TForm> ExtHint, BarLabel;

    // Creates the 32 bars (once).
    void CreateBars();
    // Places the visible bars.
    void Layout(bool hideOverflows);
    void UpdateAllBars();
    void HideAllOverflows();
    void HideOverflowsBut(TCommandBar* bar);
    void HideAllExtHints();
    bool ToolbarsIdle() const;
    // A keyboard command acting through its toolbar control.
    bool ClickToolbarCommand(int32_t command);
    // The band's menu at a point of the band or of one of its bars, which
    // have no menu of their own.
    void ShowContextMenu(const TControl* from, POINT client);
    // The back (-1) or forward (+1) arrow.
    void Scroll(int step);
    // Starts the shared timer (the pointer entered a bar).
    void WakeTimer();
    // One tick of the shared timer (also the tests' entry point).
    void Tick();
    // The length of a bar along the band.
    int32_t BarLength(int bar) const;

protected:
    void PaintWindow(HDC dc) override;
    void WndProc(TMessage& m) override;
    void Resize() override;
    void CreateWnd() override;

private:
    bool FTimerRunning = false;
    uint32_t Now() const;
};

// What decides whether an auto-hiding band is hidden.
struct TAutoHideState {
    bool Customizing = false;
    bool KeptForCommand = false; // a keyboard command acts through the hidden band
    bool StartingUp = false;
    bool Inactive = false;       // the application, or the main window disabled
    bool MouseOperation = false; // the active document tracks the mouse
    bool InActivationStrip = false;
    bool BandVisible = false;
    bool OverBand = false;       // the band widened by its border
    bool DropDownOpen = false;   // a bar's menu, list or pop-up is open
};
bool ShouldHideToolbar(const TAutoHideState& s);
// Set when a keyboard command shows the hidden band to act through it;
// the next interface update clears it.
bool& KeepAutoHiddenBandShown();

TCommandBarBand* GetCommandBarBand();
// The band's StyleListChanged (false without a band).
bool StyleListJustChanged();
// The main window's band (made by the shell).
TCommandBarBand* CreateCommandBarBand(TWinControl* mainForm);
void FreeCommandBarBand();

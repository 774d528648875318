#pragma once
// The base forms of every window of the program, the OK / Apply / Cancel
// button row, and the screen-placement routines.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr WPARAM SC_CONTEXTHELP = 0xF180;

// What the base forms ask of other subsystems.
class TMenu;
struct TBaseFormHooks {
    bool (*RunCommand)(int command) = [](int) { return false; }; // command manager; true when it ran
    int (*StatusBarHeight)() = [] { return 0; };       // main window
    // Command manager: brings a merged menu's items up to date by their
    // command ids; alone the items keep the states they were copied with.
    void (*UpdateMergedMenu)(TMenu* menu) = [](TMenu*) {};
    // Main window: the status bar's progress, rows done of the rows there
    // are while a picture's colours are reduced; alone nothing is shown.
    void (*ImagingProgress)(int done, int total) = [](int, int) {};
    // Find window: its current top-left corner and that of its normal
    // position; false (alone: always) when there is no such window.
    bool (*FindWindowCorners)(POINT& current, POINT& normal) = [](POINT&, POINT&) { return false; };
};
TBaseFormHooks& BaseFormHooks();

// The command manager's view of a window message: the clipboard messages
// become commands 3420, 3340, 3360 and 3200; true when one ran.
bool CommandManagerHandlesMessage(TMessage& m);

// A number edit that can say whether its text is a valid value (and report
// itself when not).
class INumberEdit {
public:
    virtual ~INumberEdit() = default;
    virtual bool ValidateValue() = 0;
};

class TFormEx : public TForm {
public:
    explicit TFormEx(TComponent* AOwner);
    int HelpTopic() const { return FHelpTopic; }
    void SetHelpTopic(int topic);
    // True when every number edit among the components is valid; the first
    // invalid one reports itself.
    virtual bool ValidateNumberEdits();
    // A label on parent, sized to its caption; its access key gives focus the focus.
    TLabel* NewLabel(TWinControl* parent, const std::u16string& caption, TWinControl* focus = nullptr);

protected:
    void WndProc(TMessage& m) override;
    void CloseRule(bool& canClose);
    int FHelpTopic = 0;
};

class TDlgButton;
class TLayoutGrid;

// OK, Apply and Cancel at the bottom right of a form.
class TDlgButtons : public TComponent {
public:
    explicit TDlgButtons(TComponent* AOwner);
    int ButtonWidth = 74, ButtonHeight = 22, RightMargin = 8, BottomMargin = 8, Gap = 6;
    uint8_t ButtonSet = 5; // bit 0 OK, 1 Apply, 2 Cancel
    std::function<void(TObject* sender, int index)> OnClick;
    TDlgButton* OkButton = nullptr;
    TDlgButton* ApplyButton = nullptr;
    TDlgButton* CancelButton = nullptr;
    uint8_t LastPressed = 255;
    // Scales the five sizes by the interface font (once).
    void Scale();
    void CreateButtons();
    // Internal: a button of the row was clicked.
    void ButtonClicked(TDlgButton* b);

private:
    bool FScaled = false;
};

class TDlgButton : public TButton {
public:
    TDlgButton(TComponent* AOwner, TDlgButtons* row, uint8_t index);
    uint8_t Index;
    void Click() override;

private:
    TDlgButtons* FRow;
};

class TStdDlgForm : public TFormEx {
public:
    explicit TStdDlgForm(TComponent* AOwner);
    TDlgButtons* Buttons() const { return FButtons; }
    // A click of the row, or Enter or a double-click routed here with
    // another sender (then the result is OK).
    virtual void ButtonRowClick(TObject* sender);

    // A control with its label in a grid: the label (on the control's parent,
    // its access key giving the control the focus) at row, column, and the
    // control in the cell that follows, placed as TLayoutGrid::Add places it.
    // Beside: the control in the next column; above: in the next row.
    TLabel* AddLabelled(TLayoutGrid& grid, const std::u16string& caption, TWinControl* control, int row, int column,
                        int rowSpan = 1, int columnSpan = 1, int width = 0, int height = 0, bool stretch = true);
    TLabel* AddLabelledAbove(TLayoutGrid& grid, const std::u16string& caption, TWinControl* control, int row,
                             int column, int rowSpan = 1, int columnSpan = 1, int width = 0, int height = 0,
                             bool stretch = true);

protected:
    TDlgButtons* FButtons = nullptr;
};

class TFloatingNonModalForm : public TFormEx {
public:
    explicit TFloatingNonModalForm(TComponent* AOwner);
    uint8_t RowOffset = 0;
    bool Placed = false;
    void ShowFloating(bool show);
};

// A pop-up window with a drop shadow where the system draws one.
class TShadowedForm : public TForm {
public:
    explicit TShadowedForm(TComponent* AOwner);
};

// Frees itself when it loses activation or the system cancels modes.
class TPopupStayOnTopForm : public TShadowedForm {
public:
    explicit TPopupStayOnTopForm(TComponent* AOwner);

protected:
    void WndProc(TMessage& m) override;
};

// Clipboard messages reach the command manager first.
class TCommandForm : public TForm {
public:
    explicit TCommandForm(TComponent* AOwner);

protected:
    void WndProc(TMessage& m) override;
};

// Creates the form without owner, shows it modally and frees it; true for OK.
template <class F> bool ShowModalForm()
{
    std::unique_ptr<F> f(new F(nullptr));
    return f->ShowModal() == mrOk;
}

RECT GetMainMonitorWorkArea();
enum TTaskbarEdge { tbeNone = -1, tbeLeft = 0, tbeTop = 1, tbeRight = 2, tbeBottom = 3 };
// The edge of an auto-hidden taskbar; there is none on this desktop.
TTaskbarEdge AutoHideTaskbarEdge();
// rect as left, top, width, height.
void ReserveAutoHideTaskbarEdge(RECT& rect);
void ReserveAutoHideTaskbarEdge(RECT& rect, TTaskbarEdge edge);
int GetNonWorkAreaHeight();
int GetPaddedBorderWidth();

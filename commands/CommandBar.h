#pragma once
// The program's toolbar control: one button per command id of a list,
// wrapped into rows, the rest handed to an overflow pop-up; the buttons keep
// their enabled and checked states and paint themselves through the
// interface colours. The same control serves the docked bars of the band,
// the classic toolbar, panel rows and the inner bar of each pop-up.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/AdvCombo.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

class TCommandBar;
class TExtCommandBarForm;

// Flags of FillButtons.
enum : uint32_t { fbNoResize = 1, fbCatalogue = 2, fbNoIndent = 4 };
// Border sides.
enum : uint8_t { bdLeft = 1, bdRight = 2, bdTop = 4, bdBottom = 8 };
// List entries without a control.
constexpr int32_t EntryNewRow = -2, EntryGap = -1;
constexpr int32_t UnlimitedRows = 0x7FFFFFFF;

class TCommandBarButton : public TGraphicControl {
public:
    explicit TCommandBarButton(TComponent* AOwner);
    int32_t Command = 0;
    int32_t DesignLeft = 0;
    bool Hovered = false;
    int32_t ListPosition = 0;
    int32_t ImageIndex = 0;
    uint8_t CheckState = 0;
    bool MouseDownSeen = false;
    bool Pressed = false;
    bool HotFrame = true;
    bool GreyHotFrame = false;
    int32_t ImageWidth = 0, ImageHeight = 0; // 0: ImageSize
    TCommandBarButton* Partner = nullptr;
    bool HasArrow = false;
    bool IsArrowPart = false;
    TPopupMenu* DropDownMenu = nullptr;
    // Draws the image in place of the strip's cell, into the button's
    // white pixels (0xRRGGBB, row by row), before the state is applied.
    std::function<void(TCommandBarButton& button, uint32_t* pixels, int width, int height)> PaintHandler;
    // Sets the check state and repaints only when it changed.
    void SetCheckState(bool checked);
    TCommandBar* Bar() const;

    // The painted picture for the current state (tests read it).
    const std::vector<uint32_t>& Picture();

protected:
    void Paint() override;
    void EnabledChanged() override;

private:
    std::vector<uint32_t> FPicture;
    uint64_t FPictureKey = ~uint64_t(0);
    // The colour strip and the brush frame, which the state key does not hold.
    uint64_t FPictureKey2 = ~uint64_t(0);
};

class TCommandBarComboBox : public TAdvComboBox {
public:
    explicit TCommandBarComboBox(TComponent* AOwner);
    ~TCommandBarComboBox() override;
    int32_t Command = 0;
    int32_t ListPosition = 0;

protected:
    void WndProc(TMessage& m) override;
};

class TCommandBar : public TCustomControl {
public:
    explicit TCommandBar(TComponent* AOwner);
    ~TCommandBar() override;

    int32_t BarIndex = 0; // tag
    int32_t RowsUsed = 0;
    bool IsLastInBand = false;
    uint32_t OverflowShowTime = 0, OverflowHideTime = 0;
    bool HasOverflow = false;
    bool OverflowShown = false;
    bool IsOverflowBar = false;
    TCommandBar* OwnerBar = nullptr;
    uint8_t BorderSides = 0;
    uint8_t TooltipMode = 0;
    bool HintBesideBar = false;
    bool IsContextBar = false;
    bool Customizable = false;
    bool AnchoredRight = false;
    bool Vertical = false; // the band docks left or right
    TExtCommandBarForm* OverflowForm = nullptr;
    // The extended hint's hover.
    TControl* HoverControl = nullptr;
    int32_t HoverCommand = 0;
    uint32_t HoverStart = 0;
    // Takes a button's click before the command manager does (the side
    // panel's tool buttons carry ids that are never executed); true when taken.
    std::function<bool(int32_t command)> OnCommand;

    void FillButtons(std::span<const int32_t> list, size_t start, uint32_t flags, int32_t barIndex, int32_t maxRows,
                     int32_t width);
    void UpdateButtonStates();
    TCommandBar* OverflowBar() const;
    // The control of a command on this bar, or null.
    TControl* FindCommandControl(int32_t command) const;
    std::vector<TCommandBarButton*> Buttons() const;
    std::vector<TCommandBarComboBox*> Combos() const;
    bool HasOwnOverflow() const;

    // Overflow pop-up.
    void UpdateOverflow(uint32_t now);
    void ShowOverflow();
    void HideOverflow();
    void StartHover(TControl* control);
    void HideExtHint();

    // Mouse (also the tests' entry points), in client coordinates.
    void MouseMoveAt(POINT p);
    void MouseDownAt(POINT p, bool doubleClick);
    void MouseUpAt(POINT p);
    void MouseLeft();
    TCommandBarButton* ButtonAt(POINT p) const;
    // A click of a button: its command, or its drop-down menu.
    void ClickButton(TCommandBarButton* b, bool openMenu);

protected:
    void PaintWindow(HDC dc) override;
    // The frame of the bar selected in the customisation dialog.
    void PaintCustomiseFrame(HDC dc);
    void WndProc(TMessage& m) override;
    void CreateWnd() override;

private:
    void ClearControls();
    TCommandBarButton* FHovered = nullptr;
    TCommandBarButton* FPressed = nullptr;
};

// The borderless pop-up under a bar holding what did not fit.
class TExtCommandBarForm : public TForm {
public:
    explicit TExtCommandBarForm(TComponent* AOwner, TCommandBar* owner);
    TCommandBar* InnerBar = nullptr;
    TCommandBar* Owner = nullptr;

protected:
    void WndProc(TMessage& m) override;
};

// While a toolbar menu, a dropped list or the colour pop-up is open.
bool ToolbarMenuActive();
// The keyboard focus is in the control or below it (a bar combo box's edit
// and dropped list count as the box).
bool HasFocusInside(const TWinControl* control);
// The button whose drop-down menu is open, or null.
TCommandBarButton* OpenMenuButton();
// Whether the customisation dialog is open.
bool ToolbarCustomizing();
// The colour the font colour (705) or highlight (704) button applies: the
// Format Brush's while it is on; -1 for no highlight.
int32_t ToolButtonColor(int32_t id);
// A size in points as the font-size box shows it ("10", "10.5").
std::u16string HalfPointsText(int32_t half);
// The zoom mode an entry of the zoom box names, 0 for a percentage.
int ZoomModeOfItem(std::u16string_view item);
// The tooltip text of a command for a tooltip mode.
std::u16string ToolbarTooltip(int32_t command, uint8_t mode);

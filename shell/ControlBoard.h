#pragma once
// The Vederad Uvuva: one or two side boards docked in the main window, each
// with a header, a bar of tool buttons, the current tool's panel and a bar
// of that tool's commands. The tool panels are single objects made on first
// use and moved between the boards by re-parenting. The board state (shown,
// placement, widths, current tools, hidden and second-board tools) lives in
// the view options; every change goes through the options holder's
// normalisation, so each shown board always lists at least one tool.
#include <cstdint>
#include <span>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ResizeGrip.h"

class TCommandBar;
class TLabel;
class TPanel;
class TPopupMenu;
class TDoc;
struct TViewOptions;

// Tools, in the order of their buttons and panels.
enum : int {
    ctHeadings = 0,
    ctBookmarks = 1,
    ctIndex = 2,
    ctSections = 3,
    ctStyles = 4,
    ctLists = 5,
    ctReveal = 6,
    ctSelection = 7,
    ctFindReplace = 8,
    ctFormatPalette = 9,
    ctClipLibrary = 10,
    ControlBoardToolCount = 11,
};

// The tool that a stored code names; tool 0 for an unknown code.
int ToolIndexFromStoredCode(int code);
// The commands of a tool's bottom bar (empty: the tool has none).
std::span<const int32_t> ToolBottomBarCommands(int tool);
// The tool's pseudo command (button picture, name and hint only).
int32_t ToolCommandId(int tool);

// What a tool's panel is made of: how it is made inside its host, what
// refreshes it, and what takes the colour mode again. A tool whose unit
// has not made its panel yet leaves Create returning null: its host stays
// empty.
// The two boards, the tool panels they host (the panels belong to the
// program and move between the boards) and the second board's menu; all
// owned by the main window.
class TControlBoard;
struct TControlBoardSet {
    TControlBoard* Boards[2] = {nullptr, nullptr};
    TWinControl* Panels[ControlBoardToolCount] = {};
    TPopupMenu* SecondMenu = nullptr;
};

struct TBoardToolClass {
    TWinControl* (*Create)(TWinControl* host) = [](TWinControl*) -> TWinControl* { return nullptr; };
    void (*Refresh)(TWinControl* panel) = [](TWinControl*) {};
    void (*ApplyColors)(TWinControl* panel) = [](TWinControl*) {};
};
TBoardToolClass& BoardToolClass(int tool);
// The tool's panel, or null before it is first made.
TWinControl* ToolPanel(int tool);
// A tool panel going away leaves the boards.
void ForgetToolPanel(const TWinControl* panel);
// The owner of a tool panel: the main window, or host while there is none.
TComponent* ToolPanelOwner(TWinControl* host);
// A tool panel of class T made inside host.
template <class T> T* NewToolPanel(TWinControl* host)
{
    auto* panel = new T(ToolPanelOwner(host));
    panel->SetParent(host);
    return panel;
}
// The document a tool panel refreshes from: the active one, none while a
// temporary show runs.
TDoc* ToolPanelDoc();

// A small button painted with the toolbar image of a (pseudo) command id.
class TBoardHeaderButton : public TGraphicControl {
public:
    explicit TBoardHeaderButton(TComponent* owner) : TGraphicControl(owner) {}
    int32_t ImageId = 0;
    int32_t Command = 0;

protected:
    void Paint() override;
};
class TBoardBevel;

class TControlBoard : public TCustomControl {
public:
    TControlBoard(TComponent* owner, int boardIndex);
    ~TControlBoard() override;

    int BoardIndex = 0;
    bool LayoutAllowed = false;
    TLabel* Title = nullptr;
    TBoardHeaderButton* SettingsButton = nullptr;
    TBoardHeaderButton* HelpButton = nullptr;
    TBoardHeaderButton* CloseButton = nullptr;
    TCommandBar* ToolBar = nullptr;
    TCommandBar* BottomBar = nullptr;
    TBoardBevel* Bevels[3] = {};
    TPanel* Hosts[ControlBoardToolCount] = {};
    TPopupMenu* Menu = nullptr;

    // The tool this board shows (the view options).
    int CurrentTool() const;
    // The width the board asks for: its minimum plus its extra width, at
    // most half the screen.
    int PreferredWidth() const;
    void Relayout();
    void SelectTool(int tool);
    void RefreshContent();
    void FillToolCommandBar();
    void EnsureToolPanel(int tool);
    // Clicks of the header and tool buttons.
    void ButtonClick(TObject* sender);
    void ToolButtonClick(int32_t command);
    // Repaints the current tool's panel.
    void RepaintCurrentPanel();

    // The edge that faces the document drags the board's width.
    TResizeGrip Grip;

protected:
    void Resize() override;
    void DoKeyUp(WORD& key, TShiftState shift) override;
    void Paint() override;
    void WndProc(TMessage& m) override;

private:
    bool FRelayingOut = false;
};

// 7 buttons and 8 gaps of the toolbar metrics.
int GetControlBoardMinWidth();
// The first board, or null when it was never made.
TControlBoard* GetControlBoard();
// The second board while the placement shows two, else null.
TControlBoard* GetSecondControlBoard();
// Shows a tool on the board that holds it.
void ShowControlBoardTool(int tool);
// The boards may be shown now (a document, no print preview, no toolbar
// customising, not hidden by full screen).
bool ControlBoardMayShow();
// Shows the boards, the tool's button and the tool.
void RevealControlBoardTool(int tool);
// Whether a shown board shows the tool.
bool BoardShowsTool(int tool);
// Menu, close-button and placement commands (6420-6479, 6500-6510); false
// for other ids.
bool ExecuteBoardCommand(int32_t id);
// The interface update's part: hides the boards, or makes, docks, shows
// and refreshes them.
void UpdateControlBoards();
// The boards paint again (the personalization wizard's frame comes or goes).
void InvalidateControlBoards();
// The colour mode changed: the lists of the boards' current tools repaint.
void RepaintBoardListPanels();
// The toolbar settings changed: both boards lay out again at their widths.
void ApplyToolbarLayoutToBoards();
// The main window goes: the boards and panels go with it.
void ForgetControlBoards();
// Sets the hot-key pass-through flag of a panel and of its direct windowed
// children that are not combo boxes.
void MarkHotKeyPassThrough(TWinControl* panel);
// Draws a toolbar picture (by its image id) scaled into r, leaving white and
// the background colour undrawn.
void DrawToolbarPicture(TControlCanvas* canvas, int32_t imageId, const RECT& r, COLORREF back);
// Installs the commands' and the shell's slots the boards answer.
void InstallControlBoard();

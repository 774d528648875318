// The Vederad Uvuva's boards: construction, layout, choosing tools, the
// refresh dispatcher and the docking done by the interface update.
#include "shell/ControlBoard.h"
#include "shell/IndexTool.h"

#include <algorithm>
#include <set>
#include <vector>

#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/HotKeys.h"
#include "commands/Menus.h"
#include "commands/ObjectBandHooks.h"
#include "commands/PanelCommands.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "dialogs/SectionsPanel.h"
#include "shell/ListsPanel.h"
#include "shell/StylesPanel.h"
#include "document/Doc.h"
#include "editing/Format.h"
#include "layout/FormattingCensus.h"
#include "foundation/HyperBox.h"
#include "foundation/BaseForms.h"
#include "foundation/Colors.h"
#include "foundation/Help.h"
#include "foundation/Imaging.h"
#include "foundation/MenuRes.h"
#include "foundation/Options.h"
#include "platform/App.h"
#include "platform/Input.h"
#include "platform/Resources.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "services/find_clip/FindReplaceForm.h"
#include "shell/BookmarkPanel.h"
#include "shell/ClipLibPanel.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/FormatPalettePanel.h"
#include "shell/FullListPreview.h"
#include "shell/DocMap.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/MainUI.h"
#include "shell/PanelState.h"
#include "shell/RevealLinks.h"
#include "shell/RevealPanel.h"
#include "shell/SectionSummary.h"
#include "shell/SelPanel.h"

// A 12-pixel button of the board's header, drawn from a toolbar picture.
void TBoardHeaderButton::Paint()
{
    // The whole face is filled first, because the picture leaves out its white pixels and those in
    // the bar's own colour.
    TControlCanvas* c = Canvas();
    c->Brush.SetColor(TColor(ToolbarColors().BarColor));
    c->FillRect(RECT{0, 0, Width(), Height()});
    DrawToolbarPicture(c, ImageId, RECT{0, 0, Width(), Height()}, ToolbarColors().BarColor);
}

// Draws the picture scaled to the rectangle but never fills the background, so the caller must
// have painted it in the colour passed as back. A command without a picture (cell 0 or below) or
// an empty rectangle draws nothing.
void DrawToolbarPicture(TControlCanvas* c, int32_t imageId, const RECT& r, COLORREF back)
{
    int32_t size = 0;
    const int cell = GetCommandImageIndex(imageId);
    const uint32_t* px = cell > 0 ? ToolbarImageCell(cell, size) : nullptr;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!px || size <= 0 || w <= 0 || h <= 0)
        return;
    // Scaled by nearest pixel; white stands for the background.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division keeps the source index below size, since x is at most w - 1. A
            // 16-pixel cell in a 12-pixel button maps x = 0, 1, 2, 3, 4 to columns 0, 1, 2, 4, 5,
            // so every fourth column is dropped.
            const uint32_t p = px[size_t(y * size / h) * size_t(size) + size_t(x * size / w)];
            // The mask drops the top byte, so white counts as background whatever that byte holds.
            if ((p & 0xFFFFFF) == 0xFFFFFF)
                continue;
            // The cell has red in bits 16 to 23, while a COLORREF has it in the lowest byte, so
            // red and blue change places: 0x112233 becomes 0x332211.
            const COLORREF bgr = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
            if (bgr != back)
                c->SetPixel(r.left + x, r.top + y, TColor(bgr));
        }
}

// A one-pixel line of the board in the bevel colour.
class TBoardBevel : public TGraphicControl {
public:
    explicit TBoardBevel(TComponent* owner) : TGraphicControl(owner) {}

protected:
    void Paint() override
    {
        Canvas()->Brush.SetColor(TColor(ToolbarColors().BorderColor));
        Canvas()->FillRect(RECT{0, 0, Width(), Height()});
    }
};

namespace {

// Full-screen option bit: the Vederad Uvuva stays in full-screen mode.
constexpr int32_t FullScreenKeepsBoard = 0x10;
constexpr int32_t ImageBoardSettings = 1000000025, ImageBoardHelp = 1000000034, ImageBoardClose = 1000000027;
constexpr int HelpTopicControlBoard = 222100;
// The second board's menu ids lie this far above the first's.
constexpr int32_t SecondBoardShift = cmSecondBoardHeadings - cmBoardHeadings;

// The main window's boards; none without the window.
TControlBoardSet* BoardSet()
{
    TMainForm* main = GetMainForm2();
    return main ? main->Boards.get() : nullptr;
}

TViewOptions& View() { return *LiveOptions().View; }

// The cap for a board's width, so that even two boards at full width fit the primary screen. It is
// at least 1 if the metric comes back as 0.
int HalfScreen() { return std::max(1, GetSystemMetrics(SM_CXSCREEN) / 2); }

int ExtraWidthOf(int board)
{
    // One option holds both extra widths, the first board's in the low 16 bits and the second's in
    // the high 16. 0x00280064 means 100 and 40 pixels. The value is made unsigned so that the
    // shift brings in no sign bits.
    const uint32_t cx = uint32_t(View().CBcx);
    return int(board == 0 ? cx & 0xFFFF : cx >> 16);
}

void SetExtraWidthOf(int board, int width)
{
    uint32_t cx = uint32_t(View().CBcx);
    // Clamped to 16 bits, or a large width would spill into the other board's half.
    const uint32_t w = uint32_t(std::clamp(width, 0, 0xFFFF));
    cx = board == 0 ? (cx & 0xFFFF0000u) | w : (cx & 0xFFFFu) | (w << 16);
    View().CBcx = int32_t(cx);
}

int CurrentToolOf(int board) { return int(board == 0 ? View().CBTab & 0xFFFF : View().CBTab >> 16); }

// One bit for each tool number: tool 3 is hidden when bit 0x8 is set. OnSecondBoard reads its mask
// the same way, a set bit meaning the second board.
bool IsHidden(int tool) { return View().DisCBTabs & (1u << tool); }
bool OnSecondBoard(int tool) { return View().CBTabs2 & (1u << tool); }

void ShiftBoardMenuIds(TMenuItem* item)
{
    // Goes down into the submenus as well. Raised ids start at cmSecondBoardHeadings, outside the
    // range tested here, so an item already raised would not be raised twice.
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* sub = item->Items(i);
        if (sub->Tag >= cmBoardHeadings && sub->Tag < cmSecondBoardHeadings)
            sub->Tag += SecondBoardShift;
        ShiftBoardMenuIds(sub);
    }
}

// The first board shares the main window's menu; the second has its own
// copy with the panel ids raised.
TPopupMenu* BoardMenu(int board)
{
    if (board == 0)
        return LoadPopupMenu("CBOARD");
    TMainForm* main = GetMainForm2();
    if (!main)
        return nullptr;
    // The copy is built on the first request and kept in the set, so later calls return the same
    // menu.
    TControlBoardSet* set = main->Boards.get();
    if (set->SecondMenu)
        return set->SecondMenu;
    // Tested before the menu is made, so that a missing resource gives null instead of an empty
    // menu kept for good.
    if (zrv::platform::FindResourceData("_MENU", "CBOARD").empty())
        return nullptr;
    set->SecondMenu = new TPopupMenu(main);
    LoadMenuResource(set->SecondMenu, "CBOARD");
    // The ids are raised before BindMenu, so the binding already meets the second board's ids.
    ShiftBoardMenuIds(set->SecondMenu->Items());
    BindMenu(set->SecondMenu);
    set->SecondMenu->OnPopup = [](TObject* sender) { UpdateMenu(static_cast<TPopupMenu*>(sender)); };
    return set->SecondMenu;
}

void FocusActiveDocument()
{
    if (TDocForm* f = GetActiveDocForm())
        f->SetFocus();
}

// Two separate reasons: the user has switched the boards off, or the present situation (no
// document, print preview and so on) does not allow them.
bool BoardsHidden() { return !View().ControlBoard[0] || !ControlBoardMayShow(); }

void HideBoard(TControlBoard* board)
{
    if (!board || !board->Visible())
        return;
    // If the board or a window inside it holds the mouse capture, for instance during a drag,
    // mouse messages would go on reaching the hidden window. So the capture is released first.
    if (HWND capture = GetCapture(); capture && board->HandleAllocated() &&
                                     (capture == board->Handle() || IsChild(board->Handle(), capture)))
        ReleaseCapture();
    board->SetVisible(false);
}

void ShowBoard(int index, TAlign align)
{
    TMainForm* main = GetMainForm2();
    // A reference to the set's slot, so a board made below is stored there at once. The main
    // window and its set must exist; UpdateControlBoards checks that before calling.
    TControlBoard*& board = main->Boards->Boards[index];
    if (!board) {
        board = new TControlBoard(main, index);
        board->SetWidth(board->PreferredWidth());
        board->SetParent(main);
    }
    // The edge that faces the document is the one the user drags.
    board->Grip.Edge = align == alRight ? TResizeGrip::geLeft : TResizeGrip::geRight;
    // The main window is realigned only when the side or the visibility changes, so repeated calls
    // with nothing new do not lay the window out again.
    if (board->Align != align || !board->Visible()) {
        board->Align = align;
        board->SetVisible(true);
        main->Realign();
    }
    // Runs on every call, even when nothing moved, because this is how the current tool's panel
    // follows the document.
    board->RefreshContent();
}

bool IsDelete(WORD key) { return key == VK_DELETE; }

} // namespace

int GetControlBoardMinWidth()
{
    const TToolbarMetrics& m = ToolbarMetrics();
    // Room for seven buttons in a row with a gap before, between and after them. With 24-pixel
    // buttons and a gap of 2 that is 168 + 16 = 184, and Relayout then fits (184 - 2) / 26 = 7
    // buttons.
    return 7 * m.ButtonPixels + 8 * m.ButtonGap;
}

TControlBoard* GetControlBoard()
{
    const TControlBoardSet* set = BoardSet();
    return set ? set->Boards[0] : nullptr;
}

TControlBoard* GetSecondControlBoard()
{
    const TControlBoardSet* set = BoardSet();
    // Counts only while the placement is 2. After a change to one board the second is hidden but
    // stays in the set, and here it is reported as null.
    return set && View().ControlBoard[1] == 2 ? set->Boards[1] : nullptr;
}

bool BoardShowsTool(int tool)
{
    // Being the current tool is not enough: the board itself must be visible too.
    for (TControlBoard* board : {GetControlBoard(), GetSecondControlBoard()})
        if (board && board->Visible() && board->CurrentTool() == tool)
            return true;
    return false;
}

TWinControl* ToolPanel(int tool)
{
    const TControlBoardSet* set = BoardSet();
    // Null for a number out of range and for a tool whose panel has not been created yet, since
    // panels are made when the tool is first shown.
    return set && tool >= 0 && tool < ControlBoardToolCount ? set->Panels[tool] : nullptr;
}

void ForgetToolPanel(const TWinControl* panel)
{
    TControlBoardSet* set = BoardSet();
    if (!set)
        return;
    // Compares pointers only and does not touch the panel, so no stale pointer stays in the set.
    // The next EnsureToolPanel for that tool makes a new panel.
    for (TWinControl*& p : set->Panels)
        if (p == panel)
            p = nullptr;
}

TComponent* ToolPanelOwner(TWinControl* host)
{
    // With the main window as owner, a panel does not die with the host it was created in and can
    // move to the other board.
    if (TMainForm* main = GetMainForm2())
        return main;
    return host;
}

TDoc* ToolPanelDoc()
{
    TDoc* doc = GetActiveDoc();
    // A document in a temporary show counts as none, so callers must be ready for null even while
    // a document is open.
    return doc && !InTemporaryShow(*doc) ? doc : nullptr;
}

// ---------------------------------------------------------------------------

TControlBoard::TControlBoard(TComponent* owner, int boardIndex) : TCustomControl(owner), BoardIndex(boardIndex)
{
    LayoutAllowed = true;
    Menu = BoardMenu(boardIndex);
    PopupMenu = Menu;
    SetColor(TColor(ToolbarColors().BarColor));

    Title = new TLabel(this);
    Title->SetParent(this);
    Title->ParentFont = false;
    Title->Font()->SetStyle(fsBold);
    Title->SetCaption(u"Vederad Uvuva");
    Title->SetLeft(ScaleByDpi(5));
    Title->SetTop(ScaleByDpi(2));
    Title->PopupMenu = Menu;

    auto header = [this](int32_t image, const std::u16string& hint) {
        auto* b = new TBoardHeaderButton(this);
        b->ImageId = image;
        // Only the size matters here; Relayout places the header buttons from the right edge.
        b->SetBounds(0, 0, ScaleByDpi(12), ScaleByDpi(12));
        b->Hint = hint;
        b->ShowHint = true;
        b->PopupMenu = Menu;
        b->SetParent(this);
        b->OnClick = [this](TObject* sender) { ButtonClick(sender); };
        return b;
    };
    TCommandManager* cm = GetCommandManager();
    SettingsButton = header(ImageBoardSettings, u"Vederad Uvuva settings");
    HelpButton = header(ImageBoardHelp, cm ? cm->GetCommandName(cmHelp) : std::u16string(u"Help"));
    CloseButton = header(ImageBoardClose, u"Close");
    CloseButton->Command = boardIndex == 0 ? cmCloseFirstBoard : cmCloseSecondBoard;

    ToolBar = new TCommandBar(this);
    ToolBar->PopupMenu = Menu;
    ToolBar->SetParent(this);
    // Takes only the tool ids, from cmToolHeadings on, one for each tool. This check is what keeps
    // the index that ToolButtonClick passes to SelectTool in range.
    ToolBar->OnCommand = [this](int32_t command) {
        if (command < cmToolHeadings || command >= cmToolHeadings + ControlBoardToolCount)
            return false;
        ToolButtonClick(command);
        return true;
    };
    // The settings menu on a right click anywhere on the board but its panel.
    const TMouseEvent menuOnRightClick = [this](TObject* sender, TMouseButton b, TShiftState, int x, int y) {
        if (b != mbRight || !Menu)
            return;
        // The handler is shared by several controls and x and y are relative to the one clicked,
        // so the sender does the conversion.
        const POINT at = static_cast<TControl*>(sender)->ClientToScreen(POINT{x, y});
        Menu->Popup(at.x, at.y);
    };
    for (TControl* c : std::initializer_list<TControl*>{this, Title, SettingsButton, HelpButton, CloseButton, ToolBar})
        c->OnMouseUp = menuOnRightClick;
    BottomBar = new TCommandBar(this);
    BottomBar->SetParent(this);
    for (auto*& bevel : Bevels) {
        bevel = new TBoardBevel(this);
        bevel->SetParent(this);
    }
    // One host panel for each tool, all hidden at first. SelectTool takes a visible host to mean
    // that the tool is already chosen, so a host made visible here would never get its panel from
    // it.
    for (auto*& host : Hosts) {
        host = new TPanel(this);
        host->BevelOuter = bvNone;
        host->ShowCaption = false;
        host->SetVisible(false);
        host->SetParent(this);
    }
    // The new width lays the board out (WM_SIZE), which keeps the extra width.
    Grip.OnResized = [this](int width) { SetWidth(width); };
    SetResizeGrip(this, &Grip);
    // Last, because it places all the controls made above and then selects the board's stored
    // tool.
    Relayout();
}

TControlBoard::~TControlBoard()
{
    // The grip is a member of the board, so it is unregistered before it goes.
    SetResizeGrip(this, nullptr);
    // Gone with the main window, which frees the panels with itself.
    TControlBoardSet* set = BoardSet();
    if (!set)
        return;
    // The panels belong to the program, not to this board's hosts.
    for (TWinControl*& panel : set->Panels)
        if (panel && panel->Parent() && panel->Parent()->Owner() == this)
            panel->SetParent(nullptr);
    // With its slot empty, the board is made anew by the next ShowBoard.
    for (TControlBoard*& b : set->Boards)
        if (b == this)
            b = nullptr;
}

int TControlBoard::CurrentTool() const { return CurrentToolOf(BoardIndex); }

int TControlBoard::PreferredWidth() const
{
    return std::min(HalfScreen(), GetControlBoardMinWidth() + ExtraWidthOf(BoardIndex));
}

void TControlBoard::Relayout()
{
    // FRelayingOut stops a size change raised by the layout itself from starting a second one
    // inside it.
    if ((Application && Application->Terminated()) || Width() < 1 || Height() < 1 || FRelayingOut)
        return;
    FRelayingOut = true;
    const TToolbarMetrics& m = ToolbarMetrics();
    const TToolbarColors& colors = ToolbarColors();
    const int B = m.ButtonPixels, G = m.ButtonGap;
    const int minWidth = GetControlBoardMinWidth();
    // The width the board has now becomes the stored extra width, which is how a drag of the edge
    // is remembered. At 250 pixels with a minimum of 184, 66 is stored; below the minimum, 0 is
    // stored and the layout still uses 184.
    SetExtraWidthOf(BoardIndex, std::max(0, Width() - minWidth));
    const int W = std::min(HalfScreen(), minWidth + ExtraWidthOf(BoardIndex));

    SetColor(TColor(colors.BarColor));
    // One pixel past both sides, so the line's ends lie outside the board.
    Bevels[0]->SetBounds(-1, 0, W + 2, 1);
    Title->Font()->SetColor(TColor(colors.TextColor));

    const int M = 2 * ScaleByDpi(2);
    const int bw = CloseButton->Width();
    // The three buttons are placed from the right edge inwards, each from the left of the one
    // before, so this order must stay.
    CloseButton->SetBounds(W - bw - M, M, bw, CloseButton->Height());
    HelpButton->SetBounds(CloseButton->Left() - M - bw, M, bw, HelpButton->Height());
    SettingsButton->SetBounds(HelpButton->Left() - M - bw, M, bw, SettingsButton->Height());

    TToolbarManager* manager = GetToolbarManager();
    const uint8_t tooltips = manager ? manager->GetActiveSettings().TooltipMode : uint8_t(0);
    ToolBar->TooltipMode = tooltips;
    // Gathered in tool order: the tools that are not hidden and belong to this board.
    // OnSecondBoard gives 0 or 1, which is compared with the board's index.
    std::vector<int32_t> ids;
    for (int n = 0; n < ControlBoardToolCount; ++n)
        if (!IsHidden(n) && int(OnSecondBoard(n)) == BoardIndex)
            ids.push_back(ToolCommandId(n));
    const int perRow = std::max(1, (W - G) / (B + G));
    const int count = int(ids.size());
    const int rows = std::max(1, (count + perRow - 1) / perRow);
    // Spreads the buttons evenly over the rows instead of filling the first ones. Nine tools at
    // seven a row need (9 + 6) / 7 = 2 rows, and (9 + 1) / 2 = 5 in a row gives 5 and 4 rather
    // than 7 and 2.
    const int inRow = std::max(1, (count + rows - 1) / rows);
    ToolBar->FillButtons(ids, 0, fbNoIndent, 0, UnlimitedRows, inRow * (B + G) + G);

    for (TPanel* host : Hosts)
        host->SetColor(TColor(colors.BarColor));
    // This board stands at the right edge when it is the only one and placed there (1), or when it
    // is the second of two (2).
    const bool rightSide = View().ControlBoard[1] == 1 || (View().ControlBoard[1] == 2 && BoardIndex == 1);
    // After FillButtons, since the height read here depends on the rows it made.
    ToolBar->SetBounds(rightSide ? G : 0, CloseButton->Top() + CloseButton->Height() + 5, W - G, ToolBar->Height());
    Grip.MinWidth = minWidth;
    Grip.MaxWidth = HalfScreen();

    // Each row is centred in the bar.
    std::vector<TCommandBarButton*> buttons = ToolBar->Buttons();
    // Buttons with the same top form a row, so the set holds one entry for each row.
    std::set<int> tops;
    for (TCommandBarButton* b : buttons)
        tops.insert(b->Top());
    for (int top : tops) {
        int left = 0x7FFFFFFF, right = 0;
        for (TCommandBarButton* b : buttons)
            if (b->Top() == top) {
                left = std::min(left, b->Left());
                right = std::max(right, b->Left() + b->Width());
            }
        // Makes the space left and right of the row equal. In a bar 182 wide, buttons from 2 to
        // 130 move by (182 - 130 - 2) / 2 = 25 to 27 and 155, with 27 pixels free on either side.
        const int shift = (ToolBar->Width() - right - left) / 2;
        for (TCommandBarButton* b : buttons)
            if (b->Top() == top) {
                b->SetLeft(b->Left() + shift);
                b->DesignLeft = b->Left();
            }
    }
    const int toolBottom = ToolBar->Top() + ToolBar->Height();
    Bevels[1]->SetBounds(-1, toolBottom, W + 2, 1);
    for (TBoardBevel* bevel : Bevels)
        bevel->Invalidate();

    // Covers every panel created so far, including those on the other board or not shown at
    // present.
    if (const TControlBoardSet* set = BoardSet())
        for (int n = 0; n < ControlBoardToolCount; ++n)
            if (set->Panels[n])
                BoardToolClass(n).ApplyColors(set->Panels[n]);

    BottomBar->TooltipMode = tooltips;
    const int H = B + 2 * G;
    for (int n = ControlBoardToolCount - 1; n >= 0; --n) {
        // Only tools with commands of their own give up height for the bottom bar. With 24-pixel
        // buttons, a gap of 2 and no scaling, their hosts end 28 + 2 = 30 pixels above the board's
        // lower edge; the others reach down to it.
        const int bottom = ToolBottomBarCommands(n).empty() ? Height() : Height() - (H + 2 * ScaleByDpi(1));
        const int top = toolBottom + 1 + 5;
        Hosts[n]->SetBounds(5, top, std::max(0, W - 10), std::max(0, bottom - top));
    }
    BottomBar->SetTop(Height() - H);
    Bevels[2]->SetBounds(-1, BottomBar->Top() - 1, W + 2, 1);
    FRelayingOut = false;
    // Shows the stored tool on the first layout. Later it returns at once, as that tool's host is
    // already visible, so a mere resize does not refresh the panel.
    SelectTool(CurrentTool());
    Invalidate();
}

void TControlBoard::FillToolCommandBar()
{
    // Reads the current tool from the options, so a new choice must be stored before this is
    // called. A tool without commands hides the bar together with the line above it.
    const std::span<const int32_t> ids = ToolBottomBarCommands(CurrentTool());
    if (ids.empty()) {
        Bevels[2]->SetVisible(false);
        BottomBar->SetVisible(false);
        return;
    }
    const TToolbarMetrics& m = ToolbarMetrics();
    // A single row fitted to the minimum width, not the present one, so the row does not change as
    // the board is dragged wider.
    BottomBar->FillButtons(ids, 0, fbNoIndent, 0, 1, GetControlBoardMinWidth());
    BottomBar->SetBounds(0, Height() - (m.ButtonPixels + 2 * m.ButtonGap), BottomBar->Width() - m.ButtonGap,
                         BottomBar->Height());
    Bevels[2]->SetVisible(true);
    BottomBar->SetVisible(true);
}

void TControlBoard::SelectTool(int tool)
{
    // Nothing happens for a number out of range, a hidden tool or the tool already showing. The
    // last case also means that choosing the current tool again does not refresh it.
    if (tool < 0 || tool >= ControlBoardToolCount || IsHidden(tool) || Hosts[size_t(tool)]->Visible())
        return;
    TViewOptions& v = View();
    // Replaces this board's half of the option and keeps the other's. Tool 2 on the second board
    // turns 0x00050003 into 0x00020003. FillToolCommandBar and RefreshContent below read the tool
    // from here, so this comes first.
    v.CBTab = BoardIndex == 0 ? (v.CBTab & 0xFFFF0000u) | uint32_t(tool) : (v.CBTab & 0xFFFFu) | uint32_t(tool) << 16;
    // The Find and Replace form and the tool of the same kind are not left showing side by side.
    if (tool == ctFindReplace)
        if (TFindReplaceForm* f = ExistingFindReplaceForm(); f && f->Visible())
            f->SetVisible(false);
    // Picking a new format works together with the format palette, so the mouse mode ends when
    // another tool is chosen.
    if (tool != ctFormatPalette && GetCommandManager()->MouseToolMode == mtPickNewFormat)
        ExecuteCommand(cmMouseToolOff);
    FillToolCommandBar();
    for (int n = 0; n < ControlBoardToolCount; ++n)
        Hosts[size_t(n)]->SetVisible(n == tool);
    RefreshContent();
    if (TDoc* doc = GetActiveDoc())
        EndTemporaryShow(*doc);
}

void TControlBoard::EnsureToolPanel(int tool)
{
    TPanel* host = Hosts[size_t(tool)];
    TControlBoardSet* set = BoardSet();
    if (!set)
        return;
    // There is one panel for each tool in the whole program, not one for each board. If it still
    // sits in the other board's host, it is moved here with its contents instead of being created
    // again.
    if (TWinControl* panel = set->Panels[tool]) {
        if (panel->Parent() != host) {
            panel->SetParent(host);
            panel->SetBounds(0, 0, host->Width(), host->Height());
        }
        return;
    }
    // A null result leaves the slot empty, so the next refresh tries again.
    TWinControl* panel = BoardToolClass(tool).Create(host);
    if (!panel)
        return;
    set->Panels[tool] = panel;
    panel->Align = alClient;
    if (panel->Parent() != host)
        panel->SetParent(host);
    host->Realign();
    // Done only at creation: each call wraps the key handlers once more, so doing it on every move
    // would pile them up.
    MarkHotKeyPassThrough(panel);
}

void TControlBoard::RefreshContent()
{
    if (Height() < 1)
        return;
    // Size changes raised while the panel is created or refreshed would reach Resize; with this
    // off they do not lay the board out.
    LayoutAllowed = false;
    const int tool = CurrentTool();
    for (TCommandBarButton* b : ToolBar->Buttons())
        b->SetCheckState(b->Command == ToolCommandId(tool));
    // Must come before the refresh below, as it creates the panel or brings it over from the other
    // board.
    EnsureToolPanel(tool);
    if (TWinControl* panel = ToolPanel(tool))
        BoardToolClass(tool).Refresh(panel);
    BottomBar->UpdateButtonStates();
    LayoutAllowed = true;
}

void TControlBoard::RepaintCurrentPanel()
{
    if (TWinControl* panel = ToolPanel(CurrentTool()))
        panel->Invalidate();
}

void TControlBoard::ButtonClick(TObject* sender)
{
    if (sender == SettingsButton) {
        if (Menu) {
            // The menu opens at the button's lower left corner.
            const POINT p = SettingsButton->ClientToScreen(POINT{0, SettingsButton->Height()});
            Menu->Popup(p.x, p.y);
        }
    } else if (sender == HelpButton) {
        GetHelpManager()->ShowTopic(HelpTopicControlBoard);
    } else if (sender == CloseButton) {
        ExecuteCommand(CloseButton->Command);
    }
}

void TControlBoard::ToolButtonClick(int32_t command)
{
    SelectTool(command - cmToolHeadings);
    // A click on a tool button leaves the keyboard with the document, not with the tool just
    // shown.
    FocusActiveDocument();
}

void TControlBoard::Resize()
{
    TCustomControl::Resize();
    // Off while RefreshContent or ApplyToolbarLayoutToBoards is at work; the latter calls Relayout
    // itself afterwards.
    if (LayoutAllowed)
        Relayout();
}

void TControlBoard::DoKeyUp(WORD& key, TShiftState shift)
{
    // The inherited handling goes first and may set the key to 0, in which case the test below no
    // longer sees Delete.
    TCustomControl::DoKeyUp(key, shift);
    // A Delete nothing took sends the keys back to the document.
    if (IsDelete(key) && GetActiveDocForm()) {
        FocusActiveDocument();
        key = 0;
    }
}

void TControlBoard::WndProc(TMessage& m)
{
    // The grip sees mouse moves, left button messages and a cancelled mode before the board does.
    // Whatever it does not take goes on to the normal handling.
    if ((m.Msg >= WM_MOUSEMOVE && m.Msg <= WM_LBUTTONDBLCLK) || m.Msg == WM_CANCELMODE)
        if (ResizeGripMessage(this, m.Msg, POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)}))
            return;
    TCustomControl::WndProc(m);
}

void TControlBoard::Paint()
{
    Canvas()->Brush.SetColor(TColor(ToolbarColors().BarColor));
    Canvas()->FillRect(RECT{0, 0, Width(), Height()});
    // The personalization wizard is pointing at the boards.
    if (PersonalizeHighlight & phBoards)
        DrawHighlightFrame(Canvas()->Handle(), RECT{0, 0, Width(), Height()});
}

void InvalidateControlBoards()
{
    const TControlBoardSet* set = BoardSet();
    if (!set)
        return;
    for (TControlBoard* b : set->Boards)
        if (b)
            b->Invalidate();
}

// ---------------------------------------------------------------------------

void MarkHotKeyPassThrough(TWinControl* panel)
{
    auto mark = [](TWinControl* c) {
        // The panel's own handler is kept and runs first; by setting the key to 0 it keeps that
        // key from the hot keys.
        TKeyEvent previous = c->OnKeyDown;
        c->OnKeyDown = [previous](TObject* sender, WORD& key, TShiftState shift) {
            if (previous)
                previous(sender, key, shift);
            // Enter and Delete stay with the panel, as do plain keys that edit
            // or move in its controls.
            if (key == 0 || key == VK_RETURN || key == VK_DELETE)
                return;
            const bool functionKey = key >= VK_F1 && key <= VK_F24;
            // Shift alone does not count as a modifier here, since it types capitals and extends
            // selections. So Shift+A stays in the control, while Ctrl+B, Alt+X and F3 are offered
            // to the hot keys.
            if (!(shift & (ssCtrl | ssAlt)) && !functionKey)
                return;
            THotKeyManager* hk = GetHotKeyManager();
            const uint8_t modifiers = uint8_t(((shift & ssShift) ? hkShift : 0) | ((shift & ssAlt) ? hkAlt : 0) |
                                              ((shift & ssCtrl) ? hkCtrl : 0));
            // The key is cleared only if a hot key took it; otherwise the control still handles
            // it.
            if (hk && hk->HandleKey(modifiers, key))
                key = 0;
        };
    };
    mark(panel);
    // Only direct children are marked, not controls nested deeper, and combo boxes are left out so
    // that they keep their keys.
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (auto* c = dynamic_cast<TWinControl*>(panel->Controls(i)); c && !dynamic_cast<TComboBox*>(c))
            mark(c);
}

bool ControlBoardMayShow()
{
    TDoc* doc = GetActiveDoc();
    // Full screen hides the boards unless its option bit keeps them; the other conditions apply in
    // either mode.
    return !ToolbarCustomizing() && doc && !TOptionsHolder::DocInPrintPreview(doc) &&
           (!IsFullScreen() || (View().FSGUI & FullScreenKeepsBoard));
}

void RevealControlBoardTool(int tool)
{
    // The order matters: the boards are switched on, then the tool is taken out of hiding, and
    // only then is it chosen, because SelectTool ignores a hidden tool.
    if (!View().ControlBoard[0])
        ExecuteCommand(cmVederadUvuva);
    if (IsHidden(tool))
        ExecuteCommand(cmBoardHeadings + tool);
    ShowControlBoardTool(tool);
}

void ShowControlBoardTool(int tool)
{
    // A tool assigned to the second board falls back to the first while only one board is in use.
    // Without any board nothing happens.
    TControlBoard* board = OnSecondBoard(tool) && GetSecondControlBoard() ? GetSecondControlBoard() : GetControlBoard();
    if (board)
        board->SelectTool(tool);
}

void UpdateControlBoards()
{
    const TControlBoardSet* set = BoardSet();
    if (!set)
        return;
    if (BoardsHidden()) {
        for (TControlBoard* b : set->Boards)
            HideBoard(b);
        // The heading list may go with its document while the map is hidden.
        if (auto* map = static_cast<TDocMap*>(set->Panels[ctHeadings]))
            map->SetItems(nullptr, nullptr);
        return;
    }
    // New toolbar metrics change the boards' minimum width and rows.
    static int32_t laidOutFor = 0;
    // Both metrics are packed into one number for a single comparison: 24 and 2 give 0x180002. The
    // starting value 0 makes the first call lay the boards out.
    const int32_t metrics = ToolbarMetrics().ButtonPixels << 16 | ToolbarMetrics().ButtonGap;
    if (metrics != laidOutFor) {
        laidOutFor = metrics;
        ApplyToolbarLayoutToBoards();
    }
    // 1 puts the single board on the right, 2 shows one board on each side, and any other value
    // puts the single board on the left. The second board is only hidden when it is not wanted, so
    // its object is kept for later.
    const uint8_t placement = View().ControlBoard[1];
    ShowBoard(0, placement == 1 ? alRight : alLeft);
    if (placement == 2)
        ShowBoard(1, alRight);
    else
        HideBoard(set->Boards[1]);
}

void RepaintBoardListPanels()
{
    const TControlBoardSet* set = BoardSet();
    if (!set)
        return;
    // The clip library's preview is drawn again in the new colours.
    if (auto* clips = static_cast<TClipLibPanel*>(set->Panels[ctClipLibrary]); clips && clips->GetSelectedFolder())
        clips->PreviewWanted = true;
    if (!View().ControlBoard[0] || !set->Boards[0])
        return;
    // The tools whose lists paint in the colour mode's colours.
    for (TControlBoard* board : {set->Boards[0], GetSecondControlBoard()}) {
        // A missing board gives -1, which matches none of the tools below, so the loop goes on
        // before it is used as an index.
        const int tool = board ? board->CurrentTool() : -1;
        if (tool != ctStyles && tool != ctLists && tool != ctFormatPalette && tool != ctClipLibrary)
            continue;
        if (TWinControl* panel = set->Panels[tool]) {
            panel->Invalidate();
            // The lists are windows of their own, so invalidating the panel does not repaint them.
            for (int i = 0; i < panel->ControlCount(); ++i)
                if (auto* list = dynamic_cast<TCustomListBox*>(panel->Controls(i)))
                    list->Invalidate();
        }
    }
}

void ApplyToolbarLayoutToBoards()
{
    const TControlBoardSet* set = BoardSet();
    if (!set)
        return;
    for (TControlBoard* b : set->Boards)
        if (b) {
            b->LayoutAllowed = false;
            // The stored extra width is added to the new minimum before Relayout derives it again
            // from the width. If the minimum grows from 184 to 240 with 60 extra, the board goes
            // from 244 to 300; laying it out at 244 first would cut the extra to 4.
            b->SetWidth(b->PreferredWidth());
            b->LayoutAllowed = true;
            // Called directly because layout was off during the width change, and because the rows
            // can change even when the width does not.
            b->Relayout();
            // The current tool's buttons take the new metrics.
            b->FillToolCommandBar();
        }
}

void ForgetControlBoards()
{
    // Clears the set without deleting the boards and panels it pointed to. From then on the
    // lookups above return null.
    if (TControlBoardSet* set = BoardSet())
        *set = {};
}

void InstallControlBoard()
{
    InstallPanelState();
    BandHooks().TreeBoxCommand = SectionBoxTreeCommand;
    // Each tool supplies three functions that the boards call without testing them: Create when
    // the tool is first shown, Refresh on every RefreshContent and ApplyColors on every layout.
    // They must all be set before a board is made.
    TBoardToolClass& map = BoardToolClass(ctHeadings);
    map.Create = CreateDocMap;
    map.Refresh = RefreshDocMapTool;
    map.ApplyColors = [](TWinControl* panel) { panel->Invalidate(); };
    TBoardToolClass& bookmarks = BoardToolClass(ctBookmarks);
    bookmarks.Create = CreateBookmarkPanel;
    bookmarks.Refresh = RefreshBookmarksTool;
    bookmarks.ApplyColors = [](TWinControl* panel) { panel->Invalidate(); };
    TBoardToolClass& selection = BoardToolClass(ctSelection);
    selection.Create = CreateSelPanel;
    selection.Refresh = RefreshSelectionTool;
    PanelCommandHooks().ChosenLockedRows = ChosenLockedRows;
    // The cast relies on CreateSelPanel having made the panel; if one of the two is changed, the
    // other must follow.
    selection.ApplyColors = [](TWinControl* panel) { static_cast<TSelPanel*>(panel)->ApplyColors(); };
    TBoardToolClass& sections = BoardToolClass(ctSections);
    sections.Create = CreateSectionsToolPanel;
    sections.Refresh = RefreshSectionsTool;
    sections.ApplyColors = [](TWinControl* panel) {
        auto* p = static_cast<TSectionsToolPanel*>(panel);
        p->Box->ApplyGuiColors();
        p->Box->SetText(u"");
    };
    TBoardToolClass& reveal = BoardToolClass(ctReveal);
    reveal.Create = CreateRevealToolPanel;
    reveal.Refresh = RefreshRevealTool;
    reveal.ApplyColors = [](TWinControl* panel) {
        // The box takes the colours and renders its text anew.
        auto* p = static_cast<TRevealToolPanel*>(panel);
        p->Box->ApplyGuiColors();
        p->Box->SetText(u"");
    };
    InstallRevealReport();
    FormatServices.ResetRevealRange = NoteRevealChanged;
    InstallIndexTool();
    InstallListsPanel();
    InstallFullListPreview();
    InstallStylesPanel();
    InstallFormatPalettePanel();
    InstallRevealLinks();
    ObjectBandHooks().ShowSectionsPanel = [](TDoc& doc, TSection* section) {
        // The section is noted before the tool is shown, so a refresh caused by showing it already
        // finds the section.
        SetPanelHighlightedSection(doc, section);
        RevealControlBoardTool(ctSections);
    };
    SectionPanelHooks().FocusDocView = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc))
            f->SetFocus();
    };
    SectionPanelHooks().PreviewSection = PreviewSectionCopy;
    SectionPanelHooks().ShowBreakMenu = [](TDoc&, POINT at) {
        if (TPopupMenu* menu = LoadPopupMenu("SECTBREAK"))
            menu->Popup(at.x, at.y);
    };
    PanelCommandHooks().Enabled = [](int32_t id) {
        // The bookmark commands form one run of ids with both ends included; any other id goes to
        // the document map. Execute below divides them the same way, and the two must stay in
        // step.
        const bool bookmarks = id >= cmGoToBookmark && id <= cmLinkSelectionToBookmark;
        return bookmarks ? BookmarkPanelCommandEnabled(id) : DocMapCommandEnabled(id);
    };
    PanelCommandHooks().Execute = [](int32_t id) {
        if (id >= cmGoToBookmark && id <= cmLinkSelectionToBookmark)
            ExecuteBookmarkPanelCommand(id);
        else
            ExecuteDocMapCommand(id);
    };
}

// The Vederad Uvuva's commands: which tools each board lists, where the
// boards stand, closing them, and the hover-preview option. Each command
// changes the view options, normalises them and lays the boards out again.
#include <algorithm>

#include "commands/Command.h"
#include "foundation/Options.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/DocForm.h"
#include "shell/Main.h"

namespace {

// Eleven tools give 0x7FF, one bit per tool number. A tool set in neither DisCBTabs (hidden) nor
// CBTabs2 (second board) belongs to the first board.
constexpr uint32_t AllTools = (1u << ControlBoardToolCount) - 1;

// Dereferences the view options unchecked; ExecuteBoardCommand returns early when there are none,
// so the handlers below can rely on them.
TViewOptions& View() { return *LiveOptions().View; }

// Runs after the masks and current tools are changed and before any layout, so that the boards lay
// out from a consistent state.
void Normalise()
{
    if (TOptionsHolder* h = GetOptionsHolder())
        h->NormaliseControlBoardTabs();
}

uint32_t Bit(int tool) { return 1u << tool; }

void SetCurrent(int board, int tool)
{
    TViewOptions& v = View();
    // CBTab packs both current tools: the low 16 bits for the first board, the high 16 for the
    // second. Setting tool 3 on the second board gives 0x0003 in the high half and keeps the low
    // half.
    v.CBTab = board == 0 ? (v.CBTab & 0xFFFF0000u) | uint32_t(tool) : (v.CBTab & 0xFFFFu) | uint32_t(tool) << 16;
}

int Current(int board) { return int(board == 0 ? View().CBTab & 0xFFFF : View().CBTab >> 16); }

void Relayout(TControlBoard* board)
{
    if (board && board->Visible())
        board->Relayout();
}

void RelayoutFirst() { Relayout(GetControlBoard()); }
void RelayoutSecond() { Relayout(GetSecondControlBoard()); }

void Select(TControlBoard* board, int tool)
{
    if (board && board->Visible())
        board->SelectTool(tool);
}

void RepaintFirst()
{
    if (TControlBoard* b = GetControlBoard())
        b->RepaintCurrentPanel();
}

// 6420+n: the first board's item of tool n.
void FirstBoardItem(int tool)
{
    TViewOptions& v = View();
    if (v.DisCBTabs & Bit(tool)) {
        v.DisCBTabs &= ~Bit(tool);
        SetCurrent(0, tool);
        Normalise();
        RelayoutFirst();
        Select(GetControlBoard(), tool);
    } else if (v.CBTabs2 & Bit(tool)) {
        // Clearing the second-board bit is enough to move the tool, since a tool with neither bit
        // set is the first board's.
        v.CBTabs2 &= ~Bit(tool);
        SetCurrent(0, tool);
        Normalise();
        RelayoutFirst();
        Select(GetControlBoard(), tool);
        RelayoutSecond();
    } else {
        v.DisCBTabs |= Bit(tool);
        Normalise();
        RelayoutFirst();
        RepaintFirst();
    }
}

// 6450+n: the second board's item of tool n.
void SecondBoardItem(int tool)
{
    TViewOptions& v = View();
    if (v.DisCBTabs & Bit(tool)) {
        v.DisCBTabs &= ~Bit(tool);
        v.CBTabs2 |= Bit(tool);
        SetCurrent(1, tool);
        Normalise();
        RelayoutSecond();
        Select(GetSecondControlBoard(), tool);
    } else if (v.CBTabs2 & Bit(tool)) {
        v.CBTabs2 &= ~Bit(tool);
        v.DisCBTabs |= Bit(tool);
        Normalise();
        RelayoutSecond();
    } else {
        v.CBTabs2 |= Bit(tool);
        // With 0x0FF hidden and 0x600 on the second board, moving tool 8 fills the mask to 0x7FF
        // and leaves the first board empty.
        if (((v.DisCBTabs | v.CBTabs2) & AllTools) == AllTools) {
            // Nothing would be left on the first board: one board on the right.
            v.CBTabs2 = 0;
            v.ControlBoard[1] = 1;
            SetCurrent(0, tool);
            Normalise();
            RelayoutFirst();
            Select(GetControlBoard(), tool);
            return;
        }
        // The first board turns to its highest-numbered remaining tool; the test above guarantees
        // that there is one.
        for (int n = ControlBoardToolCount - 1; n >= 0; --n)
            if (!((v.DisCBTabs | v.CBTabs2) & Bit(n))) {
                SetCurrent(0, n);
                break;
            }
        SetCurrent(1, tool);
        Normalise();
        RelayoutFirst();
        RepaintFirst();
        RelayoutSecond();
        Select(GetSecondControlBoard(), tool);
    }
}

void ToggleBoards()
{
    TViewOptions& v = View();
    v.ControlBoard[0] = v.ControlBoard[0] ? 0 : 1;
    // Hiding the boards hands the focus to the active document and ends a pending format pick.
    if (!v.ControlBoard[0]) {
        if (TDocForm* f = GetActiveDocForm())
            f->SetFocus();
        if (GetCommandManager()->MouseToolMode == mtPickNewFormat)
            ExecuteCommand(cmMouseToolOff);
    }
}

void CloseFirstBoard()
{
    TViewOptions& v = View();
    if (v.ControlBoard[1] != 2) {
        ToggleBoards();
        return;
    }
    v.ControlBoard[1] = 1;
    // The second board's tools become the only listed ones, so this must read CBTabs2 before it is
    // cleared: 0x700 there hides 0x0FF.
    v.DisCBTabs = AllTools & ~v.CBTabs2;
    v.CBTabs2 = 0;
    const int tool = Current(1);
    SetCurrent(0, tool);
    const uint32_t cx = uint32_t(v.CBcx);
    // The remaining board takes over the second board's width from the high half; the unsigned
    // shift leaves that half zero.
    v.CBcx = int32_t(cx >> 16);
    Normalise();
    if (TControlBoard* b = GetControlBoard()) {
        // Layout is held off while the width changes, then done once by the explicit call.
        b->LayoutAllowed = false;
        b->SetWidth(b->PreferredWidth());
        b->LayoutAllowed = true;
        Relayout(b);
        Select(b, tool);
    }
}

void CloseSecondBoard()
{
    TViewOptions& v = View();
    if (v.ControlBoard[1] != 2) {
        ToggleBoards();
        return;
    }
    v.ControlBoard[1] = 0;
    // The second board's tools become hidden and do not return to the first board.
    v.DisCBTabs |= v.CBTabs2;
    v.CBTabs2 = 0;
    Normalise();
}

void Place(int placement)
{
    TViewOptions& v = View();
    v.ControlBoard[1] = uint8_t(placement);
    // Without two boards, this alone returns the second board's tools to the first.
    v.CBTabs2 = 0;
    if (placement == 2) {
        if (v.DisCBTabs & AllTools) {
            // Hidden tools, if any, fill the second board, and none stays hidden.
            v.CBTabs2 = v.DisCBTabs & AllTools;
            v.DisCBTabs = 0;
        } else {
            const int current = Current(0);
            int moved = 0;
            // Otherwise up to five tools move, from the highest number down, skipping the first
            // board's current one: with tool 9 current, 10, 8, 7, 6 and 5 go.
            for (int n = ControlBoardToolCount - 1; n >= 0 && moved < 5; --n)
                if (n != current) {
                    v.CBTabs2 |= Bit(n);
                    ++moved;
                }
        }
    }
    Normalise();
    RelayoutFirst();
    RelayoutSecond();
}

} // namespace

bool ExecuteBoardCommand(int32_t id)
{
    if (!LiveOptions().View)
        return false;
    if (id >= cmBoardHeadings && id < cmBoardHeadings + ControlBoardToolCount)
        FirstBoardItem(id - cmBoardHeadings);
    else if (id >= cmSecondBoardHeadings && id < cmSecondBoardHeadings + ControlBoardToolCount)
        SecondBoardItem(id - cmSecondBoardHeadings);
    else if (id == cmVederadUvuva)
        ToggleBoards();
    else if (id == cmCloseFirstBoard)
        CloseFirstBoard();
    else if (id == cmCloseSecondBoard)
        CloseSecondBoard();
    else if (id >= cmBoardLeft && id <= cmBoardBothSides)
        Place(id - cmBoardLeft);
    else if (id == cmHoverPreviews)
        View().Flags ^= vfHoverPreviews;
    else
        return false;
    // Reached only for handled commands; handlers such as ToggleBoards change just the options and
    // leave showing or hiding the boards to this update.
    UpdateMainUINow();
    return true;
}

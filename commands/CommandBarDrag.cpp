/*
 * Lets the user rearrange toolbars with the mouse while the customisation dialog is open.
 * StartCommandBarDrag registers the bars as targets and runs the drag; DragOver turns the pointer
 * into a list position through FindDropPosition, DragDrop inserts or moves the command, and
 * EndDrag removes one released away from its bar. The edits go to the command lists of the active
 * settings and only flag a relayout. RowResizeMessage is a separate path that changes a bar's row
 * count by its lower edge. The marker and the resize state live in the dialog's form, so both end
 * with it.
 */
#include "commands/CommandBarDrag.h"

#include <algorithm>
#include <cstdlib>

#include "commands/CommandBar.h"
#include "commands/CustomizeToolbars.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "foundation/Imaging.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

namespace {

// Horizontal extent of one placeable control in bar coordinates, with the index of its command in
// the bar's list.
struct TControlSpan {
    TControl* Control = nullptr;
    int32_t ListPosition = 0;
    int Left = 0, Right = 0;
};

// The bar's controls that take part in placing (no arrow halves), with the
// right edge of a split button reaching over its arrow.
std::vector<TControlSpan> Spans(const TCommandBar& bar)
{
    std::vector<TControlSpan> out;
    // Runs from the last control to the first; this order decides which control wins a tie in
    // FindDropPosition.
    for (int i = bar.ControlCount() - 1; i >= 0; --i) {
        TControl* c = bar.Controls(i);
        if (!c->Visible())
            continue;
        if (auto* b = dynamic_cast<TCommandBarButton*>(c)) {
            if (b->IsArrowPart)
                continue;
            int right = b->Left() + b->Width();
            if (b->Partner && b->Partner->IsArrowPart)
                right = std::max(right, b->Partner->Left() + b->Partner->Width());
            out.push_back({b, b->ListPosition, b->Left(), right});
        } else if (auto* k = dynamic_cast<TCommandBarComboBox*>(c)) {
            out.push_back({k, k->ListPosition, k->Left(), k->Left() + k->Width()});
        }
    }
    return out;
}

// -1 marks a control that stands for no list entry; callers that edit a list must test for it
// before indexing.
int32_t ListPositionOf(TControl* c)
{
    if (auto* b = dynamic_cast<TCommandBarButton*>(c))
        return b->ListPosition;
    if (auto* k = dynamic_cast<TCommandBarComboBox*>(c))
        return k->ListPosition;
    return -1;
}

int32_t CommandOf(TControl* c)
{
    if (auto* b = dynamic_cast<TCommandBarButton*>(c))
        return b->Command;
    if (auto* k = dynamic_cast<TCommandBarComboBox*>(c))
        return k->Command;
    return 0;
}

// The docked bar a bar stands for (itself, or the owner of an overflow bar).
const TCommandBar* Docked(const TCommandBar* bar) { return bar && bar->IsOverflowBar && bar->OwnerBar ? bar->OwnerBar : bar; }

void SetMarker(const TCommandBar* bar, POINT at)
{
    // Markers show only on the bars the open dialog customises.
    TCustomizeToolbarsForm* f = CustomizeToolbarsForm();
    if (!f)
        return;
    // Both the bar that loses the marker and the one that gets it are repainted. The new bar is
    // repainted even if it had the marker before, because the position may have moved.
    const TCommandBar* was = f->MarkerBar;
    f->MarkerBar = bar;
    f->MarkerAt = at;
    if (was && was != bar)
        const_cast<TCommandBar*>(was)->Invalidate();
    if (bar)
        const_cast<TCommandBar*>(bar)->Invalidate();
}

// Only sets a flag, so the controls are not rebuilt in the middle of a drag; StartCommandBarDrag
// still touches the dragged button after the drop.
void AskRelayout()
{
    if (TCustomizeToolbarsForm* f = CustomizeToolbarsForm())
        f->PendingRelayout = true;
}

} // namespace

TDropPosition FindDropPosition(const TCommandBar& bar, int x, int y)
{
    TDropPosition d;
    // 1.
    if (x < 0 || y < 0 || x >= bar.Width() || y >= bar.Height())
        return d;
    // 2.
    const TToolbarMetrics& m = ToolbarMetrics();
    const int pitch = m.ButtonPixels + m.ButtonGap;
    // With 24-pixel buttons and a gap of 2 the pitch is 26: y = 60 gives (60 - 2) / 26 = row 2,
    // whose top is 2 + 2 * 26 = 54. Points below the last used row count as that row.
    const int row = std::clamp((y - m.ButtonGap) / std::max(1, pitch), 0, std::max(0, bar.RowsUsed - 1));
    const int rowTop = m.ButtonGap + row * pitch;
    d.MarkerY = rowTop;
    // 3. The nearest control of the row; the first found wins a tie.
    const std::vector<TControlSpan> spans = Spans(bar);
    const TControlSpan* best = nullptr;
    int bestDistance = 0;
    for (const TControlSpan& s : spans) {
        // A control belongs to the row when its vertical centre lies in the row's button area, so
        // a combo box of another height than the buttons is still found.
        const int centre = s.Control->Top() + s.Control->Height() / 2;
        if (centre < rowTop || centre > rowTop + m.ButtonPixels)
            continue;
        // Zero anywhere over the control, otherwise the distance to its nearer edge.
        const int distance = x >= s.Left && x <= s.Right ? 0 : std::min(std::abs(x - s.Left), std::abs(x - s.Right));
        if (!best || distance < bestDistance) {
            best = &s;
            bestDistance = distance;
        }
    }
    // 4.
    if (best) {
        // Nearer to the left edge means in front of the control, otherwise behind it; the exact
        // middle counts as behind.
        if (std::abs(x - best->Left) < std::abs(x - best->Right)) {
            d.MarkerX = best->Left - m.ButtonGap / 2;
            d.ListPos = best->ListPosition;
        } else {
            d.MarkerX = best->Right + m.ButtonGap / 2;
            // The next position is looked up, not computed as +1, because gaps and row breaks take
            // list positions without having a control. With controls at 3 and 5 and a gap at 4, a
            // drop behind 3 yields 5. DropAppend remains when no control on this bar follows, so
            // it has to exceed every real position.
            int32_t next = DropAppend;
            for (const TControlSpan& s : spans)
                if (s.ListPosition > best->ListPosition && s.ListPosition < next)
                    next = s.ListPosition;
            d.ListPos = next;
        }
        return d;
    }
    // 5.
    if (const TCommandBar* overflow = bar.OverflowBar(); overflow && overflow->ControlCount() > 0) {
        // The row holds no control, so the drop goes in front of the first command that moved to
        // the overflow pop-up.
        int32_t first = DropAppend;
        for (const TControlSpan& s : Spans(*overflow))
            first = std::min(first, s.ListPosition);
        d.ListPos = first;
    }
    return d;
}

// Gives the bar's own, editable command list. A bar still on the defaults gets a copy of them
// first, so that an edit changes one entry and keeps the rest. The reference points into the
// settings passed in.
std::vector<int32_t>& OwnBarList(TToolbarSettings& s, int bar)
{
    auto& list = s.BarCommands[size_t(bar)];
    if (!list) {
        const std::span<const int32_t> defaults = s.CommandsOf(bar);
        list = std::vector<int32_t>(defaults.begin(), defaults.end());
    }
    return *list;
}

bool IsSelectedBar(const TCommandBar& bar)
{
    // An overflow bar counts as selected together with the docked bar that owns it.
    const TCommandBar* docked = Docked(&bar);
    return ToolbarCustomizing() && docked->Customizable && docked->BarIndex == SelectedToolbar();
}

// ---- the drag object ------------------------------------------------------------------------------------

TCommandBarDragControlObject::TCommandBarDragControlObject(TControl* control, TCommandBar* bar)
    : TDragControlObject(control), Bar(bar)
{
    TCustomizeToolbarsForm* f = CustomizeToolbarsForm();
    // A drag from the catalogue adds a command and has no list entry to move or remove.
    FromCatalogue = f && bar == f->Catalogue;
}

bool TCommandBarDragControlObject::InsideOwnBar(POINT screen) const
{
    // The docked bar and its overflow pop-up form one area, whichever of the two the drag began
    // on. A hidden one is skipped, as its bounds say nothing about the screen.
    const TCommandBar* docked = Docked(Bar);
    for (const TCommandBar* b : {docked, static_cast<const TCommandBar*>(docked->OverflowBar())}) {
        if (!b || !b->Showing())
            continue;
        const POINT p = const_cast<TCommandBar*>(b)->ScreenToClient(screen);
        if (p.x >= 0 && p.y >= 0 && p.x < b->Width() && p.y < b->Height())
            return true;
    }
    return false;
}

int TCommandBarDragControlObject::GetDragCursor(bool accepted, POINT screen)
{
    if (accepted)
        return 8;
    // The last cursor appears where the tests in EndDrag would let a release remove the command:
    // not from the catalogue and outside the own bar.
    return FromCatalogue || InsideOwnBar(screen) ? 7 : 40;
}

void TCommandBarDragControlObject::EndDrag(IDragTarget* target, POINT screen)
{
    // Comes before all the early returns, so the marker disappears however the drag ends.
    SetMarker(nullptr, POINT{0, 0});
    // 2.-3. A drop, a catalogue control, Esc or a release on its own bar
    // change nothing here.
    if (target || Dropped || FromCatalogue || Cancelled || InsideOwnBar(screen))
        return;
    // 4. Dragged off the bar: the command goes.
    TToolbarManager* m = GetToolbarManager();
    const int bar = Docked(Bar)->BarIndex;
    if (!m || bar < 0 || bar >= ToolbarBarCount)
        return;
    TToolbarSettings& s = m->GetActiveSettings();
    std::vector<int32_t>& list = OwnBarList(s, bar);
    const int32_t at = ListPositionOf(Control);
    if (at < 0 || size_t(at) >= list.size())
        return;
    list.erase(list.begin() + at);
    s.Modified = true;
    AskRelayout();
}

// ---- the target -----------------------------------------------------------------------------------------

bool TCommandBarDropTarget::DragOver(TDragControlObject* source, POINT client, TDragState state)
{
    auto* o = dynamic_cast<TCommandBarDragControlObject*>(source);
    if (state == dsDragLeave || !o || !Bar->Customizable || !IsSelectedBar(*Bar)) {
        // Clears the marker only if it is on this bar; another target may have set its own
        // already.
        if (const TCustomizeToolbarsForm* f = CustomizeToolbarsForm(); f && f->MarkerBar == Bar)
            SetMarker(nullptr, POINT{0, 0});
        return false;
    }
    const TDropPosition d = FindDropPosition(*Bar, client.x, client.y);
    bool accepted = d.ListPos >= 0;
    if (accepted && !o->FromCatalogue) {
        // Only a move that changes the order.
        const int32_t own = ListPositionOf(o->Control);
        // Moves stay within one docked bar and its overflow. For a control at position 3, dropping
        // at 3 (before itself) or 4 (right behind itself) would leave the list as it is, so both
        // are refused.
        accepted = Docked(o->Bar) == Docked(Bar) && (d.ListPos < own || d.ListPos > own + 1);
    }
    SetMarker(accepted ? Bar : nullptr, POINT{d.MarkerX, d.MarkerY});
    return accepted;
}

void TCommandBarDropTarget::DragDrop(TDragControlObject* source, POINT client)
{
    auto* o = dynamic_cast<TCommandBarDragControlObject*>(source);
    TToolbarManager* m = GetToolbarManager();
    // Goes first so that no marker is left behind when the drop is then rejected.
    SetMarker(nullptr, POINT{0, 0});
    if (!o || !m)
        return;
    // 1.
    const TDropPosition d = FindDropPosition(*Bar, client.x, client.y);
    if (d.ListPos < 0)
        return;
    // 2.
    const int bar = Docked(Bar)->BarIndex;
    TToolbarSettings& s = m->GetActiveSettings();
    std::vector<int32_t>& list = OwnBarList(s, bar);
    const int32_t id = CommandOf(o->Control);
    // The command is inserted as a new entry; DropAppend or a position past the end appends it.
    if (o->FromCatalogue) {
        // 3.
        list.insert(d.ListPos == DropAppend || size_t(d.ListPos) > list.size() ? list.end() : list.begin() + d.ListPos, id);
        // A stored width of 0 stands for the default width. The width is raised to the bar's
        // minimum if it falls short, and never reduced here.
        const int32_t width = s.BarWidths[size_t(bar)] ? s.BarWidths[size_t(bar)] : s.GetDefaultBarWidth(bar);
        if (width < s.GetBarMinWidth(bar))
            s.BarWidths[size_t(bar)] = s.GetBarMinWidth(bar);
    } else {
        // 4.
        const int32_t old = ListPositionOf(o->Control);
        if (old < 0 || size_t(old) >= list.size())
            return;
        // Erasing first shifts all later entries down by one, hence the -1 for a move to the
        // right. In A B C D, moving A (0) to 3 leaves B C D and inserts at 2: B C A D. A move to
        // the left needs no correction. The size test adds 1 because the list is already one
        // shorter than when the position was found.
        list.erase(list.begin() + old);
        if (d.ListPos == DropAppend || size_t(d.ListPos) > list.size() + 1)
            list.push_back(id);
        else
            list.insert(list.begin() + (old < d.ListPos ? d.ListPos - 1 : d.ListPos), id);
    }
    // Tells EndDrag not to remove the command, and StartCommandBarDrag not to restore the button's
    // check state.
    o->Dropped = true;
    // 5.
    s.Modified = true;
    AskRelayout();
}

// Returns false if no drag was started, and true once one has run, whatever its result. The
// control must lie on the selected bar, its overflow, or the catalogue.
bool StartCommandBarDrag(TCommandBar& bar, TControl* control)
{
    TCustomizeToolbarsForm* f = CustomizeToolbarsForm();
    if (!f || !control || (!IsSelectedBar(bar) && &bar != f->Catalogue))
        return false;
    // The arrow half of a split button has no place of its own in the order, so its main half is
    // dragged instead.
    if (auto* b = dynamic_cast<TCommandBarButton*>(control); b && b->IsArrowPart)
        control = b->Partner ? b->Partner : control;
    // Every docked bar takes drops while the drag runs.
    std::vector<std::unique_ptr<TCommandBarDropTarget>> targets;
    if (TCommandBarBand* band = GetCommandBarBand())
        for (TCommandBar* docked : band->Bars)
            if (docked)
                for (TCommandBar* b : {docked, docked->OverflowBar()})
                    if (b) {
                        // The vector owns the targets, while the bars are given plain pointers to
                        // them.
                        targets.push_back(std::make_unique<TCommandBarDropTarget>(b));
                        SetDragTarget(b, targets.back().get());
                    }
    // The dragged button shows as checked while it travels.
    auto* button = dynamic_cast<TCommandBarButton*>(control);
    const uint8_t state = button ? button->CheckState : 0;
    if (button) {
        button->CheckState = 1;
        button->Invalidate();
    }
    TCommandBarDragControlObject drag(control, &bar);
    // The drag must be over when this returns: the drag object and the targets are locals, and
    // Dropped is read next.
    RunControlDrag(&drag);
    if (button && !drag.Dropped) {
        button->CheckState = state;
        button->Invalidate();
    }
    // Has to happen before the vector is destroyed, or the bars would keep pointers to freed
    // targets.
    for (const auto& t : targets)
        SetDragTarget(t->Bar, nullptr);
    return true;
}

void PaintDropMarker(const TCommandBar& bar, HDC dc)
{
    const TCustomizeToolbarsForm* f = CustomizeToolbarsForm();
    if (!f || f->MarkerBar != &bar)
        return;
    const POINT at = f->MarkerAt;
    // Two pixels wide around the marker position and one button high. Inverting keeps it visible
    // on light and dark pixels alike, but a second call in the same paint would erase it.
    RECT r{at.x - 1, at.y, at.x + 1, at.y + ToolbarMetrics().ButtonPixels};
    InvertRect(dc, &r);
}

// ---- row resizing ---------------------------------------------------------------------------------------

namespace {

// The grip is a thin strip along the lower edge, leaving out the same width at both ends.
bool OnRowGrip(const TCommandBar& bar, POINT p)
{
    const int g = ScaleByDpi(2);
    return p.y >= bar.Height() - g && p.y < bar.Height() && p.x >= g && p.x < bar.Width() - g;
}

bool RowResizable(const TCommandBar& bar)
{
    return ToolbarLayout() != 0 && bar.Customizable && !bar.IsOverflowBar && IsSelectedBar(bar);
}

void ShowLine(TCustomizeToolbarsForm::TRowResize& rows)
{
    TCommandBar* bar = rows.Bar;
    // Created on the first call and reused until EndRowResize; later calls only move it. It is a
    // window of its own, so it can lie below the bar's client area, and needs screen coordinates.
    if (!rows.Line) {
        rows.Line = std::make_unique<TForm>(nullptr);
        rows.Line->BorderStyle = bsNone;
        rows.Line->FormStyle = fsStayOnTop;
        rows.Line->BorderIcons = 0;
        rows.Line->SetColor(clBlack);
    }
    const POINT at = bar->ClientToScreen(POINT{0, rows.LineY});
    rows.Line->SetBounds(at.x, at.y, bar->Width(), std::max(1, ToolbarMetrics().ThinLine));
    rows.Line->Show();
}

void EndRowResize(TCustomizeToolbarsForm::TRowResize& rows)
{
    rows.Line.reset();
    // Cleared before the capture is released, so that messages caused by the release find no
    // resize in progress.
    rows.Bar = nullptr;
    ReleaseCapture();
}

// Rounds to the nearest integer, halves away from zero: 7 / 2 gives (14 + 2) / 4 = 4, and -7 / 2
// gives -4. A divisor of zero or less yields 0.
int RoundDiv(int a, int b) { return b <= 0 ? 0 : (a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b))); }

} // namespace

// The row count whose height comes nearest, at least 1. With 24-pixel buttons and a gap of 2,
// height 66 gives 64 / 26, rounded to 2, and height 67 gives 65 / 26 = 2.5, rounded to 3.
int RowsAtHeight(int height)
{
    const TToolbarMetrics& m = ToolbarMetrics();
    return std::max(1, RoundDiv(height - m.ButtonGap, m.ButtonPixels + m.ButtonGap));
}

// Handles a mouse message for row resizing; true means it was used up here. While a resize runs on
// this bar, its messages are handled before any test of the grip, since the pointer may be far
// from it.
bool RowResizeMessage(TCommandBar& bar, unsigned msg, POINT p)
{
    const TToolbarMetrics& m = ToolbarMetrics();
    const int g = ScaleByDpi(2);
    // Rows are resized only while the dialog is open.
    TCustomizeToolbarsForm* f = CustomizeToolbarsForm();
    if (!f)
        return false;
    TCustomizeToolbarsForm::TRowResize& resize = f->RowResize;
    if (resize.Bar == &bar) {
        switch (msg) {
        case WM_MOUSEMOVE: {
            const int rows = RowsAtHeight(p.y + resize.GrabOffset);
            // The line moves only when the count changes, so it jumps from row to row. It sits
            // just above the lower edge of the bar at that count, from which RowsAtHeight gets the
            // same count back on release.
            if (rows != RowsAtHeight(resize.LineY)) {
                resize.LineY = m.ButtonGap + rows * (m.ButtonPixels + m.ButtonGap) - g;
                ShowLine(resize);
            }
            return true;
        }
        case WM_LBUTTONUP: {
            const int rows = RowsAtHeight(resize.LineY);
            EndRowResize(resize);
            f->SetBarRows(bar.BarIndex, rows);
            return true;
        }
        // Drops the resize without changing the rows; false lets the message be handled further.
        case WM_CANCELMODE: EndRowResize(resize); return false;
        default: return false;
        }
    }
    if (!ToolbarCustomizing() || !RowResizable(bar))
        return false;
    const bool grip = OnRowGrip(bar, p);
    switch (msg) {
    // Returns false so that the move still reaches the bar's normal handling after the cursor is
    // set.
    case WM_MOUSEMOVE: bar.Cursor = grip ? crSizeNS : crDefault; return false;
    case WM_LBUTTONDOWN:
        if (!grip)
            return false;
        resize.Bar = &bar;
        // Keeps the line from jumping to the pointer: with height 80, a 2-pixel grip and a press
        // at y = 79 the offset is -1, so the unmoved pointer still means 78, where the line
        // starts.
        resize.GrabOffset = bar.Height() - g - p.y;
        resize.LineY = bar.Height() - g;
        ShowLine(resize);
        // With the capture the bar keeps getting moves and the release when the pointer leaves it,
        // as it must when rows are added.
        SetCapture(bar.Handle());
        return true;
    case WM_LBUTTONDBLCLK:
        if (!grip)
            return false;
        f->ResetBarRows(bar.BarIndex);
        return true;
    default: return false;
    }
}

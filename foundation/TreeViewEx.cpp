/*
 * Draws a tree as lines of marked-up text in an inner box, and gives list boxes the same painted
 * scroll bar. Changes to nodes, selection or scroll position show after Rebuild, which turns the
 * expanded nodes into one line each, measures them, decides on the bars and places everything.
 * Clicks and bar movements come back through callbacks, change that state and call Rebuild again.
 * Line numbers agree between markup and scrolling because both use the same walk over the visible
 * nodes. The list boxes instead keep their bar beside them in the parent and update it whenever
 * their view, place or visibility changes.
 */
#include "foundation/TreeViewEx.h"

#include <algorithm>
#include <climits>

#include "foundation/Colors.h"
#include "foundation/GuiColors.h"
#include "foundation/Imaging.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"

// ---- nodes ---------------------------------------------------------------------------

TTreeNodeEx::TTreeNodeEx(TTreeNodeEx* parent, const std::string& caption, int32_t id)
    : Parent(parent), Caption(caption), Id(id)
{
}

// Frees the whole subtree. The parent is not told, so a child deleted on its own must also be
// taken out of its parent's list.
TTreeNodeEx::~TTreeNodeEx()
{
    for (int i = 0; i < Count(); ++i)
        delete Child(i);
}

TTreeNodeEx* TTreeNodeEx::AddChild(const std::string& caption, int32_t id)
{
    auto* node = new TTreeNodeEx(this, caption, id);
    Add(node);
    return node;
}

TTreeNodeEx* TTreeNodeEx::FindById(int32_t id) const
{
    // The node itself is not tested, so a search from the root cannot return the root, whose Id is
    // 0 by default. If an id occurs twice, the later node wins.
    for (int i = Count() - 1; i >= 0; --i) {
        TTreeNodeEx* child = Child(i);
        if (child->Id == id)
            return child;
        if (TTreeNodeEx* found = child->FindById(id))
            return found;
    }
    return nullptr;
}

void TTreeNodeEx::ExpandParents()
{
    for (TTreeNodeEx* p = Parent; p; p = p->Parent)
        p->Collapsed = false;
}

bool TTreeNodeEx::IsAncestorOf(const TTreeNodeEx* node) const
{
    // A null node gives false, and a node is not its own ancestor; BuildMarkup relies on both when
    // nothing is selected and for the selected row.
    for (const TTreeNodeEx* p = node ? node->Parent : nullptr; p; p = p->Parent)
        if (p == this)
            return true;
    return false;
}

// ---- the tree ------------------------------------------------------------------------

namespace {

// Puts the decimal colour value between two copies of the code: colour 0x0000FF becomes the code,
// 255 and the code again. The mask drops bits above the 24 colour bits.
std::string Colour(char code, COLORREF c) { return code + std::to_string(c & 0xFFFFFF) + code; }

// Whether every ancestor below the root is expanded.
bool NodeVisible(const TTreeNodeEx* node)
{
    // The loop stops before the root, which has no line of its own and whose Collapsed flag the
    // walk below ignores.
    for (const TTreeNodeEx* p = node->Parent; p && p->Parent; p = p->Parent)
        if (p->Collapsed)
            return false;
    return true;
}

// Calls f for a node before its children and skips what lies under a collapsed node, so the order
// of calls is the order of lines.
template <typename F> void EachVisible(const TTreeNodeEx* node, int depth, F&& f)
{
    for (int i = 0; i < node->Count(); ++i) {
        const TTreeNodeEx* child = node->Child(i);
        f(child, depth);
        if (!child->Collapsed)
            EachVisible(child, depth + 1, f);
    }
}

} // namespace

TTreeViewEx::TTreeViewEx(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetColor(TColor(GuiColors().Main));
    FHorzBar = new TScrollBarEx(this);
    FHorzBar->Vertical = false;
    FHorzBar->SmallChange = 2 * ScaleByDpi(5);
    FHorzBar->SetParent(this);
    FHorzBar->Hide();
    FVertBar = new TScrollBarEx(this);
    FVertBar->SetParent(this);
    FVertBar->Hide();
    FBox = new THyperBox(this);
    FBox->SetParent(this);
    FBox->LinksStyled = false;
    FBox->Framed = false;
    FBox->ApplyGuiColors();
    FBox->OnLinkClick = [this](THyperBox*, THyperBoxHLink* link, POINT p, bool dbl) { LinkClicked(link, p, dbl); };
    FBox->OnDrag = [this](THyperBox* box, int& cursor) {
        // The source is fixed at the first drag event and kept until the drop or the next click,
        // while the target follows the pointer.
        if (FDragged < 0)
            FDragged = NodeOfLink(box->PressedLink());
        // The drop goes where the pointer last was (releasing the capture
        // takes the box's hot link away).
        FDropTarget = NodeOfLink(box->HotLink());
        cursor = DropAllowed(FDropTarget) ? HyperBoxArrowCursor : crNo;
    };
    FBox->OnDrop = [this](THyperBox*) {
        const int32_t dragged = FDragged, target = FDropTarget;
        // DropAllowed reads FDragged, so it has to run before the reset below. The reset comes
        // before the handler, which therefore finds no drag in progress.
        const bool allowed = DropAllowed(target);
        FDragged = FDropTarget = -1;
        if (dragged >= 0 && allowed && OnNodeDrop)
            OnNodeDrop(this, dragged, target);
    };
    FHorzBar->OnChange = [this](TScrollBarEx* b) { BarChanged(b); };
    FVertBar->OnChange = [this](TScrollBarEx* b) { BarChanged(b); };
}

TTreeViewEx::~TTreeViewEx() = default;

int32_t TTreeViewEx::NodeOfLink(const THyperBoxHLink* link)
{
    if (!link)
        return -1;
    // One number tells a row's two links apart: node 5 has caption link 5 and glyph link ~5 = -6,
    // and ~(-6) gives 5 back. Node ids must therefore be 0 or above.
    return link->Id < 0 ? ~link->Id : link->Id;
}

bool TTreeViewEx::DropAllowed(int32_t target) const
{
    // Without an OnNodeDragOver handler no drop is taken. Whether a node may land inside its own
    // subtree is left to that handler.
    return FDragged >= 0 && target >= 0 && target != FDragged && OnNodeDragOver &&
           OnNodeDragOver(const_cast<TTreeViewEx*>(this), FDragged, target);
}

std::string TTreeViewEx::BuildMarkup() const
{
    const TGuiColors& c = GuiColors();
    const TTreeNodeEx* selected = SelectedId == -1 ? nullptr : FRoot.FindById(SelectedId);
    std::string text;
    bool first = true;
    EachVisible(&FRoot, 0, [&](const TTreeNodeEx* node, int depth) {
        // The break goes before each line but the first, so no empty last line adds to the line
        // count that Rebuild scrolls by.
        if (!first)
            text += '\x0D';
        first = false;
        const bool isSelected = node == selected;
        const bool above = node->IsAncestorOf(selected);
        if (isSelected)
            text += Colour('\x10', c.Accent) + Colour('\x0E', c.Window);
        for (int d = 0; d < depth; ++d)
            text += " \x0B ";
        text += ' ';
        if (node->Count() > 0)
            text += FormatHyperLink(~node->Id, std::string(1, node->Collapsed ? '\x07' : '\x06'));
        else
            text += '\x0B';
        text += ' ';
        // Nodes above the selection are emphasised, so a selection hidden in a collapsed branch
        // can still be traced.
        if (above)
            text += '\x0C' + Colour('\x0E', c.Emphasis);
        text += FormatHyperLink(node->Id, node->Caption);
        // Puts the normal colours back, since the next row sets none of its own unless it is
        // selected or above the selection.
        if (above)
            text += '\x0C' + Colour('\x0E', c.Text);
        else if (isSelected)
            text += Colour('\x10', c.Main) + Colour('\x0E', c.Text);
    });
    return text;
}

void TTreeViewEx::Rebuild()
{
    // Setting the bars and the height below can lead back here or to BarChanged; the flag stops
    // both from starting a second pass.
    if (FRebuilding)
        return;
    FRebuilding = true;
    FBox->ApplyGuiColors();
    FBox->BackgroundColor = ColorToRGB(Color());
    FBox->SetText8(BuildMarkup());
    // This first layout only measures: with unlimited rows and no offset it yields the line count
    // and the widest line, and painting is held back meanwhile.
    FBox->VisibleRows = HyperBoxUnlimitedRows;
    FBox->HorzOffset = 0;
    FBox->PaintingSuppressed = true;
    FBox->Layout(INT_MAX / 2);
    FBox->PaintingSuppressed = false;
    const int lh = FBox->GetLineHeight();
    const int margin = FBox->Margin, top = FBox->TopMargin;
    const int lines = FBox->LineCount();
    const int barV = FVertBar->CellSize(), barH = FHorzBar->CellSize();
    // Whole rows only, less the margins and the one-pixel frame. Height 205, top margin 4 and line
    // height 18 give 195 / 18 = 10 rows.
    int rows = std::max(0, (Height() - 2 * top - 2) / lh);
    const bool needV0 = rows < lines;
    const bool needH = Width() - (needV0 ? barV : 0) - 2 < 2 * margin + FBox->WidestLine();
    if (needH)
        rows = std::max(0, (Height() - 2 * top - 2 - barH) / lh);
    // Each bar takes room that may call for the other. Ten lines in ten rows need no vertical bar
    // until a horizontal one leaves nine rows. One recheck is enough, as less width cannot undo
    // needH.
    const bool needV = rows < lines;
    FRows = rows;
    int32_t& topRow = TopRow();
    // This is a reference, so the clamped value also lands in the owner's variable. With 30 lines
    // and 10 rows the top row ends at 20.
    topRow = std::clamp(topRow, 0, std::max(0, lines - rows));
    const int boxWidth = std::max(0, Width() - 2 - (needV ? barV : 0));
    const int boxHeight = rows * lh + top;
    // No more than the excess width scrolls.
    const int excess = std::max(0, 2 * margin + FBox->WidestLine() - boxWidth);
    // The offset runs from -excess to 0 and the bar shows its negative. A widest line of 300,
    // margins of 4 and a box of 200 give an excess of 108.
    int32_t& offset = HorzOffset();
    offset = needH ? std::clamp(offset, -excess, 0) : 0;
    FBox->HorzOffset = offset;
    FBox->SetBounds(1, 1, boxWidth, boxHeight);
    FBox->Layout(INT_MAX / 2, &topRow);
    // The control shrinks to whole rows: 10 rows of 18 with margin 4 make 190 without a horizontal
    // bar. The next Rebuild gets 180 / 18 = 10 rows again, so the height settles.
    const int ownHeight = boxHeight + top + 2 + (needH ? barH : 0);
    if (ownHeight != Height())
        SetHeight(ownHeight);
    if (needH) {
        FHorzBar->Min = 0;
        FHorzBar->Max = FBox->WidestLine() + 2 * margin;
        FHorzBar->PageSize = boxWidth;
        FHorzBar->LargeChange = boxWidth * 9 / 10;
        FHorzBar->Position = -offset;
        FHorzBar->SetBounds(1, Height() - 1 - barH, boxWidth, barH);
        FHorzBar->Layout();
        FHorzBar->Show();
        FHorzBar->Invalidate();
    } else
        FHorzBar->Hide();
    if (needV) {
        // This bar counts rows, the horizontal one pixels. A page step keeps one old row in sight,
        // yet moves by at least one.
        FVertBar->Min = 0;
        FVertBar->Max = lines;
        FVertBar->PageSize = rows;
        FVertBar->LargeChange = std::max(1, rows - 1);
        FVertBar->Position = topRow;
        FVertBar->SetBounds(Width() - 1 - barV, 1, barV, Height() - 2 - (needH ? barH : 0));
        FVertBar->Layout();
        FVertBar->Show();
        FVertBar->Invalidate();
    } else
        FVertBar->Hide();
    FBox->Invalidate();
    Invalidate();
    FRebuilding = false;
}

int TTreeViewEx::LineOfNode(int32_t id) const
{
    int line = 0, found = -1;
    // The walk cannot be stopped early, so the test on found keeps the first match.
    EachVisible(&FRoot, 0, [&](const TTreeNodeEx* node, int) {
        if (found < 0 && node->Id == id)
            found = line;
        ++line;
    });
    return found;
}

void TTreeViewEx::ShowSelected(int32_t id)
{
    // Selection and expansion come before Rebuild, and scrolling after it, because ScrollIntoView
    // needs the new row count and a visible line. OnSelectionChanged is not called.
    SelectedId = id;
    if (TTreeNodeEx* node = id >= 0 ? FRoot.FindById(id) : nullptr)
        node->ExpandParents();
    Rebuild();
    if (id >= 0)
        ScrollIntoView(id);
    Repaint();
}

void TTreeViewEx::ScrollIntoView(int32_t id)
{
    if (!TopRowVar || FRows < 1)
        return;
    const int line = LineOfNode(id);
    if (line < 0)
        return;
    if (line < *TopRowVar)
        *TopRowVar = line;
    else if (line >= *TopRowVar + FRows)
        *TopRowVar = line - FRows + 1;
    Rebuild();
}

void TTreeViewEx::LinkClicked(THyperBoxHLink* link, POINT p, bool doubleClick)
{
    // A drag starts with a click on its node.
    FDragged = -1;
    if (!link)
        return;
    if (link->Id < 0) {
        TTreeNodeEx* node = FRoot.FindById(~link->Id);
        if (!node)
            return;
        node->Collapsed = !node->Collapsed;
        TTreeNodeEx* selected = SelectedId == -1 ? nullptr : FRoot.FindById(SelectedId);
        // Collapsing over the selected node moves the selection to the collapsed one, without a
        // call to OnSelectionChanged.
        if (selected && !NodeVisible(selected))
            SelectedId = node->Id;
        if (OnExpandCollapse)
            OnExpandCollapse(this);
    } else {
        // Handlers run after SelectedId is set but before Rebuild, so they see the new selection
        // while the box still holds the old text.
        const bool changed = SelectedId != link->Id;
        SelectedId = link->Id;
        if (changed && OnSelectionChanged)
            OnSelectionChanged(this, p);
        if (doubleClick && OnNodeDblClick)
            OnNodeDblClick(this);
    }
    Rebuild();
    Repaint();
}

void TTreeViewEx::SetAllCollapsed(bool collapsed)
{
    std::function<void(TTreeNodeEx*)> walk = [&](TTreeNodeEx* node) {
        for (int i = 0; i < node->Count(); ++i) {
            TTreeNodeEx* child = node->Child(i);
            // Childless nodes keep their flag, so children added to one later are not hidden by an
            // earlier collapse of everything.
            if (child->Count() > 0)
                child->Collapsed = collapsed;
            walk(child);
        }
    };
    walk(&FRoot);
    TTreeNodeEx* selected = SelectedId == -1 ? nullptr : FRoot.FindById(SelectedId);
    if (selected && !NodeVisible(selected)) {
        // The selection moves to its top-level node.
        while (selected->Parent && selected->Parent->Parent)
            selected = selected->Parent;
        SelectedId = selected->Id;
    }
    Rebuild();
}

void TTreeViewEx::BarChanged(TScrollBarEx* bar)
{
    if (FRebuilding)
        return;
    if (bar == FHorzBar) {
        FBox->HorzOffset = -bar->Position;
        HorzOffset() = -bar->Position;
    } else
        TopRow() = bar->Position;
    Rebuild();
    Repaint();
}

void TTreeViewEx::Paint()
{
    HDC dc = FCanvas.Handle();
    const RECT r{0, 0, Width(), Height()};
    FrameRect(dc, &r, HBRUSH(GetStockObject(GuiColors().FrameBrush)));
    FillRectColor(dc, RECT{1, 1, Width() - 1, Height() - 1}, ColorToRGB(Color()));
}

void TTreeViewEx::WndProc(TMessage& m)
{
    if (m.Msg == WM_MOUSEWHEEL) {
        // Collects small wheel movements until they make a full notch of 120: two deltas of 80
        // give no notch, then one with 40 left over. Division rounds towards zero, so both
        // directions behave alike. A positive notch scrolls three rows up.
        FWheelRest += GET_WHEEL_DELTA_WPARAM(m.WParam);
        const int notches = FWheelRest / WHEEL_DELTA;
        FWheelRest -= notches * WHEEL_DELTA;
        if (notches && FVertBar->Visible())
            FVertBar->SetPosition(FVertBar->Position - 3 * notches);
        return;
    }
    TCustomControl::WndProc(m);
}

// ---- list boxes ----------------------------------------------------------------------

bool IsListBoxScrollable(TListBox* list)
{
    const int rowHeight = list->RowHeight();
    // Counts whole rows: a height of 100 with rows of 18 holds 5, so a sixth item makes the list
    // scrollable. The first test also guards the division.
    return rowHeight > 0 && list->Count() > list->ClientHeight() / rowHeight;
}

TListBoxEx::TListBoxEx(TComponent* AOwner) : TListBox(AOwner)
{
    OwnScrollBar = false;
    FBar = new TScrollBarEx(this);
    FBar->Hide();
    FBar->OnChange = [this](TScrollBarEx*) { ScrollTo(); };
    // This handler keeps the bar in step with the list. Code that assigns another one must call
    // UpdateBar itself.
    OnViewChanged = [this](TObject*) { UpdateBar(); };
}

void TListBoxEx::ScrollTo() { SetTopIndex(FBar->Position); }

void TListBoxEx::UpdateBar()
{
    const int rowHeight = RowHeight();
    const int border = 1;
    const int clientHeight = std::max(0, Height() - 2 * border);
    const int rows = rowHeight > 0 ? clientHeight / rowHeight : 0;
    if (!Parent() || !Visible() || Count() <= rows) {
        FBar->Hide();
        return;
    }
    FBar->Min = 0;
    FBar->Max = Count();
    FBar->LargeChange = std::max(1, rows - 1);
    FBar->PageSize = rows;
    FBar->Position = TopIndex();
    FBar->Layout(clientHeight);
    const int w = FBar->CellSize();
    // The bar is a child of the list's parent, so its place is in the parent's coordinates: Left
    // 10, Width 200 and a bar 15 wide give 194, just inside the right border.
    FBar->SetBounds(Left() + Width() - border - w, Top() + border, w, clientHeight);
    FBar->Show();
    if (FBar->HandleAllocated())
        SetWindowPos(FBar->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    FBar->Repaint();
}

void TListBoxEx::ParentChanged()
{
    TListBox::ParentChanged();
    // The bar must have the new parent before UpdateBar places it in that parent's coordinates.
    FBar->SetParent(Parent());
    UpdateBar();
}

void TListBoxEx::BoundsChanged()
{
    TListBox::BoundsChanged();
    UpdateBar();
}

void TListBoxEx::VisibleChanged()
{
    TListBox::VisibleChanged();
    // As a sibling, the bar would stay on screen when the list is hidden.
    if (!Visible())
        FBar->Hide();
    else
        UpdateBar();
}

TNonFlickListBox::TNonFlickListBox(TComponent* AOwner) : TListBoxEx(AOwner) {}

void TNonFlickListBox::CreateHosted()
{
    TListBoxEx::CreateHosted();
    // Applies a colour that was set before the window existed, when SetBackgroundColor could only
    // store it.
    SetBaseColor(EraseColor());
}

void TNonFlickListBox::SetBackgroundColor(uint32_t color)
{
    FBackground = color;
    if (HandleAllocated())
        SetBaseColor(EraseColor());
}

COLORREF TNonFlickListBox::EraseColor() const
{
    if (FBackground == 0x80000000)
        return ColorToRGB(clWindow);
    if (FBackground == 0xFF000000)
        return ColorManager ? ColorManager->Color(dcPageBackground) : DefaultDocColor(dcPageBackground);
    return FBackground & 0xFFFFFF;
}

RECT TNonFlickListBox::EraseArea() const
{
    // With 8 items, top index 5 and rows of 18, three items fill 54 pixels and the area starts
    // there. When items reach the bottom, top equals bottom and the area is empty.
    const int shown = std::max(0, Count() - TopIndex());
    return RECT{0, std::min(ClientHeight(), shown * RowHeight()), ClientWidth(), ClientHeight()};
}

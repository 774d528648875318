// The document map: the heading list, its drawing, the mouse (click, hover
// preview, move and level drags) and the map's commands.
#include "shell/DocMap.h"

#include <algorithm>
#include <cstdlib>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "commands/ToolbarImages.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/OperationArgs.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "foundation/Units.h"
#include "foundation/Imaging.h"
#include "layout/Caret.h"
#include "layout/Paginate.h"
#include "layout/Line.h"
#include "layout/Box.h"
#include "layout/PaintDocView.h"
#include "layout/CollapsedHeadings.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Clipboard.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "resources/CommandIds.h"
#include "services/find_clip/Clipboard.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormHint.h"
#include "platform/vcl/Hints.h"
#include "shell/DocFormMouse.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/MainUI.h"
#include "shell/PanelListBox.h"
#include "shell/PanelState.h"

namespace {

// Design pixels at 96 DPI.
constexpr int IndentPerLevel = 22, Margin = 3, GlyphSize = 9;
// Timer id that WndProc compares with WParam; timer messages with another id go on to the base
// class.
constexpr UINT_PTR tmAutoScroll = 7;
// Each tick scrolls one line, so a drag held outside the map moves about five lines a second.
constexpr UINT AutoScrollMs = 200;
constexpr int32_t sndCopySelection = 2320;
// Stores the reason and returns false, so a command check can refuse and explain itself in a
// single return statement.
bool Refuse(uint8_t reason)
{
    SetUnavailableReason(reason);
    return false;
}

int Indent() { return ScaleByDpi(IndentPerLevel); }
int MarginPx() { return ScaleByDpi(Margin); }

// The chosen and folded marks are bits in the paragraph's Flags, not in the item. They therefore
// outlive the item list when DocMapItemsOf replaces it. An item without a paragraph counts as
// neither chosen nor folded.
bool IsSelected(const TDocMapItem& item) { return item.Paragraph && (item.Paragraph->Flags & pfMapSelected); }
bool IsCollapsed(const TDocMapItem& item) { return item.Paragraph && (item.Paragraph->Flags & pfMapCollapsed); }

void SetParFlag(const TDocMapItem& item, uint16_t flag, bool on)
{
    if (!item.Paragraph)
        return;
    if (on)
        item.Paragraph->Flags = uint16_t(item.Paragraph->Flags | flag);
    else
        item.Paragraph->Flags = uint16_t(item.Paragraph->Flags & ~flag);
}

// A heading whose next item is deeper and shown carries an expand glyph.
bool HasChildren(const TDocMapItems& items, int i)
{
    // Levels count from 0 and DocMapDepth() is the deepest level shown: at depth 1 a level 0
    // heading followed by a level 1 heading has a glyph, but a level 1 heading followed by a level
    // 2 heading has none.
    const int n = int(items.Items.size());
    return i + 1 < n && items.Items[size_t(i + 1)].Level > items.Items[size_t(i)].Level &&
           items.Items[size_t(i + 1)].Level <= DocMapDepth();
}

// During a temporary show the place to compare with is the caret saved in the highlight state;
// otherwise it is the document's own caret.
TDocPos CaretBeforeShow(TDoc& doc)
{
    const THighlightState* s = FindHighlightState(doc);
    return s && s->ShowState != 0 ? s->SavedCaret : doc.Caret;
}

TDocMap* TheMap() { return static_cast<TDocMap*>(ToolPanel(ctHeadings)); }

} // namespace

// Called by the panels' state when a document closes.
void ForgetDocMapDocument(TDoc& doc)
{
    // The panel may not exist when a document closes, so a null map is simply skipped.
    if (TDocMap* map = TheMap())
        map->ForgetDocument(doc);
}

// ---- the control ---------------------------------------------------------------------------------

TDocMap::TDocMap(TComponent* owner) : TCustomControl(owner)
{
    LineHeight = GetListItemHeight();
    ShowHint = true;
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        if (b == mbLeft)
            MouseDownAt(POINT{x, y}, s);
    };
    OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { MouseMoveAt(POINT{x, y}, s); };
    OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        if (b == mbLeft)
            MouseUpAt(POINT{x, y}, s);
        else if (b == mbRight) {
            // Ends a left-button drag that is still running before the menu opens. CancelMode also
            // sets FIgnoreUp, so the later left release does not count as a click.
            CancelMode();
            if (PopupMenu) {
                const POINT at = ClientToScreen(POINT{x, y});
                PopupMenu->Popup(at.x, at.y);
            }
        }
    };
    OnDblClick = [this](TObject*) {
        // The double-click event brings no position, so the pointer is read from the screen and
        // converted to client coordinates.
        POINT p{};
        GetCursorPos(&p);
        DoubleClickAt(ScreenToClient(p));
    };
}

TDocMap::~TDocMap()
{
    HideLevelHint();
    delete FLevelHint;
    delete FLineHint;
}

// Only stores the pointers; the list itself belongs to the document's panel state. Lines holds
// indexes into that list, so after a new list is set Rebuild must run before the rows are used.
void TDocMap::SetItems(TDoc* doc, TDocMapItems* items)
{
    Doc = doc;
    Items = items;
}

// Drops both pointers, as the list goes away with the document's state. RefreshPending makes the
// next RefreshDocMapTool bind and rebuild even if nothing else seems to have changed.
void TDocMap::ForgetDocument(TDoc& doc)
{
    if (Doc != &doc)
        return;
    Doc = nullptr;
    Items = nullptr;
    RefreshPending = true;
}

int TDocMap::VisibleLineCount() const
{
    // Counts whole rows between the top and bottom margins, and never fewer than one: a client
    // height of 206 with a margin of 3 and rows of 20 gives 200 / 20 = 10.
    const int height = ClientHeight() - 2 * MarginPx();
    return std::max(1, height / std::max(1, LineHeight));
}

// The inverse of Lines: turns an item index into its row, or -1 when the item has no row, for
// instance because it lies in a folded branch.
int TDocMap::LineOfItem(int item) const
{
    for (size_t k = 0; k < Lines.size(); ++k)
        if (Lines[k] == item)
            return int(k);
    return -1;
}

// Works out the shown rows, measures their text, and then corrects the scroll position and the
// selection. The order matters: LineOfItem needs the new Lines, and LayoutScrollBars needs the new
// ContentWidth.
void TDocMap::Rebuild(int current)
{
    Lines.clear();
    if (!Items) {
        Invalidate();
        return;
    }
    TDocMapItems& items = *Items;
    const int n = int(items.Items.size());
    // The index may come from a longer, earlier list. With an empty list it becomes -1, which
    // means no current heading.
    current = std::min(current, n - 1);
    // A heading inside a folded branch gives way to the outermost folded ancestor.
    if (current >= 0) {
        // Walks back through the ancestors only, as level drops each time a shallower heading is
        // met. With levels 0 (folded), 1 and 2 and the last one current, level goes 2, 1, 0 and
        // shown ends at the first item. Later hits overwrite earlier ones, so the outermost fold
        // wins.
        int level = items.Items[size_t(current)].Level;
        int shown = current;
        for (int i = current - 1; i >= 0 && level > 0; --i) {
            const TDocMapItem& a = items.Items[size_t(i)];
            if (a.Level < level) {
                level = a.Level;
                if (IsCollapsed(a))
                    shown = i;
            }
        }
        current = shown;
    }
    items.Current = current;
    Lines = VisibleMapLines(items);

    // Text rectangles at scroll 0; painting moves them.
    HDC dc = GetDC(nullptr);
    // The map's own font must be selected for the widths to match what Paint draws. The old font
    // goes back in before the DC is released.
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    auto textWidth = [dc](const std::u16string& text) {
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        return int(size.cx);
    };
    ContentWidth = 0;
    for (size_t k = 0; k < Lines.size(); ++k) {
        TDocMapItem& item = items.Items[size_t(Lines[k])];
        // At 96 DPI level 0 starts at 22 + 3 - 11 = 14 and level 1 at 36. The half indent to the
        // left of the text is where the glyph goes. Paint repeats this formula, and the two must
        // agree or clicks miss the drawn text.
        const int x = (item.Level + 1) * Indent() + MarginPx() - Indent() / 2;
        // The 4 extra pixels leave two on each side, since Paint starts the text at x + 2.
        const int w = textWidth(item.Text) + 4;
        item.TextRect = RECT{x, 0, x + w, LineHeight};
        ContentWidth = std::max(ContentWidth, x + w);
    }
    if (Lines.empty())
        ContentWidth = textWidth(NoHeadingText) + 4;
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    ContentWidth += MarginPx() + 2;
    LayoutScrollBars();

    const int line = LineOfItem(current);
    const int rows = VisibleLineCount();
    if (line >= 0) {
        if (line < items.FirstLine)
            items.FirstLine = line;
        else if (line >= items.FirstLine + rows)
            items.FirstLine = line - rows + 1;
    }
    // The list may have become shorter through folding or editing, so the old scroll position can
    // lie past the end.
    items.FirstLine = std::clamp(items.FirstLine, 0, std::max(0, int(Lines.size()) - rows));

    int selected = 0;
    for (const TDocMapItem& item : items.Items)
        if (IsSelected(item))
            ++selected;
    // With nothing chosen, the current heading becomes the chosen one. A single chosen heading
    // moves along only when the caret caused the rebuild (FollowCaret). A choice of several
    // headings is left alone.
    if (current >= 0 && (selected == 0 || (selected == 1 && FollowCaret))) {
        for (const TDocMapItem& item : items.Items)
            SetParFlag(item, pfMapSelected, false);
        SetParFlag(items.Items[size_t(current)], pfMapSelected, true);
    }
    Invalidate();
}

void TDocMap::LayoutScrollBars()
{
    const int width = ClientWidth(), height = ClientHeight();
    // The two bars depend on each other: a horizontal bar takes height and can force a vertical
    // one, which takes width and can in turn force the horizontal one. Hence the second test of
    // the width below.
    HorzShown = width < ContentWidth;
    const int lines = int(Lines.size());
    VertShown = lines * LineHeight > height - 2 * MarginPx() - (HorzShown ? ScaleByDpi(16) : 0);
    if (VertShown && !HorzShown)
        HorzShown = width - ScaleByDpi(16) < ContentWidth;
    if (Items) {
        const int visible = std::max(1, width - (VertShown ? ScaleByDpi(16) : 0));
        // Pulls the scroll offset back when the content has become narrower or the window wider.
        Items->HorzScroll = std::clamp(Items->HorzScroll, 0, std::max(0, ContentWidth - visible));
    }
}

void TDocMap::ScrollToLine(int first)
{
    if (!Items)
        return;
    // The upper limit keeps the last page full; when all rows fit, it is 0.
    Items->FirstLine = std::clamp(first, 0, std::max(0, int(Lines.size()) - VisibleLineCount()));
    Invalidate();
}

void TDocMap::SetHorzScroll(int x)
{
    if (!Items)
        return;
    // Only the lower limit is set here; LayoutScrollBars applies the upper one, which depends on
    // whether the vertical bar is shown.
    Items->HorzScroll = std::max(0, x);
    LayoutScrollBars();
    Invalidate();
}

// Returns an index into the item list, not a row, or -1 when the point hits no heading. The glyph
// area counts as a hit only when the caller passes a glyph pointer, so for hovering and for
// starting a drag it is empty space.
int TDocMap::ItemAt(POINT p, bool* glyph) const
{
    if (glyph)
        *glyph = false;
    if (!Items || Lines.empty() || p.y < MarginPx())
        return -1;
    const int line = (p.y - MarginPx()) / std::max(1, LineHeight) + Items->FirstLine;
    if (line < 0 || line >= int(Lines.size()))
        return -1;
    const int item = Lines[size_t(line)];
    const RECT& r = Items->Items[size_t(item)].TextRect;
    // TextRect is kept in unscrolled coordinates, so the scroll offset is added to the point
    // before comparing.
    const int x = p.x + Items->HorzScroll;
    if (x >= r.left && x < r.right)
        return item;
    if (glyph && x >= r.left - Indent() / 2 && x < r.left && HasChildren(*Items, item)) {
        *glyph = true;
        return item;
    }
    return -1;
}

void TDocMap::Paint()
{
    // MouseUpAt sets this while it takes a finished drag down.
    if (PaintingSuppressed)
        return;
    TControlCanvas* c = Canvas();
    const COLORREF back = ToolbarColors().BarColor;
    const RECT client{0, 0, ClientWidth(), ClientHeight()};
    c->Brush.SetColor(TColor(back));
    c->FillRect(client);
    c->Font.Assign(*Font());
    const int m = MarginPx();
    if (!Items || Lines.empty()) {
        c->Font.SetColor(TColor(PanelGreyText));
        c->TextOut(m + 2, m + 1, NoHeadingText);
        return;
    }
    TDocMapItems& items = *Items;
    int selected = 0;
    for (const TDocMapItem& item : items.Items)
        if (IsSelected(item))
            ++selected;
    // One row more than fits whole, so that a partly visible last row is drawn too.
    const int rows = VisibleLineCount() + 1;
    for (int k = items.FirstLine; k < int(Lines.size()) && k < items.FirstLine + rows; ++k) {
        const int index = Lines[size_t(k)];
        const TDocMapItem& item = items.Items[size_t(index)];
        const int y = (k - items.FirstLine) * LineHeight + m;
        // During a level drag the dragged headings are drawn at their trial level. Level itself
        // stays unchanged, so a cancelled drag needs nothing undone.
        const int level = FDragging && FDragLevel && std::find(FDragged.begin(), FDragged.end(), index) != FDragged.end()
                              ? item.WorkLevel
                              : item.Level;
        const int x = (level + 1) * Indent() + m - Indent() / 2 - items.HorzScroll;
        const int w = item.TextRect.right - item.TextRect.left;
        if (HasChildren(items, index)) {
            const int g = ScaleByDpi(GlyphSize);
            const int gx = x - Indent() / 2, gy = y + (LineHeight - g) / 2;
            c->Pen.SetColor(TColor(PanelGreyText));
            c->Brush.SetColor(TColor(back));
            c->Rectangle(gx, gy, gx + g, gy + g);
            c->Pen.SetColor(TColor(ToolbarColors().TextColor));
            c->MoveTo(gx + 2, gy + g / 2);
            c->LineTo(gx + g - 2, gy + g / 2);
            // The upright stroke turns the minus of an open branch into the plus of a folded one.
            if (IsCollapsed(item)) {
                c->MoveTo(gx + g / 2, gy + 2);
                c->LineTo(gx + g / 2, gy + g - 2);
            }
        }
        // When no heading is chosen, the current one is highlighted in its place, so the map still
        // shows where the caret belongs.
        const bool highlighted = IsSelected(item) || (selected == 0 && index == items.Current);
        c->Brush.SetColor(TColor(highlighted ? PanelChosenRowBack : back));
        c->Font.SetColor(TColor(highlighted ? COLORREF(0xFFFFFF) : ToolbarColors().TextColor));
        const RECT r{x, y, x + w, y + LineHeight};
        c->TextRect(r, x + 2, y + (LineHeight - c->TextHeight(item.Text)) / 2, item.Text);
        if (index == items.Current) {
            c->Brush.SetColor(TColor(PanelGreyText));
            c->FrameRect(r);
        }
    }
    // The target of a move drag: a two-pixel line.
    if (FDragging && !FDragLevel && FTarget >= 0) {
        // The line lies on the upper edge of row FTarget. A target equal to the number of rows
        // puts it below the last one.
        const int y = (FTarget - items.FirstLine) * LineHeight + m - 1;
        c->Brush.SetColor(TColor(ToolbarColors().TextColor));
        c->FillRect(RECT{m, y, ClientWidth() - m, y + 2});
    }
}

void TDocMap::Resize()
{
    TCustomControl::Resize();
    TDoc* doc = GetActiveDoc();
    // The items of a closed document are gone with its state: only the
    // active document's own list may be laid out again.
    if (!doc || !Items || Items != &PanelStateOf(*doc).Headings) {
        RefreshPending = true;
        return;
    }
    Rebuild(Items->Current);
}

void TDocMap::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_TIMER:
        if (m.WParam == tmAutoScroll) {
            TimerTick();
            return;
        }
        break;
    case WM_CANCELMODE:
        CancelMode();
        return;
    case WM_MOUSEWHEEL: {
        // The wheel distance is a signed high word. One notch of 120 moves three lines, 240 moves
        // six, and less than 120 divides to 0 and moves nothing.
        const int delta = int16_t(HIWORD(m.WParam));
        if (Items)
            ScrollToLine(Items->FirstLine - delta / 120 * 3);
        return;
    }
    case WM_MOUSELEAVE:
        HideLineHint();
        MouseLeft();
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        HideLineHint();
        break;
    case CM_HINTSHOW:
        // The map shows its own window over the line.
        LineHint(*reinterpret_cast<THintInfo*>(m.LParam));
        // A nonzero result keeps the standard hint from appearing.
        m.Result = 1;
        return;
    default: break;
    }
    TCustomControl::WndProc(m);
}

void TDocMap::LineHint(THintInfo& info)
{
    const POINT p = info.CursorPos;
    // No line hint while dragging or while a window has the mouse captured.
    const int item = FDragging || GetCapture() || !Items ? -1 : ItemAt(p);
    if (item < 0) {
        HideLineHint();
        return;
    }
    const TDocMapItem& h = Items->Items[size_t(item)];
    const int line = (p.y - MarginPx()) / std::max(1, LineHeight);
    const int y = line * LineHeight + MarginPx();
    const int x = h.TextRect.left - Items->HorzScroll;
    const int w = h.TextRect.right - h.TextRect.left;
    const int right = ClientWidth() - (VertShown ? ScaleByDpi(16) : 0);
    const int bottom = ClientHeight() - (HorzShown ? ScaleByDpi(16) : 0);
    // The hint is valid for the whole row, so moving along the row does not ask for it again,
    // while entering another row does.
    info.CursorRect = RECT{0, y, ClientWidth(), y + LineHeight};
    info.ReshowTimeout = 100;
    // The hint appears only for a heading that is not fully visible: past the right edge, scrolled
    // off to the left, or cut at the bottom. The left case is skipped when the map begins within
    // 10 pixels of the screen's left edge.
    const bool cut = x + w > right || (x < 0 && ClientToScreen(POINT{0, 0}).x > 10) || y + LineHeight > bottom;
    if (!cut) {
        HideLineHint();
        return;
    }
    ShowLineHint(FLineHint, h.Text, Font(), ClientToScreen(POINT{x, y}), LineHeight);
    info.OnHide = [this] { HideLineHint(); };
}

void TDocMap::HideLineHint()
{
    if (FLineHint && FLineHint->Visible())
        FLineHint->SetVisible(false);
}

// Shows the heading's paragraph in the document for a moment without a click. A negative item ends
// the show.
void TDocMap::Preview(int item)
{
    if (!Doc)
        return;
    if (item < 0) {
        EndTemporaryShow(*Doc);
        return;
    }
    const TDocMapItem& h = Items->Items[size_t(item)];
    // The caret is already in this heading, so there is nothing to preview. The caret from before
    // the show is compared, so an earlier preview does not affect the answer.
    if (CaretBeforeShow(*Doc).Par == h.Par) {
        EndTemporaryShow(*Doc);
        return;
    }
    TDocRange r;
    GetParRange(*Doc, h.Par, r);
    ShowFragmentTemporarily(*Doc, nullptr, r, false);
}

void TDocMap::MouseDownAt(POINT p, TShiftState)
{
    // A new press ends the ignoring that CancelMode set. Capture is taken only over heading text:
    // a press on a glyph or on empty space cannot start a drag, but its release still reaches
    // Click.
    FIgnoreUp = false;
    if (ItemAt(p) >= 0) {
        FDown = p;
        FCaptured = true;
        if (HandleAllocated())
            SetCapture(Handle());
    }
}

// Handles four cases in turn: a press that grows into a drag, a running move drag, a running level
// drag, and plain hovering. Both drag branches return, so hover previews do not run during a drag.
void TDocMap::MouseMoveAt(POINT p, TShiftState shift)
{
    if (!Items)
        return;
    if (!FDragging && FCaptured && (shift & ssLeft)) {
        const int dx = p.x - FDown.x, dy = p.y - FDown.y;
        const int hDist = std::max(1, GetSystemMetrics(SM_CXDRAG)), vDist = std::max(1, GetSystemMetrics(SM_CYDRAG));
        if (std::abs(dx) >= hDist || std::abs(dy) >= vDist) {
            // The press position is tested, not the present one, as the pointer may already be
            // over another row. Dragging a heading that is not chosen first chooses it alone,
            // because Click is called without modifier keys.
            const int under = ItemAt(FDown);
            if (under >= 0 && !IsSelected(Items->Items[size_t(under)]))
                Click(FDown, 0);
            // Mostly sideways movement changes levels and vertical movement moves the blocks. With
            // a single row there is nowhere to move to, so enough sideways movement suffices
            // whatever the vertical distance. At depth 0 level drags do not start.
            if ((std::abs(dy) < vDist || Lines.size() == 1) && std::abs(dx) >= hDist && DocMapDepth() > 0)
                StartLevelDrag();
            else if (std::abs(dy) >= vDist) {
                if (Doc)
                    AcceptTemporaryShow(*Doc, false);
                FDragging = true;
                FDragLevel = false;
                FTarget = -1;
                FDragged = GetSelectedHeadings(*Items);
                Cursor = ciDragText;
            }
        }
    }
    if (FDragging && !FDragLevel) {
        // The target is the row before which the headings will go, so it runs from 0 up to and
        // including the number of rows, which means the end.
        const int target = std::clamp((p.y - MarginPx()) / std::max(1, LineHeight) + Items->FirstLine, 0,
                                      int(Lines.size()));
        if (target != FTarget) {
            FTarget = target;
            Invalidate();
        }
        // Outside the view the timer keeps scrolling even if the mouse stands still. FTimer
        // ensures it is started once and stopped when the pointer comes back.
        const bool outside = p.y < 0 || p.y > ClientHeight() - (HorzShown ? ScaleByDpi(16) : 0);
        if (outside && VertShown && !FTimer && HandleAllocated()) {
            SetTimer(Handle(), tmAutoScroll, AutoScrollMs, nullptr);
            FTimer = true;
        } else if (!outside && FTimer) {
            KillTimer(Handle(), tmAutoScroll);
            FTimer = false;
        }
        return;
    }
    if (FDragging && FDragLevel) {
        const int dx = p.x - FDown.x;
        const int step = Indent();
        // Rounds to the nearest whole indent. With a step of 22, dx = 30 gives 41 / 22 = 1 step
        // and dx = 35 gives 46 / 22 = 2. Rounding the absolute value makes left and right behave
        // alike.
        int offset = (std::abs(dx) + step / 2) / step * step;
        if (dx < 0)
            offset = -offset;
        // The whole group stops as soon as its shallowest heading reaches level 0 on the left or
        // FRoom is used up on the right.
        SetLevelOffset(std::clamp(offset, -FMinLevel * step, FRoom * step));
        return;
    }
    // Hovering previews the heading under the pointer.
    const int item = ItemAt(p);
    Cursor = item >= 0 ? crHandPoint : 0;
    const bool previews = LiveOptions().View && (LiveOptions().View->Flags & vfHoverPreviews);
    // A preview also requires the option to be on, no mouse capture, and one of the program's
    // windows to be active.
    if (item >= 0 && previews && !GetCapture() && GetActiveWindow())
        Preview(item);
    else if (item < 0 && Doc)
        EndTemporaryShow(*Doc);
}

// Prepares a level drag: takes the chosen headings, resets the trial levels and works out how far
// the group may go. With nothing chosen no drag starts.
void TDocMap::StartLevelDrag()
{
    FDragged = GetSelectedHeadings(*Items);
    if (FDragged.empty())
        return;
    const int depth = DocMapDepth();
    FMinLevel = 8;
    FRoom = 8;
    for (TDocMapItem& item : Items->Items)
        item.WorkLevel = item.Level;
    for (int i : FDragged) {
        const int level = Items->Items[size_t(i)].Level;
        FMinLevel = std::min(FMinLevel, level);
        // The group may go only as deep as its most limited heading. At depth 2, levels 0 and 1
        // leave room for 2 and 1, so FRoom is 1. A heading already deeper than the shown depth is
        // limited by level 8 instead.
        FRoom = std::min(FRoom, level > depth ? 8 - level : depth - level);
    }
    FDragging = true;
    FDragLevel = true;
    FLevelOffset = 0;
    Cursor = ciSizeWE;
}

void TDocMap::SetLevelOffset(int offset)
{
    if (offset == FLevelOffset)
        return;
    FLevelOffset = offset;
    // The offset comes in whole indents, so the division is exact; -44 at an indent of 22 is two
    // levels up.
    const int steps = offset / Indent();
    // Minus one can stand for "none yet" because the clamped offset keeps trial levels at 0 or
    // above. The hint names one level, so it is shown only when all dragged headings land on the
    // same one.
    int common = -1;
    FSameLevel = true;
    for (int i : FDragged) {
        TDocMapItem& item = Items->Items[size_t(i)];
        item.WorkLevel = item.Level + steps;
        if (common < 0)
            common = item.WorkLevel;
        else if (common != item.WorkLevel)
            FSameLevel = false;
    }
    if (FSameLevel && common >= 0)
        ShowLevelHint(common);
    else
        HideLevelHint();
    Invalidate();
}

void TDocMap::ShowLevelHint(int level)
{
    if (!HandleAllocated())
        return;
    if (!FLevelHint)
        FLevelHint = new THintWindow(false);
    // Levels are stored from 0 but shown to the user from 1.
    FLevelHint->HintText = Format(u"Level %d", {level + 1});
    // The hint goes under the first dragged heading's row; a heading that is hidden or scrolled
    // off above uses the top row.
    const int line = FDragged.empty() ? 0 : std::max(0, LineOfItem(FDragged.front()) - Items->FirstLine);
    const int x = (level + 1) * Indent() + MarginPx() - Indent() / 2 - Items->HorzScroll;
    const POINT at = ClientToScreen(POINT{x, (line + 1) * LineHeight + MarginPx()});
    FLevelHint->SetBounds(at.x, at.y, ScaleByDpi(60), LineHeight + 4);
    FLevelHint->SetVisible(true);
    FLevelHint->Invalidate();
}

void TDocMap::HideLevelHint()
{
    if (FLevelHint && FLevelHint->Visible())
        FLevelHint->SetVisible(false);
}

// Ends a press or drag without applying it. FTarget, FLevelOffset and FDragged keep their values
// and are set again when the next drag starts.
void TDocMap::CancelMode()
{
    if (FCaptured && HandleAllocated() && GetCapture() == Handle())
        ReleaseCapture();
    FCaptured = false;
    // Must be worked out before FDragging is cleared, as it tells whether a target line or trial
    // levels are still on screen.
    const bool repaint = FDragging && (FTarget >= 0 || FLevelOffset != 0);
    FDragging = false;
    if (FTimer && HandleAllocated())
        KillTimer(Handle(), tmAutoScroll);
    FTimer = false;
    HideLevelHint();
    // The button may still be down, so its release must not be taken as a click. The next press
    // clears this.
    FIgnoreUp = true;
    Cursor = 0;
    if (repaint)
        Invalidate();
}

void TDocMap::MouseUpAt(POINT p, TShiftState shift)
{
    if (FIgnoreUp)
        return;
    // Only a drag that leads somewhere is a drop. A level drag brought back to its starting point
    // falls through and counts as a click.
    if (FDragging && ((!FDragLevel && FTarget >= 0) || (FDragLevel && FLevelOffset != 0))) {
        // The drag's result is copied first, because CancelMode ends the drag state.
        const bool level = FDragLevel;
        const int target = FTarget;
        const std::vector<int> dragged = FDragged;
        PaintingSuppressed = true;
        CancelMode();
        PaintingSuppressed = false;
        if (!Doc || !Items) {
            Invalidate();
            return;
        }
        bool changed = false;
        if (level) {
            std::vector<int32_t> levels;
            for (int i : dragged) {
                levels.push_back(Items->Items[size_t(i)].WorkLevel);
                changed = changed || Items->Items[size_t(i)].WorkLevel != Items->Items[size_t(i)].Level;
            }
            if (changed)
                SetHeadingLevels(*Doc, *Items, dragged, levels, onDragAndDrop);
        } else {
            TDocRange main;
            GetMainTextRange(*Doc, main);
            // Turns the row into a paragraph number: the blocks go before that row's heading, or
            // after the last paragraph of the main text when dropped below all rows.
            const int32_t targetPar =
                target < int(Lines.size()) ? Items->Items[size_t(Lines[size_t(target)])].Par : main.End.Par + 1;
            changed = MoveHeadingBlocks(*Doc, *Items, dragged, targetPar);
            if (changed)
                NoteHeadingsChanged(*Doc);
        }
        if (changed)
            UpdateMainUINow();
        Invalidate();
        return;
    }
    CancelMode();
    Click(p, shift);
}

void TDocMap::Click(POINT p, TShiftState shift)
{
    if (!Doc || !Items)
        return;
    // A click settles a running preview before the map acts on the document.
    AcceptTemporaryShow(*Doc, false);
    bool glyph = false;
    const int item = ItemAt(p, &glyph);
    if (item < 0)
        return;
    TDocMapItems& items = *Items;
    const TDocMapItem& h = items.Items[size_t(item)];
    if (glyph) {
        // A click on the glyph only folds or opens the branch; the caret in the document does not
        // move.
        const bool folding = !IsCollapsed(h);
        SetParFlag(h, pfMapCollapsed, folding);
        Rebuild(items.Current);
        if (folding) {
            const std::vector<int> selected = GetSelectedHeadings(items);
            int visibleSelected = 0, total = 0;
            for (const TDocMapItem& x : items.Items)
                total += IsSelected(x) ? 1 : 0;
            for (int line : Lines)
                visibleSelected += IsSelected(items.Items[size_t(line)]) ? 1 : 0;
            // If folding hid the only chosen heading, the choice is dropped. Paint then highlights
            // the current heading, which Rebuild has moved to the folded ancestor. Several chosen
            // headings are kept, even hidden ones.
            if (total == 1 && visibleSelected == 0)
                for (const TDocMapItem& x : items.Items)
                    SetParFlag(x, pfMapSelected, false);
        }
        Invalidate();
        return;
    }
    // Ctrl toggles one heading. Shift adds the range from the current heading to the clicked one,
    // skipping items without a row and keeping earlier choices. A plain click leaves only the
    // clicked heading chosen.
    if (shift & ssCtrl)
        SetParFlag(h, pfMapSelected, !IsSelected(h));
    else if (shift & ssShift) {
        const int from = std::max(0, items.Current);
        for (int i = std::min(from, item); i <= std::max(from, item); ++i)
            if (LineOfItem(i) >= 0)
                SetParFlag(items.Items[size_t(i)], pfMapSelected, true);
    } else
        for (const TDocMapItem& x : items.Items)
            SetParFlag(x, pfMapSelected, false);
    if (!(shift & (ssCtrl | ssShift)))
        SetParFlag(h, pfMapSelected, true);
    // Makes the clicked heading current. If Ctrl has just removed the last choice, Rebuild finds
    // none and chooses this heading again.
    Rebuild(item);
    // The caret is about to go into the main text, so header or footer editing is closed first.
    if (ViewOf(*Doc).EditedHeaderFooter)
        ExecuteCommand(cmCloseHeaderFooter);
    // The flag covers both the caret move and the cancelled selection. It is popped before the
    // explicit scroll, which places the heading in the upper half of the view.
    Doc->PushFlagOn(dfKeepView);
    MoveCaretTo(*Doc, TDocPos{h.Par, 0, 0, 0}, 0);
    CancelSelection(*Doc, 0);
    Doc->PopFlag();
    if (FormOf(Doc))
        ScrollToCaret(*Doc, smUpperHalf);
    SelectionChanged(*Doc);
    InvalidateMainUI();
}

void TDocMap::DoubleClickAt(POINT p)
{
    bool glyph = false;
    const int item = ItemAt(p, &glyph);
    // The glyph is left to Click, which already folds or opens the branch when the button is
    // released.
    if (item < 0 || glyph || !Items)
        return;
    const TDocMapItem& h = Items->Items[size_t(item)];
    SetParFlag(h, pfMapCollapsed, !IsCollapsed(h));
    Rebuild(Items->Current);
}

void TDocMap::MouseLeft()
{
    // Leaving the map ends a hover preview, but a drag may leave the map and goes on.
    if (Doc && !FDragging)
        EndTemporaryShow(*Doc);
}

void TDocMap::TimerTick()
{
    if (!Items || !FDragging)
        return;
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClient(p);
    // A pointer above the map scrolls up by one line; any other position scrolls down.
    ScrollToLine(Items->FirstLine + (p.y < 0 ? -1 : 1));
}

// ---- commands --------------------------------------------------------------------------------

TDocMapItems* DocMapItemsOf(TDoc& doc)
{
    // Builds the list again only when it was marked as changed, and replaces it only when the
    // result differs. The current heading and scroll offsets carry over, and the new version
    // number tells the map to rebuild. The list is assigned in place, so its address stays the
    // same.
    TPanelDocState& s = PanelStateOf(doc);
    if (s.HeadingsChanged) {
        s.HeadingsChanged = false;
        TDocMapItems fresh = BuildDocMapItems(doc);
        if (!SameDocMapItems(fresh, s.Headings)) {
            fresh.Current = s.Headings.Current;
            fresh.HorzScroll = s.Headings.HorzScroll;
            fresh.FirstLine = s.Headings.FirstLine;
            s.Headings = std::move(fresh);
            ++s.HeadingsVersion;
        }
    }
    return &s.Headings;
}

void RefreshDocMapTool(TWinControl* panel)
{
    auto* map = static_cast<TDocMap*>(panel);
    TDoc* doc = GetActiveDoc();
    if (!doc) {
        map->SetItems(nullptr, nullptr);
        return;
    }
    // During a preview the document's caret may not be the user's own place, so the map keeps its
    // present state until the show ends.
    if (InTemporaryShow(*doc))
        return;
    map->Updating = true;
    // The reference paragraph: the caret's in the main text; while a header
    // or footer is edited, the first body or note line of its page.
    TDocRange main;
    GetMainTextRange(*doc, main);
    int32_t par = doc->Caret.Par;
    const TDocView& view = ViewOf(*doc);
    if (view.EditedHeaderFooter)
        if (TPage* page = PageAt(*doc, view.EditedPage))
            if (TLine* line = page->GetFirstLine(AreaBit(arBody) | AreaBit(arFootnotes) | AreaBit(arEndnotes));
                line && line->Paragraph)
                par = line->Paragraph->GetIndex();
    // A caret beyond the main text counts as being in its last paragraph, so the last heading
    // there becomes current.
    par = std::min(par, main.End.Par);
    TPanelDocState& s = PanelStateOf(*doc);
    // Read before DocMapItemsOf, which raises the version when it replaces the list.
    const uint32_t version = s.HeadingsVersion;
    TDocMapItems* items = DocMapItemsOf(*doc);
    const bool changed = version != s.HeadingsVersion || map->Items != items || map->Doc != doc;
    const int current = FindCurrentHeading(*items, par);
    // A new list, another document or a pending refresh needs a full rebind. Otherwise the map is
    // rebuilt only when the caret has come under a different heading.
    if (changed || map->RefreshPending) {
        map->SetItems(doc, items);
        map->RefreshPending = false;
        // FollowCaret is on only around Rebuild, so a single chosen heading follows the caret here
        // but not when the user folds a branch or resizes the map.
        map->FollowCaret = true;
        map->Rebuild(current);
        map->FollowCaret = false;
    } else if (current != items->Current) {
        map->FollowCaret = true;
        map->Rebuild(current);
        map->FollowCaret = false;
    }
    map->Updating = false;
}

TWinControl* CreateDocMap(TWinControl* host)
{
    auto* map = NewToolPanel<TDocMap>(host);
    map->PopupMenu = LoadPopupMenu("DOCMAP");
    return map;
}

bool DocMapCommandEnabled(int32_t id)
{
    TDoc* doc = GetActiveDoc();
    if (!doc)
        return Refuse(urNoDocument);
    TDocMap* map = TheMap();
    TDocMapItems* items = DocMapItemsOf(*doc);
    const bool listed = !VisibleMapLines(*items).empty();
    // At depth 0 only top-level headings are shown, so there are no branches to fold or open.
    if (id == cmDocMapExpandAll || id == cmDocMapCollapseAll)
        return listed && DocMapDepth() > 0;
    if (!map || !listed) {
        const int depth = DocMapDepth();
        // The reason depends on how many levels the map shows, so the message can say which
        // headings were looked for.
        return Refuse(depth == 0 ? urMapNoHeadingOneLevel : depth == 1 ? urMapNoHeadingTwoLevels : urMapNoHeadingLevels);
    }
    if (id == cmPromoteHeading && !CanShiftHeadingLevels(*items, -1))
        return Refuse(urMapTopLevel);
    if (id == cmDemoteHeading && !CanShiftHeadingLevels(*items, 1))
        return Refuse(urMapDeepestLevel);
    return !GetSelectedHeadings(*items).empty();
}

namespace {

// The chosen headings' paragraphs as one fragment, each with the body text
// under it when asked.
TCompoundFragment* HeadingsFragment(TDoc& doc, const TDocMapItems& items, const std::vector<int>& selected,
                                    bool withBody)
{
    // The caller owns the fragment and must release it with ReleaseCompoundFragment.
    TCompoundFragment* f = NewCompoundFragment();
    f->SetCount(0);
    for (int i : selected) {
        const int32_t first = items.Items[size_t(i)].Par;
        // With body text, a chosen heading and a chosen subheading beneath it can give overlapping
        // ranges, so Normalize runs once after all are added.
        const int32_t last = withBody ? HeadingBlockEnd(doc, items, i) : first;
        f->InsertRange(f->Count(), TDocRange{TDocPos{first, 0, 0, 0}, TDocPos{last, doc.GetParLength(last), 0, 0}});
    }
    f->Normalize();
    return f;
}

} // namespace

bool ExecuteDocMapCommand(int32_t id)
{
    // The nine level commands must have consecutive ids, as the depth is the distance from the
    // first: cmDocMapLevels3 stores 3.
    const bool levels = id >= cmDocMapLevels0 && id <= cmDocMapLevels8;
    if (!levels && id != cmDocMapExpandAll && id != cmDocMapCollapseAll && id != cmSendMapToClipboard &&
        id != cmDeleteHeading && id != cmDeleteHeadingWithBody && id != cmConvertHeadingToBodyText &&
        id != cmSelectHeading && id != cmSelectHeadingWithBody && id != cmPromoteHeading && id != cmDemoteHeading)
        return false;
    TDocMap* map = TheMap();
    if (levels) {
        if (LiveOptions().View)
            LiveOptions().View->DocMapLvls = id - cmDocMapLevels0;
        // The depth is one option for all documents, so each open document loses its map choice,
        // which might otherwise include headings no longer shown, and has its headings marked as
        // changed.
        if (TDocDispatcher* d = GetDocDispatcher())
            for (TDoc* doc : d->OpenDocs) {
                for (const TDocMapItem& item : DocMapItemsOf(*doc)->Items)
                    SetParFlag(item, pfMapSelected, false);
                NoteHeadingsChanged(*doc);
            }
        if (map)
            map->RefreshPending = true;
        UpdateMainUINow();
        return true;
    }
    TDoc* doc = GetActiveDoc();
    if (!doc)
        return true;
    TDocMapItems& items = *DocMapItemsOf(*doc);
    if (id == cmSendMapToClipboard) {
        const std::u16string text = DocMapClipboardText(items);
        if (TClipboardManager* cm = GetClipboardManager()) {
            if (cm->Open(1000)) {
                cm->SetText(text);
                cm->Close();
            }
        } else if (OpenClipboard()) {
            // Without the manager (no start-up ran) the text goes on directly.
            EmptyClipboard();
            SetClipboardData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
            CloseClipboard();
        }
        PlayEventSound(sndCopySelection);
        return true;
    }
    if (id == cmDocMapExpandAll || id == cmDocMapCollapseAll) {
        const bool collapse = id == cmDocMapCollapseAll;
        for (const TDocMapItem& item : items.Items) {
            SetParFlag(item, pfMapCollapsed, collapse);
            // Collapsing hides the subheadings, so the choice is cleared as well; Rebuild then
            // chooses the current heading or its outermost folded ancestor.
            if (collapse)
                SetParFlag(item, pfMapSelected, false);
        }
        // A map bound to another list, or not yet bound, is left alone; the flags are already set
        // in the paragraphs.
        if (map && map->Items == &items)
            map->Rebuild(items.Current);
        return true;
    }
    const std::vector<int> selected = GetSelectedHeadings(items);
    if (selected.empty())
        return true;
    switch (id) {
    case cmDeleteHeading:
    case cmDeleteHeadingWithBody: {
        TCompoundFragment* f = HeadingsFragment(*doc, items, selected, id == cmDeleteHeadingWithBody);
        PerformOperation(doc, TOpDeleteFragments{.Fragment = f, .Flags = delForward});
        ReleaseCompoundFragment(f);
        break;
    }
    case cmConvertHeadingToBodyText:
        // SetHeadingLevels takes one level for each chosen heading in the same order, so body text
        // is repeated for all of them.
        SetHeadingLevels(*doc, items, selected, std::vector<int32_t>(selected.size(), OutlineBodyText),
                         onFormatParagraph);
        break;
    case cmPromoteHeading:
    case cmDemoteHeading: {
        std::vector<int32_t> levels;
        for (int i : selected)
            levels.push_back(items.Items[size_t(i)].Level + (id == cmPromoteHeading ? -1 : 1));
        // The new levels are not limited here; DocMapCommandEnabled checks with
        // CanShiftHeadingLevels that the whole choice can move one level.
        SetHeadingLevels(*doc, items, selected, levels, onFormatParagraph);
        break;
    }
    case cmSelectHeading:
    case cmSelectHeadingWithBody: {
        TCompoundFragment* f = HeadingsFragment(*doc, items, selected, id == cmSelectHeadingWithBody);
        // Collapsed parts inside the ranges are expanded before the ranges become the selection.
        ExpandCollapsedInFragment(*doc, *f);
        SelectionOf(*doc).AssignRanges(*f);
        ReleaseCompoundFragment(f);
        // The start is taken from the selection, because the fragment has just been released.
        const TDocPos start = SelectionOf(*doc).GetRange(0).Start;
        doc->PushFlagOn(dfKeepView);
        MoveCaretTo(*doc, start.Par, start.Offset, cpfNoRefresh, 0x7FFFFFFF);
        doc->PopFlag();
        SelectionChanged(*doc);
        Repaint(*doc);
        if (FormOf(doc))
            ScrollToCaret(*doc, smPlain);
        break;
    }
    default: break;
    }
    NoteHeadingsChanged(*doc);
    UpdateMainUINow();
    return true;
}

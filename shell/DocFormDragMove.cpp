// Floating shapes under the mouse: the selected shapes move with it,
// snapping to the edges of the page's boxes and re-anchoring to the line
// nearest their top-left corner; a handle resizes them; the anchor mark
// takes them to another paragraph. The view shows a proposed anchor while
// the drag runs; the release is one "format picture" step.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "editing/ShapeOps.h"
#include "foundation/Lists.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/PaintBox.h"
#include "layout/PaintDocView.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormMouseInternal.h"

namespace {

// Every view kind other than print layout counts as continuous. There a move picks an alignment in
// the column instead of a free place, and the commits leave each shape's Requested rectangle
// alone.
bool Continuous(TDoc& doc)
{
    return doc.ViewKind != vkPrintLayout;
}

// The shape's laid-out rectangle in twips of its page (a shape anchored in
// a table is laid out relative to its cell's line box).
RECT PageRect(const TShape& s)
{
    // With no cell box or no page the stored rectangle is returned as it is. Otherwise the cell
    // box's origin on the page is added: a Rect.left of 100 in a cell box whose origin lies 1440
    // twips across its page gives 1540.
    RECT r = s.Rect;
    if (s.CellBox && s.Page) {
        const TIntPoint o = s.CellBox->LocalToAncestorTwips(TIntPoint{0, 0}, s.Page);
        OffsetRect(&r, o.X, o.Y);
    }
    return r;
}

// The dragged shape while it stands on a page, null when this step does
// nothing: a drag begins once the mouse has moved the drag distance, and
// its later steps scroll the view at the window's edges.
TShape* DraggedShape(TDocForm& f, int32_t handle, bool begun)
{
    // The shape is looked up from its handle at each step, so a drag whose handle no longer
    // resolves, or whose shape has left its page, does nothing. Until the drag has begun only the
    // distance test runs; autoscrolling waits for the step after.
    TShape* s = ShapeOfHandle(handle);
    if (!s || !s->Page)
        return nullptr;
    if (!begun)
        return MovedDragDistance(f.DragStartCursorPos, CursorNow()) ? s : nullptr;
    f.StartAutoscroll();
    return s;
}

// The selection list holds handles, not pointers. Entries that no longer resolve, have no
// properties or do not float are dropped, so the result can be empty although something is
// selected, and the commits check for that.
std::vector<TShape*> SelectedShapes(TDoc& doc)
{
    std::vector<TShape*> out;
    if (TList* l = doc.SelectionLists[slSelectedShapes])
        for (int i = 0; i < l->Count(); ++i)
            if (TShape* s = ShapeOfHandle(int32_t(l->Int(i))); s && s->Props && s->IsFloating())
                out.push_back(s);
    return out;
}

// The client rectangle of page twips on a page.
RECT ClientRectOf(TDocForm& f, const TPage& page, const RECT& twips)
{
    TDoc& doc = *f.Doc;
    // Only the top-left corner goes through the page offset and the view's scroll. The size is the
    // difference of the converted pixel edges, so a frame keeps its extent wherever the view
    // stands.
    const TIntRect px = TwipsRectToPixels(doc, TIntRect{twips.left, twips.top, twips.right, twips.bottom});
    const POINT a = f.DocToClient(POINT{page.PixelBounds.Left + px.Left, page.PixelBounds.Top + px.Top});
    return RECT{a.x, a.y, a.x + (px.Right - px.Left), a.y + (px.Bottom - px.Top)};
}

// DrawFocusRect is an XOR, so the same call draws a frame and removes it. It works only when the
// rectangles passed are exactly those drawn before, which is why the drags keep them in client
// pixels.
void InvertFrames(TDocForm& f, const std::vector<RECT>& frames)
{
    if (!f.HandleAllocated() || frames.empty())
        return;
    HDC dc = GetDC(f.Handle());
    for (const RECT& r : frames)
        DrawFocusRect(dc, &r);
    ReleaseDC(f.Handle(), dc);
}

void DrawFrames(TDocForm& f, std::vector<RECT>& drawn, std::vector<RECT> frames)
{
    // What `drawn` held before is overwritten without being inverted, so callers must run
    // EraseFrames first or old outlines stay on the screen.
    InvertFrames(f, frames);
    drawn = std::move(frames);
}

void EraseFrames(TDocForm& f, std::vector<RECT>& drawn, bool& shown)
{
    InvertFrames(f, drawn);
    // Emptying the list makes a second erase harmless, since an XOR repeated on the same
    // rectangles would bring the frames back.
    drawn.clear();
    shown = false;
}

// The page under a view point among the visible pages that hold a body
// line other than a row end; nullptr when none.
TPage* PageUnder(TDoc& doc, POINT v)
{
    // The range is clamped to the pages that exist; with no pages `last` is -1 and the loop does
    // not run. Just the vertical position is compared, so a point left or right of a page still
    // finds it, and a point between two pages finds none.
    const int32_t last = std::min(GetLastVisiblePage(doc), PageCount(doc) - 1);
    for (int32_t i = std::max(GetFirstVisiblePage(doc), 0); i <= last; ++i) {
        TPage* page = PageAt(doc, i);
        if (!page || v.y < page->PixelBounds.Top || v.y >= page->PixelBounds.Bottom)
            continue;
        // The collected list belongs to this function and is released before the result is looked
        // at, so both ways out of the loop body leave nothing behind.
        TList* lines = page->CollectLines(AreaBit(arBody));
        bool any = false;
        for (int k = 0; k < lines->Count() && !any; ++k) {
            const TLine* l = lines->Obj<TLine>(k);
            any = l->Box && !(l->Box->Flags & bfRowEnd);
        }
        lines->Release();
        if (any)
            return page;
    }
    return nullptr;
}

// Where an anchor on a line points: in page view the paragraph's start when
// the line is on the page of the paragraph's first line, else the line's
// start; in the continuous views the shape's own offset in its own
// paragraph, else the start.
int32_t TargetOffsetOf(TDoc& doc, const TLine& line, const TShape& s)
{
    if (Continuous(doc))
        return line.Paragraph == s.AnchorPar ? s.AnchorOffset : 0;
    TPar& p = *line.Paragraph;
    const TLine* first = p.Lines && p.Lines->Count() ? p.Lines->Obj<TLine>(0) : nullptr;
    const TPage* firstPage = first && first->Box ? first->Box->Page : nullptr;
    // Take a paragraph that starts on page 3 and runs on to page 4. A line on page 3 gives offset
    // 0; a line on page 4 whose First is 250 gives 250, which keeps the anchor on the page where
    // the shape was dropped.
    return firstPage == (line.Box ? line.Box->Page : nullptr) ? 0 : line.First;
}

// Limits the line search to the kind of story the present anchor is in, so a drag does not carry
// an anchor from the body into a header or the other way round. Without an anchor paragraph, the
// story of paragraph 0 decides.
uint32_t AnchorAreas(TDoc& doc, const TShape& s)
{
    const int32_t par = s.AnchorPar ? s.AnchorPar->GetIndex() : 0;
    return AreaBit(uint8_t(doc.StoryOfParagraph(par)));
}

// Operation 85 on the selected shapes with a move, resize or anchor record.
void FormatSelected(TDoc& doc, const std::vector<TShape*>& shapes, uint8_t mode, const TShapeAnchorData* data)
{
    // The list is a local and goes by address, so it is good only while PerformOperation runs.
    // `data` may be null, as it is for a resize, where the shapes themselves already carry the new
    // geometry.
    TList list;
    for (TShape* s : shapes)
        list.Add(s);
    PerformOperation(&doc, TFormatShapesArgs{.Shapes = &list, .Mode = mode, .Data = data});
}

void ShowProposedAnchor(TDoc& doc, int32_t par, int32_t page)
{
    // The paint state is shared by the whole program, and a paragraph of -1 stands for no
    // proposal. Equal values return early, so mouse moves along the same target cause no repaint.
    if (BoxPaintState.DraggedAnchorParagraph == par && BoxPaintState.DraggedAnchorPage == page)
        return;
    BoxPaintState.DraggedAnchorParagraph = par;
    BoxPaintState.DraggedAnchorPage = page;
    Repaint(doc);
}

void StartDrag(TDocForm& f, uint32_t flag)
{
    // The press position is what the drag distance is later measured from. Capture keeps the mouse
    // moves coming to this window once the pointer has left it.
    f.DragStartCursorPos = CursorNow();
    f.MouseFlags |= flag;
    f.MouseFlags &= ~mfDragStarted;
    if (f.HandleAllocated())
        SetCapture(f.Handle());
}

} // namespace

// Magnets win over the grid whenever they are in reach, even if the grid point is nearer. In
// inches the step is 90, so 1000 goes to grid point 990; a magnet at 1080 is 80 away and is taken
// instead, while one at 1100 is 100 away and is ignored.
int32_t SnapTwipsToGrid(int32_t value, int32_t magnet, const std::vector<int32_t>* magnets, bool allowAlt)
{
    if (allowAlt && (GetKeyState(VK_MENU) & 0x8000))
        return value;
    // Half a subdivision of the ruler's scale: 1.25 mm, 1/16 inch, 3 pt, half a pica, 1 mm.
    double step = 1440.0 / 25.4;
    switch (MeasurementUnit) {
    case muCentimeters: step = 1440.0 / 25.4 * 1.25; break;
    case muInches: step = 90; break;
    case muPoints: step = 60; break;
    case muPicas: step = 120; break;
    default: break;
    }
    const int32_t grid = int32_t(std::lround(std::round(value / step) * step));
    // Half the largest step here is 60 twips, so for these units the reach comes out as 96.
    const int32_t reach = std::max(96, std::abs(grid - value));
    int32_t best = grid, bestDistance = INT32_MAX;
    auto consider = [&](int32_t m) {
        // NoHitPos means the caller has no magnet to offer, and must not be measured as a
        // position.
        if (m == NoHitPos)
            return;
        const int32_t d = std::abs(m - value);
        // The strict comparison lets the first of two equally near magnets win. As `magnet` is
        // considered before the list, the shape's own old place beats a box edge at the same
        // distance.
        if (d <= reach && d < bestDistance) {
            best = m;
            bestDistance = d;
        }
    };
    consider(magnet);
    if (magnets)
        for (int32_t m : *magnets)
            consider(m);
    return best;
}

std::vector<int32_t> CollectSnapPositions(const TBox& page, int32_t size, bool vertical)
{
    std::vector<int32_t> out;
    auto add = [&](int32_t v) {
        // One edge gives two positions for the shape's near side: with an edge at 9000 and a size
        // of 2000, 9000 puts the near side on the edge and 7000 puts the far side on it. Repeated
        // values are kept once.
        for (int32_t w : {v, v - size})
            if (std::find(out.begin(), out.end(), w) == out.end())
                out.push_back(w);
    };
    auto visit = [&](auto& self, const TBox& b, int32_t ox, int32_t oy) -> void {
        // Child bounds are relative to the parent, so the origin adds up on the way down. The
        // page's own bounds are left out because the results are counted from its corner.
        const int32_t left = ox + (&b == &page ? 0 : b.Bounds.Left), top = oy + (&b == &page ? 0 : b.Bounds.Top);
        if (vertical) {
            add(top);
            add(top + b.Height());
            add(top + b.Margins.Top);
            add(top + b.Height() - b.Margins.Bottom);
        } else {
            add(left);
            add(left + b.Width());
            add(left + b.Margins.Left);
            add(left + b.Width() - b.Margins.Right);
        }
        for (int i = 0; i < b.Count(); ++i)
            self(self, *b.Child(i), left, top);
    };
    visit(visit, page, 0, 0);
    return out;
}

TLine* FindAnchorLine(TDoc& doc, TPage& page, uint32_t areas, int32_t x, int32_t y, bool lineAbove)
{
    // The hit test works in pixels, but the distances below are compared in twips, the unit of `x`
    // and `y`.
    const TIntPoint near{TwipsToPixelsX(doc, x), TwipsToPixelsY(doc, y)};
    TBox* box = HitTest(&page, near.X, near.Y, false, areas);
    TList* lines = page.CollectLines(areas);
    auto search = [&](TBox* within) {
        TLine* best = nullptr;
        int64_t bestD = 0, bestH = 0;
        bool bestAbove = false;
        for (int i = 0; i < lines->Count(); ++i) {
            TLine* l = lines->Obj<TLine>(i);
            // Row ends cannot take an anchor. With `within` set, only lines directly in that box
            // or in a box nested in it are candidates.
            if (!l->Box || (l->Box->Flags & bfRowEnd) || (within && l->Box != within && !l->Box->HasAncestor(within)))
                continue;
            const TIntPoint o =
                l->Box->LocalToAncestorTwips(TIntPoint{l->Box->Margins.Left, l->Box->Margins.Top + l->Top}, &page);
            const int64_t d = int64_t(o.Y) - y;
            const int64_t h = std::abs(int64_t(o.X) - x);
            // Lines starting above the point (d < 0, or d == 0 unless a line
            // strictly above must win) come first, the nearest of them.
            const bool above = lineAbove ? d < 0 : d <= 0;
            bool take = false;
            // Being above outranks being near. For a point at 1000 and lines starting at 700, 950
            // and 1020, the line at 950 wins although 1020 is closer. If none is above, the
            // smallest distance below is taken, and equal heights go to the horizontally nearest
            // line.
            if (!best)
                take = true;
            else if (above != bestAbove)
                take = above;
            else if (above)
                take = d > bestD || (d == bestD && h < bestH);
            else
                take = d < bestD || (d == bestD && h < bestH);
            if (take) {
                best = l;
                bestD = d;
                bestH = h;
                bestAbove = above;
            }
        }
        return best;
    };
    // The box under the point may hold no usable line, for instance only row ends; the whole page
    // is then searched. The result is null only when the page has no candidate at all.
    TLine* line = box ? search(box) : nullptr;
    if (!line)
        line = search(nullptr);
    lines->Release();
    return line;
}

// ---- move ----

void StartShapeMove(TDocForm& f, int32_t x, int32_t y, const TDocHitInfo& hit)
{
    TDoc& doc = *f.Doc;
    TShape* s = ShapeOfHandle(hit.Shape);
    if (!s || !s->Page)
        return;
    TShapeMoveDrag& d = DragsOf(f).Move;
    // The fresh record has NoHitPos in NewPos.x, which TrackShapeMove and CommitShapeMove read as
    // a drag not yet begun.
    d = TShapeMoveDrag{};
    d.Shape = hit.Shape;
    d.PageIndex = s->Page->PageIndex;
    const POINT v = f.ClientToDoc(POINT{x, y});
    const TIntRect px = TwipsRectToPixels(doc, TIntRect{PageRect(*s).left, PageRect(*s).top, 0, 0});
    // The grab is the pointer's distance from the shape's top-left corner in document pixels.
    // Subtracting it at each step keeps the shape under the same spot of the pointer: pressed 12
    // pixels in, the corner stays 12 pixels to the left.
    d.GrabX = v.x - s->Page->PixelBounds.Left - px.Left;
    d.GrabY = v.y - s->Page->PixelBounds.Top - px.Top;
    StartDrag(f, mfShapeMove);
}

void TrackShapeMove(TDocForm& f, int32_t x, int32_t y)
{
    TDoc& doc = *f.Doc;
    TShapeMoveDrag& d = DragsOf(f).Move;
    const bool begun = d.NewPos.x != NoHitPos;
    TShape* s = DraggedShape(f, d.Shape, begun);
    if (!s)
        return;
    const RECT own = PageRect(*s);
    // Storing the shape's present place marks the drag as begun, so later steps skip the distance
    // test even if the pointer comes back to where it was pressed.
    if (!begun)
        d.NewPos = POINT{own.left, own.top};
    const POINT v = f.ClientToDoc(POINT{x, y});
    TDocView& view = ViewOf(doc);
    // While a header or footer is edited the shape stays on its page. In the body it changes to
    // the page under the pointer, and between pages the last one is kept.
    if (!view.EditedHeaderFooter)
        if (TPage* under = PageUnder(doc, v); under && under->PageIndex != d.PageIndex) {
            // Erasing also clears Shown, which forces a redraw below even if the position on the
            // new page has the same twips as on the old one.
            EraseFrames(f, d.Frames, d.Shown);
            d.PageIndex = under->PageIndex;
        }
    TPage* page = PageAt(doc, d.PageIndex);
    if (!page)
        return;
    const int32_t w = own.right - own.left, h = own.bottom - own.top;
    const std::vector<int32_t> xs = CollectSnapPositions(*page, w, false);
    const std::vector<int32_t> ys = CollectSnapPositions(*page, h, true);
    // The shape's laid-out place does not change during the drag, so it serves as a magnet that
    // lets the user put the shape back where it was.
    int32_t nx = SnapTwipsToGrid(PixelsToTwipsY(doc, v.x - page->PixelBounds.Left - d.GrabX), own.left, &xs, false);
    const int32_t ny = SnapTwipsToGrid(PixelsToTwipsY(doc, v.y - page->PixelBounds.Top - d.GrabY), own.top, &ys, false);
    int32_t targetPar = -1, targetOffset = -1;
    uint8_t align = 0;
    // The snapped top-left corner, not the pointer, chooses the line. If there is none the target
    // stays -1, and the commit falls back on the present anchor.
    if (TLine* line = FindAnchorLine(doc, *page, AnchorAreas(doc, *s), nx, ny, false)) {
        targetPar = line->Paragraph->GetIndex();
        targetOffset = TargetOffsetOf(doc, *line, *s);
        if (Continuous(doc)) {
            // The column's text edges decide the alignment the shape takes there.
            TBox* column = line->Box->GetColumn();
            const TBox& c = column ? *column : *line->Box;
            const TIntPoint o = c.LocalToAncestorTwips(TIntPoint{c.Margins.Left, 0}, page);
            const int32_t left = o.X, width = c.InnerWidth(), right = left + width;
            // The column's left edge, middle and right edge are each compared with the same part
            // of the shape. In a column from 0 to 9000 with a shape 2000 wide, nx 3000 gives
            // distances 3000, 500 and 4000, so centre; nx 6800 gives 6800, 3300 and 200, so right.
            const int32_t dl = std::abs(nx - left), dc = std::abs(nx + w / 2 - (left + width / 2)),
                          dr = std::abs(nx + w - right);
            align = (dr < dc && dr < dl) ? 3 : dr < dc ? 1 : dc < dl ? 2 : 1;
            const int32_t wrapLeft = s->Props->GetValue(spWrapDistLeft) / EmuPerTwip;
            const int32_t wrapRight = s->Props->GetValue(spWrapDistRight) / EmuPerTwip;
            if (align == 3)
                nx = right - w - std::max(wrapRight, 0);
            else if (align == 2)
                nx = left + std::max((width - w) / 2, 0) + (std::max(wrapLeft, 0) - std::max(wrapRight, 0)) / 2;
        }
    }
    const bool changed = nx != d.NewPos.x || ny != d.NewPos.y || targetPar != d.TargetPar ||
                         targetOffset != d.TargetOffset || align != d.Align;
    if (!changed && d.Shown)
        return;
    // The old frames go before the new anchor asks for a repaint. A frame painted over while still
    // listed would be drawn, not removed, by the next XOR.
    EraseFrames(f, d.Frames, d.Shown);
    const bool targetChanged = targetPar != d.TargetPar || targetOffset != d.TargetOffset;
    d.NewPos = POINT{nx, ny};
    d.TargetPar = targetPar;
    d.TargetOffset = targetOffset;
    d.Align = align;
    if (targetChanged)
        ShowProposedAnchor(doc, targetPar, d.PageIndex);
    std::vector<RECT> frames;
    const int32_t dx = nx - own.left, dy = ny - own.top;
    // In the continuous views one frame shows where the dragged shape would go. In print layout
    // every selected shape is shifted by the same distance, and all are drawn on the drag's page,
    // even those laid out on another.
    if (Continuous(doc)) {
        frames.push_back(ClientRectOf(f, *page, RECT{nx, ny, nx + w, ny + h}));
    } else {
        for (TShape* other : SelectedShapes(doc)) {
            RECT r = PageRect(*other);
            OffsetRect(&r, dx, dy);
            frames.push_back(ClientRectOf(f, *page, r));
        }
    }
    DrawFrames(f, d.Frames, std::move(frames));
    d.Shown = true;
}

void CommitShapeMove(TDocForm& f)
{
    TDoc& doc = *f.Doc;
    // The record is copied and reset first, so no way out leaves a finished drag behind. The reset
    // also drops the list of drawn frames without inverting them, so they have to be erased before
    // this call.
    const TShapeMoveDrag d = DragsOf(f).Move;
    DragsOf(f).Move = TShapeMoveDrag{};
    TShape* s = ShapeOfHandle(d.Shape);
    // NewPos.x is still NoHitPos when the mouse never went beyond the drag distance; such a press
    // and release changes nothing.
    if (!s || !s->Page || d.NewPos.x == NoHitPos)
        return;
    const RECT own = PageRect(*s);
    const int32_t anchorPar = s->AnchorPar ? s->AnchorPar->GetIndex() : -1;
    // The page counts as well as the place: the same coordinates on another page are a move. A
    // changed anchor is enough by itself to make a step.
    const bool moved = d.NewPos.x != own.left || d.NewPos.y != own.top || d.PageIndex != s->Page->PageIndex;
    const bool retarget = d.TargetPar >= 0 && (d.TargetPar != anchorPar || d.TargetOffset != s->AnchorOffset);
    if (!moved && !retarget)
        return;
    const std::vector<TShape*> shapes = SelectedShapes(doc);
    if (shapes.empty())
        return;
    if (!Continuous(doc))
        for (TShape* other : shapes) {
            // The flow takes the asked place over as the shape's stored one,
            // relative to whatever its new anchor is.
            RECT r = PageRect(*other);
            // All shapes shift by the dragged one's distance and so keep their arrangement: if it
            // went from 1000 to 1500, a shape at 3000 asks for 3500.
            OffsetRect(&r, d.NewPos.x - own.left, d.NewPos.y - own.top);
            other->Requested = r;
        }
    // One anchor record serves the whole selection, so all the shapes end up at the dragged
    // shape's target.
    const TShapeAnchorData data{d.TargetPar >= 0 ? d.TargetPar : anchorPar,
                                d.TargetPar >= 0 ? d.TargetOffset : s->AnchorOffset, d.Align};
    if (s->AnchorMarker) {
        // The caret goes to the dragged shape's anchor mark before the step is made. The two flags
        // hold only around that move, and PopFlags must take off exactly as many as were pushed.
        doc.PushFlagOn(dfKeepSelectedShapes);
        doc.PushFlagOn(dfKeepView);
        SetCaretPos(doc, s->AnchorMarker->Range.Start, 0);
        doc.PopFlags(2);
    }
    FormatSelected(doc, shapes, fsPosition, &data);
}

// ---- resize ----

void StartShapeResize(TDocForm& f, int32_t x, int32_t y, const TDocHitInfo& hit)
{
    TShape* s = ShapeOfHandle(hit.HandleShape);
    if (!s || !s->Page)
        return;
    TShapeResizeDrag& d = DragsOf(f).Resize;
    d = TShapeResizeDrag{};
    d.Shape = hit.HandleShape;
    d.Handle = hit.ShapeHandle;
    d.PageIndex = s->Page->PageIndex;
    const RECT r = ClientRectOf(f, *s->Page, PageRect(*s));
    // The grab is the moving edge minus the pointer, in client pixels: a right edge at 400 pressed
    // at 403 gives -3, so a pointer at 450 later means an edge at 447. A direction the handle does
    // not move keeps 0.
    d.GrabX = HandleMovesLeft(d.Handle) ? r.left - x : HandleMovesRight(d.Handle) ? r.right - x : 0;
    d.GrabY = HandleMovesTop(d.Handle) ? r.top - y : HandleMovesBottom(d.Handle) ? r.bottom - y : 0;
    StartDrag(f, mfShapeResize);
}

void TrackShapeResize(TDocForm& f, int32_t x, int32_t y)
{
    TDoc& doc = *f.Doc;
    TShapeResizeDrag& d = DragsOf(f).Resize;
    const bool begun = d.NewWidth != NoHitPos;
    TShape* s = DraggedShape(f, d.Shape, begun);
    if (!s)
        return;
    const RECT own = PageRect(*s);
    const int32_t w0 = own.right - own.left, h0 = own.bottom - own.top;
    if (!begun) {
        // Filling in the present size marks the drag as begun, and also supplies the value for the
        // side the handle leaves alone.
        d.NewWidth = w0;
        d.NewHeight = h0;
        d.PageIndex = s->Page->PageIndex;
    }
    TPage* page = PageAt(doc, d.PageIndex);
    if (!page)
        return;
    const POINT v = f.ClientToDoc(POINT{x + d.GrabX, y + d.GrabY});
    const int32_t tx = PixelsToTwipsY(doc, v.x - page->PixelBounds.Left);
    const int32_t ty = PixelsToTwipsY(doc, v.y - page->PixelBounds.Top);
    int32_t nw = d.NewWidth, nh = d.NewHeight;
    if (HandleMovesLeft(d.Handle) || HandleMovesRight(d.Handle)) {
        // The size is measured from the edge that stays put. With the right edge at 5000, a left
        // handle pulled to 1800 gives 3200, which snaps to 3240 in inches unless the old width is
        // within 96 twips.
        const int32_t raw = HandleMovesLeft(d.Handle) ? own.right - tx : tx - own.left;
        // Pulling an edge past the opposite one gives a negative size; the minimum side stops it
        // there, so a shape never turns over.
        nw = std::max(SnapTwipsToGrid(raw, w0, nullptr, false), MinShapeSide);
    }
    if (HandleMovesTop(d.Handle) || HandleMovesBottom(d.Handle)) {
        const int32_t raw = HandleMovesBottom(d.Handle) ? ty - own.top : own.bottom - ty;
        nh = std::max(SnapTwipsToGrid(raw, h0, nullptr, false), MinShapeSide);
    }
    if (nw == d.NewWidth && nh == d.NewHeight && d.Shown)
        return;
    EraseFrames(f, d.Frames, d.Shown);
    d.NewWidth = nw;
    d.NewHeight = nh;
    const TShapeResize resize{s, d.Handle, nw, nh};
    std::vector<RECT> frames;
    for (TShape* other : SelectedShapes(doc)) {
        RECT r = GetResizedRect(*other, resize);
        const RECT page0 = PageRect(*other);
        // The resized rectangle is in the terms of the shape's own Rect, which may be relative to
        // a cell. The offset between PageRect and Rect brings it to the page before it is drawn,
        // here on each shape's own page.
        OffsetRect(&r, page0.left - other->Rect.left, page0.top - other->Rect.top);
        frames.push_back(ClientRectOf(f, other->Page ? *other->Page : *page, r));
    }
    DrawFrames(f, d.Frames, std::move(frames));
    d.Shown = true;
}

void CommitShapeResize(TDocForm& f)
{
    TDoc& doc = *f.Doc;
    const TShapeResizeDrag d = DragsOf(f).Resize;
    DragsOf(f).Resize = TShapeResizeDrag{};
    TShape* s = ShapeOfHandle(d.Shape);
    if (!s || d.NewWidth == NoHitPos)
        return;
    if (d.NewWidth == s->Rect.right - s->Rect.left && d.NewHeight == s->Rect.bottom - s->Rect.top)
        return;
    const std::vector<TShape*> shapes = SelectedShapes(doc);
    if (shapes.empty())
        return;
    const TShapeResize resize{s, d.Handle, d.NewWidth, d.NewHeight};
    std::vector<RECT> sized;
    // All new rectangles are worked out before any is stored. `resize` points at the dragged
    // shape, whose Rect the loop below may overwrite, and later shapes would then be scaled
    // against the new size.
    for (TShape* other : shapes)
        sized.push_back(GetResizedRect(*other, resize));
    for (size_t i = 0; i < shapes.size(); ++i) {
        TShape& other = *shapes[i];
        // An aligned direction keeps its alignment and takes the new extent
        // from the laid-out rectangle; the others ask for the new place.
        const int32_t posh = other.Props->GetValue(spPosH), posv = other.Props->GetValue(spPosV);
        const bool alignedH = posh >= 1 && posh <= 3, alignedV = posv >= 1 && posv <= 3;
        const RECT page0 = PageRect(other);
        // Two forms of the same result: Rect stays in the shape's own terms, while Requested takes
        // page terms.
        RECT asked = sized[i];
        OffsetRect(&asked, page0.left - other.Rect.left, page0.top - other.Rect.top);
        other.Rect = sized[i];
        if (!Continuous(doc)) {
            // A direction left at 0, 0 is the one that keeps its alignment, so the zeros here are
            // not a place at the page's corner.
            RECT q{0, 0, 0, 0};
            if (!alignedH) {
                q.left = asked.left;
                q.right = asked.right;
            }
            if (!alignedV) {
                q.top = asked.top;
                q.bottom = asked.bottom;
            }
            other.Requested = q;
        }
    }
    // Rect and Requested are already changed at this point, and no record goes along; the
    // operation has to come after the loop.
    FormatSelected(doc, shapes, fsFixLayout, nullptr);
}

// ---- anchor ----

void StartAnchorMove(TDocForm& f, const TDocHitInfo& hit)
{
    (void)hit;
    // The anchor drag shares the move's record but uses only its target and page fields. TargetPar
    // at -1, not NewPos, tells that it has not begun.
    TShapeMoveDrag& d = DragsOf(f).Move;
    d = TShapeMoveDrag{};
    const std::vector<TShape*> shapes = SelectedShapes(*f.Doc);
    // The first selected shape stands for all: its anchor is the starting target and its story
    // limits where the anchor can go.
    d.Shape = shapes.empty() ? 0 : shapes.front()->Handle;
    StartDrag(f, mfAnchorMove);
}

void TrackAnchorMove(TDocForm& f, int32_t x, int32_t y)
{
    TDoc& doc = *f.Doc;
    TShapeMoveDrag& d = DragsOf(f).Move;
    TShape* s = ShapeOfHandle(d.Shape);
    if (!s || !s->Page || !s->AnchorPar)
        return;
    if (d.TargetPar < 0) {
        if (!MovedDragDistance(f.DragStartCursorPos, CursorNow()))
            return;
        d.TargetPar = s->AnchorPar->GetIndex();
        d.TargetOffset = s->AnchorOffset;
        d.PageIndex = s->Page->PageIndex;
    }
    const POINT v = f.ClientToDoc(POINT{x, y});
    TDocView& view = ViewOf(doc);
    TPage* page = nullptr;
    // With a header or footer open, the edited page is the only one searched, or the drag's page
    // when none is set. In the body the page under the pointer is used, and the last page while
    // the pointer is over none.
    if (view.EditedHeaderFooter)
        page = PageAt(doc, view.EditedPage >= 0 ? view.EditedPage : d.PageIndex);
    else if (TPage* under = PageUnder(doc, v))
        page = under;
    else
        page = PageAt(doc, d.PageIndex);
    if (!page)
        return;
    const int32_t tx = PixelsToTwipsY(doc, v.x - page->PixelBounds.Left);
    const int32_t ty = PixelsToTwipsY(doc, v.y - page->PixelBounds.Top);
    // Unlike the shape move, this asks for a line strictly above: a pointer exactly at the top of
    // a line picks the line before it, if there is one.
    TLine* line = FindAnchorLine(doc, *page, AnchorAreas(doc, *s), tx, ty, true);
    if (!line)
        return;
    const int32_t par = line->Paragraph->GetIndex(), offset = TargetOffsetOf(doc, *line, *s);
    // The page is compared too, because the mark is painted for a paragraph and a page together.
    if (par == d.TargetPar && offset == d.TargetOffset && page->PageIndex == d.PageIndex)
        return;
    d.TargetPar = par;
    d.TargetOffset = offset;
    d.PageIndex = page->PageIndex;
    BoxPaintState.DraggedAnchorParagraph = par;
    BoxPaintState.DraggedAnchorPage = page->PageIndex;
    Repaint(doc);
}

void CommitAnchorMove(TDocForm& f)
{
    TDoc& doc = *f.Doc;
    const TShapeMoveDrag d = DragsOf(f).Move;
    DragsOf(f).Move = TShapeMoveDrag{};
    TShape* s = ShapeOfHandle(d.Shape);
    if (!s || !s->AnchorPar || d.TargetPar < 0)
        return;
    // Dropping the mark back on the present anchor makes no step.
    if (d.TargetPar == s->AnchorPar->GetIndex() && d.TargetOffset == s->AnchorOffset)
        return;
    const std::vector<TShape*> shapes = SelectedShapes(doc);
    if (shapes.empty())
        return;
    // The shapes keep their places on the page under the new anchor.
    if (!Continuous(doc))
        for (TShape* other : shapes)
            other->Requested = PageRect(*other);
    const TShapeAnchorData data{d.TargetPar, d.TargetOffset, 0};
    FormatSelected(doc, shapes, fsAnchor, &data);
}

void EraseShapeFrames(TDocForm& f)
{
    // A form that has no drag records yet has no frames to erase.
    if (!f.Drags)
        return;
    EraseFrames(f, f.Drags->Move.Frames, f.Drags->Move.Shown);
    EraseFrames(f, f.Drags->Resize.Frames, f.Drags->Resize.Shown);
}

void EndShapeDrags(TDocForm& f)
{
    // The outline point is cleared on every call, before the early return. The repaint follows
    // only if an anchor was proposed, and the shared paint state is reset even when the form has
    // no document.
    if (f.Doc)
        ViewOf(*f.Doc).OutlineDrag = TOutlineDrag{};
    if (BoxPaintState.DraggedAnchorParagraph < 0)
        return;
    BoxPaintState.DraggedAnchorParagraph = -1;
    BoxPaintState.DraggedAnchorPage = -1;
    if (f.Doc)
        Repaint(*f.Doc);
}

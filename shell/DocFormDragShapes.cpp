// Pictures and shapes under the mouse: the handles of a selected inline
// picture scale it, and the points of the active shape's wrap polygon are
// moved, inserted on an edge or deleted with Ctrl. Each change is one
// "format picture" step at the release.
#include <algorithm>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Shapes.h"
#include "editing/ShapeOps.h"
#include "foundation/Lists.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Window.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormMouseInternal.h"
#include "shell/StatusBar.h"

namespace {

// The square a shape without its own polygon wraps around.
std::vector<int32_t> WrapPointsOf(const TShapeProps& props)
{
    std::vector<int32_t> xy;
    if (props.HasWrapPolygon()) {
        for (int i = 0; i < props.WrapPointCount(); ++i) {
            int32_t x = 0, y = 0;
            props.GetWrapPoint(i, x, y);
            xy.push_back(x);
            xy.push_back(y);
        }
    } else {
        xy = {WrapPolygonUnits, 0, WrapPolygonUnits, WrapPolygonUnits, 0, WrapPolygonUnits, 0, 0};
    }
    return xy;
}

// Operation 85 with new properties for one shape.
void ApplyProps(TDoc& doc, TShape& shape, TShapeProps* props)
{
    TList shapes, list;
    shapes.Add(&shape);
    list.Add(props);
    PerformOperation(&doc, TFormatShapesArgs{.Shapes = &shapes, .Mode = fsProperties, .Data = &list});
    delete props;
}

TShapeProps* CopyProps(const TShape& shape)
{
    auto* props = new TShapeProps;
    props->Assign(*shape.Props);
    return props;
}

void InvertPictureFrame(TDocForm& f)
{
    TInlineResizeDrag& d = DragsOf(f).Inline;
    if (!f.HandleAllocated())
        return;
    const POINT a = f.DocToClient(POINT{d.CurRect.left, d.CurRect.top});
    const POINT b = f.DocToClient(POINT{d.CurRect.right, d.CurRect.bottom});
    const RECT r{a.x, a.y, b.x, b.y};
    HDC dc = GetDC(f.Handle());
    DrawFocusRect(dc, &r);
    ReleaseDC(f.Handle(), dc);
    d.Shown = !d.Shown;
}

} // namespace

bool DeleteWrapVertex(TDocForm& f, int32_t vertex)
{
    TDoc& doc = *f.Doc;
    TShape* shape = ShapeOfHandle(doc.ActiveShape);
    if (!shape || !shape->Props)
        return false;
    // A polygon of its own keeps at least three points.
    if (shape->Props->HasWrapPolygon() && shape->Props->WrapPointCount() <= 3)
        return false;
    std::vector<int32_t> xy = WrapPointsOf(*shape->Props);
    if (vertex < 0 || size_t(vertex) * 2 + 1 >= xy.size())
        return false;
    xy.erase(xy.begin() + vertex * 2, xy.begin() + vertex * 2 + 2);
    TShapeProps* props = CopyProps(*shape);
    props->SetWrapPolygon(xy.data(), int(xy.size() / 2));
    ApplyProps(doc, *shape, props);
    return true;
}

void StartWrapPointDrag(TDocForm& f, const TDocHitInfo& hit)
{
    TWrapPointDrag& d = DragsOf(f).Wrap;
    d.VertexIndex = hit.WrapVertex >= 0 ? hit.WrapVertex : -hit.WrapEdge;
    d.Point = hit.WrapPoint;
    f.MouseFlags |= mfWrapPointDrag;
    if (f.HandleAllocated())
        SetCapture(f.Handle());
}

void TrackWrapPointDrag(TDocForm& f, int32_t x, int32_t y)
{
    POINT p{};
    if (!f.PointToShapeUnits(x, y, p))
        return;
    TWrapPointDrag& d = DragsOf(f).Wrap;
    if (p.x == d.Point.x && p.y == d.Point.y)
        return;
    d.Point = p;
    // The painted outline takes the dragged point.
    ViewOf(*f.Doc).OutlineDrag = TOutlineDrag{true, d.VertexIndex, p.x, p.y};
    Repaint(*f.Doc);
}

void CommitWrapPointDrag(TDocForm& f)
{
    TDoc& doc = *f.Doc;
    const TWrapPointDrag d = DragsOf(f).Wrap;
    TShape* shape = ShapeOfHandle(doc.ActiveShape);
    if (!shape || !shape->Props)
        return;
    std::vector<int32_t> xy = WrapPointsOf(*shape->Props);
    const size_t count = xy.size() / 2;
    if (d.VertexIndex < 0) {
        const size_t at = std::min<size_t>(size_t(-d.VertexIndex), count);
        xy.insert(xy.begin() + at * 2, {d.Point.x, d.Point.y});
    } else {
        if (size_t(d.VertexIndex) >= count)
            return;
        if (xy[d.VertexIndex * 2] == d.Point.x && xy[d.VertexIndex * 2 + 1] == d.Point.y)
            return;
        xy[d.VertexIndex * 2] = d.Point.x;
        xy[d.VertexIndex * 2 + 1] = d.Point.y;
    }
    TShapeProps* props = CopyProps(*shape);
    props->SetWrapPolygon(xy.data(), int(xy.size() / 2));
    ApplyProps(doc, *shape, props);
}

bool StartInlineResize(TDocForm& f, int32_t x, int32_t y, const TDocHitInfo& hit)
{
    TDoc& doc = *f.Doc;
    TShape* shape = ShapeOfHandle(hit.InlineShape);
    // A picture without a size of its own cannot be scaled against it.
    if (!shape || !shape->Props || shape->Props->NaturalWidth <= 0 || shape->Props->NaturalHeight <= 0)
        return false;
    TInlineResizeDrag& d = DragsOf(f).Inline;
    d = TInlineResizeDrag{};
    f.HideCaretIfShown();
    d.Shape = hit.InlineShape;
    d.ObjectPos = hit.ObjectPos;
    d.Handle = hit.InlineHandle;
    const int32_t w = shape->Props->NaturalWidth, h = shape->Props->NaturalHeight;
    d.MinWidth = std::max(TwipsToPixelsX(doc, w * 5 / 100), 1);
    d.MaxWidth = std::max(TwipsToPixelsX(doc, w * 10), 1);
    d.MinHeight = std::max(TwipsToPixelsY(doc, h * 5 / 100), 1);
    d.MaxHeight = std::max(TwipsToPixelsY(doc, h * 10), 1);
    d.StartRect = d.CurRect = hit.InlineRect;
    const POINT tl = f.DocToClient(POINT{hit.InlineRect.left, hit.InlineRect.top});
    const POINT br = f.DocToClient(POINT{hit.InlineRect.right, hit.InlineRect.bottom});
    d.GrabX = HandleMovesLeft(d.Handle) ? tl.x - x : HandleMovesRight(d.Handle) ? br.x - x : 0;
    d.GrabY = HandleMovesTop(d.Handle) ? tl.y - y : HandleMovesBottom(d.Handle) ? br.y - y : 0;
    f.MouseFlags |= mfInlineResize;
    if (f.HandleAllocated())
        SetCapture(f.Handle());
    return true;
}

void TrackPictureResize(TDocForm& f, int32_t x, int32_t y)
{
    TDoc& doc = *f.Doc;
    TInlineResizeDrag& d = DragsOf(f).Inline;
    TShape* shape = ShapeOfHandle(d.Shape);
    if (!shape || !shape->Props)
        return;
    if (d.Shown)
        InvertPictureFrame(f);
    const POINT c = f.ClientToDoc(POINT{x + d.GrabX, y + d.GrabY});
    RECT r = d.CurRect;
    if (HandleMovesLeft(d.Handle))
        r.left = std::clamp<int32_t>(c.x, r.right - d.MaxWidth, r.right - d.MinWidth);
    if (HandleMovesRight(d.Handle))
        r.right = std::clamp<int32_t>(c.x, r.left + d.MinWidth, r.left + d.MaxWidth);
    if (HandleMovesTop(d.Handle))
        r.top = std::clamp<int32_t>(c.y, r.bottom - d.MaxHeight, r.bottom - d.MinHeight);
    if (HandleMovesBottom(d.Handle))
        r.bottom = std::clamp<int32_t>(c.y, r.top + d.MinHeight, r.top + d.MaxHeight);
    const TShapeProps& p = *shape->Props;
    const bool corner = d.Handle == 1 || d.Handle == 3 || d.Handle == 6 || d.Handle == 8;
    const double scaleX = p.ScaleX > 0 ? p.ScaleX : 100, scaleY = p.ScaleY > 0 ? p.ScaleY : 100;
    if (corner && p.GetValue(spLockAspectRatio) > 0 && p.NaturalHeight > 0) {
        // The fixed corner stays; the frame takes the picture's proportions.
        const double ratio = double(p.NaturalWidth) * scaleX / (double(p.NaturalHeight) * scaleY);
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        if (h > 0 && double(w) / h < ratio) {
            const int32_t nw = std::clamp<int32_t>(int32_t(h * ratio + 0.5), d.MinWidth, d.MaxWidth);
            if (HandleMovesLeft(d.Handle))
                r.left = r.right - nw;
            else
                r.right = r.left + nw;
        } else if (ratio > 0) {
            const int32_t nh = std::clamp<int32_t>(int32_t(w / ratio + 0.5), d.MinHeight, d.MaxHeight);
            if (HandleMovesTop(d.Handle))
                r.top = r.bottom - nh;
            else
                r.bottom = r.top + nh;
        }
    }
    d.CurRect = r;
    InvertPictureFrame(f);
    const int32_t pw = MulDiv(PixelsToTwipsY(doc, r.right - r.left), 100, p.NaturalWidth);
    const int32_t ph = MulDiv(PixelsToTwipsY(doc, r.bottom - r.top), 100, p.NaturalHeight);
    ShowStatusMessage(Format(u"Picture size: %d%% on width, %d%% on height", {pw, ph}));
}

void ErasePictureFrame(TDocForm& f)
{
    if (f.Drags && f.Drags->Inline.Shown)
        InvertPictureFrame(f);
}

void CommitInlineResize(TDocForm& f)
{
    TDoc& doc = *f.Doc;
    const TInlineResizeDrag d = DragsOf(f).Inline;
    DragsOf(f).Inline = TInlineResizeDrag{};
    ClearStatusMessage();
    TShape* shape = ShapeOfHandle(d.Shape);
    if (!shape || !shape->Props || EqualRect(&d.StartRect, &d.CurRect))
        return;
    const TShapeProps& p = *shape->Props;
    TShapeProps* props = CopyProps(*shape);
    props->ScaleX = std::clamp(MulDiv(PixelsToTwipsY(doc, d.CurRect.right - d.CurRect.left), 100, p.NaturalWidth), 5, 1000);
    props->ScaleY =
        std::clamp(MulDiv(PixelsToTwipsY(doc, d.CurRect.bottom - d.CurRect.top), 100, p.NaturalHeight), 5, 1000);
    if (props->ScaleX == p.ScaleX && props->ScaleY == p.ScaleY) {
        delete props;
        return;
    }
    ApplyProps(doc, *shape, props);
}

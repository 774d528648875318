// Pens, brushes and regions, and the registry of live drawing objects.
#include <unordered_map>

#include <QPainterPath>

#include "platform/GdiInternal.h"

namespace zrv::platform {

namespace {
// Builds the drawing objects behind pen, brush and region handles and keeps the table of which
// handles are live and of what kind. A handle is the object's own address, so the table is what
// tells a live pointer from a stale one without dereferencing it. Simple creators fill a LOGPEN or
// LOGBRUSH and pass it to the indirect creator, which translates it to Qt and registers the object
// last. Region calls go through Rgn, which turns a handle into an object or null, and most report
// the complexity of the result through Kind.
std::unordered_map<HGDIOBJ, GdiKind>& Objects()
{
    // Allocated once and never deleted, so objects destroyed while the program shuts down can
    // still reach the table.
    static auto* m = new std::unordered_map<HGDIOBJ, GdiKind>;
    return *m;
}

QImage HatchImage(int hatch)
{
    // One bit per pixel: index 0 is a line pixel and index 1 a gap, so the tile carries the shape
    // and no brush colour.
    QImage img(8, 8, QImage::Format_Mono);
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    img.fill(1); // 1: gap
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            // The tile repeats every 8 pixels, so one line per tile is enough. Row 7 gives the
            // horizontal line and column 7 the vertical one; x == y runs from top left to bottom
            // right, and x == 7 - y runs the other way.
            switch (hatch) {
            case HS_HORIZONTAL: on = y == 7; break;
            case HS_VERTICAL: on = x == 7; break;
            case HS_FDIAGONAL: on = x == y; break;
            case HS_BDIAGONAL: on = x == 7 - y; break;
            case HS_CROSS: on = x == 7 || y == 7; break;
            case HS_DIAGCROSS: on = x == y || x == 7 - y; break;
            default: break;
            }
            if (on)
                img.setPixel(x, y, 0);
        }
    return img;
}
}

bool IsLiveObject(HGDIOBJ o) { return o && Objects().count(o); }
// The lookup throws for a handle that is not registered, so call IsLiveObject first, as Rgn does.
GdiKind KindOf(HGDIOBJ o) { return Objects().at(o); }
void RegisterObject(HGDIOBJ o, GdiKind kind) { Objects()[o] = kind; }
// Removes only the table entry; the object itself is not freed here.
void UnregisterObject(HGDIOBJ o) { Objects().erase(o); }

// A COLORREF has red in its low byte, so 0x0000FF becomes pure red; the top byte is ignored.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQRgb(QRgb c) { return RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))); }

HBRUSH MakeStockBrush(COLORREF color)
{
    auto* b = static_cast<GdiBrush*>(CreateSolidBrush(color));
    b->stock = true;
    return b;
}

}

using namespace zrv::platform;

HPEN CreatePenIndirect(const LOGPEN* lp)
{
    if (!lp)
        return nullptr;
    auto* p = new GdiPen;
    p->log = *lp;
    UINT style = lp->lopnStyle & PS_STYLE_MASK;
    // A negative width counts as 0, and the pen itself is never thinner than one pixel. The log
    // keeps the values as the caller gave them.
    int width = std::max<LONG>(0, lp->lopnWidth.x);
    QPen pen(ToQColor(lp->lopnColor));
    pen.setWidth(std::max(1, width));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Round ends would make a one-pixel line spill past its end points, so thin pens start with
    // flat caps and mitred joins. The style switches below come later so that an explicit cap or
    // join overrides this.
    if (width <= 1) {
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    switch (lp->lopnStyle & 0xF00) {
    case PS_ENDCAP_SQUARE: pen.setCapStyle(Qt::SquareCap); break;
    case PS_ENDCAP_FLAT: pen.setCapStyle(Qt::FlatCap); break;
    default: break;
    }
    switch (lp->lopnStyle & 0xF000) {
    case PS_JOIN_BEVEL: pen.setJoinStyle(Qt::BevelJoin); break;
    case PS_JOIN_MITER: pen.setJoinStyle(Qt::MiterJoin); break;
    default: break;
    }
    // Qt measures dashes in pen widths, so the pixel lengths are divided by the width. For PS_DASH
    // at width 3 the pattern is 6 and 2, which draws 18 pixels on and 6 off.
    switch (style) {
    case PS_DASH: pen.setDashPattern({18.0 / pen.width(), 6.0 / pen.width()}); break;
    case PS_DOT: pen.setDashPattern({3.0 / pen.width(), 3.0 / pen.width()}); break;
    case PS_DASHDOT: pen.setDashPattern({9.0 / pen.width(), 6.0 / pen.width(), 3.0 / pen.width(), 6.0 / pen.width()}); break;
    case PS_DASHDOTDOT:
        pen.setDashPattern({9.0 / pen.width(), 3.0 / pen.width(), 3.0 / pen.width(), 3.0 / pen.width(),
                            3.0 / pen.width(), 3.0 / pen.width()});
        break;
    case PS_NULL: pen.setStyle(Qt::NoPen); break;
    default: break;
    }
    p->pen = pen;
    RegisterObject(p, GdiKind::Pen);
    return p;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    LOGPEN lp;
    lp.lopnStyle = UINT(style);
    lp.lopnWidth.x = width;
    lp.lopnColor = color;
    return CreatePenIndirect(&lp);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*)
{
    // The brush is read for its colour, so a null one cannot make a pen.
    if (!brush)
        return nullptr;
    LOGPEN lp;
    lp.lopnStyle = style;
    lp.lopnWidth.x = LONG(width);
    lp.lopnColor = brush->lbColor;
    return CreatePenIndirect(&lp);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    auto* b = new GdiBrush;
    b->log = *lb;
    switch (lb->lbStyle) {
    case BS_SOLID: b->brush = QBrush(ToQColor(lb->lbColor)); break;
    case BS_NULL: b->brush = QBrush(Qt::NoBrush); break;
    case BS_HATCHED:
        // The tile holds the shape and the brush holds the line colour; whoever paints has to
        // combine the two.
        b->pattern = HatchImage(int(lb->lbHatch));
        b->monoPattern = true;
        b->brush = QBrush(ToQColor(lb->lbColor));
        break;
    case BS_PATTERN: {
        // For a pattern brush lbHatch carries the bitmap handle, not a hatch number.
        const QImage* img = BitmapImage(reinterpret_cast<HBITMAP>(lb->lbHatch));
        if (!img) {
            delete b;
            return nullptr;
        }
        // One-bit patterns keep their format and are marked, while others become 32-bit. The copy
        // is deep, so later drawing on a monochrome bitmap does not change the brush.
        b->monoPattern = img->format() == QImage::Format_Mono;
        b->pattern = b->monoPattern ? img->copy() : img->convertToFormat(QImage::Format_RGB32);
        b->brush = QBrush(b->pattern);
        break;
    }
    default:
        // The object is not registered yet at this point, so deleting it is all the cleanup
        // needed.
        delete b;
        return nullptr;
    }
    RegisterObject(b, GdiKind::Brush);
    return b;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    LOGBRUSH lb;
    lb.lbStyle = BS_SOLID;
    lb.lbColor = color & 0xFFFFFF;
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    // HatchImage draws a tile of gaps for a number it does not know, so the range is checked here.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    LOGBRUSH lb;
    lb.lbStyle = BS_HATCHED;
    lb.lbColor = color & 0xFFFFFF;
    lb.lbHatch = uintptr_t(hatch);
    return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    LOGBRUSH lb;
    lb.lbStyle = BS_PATTERN;
    lb.lbHatch = reinterpret_cast<uintptr_t>(bitmap);
    return CreateBrushIndirect(&lb);
}

static HRGN NewRegion(const QRegion& r)
{
    auto* g = new GdiRegion;
    g->region = r;
    RegisterObject(g, GdiKind::Region);
    return g;
}

static GdiRegion* Rgn(HRGN h)
{
    // The live check has to come before KindOf, which throws for unknown handles.
    return IsLiveObject(h) && KindOf(h) == GdiKind::Region ? static_cast<GdiRegion*>(h) : nullptr;
}

// Accepts corners in either order and treats right and bottom as exclusive: 10, 0, 2, 5 becomes x
// 2, width 8, height 5.
static QRect Normal(int l, int t, int r, int b)
{
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

static int Kind(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return NewRegion(QRegion(Normal(left, top, right, bottom))); }
HRGN CreateRectRgnIndirect(const RECT* r)
{
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}
HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return NewRegion(QRegion(Normal(left, top, right, bottom), QRegion::Ellipse));
}
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h)
{
    QPainterPath path;
    // The caller gives the full width and height of the corner ellipse, while Qt wants radii,
    // hence the halves.
    path.addRoundedRect(QRectF(Normal(left, top, right, bottom)), w / 2.0, h / 2.0);
    return NewRegion(QRegion(path.toFillPolygon().toPolygon()));
}
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 0)
        return nullptr;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    return NewRegion(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    GdiRegion* d = Rgn(dst);
    GdiRegion* ra = Rgn(a);
    GdiRegion* rb = Rgn(b);
    // RGN_COPY reads only the first source, so the second may be null for that mode.
    if (!d || !ra || (mode != RGN_COPY && !rb))
        return RGN_ERROR;
    // Each operator builds its result before the assignment, so the destination may also be one of
    // the sources. An unknown mode leaves it untouched.
    switch (mode) {
    case RGN_AND: d->region = ra->region & rb->region; break;
    case RGN_OR: d->region = ra->region | rb->region; break;
    case RGN_XOR: d->region = ra->region ^ rb->region; break;
    case RGN_DIFF: d->region = ra->region - rb->region; break;
    case RGN_COPY: d->region = ra->region; break;
    default: return RGN_ERROR;
    }
    return Kind(d->region);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    GdiRegion* r = Rgn(rgn);
    if (!r)
        return FALSE;
    r->region = QRegion(Normal(left, top, right, bottom));
    return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    GdiRegion* r = Rgn(rgn);
    if (!r)
        return RGN_ERROR;
    r->region.translate(dx, dy);
    return Kind(r->region);
}

int GetRgnBox(HRGN rgn, RECT* out)
{
    GdiRegion* r = Rgn(rgn);
    if (!r || !out)
        return RGN_ERROR;
    // QRect's own right() is left + width - 1, so the exclusive edges are worked out from the
    // width and height.
    QRect b = r->region.boundingRect();
    *out = r->region.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return Kind(r->region);
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    GdiRegion* r = Rgn(rgn);
    return r && r->region.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN rgn, const RECT* rc)
{
    GdiRegion* r = Rgn(rgn);
    return r && rc && r->region.intersects(Normal(rc->left, rc->top, rc->right, rc->bottom));
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    GdiRegion* ra = Rgn(a);
    GdiRegion* rb = Rgn(b);
    return ra && rb && ra->region == rb->region;
}

int GetRegionRects(HRGN rgn, RECT* rects, int max)
{
    GdiRegion* r = Rgn(rgn);
    if (!r)
        return 0;
    int n = 0;
    // Counting goes on past max, so the result is the full number of rectangles: with 3 in the
    // region and max 2, two are written and 3 is returned. A null array just asks for the count.
    for (const QRect& q : r->region) {
        if (rects && n < max)
            rects[n] = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
        ++n;
    }
    return n;
}

#include "platform/Metafile.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "platform/App.h"
#include "platform/ByteOrder.h"
#include "platform/CodePages.h"
#include "platform/GdiInternal.h"

namespace zrv::platform {

namespace {

// ---- bounded little-endian reads ----

struct BadRecord {};

class TBytes {
public:
    TBytes(const uint8_t* p, size_t n) : FP(p), FN(n) {}
    size_t Size() const { return FN; }
    const uint8_t* Ptr(size_t o, size_t len) const
    {
        if (o > FN || len > FN - o)
            throw BadRecord();
        return FP + o;
    }
    uint8_t U8(size_t o) const { return *Ptr(o, 1); }
    uint16_t U16(size_t o) const
    {
        return GetLE16(Ptr(o, 2));
    }
    int16_t I16(size_t o) const { return int16_t(U16(o)); }
    uint32_t U32(size_t o) const
    {
        return GetLE32(Ptr(o, 4));
    }
    int32_t I32(size_t o) const { return int32_t(U32(o)); }
    float F32(size_t o) const
    {
        uint32_t v = U32(o);
        float f;
        std::memcpy(&f, &v, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    TBytes Sub(size_t o, size_t len) const { return TBytes(Ptr(o, len), len); }

private:
    const uint8_t* FP;
    size_t FN;
};

QColor Color(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Integer geometry for regions; coordinates from a file can be anything.
constexpr double CoordLimit = double(1 << 24);
QPoint ToPoint(QPointF p)
{
    auto c = [](double v) { return std::isfinite(v) ? int(std::clamp(v, -CoordLimit, CoordLimit)) : 0; };
    return QPoint(c(p.x()), c(p.y()));
}
QPolygon ToPolygon(const QPolygonF& poly)
{
    QPolygon out;
    out.reserve(poly.size());
    for (const QPointF& p : poly)
        out << ToPoint(p);
    return out;
}

// ---- device-independent bitmaps inside records ----

// The picture of a BITMAPINFO and its bits; null when damaged, unsupported
// or over the picture memory cap.
QImage DecodeDib(const TBytes& info, const TBytes& bits, bool indexes = false)
{
    return DibBytesToImage(info.Size() ? info.Ptr(0, info.Size()) : nullptr, info.Size(),
                           bits.Size() ? bits.Ptr(0, bits.Size()) : nullptr, bits.Size(), indexes);
}

// The size in bytes of a BITMAPINFO with its colour table (for packed DIBs).
size_t DibInfoSize(const TBytes& dib)
{
    uint32_t hsize = dib.U32(0);
    if (hsize == 12)
        return 12 + size_t(3) * (dib.U16(10) <= 8 ? (1u << dib.U16(10)) : 0);
    if (hsize < 40)
        throw BadRecord();
    int bpp = dib.U16(14);
    uint32_t comp = dib.U32(16), used = dib.U32(32);
    size_t n = 0;
    if (bpp <= 8)
        n = used && used <= 256 ? used : (bpp <= 8 ? (1u << bpp) : 0);
    size_t extra = comp == BI_BITFIELDS && hsize == 40 ? 12 : 0;
    return hsize + extra + n * 4;
}

// ---- drawing state ----

constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;
constexpr uint32_t StockFlag = 0x80000000u;
constexpr int MaxSavedStates = 1000;
constexpr int MaxObjects = 65535;
constexpr int MaxRegionRects = 4096;
// Keeps hostile files from spending minutes in the rasteriser.
constexpr int64_t MaxWork = 20'000'000;

struct TMfPen {
    bool null = false;
    double width = 0; // logical units; 0: one device pixel
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
};

struct TMfBrush {
    bool null = false;
    QColor color = Qt::white;
    Qt::BrushStyle style = Qt::SolidPattern;
    QImage pattern;
};

struct TMfFont {
    double height = 0;
    double width = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strike = false;
    int charset = 0;
    std::u16string face;
};

struct TMfObject {
    enum Kind { Empty, Pen, Brush, Font, Region, Other } kind = Empty;
    TMfPen pen;
    TMfBrush brush;
    TMfFont font;
    QRegion region;
};

struct TMfState {
    TMfPen pen;
    TMfBrush brush;
    TMfFont font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = OPAQUE;
    uint32_t textAlign = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    int mapMode = MM_TEXT;
    QPointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    QTransform world;
    QPointF cur;
    bool hasClip = false;
    QRegion clip; // in the target's logical coordinates
    int arcDirection = AD_COUNTERCLOCKWISE;
    int charExtra = 0;
    int rop2 = R2_COPYPEN;
};

Qt::BrushStyle HatchStyle(uint32_t h)
{
    switch (h) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::BDiagPattern;
    case HS_BDIAGONAL: return Qt::FDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
    }
}

TMfPen MakePen(uint32_t style, double width, uint32_t color)
{
    TMfPen p;
    p.width = width;
    p.color = Color(color);
    switch (style & PS_STYLE_MASK) {
    case PS_NULL: p.null = true; break;
    case PS_DASH: p.style = Qt::DashLine; break;
    case PS_DOT: p.style = Qt::DotLine; break;
    case PS_DASHDOT: p.style = Qt::DashDotLine; break;
    case PS_DASHDOTDOT: p.style = Qt::DashDotDotLine; break;
    default: p.style = Qt::SolidLine;
    }
    switch (style & 0xF00) {
    case PS_ENDCAP_SQUARE: p.cap = Qt::SquareCap; break;
    case PS_ENDCAP_FLAT: p.cap = Qt::FlatCap; break;
    default: p.cap = Qt::RoundCap;
    }
    switch (style & 0xF000) {
    case PS_JOIN_BEVEL: p.join = Qt::BevelJoin; break;
    case PS_JOIN_MITER: p.join = Qt::MiterJoin; break;
    default: p.join = Qt::RoundJoin;
    }
    return p;
}

TMfBrush MakeBrush(uint32_t style, uint32_t color, uint32_t hatch)
{
    TMfBrush b;
    b.color = Color(color);
    if (style == BS_NULL)
        b.null = true;
    else if (style == BS_HATCHED)
        b.style = HatchStyle(hatch);
    return b;
}

class TPlayer {
public:
    TPlayer(QPainter* p, bool emf) : FP(p), FEmf(emf)
    {
        FDcTransform = p->transform();
        FHasBaseClip = p->hasClipping();
        if (FHasBaseClip)
            FBaseClip = p->clipRegion();
        FP->setRenderHint(QPainter::Antialiasing, true);
        FP->setRenderHint(QPainter::TextAntialiasing, true);
    }
    ~TPlayer()
    {
        for (auto& [key, font] : FFonts)
            DeleteObject(font);
    }
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    void PlayWmf(const TBytes& d, const RECT& dest, size_t start, const RECT* box);
    void PlayEmf(const TBytes& d, const RECT& dest);

private:
    // ---- transforms ----
    QTransform Page() const { return Page(FS); }
    QTransform Page(const TMfState& s) const
    {
        double sx = 1, sy = 1;
        switch (s.mapMode) {
        case MM_LOMETRIC: sx = FPxPerMmX * 0.1, sy = -FPxPerMmY * 0.1; break;
        case MM_HIMETRIC: sx = FPxPerMmX * 0.01, sy = -FPxPerMmY * 0.01; break;
        case MM_LOENGLISH: sx = FPxPerMmX * 0.254, sy = -FPxPerMmY * 0.254; break;
        case MM_HIENGLISH: sx = FPxPerMmX * 0.0254, sy = -FPxPerMmY * 0.0254; break;
        case MM_TWIPS: sx = FPxPerMmX * 25.4 / 1440, sy = -FPxPerMmY * 25.4 / 1440; break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: {
            double wx = s.winExt.x() ? s.winExt.x() : 1, wy = s.winExt.y() ? s.winExt.y() : 1;
            sx = s.vpExt.x() / wx;
            sy = s.vpExt.y() / wy;
            if (s.mapMode == MM_ISOTROPIC) {
                double m = std::min(std::fabs(sx), std::fabs(sy));
                sx = sx < 0 ? -m : m;
                sy = sy < 0 ? -m : m;
            }
            break;
        }
        default: break;
        }
        return QTransform::fromTranslate(-s.winOrg.x(), -s.winOrg.y()) * QTransform::fromScale(sx, sy) *
               QTransform::fromTranslate(s.vpOrg.x(), s.vpOrg.y());
    }
    QTransform Full() const { return FS.world * Page() * FBase; }
    void Apply() { FP->setTransform(Full() * FDcTransform); }
    double ScaleOf(const QTransform& t) const
    {
        QLineF l = t.map(QLineF(0, 0, 1, 1));
        return std::max(1e-9, std::hypot(l.dx(), l.dy()) / std::sqrt(2.0));
    }

    void Work(int64_t n)
    {
        FWork += n + 1;
        if (FWork > MaxWork)
            throw BadRecord();
    }

    // ---- clipping ----
    void ApplyClip()
    {
        FP->setTransform(FDcTransform);
        if (FS.hasClip) {
            QRegion r = FS.clip;
            if (FHasBaseClip)
                r &= FBaseClip;
            FP->setClipRegion(r);
        } else if (FHasBaseClip) {
            FP->setClipRegion(FBaseClip);
        } else {
            FP->setClipping(false);
        }
        Apply();
    }
    QRegion LogicalRectRegion(double l, double t, double r, double b)
    {
        QPolygonF poly = Full().map(QPolygonF(QRectF(QPointF(l, t), QPointF(r, b)).normalized()));
        return QRegion(ToPolygon(poly));
    }
    QRegion Everything() const { return QRegion(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25); }
    void IntersectClip(const QRegion& r)
    {
        FS.clip = FS.hasClip ? FS.clip & r : r;
        FS.hasClip = true;
        ApplyClip();
    }
    void ExcludeClip(const QRegion& r)
    {
        FS.clip = (FS.hasClip ? FS.clip : Everything()) - r;
        FS.hasClip = true;
        ApplyClip();
    }
    void CombineClip(const QRegion& r, int mode)
    {
        QRegion cur = FS.hasClip ? FS.clip : Everything();
        switch (mode) {
        case RGN_AND: FS.clip = cur & r; break;
        case RGN_OR: FS.clip = cur | r; break;
        case RGN_XOR: FS.clip = cur ^ r; break;
        case RGN_DIFF: FS.clip = cur - r; break;
        default: FS.clip = r; break;
        }
        FS.hasClip = true;
        ApplyClip();
    }

    // ---- regions ----
    // A region of logical rectangles (WMF) on the target.
    QRegion TargetRegion(const QRegion& logical)
    {
        QRegion out;
        for (const QRect& rc : logical) {
            Work(16);
            out |= LogicalRectRegion(rc.left(), rc.top(), rc.right() + 1.0, rc.bottom() + 1.0);
        }
        return out;
    }
    // The scans of a WMF region object: rectangles in logical units.
    QRegion WmfRegion(const TBytes& r)
    {
        size_t scans = r.U16(10);
        QRegion reg;
        size_t o = 22;
        int rects = 0;
        for (size_t i = 0; i < scans; i++) {
            size_t count = r.U16(o);
            int top = r.I16(o + 2), bottom = r.I16(o + 4);
            for (size_t k = 0; k + 1 < count; k += 2) {
                int left = r.I16(o + 6 + k * 2), right = r.I16(o + 8 + k * 2);
                if (right > left && bottom > top && rects++ < MaxRegionRects) {
                    Work(16);
                    reg |= QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
                }
            }
            o += 6 + count * 2 + 2;
        }
        if (scans == 0) { // no scans: the bounding rectangle
            int l = r.I16(14), t = r.I16(16), rr = r.I16(18), b = r.I16(20);
            if (rr > l && b > t)
                reg = QRect(QPoint(l, t), QPoint(rr - 1, b - 1));
        }
        return reg;
    }
    // An EMF RGNDATA (rectangles in the reference device's units) on the target.
    QRegion EmfRegion(const TBytes& r, size_t at, uint32_t cb)
    {
        if (cb < 32)
            return QRegion();
        uint32_t n = std::min<uint32_t>(r.U32(at + 8), (cb - 32) / 16);
        n = std::min<uint32_t>(n, MaxRegionRects);
        r.Ptr(at + 32, size_t(n) * 16);
        QRegion reg;
        for (uint32_t i = 0; i < n; i++) {
            size_t o = at + 32 + size_t(i) * 16;
            QPolygonF poly = FBase.map(QPolygonF(QRectF(QPointF(r.I32(o), r.I32(o + 4)), QPointF(r.I32(o + 8), r.I32(o + 12)))));
            reg |= QRegion(ToPolygon(poly));
            Work(16);
        }
        return reg;
    }
    // op 0 fills the region with the brush, 1 frames it (fw, fh device
    // pixels wide, inside its edge), 2 inverts it.
    void RegionOp(const QRegion& target, int op, const TMfBrush& brush, double fw, double fh)
    {
        QRegion area = target;
        if (op == 1) {
            int w = std::clamp(int(std::lround(std::fabs(fw))), 1, 4096);
            int h = std::clamp(int(std::lround(std::fabs(fh))), 1, 4096);
            area = target - (target & target.translated(w, 0) & target.translated(-w, 0) &
                             target.translated(0, h) & target.translated(0, -h));
        }
        QPainterPath path;
        path.addRegion(area);
        Work(area.rectCount() * 4);
        FP->save();
        FP->setTransform(FDcTransform);
        if (op == 2) {
            FP->setCompositionMode(QPainter::RasterOp_NotDestination);
            FP->fillPath(path, Qt::white);
        } else {
            FP->setCompositionMode(QPainter::CompositionMode_SourceOver);
            FP->fillPath(path, BrushOf(brush));
        }
        FP->restore();
    }
    // A brush object by handle, stock brushes included.
    TMfBrush BrushObject(uint32_t ih)
    {
        if (ih & StockFlag) {
            TMfState kept = FS;
            SelectStock(ih & ~StockFlag);
            TMfBrush b = FS.brush;
            FS = kept;
            return b;
        }
        if (ih < FObjects.size() && FObjects[ih].kind == TMfObject::Brush)
            return FObjects[ih].brush;
        TMfBrush none;
        none.null = true;
        return none;
    }

    // ---- pens and brushes ----
    QPen CurrentPen() const
    {
        if (FS.pen.null)
            return QPen(Qt::NoPen);
        QPen pen(FS.pen.color);
        pen.setStyle(FS.pen.style);
        pen.setCapStyle(FS.pen.cap);
        pen.setJoinStyle(FS.pen.join);
        double devWidth = FS.pen.width * ScaleOf(Full());
        if (FS.pen.width <= 0 || devWidth < 1.0) {
            pen.setWidthF(1.0);
            pen.setCosmetic(true);
        } else {
            // A width many times the picture only costs time.
            pen.setWidthF(std::min(devWidth, 8192.0) / ScaleOf(Full()));
        }
        return pen;
    }
    static QBrush BrushOf(const TMfBrush& b)
    {
        if (b.null)
            return QBrush(Qt::NoBrush);
        if (!b.pattern.isNull())
            return QBrush(b.pattern);
        return QBrush(b.color, b.style);
    }
    QBrush CurrentBrush() const { return BrushOf(FS.brush); }
    void Prepare(bool fill, bool stroke)
    {
        FP->setPen(stroke ? CurrentPen() : QPen(Qt::NoPen));
        FP->setBrush(fill ? CurrentBrush() : QBrush(Qt::NoBrush));
        if (FS.brush.style != Qt::SolidPattern && FS.bkMode == OPAQUE)
            FP->setBackgroundMode(Qt::OpaqueMode);
        else
            FP->setBackgroundMode(Qt::TransparentMode);
        FP->setBackground(FS.bkColor);
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (FS.rop2) {
        case R2_XORPEN: mode = QPainter::RasterOp_SourceXorDestination; break;
        case R2_NOT: mode = QPainter::RasterOp_NotDestination; break;
        case R2_NOTXORPEN: mode = QPainter::RasterOp_NotSourceXorDestination; break;
        default: break;
        }
        FP->setCompositionMode(mode);
        if (mode != QPainter::CompositionMode_SourceOver)
            FP->setRenderHint(QPainter::Antialiasing, false);
        else
            FP->setRenderHint(QPainter::Antialiasing, true);
    }

    // ---- shapes ----
    void DrawPath(const QPainterPath& path, bool fill, bool stroke)
    {
        Work(path.elementCount());
        if (FInPath) {
            FPath.addPath(path);
            return;
        }
        Prepare(fill, stroke);
        FP->drawPath(path);
    }
    void Polygon(const QPolygonF& pts)
    {
        QPainterPath path;
        path.setFillRule(FS.fill);
        path.addPolygon(pts);
        path.closeSubpath();
        DrawPath(path, true, true);
    }
    void Polyline(const QPolygonF& pts)
    {
        if (FInPath) {
            Work(pts.size());
            if (!pts.isEmpty()) {
                FPath.moveTo(pts[0]);
                for (int i = 1; i < pts.size(); i++)
                    FPath.lineTo(pts[i]);
            }
            return;
        }
        QPainterPath path;
        path.addPolygon(pts);
        DrawPath(path, false, true);
    }
    void PolylineTo(const QPolygonF& pts)
    {
        if (FInPath) {
            Work(pts.size());
            if (FPath.elementCount() == 0)
                FPath.moveTo(FS.cur);
            for (auto& p : pts)
                FPath.lineTo(p);
        } else {
            QPolygonF all;
            all << FS.cur << pts;
            QPainterPath path;
            path.addPolygon(all);
            DrawPath(path, false, true);
        }
        if (!pts.isEmpty())
            FS.cur = pts.back();
    }
    void Bezier(const QPolygonF& pts, bool to)
    {
        QPainterPath path;
        int i = 0;
        if (to) {
            path.moveTo(FS.cur);
        } else {
            if (pts.isEmpty())
                return;
            path.moveTo(pts[0]);
            i = 1;
        }
        for (; i + 2 < pts.size(); i += 3)
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        if (to && !pts.isEmpty())
            FS.cur = pts.back();
        if (FInPath) {
            Work(pts.size());
            if (to && FPath.elementCount() > 0) {
                for (int k = 0; k + 2 < pts.size(); k += 3)
                    FPath.cubicTo(pts[k], pts[k + 1], pts[k + 2]);
            } else {
                FPath.addPath(path);
            }
            return;
        }
        DrawPath(path, false, true);
    }
    void LineTo(QPointF p)
    {
        if (FInPath) {
            if (FPath.elementCount() == 0)
                FPath.moveTo(FS.cur);
            FPath.lineTo(p);
        } else {
            QPainterPath path;
            path.moveTo(FS.cur);
            path.lineTo(p);
            DrawPath(path, false, true);
        }
        FS.cur = p;
    }
    void MoveTo(QPointF p)
    {
        FS.cur = p;
        if (FInPath)
            FPath.moveTo(p);
    }
    void Rect(double l, double t, double r, double b)
    {
        QPainterPath path;
        path.addRect(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
        DrawPath(path, true, true);
    }
    void RoundRect(double l, double t, double r, double b, double w, double h)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(l, t), QPointF(r, b)).normalized(), std::fabs(w) / 2, std::fabs(h) / 2);
        DrawPath(path, true, true);
    }
    void Ellipse(double l, double t, double r, double b)
    {
        QPainterPath path;
        path.addEllipse(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
        DrawPath(path, true, true);
    }
    // The ellipse of the box from the radial through p1 to the radial
    // through p2, in the current arc direction; false for an empty box.
    bool ArcGeometry(double l, double t, double r, double b, QPointF p1, QPointF p2, QRectF& box, double& a1,
                     double& sweep) const
    {
        box = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
        if (box.width() <= 0 || box.height() <= 0)
            return false;
        QPointF c = box.center();
        double rx = box.width() / 2, ry = box.height() / 2;
        auto angle = [&](QPointF p) {
            return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / M_PI;
        };
        a1 = angle(p1);
        double a2 = angle(p2);
        // Screen orientation flips when the transform mirrors y.
        bool mirrored = Full().determinant() < 0;
        bool ccw = (FS.arcDirection == AD_COUNTERCLOCKWISE) != mirrored;
        sweep = a2 - a1;
        if (ccw) {
            while (sweep <= 0)
                sweep += 360;
        } else {
            while (sweep >= 0)
                sweep -= 360;
        }
        if (std::fabs(sweep) > 360)
            sweep = std::fmod(sweep, 360.0);
        return true;
    }
    static QPointF PointOnEllipse(const QRectF& box, double degrees)
    {
        double a = degrees * M_PI / 180;
        return QPointF(box.center().x() + box.width() / 2 * std::cos(a), box.center().y() - box.height() / 2 * std::sin(a));
    }
    // kind 0 arc, 1 chord, 2 pie
    void ArcShape(int kind, double l, double t, double r, double b, QPointF p1, QPointF p2)
    {
        QRectF box;
        double a1, sweep;
        if (!ArcGeometry(l, t, r, b, p1, p2, box, a1, sweep))
            return;
        QPainterPath path;
        if (kind == 2) {
            path.moveTo(box.center());
            path.arcTo(box, a1, sweep);
            path.closeSubpath();
        } else {
            path.arcMoveTo(box, a1);
            path.arcTo(box, a1, sweep);
            if (kind == 1)
                path.closeSubpath();
        }
        DrawPath(path, kind != 0, true);
    }
    // A line from the current position to the arc's start, the arc, and the
    // current position at its end (ARCTO and ANGLEARC).
    void ArcTo(const QRectF& box, double a1, double sweep)
    {
        QPointF start = PointOnEllipse(box, a1);
        if (FInPath) {
            Work(8);
            if (FPath.elementCount() == 0)
                FPath.moveTo(FS.cur);
            FPath.lineTo(start);
            FPath.arcTo(box, a1, sweep);
        } else {
            QPainterPath path;
            path.moveTo(FS.cur);
            path.lineTo(start);
            path.arcTo(box, a1, sweep);
            DrawPath(path, false, true);
        }
        FS.cur = PointOnEllipse(box, a1 + sweep);
    }
    // Points with their kinds: move, line, Bézier (three points) and the
    // close-figure flag (POLYDRAW).
    void PolyDraw(const QPolygonF& pts, const TBytes& types, size_t typesAt)
    {
        types.Ptr(typesAt, size_t(pts.size()));
        QPainterPath path;
        path.moveTo(FS.cur);
        QPointF cur = FS.cur;
        for (int i = 0; i < pts.size(); i++) {
            uint8_t kind = types.U8(typesAt + size_t(i));
            switch (kind & ~PT_CLOSEFIGURE) {
            case PT_MOVETO: path.moveTo(pts[i]); break;
            case PT_LINETO: path.lineTo(pts[i]); break;
            case PT_BEZIERTO:
                if (i + 2 >= pts.size())
                    return; // a curve without its three points: nothing is drawn
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
                i += 2;
                kind = types.U8(typesAt + size_t(i));
                break;
            default: return; // an unknown kind makes the whole call fail
            }
            cur = pts[i];
            if (kind & PT_CLOSEFIGURE)
                path.closeSubpath();
        }
        FS.cur = cur;
        if (FInPath) {
            Work(pts.size());
            if (FPath.elementCount() == 0)
                FPath = path;
            else
                FPath.connectPath(path);
            return;
        }
        DrawPath(path, false, true);
    }
    void FillRectWith(const QRectF& r, const QBrush& b)
    {
        FP->setCompositionMode(QPainter::CompositionMode_SourceOver);
        FP->fillRect(r, b);
    }
    void PatBlt(double x, double y, double w, double h, uint32_t rop)
    {
        Work(1);
        QRectF r = QRectF(x, y, w, h).normalized();
        switch (rop) {
        case BLACKNESS: FillRectWith(r, Qt::black); break;
        case WHITENESS: FillRectWith(r, Qt::white); break;
        case DSTINVERT:
            FP->setCompositionMode(QPainter::RasterOp_NotDestination);
            FP->fillRect(r, Qt::white);
            FP->setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        case PATINVERT:
            FP->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            FP->fillRect(r, CurrentBrush());
            FP->setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        default: {
            uint8_t index = uint8_t(rop >> 16);
            if (index != 0xF0 && DeviceRop(nullptr, r, r, index, index, nullptr, QPointF()))
                break;
            if (!FS.brush.null)
                FillRectWith(r, CurrentBrush());
        }
        }
    }
    // Any raster operation, worked out on the device pixels: possible when
    // the target is an image and the mapping keeps the axes. src may be
    // null for operations without a source; where the mask (palette indexes,
    // aligned with the source at maskOrg) is 0 the back operation applies.
    bool DeviceRop(const QImage* src, const QRectF& dst, const QRectF& srcRect, uint8_t fore, uint8_t back,
                   const QImage* mask, QPointF maskOrg)
    {
        QPaintDevice* device = FP->device();
        if (!device || device->devType() != QInternal::Image)
            return false;
        const QImage* target = static_cast<const QImage*>(device);
        if (target->depth() != 32)
            return false;
        QTransform t = Full() * FDcTransform;
        if (t.type() > QTransform::TxScale || !t.isInvertible() || dst.width() == 0 || dst.height() == 0)
            return false;
        QRectF area = t.mapRect(dst.normalized());
        // Pixels whose centres lie inside.
        QRect box(QPoint(int(std::ceil(area.left() - 0.5)), int(std::ceil(area.top() - 0.5))),
                  QPoint(int(std::ceil(area.right() - 0.5)) - 1, int(std::ceil(area.bottom() - 0.5)) - 1));
        box &= target->rect();
        if (box.isEmpty())
            return true;
        Work(int64_t(box.width()) * box.height() / 16);
        QTransform back2 = t.inverted();
        QImage out(box.size(), QImage::Format_RGB32);
        if (out.isNull())
            return true;
        QRgb solid = FS.brush.null ? qRgb(0, 0, 0) : FS.brush.color.rgb();
        const QImage& pattern = FS.brush.pattern;
        for (int y = 0; y < box.height(); y++) {
            const QRgb* d = reinterpret_cast<const QRgb*>(target->constScanLine(box.top() + y));
            QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < box.width(); x++) {
                QPointF l = back2.map(QPointF(box.left() + x + 0.5, box.top() + y + 0.5));
                double u = (l.x() - dst.x()) / dst.width(), v = (l.y() - dst.y()) / dst.height();
                double fx = u * srcRect.width(), fy = v * srcRect.height();
                uint32_t S = 0;
                if (src) {
                    int sx = int(std::floor(srcRect.x() + fx)), sy = int(std::floor(srcRect.y() + fy));
                    if (src->valid(sx, sy))
                        S = src->pixel(sx, sy);
                }
                uint8_t rop = fore;
                if (mask) {
                    int mx = int(std::floor(maskOrg.x() + fx)), my = int(std::floor(maskOrg.y() + fy));
                    rop = mask->valid(mx, my) && (mask->pixel(mx, my) & 1) ? fore : back;
                }
                uint32_t P = solid;
                if (!pattern.isNull()) {
                    int px = (box.left() + x) % pattern.width(), py = (box.top() + y) % pattern.height();
                    P = pattern.pixel(std::max(px, 0), std::max(py, 0));
                }
                o[x] = (Rop3(rop, P, S, d[box.left() + x]) & 0xFFFFFF) | 0xFF000000;
            }
        }
        FP->save();
        FP->setTransform(QTransform());
        FP->setCompositionMode(QPainter::CompositionMode_SourceOver);
        FP->drawImage(box.topLeft(), out);
        FP->restore();
        return true;
    }
    void Blit(const QImage& img, const QRectF& dst, const QRectF& src, uint32_t rop)
    {
        if (img.isNull())
            return;
        Work(int64_t(img.width()) * img.height() / 64);
        uint8_t index = uint8_t(rop >> 16);
        if (index != 0xCC && DeviceRop(&img, dst, src, index, index, nullptr, QPointF()))
            return;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (rop) {
        case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
        case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
        case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
        case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; break;
        case SRCERASE: mode = QPainter::RasterOp_SourceAndNotDestination; break;
        default: break;
        }
        FP->setCompositionMode(mode);
        // Smoothing a copy at (nearly) its own size only blurs it.
        QRectF dev = (Full() * FDcTransform).mapRect(dst);
        bool sameSize = std::fabs(dev.width() - src.width()) < 1 && std::fabs(dev.height() - src.height()) < 1;
        FP->setRenderHint(QPainter::SmoothPixmapTransform, !sameSize);
        FP->drawImage(dst, img, src);
        FP->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // MASKBLT: the mask chooses between two raster operations. Where the
    // device cannot be read, the source shows where the mask is set.
    void MaskBlt(const QImage& img, const QRectF& dst, QPointF srcOrg, uint32_t rop4, const QImage& mask,
                 QPointF maskOrg)
    {
        uint8_t fore = uint8_t(rop4 >> 16), back = uint8_t(rop4 >> 24);
        if (mask.isNull()) {
            if (!img.isNull())
                Blit(img, dst, QRectF(srcOrg, dst.size()), rop4 & 0xFFFFFF);
            else
                PatBlt(dst.x(), dst.y(), dst.width(), dst.height(), rop4 & 0xFFFFFF);
            return;
        }
        if (img.isNull() && (UsesSource(fore) || UsesSource(back)))
            return;
        Work(int64_t(dst.width() * dst.height()) / 64);
        if (DeviceRop(img.isNull() ? nullptr : &img, dst, QRectF(srcOrg, dst.size()), fore, back, &mask, maskOrg))
            return;
        if (img.isNull())
            return;
        QImage part = img.copy(QRectF(srcOrg, dst.size()).toRect()).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < part.height(); y++) {
            QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); x++) {
                int mx = int(maskOrg.x()) + x, my = int(maskOrg.y()) + y;
                if (!(mask.valid(mx, my) && (mask.pixel(mx, my) & 1)))
                    line[x] = 0;
            }
        }
        FP->setCompositionMode(QPainter::CompositionMode_SourceOver);
        FP->drawImage(dst, part);
    }
    // PLGBLT: the source rectangle onto the parallelogram of three points
    // (upper left, upper right, lower left); the mask keeps the target
    // where it is 0.
    void PlgBlt(const QImage& img, const QPointF pts[3], const QRect& src, const QImage& mask, QPoint maskOrg)
    {
        if (img.isNull() || src.width() <= 0 || src.height() <= 0 || !PictureSizeAllowed(src.width(), src.height()))
            return;
        Work(int64_t(src.width()) * src.height() / 64);
        QImage part = img.copy(src).convertToFormat(QImage::Format_ARGB32);
        if (!mask.isNull()) {
            for (int y = 0; y < part.height(); y++) {
                QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
                for (int x = 0; x < part.width(); x++) {
                    int mx = maskOrg.x() + x, my = maskOrg.y() + y;
                    if (!(mask.valid(mx, my) && (mask.pixel(mx, my) & 1)))
                        line[x] = 0;
                }
            }
        }
        double w = src.width(), h = src.height();
        QTransform onto((pts[1].x() - pts[0].x()) / w, (pts[1].y() - pts[0].y()) / w,
                        (pts[2].x() - pts[0].x()) / h, (pts[2].y() - pts[0].y()) / h, pts[0].x(), pts[0].y());
        FP->setTransform(onto * Full() * FDcTransform);
        FP->setCompositionMode(QPainter::CompositionMode_SourceOver);
        FP->setRenderHint(QPainter::SmoothPixmapTransform, false); // nearest pixels, as the default stretch mode
        FP->drawImage(QPointF(0, 0), part);
        Apply();
    }

    // ---- text ----
    // The platform font for the current metafile font at a device size,
    // made once per playback.
    GdiFont* DeviceFont(double heightDev, double widthDev)
    {
        LOGFONTW lf;
        auto px = [](double v) { return LONG(std::clamp(std::lround(std::fabs(v)), 1L, 4096L)); };
        lf.lfHeight = FS.font.height < 0 ? -px(heightDev) : FS.font.height > 0 ? px(heightDev) : 0;
        lf.lfWidth = FS.font.width > 0 ? px(widthDev) : 0;
        lf.lfWeight = std::clamp(FS.font.weight, 0, 1000);
        lf.lfItalic = FS.font.italic;
        lf.lfUnderline = FS.font.underline;
        lf.lfStrikeOut = FS.font.strike;
        lf.lfCharSet = BYTE(FS.font.charset);
        std::u16string face = FS.font.face.empty() ? std::u16string(u"Times New Roman") : FS.font.face;
        for (size_t i = 0; i < face.size() && i < LF_FACESIZE - 1; i++)
            lf.lfFaceName[i] = face[i];
        std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
        auto it = FFonts.find(key);
        if (it != FFonts.end())
            return it->second;
        auto* f = static_cast<GdiFont*>(CreateFontIndirectW(&lf));
        if (f && !f->face) {
            DeleteObject(f);
            f = nullptr;
        }
        if (FFonts.size() >= 256) {
            for (auto& [k, font] : FFonts)
                DeleteObject(font);
            FFonts.clear();
        }
        FFonts.emplace(key, f);
        return f;
    }
    void Text(QPointF ref, const std::u16string& text, const std::vector<double>& dx, uint32_t options,
              const QRectF* rect)
    {
        Work(int64_t(text.size()) * 8);
        QTransform full = Full();
        if (rect && (options & ETO_OPAQUE)) {
            Apply();
            FillRectWith(rect->normalized(), FS.bkColor);
        }
        if (text.empty())
            return;
        bool updateCp = FS.textAlign & TA_UPDATECP;
        if (updateCp)
            ref = FS.cur;
        QLineF unitY = full.map(QLineF(0, 0, 0, 1));
        QLineF unitX = full.map(QLineF(0, 0, 1, 0));
        double yScale = std::hypot(unitY.dx(), unitY.dy());
        double xScale = std::hypot(unitX.dx(), unitX.dy());
        double heightDev = FS.font.height * yScale;
        if ((FS.font.height != 0 && std::fabs(heightDev) < 0.5) || std::fabs(heightDev) > 100000)
            return;
        GdiFont* f = DeviceFont(heightDev, FS.font.width * xScale);
        if (!f)
            return;
        bool glyphIndex = options & ETO_GLYPH_INDEX;
        // Glyphs and their advances in device units.
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
        double total = 0;
        for (size_t i = 0; i < text.size(); i++) {
            uint32_t c = text[i];
            size_t units = 1;
            if (!glyphIndex && c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
                units = 2;
            }
            uint32_t g = glyphIndex ? c : f->face->cmap.Glyph(c);
            if (g >= f->face->metrics.numGlyphs)
                g = 0;
            glyphs << g;
            positions << QPointF(total, 0);
            if (i < dx.size()) {
                for (size_t u = 0; u < units && i + u < dx.size(); u++)
                    total += dx[i + u] * xScale;
            } else {
                total += f->Advance(uint16_t(g)) + FS.charExtra * xScale;
            }
            i += units - 1;
        }
        double shift = 0;
        switch (FS.textAlign & TA_CENTER) {
        case TA_CENTER: shift = -total / 2; break;
        case TA_RIGHT: shift = -total; break;
        default: break;
        }
        const TEXTMETRICW& tm = f->tm;
        double base = 0;
        switch (FS.textAlign & TA_BASELINE) {
        case TA_BASELINE: base = 0; break;
        case TA_BOTTOM: base = -tm.tmDescent; break;
        default: base = tm.tmAscent; break;
        }
        // Angle of the baseline on the device: the escapement turned by the
        // transform; text stays upright under a mirrored y axis.
        double esc = FS.font.escapement / 10.0;
        QLineF dir = full.map(QLineF(0, 0, std::cos(esc * M_PI / 180), -std::sin(esc * M_PI / 180) *
                                                                           (full.determinant() < 0 ? -1 : 1)));
        double angle = std::atan2(dir.dy(), dir.dx()) * 180 / M_PI;
        QPointF origin = full.map(ref);
        QTransform t;
        t.translate(origin.x(), origin.y());
        t.rotate(angle);
        FP->save();
        if (rect && (options & ETO_CLIPPED)) {
            FP->setTransform(full * FDcTransform);
            FP->setClipRect(rect->normalized(), Qt::IntersectClip);
        }
        FP->setTransform(t * FDcTransform);
        FP->setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (FS.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
            FP->fillRect(QRectF(shift, base - tm.tmAscent, total, tm.tmHeight), FS.bkColor);
        DrawGlyphRun(FP, f, QPointF(shift, base), glyphs, positions, total, FS.textColor);
        FP->restore();
        Apply();
        if (updateCp) {
            // Back to logical units along x.
            FS.cur = QPointF(ref.x() + total / std::max(1e-9, xScale), ref.y());
        }
    }

    // ---- objects ----
    void Store(size_t index, TMfObject obj)
    {
        if (index >= size_t(MaxObjects))
            return;
        if (index >= FObjects.size())
            FObjects.resize(index + 1);
        FObjects[index] = std::move(obj);
    }
    int StoreWmf(TMfObject obj)
    {
        for (size_t i = 0; i < FObjects.size(); i++)
            if (FObjects[i].kind == TMfObject::Empty) {
                FObjects[i] = std::move(obj);
                return int(i);
            }
        return -1; // table full: the object is dropped
    }
    void SelectStock(uint32_t idx)
    {
        switch (idx) {
        case WHITE_BRUSH: FS.brush = MakeBrush(BS_SOLID, 0xFFFFFF, 0); break;
        case LTGRAY_BRUSH: FS.brush = MakeBrush(BS_SOLID, 0xC0C0C0, 0); break;
        case GRAY_BRUSH: FS.brush = MakeBrush(BS_SOLID, 0x808080, 0); break;
        case DKGRAY_BRUSH: FS.brush = MakeBrush(BS_SOLID, 0x404040, 0); break;
        case BLACK_BRUSH: FS.brush = MakeBrush(BS_SOLID, 0, 0); break;
        case NULL_BRUSH: FS.brush = MakeBrush(BS_NULL, 0, 0); break;
        case WHITE_PEN: FS.pen = MakePen(PS_SOLID, 0, 0xFFFFFF); break;
        case BLACK_PEN: FS.pen = MakePen(PS_SOLID, 0, 0); break;
        case NULL_PEN: FS.pen = MakePen(PS_NULL, 0, 0); break;
        case DC_BRUSH: FS.brush = MakeBrush(BS_SOLID, 0xFFFFFF, 0); break;
        case DC_PEN: FS.pen = MakePen(PS_SOLID, 0, 0); break;
        default:
            if (idx >= 10 && idx <= 17)
                FS.font = TMfFont{};
        }
    }
    void Select(size_t index)
    {
        if (index >= FObjects.size())
            return;
        const TMfObject& o = FObjects[index];
        switch (o.kind) {
        case TMfObject::Pen: FS.pen = o.pen; break;
        case TMfObject::Brush: FS.brush = o.brush; break;
        case TMfObject::Font: FS.font = o.font; break;
        case TMfObject::Region: CombineClip(TargetRegion(o.region), RGN_COPY); break;
        default: break;
        }
    }
    void Delete(size_t index)
    {
        if (index < FObjects.size())
            FObjects[index] = TMfObject{};
    }
    void SaveState()
    {
        if (FStack.size() < size_t(MaxSavedStates))
            FStack.push_back(FS);
    }
    void RestoreState(int n)
    {
        // negative: relative to the latest; positive: that instance
        size_t target;
        if (n < 0) {
            if (size_t(-int64_t(n)) > FStack.size())
                return;
            target = FStack.size() - size_t(-int64_t(n));
        } else {
            if (n == 0 || size_t(n) > FStack.size())
                return;
            target = size_t(n) - 1;
        }
        FS = FStack[target];
        FStack.resize(target);
        ApplyClip();
    }
    TMfFont ReadLogFont(const TBytes& r, size_t o, bool wide, size_t faceBytes)
    {
        TMfFont f;
        f.height = r.I32(o);
        f.width = r.I32(o + 4);
        f.escapement = r.I32(o + 8);
        f.weight = r.I32(o + 16);
        f.italic = r.U8(o + 20);
        f.underline = r.U8(o + 21);
        f.strike = r.U8(o + 22);
        f.charset = r.U8(o + 23);
        std::u16string face;
        for (size_t i = 0; i + (wide ? 1 : 0) < faceBytes; i += wide ? 2 : 1) {
            char16_t c = wide ? char16_t(r.U16(o + 28 + i)) : char16_t(r.U8(o + 28 + i));
            if (!c)
                break;
            face += c;
        }
        f.face = face;
        return f;
    }

    // ---- record handlers ----
    void WmfRecord(const TBytes& r, uint16_t fn);
    // ---- WMF records that take more than a line ----
    using TWmfHandler = void (*)(TPlayer& p, const TBytes& r, uint16_t fn);
    struct TWmfEntry {
        uint16_t fn = 0;
        TWmfHandler handler = nullptr;
    };
    static const std::array<TWmfEntry, 256>& WmfHandlers();
    void WmfOffsetClip(const TBytes& r);
    void WmfSetPixel(const TBytes& r);
    void WmfTextOut(const TBytes& r);
    void WmfExtTextOut(const TBytes& r);
    void WmfPolyPolygon(const TBytes& r);
    void WmfCreateFont(const TBytes& r);
    void WmfCreatePatternBrush(const TBytes& r);
    void WmfCreateRegion(const TBytes& r);
    void WmfPaintRegion(const TBytes& r, uint16_t fn);
    void WmfSelectClipRegion(const TBytes& r);
    void WmfDibBlt(const TBytes& r, uint16_t fn);
    void EmfRecord(const TBytes& r, uint32_t type);
    QPolygonF EmfPoints(const TBytes& r, size_t at, uint32_t count, bool small);
    // ---- EMF records that take more than a line ----
    using TEmfHandler = void (*)(TPlayer& p, const TBytes& r, uint32_t type);
    struct TEmfEntry {
        uint32_t type = 0;
        TEmfHandler handler = nullptr;
    };
    static constexpr uint32_t EmfTypeCount = 128; // record types above draw nothing here
    static const std::array<TEmfHandler, EmfTypeCount>& EmfHandlers();
    void EmfPolyPoly(const TBytes& r, uint32_t type);
    void EmfSetMapMode(const TBytes& r);
    void EmfOffsetClip(const TBytes& r);
    void EmfScaleExtent(const TBytes& r, QPointF& ext);
    void EmfWorldTransform(const TBytes& r, uint32_t type);
    void EmfSelectObject(const TBytes& r);
    void EmfExtCreatePen(const TBytes& r);
    void EmfCreatePatternBrush(const TBytes& r);
    void EmfArc(const TBytes& r, int shape);
    void EmfArcTo(const TBytes& r);
    void EmfAngleArc(const TBytes& r);
    void EmfPolyDraw(const TBytes& r, uint32_t type);
    void EmfDrawPath(uint32_t type);
    void EmfFlattenPath();
    void EmfWidenPath();
    void EmfSelectClipPath(const TBytes& r);
    void EmfSelectClipRegion(const TBytes& r);
    void EmfPaintRegion(const TBytes& r, uint32_t type);
    void EmfBitBlt(const TBytes& r, uint32_t type);
    void EmfMaskBlt(const TBytes& r);
    void EmfPlgBlt(const TBytes& r);
    void EmfSetDIBitsToDevice(const TBytes& r);
    void EmfStretchDIBits(const TBytes& r);
    void EmfExtTextOut(const TBytes& r, uint32_t type);
    // 8-bit text in the font's code page; glyph indexes and symbol codes as they are.
    std::u16string AnsiText(const uint8_t* p, size_t n, bool raw = false) const
    {
        if (raw || FS.font.charset == SYMBOL_CHARSET) {
            std::u16string s;
            for (size_t i = 0; i < n; i++)
                s += char16_t(p[i]);
            return s;
        }
        return CodePageToUtf16(1252, std::string_view(reinterpret_cast<const char*>(p), n));
    }

    QPainter* FP;
    bool FEmf;
    QTransform FDcTransform;
    QRegion FBaseClip;
    bool FHasBaseClip = false;
    QTransform FBase;
    double FPxPerMmX = 96 / 25.4, FPxPerMmY = 96 / 25.4;
    TMfState FS;
    std::vector<TMfState> FStack;
    std::vector<TMfObject> FObjects;
    bool FInPath = false;
    QPainterPath FPath;
    int64_t FWork = 0;
    std::map<std::string, GdiFont*> FFonts;
};

// ---- WMF ----

namespace {

// Calls f(function, parameters) for each record from pos until the end
// record, a damaged length or f returning false.
template <class F>
void ForEachWmfRecord(const TBytes& d, size_t pos, F&& f)
{
    while (pos + 6 <= d.Size()) {
        uint32_t words = d.U32(pos);
        uint16_t fn = d.U16(pos + 4);
        if (words < 3 || words > (d.Size() - pos) / 2 || fn == 0)
            return;
        if (!f(fn, d.Sub(pos + 6, size_t(words) * 2 - 6)))
            return;
        pos += size_t(words) * 2;
    }
}

// The records that set the metafile's own mapping; true when fn is one.
bool WmfMapping(TMfState& s, const TBytes& r, uint16_t fn)
{
    auto pt = [&](size_t o) { return QPointF(r.I16(o + 2), r.I16(o)); }; // y, x order
    auto scale = [&](QPointF& ext) { // yDenom, yNum, xDenom, xNum
        int yd = r.I16(0), yn = r.I16(2), xd = r.I16(4), xn = r.I16(6);
        if (xd && yd)
            ext = QPointF(ext.x() * xn / xd, ext.y() * yn / yd);
    };
    switch (fn) {
    case 0x0103: { // SETMAPMODE
        int m = r.U16(0);
        if (m >= MM_TEXT && m <= MM_ANISOTROPIC)
            s.mapMode = m;
        return true;
    }
    case 0x020B: s.winOrg = pt(0); return true;   // SETWINDOWORG
    case 0x020C: s.winExt = pt(0); return true;   // SETWINDOWEXT
    case 0x020D: s.vpOrg = pt(0); return true;    // SETVIEWPORTORG
    case 0x020E: s.vpExt = pt(0); return true;    // SETVIEWPORTEXT
    case 0x020F: s.winOrg += pt(0); return true;  // OFFSETWINDOWORG
    case 0x0211: s.vpOrg += pt(0); return true;   // OFFSETVIEWPORTORG
    case 0x0410: scale(s.winExt); return true;    // SCALEWINDOWEXT
    case 0x0412: scale(s.vpExt); return true;     // SCALEVIEWPORTEXT
    default: return false;
    }
}

// Records that draw; the mapping in force at the first of them frames the picture.
bool WmfDraws(uint16_t fn)
{
    switch (fn) {
    case 0x0213: case 0x0817: case 0x0830: case 0x081A: case 0x0418: case 0x041B: case 0x061C: case 0x061D:
    case 0x041F: case 0x0521: case 0x0A32: case 0x0324: case 0x0325: case 0x0538: case 0x0922: case 0x0B23:
    case 0x0940: case 0x0B41: case 0x0F43: case 0x0D33: case 0x0228: case 0x0429: case 0x012B: case 0x012A:
    case 0x0419: case 0x0548:
        return true;
    default:
        return false;
    }
}

}

void TPlayer::PlayWmf(const TBytes& d, const RECT& dest, size_t start, const RECT* box)
{
    size_t headerWords = d.U16(start + 2);
    size_t numObjects = std::min<size_t>(d.U16(start + 10), MaxObjects);
    FObjects.assign(numObjects, TMfObject{});
    size_t first = start + headerWords * 2;
    // The records map logical units onto the metafile's own device units
    // (the text mapping until they set another); the picture's box, or the
    // window they set before drawing, gives the frame in those units that
    // fills the destination.
    TMfState probe;
    bool windowSet = false;
    ForEachWmfRecord(d, first, [&](uint16_t fn, const TBytes& r) {
        if (WmfDraws(fn))
            return false;
        try {
            if (WmfMapping(probe, r, fn))
                windowSet |= fn == 0x020C;
        } catch (const BadRecord&) {
        }
        return true;
    });
    QRectF window;
    if (box)
        window = QRectF(QPointF(box->left, box->top), QPointF(box->right, box->bottom));
    else if (windowSet)
        window = QRectF(probe.winOrg, QSizeF(probe.winExt.x(), probe.winExt.y()));
    QRectF frame = Page(probe).mapRect(window.normalized());
    double dw = double(dest.right) - dest.left, dh = double(dest.bottom) - dest.top;
    if (!(frame.width() > 0 && frame.height() > 0 && std::isfinite(frame.width()) && std::isfinite(frame.height())))
        frame = QRectF(0, 0, dw, dh); // nothing to go by: one unit, one pixel
    FBase = QTransform::fromTranslate(-frame.left(), -frame.top()) *
            QTransform::fromScale(dw / std::max(frame.width(), 1e-9), dh / std::max(frame.height(), 1e-9)) *
            QTransform::fromTranslate(dest.left, dest.top);
    Apply();
    ApplyClip();
    ForEachWmfRecord(d, first, [&](uint16_t fn, const TBytes& rec) {
        try {
            WmfRecord(rec, fn);
        } catch (const BadRecord&) {
            // A record too short for its kind is skipped.
            return FWork <= MaxWork;
        }
        return true;
    });
}

namespace {

QPointF WmfPoint(const TBytes& r, size_t o)
{
    return QPointF(r.I16(o + 2), r.I16(o)); // y, x order
}

QPolygonF WmfPoints(const TBytes& r, size_t o, size_t n)
{
    QPolygonF poly;
    r.Ptr(o, n * 4);
    for (size_t i = 0; i < n; i++)
        poly << QPointF(r.I16(o + i * 4), r.I16(o + i * 4 + 2));
    return poly;
}

} // namespace

// The records drawn, keyed by the function number in the low byte of the
// record's code; the high byte (its parameter size) must match too.
const std::array<TPlayer::TWmfEntry, 256>& TPlayer::WmfHandlers()
{
    static const std::array<TWmfEntry, 256> table = [] {
        const TWmfEntry entries[] = {
            {0x0201, [](TPlayer& p, const TBytes& r, uint16_t) { p.FS.bkColor = Color(r.U32(0)); }}, // SETBKCOLOR
            {0x0102, [](TPlayer& p, const TBytes& r, uint16_t) { p.FS.bkMode = r.U16(0); }},        // SETBKMODE
            {0x0104, [](TPlayer& p, const TBytes& r, uint16_t) { p.FS.rop2 = r.U16(0); }},          // SETROP2
            {0x0106, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // SETPOLYFILLMODE
                 p.FS.fill = r.U16(0) == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
             }},
            {0x0107, [](TPlayer&, const TBytes&, uint16_t) {}},                                      // SETSTRETCHBLTMODE
            {0x0108, [](TPlayer& p, const TBytes& r, uint16_t) { p.FS.charExtra = r.I16(0); }},     // SETTEXTCHAREXTRA
            {0x0209, [](TPlayer& p, const TBytes& r, uint16_t) { p.FS.textColor = Color(r.U32(0)); }}, // SETTEXTCOLOR
            {0x0213, [](TPlayer& p, const TBytes& r, uint16_t) { p.LineTo(WmfPoint(r, 0)); }},      // LINETO
            {0x0214, [](TPlayer& p, const TBytes& r, uint16_t) { p.MoveTo(WmfPoint(r, 0)); }},      // MOVETO
            {0x0415, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // EXCLUDECLIPRECT
                 p.ExcludeClip(p.LogicalRectRegion(r.I16(6), r.I16(4), r.I16(2), r.I16(0)));
             }},
            {0x0416, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // INTERSECTCLIPRECT
                 p.IntersectClip(p.LogicalRectRegion(r.I16(6), r.I16(4), r.I16(2), r.I16(0)));
             }},
            {0x0220, [](TPlayer& p, const TBytes& r, uint16_t) { p.WmfOffsetClip(r); }},
            {0x0817, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // ARC
                 p.ArcShape(0, r.I16(14), r.I16(12), r.I16(10), r.I16(8), WmfPoint(r, 4), WmfPoint(r, 0));
             }},
            {0x0830, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // CHORD
                 p.ArcShape(1, r.I16(14), r.I16(12), r.I16(10), r.I16(8), WmfPoint(r, 4), WmfPoint(r, 0));
             }},
            {0x081A, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // PIE
                 p.ArcShape(2, r.I16(14), r.I16(12), r.I16(10), r.I16(8), WmfPoint(r, 4), WmfPoint(r, 0));
             }},
            {0x0418, [](TPlayer& p, const TBytes& r, uint16_t) { p.Ellipse(r.I16(6), r.I16(4), r.I16(2), r.I16(0)); }},
            {0x041B, [](TPlayer& p, const TBytes& r, uint16_t) { p.Rect(r.I16(6), r.I16(4), r.I16(2), r.I16(0)); }},
            {0x061C, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // ROUNDRECT
                 p.RoundRect(r.I16(10), r.I16(8), r.I16(6), r.I16(4), r.I16(2), r.I16(0));
             }},
            {0x061D, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // PATBLT
                 p.PatBlt(r.I16(10), r.I16(8), r.I16(6), r.I16(4), r.U32(0));
             }},
            {0x001E, [](TPlayer& p, const TBytes&, uint16_t) { p.SaveState(); }},
            {0x0127, [](TPlayer& p, const TBytes& r, uint16_t) { p.RestoreState(r.I16(0)); }},
            {0x041F, [](TPlayer& p, const TBytes& r, uint16_t) { p.WmfSetPixel(r); }},
            {0x0521, [](TPlayer& p, const TBytes& r, uint16_t) { p.WmfTextOut(r); }},
            {0x0A32, [](TPlayer& p, const TBytes& r, uint16_t) { p.WmfExtTextOut(r); }},
            {0x0324, [](TPlayer& p, const TBytes& r, uint16_t) { p.Polygon(WmfPoints(r, 2, r.U16(0))); }},
            {0x0325, [](TPlayer& p, const TBytes& r, uint16_t) { p.Polyline(WmfPoints(r, 2, r.U16(0))); }},
            {0x0538, [](TPlayer& p, const TBytes& r, uint16_t) { p.WmfPolyPolygon(r); }},
            {0x012D, [](TPlayer& p, const TBytes& r, uint16_t) { p.Select(r.U16(0)); }},            // SELECTOBJECT
            {0x012E, [](TPlayer& p, const TBytes& r, uint16_t) { p.FS.textAlign = r.U16(0); }},     // SETTEXTALIGN
            {0x01F0, [](TPlayer& p, const TBytes& r, uint16_t) { p.Delete(r.U16(0)); }},            // DELETEOBJECT
            {0x02FA, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // CREATEPENINDIRECT
                 TMfObject o;
                 o.kind = TMfObject::Pen;
                 o.pen = MakePen(r.U16(0), r.I16(2), r.U32(6));
                 p.StoreWmf(std::move(o));
             }},
            {0x02FC, [](TPlayer& p, const TBytes& r, uint16_t) {                                     // CREATEBRUSHINDIRECT
                 TMfObject o;
                 o.kind = TMfObject::Brush;
                 o.brush = MakeBrush(r.U16(0), r.U32(2), r.U16(6));
                 p.StoreWmf(std::move(o));
             }},
            {0x02FB, [](TPlayer& p, const TBytes& r, uint16_t) { p.WmfCreateFont(r); }},
            {0x0142, [](TPlayer& p, const TBytes& r, uint16_t) { p.WmfCreatePatternBrush(r); }},
            {0x00F7, [](TPlayer& p, const TBytes&, uint16_t) {                                       // CREATEPALETTE
                 TMfObject o;
                 o.kind = TMfObject::Other;
                 p.StoreWmf(std::move(o));
             }},
            {0x06FF, [](TPlayer& p, const TBytes& r, uint16_t) { p.WmfCreateRegion(r); }},
            {0x0228, [](TPlayer& p, const TBytes& r, uint16_t fn) { p.WmfPaintRegion(r, fn); }}, // FILLREGION
            {0x0429, [](TPlayer& p, const TBytes& r, uint16_t fn) { p.WmfPaintRegion(r, fn); }}, // FRAMEREGION
            {0x012B, [](TPlayer& p, const TBytes& r, uint16_t fn) { p.WmfPaintRegion(r, fn); }}, // PAINTREGION
            {0x012A, [](TPlayer& p, const TBytes& r, uint16_t fn) { p.WmfPaintRegion(r, fn); }}, // INVERTREGION
            {0x012C, [](TPlayer& p, const TBytes& r, uint16_t) { p.WmfSelectClipRegion(r); }},
            {0x0940, [](TPlayer& p, const TBytes& r, uint16_t fn) { p.WmfDibBlt(r, fn); }},      // DIBBITBLT
            {0x0B41, [](TPlayer& p, const TBytes& r, uint16_t fn) { p.WmfDibBlt(r, fn); }},      // DIBSTRETCHBLT
            {0x0F43, [](TPlayer& p, const TBytes& r, uint16_t fn) { p.WmfDibBlt(r, fn); }},      // STRETCHDIB
        };
        std::array<TWmfEntry, 256> t{};
        for (const TWmfEntry& e : entries) {
            assert(!t[e.fn & 0xFF].handler); // one record per function number
            t[e.fn & 0xFF] = e;
        }
        return t;
    }();
    return table;
}

void TPlayer::WmfRecord(const TBytes& r, uint16_t fn)
{
    Work(1);
    if (WmfMapping(FS, r, fn)) {
        Apply();
        return;
    }
    // Escapes, palettes and the rest draw nothing.
    const TWmfEntry& e = WmfHandlers()[fn & 0xFF];
    if (e.fn == fn && e.handler)
        e.handler(*this, r, fn);
}

void TPlayer::WmfOffsetClip(const TBytes& r)
{
    if (FS.hasClip) {
        QPointF d0 = Full().map(QPointF(0, 0)), d1 = Full().map(QPointF(r.I16(2), r.I16(0)));
        FS.clip.translate(ToPoint(d1 - d0));
        ApplyClip();
    }
}

void TPlayer::WmfSetPixel(const TBytes& r)
{
    QPointF p = WmfPoint(r, 4);
    FillRectWith(QRectF(p, QSizeF(1, 1)), Color(r.U32(0)));
}

void TPlayer::WmfTextOut(const TBytes& r)
{
    size_t n = r.U16(0);
    const uint8_t* s = r.Ptr(2, n);
    size_t o = 2 + ((n + 1) & ~size_t(1));
    Text(QPointF(r.I16(o + 2), r.I16(o)), AnsiText(s, n), {}, 0, nullptr);
}

void TPlayer::WmfExtTextOut(const TBytes& r)
{
    QPointF p(r.I16(2), r.I16(0));
    size_t n = r.U16(4);
    uint16_t opts = r.U16(6);
    size_t o = 8;
    QRectF rect;
    bool hasRect = opts & (ETO_OPAQUE | ETO_CLIPPED);
    if (hasRect) {
        rect = QRectF(QPointF(r.I16(o), r.I16(o + 2)), QPointF(r.I16(o + 4), r.I16(o + 6)));
        o += 8;
    }
    const uint8_t* s = r.Ptr(o, n);
    o += (n + 1) & ~size_t(1);
    std::vector<double> dx;
    if (o + n * 2 <= r.Size())
        for (size_t i = 0; i < n; i++)
            dx.push_back(r.I16(o + i * 2));
    Text(p, AnsiText(s, n, opts & ETO_GLYPH_INDEX), dx, opts, hasRect ? &rect : nullptr);
}

void TPlayer::WmfPolyPolygon(const TBytes& r)
{
    size_t polys = r.U16(0);
    size_t o = 2 + polys * 2;
    QPainterPath path;
    path.setFillRule(FS.fill);
    for (size_t i = 0; i < polys; i++) {
        size_t n = r.U16(2 + i * 2);
        path.addPolygon(WmfPoints(r, o, n));
        path.closeSubpath();
        o += n * 4;
    }
    DrawPath(path, true, true);
}

void TPlayer::WmfCreateFont(const TBytes& r)
{
    TMfObject o;
    o.kind = TMfObject::Font;
    o.font.height = r.I16(0);
    o.font.width = r.I16(2);
    o.font.escapement = r.I16(4);
    o.font.weight = r.I16(8);
    o.font.italic = r.U8(10);
    o.font.underline = r.U8(11);
    o.font.strike = r.U8(12);
    o.font.charset = r.U8(13);
    std::string face;
    for (size_t i = 18; i < r.Size() && i < 18 + 32 && r.U8(i); i++)
        face += char(r.U8(i));
    o.font.face = CodePageToUtf16(1252, face);
    StoreWmf(std::move(o));
}

void TPlayer::WmfCreatePatternBrush(const TBytes& r)
{
    TMfObject o;
    o.kind = TMfObject::Brush;
    TBytes dib = r.Sub(4, r.Size() - 4);
    size_t infoSize = DibInfoSize(dib);
    if (infoSize <= dib.Size())
        o.brush.pattern = DecodeDib(dib.Sub(0, infoSize), dib.Sub(infoSize, dib.Size() - infoSize));
    StoreWmf(std::move(o));
}

void TPlayer::WmfCreateRegion(const TBytes& r)
{
    TMfObject o;
    o.kind = TMfObject::Region;
    try {
        o.region = WmfRegion(r);
    } catch (const BadRecord&) {
        o.region = QRegion(); // a damaged region still takes its slot
    }
    StoreWmf(std::move(o));
}

// FILLREGION (region, brush), FRAMEREGION (region, brush, height, width),
// PAINTREGION and INVERTREGION (region).
void TPlayer::WmfPaintRegion(const TBytes& r, uint16_t fn)
{
    size_t i = r.U16(0);
    if (i >= FObjects.size() || FObjects[i].kind != TMfObject::Region)
        return;
    TMfBrush brush = FS.brush;
    if (fn == 0x0228 || fn == 0x0429) {
        size_t b = r.U16(2);
        if (b >= FObjects.size() || FObjects[b].kind != TMfObject::Brush)
            return;
        brush = FObjects[b].brush;
    }
    double fw = 0, fh = 0;
    if (fn == 0x0429) {
        fh = r.I16(4) * ScaleOf(Full());
        fw = r.I16(6) * ScaleOf(Full());
    }
    RegionOp(TargetRegion(FObjects[i].region), fn == 0x0429 ? 1 : fn == 0x012A ? 2 : 0, brush, fw, fh);
}

void TPlayer::WmfSelectClipRegion(const TBytes& r)
{
    size_t i = r.U16(0);
    if (i < FObjects.size() && FObjects[i].kind == TMfObject::Region)
        Select(i);
    else {
        FS.hasClip = false;
        ApplyClip();
    }
}

// DIBBITBLT, DIBSTRETCHBLT and STRETCHDIB.
void TPlayer::WmfDibBlt(const TBytes& r, uint16_t fn)
{
    uint32_t rop = r.U32(0);
    size_t o = 4;
    if (fn == 0x0F43)
        o += 2; // colour usage
    double sh, sw, sy, sx, dh, dw, dy, ddx;
    if (fn == 0x0940) {
        sy = r.I16(o), sx = r.I16(o + 2);
        dh = r.I16(o + 4), dw = r.I16(o + 6), dy = r.I16(o + 8), ddx = r.I16(o + 10);
        sh = dh, sw = dw;
        o += 12;
    } else {
        sh = r.I16(o), sw = r.I16(o + 2), sy = r.I16(o + 4), sx = r.I16(o + 6);
        dh = r.I16(o + 8), dw = r.I16(o + 10), dy = r.I16(o + 12), ddx = r.I16(o + 14);
        o += 16;
    }
    if (fn != 0x0F43 && r.Size() <= o + 2) {
        // Without a bitmap: the pattern alone (there is a reserved word).
        PatBlt(ddx, dy, dw, dh, rop);
        return;
    }
    TBytes dib = r.Sub(o, r.Size() - o);
    size_t infoSize = DibInfoSize(dib);
    if (infoSize > dib.Size())
        return;
    QImage img = DecodeDib(dib.Sub(0, infoSize), dib.Sub(infoSize, dib.Size() - infoSize));
    if (!img.isNull()) {
        // Source rows count from the bottom of a bottom-up DIB; the
        // decoded image is top-down.
        double srcTop = dib.I32(8) > 0 ? img.height() - sy - sh : sy;
        Blit(img, QRectF(ddx, dy, dw, dh), QRectF(sx, srcTop, sw, sh), rop);
    }
}

// ---- EMF ----

QPolygonF TPlayer::EmfPoints(const TBytes& r, size_t at, uint32_t count, bool small)
{
    size_t each = small ? 4 : 8;
    r.Ptr(at, size_t(count) * each);
    QPolygonF poly;
    poly.reserve(int(count));
    for (size_t i = 0; i < count; i++) {
        size_t o = at + i * each;
        poly << (small ? QPointF(r.I16(o), r.I16(o + 2)) : QPointF(r.I32(o), r.I32(o + 4)));
    }
    return poly;
}

void TPlayer::PlayEmf(const TBytes& d, const RECT& dest)
{
    RECT bounds{d.I32(8), d.I32(12), d.I32(16), d.I32(20)};
    RECT frame{d.I32(24), d.I32(28), d.I32(32), d.I32(36)};
    uint32_t handles = d.U16(48);
    int32_t devW = d.I32(72), devH = d.I32(76), mmW = d.I32(80), mmH = d.I32(84);
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
        FPxPerMmX = double(devW) / mmW;
        FPxPerMmY = double(devH) / mmH;
    }
    // The frame in reference pixels maps onto the destination.
    double fx0 = frame.left / 100.0 * FPxPerMmX, fy0 = frame.top / 100.0 * FPxPerMmY;
    double fw = (double(frame.right) - frame.left) / 100.0 * FPxPerMmX;
    double fh = (double(frame.bottom) - frame.top) / 100.0 * FPxPerMmY;
    if (fw <= 0 || fh <= 0) {
        fx0 = bounds.left;
        fy0 = bounds.top;
        fw = double(bounds.right) - bounds.left + 1;
        fh = double(bounds.bottom) - bounds.top + 1;
    }
    if (fw <= 0 || fh <= 0)
        return;
    FBase = QTransform::fromTranslate(-fx0, -fy0) *
            QTransform::fromScale((dest.right - dest.left) / fw, (dest.bottom - dest.top) / fh) *
            QTransform::fromTranslate(dest.left, dest.top);
    FObjects.assign(std::min<size_t>(handles, MaxObjects), TMfObject{});
    Apply();
    ApplyClip();
    size_t pos = 0;
    while (pos + 8 <= d.Size()) {
        uint32_t type = d.U32(pos);
        uint32_t size = d.U32(pos + 4);
        if (size < 8 || size % 4 != 0 || size > d.Size() - pos)
            break;
        if (type == 14) // EOF
            break;
        TBytes rec = d.Sub(pos, size);
        try {
            if (pos > 0)
                EmfRecord(rec, type);
        } catch (const BadRecord&) {
            if (FWork > MaxWork)
                break;
        }
        pos += size;
    }
}

namespace {

QPointF EmfPoint(const TBytes& r, size_t o) { return QPointF(r.I32(o), r.I32(o + 4)); }

// left, top, right, bottom of a RECTL
std::array<double, 4> EmfRect(const TBytes& r, size_t o)
{
    return {double(r.I32(o)), double(r.I32(o + 4)), double(r.I32(o + 8)), double(r.I32(o + 12))};
}

} // namespace

// The records drawn, keyed by the record type.
const std::array<TPlayer::TEmfHandler, TPlayer::EmfTypeCount>& TPlayer::EmfHandlers()
{
    static const std::array<TEmfHandler, EmfTypeCount> table = [] {
        const TEmfEntry entries[] = {
            {2, [](TPlayer& p, const TBytes& r, uint32_t) { p.Bezier(p.EmfPoints(r, 28, r.U32(24), false), false); }}, // POLYBEZIER
            {85, [](TPlayer& p, const TBytes& r, uint32_t) { p.Bezier(p.EmfPoints(r, 28, r.U32(24), true), false); }},
            {5, [](TPlayer& p, const TBytes& r, uint32_t) { p.Bezier(p.EmfPoints(r, 28, r.U32(24), false), true); }}, // POLYBEZIERTO
            {88, [](TPlayer& p, const TBytes& r, uint32_t) { p.Bezier(p.EmfPoints(r, 28, r.U32(24), true), true); }},
            {3, [](TPlayer& p, const TBytes& r, uint32_t) { p.Polygon(p.EmfPoints(r, 28, r.U32(24), false)); }},     // POLYGON
            {86, [](TPlayer& p, const TBytes& r, uint32_t) { p.Polygon(p.EmfPoints(r, 28, r.U32(24), true)); }},
            {4, [](TPlayer& p, const TBytes& r, uint32_t) { p.Polyline(p.EmfPoints(r, 28, r.U32(24), false)); }},    // POLYLINE
            {87, [](TPlayer& p, const TBytes& r, uint32_t) { p.Polyline(p.EmfPoints(r, 28, r.U32(24), true)); }},
            {6, [](TPlayer& p, const TBytes& r, uint32_t) { p.PolylineTo(p.EmfPoints(r, 28, r.U32(24), false)); }},  // POLYLINETO
            {89, [](TPlayer& p, const TBytes& r, uint32_t) { p.PolylineTo(p.EmfPoints(r, 28, r.U32(24), true)); }},
            {7, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPolyPoly(r, t); }},  // POLYPOLYLINE
            {8, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPolyPoly(r, t); }},  // POLYPOLYGON
            {90, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPolyPoly(r, t); }},
            {91, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPolyPoly(r, t); }},
            {9, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.winExt = QPointF(r.I32(8), r.I32(12)); p.Apply(); }},
            {10, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.winOrg = EmfPoint(r, 8); p.Apply(); }},
            {11, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.vpExt = QPointF(r.I32(8), r.I32(12)); p.Apply(); }},
            {12, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.vpOrg = EmfPoint(r, 8); p.Apply(); }},
            {13, [](TPlayer&, const TBytes&, uint32_t) {}},                                                   // SETBRUSHORGEX
            {15, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // SETPIXELV
                 p.Apply();
                 p.FillRectWith(QRectF(EmfPoint(r, 8), QSizeF(1, 1)), Color(r.U32(16)));
             }},
            {17, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfSetMapMode(r); }},
            {18, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.bkMode = r.I32(8); }},
            {19, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // SETPOLYFILLMODE
                 p.FS.fill = r.I32(8) == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
             }},
            {20, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.rop2 = r.I32(8); }},
            {22, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.textAlign = r.U32(8); }},
            {24, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.textColor = Color(r.U32(8)); }},
            {25, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.bkColor = Color(r.U32(8)); }},
            {26, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfOffsetClip(r); }},
            {27, [](TPlayer& p, const TBytes& r, uint32_t) { p.MoveTo(EmfPoint(r, 8)); }},
            {29, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // EXCLUDECLIPRECT
                 auto a = EmfRect(r, 8);
                 p.ExcludeClip(p.LogicalRectRegion(a[0], a[1], a[2], a[3]));
             }},
            {30, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // INTERSECTCLIPRECT
                 auto a = EmfRect(r, 8);
                 p.IntersectClip(p.LogicalRectRegion(a[0], a[1], a[2], a[3]));
             }},
            {31, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfScaleExtent(r, p.FS.vpExt); }},          // SCALEVIEWPORTEXTEX
            {32, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfScaleExtent(r, p.FS.winExt); }},         // SCALEWINDOWEXTEX
            {33, [](TPlayer& p, const TBytes&, uint32_t) { p.SaveState(); }},
            {34, [](TPlayer& p, const TBytes& r, uint32_t) { p.RestoreState(r.I32(8)); p.Apply(); }},
            {35, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfWorldTransform(r, t); }},               // SETWORLDTRANSFORM
            {36, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfWorldTransform(r, t); }},               // MODIFYWORLDTRANSFORM
            {37, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfSelectObject(r); }},
            {38, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // CREATEPEN
                 TMfObject o;
                 o.kind = TMfObject::Pen;
                 o.pen = MakePen(r.U32(12), r.I32(16), r.U32(24));
                 p.Store(r.U32(8), std::move(o));
             }},
            {95, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfExtCreatePen(r); }},
            {39, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // CREATEBRUSHINDIRECT
                 TMfObject o;
                 o.kind = TMfObject::Brush;
                 o.brush = MakeBrush(r.U32(12), r.U32(16), r.U32(20));
                 p.Store(r.U32(8), std::move(o));
             }},
            {93, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfCreatePatternBrush(r); }},                // CREATEMONOBRUSH
            {94, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfCreatePatternBrush(r); }},                // CREATEDIBPATTERNBRUSHPT
            {82, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // EXTCREATEFONTINDIRECTW
                 TMfObject o;
                 o.kind = TMfObject::Font;
                 o.font = p.ReadLogFont(r, 12, true, 64);
                 p.Store(r.U32(8), std::move(o));
             }},
            {49, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // CREATEPALETTE
                 TMfObject o;
                 o.kind = TMfObject::Other;
                 p.Store(r.U32(8), std::move(o));
             }},
            {40, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // DELETEOBJECT
                 if (!(r.U32(8) & StockFlag))
                     p.Delete(r.U32(8));
             }},
            {42, [](TPlayer& p, const TBytes& r, uint32_t) { auto a = EmfRect(r, 8); p.Ellipse(a[0], a[1], a[2], a[3]); }},
            {43, [](TPlayer& p, const TBytes& r, uint32_t) { auto a = EmfRect(r, 8); p.Rect(a[0], a[1], a[2], a[3]); }},
            {44, [](TPlayer& p, const TBytes& r, uint32_t) {                                                  // ROUNDRECT
                 auto a = EmfRect(r, 8);
                 p.RoundRect(a[0], a[1], a[2], a[3], r.I32(24), r.I32(28));
             }},
            {45, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfArc(r, 0); }},                            // ARC
            {46, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfArc(r, 1); }},                            // CHORD
            {47, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfArc(r, 2); }},                            // PIE
            {55, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfArcTo(r); }},
            {41, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfAngleArc(r); }},
            {56, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPolyDraw(r, t); }},                     // POLYDRAW
            {92, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPolyDraw(r, t); }},                     // POLYDRAW16
            {54, [](TPlayer& p, const TBytes& r, uint32_t) { p.LineTo(EmfPoint(r, 8)); }},
            {57, [](TPlayer& p, const TBytes& r, uint32_t) { p.FS.arcDirection = r.I32(8); }},
            {59, [](TPlayer& p, const TBytes&, uint32_t) {                                                    // BEGINPATH
                 p.FInPath = true;
                 p.FPath = QPainterPath();
                 p.FPath.setFillRule(p.FS.fill);
             }},
            {60, [](TPlayer& p, const TBytes&, uint32_t) { p.FInPath = false; }},                           // ENDPATH
            {61, [](TPlayer& p, const TBytes&, uint32_t) {                                                    // CLOSEFIGURE
                 if (p.FInPath)
                     p.FPath.closeSubpath();
             }},
            {62, [](TPlayer& p, const TBytes&, uint32_t t) { p.EmfDrawPath(t); }},                          // FILLPATH
            {63, [](TPlayer& p, const TBytes&, uint32_t t) { p.EmfDrawPath(t); }},                          // STROKEANDFILLPATH
            {64, [](TPlayer& p, const TBytes&, uint32_t t) { p.EmfDrawPath(t); }},                          // STROKEPATH
            {65, [](TPlayer& p, const TBytes&, uint32_t) { p.EmfFlattenPath(); }},
            {66, [](TPlayer& p, const TBytes&, uint32_t) { p.EmfWidenPath(); }},
            {67, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfSelectClipPath(r); }},
            {68, [](TPlayer& p, const TBytes&, uint32_t) {                                                    // ABORTPATH
                 p.FInPath = false;
                 p.FPath = QPainterPath();
             }},
            {75, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfSelectClipRegion(r); }},
            {71, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPaintRegion(r, t); }},                  // FILLRGN
            {72, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPaintRegion(r, t); }},                  // FRAMERGN
            {73, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPaintRegion(r, t); }},                  // INVERTRGN
            {74, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfPaintRegion(r, t); }},                  // PAINTRGN
            {76, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfBitBlt(r, t); }},                       // BITBLT
            {77, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfBitBlt(r, t); }},                       // STRETCHBLT
            {78, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfMaskBlt(r); }},
            {79, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfPlgBlt(r); }},
            {80, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfSetDIBitsToDevice(r); }},
            {81, [](TPlayer& p, const TBytes& r, uint32_t) { p.EmfStretchDIBits(r); }},
            {83, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfExtTextOut(r, t); }},                   // EXTTEXTOUTA
            {84, [](TPlayer& p, const TBytes& r, uint32_t t) { p.EmfExtTextOut(r, t); }},                   // EXTTEXTOUTW
        };
        std::array<TEmfHandler, EmfTypeCount> t{};
        for (const TEmfEntry& e : entries) {
            assert(e.type < EmfTypeCount && !t[e.type]); // one handler per record type
            t[e.type] = e.handler;
        }
        return t;
    }();
    return table;
}

void TPlayer::EmfRecord(const TBytes& r, uint32_t type)
{
    Work(1);
    // Comments, palettes and the rest draw nothing.
    if (type < EmfTypeCount)
        if (TEmfHandler h = EmfHandlers()[type])
            h(*this, r, type);
}

void TPlayer::EmfPolyPoly(const TBytes& r, uint32_t type)
{
    bool small = type >= 90;
    bool closed = type == 8 || type == 91;
    uint32_t polys = r.U32(24), total = r.U32(28);
    r.Ptr(32, size_t(polys) * 4);
    QPolygonF all = EmfPoints(r, 32 + size_t(polys) * 4, total, small);
    QPainterPath path;
    path.setFillRule(FS.fill);
    size_t at = 0;
    for (uint32_t i = 0; i < polys; i++) {
        size_t n = r.U32(32 + size_t(i) * 4);
        if (n > size_t(all.size()) - at)
            break;
        QPolygonF one(all.begin() + qsizetype(at), all.begin() + qsizetype(at + n));
        path.addPolygon(one);
        if (closed)
            path.closeSubpath();
        at += n;
    }
    DrawPath(path, closed, true);
}

void TPlayer::EmfSetMapMode(const TBytes& r)
{
    int m = r.I32(8);
    if (m >= MM_TEXT && m <= MM_ANISOTROPIC)
        FS.mapMode = m;
    Apply();
}

void TPlayer::EmfOffsetClip(const TBytes& r)
{
    if (FS.hasClip) {
        QPointF d0 = Full().map(QPointF(0, 0)), d1 = Full().map(EmfPoint(r, 8));
        FS.clip.translate(ToPoint(d1 - d0));
        ApplyClip();
    }
}

void TPlayer::EmfScaleExtent(const TBytes& r, QPointF& ext)
{
    int xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
    if (xd && yd)
        ext = QPointF(ext.x() * xn / xd, ext.y() * yn / yd);
    Apply();
}

void TPlayer::EmfWorldTransform(const TBytes& r, uint32_t type)
{
    QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
    uint32_t mode = type == 35 ? 4 : r.U32(32);
    if (!x.isInvertible() && !(type == 36 && mode == 1))
        return;
    switch (mode) {
    case 1: FS.world = QTransform(); break;
    case 2: FS.world = x * FS.world; break;
    case 3: FS.world = FS.world * x; break;
    default: FS.world = x; break;
    }
    Apply();
}

void TPlayer::EmfSelectObject(const TBytes& r)
{
    uint32_t ih = r.U32(8);
    if (ih & StockFlag)
        SelectStock(ih & ~StockFlag);
    else
        Select(ih);
}

void TPlayer::EmfExtCreatePen(const TBytes& r)
{
    TMfObject o;
    o.kind = TMfObject::Pen;
    uint32_t style = r.U32(28);
    o.pen = MakePen(style, (style & PS_GEOMETRIC) ? r.U32(32) : 0, r.U32(40));
    if (r.U32(36) == BS_NULL)
        o.pen.null = true;
    Store(r.U32(8), std::move(o));
}

void TPlayer::EmfCreatePatternBrush(const TBytes& r)
{
    TMfObject o;
    o.kind = TMfObject::Brush;
    uint32_t offBmi = r.U32(16), cbBmi = r.U32(20), offBits = r.U32(24), cbBits = r.U32(28);
    o.brush.pattern = DecodeDib(r.Sub(offBmi, cbBmi), r.Sub(offBits, cbBits));
    Store(r.U32(8), std::move(o));
}

void TPlayer::EmfArc(const TBytes& r, int shape)
{
    auto a = EmfRect(r, 8);
    ArcShape(shape, a[0], a[1], a[2], a[3], EmfPoint(r, 24), EmfPoint(r, 32));
}

void TPlayer::EmfArcTo(const TBytes& r)
{
    auto a = EmfRect(r, 8);
    QRectF box;
    double a1, sweep;
    if (ArcGeometry(a[0], a[1], a[2], a[3], EmfPoint(r, 24), EmfPoint(r, 32), box, a1, sweep))
        ArcTo(box, a1, sweep);
}

// Counter-clockwise for a positive sweep, as on the screen.
void TPlayer::EmfAngleArc(const TBytes& r)
{
    QPointF c = EmfPoint(r, 8);
    double radius = r.U32(16);
    double start = r.F32(20), sweep = std::clamp<double>(r.F32(24), -3600, 3600);
    if (radius > CoordLimit)
        return;
    ArcTo(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), start, sweep);
}

void TPlayer::EmfPolyDraw(const TBytes& r, uint32_t type)
{
    uint32_t n = r.U32(24);
    bool small = type == 92;
    QPolygonF pts = EmfPoints(r, 28, n, small);
    PolyDraw(pts, r, 28 + size_t(n) * (small ? 4 : 8));
}

// FILLPATH (62), STROKEANDFILLPATH (63) and STROKEPATH (64).
void TPlayer::EmfDrawPath(uint32_t type)
{
    QPainterPath path = FPath;
    path.setFillRule(FS.fill);
    FInPath = false;
    Apply();
    DrawPath(path, type != 64, type != 62);
    FPath = QPainterPath();
}

// Curves become line segments.
void TPlayer::EmfFlattenPath()
{
    Work(FPath.elementCount());
    QPainterPath flat;
    flat.setFillRule(FPath.fillRule());
    for (const QPolygonF& poly : FPath.toSubpathPolygons()) {
        flat.addPolygon(poly);
        if (poly.size() > 2 && poly.isClosed())
            flat.closeSubpath();
    }
    FPath = flat;
}

// The path becomes the area the current pen would paint.
void TPlayer::EmfWidenPath()
{
    Work(FPath.elementCount() * 4);
    QPen pen = CurrentPen();
    QPainterPathStroker stroker;
    // A cosmetic pen is one device pixel wide; the path is in logical units.
    stroker.setWidth(pen.isCosmetic() ? 1.0 / ScaleOf(Full()) : pen.widthF());
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen)
        stroker.setDashPattern(pen.style());
    FPath = stroker.createStroke(FPath);
    FPath.setFillRule(Qt::WindingFill);
}

void TPlayer::EmfSelectClipPath(const TBytes& r)
{
    QRegion reg(ToPolygon(Full().map(FPath.toFillPolygon())),
                FS.fill == Qt::WindingFill ? Qt::WindingFill : Qt::OddEvenFill);
    CombineClip(reg, r.I32(8));
    FPath = QPainterPath();
    FInPath = false;
}

void TPlayer::EmfSelectClipRegion(const TBytes& r)
{
    uint32_t cb = r.U32(8);
    int mode = r.I32(12);
    if (cb < 32) {
        if (mode == RGN_COPY) {
            FS.hasClip = false;
            ApplyClip();
        }
        return;
    }
    CombineClip(EmfRegion(r, 16, cb), mode);
}

// FILLRGN (71), FRAMERGN (72), INVERTRGN (73) and PAINTRGN (74).
void TPlayer::EmfPaintRegion(const TBytes& r, uint32_t type)
{
    uint32_t cb = r.U32(24);
    size_t at = type == 72 ? 40 : type == 71 ? 32 : 28;
    QRegion reg = EmfRegion(r, at, cb);
    TMfBrush brush = type <= 72 ? BrushObject(r.U32(28)) : FS.brush;
    double fw = 0, fh = 0;
    if (type == 72) {
        fw = r.I32(32) * ScaleOf(Full());
        fh = r.I32(36) * ScaleOf(Full());
    }
    RegionOp(reg, type == 72 ? 1 : type == 73 ? 2 : 0, brush, fw, fh);
}

// BITBLT (76) and STRETCHBLT (77).
void TPlayer::EmfBitBlt(const TBytes& r, uint32_t type)
{
    double x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
    uint32_t rop = r.U32(40);
    double sx = r.I32(44), sy = r.I32(48);
    // xform (24 bytes), bkcolour, usage, offBmi, cbBmi, offBits, cbBits
    uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
    double sw = w, sh = h;
    if (type == 77) {
        sw = r.I32(100);
        sh = r.I32(104);
    }
    if (cbBmi == 0) {
        PatBlt(x, y, w, h, rop);
        return;
    }
    QImage img = DecodeDib(r.Sub(offBmi, cbBmi), r.Sub(offBits, cbBits));
    Blit(img, QRectF(x, y, w, h), QRectF(sx, sy, sw, sh), rop);
}

void TPlayer::EmfMaskBlt(const TBytes& r)
{
    double x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
    uint32_t rop4 = r.U32(40);
    QPointF srcOrg(r.I32(44), r.I32(48));
    uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
    QPointF maskOrg(r.I32(100), r.I32(104));
    uint32_t offMask = r.U32(112), cbMask = r.U32(116), offMaskBits = r.U32(120), cbMaskBits = r.U32(124);
    QImage img = cbBmi ? DecodeDib(r.Sub(offBmi, cbBmi), r.Sub(offBits, cbBits)) : QImage();
    QImage mask = cbMask ? DecodeDib(r.Sub(offMask, cbMask), r.Sub(offMaskBits, cbMaskBits), true) : QImage();
    Apply();
    MaskBlt(img, QRectF(x, y, w, h), srcOrg, rop4, mask, maskOrg);
}

void TPlayer::EmfPlgBlt(const TBytes& r)
{
    QPointF pts[3] = {EmfPoint(r, 24), EmfPoint(r, 32), EmfPoint(r, 40)};
    QRect src(r.I32(48), r.I32(52), r.I32(56), r.I32(60));
    uint32_t offBmi = r.U32(96), cbBmi = r.U32(100), offBits = r.U32(104), cbBits = r.U32(108);
    QPoint maskOrg(r.I32(112), r.I32(116));
    uint32_t offMask = r.U32(124), cbMask = r.U32(128), offMaskBits = r.U32(132), cbMaskBits = r.U32(136);
    if (!cbBmi)
        return;
    QImage img = DecodeDib(r.Sub(offBmi, cbBmi), r.Sub(offBits, cbBits));
    QImage mask = cbMask ? DecodeDib(r.Sub(offMask, cbMask), r.Sub(offMaskBits, cbMaskBits), true) : QImage();
    PlgBlt(img, pts, src, mask, maskOrg);
}

void TPlayer::EmfSetDIBitsToDevice(const TBytes& r)
{
    double x = r.I32(24), y = r.I32(28), sx = r.I32(32), sy = r.I32(36), w = r.I32(40), h = r.I32(44);
    uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
    QImage img = DecodeDib(r.Sub(offBmi, cbBmi), r.Sub(offBits, cbBits));
    if (!img.isNull())
        Blit(img, QRectF(x, y, w, h), QRectF(sx, img.height() - sy - h, w, h), SRCCOPY);
}

void TPlayer::EmfStretchDIBits(const TBytes& r)
{
    double x = r.I32(24), y = r.I32(28), sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
    uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
    uint32_t rop = r.U32(68);
    double w = r.I32(72), h = r.I32(76);
    QImage img = DecodeDib(r.Sub(offBmi, cbBmi), r.Sub(offBits, cbBits));
    if (!img.isNull()) {
        bool bottomUp = r.I32(offBmi + 8) > 0;
        Blit(img, QRectF(x, y, w, h), QRectF(sx, bottomUp ? img.height() - sy - sh : sy, sw, sh), rop);
    }
}

// EXTTEXTOUTA (83) and EXTTEXTOUTW (84).
void TPlayer::EmfExtTextOut(const TBytes& r, uint32_t type)
{
    size_t t = 36; // EMRTEXT
    QPointF ref = EmfPoint(r, t);
    uint32_t n = r.U32(t + 8), offString = r.U32(t + 12), options = r.U32(t + 16);
    auto a = EmfRect(r, t + 20);
    uint32_t offDx = r.U32(t + 36);
    if (n > 1'000'000)
        return;
    std::u16string text;
    if (type == 84) {
        r.Ptr(offString, size_t(n) * 2);
        for (uint32_t i = 0; i < n; i++)
            text += char16_t(r.U16(offString + size_t(i) * 2));
    } else {
        text = AnsiText(r.Ptr(offString, n), n, options & ETO_GLYPH_INDEX);
    }
    std::vector<double> dx;
    if (offDx && size_t(offDx) + size_t(n) * 4 <= r.Size())
        for (uint32_t i = 0; i < n && i < text.size(); i++)
            dx.push_back(r.I32(offDx + size_t(i) * 4));
    QRectF rect(QPointF(a[0], a[1]), QPointF(a[2], a[3]));
    bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) && rect.width() != 0 && rect.height() != 0;
    Text(ref, text, dx, options, hasRect ? &rect : nullptr);
}

} // namespace

TMetafileInfo ReadMetafileInfo(const uint8_t* data, size_t size)
{
    TMetafileInfo info;
    if (!data)
        return info;
    try {
        TBytes d(data, size);
        auto finish = [&](double wmm100, double hmm100) {
            info.width = std::max(1, int(std::lround(wmm100 * 96 / 2540)));
            info.height = std::max(1, int(std::lround(hmm100 * 96 / 2540)));
        };
        if (size >= 88 && d.U32(0) == 1 && d.U32(40) == 0x464D4520) {
            info.kind = TMetafileKind::Emf;
            info.frame = RECT{d.I32(24), d.I32(28), d.I32(32), d.I32(36)};
            double w = double(info.frame.right) - info.frame.left, h = double(info.frame.bottom) - info.frame.top;
            if (w <= 0 || h <= 0) {
                int32_t devW = d.I32(72), mmW = d.I32(80);
                double pxPerMm = devW > 0 && mmW > 0 ? double(devW) / mmW : 96 / 25.4;
                w = (double(d.I32(16)) - d.I32(8) + 1) * 100 / pxPerMm;
                h = (double(d.I32(20)) - d.I32(12) + 1) * 100 / pxPerMm;
            }
            finish(std::clamp(w, 1.0, 1e7), std::clamp(h, 1.0, 1e7));
            return info;
        }
        if (size >= 22 + 18 && d.U32(0) == 0x9AC6CDD7) {
            int l = d.I16(6), t = d.I16(8), r = d.I16(10), b = d.I16(12);
            int inch = d.U16(14);
            if (inch == 0)
                inch = 1440;
            uint16_t t0 = d.U16(22);
            if (t0 != 1 && t0 != 2)
                return info;
            info.kind = TMetafileKind::PlaceableWmf;
            info.frame = RECT{int(int64_t(l) * 2540 / inch), int(int64_t(t) * 2540 / inch),
                              int(int64_t(r) * 2540 / inch), int(int64_t(b) * 2540 / inch)};
            finish(std::clamp(std::fabs(double(r - l)) * 2540 / inch, 1.0, 1e7),
                   std::clamp(std::fabs(double(b - t)) * 2540 / inch, 1.0, 1e7));
            return info;
        }
        if (size >= 18 && (d.U16(0) == 1 || d.U16(0) == 2) && d.U16(2) == 9) {
            info.kind = TMetafileKind::Wmf;
            // The window extent, when the records set one, sizes the picture.
            double w = 0, h = 0;
            int n = 0;
            ForEachWmfRecord(d, 18, [&](uint16_t fn, const TBytes& r) {
                if (fn == 0x020C && r.Size() >= 4) {
                    h = std::fabs(double(r.I16(0)));
                    w = std::fabs(double(r.I16(2)));
                    return false;
                }
                return ++n < 10000;
            });
            if (w <= 0 || h <= 0)
                w = h = 100;
            info.frame = RECT{0, 0, int(w * 2540 / 96), int(h * 2540 / 96)};
            finish(w * 2540 / 96, h * 2540 / 96);
            return info;
        }
    } catch (const BadRecord&) {
    }
    return TMetafileInfo{};
}

bool PlayMetafile(HDC dc, const uint8_t* data, size_t size, const RECT& dest)
{
    TMetafileInfo info = ReadMetafileInfo(data, size);
    if (info.kind == TMetafileKind::None)
        return false;
    EnsureApplication(); // text needs the toolkit's font database
    QPainter* p = PainterFor(dc);
    if (!p)
        return false;
    p->save();
    try {
        TBytes d(data, size);
        TPlayer player(p, info.kind == TMetafileKind::Emf);
        if (info.kind == TMetafileKind::Emf) {
            player.PlayEmf(d, dest);
        } else if (info.kind == TMetafileKind::PlaceableWmf) {
            RECT box{d.I16(6), d.I16(8), d.I16(10), d.I16(12)};
            player.PlayWmf(d, dest, 22, &box);
        } else {
            player.PlayWmf(d, dest, 0, nullptr);
        }
    } catch (const BadRecord&) {
        // a damaged header: what was drawn stays
    }
    p->restore();
    return true;
}

bool RenderMetafile(const uint8_t* data, size_t size, int width, int height, TBitmap& out)
{
    if (!PictureSizeAllowed(width, height) || ReadMetafileInfo(data, size).kind == TMetafileKind::None)
        return false;
    out.SetSize(0, 0);
    out.SetPixelFormat(pf24bit);
    out.SetSize(width, height);
    HDC dc = out.CanvasHandle();
    if (!dc)
        return false;
    return PlayMetafile(dc, data, size, RECT{0, 0, width, height});
}


std::vector<uint8_t> MakeBitmapMetafile(TBitmap& bitmap)
{
    int w = bitmap.Width(), h = bitmap.Height();
    if (w <= 0 || h <= 0)
        return {};
    // 24-bit bottom-up pixels; a transparent bitmap shows white where its
    // transparent colour is.
    COLORREF key = bitmap.Transparent ? bitmap.TransparentColor() : CLR_INVALID;
    uint32_t stride = uint32_t(((w * 24 + 31) / 32) * 4);
    std::vector<uint8_t> bits(size_t(stride) * h, 0);
    for (int y = 0; y < h; y++) {
        uint8_t* row = &bits[size_t(h - 1 - y) * stride];
        for (int x = 0; x < w; x++) {
            COLORREF c = bitmap.Pixel(x, y);
            if (c == key)
                c = 0xFFFFFF;
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    const int32_t devW = 1920, devH = 1080;
    const int32_t mmW = 508, mmH = 286; // 96 pixels per inch
    std::vector<uint8_t> out;
    // EMR_HEADER
    AppendLE32(out, 1);
    AppendLE32(out, 88);
    for (int32_t v : {0, 0, w - 1, h - 1})
        AppendLE32(out, uint32_t(v));
    // The frame rounded up, so that sizing from it gives back the bitmap's size.
    for (int32_t v : {0, 0, int32_t((int64_t(w) * mmW * 100 + devW - 1) / devW), int32_t((int64_t(h) * mmH * 100 + devH - 1) / devH)})
        AppendLE32(out, uint32_t(v));
    AppendLE32(out, 0x464D4520);
    AppendLE32(out, 0x10000);
    AppendLE32(out, 0); // bytes, patched below
    AppendLE32(out, 3); // records
    AppendLE32(out, 1); // handles (word) and reserved
    AppendLE32(out, 0);
    AppendLE32(out, 0);
    AppendLE32(out, 0);
    for (int32_t v : {devW, devH, mmW, mmH})
        AppendLE32(out, uint32_t(v));
    // EMR_STRETCHDIBITS
    size_t at = out.size();
    uint32_t recSize = 80 + 40 + uint32_t(bits.size());
    AppendLE32(out, 81);
    AppendLE32(out, recSize);
    for (int32_t v : {0, 0, w - 1, h - 1})
        AppendLE32(out, uint32_t(v));
    for (int32_t v : {0, 0, 0, 0, w, h})
        AppendLE32(out, uint32_t(v));
    AppendLE32(out, 80);
    AppendLE32(out, 40);
    AppendLE32(out, 120);
    AppendLE32(out, uint32_t(bits.size()));
    AppendLE32(out, DIB_RGB_COLORS);
    AppendLE32(out, SRCCOPY);
    AppendLE32(out, uint32_t(w));
    AppendLE32(out, uint32_t(h));
    // BITMAPINFOHEADER
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)})
        AppendLE32(out, v);
    out.push_back(1);
    out.push_back(0);
    out.push_back(24);
    out.push_back(0);
    for (uint32_t v : {0u, uint32_t(bits.size()), 0u, 0u, 0u, 0u})
        AppendLE32(out, v);
    out.insert(out.end(), bits.begin(), bits.end());
    (void)at;
    // EMR_EOF
    AppendLE32(out, 14);
    AppendLE32(out, 20);
    AppendLE32(out, 0);
    AppendLE32(out, 16);
    AppendLE32(out, 20);
    PutLE32(out.data() + 48, uint32_t(out.size()));
    return out;
}

}

using namespace zrv::platform;

void TMetafile::LoadFromBytes(const uint8_t* data, size_t size)
{
    TMetafileInfo info = ReadMetafileInfo(data, size);
    if (info.kind == TMetafileKind::None)
        throw EInvalidPicture("Metafile is not valid");
    FData.assign(data, data + size);
    FInfo = info;
}

void TMetafile::LoadFromStream(TStream* stream)
{
    int64_t n = stream->Size() - stream->Position();
    if (n <= 0 || n > MaxPictureBytes)
        throw EInvalidPicture("Metafile is not valid");
    std::vector<uint8_t> data(static_cast<size_t>(n));
    stream->ReadBuffer(data.data(), int32_t(n));
    LoadFromBytes(data.data(), data.size());
}

void TMetafile::SaveToStream(TStream* stream)
{
    if (!FData.empty())
        stream->WriteBuffer(FData.data(), int32_t(FData.size()));
}

void TMetafile::Assign(TGraphic* source)
{
    if (auto* m = dynamic_cast<TMetafile*>(source)) {
        FData = m->FData;
        FInfo = m->FInfo;
        return;
    }
    TGraphic::Assign(source);
}

void TMetafile::AssignTo(TGraphic* dest)
{
    auto* b = dynamic_cast<TBitmap*>(dest);
    if (!b || FData.empty())
        throw EInvalidPicture("Cannot assign this picture");
    if (!RenderMetafile(FData.data(), FData.size(), FInfo.width, FInfo.height, *b))
        throw EInvalidPicture("The picture could not be drawn");
}

void TMetafile::Draw(TCanvas* canvas, const RECT& rect)
{
    if (!canvas || FData.empty())
        return;
    if (HDC dc = canvas->Handle())
        PlayMetafile(dc, FData.data(), FData.size(), rect);
}

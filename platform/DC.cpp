// Device contexts over QPainter: state, selection, clipping and shapes.
#include "platform/DC.h"

#include <QPainterPath>

#include <unordered_set>
#include <utility>

#include "platform/GdiInternal.h"
#include "platform/GuiInternal.h"
#include "platform/SysMetrics.h"

namespace zrv::platform {

namespace {

// The set is allocated once and not destroyed, so contexts deleted during program exit still find
// it.
std::unordered_set<HDC>& Contexts()
{
    static auto* s = new std::unordered_set<HDC>;
    return *s;
}

// One painter at a time: a paint device takes only one, and contexts come
// and go far more often than they draw.
struct ActivePainter {
    HDC dc = nullptr;
    QImage* surface = nullptr;
    QPainter painter;
} active;

// Ends the painter before its surface is forgotten. Callers use it whenever the surface, the clip
// or the origins are about to differ from what the painter was started with.
void EndActive()
{
    if (active.painter.isActive())
        active.painter.end();
    active.dc = nullptr;
    active.surface = nullptr;
}

// Made at first use and kept. The index is the distance from WHITE_PEN, so the three pen constants
// must be consecutive. The stock flag makes DeleteObject refuse the pen.
GdiPen* StockPen(int which)
{
    static GdiPen* pens[3] = {};
    int i = which - WHITE_PEN;
    if (!pens[i]) {
        COLORREF c = which == WHITE_PEN ? RGB(255, 255, 255) : 0;
        pens[i] = static_cast<GdiPen*>(CreatePen(which == NULL_PEN ? PS_NULL : PS_SOLID, 0, c));
        pens[i]->stock = true;
    }
    return pens[i];
}

// The constant itself is the index, both into the cache and into the colour table, so the table's
// order must follow the brush constants. NULL_BRUSH is built through LOGBRUSH because it has a
// style and no colour.
GdiBrush* StockBrush(int which)
{
    static GdiBrush* brushes[6] = {};
    if (!brushes[which]) {
        static const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                          RGB(64, 64, 64), RGB(0, 0, 0), 0};
        if (which == NULL_BRUSH) {
            LOGBRUSH lb;
            lb.lbStyle = BS_NULL;
            brushes[which] = static_cast<GdiBrush*>(CreateBrushIndirect(&lb));
        } else {
            brushes[which] = static_cast<GdiBrush*>(CreateSolidBrush(colors[which]));
        }
        brushes[which]->stock = true;
    }
    return brushes[which];
}

GdiBitmap* NewDefaultBitmap()
{
    auto* b = static_cast<GdiBitmap*>(CreateBitmap(1, 1, 1, 1, nullptr));
    return b;
}

// The image a context paints on. An RGB32 bitmap is painted directly; other formats get an RGB32
// working copy, so code that writes pixels can treat each one as a 32-bit QRgb. The copy is kept
// while its size still fits and is dropped by DeselectBitmap.
QImage* SurfaceOfBitmap(GdiBitmap* b)
{
    if (b->image.format() == QImage::Format_RGB32)
        return &b->image;
    TakeProgramBits(b);
    if (b->work.isNull() || b->work.size() != b->image.size())
        b->work = b->image.convertToFormat(QImage::Format_RGB32);
    return &b->work;
}

// Takes the bitmap out of the context, and does nothing when there is none. The painter has to end
// first, because it may be drawing on the working copy that is synchronised and then released
// here.
void DeselectBitmap(HDC dc)
{
    if (!dc->bitmap)
        return;
    if (active.dc == dc)
        EndActive();
    SyncBitmapWork(dc->bitmap);
    dc->bitmap->work = QImage();
    dc->bitmap->stale = false;
    dc->bitmap->selected--;
}

// Counts the state's font, pen and brush into use (+1) or out of it (-1).
void CountStateObjects(const DCState& st, int delta)
{
    if (st.font)
        st.font->selected += delta;
    if (st.pen)
        st.pen->selected += delta;
    if (st.brush)
        st.brush->selected += delta;
}

// The three inverting modes map to Qt raster operations; the rest paint with plain source-over.
QPainter::CompositionMode ModeOfRop2(int rop2)
{
    switch (rop2) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

}

// Looks the pointer up without following it, so a handle that was already deleted can be tested
// too.
bool IsLiveDC(HDC dc) { return dc && Contexts().count(dc); }

void FlushPainters() { EndActive(); }

void FlushPaintersOn(const QImage* image)
{
    if (active.surface == image)
        EndActive();
}

void EndPainterOf(HDC dc)
{
    if (active.dc == dc)
        EndActive();
}

// Device = logical - window origin + viewport origin. With window origin (10, 0) and viewport
// origin (100, 50), logical (15, 5) becomes (105, 55).
QPoint LogicalToDevice(HDC dc, int x, int y)
{
    return QPoint(x - dc->s.windowOrg.x + dc->s.viewportOrg.x, y - dc->s.windowOrg.y + dc->s.viewportOrg.y);
}

QRect SurfaceBounds(HDC dc)
{
    if (dc->surface)
        return dc->surface->rect();
    if (dc->printer)
        return PrinterBounds(dc);
    return QRect();
}

// Computes the surface bounds cut by the system clip and by the program's clip, in device
// coordinates. The region is filled in either way; the result tells whether one of the two clips
// took part, so PainterFor can leave clipping off when neither did. An empty system clip counts as
// no limit.
bool EffectiveClip(HDC dc, QRegion& clip)
{
    bool any = false;
    QRegion r(SurfaceBounds(dc));
    if (!dc->systemClip.isEmpty()) {
        r &= dc->systemClip;
        any = true;
    }
    if (dc->s.hasClip) {
        r &= dc->s.clip;
        any = true;
    }
    clip = r;
    return any;
}

// Gives a painter in logical coordinates, or null for a dead context or one without a surface. The
// running painter is reused when it already serves this context and surface. Its composition mode
// is reset, but pen and brush stay as the last caller left them, so each caller must set what it
// uses. Asking for another context's painter ends this one, so the pointer must not be kept across
// such calls.
QPainter* PainterFor(HDC dc)
{
    if (IsLiveDC(dc) && dc->printer)
        return PrinterPainter(dc);
    if (!IsLiveDC(dc) || !dc->surface || dc->surface->isNull())
        return nullptr;
    // Done before the reuse test, so a stale bitmap is handled even when its painter is already
    // running.
    if (dc->bitmap && dc->bitmap->stale)
        TakeProgramBits(dc->bitmap);
    if (active.dc == dc && active.surface == dc->surface && active.painter.isActive()) {
        active.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return &active.painter;
    }
    EndActive();
    if (!active.painter.begin(dc->surface))
        return nullptr;
    active.dc = dc;
    active.surface = dc->surface;
    QRegion clip;
    // The clip is in device coordinates, so it must be set before the translation below; set
    // afterwards, it would be shifted by the origins.
    if (EffectiveClip(dc, clip))
        active.painter.setClipRegion(clip);
    active.painter.setTransform(QTransform::fromTranslate(dc->s.viewportOrg.x - dc->s.windowOrg.x,
                                                          dc->s.viewportOrg.y - dc->s.windowOrg.y));
    return &active.painter;
}

// Direct access to the pixels, in device coordinates and without clipping. A painter on the
// surface is ended first so that painting and direct writes do not overlap. Contexts without an
// image, such as printers, give null and callers need another way or must fail.
QImage* PixelsFor(HDC dc)
{
    if (!IsLiveDC(dc) || !dc->surface)
        return nullptr;
    if (dc->bitmap && dc->bitmap->stale)
        TakeProgramBits(dc->bitmap);
    FlushPaintersOn(dc->surface);
    return dc->surface;
}

// The image is borrowed: DeleteDC does not free it. Pen and brush slots start with stock objects
// because SelectInto and the shape code follow them without a null test, and the starting objects
// are counted as in use like those selected later.
HDC CreateSurfaceDC(QImage* image, HWND owner, const QRegion& systemClip)
{
    auto* dc = new HDC__;
    dc->surface = image;
    dc->owner = owner;
    dc->systemClip = systemClip;
    dc->s.font = DefaultFont();
    dc->s.pen = StockPen(BLACK_PEN);
    dc->s.brush = StockBrush(WHITE_BRUSH);
    CountStateObjects(dc->s, 1);
    Contexts().insert(dc);
    return dc;
}

void DeleteSurfaceDC(HDC dc) { DeleteDC(dc); }

// Rebuilds the painter when clip or origin changed.
static void StateChanged(HDC dc)
{
    // PainterFor sets clip and transform when it begins a painter, so ending the current one is
    // enough; the next drawing call starts with the new state.
    if (active.dc == dc)
        EndActive();
}

}

using namespace zrv::platform;

// The context starts with a 1 x 1 monochrome bitmap of its own, so there is a surface before the
// program selects one. It is marked stock so DeleteObject refuses it, and counted as selected by
// hand because CreateSurfaceDC knows nothing of bitmaps. DeleteDC frees it.
HDC CreateCompatibleDC(HDC)
{
    GdiBitmap* initial = NewDefaultBitmap();
    initial->stock = true;
    initial->selected++;
    HDC dc = CreateSurfaceDC(SurfaceOfBitmap(initial), nullptr, QRegion());
    dc->memory = true;
    dc->bitmap = initial;
    dc->initialBitmap = initial;
    return dc;
}

BOOL DeleteDC(HDC dc)
{
    if (!IsLiveDC(dc))
        return FALSE;
    // The painter ends before the device or surface beneath it goes away.
    EndPainterOf(dc);
    if (dc->printer)
        DestroyPrinterDevice(dc);
    DeselectBitmap(dc);
    // States still saved hold their objects too.
    CountStateObjects(dc->s, -1);
    for (const DCState& st : dc->saved)
        CountStateObjects(st, -1);
    // A bitmap the program selected is merely released above and survives; the context's own
    // initial bitmap is freed with it.
    if (dc->initialBitmap) {
        UnregisterObject(dc->initialBitmap);
        delete dc->initialBitmap;
    }
    Contexts().erase(dc);
    delete dc;
    return TRUE;
}

// Saves a copy of the state and returns its level, counted from 1. The copy holds its font, pen
// and brush as well, so they cannot be deleted while saved. The selected bitmap is kept outside
// this state and is not saved.
int SaveDC(HDC dc)
{
    if (!IsLiveDC(dc))
        return 0;
    dc->saved.push_back(dc->s);
    CountStateObjects(dc->s, 1);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int saved)
{
    if (!IsLiveDC(dc))
        return FALSE;
    int n = int(dc->saved.size());
    // A negative argument counts back from the newest save. With three saved states, -1 gives
    // level 3 and -3 gives level 1; 0 is rejected by the range test.
    int level = saved < 0 ? n + saved + 1 : saved;
    if (level < 1 || level > n)
        return FALSE;
    // States above the wanted level are discarded, and the objects they held are counted out.
    while (int(dc->saved.size()) > level) {
        CountStateObjects(dc->saved.back(), -1);
        dc->saved.pop_back();
    }
    CountStateObjects(dc->s, -1);
    // The saved state's counts pass to the live state with the copy, so nothing is counted here;
    // counting again would leave the objects undeletable.
    dc->s = dc->saved.back();
    dc->saved.pop_back();
    StateChanged(dc);
    return TRUE;
}

namespace {

// Puts object into the state's slot for its kind; the one it replaces is
// counted out and returned.
template <class Object>
HGDIOBJ SelectInto(Object*& slot, HGDIOBJ object)
{
    Object* old = slot;
    slot = static_cast<Object*>(object);
    // Counting in before counting out makes selecting the same object again a net zero.
    slot->selected++;
    old->selected--;
    return old;
}

// Stock objects and those selected into a context are not deleted.
template <class Object>
bool InUse(HGDIOBJ object)
{
    const auto* p = static_cast<const Object*>(object);
    return p->stock || p->selected > 0;
}

} // namespace

// Returns the object replaced, or null when the selection is refused. A region is the exception:
// its pixels become the clip and the clip kind comes back cast to a handle, so that result must
// not be used as an object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!IsLiveDC(dc) || !IsLiveObject(object))
        return nullptr;
    switch (KindOf(object)) {
    case GdiKind::Pen: return SelectInto(dc->s.pen, object);
    case GdiKind::Brush: return SelectInto(dc->s.brush, object);
    case GdiKind::Font: return SelectInto(dc->s.font, object);
    case GdiKind::Bitmap: {
        // Contexts made for an existing surface keep that surface; bitmaps go into memory contexts
        // alone.
        if (!dc->memory)
            return nullptr;
        auto* b = static_cast<GdiBitmap*>(object);
        if (b == dc->bitmap)
            return b;
        if (b->selected > 0)
            return nullptr; // a bitmap goes into one context at a time
        GdiBitmap* old = dc->bitmap;
        // The old bitmap is released before the surface pointer moves on, since its working copy
        // may be the current surface.
        DeselectBitmap(dc);
        dc->bitmap = b;
        b->selected++;
        dc->surface = SurfaceOfBitmap(b);
        // The old clip was in the pixels of the previous bitmap, so it is dropped with it.
        dc->s.hasClip = false;
        dc->s.clip = QRegion();
        StateChanged(dc);
        return old;
    }
    case GdiKind::Region: {
        return reinterpret_cast<HGDIOBJ>(uintptr_t(SelectClipRgn(dc, static_cast<HRGN>(object))));
    }
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind)
{
    if (!IsLiveDC(dc))
        return nullptr;
    switch (kind) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
    }
}

// Fails for an unknown handle, a stock object, or one still counted by a live or saved state. The
// caller keeps ownership after a failure and can delete once the object is selected out.
BOOL DeleteObject(HGDIOBJ object)
{
    if (!IsLiveObject(object))
        return FALSE;
    switch (KindOf(object)) {
    case GdiKind::Pen:
        if (InUse<GdiPen>(object))
            return FALSE;
        break;
    case GdiKind::Brush:
        if (InUse<GdiBrush>(object))
            return FALSE;
        break;
    case GdiKind::Font:
        if (InUse<GdiFont>(object))
            return FALSE;
        break;
    case GdiKind::Bitmap:
        if (InUse<GdiBitmap>(object))
            return FALSE;
        FlushPaintersOn(&static_cast<GdiBitmap*>(object)->image);
        break;
    // Regions need no count, because selecting one copies it into the clip and the context keeps
    // no link to the object.
    case GdiKind::Region: break;
    }
    UnregisterObject(object);
    delete object;
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH: return StockBrush(index);
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN: return StockPen(index);
    case DEFAULT_GUI_FONT: return DefaultFont();
    default: return nullptr;
    }
}

// Gives a field of the context's state its new value; the value it had, or
// failed for a dead context.
template <class T>
static T ExchangeState(HDC dc, T DCState::*field, T value, T failed)
{
    // The dead-context test comes first, so the state is not touched through an invalid handle.
    return IsLiveDC(dc) ? std::exchange(dc->s.*field, value) : failed;
}

// Makes a setter that returns the previous value and a getter. Both give 0 for a dead context,
// which for a colour looks the same as black. No painter is ended, because these fields are not
// part of its clip or transform.
#define DC_FIELD(name, type, field)                                                                        \
    type Set##name(HDC dc, type v) { return ExchangeState(dc, &DCState::field, v, type(0)); }              \
    type Get##name(HDC dc) { return IsLiveDC(dc) ? dc->s.field : type(0); }

DC_FIELD(TextColor, COLORREF, textColor)
DC_FIELD(BkColor, COLORREF, bkColor)
DC_FIELD(BkMode, int, bkMode)
DC_FIELD(TextAlign, UINT, textAlign)
DC_FIELD(ROP2, int, rop2)
DC_FIELD(StretchBltMode, int, stretchMode)
#undef DC_FIELD

COLORREF SetDCBrushColor(HDC dc, COLORREF color)
{
    return ExchangeState(dc, &DCState::dcBrushColor, color, CLR_INVALID);
}
COLORREF SetDCPenColor(HDC dc, COLORREF color) { return ExchangeState(dc, &DCState::dcPenColor, color, CLR_INVALID); }
// The failure value is the smallest int, since 0 and small negative spacings are possible real
// settings.
int SetTextCharacterExtra(HDC dc, int extra) { return ExchangeState(dc, &DCState::charExtra, extra, int(0x80000000)); }
int SetPolyFillMode(HDC dc, int mode) { return ExchangeState(dc, &DCState::polyFillMode, mode, 0); }

// Shared by the origin setters and MoveToEx. The rebuild flag is set for the viewport and window
// origins, which are built into the painter's transform; the brush origin and current position are
// read at each use, so the painter may go on.
static BOOL SetPoint(HDC dc, POINT DCState::*field, int x, int y, POINT* old, bool rebuild)
{
    if (!IsLiveDC(dc))
        return FALSE;
    if (old)
        *old = dc->s.*field;
    dc->s.*field = POINT{x, y};
    if (rebuild)
        StateChanged(dc);
    return TRUE;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DCState::brushOrg, x, y, old, false); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DCState::viewportOrg, x, y, old, true); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DCState::windowOrg, x, y, old, true); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old)
{
    // Tested here too, because the current origin is read before SetViewportOrgEx makes its own
    // test.
    if (!IsLiveDC(dc))
        return FALSE;
    return SetViewportOrgEx(dc, dc->s.viewportOrg.x + dx, dc->s.viewportOrg.y + dy, old);
}
BOOL GetViewportOrgEx(HDC dc, POINT* p)
{
    if (!IsLiveDC(dc) || !p)
        return FALSE;
    *p = dc->s.viewportOrg;
    return TRUE;
}
BOOL GetWindowOrgEx(HDC dc, POINT* p)
{
    if (!IsLiveDC(dc) || !p)
        return FALSE;
    *p = dc->s.windowOrg;
    return TRUE;
}

// Printers answer for themselves. A context with an owner window reports its surface size; the
// others, including memory, null and dead contexts, report the screen.
int GetDeviceCaps(HDC dc, int index)
{
    int w = 0, h = 0;
    if (IsLiveDC(dc) && dc->printer)
        return PrinterDeviceCaps(dc, index);
    if (IsLiveDC(dc) && dc->owner) {
        w = dc->surface->width();
        h = dc->surface->height();
    } else {
        w = GetSystemMetrics(SM_CXSCREEN);
        h = GetSystemMetrics(SM_CYSCREEN);
    }
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return ScreenDpi();
    case HORZRES: return w;
    case VERTRES: return h;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800; // bitblt, bitmap64, stretchblt
    default: return 0;
    }
}

BOOL GdiFlush()
{
    // Drawing is finished before the sections are released to the program.
    FlushPainters();
    ReleaseSectionsToProgram();
    return TRUE;
}

int SelectClipRgn(HDC dc, HRGN rgn)
{
    return ExtSelectClipRgn(dc, rgn, RGN_COPY);
}

// Classifies the effective clip and not just the program's own. With no clip selected, a non-empty
// surface therefore still gives SIMPLEREGION, and a clip wholly outside the surface gives
// NULLREGION.
static int ClipKind(HDC dc)
{
    QRegion clip;
    EffectiveClip(dc, clip);
    if (clip.isEmpty())
        return NULLREGION;
    return clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Combines a region, taken in device coordinates, with the program's clip. A null region is
// accepted with RGN_COPY alone and removes the clip. An unknown mode returns before the state is
// changed.
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode)
{
    if (!IsLiveDC(dc))
        return RGN_ERROR;
    if (!rgn) {
        if (mode != RGN_COPY)
            return RGN_ERROR;
        dc->s.hasClip = false;
        dc->s.clip = QRegion();
        StateChanged(dc);
        return ClipKind(dc);
    }
    if (!IsLiveObject(rgn) || KindOf(rgn) != GdiKind::Region)
        return RGN_ERROR;
    const QRegion& r = static_cast<GdiRegion*>(rgn)->region;
    // Without a clip the surface bounds stand in for it. On a 100 x 100 surface, RGN_DIFF with the
    // left 40 columns leaves columns 40 to 99.
    QRegion cur = dc->s.hasClip ? dc->s.clip : QRegion(SurfaceBounds(dc));
    switch (mode) {
    case RGN_COPY: cur = r; break;
    case RGN_AND: cur &= r; break;
    case RGN_OR: cur |= r; break;
    case RGN_XOR: cur ^= r; break;
    case RGN_DIFF: cur -= r; break;
    default: return RGN_ERROR;
    }
    dc->s.hasClip = true;
    dc->s.clip = cur;
    StateChanged(dc);
    return ClipKind(dc);
}

// Converts a logical rectangle with exclusive right and bottom edges, putting swapped corners in
// order. Without origins, left 30 and right 10 give columns 10 to 29, a width of 20.
static QRect DeviceRect(HDC dc, int l, int t, int r, int b)
{
    QPoint a = LogicalToDevice(dc, l, t);
    QPoint c = LogicalToDevice(dc, r, b);
    return QRect(QPoint(std::min(a.x(), c.x()), std::min(a.y(), c.y())),
                 QSize(std::abs(c.x() - a.x()), std::abs(c.y() - a.y())));
}

// Unlike the region functions, this takes logical coordinates and converts them; the stored clip
// stays in device coordinates, so moving the origins later does not move it.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    if (!IsLiveDC(dc))
        return RGN_ERROR;
    QRegion cur = dc->s.hasClip ? dc->s.clip : QRegion(SurfaceBounds(dc));
    dc->s.clip = cur & DeviceRect(dc, left, top, right, bottom);
    dc->s.hasClip = true;
    StateChanged(dc);
    return ClipKind(dc);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    if (!IsLiveDC(dc))
        return RGN_ERROR;
    QRegion cur = dc->s.hasClip ? dc->s.clip : QRegion(SurfaceBounds(dc));
    dc->s.clip = cur - DeviceRect(dc, left, top, right, bottom);
    dc->s.hasClip = true;
    StateChanged(dc);
    return ClipKind(dc);
}

int GetClipBox(HDC dc, RECT* r)
{
    if (!IsLiveDC(dc) || !r)
        return RGN_ERROR;
    QRegion clip;
    EffectiveClip(dc, clip);
    QRect b = clip.boundingRect();
    // The reverse of LogicalToDevice. With viewport origin 100 and window origin 0, a clip
    // starting at device column 120 is reported as starting at 20.
    int dx = dc->s.windowOrg.x - dc->s.viewportOrg.x, dy = dc->s.windowOrg.y - dc->s.viewportOrg.y;
    *r = clip.isEmpty() ? RECT{} : RECT{b.left() + dx, b.top() + dy, b.left() + b.width() + dx, b.top() + b.height() + dy};
    return ClipKind(dc);
}

// Copies out the program's own clip in device coordinates, without system clip or surface bounds.
// Returns 1 when copied, 0 when no clip is set (the region is left as it was) and -1 for bad
// handles.
int GetClipRgn(HDC dc, HRGN rgn)
{
    if (!IsLiveDC(dc) || !IsLiveObject(rgn) || KindOf(rgn) != GdiKind::Region)
        return -1;
    if (!dc->s.hasClip)
        return 0;
    static_cast<GdiRegion*>(rgn)->region = dc->s.clip;
    return 1;
}

BOOL PtVisible(HDC dc, int x, int y)
{
    if (!IsLiveDC(dc))
        return FALSE;
    QRegion clip;
    EffectiveClip(dc, clip);
    return clip.contains(LogicalToDevice(dc, x, y));
}

BOOL RectVisible(HDC dc, const RECT* r)
{
    if (!IsLiveDC(dc) || !r)
        return FALSE;
    QRegion clip;
    EffectiveClip(dc, clip);
    return clip.intersects(DeviceRect(dc, r->left, r->top, r->right, r->bottom));
}

// Shapes --------------------------------------------------------------------

static QPen PenOf(HDC dc)
{
    QPen pen = dc->s.pen->pen;
    if (dc->s.rop2 == R2_NOT)
        pen.setColor(Qt::white);
    return pen;
}

// Builds the brush at drawing time, because hatches and monochrome patterns take colours from the
// context that may change after the brush was created. In both, a 0 bit gets the foreground and a
// 1 bit the background.
static QBrush BrushOf(HDC dc, GdiBrush* b)
{
    if (b->log.lbStyle == BS_HATCHED) {
        QImage img(8, 8, QImage::Format_RGB32);
        QRgb fg = ToQColor(b->log.lbColor).rgb();
        QRgb bg = ToQColor(dc->s.bkColor).rgb();
        // With a transparent background the gaps need alpha 0, which RGB32 cannot hold, so the
        // tile is made again as ARGB32.
        if (dc->s.bkMode == TRANSPARENT) {
            img = QImage(8, 8, QImage::Format_ARGB32);
            bg = qRgba(0, 0, 0, 0);
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                img.setPixel(x, y, b->pattern.pixelIndex(x, y) ? bg : fg);
        return QBrush(img);
    }
    if (b->log.lbStyle == BS_PATTERN && b->monoPattern) {
        QImage img(b->pattern.size(), QImage::Format_RGB32);
        QRgb fg = ToQColor(dc->s.textColor).rgb(), bg = ToQColor(dc->s.bkColor).rgb();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, b->pattern.pixelIndex(x, y) ? bg : fg);
        return QBrush(img);
    }
    return b->brush;
}

// Prepares the painter from the state on each call, so shape functions may change its pen or brush
// without putting them back.
static QPainter* ShapePainter(HDC dc)
{
    QPainter* p = PainterFor(dc);
    if (!p)
        return nullptr;
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setCompositionMode(ModeOfRop2(dc->s.rop2));
    QPen pen = PenOf(dc);
    p->setPen(dc->s.rop2 == R2_NOP ? QPen(Qt::NoPen) : pen);
    QBrush br = BrushOf(dc, dc->s.brush);
    p->setBrush(br);
    QPoint org = LogicalToDevice(dc, 0, 0);
    // The brush origin is in device pixels while the painter works in logical ones. With viewport
    // origin (100, 50) and brush origin (0, 0) the painter gets (-100, -50), which its translation
    // brings back to (0, 0), so patterns stay fixed to the surface.
    p->setBrushOrigin(QPoint(dc->s.brushOrg.x, dc->s.brushOrg.y) - org);
    return p;
}

static bool ThinPen(HDC dc) { return dc->s.pen->log.lopnWidth.x <= 1; }

// The points of a one-pixel line from a to b, without b.
static void LinePoints(QPoint a, QPoint b, QPolygon& out)
{
    // Bresenham stepping, with err holding the balance between the two axes. From (0, 0) to (3, 1)
    // it starts at 3 - 1 = 2 and yields (0, 0), (1, 0) and (2, 1). Equal end points yield nothing.
    int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
    int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy;
    int x = a.x(), y = a.y();
    while (!(x == b.x() && y == b.y())) {
        out << QPoint(x, y);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

static void DrawPolyline(HDC dc, const QPolygon& pts)
{
    QPainter* p = ShapePainter(dc);
    if (!p || pts.size() < 2 || dc->s.pen->log.lopnStyle == PS_NULL)
        return;
    p->setBrush(Qt::NoBrush);
    // Solid thin lines are drawn as points. Each segment leaves out its end and the next one
    // starts there, so a joint is drawn once; in an XOR mode a second drawing would erase it. The
    // last point of the whole line stays unpainted.
    if (ThinPen(dc) && (dc->s.pen->log.lopnStyle & PS_STYLE_MASK) == PS_SOLID) {
        QPolygon dots;
        for (int i = 0; i + 1 < pts.size(); ++i)
            LinePoints(pts[i], pts[i + 1], dots);
        p->drawPoints(dots);
    } else {
        p->drawPolyline(pts);
    }
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DCState::current, x, y, old, false); }

BOOL LineTo(HDC dc, int x, int y)
{
    if (!IsLiveDC(dc))
        return FALSE;
    QPolygon pts;
    pts << QPoint(dc->s.current.x, dc->s.current.y) << QPoint(x, y);
    DrawPolyline(dc, pts);
    // The position moves even when nothing was drawn, for example with a null pen.
    dc->s.current = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    if (!IsLiveDC(dc) || !points || count < 2)
        return FALSE;
    QPolygon pts;
    for (int i = 0; i < count; ++i)
        pts << QPoint(points[i].x, points[i].y);
    DrawPolyline(dc, pts);
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    if (!IsLiveDC(dc) || !points || count < 2)
        return FALSE;
    QPolygon pts;
    for (int i = 0; i < count; ++i)
        pts << QPoint(points[i].x, points[i].y);
    QPainter* p = ShapePainter(dc);
    if (!p)
        return FALSE;
    p->drawPolygon(pts, dc->s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return TRUE;
}

// Puts the polygons into one path so that the fill rule works across them: with the odd-even rule
// an inner polygon cuts a hole. A count below 2 fails before anything is drawn.
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons)
{
    if (!IsLiveDC(dc) || !points || !counts || polygons < 1)
        return FALSE;
    QPainterPath path;
    path.setFillRule(dc->s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    int at = 0;
    for (int k = 0; k < polygons; ++k) {
        if (counts[k] < 2)
            return FALSE;
        QPolygonF poly;
        for (int i = 0; i < counts[k]; ++i)
            poly << QPointF(points[at + i].x, points[at + i].y);
        poly << poly.first();
        path.addPolygon(poly);
        // Start of the next polygon in the shared point array; counts of 4 and 3 put the second
        // one at index 4.
        at += counts[k];
    }
    QPainter* p = ShapePainter(dc);
    if (!p)
        return FALSE;
    p->drawPath(path);
    return TRUE;
}

// Orders the corners and treats right and bottom as exclusive: 10, 10, 30, 20 gives 20 x 10
// pixels.
static QRect Box(int l, int t, int r, int b)
{
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    QRect box = Box(left, top, right, bottom);
    QPainter* p = IsLiveDC(dc) ? ShapePainter(dc) : nullptr;
    if (!p)
        return FALSE;
    if (box.width() < 1 || box.height() < 1)
        return TRUE;
    QBrush br = p->brush();
    // The fill covers the whole box, including what the outline then paints over, so with a null
    // pen the full box is still filled.
    if (br.style() != Qt::NoBrush)
        p->fillRect(box, br);
    if (dc->s.pen->log.lopnStyle != PS_NULL) {
        p->setBrush(Qt::NoBrush);
        int w = std::max<LONG>(1, dc->s.pen->log.lopnWidth.x);
        // Wide pens stay inside the box so the shape keeps its bounds.
        int in = w / 2;
        // drawRect centres the pen on its path. For a box of columns 0 to 19 and a pen of 3, in is
        // 1 and the path runs from 1 to 18, so the strokes cover 0 to 2 and 17 to 19.
        p->drawRect(box.adjusted(in, in, -1 - (w - 1 - in), -1 - (w - 1 - in)));
    }
    return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int w, int h)
{
    QPainter* p = IsLiveDC(dc) ? ShapePainter(dc) : nullptr;
    if (!p)
        return FALSE;
    QRect box = Box(left, top, right, bottom).adjusted(0, 0, -1, -1);
    // w and h are the full width and height of the corner ellipse; Qt wants radii, hence the
    // halves.
    p->drawRoundedRect(box, w / 2.0, h / 2.0);
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    QPainter* p = IsLiveDC(dc) ? ShapePainter(dc) : nullptr;
    if (!p)
        return FALSE;
    p->drawEllipse(Box(left, top, right, bottom).adjusted(0, 0, -1, -1));
    return TRUE;
}

// Draws counterclockwise from the ray through the first point to the ray through the second; the
// points need not lie on the ellipse.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2)
{
    QPainter* p = IsLiveDC(dc) ? ShapePainter(dc) : nullptr;
    if (!p)
        return FALSE;
    QRectF box = Box(left, top, right, bottom).adjusted(0, 0, -1, -1);
    QPointF c = box.center();
    // y is negated because screen y grows downwards while Qt's angles grow counterclockwise.
    // Around centre (50, 50), point (100, 50) gives 0 degrees and (50, 0) gives 90.
    double a1 = std::atan2(-(y1 - c.y()), x1 - c.x()) * 180 / M_PI;
    double a2 = std::atan2(-(y2 - c.y()), x2 - c.x()) * 180 / M_PI;
    double span = a2 - a1;
    // Keeps the sweep positive; identical directions give 360, a full ellipse. Qt counts in
    // sixteenths of a degree, so 90 becomes 1440.
    if (span <= 0)
        span += 360;
    p->setBrush(Qt::NoBrush);
    p->drawArc(box, int(a1 * 16), int(span * 16));
    return TRUE;
}

// Fills with the given brush, which need not be selected, and ignores the ROP2 mode. An empty box
// counts as success.
int FillRect(HDC dc, const RECT* r, HBRUSH brush)
{
    if (!IsLiveDC(dc) || !r || !IsLiveObject(brush) || KindOf(brush) != GdiKind::Brush)
        return 0;
    QPainter* p = PainterFor(dc);
    if (!p)
        return 0;
    QRect box = Box(r->left, r->top, r->right, r->bottom);
    if (box.isEmpty())
        return 1;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPoint org = LogicalToDevice(dc, 0, 0);
    p->setBrushOrigin(QPoint(dc->s.brushOrg.x, dc->s.brushOrg.y) - org);
    p->fillRect(box, BrushOf(dc, static_cast<GdiBrush*>(brush)));
    return 1;
}

int FrameRect(HDC dc, const RECT* r, HBRUSH brush)
{
    if (!r)
        return 0;
    // Four strips one pixel thick, all inside the rectangle because right and bottom are
    // exclusive.
    RECT e[4] = {{r->left, r->top, r->right, r->top + 1},
                 {r->left, r->bottom - 1, r->right, r->bottom},
                 {r->left, r->top, r->left + 1, r->bottom},
                 {r->right - 1, r->top, r->right, r->bottom}};
    if (r->right <= r->left || r->bottom <= r->top)
        return 1;
    int ok = 1;
    for (auto& x : e)
        ok &= FillRect(dc, &x, brush);
    return ok;
}

BOOL InvertRect(HDC dc, const RECT* r)
{
    if (!r)
        return FALSE;
    return PatBlt(dc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

// Inverts every other pixel of the frame; drawn twice it disappears.
BOOL DrawFocusRect(HDC dc, const RECT* r)
{
    if (!IsLiveDC(dc) || !r)
        return FALSE;
    QImage* img = PixelsFor(dc);
    if (!img)
        return FALSE; // a printer has no focus to show
    QRegion clip;
    EffectiveClip(dc, clip);
    // Both corners of this box are inclusive, hence the one pixel taken off. The clip lies within
    // the surface, so testing it in flip also keeps the pixel access in range.
    QRect box = QRect(LogicalToDevice(dc, r->left, r->top), LogicalToDevice(dc, r->right, r->bottom) - QPoint(1, 1));
    if (box.width() < 1 || box.height() < 1)
        return TRUE;
    auto flip = [&](int x, int y) {
        // The dot pattern follows surface coordinates and not the rectangle, so the same frame
        // hits the same pixels again. The XOR mask leaves the top byte alone.
        if (((x + y) & 1) || !clip.contains(QPoint(x, y)))
            return;
        auto* line = reinterpret_cast<QRgb*>(img->scanLine(y));
        line[x] ^= 0x00FFFFFF;
    };
    for (int x = box.left(); x <= box.right(); ++x) {
        flip(x, box.top());
        // For a frame one row high, a second flip would undo the first. The side loop below leaves
        // out the top and bottom rows for the same reason.
        if (box.bottom() != box.top())
            flip(x, box.bottom());
    }
    for (int y = box.top() + 1; y < box.bottom(); ++y) {
        flip(box.left(), y);
        if (box.right() != box.left())
            flip(box.right(), y);
    }
    return TRUE;
}

static GdiRegion* RegionOf(HRGN h)
{
    return IsLiveObject(h) && KindOf(h) == GdiKind::Region ? static_cast<GdiRegion*>(h) : nullptr;
}

// The region is read in logical coordinates here, since FillRect draws through the origins; as a
// clip the same region would be in device pixels.
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush)
{
    GdiRegion* r = RegionOf(rgn);
    if (!r)
        return FALSE;
    for (const QRect& q : r->region) {
        RECT rc{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
        if (!FillRect(dc, &rc, brush))
            return FALSE;
    }
    return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int w, int h)
{
    GdiRegion* r = RegionOf(rgn);
    if (!r)
        return FALSE;
    // A point is inside when its neighbours w to each side and h above and below all lie in the
    // region. For columns 0 to 9 and w = 1 the shifted copies share 1 to 8, which leaves columns 0
    // and 9 as the frame.
    QRegion inner = r->region.translated(w, 0) & r->region.translated(-w, 0) & r->region.translated(0, h) &
                    r->region.translated(0, -h);
    QRegion frame = r->region - inner;
    for (const QRect& q : frame) {
        RECT rc{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
        FillRect(dc, &rc, brush);
    }
    return TRUE;
}

BOOL InvertRgn(HDC dc, HRGN rgn)
{
    GdiRegion* r = RegionOf(rgn);
    if (!r)
        return FALSE;
    // The rectangles of a QRegion do not overlap, so no pixel is inverted twice.
    for (const QRect& q : r->region)
        PatBlt(dc, q.left(), q.top(), q.width(), q.height(), DSTINVERT);
    return TRUE;
}

BOOL PaintRgn(HDC dc, HRGN rgn)
{
    return IsLiveDC(dc) && FillRgn(dc, rgn, dc->s.brush);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    if (!SetPixelV(dc, x, y, color))
        return CLR_INVALID;
    // The requested colour without its top byte, not a value read back from the surface.
    return color & 0xFFFFFF;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color)
{
    if (!IsLiveDC(dc))
        return FALSE;
    QImage* img = PixelsFor(dc);
    QPoint d = LogicalToDevice(dc, x, y);
    QRegion clip;
    EffectiveClip(dc, clip);
    // The clip includes the surface bounds, so this test also guards the direct write below.
    if (!clip.contains(d))
        return FALSE;
    if (!img) {
        QPainter* p = PainterFor(dc);
        if (!p)
            return FALSE;
        // A context without an image is drawn through its painter, which applies the origins
        // itself; x and y therefore stay logical here.
        p->fillRect(QRect(QPoint(x, y), QSize(1, 1)), ToQColor(color));
        return TRUE;
    }
    reinterpret_cast<QRgb*>(img->scanLine(d.y()))[d.x()] = ToQColor(color).rgb();
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    if (!IsLiveDC(dc))
        return CLR_INVALID;
    QImage* img = PixelsFor(dc);
    QPoint d = LogicalToDevice(dc, x, y);
    // Reading ignores the clip; the point just has to lie on the image.
    if (!img || !img->rect().contains(d))
        return CLR_INVALID;
    return FromQRgb(reinterpret_cast<const QRgb*>(img->constScanLine(d.y()))[d.x()]);
}

BOOL DrawEdge(HDC dc, RECT* r, UINT edge, UINT flags)
{
    if (!IsLiveDC(dc) || !r)
        return FALSE;
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), hilight = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), light = GetSysColor(COLOR_3DLIGHT);
    // Draws one line on each requested side and then shrinks the rectangle by those sides, so a
    // second band falls inside the first. Bottom and right come last and win the corners they
    // share with left and top.
    auto band = [&](RECT& rc, COLORREF topLeft, COLORREF bottomRight) {
        HBRUSH tl = CreateSolidBrush(topLeft), br = CreateSolidBrush(bottomRight);
        RECT e;
        if (flags & BF_TOP) {
            e = {rc.left, rc.top, rc.right, rc.top + 1};
            FillRect(dc, &e, tl);
        }
        if (flags & BF_LEFT) {
            e = {rc.left, rc.top, rc.left + 1, rc.bottom};
            FillRect(dc, &e, tl);
        }
        if (flags & BF_BOTTOM) {
            e = {rc.left, rc.bottom - 1, rc.right, rc.bottom};
            FillRect(dc, &e, br);
        }
        if (flags & BF_RIGHT) {
            e = {rc.right - 1, rc.top, rc.right, rc.bottom};
            FillRect(dc, &e, br);
        }
        // The brushes were never selected into a context, so both can be deleted right away.
        DeleteObject(tl);
        DeleteObject(br);
        if (flags & BF_LEFT)
            rc.left++;
        if (flags & BF_TOP)
            rc.top++;
        if (flags & BF_RIGHT)
            rc.right--;
        if (flags & BF_BOTTOM)
            rc.bottom--;
    };
    RECT rc = *r;
    // The raised flag wins when raised and sunken are both given. With both raised bands on all
    // four sides, {0, 0, 20, 20} shrinks to {2, 2, 18, 18}, which the caller receives if BF_ADJUST
    // is set.
    if (edge & BDR_RAISEDOUTER)
        band(rc, light, dark);
    else if (edge & BDR_SUNKENOUTER)
        band(rc, shadow, hilight);
    if (edge & BDR_RAISEDINNER)
        band(rc, hilight, shadow);
    else if (edge & BDR_SUNKENINNER)
        band(rc, dark, light);
    if (flags & BF_ADJUST)
        *r = rc;
    return TRUE;
}

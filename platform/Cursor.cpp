/*
 * Keeps one current pointer shape and one show count for the program and puts them on Qt widgets.
 * Standard shapes are made once and owned here, while cursors built from a bitmap or an SVG belong
 * to the caller until destroyed. Setting the shape or changing the count updates the shared record
 * first, then applies it to a single widget: the one holding the capture, or else the one under
 * the mouse.
 */
#include "platform/Cursor.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QSvgRenderer>
#include <QPixmap>

#include <map>
#include <memory>

#include "platform/GdiInternal.h"
#include "platform/GuiInternal.h"
#include "platform/Input.h"
#include "platform/Window.h"

struct HCURSOR__ {
    QCursor cursor;
    // Set for the standard cursors, which the map in LoadCursorW owns; DestroyCursor refuses them,
    // so their handles stay valid.
    bool shared = false;
};

namespace {
// What the pointer shows: the shape set last and the show count.
struct TPointerShape {
    HCURSOR Current = nullptr;
    int ShowCount = 0;
};

TPointerShape pointer;

// A null shape or a negative count both give a blank cursor. Without a widget at the target the
// record is kept and nothing is applied.
void Apply()
{
    HWND target = GetCapture();
    if (!target) {
        POINT p;
        GetCursorPos(&p);
        target = WindowFromPoint(p);
    }
    QWidget* w = zrv::platform::WidgetOf(target);
    if (!w)
        return;
    if (!pointer.Current || pointer.ShowCount < 0)
        w->setCursor(Qt::BlankCursor);
    else
        w->setCursor(pointer.Current->cursor);
}
}

HCURSOR LoadCursorW(LPCWSTR_ID id)
{
    // The standard shapes, made at first use and shared.
    static std::map<LPCWSTR_ID, std::unique_ptr<HCURSOR__>> standard;
    auto it = standard.find(id);
    if (it != standard.end())
        return it->second.get();
    Qt::CursorShape shape;
    switch (id) {
    case IDC_ARROW: shape = Qt::ArrowCursor; break;
    case IDC_IBEAM: shape = Qt::IBeamCursor; break;
    case IDC_WAIT: shape = Qt::WaitCursor; break;
    case IDC_CROSS: shape = Qt::CrossCursor; break;
    case IDC_UPARROW: shape = Qt::UpArrowCursor; break;
    case IDC_SIZENWSE: shape = Qt::SizeFDiagCursor; break;
    case IDC_SIZENESW: shape = Qt::SizeBDiagCursor; break;
    case IDC_SIZEWE: shape = Qt::SizeHorCursor; break;
    case IDC_SIZENS: shape = Qt::SizeVerCursor; break;
    case IDC_SIZEALL: shape = Qt::SizeAllCursor; break;
    case IDC_NO: shape = Qt::ForbiddenCursor; break;
    case IDC_HAND: shape = Qt::PointingHandCursor; break;
    case IDC_APPSTARTING: shape = Qt::BusyCursor; break;
    case IDC_HELP: shape = Qt::WhatsThisCursor; break;
    default: return nullptr;
    }
    auto c = std::make_unique<HCURSOR__>();
    c->cursor = QCursor(shape);
    c->shared = true;
    // The raw handle is taken before the move, which leaves c empty.
    HCURSOR h = c.get();
    standard[id] = std::move(c);
    return h;
}

HCURSOR CreateCursorFromBitmap(HBITMAP color, int hotX, int hotY)
{
    const QImage* img = zrv::platform::BitmapImage(color);
    if (!img || img->isNull())
        return nullptr;
    auto* c = new HCURSOR__;
    c->cursor = QCursor(QPixmap::fromImage(*img), hotX, hotY);
    return c;
}

HCURSOR CreateCursorFromSvg(const uint8_t* data, size_t count, int size, int hotX, int hotY)
{
    if (!data || count == 0 || size <= 0)
        return nullptr;
    QSvgRenderer renderer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(count)));
    if (!renderer.isValid())
        return nullptr;
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The block ends the painter before the image is turned into a pixmap.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, size, size));
    }
    auto* c = new HCURSOR__;
    c->cursor = QCursor(QPixmap::fromImage(img), hotX, hotY);
    return c;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    if (!cursor || cursor->shared)
        return FALSE;
    // Forgotten before the delete, so a later Apply cannot follow a freed handle.
    if (pointer.Current == cursor)
        pointer.Current = nullptr;
    delete cursor;
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = pointer.Current;
    pointer.Current = cursor;
    Apply();
    return old;
}

HCURSOR GetCursor() { return pointer.Current; }

int ShowCursor(BOOL show)
{
    // From 0, one hide gives -1 and blanks the pointer; the next show returns to 0.
    pointer.ShowCount += show ? 1 : -1;
    Apply();
    return pointer.ShowCount;
}

/*
 * Drives windows with synthetic input and reads back what they show. The mouse, wheel, key,
 * activation and close helpers build a Qt event and post it to a widget, so it takes effect only
 * once the event loop runs, which is what Pump is for. Positions given in client coordinates are
 * moved down by ClientTop, since a menu bar shares the widget with the client area. One
 * process-wide driver record remembers held mouse buttons between calls, as well as the palette to
 * go back to. The grabbing and style helpers render into images and compare pixels.
 */
#include "platform/GuiTesting.h"

#include <QApplication>
#include <cstdlib>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTreeView>
#include <QWheelEvent>
#include <QWindow>

#include <optional>

#include "platform/App.h"
#include "platform/GuiInternal.h"
#include "platform/Input.h"
#include "platform/Messages.h"

namespace zrv::platform::testing {

namespace {

// An unknown code gives NoButton, whose value is zero, so pressing or releasing it leaves the held
// set unchanged.
Qt::MouseButton ButtonOf(int vk)
{
    switch (vk) {
    case VK_LBUTTON: return Qt::LeftButton;
    case VK_RBUTTON: return Qt::RightButton;
    case VK_MBUTTON: return Qt::MiddleButton;
    default: return Qt::NoButton;
    }
}

// What the test driver holds: the mouse buttons pressed and not released,
// and the desktop's palette from before a test switched it.
struct TTestDriver {
    // Changed only by SendMouse; moves and wheel events merely report it. It isn't kept per
    // window, so a press without its release shows up in later events sent to other windows too.
    Qt::MouseButtons Held;
    // Empty until the first switch, and emptied again by RestoreDesktopPalette.
    std::optional<QPalette> DesktopPalette;
};
TTestDriver driver;

// Takes only the shift and control bits. Button bits in keys have no effect, because the reported
// buttons come from driver.Held.
Qt::KeyboardModifiers ModsOf(WPARAM keys)
{
    Qt::KeyboardModifiers m;
    if (keys & MK_SHIFT)
        m |= Qt::ShiftModifier;
    if (keys & MK_CONTROL)
        m |= Qt::ControlModifier;
    return m;
}

}

// The held set is updated before the event is built. A press therefore lists its own button among
// those down and a release no longer does, as Qt does for real input.
void SendMouse(HWND hwnd, MouseAction action, int x, int y, int button, WPARAM keys)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    Qt::MouseButton b = ButtonOf(button);
    QEvent::Type type = QEvent::MouseMove;
    switch (action) {
    case MouseAction::Press:
        type = QEvent::MouseButtonPress;
        driver.Held |= b;
        break;
    case MouseAction::DoubleClick:
        type = QEvent::MouseButtonDblClick;
        driver.Held |= b;
        break;
    case MouseAction::Release:
        type = QEvent::MouseButtonRelease;
        // With left (1) and right (2) held, the set is 3; releasing left keeps 2.
        driver.Held &= ~b;
        break;
    case MouseAction::Move:
    // Qt expects a move to name no button as its cause; the buttons held go in a separate
    // argument.
    case MouseAction::MoveReportingNoButton: b = Qt::NoButton; break;
    }
    // With a menu inset of 20, client y 5 becomes widget y 25.
    QPointF local(x, y + ClientTop(hwnd));
    QPointF global = w->mapToGlobal(local.toPoint());
    // Only this event claims that nothing is pressed. The held set stays as it was, so the next
    // plain Move reports it again.
    const Qt::MouseButtons buttons = action == MouseAction::MoveReportingNoButton ? Qt::NoButton : driver.Held;
    // The event queue takes ownership of a posted event, so it must come from new and must not be
    // deleted here.
    QCoreApplication::postEvent(w, new QMouseEvent(type, local, global, b, buttons, ModsOf(keys)));
}

// Takes screen coordinates and uses hwnd only to find the top-level window. The event goes to the
// innermost child at that point, as with a real pointer, which may belong to another window than
// hwnd.
void MovePointerAsUser(HWND hwnd, int screenX, int screenY)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QWidget* top = w->window();
    const QPoint global(screenX, screenY);
    QWidget* under = top->childAt(top->mapFromGlobal(global));
    if (!under)
        under = top;
    QCoreApplication::postEvent(under, new QMouseEvent(QEvent::MouseMove, QPointF(under->mapFromGlobal(global)),
                                                       QPointF(global), Qt::NoButton, driver.Held, Qt::NoModifier));
}

// The deltas are passed as Qt's angle delta, where 120 is one notch of a common wheel; the pixel
// delta stays empty.
void SendWheel(HWND hwnd, int x, int y, int deltaY, int deltaX)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QPointF local(x, y + ClientTop(hwnd));
    QPointF global = w->mapToGlobal(local.toPoint());
    QCoreApplication::postEvent(w, new QWheelEvent(local, global, QPoint(), QPoint(deltaX, deltaY), driver.Held,
                                                   Qt::NoModifier, Qt::NoScrollPhase, false));
}

namespace {
// The text isn't derived from vk or mods: the caller must pass the character that a press should
// type.
void PostKey(QWidget* w, int vk, bool down, const std::u16string& text, unsigned mods)
{
    Qt::KeyboardModifiers m;
    if (mods & ModShift)
        m |= Qt::ShiftModifier;
    if (mods & ModCtrl)
        m |= Qt::ControlModifier;
    if (mods & ModAlt)
        m |= Qt::AltModifier;
    // Qt gives keypad digits the same key codes as the main row, so this modifier is what tells
    // them apart.
    if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)
        m |= Qt::KeypadModifier;
    int key = QtKeyFromVirtualKey(vk);
    QCoreApplication::postEvent(w, new QKeyEvent(down ? QEvent::KeyPress : QEvent::KeyRelease, key, m,
                                                 QString::fromStdU16String(text)));
}
}

void SendKey(HWND hwnd, int vk, bool down, const std::u16string& text, unsigned mods)
{
    if (QWidget* w = WidgetOf(hwnd))
        PostKey(w, vk, down, text, mods);
}

// Aims at the first direct child widget that isn't a window of its own, which is a toolkit control
// inside the window. Without such a child the window's own widget gets the key.
void SendKeyToControl(HWND hwnd, int vk, bool down, const std::u16string& text, unsigned mods)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!WindowOf(c)) {
            PostKey(c, vk, down, text, mods);
            return;
        }
    PostKey(w, vk, down, text, mods);
}

// The key is dropped when neither the application nor an active modal window has a focus widget.
void SendKeyToFocus(int vk, bool down, const std::u16string& text, unsigned mods)
{
    QWidget* w = QApplication::focusWidget();
    // Without a window system that activates windows, the focus the modal
    // window would give.
    if (QWidget* modal = QApplication::activeModalWidget(); !w && modal)
        w = modal->focusWidget();
    if (w)
        PostKey(w, vk, down, text, mods);
}

// Finds the list by its object name in the active modal widget, and returns nothing when the
// widget, the list or its model is absent. Hidden columns are left out, so a position in the
// result needn't equal the section index.
std::vector<TFileListColumn> ModalFileListColumns()
{
    std::vector<TFileListColumn> out;
    QWidget* modal = QApplication::activeModalWidget();
    auto* list = modal ? modal->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
    if (!list || !list->model())
        return out;
    const QHeaderView* header = list->header();
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        TFileListColumn c;
        c.Caption = list->model()->headerData(i, Qt::Horizontal).toString().toStdU16String();
        c.Width = header->sectionSize(i);
        c.CaptionNeeds = header->sectionSizeHint(i);
        // The cast is needed because QTreeView makes this method protected; the call is virtual,
        // so the tree view's own version still runs.
        c.RowsNeed = static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(i);
        out.push_back(c);
    }
    return out;
}

// Returns at once. A timer looks every 10 ms for a visible popup and then types into it, which
// also works when the caller goes on to open a popup that runs its own loop. The keys are captured
// by copy because they outlive this call.
void TypeIntoNextPopup(const std::vector<int>& keys)
{
    EnsureApplication();
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, keys] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !popup->isVisible())
            return;
        // Stopped before typing, since a key may start a nested event loop in which another tick
        // would type everything again. Deletion is deferred because this lambda belongs to the
        // timer's connection.
        poll->stop();
        poll->deleteLater();
        for (int vk : keys) {
            // Looked up for each key, as the previous one may have moved the focus.
            QWidget* to = popup->focusWidget() ? popup->focusWidget() : popup;
            // Letter key codes equal the ASCII capitals, so adding 32 gives the small letter: 'F'
            // is 70 and 'f' is 102. Other keys carry no text.
            QKeyEvent press(QEvent::KeyPress, QtKeyFromVirtualKey(vk), Qt::NoModifier,
                            vk >= 'A' && vk <= 'Z' ? QString(QChar(vk + 32)) : QString());
            QApplication::sendEvent(to, &press);
            // A key may close the popup; the remaining keys are then dropped.
            if (!QApplication::activePopupWidget())
                break;
        }
    });
    poll->start(10);
}

void SendActivate(HWND hwnd, bool active)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QCoreApplication::postEvent(w, new QEvent(active ? QEvent::WindowActivate : QEvent::WindowDeactivate));
}

void SendClose(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    if (w)
        QCoreApplication::postEvent(w, new QCloseEvent);
}

// Width and height are those of the client area. The flag covers only what happens before resize()
// returns, so a resize event handled later finds it off.
void ResizeAsUser(HWND hwnd, int width, int height)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    SetResizeAsUser(true);
    w->resize(width, height + ClientTop(hwnd));
    SetResizeAsUser(false);
}

// Resizes the native window instead of the widget, so the widget learns its size from the window
// side. Does nothing while the widget has no native window, as for an ordinary child.
void ResizeByWindowSystem(HWND hwnd, int width, int height)
{
    QWidget* w = WidgetOf(hwnd);
    if (w && w->windowHandle())
        w->windowHandle()->resize(width, height + ClientTop(hwnd));
}

SIZE MinimumClientSizeHint(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return SIZE{0, 0};
    const QSize m = w->minimumSize();
    // A widget without a minimum reports 0; with an inset of 20 the clamp keeps that at 0 instead
    // of -20.
    return SIZE{m.width(), std::max(0, m.height() - ClientTop(hwnd))};
}

void SendApplicationActive(bool active)
{
    EnsureApplication();
    // Only emits the signal. The state Qt itself reports for the application doesn't change.
    Q_EMIT qApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
}

void SwitchDesktopPalette(bool dark)
{
    EnsureApplication();
    // Saved once, so that switching from dark to light starts from the desktop's palette and not
    // from the previous switch.
    if (!driver.DesktopPalette)
        driver.DesktopPalette = QApplication::palette();
    QPalette p = *driver.DesktopPalette;
    p.setColor(QPalette::Window, dark ? QColor(32, 32, 32) : QColor(240, 240, 240));
    p.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(0, 0, 0));
    QApplication::setPalette(p);
    // The toolkit then tells every top-level window.
    QEvent themeChange(QEvent::ThemeChange);
    for (QWindow* w : QGuiApplication::topLevelWindows())
        QCoreApplication::sendEvent(w, &themeChange);
}

void RestoreDesktopPalette()
{
    if (driver.DesktopPalette)
        QApplication::setPalette(*driver.DesktopPalette);
    // Lets the next switch save whatever palette is current by then.
    driver.DesktopPalette.reset();
}

// Runs at least one round, even for 0 ms, and keeps going until the time is up although nothing
// may be pending.
void Pump(int ms)
{
    EnsureApplication();
    QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(1, int(deadline.remainingTime())));
    } while (!deadline.hasExpired());
    // One more round for events that were posted while the last one ran.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool GrabWindowPng(HWND hwnd, const std::string& path)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return false;
    return w->grab().toImage().save(QString::fromStdString(path), "PNG");
}

// Tells whether a message box gets its picture onto the screen while the application's modal loop
// runs, by comparing the window image with a fresh rendering until they match or ms have passed.
bool ToolkitBoxPaintsInModalLoop(const std::u16string& text, int ms)
{
    EnsureApplication();
    // The box deletes itself on closing, so the guarded pointer turns null then and is tested
    // before use.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Warning, QString(), QString::fromStdU16String(text), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    // What the screen gets is the window image; a fresh rendering is what it should hold.
    auto shown = [&box] {
        if (!box || !box->isVisible() || !box->backingStore())
            return false;
        QPaintDevice* device = box->backingStore()->paintDevice();
        // Only an image can be compared; with another kind of backing store the result is false.
        if (!device || device->devType() != QInternal::Image)
            return false;
        const QImage& image = *static_cast<QImage*>(device);
        if (image.width() < box->width() || image.height() < box->height())
            return false;
        // Both sides are brought to one format without alpha, so that only visible colours count.
        const QImage wanted = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return image.copy(0, 0, box->width(), box->height()).convertToFormat(QImage::Format_RGB32) == wanted;
    };
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // the loop sleeps until something arrives
    wake.start(10);
    Application->ModalLoop([&] { return shown() || clock.elapsed() > ms; });
    // Checked again because the loop may have ended by timeout.
    const bool painted = shown();
    if (box)
        box->close();
    Pump();
    return painted;
}

// Gives 0xRRGGBB, so pure red is 0xFF0000, the reverse byte order of a COLORREF. The failure value
// 0xFFFFFFFF can't be mistaken for a pixel, as the top byte of a real one is masked off.
uint32_t GrabPixel(HWND hwnd, int x, int y)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return 0xFFFFFFFF;
    QImage img = w->grab(QRect(x, y + ClientTop(hwnd), 1, 1)).toImage();
    return img.isNull() ? 0xFFFFFFFF : (img.pixel(0, 0) & 0xFFFFFF);
}

bool StyleUnderlinesAccessKeys(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    return w && QApplication::style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, w) != 0;
}

// Has the style draw its focus frame on a white image; one pixel that isn't white means it draws
// one.
bool StyleDrawsFocusRect(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return false;
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QStyleOptionFocusRect opt;
    // Must come before the settings below, since it overwrites the rectangle, state and palette.
    opt.initFrom(w);
    opt.rect = QRect(4, 4, 24, 24);
    // Some styles draw the frame only once focus has moved by keyboard.
    opt.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    // Black on white, so that a frame drawn in a light text colour of the theme isn't missed.
    opt.palette.setColor(QPalette::WindowText, Qt::black);
    opt.backgroundColor = Qt::white;
    {
        // The block ends the painter before the pixels are read.
        QPainter p(&img);
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, w);
    }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

// Needs a proxy style as the application style; with another kind there is no base to compare with
// and the answer is false.
bool StyleIconsMatchBaseStyle()
{
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    if (!style || !style->baseStyle())
        return false;
    const QStyle::StandardPixmap kinds[] = {
        QStyle::SP_TitleBarMenuButton,  QStyle::SP_TitleBarMinButton,   QStyle::SP_TitleBarMaxButton,
        QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarNormalButton, QStyle::SP_TitleBarShadeButton,
        QStyle::SP_TitleBarUnshadeButton, QStyle::SP_TitleBarContextHelpButton,
        QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton};
    for (QStyle::StandardPixmap kind : kinds) {
        const QIcon ours = style->standardIcon(kind);
        const QIcon base = style->baseStyle()->standardIcon(kind);
        // Two missing icons would both draw nothing and pass as equal, so a null icon counts as a
        // failure.
        if (ours.isNull() || base.isNull())
            return false;
        // Drawn through paint() as widgets do, and taken as a pixmap as menus do.
        QImage drawn(16, 16, QImage::Format_ARGB32_Premultiplied);
        QImage expected(16, 16, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        expected.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            ours.paint(&p, drawn.rect());
        }
        {
            QPainter p(&expected);
            base.paint(&p, expected.rect());
        }
        if (drawn != expected || ours.pixmap(16).toImage() != base.pixmap(16).toImage())
            return false;
    }
    return true;
}

}

namespace zrv::platform::testing {

bool HasTitleFrame(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowFlags f = w->windowFlags();
    // Window types are values that share bits, so the type is masked out and compared whole. This
    // reads the flags asked for, not what a window manager really drew.
    return (f & Qt::WindowType_Mask) != Qt::ToolTip && (f & Qt::WindowTitleHint) && !(f & Qt::FramelessWindowHint);
}

// Needs both halves: the window is shown without activation, and it refuses focus by flag or by
// being a tooltip.
bool TakesNoFocus(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    return w && w->testAttribute(Qt::WA_ShowWithoutActivating) &&
           ((w->windowFlags() & Qt::WindowDoesNotAcceptFocus) || (w->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip);
}

bool BlockedByModal(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    QWindow* modal = QGuiApplication::modalWindow();
    if (!w || !modal)
        return false;
    // The toolkit lets the modal window and the windows it owns take input.
    for (QWindow* q = w->window()->windowHandle(); q; q = q->transientParent() ? q->transientParent() : q->parent())
        if (q == modal)
            return false;
    return true;
}

}

namespace zrv::platform::testing {

// The rectangle is in client coordinates with right and bottom excluded, and rgb is 0xRRGGBB. The
// loops follow the size of the grabbed image, which on a scaled display has more pixels than the
// rectangle.
int CountPixelsNear(HWND hwnd, RECT r, uint32_t rgb, int tolerance)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return 0;
    const QImage img = w->grab(QRect(r.left, r.top + ClientTop(hwnd), r.right - r.left, r.bottom - r.top)).toImage();
    const int red = int(rgb >> 16) & 0xFF, green = int(rgb >> 8) & 0xFF, blue = int(rgb) & 0xFF;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // The tolerance applies to each channel and includes its limit: for a red of 16 and a
            // tolerance of 2, values 14 to 18 match.
            if (std::abs(qRed(p) - red) <= tolerance && std::abs(qGreen(p) - green) <= tolerance &&
                std::abs(qBlue(p) - blue) <= tolerance)
                ++n;
        }
    return n;
}

}

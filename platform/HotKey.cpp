#include "platform/HotKey.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

#include "platform/GuiInternal.h"

namespace zrv::platform {

namespace {

struct RegisteredHotKey {
    HWND hwnd;
    int id;
    UINT modifiers;
    UINT vk;
};

// Sees every key press before the window or menu it goes to.
class HotKeyFilter : public QObject {
public:
    HotKeyFilter() : QObject(qApp) { qApp->installEventFilter(this); }

    std::vector<RegisteredHotKey> keys;

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || keys.empty())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        int vk = VirtualKeyFromQt(k->key(), k->modifiers() & Qt::KeypadModifier);
        if (!vk && k->key() > 0 && k->key() < 0x01000000)
            vk = VirtualKeyFromScanCode(k->nativeScanCode());
        UINT mods = 0;
        if (k->modifiers() & Qt::AltModifier)
            mods |= MOD_ALT;
        if (k->modifiers() & Qt::ControlModifier)
            mods |= MOD_CONTROL;
        if (k->modifiers() & Qt::ShiftModifier)
            mods |= MOD_SHIFT;
        for (const RegisteredHotKey& h : keys)
            if (h.vk == UINT(vk) && h.modifiers == mods && IsLive(h.hwnd)) {
                PostMessageW(h.hwnd, WM_HOTKEY, WPARAM(h.id), MAKELPARAM(int(mods), vk));
                return true;
            }
        return false;
    }
};

HotKeyFilter* TheHotKeyFilter()
{
    static HotKeyFilter* filter = qApp ? new HotKeyFilter : nullptr;
    return filter;
}

}

}

using zrv::platform::TheHotKeyFilter;
using zrv::platform::RegisteredHotKey;

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk)
{
    auto* f = TheHotKeyFilter();
    if (!f || !zrv::platform::IsLive(hwnd) || !vk)
        return FALSE;
    modifiers &= MOD_ALT | MOD_CONTROL | MOD_SHIFT;
    // Keys of windows that are gone are free again.
    std::erase_if(f->keys, [](const RegisteredHotKey& h) { return !zrv::platform::IsLive(h.hwnd); });
    for (const RegisteredHotKey& h : f->keys)
        if ((h.vk == vk && h.modifiers == modifiers) || (h.hwnd == hwnd && h.id == id))
            return FALSE;
    f->keys.push_back(RegisteredHotKey{hwnd, id, modifiers, vk});
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id)
{
    auto* f = TheHotKeyFilter();
    if (!f)
        return FALSE;
    const auto gone = std::erase_if(f->keys, [&](const RegisteredHotKey& h) { return h.hwnd == hwnd && h.id == id; });
    return gone ? TRUE : FALSE;
}

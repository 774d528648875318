/*
 * Clears Caps Lock in the X server when the application runs on X11, and then in the program's own
 * key state, which happens on every display system.
 */
#include "platform/KeyboardLocks.h"

#include <dlfcn.h>

#include <QGuiApplication>

#include "platform/Input.h"

namespace zrv::platform {

namespace {

constexpr unsigned XkbUseCoreKbd = 0x0100;
constexpr unsigned LockMask = 1u << 1;

using LockModifiersFn = int (*)(void*, unsigned, unsigned, unsigned);
using FlushFn = int (*)(void*);

}

void SwitchCapsLockOff()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display()) {
        // libX11 is already loaded by the xcb platform; only its symbols are looked up.
        if (void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
            auto lock = reinterpret_cast<LockModifiersFn>(dlsym(lib, "XkbLockModifiers"));
            auto flush = reinterpret_cast<FlushFn>(dlsym(lib, "XFlush"));
            // The mask names only the Lock bit and its value is 0, so Num Lock stays as it is.
            if (lock)
                lock(x11->display(), XkbUseCoreKbd, LockMask, 0);
            // Xlib buffers requests; the flush sends this one now.
            if (flush)
                flush(x11->display());
            dlclose(lib);
        }
    }
    SetKeyToggled(VK_CAPITAL, false);
}

}

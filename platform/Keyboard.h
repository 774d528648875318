#pragma once
// The keyboard layout that typing goes through now. A layout handle keeps
// the language of the layout in its low word and the layout itself in its
// high word; the desktop names a layout by its language only, so both
// words hold the language id.
#include <cstdint>

#include "platform/WinBase.h"

using HKL = uint32_t;

constexpr HKL MakeLayoutHandle(WORD langId) { return HKL(langId) | (HKL(langId) << 16); }

// The current layout of the input method (thread id ignored: one UI
// thread); before start-up or without a toolkit, the user locale's.
HKL GetKeyboardLayout(DWORD idThread);

namespace zrv::platform {
// From start-up on, follows the layout the input method reports.
void StartKeyboardLayout();
void StopKeyboardLayout();
// The layout of a locale name ("de_DE", "de-DE", "C"); "C" and names
// without a Windows language give 1033.
HKL LayoutOfLocale(const char* locale);
}

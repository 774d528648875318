#pragma once
// The keyboard layout that typing goes through now. A layout handle keeps
// the language of the layout in its low word and the layout itself in its
// high word; the desktop names a layout by its language only, so both
// words hold the language id.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinBase.h"

using HKL = uint32_t;

constexpr HKL MakeLayoutHandle(WORD langId) { return HKL(langId) | (HKL(langId) << 16); }

// The current layout of the input method (thread id ignored: one UI
// thread); before start-up or without a toolkit, the user locale's.
HKL GetKeyboardLayout(DWORD idThread);
// Makes the layout the one typing goes through for the program, until the
// input method reports another; the layout before. The desktop's own
// switch is not reached from here: an unlisted layout changes nothing (0).
HKL ActivateKeyboardLayout(HKL layout, UINT flags);
// The session's layouts in the order the desktop lists them; with count 0
// the number of layouts.
int GetKeyboardLayoutList(int count, HKL* list);
// The key (low byte, US key codes) and shift state (high byte, 1 Shift)
// that type the character in the layout; -1 when no key does, also for a
// layout whose key map the program does not know.
int16_t VkKeyScanExW(char16_t c, HKL layout);
// The character a key types in the layout under the key state (Shift down
// when keyState[VK_SHIFT] has bit 7); 0 when it types none.
char16_t KeyCharInLayout(UINT vk, const BYTE* keyState, HKL layout);

namespace zrv::platform {
// From start-up on, follows the layout the input method reports.
void StartKeyboardLayout();
void StopKeyboardLayout();
// The layout of a locale name ("de_DE", "de-DE", "C"); "C" and names
// without a Windows language give 1033.
HKL LayoutOfLocale(const char* locale);
// The language of an XKB layout name ("us", "de", "ru"); 0 for one the
// program does not know.
WORD LanguageOfXkbLayout(const std::string& name);
// The XKB layout names the session uses: XKB_DEFAULT_LAYOUT, else the
// system keyboard configuration, else the input method's locale. Tests put
// their own list; an empty list gives the session's back.
std::vector<std::string> SessionXkbLayouts();
void SetSessionXkbLayouts(const std::vector<std::string>& names);
}

/*
 * Keeps a snapshot of the keyboard layouts, which the index lookups search from its end, and
 * carries a character between layouts by way of the key that types it.
 */
#include "foundation/Layouts.h"

#include <cstring>

#include "platform/Input.h"

int32_t TLayoutManager::Refresh()
{
    // With no buffer the call only returns the count, which sizes the list for the second call.
    const int n = GetKeyboardLayoutList(0, nullptr);
    Layouts.assign(size_t(n), 0);
    GetKeyboardLayoutList(n, Layouts.data());
    const HKL current = GetKeyboardLayout(0);
    for (int32_t i = int32_t(Layouts.size()) - 1; i >= 0; --i)
        if (Layouts[size_t(i)] == current) {
            CurrentIndex = i;
            return i;
        }
    return -1;
}

int32_t TLayoutManager::IndexOfLanguage(uint16_t language) const
{
    for (int32_t i = int32_t(Layouts.size()) - 1; i >= 0; --i)
        if (LOWORD(Layouts[size_t(i)]) == language)
            return i;
    return CurrentIndex;
}

char16_t TLayoutManager::ConvertChar(char16_t c, HKL from, HKL to)
{
    const int16_t scan = VkKeyScanExW(c, from);
    if (scan == -1)
        return c;
    BYTE state[256];
    std::memset(state, 0, sizeof state);
    // Bit 8 means Shift: 'A' in a US layout gives 0x141, so key 0x41 with Shift held.
    if (scan & 0x100)
        state[VK_SHIFT] = 0xFF;
    const char16_t out = KeyCharInLayout(UINT(scan & 0xFF), state, to);
    return out ? out : c;
}

HKL TLayoutManager::GetCurrentLayout() { return GetKeyboardLayout(0); }

TLayoutManager& GetLayoutManager()
{
    static TLayoutManager manager;
    return manager;
}

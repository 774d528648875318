#pragma once
// The keyboard layouts of the session: their list, the current one, the
// layout of a language, and the character the same key gives in another
// layout (typing in the wrong layout, converted back).
#include <cstdint>
#include <vector>

#include "platform/Keyboard.h"

class TLayoutManager {
public:
    // Layout handles in the order the desktop lists them (low word: language).
    std::vector<HKL> Layouts;
    int32_t CurrentIndex = -1;

    // Reloads the list and finds the current layout in it (from the end);
    // -1 when it is not listed, and the current index keeps its value.
    int32_t Refresh();
    // The last layout of that language; the current index when none.
    int32_t IndexOfLanguage(uint16_t language) const;
    // The character the key typing c in `from` types in `to`; c itself when
    // no key of `from` types it.
    static char16_t ConvertChar(char16_t c, HKL from, HKL to);
    static HKL GetCurrentLayout();
};

TLayoutManager& GetLayoutManager();

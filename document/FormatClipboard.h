#pragma once
// The pending paragraph format of the copy-and-apply-formatting command.
#include <cstdint>
#include <string>

#include "document/Formats.h"

struct TParFormatClipboard {
    uint8_t Active = 0;                 // 1 once a format has been stored
    TParFormat Format{};                // style, outline level, list and table properties always unset
    std::u16string StyleName;           // when not empty, that style is applied instead
    TMemory* TableRows = nullptr;       // copied table-row records; created on first use
};

extern TParFormatClipboard ParFormatClipboard;

void SetParFormatClipboard(const TParFormat& format, std::u16string_view styleName);

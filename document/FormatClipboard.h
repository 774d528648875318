#pragma once
// The pending paragraph format of the copy-and-apply-formatting command.
#include <cstdint>
#include <memory>
#include <string>

#include "document/Formats.h"
#include "foundation/Memory.h"

struct TParFormatClipboard {
    uint8_t Active = 0;                 // 1 once a format has been stored
    TParFormat Format{};                // style, outline level, list and table properties always unset
    std::u16string StyleName;           // when not empty, that style is applied instead
    std::unique_ptr<TMemory> TableRows; // copied table-row records; created on first use
};

extern TParFormatClipboard ParFormatClipboard;

void SetParFormatClipboard(const TParFormat& format, std::u16string_view styleName);

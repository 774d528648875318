#pragma once
// Character types as the system reports them.
#include <string_view>

#include "platform/WinBase.h"

// Letters and digits of any script, with the marks that belong to them.
BOOL IsCharAlphaNumericW(char16_t ch);

// a and b are the same text but for the case of the letters A-Z.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

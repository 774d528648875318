#pragma once
// Character types as the system reports them.
#include "platform/WinBase.h"

// Letters and digits of any script, with the marks that belong to them.
BOOL IsCharAlphaNumericW(char16_t ch);

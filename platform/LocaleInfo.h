#pragma once
// The user's locale as a Windows language identifier.
#include <cstdint>

// From the process locale; 1033 (English, United States) when it has none.
uint16_t GetUserDefaultLangID();

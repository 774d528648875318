#pragma once
// The user's locale as a Windows language identifier.
#include <cstdint>
#include <string>

// From the process locale; 1033 (English, United States) when it has none.
uint16_t GetUserDefaultLangID();

// The locale's time separator: what stands between the hours and the
// minutes of its short time pattern; ":" when the pattern shows none.
// locale: an ICU locale name, or nullptr for the process locale (read on
// each call).
std::u16string GetLocaleTimeSeparator(const char* locale = nullptr);

// The user locale's number punctuation. The list separator is ";" where
// the decimal separator is a comma, else ",".
struct TLocaleNumbers {
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u',';
    char16_t ListSeparator = u',';
};
TLocaleNumbers GetUserLocaleNumbers();

// Whether the locale measures in metric units (as Windows' measurement
// setting 0); only the United States' system counts as not metric.
// locale: an ICU locale name, or nullptr for the process locale.
bool UserLocaleIsMetric(const char* locale = nullptr);

// The English name of a Windows language identifier as the locale data
// gives it ("German (Austria)"); empty when no locale has exactly that
// identifier (a sublanguage the data lacks does not borrow its language's).
std::u16string GetLanguageDisplayName(uint32_t languageId);

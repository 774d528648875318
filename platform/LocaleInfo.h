#pragma once
// The user's locale as a Windows language identifier.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Format.h"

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

// ---- languages of text (proofing, case mapping, sorting) -------------------

// The ICU locale name of a Windows language identifier ("en_US"); the
// primary language's locale when the data lacks the sublanguage; "" when
// neither is known.
std::string LanguageLocaleName(uint32_t languageId);

// The default ANSI code page of a language's locale, as Windows gives it;
// 0 for locales that have none (the Unicode-only ones) and unknown ids.
uint32_t LanguageAnsiCodePage(uint32_t languageId);

// Case mapping by the language's rules (Turkish dotted i and the like).
std::u16string LanguageUpperCase(uint32_t languageId, std::u16string_view text);
std::u16string LanguageLowerCase(uint32_t languageId, std::u16string_view text);

// Comparison in the language's collation with case ignored (accents and
// punctuation count): <0, 0, >0. One collator per language serves every
// caller.
int CompareNoCase(uint32_t languageId, std::u16string_view a, std::u16string_view b);
// A key whose byte order (memcmp, shorter first) is CompareNoCase's order,
// for lists that sort or search the same words many times.
std::string SortKeyNoCase(uint32_t languageId, std::u16string_view text);
// The Windows language identifier of an ICU locale name ("fr_FR"); 0 when unknown.
uint32_t LanguageIdOfLocale(const std::string& locale);

// ---- dates --------------------------------------------------------------------

// The month and day names and the AM/PM markers of a language's locale
// (English where the data lacks the language); the other fields keep their
// defaults.
TFormatSettings GetLanguageDateNames(uint32_t languageId);
// The session's short or long date pattern (the LC_TIME locale: LC_ALL,
// LC_TIME, then LANG), as a picture of the elements d dd ddd dddd M MM MMM
// MMMM yy yyyy, with other text in single quotes.
std::u16string GetSessionDatePicture(bool longDate);
// The session's LC_TIME locale as set (LC_ALL, LC_TIME, then LANG) without
// its encoding and modifier ("de_DE.UTF-8@euro" -> "de_DE"); "" for the C
// and POSIX locales and when none is set.
std::string SessionTimeLocaleName();

#include "platform/LocaleInfo.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/unum.h>

uint16_t GetUserDefaultLangID()
{
    const uint32_t lcid = uloc_getLCID(uloc_getDefault()) & 0xFFFF;
    // The C and POSIX locales come back as the invariant language (0x7F),
    // which names no language a document could carry: they mean US English.
    return lcid == 0 || lcid == 0x7F ? uint16_t(1033) : uint16_t(lcid);
}

std::u16string GetLocaleTimeSeparator(const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format =
        udat_open(UDAT_SHORT, UDAT_NONE, locale ? locale : uloc_getDefault(), nullptr, 0, nullptr, 0, &status);
    if (U_FAILURE(status) || !format)
        return u":";
    UChar pattern[128];
    const int32_t n = udat_toPattern(format, false, pattern, 128, &status);
    udat_close(format);
    if (U_FAILURE(status) || n <= 0 || n > 128)
        return u":";
    const auto isHour = [](UChar c) { return c == u'H' || c == u'h' || c == u'k' || c == u'K'; };
    const auto isLetter = [](UChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    int32_t i = 0;
    while (i < n && !isHour(pattern[i]))
        ++i;
    while (i < n && isHour(pattern[i]))
        ++i;
    // Literal text up to the next field; quoted parts are taken as they stand.
    std::u16string sep;
    bool quoted = false;
    for (; i < n; ++i) {
        const UChar c = pattern[i];
        if (c == u'\'') {
            if (i + 1 < n && pattern[i + 1] == u'\'') {
                sep += u'\'';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (!quoted && isLetter(c))
            break;
        sep += char16_t(c);
    }
    return sep.empty() ? u":" : sep;
}

TLocaleNumbers GetUserLocaleNumbers()
{
    TLocaleNumbers n;
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* f = unum_open(UNUM_DECIMAL, nullptr, 0, uloc_getDefault(), nullptr, &status);
    if (U_FAILURE(status) || !f)
        return n;
    auto symbol = [f](UNumberFormatSymbol which, char16_t def) {
        UChar buf[8];
        UErrorCode st = U_ZERO_ERROR;
        int32_t len = unum_getSymbol(f, which, buf, 8, &st);
        // A separator of several units (or none) keeps the default.
        return U_SUCCESS(st) && len == 1 ? char16_t(buf[0]) : def;
    };
    n.DecimalSeparator = symbol(UNUM_DECIMAL_SEPARATOR_SYMBOL, n.DecimalSeparator);
    n.ThousandSeparator = symbol(UNUM_GROUPING_SEPARATOR_SYMBOL, n.ThousandSeparator);
    n.ListSeparator = n.DecimalSeparator == u',' ? u';' : u',';
    unum_close(f);
    return n;
}

bool UserLocaleIsMetric(const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(locale ? locale : uloc_getDefault(), &status);
    return U_FAILURE(status) || system != UMS_US;
}

std::u16string GetLanguageDisplayName(uint32_t languageId)
{
    char locale[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = uloc_getLocaleForLCID(languageId, locale, sizeof locale, &status);
    if (U_FAILURE(status) || len <= 0 || len >= int32_t(sizeof locale) || uloc_getLCID(locale) != languageId)
        return {};
    UChar name[256];
    status = U_ZERO_ERROR;
    const int32_t n = uloc_getDisplayName(locale, "en", name, 256, &status);
    if (U_FAILURE(status) || n <= 0 || n > 256)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(name), size_t(n));
}

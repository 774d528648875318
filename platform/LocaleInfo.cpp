/*
 * Answers language and locale questions through ICU: number, time and date punctuation, names,
 * code pages, case mapping and collation. Two kinds of key come in: ICU locale names, taken from
 * the process default or the session's environment, and Windows language identifiers, which
 * LanguageLocaleName turns into ICU names before case mapping, collation or date names can use
 * them. ICU failures are not reported as errors; callers get a default or an empty result.
 * Separators, number punctuation and collators are kept between calls in function-local statics,
 * the first two under a lock in PerLocale.
 */
#include "platform/LocaleInfo.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include <unicode/ucol.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/unum.h>

#include "platform/IcuText.h"

uint16_t GetUserDefaultLangID()
{
    // The upper half of an LCID can carry a sort order, so the mask leaves the language identifier
    // alone: 0x10407 becomes 0x0407.
    const uint32_t lcid = uloc_getLCID(uloc_getDefault()) & 0xFFFF;
    // The C and POSIX locales come back as the invariant language (0x7F),
    // which names no language a document could carry: they mean US English.
    return lcid == 0 || lcid == 0x7F ? uint16_t(1033) : uint16_t(lcid);
}

namespace {

// Finds the first run of hour letters in the short time pattern and collects what follows up to
// the next unquoted letter. "HH:mm" gives ":", and "HH 'h' mm" gives " h ", because the quoted h
// counts as text and the bare m ends the scan.
std::u16string ReadTimeSeparator(const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(UDAT_SHORT, UDAT_NONE, locale, nullptr, 0, nullptr, 0, &status);
    if (U_FAILURE(status) || !format)
        return u":";
    UChar pattern[128];
    const int32_t n = udat_toPattern(format, false, pattern, 128, &status);
    udat_close(format);
    // A pattern of exactly 128 units comes back without a terminator but is still usable, because
    // the scan goes by n. A longer one sets a failing status.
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
            // Two quotes in a row stand for one apostrophe, inside or outside quoted text, so this
            // test must come before the toggle.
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
    // Also reached with nothing collected when the pattern has no hour letter, since the first
    // loop then runs i up to n.
    return sep.empty() ? u":" : sep;
}

TLocaleNumbers ReadLocaleNumbers()
{
    TLocaleNumbers n;
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* f = unum_open(UNUM_DECIMAL, nullptr, 0, uloc_getDefault(), nullptr, &status);
    // On failure the defaults of TLocaleNumbers go out as they are.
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
    // Needs the decimal separator read above: a comma there would make "1,5,2,5" ambiguous, so
    // lists then use a semicolon.
    n.ListSeparator = n.DecimalSeparator == u',' ? u';' : u',';
    unum_close(f);
    return n;
}

// Opening a formatter costs far more than its answer, which text rules ask
// for at every character: answers are kept per locale name, so a changed
// default locale is still read anew.
template <class T, class F>
T PerLocale(std::map<std::string, T>& known, const char* locale, F read)
{
    // Each caller passes its own lambda type, so each instance of the template has its own mutex
    // beside its own map. The lock is held during read(), which keeps two threads from reading one
    // locale twice, but read() must not come back into the same instance. The returned copy is
    // made before the lock is released.
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    auto it = known.find(locale);
    if (it == known.end())
        it = known.emplace(locale, read()).first;
    return it->second;
}

} // namespace

std::u16string GetLocaleTimeSeparator(const char* locale)
{
    static std::map<std::string, std::u16string> known;
    const char* name = locale ? locale : uloc_getDefault();
    return PerLocale(known, name, [name] { return ReadTimeSeparator(name); });
}

TLocaleNumbers GetUserLocaleNumbers()
{
    static std::map<std::string, TLocaleNumbers> known;
    return PerLocale(known, uloc_getDefault(), [] { return ReadLocaleNumbers(); });
}

bool UserLocaleIsMetric(const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(locale ? locale : uloc_getDefault(), &status);
    // Failure counts as metric, and so does the separate system ICU reports for the United
    // Kingdom.
    return U_FAILURE(status) || system != UMS_US;
}

std::u16string GetLanguageDisplayName(uint32_t languageId)
{
    char locale[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = uloc_getLocaleForLCID(languageId, locale, sizeof locale, &status);
    // ICU may answer an unknown sublanguage with the bare language's name. Converting the name
    // back then gives a different identifier, which exposes the substitution. The length test
    // comes first because uloc_getLCID needs a terminated string.
    if (U_FAILURE(status) || len <= 0 || len >= int32_t(sizeof locale) || uloc_getLCID(locale) != languageId)
        return {};
    UChar name[256];
    status = U_ZERO_ERROR;
    const int32_t n = uloc_getDisplayName(locale, "en", name, 256, &status);
    if (U_FAILURE(status) || n <= 0 || n > 256)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(name), size_t(n));
}

std::string LanguageLocaleName(uint32_t languageId)
{
    char locale[ULOC_FULLNAME_CAPACITY];
    // Tries the full identifier, then the neutral language, then its default sublanguage. For
    // 0x0C07 these are 0x0C07, 0x0007 and 0x0407.
    for (uint32_t id : {languageId & 0xFFFF, languageId & 0x3FF, (languageId & 0x3FF) | 0x400}) {
        // A fresh status for each try, since ICU functions return at once when handed one that
        // already failed.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t len = uloc_getLocaleForLCID(id, locale, sizeof locale, &status);
        if (U_SUCCESS(status) && len > 0 && len < int32_t(sizeof locale))
            return std::string(locale, size_t(len));
    }
    return {};
}

uint32_t LanguageAnsiCodePage(uint32_t languageId)
{
    // The low ten bits are the primary language, the six above them the sublanguage. 0x0C1A splits
    // into primary 0x1A and sub 3, which selects 1251 below; 0x041A has sub 1 and gets 1250.
    const uint32_t primary = languageId & 0x3FF;
    const uint32_t sub = (languageId & 0xFFFF) >> 10;
    switch (primary) {
    case 0x1A: // Croatian, Serbian and Bosnian: the Cyrillic variants
        return sub == 3 || sub == 7 || sub == 8 || sub == 10 || sub == 12 ? 1251 : 1250;
    case 0x2C: // Azeri: Latin 1254, Cyrillic 1251
        return sub == 2 ? 1251 : 1254;
    case 0x43: // Uzbek
        return sub == 2 ? 1251 : 1254;
    case 0x04: // Chinese: simplified 936 (neutral, PRC, Singapore), traditional 950
        return sub == 0 || sub == 2 || sub == 4 ? 936 : 950;
    case 0x1C: case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x24: case 0x42:
        return 1250;
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44:
    case 0x50: case 0x6D: case 0x85: case 0x28:
        return 1251;
    case 0x08:
        return 1253;
    case 0x1F:
        return 1254;
    case 0x0D: case 0x3D:
        return 1255;
    case 0x01: case 0x29: case 0x20: case 0x80: case 0x8C: case 0x92:
        return 1256;
    case 0x25: case 0x26: case 0x27:
        return 1257;
    case 0x2A:
        return 1258;
    case 0x1E:
        return 874;
    case 0x11:
        return 932;
    case 0x12:
        return 949;
    // Unicode-only locales: Indic scripts, Armenian, Georgian, Amharic, Tibetan...
    case 0x39: case 0x2B: case 0x37: case 0x45: case 0x46: case 0x47: case 0x48: case 0x49:
    case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F: case 0x57: case 0x5A:
    case 0x5B: case 0x5E: case 0x61: case 0x65: case 0x51: case 0x53: case 0x54: case 0x55:
        return 0;
    default:
        return LanguageLocaleName(languageId).empty() && primary == 0 ? 0 : 1252;
    }
}

namespace {

// Writes to a separate buffer of given capacity instead of mapping in place, because case mapping
// can change the length: German "ß" becomes "SS". The source length is passed explicitly, as a
// string_view need not be terminated.
std::u16string MapCase(uint32_t languageId, std::u16string_view text, bool upper)
{
    const std::string locale = LanguageLocaleName(languageId);
    return IcuTransformedText(text, [&](char16_t* dst, int32_t capacity, UErrorCode* status) {
        const auto* src = reinterpret_cast<const UChar*>(text.data());
        auto* out = reinterpret_cast<UChar*>(dst);
        return upper ? u_strToUpper(out, capacity, src, int32_t(text.size()), locale.c_str(), status)
                     : u_strToLower(out, capacity, src, int32_t(text.size()), locale.c_str(), status);
    });
}

// Owns the collators and closes them when the static instance in Collators() is destroyed. Callers
// borrow the pointer and must not close it or change its attributes, since later comparisons and
// sort keys for that language use the same object.
struct TCollatorCache {
    std::map<uint32_t, UCollator*> ById;
    ~TCollatorCache()
    {
        for (auto& [id, c] : ById)
            if (c)
                ucol_close(c);
    }
    UCollator* Get(uint32_t languageId)
    {
        // Identifiers that differ above the low 16 bits share one collator.
        languageId &= 0xFFFF;
        auto it = ById.find(languageId);
        if (it != ById.end())
            return it->second;
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open(LanguageLocaleName(languageId).c_str(), &status);
        if (U_FAILURE(status)) {
            // The failed status has to be cleared, or the second open would return without trying.
            status = U_ZERO_ERROR;
            c = ucol_open("", &status);
        }
        if (c) {
            // Case ignored, accents kept.
            ucol_setStrength(c, UCOL_SECONDARY);
        }
        // A null result is stored too, so a language that cannot be opened is not tried again on
        // each comparison. Callers must therefore test for null.
        ById.emplace(languageId, c);
        return c;
    }
};

TCollatorCache& Collators()
{
    static TCollatorCache cache;
    return cache;
}

}

std::u16string LanguageUpperCase(uint32_t languageId, std::u16string_view text)
{
    return MapCase(languageId, text, true);
}

std::u16string LanguageLowerCase(uint32_t languageId, std::u16string_view text)
{
    return MapCase(languageId, text, false);
}

int CompareNoCase(uint32_t languageId, std::u16string_view a, std::u16string_view b)
{
    UCollator* c = Collators().Get(languageId);
    // Without a collator the order is by code unit, so case counts here. SortKeyNoCase falls back
    // the same way, which keeps both orders in step.
    if (!c)
        return a.compare(b);
    const UCollationResult r = ucol_strcoll(c, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                            reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

std::string SortKeyNoCase(uint32_t languageId, std::u16string_view text)
{
    UCollator* c = Collators().Get(languageId);
    if (!c) {
        std::string k;
        for (char16_t ch : text) {
            // High byte first, so that byte order equals code unit order: U+0141 gives 01 41 and
            // sorts after U+00FF, which gives 00 FF.
            k.push_back(char(ch >> 8));
            k.push_back(char(ch & 0xFF));
        }
        return k;
    }
    uint8_t buf[256];
    const auto* src = reinterpret_cast<const UChar*>(text.data());
    // Returns the size the whole key needs, including its closing zero byte, even when the buffer
    // is too small. The zero is cut off below, and a result of 0 gives an empty key.
    int32_t n = ucol_getSortKey(c, src, int32_t(text.size()), buf, int32_t(sizeof buf));
    if (n <= int32_t(sizeof buf))
        return std::string(reinterpret_cast<const char*>(buf), size_t(n > 0 ? n - 1 : 0));
    // A key needing 300 bytes misses the stack buffer, is written again into 300 bytes and trimmed
    // to 299.
    std::string big(size_t(n), '\0');
    n = ucol_getSortKey(c, src, int32_t(text.size()), reinterpret_cast<uint8_t*>(big.data()), n);
    big.resize(size_t(n > 0 ? n - 1 : 0));
    return big;
}

uint32_t LanguageIdOfLocale(const std::string& locale)
{
    return uloc_getLCID(locale.c_str()) & 0xFFFF;
}

namespace {

// An empty result covers failure as well as a name longer than the buffer; GetLanguageDateNames
// then keeps its default for that entry.
std::u16string DateSymbol(UDateFormat* f, UDateFormatSymbolType type, int32_t index)
{
    UChar buf[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = udat_getSymbols(f, type, index, buf, 64, &status);
    if (U_FAILURE(status) || n <= 0 || n > 64)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buf), size_t(n));
}

// The C and POSIX locales, and none, give "en_US".
std::string SessionTimeLocale()
{
    std::string name = SessionTimeLocaleName();
    return name.empty() ? "en_US" : name;
}

bool IsPatternLetter(UChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// An ICU date pattern in the picture elements; letters without an element
// (eras, quarters) are left out, literal text is quoted.
std::u16string PictureOfPattern(const std::u16string& p)
{
    // Text between elements waits in literal until the next element is known to be kept. "EEEE, d.
    // MMMM y" becomes "dddd, d. MMMM yyyy".
    std::u16string out, literal;
    auto flush = [&] {
        if (literal.empty())
            return;
        // Quotes are added just where the text holds a letter or an apostrophe, which could be
        // read as picture syntax. In "d 'de' MMMM" the spaces and the word form one literal,
        // giving "d' de 'MMMM".
        bool plain = true;
        for (char16_t c : literal)
            plain = plain && !IsPatternLetter(c) && c != u'\'';
        out += plain ? literal : u"'" + literal + u"'";
        literal.clear();
    };
    for (size_t i = 0; i < p.size();) {
        const char16_t c = p[i];
        if (c == u'\'') {
            // A quote directly followed by another is an apostrophe. A quote that is never closed
            // takes the rest of the pattern as text.
            const size_t e = p.find(u'\'', i + 1);
            if (e == i + 1) {
                literal += u'\'';
                i += 2;
                continue;
            }
            literal += p.substr(i + 1, (e == std::u16string::npos ? p.size() : e) - i - 1);
            i = e == std::u16string::npos ? p.size() : e + 1;
            continue;
        }
        if (!IsPatternLetter(c)) {
            literal += c;
            ++i;
            continue;
        }
        // The length of a run of equal letters selects the width of the element.
        size_t n = 1;
        while (i + n < p.size() && p[i + n] == c)
            ++n;
        i += n;
        std::u16string element;
        switch (c) {
        // Two letters alone mean a two-digit year; a single y is the full year in ICU and so
        // becomes yyyy.
        case u'y': case u'Y': case u'u': element = n == 2 ? u"yy" : u"yyyy"; break;
        // L is ICU's standalone month. Five letters, the narrow form, are capped to the full name,
        // as the picture has no such element.
        case u'M': case u'L': element = std::u16string(std::min<size_t>(n, 4), u'M'); break;
        case u'd': element = n >= 2 ? u"dd" : u"d"; break;
        case u'E': case u'c': case u'e': element = n >= 4 ? u"dddd" : u"ddd"; break;
        case u'H': case u'h': case u'm': case u's': element = std::u16string(std::min<size_t>(n, 2), c); break;
        case u'a': element = u"AM/PM"; break;
        default: break;
        }
        // For "d MMM y G" the space before G is discarded with it, leaving "d MMM yyyy".
        if (element.empty()) {
            // A dropped element takes the separator before it along.
            literal.clear();
            continue;
        }
        flush();
        out += element;
    }
    // Has to run before the trimming, so that closing text is part of out. Text ending in a quote
    // mark stops the trimming and stays whole.
    flush();
    // Separators left at either end by a dropped element.
    while (!out.empty() && (out.back() == u' ' || out.back() == u','))
        out.pop_back();
    return out;
}

} // namespace

TFormatSettings GetLanguageDateNames(uint32_t languageId)
{
    TFormatSettings fs;
    std::string locale = LanguageLocaleName(languageId);
    // The neutral and default ids (0, 0x400, 0x800) name the user's own
    // locale; ICU's root locale has only placeholders ("M12") for names.
    if (locale.empty() || locale == "root")
        locale = SessionTimeLocale();
    UErrorCode status = U_ZERO_ERROR;
    // The styles do not matter here, as the formatter is asked for symbols and never for its
    // pattern.
    UDateFormat* f = udat_open(UDAT_DEFAULT, UDAT_DEFAULT, locale.c_str(), nullptr, 0, nullptr, 0, &status);
    if (U_FAILURE(status) || !f)
        return fs;
    // Each name is replaced on its own, so one missing symbol leaves its default without affecting
    // the others.
    for (int32_t m = 0; m < 12; ++m) {
        if (std::u16string s = DateSymbol(f, UDAT_MONTHS, m); !s.empty())
            fs.LongMonthNames[size_t(m)] = s;
        if (std::u16string s = DateSymbol(f, UDAT_SHORT_MONTHS, m); !s.empty())
            fs.ShortMonthNames[size_t(m)] = s;
    }
    // ICU counts the weekdays from 1 (Sunday).
    for (int32_t d = 0; d < 7; ++d) {
        if (std::u16string s = DateSymbol(f, UDAT_WEEKDAYS, d + 1); !s.empty())
            fs.LongDayNames[size_t(d)] = s;
        if (std::u16string s = DateSymbol(f, UDAT_SHORT_WEEKDAYS, d + 1); !s.empty())
            fs.ShortDayNames[size_t(d)] = s;
    }
    if (std::u16string s = DateSymbol(f, UDAT_AM_PMS, 0); !s.empty())
        fs.TimeAMString = s;
    if (std::u16string s = DateSymbol(f, UDAT_AM_PMS, 1); !s.empty())
        fs.TimePMString = s;
    udat_close(f);
    return fs;
}

std::string SessionTimeLocaleName()
{
    // The first variable that is set and not empty decides, even when it names C: LC_ALL=C with
    // LANG=de_DE gives an empty name, not "de_DE".
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v)
            continue;
        std::string name(v);
        name = name.substr(0, name.find_first_of(".@"));
        return name == "C" || name == "POSIX" ? std::string() : name;
    }
    return {};
}

std::u16string GetSessionDatePicture(bool longDate)
{
    const std::string locale = SessionTimeLocale();
    UErrorCode status = U_ZERO_ERROR;
    // The first style is the time's; UDAT_NONE there keeps hours and minutes out of the pattern.
    UDateFormat* f = udat_open(UDAT_NONE, longDate ? UDAT_FULL : UDAT_SHORT, locale.c_str(), nullptr, 0, nullptr, 0,
                               &status);
    const std::u16string fallback = longDate ? u"dddd, MMMM dd, yyyy" : u"M/d/yyyy";
    if (U_FAILURE(status) || !f)
        return fallback;
    UChar pattern[128];
    const int32_t n = udat_toPattern(f, false, pattern, 128, &status);
    udat_close(f);
    if (U_FAILURE(status) || n <= 0 || n > 128)
        return fallback;
    std::u16string picture = PictureOfPattern(std::u16string(reinterpret_cast<const char16_t*>(pattern), size_t(n)));
    // Empty when the pattern held no element the picture can express.
    return picture.empty() ? fallback : picture;
}

// Upper-casing for all and small capitals, by the text's language, shared by
// the line builder (which measures the upper-cased letters) and the painter
// (which draws them), so that both see the same letters.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <string>

#include "document/Formats.h"
#include "foundation/NameTables.h"
#include "layout/LineInternal.h"

namespace {

// The ICU locale of a stored language id; empty for none or an unknown id.
const std::string& CaseLocale(int32_t language)
{
    static int32_t last = -1;
    static std::string locale;
    if (language == last)
        return locale;
    last = language;
    locale.clear();
    if (language > 0 && language != PropUndefined) {
        locale = LocaleIdToName(language);
        if (!locale.empty() && locale[0] >= '0' && locale[0] <= '9')
            locale.clear(); // not in the table
        for (char& c : locale)
            if (c == '-')
                c = '_';
    }
    return locale;
}

} // namespace

char16_t CapsChar(char16_t c, int32_t language)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    // Outside 'i' plain letters case alike in every language.
    if (c == u'i' || c >= 0x80) {
        const std::string& locale = CaseLocale(language);
        if (!locale.empty()) {
            // A letter that would become several (German sharp s) keeps the
            // simple mapping, since every letter keeps its own cell.
            UChar out[4];
            UErrorCode err = U_ZERO_ERROR;
            const UChar in = c;
            if (u_strToUpper(out, 4, &in, 1, locale.c_str(), &err) == 1 && U_SUCCESS(err))
                return out[0];
        }
    }
    const UChar32 u = u_toupper(UChar32(c));
    return u <= 0xFFFF ? char16_t(u) : c;
}

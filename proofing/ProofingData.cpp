/*
 * Gives the answers used when no unit has plugged its language data in: ligatures are written out
 * for real, while the other queries return empty lists, false, 0 or the text unchanged. Callers go
 * through ProofingData(), which picks the plugged layer from the session or else the base object.
 * The narrow form of the ligature expansion converts to wide text and calls the virtual wide form,
 * so a layer that overrides the latter changes both.
 */
#include "proofing/ProofingData.h"

#include "platform/LocaleInfo.h"
#include "proofing/Languages.h"
#include "proofing/ProofingSession.h"

TProofingNoticeServices ProofingNoticeServices;

TProofingData& ProofingData()
{
    TProofingSession& s = ProofingSession;
    return s.TopData ? *s.TopData : s.BaseData;
}

void SetProofingData(TProofingData* data)
{
    // The session keeps a bare pointer, so the object must outlive its use or be replaced by
    // nullptr first.
    ProofingSession.TopData = data;
}

std::u16string TProofingData::ExpandLigatures(int32_t language, std::u16string_view word)
{
    if (word.find_first_of(u"\u0152\u0153\u00C6\u00E6") == std::u16string_view::npos)
        return std::u16string(word);
    std::u16string out;
    out.reserve(word.size() + 2);
    // The word's rest is lower case: a capital ligature at its start is "Oe"/"Ae".
    const std::u16string_view rest = word.empty() ? word : word.substr(1);
    // The rest counts as lower case when lower-casing leaves it as it is: "Œuvre" becomes
    // "Oeuvre", "ŒUVRE" becomes "OEUVRE". A lone "Œ" has an empty rest, and the size test below
    // sends it to "OE".
    const bool restLower = LanguageLowerCase(uint32_t(language), rest) == rest;
    for (size_t i = 0; i < word.size(); ++i) {
        const char16_t c = word[i];
        if (c == u'\u0152')
            out += i == 0 && restLower && word.size() > 1 ? u"Oe" : u"OE";
        else if (c == u'\u0153')
            out += u"oe";
        else if (c == u'\u00C6')
            out += i == 0 && restLower && word.size() > 1 ? u"Ae" : u"AE";
        else if (c == u'\u00E6')
            out += u"ae";
        else
            out += c;
    }
    return out;
}

std::string TProofingData::ExpandLigaturesA(int32_t language, std::string_view word)
{
    const TLangChars& lc = TLangChars::Of(language);
    bool any = false;
    for (char c : word) {
        const char16_t w = lc.Wide[uint8_t(c)];
        if (w == u'\u0152' || w == u'\u0153' || w == u'\u00C6' || w == u'\u00E6')
            any = true;
    }
    if (!any)
        return std::string(word);
    return lc.FromWide(ExpandLigatures(language, lc.ToWide(word)));
}

std::string TProofingData::JoinLigaturesA(int32_t, std::string_view text)
{
    return std::string(text);
}

uint32_t TProofingData::ReplacementsVersion(int32_t)
{
    return 0;
}

std::vector<std::pair<std::u16string, std::u16string>> TProofingData::Replacements(int32_t)
{
    return {};
}

std::vector<std::u16string> TProofingData::Exceptions(int32_t)
{
    return {};
}

bool TProofingData::AcceptsUnaccentedCapitals(int32_t)
{
    return false;
}

bool TProofingData::ReplacesStraightQuotes(int32_t)
{
    return false;
}

int TProofingData::QuoteStyle(int32_t)
{
    return 0;
}

bool TProofingData::IsOrdinalNumber(int32_t, std::string_view)
{
    return false;
}

bool TProofingData::InBuiltInForms(int32_t, std::string_view)
{
    return false;
}

std::vector<std::string> TProofingData::UserGroupsOf(int32_t, std::string_view)
{
    return {};
}

std::vector<std::string> TProofingData::BuiltInGroupsOf(int32_t, std::string_view)
{
    return {};
}

std::vector<std::string> TProofingData::PriorityWords(int32_t)
{
    return {};
}


/*
 * Holds the per-language autocorrect data and the text rules that work on it. A language's options
 * start from word lists in the program's resources, the user's stored additions and removals are
 * merged in, and saving writes only what differs from those built-in lists. The manager loads each
 * primary language on first use and keeps it for later requests. The lists are searched by
 * bisection, so they must stay in the order the compare helpers here define, and any change to the
 * replacement list has to be followed by UpdateMaxReplaceLength so that cached search keys are
 * rebuilt. The later routines recognise ordinals, quotes, ligatures and exception words from the
 * loaded options.
 */
#include "proofing/AutoCorrect.h"

#include <algorithm>
#include <cstring>

#include "foundation/CharClasses.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Utils.h"
#include "platform/CodePages.h"
#include "platform/HexDigits.h"
#include "platform/Inflate.h"
#include "platform/LocaleInfo.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"
#include "proofing/ProofingData.h"
#include "proofing/ProofingSession.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// Replacement lists are searched in the English (United States) string sort.

std::u16string_view FromOf(std::u16string_view item)
{
    // An item is "from", a tab, then "to". An item without a tab counts as all "from".
    const size_t tab = item.find(u'\t');
    return tab == std::u16string_view::npos ? item : item.substr(0, tab);
}

// Compares only the parts before the tab, ignoring case. The tab is put back on both sides because
// FindReplacement builds its sort keys from the same form, and both must agree on one order.
int CompareFrom(std::u16string_view a, std::u16string_view b)
{
    return CompareNoCase(SortLanguage, std::u16string(FromOf(a)) + u'\t', std::u16string(FromOf(b)) + u'\t');
}

int CompareItems(std::u16string_view a, std::u16string_view b, bool caseSensitive)
{
    // Case-sensitive lists are ordered by "from" without regard to case first, and only ties fall
    // back to an exact comparison of the whole item. Variants in case, or with another "to", thus
    // sit next to each other but remain distinct entries.
    if (caseSensitive) {
        const int r = CompareFrom(a, b);
        return r != 0 ? r : a.compare(b);
    }
    return CompareNoCase(SortLanguage, a, b);
}

void SortList(std::vector<std::u16string>& list, bool caseSensitive)
{
    std::stable_sort(list.begin(), list.end(), [&](const std::u16string& a, const std::u16string& b) {
        return CompareItems(a, b, caseSensitive) < 0;
    });
}

// Needs a list already sorted with the same caseSensitive value, otherwise the bisection can miss
// items. In a case-sensitive list the whole item counts: "teh\tthe" is not found when the list
// only holds "teh\tten".
bool Contains(const std::vector<std::u16string>& list, std::u16string_view item, bool caseSensitive)
{
    auto it = std::lower_bound(list.begin(), list.end(), item, [&](const std::u16string& a, std::u16string_view b) {
        return CompareItems(a, b, caseSensitive) < 0;
    });
    for (; it != list.end() && CompareItems(*it, item, caseSensitive) == 0; ++it)
        if (!caseSensitive || *it == item)
            return true;
    return false;
}

// The text to find must not be empty, because the position would then never advance. Inserted text
// is not searched again, so a replacement that contains the searched text does no harm.
void ReplaceAll(std::u16string& s, std::u16string_view what, std::u16string_view with)
{
    std::u16string out;
    out.reserve(s.size());
    size_t from = 0;
    for (size_t p = s.find(what); p != std::u16string::npos; p = s.find(what, from)) {
        out.append(s, from, p - from);
        out.append(with);
        from = p + what.size();
    }
    out.append(s, from, std::u16string::npos);
    s = std::move(out);
}

// A stored list value: UTF-8 now, the language's code page before 4.2.
std::u16string ReadListValue(TSettingsStorage& s, const std::string& key, int32_t language)
{
    const std::string raw = s.ReadLongText(key, "");
    std::u16string v;
    if (GetSettingsVersion() < 40200000) {
        // Adding 1024 (0x400) to a primary language number gives the identifier with the default
        // sublanguage, for example 12 becomes 1036 (0x040C).
        uint32_t cp = LanguageAnsiCodePage(uint32_t(language) + 1024);
        // Languages for which no ANSI code page is reported fall back to 1252.
        v = zrv::platform::CodePageToUtf16(cp ? cp : 1252, raw);
    } else {
        v = Utf8ToUtf16(raw);
    }
    // The stored text spells a no-break space as ^s^, so it is turned back before the list is
    // split or compared.
    ReplaceAll(v, u"^s^", u"\u00A0");
    return v;
}

// This table and the next two are indexed by the list kind and must keep the same order. The
// prefix without its final underscore also serves as the settings name of the list.
const char* const kResourcePrefix[3] = {"CapSentEx_", "OtherEx_", "RplcTxt_"};
const bool kCompressed[3] = {true, false, true};
const bool kCaseSensitive[3] = {false, false, true};

// Only the replacement list has a shared fallback for languages without a resource of their own.
// For the other kinds the name may lead nowhere, and LoadListResource then returns an empty list.
std::string ResourceName(int which, int32_t language)
{
    std::string name = kResourcePrefix[which] + std::to_string(language);
    if (which == alRplcTxt && zrv::platform::FindResourceData("TXT", name).empty())
        name = "RplcTxt_Def";
    return name;
}

// Builds the working list from the user's additions plus every built-in item that is neither in
// the stored "_Rmv" list nor already present. It is the inverse of SaveMergedList, so the two must
// change together.
void LoadMergedList(TSettingsStorage& s, int32_t language, int which, std::vector<std::u16string>& result)
{
    // Before this settings version replacement texts could be stored as hexadecimal escapes. Both
    // the added and the removed items need decoding, or they would not match the built-in ones.
    const bool decode = which == alRplcTxt && GetSettingsVersion() < 40201002;
    const char* key = kResourcePrefix[which];
    // Drops the trailing underscore: "RplcTxt_" gives "RplcTxt", with the removals under
    // "RplcTxt_Rmv".
    const std::string name(key, std::strlen(key) - 1);
    result.clear();
    for (std::u16string& item : SplitBarList(ReadListValue(s, name, language), TEmptyItems::Keep)) {
        if (decode)
            item = DecodeCharEscape(item);
        // Items with nothing before the tab could never be matched, so they are dropped.
        if (!item.empty() && item[0] != u'\t')
            result.push_back(std::move(item));
    }
    // Sorting has to come before the loop over the built-in items, since Contains and InsertSorted
    // both bisect this list.
    SortList(result, kCaseSensitive[which]);
    std::vector<std::u16string> removed;
    for (std::u16string& item : SplitBarList(ReadListValue(s, name + "_Rmv", language), TEmptyItems::Keep))
        removed.push_back(decode ? DecodeCharEscape(item) : std::move(item));
    SortList(removed, kCaseSensitive[which]);
    const std::vector<std::u16string> builtin = LoadListResource(ResourceName(which, language), kCompressed[which], true);
    // Walking backwards decides between duplicates: where built-in items of a case-insensitive
    // list differ only in case, the last one goes in first and Contains then rejects the earlier
    // ones.
    for (auto it = builtin.rbegin(); it != builtin.rend(); ++it)
        if (!Contains(removed, *it, kCaseSensitive[which]) && !Contains(result, *it, kCaseSensitive[which]))
            TAutocorrectLangOptions::InsertSorted(result, *it, kCaseSensitive[which]);
}

// Stores the list as two differences from the built-in one. If the user changes "teh\tthe" to
// "teh\tten", the new pair goes under the list name and the old one under "_Rmv", so loading does
// not bring the old pair back. An empty difference writes nothing. The list passed in must be
// sorted like the built-in one.
void SaveMergedList(TSettingsStorage& ini, int32_t language, int which, const std::vector<std::u16string>& list)
{
    const std::vector<std::u16string> defaults = BuiltInList(language, which);
    const bool cs = kCaseSensitive[which];
    std::vector<std::u16string> added, removed;
    for (const std::u16string& item : list)
        if (!Contains(defaults, item, cs))
            added.push_back(item);
    for (const std::u16string& item : defaults)
        if (!Contains(list, item, cs))
            removed.push_back(item);
    const char* key = kResourcePrefix[which];
    const std::string name(key, std::strlen(key) - 1);
    if (!added.empty())
        ini.WriteString(name, Utf16ToUtf8(JoinBarList(added)));
    if (!removed.empty())
        ini.WriteString(name + "_Rmv", Utf16ToUtf8(JoinBarList(removed)));
}

// Rejects control characters, spaces and the straight double quote, so the constructor ignores
// them when it reads stored character sets.
bool Displayable(char16_t c)
{
    return c >= 0x20 && !SpaceChars->Contains(c) && c != u'"';
}

// Adds the character if it is missing and removes it if present, which is how a stored difference
// is applied to a default set. The set must be sorted and free of duplicates, as Sorted leaves it.
void ToggleChar(std::u16string& set, char16_t c)
{
    auto it = std::lower_bound(set.begin(), set.end(), c);
    if (it != set.end() && *it == c)
        set.erase(it);
    else
        set.insert(it, c);
}

// Both ends are included. The upper end must be below 0xFFFF, since the 16-bit counter would wrap
// to 0 and the loop would not end.
std::u16string Range(char16_t a, char16_t b)
{
    std::u16string r;
    for (char16_t c = a; c <= b; ++c)
        r += c;
    return r;
}

std::u16string Sorted(std::u16string s)
{
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
}

// 0x0C0C is French (Canada). The test looks at the user's Windows language as well as the list
// language, because the options keep only the primary language and cannot tell the two kinds of
// French apart.
bool FrenchDefaults(int32_t language)
{
    return (language & 0x3FF) == LangFrench && GetUserDefaultLangID() != 0x0C0C;
}

// Collects the characters found in exactly one of the two sets. With default "#$(" and current
// "#%(" the result is "$%", and toggling those two in the default gives the current set again.
std::u16string StoredSetDiff(const std::u16string& def, const std::u16string& cur)
{
    std::u16string r;
    for (char16_t c : def)
        if (cur.find(c) == std::u16string::npos)
            r += c;
    for (char16_t c : cur)
        if (def.find(c) == std::u16string::npos)
            r += c;
    return r;
}

// Words in which "ae" and "oe" stay two letters.
const char* const kNeverJoin[] = {
    "autoextinguibilité", "autoextinguibilités", "autoextinguible", "autoextinguibles", "boer", "boers", "caen",
    "coempereur", "coempereurs", "coemption", "coemptions", "coentreprise", "coentreprises", "coenzyme", "coenzymes",
    "coercibilité", "coercibilités", "coercible", "coercibles", "coercitif", "coercitifs", "coercition", "coercitions",
    "coercitive", "coercitives", "coexista", "coexistai", "coexistaient", "coexistais", "coexistait", "coexistâmes",
    "coexistant", "coexistante", "coexistantes", "coexistants", "coexistas", "coexistasse", "coexistassent",
    "coexistasses", "coexistassiez", "coexistassions", "coexistât", "coexistâtes", "coexiste", "coexisté",
    "coexistence", "coexistences", "coexistent", "coexister", "coexistera", "coexisterai", "coexisteraient",
    "coexisterais", "coexisterait", "coexisteras", "coexistèrent", "coexisterez", "coexisteriez", "coexisterions",
    "coexisterons", "coexisteront", "coexistes", "coexistez", "coexistiez", "coexistions", "coexistons", "defoe",
    "électroencéphalogramme", "électroencéphalogrammes", "électroencéphalographie", "électroencéphalographies",
    "foehn", "foehns", "gastroentérite", "gastroentérites", "gastroentéropathie", "gastroentéropathies", "goethe",
    "groenland", "groenlandais", "groenlandaise", "groenlandaises", "hypoesthésie", "hypoesthésies",
    "hypoeutectique", "hypoeutectiques", "incoercibilité", "incoercibilités", "incoercible", "incoercibles",
    "incoercitif", "incoercitifs", "incoercition", "incoercitions", "incoercitive", "incoercitives", "maelström",
    "maerl", "maestoso", "maestria", "maestro", "maestros", "minoens", "neuroendocrinologie", "neuroendocrinologies",
    "paella", "paellas", "paléoethnologiste", "paléoethnologistes", "reggae", "roentgen", "roentgens"};

// In these words "oe" is joined although a doubled "s" follows, which would otherwise keep the
// letters apart in JoinWord.
const char* const kLoess[] = {"loess", "loessique"};

// The two strings correspond position by position and must keep equal length. Only capitals are
// listed, so the text has to be upper-cased first.
std::u16string FoldAccentedCapitals(std::u16string s)
{
    static const std::u16string_view from = u"ÀÁÂÈÉÊÌÍÎÒÓÔÙÚÛ";
    static const std::u16string_view to = u"AAAEEEIIIOOOUUU";
    for (char16_t& c : s)
        if (size_t i = from.find(c); i != std::u16string_view::npos)
            c = to[i];
    return s;
}

// Joins "ae" and "oe" into one character each. For French, a word in kNeverJoin is returned
// unchanged before anything else is tried.
std::u16string JoinWord(const TAutocorrectLangOptions& o, std::u16string w)
{
    bool exceptions = true;
    if (o.Language == LangFrench) {
        if (WordInTable(o, kNeverJoin, std::size(kNeverJoin), w))
            return w;
        exceptions = !WordInTable(o, kLoess, std::size(kLoess), w);
    }
    static const std::u16string_view doubled = u"LFTSNMlftsnm";
    // Runs from the end so that shortening the string does not shift the part still to be
    // examined. Stopping at index 1 guarantees that a preceding letter exists.
    for (size_t i = w.size(); i-- > 1;) {
        const char16_t e = w[i], p = w[i - 1];
        if (e != u'e' && e != u'E')
            continue;
        if (p == u'a' || p == u'A') {
            // The case of the first letter decides the result, so both "AE" and "Ae" give the
            // capital ligature.
            w.replace(i - 1, 2, 1, p == u'a' ? u'\u00E6' : u'\u00C6');
            // The ligature now stands at i - 1 and cannot be an "e", so the extra step passes over
            // it.
            --i;
        } else if (p == u'o' || p == u'O') {
            // An "oe" before one of these letters doubled stays as it is: in "moelle" the "e" is
            // at index 2 and indexes 3 and 4 are both "l". The two letters must have the same
            // case, and "ae" has no such exception.
            if (exceptions && i + 2 < w.size() && w[i + 1] == w[i + 2] &&
                doubled.find(w[i + 1]) != std::u16string_view::npos)
                continue;
            w.replace(i - 1, 2, 1, p == u'o' ? u'\u0153' : u'\u0152');
            --i;
        }
    }
    return w;
}

} // namespace

// ---- built-in lists -----------------------------------------------------------------------

void ExpandFrontCoding(std::vector<std::string>& lines)
{
    // The first line is stored in full, so a list with fewer than two lines has nothing to expand.
    if (lines.size() < 2)
        return;
    std::string prevKey, prevValue;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        const size_t tab = line.find('\t');
        std::string key = tab == std::string::npos ? line : line.substr(0, tab);
        std::string value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        if (i > 0) {
            auto expand = [](std::string& field, const std::string& prev) {
                // A leading byte from 14 to 31 means that the field starts with 1 to 18 bytes of
                // the same field in the previous line. After "receive", a field made of byte 17
                // and "ipt" takes 17 - 13 = 4 bytes, "rece", and becomes "receipt". The count is
                // in UTF-8 bytes, so this must run before conversion to UTF-16.
                if (!field.empty() && uint8_t(field[0]) >= 14 && uint8_t(field[0]) <= 31) {
                    const size_t n = std::min<size_t>(uint8_t(field[0]) - 13, prev.size());
                    field = prev.substr(0, n) + field.substr(1);
                }
            };
            expand(key, prevKey);
            if (tab != std::string::npos)
                expand(value, prevValue);
            line = tab == std::string::npos ? key : key + '\t' + value;
        }
        // The expanded fields are kept, not the stored ones, because the next line refers to the
        // full text. A line without a tab leaves an empty value for its successor.
        prevKey = std::move(key);
        prevValue = std::move(value);
    }
}

// Returns the items in resource order, not sorted. A missing or empty resource gives an empty
// list, so callers need no separate check.
std::vector<std::u16string> LoadListResource(const std::string& name, bool compressed, bool frontCoded)
{
    std::vector<std::u16string> items;
    const std::span<const uint8_t> data = zrv::platform::FindResourceData("TXT", name);
    if (data.empty())
        return items;
    std::string text;
    if (compressed) {
        std::vector<uint8_t> out;
        zrv::platform::InflateAll(data.data(), data.size(), out, size_t(64) << 20);
        text.assign(out.begin(), out.end());
    } else {
        text.assign(reinterpret_cast<const char*>(data.data()), data.size());
    }
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find_first_of("\r\n", i);
        if (e == std::string::npos)
            e = text.size();
        lines.push_back(text.substr(i, e - i));
        // CR, LF, CR LF and LF CR each end one line.
        if (e < text.size()) {
            const char c = text[e];
            ++e;
            if (e < text.size() && (text[e] == '\r' || text[e] == '\n') && text[e] != c)
                ++e;
        }
        i = e;
    }
    // Expansion has to see the blank lines too, because every line refers to the one directly
    // before it. They are dropped only afterwards.
    if (frontCoded)
        ExpandFrontCoding(lines);
    for (const std::string& l : lines)
        if (!l.empty())
            items.push_back(Utf8ToUtf16(l));
    return items;
}

// Turns a "to" part written as ^_#U plus groups of four hex digits into text: "x\t^_#U00410042"
// becomes "x\tAB". An item without the mark, or with a character that is not a hex digit in a full
// group, comes back unchanged.
std::u16string DecodeCharEscape(std::u16string_view item)
{
    const size_t tab = item.find(u'\t');
    if (tab == std::u16string_view::npos || item.substr(tab + 1, 4) != u"^_#U")
        return std::u16string(item);
    std::u16string r(item.substr(0, tab + 1));
    std::u16string_view hex = item.substr(tab + 5);
    // Each group is one UTF-16 unit, so a character beyond U+FFFF takes two groups. An incomplete
    // group at the end is ignored.
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int d = HexDigitValue(hex[i + k]);
            if (d < 0)
                return std::u16string(item);
            v = v * 16 + uint32_t(d);
        }
        r += char16_t(v);
    }
    return r;
}

std::u16string DefaultSL(int32_t language)
{
    std::u16string s = Range(2, 9) + u"\u000B\u000C #$(*+-/@[^_{~\u00A0\u00A1\u00A3\u00AB\u00B0\u00BF\u1680" +
                       Range(0x2000, 0x200B) + u"\u2011\u201C\u201E\u202F\u205F\u20AC\u3000\uFEFF";
    // French leaves out the dollar sign, the left guillemet and the euro sign, unless
    // FrenchDefaults says otherwise.
    if (FrenchDefaults(language))
        std::erase_if(s, [](char16_t c) { return c == u'$' || c == u'\u00AB' || c == u'\u20AC'; });
    return Sorted(s);
}

std::u16string DefaultSR(int32_t language)
{
    // Compared with the general set below, the French one lacks the exclamation mark, percent
    // sign, colon, semicolon, question mark, degree sign and right guillemet, and has the ellipsis
    // in addition.
    if (FrenchDefaults(language))
        return Sorted(Range(2, 9) + u"\u000B\u000C\u0010 )*+,-./@]^_}~\u00A0\u1680" + Range(0x2000, 0x200B) +
                      u"\u2011\u201D\u2026\u202F\u205F\u3000\uFEFF");
    return Sorted(Range(2, 9) + u"\u000B\u000C\u0010 !%)*+,-./:;?@]^_}~\u00A0\u00B0\u00BB\u1680" +
                  Range(0x2000, 0x200B) + u"\u2011\u201D\u202F\u205F\u3000\uFEFF");
}

std::vector<std::u16string> BuiltInList(int32_t language, int which)
{
    std::vector<std::u16string> list = LoadListResource(ResourceName(which, language), kCompressed[which], true);
    // SaveMergedList bisects this list through Contains, so it cannot be left in resource order.
    SortList(list, kCaseSensitive[which]);
    return list;
}

// ---- one language -------------------------------------------------------------------------

TAutocorrectLangOptions::TAutocorrectLangOptions(int32_t language, TSettingsStorage* storage)
{
    // Keeps the primary language only: 1036 and 3084 both become 12, so regional variants share
    // one set of options.
    Language = language & 0x3FF;
    SpecificRuleSet = Language == LangFrench ? 0 : Language == LangSpanish ? 1 : -1;
    // Stands in when neither a storage argument nor an options holder supplies one, so the reads
    // below have an object to work on and fall back to their defaults.
    TSettingsStorage none;
    TOptionsHolder* holder = storage ? nullptr : GetOptionsHolder();
    TSettingsStorage* stored = storage ? storage : holder ? holder->GetStorage() : nullptr;
    TSettingsStorage& s = stored ? *stored : none;
    const std::string key = "Autocorrect\\" + std::to_string(Language);
    s.SelectKey(key);
    // French starts with bit 1 (value 2) cleared. Save passes the same defaults for the flags and
    // quotes, so both places must be changed together.
    Flags = uint32_t(s.ReadIntDef("Flags", Language == LangFrench ? 0x7FFFFFFD : 0x7FFFFFFF));
    Flags2 = uint8_t(s.ReadIntDef("Flags2", DefaultFlags2));
    Quotes = uint8_t(s.ReadInt("Quotes", 0, Language == LangGerman ? 2 : Language == LangFrench ? 1 : 0, 3));
    SL = DefaultSL(Language);
    SR = DefaultSR(Language);
    for (auto [name, set] : {std::pair{"SL", &SL}, std::pair{"SR", &SR}}) {
        const std::u16string v = Utf8ToUtf16(s.ReadString(name, ""));
        // The stored value is a difference, not a full set: each punctuation character that passes
        // Displayable is toggled in the default. A character stored twice would cancel itself out.
        for (size_t i = v.size(); i-- > 0;)
            if (PunctuationChars->Contains(v[i]) && Displayable(v[i]))
                ToggleChar(*set, v[i]);
    }
    // Balanced by PopKey once the last list has been read, so an early return must not be added in
    // between.
    s.PushKey(key + "\\");
    LoadMergedList(s, Language, alCapSentEx, CapSentEx);
    LoadMergedList(s, Language, alOtherEx, OtherEx);
    LoadMergedList(s, Language, alRplcTxt, RplcTxt);
    UpdateMaxReplaceLength();
    const std::string ordName = "Ordinals_" + std::to_string(Language);
    // Ordinals from a resource are fixed for the language and Save leaves them out. Only without
    // such a resource is the user's own list read and later written back.
    if (!zrv::platform::FindResourceData("TXT", ordName).empty()) {
        Ordinals = LoadListResource(ordName, false, false);
        OrdinalsEditable = false;
    } else {
        Ordinals = SplitBarList(ReadListValue(s, "Ordinals", Language), TEmptyItems::Keep);
        OrdinalsEditable = true;
    }
    // Empty items are kept when splitting, so a value without content can arrive as one empty
    // item. Clearing it lets FindOrdinalSuffix stop at its first test.
    if (Ordinals.size() == 1 && Ordinals[0].empty())
        Ordinals.clear();
    // Sorting is put off until FindOrdinalSuffix first needs the order.
    OrdinalsSorted = false;
    s.PopKey();
    PassDecisions.clear();
}

std::unique_ptr<TAutocorrectLangOptions> TAutocorrectLangOptions::CreateCopy(const TAutocorrectLangOptions& source)
{
    auto copy = std::make_unique<TAutocorrectLangOptions>();
    copy->Assign(source);
    return copy;
}

void TAutocorrectLangOptions::Assign(const TAutocorrectLangOptions& source)
{
    Language = source.Language;
    OrdinalsSorted = source.OrdinalsSorted;
    CapSentEx = source.CapSentEx;
    OtherEx = source.OtherEx;
    RplcTxt = source.RplcTxt;
    // The search caches are not copied. Raising the version here makes FindReplacement rebuild its
    // keys for the new list, even if the old list had the same size.
    UpdateMaxReplaceLength();
    PassDecisions = source.PassDecisions;
    Ordinals = source.Ordinals;
    OrdinalsEditable = source.OrdinalsEditable;
    SpecificRuleSet = source.SpecificRuleSet;
    Flags = source.Flags;
    Flags2 = source.Flags2;
    Quotes = source.Quotes;
    SL = source.SL;
    SR = source.SR;
}

// Returns the index in RplcTxt whose "from" equals the text without regard to case, or -1. It
// bisects prepared sort keys instead of comparing strings each time. Although const, it writes to
// its caches, so two threads must not call it on one object at the same time.
int TAutocorrectLangOptions::FindReplacement(std::u16string_view from) const
{
    // The size test cannot notice an item replaced in place. Code that edits RplcTxt therefore has
    // to raise the version through UpdateMaxReplaceLength.
    if (FReplaceKeysVersion != ReplaceVersion || FReplaceKeys.size() != RplcTxt.size()) {
        FReplaceKeys.clear();
        FReplaceKeys.reserve(RplcTxt.size());
        for (const std::u16string& item : RplcTxt)
            FReplaceKeys.push_back(SortKeyNoCase(SortLanguage, std::u16string(FromOf(item)) + u'\t'));
        FReplaceKeysVersion = ReplaceVersion;
        // Remembered answers are positions in the former list and are worthless once the keys are
        // rebuilt.
        FFound.clear();
    }
    std::u16string text(from);
    // Misses are remembered as -1 too, so repeated ordinary words cost only this lookup.
    if (const auto known = FFound.find(text); known != FFound.end())
        return known->second;
    const std::string key = SortKeyNoCase(SortLanguage, text + u'\t');
    int found = -1;
    size_t lo = 0, hi = RplcTxt.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int r = FReplaceKeys[mid].compare(key);
        // If several entries differ only in the case of "from", the one the bisection meets first
        // is returned, which need not be the first in the list.
        if (r == 0) {
            found = int(mid);
            break;
        }
        if (r < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Bounds the memory used: at 8192 remembered words the whole cache is emptied and fills again
    // as needed.
    if (FFound.size() >= 8192)
        FFound.clear();
    FFound.emplace(std::move(text), found);
    return found;
}

// Returns false and leaves the pair untouched for an index out of range, including the -1 that
// FindReplacement gives for no match.
bool TAutocorrectLangOptions::GetReplacement(int index, TReplaceText_Pair& pair) const
{
    if (index < 0 || size_t(index) >= RplcTxt.size())
        return false;
    const std::u16string& item = RplcTxt[size_t(index)];
    const size_t tab = item.find(u'\t');
    pair.From = tab == std::u16string::npos ? item : item.substr(0, tab);
    pair.To = tab == std::u16string::npos ? std::u16string() : item.substr(tab + 1);
    return true;
}

// An entry whose "from" matches apart from case is overwritten, so adding "Teh" replaces an
// existing "teh" instead of standing beside it.
void TAutocorrectLangOptions::AddReplacement(std::u16string_view from, std::u16string_view to)
{
    std::u16string item = std::u16string(from) + u'\t' + std::u16string(to);
    const int i = FindReplacement(from);
    if (i >= 0)
        RplcTxt[size_t(i)] = std::move(item);
    else
        InsertSorted(RplcTxt, std::move(item), true);
    // Must come after the edit. An overwritten item leaves the list size unchanged, and only the
    // new version tells FindReplacement to drop its keys.
    UpdateMaxReplaceLength();
}

void TAutocorrectLangOptions::UpdateMaxReplaceLength()
{
    MaxReplaceLength = 0;
    // Lengths are in UTF-16 units of the "from" part: "teh\tthe" counts as 3. Starting from zero
    // lets the maximum shrink when the longest entry is gone.
    for (const std::u16string& item : RplcTxt)
        MaxReplaceLength = std::max(MaxReplaceLength, int32_t(FromOf(item).size()));
    ReplaceListChanged = true;
    ++ReplaceVersion;
}

// Returns the index of the first entry equal without regard to case, or -1. The list must be in
// case-insensitive order over whole items, as the two exception lists are.
int TAutocorrectLangOptions::FindNoCase(const std::vector<std::u16string>& list, std::u16string_view item)
{
    auto it = std::lower_bound(list.begin(), list.end(), item, [](const std::u16string& a, std::u16string_view b) {
        return CompareNoCase(SortLanguage, a, b) < 0;
    });
    if (it != list.end() && CompareNoCase(SortLanguage, *it, item) == 0)
        return int(it - list.begin());
    return -1;
}

void TAutocorrectLangOptions::InsertSorted(std::vector<std::u16string>& list, std::u16string item, bool caseSensitive)
{
    // A new item goes behind those that compare equal. Duplicates are not checked here, so callers
    // look for the item first.
    auto it = std::upper_bound(list.begin(), list.end(), item, [&](const std::u16string& a, const std::u16string& b) {
        return CompareItems(a, b, caseSensitive) < 0;
    });
    list.insert(it, std::move(item));
}

// Writes the character sets and word lists as differences from the defaults, which must be
// computed exactly as in the constructor for the values to read back the same.
void TAutocorrectLangOptions::Save(TSettingsStorage& ini) const
{
    ini.SelectKey("Autocorrect\\" + std::to_string(Language));
    ini.WriteIntIfChanged("Flags", int32_t(Flags), Language == LangFrench ? 0x7FFFFFFD : 0x7FFFFFFF);
    ini.WriteIntIfChanged("Flags2", Flags2, DefaultFlags2);
    ini.WriteIntIfChanged("Quotes", Quotes, Language == LangGerman ? 2 : Language == LangFrench ? 1 : 0);
    ini.WriteWideIfNotEmpty("SL", StoredSetDiff(DefaultSL(Language), SL));
    ini.WriteWideIfNotEmpty("SR", StoredSetDiff(DefaultSR(Language), SR));
    SaveMergedList(ini, Language, alCapSentEx, CapSentEx);
    SaveMergedList(ini, Language, alOtherEx, OtherEx);
    SaveMergedList(ini, Language, alRplcTxt, RplcTxt);
    if (OrdinalsEditable && !Ordinals.empty())
        ini.WriteString("Ordinals", Utf16ToUtf8(JoinBarList(Ordinals)));
}

// ---- the manager ----------------------------------------------------------------------------

TAutocorrectManager::TAutocorrectManager() = default;
TAutocorrectManager::~TAutocorrectManager() = default;

TAutocorrectLangOptions& TAutocorrectManager::GetLangOptions(int32_t language)
{
    const int32_t primary = language & 0x3FF;
    // Asking for 1033 or 2057 gives the same English entry, since both reduce to 9. Entries are
    // held by pointer, so references handed out earlier stay valid when the vector grows.
    for (auto it = Languages.rbegin(); it != Languages.rend(); ++it)
        if ((*it)->Language == primary)
            return **it;
    Languages.push_back(std::make_unique<TAutocorrectLangOptions>(primary));
    return *Languages.back();
}

// Each call needs a matching EndPass. A second call in between would empty the list of disabled
// windows, and since those are no longer enabled they would not be recorded again.
void TAutocorrectManager::BeginPass()
{
    PromptShown = false;
    // The pass is modal: only its prompt (hidden until the first change)
    // takes input while it runs.
    DisabledWindows.clear();
    if (Screen)
        for (int i = 0; i < Screen->FormCount(); ++i) {
            TCustomForm* f = Screen->Forms(i);
            // Only windows that are enabled now are recorded, so EndPass does not enable one that
            // was disabled for another reason.
            if (f->HandleAllocated() && IsWindowVisible(f->Handle()) && IsWindowEnabled(f->Handle())) {
                EnableWindow(f->Handle(), FALSE);
                DisabledWindows.push_back(f->Handle());
            }
        }
}

void TAutocorrectManager::EndPass()
{
    // Decisions taken during a pass apply to that pass only and must not carry over to the next
    // one.
    for (auto& l : Languages)
        l->PassDecisions.clear();
    for (HWND w : DisabledWindows)
        if (IsWindow(w))
            EnableWindow(w, TRUE);
    DisabledWindows.clear();
    // Comes after the windows are enabled again, because the main window may have been among those
    // disabled.
    if (TCustomForm* main = GetMainForm(); main && main->HandleAllocated() && IsWindowVisible(main->Handle()))
        SetActiveWindow(main->Handle());
}

void TAutocorrectManager::SaveAll(TIniFile* ini)
{
    if (!ini)
        return;
    TOptionsHolder* holder = GetOptionsHolder();
    TSettingsStorage* stored = holder ? holder->GetStorage() : nullptr;
    // Gives null both when there is no storage and when the storage is not an ini file. The tests
    // below depend on telling these cases apart through "stored".
    auto* storedIni = dynamic_cast<TIniFile*>(stored);
    // Older settings, and languages not used since start-up, are loaded so
    // that every stored language is written again in the current form.
    if (stored && (GetSettingsVersion() < 40201002 || (storedIni && !storedIni->WriteMode())))
        for (int id = 0; id <= 146; ++id)
            if (stored->KeyExists("Autocorrect\\" + std::to_string(id)))
                GetLangOptions(id);
    // With current settings held in a storage other than an ini file, nothing is written here.
    if (GetSettingsVersion() >= 40201002 && stored && !storedIni)
        return;
    for (auto& l : Languages)
        l->Save(*ini);
}

TAutocorrectManager& GetAutocorrectManager()
{
    auto& m = ProofingSession.Autocorrect;
    if (!m)
        m = std::make_unique<TAutocorrectManager>();
    return *m;
}

// Unlike GetAutocorrectManager this creates nothing and may return null, so callers have to test
// the result.
TAutocorrectManager* AutocorrectManagerIfAny()
{
    return ProofingSession.Autocorrect.get();
}

void FreeAutocorrectManager()
{
    // References from GetAutocorrectManager and GetLangOptions end here. The next request for the
    // manager builds a new one, which loads its languages afresh.
    ProofingSession.Autocorrect.reset();
}

// ---- language routines --------------------------------------------------------------------------

bool ParseOrdinalWord(std::u16string_view word, bool allowRoman, std::u16string& number, bool& isRoman,
                      std::u16string& ending)
{
    // Splits a word into a decimal number and the rest: "21st" gives "21" and "st", and "XIVe"
    // gives "14" and "e" with isRoman set. It succeeds only if both parts are present.
    number.clear();
    ending.clear();
    isRoman = false;
    static const std::u16string_view roman = u"CDILMVX";
    size_t n = 0;
    // Only capital letters count as Roman digits. A first letter from this set commits the word to
    // the Roman branch, and an unusable numeral leaves the number empty, so the call fails.
    if (allowRoman && !word.empty() && roman.find(word[0]) != std::u16string_view::npos) {
        while (n < word.size() && roman.find(word[n]) != std::u16string_view::npos)
            ++n;
        isRoman = true;
        const int32_t v = RomanToInt(word.substr(0, n), -1);
        if (v > 0)
            number = Utf8ToUtf16(std::to_string(v));
    } else {
        while (n < word.size() && word[n] >= u'0' && word[n] <= u'9')
            ++n;
        number = std::u16string(word.substr(0, n));
    }
    ending = std::u16string(word.substr(n));
    return !number.empty() && !ending.empty();
}

// Puts entries with the longest number first, so "11th" comes before "1st". FindOrdinalSuffix
// relies on this to let the more specific rule win. Roman entries count by their decimal form,
// "XIV" as two digits.
void SortOrdinals(TAutocorrectLangOptions& options)
{
    struct TEntry {
        std::u16string Item;
        size_t NumberLength;
    };
    std::vector<TEntry> entries;
    for (const std::u16string& o : options.Ordinals) {
        std::u16string number, ending;
        bool roman = false;
        ParseOrdinalWord(o, true, number, roman, ending);
        entries.push_back({o, number.size()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        if (a.NumberLength != b.NumberLength)
            return a.NumberLength > b.NumberLength;
        return CompareNoCase(SortLanguage, a.Item, b.Item) < 0;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        options.Ordinals[i] = std::move(entries[i].Item);
    options.OrdinalsSorted = true;
}

// Finds the part of an ordinal that follows its number. On success the start and length are in
// UTF-16 units of the word, and on failure both are 0.
bool FindOrdinalSuffix(TAutocorrectLangOptions& options, std::u16string_view word, int32_t& endingStart,
                       int32_t& endingLength)
{
    endingStart = 0;
    endingLength = 0;
    if (options.Ordinals.empty())
        return false;
    if (!options.OrdinalsSorted)
        SortOrdinals(options);
    const bool french = options.Language == LangFrench;
    std::u16string number, ending;
    bool roman = false;
    if (!ParseOrdinalWord(word, options.Language == LangEnglish || french, number, roman, ending))
        return false;
    if (roman) {
        // Ordinary capitalised words can look Roman: "Dans" reads as 500 followed by "ans".
        // Requiring a value of at most 30 and a lower-case ending keeps these out.
        if (LanguageLowerCase(SortLanguage, ending) != ending || std::stoi(Utf16ToUtf8(number)) > 30)
            return false;
        static const char16_t* const notOrdinal[] = {u"le", u"les", u"ce", u"ces", u"cet", u"cette",
                                                      u"de", u"des", u"me", u"mes"};
        if (french)
            for (const char16_t* w : notOrdinal)
                if (CompareNoCase(SortLanguage, word, w) == 0)
                    return false;
    }
    size_t best = 0;
    for (const std::u16string& entry : options.Ordinals) {
        std::u16string eNumber, eEnding;
        bool eRoman = false;
        if (!ParseOrdinalWord(entry, true, eNumber, eRoman, eEnding))
            continue;
        // The entry's number must equal the last digits of the word's number, so "1st" covers 21
        // and 101 as well.
        if (eNumber.size() > number.size() || number.compare(number.size() - eNumber.size(), eNumber.size(), eNumber))
            continue;
        // Once a longer number has matched, shorter ones no longer count. For "11st" the entry
        // "11th" matches the digits but not the ending and sets best to 2, so "1st" ends the
        // search and the word is refused.
        if (eNumber.size() < best)
            break;
        // French endings must match in case as well, while other languages ignore case.
        const bool same = french ? eEnding == ending : CompareNoCase(SortLanguage, eEnding, ending) == 0;
        if (same && !IsException(options, word)) {
            endingStart = int32_t(word.size() - ending.size());
            endingLength = int32_t(ending.size());
            return true;
        }
        best = eNumber.size();
    }
    return false;
}

// Each row holds the opening and closing double marks, then the opening and closing single marks,
// then a terminating zero. A style outside 0 to 3 is clamped to the nearest row.
const char16_t* QuoteStyleMarks(int style)
{
    static const char16_t marks[4][5] = {{u'\u201C', u'\u201D', u'\u2018', u'\u2019', 0},
                                         {u'\u00AB', u'\u00BB', u'\u2018', u'\u2019', 0},
                                         {u'\u201E', u'\u201C', u'\u2018', u'\u2019', 0},
                                         {u'\u00BB', u'\u00AB', u'\u2018', u'\u2019', 0}};
    return marks[std::clamp(style, 0, 3)];
}

bool IsOpeningQuote(const TAutocorrectLangOptions& options, char16_t ch)
{
    const int q = options.Quotes;
    // The same character can open in one style and close in another: U+201C closes only in style
    // 2, and the guillemets swap roles in style 3. IsClosingQuote holds the opposite conditions,
    // so both must be edited together.
    return ch == u'\u201E' || (ch == u'\u201C' && q != 2) || (ch == u'\u00BB' && q == 3) ||
           (ch == u'\u00AB' && q != 3);
}

bool IsClosingQuote(const TAutocorrectLangOptions& options, char16_t ch)
{
    const int q = options.Quotes;
    return ch == u'\u201D' || (ch == u'\u201C' && q == 2) || (ch == u'\u00AB' && q == 3) ||
           (ch == u'\u00BB' && q != 3);
}

bool IsOpeningMark(const TAutocorrectLangOptions& options, char16_t ch)
{
    return IsOpeningQuote(options, ch) || ch == u'(' || ch == u'[' || ch == u'{';
}

bool IsClosingMark(const TAutocorrectLangOptions& options, char16_t ch)
{
    return IsClosingQuote(options, ch) || ch == u')' || ch == u']' || ch == u'}';
}

char16_t GetSmartSpaceChar(const TAutocorrectLangOptions& options, char16_t ch)
{
    const uint8_t f = options.Flags2;
    // Without this flag the thin-space flags have no effect and a plain space is returned.
    if (!(f & ac2NonBreakingSpaces))
        return u' ';
    // The narrow no-break space is used only for the marks whose own flag is set. Everything else
    // gets the ordinary no-break space.
    if (((f & ac2ThinBeforeExclaim) && (ch == u'!' || ch == u';' || ch == u'?')) ||
        ((f & ac2ThinInGuillemets) && (ch == u'\u00AB' || ch == u'\u00BB')) || ((f & ac2ThinBeforeColon) && ch == u':'))
        return u'\u202F';
    return u'\u00A0';
}

bool WordInTable(const TAutocorrectLangOptions& options, const char* const* table, size_t count,
                 std::u16string_view word)
{
    const uint32_t locale = uint32_t(options.Language) | 0x400;
    std::u16string w = LanguageUpperCase(locale, word);
    // With folding, capitals typed without accents still match: "COERCIBILITE" finds
    // "coercibilité". Both sides must be folded, or accented entries would stop matching.
    const bool fold = options.Language == LangFrench && (options.Flags & 4);
    if (fold)
        w = FoldAccentedCapitals(w);
    for (size_t i = 0; i < count; ++i) {
        std::u16string e = Utf8ToUtf16(table[i]);
        // Rejects most entries before the costlier upper-casing. The length is taken after
        // conversion because the table is UTF-8 and accented letters take more than one byte
        // there.
        if (e.size() != word.size())
            continue;
        e = LanguageUpperCase(locale, e);
        if (fold)
            e = FoldAccentedCapitals(e);
        if (e == w)
            return true;
    }
    return false;
}

std::u16string JoinLigatures(const TAutocorrectLangOptions& options, std::u16string_view text)
{
    // The flag is consulted for French only. In other languages the text goes on to JoinWord
    // whatever the flag says, so callers decide there.
    if (options.Language == LangFrench && !(options.Flags & acLigatureJoining))
        return std::u16string(text);
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        // Control characters are copied as they are and separate the runs. Spaces do not separate,
        // so the word tables in JoinWord apply only where a run is exactly one word.
        if (text[i] < 32) {
            out += text[i++];
            continue;
        }
        size_t e = i;
        while (e < text.size() && text[e] >= 32)
            ++e;
        out += JoinWord(options, std::u16string(text.substr(i, e - i)));
        i = e;
    }
    return out;
}

bool ExpandLigatures(const TAutocorrectLangOptions& options, std::u16string& word)
{
    // The spell checker's base data writes ligatures out by the same rule.
    TProofingData plain;
    // The qualified name calls the base class version directly, without virtual dispatch.
    std::u16string out = plain.TProofingData::ExpandLigatures(options.Language | 0x400, word);
    if (out == word)
        return false;
    word = std::move(out);
    return true;
}

bool ChangesWhenLowered(char16_t c)
{
    if (c < 0x80) // the list language is English: plain letters need no tables
        return c >= u'A' && c <= u'Z';
    // Looks at a single UTF-16 unit, so the halves of a surrogate pair are tested separately and
    // not as one letter.
    const std::u16string s(1, c);
    return LanguageLowerCase(SortLanguage, s) != s;
}

bool ChangesWhenRaised(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z';
    const std::u16string s(1, c);
    return LanguageUpperCase(SortLanguage, s) != s;
}

bool HasCapitals(std::u16string_view s)
{
    return std::any_of(s.begin(), s.end(), ChangesWhenLowered);
}

// Also true for text that upper-casing leaves alone, such as digits or an empty string.
bool AllCapitals(std::u16string_view s)
{
    return LanguageUpperCase(SortLanguage, s) == s;
}

// Tells whether a word is listed in OtherEx, with answers remembered for short lists. The caches
// are written even though the options are const, so calls on one object must not overlap between
// threads.
bool IsException(const TAutocorrectLangOptions& options, std::u16string_view word)
{
    const auto look = [&] {
        const int i = TAutocorrectLangOptions::FindNoCase(options.OtherEx, word);
        if (i < 0)
            return false;
        const std::u16string& entry = options.OtherEx[size_t(i)];
        // An entry with capitals is strict: "pH" covers "pH" and the all-capital "PH" but not
        // "ph". An entry without capitals, such as "etc", covers every spelling in case.
        return entry == word || !HasCapitals(entry) || AllCapitals(word);
    };
    // Comparing a long list with its copy would cost more than the search.
    if (options.OtherEx.size() > 64)
        return look();
    const auto same = [](const std::u16string& a, const std::u16string& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
    };
    // The list carries no version number, so it is compared with the copy the answers were based
    // on. Any edit, even of case alone, discards them.
    if (!std::equal(options.OtherEx.begin(), options.OtherEx.end(), options.FExceptionsAsked.begin(),
                    options.FExceptionsAsked.end(), same)) {
        options.FExceptionsAsked = options.OtherEx;
        options.FExceptionAnswers.clear();
    }
    std::u16string key(word);
    if (const auto known = options.FExceptionAnswers.find(key); known != options.FExceptionAnswers.end())
        return known->second;
    const bool answer = look();
    if (options.FExceptionAnswers.size() >= 8192)
        options.FExceptionAnswers.clear();
    options.FExceptionAnswers.emplace(std::move(key), answer);
    return answer;
}

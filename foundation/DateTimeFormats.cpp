/*
 * Keeps numbered lists of date and time format strings per language, lets a user override single
 * entries, and loads and saves those choices. A format is identified by its position in one of
 * three built-in tables, with date formats first and time formats after them; defaults, overrides
 * and the settings all use that same number. One shared list holds an entry per language, filled
 * by loading or on the first lookup, and saving writes out just the entries that differ from the
 * defaults.
 */
#include "foundation/DateTimeFormats.h"

#include <algorithm>

#include "foundation/NameTables.h"
#include "foundation/Settings.h"
#include "foundation/Utils.h"
#include "platform/Format.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"

using zrv::platform::Utf8ToUtf16;

int UserDefaultLanguageOverride = 0;

namespace {

// Positions matter in all three tables: the first two entries are the system's own date formats,
// and saved settings refer to entries by index. Inserting or reordering entries would change what
// stored numbers mean.
const char16_t* const kOthers[] = {
    u"ddddd", u"dddddd", u"dd MMMM yyyy", u"dd/MM/yy", u"yyyy-MM-dd", u"dd-MMM-yy", u"dd.MM.yyyy", u"dd MMM. yy",
    u"MMMM yy", u"MMM-yy", u"dd/MM/yyyy HH:mm", u"dd/MM/yyyy HH:mm:ss", u"dd/MM/yyyy HH:mm tt",
    u"dd/MM/yyyy HH:mm:ss tt", u"dddd, dd MMMM yyyy, HH:mm", u"dddd, dd MMMM yyyy, hh:mm tt",
    u"dddd, dd MMMM yyyy, HH:mm:ss", u"dddd, dd MMMM yyyy, hh:mm:ss tt", u"HH:mm", u"HH:mm:ss", u"h:mm tt",
    u"h:mm:ss tt",
};
const char16_t* const kEnglish[] = {
    u"ddddd", u"dddddd", u"MMMM dd, yyyy", u"dd MMMM yyyy", u"M/dd/yy", u"yyyy-MM-dd", u"dd-MMM-yy", u"M.dd.yyyy",
    u"MMM. dd, yy", u"MMMM yy", u"M/dd/yyyy HH:mm", u"M/dd/yyyy HH:mm:ss", u"M/dd/yyyy HH:mm tt",
    u"M/dd/yyyy HH:mm:ss tt", u"dddd, MMMM dd, yyyy, HH:mm", u"dddd, MMMM dd, yyyy, hh:mm tt",
    u"dddd, MMMM dd, yyyy, HH:mm:ss", u"dddd, MMMM dd, yyyy, hh:mm:ss tt", u"HH:mm", u"HH:mm:ss", u"h:mm tt",
    u"h:mm:ss tt",
};
const char16_t* const kFrench[] = {
    u"ddddd", u"dddddd", u"dd/MM/yy", u"'le' dd/MM/yy", u"dd/MM/yyyy", u"'le' dd/MM/yyyy", u"dd.MM.yyyy",
    u"dd.MM.yy", u"yy-MM-dd", u"dddd d MMMM yyyy", u"'le' d MMMM yyyy", u"dddd, 'le' d MMMM yyyy",
    u"'le' dddd d MMMM yyyy", u"d MMMM, yyyy", u"dd-MMM-yyyy", u"dd-MMM-yy", u"MMMM yyyy", u"dd/MM/yyyy HH:mm:ss",
    u"dddd, d MMMM yyyy HH:mm:ss", u"dddd, d MMMM yyyy HH:mm", u"dddd, hh:mm", u"d MMMM yyyy, hh:mm",
    u"dd-MMM-yy, hh:mm", u"dddd, dd-MMM-yy hh:mm", u"dd-MMM-yy, HH:mm", u"dd-MMM-yy, HH:mm:ss",
    u"dddd d MMMM yyyy, hh:mm", u"dddd d MMMM yyyy, hh:mm:ss", u"HH:mm", u"HH:mm:ss", u"hh 'h' mm",
};
// Ties the table sizes to the counts in AllFormatCount, which is the sole bound checked before a
// table is indexed.
static_assert(std::size(kOthers) == 22 && std::size(kEnglish) == 22 && std::size(kFrench) == 31);

// Groups other than 1 and 2 share table 0, so an unexpected group number still selects a valid
// table.
int GroupIndex(int group) { return group == 1 || group == 2 ? group : 0; }

bool IsUserLanguage(int language) { return language == UserDefaultLanguage(); }

// "a||b" -> {"a", "b"}; "" -> {}.
} // namespace

// This is also the index of the first time format: 18 in the two shorter tables and 28 in the
// French one, which is "HH:mm" in each.
int DateFormatCount(int group) { return GroupIndex(group) == 2 ? 28 : 18; }
int AllFormatCount(int group) { return GroupIndex(group) == 2 ? 31 : 22; }
int DefaultDateFormat(int) { return 0; }
int DefaultTimeFormat(int group) { return DateFormatCount(group); }

const char16_t* BuiltInDateTimeFormat(int group, int n)
{
    if (n < 0 || n >= AllFormatCount(group))
        return u"";
    switch (GroupIndex(group)) {
    case 1: return kEnglish[n];
    case 2: return kFrench[n];
    default: return kOthers[n];
    }
}

int UserDefaultLanguage()
{
    // Zero means no override.
    if (UserDefaultLanguageOverride)
        return UserDefaultLanguageOverride;
    std::string name = SessionTimeLocaleName();
    // Turns a name such as "en_US" into "en-US" before the lookup.
    std::replace(name.begin(), name.end(), '_', '-');
    if (int id = name.empty() ? 0 : LocaleNameToId(name))
        return id;
    // Reached when the name is empty or its lookup gives 0, so the result is never zero.
    return 1033;
}

// Out-of-range numbers, such as the -1 passed for "not set", fall back to defaults. A time must
// lie in the time part of the table: with 18 date formats, time 5 is refused and becomes 18, while
// 20 is kept.
TLangDateTimeFormatInfo::TLangDateTimeFormatInfo(int language, const std::vector<std::u16string>& overrides,
                                                 int third, int time, int date)
    : Language(language)
{
    const int g = Group(), dates = DateFormatCount(g), all = AllFormatCount(g);
    Overrides = overrides;
    // One slot per table entry: a short list is padded with empty strings and a long one is cut,
    // so slot n belongs to format n.
    Overrides.resize(size_t(all));
    DefDate = date >= 0 && date < dates ? date : DefaultDateFormat(g);
    DefTime = time >= dates && time < all ? time : DefaultTimeFormat(g);
    Third = third >= 0 && third < all ? third : DefDate;
    // The system's own date formats belong to the user's language only.
    if (!IsUserLanguage(language)) {
        // For another language an unset date first becomes 0 and then 2, the first format with an
        // explicit pattern.
        if (DefDate <= 1)
            DefDate = 2;
        if (Third <= 1)
            Third = 2;
    }
}

int TLangDateTimeFormatInfo::Group() const { return LanguageGroup(Language); }

// An empty override means the built-in text applies, so an override can't blank a format. Numbers
// outside the table give an empty string.
std::u16string TLangDateTimeFormatInfo::FormatText(int n) const
{
    if (n >= 0 && size_t(n) < Overrides.size() && !Overrides[size_t(n)].empty())
        return Overrides[size_t(n)];
    return BuiltInDateTimeFormat(Group(), n);
}

TDateTimeFormatInfo& DateTimeFormats()
{
    static TDateTimeFormatInfo info;
    return info;
}

// Entries are held through unique_ptr, so a returned pointer survives later additions to the list.
// LoadDateTime clears the list and ends the life of every earlier entry.
TLangDateTimeFormatInfo* FindOrAddDateTimeInfo(int language)
{
    auto& items = DateTimeFormats().Items;
    for (auto& i : items)
        if (i->Language == language)
            return i.get();
    items.push_back(std::make_unique<TLangDateTimeFormatInfo>(language, std::vector<std::u16string>(), -1, -1, -1));
    return items.back().get();
}

// Decides whether an entry is worth saving: any override, or a default that differs from the
// built-in one.
bool HasUserDateTimeData(const TLangDateTimeFormatInfo& info)
{
    for (const auto& o : info.Overrides)
        if (!o.empty())
            return true;
    const int g = info.Group();
    const bool own = IsUserLanguage(info.Language);
    // The constructor moves other languages from date 0 to 2, so 2 counts as unchanged for them.
    // Without this, merely looking up such a language would get it saved.
    const bool defaultDate = info.DefDate == DefaultDateFormat(g) || (!own && info.DefDate == 2);
    return !defaultDate || info.DefTime != DefaultTimeFormat(g);
}

// Bit 1 of kinds asks for dates and bit 2 for times, so 3 gives both. Each result carries its
// original table number, which can differ from its place in the list once entries are skipped.
std::vector<TDateTimeFormatEntry> DateTimeFormatList(
    const TLangDateTimeFormatInfo& info, int kinds, bool dropDuplicates,
    const std::function<std::u16string(const std::u16string&)>& formatNow)
{
    const int g = info.Group(), dates = DateFormatCount(g), all = AllFormatCount(g);
    const bool own = IsUserLanguage(info.Language);
    std::vector<TDateTimeFormatEntry> list;
    std::vector<std::u16string> shown;
    // Taken once, so the built-in formatting compares all entries against the same instant.
    const TDateTime moment = Now();
    for (int n = 0; n < all; ++n) {
        bool isDate = n < dates;
        if (!(kinds & (isDate ? 1 : 2)))
            continue;
        if (n <= 1 && !own)
            continue;
        std::u16string text = info.FormatText(n);
        if (dropDuplicates) {
            // What the format gives for the current moment decides.
            std::u16string now = formatNow ? formatNow(text) : FormatDateTime(text, moment);
            // The first format with a given result stays. If "ddddd" currently gives the same text
            // as "dd/MM/yy", the latter is left out, so the list can vary with the moment and the
            // system settings.
            if (std::find(shown.begin(), shown.end(), now) != shown.end())
                continue;
            shown.push_back(now);
        }
        list.push_back({text, n});
    }
    return list;
}

void LoadDateTime(TSettingsStorage* s)
{
    TDateTimeFormatInfo& d = DateTimeFormats();
    d.Items.clear();
    s->SelectKey("DateTime");
    s->ReadPacked("Flags", &d.Flags[0], 0, 0x0104, 0, &d.Flags[1]);
    int count = s->ReadInt("Count", 0, 0, 1000);
    for (int i = 0; i < count; ++i) {
        s->SelectKey("DateTime\\" + std::to_string(i));
        int lang = s->ReadIntOrZero("Lang");
        if (lang <= 0)
            continue;
        int date = s->ReadIntDef("DefDateFmt", -1);
        int time = s->ReadIntDef("DefTimeFmt", -1);
        // Empty items must be kept, because an override's position is its format number: "||x"
        // overrides format 2.
        std::vector<std::u16string> overrides = SplitBarList(s->ReadWideOrEmpty("Overrides"), TEmptyItems::Keep);
        bool known = false;
        for (const auto& it : d.Items)
            known = known || it->Language == lang;
        // The first entry for a language wins and later duplicates are ignored, which keeps one
        // entry per language as FindOrAddDateTimeInfo does. The third format isn't read, so it
        // starts equal to the default date.
        if (!known)
            d.Items.push_back(std::make_unique<TLangDateTimeFormatInfo>(lang, overrides, -1, time, date));
    }
    s->SelectKey("DateTime");
}

void SaveDateTime(TIniFile* ini)
{
    const TDateTimeFormatInfo& d = DateTimeFormats();
    ini->SelectKey("DateTime");
    ini->WritePacked("Flags", d.Flags[0], 0, d.Flags[1]);
    // Filtered before writing, so that Count matches the number of subkeys and these run from 0
    // without gaps, as the loading loop expects.
    std::vector<const TLangDateTimeFormatInfo*> kept;
    for (const auto& i : d.Items)
        if (HasUserDateTimeData(*i))
            kept.push_back(i.get());
    ini->WriteIntIfNonZero("Count", int32_t(kept.size()));
    for (size_t k = 0; k < kept.size(); ++k) {
        const TLangDateTimeFormatInfo& i = *kept[k];
        ini->SelectKey("DateTime\\" + std::to_string(k));
        ini->WriteInt("Lang", i.Language);
        ini->WriteInt("DefDateFmt", i.DefDate);
        ini->WriteInt("DefTimeFmt", i.DefTime);
        std::u16string lines = JoinBarList(i.Overrides);
        // Nothing but separators: no overrides.
        if (lines.find_first_not_of(u'|') == std::u16string::npos)
            lines.clear();
        ini->WriteWide("Overrides", lines);
    }
}

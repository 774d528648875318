#pragma once
// The date and time formats the date-and-time field dialog offers: built-in
// tables for three language groups and the user's own per language.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSettingsStorage;
class TIniFile;

int DateFormatCount(int group);
int AllFormatCount(int group);
int DefaultDateFormat(int group);
int DefaultTimeFormat(int group);
// The built-in text of format n of a group (0 others, 1 English (US), 2 French).
const char16_t* BuiltInDateTimeFormat(int group, int n);

// The user's default language id (from the locale of the session).
int UserDefaultLanguage();
extern int UserDefaultLanguageOverride; // tests: 0 = ask the session

struct TLangDateTimeFormatInfo {
    // Defaults outside their range fall back as the loader does.
    TLangDateTimeFormatInfo(int language, const std::vector<std::u16string>& overrides, int third, int time,
                            int date);
    int Language;
    int DefDate, DefTime, Third;
    std::vector<std::u16string> Overrides; // one per format number, "" = built-in
    int Group() const;
    std::u16string FormatText(int n) const;
};

struct TDateTimeFormatInfo {
    std::vector<std::unique_ptr<TLangDateTimeFormatInfo>> Items;
    uint8_t Flags[2] = {0, 0}; // the dialog's two bytes
};
TDateTimeFormatInfo& DateTimeFormats();

TLangDateTimeFormatInfo* FindOrAddDateTimeInfo(int language);
bool HasUserDateTimeData(const TLangDateTimeFormatInfo& info);

struct TDateTimeFormatEntry {
    std::u16string Text;
    int Number;
};
// Kinds: bit 1 date formats, bit 2 time formats. With dropDuplicates a later
// format whose text for the current moment equals an earlier one's is left
// out; formatNow formats it (by default FormatDateTime at the current time).
std::vector<TDateTimeFormatEntry> DateTimeFormatList(
    const TLangDateTimeFormatInfo& info, int kinds, bool dropDuplicates,
    const std::function<std::u16string(const std::u16string& format)>& formatNow = nullptr);

void LoadDateTime(TSettingsStorage* s);
void SaveDateTime(TIniFile* ini);

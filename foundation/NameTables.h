#pragma once
// Built-in name tables: Word field keywords, localised field format
// switches, built-in style names, shape property names and locale names,
// each found by number and by name.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Word field types 0..95. A number without a field type is named "?".
constexpr int WordFieldTypeCount = 96;
std::string_view WordFieldTypeName(int fieldType);
// Field keyword (or one of the aliases "E" and "EX" of XE), ignoring case;
// -1 when unknown.
int FindWordFieldType(std::string_view name);
int FindWordFieldType(std::u16string_view name);

// Field format switches: per row the English switch, then its French,
// German and Spanish names.
enum { SwitchEnglish, SwitchFrench, SwitchGerman, SwitchSpanish };
constexpr int FieldFormatSwitchCount = 6;
extern const std::array<std::array<const char*, 4>, FieldFormatSwitchCount> FieldFormatSwitchTable;
// The row of a French, German or Spanish switch name (exact case); -1 when none.
int FindLocalizedFormatSwitch(std::string_view name);
int FindLocalizedFormatSwitch(std::u16string_view name);

// Built-in style id of a name in the English list and in the list of
// alternative names (ignoring case); -1 when the name is not built in.
int FindBuiltInStyleName(std::string_view name);
int FindBuiltInStyleName(std::u16string_view name);
int FindBuiltInStyleAltName(std::string_view name);
int FindBuiltInStyleAltName(std::u16string_view name);

// Office drawing shape properties that the program knows by name.
constexpr int ShapePropertyCount = 24;
constexpr int32_t ShapePropertyUndefined = INT32_MIN; // 0x80000000
struct TShapePropertyRec {
    const char* Name;
    int32_t Id;
};
// Sorted by name ignoring case.
extern const std::array<TShapePropertyRec, ShapePropertyCount> ShapePropertyTable;
// The id of a name, ignoring case; -1 when absent.
int ShapePropertyByName(std::string_view name);
int ShapePropertyByName(std::u16string_view name);
inline int FindShapePropertyNumber(std::string_view name) { return ShapePropertyByName(name); }
inline int FindShapePropertyNumber(std::u16string_view name) { return ShapePropertyByName(name); }
// Empty when the id has no name here.
std::string_view ShapePropertyName(int id);
int32_t ShapePropertyDefault(int id);

// Locale names with their Windows language identifiers, sorted by name
// (ordinal byte order).
constexpr int LocaleNameCount = 175;
struct TLocaleNameRec {
    const char* Name;
    uint16_t Id;
};
extern const std::array<TLocaleNameRec, LocaleNameCount> LocaleNameTable;

// Two-letter language codes with their primary language numbers, ordered
// by the second letter, then the first; a code stands for primary + 0x400.
constexpr int LanguageCodeCount = 71;
struct TLanguageCodeRec {
    char Code[3];
    uint16_t Primary;
};
extern const std::array<TLanguageCodeRec, LanguageCodeCount> LanguageCodeTable;

// "de-DE" -> 0x0407; a name starting with a digit is a decimal identifier;
// "xx-YY" with an unknown region falls back to the code "xx"; 0 when
// nothing matches.
int LocaleNameToId(std::string_view name);
int LocaleNameToId(std::u16string_view name);
// The locale name of an identifier, or its decimal form when it has none.
std::string LocaleIdToName(int id);

// Group of the built-in date and time formats: 2 French, 1 English (United
// States), 0 any other language.
int LanguageGroup(int languageId);

// Builds the sorted name lists; done at start-up and otherwise on first use.
void InitNameTables();

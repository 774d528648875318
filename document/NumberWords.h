#pragma once
// Numbers as ordinals, cardinal words and ordinal words for list labels.
// Results are UTF-8; the language is a Windows primary language number
// (the low 10 bits of a language identifier).
#include <cstdint>
#include <string>

enum : int {
    plCatalan = 3, plCzech = 5, plDanish = 6, plGerman = 7, plEnglish = 9, plSpanish = 10,
    plFinnish = 11, plFrench = 12, plItalian = 16, plDutch = 19, plNorwegian = 20,
    plPortuguese = 22, plSwedish = 29,
};

// "1st", "2.", "3º", "11:e" ...
std::string OrdinalNumber(int32_t n, int primaryLanguage);
// "One million five"; German, English, Spanish and French words, English
// for other languages; empty for a negative number. Beyond the range the
// words cover (999,999 in German, Spanish and French) the decimal digits.
std::string CardinalText(int32_t n, int primaryLanguage);
// "Twenty-first", "Einundzwanzigste", "Cinquième"; empty for a negative number.
std::string OrdinalText(int32_t n, int primaryLanguage);

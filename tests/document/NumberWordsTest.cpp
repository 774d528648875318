/*
 * Checks how numbers are spelled out as cardinal and ordinal words, and how digits get an ordinal
 * suffix, language by language. A table drives each of the two main tests, and the language may be
 * given as a primary language or as a full identifier. The two features cover different languages:
 * Dutch has a suffix of its own but borrows the English words.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/NumberWords.h"

namespace {

// One row holds both spellings of a number, because the ordinal is mostly the cardinal with its
// last part changed.
struct TWordCase {
    int Lang;
    int32_t N;
    const char* Cardinal;
    const char* Ordinal;
};

// The rows sit where the spelling rules change. German ordinals take -te or -ste by the last two
// digits, so 1008 ends in -achte but 100 in -hundertste. Spanish has "Cien" for exactly 100 and
// before "mil" but "Ciento" before a remainder, and its ordinals equal the cardinals. French uses
// "Premier" for 1 alone, 21 ending in "unième", and 80 loses its final s in the ordinal. The
// largest English row is the highest 32-bit signed value.
const TWordCase WordCases[] = {
    {plEnglish, 0, "Zero", "Zeroth"},
    {plEnglish, 1, "One", "First"},
    {plEnglish, 12, "Twelve", "Twelfth"},
    {plEnglish, 13, "Thirteen", "Thirteenth"},
    {plEnglish, 21, "Twenty-one", "Twenty-first"},
    {plEnglish, 40, "Forty", "Fortieth"},
    {plEnglish, 45, "Forty-five", "Forty-fifth"},
    {plEnglish, 90, "Ninety", "Ninetieth"},
    {plEnglish, 100, "One hundred", "One hundredth"},
    {plEnglish, 101, "One hundred one", "One hundred first"},
    {plEnglish, 2000, "Two thousand", "Two thousandth"},
    {plEnglish, 1000005, "One million five", "One million fifth"},
    {plEnglish, 2147483647, "Two billion one hundred forty-seven million four hundred eighty-three thousand six hundred forty-seven",
     "Two billion one hundred forty-seven million four hundred eighty-three thousand six hundred forty-seventh"},
    {plGerman, 0, "Null", "Nullste"},
    {plGerman, 1, "Eins", "Erste"},
    {plGerman, 3, "Drei", "Dritte"},
    {plGerman, 17, "Siebzehn", "Siebzehnte"},
    {plGerman, 21, "Einundzwanzig", "Einundzwanzigste"},
    {plGerman, 30, "Dreißig", "Dreißigste"},
    {plGerman, 100, "Hundert", "Hundertste"},
    {plGerman, 101, "Hunderteins", "Hunderterste"},
    {plGerman, 200, "Zweihundert", "Zweihundertste"},
    {plGerman, 1000, "Eintausend", "Eintausendste"},
    {plGerman, 1008, "Eintausendacht", "Eintausendachte"},
    {plGerman, 21000, "Einundzwanzigtausend", "Einundzwanzigtausendste"},
    {plGerman, 99999, "Neunundneunzigtausendneunhundertneunundneunzig", "Neunundneunzigtausendneunhundertneunundneunzigste"},
    {plSpanish, 0, "Cero", "Cero"},
    {plSpanish, 16, "Dieciséis", "Dieciséis"},
    {plSpanish, 29, "Veintinueve", "Veintinueve"},
    {plSpanish, 31, "Treinta y uno", "Treinta y uno"},
    {plSpanish, 100, "Cien", "Cien"},
    {plSpanish, 101, "Ciento uno", "Ciento uno"},
    {plSpanish, 500, "Quinientos", "Quinientos"},
    {plSpanish, 735, "Setecientos treinta y cinco", "Setecientos treinta y cinco"},
    {plSpanish, 900, "Novecientos", "Novecientos"},
    {plSpanish, 1000, "Mil", "Mil"},
    {plSpanish, 2001, "Dos mil uno", "Dos mil uno"},
    {plSpanish, 21000, "Veintiún mil", "Veintiún mil"},
    {plSpanish, 100000, "Cien mil", "Cien mil"},
    {plFrench, 0, "Zéro", "Zéro"},
    {plFrench, 1, "Un", "Premier"},
    {plFrench, 5, "Cinq", "Cinquième"},
    {plFrench, 9, "Neuf", "Neuvième"},
    {plFrench, 4, "Quatre", "Quatrième"},
    {plFrench, 21, "Vingt et un", "Vingt et unième"},
    {plFrench, 70, "Soixante-dix", "Soixante-dixième"},
    {plFrench, 71, "Soixante et onze", "Soixante et onzième"},
    {plFrench, 80, "Quatre-vingts", "Quatre-vingtième"},
    {plFrench, 91, "Quatre-vingt-onze", "Quatre-vingt-onzième"},
    {plFrench, 100, "Cent", "Centième"},
    {plFrench, 1000, "Mille", "Millième"},
    {plFrench, 2003, "Deux mille trois", "Deux mille troisième"},
    // Other languages use the English words.
    {plDutch, 3, "Three", "Third"},
};

TEST(NumberWords, CardinalAndOrdinalWordsPerLanguage)
{
    for (const TWordCase& c : WordCases) {
        // Language and number are added to the message, since all rows fail at the same source
        // line.
        EXPECT_EQ(CardinalText(c.N, c.Lang), c.Cardinal) << c.Lang << " " << c.N;
        EXPECT_EQ(OrdinalText(c.N, c.Lang), c.Ordinal) << c.Lang << " " << c.N;
    }
}

// The low ten bits of an identifier hold the primary language: 0x0407 gives 7, German, and 0x0809
// gives 9, English. The country part above them does not affect the result.
TEST(NumberWords, LanguageIdentifierUsesItsPrimaryLanguage)
{
    EXPECT_EQ(CardinalText(5, 0x0407), "Fünf");  // German (Germany)
    EXPECT_EQ(OrdinalNumber(2, 0x0809), "2nd"); // English (United Kingdom)
}

// Below zero both word functions return an empty string, with no minus word and no digits.
TEST(NumberWords, NegativeNumbersGiveNoWords)
{
    for (int lang : {plEnglish, plGerman, plSpanish, plFrench}) {
        EXPECT_EQ(CardinalText(-1, lang), "");
        EXPECT_EQ(OrdinalText(-5, lang), "");
    }
}

struct TOrdinalCase {
    int Lang;
    int32_t N;
    const char* Text;
};

// Suffixes depend on the last digits and not on the size of the number. In English a number ending
// in 11, 12 or 13 takes "th" before the final digit is considered, so 112 gives "112th" but 122
// gives "122nd". Swedish has the same kind of exception: 1 and 21 take ":a", while 11, 12 and 112
// take ":e".
TEST(NumberWords, OrdinalNumberSuffixes)
{
    const TOrdinalCase cases[] = {
        {plEnglish, 1, "1st"}, {plEnglish, 2, "2nd"}, {plEnglish, 3, "3rd"}, {plEnglish, 4, "4th"},
        {plEnglish, 11, "11th"}, {plEnglish, 12, "12th"}, {plEnglish, 13, "13th"}, {plEnglish, 21, "21st"},
        {plEnglish, 112, "112th"}, {plEnglish, 122, "122nd"},
        {plCatalan, 1, "1."}, {plCatalan, 2, "2n"}, {plCatalan, 3, "3r"}, {plCatalan, 4, "4t"},
        {plCatalan, 14, "14èh"}, {plCatalan, 5, "5è"},
        {plCzech, 7, "7."}, {plGerman, 7, "7."}, {plFinnish, 7, "7."}, {plNorwegian, 7, "7."},
        {plDanish, 100, "100ende"}, {plDanish, 1, "1ste"}, {plDanish, 2, "2nden"}, {plDanish, 3, "3dje"},
        {plDanish, 4, "4rde"}, {plDanish, 5, "5te"}, {plDanish, 6, "6te"}, {plDanish, 11, "11te"},
        {plDanish, 12, "12te"}, {plDanish, 30, "30te"}, {plDanish, 7, "7nde"}, {plDanish, 130, "130te"},
        {plSpanish, 3, "3º"}, {plItalian, 3, "3º"}, {plPortuguese, 3, "3º"},
        {plFrench, 1, "1er"}, {plFrench, 2, "2e"}, {plDutch, 8, "8e"},
        {plSwedish, 1, "1:a"}, {plSwedish, 2, "2:a"}, {plSwedish, 3, "3:e"}, {plSwedish, 11, "11:e"},
        {plSwedish, 12, "12:e"}, {plSwedish, 21, "21:a"}, {plSwedish, 112, "112:e"},
    };
    for (const TOrdinalCase& c : cases)
        EXPECT_EQ(OrdinalNumber(c.N, c.Lang), c.Text) << c.Lang << " " << c.N;
}

}

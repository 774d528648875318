#include "document/NumberWords.h"

#include <cstring>
#include <string_view>

namespace {

const char* const GermanUnits[20] = {
    "null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun", "zehn",
    "elf", "zwölf", "dreizehn", "vierzehn", "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
const char* const GermanTens[8] = {"zwanzig", "dreißig", "vierzig", "fünfzig",
                                   "sechzig", "siebzig", "achtzig", "neunzig"};
const char* const EnglishUnits[20] = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const EnglishTens[8] = {"twenty", "thirty", "forty", "fifty",
                                    "sixty", "seventy", "eighty", "ninety"};
const char* const SpanishUnits[30] = {
    "cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve",
    "diez", "once", "doce", "trece", "catorce", "quince", "dieciséis", "diecisiete", "dieciocho", "diecinueve",
    "veinte", "veintiuno", "veintidós", "veintitrés", "veinticuatro", "veinticinco", "veintiséis",
    "veintisiete", "veintiocho", "veintinueve"};
const char* const SpanishTens[7] = {"treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
// 200-900; several are irregular, so they are not built from the unit words.
const char* const SpanishHundreds[10] = {"", "ciento", "doscientos", "trescientos", "cuatrocientos",
                                         "quinientos", "seiscientos", "setecientos", "ochocientos", "novecientos"};
const char* const FrenchUnits[20] = {
    "zéro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix",
    "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
const char* const FrenchTens[4] = {"vingt", "trente", "quarante", "cinquante"};

struct TOrdinalPair {
    const char* Cardinal;
    const char* Ordinal;
};
const TOrdinalPair GermanOrdinals[] = {
    {"null", "nullste"}, {"eins", "erste"}, {"drei", "dritte"}, {"acht", "achte"},
    {"ig", "igste"}, {"hundert", "hundertste"}, {"tausend", "tausendste"}};
const TOrdinalPair EnglishOrdinals[] = {
    {"one", "first"}, {"two", "second"}, {"three", "third"}, {"five", "fifth"}, {"eight", "eighth"},
    {"nine", "ninth"}, {"twelve", "twelfth"}, {"twenty", "twentieth"}, {"thirty", "thirtieth"},
    {"forty", "fortieth"}, {"fifty", "fiftieth"}, {"sixty", "sixtieth"}, {"seventy", "seventieth"},
    {"eighty", "eightieth"}, {"ninety", "ninetieth"}};

bool EndsWith(const std::string& s, std::string_view tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every word starts with an ASCII letter.
std::string Capitalized(std::string s)
{
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = char(s[0] - 32);
    return s;
}

// ---- German: 0..999,999, no spaces ----

std::string GermanBelow100(int32_t n)
{
    if (n < 20)
        return GermanUnits[n];
    const int32_t u = n % 10;
    std::string s = GermanTens[n / 10 - 2];
    if (u == 0)
        return s;
    // "eins" loses its s inside a compound: einundzwanzig.
    return (u == 1 ? std::string("ein") : std::string(GermanUnits[u])) + "und" + s;
}

std::string GermanBelow1000(int32_t n)
{
    std::string s;
    const int32_t h = n / 100, rest = n % 100;
    if (h > 0) {
        if (h > 1)
            s = GermanUnits[h];
        s += "hundert";
    }
    if (rest != 0 || h == 0)
        s += GermanBelow100(rest);
    return s;
}

std::string GermanCardinal(int32_t n)
{
    if (n == 0)
        return "null";
    std::string s;
    if (const int32_t t = n / 1000; t > 0) {
        std::string w = GermanBelow1000(t);
        if (EndsWith(w, "eins"))
            w.pop_back(); // eintausend, hunderteintausend
        s = w + "tausend";
    }
    if (const int32_t rest = n % 1000; rest != 0)
        s += GermanBelow1000(rest);
    return s;
}

// ---- English: the whole 32-bit range ----

std::string EnglishGroup(int32_t n)
{
    std::string s;
    const int32_t h = n / 100, rest = n % 100;
    if (h > 0)
        s = std::string(EnglishUnits[h]) + " hundred";
    if (rest != 0 || s.empty()) {
        if (!s.empty())
            s += ' ';
        if (rest < 20)
            s += EnglishUnits[rest];
        else {
            s += EnglishTens[rest / 10 - 2];
            if (rest % 10 != 0)
                s += std::string("-") + EnglishUnits[rest % 10];
        }
    }
    return s;
}

std::string EnglishCardinal(int32_t n)
{
    if (n == 0)
        return "zero";
    static const struct {
        int32_t Size;
        const char* Name;
    } Groups[] = {{1000000000, " billion"}, {1000000, " million"}, {1000, " thousand"}, {1, ""}};
    std::string s;
    int32_t rest = n;
    for (const auto& g : Groups) {
        const int32_t v = rest / g.Size;
        rest %= g.Size;
        if (v == 0)
            continue;
        if (!s.empty())
            s += ' ';
        s += EnglishGroup(v) + g.Name;
    }
    return s;
}

// ---- Spanish: 0..999,999 ----

std::string SpanishBelow1000(int32_t n)
{
    if (n == 100)
        return "cien";
    const int32_t h = n / 100, rest = n % 100;
    std::string s = h > 0 ? SpanishHundreds[h] : "";
    if (rest != 0 || h == 0) {
        std::string r;
        if (rest < 30)
            r = SpanishUnits[rest];
        else {
            r = SpanishTens[rest / 10 - 3];
            if (rest % 10 != 0)
                r += std::string(" y ") + SpanishUnits[rest % 10];
        }
        s = s.empty() ? r : s + " " + r;
    }
    return s;
}

std::string SpanishCardinal(int32_t n)
{
    if (n == 0)
        return "cero";
    const int32_t t = n / 1000, rest = n % 1000;
    std::string s;
    if (t > 0) {
        s = "mil";
        if (t > 1) {
            std::string w = SpanishBelow1000(t);
            // "uno" shortens before a noun: veintiún mil, treinta y un mil.
            if (EndsWith(w, "veintiuno"))
                w.replace(w.size() - 9, 9, "veintiún");
            else if (EndsWith(w, "uno"))
                w.pop_back();
            s = w + " " + s;
        }
    }
    if (rest != 0)
        s = s.empty() ? SpanishBelow1000(rest) : s + " " + SpanishBelow1000(rest);
    return s;
}

// ---- French: 0..999,999 ----

std::string FrenchBelow100(int32_t n)
{
    if (n < 20)
        return FrenchUnits[n];
    if (n == 80)
        return "quatre-vingts";
    std::string tens;
    int32_t r;
    if (n >= 80) {
        tens = "quatre-vingt";
        r = n - 80;
        return tens + "-" + FrenchUnits[r]; // 81 quatre-vingt-un, 91 quatre-vingt-onze
    }
    if (n >= 60) {
        tens = "soixante";
        r = n - 60;
    } else {
        tens = FrenchTens[n / 10 - 2];
        r = n % 10;
    }
    if (r == 0)
        return tens;
    return tens + (r == 1 || r == 11 ? " et " : "-") + FrenchUnits[r];
}

std::string FrenchBelow1000(int32_t n)
{
    std::string s;
    const int32_t h = n / 100, rest = n % 100;
    if (h == 1)
        s = "cent";
    else if (h > 1)
        s = std::string(FrenchUnits[h]) + " cent";
    if (rest != 0 || s.empty())
        s = s.empty() ? FrenchBelow100(rest) : s + " " + FrenchBelow100(rest);
    return s;
}

std::string FrenchCardinal(int32_t n)
{
    if (n == 0)
        return "zéro";
    const int32_t t = n / 1000, rest = n % 1000;
    std::string s;
    if (t > 0)
        s = t == 1 ? "mille" : FrenchBelow1000(t) + " mille";
    if (rest != 0)
        s = s.empty() ? FrenchBelow1000(rest) : s + " " + FrenchBelow1000(rest);
    return s;
}

std::string CardinalWords(int32_t n, int lang)
{
    switch (lang) {
    case plGerman:
        return n <= 999999 ? GermanCardinal(n) : std::to_string(n);
    case plSpanish:
        return n <= 999999 ? SpanishCardinal(n) : std::to_string(n);
    case plFrench:
        return n <= 999999 ? FrenchCardinal(n) : std::to_string(n);
    default:
        return EnglishCardinal(n);
    }
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}

std::string OrdinalNumber(int32_t n, int primaryLanguage)
{
    const std::string digits = std::to_string(n);
    const int64_t a = n < 0 ? -int64_t(n) : int64_t(n);
    const int32_t m100 = int32_t(a % 100), m10 = int32_t(a % 10);
    switch (primaryLanguage & 0x3FF) {
    case plCatalan:
        switch (a) {
        case 1: return digits + ".";
        case 2: return digits + "n";
        case 3: return digits + "r";
        case 4: return digits + "t";
        case 14: return digits + "èh";
        default: return digits + "è";
        }
    case plCzech:
    case plGerman:
    case plFinnish:
    case plNorwegian:
        return digits + ".";
    case plDanish:
        switch (m100) {
        case 0: return digits + "ende";
        case 1: return digits + "ste";
        case 2: return digits + "nden";
        case 3: return digits + "dje";
        case 4: return digits + "rde";
        case 5: case 6: case 11: case 12: case 30: return digits + "te";
        default: return digits + "nde";
        }
    case plSpanish:
    case plItalian:
    case plPortuguese:
        return digits + "º";
    case plFrench:
        return digits + (a == 1 ? "er" : "e");
    case plDutch:
        return digits + "e";
    case plSwedish:
        return digits + ((m10 == 1 || m10 == 2) && m100 != 11 && m100 != 12 ? ":a" : ":e");
    default:
        if (m100 == 11 || m100 == 12 || m100 == 13)
            return digits + "th";
        switch (m10) {
        case 1: return digits + "st";
        case 2: return digits + "nd";
        case 3: return digits + "rd";
        default: return digits + "th";
        }
    }
}

std::string CardinalText(int32_t n, int primaryLanguage)
{
    if (n < 0)
        return {};
    return Capitalized(CardinalWords(n, primaryLanguage & 0x3FF));
}

std::string OrdinalText(int32_t n, int primaryLanguage)
{
    if (n < 0)
        return {};
    const int lang = primaryLanguage & 0x3FF;
    std::string s = CardinalWords(n, lang);
    switch (lang) {
    case plGerman:
        if (n > 999999)
            return s + ".";
        for (const TOrdinalPair& p : GermanOrdinals)
            if (EndsWith(s, p.Cardinal)) {
                s.replace(s.size() - std::strlen(p.Cardinal), std::strlen(p.Cardinal), p.Ordinal);
                return Capitalized(s);
            }
        return Capitalized(s + "te");
    case plSpanish:
        return Capitalized(s);
    case plFrench:
        if (n == 0)
            return "Zéro";
        if (n == 1)
            return "Premier";
        if (n > 999999)
            return s + "e";
        if (EndsWith(s, "vingts"))
            s.pop_back(); // quatre-vingtième
        if (EndsWith(s, "e"))
            s.pop_back();
        else if (EndsWith(s, "f"))
            s.back() = 'v';
        else if (EndsWith(s, "q"))
            s += 'u';
        return Capitalized(s + "ième");
    default: {
        size_t start = s.size();
        while (start > 0 && IsAsciiLetter(s[start - 1]))
            --start;
        const std::string word = s.substr(start);
        for (const TOrdinalPair& p : EnglishOrdinals)
            if (word == p.Cardinal)
                return Capitalized(s.substr(0, start) + p.Ordinal);
        return Capitalized(s + "th");
    }
    }
}

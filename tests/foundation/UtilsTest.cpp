/*
 * Checks the general helpers for text, numbers, dates and byte records, mostly by running tables
 * of inputs, malformed ones included, against fixed results. Several helpers come in a narrow and
 * a wide version, and some tables are run through both by widening the same ASCII text. Where a
 * helper has an inverse, the test also goes there and back: bar lists, Roman numerals, dates and
 * Base64. Number formatting depends on the global FormatSettings, so tests that change its decimal
 * separator restore it themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TextLines.h"
#include "foundation/Utils.h"
#include "platform/Format.h"

TEST(Utils, FormatIntSpacedGroupsAndRestoresSeparator)
{
    FormatSettings.ThousandSeparator = u',';
    EXPECT_EQ(FormatIntSpaced(0), u"0");
    EXPECT_EQ(FormatIntSpaced(999), u"999");
    EXPECT_EQ(FormatIntSpaced(12345), u"12 345");
    EXPECT_EQ(FormatIntSpaced(1234567), u"1 234 567");
    EXPECT_EQ(FormatIntSpaced(-1234567), u"-1 234 567");
    // The groups are parted by spaces whatever the global separator is, and the global must still
    // hold the comma afterwards.
    EXPECT_EQ(FormatSettings.ThousandSeparator, u',');
}

TEST(Utils, LineBreakEncoding)
{
    // Two bars stand for one line break, so four give an empty line between. The single bar at the
    // end is no pair and stays.
    EXPECT_EQ(ExpandLineBreaks("a||b||||c|"), "a\r\nb\r\n\r\nc|");
    // Only the exact pair CR LF collapses. After b come a lone LF and a lone CR, which stay as
    // they are, and then a full pair.
    EXPECT_EQ(CollapseLineBreaks("a\r\nb\n\r\r\n"), "a||b\n\r||");
    EXPECT_EQ(ExpandLineBreaksW(u"x||\u00E9"), u"x\r\n\u00E9");
    EXPECT_EQ(CollapseLineBreaksW(u"\r\n\r\n"), u"||||");
    EXPECT_EQ(ExpandLineBreaksW(CollapseLineBreaksW(u"one\r\ntwo")), u"one\r\ntwo");
}

TEST(Utils, BarListsSplitAndJoin)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* list;
        V drop, keep;
    } const cases[] = {
        {"", {}, {}},
        {"a", {"a"}, {"a"}},
        {"a||b", {"a", "b"}, {"a", "b"}},
        {"a||||b||", {"a", "b"}, {"a", "", "b", ""}},
        {"||", {}, {"", ""}},
        {"a|b|||c", {"a|b", "|c"}, {"a|b", "|c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(SplitBarList(std::string_view(c.list)), c.drop);
        EXPECT_EQ(SplitBarList(std::string_view(c.list), TEmptyItems::Keep), c.keep);
        // Joining works on the kept items because dropped empties cannot be restored: "||" drops
        // to no items at all.
        EXPECT_EQ(JoinBarList(c.keep), c.list) << "the kept items give the list back";
    }
    EXPECT_EQ(SplitBarList(std::u16string_view(u"\u00E9||x")), (std::vector<std::u16string>{u"\u00E9", u"x"}));
    EXPECT_EQ(JoinBarList(std::vector<std::u16string>{u"a", u"b"}), u"a||b");
}

TEST(Utils, SplitAtKeepsEmptyPieces)
{
    using V = std::vector<std::string>;
    // Unlike a bar list, empty text gives one empty piece, and a trailing separator gives a last
    // empty piece. An empty separator never cuts, so the text comes back whole.
    struct Case {
        const char* text;
        const char* separator;
        V pieces;
    } const cases[] = {
        {"", "|", {""}},
        {"a", "|", {"a"}},
        {"a|b||c|", "|", {"a", "b", "", "c", ""}},
        {"a / b/c / ", " / ", {"a", "b/c", ""}},
        {"a||b|||c", "||", {"a", "b", "|c"}},
        {"a|b", "", {"a|b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + c.separator);
        EXPECT_EQ(SplitAt(std::string_view(c.text), std::string_view(c.separator)), c.pieces);
    }
    EXPECT_EQ(SplitAt(u"\u00E9\tx\t", u"\t"), (std::vector<std::u16string>{u"\u00E9", u"x", u""}));
}

TEST(Utils, SplitLinesDropsOneCarriageReturnAtEachLineEnd)
{
    using V = std::vector<std::string>;
    // Lines end at LF, and one CR before it goes too. In the last case the first line keeps one of
    // its two CRs, and the CR that ends the text is dropped without an LF. A final LF adds no
    // empty line.
    struct Case {
        const char* text;
        V lines;
    } const cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\n", {"a"}},
        {"\n\r\n", {"", ""}},
        {"a\rb\r\r\n\r", {"a\rb\r", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitLines(std::string_view(c.text)), c.lines);
    }
    EXPECT_EQ(SplitLines(std::u16string_view(u"\u00E9\r\n\nx")), (std::vector<std::u16string>{u"\u00E9", u"", u"x"}));
}

TEST(Utils, HexToWideText)
{
    // Four digits make one code unit with the low byte first: "4100" is 0x0041 and "ac20" is
    // 0x20AC.
    EXPECT_EQ(HexToWideText("4100ac20"), u"A\u20AC");
    EXPECT_EQ(HexToWideText("4100AC2"), u"A"); // a partial code unit is dropped
    EXPECT_EQ(HexToWideText(""), u"");
}

TEST(Utils, HexToInt)
{
    // A character that is no hex digit sets the value back to 0, so "12G" ends at 0 and "G1" goes
    // on to 1. Empty text and values above 0x7FFFFFFF give UndefinedInt; they do not turn
    // negative.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"1F", 31},     {"1f", 31},         {"G1", 1},           {"12G", 0},
        {"7FFFFFFF", 0x7FFFFFFF},           {"80000000", UndefinedInt},
        {"FFFFFFFF", UndefinedInt},         {"123456789", UndefinedInt},
        {"", UndefinedInt},                 {"00ff00", 0xFF00},
    };
    for (auto c : cases) {
        EXPECT_EQ(HexToInt(std::string_view(c.text)), c.value) << c.text;
        // The digits are plain ASCII, so copying them char by char makes the same text in UTF-16.
        std::u16string w(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(HexToInt(std::u16string_view(w)), c.value) << c.text;
    }
}

TEST(Utils, LettersAndRomanNumerals)
{
    // After Z the letter is repeated, not combined as in a spreadsheet: 27 is AA and 28 is BB. The
    // letter comes from (n - 1) % 26 and the count from (n - 1) / 26 + 1, so 90 gives L four
    // times. A null entry skips the letters.
    struct Case {
        int32_t n;
        const char16_t* letters;
        const char16_t* roman;
    } cases[] = {
        {-5, u"", u""},      {0, u"", u""},       {1, u"A", u"I"},         {4, u"D", u"IV"},
        {9, u"I", u"IX"},    {14, u"N", u"XIV"},  {26, u"Z", u"XXVI"},      {27, u"AA", u"XXVII"},
        {28, u"BB", u"XXVIII"}, {40, u"NN", u"XL"}, {53, u"AAA", u"LIII"},  {90, u"LLLL", u"XC"},
        {400, u"JJJJJJJJJJJJJJJJ", u"CD"},         {1994, nullptr, u"MCMXCIV"},
        {3888, nullptr, u"MMMDCCCLXXXVIII"},
    };
    for (auto c : cases) {
        if (c.letters) {
            EXPECT_EQ(IntToLetters(c.n), c.letters) << c.n;
        }
        EXPECT_EQ(IntToRoman(c.n), c.roman) << c.n;
        // Zero and negative numbers have an empty numeral, which cannot lead back to a value such
        // as -5.
        if (c.n > 0) {
            EXPECT_EQ(RomanToInt(IntToRoman(c.n), -1), c.n) << c.n;
        }
    }
    // 3999 is the largest number that fits the usual numerals with at most three M.
    for (int n = 1; n < 4000; ++n)
        ASSERT_EQ(RomanToInt(IntToRoman(n), -1), n);
}

TEST(Utils, RomanToIntRules)
{
    // The parser takes unusual orders: a numeral is subtracted when the next one is larger and
    // added otherwise. IIV is 1 - 1 + 5 = 5, and VX is 10 - 5. Lower case, blanks and digits give
    // the fallback, here -7, while empty text is a valid 0.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"MCMXCIV", 1994}, {"", 0},       {"IIII", 4},  {"IM", 999},  {"XM", 990},
        {"MC3", -7},       {"mcm", -7},   {"X I", -7},  {"VX", 5},    {"IIV", 5},
    };
    for (auto c : cases) {
        EXPECT_EQ(RomanToInt(std::string_view(c.text), -7), c.value) << c.text;
        std::u16string w(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(RomanToInt(std::u16string_view(w), -7), c.value) << c.text;
    }
    // A huge numeral cannot wrap around.
    EXPECT_EQ(RomanToInt(std::string(3000000, 'M'), -7), -7);
}

TEST(Utils, AppendPChar)
{
    std::string s = "ab";
    AppendPChar(s, "cd");
    // A null pointer appends nothing.
    AppendPChar(s, nullptr);
    EXPECT_EQ(s, "abcd");
}

TEST(Utils, DecodeBase64)
{
    // The text is decoded in place, and malformed input leaves it empty. An empty result therefore
    // does not tell bad input from empty input. A line feed counts as malformed and is not
    // skipped.
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"SGVsbG8sIFdvcmxkIQ==", "Hello, World!"},
        {"+/+/", std::string("\xFB\xFF\xBF", 3)},
        {"AAAA", std::string(3, '\0')},
        {"", ""},
        {"QQ=", ""},       // length
        {"Q===", ""},      // too much padding
        {"QQ==QUJD", ""},  // padding before the last group
        {"Q=Q=", ""},      // data after padding
        {"QU-D", ""},      // outside the alphabet
        {"QUJ\n", ""},
    };
    for (auto& c : cases) {
        std::string s = c.in;
        DecodeBase64(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(Utils, DecimalSeparatorAndPercent)
{
    char16_t saved = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = u',';
    // Points become the separator, and a comma already in the text stays.
    EXPECT_EQ(UseDecimalSeparator(u"1.5 2,5"), u"1,5 2,5");
    EXPECT_EQ(UseDecimalSeparator(std::string_view("3.25")), "3,25");
    FormatSettings.DecimalSeparator = u'\u066B';
    // The narrow version must insert this separator as several bytes, since it does not fit in one
    // char.
    EXPECT_EQ(UseDecimalSeparator(std::string_view("3.25")), "3\u066B25");
    FormatSettings.DecimalSeparator = saved;

    EXPECT_EQ(PercentOf(96, 150), 144);
    EXPECT_EQ(PercentOf(3, 50), 2);   // 1.5 rounds away from zero
    EXPECT_EQ(PercentOf(-3, 50), -2);
    EXPECT_EQ(PercentOf(7, 10), 1);
}

TEST(Utils, CodePageGroups)
{
    // Group 0 means that no group holds the character. Neighbouring codes can differ: 0x0110 is in
    // group 3 and 0x0111 in group 1, so the test picks characters at the edges of the ranges.
    struct Case {
        char16_t c;
        int group;
    } cases[] = {
        {0x0041, 3}, {0x00E9, 3}, {0x00FF, 3}, {0x0100, 8}, {0x0110, 3}, {0x0111, 1}, {0x0141, 1},
        {0x011E, 5}, {0x0131, 5}, {0x0178, 3}, {0x017D, 3}, {0x0192, 3}, {0x0190, 0}, {0x0387, 0},
        {0x03A9, 4}, {0x0400, 0}, {0x0416, 2}, {0x0450, 0}, {0x0491, 2}, {0x05D0, 6}, {0x05EB, 0},
        {0x0627, 7}, {0x06D2, 7}, {0x201D, 3}, {0x20AC, 3}, {0x4E2D, 0}, {0xFFFF, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(GetCodePageGroup(c.c), c.group) << std::hex << int(c.c);
}

TEST(Utils, TranslateMacRoman)
{
    const uint8_t src[] = {0x41, 0x7F, 0x80, 0x8E, 0xA5, 0xCA, 0xD8, 0xFF};
    uint8_t dst[sizeof src];
    // Bytes below 0x80 pass unchanged, and the upper half is looked up: 0x8E, e acute on the Mac,
    // becomes 0xE9.
    TranslateMacRoman(src, dst, int32_t(sizeof src));
    const uint8_t want[] = {0x41, 0x7F, 0xC4, 0xE9, 0xA5, 0xA0, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(dst, want, sizeof want));
    uint8_t inPlace[] = {0x87, 0x20};
    // Source and destination may be the same buffer, so a byte must be read before its place is
    // written.
    TranslateMacRoman(inPlace, inPlace, 2);
    EXPECT_EQ(inPlace[0], 0xE1);
    EXPECT_EQ(inPlace[1], 0x20);
}

TEST(Utils, UserName)
{
    // The name differs from machine to machine, so the test asks just for one that is not empty.
    EXPECT_FALSE(GetWindowsUserName().empty());
}

TEST(Utils, FillUndefined)
{
    int32_t v[4] = {1, 2, 3, 4};
    FillUndefined(v, 3);
    EXPECT_EQ(v[0], UndefinedInt);
    EXPECT_EQ(v[2], UndefinedInt);
    // The count is in elements, and the one after it must stay untouched.
    EXPECT_EQ(v[3], 4);
}

namespace {
// Day numbers of TDateTime (days since 30 December 1899).
constexpr double May6th2020 = 43957;
constexpr double Dec31st1999 = 36525;
constexpr double Jan31st2021 = 44227;
// The time is the fraction of a day, so noon would be 0.5. It is added to a day number to make a
// full TDateTime.
double TimeOfDay(int h, int m, int s)
{
    return (h * 3600 + m * 60 + s) / 86400.0;
}
}

TEST(Utils, IsoDateTimes)
{
    TDateTime dt = May6th2020 + TimeOfDay(7, 8, 9);
    EXPECT_EQ(FormatIsoDateTime(dt), "2020-05-06T07:08:09Z");
    EXPECT_EQ(FormatIsoDateTime(Dec31st1999), "1999-12-31T00:00:00Z");
    EXPECT_EQ(FormatIsoDateTime(0), "1899-12-30T00:00:00Z");
    // Day 1 is 31 December 1899 and day 2 is 1 January 1900. 1900 was no leap year, so 1 March
    // follows 28 February directly.
    EXPECT_EQ(FormatIsoDateTime(60), "1900-02-28T00:00:00Z");
    EXPECT_EQ(FormatIsoDateTime(61), "1900-03-01T00:00:00Z");
    // The extra 0.4 milliseconds must not push the time over midnight into the next day.
    EXPECT_EQ(FormatIsoDateTime(2 + TimeOfDay(23, 59, 59) + 0.0004 / 86400), "1900-01-01T23:59:59Z");

    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"2020-05-06T07:08:09Z", true},
        {"2020-05-06T07:08:09.123Z", true},
        {"20200506T070809", true},
        {"2020-05-06", false},
        {"2020-05-06T07:08", false},
        {"2020-05-06T07:08:09+02:00", false},
        {"2020-13-06T07:08:09Z", false},
        {"2020-02-30T07:08:09Z", false},
        {"2021-02-29T07:08:09Z", false},
        {"2020-05-06T25:08:09Z", false},
        {"2020-0a-06T07:08:09Z", false},
        {"+020-05-06T07:08:09Z", false},
        {"", false},
    };
    for (auto c : cases) {
        TDateTime out = 0;
        EXPECT_EQ(ParseIsoDateTime(std::string_view(c.text), out), c.ok) << c.text;
        if (c.ok) {
            // The tolerance is about 86 microseconds, so the entry with .123 seconds passes only
            // because its fraction is ignored.
            EXPECT_NEAR(out, dt, 1e-9) << c.text;
        } else {
            EXPECT_EQ(out, 0) << c.text;
        }
    }
    TDateTime w = 0;
    EXPECT_TRUE(ParseIsoDateTime(std::u16string_view(u"2020-05-06T07:08:09Z"), w));
    EXPECT_EQ(FormatIsoDateTime(w), "2020-05-06T07:08:09Z");
    EXPECT_TRUE(ParseIsoDateTime(std::string_view("2020-02-29T00:00:00Z"), w));
    // From 29 February to 6 May are 31 + 30 + 6 = 67 days.
    EXPECT_EQ(w, May6th2020 - 67);
    // The day 30 December 1899 at midnight is the zero date-time.
    TDateTime zero = 5;
    // The text is well formed, but its value is 0, and a zero result counts as a failure.
    EXPECT_FALSE(ParseIsoDateTime(std::string_view("1899-12-30T00:00:00"), zero));
}

TEST(Utils, DateToDayKeyOrdersByDay)
{
    TDateTime a = Jan31st2021 + TimeOfDay(23, 0, 0);
    TDateTime b = Jan31st2021 + TimeOfDay(1, 0, 0);
    TDateTime c = Jan31st2021 + 1;
    TDateTime d = Jan31st2021 - 31;
    EXPECT_EQ(DateToDayKey(a), DateToDayKey(b));
    // The key is year * 365 + month * 31 + day, without the time. For 31 January the last two
    // parts are 31 + 31 = 62; for 1 February they are 62 + 1 = 63.
    EXPECT_EQ(DateToDayKey(a), 2021 * 365 + 31 + 31);
    EXPECT_LT(DateToDayKey(a), DateToDayKey(c));
    EXPECT_LT(DateToDayKey(d), DateToDayKey(c));
}

TEST(Utils, FrequencyMemList)
{
    struct Rec {
        int32_t a, b;
    };
    const Rec A{1, 2}, B{1, 3};
    {
        // The list is given nothing but the record size, so it can compare records by their bytes
        // alone. Two 32-bit fields leave no padding whose stray contents could make equal records
        // differ.
        TFrequencyMemList f(sizeof(Rec));
        f.Add(&A, 2);
        f.Add(&B, 3);
        EXPECT_EQ(f.MostFrequent(), 1);
        // Adding a known record raises its weight, 2 + 2 = 4, and makes no new entry; A then
        // overtakes B with 3.
        f.Add(&A, 2);
        EXPECT_EQ(f.Count(), 2);
        EXPECT_EQ(f.MostFrequent(), 0);
        EXPECT_EQ(f.HighestCount(), 4);
        EXPECT_EQ(f.Weight(0), 4);
        EXPECT_EQ(f.Weight(1), 3);
        EXPECT_EQ(f.IndexOf(&B), 1);
        Rec copy = B;
        EXPECT_EQ(f.IndexOf(&copy), 1);
        // The stored record is a copy at its own address, so it does not depend on the caller's
        // variable.
        EXPECT_NE(f.Record(1), static_cast<const void*>(&B));
        Rec other{2, 2};
        EXPECT_EQ(f.IndexOf(&other), -1);
    }
    {
        // An equal count later does not take over.
        TFrequencyMemList f(sizeof(Rec));
        f.Add(&A, 2);
        f.Add(&B, 2);
        EXPECT_EQ(f.MostFrequent(), 0);
        f.Add(&B, 1);
        // B now weighs 2 + 1 = 3 against 2; a strictly larger weight is needed to take over.
        EXPECT_EQ(f.MostFrequent(), 1);
    }
}

TEST(Utils, IsoDateTimeOfValuesNoCalendarHolds)
{
    EXPECT_EQ(FormatIsoDateTime(std::nan("")), "1899-12-30T00:00:00Z");
    EXPECT_EQ(FormatIsoDateTime(1e300), "1899-12-30T00:00:00Z");
    // The fallback for such values is day zero, 30 December 1899, and the key is built from that
    // date.
    EXPECT_EQ(DateToDayKey(std::nan("")), 1899 * 365 + 12 * 31 + 30);
}

TEST(Utils, DecodeBase64RoundTripsRandomBytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto encode = [](const std::string& in) {
        std::string out;
        for (size_t i = 0; i < in.size(); i += 3) {
            // Three bytes fill 24 bits, which are read out as four digits of 6 bits. Missing bytes
            // count as zero bits, and their digits are replaced by padding: one byte gives two
            // digits and two signs.
            uint32_t b = uint32_t(uint8_t(in[i])) << 16;
            if (i + 1 < in.size())
                b |= uint32_t(uint8_t(in[i + 1])) << 8;
            if (i + 2 < in.size())
                b |= uint8_t(in[i + 2]);
            out += alphabet[b >> 18];
            out += alphabet[(b >> 12) & 63];
            out += i + 1 < in.size() ? alphabet[(b >> 6) & 63] : '=';
            out += i + 2 < in.size() ? alphabet[b & 63] : '=';
        }
        return out;
    };
    // The seed is fixed, so a failure repeats with the same bytes. Lengths from 0 to 199 cover all
    // three remainders of a division by 3, and with them each amount of padding.
    uint32_t seed = 99;
    for (size_t n = 0; n < 200; ++n) {
        std::string bytes;
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes += char(seed >> 24);
        }
        std::string s = encode(bytes);
        DecodeBase64(s);
        ASSERT_EQ(s, bytes) << n;
    }
}

TEST(Utils, TextLinesCutAtEachKindOfBreak)
{
    using Lines = std::vector<std::u16string>;
    // CR, LF and CR LF each end a line, but LF CR is two breaks: "a", LF, CR, "b" has an empty
    // line in the middle. A break at the very end adds no further line. SplitLines differs in
    // keeping a lone CR inside a line.
    const struct {
        std::u16string_view Text;
        Lines Want;
    } cases[] = {
        {u"", {}},
        {u"one", {u"one"}},
        {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {u"a\n", {u"a"}},
        {u"a\r\n\r\n", {u"a", u""}},
        {u"\n", {u""}},
        {u"a\n\rb", {u"a", u"", u"b"}},
        {u"a\r", {u"a"}},
        {u"\r\n\nb", {u"", u"", u"b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextLines(c.Text), c.Want) << std::string(c.Text.begin(), c.Text.end());
}

/*
 * The tests check the exact text and values that come out of the printf-like Format functions, the
 * float conversions, the date and time encoders and FormatDateTime. Many run a table of rows
 * through one loop and stream the format on failure, so a broken row names itself. Settings mostly
 * travel in a local TFormatSettings record. One test changes the shared global FormatSettings and
 * puts it back, because the calls that pass no record expect the default separators.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The format string decides the encoding of the result: a narrow format gives UTF-8 and a u""
// format gives UTF-16, while narrow and wide arguments can be mixed in either.
TEST(Format, TextsAndIntegers)
{
    std::string owned = "owned";
    std::u16string wide = u"wide\u00e9";
    EXPECT_EQ(Format("%s and %s", {"literal", owned}), "literal and owned");
    EXPECT_EQ(Format("[%s]", {wide}), "[wide\xC3\xA9]");
    EXPECT_EQ(Format(u"[%s|%s]", {"utf8 \xC3\xA9", wide}), u"[utf8 \u00e9|wide\u00e9]");
    EXPECT_EQ(Format("%s%s", {'a', u'\u00e9'}), "a\xC3\xA9");
    EXPECT_EQ(Format("%d items, %d%%", {3, -7}), "3 items, -7%");
    // The magnitude of this value does not fit in int64_t, so printing it by negating first would
    // overflow.
    EXPECT_EQ(Format("%d", {std::numeric_limits<int64_t>::min()}), "-9223372036854775808");
    // The argument has to keep its unsignedness; read as a signed 64-bit number this would print
    // as -1.
    EXPECT_EQ(Format("%d", {std::numeric_limits<uint64_t>::max()}), "18446744073709551615");
    EXPECT_EQ(Format("%d", {uint32_t(0xFFFFFFFF)}), "4294967295");
    EXPECT_EQ(Format("no directives"), "no directives");
}

// Precision means a minimum number of digits for %d, with the sign not counted (-5 with .2 gives
// "-05"), but a maximum number of characters for %s. A '*' takes its number from the argument
// list, ahead of the value it formats.
TEST(Format, WidthPrecisionAndJustification)
{
    // The rows differ in argument count, so each holds a vector and goes through FormatV rather
    // than a braced call.
    struct Case { const char* fmt; std::vector<FormatArg> args; const char* want; };
    const Case cases[] = {
        {"%.2d", {5}, "05"},
        {"%.2d", {-5}, "-05"},
        {"%.2d", {123}, "123"},
        {"%.10d", {42}, "0000000042"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%05d", {42}, "   42"},         // a leading zero is part of the width, not a flag
        {"%*d", {4, 7}, "   7"},
        {"%-*d|", {4, 7}, "7   |"},
        {"%.*d", {3, 7}, "007"},
        {"%6.2d", {-3}, "   -03"},
        {"%5s|", {"ab"}, "   ab|"},
        {"%-5s|", {"ab"}, "ab   |"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%1s", {"abc"}, "abc"},
        {"%4s", {"\xC3\xA9"}, "   \xC3\xA9"},      // width counts characters, not bytes
        {"%.1s", {"\xC3\xA9z"}, "\xC3\xA9"},      // never cuts a character in two
        {"%.*f", {3, 3.14159}, "3.142"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatV(c.fmt, c.args, TFormatSettings()), c.want) << c.fmt;
    // The emoji takes two UTF-16 units. A limit of one would leave half a pair, so the whole
    // character is dropped.
    EXPECT_EQ(Format(u"%.1s|", {u"\U0001F600"}), u"|"); // no lone surrogate
}

// Indexes count from zero. An index also moves the current position, and directives without one
// carry on from there.
TEST(Format, ArgumentIndexesContinueFromTheIndexedArgument)
{
    EXPECT_EQ(Format("%1:s %0:s %1:s", {"a", "b"}), "b a b");
    // Trace: index 1 gives b, the next plain directive gives c, index 0 goes back to a, and the
    // last one gives b.
    EXPECT_EQ(Format("%1:s %s %0:s %s", {"a", "b", "c"}), "b c a b");
    EXPECT_EQ(Format("%0:d-%0:.3d", {7}), "7-007");
    EXPECT_EQ(Format("%2:-4s|", {"a", "b", "c"}), "c   |");
    EXPECT_EQ(Format(u"%4:s%7:s", {u"0", u"1", u"2", u"3", u"four", u"5", u"6", u"seven"}), u"fourseven");
}

// Negative numbers print as the two's complement of the argument's own type, so -1 gives 8 digits
// as an int and 16 as an int64_t.
TEST(Format, HexadecimalAndUnsignedUseTheArgumentsWidth)
{
    EXPECT_EQ(Format("%x", {255}), "FF");
    EXPECT_EQ(Format("%.4x", {10}), "000A");
    EXPECT_EQ(Format("#%.6x", {0x12AB}), "#0012AB");
    EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
    EXPECT_EQ(Format("%x", {int64_t(-1)}), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Format("%u", {-1}), "4294967295");
    // Types narrower than int are widened with their sign to 32 bits first, so the result is not
    // 65535.
    EXPECT_EQ(Format("%u", {int16_t(-1)}), "4294967295");
    EXPECT_EQ(Format("%X", {uint64_t(0x1234567890ABCDEFull)}), "1234567890ABCDEF");
    int x = 0;
    std::string p = Format("%p", {static_cast<const void*>(&x)});
    // Pointers are padded to two hex digits per byte, whatever the address.
    EXPECT_EQ(p.size(), 2 * sizeof(void*));
    EXPECT_EQ(Format("%p", {static_cast<const void*>(nullptr)}), std::string(2 * sizeof(void*), '0'));
}

// Rounding works on the shortest decimal form of the number. 2.675 is stored slightly below that
// value, so rounding the binary value would give 2.67 instead of 2.68.
TEST(Format, FloatsRoundHalvesAwayFromZeroOnTheDecimalForm)
{
    struct Case { const char* fmt; double v; const char* want; };
    // For %f and %n the precision counts decimals, 2 when left out. For %e and %g it counts
    // significant digits, so %.3e turns 1234.5 into 1.23E+003. Rows such as 9.96 and 999999.96
    // check that a carry adds an integer digit and, for %n, a new separator.
    const Case cases[] = {
        {"%.2f", 0.125, "0.13"},   // exact tie
        {"%.2f", -0.125, "-0.13"},
        {"%.2f", 2.675, "2.68"},   // rounds the number as written, not its binary noise
        {"%.2f", 9.995, "10.00"},
        {"%.2f", 1.005, "1.01"},
        {"%.2f", 0.1 + 0.2, "0.30"},
        {"%.1f", 9.96, "10.0"},
        {"%.0f", 0.5, "1"},
        {"%.0f", 2.5, "3"},
        {"%.0f", -2.5, "-3"},
        {"%.0f", 0.4, "0"},
        {"%.2f", -0.001, "0.00"},   // no minus sign on a zero result
        {"%f", 3.14159, "3.14"},
        {"%.3f", 0.0005, "0.001"},
        {"%.3f", 1e-20, "0.000"},
        {"%n", 1234.5, "1,234.50"},
        {"%.0n", 1234567.0, "1,234,567"},
        {"%.0n", 999.0, "999"},
        {"%.0n", -1234.0, "-1,234"},
        {"%.1n", 999999.96, "1,000,000.0"},
        {"%g", 10.5, "10.5"},
        {"%g", 0.1 + 0.2, "0.3"},
        {"%g", 100.0, "100"},
        {"%g", 0.00001, "0.00001"},
        {"%g", 0.000001, "1E-006"},
        {"%g", 1e20, "1E020"},
        {"%g", 0.0, "0"},
        {"%g", -1.25, "-1.25"},
        {"%.3g", 1234.0, "1.23E003"},
        {"%e", 1234.5, "1.23450000000000E+003"},
        {"%.3e", 1234.5, "1.23E+003"},
        {"%.3e", -0.00012345, "-1.23E-004"},
        {"%.1e", 9.6, "1E+001"},
        {"%e", 0.0, "0.00000000000000E+000"},
    };
    // The value is streamed along with the format because many rows share the same format.
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.fmt, {c.v}, TFormatSettings()), c.want) << c.fmt << " " << c.v;
    EXPECT_EQ(Format("%.2f|%n", {3, 1000}), "3.00|1,000.00"); // integers are accepted where floats are
}

// Not-a-number and infinity replace the digits altogether: no decimals, exponent or separators are
// added, but infinity keeps its minus sign.
TEST(Format, FloatSpecialValues)
{
    EXPECT_EQ(Format("%f", {std::nan("")}), "NAN");
    EXPECT_EQ(Format("%g", {std::numeric_limits<double>::infinity()}), "INF");
    EXPECT_EQ(Format("%n", {-std::numeric_limits<double>::infinity()}), "-INF");
}

TEST(Format, SettingsRecordChangesSeparators)
{
    TFormatSettings fs;
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u' ';
    // The middle part also shows the rounding: 1.25 to one decimal is a tie and goes up to 1,3.
    EXPECT_EQ(Format("%.0n|%.1f|%n", {1234567, 1.25, 1234.5}, fs), "1 234 567|1,3|1 234,50");
    // A zero separator turns grouping off instead of putting a null character into the text.
    fs.ThousandSeparator = 0;
    EXPECT_EQ(Format(u"%.0n", {1234567}, fs), u"1234567");
    fs.ThousandSeparator = u'\u00a0';
    // The no-break space becomes two bytes in UTF-8. The expected literal is split because a hex
    // escape would otherwise swallow the digits 234.
    EXPECT_EQ(Format("%.0n", {1234}, fs), "1\xC2\xA0" "234");

    // The global record serves the overloads without one.
    TFormatSettings saved = FormatSettings;
    // EXPECT carries on after a mismatch, so the line that restores the record still runs if this
    // comparison fails.
    FormatSettings.DecimalSeparator = u',';
    EXPECT_EQ(Format("%.1f", {0.5}), "0,5");
    FormatSettings = saved;
    EXPECT_EQ(Format("%.1f", {0.5}), "0.5");
}

TEST(Format, InvalidFormatsAndMismatchedArgumentsRaise)
{
    struct Case { const char* fmt; std::vector<FormatArg> args; };
    // Arguments are not converted between kinds: the text "1.5" is no float, 5 is no text and 1.5
    // is no integer. Other rows cover missing arguments, an unknown or absent directive letter, an
    // index past the end, a text used as width and an oversized width.
    const Case cases[] = {
        {"%d", {"text"}},
        {"%d", {1.5}},
        {"%s", {5}},
        {"%x", {2.0}},
        {"%f", {"1.5"}},
        {"%p", {5}},
        {"%d %d", {1}},
        {"%q", {1}},
        {"trailing %", {}},
        {"%5", {1}},
        {"%3:s", {"a"}},
        {"%*d", {"w", 1}},
        {"%99999999d", {1}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(FormatV(c.fmt, c.args, TFormatSettings()), EConvertError) << c.fmt;
    try {
        Format("%d", {"x"});
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Format '%d' invalid or incompatible with argument");
    }
}

// Each character argument is made from a loop variable that is gone by the time of formatting, so
// FormatArg has to hold the character itself, and a copy must not point into the argument it was
// copied from.
TEST(Format, CopiedCharacterArgumentsKeepTheirOwnStorage)
{
    std::vector<FormatArg> args;
    for (char c : std::string("xyz"))
        args.emplace_back(c);
    args.emplace_back(u'\u00e9');
    std::vector<FormatArg> copy = args; // the originals go away with the vector below
    // Clearing destroys the originals and shrinking asks for their memory to be released, so a
    // copy still pointing there would read dead storage.
    args.clear();
    args.shrink_to_fit();
    EXPECT_EQ(FormatV("%s%s%s%s", copy, TFormatSettings()), "xyz\xC3\xA9");
}

TEST(Format, FloatToStrFAndFloatToStr)
{
    TFormatSettings fs;
    // FloatToStr keeps 15 significant digits, hence fifteen threes.
    EXPECT_EQ(FloatToStr(1.0 / 3, fs), u"0.333333333333333");
    EXPECT_EQ(FloatToStr(100, fs), u"100");
    // This value needs 16 integer digits, one more than the 15 available, so it switches to an
    // exponent; the 15-digit number below stays plain.
    EXPECT_EQ(FloatToStr(1e15, fs), u"1E15");
    EXPECT_EQ(FloatToStr(123456789012345.0, fs), u"123456789012345");
    EXPECT_EQ(FloatToStr(-1.5e-7, fs), u"-1.5E-7");
    // The first number limits significant digits and the second sets the decimals: 345.6789 is cut
    // to 345.68, then padded to 345.680.
    EXPECT_EQ(FloatToStrF(345.6789, ffFixed, 5, 3, fs), u"345.680");
    EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 18, 1, fs), u"1,234.6");
    // In exponent form the last number is the minimum count of exponent digits, here two.
    EXPECT_EQ(FloatToStrF(1234.5678, ffExponent, 4, 2, fs), u"1.235E+03");
    EXPECT_EQ(FloatToStrF(1e25, ffFixed, 18, 2, fs), u"1E25"); // too many integer digits
}

}

namespace {

// A date is a count of days from 30 December 1899, with the time of day as the fraction.
TEST(DateTime, EncodeAndDecodeAgreeAcrossTheCalendar)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2020, 5, 6), 43957.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    // Steps of 97 days cover years 1 to 9999 with about 37,650 samples that fall on shifting days
    // and months. Whole numbers of this size are exact in a double, so equality is a fair test,
    // and ASSERT stops at the first bad date.
    for (double d = -693593; d <= 2958465; d += 97) {
        int y, m, day;
        DecodeDate(d, y, m, day);
        ASSERT_EQ(EncodeDate(y, m, day), d) << y << "-" << m << "-" << day;
    }
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    int h, mi, s, ms;
    // The fraction is not exact in binary and may lie just under 10 milliseconds, so decoding has
    // to round; cutting off could give 9.
    DecodeTime(EncodeDate(2020, 5, 6) + EncodeTime(7, 8, 9, 10), h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{h, mi, s, ms}), (std::vector<int>{7, 8, 9, 10}));
    DecodeTime(EncodeTime(23, 59, 59, 999), h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{h, mi, s, ms}), (std::vector<int>{23, 59, 59, 999}));
}

// The whole part counts days backwards but the fraction still runs forward from midnight: -1.25 is
// day -1 at 06:00, not 18:00 on the day before.
TEST(DateTime, NegativeValuesKeepTheirTimeOfDay)
{
    int y, m, d, h, mi, s, ms;
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, mi}), (std::vector<int>{1899, 12, 29, 6, 0}));
}

// What is left of the day, 1e-11, is under a microsecond and rounds to 24:00. DecodeDate and
// DecodeTime must both carry it, or the pair would name midnight at the start of the wrong day.
TEST(DateTime, ATimeThatRoundsToMidnightBelongsToTheNextDay)
{
    TDateTime almost = EncodeDate(2020, 12, 31) + 0.99999999999;
    int y, m, d, h, mi, s, ms;
    DecodeDate(almost, y, m, d);
    DecodeTime(almost, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, mi, s, ms}), (std::vector<int>{2021, 1, 1, 0, 0, 0, 0}));
}

TEST(DateTime, InvalidPartsAreRejected)
{
    TDateTime out = 0;
    EXPECT_TRUE(TryEncodeDate(2020, 2, 29, out));
    // Years divisible by 400 are leap years, other full centuries are not, hence 2000 passes and
    // 1900 fails.
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, out));
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, out));
    EXPECT_FALSE(TryEncodeDate(2019, 2, 29, out));
    EXPECT_FALSE(TryEncodeDate(2020, 4, 31, out));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, out));
    EXPECT_FALSE(TryEncodeDate(2020, 13, 1, out));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, out));
    // The Encode functions throw for the same parts for which the Try forms return false.
    EXPECT_THROW(EncodeDate(2019, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(-1, 0, 0, 0), EConvertError);
    int y, m, d;
    EXPECT_THROW(DecodeDate(std::nan(""), y, m, d), EConvertError);
    EXPECT_TRUE(IsLeapYear(1600));
    EXPECT_FALSE(IsLeapYear(1700));
}

TEST(DateTime, DayOfWeekCountsFromSunday)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(2020, 5, 6)), 4);  // a Wednesday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 10)), 1); // a Sunday
    EXPECT_EQ(DayOfWeek(0.0), 7);                     // the origin was a Saturday
    // The fraction is dropped towards zero, giving day -1, a Friday; rounding down to -2 would
    // give Thursday.
    EXPECT_EQ(DayOfWeek(-1.5), 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);     // a Monday
}

TEST(DateTime, NowIsTheCurrentLocalTime)
{
    time_t t = time(nullptr);
    tm lt{};
    localtime_r(&t, &lt);
    int y, m, d;
    DecodeDate(Now(), y, m, d);
    // The C library counts years from 1900 and months from 0, so both are shifted before
    // comparing.
    EXPECT_EQ(y, lt.tm_year + 1900);
    EXPECT_EQ(m, lt.tm_mon + 1);
}

}

namespace {

// Adding the two parts is right only from 30 December 1899 on. For the day before, -1 + 0.25 gives
// -0.75, which reads as day 0 at 18:00.
TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

TEST(FormatDateTime, TokensOfDateAndTime)
{
    const TFormatSettings fs;
    const TDateTime wed = At(2020, 5, 6, 7, 8, 9, 10); // a Wednesday morning
    struct Case { const char16_t* fmt; const char16_t* want; };
    // Letters are matched in either case, and runs longer than a token's longest form act like
    // that form, so hhh equals hh and zzzz equals zzz. An m after an hour token stays a minute
    // even with quoted text between them, and a date token ends that link. An empty format behaves
    // like "c".
    const Case cases[] = {
        {u"yyyy-mm-dd hh:nn:ss.zzz", u"2020-05-06 07:08:09.010"},
        {u"d/m/yy", u"6/5/20"},
        {u"dd.mm.yyyy", u"06.05.2020"},
        {u"y yyy", u"20 2020"},
        {u"ddd dddd mmm mmmm", u"Wed Wednesday May May"},
        {u"DDD MMMM", u"Wed May"},
        {u"aaa aaaa", u"Wed Wednesday"},
        {u"h:n:s z", u"7:8:9 10"},
        {u"hhh nnn sss zzzz", u"07 08 09 010"},
        {u"h:mm", u"7:08"},          // m right after an hour token is the minute
        {u"hh:mm dd mm", u"07:08 06 05"},
        {u"hh 'h' mm", u"07 h 08"},
        {u"'le' dd", u"le 06"},
        {u"\"at\" hh", u"at 07"},
        {u"'open", u"open"},
        {u"dd'':''mm", u"06:05"},    // quoted separators stay as written
        {u"ddddd", u"05/06/2020"},
        {u"dddddd", u"Wednesday, 6 May 2020"},
        {u"t|tt", u"07:08|07:08:09"},
        {u"c", u"05/06/2020 07:08:09"},
        {u"", u"05/06/2020 07:08:09"},
        {u"x=d", u"x=6"},
        {u"a b", u"a b"},
    };
    // The format is narrowed unit by unit for the message, which works because the formats in the
    // table are ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.fmt, wed, fs), c.want) << std::string(c.fmt, c.fmt + std::char_traits<char16_t>::length(c.fmt));
}

TEST(FormatDateTime, TwelveHourClock)
{
    const TFormatSettings fs;
    struct Case { int h, mi; const char16_t* fmt; const char16_t* want; };
    // The slash markers print in the letter case used in the format, while ampm takes its text
    // from the settings. Hour 0 shows as 12 AM and hour 12 as 12 PM.
    const Case cases[] = {
        {19, 5, u"hh:nn:ss am/pm", u"07:05:00 pm"},
        {19, 5, u"h AM/PM", u"7 PM"},
        {7, 5, u"h Am/Pm", u"7 Am"},
        {19, 5, u"h a/p", u"7 p"},
        {7, 5, u"h A/P", u"7 A"},
        {19, 5, u"h ampm", u"7 PM"},
        {0, 30, u"h:nn ampm", u"12:30 AM"},
        {12, 0, u"h ampm", u"12 PM"},
        {19, 5, u"hh 'am/pm'", u"19 am/pm"},     // a quoted marker does not switch the clock
        {19, 5, u"h h am/pm", u"19 7 pm"},       // only the hour right before the marker
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.fmt, At(2021, 1, 2, c.h, c.mi, 0, 0), fs), c.want) << c.h;
}

TEST(FormatDateTime, SettingsRecordSuppliesNamesFormatsAndSeparators)
{
    TFormatSettings fs;
    fs.DateSeparator = u'-';
    fs.TimeSeparator = u'.';
    fs.ShortDateFormat = u"dd/mm/yyyy";
    fs.LongTimeFormat = u"hh:nn";
    fs.TimeAMString = u"vorm.";
    fs.TimePMString = u"nachm.";
    // Both name arrays count from zero, months from January and days from Sunday, so 4 is May and
    // 3 is Wednesday.
    fs.LongMonthNames[4] = u"Mai";
    fs.LongDayNames[3] = u"Mittwoch";
    TDateTime wed = At(2020, 5, 6, 7, 8, 9, 0);
    // Unquoted '/' and ':' stand for the separators in the record, so neither appears in the
    // result.
    EXPECT_EQ(FormatDateTime(u"dd/mm hh:nn", wed, fs), u"06-05 07.08");
    EXPECT_EQ(FormatDateTime(u"dddd, d. mmmm", wed, fs), u"Mittwoch, 6. Mai");
    EXPECT_EQ(FormatDateTime(u"c", wed, fs), u"06-05-2020 07.08");
    EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2020, 5, 6), fs), u"06-05-2020"); // no time at midnight
    EXPECT_EQ(FormatDateTime(u"h ampm", wed, fs), u"7 vorm.");
    fs.DateSeparator = 0;
    // A zero separator is left out, which runs the two numbers together.
    EXPECT_EQ(FormatDateTime(u"dd/mm", wed, fs), u"0605");
    EXPECT_EQ(FormatDateTime("d mmmm yyyy", wed, fs), "6 Mai 2020");
}

TEST(FormatDateTime, FormatsNamedByTokensExpandOneLevelOnly)
{
    TFormatSettings fs;
    // Without a limit on expansion this format would recurse without end.
    fs.ShortDateFormat = u"ddddd";   // refers to itself
    fs.LongTimeFormat = u"[c]";
    EXPECT_NO_THROW(FormatDateTime(u"ddddd", 1.5, fs));
    EXPECT_EQ(FormatDateTime(u"tt", 1.5, fs), u"[ ]"); // "c" inside an expanded format adds only its blank
    EXPECT_EQ(FormatDateTime(u"ddddd", 1.5, fs), u"");
}

TEST(FormatDateTime, Utf8OverloadAndNegativeDates)
{
    // The em dash is three bytes in UTF-8 and has to pass through as literal text.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn \xE2\x80\x94 dddd", At(1999, 12, 31, 23, 59, 0, 0)),
              "1999-12-31 23:59 \xE2\x80\x94 Friday");
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", -1.25), u"1899-12-29 06:00");
}

}

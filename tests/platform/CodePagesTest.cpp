/*
 * Checks conversion between code pages and UTF-16 in both directions, first through the string
 * functions and then through calls shaped like the Windows ones. Tables pair the bytes of a page
 * with the expected text, covering valid, invalid and unmappable input. The last test runs
 * conversions on several threads at once.
 */
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace zrv::platform;

namespace {

// One row of a table: bytes in the page cp and the UTF-16 text they stand for. Some byte strings
// are split, as in "\xB1" "A", because a hex escape takes every hex digit that follows and would
// swallow the A.
struct Sample {
    UINT cp;
    std::string bytes;
    std::u16string text;
};

// A few characters of each page, both ways.
const Sample kSamples[] = {
    {437, "\x82\xE9\xDB", u"\u00e9\u0398\u2588"},
    {850, "\x82\xD5\x9D", u"\u00e9\u0131\u00d8"},
    {874, "\xA1\x80", u"\u0e01\u20ac"},
    {932, "\x82\xA0\x93\xFA\xB1" "A", u"\u3042\u65e5\uff71A"},
    {936, "\xD6\xD0\x80" "z", u"\u4e2d\u20acz"},
    {949, "\xB0\xA1\x81\x41", u"\uac00\uac02"},
    {950, "\xA4\x40\xA4\xA4", u"\u4e00\u4e2d"},
    {1250, "\xA3\x8A\xE8", u"\u0141\u0160\u010d"},
    {1251, "\xC0\xFF\xA8", u"\u0410\u044f\u0401"},
    {1252, "\x80\xE9\x9C", u"\u20ac\u00e9\u0153"},
    {1253, "\xC1\xF9", u"\u0391\u03c9"},
    {1254, "\xD0\xFD", u"\u011e\u0131"},
    {1255, "\xE0\xC8\xF9", u"\u05d0\u05b8\u05e9"},  // a mark stays a character of its own
    {1256, "\xC7\x81", u"\u0627\u067e"},
    {1257, "\xC0\xEB", u"\u0104\u0117"},
    {1258, "a\xCC\xC3\xF5", u"a\u0300\u0102\u01a1"},
    {10000, "\x8E\xA5\xD0", u"\u00e9\u2022\u2013"},
    {CP_UTF8, "\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
    {CP_ACP, "\x80", u"\u20ac"},
    {CP_OEMCP, "\xE9", u"\u0398"},
};

TEST(CodePages, EachPageConvertsBothWays)
{
    for (const auto& s : kSamples) {
        EXPECT_TRUE(IsCodePageSupported(s.cp)) << s.cp;
        EXPECT_EQ(CodePageToUtf16(s.cp, s.bytes), s.text) << s.cp;
        // Starts as true so that the check proves the call clears it when no default character was
        // needed.
        bool used = true;
        EXPECT_EQ(Utf16ToCodePage(s.cp, s.text, '?', &used), s.bytes) << s.cp;
        EXPECT_FALSE(used) << s.cp;
    }
}

TEST(CodePages, AsciiIsUnchangedInEveryPage)
{
    // Includes the NUL at position 0, so the conversions must go by the string's length and not
    // stop at a terminator.
    std::string ascii;
    for (int c = 0; c < 128; ++c)
        ascii.push_back(char(c));
    std::u16string wide(ascii.begin(), ascii.end());
    for (UINT cp : {437u, 850u, 874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u,
                    1257u, 1258u}) {
        EXPECT_EQ(CodePageToUtf16(cp, ascii), wide) << cp;
        EXPECT_EQ(Utf16ToCodePage(cp, wide), ascii) << cp;
    }
}

TEST(CodePages, InvalidBytesBecomeReplacementCharacters)
{
    // A bad lead byte uses up only itself: in 82 20 79 the 82 becomes U+FFFD, while the space and
    // the y survive.
    const Sample cases[] = {
        {1252, "a\x81" "b", u"a\uFFFDb"},
        {874, "\xDB", u"\uFFFD"},
        {1253, "\xAA", u"\uFFFD"},
        {932, "x\x82", u"x\uFFFD"},          // lead byte cut off at the end
        {932, "\x82\x20y", u"\uFFFD y"},     // lead byte without a valid trail
        {936, "\xFF" "a", u"\uFFFDa"},
        {CP_UTF8, "\xC3", u"\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageToUtf16(c.cp, c.bytes), c.text) << c.cp;
}

TEST(CodePages, MissingCharactersBecomeTheDefaultCharacterPerUnit)
{
    // The default character is written once per UTF-16 unit, so an emoji stored as a surrogate
    // pair gives two of them, even in a double-byte page.
    struct Case { UINT cp; std::u16string text; char def; std::string want; };
    const Case cases[] = {
        {1252, u"a\u4e2db", '?', "a?b"},
        {1251, u"\u00e9\u0416", '?', "?\xC6"},
        {1252, u"\U0001F600", '?', "??"},   // a surrogate pair is two units
        {932, u"\U0001F600x", '?', "??x"},
        {932, u"\u0416\u00e9", '*', "\x84\x47*"},
        {936, std::u16string{char16_t(0xD800), u'z'}, '?', "?z"}, // lone surrogate
        {1255, u"\u0410", '#', "#"},
        {10000, u"\u0141", '?', "?"},
    };
    for (const auto& c : cases) {
        // Starts as false here, the reverse of the round-trip test, so the call has to set it.
        bool used = false;
        EXPECT_EQ(Utf16ToCodePage(c.cp, c.text, c.def, &used), c.want) << c.cp;
        EXPECT_TRUE(used) << c.cp;
    }
}

TEST(CodePages, UnsupportedPages)
{
    EXPECT_FALSE(IsCodePageSupported(12345));
    // An unknown page gives an empty result in both directions, which the result alone does not
    // tell apart from empty input.
    EXPECT_TRUE(CodePageToUtf16(12345, "abc").empty());
    EXPECT_TRUE(Utf16ToCodePage(12345, u"abc").empty());
    EXPECT_TRUE(IsSingleByteCodePage(1252));
    EXPECT_TRUE(IsSingleByteCodePage(CP_OEMCP));
    EXPECT_FALSE(IsSingleByteCodePage(932));
    EXPECT_FALSE(IsSingleByteCodePage(CP_UTF8));
}

TEST(CodePages, WindowsStyleCallsMeasureFillAndFail)
{
    const char* src = "\x82\xA0\x82\xA2"; // two kana in 932
    // With no buffer the call only measures. Four bytes are two characters, and a length of -1
    // reads up to the NUL and counts it too, giving 3.
    EXPECT_EQ(MultiByteToWideChar(932, 0, src, 4, nullptr, 0), 2);
    EXPECT_EQ(MultiByteToWideChar(932, 0, src, -1, nullptr, 0), 3); // with the NUL
    WCHAR buf[8] = {};
    EXPECT_EQ(MultiByteToWideChar(932, MB_PRECOMPOSED, src, -1, buf, 8), 3);
    EXPECT_EQ(std::u16string(buf), u"\u3042\u3044");
    // Two characters do not fit into one unit. Failure is a return of 0, never a partial count,
    // and an empty or null source and an unknown page give 0 as well.
    EXPECT_EQ(MultiByteToWideChar(932, 0, src, 4, buf, 1), 0);  // too small
    EXPECT_EQ(MultiByteToWideChar(932, 0, src, 0, buf, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, nullptr, 4, buf, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(4242, 0, src, 4, buf, 8), 0);
    // The strict flag turns an undefined byte into a failure; without it the same byte converts to
    // one replacement character.
    EXPECT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, "\x81", 1, buf, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "\x81", 1, buf, 8), 1);
    // These bytes are a properly encoded U+FFFD, so strict mode must accept them. Judging validity
    // by looking for U+FFFD in the output would fail here. Cut to two bytes, the sequence is
    // really invalid.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xEF\xBF\xBD", 3, buf, 8), 1);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xEF\xBF", 2, buf, 8), 0);

    char out[8] = {};
    BOOL used = 0;
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u00e9\u4e2d", 2, nullptr, 0, nullptr, nullptr), 2);
    // Three bytes are written: E9, the underscore for the character 1252 lacks, and the NUL. The
    // flag reports that the default was used.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u00e9\u4e2d", -1, out, 8, "_", &used), 3);
    EXPECT_STREQ(out, "\xE9_");
    EXPECT_EQ(used, 1);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", 3, out, 2, nullptr, nullptr), 0);
    // UTF-8 takes no default character, so passing one fails; without it the letter takes two
    // bytes.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", 1, out, 8, "?", nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", 1, out, 8, nullptr, nullptr), 2);
}

TEST(CodePages, ConcurrentConversionsShareConverters)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, with one slot for each, so the counting needs no lock.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ok, t] {
            for (int i = 0; i < 200; ++i) {
                // Alternates a double-byte and a single-byte page, so all threads keep switching
                // between the same two converters.
                UINT cp = (i & 1) ? 932 : 1251;
                std::u16string text = (i & 1) ? u"\u65e5\u672c\u8a9e" : u"\u0416\u0418";
                ok[size_t(t)] += CodePageToUtf16(cp, Utf16ToCodePage(cp, text)) == text;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int n : ok)
        EXPECT_EQ(n, 200);
}

}

/*
 * Compares the hex digit functions with a plain table search over all byte values, then tries wide
 * characters and digit pairs. The same values go through several character types, since sign
 * extension or narrowing could turn a non-digit into a digit.
 */
#include "platform/HexDigits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// What a hexadecimal digit is worth, found another way.
int Expected(unsigned c)
{
    constexpr std::string_view lower = "0123456789abcdef", upper = "0123456789ABCDEF";
    // Stops larger values before char(c) cuts them down: 0x130 would become '0'.
    if (c >= 0x80)
        return -1;
    size_t at = lower.find(char(c));
    if (at == std::string_view::npos)
        at = upper.find(char(c));
    return at == std::string_view::npos ? -1 : int(at);
}

TEST(HexDigits, EveryByteInEachCharacterType)
{
    for (unsigned c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const int want = Expected(c);
        EXPECT_EQ(HexDigitValue(char(c)), want);
        EXPECT_EQ(HexDigitValue(uint8_t(c)), want);
        EXPECT_EQ(HexDigitValue(char16_t(c)), want);
        EXPECT_EQ(HexDigitValue(char32_t(c)), want);
        EXPECT_EQ(IsHexDigit(char16_t(c)), want >= 0);
    }
}

TEST(HexDigits, WideCharactersAreNeverDigitsByTheirLowByte)
{
    // Low bytes '0', 'A', 'f'; fullwidth forms; a value past 16 bits.
    for (char32_t c : {U'\u0130', U'\u0141', U'\u0166', U'\uFF10', U'\uFF21', U'\U00010030'}) {
        SCOPED_TRACE(uint32_t(c));
        EXPECT_EQ(HexDigitValue(c), -1);
        // U+10030 is left out here because the cast itself would make it a real '0'.
        if (c <= 0xFFFF) {
            EXPECT_EQ(HexDigitValue(char16_t(c)), -1);
        }
    }
}

TEST(HexDigits, Pairs)
{
    static constexpr struct {
        char Hi, Lo;
        int Byte;
    } cases[] = {
        {'0', '0', 0}, {'7', 'f', 0x7F}, {'F', 'f', 255}, {'a', '0', 0xA0},
        {'g', '0', -1}, {'0', 'g', -1}, {' ', '1', -1}, {'1', '\0', -1}, {char(0xC1), 'A', -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((std::string{c.Hi, c.Lo}));
        EXPECT_EQ(HexByteValue(c.Hi, c.Lo), c.Byte);
        // Going through uint8_t keeps 0xC1 as 0x00C1; where char is signed, a direct cast would
        // give 0xFFC1.
        EXPECT_EQ(HexByteValue(char16_t(uint8_t(c.Hi)), char16_t(uint8_t(c.Lo))), c.Byte);
    }
    static_assert(HexByteValue(u'C', u'3') == 0xC3, "usable in constant tables");
}

}

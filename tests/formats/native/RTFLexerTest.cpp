/*
 * Checks the scanner for RTF control words, the sorted keyword table it is looked up in, and the
 * helpers that convert hex text. The fixture builds the keyword index before each test. Scan then
 * runs the scanner over a writable buffer and returns a token that points into it, from which the
 * keyword, the parameter and the following text are read. The scan lowers the letters in place, so
 * the buffer must be writable and must outlive the token. Probes and hex conversions are called
 * directly on bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/native/RTFLexer.h"

namespace {

class RtfLexer : public ::testing::Test {
protected:
    void SetUp() override { BuildRtfKeywordIndex(); }

    // Scans the word behind the first backslash of text; the buffer keeps what the scan wrote.
    TRtfToken Scan(std::string& buffer)
    {
        TRtfToken t;
        auto* p = reinterpret_cast<uint8_t*>(buffer.data());
        // In a text without a backslash npos + 1 wraps to 0, and the scan would begin at the first
        // byte.
        size_t at = buffer.find('\\') + 1;
        ScanRtfControlWord(p + at, p + buffer.size(), t);
        return t;
    }
};

TEST_F(RtfLexer, TableIsSortedUniqueAndSized)
{
    int one = 0, two = 0;
    for (int32_t i = 0; i < RtfKeywordCount; ++i) {
        size_t n = std::strlen(RtfKeywords[i]);
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 19u);
        EXPECT_EQ(RtfKeywordLength(i), int32_t(n));
        one += n == 1;
        two += n == 2;
        if (i > 0) {
            // Strictly less covers both order and uniqueness: two equal neighbours would fail.
            EXPECT_LT(std::strcmp(RtfKeywords[i - 1], RtfKeywords[i]), 0) << RtfKeywords[i];
        }
    }
    // A word added or removed shifts the indices of those behind it, so these counts and the fixed
    // indices below must change together with the table.
    EXPECT_EQ(one, 5);
    EXPECT_EQ(two, 34);
    // Fixed indices that the reader and writer dispatch on.
    EXPECT_STREQ(RtfKeywords[kw_aenddoc], "aenddoc");
    EXPECT_STREQ(RtfKeywords[kw_b], "b");
    EXPECT_EQ(kw_b, 28);
    EXPECT_STREQ(RtfKeywords[kw_par], "par");
    EXPECT_STREQ(RtfKeywords[kw_trwwidth], "trwwidth");
    EXPECT_EQ(kw_zoomtofitpage, 497);
}

TEST_F(RtfLexer, EveryWordIsFoundAtItsIndexInAnyCase)
{
    for (int32_t i = 0; i < RtfKeywordCount; ++i) {
        for (bool upper : {false, true}) {
            std::string text = std::string("\\") + RtfKeywords[i] + "12 x";
            // Starts behind the backslash. The trailing x is raised too, which does no harm
            // because it lies outside the token.
            if (upper)
                for (size_t k = 1; k < text.size(); ++k) text[k] = char(std::toupper(static_cast<unsigned char>(text[k])));
            TRtfToken t = Scan(text);
            if (std::strpbrk(RtfKeywords[i], "0123456789")) {
                // A digit ends the scanned letters, so such a word is only found by its whole length.
                EXPECT_EQ(FindRtfKeyword(t), -1);
                // The token is widened by hand to the whole word, digits included, to show that
                // the entry itself can be found.
                t.letters = int32_t(std::strlen(RtfKeywords[i]));
                t.end = t.letters;
                ASSERT_EQ(FindRtfKeyword(t), i);
                continue;
            }
            ASSERT_EQ(FindRtfKeyword(t), i) << text;
            // The buffer now holds the lower-case spelling, even when the word went in as
            // capitals.
            EXPECT_EQ(text.substr(1, std::strlen(RtfKeywords[i])), RtfKeywords[i]);
            EXPECT_EQ(RtfTokenParameter(t), 12);
        }
    }
}

TEST_F(RtfLexer, UnknownWordsAreMinusOne)
{
    // Near misses: a keyword cut short, keywords with a letter too many, and a word longer than
    // the table's longest of 19 letters.
    for (const char* w : {"\\rtf1", "\\ansi", "\\trowdx", "\\pa", "\\parx", "\\zz", "\\q", "\\bb", "\\aaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        std::string text = w;
        EXPECT_EQ(FindRtfKeyword(Scan(text)), -1) << w;
    }
    TRtfToken empty;
    EXPECT_EQ(FindRtfKeyword(empty), -1);
}

TEST_F(RtfLexer, SubsetsAreSortedAndBelongToTheirSets)
{
    for (int i = 1; i < RtfDestinationCount; ++i) EXPECT_LT(RtfDestinationWords[i - 1], RtfDestinationWords[i]);
    for (int i = 1; i < RtfListLevelWordCount; ++i) EXPECT_LT(RtfListLevelWords[i - 1], RtfListLevelWords[i]);
    int dest = 0, level = 0;
    for (int32_t i = 0; i < RtfKeywordCount; ++i) {
        dest += IsRtfDestinationWord(i);
        level += IsRtfListLevelWord(i);
    }
    EXPECT_EQ(dest, 104);
    EXPECT_EQ(level, 71);
    EXPECT_TRUE(IsRtfDestinationWord(kw_fonttbl));
    EXPECT_TRUE(IsRtfDestinationWord(kw_svgdata));
    EXPECT_FALSE(IsRtfDestinationWord(kw_par));
    EXPECT_TRUE(IsRtfListLevelWord(kw_ulwave));
    EXPECT_FALSE(IsRtfListLevelWord(kw_levelnfc));
}

struct ScanCase {
    const char* Text;
    int32_t Keyword;
    int32_t Letters;
    // Bytes from the first letter to where the text goes on: letters, parameter and one delimiting
    // blank. "\li-720" gives 2 + 4 = 6, and "\li720 next" gives 2 + 3 + 1 = 6.
    int32_t End;
    // Length of the parameter text with its sign, not a plain flag: 4 for "-720", 1 for a lone
    // minus, 0 for none.
    int32_t HasParameter;
    int32_t Parameter;
    // The 1 stands in only where no parameter is written, so "\b" gives 1 while "\b0" and "\b-"
    // give 0.
    int32_t ParameterOrOne;
    const char* Rest; // what follows the token
};

TEST_F(RtfLexer, ScanningAndParameters)
{
    // In the overflow case 4294967297 is 2^32 + 1, of which 32 bits keep 1. Of two blanks after a
    // word the second is text.
    const ScanCase cases[] = {
        {"\\B", kw_b, 1, 1, 0, 0, 1, ""},
        {"\\Par", kw_par, 3, 3, 0, 0, 1, ""},
        {"\\PAR\\x", kw_par, 3, 3, 0, 0, 1, "\\x"},
        {"\\li-720", kw_li, 2, 6, 4, -720, -720, ""},
        {"\\li720 next", kw_li, 2, 6, 3, 720, 720, "next"},
        {"\\li720x", kw_li, 2, 5, 3, 720, 720, "x"},
        {"\\b-", kw_b, 1, 2, 1, 0, 0, ""},
        {"\\b0", kw_b, 1, 2, 1, 0, 0, ""},
        {"\\par text", kw_par, 3, 4, 0, 0, 1, "text"},
        {"\\par  two", kw_par, 3, 4, 0, 0, 1, " two"},
        {"\\trftsWidth3", kw_trftswidth, 10, 11, 1, 3, 3, ""},
        {"\\u-3913?", kw_u, 1, 6, 5, -3913, -3913, "?"},
        {"\\fs2147483647", kw_fs, 2, 12, 10, 2147483647, 2147483647, ""},
        {"\\fs4294967297", kw_fs, 2, 12, 10, 1, 1, ""},   // wraps
        {"\\sl--5", kw_sl, 2, 3, 1, 0, 0, "-5"},
        {"\\tab{", kw_tab, 3, 3, 0, 0, 1, "{"},
    };
    for (const auto& c : cases) {
        std::string text = c.Text;
        TRtfToken t = Scan(text);
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FindRtfKeyword(t), c.Keyword);
        EXPECT_EQ(t.letters, c.Letters);
        EXPECT_EQ(t.end, c.End);
        EXPECT_EQ(RtfTokenHasParameter(t), c.HasParameter);
        EXPECT_EQ(RtfTokenParameter(t), c.Parameter);
        EXPECT_EQ(RtfTokenParameterOrOne(t), c.ParameterOrOne);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.start) + t.end), c.Rest);
    }
}

TEST_F(RtfLexer, ScanStopsAtTheLimit)
{
    std::string text = "\\parde";
    auto* p = reinterpret_cast<uint8_t*>(text.data());
    TRtfToken t;
    // The limit is exclusive: p + 4 leaves the three letters "par" to scan.
    ScanRtfControlWord(p + 1, p + 4, t);
    EXPECT_EQ(t.letters, 3);
    EXPECT_EQ(t.end, 3);
    EXPECT_EQ(FindRtfKeyword(t), kw_par);
    EXPECT_EQ(text, "\\parde"); // nothing beyond the limit touched
    // With no bytes to scan, the token is reset to zero letters and does not keep the earlier
    // word.
    ScanRtfControlWord(p + 1, p + 1, t);
    EXPECT_EQ(t.letters, 0);
    EXPECT_EQ(FindRtfKeyword(t), -1);
}

TEST_F(RtfLexer, PreparedParToken)
{
    EXPECT_EQ(FindRtfKeyword(RtfParToken), kw_par);
    EXPECT_EQ(RtfTokenHasParameter(RtfParToken), 0);
}

TEST_F(RtfLexer, GroupAndLetterProbes)
{
    auto u = [](const char* s) { return reinterpret_cast<const uint8_t*>(s); };
    EXPECT_TRUE(IsRtfStarGroup(u("{\\*\\x")));
    EXPECT_FALSE(IsRtfStarGroup(u("{\\b")));
    EXPECT_FALSE(IsRtfStarGroup(u("\\*")));
    EXPECT_EQ(RtfControlWordLetter(u("\\Par")), 'p');
    EXPECT_EQ(RtfControlWordLetter(u("\\'e9")), 0);
    EXPECT_EQ(RtfControlWordLetter(u("x")), 0);
    // The word must start inside the buffer: a backslash as its last byte is none.
    const uint8_t* word = u("\\b\\");
    // The second argument is the end of the buffer: backslash and letter need two bytes, so an end
    // one byte earlier leaves no word.
    EXPECT_TRUE(RtfWordAt(word, word + 2));
    EXPECT_FALSE(RtfWordAt(word, word + 1));
    EXPECT_FALSE(RtfWordAt(word + 2, word + 3));
    const uint8_t* hex = u("\\'e9");
    EXPECT_FALSE(RtfWordAt(hex, hex + 4));
}

TEST_F(RtfLexer, HexTextToBytes)
{
    struct Case {
        const char* Text;
        int32_t Count;
        std::vector<uint8_t> Bytes;
        size_t Consumed;
    };
    // In "4a4G" the G counts as 255, so the second pair gives 64 + 255 = 319, of which a byte
    // keeps 63.
    const Case cases[] = {
        {"4a4G", 8, {0x4A, uint8_t((4 << 4) + 255)}, 4},   // only a pair's first digit is tested
        {"zz", 8, {}, 0},
        {"00ff7F", 8, {0x00, 0xFF, 0x7F}, 6},
        {"00ff7F", 2, {0x00, 0xFF}, 4},
        {"00ff", 0, {}, 0},
        {"abc", 8, {0xAB}, 2},          // a lone last digit needs a following byte
        {"ab}c", 8, {0xAB}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const uint8_t* text = reinterpret_cast<const uint8_t*>(c.Text);
        const uint8_t* p = text;
        uint8_t out[16] = {};
        // p is passed by reference and ends behind the last digit used, which the Consumed column
        // checks.
        int32_t n = HexTextToBytes(p, text + std::strlen(c.Text), out, c.Count);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.Bytes);
        EXPECT_EQ(size_t(p - text), c.Consumed);
    }
}

TEST_F(RtfLexer, HexEscapesInPlace)
{
    std::string text = "\\'e9\\'E8x\\'41";
    // The length is cut to whole escapes of four bytes: 13 becomes 12. The first two escapes
    // shrink to two bytes at the front and the x stops the run, so 12 - 8 = 4 bytes remain.
    int32_t length = int32_t(text.size()) / 4 * 4;
    int32_t remaining = RtfHexEscapesToBytes(reinterpret_cast<uint8_t*>(text.data()), length);
    EXPECT_EQ(remaining, 4);
    EXPECT_EQ((length - remaining) / 4, 2);
    EXPECT_EQ(uint8_t(text[0]), 0xE9);
    EXPECT_EQ(uint8_t(text[1]), 0xE8);

    std::string none = "abcd";
    EXPECT_EQ(RtfHexEscapesToBytes(reinterpret_cast<uint8_t*>(none.data()), 4), 4);
    EXPECT_EQ(none, "abcd");
    std::string zero = "\\'41";
    EXPECT_EQ(RtfHexEscapesToBytes(reinterpret_cast<uint8_t*>(zero.data()), 0), 0);
    EXPECT_EQ(zero, "\\'41");
}

TEST_F(RtfLexer, BytesToHexText)
{
    const uint8_t bytes[] = {0x00, 0xAB, 0x5F};
    char out[7] = {};
    BytesToHexText(bytes, out, 3);
    EXPECT_STREQ(out, "00ab5f");
    // A count of zero writes nothing, so the earlier text is still there.
    BytesToHexText(bytes, out, 0);
    EXPECT_STREQ(out, "00ab5f");
}

} // namespace

/*
 * Feeds short RTF strings to the document loader and checks what arrives in the model: paragraph
 * text with its inline codes, paragraph formats, borders, tab stops, a section setting and shape
 * properties. The fixture installs the RTF reader in a global hook before a test and puts the
 * earlier hook back afterwards. Most tests open a string from memory, then turn the stored bytes
 * into comparable text or look up the last value of a property. Table-driven tests swap a new
 * document into the fixture for each row, so one row's content cannot affect the next.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/Sections.h"
#include "document/TabStops.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/RTFReader.h"
#include "foundation/Lists.h"
#include "tests/formats/native/NativeTestUtil.h"

namespace {

using zrv::test::ScopedDoc;

// The reader hook and the RTF font manager are global, so SetUp and TearDown must stay paired; a
// hook left behind would change what later tests in the same process run.
class RtfRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the registration, or TearDown would put back the hook installed here
        // rather than the earlier one.
        FSaved = DocIOHooks.ReadRtf;
        RegisterRtfReader();
        UseRtfFontManager();
    }
    void TearDown() override
    {
        DocIOHooks.ReadRtf = FSaved;
        FreeRtfFontManager();
    }

    // Passes pointer and length instead of a terminated string, so the string must outlive the
    // call and its size must fit in 32 bits. The format is named outright because many inputs are
    // cut or malformed on purpose.
    bool Open(const std::string& rtf)
    {
        TDocOpeningOptions o;
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        o.Format = dfmtRtf;
        return Doc.Doc->Open(o);
    }

    // Text of a paragraph with codes shown: [pI=V] property codes, [sN] special characters.
    static std::u16string Dump(TPar* par, bool withProps)
    {
        // Content mixes two kinds of items: inline codes of InlineCodeSize bytes and plain
        // characters of two bytes. The walk must step by the right size each time, or it would
        // read the middle of a code as text.
        std::u16string out;
        const uint8_t* p = par->Content.Data();
        int32_t n = par->Content.Length();
        for (int32_t i = 0; i < n;) {
            if (TPar::IsCodeAt(p + i)) {
                uint8_t code = TPar::CodeOf(p + i);
                int32_t arg = TPar::ArgOf(p + i);
                std::string s;
                // Property codes are printed only on request, so text tests don't depend on
                // formatting. A code that matches none of the three branches leaves s empty and is
                // passed over without a trace in the output.
                if (code == icSpecial) s = "[s" + std::to_string(arg) + "]";
                else if (code < icSpecial && withProps) s = "[p" + std::to_string(code) + "=" + std::to_string(arg) + "]";
                else if (code >= icSectionEnd) s = "[c" + std::to_string(code) + "]";
                for (char c : s) out.push_back(char16_t(c));
                i += InlineCodeSize;
            } else {
                // Characters are stored low byte first. The shift binds tighter than the or, so
                // bytes AC 20 give 0x20AC.
                out.push_back(char16_t(p[i] | p[i + 1] << 8));
                i += 2;
            }
        }
        return out;
    }

    // The bar marks the boundary between paragraphs, while the paragraph mark itself shows as [s2]
    // inside the text. For that reason "a\par b" reads as a[s2]|b.
    std::u16string Text(bool withProps = false)
    {
        std::u16string all;
        for (int32_t i = 0; i < Doc->ParCount(); ++i) {
            if (i) all += u"|";
            all += Dump(Doc->Par(i), withProps);
        }
        return all;
    }

    // Value of the last code of a property in a paragraph.
    static std::optional<int32_t> LastProp(TPar* par, int prop)
    {
        // Stays empty when the paragraph has no code for the property, which the tables tell apart
        // from a code whose value is 0. Later codes overwrite earlier ones, as the last one is in
        // force at the end.
        std::optional<int32_t> v;
        const uint8_t* p = par->Content.Data();
        int32_t n = par->Content.Length();
        for (int32_t i = 0; i < n;) {
            if (TPar::IsCodeAt(p + i)) {
                if (TPar::CodeOf(p + i) == prop) v = TPar::ArgOf(p + i);
                i += InlineCodeSize;
            } else {
                i += 2;
            }
        }
        return v;
    }

    // Replaced through its Doc pointer inside the loops; the helpers above read whichever document
    // is in here at the time.
    ScopedDoc Doc;

private:
    bool (*FSaved)(TDocLoader&) = nullptr;
};

struct TextCase {
    const char* Name;
    std::string Rtf;
    std::u16string Expected;   // paragraphs joined by |, specials as [sN]
};

TEST_F(RtfRead, GroupsDestinationsAndText)
{
    const TextCase cases[] = {
        {"plain", "{\\rtf1\\ansi ABC}", u"ABC"},
        {"unknown star group", "{\\rtf1 a{\\*\\unknownword text}b}", u"ab"},
        {"unknown word group", "{\\rtf1 a{\\unknownword text}b}", u"atextb"},
        {"surplus brace", "{\\rtf1 abc}}def", u"abc"},
        {"missing braces", "{\\rtf1 {\\b abc", u"abc"},
        {"backslash line end", "{\\rtf1 a\\\nb\\\r\nc}", u"a[s2]|b[s2]|c"},
        {"raw bytes", "{\\rtf1 a\xA0" "b\tc\r\nd}", u"a[s11]b[s9]cd"},
        {"control symbols", "{\\rtf1 a\\-b\\_c\\~d\\\\\\{\\}\\|\\:e}", u"a[s15]b[s12]c[s11]d\\{}e"},
        {"char words", "{\\rtf1 \\bullet\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote}",
         u"\u2022\u2014\u2013\u2018\u2019\u201C\u201D"},
        {"break words", "{\\rtf1 a\\tab b\\line c\\page d\\column e}", u"a[s9]b[s7]c[s8]d[s6]e"},
        {"page in table is a line break", "{\\rtf1 \\intbl a\\page b}", u"a[s7]b"},
        {"euro with fallback", "{\\rtf1\\uc1 \\u8364?x}", u"\u20ACx"},
        {"euro with escaped fallback", "{\\rtf1\\uc1 \\u8364\\'80x}", u"\u20ACx"},
        {"uc0", "{\\rtf1\\uc0\\u8364 x}", u"\u20ACx"},
        {"default skip is one", "{\\rtf1 \\u8364?x}", u"\u20ACx"},
        {"uc2", "{\\rtf1\\uc2\\u8364 ab x}", u"\u20AC x"},
        {"negative unicode", "{\\rtf1\\uc0\\u-3913}", u"\uF0B7"},
        {"unicode special", "{\\rtf1\\uc0\\u160\\u8209\\u173\\u9}", u"[s11][s12][s15][s9]"},
        {"unicode control dropped", "{\\rtf1\\uc0 a\\u5 b}", u"ab"},
        // The paragraph break after \u is no fallback character and stays.
        {"par after unicode", "{\\rtf1\\uc1 \\u8364\\par x}", u"\u20AC[s2]|x"},
        {"brace ends fallback", "{\\rtf1\\uc3 {\\u8364}x}", u"\u20ACx"},
        {"uc without parameter, restored", "{\\rtf1 {\\uc\\u8364?}\\u8364?}", u"\u20AC?\u20AC"},
        {"hex run", "{\\rtf1 \\'41\\'42\\'e9}", u"AB\u00E9"},
        {"hex specials", "{\\rtf1 a\\'09b\\'a0c\\'01d}", u"a[s9]b[s11]cd"},
        {"truncated hex", "{\\rtf1 a\\'4", u"a"},
        {"backslash ending the input", "{\\rtf1 ab\\", u"ab"},
        {"deleted text skipped", "{\\rtf1 a{\\deleted gone\\par\\tab}b}", u"ab"},
        {"deleted keeps note ref", "{\\rtf1 {\\deleted \\chftn}}", u"[s16]"},
        {"field instruction tab", "{\\rtf1 a\\par b}", u"a[s2]|b"},
        {"upr reads ud", "{\\rtf1 {\\upr{x}{\\*\\ud\\uc0 \\u8364}}}", u"\u20AC"},
        {"text before group skipped", "junk{\\rtf1 ok}", u"ok"},
        {"mac text", "{\\rtf1\\mac \\'8e}", u"\u00E9"},
        {"binary in a skipped group", "{\\rtf1 a{\\*\\x \\bin3 }{\\}b}", u"ab"},
        {"binary in text", "{\\rtf1 a\\bin2 {{b}", u"ab"},
        {"binary beyond the end", "{\\rtf1 a\\bin99999999 b}", u"a"},
        {"binary opening a group", "{\\rtf1 a{\\bin1 }b}c}", u"abc"},
        {"negative binary", "{\\rtf1 a\\bin-5 b}", u"ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ScopedDoc fresh;
        // The new document moves into the fixture and the previous one into fresh, which goes out
        // of scope at the end of this pass.
        std::swap(Doc.Doc, fresh.Doc);
        EXPECT_TRUE(Open(c.Rtf));
        EXPECT_EQ(Text(), c.Expected);
    }
}

// The same two bytes are read under five fonts, so differing results come from the font's charset
// alone and not from the \ansi in the header.
TEST_F(RtfRead, CodePageFollowsFontCharset)
{
    const std::string table = "{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset238 Arial CE;}{\\f2\\fcharset128 MS Mincho;}"
                              "{\\f3\\fcharset204 Arial Cyr;}{\\f4\\fcharset2 Symbol;}}";
    struct Case {
        const char* Font;
        std::u16string Expected;
    } cases[] = {
        // Charset 128 reads code page 932, where 0xA5 is a half-width katakana.
        {"\\f0", u"\u00A5"}, {"\\f1", u"\u0104"}, {"\\f2", u"\uFF65"}, {"\\f3", u"\u0490"}, {"\\f4", u"\u00A5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Font);
        ScopedDoc fresh;
        std::swap(Doc.Doc, fresh.Doc);
        ASSERT_TRUE(Open("{\\rtf1\\ansi" + table + c.Font + " \\'a5\\'a8}"));
        std::u16string t = Text();
        // Each byte must give one character. On code page 932 this also shows that A5 and A8 are
        // not joined into one double-byte character. The value of the second is not compared.
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t.substr(0, 1), c.Expected);
    }
}

// Both numbers are the same 16-bit value, 0xF0B7, written signed and unsigned. Under the Symbol
// font 0xF000 is taken off, leaving 0x00B7; the text table above expects 0xF0B7 unchanged when no
// such font is set.
TEST_F(RtfRead, SymbolFontLosesPrivateUseOffset)
{
    ASSERT_TRUE(Open("{\\rtf1{\\fonttbl{\\f4\\fcharset2 Symbol;}}\\f4\\uc0\\u-3913 \\u61623}"));
    EXPECT_EQ(Text(), u"\u00B7\u00B7");
}

// Closing the group writes a code that turns bold off right where the group ends, so the text
// already stored keeps its own codes.
TEST_F(RtfRead, GroupEndRestoresFormattingAtThePosition)
{
    ASSERT_TRUE(Open("{\\rtf1 {\\b bold}plain}"));
    EXPECT_EQ(Text(true), u"[p2=1]bold[p2=0]plain");
}

// Formatting does not carry over between paragraphs in the stored content, so the second one must
// open with codes for what is still active. The expected string also fixes their order: italic (3)
// comes before bold (2), although the input has \b first.
TEST_F(RtfRead, NewParagraphRepeatsActiveFormatting)
{
    ASSERT_TRUE(Open("{\\rtf1 \\b\\i a\\par b}"));
    ASSERT_EQ(Doc->ParCount(), 2);
    EXPECT_EQ(Dump(Doc->Par(1), true), u"[p3=1][p2=1]b");
}

// A final b shows that the closing braces are still matched one for one at great depth; were the
// count lost, the text would end early. The x in the middle is left unchecked. The second input
// never closes its groups and must still open.
TEST_F(RtfRead, DeepNestingIsBounded)
{
    std::string rtf = "{\\rtf1 a";
    rtf += std::string(100000, '{') + "x" + std::string(100000, '}') + "b}";
    ASSERT_TRUE(Open(rtf));
    std::u16string t = Text();
    EXPECT_EQ(t.front(), u'a');
    EXPECT_EQ(t.back(), u'b');
    std::string open = "{\\rtf1 " + std::string(200000, '{');
    EXPECT_TRUE(Open(open));
}

// ---- character formatting ----

struct CharCase {
    const char* Words;
    int Prop;
    // An empty value means the word was refused or changed nothing, so the reader wrote no code.
    std::optional<int32_t> Expected;   // the last code of the property, none when no code
};

TEST_F(RtfRead, CharacterWords)
{
    // Entry 0 is the empty one before the first semicolon, entry 1 is red and entry 2 blue.
    // Colours are stored with red in the low byte, so \cf1 gives 0x0000FF. Index 0, an index past
    // the table and a negative one all give the automatic colour.
    const std::string colors = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    const CharCase cases[] = {
        {"\\fs1", cpSize, std::nullopt},
        {"\\fs2001", cpSize, std::nullopt},
        {"\\fs2", cpSize, 2},
        {"\\b", cpBold, 1},
        {"\\b0", cpBold, std::nullopt},    // the same as the current value
        {"\\b\\b0", cpBold, 0},
        {"\\i", cpItalic, 1},
        {"\\strike", cpStrike, 1},
        {"\\scaps", cpSmallCaps, 1},
        {"\\caps", cpAllCaps, 1},
        {"\\shad", cpShadow, 1},
        {"\\outl", cpOutline, 1},
        {"\\embo", cpEmboss, 1},
        {"\\impr", cpEngrave, 1},
        {"\\striked1", cpDoubleStrike, 1},
        {"\\striked", cpDoubleStrike, 0},
        {"\\ul2", cpUnderline, 1},
        {"\\ul0", cpUnderline, 0},
        {"\\uldb", cpUnderline, 3},
        {"\\ulw", cpUnderline, 2},
        {"\\ulthldash", cpUnderline, 55},
        {"\\ululdbwave", cpUnderline, 43},
        {"\\ulnone", cpUnderline, 0},
        {"\\ulc2", cpUnderlineColor, 0xFF0000},
        {"\\cf1", cpColor, 0x0000FF},
        {"\\cf0", cpColor, ColorAuto},
        {"\\cf9", cpColor, ColorAuto},
        {"\\cf-1", cpColor, ColorAuto},
        {"\\highlight2", cpHighlight, 0xFF0000},
        {"\\chcbpat1", cpHighlight, 0x0000FF},
        {"\\chshdng5000\\chcbpat1", cpHighlight, std::nullopt},
        {"\\chcfpat2\\chcbpat1", cpHighlight, std::nullopt},
        {"\\charscalex150", cpScale, 150},
        {"\\charscalex601", cpScale, std::nullopt},
        {"\\charscalex0", cpScale, std::nullopt},
        {"\\expnd3", cpSpacing, 15},
        {"\\expndtw-7", cpSpacing, -7},
        {"\\up5", cpVertOffset, 2},
        {"\\dn5", cpVertOffset, -2},
        {"\\kerning1", cpKerning, std::nullopt},
        {"\\kerning2", cpKerning, 2},
        {"\\kerning0", cpKerning, 0},
        {"\\super", cpVertScript, 1},
        {"\\sub", cpVertScript, 2},
        {"\\sub\\nosupersub", cpVertScript, 0},
        {"\\cs7", cpCharStyle, 7},
        {"\\lang0", cpLanguage, 1033},
        {"\\lang9", cpLanguage, 1033},
        {"\\lang300", cpLanguage, 1024},
        {"\\lang1049", cpLanguage, 1049},
        {"\\deflang1031\\lang0", cpLanguage, 1031},
        {"\\b\\plain", cpBold, 0},
        {"\\plain", cpLanguage, 1033},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Words);
        ScopedDoc fresh;
        std::swap(Doc.Doc, fresh.Doc);
        ASSERT_TRUE(Open("{\\rtf1" + colors + c.Words + " x}"));
        EXPECT_EQ(LastProp(Doc->Par(0), c.Prop), c.Expected);
    }
}

// ---- paragraph formatting ----

struct ParCase {
    const char* Words;
    int Prop;
    // No empty value is needed here, since a format yields a value for each attribute asked; a
    // word without effect is expected to leave the default.
    int32_t Expected;
};

TEST_F(RtfRead, ParagraphWords)
{
    const std::string colors = "{\\colortbl;\\red255\\green0\\blue0;}";
    // Here limits differ by word: \ilvl is clamped to 0 through 8, while an outline level outside
    // its range becomes 9. \sbauto0 cancels only an automatic spacing, so after \sb120 the 120
    // stays. A negative \sl switches the multiple off even with \slmult1. \hyphpar is stored
    // inverted, as a no-hyphenation flag.
    const ParCase cases[] = {
        {"\\fi-360", ppFirstIndent, -360},
        {"\\li720", ppLeftIndent, 720},
        {"\\ri144", ppRightIndent, 144},
        {"\\sl0", ppLineSpacing, 240},
        {"\\sl1000", ppLineSpacing, 240},
        {"\\sl360\\slmult1", ppLineMultiple, 1},
        {"\\sl-360\\slmult1", ppLineSpacing, -360},
        {"\\sl-360\\slmult1", ppLineMultiple, 0},
        {"\\sb120", ppSpaceBefore, 120},
        {"\\sbauto1", ppSpaceBefore, SpaceAuto},
        {"\\sbauto1\\sbauto0", ppSpaceBefore, 0},
        {"\\sb120\\sbauto0", ppSpaceBefore, 120},
        {"\\saauto1", ppSpaceAfter, SpaceAuto},
        {"\\qc", ppAlign, paCenter},
        {"\\qr", ppAlign, paRight},
        {"\\qj", ppAlign, paJustify},
        {"\\qj\\ql", ppAlign, paLeft},
        {"\\keepn", ppKeepNext, 1},
        {"\\keepn\\keepnoff", ppKeepNext, 0},
        {"\\keep", ppKeepTogether, 1},
        {"\\keep\\keepoff", ppKeepTogether, 0},
        {"\\pagebb", ppPageBreakBefore, 1},
        {"\\pagebb\\pagebboff", ppPageBreakBefore, 0},
        {"\\widctlpar", ppWidowControl, 1},
        {"\\widctlpar\\nowidctlpar", ppWidowControl, 0},
        {"\\hyphpar", ppNoHyphen, 0},
        {"\\hyphpar0", ppNoHyphen, 1},
        {"\\contextualspace", ppContextualSpacing, 1},
        {"\\noline", ppNoLineNumbers, 1},
        {"\\outlinelevel3", ppOutlineLevel, 3},
        {"\\outlinelevel12", ppOutlineLevel, 9},
        {"\\outlinelevel-1", ppOutlineLevel, 9},
        {"\\ilvl-3", ppListLevel, 0},
        {"\\ilvl20", ppListLevel, 8},
        {"\\ilvl4", ppListLevel, 4},
        {"\\cbpat1", ppShading, 0x0000FF},
        {"\\shading5000\\cbpat1", ppShading, GetParAttr(DefaultParFormat, ppShading)},
        {"\\cbpat0", ppShading, GetParAttr(DefaultParFormat, ppShading)},
        {"\\li720\\pard", ppLeftIndent, GetParAttr(DefaultParFormat, ppLeftIndent)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Words);
        ScopedDoc fresh;
        std::swap(Doc.Doc, fresh.Doc);
        ASSERT_TRUE(Open("{\\rtf1" + colors + "\\pard" + c.Words + " x\\par}"));
        EXPECT_EQ(GetParAttr(Doc->Par(0)->Format, c.Prop), c.Expected);
    }
}

// \pard resets the paragraph, yet a page break before it must survive once the paragraph has text,
// because that text was already meant to start a page. With no text yet, the same \pard clears it.
TEST_F(RtfRead, PardKeepsPageBreakOfAParagraphWithText)
{
    ASSERT_TRUE(Open("{\\rtf1 \\pagebb abc\\pard def\\par}"));
    EXPECT_EQ(GetParAttr(Doc->Par(0)->Format, ppPageBreakBefore), 1);
    ScopedDoc fresh;
    std::swap(Doc.Doc, fresh.Doc);
    ASSERT_TRUE(Open("{\\rtf1 \\pagebb\\pard def\\par}"));
    EXPECT_EQ(GetParAttr(Doc->Par(0)->Format, ppPageBreakBefore), 0);
}

// Alignment and leader words apply to the next \tx only, so 2880 is centred with dots and the
// later stops have no leader. The stop at 100 after \jclisttab is not kept, which leaves four of
// the five. They are expected by rising position, not input order: 1440 is written last but comes
// second.
TEST_F(RtfRead, TabStops)
{
    ASSERT_TRUE(Open("{\\rtf1\\pard\\tx720\\tqc\\tldot\\tx2880\\jclisttab\\tx100\\tb4000\\tqr\\tx1440 x\\par}"));
    // The format holds an index into a shared table manager rather than the stops themselves, so
    // the index must be above 0 before the table is looked up.
    int32_t index = GetParAttr(Doc->Par(0)->Format, ppTabs);
    ASSERT_GT(index, 0);
    TTabTable* table = TabManager().Table(index);
    ASSERT_NE(table, nullptr);
    // Fatal on purpose: the loop below reads stops 0 to 3 without further checks.
    ASSERT_EQ(table->Count(), 4);
    int32_t pos;
    int kind, leader;
    const struct { int32_t Pos; int Kind, Leader; } expected[] = {
        {720, tkLeft, tlNone}, {1440, tkRight, tlNone}, {2880, tkCenter, tlDots}, {4000, tkBar, tlNone}};
    for (int i = 0; i < 4; ++i) {
        DecodeTabStop(table->Stop(i), pos, kind, leader);
        EXPECT_EQ(pos, expected[i].Pos);
        EXPECT_EQ(kind, expected[i].Kind);
        EXPECT_EQ(leader, expected[i].Leader);
    }
}

// The top border keeps its first width, 10, and ignores the 20 that follows. \brdrb selects
// another side and lets each value be set again, so the bottom border takes 15.
TEST_F(RtfRead, BordersTakeEachValueOncePerSelector)
{
    ASSERT_TRUE(Open("{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}\\pard\\brdrt\\brdrs\\brdrw10\\brdrw20\\brdrcf1\\brsp40"
                     "\\brdrb\\brdrdb\\brdrw15 x\\par}"));
    int32_t index = GetParAttr(Doc->Par(0)->Format, ppBorders);
    ASSERT_GT(index, 0);
    const TBorderSet& set = GetBorderSet(index);
    EXPECT_EQ(set.B[bdTop].Width, 10);
    EXPECT_EQ(set.B[bdTop].Style, bsSingle);
    EXPECT_EQ(set.B[bdTop].Color, 0x008000);
    EXPECT_EQ(set.B[bdTop].Spacing, 40);
    EXPECT_EQ(set.B[bdBottom].Style, bsDouble);
    EXPECT_EQ(set.B[bdBottom].Width, 15);
}

TEST_F(RtfRead, FormattingInsideAGroupEndsWithIt)
{
    ASSERT_TRUE(Open("{\\rtf1 \\pard\\qc {\\b a}\\par}"));
    EXPECT_EQ(GetParAttr(Doc->Par(0)->Format, ppAlign), paCenter);
    // The code that ends bold stands before [s2], so the paragraph mark is outside the bold run,
    // while the alignment set outside the group holds for the paragraph.
    EXPECT_EQ(Dump(Doc->Par(0), true), u"[p2=1]a[p2=0][s2]");
}

} // namespace

namespace {

// A file several input windows long: words, escapes and runs cross the refills.
TEST_F(RtfRead, FileLongerThanTheInputWindow)
{
    std::string rtf = "{\\rtf1\\ansi ";
    int expected = 0;
    while (rtf.size() < 300000) {
        // The running number makes each paragraph unique, so a piece lost or read twice at a
        // refill shows up at the paragraph where it happens. The raw line feed after \par must add
        // no text.
        rtf += "{\\b Bold}\\'e9\\'e8 text\\u8364?\\tab x" + std::to_string(expected) + "\\par\n";
        ++expected;
    }
    rtf += "}";
    std::string path = zrv::test::ScratchDir() + "/long.rtf";
    zrv::test::WriteBytes(path, rtf);
    TDocOpeningOptions o;
    // Opens by file name, unlike the fixture's Open, which hands over a memory block and would not
    // read from disk.
    o.FileName = zrv::test::U(path);
    o.Format = dfmtRtf;
    ASSERT_TRUE(Doc.Doc->Open(o));
    // At least, not exactly, as the last \par may leave an empty paragraph behind it.
    ASSERT_GE(Doc->ParCount(), expected);
    for (int i = 0; i < expected; ++i) {
        std::u16string want = u"Bold\u00E9\u00E8 text\u20AC[s9]x" + zrv::test::U(std::to_string(i)) + u"[s2]";
        ASSERT_EQ(Dump(Doc->Par(i), false), want) << i;
    }
}

}

namespace {

// Random mixes of the reader's syntax, cut anywhere: reading ends cleanly.
TEST_F(RtfRead, RandomInputEndsCleanly)
{
    const char* pieces[] = {"{", "}", "{\\*", "\\par ", "\\'e9", "\\'", "\\u-3913", "\\u65535", "\\uc2", "\\uc",
                            "\\b", "\\fs99999999999", "\\f-5", "{\\fonttbl{\\f1\\fcharset128 x;}", "{\\colortbl;\\red",
                            ";}", "\\cf3", "\\tx-1", "\\tx99999999", "\\brdrt\\brdrw", "\\pard", "\\plain", "\\deleted",
                            "{\\upr{", "{\\*\\ud", "\\\n", "\xA0", "\t", "abc", "\\~", "\\", "\\ansicpg932", "\\mac",
                            "\\intbl", "\\page", "\\cell", "\\row", "\\sect", "{\\info{\\title t}", "\\widowctrl"};
    // A fixed seed gives the same 400 inputs on each run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition, and the shift discards the low bits, which repeat
    // soonest in this kind of generator.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        std::string rtf = "{\\rtf1";
        int n = int(next() % 60);
        for (int i = 0; i < n; ++i) rtf += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
        // The added one lets the full length come up as well as zero, so the cut may fall inside a
        // word or an escape, or leave nothing at all. Even empty input must open.
        rtf.resize(next() % (rtf.size() + 1));
        ScopedDoc fresh;
        std::swap(Doc.Doc, fresh.Doc);
        EXPECT_TRUE(Open(rtf)) << rtf;
        // However little was read, the document must keep at least one paragraph.
        EXPECT_GE(Doc->ParCount(), 1);
    }
}

}

namespace {

TEST_F(RtfRead, FirstSectionSuppressesEndnotes)
{
    ASSERT_NE(Doc->Sections, nullptr);
    // A section must exist before loading, since the next line writes to index 0.
    if (Doc->Sections->Count() == 0) Doc->Sections->Add(new TSection(Doc.Doc));
    // Cleared first, so the 1 expected below can only have been set by opening the file.
    Doc->Sections.At(0)->PageSetup.SuppressEndnotes = 0;
    ASSERT_TRUE(Open("{\\rtf1 x}"));
    EXPECT_EQ(Doc->Sections.At(0)->PageSetup.SuppressEndnotes, 1);
}

}

namespace {

// Calls the property parser directly on bare \sp groups, without an RTF header or a document. The
// value already in the list, 1, must be replaced by 3, and the lower-case "posh" must still find
// its property.
TEST_F(RtfRead, ShapePropertyTextGivesItsValuesToTheList)
{
    TShapeProps p;
    p.SetValue(spPosH, 1);
    SetShapePropsFromRtfText(p, "{\\sp{\\sn posh}{\\sv 3}}{\\sp{\\sn fHorizRule}{\\sv 1}}");
    EXPECT_EQ(p.GetValue(spPosH), 3);
    EXPECT_EQ(p.GetValue(spHorizRule), 1);
}

} // namespace

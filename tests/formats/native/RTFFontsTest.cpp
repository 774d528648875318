// Fonts of the font table: a document read with no font manager running
// (as the tools read it) keeps its font names and measures in the faces
// installed for them; text in double-byte, single-byte and Mac code pages
// reads as the characters it encodes.
#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "document/Par.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "platform/Font.h"
#include "formats/native/RTFReader.h"
#include "foundation/Fonts.h"
#include "tests/formats/native/NativeTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::test::ScopedDoc;

// The font of a paragraph's first character.
int32_t FirstFont(TPar* par)
{
    const uint8_t* p = par->Content.Data();
    int32_t font = 0;
    // Inline codes stand before the text they apply to, so the scan steps from code to code and
    // stops at the first ordinary character. If several font codes precede it the last one wins,
    // and a paragraph with none, or with no content, gives 0.
    for (int32_t i = 0; i < par->Content.Length() && TPar::IsCodeAt(p + i); i += InlineCodeSize)
        if (TPar::CodeOf(p + i) == cpFont)
            font = TPar::ArgOf(p + i);
    return font;
}

TEST(RtfFontTable, FacesKeepTheirNamesWithoutAProgramStart)
{
    // Starting the formats changes these global hooks, so a copy is taken first and put back at
    // the end.
    TDocIOHooks saved = DocIOHooks;
    StartNativeFormats();
    FreeRtfFontManager();
    // The test is about reading without a manager; one that is still present would hide what it
    // checks.
    if (FontManager)
        GTEST_SKIP() << "a font manager that another test made runs already";
    {
        ScopedDoc doc;
        TDocOpeningOptions o;
        o.FileName = u"";
        const std::string path = zrv::test::DataPath("native/fonts/faces.rtf");
        for (char c : path)
            o.FileName.push_back(char16_t(c));
        ASSERT_TRUE(doc->Open(o));
        struct Want {
            const char16_t* name;
            const char16_t* family; // what fontconfig stands in with
        };
        // Row i describes paragraph i of the fixture, so the order here must follow the order in
        // that file.
        const Want want[] = {
            {u"Times New Roman", u"Liberation Serif"}, {u"Arial", u"Liberation Sans"},
            {u"Cambria", u"Caladea"},                  {u"Calibri", u"Carlito"},
            {u"Courier New", u"Liberation Mono"},      {u"Liberation Serif", u"Liberation Serif"},
            {u"Liberation Mono", u"Liberation Mono"},  {u"Caladea", u"Caladea"},
        };
        // Stops here if the fixture has fewer paragraphs than rows, before the loop asks for one
        // that does not exist.
        ASSERT_GE(doc->ParCount(), int32_t(std::size(want)));
        for (size_t i = 0; i < std::size(want); ++i) {
            SCOPED_TRACE(i);
            std::u16string name;
            // Starts as true so that the check for false proves the call has filled it in.
            bool symbol = true;
            ASSERT_TRUE(GetRegFontInfo(FirstFont(doc->Par(int32_t(i))), name, symbol));
            EXPECT_EQ(name, want[i].name);
            EXPECT_FALSE(symbol);
            // The font's name is checked before its family, since the family depends on the fonts
            // installed on the machine.
            const auto file = zrv::platform::MatchFontFile(name, 400, false);
            if (file.family != want[i].family)
                GTEST_SKIP() << "fontconfig gives another face here";
        }
    }
    StopNativeFormats();
    // If reading the document brought up a font manager, stopping the formats must also have taken
    // it down.
    EXPECT_EQ(FontManager, nullptr);
    DocIOHooks = saved;
}


// Wraps a piece of RTF in a complete document and returns the text read from it. The fixture base
// supplies the running formats and the font manager.
class RtfCodePages : public zrv::test::NativeFormatsFixture {
protected:
    std::u16string Read(const std::string& body, const std::string& header = "\\ansi\\ansicpg1252")
    {
        // The font number in a case picks its code page: f1 to f6 name a charset, f7 and f8 add a
        // code page to it, and f9 names neither, leaving the document's own code page to apply.
        // The header follows \rtf1 directly because it must set the document code page before any
        // text.
        const std::string rtf = "{\\rtf1" + header +
                                "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset128 MS Mincho;}"
                                "{\\f2\\fnil\\fcharset134 SimSun;}{\\f3\\fnil\\fcharset136 MingLiU;}"
                                "{\\f4\\fnil\\fcharset129 Gulim;}{\\f5\\fnil\\fcharset238 Arial CE;}"
                                "{\\f6\\fnil\\fcharset204 Arial Cyr;}{\\f7\\fnil\\fcharset0\\cpg65001 Noto Sans;}"
                                "{\\f8\\fnil\\fcharset238\\cpg1251 Arial Cyr;}{\\f9\\fnil Arial;}}\n" +
                                body + "}";
        ScopedDoc doc;
        TDocOpeningOptions o;
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        o.Format = dfmtRtf;
        // A failed opening gives a text that no case expects, so it shows up as an ordinary
        // mismatch with the name of the case.
        if (!doc->Open(o))
            return u"(not opened)";
        std::u16string text = zrv::test::DocText(doc.Doc);
        // DocText puts a bar after every paragraph. Text read from memory has no mark in its last
        // paragraph, so removing one bar leaves just the characters.
        if (!text.empty() && text.back() == u'|')
            text.pop_back();
        return text;
    }
};

TEST_F(RtfCodePages, TextReadsInTheCodePageOfItsFontOrDocument)
{
    struct Case {
        const char* what;
        std::string header;
        std::string body;
        std::u16string want;
    };
    const Case cases[] = {
        {"Shift-JIS pairs", "\\ansi", "\\f1 \\'93\\'fa\\'96\\'7b", u"\u65E5\u672C"},
        {"GBK pairs", "\\ansi", "\\f2 \\'d6\\'d0\\'ce\\'c4", u"\u4E2D\u6587"},
        {"Big5 pairs", "\\ansi", "\\f3 \\'a4\\'a4\\'a4\\'e5", u"\u4E2D\u6587"},
        {"Korean pairs", "\\ansi", "\\f4 \\'c7\\'d1\\'b1\\'b9", u"\uD55C\uAD6D"},
        {"trail bytes written plain", "\\ansi", "\\f1 \\'83A\\'83e", u"\u30A2\u30C6"},
        {"a pair across a line end", "\\ansi", "\\f1 \\'93\r\n\\'fa.", u"\u65E5."},
        {"single-byte katakana between pairs", "\\ansi", "\\f1 \\'b1\\'93\\'fa", u"\uFF71\u65E5"},
        {"a lead byte without its trail", "\\ansi", "\\f1 a\\'93\\b b", u"a\uFFFDb"},
        {"document code page with a font naming no charset", "\\ansi\\ansicpg932", "\\f9 \\'82\\'a0\\'82\\'a2",
         u"\u3042\u3044"},
        {"Western font in a double-byte document", "\\ansi\\ansicpg932", "\\f0 \\'a9 2024 \\'e9", u"\u00A9 2024 \u00E9"},
        {"UTF-8 font", "\\ansi\\ansicpg1252", "\\f7 \\'d0\\'96\\'e2\\'82\\'ac\\'c3\\'a0", u"\u0416\u20AC\u00E0"},
        {"UTF-8 font in a double-byte document", "\\ansi\\ansicpg936", "\\f7 \\'e6\\'97\\'a5", u"\u65E5"},
        {"code page wins over charset", "\\ansi", "\\f8 \\'e9", u"\u0439"},
        {"a group restores the code page", "\\ansi", "{\\f7 \\'c3\\'a9}\\'e9", u"\u00E9\u00E9"},
        {"Unicode with its fallback pair", "\\ansi", "\\f1\\uc2\\u26085\\'93\\'fa x", u"\u65E5 x"},
        {"Unicode with a plain fallback", "\\ansi", "\\f0\\uc1\\u8364? euro", u"\u20AC euro"},
        {"central European font", "\\ansi", "\\f5 \\'e8\\'e9", u"\u010D\u00E9"},
        {"Cyrillic font", "\\ansi", "\\f6 \\'e9", u"\u0439"},
        {"single-byte document code page stays 1252", "\\ansi\\ansicpg1251", "\\f0 \\'e9", u"\u00E9"},
        {"Western text", "\\ansi", "\\f0 caf\\'e9 \\'93q\\'94", u"caf\u00E9 \u201Cq\u201D"},
        {"Mac Roman", "\\mac", "\\f0 \\'8e", u"\u00E9"},
        {"Mac Japanese", "\\mac\\ansicpg10001", "\\f0 \\'93\\'fa", u"\u65E5"},
        {"Mac Cyrillic", "\\mac\\ansicpg10007", "\\f0 \\'80\\'e9", u"\u0410\u0439"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is read into a new document, so a code page set by one cannot affect the next.
        // The body is passed first and the header second, the reverse of their order in the table.
        EXPECT_EQ(Read(c.body, c.header), c.want);
    }
}

}

// The HTML vocabulary and the reader of clipboard HTML, from small fragments
// and from copies made by a browser, LibreOffice and pandoc.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "formats/markup/HTML.h"
#include "formats/markup/HTMLReaderState.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "platform/Unicode.h"
#include "tests/formats/markup/MarkupTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

// Opens HTML text as documents and checks the paragraphs, formats, lists, tables, shapes and
// markers that come out. The environment starts the character, document and format modules once
// before the tests run. A test usually wraps its markup with WithHeader, hands it to HtmlDoc,
// which opens it in its constructor, and then looks at the result through the helpers Text, Find,
// FormatAt, ParAttr and Markers. Colours in the expectations are numbers with red in the lowest
// byte, and font sizes are half-points. The web picture test changes the global download hook and
// option and puts both back at its end.
class HtmlEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        UseRtfFontManager();
        SetPresetFonts(FindRegFontHandle(u"Times New Roman", 0), FindRegFontHandle(u"Arial", 0));
        StartNativeFormats();
    }
    // Stops things in the reverse order of SetUp: the native formats started last and end first,
    // the character classes started first and end last.
    void TearDown() override
    {
        StopNativeFormats();
        DocumentModuleEnd();
        DoneCharClasses();
    }
};
// Registration happens while this variable is initialised, before the tests run. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new HtmlEnv);

std::u16string U(const std::string& s) { return zrv::platform::Utf8ToUtf16(s); }
std::string U8(const std::u16string& s) { return zrv::platform::Utf16ToUtf8(s); }

// The clipboard header in front of markup, as the clipboard hands it over.
std::string WithHeader(const std::string& html, const std::string& source = {})
{
    // %.10d pads each offset to ten digits, so the header has the same length whatever the numbers
    // are. That lets WithHeader measure it with zeros first and fill in the real offsets
    // afterwards. Without a source address the length is 13 + 22 + 20 + 26 + 24 = 105 bytes, which
    // fits the buffer of 200.
    const char* format = "Version:0.9\r\nStartHTML:%.10d\r\nEndHTML:%.10d\r\nStartFragment:%.10d\r\nEndFragment:%.10d\r\n";
    char header[200];
    std::string url = source.empty() ? std::string() : "SourceURL:" + source + "\r\n";
    // The offsets count from the start of the whole text, so the SourceURL line, which stands
    // between the header and the markup, has to be part of the size.
    int size = std::snprintf(header, sizeof header, format, 0, 0, 0, 0) + int(url.size());
    // The second pass overwrites the zeros. For the 11 bytes of "<p>a  b</p>" it writes 105 as
    // both starts and 116 as both ends; the fragment is the whole markup.
    std::snprintf(header, sizeof header, format, size, size + int(html.size()), size, size + int(html.size()));
    return header + url + html;
}

// Owns one document for the length of a test. Ok holds the result of opening; the document exists
// even when that fails, so a test can still look at it.
struct HtmlDoc {
    TDoc* Doc = NewDocWithoutForm();
    bool Ok = false;

    explicit HtmlDoc(const std::string& data, const std::u16string& base = {}, uint8_t pasteTarget = 0)
    {
        // Set before Open, since the whole reading takes place inside that call.
        DocPropsOf(*Doc).PasteTarget = pasteTarget;
        TDocOpeningOptions o;
        // The options get a pointer into the caller's string. Open finishes within this
        // constructor, so a temporary string passed as data lives long enough.
        InitOpeningOptions(o, data.data(), int32_t(data.size()));
        o.Format = dfmtHtml;
        o.BaseAddress = base;
        Ok = Doc->Open(o);
    }
    ~HtmlDoc()
    {
        delete Doc;
    }
    // A copy would share the Doc pointer, and the two destructors would delete it twice.
    HtmlDoc(const HtmlDoc&) = delete;
    HtmlDoc& operator=(const HtmlDoc&) = delete;

    int Count() const { return Doc->ParCount(); }
    TPar* Par(int i) const { return Doc->Par(i); }

    // Text with breaks and objects shown: "|" cell end, "#" row end, "\n" line break, "*" object.
    std::string Text(int i) const
    {
        // Collected as UTF-16 units and converted once at the end, because the two halves of a
        // surrogate pair are separate items and only make a character together.
        std::u16string out;
        for (const TContentItem& it : Par(i)->Items()) {
            if (!it.IsCode()) {
                out.push_back(it.Unit());
                continue;
            }
            switch (it.Code()) {
            case icSpecial:
                if (it.Arg() == scLineBreak) out.push_back(u'\n');
                else if (it.Arg() == scNoBreakSpace) out.push_back(u'\u00A0');
                // Other special codes add nothing to the text, nor do codes without a case below,
                // such as those for character properties.
                break;
            case icCellEnd: out.push_back(u'|'); break;
            case icRowEnd: out.push_back(u'#'); break;
            case icObject: out.push_back(u'*'); break;
            default: break;
            }
        }
        return U8(out);
    }
    // Every paragraph, joined by "/".
    std::string All() const
    {
        std::string out;
        // Empty paragraphs stay visible as neighbouring slashes: "a", "" and "b" give "a//b". A
        // document with one empty paragraph and one with no paragraphs both give an empty string.
        for (int i = 0; i < Count(); ++i) out += (i ? "/" : "") + Text(i);
        return out;
    }
    // The paragraph whose text is t; -1 when none.
    int Find(const std::string& t) const
    {
        // The whole text has to match, and the first such paragraph wins. Callers compare the
        // result with 0 or use it as an index, so a test text should occur as a paragraph only
        // once.
        for (int i = 0; i < Count(); ++i)
            if (Text(i) == t) return i;
        return -1;
    }
    // The character format in effect at the first character of the text in a
    // paragraph: the codes before it over the default format (which a tidied
    // paragraph leaves out).
    TCharFormat FormatAt(int par, const std::string& text) const
    {
        // Starts from the defaults because a property that equals its default may have no code in
        // the paragraph.
        TCharFormat f = DefaultCharFormat;
        const std::string whole = Text(par);
        const size_t at = whole.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        // find counts UTF-8 bytes while the items are UTF-16 units, so the text before the match
        // is converted to get its length in units. In "café x" the "x" is at byte 6 but at unit 5.
        const size_t units = U(whole.substr(0, at)).size();
        size_t seen = 0;
        for (const TContentItem& it : Par(par)->Items()) {
            if (it.IsCode() && TPar::IsPropCode(it.Code())) {
                // A later code for the same property replaces the earlier one, so what remains at
                // the break is the state just before the wanted character.
                f[it.Code()] = it.Arg();
                continue;
            }
            if (!it.IsChar()) continue;
            // Stops at the character with index units, before codes that follow it are applied.
            // With units 0 the loop ends at the first character, and with units 5 at the sixth.
            if (seen++ == units) break;
        }
        return f;
    }
    int32_t ParAttr(int par, int prop) const { return GetParAttr(Par(par)->Format, prop); }
    std::vector<TField*> Markers(int kind) const
    {
        // Keeps the order of the document's marker list, which the tests rely on when they take
        // links[0] and links[1]. The pointers refer to the document's own markers, so use them
        // only while the HtmlDoc exists.
        std::vector<TField*> out;
        for (int i = 0; i < Doc->Markers->Count(); ++i)
            if (Doc->Markers.At(i)->Kind == kind) out.push_back(Doc->Markers.At(i));
        return out;
    }
};

std::string FontName(int32_t handle)
{
    std::u16string name;
    bool symbol = false;
    // An unknown handle gives "?", which differs from the font names the tests expect, so the
    // comparison fails with a readable value.
    return GetRegFontInfo(handle, name, symbol) ? U8(name) : "?";
}

std::string Fixture(const std::string& name) { return zrv::test::ReadBytes(zrv::test::DataPath("markup/html/" + name)); }

// A small red PNG of the given size as a data address.
std::string PngDataUri(int w, int h);

}

// ---- vocabulary -------------------------------------------------------------------------

TEST(HtmlVocabulary, ColorsToHtml)
{
    // The numbers hold blue, green and red from high byte to low: 0xEFCDAB has red AB, green CD
    // and blue EF and is written "#abcdef". A colour with a name in the table comes out as that
    // name, others as hex digits.
    struct Case {
        int32_t Color;
        const char* Text;
    } cases[] = {{0x008000, "green"}, {0x008080, "olive"}, {0x010101, "#010101"}, {0xEFCDAB, "#abcdef"},
                 {0x0000FF, "red"},   {0xFFFF00, "aqua"},  {0x7F0000FF, "red"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The mask drops the top byte before the call, so 0x7F0000FF arrives as 0x0000FF and gives
        // "red".
        EXPECT_EQ(ColorToHTML(c.Color & 0xFFFFFF), c.Text);
    }
    // Here the top byte is passed on and must be ignored: the remaining bytes 56, 34 and 12 are
    // written from the lowest up.
    EXPECT_EQ(FormatHtmlHexColor(int32_t(0xFF123456)), "#563412");
}

TEST(HtmlVocabulary, CssColorTableIsSortedWithoutGreyAndDarkGoldenrod)
{
    // The comparison is strict, so a duplicate name fails as well as a wrong order.
    for (int i = 1; i < CssColorNameCount; ++i)
        EXPECT_LT(std::string(CssColorNames[i - 1].Name), std::string(CssColorNames[i].Name));
    int32_t c = 0;
    EXPECT_FALSE(FindCssColorName("darkgoldenrod", c));
    EXPECT_FALSE(FindCssColorName("grey", c));
    EXPECT_FALSE(FindCssColorName("lightgrey", c));
    ASSERT_TRUE(FindCssColorName("cyan", c));
    // Cyan is green and blue without red, hence FFFF in the upper bytes. In the same way #6495ED
    // for cornflowerblue becomes 0xED9564 below.
    EXPECT_EQ(c, 0xFFFF00);
    ASSERT_TRUE(FindCssColorName("cornflowerblue", c));
    EXPECT_EQ(c, 0xED9564);
    // These two names stand at the alphabetical ends of the CSS colour names, so a lookup that
    // misses the first or the last entry fails here.
    ASSERT_TRUE(FindCssColorName("aliceblue", c));
    ASSERT_TRUE(FindCssColorName("yellowgreen", c));
}

// ---- input, tree and whitespace ------------------------------------------------------------

TEST(HtmlReader, HeaderOffsetAndMissingHeader)
{
    // The offset 105 of the header itself: the header takes exactly that many bytes.
    std::string data = WithHeader("<p>a  b</p>");
    ASSERT_NE(data.find("StartHTML:0000000105"), std::string::npos);
    HtmlDoc d(data);
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.Text(0), "a b");

    // Input without a header still opens successfully but gives no text. The next case expects the
    // same when StartHTML lies beyond the end of the data.
    HtmlDoc none("<p>no header</p>");
    EXPECT_TRUE(none.Ok);
    EXPECT_EQ(none.All(), "");
    HtmlDoc past("Version:0.9\r\nStartHTML:0000099999\r\n<p>x</p>");
    EXPECT_TRUE(past.Ok);
    EXPECT_EQ(past.All(), "");
}

TEST(HtmlReader, TextAndStructureCases)
{
    // The rows fix how markup turns into paragraphs and characters. An unclosed p or li ends at
    // the next one, a newline in pre starts a new paragraph, and elsewhere white space shrinks to
    // one space. &#128512; becomes a surrogate pair, but a lone surrogate such as &#xD83D;, an
    // overlong number, a broken reference and the name &copy; stay in the text as written. Nested
    // q elements both get straight quotes.
    struct Case {
        const char* Html;
        const char* Expected;
    } cases[] = {
        {"<p>one<p>two", "one/two"},
        {"<ul><li>a<li>b</ul>", "a/b"},
        {"<p>a</span>b</p>", "ab"},
        {"<p>a&amp;b &lt;c&gt; &#65;&#x42; &copy;</p>", "a&b <c> AB &copy;"},
        {"<p>&#128512; &#xD83D;</p>", "\xF0\x9F\x98\x80 &#xD83D;"},
        {"<p>broken &amp &#; &#x; &; &unknown; &#99999999999999;</p>", "broken &amp &#; &#x; &; &unknown; &#99999999999999;"},
        {"<pre>x\n  y</pre>", "x/  y"},
        {"<p>x\n  y</p>", "x y"},
        {"<p>  lead <b> mid </b> trail  </p>", "lead mid trail"},
        {"<p>a <br> b</p>", "a\nb"},
        {"<p>x<o:p>in op</o:p></p>", "xin op"},
        {"<p>a&nbsp;b</p>", "a\u00A0b"},
        {"<div>one</div>two", "one/two"},
        {"<script>var a = 1;</script><p>after</p>", "after"},
        {"<p>a<!-- <b>gone</b> -->b<!DOCTYPE x>c</p>", "abc"},
        {"<li>outside</li>", "outside"},
        {"<p>x<q>q1 <q>q2</q></q></p>", "x\"q1 \"q2\"\""},
        {"<p style=\"quotes: '\\201C' '\\201D'\">x</p>", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Html);
        HtmlDoc d(WithHeader(std::string("<html><body>") + c.Html + "</body></html>"));
        ASSERT_TRUE(d.Ok);
        EXPECT_EQ(d.All(), c.Expected);
    }
}

TEST(HtmlReader, Utf8AndCharsets)
{
    // A four-byte sequence is one character (a surrogate pair); a cut sequence reads no further.
    HtmlDoc smile(WithHeader("<p>a\xF0\x9F\x98\x80z</p>"));
    EXPECT_EQ(smile.Text(0), "a\xF0\x9F\x98\x80z");
    std::string cut = WithHeader("<p>a</p>b\xE2\x82");
    HtmlDoc c(cut);
    EXPECT_TRUE(c.Ok);
    EXPECT_EQ(c.Text(0), "a");
    // A BOM or a meta element names the encoding.
    std::string u16 = "\xFF\xFE";
    // Following each byte with a zero gives UTF-16 in little-endian order, as the mark FF FE says.
    // This works because the characters used are all below 0x100: E9 becomes the unit 0x00E9,
    // which is C3 A9 in UTF-8.
    for (char ch : std::string("<p>w\xE9</p>")) u16 += ch, u16 += '\0';
    HtmlDoc wide(WithHeader(u16));
    EXPECT_EQ(wide.Text(0), "w\xC3\xA9");
    HtmlDoc latin(WithHeader("<html><head><meta charset=\"windows-1252\"></head><body><p>caf\xE9 \x80</p></body></html>"));
    // Byte 80 is the euro sign in windows-1252 and E2 82 AC in UTF-8, so this would fail if the
    // page were read as Latin-1 or as UTF-8.
    EXPECT_EQ(latin.Text(0), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(HtmlReader, DeclaredEncodingsAsTheStandardSniffsThem)
{
    // "\xC7\xE4\xD9\xD1\xC8\xEA\xC9" is "العربية" in ISO-8859-6 (as UTF-8 it would be garbage).
    const std::string arabic = "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9";
    // The comment is far longer than 1024 bytes and holds a false charset of its own. The meta
    // element behind it still has to be found, so skipped comments must not use up the search
    // limit, nor may their contents count as a declaration. The style sheet in the next line
    // checks the same limit for style content.
    const std::string preamble = "<!-- " + std::string(3000, 'x') + " charset=koi8-r -->";
    const std::string css = "<style>" + std::string(2000, ' ') + "p{color:red}</style>";
    // Where a row has no valid declaration, the expected text shows the fallback to UTF-8:
    // "caf\xC3\xA9" stays as it is. Under windows-1251 the same two bytes would become two
    // Cyrillic characters. The row with 1100 spaces is the counterpart to the long comment:
    // ordinary text does use up the 1024 bytes, so its meta element comes too late.
    struct Case {
        const char* Name;
        std::string Page;
        std::string Expected;
    } cases[] = {
        {"content attribute", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-6\"><p>\xC7\xE4\xD9\xD1\xC8\xEA\xC9</p>",
         arabic},
        {"charset attribute, upper case", "<META CHARSET='ISO-8859-6'><p>\xC7\xE4\xD9\xD1\xC8\xEA\xC9</p>", arabic},
        {"after a long comment", preamble + "<meta charset=iso-8859-6><p>\xC7\xE4\xD9\xD1\xC8\xEA\xC9</p>", arabic},
        {"after a long style sheet", "<head>" + css + "<meta charset=iso-8859-6></head><p>\xC7\xE4\xD9\xD1\xC8\xEA\xC9</p>",
         arabic},
        {"content without http-equiv is no declaration", "<meta content=\"charset=iso-8859-6\"><p>caf\xC3\xA9</p>", "caf\xC3\xA9"},
        {"charset in an attribute of another tag", "<div title='charset=windows-1251'><p>caf\xC3\xA9</p>", "caf\xC3\xA9"},
        {"beyond the first 1024 bytes", "<p>" + std::string(1100, ' ') + "<meta charset=windows-1251>caf\xC3\xA9</p>",
         "caf\xC3\xA9"},
        {"a byte-order mark wins", "\xEF\xBB\xBF<meta charset=windows-1251><p>caf\xC3\xA9</p>", "caf\xC3\xA9"},
        {"UTF-16 declared reads as UTF-8", "<meta charset=utf-16><p>caf\xC3\xA9</p>", "caf\xC3\xA9"},
        {"Windows page", "<meta charset=windows-1251><p>\xCC\xE8\xF0</p>", "\xD0\x9C\xD0\xB8\xD1\x80"},
        {"unknown label", "<meta charset=x-unheard-of><p>caf\xC3\xA9</p>", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HtmlDoc d(WithHeader(c.Page));
        ASSERT_TRUE(d.Ok);
        ASSERT_GT(d.Count(), 0);
        // The paragraphs are joined and searched, so a row does not depend on which paragraph its
        // text lands in.
        std::string all;
        for (int i = 0; i < d.Count(); ++i) all += d.Text(i);
        EXPECT_NE(all.find(c.Expected), std::string::npos) << all;
    }
    // The transport's charset comes after the page's own declaration and before the default.
    const std::string bare = "<p>\xC7</p>";
    const auto* b = reinterpret_cast<const uint8_t*>(bare.data());
    // The same bytes are sniffed with and without a label from the transport. The label gives
    // ekCharset, and without it the result is UTF-8. In the last check the page's windows-1256
    // beats the label and is reported as a code page number instead.
    EXPECT_EQ(SniffHtmlEncoding(b, bare.size(), "iso-8859-6").Kind, THtmlEncoding::ekCharset);
    EXPECT_EQ(SniffHtmlEncoding(b, bare.size(), {}).Kind, THtmlEncoding::ekUtf8);
    const std::string declared = "<meta charset=windows-1256>" + bare;
    THtmlEncoding e = SniffHtmlEncoding(reinterpret_cast<const uint8_t*>(declared.data()), declared.size(), "iso-8859-6");
    EXPECT_EQ(e.Kind, THtmlEncoding::ekCodePage);
    EXPECT_EQ(e.CodePage, 1256u);
}

TEST(HtmlReader, AttributesAsTheTokenizerReadsThem)
{
    // The unquoted href contains slashes and runs up to the ">", so the slashes must neither end
    // the value nor close the tag. The td outside a table must not move "y" out of paragraph 0,
    // where FormatAt looks for it.
    HtmlDoc d(WithHeader("<p><a href=https://example.com/a/b.html>x</a> <span style='color:red'>y</span>"
                         " <td nowrap class=x>z</p>"));
    auto links = d.Markers(mkField);
    ASSERT_EQ(links.size(), 1u);
    std::u16string address, bookmark;
    ParseHyperlinkInstruction(links[0]->Text, address, bookmark, nullptr);
    EXPECT_EQ(U8(address), "https://example.com/a/b.html");
    // Apostrophes are not quotes: the declaration name starts with one and is dropped.
    EXPECT_NE(d.FormatAt(0, "y")[cpColor], 0x0000FF);
}

// ---- CSS and formatting ---------------------------------------------------------------------

TEST(HtmlReader, FontSizesAndStyles)
{
    // HalfPoints is the expected size, with 0 standing for twice the default size. 12px is 9pt and
    // so 18, 200% of 10pt is 20pt and so 40, and the enormous size is cut to 2000, which is
    // 1000pt.
    struct Case {
        const char* Html;
        int32_t HalfPoints;
    } cases[] = {
        {"<span style=\"font-size:12px\">t</span>", 18},
        {"<span style=\"font-size:10pt\"><span style=\"font-size:200%\">t</span></span>", 40},
        {"<span style=\"font-size:large\">t</span>", 36},
        {"<span style=\"font-size:12pt\"><span style=\"font-size:larger\">t</span></span>", 27},
        {"<span style=\"font-size:xx-small\"><small>t</small></span>", 11},
        {"<span style=\"font-size:2em\">t</span>", 0},
        {"<span style=\"font-size:99999999pt\">t</span>", 2000},
    };
    // Read at run time, so the 2em row holds for whatever default size the document module sets.
    const int32_t base = DefaultCharFormat[cpSize];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Html);
        HtmlDoc d(WithHeader(std::string("<p>") + c.Html + "</p>"));
        EXPECT_EQ(d.FormatAt(0, "t")[cpSize], c.HalfPoints ? c.HalfPoints : 2 * base);
    }

    HtmlDoc font(WithHeader("<p style=\"font: italic bold 12pt/1.5 Arial\">f</p><p>a<code>c</code></p>"));
    TCharFormat f = font.FormatAt(0, "f");
    EXPECT_EQ(f[cpItalic], 1);
    EXPECT_EQ(f[cpBold], 1);
    EXPECT_EQ(f[cpSize], 24);
    EXPECT_EQ(f[cpFont], DefaultCharFormat[cpFont]);
    // The 1.5 after the slash is a multiple of single spacing, counted as 240: 1.5 * 240 = 360.
    // The multiple flag below tells this apart from a fixed distance.
    EXPECT_EQ(font.ParAttr(0, ppLineSpacing), 360);
    EXPECT_EQ(font.ParAttr(0, ppLineMultiple), 1);
    EXPECT_EQ(FontName(font.FormatAt(1, "c")[cpFont]), "Courier New");
    // The monospaced font must begin at the code element and not reach back to the text before it.
    EXPECT_NE(FontName(font.FormatAt(1, "a")[cpFont]), "Courier New");
}

TEST(HtmlReader, ColoursDecorationAndScripts)
{
    // Some rows expect a declaration to have no effect: the three-digit #F00 and darkgoldenrod,
    // which is not in the colour table, leave the default colour. White is stored as ColorAuto.
    // The numbers again have red lowest, so rgb(1,2,3) is 0x030201 and yellow is 0x00FFFF.
    struct Case {
        const char* Style;
        int Prop;
        int32_t Value;
    } cases[] = {
        {"color:#F00", cpColor, DefaultCharFormat[cpColor]},
        {"color:rgb(100%,0,0)", cpColor, 0x0000FF},
        {"color:RED", cpColor, 0x0000FF},
        {"color:rgb(1,2,3)", cpColor, 0x030201},
        {"color:#ffffff", cpColor, ColorAuto},
        {"color:darkgoldenrod", cpColor, DefaultCharFormat[cpColor]},
        {"text-decoration:underline wavy", cpUnderline, ulWave},
        {"text-decoration:line-through", cpStrike, 1},
        {"background-color:yellow", cpHighlight, 0x00FFFF},
        {"text-transform:uppercase", cpAllCaps, 1},
        {"font-variant:small-caps", cpSmallCaps, 1},
        {"font-weight:300", cpBold, 0},
        {"font-weight:700", cpBold, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Style);
        // The surrounding b element makes the text bold already, so font-weight:300 has to switch
        // bold off and not merely leave it unset.
        HtmlDoc d(WithHeader(std::string("<p><b><span style=\"") + c.Style + "\">t</span></b></p>"));
        const int32_t expected = c.Prop == cpBold && std::string(c.Style) == "font-weight:300" ? 0 : c.Value;
        EXPECT_EQ(d.FormatAt(0, "t")[c.Prop], expected);
    }
    // In cpVertScript 2 stands for subscript and 1 for superscript.
    HtmlDoc s(WithHeader("<p>H<sub>2</sub>O x<sup>n</sup></p>"));
    EXPECT_EQ(s.FormatAt(0, "2")[cpVertScript], 2);
    EXPECT_EQ(s.FormatAt(0, "n")[cpVertScript], 1);
}

TEST(HtmlReader, StyleSheetRules)
{
    // The expectations describe which selectors are honoured. p.note matches one word of the class
    // list "a note", h1 in the same group gets the same colour, #k matches the id K despite the
    // case, and * reaches the plain paragraph. The descendant rule "div p" is not applied, so the
    // paragraph in the div must not turn red.
    HtmlDoc d(WithHeader("<html><head><style>p.note, h1 { color: blue }  div p { color: red } #k { font-weight: bold }"
                         " * { font-style: italic }</style></head><body>"
                         "<p class=\"a note\">n</p><p>plain</p><h1>h</h1><div><p>in div</p></div><p id=K>k</p>"
                         "</body></html>"));
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.FormatAt(d.Find("n"), "n")[cpColor], 0xFF0000);
    EXPECT_NE(d.FormatAt(d.Find("plain"), "plain")[cpColor], 0xFF0000);
    EXPECT_EQ(d.FormatAt(d.Find("h"), "h")[cpColor], 0xFF0000);
    EXPECT_NE(d.FormatAt(d.Find("in div"), "in")[cpColor], 0x0000FF);
    EXPECT_EQ(d.FormatAt(d.Find("k"), "k")[cpBold], 1);
    EXPECT_EQ(d.FormatAt(d.Find("plain"), "plain")[cpItalic], 1);
}

TEST(HtmlReader, ParagraphFormats)
{
    HtmlDoc d(WithHeader("<p style=\"text-indent:10%\">i</p><p align=center style=\"margin:10pt 0 20pt 30pt\">m</p>"
                         "<h2>head</h2><p style=\"font-size:20pt\"></p><p>after</p>"));
    ASSERT_TRUE(d.Ok);
    // A percentage refers to the text area of 12240 twips, so 10% is 1224.
    EXPECT_EQ(d.ParAttr(0, ppFirstIndent), 1224);
    const int m = d.Find("m");
    EXPECT_EQ(d.ParAttr(m, ppAlign), paCenter);
    // The four margin values run top, right, bottom, left, and a point is 20 twips: 30pt on the
    // left is 600, 10pt before is 200 and 20pt after is 400.
    EXPECT_EQ(d.ParAttr(m, ppLeftIndent), 600);
    EXPECT_EQ(d.ParAttr(m, ppSpaceBefore), 200);
    EXPECT_EQ(d.ParAttr(m, ppSpaceAfter), 400);
    const int h = d.Find("head");
    auto* styles = d.Doc->StyleList;
    ASSERT_NE(styles, nullptr);
    ASSERT_GE(styles->FindBuiltIn(2), 0);
    int headings2 = 0;
    // Adds one for each style with the built-in id 2. The heading must use a single such style; a
    // second copy in the list would make the count 2.
    for (int i = 0; i < styles->Count(); ++i) headings2 += styles->Style(i)->BuiltInId == 2;
    EXPECT_EQ(headings2, 1);
    EXPECT_EQ(d.ParAttr(h, ppStyle), styles->FindBuiltIn(2));
    EXPECT_EQ(d.FormatAt(h, "head")[cpBold], 1);
    EXPECT_EQ(d.FormatAt(h, "head")[cpSize], DefaultCharFormat[cpSize] * 3 / 2);
    // The empty paragraph adds no paragraph, but its format reaches the position.
    const int after = d.Find("after");
    // The heading is followed directly by "after", which shows that the empty paragraph left no
    // paragraph behind.
    ASSERT_EQ(after, h + 1);
    bool sized = false;
    // Looks for the size code itself, 20pt as 40 half-points. FormatAt cannot show it, because the
    // size is back at the default by the first character, as the last check confirms.
    for (const TContentItem& it : d.Par(after)->Items())
        if (it.IsCode() && it.Code() == cpSize && it.Arg() == 40) sized = true;
    EXPECT_TRUE(sized);
    EXPECT_EQ(d.FormatAt(after, "after")[cpSize], DefaultCharFormat[cpSize]);
}

// ---- lists, tables, pictures, links and rules ----------------------------------------------------

TEST(HtmlReader, NestedListsAndSeparateLists)
{
    // The inner ul shares the list of the outer one and differs only in its level. Lists that
    // stand side by side, such as the ol and the ul after it, get lists of their own.
    HtmlDoc d(WithHeader("<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul><ol><li>one</li></ol><ul><li>dot</li></ul>"
                         "<ol style=\"list-style-type:lower-roman\"><li>r</li></ol>"));
    ASSERT_TRUE(d.Ok);
    const int a = d.Find("a"), b = d.Find("b"), c = d.Find("c"), one = d.Find("one"), dot = d.Find("dot");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    EXPECT_EQ(d.ParAttr(a, ppList), d.ParAttr(c, ppList));
    EXPECT_EQ(d.ParAttr(b, ppList), d.ParAttr(a, ppList));
    EXPECT_EQ(d.ParAttr(a, ppListLevel), 0);
    EXPECT_EQ(d.ParAttr(b, ppListLevel), 1);
    EXPECT_EQ(d.ParAttr(c, ppListLevel), 0);
    EXPECT_EQ(d.ParAttr(b, ppLeftIndent), 1080);
    // A negative first indent makes the item hang: its first line starts 360 twips left of the
    // others.
    EXPECT_EQ(d.ParAttr(a, ppFirstIndent), -360);
    EXPECT_NE(d.ParAttr(one, ppList), d.ParAttr(dot, ppList));
    TAutoList* bullets = ListOfHandle(d.ParAttr(a, ppList));
    TAutoList* numbers = ListOfHandle(d.ParAttr(one, ppList));
    // Both pointers are checked before Levels is read, since a paragraph without a known list
    // would otherwise crash the test.
    ASSERT_TRUE(bullets && numbers);
    EXPECT_EQ(bullets->Levels[0].NumberStyle, nsBullet);
    EXPECT_EQ(bullets->Levels[0].LevelText, u"\u00B7");
    EXPECT_EQ(bullets->Levels[1].LevelText, u"\u00B0");
    EXPECT_EQ(numbers->Levels[0].NumberStyle, nsDecimal);
    // A unit whose value is the level index stands where the number goes, followed by a full stop:
    // 0 for level 0, and 3 for level 3 below. The length 2 is needed because the text starts with
    // a zero unit, at which a plain literal would end.
    EXPECT_EQ(numbers->Levels[0].LevelText, std::u16string(u"\0.", 2));
    EXPECT_EQ(numbers->Levels[3].LevelText, std::u16string(u"\3.", 2));
    TAutoList* roman = ListOfHandle(d.ParAttr(d.Find("r"), ppList));
    ASSERT_NE(roman, nullptr);
    EXPECT_EQ(roman->Levels[0].NumberStyle, nsLowerRoman);
    // A block inside an item adds a line break, not a paragraph.
    HtmlDoc inner(WithHeader("<ul><li>x<p>y</p></li></ul>"));
    EXPECT_EQ(inner.Text(0), "x\ny");
}

TEST(HtmlReader, TablesWithSpans)
{
    HtmlDoc d(WithHeader("<table width=50%><tr><td rowspan=2>A</td><td style=\"width:1in\">B</td></tr>"
                         "<tr><td>C</td></tr></table>"));
    ASSERT_TRUE(d.Ok);
    // The table ends the content, so an empty paragraph follows it.
    EXPECT_EQ(d.All(), "A|/B|/#/|/C|/#/");
    ASSERT_EQ(d.Doc->Rows->Count(), 2);
    TTableRow* r1 = d.Doc->Rows.At(0);
    TTableRow* r2 = d.Doc->Rows.At(1);
    ASSERT_EQ(r1->CellCount, 2);
    ASSERT_EQ(r2->CellCount, 2);
    // The cell spanned by A still exists in the second row as an empty one, seen as the lone "|"
    // in the text above. Both are marked Merged, and MergeStart tells the upper one from its
    // continuation.
    EXPECT_TRUE(r1->Cells[0].MergeStart && r1->Cells[0].Merged);
    EXPECT_TRUE(r2->Cells[0].Merged && !r2->Cells[0].MergeStart);
    // Half the 12240-twip text area: the 1-inch column and the rest.
    EXPECT_EQ(r1->Cells[1].RightEdge, 6120);
    EXPECT_EQ(r1->Cells[0].RightEdge, 6120 - 1440);
    EXPECT_EQ(r2->Cells[1].RightEdge, 6120);
    // The last paragraph is left out because it follows the table. The row end paragraphs count as
    // part of the table as well.
    for (int i = 0; i + 1 < d.Count(); ++i) EXPECT_EQ(d.ParAttr(i, ppInTable), 1) << i;
    EXPECT_EQ(d.ParAttr(d.Count() - 1, ppInTable), 0);
    EXPECT_EQ(DocPropsOf(*d.Doc).HasTables, 1);
}

TEST(HtmlReader, WideRowsSplitAndHugeSpansAreClamped)
{
    // A row holds at most 63 cells here, so 70 cells become one row of 63 and a second of 7.
    std::string row = "<table><tr>";
    for (int i = 0; i < 70; ++i) row += "<td>" + std::to_string(i) + "</td>";
    row += "</tr></table>";
    HtmlDoc d(WithHeader(row));
    ASSERT_EQ(d.Doc->Rows->Count(), 2);
    EXPECT_EQ(d.Doc->Rows.At(0)->CellCount, 63);
    EXPECT_EQ(d.Doc->Rows.At(1)->CellCount, 7);

    const auto start = std::chrono::steady_clock::now();
    // 2147483648 is one more than a 32-bit signed integer can hold, 2147483647 is the largest that
    // fits, and -5 is no sensible span. Building cells for such spans one by one would run into
    // the time limit below.
    HtmlDoc huge(WithHeader("<table><tr><td colspan=2147483648 rowspan=2147483647>x</td><td colspan=-5>y</td></tr>"
                            "<tr><td>z</td></tr></table>"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(huge.Ok);
    ASSERT_GE(huge.Doc->Rows->Count(), 1);
    TTableRow* r = huge.Doc->Rows.At(0);
    EXPECT_GT(r->Cells[0].RightEdge, 0);
    // Twice the text area is a loose upper bound; it catches edges that grow with the span.
    EXPECT_LE(r->Cells[r->CellCount - 1].RightEdge, 12240 * 2);
}

TEST(HtmlReader, TablesRefusedInListsNestedAndByTheTarget)
{
    // The single row belongs to the outer table; the inner one adds none.
    HtmlDoc nested(WithHeader("<table><tr><td>o<table><tr><td>i</td></tr></table></td></tr></table>"));
    EXPECT_EQ(nested.Doc->Rows->Count(), 1);
    HtmlDoc inList(WithHeader("<ul><li><table><tr><td>c</td></tr></table></li></ul>"));
    EXPECT_EQ(inList.Doc->Rows->Count(), 0);
    // The target flags must keep both the table and the bookmark for id=b out, but the cell's text
    // has to survive as ordinary content.
    HtmlDoc refused(WithHeader("<table><tr><td>c</td></tr></table><p id=b>x</p>"), {}, ptNoTables | ptHeaderFooter);
    EXPECT_EQ(refused.Doc->Rows->Count(), 0);
    EXPECT_EQ(refused.Markers(mkBookmark).size(), 0u);
    EXPECT_NE(refused.All().find("c"), std::string::npos);
}

TEST(HtmlReader, RelativeLinksResolveAgainstTheSourceAddress)
{
    // The base comes from the SourceURL line of the header. guide.html takes the place of
    // index.html in the folder docs, and the part after "#" is kept apart as the bookmark.
    HtmlDoc d(WithHeader("<p><a href=\"guide.html#s\">g</a></p>", "https://example.com/docs/index.html"));
    auto links = d.Markers(mkField);
    ASSERT_EQ(links.size(), 1u);
    std::u16string address, bookmark;
    ParseHyperlinkInstruction(links[0]->Text, address, bookmark, nullptr);
    EXPECT_EQ(U8(address), "https://example.com/docs/guide.html");
    EXPECT_EQ(U8(bookmark), "s");
}

TEST(HtmlReader, LinksAndBookmarks)
{
    HtmlDoc d(WithHeader("<p id=top>t <a href=\"#top\">up</a> <a href=\"\">none</a> <a href=\"x.html\" title=\"T\"></a>"
                         " <span id=TOP>dup</span></p>"));
    ASSERT_TRUE(d.Ok);
    auto links = d.Markers(mkField);
    // Three a elements give two fields: the one with an empty href is not a link, while the one
    // without content is.
    ASSERT_EQ(links.size(), 2u);
    std::u16string address, bookmark, tip;
    ParseHyperlinkInstruction(links[0]->Text, address, bookmark, &tip);
    // A link within the page has no address, only the bookmark.
    EXPECT_EQ(address, u"");
    EXPECT_EQ(bookmark, u"top");
    ParseHyperlinkInstruction(links[1]->Text, address, bookmark, &tip);
    EXPECT_EQ(tip, u"T");
    EXPECT_EQ(links[0]->FieldType, ftHyperlink);
    auto marks = d.Markers(mkBookmark);
    // The ids "top" and "TOP" differ only in case and count as the same name, so the first one is
    // kept and the second adds nothing.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->Text, u"top");
    // The empty link keeps a space of its own.
    EXPECT_EQ(d.Text(0), "t up none  dup");
}

TEST(HtmlReader, PicturesAndRules)
{
    const std::string png = PngDataUri(4, 2);
    HtmlDoc d(WithHeader("<p><img src=\"" + png + "\">a<img src=\"data:image/png,xyz\">b<img src=\"rel/pic.png\">"
                         "<img src=\"" + PngDataUri(1632, 10) + "\" style=\"float:right\"></p><hr width=50% align=left>"));
    ASSERT_TRUE(d.Ok);
    // Only the first picture appears as an object in the text. The one with broken data and the
    // relative one, for which there is no base address, are dropped, and the floating one hangs on
    // an anchor marker instead.
    EXPECT_EQ(d.Text(0), "*ab");
    ASSERT_EQ(d.Doc->Shapes->Count(), 3);
    TShape* inlinePic = d.Doc->Shapes.At(0);
    // A pixel is 15 twips (1440 / 96), so a width of 4 pixels is 60. By the same rule 1632 pixels
    // are 24480 twips.
    EXPECT_EQ(inlinePic->Props->NaturalWidth, 60);
    EXPECT_EQ(inlinePic->Props->ScaleX, 100);
    TShape* floating = d.Doc->Shapes.At(1);
    EXPECT_EQ(floating->Props->WrapMode, wmSquare);
    EXPECT_EQ(floating->Props->GetValue(spPosH), 3);
    // 1632 pixels are twice the 12240-twip text area: half size both ways.
    EXPECT_EQ(floating->Props->ScaleX, 50);
    EXPECT_EQ(floating->Props->ScaleY, 50);
    EXPECT_EQ(d.Markers(mkShapeAnchor).size(), 1u);
    TShape* rule = d.Doc->Shapes.At(2);
    EXPECT_TRUE(rule->IsHorizontalRule());
    // The width of the rule is kept in tenths of a percent, so 50% is 500.
    EXPECT_EQ(rule->Props->GetValue(spPctHR), 500);
    EXPECT_EQ(rule->Props->GetValue(spAlignHR), 0);
    EXPECT_EQ(rule->Props->GetValue(spFillColor), 0x808080);
}

TEST(HtmlReader, LocalPicturesOnlyFromALocalPage)
{
    const std::string folder = zrv::test::DataPath("markup/html");
    const std::string png = Fixture("dot.png");
    ASSERT_FALSE(png.empty());
    // Names the same file twice, once relative to the page and once in full, so that a local page
    // must yield two shapes. The other pages must yield none, not even through the full file
    // address.
    const std::string html = "<p><img src=\"dot.png\"><img src=\"file://" + folder + "/dot.png\"></p>";
    // This page gets its folder from the base address of the options, the next one from the
    // header's SourceURL; both make it local.
    HtmlDoc local(WithHeader(html), U(folder + "/"));
    EXPECT_EQ(local.Doc->Shapes->Count(), 2);
    HtmlDoc fromHeader(WithHeader(html, "file://" + folder + "/page.html"));
    EXPECT_EQ(fromHeader.Doc->Shapes->Count(), 2);
    HtmlDoc web(WithHeader(html, "https://example.com/page.html"));
    EXPECT_EQ(web.Doc->Shapes->Count(), 0);
    HtmlDoc none(WithHeader(html));
    EXPECT_EQ(none.Doc->Shapes->Count(), 0);
    // Not a regular file: never opened.
    HtmlDoc device(WithHeader("<p><img src=\"/dev/zero\"></p>"), u"/tmp/");
    EXPECT_EQ(device.Doc->Shapes->Count(), 0);
}

// Web pictures go through the download slot: once per address, into a
// private temporary file of a harmless name that is gone afterwards.
struct TFetch {
    std::string Scheme, Host, Path, Target;
};
// Global because the download lambda captures nothing and so can only reach variables of static
// storage.
std::vector<TFetch> Fetches;

TEST(HtmlReader, WebPicturesAreFetchedOnceWhenTheOptionAllows)
{
    // Static for the same reason as Fetches. It is filled by a separate assignment, since a static
    // initialiser would run only the first time the test is executed.
    static std::string png;
    png = Fixture("dot.png");
    ASSERT_FALSE(png.empty());
    DocIOHooks.DownloadFile = [](const std::u16string& scheme, const std::u16string& host, const std::u16string& path,
                                 const std::u16string& target, int64_t maxBytes, int seconds) {
        Fetches.push_back({U8(scheme), U8(host), U8(path), U8(target)});
        EXPECT_GT(maxBytes, 0);
        EXPECT_GT(seconds, 0);
        // Stands for a failed download: no file is written, and the picture is expected to be left
        // out.
        if (U8(path).find("missing") != std::string::npos) return false;
        // The unnamed stream is destroyed at the end of this statement, so the file is complete
        // and closed before success is returned.
        std::ofstream(U8(target), std::ios::binary) << png;
        return true;
    };
    // The addresses are relative to the page, relative to the host, without a scheme, complete,
    // and one that fails. The first two end in the same file name but resolve to different
    // addresses, so both have to be fetched.
    const std::string html = "<p><img src=\"img/a.png\"><img src=\"/img/a.png\"><img src=\"//cdn.test/b.php?id=1\">"
                             "<img src=\"http://other.test/c.verylongext\"><img src=\"missing.gif\"></p>";
    Fetches.clear();
    {
        HtmlDoc d(WithHeader(html, "https://site.test/blog/page.html"));
        // Five addresses are tried, and the missing one gives no shape.
        EXPECT_EQ(d.Doc->Shapes->Count(), 4);
    }
    ASSERT_EQ(Fetches.size(), 5u);
    struct {
        const char *Scheme, *Host, *Path, *Ext;
    } want[] = {{"https", "site.test", "blog/img/a.png", ".png"},
                {"https", "site.test", "img/a.png", ".png"},
                {"https", "cdn.test", "b.php?id=1", ".php"},
                {"http", "other.test", "c.verylongext", ".tmp"},
                {"https", "site.test", "blog/missing.gif", ".gif"}};
    for (size_t i = 0; i < Fetches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Fetches[i].Scheme, want[i].Scheme);
        EXPECT_EQ(Fetches[i].Host, want[i].Host);
        EXPECT_EQ(Fetches[i].Path, want[i].Path);
        const std::string name = Fetches[i].Target.substr(Fetches[i].Target.rfind('/') + 1);
        // rfind with position 0 can only match at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(name.rfind("~Scr", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - std::strlen(want[i].Ext)), want[i].Ext) << name;
        // access returns 0 for a file that exists, so any other result means the temporary file is
        // gone.
        EXPECT_NE(::access(Fetches[i].Target.c_str(), F_OK), 0) << "left behind: " << Fetches[i].Target;
    }
    // The same address twice in one paste is fetched once; with the option off, never.
    Fetches.clear();
    {
        HtmlDoc twice(WithHeader("<p><img src=\"a.png\"><img src=\"a.png\"></p>", "https://site.test/"));
        EXPECT_EQ(twice.Doc->Shapes->Count(), 2);
    }
    EXPECT_EQ(Fetches.size(), 1u);
    Fetches.clear();
    DocIOOptions.DownloadImages = false;
    {
        HtmlDoc off(WithHeader(html, "https://site.test/blog/page.html"));
        EXPECT_EQ(off.Doc->Shapes->Count(), 0);
    }
    DocIOOptions.DownloadImages = true;
    EXPECT_TRUE(Fetches.empty());
    // A newly made hook structure supplies the initial value, so later tests do not call the
    // lambda above. The option was switched back on for the same reason.
    DocIOHooks.DownloadFile = TDocIOHooks{}.DownloadFile;
}

// ---- hostile input --------------------------------------------------------------------------

TEST(HtmlReader, HostileInputEndsInBoundedTime)
{
    struct Case {
        const char* Name;
        std::string Html;
    };
    std::vector<Case> cases;
    std::string divs, bolds, paras, lis, cells, attrs, refs;
    // Unclosed div elements nest in one another, so this is a tree 100000 levels deep. A reader
    // that calls itself once per level could run out of stack. The bold, list and table inputs
    // nest likewise, while an unclosed p ends at the next one and gives a long row of siblings.
    for (int i = 0; i < 100000; ++i) divs += "<div>";
    for (int i = 0; i < 30000; ++i) bolds += "<b>x";
    for (int i = 0; i < 10000; ++i) paras += "<p>p";
    for (int i = 0; i < 5000; ++i) lis += "<ul><li>l";
    for (int i = 0; i < 2000; ++i) cells += "<table><tr><td>c";
    // The sizes here lie within a single tag: a title of a million characters and a style made of
    // 200000 empty declarations.
    attrs = "<p title=\"" + std::string(1000000, 'a') + "\" style=\"" + std::string(200000, ';') + "\">x";
    for (int i = 0; i < 30000; ++i) refs += "&#x;&am&#99999999999;&&";
    cases.push_back({"unclosed divs", divs});
    cases.push_back({"unclosed bold", bolds});
    cases.push_back({"unclosed paragraphs", paras});
    cases.push_back({"unclosed lists", lis});
    cases.push_back({"unclosed tables", cells});
    cases.push_back({"huge attributes", attrs});
    cases.push_back({"broken references", "<p>" + refs});
    cases.push_back({"cut tag", "<p><a href=\"x"});
    cases.push_back({"cut comment", "<p>a<!-- b"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto start = std::chrono::steady_clock::now();
        HtmlDoc d(WithHeader(c.Html));
        EXPECT_TRUE(d.Ok);
        EXPECT_GE(d.Count(), 1);
        // Evaluated before d is destroyed, so the limit covers building the input and opening the
        // document, not freeing it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

// ---- copies from other programs --------------------------------------------------------------

TEST(HtmlReader, BrowserCopy)
{
    // Passed without WithHeader: text without a header would give an empty document, so this
    // fixture has to bring its own.
    HtmlDoc d(Fixture("browser_copy.html"));
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.Text(0), "Getting started");
    const int p = d.Find("Read the installation guide first, then build with make and enjoy.");
    ASSERT_GE(p, 0);
    EXPECT_EQ(d.FormatAt(p, "build")[cpBold], 1);
    EXPECT_EQ(d.FormatAt(p, "enjoy")[cpItalic], 1);
    EXPECT_EQ(d.FormatAt(p, "Read")[cpSize], 24);
    // Red is the lowest byte, so this is the web colour #1A73E8; the cell shading 0xF4F3F1 further
    // down is #F1F3F4.
    EXPECT_EQ(d.FormatAt(p, "installation")[cpColor], 0xE8731A);
    EXPECT_EQ(FontName(d.FormatAt(p, "make")[cpFont]), "Courier New");
    EXPECT_EQ(d.FormatAt(0, "Getting")[cpBold], 0);
    auto links = d.Markers(mkField);
    ASSERT_EQ(links.size(), 1u);
    std::u16string address, bookmark;
    ParseHyperlinkInstruction(links[0]->Text, address, bookmark, nullptr);
    EXPECT_EQ(address, u"https://example.com/docs/guide.html");
    EXPECT_EQ(bookmark, u"install");
    const int download = d.Find("Download"), linux = d.Find("on Linux"), run = d.Find("Run");
    ASSERT_GE(download, 0);
    EXPECT_EQ(d.ParAttr(download, ppListLevel), 0);
    EXPECT_EQ(d.ParAttr(linux, ppListLevel), 1);
    EXPECT_EQ(d.ParAttr(run, ppList), d.ParAttr(download, ppList));
    // Unlike the nested list in NestedListsAndSeparateLists, the inner list of this copy is a list
    // of its own, although its level is still 1.
    EXPECT_NE(d.ParAttr(linux, ppList), d.ParAttr(download, ppList));
    ASSERT_EQ(d.Doc->Rows->Count(), 3);
    EXPECT_EQ(d.Doc->Rows.At(0)->CellCount, 2);
    EXPECT_EQ(d.Doc->Rows.At(0)->Cells[0].Shading, 0xF4F3F1);
    EXPECT_EQ(d.Doc->Rows.At(0)->Cells[0].Borders[cbTop].Style, 1);
    EXPECT_EQ(d.Doc->Rows.At(2)->CellCount, 3);
    EXPECT_TRUE(d.Doc->Rows.At(2)->Cells[0].Merged);
    // The text is shown without its formatting, so sub- and superscript read as "H2O x2", and the
    // closing "*" is the inline picture.
    const int last = d.Find("old marked H2O x2 *");
    ASSERT_GE(last, 0);
    EXPECT_EQ(d.FormatAt(last, "old")[cpStrike], 1);
    EXPECT_EQ(d.FormatAt(last, "marked")[cpHighlight], 0x00FFFF);
    ASSERT_EQ(d.Doc->Shapes->Count(), 1);
    // 100 is the natural size, so the picture is enlarged ten times.
    EXPECT_EQ(d.Doc->Shapes.At(0)->Props->ScaleX, 1000);
}

TEST(HtmlReader, LibreOfficeExport)
{
    // This fixture and the pandoc one are wrapped here, unlike the browser copy.
    HtmlDoc d(WithHeader(Fixture("lo_sample.html")));
    ASSERT_TRUE(d.Ok);
    const int h = d.Find("A heading with \xE2\x80\x9Cquotes\xE2\x80\x9D & ampersand");
    ASSERT_GE(h, 0);
    EXPECT_EQ(d.FormatAt(h, "A")[cpSize], 36);
    const int plain = d.Find("Plain text, bold words and italic red. After spaces after a tab.");
    ASSERT_GE(plain, 0);
    EXPECT_EQ(d.ParAttr(plain, ppAlign), paCenter);
    EXPECT_EQ(d.FormatAt(plain, "italic")[cpColor], 0x1E21C9);
    EXPECT_EQ(d.FormatAt(plain, "italic")[cpItalic], 1);
    // The literals are split before letters such as c, d and e because a hex escape takes in all
    // hex digits that follow; "\xAFc" would be read as one number too large for a char.
    EXPECT_GE(d.Find("\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9: Gr\xC3\xBC\xC3\x9F" "e, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, "
                     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E, emoji \xF0\x9F\x98\x80, math \xF0\x9D\x94\xB8; less < greater > apos ' quot \".\n"
                     "Second line with a link."),
              0);
    EXPECT_EQ(d.Doc->Rows->Count(), 1);
    const int item = d.Find("item with outer spaces");
    ASSERT_GE(item, 0);
    EXPECT_GT(d.ParAttr(item, ppList), 0);
}

TEST(HtmlReader, PandocPage)
{
    HtmlDoc d(WithHeader(Fixture("pandoc_notes.html")));
    ASSERT_TRUE(d.Ok);
    const int h = d.Find("Release notes");
    ASSERT_GE(h, 0);
    auto* styles = d.Doc->StyleList;
    EXPECT_EQ(d.ParAttr(h, ppStyle), styles->FindBuiltIn(1));
    const int p = d.Find("Some emphasis, strong text and inline code, with a link.");
    ASSERT_GE(p, 0);
    EXPECT_EQ(d.FormatAt(p, "emphasis")[cpItalic], 1);
    EXPECT_EQ(d.FormatAt(p, "strong")[cpBold], 1);
    EXPECT_EQ(FontName(d.FormatAt(p, "inline")[cpFont]), "Courier New");
    const int nested = d.Find("nested bullet");
    ASSERT_GE(nested, 0);
    EXPECT_EQ(d.ParAttr(nested, ppListLevel), 1);
    EXPECT_EQ(d.ParAttr(d.Find("Third step"), ppListLevel), 0);
    EXPECT_EQ(d.Doc->Rows->Count(), 3);
    EXPECT_GE(d.Find("A quoted paragraph."), 0);
    EXPECT_EQ(d.Markers(mkField).size(), 1u);
    EXPECT_GE(d.Markers(mkBookmark).size(), 1u);
    // The page ends with a paragraph, so no empty one may follow, unlike after a closing table.
    EXPECT_EQ(d.Text(d.Count() - 1), "Final line.");
}

namespace {

std::string PngDataUri(int w, int h)
{
    // Uncompressed deflate blocks keep this free of a zlib dependency in the test.
    std::string raw;
    // A scanline starts with the filter type 0, meaning unfiltered, and then has three bytes per
    // pixel. A picture of 4 by 2 gives 2 * (1 + 12) = 26 bytes.
    for (int y = 0; y < h; ++y) {
        raw.push_back('\0');
        // The length 3 is needed because a plain literal would end at the first zero byte and
        // leave only FF.
        for (int x = 0; x < w; ++x) raw += std::string("\xFF\x00\x00", 3);
    }
    // PNG and the zlib trailer store numbers with the high byte first: 1632 becomes 00 00 06 60.
    auto be32 = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (24 - 8 * i));
        return s;
    };
    auto crc = [](const std::string& s) {
        uint32_t c = 0xFFFFFFFF;
        for (unsigned char b : s) {
            c ^= b;
            // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only in the first case, without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return c ^ 0xFFFFFFFF;
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        // The length counts the data alone, whereas the checksum covers the type and the data.
        return be32(uint32_t(data.size())) + type + data + be32(crc(type + data));
    };
    // A zlib header; its two bytes read as one number must be divisible by 31, and 0x7801 = 31 *
    // 991.
    std::string z = "\x78\x01";
    uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        // The two running sums of Adler-32. Taking the remainder at each byte keeps them far below
        // overflow.
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, because its length field has 16 bits. The test for
    // 0 makes sure that empty data still gets one block.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool final = at + n >= raw.size();
        // The lowest bit marks the last block, and the zero bits above it select the stored type.
        z.push_back(final ? '\x01' : '\x00');
        z.push_back(char(n & 0xFF));
        z.push_back(char(n >> 8));
        // The length is followed by its complement, both low byte first: 26 bytes give 1A 00 E5
        // FF.
        z.push_back(char(~n & 0xFF));
        z.push_back(char((~n >> 8) & 0xFF));
        z += raw.substr(at, n);
        if (final) break;
    }
    z += be32(b << 16 | a);
    // The five bytes after the size stand for 8 bits per channel, colour type 2 (red, green and
    // blue), and zero for compression, filter and interlacing. The explicit length keeps the
    // zeros.
    std::string ihdr = be32(uint32_t(w)) + be32(uint32_t(h)) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
    static const char* const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:image/png;base64,";
    for (size_t i = 0; i < png.size(); i += 3) {
        // Three bytes form 24 bits, which are cut into four groups of 6. Missing bytes at the end
        // count as zero, and "=" replaces the letters that would carry no data: one byte left
        // gives two letters and "==", two bytes give three and "=".
        uint32_t v = uint32_t(uint8_t(png[i])) << 16;
        if (i + 1 < png.size()) v |= uint32_t(uint8_t(png[i + 1])) << 8;
        if (i + 2 < png.size()) v |= uint8_t(png[i + 2]);
        out.push_back(Alphabet[v >> 18 & 63]);
        out.push_back(Alphabet[v >> 12 & 63]);
        out.push_back(i + 1 < png.size() ? Alphabet[v >> 6 & 63] : '=');
        out.push_back(i + 2 < png.size() ? Alphabet[v & 63] : '=');
    }
    return out;
}

}

// The OpenDocument reader: conversions, property mapping, styles, lists,
// page layouts and the body, on small packages built here.
#include <gtest/gtest.h>

#include "document/Borders.h"
#include "document/DocProps.h"
#include "document/Fields.h"
#include "document/HyperlinkFormat.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "formats/markup/ODT.h"
#include "formats/markup/ODTReaderState.h"
#include "formats/native/FontRefs.h"
#include "foundation/NameTables.h"
#include "tests/formats/markup/OdtTestUtil.h"

using namespace zrv::test;

namespace {

std::u16string U(const char* s) { return zrv::platform::Utf8ToUtf16(s); }

TSection* Section(TDoc* doc, int i) { return doc->Sections.At(i); }

// Walks Markers in index order and returns the first one of the given kind, or nullptr. Markers
// holds bookmarks and note references as well as fields, so kind alone finds those, while type
// narrows mkField to one field such as ftHyperlink; a negative type matches any. With two markers
// of a kind in the document, a test sees just the first.
TField* FieldOfKind(TDoc* doc, int kind, int type = -1)
{
    for (int i = 0; i < doc->Markers->Count(); ++i) {
        TField* f = doc->Markers.At(i);
        if (f->Kind == kind && (type < 0 || f->FieldType == type)) return f;
    }
    return nullptr;
}

// The value of the last code of a property in a paragraph, PropUndefined when none.
int32_t LastPropCode(const TPar* par, int prop)
{
    // The reader puts a style's text properties into the paragraph's content as codes among the
    // characters. A later code replaces an earlier one, so the loop runs to the end instead of
    // stopping at the first match. PropUndefined as the start value tells the caller that no code
    // was there.
    int32_t v = PropUndefined;
    for (const TContentItem& item : par->Items())
        if (item.IsCode() && item.Code() == prop) v = item.Arg();
    return v;
}

}

// Checks the small converters directly, without a package, so that a wrong number in a later test
// can be told apart from a wrong mapping of the property that carries it.
TEST(OdtConversions, LengthsColoursAndNumberFormats)
{
    // A number with a known unit is brought to a whole twip: 0.5cm is 0.5 / 2.54 * 1440 = 283.46,
    // kept as 283. An unknown or missing unit leaves the bare number as twips, so 3mm gives 3 and
    // 2.5 gives 2; in 1e9in the number ends at the e and the rest is no unit, which leaves 1. Text
    // that is no number, abc or 1.2.3cm, gives 0. Huge input is capped: 417600000 is 290000 *
    // 1440, which still fits an int32_t.
    struct Case {
        const char* text;
        int32_t twips;
    } lengths[] = {{"1in", 1440}, {"2.54cm", 1440}, {"0.5cm", 283}, {"10pt", 200}, {"3mm", 3},
                   {"-0.25in", -360}, {"abc", 0}, {"1.2.3cm", 0}, {"2.5", 2}, {"1e9in", 1}, {"9999999999in", 417600000}};
    for (const Case& c : lengths) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OdfLengthToTwips(U(c.text)), c.twips);
    }
    double v = 0;
    // ParseOdfLength returns the unit and hands the number back unconverted through v, so 150%
    // gives ouPercent and 150, not 1.5. A percentage needs this form because it has no length
    // until the caller knows its base. A unit the reader does not take, here pc, comes back as
    // ouNone.
    EXPECT_EQ(ParseOdfLength(u"150%", v), ouPercent);
    EXPECT_EQ(v, 150);
    EXPECT_EQ(ParseOdfLength(u"12.25pt", v), ouPoint);
    EXPECT_EQ(ParseOdfLength(u"4pc", v), ouNone);

    // ODF writes red first, while the program's colour number has red in its lowest byte, so
    // #123456 becomes 0x563412. Expected colours in the tests below read backwards against their
    // package text for the same reason. An empty value means ColorAuto, just as transparent does,
    // and not black.
    EXPECT_EQ(ParseOdfColor(u"#FF0000"), 0x0000FF);
    EXPECT_EQ(ParseOdfColor(u"#123456"), 0x563412);
    EXPECT_EQ(ParseOdfColor(u"transparent"), ColorAuto);
    EXPECT_EQ(ParseOdfColor(u""), ColorAuto);

    // Case decides between the letter and the roman forms. Digits and an empty value both give 0,
    // so a caller cannot tell from the code alone whether a format was given.
    EXPECT_EQ(OdfNumFormatCode(u"a"), 1);
    EXPECT_EQ(OdfNumFormatCode(u"A"), 2);
    EXPECT_EQ(OdfNumFormatCode(u"i"), 3);
    EXPECT_EQ(OdfNumFormatCode(u"I"), 4);
    EXPECT_EQ(OdfNumFormatCode(u"1"), 0);
    EXPECT_EQ(OdfNumFormatCode(u""), 0);

    // Index 0 is the answer for a name that is not in the table, so real names count from 1. The
    // probes take the first name, the last one and one in between, whose index OdfName turns back
    // into the same text. An unknown name and an empty one must both give 0 and not a neighbour's
    // index.
    EXPECT_EQ(FindOdfName("always"), 1);
    EXPECT_EQ(FindOdfName("zxx"), OdfNameCount - 1);
    EXPECT_EQ(OdfName(FindOdfName("content:zrv")), "content:zrv");
    EXPECT_EQ(FindOdfName("office:annotation"), 0);
    EXPECT_EQ(FindOdfName(""), 0);
}

namespace {

// The first paragraph's style formats after reading a document whose only
// paragraph uses style "S", defined by the given properties.
struct PropertyResult {
    // The defaults with the codes of the whole paragraph applied on top, so a property the style
    // leaves alone shows its default.
    TCharFormat Char;
    TParFormat Par;
    // Packed stops in the order of the tab table, empty when the paragraph has none; DecodeTabStop
    // splits one into position, kind and leader.
    std::vector<uint32_t> Tabs;
};

// Writes a package in which style S holds the given property elements, opens it and collects what
// its one paragraph ended up with. The default style's 10pt is the base for percentage sizes, so
// 150% in S means 15pt. A failed open is reported by EXPECT_TRUE and gives a zeroed result,
// because gtest's ASSERT macros return void and cannot stand in a function that returns a value.
PropertyResult ReadStyleProperties(const std::string& props, const std::string& settings = {})
{
    const std::string styles = OdtStyles(
        "<style:default-style style:family=\"paragraph\"><style:text-properties fo:font-size=\"10pt\"/></style:default-style>"
        "<style:style style:name=\"S\" style:family=\"paragraph\">" + props + "</style:style>");
    std::map<std::string, std::string> parts{{"content.xml", OdtContent("<text:p text:style-name=\"S\">x</text:p>")},
                                              {"styles.xml", styles}};
    // Without a settings argument the package has no settings.xml at all, which is another case
    // than a settings.xml that lacks one entry.
    if (!settings.empty()) parts["settings.xml"] = settings;
    OdtDoc doc(WriteOdt("props.odt", parts));
    PropertyResult r{};
    EXPECT_TRUE(doc.Opened);
    if (!doc.Opened) return r;
    TPar* par = doc->Par(0);
    r.Par = par->Format;
    // Starting from the program's defaults makes a property without a code compare equal to
    // DefaultCharFormat; the check of a language without a country relies on that.
    TCharFormat f = ::DefaultCharFormat;
    TPar::ApplyPropCodes(par->Content.Data(), par->Content.Length(), f);
    r.Char = f;
    // The attribute is a number that TabManager turns into a table; zero or a negative value has
    // no table to look up, and Tabs stays empty. The stops are copied into the result because the
    // document goes out of scope when this function returns.
    const int32_t tabs = GetParAttr(par->Format, ppTabs);
    if (tabs > 0) {
        const TTabTable* t = TabManager().Table(tabs);
        for (int i = 0; i < t->Count(); ++i) r.Tabs.push_back(t->Stop(i));
    }
    return r;
}

// Builds a settings part with the given value for TabsRelativeToIndent. A null pointer leaves the
// entry out but keeps the surrounding set, so the reader meets settings that say nothing about
// tabs. The value is inserted as it stands, so pass plain text such as true or false.
std::string Settings(const char* tabsRelative)
{
    return std::string("<office:document-settings><office:settings>"
                       "<config:config-item-set config:name=\"ooo:configuration-settings\">") +
           (tabsRelative ? std::string("<config:config-item config:name=\"TabsRelativeToIndent\" config:type=\"boolean\">") +
                               tabsRelative + "</config:config-item>"
                         : std::string()) +
           "</config:config-item-set></office:settings></office:document-settings>";
}

}

TEST(OdtProperties, TextPropertiesMapToCharacterFormat)
{
    // Sizes are in half points: 12pt gives 24, 12.25pt would be 24.5 and gives 24, and 150% of the
    // default 10pt is 15pt, so 30. Letter spacing is in twips, 1pt being 20. Underlines need two
    // attributes read together: wave with a bold width is ulHeavyWave, solid with a double type is
    // ulDouble. The language de counts together with its country DE, while zxx, which marks text
    // without a language, stands alone.
    struct Case {
        const char* props;
        int prop;
        int32_t value;
    } cases[] = {
        {"fo:font-size=\"12pt\"", cpSize, 24},
        {"fo:font-size=\"12.25pt\"", cpSize, 24},
        {"fo:font-size=\"150%\"", cpSize, 30},
        {"fo:font-weight=\"bold\"", cpBold, 1},
        {"fo:font-style=\"italic\"", cpItalic, 1},
        {"fo:font-variant=\"small-caps\"", cpSmallCaps, 1},
        {"fo:text-transform=\"uppercase\"", cpAllCaps, 1},
        {"style:text-underline-style=\"solid\" style:text-underline-type=\"double\"", cpUnderline, ulDouble},
        {"style:text-underline-style=\"wave\" style:text-underline-width=\"bold\"", cpUnderline, ulHeavyWave},
        {"style:text-underline-style=\"dotted\" style:text-underline-width=\"bold\"", cpUnderline, ulThickDotted},
        {"style:text-line-through-style=\"solid\" style:text-line-through-type=\"double\"", cpDoubleStrike, 1},
        {"style:font-relief=\"engraved\"", cpEngrave, 1},
        {"fo:color=\"#FF0000\"", cpColor, 0x0000FF},
        {"fo:background-color=\"transparent\"", cpHighlight, ColorAuto},
        {"style:text-position=\"super 58%\"", cpVertScript, 1},
        {"style:text-position=\"sub 58%\"", cpVertScript, 2},
        {"style:text-scale=\"80%\"", cpScale, 80},
        {"fo:letter-spacing=\"1pt\"", cpSpacing, 20},
        {"style:letter-kerning=\"true\"", cpKerning, 20},
        {"fo:language=\"zxx\"", cpLanguage, 1024},
        {"fo:language=\"de\" fo:country=\"DE\"", cpLanguage, 0x0407},
    };
    // A package is written and read afresh for each entry, so a property is seen alone and cannot
    // be covered by what an earlier entry set. The trace names the markup that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        const PropertyResult r = ReadStyleProperties(std::string("<style:text-properties ") + c.props + "/>");
        EXPECT_EQ(r.Char[c.prop], c.value);
    }
    // A language without a country changes nothing.
    const PropertyResult r = ReadStyleProperties("<style:text-properties fo:language=\"de\"/>");
    // Compared with the default and not with a number, so the check holds whatever language the
    // program starts with.
    EXPECT_EQ(r.Char[cpLanguage], ::DefaultCharFormat[cpLanguage]);
}

TEST(OdtProperties, ParagraphPropertiesAndTabs)
{
    // Line spacing packs three cases into one number. A percentage is taken of 240, so 150% gives
    // 360; a fixed height is stored negative, 0.5cm as -283; a minimum height is positive, 283.
    // Extra spacing adds to a single line: 240 + 200 = 440 for 10pt. Hyphenation turns round,
    // since the attribute is ppNoHyphen: true in the file must give 0. The 3mm margin gives 3, as
    // in the table of lengths above.
    struct Case {
        const char* props;
        int prop;
        int32_t value;
    } cases[] = {
        {"fo:margin-left=\"1in\"", ppLeftIndent, 1440},
        {"fo:margin-right=\"2.54cm\"", ppRightIndent, 1440},
        {"fo:text-indent=\"-0.5cm\"", ppFirstIndent, -283},
        {"fo:margin-top=\"10pt\"", ppSpaceBefore, 200},
        {"fo:margin-bottom=\"3mm\"", ppSpaceAfter, 3},
        {"fo:line-height=\"150%\"", ppLineSpacing, 360},
        {"fo:line-height=\"0.5cm\"", ppLineSpacing, -283},
        {"style:line-height-at-least=\"0.5cm\"", ppLineSpacing, 283},
        {"style:line-spacing=\"10pt\"", ppLineSpacing, 440},
        {"fo:text-align=\"end\"", ppAlign, paRight},
        {"fo:text-align=\"justify\"", ppAlign, paJustify},
        {"fo:keep-with-next=\"always\"", ppKeepNext, 1},
        {"fo:break-before=\"page\"", ppPageBreakBefore, 1},
        {"fo:widows=\"0\"", ppWidowControl, 0},
        {"fo:hyphenate=\"true\"", ppNoHyphen, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        const PropertyResult r = ReadStyleProperties(std::string("<style:paragraph-properties ") + c.props + "/>");
        EXPECT_EQ(GetParAttr(r.Par, c.prop), c.value);
    }
    // The multiple flag tells a percentage from a length: the 360 of a 150% line counts in 240ths
    // of a line, not in twips. A fixed height must therefore leave the flag at 0.
    EXPECT_EQ(GetParAttr(ReadStyleProperties("<style:paragraph-properties fo:line-height=\"150%\"/>").Par, ppLineMultiple), 1);
    EXPECT_EQ(GetParAttr(ReadStyleProperties("<style:paragraph-properties fo:line-height=\"0.5cm\"/>").Par, ppLineMultiple), 0);

    // Tabs count from the left indent unless the settings say otherwise.
    const std::string tabbed = "<style:paragraph-properties fo:margin-left=\"720\"><style:tab-stops>"
                               "<style:tab-stop style:position=\"1000\" style:type=\"right\" style:leader-text=\".\"/>"
                               "<style:tab-stop style:position=\"0\"/></style:tab-stops></style:paragraph-properties>";
    // The lengths in the markup carry no unit and so count as twips. Relative to the indent the
    // stop lands at 720 + 1000 = 1720, otherwise at 1000. A missing entry must act like true. The
    // second stop, at position 0, is dropped in all three cases, hence the single stop expected
    // below.
    struct TabCase {
        const char* setting;
        int32_t position;
    } tabCases[] = {{nullptr, 1720}, {"false", 1000}, {"true", 1720}};
    for (const TabCase& t : tabCases) {
        SCOPED_TRACE(t.setting ? t.setting : "missing");
        const PropertyResult r = ReadStyleProperties(tabbed, Settings(t.setting));
        ASSERT_EQ(r.Tabs.size(), 1u);
        // A stop is one packed uint32_t, so position, kind and leader are checked after unpacking;
        // this shows that adding the indent to the position left the other two alone.
        int32_t pos;
        int kind, leader;
        DecodeTabStop(r.Tabs[0], pos, kind, leader);
        EXPECT_EQ(pos, t.position);
        EXPECT_EQ(kind, tkRight);
        EXPECT_EQ(leader, tlDots);
    }
}

// The paragraph style mixes shorthand and single-side attributes: fo:border and fo:padding set the
// four sides, then fo:border-bottom and fo:padding-left replace one side each. The reader must let
// the single side win whatever the shorthand says.
TEST(OdtProperties, ParagraphBordersAndBackgroundFillTheParagraph)
{
    const std::string automatic =
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:border=\"1pt solid #ff0000\" fo:border-bottom=\"0.5pt double #0000ff\" fo:padding=\"0.05in\" "
        "fo:padding-left=\"0.1in\" fo:background-color=\"#eeeeee\"/></style:style>"
        "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:background-color=\"#00ffff\"/>"
        "</style:style>";
    OdtDoc doc(WriteOdt("boxed.odt", {{"content.xml", OdtContent("<text:p text:style-name=\"P1\">boxed <text:span "
                                                                     "text:style-name=\"T1\">marked</text:span></text:p>",
                                                                     automatic)}}));
    ASSERT_TRUE(doc.Opened);
    const TParFormat& f = doc->Par(0)->Format;
    EXPECT_EQ(GetParAttr(f, ppShading), 0xEEEEEE);
    // The paragraph holds the number of a shared border set and not the borders themselves. A
    // value above 0 is required before the lookup, since anything else names no set.
    const int32_t set = GetParAttr(f, ppBorders);
    ASSERT_GT(set, 0);
    const TBorderSet& borders = GetBorderSet(set);
    EXPECT_EQ(borders.B[bdTop].Style, bsSingle);
    // Width and padding are in twips: 1pt is 20, 0.05in is 0.05 * 1440 = 72, and the left side's
    // own 0.1in is 144. The top side shows the shorthand's values, the bottom side its own double
    // blue line.
    EXPECT_EQ(borders.B[bdTop].Width, 20);
    EXPECT_EQ(borders.B[bdTop].Color, 0x0000FF);
    EXPECT_EQ(borders.B[bdTop].Spacing, 72);
    EXPECT_EQ(borders.B[bdLeft].Spacing, 144);
    EXPECT_EQ(borders.B[bdBottom].Style, bsDouble);
    EXPECT_EQ(borders.B[bdBottom].Color, 0xFF0000);
    // A text background stays a highlight of the text only.
    bool marked = false;
    // The highlight may be switched off again after the span, so a matching code anywhere in the
    // paragraph counts, and not the last one. 0xFFFF00 is #00ffff with its bytes turned round.
    for (const TContentItem& it : doc->Par(0)->Items())
        marked = marked || (it.IsCode() && it.Code() == cpHighlight && it.Arg() == 0xFFFF00);
    EXPECT_TRUE(marked);
}

// A style names a font by its declaration, F1, and the real family stands in the declaration. That
// family is a list with quotes around names that hold spaces; the first entry is taken and its
// quotes are removed, so Liberation Sans is expected and Arial is passed over.
TEST(OdtProperties, FontsComeFromTheFaceDeclarations)
{
    const std::string fonts = "<style:font-face style:name=\"F1\" svg:font-family=\"'Liberation Sans', Arial\"/>";
    const std::string content = OdtContent("<text:p text:style-name=\"P1\">x</text:p>",
                                           "<style:style style:name=\"P1\" style:family=\"paragraph\">"
                                           "<style:text-properties style:font-name=\"F1\"/></style:style>",
                                           fonts);
    OdtDoc doc(WriteOdt("fonts.odt", {{"content.xml", content}}));
    ASSERT_TRUE(doc.Opened);
    std::u16string name;
    bool symbol = false;
    const int32_t font = LastPropCode(doc->Par(0), cpFont);
    // Without a font code there is no number to look up, so the test stops here instead of asking
    // the font table about PropUndefined.
    ASSERT_NE(font, PropUndefined);
    ASSERT_TRUE(GetRegFontInfo(font, name, symbol));
    EXPECT_EQ(name, u"Liberation Sans");
}

// Percentages apply to the parent's result, step by step: G is 20pt, P half of it, 10pt, and C
// 150% of that, 15pt or 30 half points. C alone would not tell this from 150% of the 10pt default,
// which also gives 30. D does: 150% of T's 12pt is 18pt, 36 half points. A and B name each other
// as parent, so resolving them must end instead of going round.
TEST(OdtStyles, RelativeSizesCombineAlongTheChain)
{
    const std::string styles = OdtStyles(
        "<style:default-style style:family=\"paragraph\"><style:text-properties fo:font-size=\"10pt\"/></style:default-style>"
        "<style:style style:name=\"G\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"20pt\"/></style:style>"
        "<style:style style:name=\"P\" style:family=\"paragraph\" style:parent-style-name=\"G\"><style:text-properties fo:font-size=\"50%\"/></style:style>"
        "<style:style style:name=\"C\" style:family=\"paragraph\" style:parent-style-name=\"P\"><style:text-properties fo:font-size=\"150%\"/></style:style>"
        "<style:style style:name=\"T\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"12pt\"/></style:style>"
        "<style:style style:name=\"D\" style:family=\"paragraph\" style:parent-style-name=\"T\"><style:text-properties fo:font-size=\"150%\"/></style:style>"
        "<style:style style:name=\"A\" style:family=\"paragraph\" style:parent-style-name=\"B\"/>"
        "<style:style style:name=\"B\" style:family=\"paragraph\" style:parent-style-name=\"A\"/>");
    OdtDoc doc(WriteOdt("relative.odt", {{"content.xml", OdtContent("<text:p text:style-name=\"C\">c</text:p>"
                                                                        "<text:p text:style-name=\"D\">d</text:p>"
                                                                        "<text:p text:style-name=\"A\">a</text:p>")},
                                          {"styles.xml", styles}}));
    ASSERT_TRUE(doc.Opened);
    EXPECT_EQ(LastPropCode(doc->Par(0), cpSize), 30);
    EXPECT_EQ(LastPropCode(doc->Par(1), cpSize), 36);
    EXPECT_EQ(LastPropCode(doc->Par(2), cpSize), 20); // a cycle of bases falls back to the defaults
    auto* list = doc->StyleList;
    // A lookup that fails gives a negative index, which must not reach Style() on the next line. C
    // has no display name in the file, so its own name serves as one.
    ASSERT_GE(list->FindByName(u"C"), 0);
    EXPECT_EQ(list->Style(list->FindByName(u"C"))->DisplayName, u"C");
}

TEST(OdtStyles, StylesTakeTheNamesUsersSee)
{
    // The coded names stand for display names; a display name taken already keeps the coded one.
    const std::string styles = OdtStyles(
        "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" "
        "style:default-outline-level=\"1\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
        "<style:style style:name=\"My_20_Style\" style:display-name=\"My Style\" style:family=\"paragraph\"/>"
        "<style:style style:name=\"Other\" style:display-name=\"My Style\" style:family=\"paragraph\"/>");
    OdtDoc doc(WriteOdt("names.odt", {{"content.xml", OdtContent("<text:h text:style-name=\"Heading_20_1\" "
                                                                     "text:outline-level=\"1\">Title</text:h>"
                                                                     "<text:p text:style-name=\"My_20_Style\">a</text:p>"
                                                                     "<text:p text:style-name=\"Other\">b</text:p>")},
                                       {"styles.xml", styles}}));
    ASSERT_TRUE(doc.Opened);
    auto* list = doc->StyleList;
    // A paragraph keeps its style as an index into the style list, which this follows; names are
    // compared through the list because the index depends on the order in which styles were added.
    auto styleOf = [&](int par) { return list->Style(GetParAttr(doc->Par(par)->Format, ppStyle)); };
    EXPECT_TRUE(styleOf(0)->IsHeading());
    // The heading is recognised from its display name and outline level although the file calls it
    // Heading_20_1, and it becomes the program's built-in heading style instead of a second one
    // beside it.
    EXPECT_EQ(styleOf(0)->BuiltInId, 1);
    EXPECT_EQ(styleOf(1)->Name, u"My Style");
    // Other asked for the display name My Style, but the style before it already has that name.
    // Two styles of one name could not be told apart by FindByName, so the second keeps the name
    // Other.
    EXPECT_EQ(styleOf(2)->Name, u"Other");
    for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->Style(i)->Name.find(u"_20_"), std::u16string::npos);
}

// Both parts define an automatic style P1, centred in content.xml and right-aligned in styles.xml.
// The body must use the first and the header the second; one table for both parts would let one
// definition replace the other. The page layout on the side checks how header and footer space is
// worked out.
TEST(OdtStyles, AutomaticStylesOfBothPartsStayApart)
{
    const std::string content = OdtContent("<text:p text:style-name=\"P1\">body</text:p>",
                                           "<style:style style:name=\"P1\" style:family=\"paragraph\">"
                                           "<style:paragraph-properties fo:text-align=\"center\"/></style:style>");
    const std::string styles = OdtStyles(
        "", "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"end\"/></style:style>"
            "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"10cm\" fo:page-height=\"20cm\""
            " fo:margin-top=\"2cm\" fo:margin-bottom=\"2cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\"/>"
            "<style:header-style><style:header-footer-properties fo:min-height=\"1cm\" fo:margin-bottom=\"0.5cm\"/></style:header-style>"
            "<style:footer-style><style:header-footer-properties fo:min-height=\"0.2cm\" fo:margin-top=\"0.5cm\"/></style:footer-style>"
            "</style:page-layout>",
        "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
        "<style:header><text:p text:style-name=\"P1\">head</text:p></style:header></style:master-page>");
    OdtDoc doc(WriteOdt("auto.odt", {{"content.xml", content}, {"styles.xml", styles}}));
    ASSERT_TRUE(doc.Opened);
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppAlign), paCenter);
    // Par() counts paragraphs through the stories, so the header's paragraph is reached from the
    // first paragraph of its story. The size check comes first, because an empty story has no such
    // paragraph.
    ASSERT_EQ(doc->StorySize[stHeaders], 1);
    EXPECT_EQ(GetParAttr(doc->Par(doc->StoryFirstParagraph(stHeaders))->Format, ppAlign), paRight);
    const TPageSetup& ps = Section(doc.Doc, 0)->PageSetup;
    // 10cm is 5669 twips. The file's page margin ends where the header begins, so its 2cm, 1134,
    // is the header distance, and the text margin adds the header's room. That room is the larger
    // of the minimum height and the gap: 1cm for the header, giving 1134 + 567 = 1701, and for the
    // footer the 0.5cm gap against a height of 0.2cm, giving 1134 + 283 = 1417.
    EXPECT_EQ(ps.Width, 5669);
    EXPECT_EQ(ps.HeaderDistance, 1134);
    EXPECT_EQ(ps.TopMargin, 1701);
    EXPECT_EQ(ps.FooterDistance, 1134);
    EXPECT_EQ(ps.BottomMargin, 1417);
    // A section keeps a handle for each kind of header and footer, 0 meaning none; FieldOfHandle
    // finds the marker behind it. This master page has no left-page header, so the even slot must
    // stay 0.
    TField* header = FieldOfHandle(Section(doc.Doc, 0)->HeadersFooters[hfHeader]);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Kind, mkHeaderFooter);
    EXPECT_EQ(Section(doc.Doc, 0)->HeadersFooters[hfEvenHeader], 0);
}

// A section break comes from a paragraph style here: P2 names the master page Wide, so the
// paragraph two starts a new section with that page's layout. The first master page has separate
// left and right headers and the second has none, which covers how headers pass from one section
// to the next.
TEST(OdtStyles, MasterPagesMakeSectionsWithTheirHeaders)
{
    const std::string styles = OdtStyles(
        "", "<style:page-layout style:name=\"pm1\"><style:page-layout-properties style:num-format=\"1\"/></style:page-layout>"
            "<style:page-layout style:name=\"pm2\" style:page-usage=\"right\"><style:page-layout-properties style:print-orientation=\"landscape\" style:num-format=\"i\">"
            "<style:columns fo:column-count=\"3\" fo:column-gap=\"0.5cm\"/></style:page-layout-properties></style:page-layout>",
        "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
        "<style:header><text:p>odd head</text:p></style:header><style:header-left><text:p>even head</text:p></style:header-left></style:master-page>"
        "<style:master-page style:name=\"Wide\" style:page-layout-name=\"pm2\"/>");
    const std::string content = OdtContent("<text:p>one</text:p><text:p text:style-name=\"P2\">two</text:p>",
                                           "<style:style style:name=\"P2\" style:family=\"paragraph\" style:master-page-name=\"Wide\"/>");
    OdtDoc doc(WriteOdt("masters.odt", {{"content.xml", content}, {"styles.xml", styles}}));
    ASSERT_TRUE(doc.Opened);
    ASSERT_EQ(doc->Sections->Count(), 2);
    const TSection* first = Section(doc.Doc, 0);
    const TSection* second = Section(doc.Doc, 1);
    EXPECT_EQ(first->PageSetup.OddEvenPages, 1);
    EXPECT_NE(first->HeadersFooters[hfEvenHeader], 0);
    // Right pages only: the second section starts on an odd page.
    EXPECT_EQ(first->Format.BreakKind, 3);
    EXPECT_EQ(second->Format.BreakKind, 1);
    EXPECT_EQ(second->PageSetup.Landscape, 1);
    // The same codes as OdfNumFormatCode gives: i is 3, lower-case roman. The columns have a count
    // and a gap but no widths of their own, so they are marked as equal.
    EXPECT_EQ(second->PageNumberFormat, 3);
    EXPECT_EQ(second->PageNumberStart, 1);
    EXPECT_EQ(second->Format.ColumnCount, 3);
    EXPECT_EQ(second->Format.EqualWidth, 1);
    // A master page without headers after one with them gets empty ones.
    EXPECT_NE(second->HeadersFooters[hfHeader], 0);
    EXPECT_NE(second->HeadersFooters[hfEvenHeader], 0);
    // The header story holds the paragraphs in section order, odd before even. The two empty ones
    // at the end belong to the second section.
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stHeaders), (std::vector<std::string>{"odd head", "even head", "", ""}));
    // The paragraph before a new section ends in chSectionEnd in place of the paragraph mark, so
    // the break needs no extra paragraph.
    EXPECT_EQ(doc->Par(0)->LastChar(), chSectionEnd);
}

TEST(OdtStyles, DatePicturesAndFieldInstructions)
{
    // The date styles are turned into picture strings piece by piece, with number:text copied as
    // it stands. A piece without number:style takes the long form: bare hours give hh and a bare
    // day-of-week dddd, while short minutes give m. A textual month gives letters, MMM when short.
    const std::string automatic =
        "<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/><number:text>.</number:text>"
        "<number:month number:style=\"long\"/><number:text>.</number:text><number:year number:style=\"long\"/></number:date-style>"
        "<number:date-style style:name=\"N2\"><number:day-of-week/><number:text>, </number:text><number:month number:textual=\"true\" number:style=\"short\"/>"
        "<number:hours/><number:minutes number:style=\"short\"/><number:am-pm/></number:date-style>"
        "<number:time-style style:name=\"N3\"><number:hours/></number:time-style>";
    const std::string body =
        "<text:p><text:date style:data-style-name=\"N1\">17.05.2024</text:date>|<text:date style:data-style-name=\"N2\">x</text:date>|"
        "<text:time style:data-style-name=\"N3\">10</text:time>|<text:page-number style:num-format=\"i\">iv</text:page-number>|"
        "<text:file-name text:display=\"full\">/a/b.odt</text:file-name>|<text:chapter text:outline-level=\"2\">c</text:chapter>|"
        "<text:page-count/></text:p>";
    OdtDoc doc(WriteOdt("fields.odt", {{"content.xml", OdtContent(body, automatic)}}));
    ASSERT_TRUE(doc.Opened);
    // Comparing the whole list checks the order of the fields and also that no other marker was
    // made. The field attributes become switches of the instruction: num-format i adds roman to
    // PAGE, and display full adds the path switch to FILENAME. A chapter field becomes a reference
    // to the heading style of its level.
    std::vector<std::u16string> codes;
    for (int i = 0; i < doc->Markers->Count(); ++i) codes.push_back(doc->Markers.At(i)->Text);
    EXPECT_EQ(codes, (std::vector<std::u16string>{u"DATE \\@ \"dd.MM.yyyy\"", u"DATE \\@ \"dddd, MMMhhmtt\"",
                                                  u"TIME \\@ \"\"", u"PAGE \\* roman", u"FILENAME \\p",
                                                  u"STYLEREF \"Heading 2\"", u"NUMPAGES"}));
    // The shown texts stay; an empty field shows a space.
    EXPECT_EQ(OdtParText(doc->Par(0)), "17.05.2024|x|10|iv|/a/b.odt|c| ");
}

// Covers body elements that change the text without being text. In the first paragraph text:s
// stands for as many spaces as its count says, three, none for a count of 0, and one where the
// count is missing; the no-break space must come through unchanged.
TEST(OdtBody, TextRunsTablesFramesAndUnknownElements)
{
    const std::string body =
        "<text:p>a<text:s text:c=\"3\"/>b<text:s text:c=\"0\"/>c<text:s/>d<text:tab/>e\u00A0f</text:p>"
        "<table:table><table:table-row><table:table-cell><text:p>1</text:p></table:table-cell><table:table-cell><text:p>2</text:p></table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell><text:p>3</text:p></table:table-cell><table:covered-table-cell><text:p>hidden</text:p></table:covered-table-cell>"
        "<table:table-cell><text:p>4</text:p></table:table-cell></table:table-row></table:table>"
        "<text:p>outer<draw:frame><draw:text-box><text:p>inner one</text:p><text:p>inner two</text:p></draw:text-box></draw:frame> end</text:p>"
        "<text:p>before<office:annotation><text:p>a comment</text:p></office:annotation> after</text:p>"
        // Ruby shows its base; inline metadata wraps ordinary text.
        "<text:p>r <text:ruby><text:ruby-base>base</text:ruby-base><text:ruby-text>note</text:ruby-text></text:ruby> "
        "<text:meta xml:id=\"m1\">kept</text:meta></text:p>";
    OdtDoc doc(WriteOdt("body.odt", {{"content.xml", OdtContent(body)}}));
    ASSERT_TRUE(doc.Opened);
    // Table rows end with a paragraph of their own; a covered cell is an empty cell.
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stMain),
              (std::vector<std::string>{"a   bc d\te\u00A0f", "1", "2", "", "3", "", "4", "", "outer end", "inner one",
                                        "inner two", "before after", "r base kept"}));
    // Each row adds an empty paragraph after its cells, so the first gives 1, 2 and an empty text.
    // In the second row the covered cell keeps its place but loses its text, hence the empty entry
    // between 3 and 4.
    EXPECT_EQ(doc->Rows->Count(), 2);
}

// A frame's text box keeps its style's line, padding and fill and the frame's
// width and place; the box's paragraphs follow the one it stands in. Anchored
// to the paragraph it floats, a text box shape; as a character it is a block.
TEST(OdtBody, TextBoxesKeepTheirFramesLook)
{
    // The look comes from two styles in two parts: fr1 in content.xml gives padding, fill and
    // wrapping, and its parent Frame in styles.xml gives the border. Both must arrive, so the
    // reader has to follow the parent across the parts.
    const std::string automatic =
        "<style:style style:name=\"fr1\" style:family=\"graphic\" style:parent-style-name=\"Frame\">"
        "<style:graphic-properties fo:padding=\"0.1in\" draw:fill=\"solid\" draw:fill-color=\"#ffff00\" "
        "style:horizontal-pos=\"from-left\" style:wrap=\"parallel\"/></style:style>";
    const std::string styles = OdtStyles("<style:style style:name=\"Frame\" style:family=\"graphic\">"
                                         "<style:graphic-properties fo:border=\"0.5pt solid #ff0000\"/></style:style>",
                                         "", "");
    // One document is read twice with nothing but the anchor changed, so the differences checked
    // below come from the anchor alone. In both cases the box's two paragraphs follow the whole
    // outer paragraph instead of splitting it.
    for (const char* anchor : {"paragraph", "as-char"}) {
        SCOPED_TRACE(anchor);
        const bool floating = std::string(anchor) == "paragraph";
        const std::string body = "<text:p>outer<draw:frame draw:style-name=\"fr1\" text:anchor-type=\"" +
                                 std::string(anchor) +
                                 "\" svg:x=\"1in\" svg:y=\"0.5in\" svg:width=\"2in\" svg:height=\"1in\"><draw:text-box>"
                                 "<text:p>inner one</text:p><text:p>inner two</text:p></draw:text-box></draw:frame> end</text:p>"
                                 "<text:p>after</text:p>";
        OdtDoc doc(WriteOdt("frames.odt", {{"content.xml", OdtContent(body, automatic)}, {"styles.xml", styles}}));
        ASSERT_TRUE(doc.Opened);
        ASSERT_EQ(OdtStoryTexts(doc.Doc, stMain),
                  (std::vector<std::string>{"outer end", "inner one", "inner two", "after"}));
        if (floating) {
            ASSERT_EQ(doc->Shapes->Count(), 1);
            TShape& box = *doc->Shapes.At(0);
            const TShapeProps& p = *box.Props;
            EXPECT_EQ(p.GetValue(spShapeType), TextBoxShapeType);
            EXPECT_EQ(p.WrapMode, wmSquare);
            // The rectangle is in twips as left, top, right, bottom: x 1in is 1440 and y 0.5in is
            // 720, with the 2in width and 1in height added for the far corner, giving 4320 and
            // 2160.
            EXPECT_TRUE(p.Stored == (RECT{1440, 720, 1440 + 2880, 720 + 1440}));
            EXPECT_EQ(p.GetValue(spPosRelV), 2);
            EXPECT_EQ(p.GetValue(spLine), 1);
            // Shape properties hold lengths in EMU, so twips are multiplied by EmuPerTwip: 0.5pt
            // is 10 twips and 0.1in is 144. Colours keep red in the low byte as elsewhere.
            EXPECT_EQ(p.GetValue(459), 10 * EmuPerTwip);
            EXPECT_EQ(p.GetValue(448), 0x0000FF);
            EXPECT_EQ(p.GetValue(spFillColor), 0x00FFFF);
            EXPECT_EQ(p.GetValue(129), 144 * EmuPerTwip);
            int32_t first = -1, last = -1;
            // The range names the first and last paragraph of the box's text, both included,
            // counted like Par(). The outer paragraph 0 and the one after, 3, stay outside.
            ASSERT_TRUE(GetShapeTextRange(box, first, last));
            EXPECT_EQ(first, 1);
            EXPECT_EQ(last, 2);
            // The line belongs to the shape, so the paragraphs must not carry it as well, or it
            // would be drawn twice. A value of 0 or below stands for no border set.
            for (int i = 0; i < 4; ++i) EXPECT_TRUE(GetParAttr(doc->Par(i)->Format, ppBorders) <= 0);
            continue;
        }
        EXPECT_EQ(doc->Shapes->Count(), 0);
        const TPageSetup& page = Section(doc.Doc, 0)->PageSetup;
        // The width between the page margins, needed because paragraph indents are measured from
        // there while the frame gives a width of its own.
        const int32_t text = page.Width - page.LeftMargin - page.RightMargin;
        for (int i = 1; i <= 2; ++i) {
            const TParFormat& f = doc->Par(i)->Format;
            const TBorderSet& b = GetBorderSet(GetParAttr(f, ppBorders));
            EXPECT_EQ(b.B[bdLeft].Style, bsSingle);
            EXPECT_EQ(b.B[bdLeft].Width, 10);
            EXPECT_EQ(b.B[bdLeft].Color, 0x0000FF);
            EXPECT_EQ(b.B[bdTop].Spacing, 144);
            // The two paragraphs have the same borders and form one box; a line between them would
            // split it in two.
            EXPECT_EQ(b.B[bdBetween].Style, bsNone);
            EXPECT_EQ(GetParAttr(f, ppShading), 0x00FFFF);
            // The line and the padding lie inside the frame's width, so the text starts 10 + 144 =
            // 154 twips in. On the right the indent first takes up what the 2880 twip frame leaves
            // free of the text width, then the same 154.
            EXPECT_EQ(GetParAttr(f, ppLeftIndent), 10 + 144);
            EXPECT_EQ(GetParAttr(f, ppRightIndent), text - 2880 + 10 + 144);
        }
        for (int i : {0, 3}) EXPECT_TRUE(GetParAttr(doc->Par(i)->Format, ppBorders) <= 0);
    }
}

TEST(OdtBody, VariablesUserFieldsAndExpressionsShowTheirValues)
{
    // The element's text when saved with one; else its stored value; nothing when set not to show.
    const std::string body =
        "<text:p>a=<text:variable-set text:name=\"a\" office:value-type=\"float\" office:value=\"5\">5</text:variable-set>"
        " get=<text:variable-get text:name=\"a\">5</text:variable-get>"
        " expr=<text:expression text:formula=\"ooow:a*2\" office:value-type=\"float\" office:value=\"10\"/>"
        " user=<text:user-field-get text:name=\"who\" office:string-value=\"Ana\"/>"
        " date=<text:variable-get text:name=\"d\" office:value-type=\"date\" office:date-value=\"2026-12-16\"/>"
        " hidden=<text:variable-set text:name=\"h\" text:display=\"none\" office:value=\"7\">7</text:variable-set>"
        " input=<text:variable-input text:name=\"i\" office:string-value=\"typed\"><text:span>typed</text:span></text:variable-input>"
        "</text:p>";
    OdtDoc doc(WriteOdt("values.odt", {{"content.xml", OdtContent(body)}}));
    ASSERT_TRUE(doc.Opened);
    // The empty expression element falls back on its stored 10, and the user field on its string
    // value. The date shows its stored ISO form unchanged. The hidden variable has a saved text,
    // 7, but display none wins over it. The input field's text is found although it sits inside a
    // span.
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stMain),
              (std::vector<std::string>{"a=5 get=5 expr=10 user=Ana date=2026-12-16 hidden= input=typed"}));
}

TEST(OdtBody, ListsNumberTheirItems)
{
    // The levels are listed as 1, 3, 2, 4, so the reader has to place them by their level number
    // and not by their order in the file.
    const std::string automatic =
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" style:num-format=\"1\" style:num-suffix=\".\">"
        "<style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
        "<style:list-level-label-alignment text:label-followed-by=\"space\" fo:margin-left=\"720\" fo:text-indent=\"-360\"/>"
        "</style:list-level-properties></text:list-level-style-number>"
        "<text:list-level-style-number text:level=\"3\" style:num-format=\"a\" text:display-levels=\"3\" style:num-suffix=\".\"/>"
        "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"-\"/>"
        "<text:list-level-style-number text:level=\"4\" style:num-format=\"\"/></text:list-style>";
    // The paragraphs count as 0 one, 1 one more, 2 header, 3 between, 4 two, 5 fresh and 6 three;
    // the checks below use these indexes.
    const std::string body =
        "<text:list xml:id=\"list1\" text:style-name=\"L1\"><text:list-item><text:p>one</text:p><text:p>one more</text:p></text:list-item>"
        "<text:list-header><text:p>header</text:p></text:list-header></text:list>"
        "<text:p>between</text:p>"
        "<text:list text:style-name=\"L1\" text:continue-numbering=\"true\"><text:list-item><text:p>two</text:p></text:list-item></text:list>"
        "<text:list text:style-name=\"L1\"><text:list-item><text:p>fresh</text:p></text:list-item></text:list>"
        "<text:list text:continue-list=\"list1\"><text:list-item><text:p>three</text:p></text:list-item></text:list>";
    OdtDoc doc(WriteOdt("lists.odt", {{"content.xml", OdtContent(body, automatic)}}));
    ASSERT_TRUE(doc.Opened);
    // The attribute is a list handle, 0 for a paragraph without a number. Paragraphs with the same
    // handle count on together, so comparing handles shows which lists were joined.
    auto listOf = [&](int i) { return GetParAttr(doc->Par(i)->Format, ppList); };
    const int32_t first = listOf(0);
    ASSERT_NE(first, 0);
    const TAutoList* list = ListOfHandle(first);
    ASSERT_NE(list, nullptr);
    // A level text marks the place of a number by a character whose code is the level's index, so
    // level 1 has a zero character before its full stop. The length must be given, since a plain
    // literal would end at that zero and compare as empty.
    EXPECT_EQ(list->Levels[0].LevelText, std::u16string(u"\u0000.", 2));
    EXPECT_EQ(list->Levels[0].Follow, lfSpace);
    EXPECT_EQ(list->Levels[1].NumberStyle, nsBullet);
    // Showing three levels joins their numbers with full stops and adds the suffix, which makes
    // six characters: the places for levels 0, 1 and 2, each with a full stop after it.
    EXPECT_EQ(list->Levels[2].LevelText, std::u16string(u"\u0000.\u0001.\u0002.", 6));
    EXPECT_EQ(list->Levels[2].NumberStyle, nsLowerLetter);
    // A level that shows no number has no tab after it.
    EXPECT_EQ(list->Levels[3].NumberStyle, nsNone);
    EXPECT_EQ(list->Levels[3].Follow, lfNothing);
    // The item's second paragraph and the header get the indents but no number.
    EXPECT_EQ(listOf(1), 0);
    EXPECT_EQ(GetParAttr(doc->Par(1)->Format, ppLeftIndent), 720);
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppFirstIndent), -360);
    EXPECT_EQ(listOf(2), 0);
    EXPECT_EQ(listOf(3), 0);
    EXPECT_EQ(listOf(4), first);   // continue-numbering
    EXPECT_NE(listOf(5), first);   // a new list
    EXPECT_NE(listOf(5), 0);
    EXPECT_EQ(listOf(6), first);   // continue-list by identifier
}

TEST(OdtBody, ItemStartValuesRestartTheCount)
{
    // Both levels use one style, and the inner list in the third list names none, so it must take
    // L1 from the list around it. Otherwise its items would have no second level to count in.
    const std::string automatic =
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" style:num-format=\"1\"/>"
        "<text:list-level-style-number text:level=\"2\" style:num-format=\"1\"/></text:list-style>";
    // Makes one list item with a single paragraph; an empty start leaves the attribute out, so
    // that the item counts on from the one before.
    auto item = [](const std::string& text, const std::string& start = {}) {
        return "<text:list-item" + (start.empty() ? "" : " text:start-value=\"" + start + "\"") + "><text:p>" + text +
               "</text:p></text:list-item>";
    };
    // A start on the first item, a restart in the middle that a continuing list goes on from, and
    // a start on the first inner item of a new list.
    const std::string body =
        "<text:list xml:id=\"a\" text:style-name=\"L1\">" + item("a1", "7") + item("a2") + item("a3", "1") +
        item("a4") + "</text:list><text:list text:continue-list=\"a\">" + item("b1") +
        "</text:list><text:list text:style-name=\"L1\"><text:list-item><text:list>" + item("c1", "4") + item("c2") +
        "</text:list></text:list-item></text:list>";
    OdtDoc doc(WriteOdt("starts.odt", {{"content.xml", OdtContent(body, automatic)}}));
    ASSERT_TRUE(doc.Opened);
    // Reading gives the paragraphs their lists and start values; the numbers are worked out by
    // RenumberLists, so it has to run before ListNumberOf is asked.
    RenumberLists(*doc.Doc);
    // a1 starts at 7 and a2 follows with 8. a3 restarts at 1, so a4 is 2, and b1, which continues
    // that list, is 3 and not 9. The last two are the inner items c1 and c2, which start at 4.
    const int expected[] = {7, 8, 1, 2, 3, 4, 5};
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(OdtParText(doc->Par(i)));
        EXPECT_EQ(ListNumberOf(*doc.Doc, doc->Par(i)), expected[i]);
    }
}

TEST(OdtBody, LevelsWithoutALabelKeepTheTextInPlace)
{
    // The older position mode: the label distance counts only where a label shows.
    const std::string automatic =
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" style:num-format=\"\">"
        "<style:list-level-properties text:min-label-distance=\"0.15in\"/></text:list-level-style-number>"
        "<text:list-level-style-number text:level=\"2\" style:num-format=\"1\" style:num-suffix=\".\">"
        "<style:list-level-properties text:space-before=\"0.25in\" text:min-label-width=\"0.25in\" "
        "text:min-label-distance=\"0.1in\"/></text:list-level-style-number></text:list-style>";
    // One item holds a paragraph at level 1, whose number format is empty, and an inner list at
    // level 2, whose items are numbered. This puts both cases of the rule into one document.
    const std::string body = "<text:list text:style-name=\"L1\"><text:list-item><text:p>plain</text:p><text:list>"
                             "<text:list-item><text:p>numbered</text:p></text:list-item></text:list></text:list-item>"
                             "</text:list>";
    OdtDoc doc(WriteOdt("labels.odt", {{"content.xml", OdtContent(body, automatic)}}));
    ASSERT_TRUE(doc.Opened);
    // Level 1 shows no label, so its distance of 0.15in, 216 twips, must not move the text; an
    // indent that was never set passes as well as one of 0. On level 2 the parts add up: 0.25in
    // before the label, 0.25in for its width and 0.1in distance, 360 + 360 + 144 = 864.
    const TParFormat& plain = doc->Par(0)->Format;
    EXPECT_TRUE(IsParAttrUndefined(plain, ppLeftIndent) || GetParAttr(plain, ppLeftIndent) == 0);
    EXPECT_EQ(GetParAttr(doc->Par(1)->Format, ppLeftIndent), 360 + 360 + 144);
}

TEST(OdtBody, NotesBookmarksAndLinks)
{
    // One paragraph holds three notes: one numbered automatically, one with a label of its own and
    // one without a note class. A pair of bookmark marks and an end mark without a start follow,
    // then two line breaks and a link whose address has a fragment.
    const std::string body =
        "<text:p text:style-name=\"J\">see<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
        "<text:note-body><text:p>auto note</text:p></text:note-body></text:note> and"
        "<text:note text:note-class=\"endnote\"><text:note-citation text:label=\"*\">*</text:note-citation>"
        "<text:note-body><text:p>labelled</text:p><text:p>second</text:p></text:note-body></text:note>"
        "<text:note><text:note-body><text:p>no class</text:p></text:note-body></text:note>"
        "<text:bookmark-start text:name=\"b1\"/>marked<text:bookmark-end text:name=\"b1\"/><text:bookmark-end text:name=\"none\"/>"
        "<text:line-break/>x<text:line-break/>y <text:a xlink:href=\"http://x.org/p#frag\">link</text:a></text:p>";
    const std::string automatic =
        "<style:style style:name=\"J\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"justify\"/></style:style>";
    OdtDoc doc(WriteOdt("notes.odt", {{"content.xml", OdtContent(body, automatic)}}));
    ASSERT_TRUE(doc.Opened);
    // OdtParText shows an automatic note number as a caret, while the labelled note shows its own
    // star. The note without a class leaves no mark here and no text in either note story. In this
    // justified paragraph the first line break has a tab ahead of it, the second has none.
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stMain), (std::vector<std::string>{"see^ and*marked\t\nx\ny link"}));
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stFootnotes), (std::vector<std::string>{"^auto note"}));
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stEndnotes), (std::vector<std::string>{"*labelled", "second"}));
    TField* ref = FieldOfKind(doc.Doc, mkNoteRef);
    ASSERT_NE(ref, nullptr);
    // The flag tells a counted note from one with a fixed label; the first note has no text:label
    // and must carry it. Partner leads from the mark in the text to the marker of the note's body.
    EXPECT_EQ(ref->Flags & mfAutoNumber, mfAutoNumber);
    ASSERT_NE(ref->Partner, nullptr);
    EXPECT_EQ(ref->Partner->Kind, mkNoteBody);
    TField* bookmark = FieldOfKind(doc.Doc, mkBookmark);
    ASSERT_NE(bookmark, nullptr);
    EXPECT_EQ(bookmark->Text, u"b1");
    TField* link = FieldOfKind(doc.Doc, mkField, ftHyperlink);
    ASSERT_NE(link, nullptr);
    std::u16string address, location;
    // The link target is split at its fragment: what stands before the # becomes the address and
    // what follows it the location. Both are read back from the instruction, so the test does not
    // depend on how that is spelled.
    ParseHyperlinkInstruction(link->Text, address, location, nullptr);
    EXPECT_EQ(address, u"http://x.org/p");
    EXPECT_EQ(location, u"frag");
}

TEST(OdtBody, LinksTakeTheFilesTextStyles)
{
    // The format in force at the first occurrence of a character.
    auto formatAt = [](const TPar* par, char16_t ch) {
        // Starts from the defaults and applies codes until the character turns up, so it gives the
        // format at that place and not at the paragraph's end. The bound on the code keeps those
        // that are not character properties from indexing past the format. If the character never
        // occurs, the result is the format after the last code.
        TCharFormat f = ::DefaultCharFormat;
        for (const TContentItem& item : par->Items()) {
            if (item.IsCode() && item.Code() < CharPropCount) f[item.Code()] = item.Arg();
            else if (!item.IsCode() && item.Unit() == ch) break;
        }
        return f;
    };
    // Three links to one address: the first names the file's link style, the second names no style
    // and the third names another one. The letters S, N and P occur once each, so formatAt finds
    // the link text by them.
    const std::string body =
        "<text:p>a <text:a xlink:href=\"http://x.org/\" text:style-name=\"Internet_20_link\">S</text:a> b</text:p>"
        "<text:p>a <text:a xlink:href=\"http://x.org/\">N</text:a> b</text:p>"
        "<text:p>a <text:a xlink:href=\"http://x.org/\" text:style-name=\"Plain\">P</text:a> b</text:p>";
    const std::string styles =
        "<style:style style:name=\"Internet_20_link\" style:display-name=\"Internet link\" style:family=\"text\">"
        "<style:text-properties fo:color=\"#00aa00\" style:text-underline-style=\"none\"/></style:style>"
        "<style:style style:name=\"Plain\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
        "</style:style>";
    {
        OdtDoc doc(WriteOdt("links.odt", {{"content.xml", OdtContent(body)}, {"styles.xml", OdtStyles(styles)}}));
        ASSERT_TRUE(doc.Opened);
        // The link without a style gets the file's Internet link look just as the one that names
        // it: green and, as that style says, no underline. Plain replaces the link look
        // altogether, so P is bold in the default colour. #00aa00 reads the same in both byte
        // orders.
        const struct {
            int par;
            char16_t ch;
            int32_t color, underline, bold;
        } cases[] = {
            {0, u'S', 0x00AA00, 0, 0},
            {1, u'N', 0x00AA00, 0, 0},
            {2, u'P', ::DefaultCharFormat[cpColor], 0, 1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.par);
            const TCharFormat f = formatAt(doc.Doc->Par(c.par), c.ch);
            EXPECT_EQ(f[cpColor], c.color);
            EXPECT_EQ(f[cpUnderline], c.underline);
            EXPECT_EQ(f[cpBold], c.bold);
            // The text after the link is plain again.
            EXPECT_EQ(formatAt(doc.Doc->Par(c.par), u'b')[cpColor], ::DefaultCharFormat[cpColor]);
        }
    }
    // A file without the link style leaves its links the program's link format.
    OdtDoc bare(WriteOdt("barelinks.odt", {{"content.xml", OdtContent(body)}}));
    ASSERT_TRUE(bare.Opened);
    // The same body without styles.xml. The expected colour is asked of HyperlinkCharFormat, so
    // the test follows the program's link format if that changes.
    EXPECT_EQ(formatAt(bare.Doc->Par(1), u'N')[cpColor], HyperlinkCharFormat()[cpColor]);
}

TEST(OdtBody, TocLinksFindTheirHeadingsAndChapterFieldsTheirStyles)
{
    const std::string styles = OdtStyles(
        "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" style:default-outline-level=\"1\"/>"
        "<style:style style:name=\"Heading 3\" style:family=\"paragraph\"/>");
    // The paragraphs are 0 the index entry, 1 plain, 2 deep, 3 Introduction and 4 the chapter
    // field. The entry's target is an outline reference: a number, the heading's text and a
    // suffix, not the name of a bookmark in the file.
    const std::string body =
        "<text:table-of-content><text:table-of-content-source text:outline-level=\"2\"/><text:index-body>"
        "<text:p><text:a xlink:href=\"#1.Introduction|outline\">Introduction 1</text:a></text:p></text:index-body></text:table-of-content>"
        "<text:p>plain</text:p><text:h text:outline-level=\"3\">deep</text:h>"
        "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Introduction</text:h>"
        "<text:p><text:chapter text:outline-level=\"1\">Introduction</text:chapter></text:p>";
    OdtDoc doc(WriteOdt("toc.odt", {{"content.xml", OdtContent(body)}, {"styles.xml", styles}}));
    ASSERT_TRUE(doc.Opened);
    TField* link = FieldOfKind(doc.Doc, mkField, ftHyperlink);
    ASSERT_NE(link, nullptr);
    std::u16string address, location;
    ParseHyperlinkInstruction(link->Text, address, location, nullptr);
    // The reader makes a bookmark h1 for the heading and points the link at it, so link and mark
    // must carry the same name.
    EXPECT_EQ(location, u"h1");
    TField* mark = FieldOfKind(doc.Doc, mkBookmark);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Text, u"h1");
    // The bookmark stands at the start of the first heading within the index's levels.
    EXPECT_EQ(OdtParText(doc->Par(3)), "Introduction");
    bool atStart = false;
    // Stops at the first character: the mark has to come before the text, because a jump to a mark
    // further on would miss the start of the heading. Comparing the handle makes sure that it is
    // this bookmark's mark.
    for (const TContentItem& item : doc->Par(3)->Items()) {
        if (item.IsCode() && item.Code() == icMarkStart && item.Arg() == mark->Handle) atStart = true;
        if (item.IsChar()) break;
    }
    EXPECT_TRUE(atStart);
    // A heading without a style takes "Heading n" of its level.
    auto* list = doc->StyleList;
    EXPECT_EQ(list->Style(GetParAttr(doc->Par(2)->Format, ppStyle))->Name, u"Heading 3");
    TField* toc = FieldOfKind(doc.Doc, mkField, ftToc);
    ASSERT_NE(toc, nullptr);
    EXPECT_EQ(toc->Text, u"TOC \\h \\o \"1-9\"");
    TField* chapter = FieldOfKind(doc.Doc, mkField, ftStyleRef);
    ASSERT_NE(chapter, nullptr);
    // The reference uses the style's display name, Heading 1, and not the coded Heading_20_1,
    // since it is looked up among the names the program shows.
    EXPECT_EQ(chapter->Text, u"STYLEREF \"Heading 1\"");
}

TEST(OdtBody, SectionsGetTheirColumnsAndLeaveNoEmptyTail)
{
    // S1 gives relative widths 1 and 3 and splits the gap between the neighbours, 360 on either
    // side. S2 asks for 900 columns, but it is used by a section inside another one.
    const std::string automatic =
        "<style:style style:name=\"S1\" style:family=\"section\"><style:section-properties><style:columns fo:column-count=\"2\" fo:column-gap=\"720\">"
        "<style:column-sep style:style=\"solid\"/><style:column style:rel-width=\"1*\" fo:end-indent=\"360\"/>"
        "<style:column style:rel-width=\"3*\" fo:start-indent=\"360\"/></style:columns></style:section-properties></style:style>"
        "<style:style style:name=\"S2\" style:family=\"section\"><style:section-properties><style:columns fo:column-count=\"900\"/>"
        "</style:section-properties></style:style>";
    const std::string body = "<text:p>before</text:p><text:section text:style-name=\"S1\"><text:p>in one</text:p><text:p>in two</text:p>"
                             "<text:section text:style-name=\"S2\"><text:p>nested</text:p></text:section></text:section>";
    OdtDoc doc(WriteOdt("sections.odt", {{"content.xml", OdtContent(body, automatic)}}));
    ASSERT_TRUE(doc.Opened);
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stMain), (std::vector<std::string>{"before", "in one", "in two", "nested"}));
    // The body gives two sections, one before the columns and one with them. The nested section
    // adds none, so its paragraph stays in the two columns around it.
    ASSERT_EQ(doc->Sections->Count(), 2);
    const TSection* columns = Section(doc.Doc, 1);
    EXPECT_EQ(columns->Format.ColumnCount, 2);
    EXPECT_EQ(columns->Format.BreakKind, 0);
    EXPECT_EQ(columns->Format.LineBetween, 1);
    const int32_t text = columns->PageSetup.Width - columns->PageSetup.LeftMargin - columns->PageSetup.RightMargin;
    // The gap between the columns is the first one's end indent plus the second one's start
    // indent, 360 + 360 = 720. The relative widths share out the whole text width, so the first
    // gets 1 of 4 parts, and its own 360 of the gap comes off that.
    EXPECT_EQ(columns->Format.Columns[0].SpaceAfter, 720);
    EXPECT_EQ(columns->Format.Columns[0].Width, text / 4 - 360);
    // The paragraph before the section ends it with chSectionEnd. The last one ends in a plain
    // paragraph mark, as the section closes with the document and no empty paragraph may be added
    // behind it.
    EXPECT_EQ(doc->Par(0)->LastChar(), chSectionEnd);
    EXPECT_EQ(doc->Par(3)->LastChar(), chParMark);
}

TEST(OdtBody, PicturesAreInlineAndScaled)
{
    // A 2 x 1 PNG (30 x 15 twips natural size).
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02,
        0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7B, 0x40, 0xE8, 0xDD, 0x00, 0x00, 0x00, 0x0F, 0x49, 0x44, 0x41,
        0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0xF0, 0x9F, 0x01, 0x00, 0x07, 0xFF, 0x01, 0xFF, 0x01, 0x7F, 0x89, 0xA7,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The first frame has a size and a picture. The second lacks its height and the third points
    // outside the package, and neither gives a picture, so one object character stands between a
    // and b.
    const std::string body = "<text:p>a<draw:frame svg:width=\"60\" svg:height=\"150000\"><draw:image xlink:href=\"Pictures/p.png\"/></draw:frame>"
                             "<draw:frame svg:width=\"60\"><draw:image xlink:href=\"Pictures/p.png\"/></draw:frame>"
                             "<draw:frame svg:width=\"60\" svg:height=\"60\"><draw:image xlink:href=\"../outside.png\"/></draw:frame>b</text:p>";
    const std::string bullets =
        "<text:list-style style:name=\"L\"><text:list-level-style-image text:level=\"1\" xlink:href=\"Pictures/p.png\"/>"
        "<text:list-level-style-image text:level=\"2\" xlink:href=\"Pictures/missing.png\"/></text:list-style>";
    OdtDoc doc(WriteOdt("pictures.odt", {{"content.xml", OdtContent(body + "<text:list text:style-name=\"L\"><text:list-item>"
                                                                           "<text:p>item</text:p></text:list-item></text:list>", bullets)},
                                          {"Pictures/p.png", std::string(reinterpret_cast<const char*>(png), sizeof png)}}));
    ASSERT_TRUE(doc.Opened);
    EXPECT_EQ(OdtParText(doc->Par(0)), "a\uFFFCb");
    // One shape for the frame in the text and one for the picture bullet, in that order; the
    // bullet check below takes the second.
    ASSERT_EQ(doc->Shapes->Count(), 2);
    const TShape* shape = doc->Shapes.At(0);
    EXPECT_EQ(shape->Props->NaturalWidth, 30);
    // The scale is the frame's size against the natural size, in percent: 60 / 30 gives 200. The
    // height of 150000 against 15 would be 1000000 percent and is held at 1000.
    EXPECT_EQ(shape->Props->ScaleX, 200);
    EXPECT_EQ(shape->Props->ScaleY, 1000);
    // Picture bullets: the picture and a character size that stands as high as it;
    // an unreadable picture keeps the bullet.
    const TAutoList* list = ListOfHandle(GetParAttr(doc->Par(1)->Format, ppList));
    // Level 1 refers to its picture through the handle of the second shape. Level 2 names a
    // picture the package does not have, so its handle stays 0 and the bullet character is what
    // shows.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Levels[0].LevelText, u"\u00B7");
    EXPECT_EQ(list->Levels[0].NumberStyle, nsBullet);
    EXPECT_EQ(list->Levels[0].PictureBullet, doc->Shapes.At(1)->Handle);
    EXPECT_EQ(list->Levels[0].NumberFormat[cpSize], 4);
    EXPECT_EQ(list->Levels[1].LevelText, u"\u00B7");
    EXPECT_EQ(list->Levels[1].PictureBullet, 0);
}

// A formula object shows its replacement picture; where that cannot be shown
// (a StarView metafile, none at all) its formula text stands in its place:
// the StarMath annotation, else the MathML's own text.
TEST(OdtBody, FormulaObjectsShowTheirPictureOrTheirFormula)
{
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02,
        0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7B, 0x40, 0xE8, 0xDD, 0x00, 0x00, 0x00, 0x0F, 0x49, 0x44, 0x41,
        0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0xF0, 0x9F, 0x01, 0x00, 0x07, 0xFF, 0x01, 0xFF, 0x01, 0x7F, 0x89, 0xA7,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // Builds a frame as an office program writes it for a formula: the object and its replacement
    // picture side by side. The links start with ./ but the parts in the package do not, so the
    // reader has to drop that before looking them up.
    auto frame = [](const std::string& n) {
        return "<draw:frame svg:width=\"2cm\" svg:height=\"1cm\"><draw:object xlink:href=\"./Object " + n +
               "\"/><draw:image xlink:href=\"./ObjectReplacements/Object " + n + "\"/></draw:frame>";
    };
    // The opening half shared by the three formulas; it leaves semantics and mrow open, so each
    // user has to close both.
    const std::string mathNs = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics><mrow>";
    const std::string body = "<text:p>p " + frame("1") + " q</text:p><text:p>s " + frame("2") + " t</text:p>"
                             "<text:p>u " + frame("3") + " v</text:p>";
    OdtDoc doc(WriteOdt(
        "formulas.odt",
        {{"content.xml", OdtContent(body)},
         {"ObjectReplacements/Object 1", std::string(reinterpret_cast<const char*>(png), sizeof png)},
         {"Object 1/content.xml", mathNs + "<mi>x</mi></mrow></semantics></math>"},
         {"ObjectReplacements/Object 2", "VCLMTF not a picture we draw"},
         {"Object 2/content.xml", mathNs + "<msup><mi>a</mi><mn>2</mn></msup></mrow><annotation encoding=\"StarMath 5.0\">"
                                  "a^2 + b^2 = c^2</annotation></semantics></math>"},
         {"Object 3/content.xml", mathNs + "<mi>a</mi><mo>+</mo><mi>b</mi></mrow></semantics></math>"}}));
    ASSERT_TRUE(doc.Opened);
    // Object 1 has a picture that can be shown, which wins over its formula, and its frame gives
    // the document's one shape. Object 2's picture is no format the reader draws, so its
    // annotation is shown, not the a and 2 of its markup. Object 3 has neither picture nor
    // annotation, and the texts of its elements are joined to a+b.
    EXPECT_EQ(OdtParText(doc->Par(0)), "p \uFFFC q");
    EXPECT_EQ(doc->Shapes->Count(), 1);
    EXPECT_EQ(OdtParText(doc->Par(1)), "s a^2 + b^2 = c^2 t");
    EXPECT_EQ(OdtParText(doc->Par(2)), "u a+b v");
}

// Covers the two small parts beside the content. Both may be missing from a package, so the second
// document checks the values that then hold.
TEST(OdtPackage, SettingsAndPropertiesAreRead)
{
    const std::string settings =
        "<office:document-settings><office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
        "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
        "<config:config-item config:name=\"ZoomType\" config:type=\"short\">3</config:config-item>"
        "<config:config-item config:name=\"ZoomFactor\" config:type=\"short\">140</config:config-item>"
        "</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set></office:settings></office:document-settings>";
    const std::string meta =
        "<office:document-meta><office:meta><dc:title>T</dc:title><dc:subject>S</dc:subject><dc:description>D</dc:description>"
        "<dc:creator>Last</dc:creator><meta:initial-creator>First</meta:initial-creator><meta:keyword>k1</meta:keyword>"
        "<meta:keyword>k2</meta:keyword><meta:creation-date>2024-05-17T10:30:00</meta:creation-date><dc:date>2024-05-17</dc:date>"
        "</office:meta></office:document-meta>";
    {
        OdtDoc doc(WriteOdt("meta.odt", {{"content.xml", OdtContent("<text:p>x</text:p>")},
                                          {"settings.xml", settings},
                                          {"meta.xml", meta}}));
        ASSERT_TRUE(doc.Opened);
        const TDocProps& props = DocPropsOf(*doc.Doc);
        // The zoom type from the file is mapped to the program's own mode, 3 to 1, while the
        // factor is taken as a percentage without change.
        EXPECT_EQ(props.ZoomMode, 1);
        EXPECT_EQ(doc->Zoom, 140);
        EXPECT_EQ(props.Title, u"T");
        EXPECT_EQ(props.Subject, u"S");
        EXPECT_EQ(props.Comments, u"D");
        // A file has one element for each keyword, and the program has a single text, so they are
        // joined with a comma and a space.
        EXPECT_EQ(props.Keywords, u"k1, k2");
        // The names are easy to mix up: dc:creator is whoever saved last, and the first author
        // stands in meta:initial-creator.
        EXPECT_EQ(doc->LastAuthor, u"Last");
        EXPECT_EQ(doc->Author, u"First");
        // The time is a day count with the time of day as its fraction: 10:30 is 10.5 / 24 =
        // 0.4375. The tolerance of a millionth of a day is under a tenth of a second.
        EXPECT_NEAR(doc->CreationTime, 45429.4375, 1e-6);
    }
    OdtDoc plain(WriteOdt("nosettings.odt", {{"content.xml", OdtContent("<text:p>x</text:p>")}}));
    ASSERT_TRUE(plain.Opened);
    EXPECT_EQ(DocPropsOf(*plain.Doc).ZoomMode, 0);
    EXPECT_EQ(plain->Zoom, 100);
}

// Elements nested too deeply are left out, but the document still opens and keeps the text outside
// them. This bounds how far a file can drive a reader that works its way down level by level.
TEST(OdtPackage, DeepNestingIsCut)
{
    std::string body = "<text:p>top</text:p>";
    for (int i = 0; i < 900; ++i) body += "<text:span>";
    body += "deep";
    for (int i = 0; i < 900; ++i) body += "</text:span>";
    // The first 20 characters of body are the paragraph with top, which substr drops; what remains
    // is 900 spans around the word deep. They go into the paragraph after x, so x stays and deep
    // is lost.
    OdtDoc doc(WriteOdt("deep.odt", {{"content.xml", OdtContent("<text:p>x" + body.substr(20) + "</text:p>")}}));
    ASSERT_TRUE(doc.Opened);
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stMain), (std::vector<std::string>{"x"}));
}

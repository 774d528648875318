// The DOCX reader on small packages made for one behaviour each: the package
// and its damage, styles and lists, the body's fields, notes and sections,
// tables and pictures.
#include <gtest/gtest.h>

#include <string>

#include "document/Borders.h"
#include "document/DocProps.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "formats/markup/DOCX.h"
#include "tests/formats/markup/DocxTestUtil.h"
#include "tests/formats/markup/MarkupTestUtil.h"

namespace {

using namespace zrv::test;

// The lambda runs once at start-up and passes the length explicitly, since the bytes contain zeros
// and a string built from a plain pointer would end at the first one. The pixel size matters to
// later scale checks: 16 x 8 pixels count as 240 x 120 twips, so a picture drawn one inch (1,440
// twips) wide is scaled to 1440 / 240 = 600 %.
const std::string Png = [] {
    // 16 x 8 pixels.
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7f, 0x14, 0xe8,
        0xc0, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38, 0x21, 0x27, 0x47,
        0x12, 0x62, 0x18, 0xd5, 0x40, 0x0b, 0x0d, 0x00, 0xe4, 0x55, 0x82, 0x01, 0xc4, 0x4a, 0xef, 0x8d,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}();

// Builds a package around one body and opens it. The parts are taken by value, so the assignment
// below can add the main part, replacing one the caller may have put there, without touching the
// caller's map. The result can be null and has to go back through FreeDocxDoc, which is why the
// tests assert on it before reading anything.
TDoc* OpenBody(const std::string& name, const std::string& body, TDocxParts extra = {})
{
    extra["word/document.xml"] = DocxDocument(body);
    return OpenDocxFile(WriteDocx(name, extra));
}

// Wraps raw XML in a paragraph. The first argument is inserted as it stands, so callers can pass
// hyperlinks, bookmarks or tracked changes as well as runs. Nothing is escaped, so the pieces must
// already be well formed.
std::string P(const std::string& runs, const std::string& pPr = {})
{
    // The parentheses keep the choice to the properties alone: + binds tighter than ?:, so without
    // them the opening tag would become part of the condition. With no properties the element is
    // left out entirely instead of written empty.
    return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + runs + "</w:p>";
}

// Space preservation is asked for because several tests depend on blanks at the ends of a run,
// such as " b" or "before ". The text goes in unescaped, so it must not hold an ampersand or a
// less-than sign.
std::string R(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

// Gives the first field of the type in marker order, or null when there is none. Tests use the
// null result too, to prove that a nested field was not kept. The marker belongs to the document,
// so it must be read before the document is freed.
TField* FieldOfType(TDoc* doc, int type)
{
    for (int i = 0; i < doc->Markers->Count(); ++i) {
        TField* f = doc->Markers.At(i);
        // The kind is tested before the field type because bookmarks and drop caps sit in the same
        // marker list, and a field type means something for fields alone.
        if (f->Kind == mkField && f->FieldType == type) return f;
    }
    return nullptr;
}

// Counts the markers of one kind over the whole document, so a test can show that a duplicate was
// dropped and not merely hidden from the paragraph text.
int CountKind(TDoc* doc, int kind)
{
    int n = 0;
    // The comparison is evaluated before the addition and counts as 0 or 1, so n grows by one for
    // each match.
    for (int i = 0; i < doc->Markers->Count(); ++i) n += doc->Markers.At(i)->Kind == kind;
    return n;
}

}

// ---- vocabulary ----

TEST(DocxVocabulary, TablesAndConversions)
{
    // Zero is the answer for a name that is not known. The three cases are a bare prefix, a known
    // local name under another prefix, and an unknown name under the right prefix, so the lookup
    // has to weigh prefix and name together.
    EXPECT_EQ(FindDocxElement("w:"), 0);
    EXPECT_EQ(FindDocxElement("a:p"), 0);
    EXPECT_EQ(FindDocxElement("w:unknownThing"), 0);
    EXPECT_EQ(FindDocxElement("w:autoHyphenation"), dx_autoHyphenation);
    EXPECT_EQ(FindDocxElement("w:zoom"), dx_zoom);
    EXPECT_EQ(FindDocxElement("w:tc"), dx_tc);
    // The table sizes are pinned. Whoever adds or removes an element or a value has to change
    // these numbers as well, which makes an accidental change to the vocabulary visible.
    EXPECT_EQ(DocxElementCount, 105);
    EXPECT_EQ(DocxValueCount, 51);
    EXPECT_EQ(FindDocxValue(""), 0);
    EXPECT_EQ(FindDocxValue(u"upperRoman"), dv_upperRoman);
    EXPECT_EQ(FindDocxValue("bar"), dv_bar);
    for (const char16_t* c : {u"auto", u"", u"xyz"}) EXPECT_EQ(ParseDocxColor(c), ColorAuto);
    // The text is RRGGBB while the number holds red in its lowest byte, so the byte order turns
    // round: 56, 34, 12 become 0x123456. The formatter below has to turn them back, or colours
    // would swap red and blue on a round trip.
    EXPECT_EQ(ParseDocxColor(u"563412"), 0x123456);
    EXPECT_EQ(FormatDocxColor(0x00123456), "563412");
    EXPECT_EQ(FormatDocxColor(ColorAuto), "auto");
    // Border sizes are in eighths of a point and a point is 20 twips, so one unit is 2.5 twips: 4
    // units give 10 twips. On the way back 13 / 2.5 = 5.2 becomes 5, so a width that is no
    // multiple of 2.5 twips does not survive exactly.
    EXPECT_EQ(DocxBorderSizeToTwips(4), 10);
    EXPECT_EQ(DocxTwipsToBorderSize(10), 4);
    EXPECT_EQ(DocxTwipsToBorderSize(13), 5);
    // The name and its code are checked in both directions, as a one-sided change would make a
    // border read as one kind and written as another.
    EXPECT_EQ(DocxBorderCode(u"nil"), 255);
    EXPECT_STREQ(DocxBorderName(255), "nil");
    EXPECT_EQ(DocxUnderlineCode(u"wavyDouble"), 43);
    EXPECT_EQ(DocxNumberFormatCode(u"decimalZero"), 22);
    EXPECT_EQ(HighlightNameToColor(u"darkYellow"), 0x008080);
    // Highlight names are matched with their exact case, so a capital letter makes the name
    // unknown and gives the automatic colour. The VML names below ignore case, and an unknown one
    // gives PropUndefined instead, so the two lookups cannot stand in for each other.
    EXPECT_EQ(HighlightNameToColor(u"Yellow"), ColorAuto);
    EXPECT_EQ(VmlColorNameToColor(u"NAVY"), 0x800000);
    EXPECT_EQ(VmlColorNameToColor(u"nope"), PropUndefined);
    // A zero picture size gives the default, never a division by zero.
    EXPECT_EQ(DocxPictureScale(914400, 0), 100);
    // 914,400 EMU are one inch, or 1,440 twips at 635 EMU each, which over a natural size of 1,440
    // twips is exactly 100 %.
    EXPECT_EQ(DocxPictureScale(914400, 1440), 100);
    // An enormous extent over a one-twip picture stops at the upper limit of 1000 %. The cast
    // comes before the shift because shifting a plain int by 40 bits is undefined where int has
    // 32.
    EXPECT_EQ(DocxPictureScale(int64_t(1) << 40, 1), 1000);
    EXPECT_EQ(DocxContentType("styles"), "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
}

// ---- the package and damaged packages ----

TEST(DocxPackage, MainPartFoundByTemplateTypeOrPath)
{
    struct TCase {
        const char* Name;
        std::string Types;
    } cases[] = {
        {"template.docx", DocxContentTypes("template.main")},
        // The main content type only as a default: the part is found by its path alone.
        {"nooverride.docx", DocxContentTypes("", "<Default Extension=\"bin\" ContentType=\"application/"
                                                 "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>")},
    };
    // Both packages hold the same text, so the way the main part is found is the sole difference
    // between them. The assertion on null comes before the text is read and ends the whole test,
    // not just this pass.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocxParts parts{{"[Content_Types].xml", c.Types}, {"word/document.xml", DocxDocument(P(R("Hello")))}};
        TDoc* doc = OpenDocxFile(WriteDocx(c.Name, parts));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(DocxMainTexts(doc)[0], "Hello");
        FreeDocxDoc(doc);
    }
}

// Opens one long text with several byte limits and compares each result with a full load. A limit
// that yields whole elements gives a shortened text and reports it; one that cannot give a usable
// start falls back to reading everything. The closing section has to come through either way,
// because it decides the page size and the columns.
TEST(DocxPackage, APreviewReadsTheStartOfALongMainTextAndTheClosingSection)
{
    std::string body;
    // Each paragraph takes roughly 270 bytes with its markup, so the body is a little over 100 KB.
    // A limit of 16 KB therefore holds about 60 paragraphs, far enough from both bounds checked
    // below. The running number makes every paragraph distinct, so a skipped or repeated one shows
    // up in the comparison.
    for (int i = 0; i < 400; ++i)
        body += P(R("Paragraph " + std::to_string(i) + " " + std::string(200, 'x')));
    body += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"landscape\"/><w:cols w:num=\"3\"/></w:sectPr>";
    const std::string path = WriteDocx("long.docx", {{"word/document.xml", DocxDocument(body)}});
    // Closing section properties longer than the part of the end that is kept.
    std::string cols;
    // Three thousand entries of 33 characters make section properties of about 99,000 characters,
    // far more than the 16 KB the case asks for.
    for (int i = 0; i < 3000; ++i)
        cols += "<w:col w:w=\"2000\" w:space=\"100\"/>";
    // The body has a single section element at its end, so cutting at the last match leaves just
    // the paragraphs, and the long properties take the place of the short ones. Orientation and
    // column count stay the same, so the checks in the loop hold for both files.
    const std::string longSect = WriteDocx(
        "longsect.docx", {{"word/document.xml",
                           DocxDocument(body.substr(0, body.rfind("<w:sectPr>")) +
                                        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"landscape\"/>"
                                        "<w:cols w:num=\"3\">" + cols + "</w:cols></w:sectPr>")}});
    // The unlimited load comes first and its texts are copied out before the document is freed.
    // They are the reference for every case below.
    TDoc* whole = OpenDocxFile(path);
    ASSERT_NE(whole, nullptr);
    const auto all = DocxMainTexts(whole);
    FreeDocxDoc(whole);
    // The offset of the first byte inside the body: where the tag starts plus its 8 characters.
    // Taking it from an empty document keeps it right if the namespace declarations change length.
    // Adding 100 then lands within the first paragraph, which is longer than that, so no complete
    // element fits in the limit.
    const uint32_t bodyAt = uint32_t(DocxDocument("").find("<w:body>") + 8);
    // The file is held by reference, which works because both path strings outlive the array. The
    // last member is the answer expected from the loader: true when the text was shortened.
    struct Case {
        const char* what;
        uint32_t bytes;
        const std::string& file;
        bool cut;
    } cases[] = {
        {"a few elements", 16 * 1024, path, true},
        // The limit goes with one load: the next one that asks for none reads all.
        {"no limit after a limited load", 0, path, false},
        {"more than the text", 1 << 20, path, false},
        {"no body in the head", 200, path, false},
        {"inside the first element", bodyAt + 100, path, false},
        {"long closing section", 16 * 1024, longSect, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of the expected answer, so a load that does not set the flag at
        // all fails the check.
        bool cut = !c.cut;
        TDoc* doc = OpenDocxFile(c.file, c.bytes, &cut);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(cut, c.cut);
        const auto texts = DocxMainTexts(doc);
        // The bounds are loose on purpose: how many paragraphs fit depends on the length of the
        // markup. More than 20 shows that the limit was put to use, fewer than half of the 400
        // shows that reading really stopped.
        if (c.cut) {
            EXPECT_GT(texts.size(), 20u);
            EXPECT_LT(texts.size(), all.size() / 2);
        } else {
            EXPECT_EQ(texts.size(), all.size());
        }
        // The last paragraph is left out of the comparison, as a shortened text need not end like
        // the full one. The second condition keeps the index valid when the size check above has
        // failed, since that check does not stop the test.
        for (size_t i = 0; i + 1 < texts.size() && i < all.size(); ++i)
            ASSERT_EQ(texts[i], all[i]) << i;
        // The body's closing section properties are read in any case.
        const TSection* last = doc->Sections.At(doc->Sections->Count() - 1);
        EXPECT_EQ(last->PageSetup.Landscape, 1);
        EXPECT_EQ(last->Format.ColumnCount, 3);
        FreeDocxDoc(doc);
    }
}

// Separates damage that makes a document unreadable from damage that costs just a piece of it. A
// missing or broken main part refuses the file with one message, while a missing header or absurd
// nesting still opens.
TEST(DocxPackage, DamagedPackagesFailWithTheFramesMessage)
{
    // One hundred thousand unknown elements are opened inside a run and not closed by this text. A
    // reader that went down one call per level could run out of stack here, and the end tags that
    // follow do not match what is open. The readable paragraph in front gives the document some
    // text.
    const std::string deep = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "<w:x>";
        return DocxDocument(P(R("deep")) + "<w:p><w:r>" + s + "<w:t>inner</w:t>");
    }();
    struct TCase {
        const char* Name;
        TDocxParts Parts;
        bool Opens;
    } cases[] = {
        {"nomain.docx", {{"word/other.xml", DocxDocument(P(R("x")))}}, false},
        {"badxml.docx", {{"word/document.xml", "<w:document><<<>>"}}, false},
        {"emptybody.docx", {{"word/document.xml", "<?xml version=\"1.0\"?>"}}, false},
        // A header that is missing leaves its slot empty; the text opens.
        {"missingpart.docx",
         {{"word/document.xml",
           DocxDocument(P(R("text")) + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId9\"/></w:sectPr>")},
          {"word/_rels/document.xml.rels", DocxRels(DocxRel("rId9", "header", "header1.xml"))}},
         true},
        {"deep.docx", {{"word/document.xml", deep}}, true},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc* doc = OpenDocxFile(WriteDocx(c.Name, c.Parts));
        EXPECT_EQ(doc != nullptr, c.Opens);
        // A refused package leaves exactly one message. The count is checked in every failing
        // case, so messages must not pile up from one load to the next. It is an assertion because
        // the next line reads the first entry.
        if (!c.Opens) {
            ASSERT_EQ(DocxMessages().size(), 1u);
            EXPECT_NE(DocxMessages()[0].find("Error opening document"), std::string::npos);
        }
        FreeDocxDoc(doc);
    }
    // A truncated archive: the frame does not take it for a package.
    const std::string whole = ReadBytes(DataPath("markup/docx/lo_rich.docx"));
    // A ZIP archive keeps its directory at the end, so dropping the last third removes it although
    // the first entries are still whole.
    const std::string cut = DocxWorkFolder() + "/truncated.docx";
    WriteBytes(cut, whole.substr(0, whole.size() * 2 / 3));
    TDoc* doc = OpenDocxFile(cut);
    // Two outcomes are accepted: no document at all, or one opened as some other format. Just the
    // claim to be a DOCX file would be wrong.
    if (doc) {
        EXPECT_NE(doc->FileFormat, dfmtDocx);
    }
    FreeDocxDoc(doc);
}

// Three pictures are embedded, and the single shape expected at the end tells which of their
// targets were followed. The other two vanish without stopping the document from opening.
TEST(DocxPackage, TargetsNeverLeaveThePackage)
{
    // A picture relationship that climbs out of the package, and one that is absolute outside it.
    const std::string drawing = [](const char* id) {
        // The first picture states an extent and the other two do not; apart from that they differ
        // by relationship id alone. The size is not what decides here, as the one that should be
        // read is one of those without an extent.
        return std::string("<w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData>"
                           "<pic:pic><pic:blipFill><a:blip r:embed=\"") +
               id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    }("rId1") + [] {
        return std::string("<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
                           "<a:blip r:embed=\"rId2\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
                           "</wp:inline></w:drawing></w:r>");
    }() + [] {
        return std::string("<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
                           "<a:blip r:embed=\"rId3\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
                           "</wp:inline></w:drawing></w:r>");
    }();
    // A picture also lies at media/pic.png in the root of the package. From the word folder, three
    // steps up go past that root, so a resolver that merely ignored the surplus steps would find
    // this part and the shape count would be 2. The target has to be refused, not shortened.
    TDocxParts parts{{"media/pic.png", Png},
                     {"word/media/ok.png", Png},
                     {"word/_rels/document.xml.rels",
                      DocxRels(DocxRel("rId1", "image", "../../../media/pic.png") +
                               DocxRel("rId2", "image", "/../../etc/passwd") + DocxRel("rId3", "image", "media/ok.png"))}};
    TDoc* doc = OpenBody("escape.docx", P(drawing), parts);
    ASSERT_NE(doc, nullptr);
    // Only the picture inside the package is read.
    EXPECT_EQ(doc->Shapes->Count(), 1);
    FreeDocxDoc(doc);
}

// ---- settings, styles, lists ----

TEST(DocxStyles, TogglesDefaultsAndLookups)
{
    // Four questions in one style part: bold set on a style whose base is bold too, bold set once,
    // a style id used twice, and values out of range. The second Dup carries a size of 1 and a
    // scale of 601, so the checks on it show both which definition wins and what becomes of such
    // values.
    const std::string styles =
        std::string("<?xml version=\"1.0\"?><w:styles ") + DocxNs() +
        "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Bold\"><w:name w:val=\"Bold\"/><w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"BoldAgain\"><w:name w:val=\"BoldAgain\"/><w:basedOn w:val=\"Bold\"/>"
        "<w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"BoldOnce\"><w:name w:val=\"BoldOnce\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Dup\"><w:name w:val=\"First dup\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Dup\"><w:name w:val=\"Second dup\"/><w:rPr><w:sz w:val=\"1\"/>"
        "<w:w w:val=\"601\"/></w:rPr></w:style>"
        "</w:styles>";
    // A tab distance of 5 twips is below what the reader accepts. It is raised to 15, not kept and
    // not replaced by the usual default.
    const std::string settings = std::string("<?xml version=\"1.0\"?><w:settings ") + DocxNs() +
                                 "><w:defaultTabStop w:val=\"5\"/></w:settings>";
    TDocxParts parts{{"[Content_Types].xml",
                      DocxContentTypes("document.main", DocxOverride("/word/styles.xml", "styles") +
                                                            DocxOverride("/word/settings.xml", "settings"))},
                     {"word/styles.xml", styles},
                     {"word/settings.xml", settings}};
    TDoc* doc = OpenBody("styles.docx",
                         P(R("a"), "<w:pStyle w:val=\"BoldAgain\"/>") + P(R("b"), "<w:pStyle w:val=\"BoldOnce\"/>") +
                             P(R("c"), "<w:pStyle w:val=\"Missing\"/>") + P(R("d"), "<w:pStyle w:val=\"Dup\"/>"),
                         parts);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->DefaultTab, 15);
    auto& list = *doc->StyleList;
    // Works out the bold a reader would see: it starts with the character format of the
    // paragraph's style and lays the property codes stored in the paragraph's content over it.
    // Looking at the style alone would miss a correction made in the text, and looking at the
    // codes alone would miss the style.
    auto boldAt = [&](int par) {
        TCharFormat f = list.Style(GetParAttr(doc->Par(par)->Format, ppStyle))->CharFormat;
        TPar::ApplyPropCodes(doc->Par(par)->Content.Data(), doc->Par(par)->Content.Length(), f);
        return f[cpBold];
    };
    EXPECT_EQ(boldAt(0), 0);   // bold on bold: off
    EXPECT_EQ(boldAt(1), 1);
    // An unknown style id leaves the paragraph on style 0 and does not stop the document from
    // opening.
    EXPECT_EQ(GetParAttr(doc->Par(2)->Format, ppStyle), 0);
    const TStyle* dup = list.Style(GetParAttr(doc->Par(3)->Format, ppStyle));
    // Of two styles with one id the later definition counts. Its impossible size and scale are
    // left undefined, not pulled to the nearest limit, so the paragraph can still take those
    // properties from elsewhere.
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(dup->Name), "Second dup");
    EXPECT_EQ(dup->CharFormat[cpSize], PropUndefined);
    EXPECT_EQ(dup->CharFormat[cpScale], PropUndefined);
    FreeDocxDoc(doc);
}

// Follows one list from the numbering part into the paragraph. The paragraph names instance 7,
// which points to definition 3, and that definition describes the second level alone, so the
// levels must be stored by their stated index and not by their order in the file.
TEST(DocxStyles, ListLevelTextAndNumbering)
{
    const std::string numbering =
        std::string("<?xml version=\"1.0\"?><w:numbering ") + DocxNs() +
        "><w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"1\"><w:start w:val=\"4\"/><w:numFmt w:val=\"upperRoman\"/>"
        "<w:lvlText w:val=\"%1.%3\"/><w:suff w:val=\"space\"/><w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr>"
        "</w:lvl></w:abstractNum><w:num w:numId=\"7\"><w:abstractNumId w:val=\"3\"/></w:num></w:numbering>";
    TDocxParts parts{{"[Content_Types].xml",
                      DocxContentTypes("document.main", DocxOverride("/word/numbering.xml", "numbering"))},
                     {"word/numbering.xml", numbering}};
    TDoc* doc = OpenBody("lists.docx", P(R("item"), "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"7\"/></w:numPr>"),
                         parts);
    ASSERT_NE(doc, nullptr);
    const TParFormat& f = doc->Par(0)->Format;
    TAutoList* list = ListOfHandle(GetParAttr(f, ppList));
    ASSERT_NE(list, nullptr);
    // The id kept is that of the instance the paragraph names, 7, not that of the shared
    // definition, 3.
    EXPECT_EQ(list->ListId, 7);
    EXPECT_EQ(GetParAttr(f, ppListLevel), 1);
    const TListLevel& l = list->Levels[1];
    // In the file placeholders count levels from 1; in memory they are characters counting from 0.
    // So %1 becomes 0, while %3 would be 2, deeper than the level it stands on, and is held to
    // that level's own index, 1. The string is built from single characters because a literal
    // would end at the embedded zero.
    EXPECT_EQ(l.LevelText, (std::u16string{char16_t(0), u'.', char16_t(1)}));
    EXPECT_EQ(l.Start, 4);
    EXPECT_EQ(l.NumberStyle, nsUpperRoman);
    EXPECT_EQ(l.Follow, lfSpace);
    // The level's indents reach the paragraph.
    EXPECT_EQ(GetParAttr(f, ppLeftIndent), 1440);
    // A hanging indent is kept as a negative first-line indent, so 360 in the file becomes -360.
    EXPECT_EQ(GetParAttr(f, ppFirstIndent), -360);
    FreeDocxDoc(doc);
}

// Numbers items of six instances built on one definition. The count belongs to the definition, so
// plain instances carry on from each other, and a start override sets it anew the first time its
// instance uses that level. Renumbering that kept a count per instance would fail at the third
// item.
TEST(DocxStyles, InstancesOfOneListShareTheirCount)
{
    // Instances 1 and 3 are plain; 2 starts again at 1 and 4 at 7, as other programs write restarts;
    // 5 and 6 restart an outer and an inner level in turn, as pandoc writes nested lists.
    const std::string numbering =
        std::string("<?xml version=\"1.0\"?><w:numbering ") + DocxNs() +
        "><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%2.\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride "
        "w:val=\"1\"/></w:lvlOverride></w:num>"
        "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/></w:num>"
        "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride "
        "w:val=\"7\"/></w:lvlOverride></w:num>"
        "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride "
        "w:val=\"1\"/></w:lvlOverride><w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
        "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride "
        "w:val=\"1\"/></w:lvlOverride><w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
        "</w:numbering>";
    TDocxParts parts{{"[Content_Types].xml",
                      DocxContentTypes("document.main", DocxOverride("/word/numbering.xml", "numbering"))},
                     {"word/numbering.xml", numbering}};
    // Each entry is one paragraph in order. Instance 3 goes on to 3 after two items of instance 1;
    // instance 2 restarts at 1, and instance 1 then gives 2. Instance 4 sets 7, so instance 3
    // gives 8. At the end instance 6 numbers its inner level 1, 2, and instance 5 returns with 3:
    // its restart is already used up, and the outer restart of instance 6 does not count because
    // no item used that level.
    const struct {
        int NumId;
        int Level;
        int Expected;
    } cases[] = {{1, 0, 1}, {1, 0, 2}, {3, 0, 3}, {2, 0, 1}, {1, 0, 2}, {4, 0, 7}, {3, 0, 8},
                 {5, 0, 1}, {5, 0, 2}, {6, 1, 1}, {6, 1, 2}, {5, 0, 3}};
    std::string body;
    for (const auto& c : cases)
        body += P(R("item"), "<w:numPr><w:ilvl w:val=\"" + std::to_string(c.Level) + "\"/><w:numId w:val=\"" +
                                 std::to_string(c.NumId) + "\"/></w:numPr>");
    TDoc* doc = OpenBody("counts.docx", body, parts);
    ASSERT_NE(doc, nullptr);
    // The numbers are worked out here for the whole document, as an item's number depends on all
    // items of its list before it. They are read back afterwards, paragraph by paragraph.
    RenumberLists(*doc);
    // Paragraph i was written from entry i, so one index serves both. The cast avoids comparing a
    // signed with an unsigned number.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ListNumberOf(*doc, doc->Par(i)), cases[i].Expected);
    }
    FreeDocxDoc(doc);
}

// The list is named once through a paragraph style and once directly, both times without a level.
// A missing level must be taken as the first one; otherwise the bullet would appear without its
// indents.
TEST(DocxStyles, ListsNamedWithoutALevelTakeTheFirstLevelsIndents)
{
    // Word's list styles name only the list; the paragraph direct formatting may do the same.
    const std::string numbering =
        std::string("<?xml version=\"1.0\"?><w:numbering ") + DocxNs() +
        "><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"o\"/>"
        "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
    const std::string styles =
        std::string("<?xml version=\"1.0\"?><w:styles ") + DocxNs() +
        "><w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Bullet\"><w:name w:val=\"List Bullet\"/><w:pPr><w:numPr>"
        "<w:numId w:val=\"4\"/></w:numPr></w:pPr></w:style></w:styles>";
    TDocxParts parts{{"[Content_Types].xml",
                      DocxContentTypes("document.main", DocxOverride("/word/numbering.xml", "numbering") +
                                                            DocxOverride("/word/styles.xml", "styles"))},
                     {"word/numbering.xml", numbering},
                     {"word/styles.xml", styles}};
    TDoc* doc = OpenBody("levels.docx",
                         P(R("styled"), "<w:pStyle w:val=\"Bullet\"/>") +
                             P(R("direct"), "<w:numPr><w:numId w:val=\"4\"/></w:numPr>"),
                         parts);
    ASSERT_NE(doc, nullptr);
    // Both paragraphs must end with the same result: a list handle that is not zero, a left indent
    // of 720 and a first-line indent of -360, whichever way the list reached them.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TParFormat& f = doc->Par(i)->Format;
        EXPECT_NE(GetParAttr(f, ppList), 0);
        EXPECT_EQ(GetParAttr(f, ppLeftIndent), 720);
        EXPECT_EQ(GetParAttr(f, ppFirstIndent), -360);
    }
    FreeDocxDoc(doc);
}

// ---- body ----

TEST(DocxBody, CarriageReturnsRubyAndMovedText)
{
    // A carriage return breaks the line; ruby shows its base; moved text shows where it went
    // to, as deleted text is left out.
    const std::string body =
        P("<w:r><w:t>one</w:t><w:cr/><w:t>two</w:t></w:r>") +
        P(R("a ") + "<w:r><w:ruby><w:rt><w:r><w:t>top</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>base</w:t></w:r>"
                    "</w:rubyBase></w:ruby></w:r>" + R(" b")) +
        P("<w:moveFrom w:id=\"1\" w:author=\"A\"><w:r><w:t>gone </w:t></w:r></w:moveFrom>"
          "<w:del w:id=\"2\" w:author=\"A\"><w:r><w:delText>deleted </w:delText></w:r></w:del>"
          "<w:moveTo w:id=\"3\" w:author=\"A\"><w:r><w:t>here</w:t></w:r></w:moveTo>");
    TDoc* doc = OpenBody("runs.docx", body);
    ASSERT_NE(doc, nullptr);
    // Without the second argument the texts come without the marks for paragraph ends and markers
    // that other tests ask for, yet a line break still shows as a newline.
    const auto texts = DocxMainTexts(doc);
    // The size is asserted, not just expected, because the checks below index the vector and would
    // read past its end if a paragraph were missing.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "one\ntwo");
    EXPECT_EQ(texts[1], "a base b");
    EXPECT_EQ(texts[2], "here");
    FreeDocxDoc(doc);
}

TEST(DocxBody, StartAndEndAlignments)
{
    // The newer names start and end have to give the same alignments as left and right in a
    // document that sets no direction. Justified text is called "both" in the file.
    const struct {
        const char* Value;
        int Align;
    } cases[] = {{"start", paLeft}, {"end", paRight}, {"left", paLeft}, {"right", paRight}, {"center", paCenter},
                 {"both", paJustify}};
    std::string body;
    for (const auto& c : cases) body += P(R("x"), std::string("<w:jc w:val=\"") + c.Value + "\"/>");
    TDoc* doc = OpenBody("align.docx", body);
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].Value);
        EXPECT_EQ(GetParAttr(doc->Par(i)->Format, ppAlign), cases[i].Align);
    }
    FreeDocxDoc(doc);
}

TEST(DocxBody, SectionsBreaksAndText)
{
    // The first section ends with the second paragraph, whose properties hold its section element;
    // the element at the end of the body describes the last section. Both sections carry different
    // values, so settings given to the wrong one would show.
    const std::string body =
        P(R("one")) +
        P(R("two"), "<w:sectPr><w:cols w:num=\"2\" w:space=\"500\"/><w:pgNumType w:start=\"5\" w:fmt=\"upperRoman\"/>"
                    "</w:sectPr>") +
        P(R("x") + "<w:r><w:br w:type=\"page\"/><w:sym w:font=\"Symbol\" w:char=\"0003\"/>"
                   "<w:sym w:font=\"Symbol\" w:char=\"F061\"/><w:t>\xF0\x9F\x98\x80</w:t></w:r>") +
        "<w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"landscape\"/>"
        "<w:cols w:num=\"100\"/></w:sectPr>";
    TDoc* doc = OpenBody("sections.docx", body);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Sections->Count(), 2);
    const TSection* first = doc->Sections.At(0);
    const TSection* last = doc->Sections.At(1);
    EXPECT_EQ(first->Format.ColumnCount, 2);
    EXPECT_EQ(first->Format.Spacing, 500);
    EXPECT_EQ(first->PageNumberStart, 5);
    EXPECT_EQ(first->PageNumberFormat, 4);
    EXPECT_EQ(first->Format.BreakKind, 0);
    EXPECT_EQ(last->PageSetup.Width, 11906);
    EXPECT_EQ(last->PageSetup.Landscape, 1);
    // One hundred columns are cut to the most the document model allows. The value is compared
    // with the constant, so the test still holds if the limit changes.
    EXPECT_EQ(last->Format.ColumnCount, MaxColumns);
    const auto texts = DocxMainTexts(doc, true);
    // The paragraph that carries the section properties ends with a section mark in place of its
    // paragraph mark.
    EXPECT_EQ(texts[1], "two<sect>");
    // The symbol below 0x20 is dropped; the one above stays; the emoji is a surrogate pair.
    EXPECT_EQ(texts[2], "x<page>\xEF\x81\xA1\xF0\x9F\x98\x80<par>");
    FreeDocxDoc(doc);
}

TEST(DocxBody, FieldsHyperlinksAndBookmarks)
{
    // Five paragraphs, each for one case: a field nested in another's instruction, an empty
    // hyperlink, a bookmark that ends in the next paragraph, a second bookmark whose name differs
    // by case alone, and simple fields with a known and an unknown instruction.
    const std::string body =
        // Nested complex fields: only the outer one, from its own instruction.
        P("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">PAGE </w:instrText></w:r>"
          "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>NUMPAGES</w:instrText></w:r>"
          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
          R("9") +
          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> \\* MERGEFORMAT</w:instrText></w:r>"
          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
          R("3") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
        P("<w:hyperlink r:id=\"rId5\"/>" + R("after")) +
        P(R("a") + "<w:bookmarkStart w:id=\"4\" w:name=\"mark\"/>" + R("b")) +
        P("<w:bookmarkEnd w:id=\"4\"/><w:bookmarkStart w:id=\"5\" w:name=\"MARK\"/>" + R("c")) +
        P("<w:fldSimple w:instr=\" AUTHOR \"/><w:fldSimple w:instr=\"NOSUCHFIELD\">" + R("kept") + "</w:fldSimple>");
    // A hyperlink's address is not in the body but in the relationship that its id names, so the
    // link can be built just when this part is read along.
    TDocxParts parts{{"word/_rels/document.xml.rels",
                      DocxRels(DocxRel("rId5", "hyperlink", "https://example.com/", "External"))}};
    TDoc* doc = OpenBody("fields.docx", body, parts);
    ASSERT_NE(doc, nullptr);
    const auto texts = DocxMainTexts(doc, true);
    // Square brackets show where a marker begins and ends. The result of the nested field, 9, is
    // left as plain text in front, and the outer field encloses its own result, 3.
    EXPECT_EQ(texts[0], "9[3]<par>");
    TField* page = FieldOfType(doc, ftPage);
    ASSERT_NE(page, nullptr);
    // Searching backwards from position 0 can match at the very start alone, so this tests that
    // the instruction begins with PAGE and was not mixed with that of the nested field.
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(page->Text).rfind("PAGE", 0), 0u);
    EXPECT_EQ(FieldOfType(doc, ftNumPages), nullptr);
    TField* link = FieldOfType(doc, ftHyperlink);
    ASSERT_NE(link, nullptr);
    EXPECT_NE(link->Text.find(u"https://example.com/"), std::u16string::npos);
    // An empty hyperlink gets a single blank as its content, so the field still has something to
    // enclose.
    EXPECT_EQ(texts[1], "[ ]after<par>");
    // The bookmark that ends at the start of a paragraph ends the one before; a second of the name is dropped.
    EXPECT_EQ(texts[2], "a[b<par>]");
    EXPECT_EQ(texts[3], "c<par>");
    // Bookmark names are compared without regard to case: MARK is dropped because mark came first,
    // and one bookmark remains.
    EXPECT_EQ(CountKind(doc, mkBookmark), 1);
    // AUTHOR has no stored result and gets a blank. An instruction that is not known makes no
    // field, but the text inside it is kept.
    EXPECT_EQ(texts[4], "[ ]kept<par>");
    FreeDocxDoc(doc);
}

TEST(DocxBody, NotesAndHeaders)
{
    // The notes part holds a separator without its special run, an ordinary note with a page break
    // and an anchored picture, and a note that does not begin with its own mark. The last two
    // things a note cannot hold in that form are changed while reading, not lost.
    const std::string notes =
        std::string("<?xml version=\"1.0\"?><w:footnotes ") + DocxNs() +
        "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r></w:r></w:p></w:footnote>"
        "<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r>" +
        R(" Note with break") +
        "<w:r><w:br w:type=\"page\"/></w:r><w:r><w:drawing><wp:anchor><wp:extent cx=\"914400\" cy=\"457200\"/>"
        "<wp:positionH relativeFrom=\"page\"><wp:align>center</wp:align></wp:positionH><a:graphic><a:graphicData>"
        "<pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
        "</wp:anchor></w:drawing></w:r></w:p></w:footnote>"
        "<w:footnote w:id=\"2\"><w:p>" +
        R("Custom") + "</w:p></w:footnote></w:footnotes>";
    const std::string header = std::string("<?xml version=\"1.0\"?><w:hdr ") + DocxNs() + ">" + P(R("Head")) + "</w:hdr>";
    // Relationship ids belong to the part that uses them: rId1 is looked up in the footnotes' own
    // relationship file, and its target is taken relative to the word folder. Looking it up among
    // the main part's relationships would find no picture.
    TDocxParts parts{{"[Content_Types].xml",
                      DocxContentTypes("document.main", DocxOverride("/word/footnotes.xml", "footnotes") +
                                                            DocxOverride("/word/header1.xml", "header"))},
                     {"word/footnotes.xml", notes},
                     {"word/_rels/footnotes.xml.rels", DocxRels(DocxRel("rId1", "image", "media/p.png"))},
                     {"word/media/p.png", Png},
                     {"word/header1.xml", header},
                     {"word/_rels/document.xml.rels", DocxRels(DocxRel("rId7", "header", "header1.xml"))}};
    // Refers to the notes in three ways: by automatic number, with a custom mark whose text
    // follows in the same run, and by an id that the notes part does not hold.
    const std::string body =
        P(R("Main") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" +
          "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"2\"/><w:t>*</w:t></w:r>" +
          "<w:r><w:footnoteReference w:id=\"99\"/></w:r>") +
        "<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rId7\"/><w:titlePg/></w:sectPr>";
    TDoc* doc = OpenBody("notes.docx", body, parts);
    ASSERT_NE(doc, nullptr);
    // The separator note has no separator run: the line goes.
    EXPECT_EQ(DocPropsOf(*doc).FootnoteSeparator, 0);
    // The automatic references show as a reference mark, and the custom one encloses its own star.
    // The reference to the absent note keeps its place, so the numbering of the text does not
    // shift.
    EXPECT_EQ(DocxMainTexts(doc, true)[0], "Main[<ref>][*][<ref>]<par>");
    // Three references give three note paragraphs, one each; the separator is not among them. The
    // paragraphs are then read by their distance from the first, in the order of the references.
    ASSERT_EQ(doc->StorySize[stFootnotes], 3);
    const int32_t first = doc->StoryFirstParagraph(stFootnotes);
    // A page break inside a note becomes a line break; an anchored picture there is inline.
    EXPECT_EQ(DocxParText(doc->Par(first), true), "[<ref> Note with break\n<obj><par>]");
    EXPECT_EQ(DocxParText(doc->Par(first + 1), true), "[Custom<par>]");
    // A note that is not in the part is an empty one.
    EXPECT_EQ(DocxParText(doc->Par(first + 2), true), "[ <par>]");
    ASSERT_EQ(doc->Shapes->Count(), 1);
    EXPECT_EQ(doc->Shapes.At(0)->Props->WrapMode, wmInline);
    const TSection* sec = doc->Sections.At(0);
    // A slot that is not zero means that the header was read and attached to the first-page slot.
    // The section also needs its setting for a different first page, checked next.
    EXPECT_NE(sec->HeadersFooters[hfFirstHeader], 0);
    EXPECT_EQ(sec->PageSetup.DifferentFirstPage, 1);
    EXPECT_EQ(DocxParText(doc->Par(doc->StoryFirstParagraph(stHeaders)), true), "[Head<par>]");
    FreeDocxDoc(doc);
}

// A tracked deletion inside the paragraph properties applies to the paragraph mark, not to the
// text. Where the mark goes, the next paragraph's text runs on, unless a table or the end of a
// cell stands in between.
TEST(DocxBody, DeletedParagraphMarksJoinTheirParagraphs)
{
    const std::string del = "<w:del w:id=\"1\" w:author=\"a\"/>";
    const std::string delMark = "<w:rPr>" + del + "</w:rPr>";
    const std::string body =
        P(R("one ") + "<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r>", "<w:jc w:val=\"center\"/>" + delMark) +
        P(R(" two")) +
        // A paragraph deleted whole leaves nothing behind.
        P("<w:del w:id=\"2\" w:author=\"a\"><w:r><w:delText>gone</w:delText></w:r></w:del>", delMark) +
        P(R("three")) +
        // Before a table, and at a cell's end, the mark stays.
        P(R("four"), delMark) + "<w:tbl><w:tr><w:tc>" + P(R("cell"), delMark) + "</w:tc></w:tr></w:tbl>" +
        P(R("five"));
    TDoc* doc = OpenBody("deletedmarks.docx", body);
    ASSERT_NE(doc, nullptr);
    const auto texts = DocxMainTexts(doc, true);
    // The first two paragraphs become one. The paragraph deleted whole leaves neither text nor an
    // empty line, and "three" is not pulled into the line before it. "four" keeps its mark because
    // the next thing is a table.
    const std::vector<std::string> want = {"one bold two<par>", "three<par>", "four<par>", "cell<cell>", "<row>",
                                           "five<par>"};
    EXPECT_EQ(texts, want);
    // The joined paragraph's own runs keep their format.
    TCharFormat f = DefaultCharFormat;
    // Running through all the property codes leaves f with the format in force at the end of the
    // paragraph, which is that of " two". Bold must be off again there; if the join dropped the
    // change between runs, the bold of the run before would spill over.
    TPar::ApplyPropCodes(doc->Par(0)->Content.Data(), doc->Par(0)->Content.Length(), f);
    EXPECT_EQ(f[cpBold], 0);
    FreeDocxDoc(doc);
}

// ---- tables and pictures ----

TEST(DocxTables, GridSpansMergesAndBreaks)
{
    // The first table has no grid, spans two columns per cell and merges its first column
    // downwards. The second has a grid of 2,000 and 3,000, an indent, one column skipped in front,
    // and a span of 9 that is far wider than the grid.
    const std::string body =
        "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/></w:tcPr>" + P(R("a")) +
        "</w:tc><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" +
        P(R("b") + "<w:r><w:br w:type=\"page\"/></w:r>") +
        "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr>" + P("") +
        "</w:tc><w:tc>" + P(R("c")) + "</w:tc></w:tr></w:tbl>" +
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tblPr>"
        "<w:tblInd w:w=\"100\" w:type=\"dxa\"/></w:tblPr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr><w:tc>"
        "<w:tcPr><w:gridSpan w:val=\"9\"/></w:tcPr>" +
        P(R("d")) + "</w:tc></w:tr></w:tbl>" + P(R("after"));
    TDoc* doc = OpenBody("tables.docx", body);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Rows->Count(), 3);
    const auto* r1 = doc->Rows.At(0);
    const auto* r2 = doc->Rows.At(1);
    const auto* r3 = doc->Rows.At(2);
    // Without a grid each spanned cell is 2 x 180 twips and the row is 100 % wide.
    EXPECT_EQ(r1->Cells[0].RightEdge - r1->Left, 360);
    EXPECT_EQ(r1->Cells[1].RightEdge - r1->Cells[0].RightEdge, 360);
    EXPECT_EQ(r1->PreferredWidth, 5000);
    // The cell that begins a vertical merge carries both flags; one that continues it carries the
    // merged flag alone. Code that looks for the top cell has to test both.
    EXPECT_TRUE(r1->Cells[0].MergeStart && r1->Cells[0].Merged);
    EXPECT_TRUE(r2->Cells[0].Merged && !r2->Cells[0].MergeStart);
    // The row begins after the indent of 100 and the skipped grid column of 2,000, so at 2,100.
    // Its cell starts in the second and last column and ends at 100 + 2000 + 3000 = 5100, whatever
    // the span claims.
    EXPECT_EQ(r3->Left, 2100);
    // A span past the grid ends at the grid's last column.
    EXPECT_EQ(r3->Cells[0].RightEdge, 5100);
    const auto texts = DocxMainTexts(doc, true);
    EXPECT_EQ(texts[0], "a<cell>");
    // A page break in a cell is a line break.
    EXPECT_EQ(texts[1], "b\n<cell>");
    EXPECT_EQ(texts[2], "<row>");
    EXPECT_GT(GetParAttr(doc->Par(0)->Format, ppInTable), 0);
    EXPECT_EQ(texts.back(), "after<par>");
    // There is one text for each paragraph, so the last text's index is also the last paragraph's.
    // It must no longer count as being in a table.
    EXPECT_EQ(GetParAttr(doc->Par(int32_t(texts.size()) - 1)->Format, ppInTable), 0);
    FreeDocxDoc(doc);
}

TEST(DocxTables, CellsWithoutAParagraphStayInTheirRow)
{
    // Four equal columns make a shift easy to see: if a cell without a paragraph were dropped, "d"
    // would move from the fourth column to an earlier one.
    const std::string grid = "<w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/>"
                             "<w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid>";
    // The second cell has properties but no content, and the third is an empty element. A cell
    // normally ends with the mark of its last paragraph, so these two need one made for them.
    const std::string body = "<w:tbl>" + grid + "<w:tr><w:tc>" + P(R("a")) +
                             "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"1000\"/></w:tcPr></w:tc><w:tc/><w:tc>" + P(R("d")) +
                             "</w:tc></w:tr></w:tbl>" + P(R("after"));
    TDoc* doc = OpenBody("emptycells.docx", body);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Rows->Count(), 1);
    const auto* row = doc->Rows.At(0);
    // Asserted before the edges are read, since the indexes below rely on these cells being there.
    // The two differences show that the empty cells keep their full width of 1,000.
    ASSERT_EQ(row->CellCount, 4);
    EXPECT_EQ(row->Cells[1].RightEdge - row->Cells[0].RightEdge, 1000);
    EXPECT_EQ(row->Cells[2].RightEdge - row->Cells[1].RightEdge, 1000);
    const auto texts = DocxMainTexts(doc, true);
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[0], "a<cell>");
    EXPECT_EQ(texts[1], "<cell>");
    EXPECT_EQ(texts[2], "<cell>");
    EXPECT_EQ(texts[3], "d<cell>");
    EXPECT_EQ(texts[4], "<row>");
    EXPECT_EQ(texts[5], "after<par>");
    FreeDocxDoc(doc);
}

TEST(DocxTables, IndentsMeasureToTheTextBeforeTheNewerCompatibilityMode)
{
    // The indent is 500 and the left cell margin 108. Up to compatibility mode 14, or with no mode
    // stated, the indent runs to the text, so the edge lies at 500 - 108 = 392. From mode 15 it
    // runs to the edge itself, at 500. The right edge follows, 2,000 further on.
    const std::string body = "<w:tbl><w:tblPr><w:tblInd w:w=\"500\" w:type=\"dxa\"/><w:tblCellMar><w:left w:w=\"108\" "
                             "w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>"
                             "<w:tr><w:tc>" + P(R("a")) + "</w:tc></w:tr></w:tbl>" + P(R("after"));
    const struct {
        const char* compat;
        int32_t left, edge;
    } cases[] = {
        {"", 392, 2392},
        {"<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
         "w:val=\"14\"/></w:compat>", 392, 2392},
        {"<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
         "w:val=\"15\"/></w:compat>", 500, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compat);
        const std::string settings = std::string("<?xml version=\"1.0\"?><w:settings ") + DocxNs() + ">" + c.compat +
                                     "</w:settings>";
        TDocxParts parts{{"[Content_Types].xml",
                          DocxContentTypes("document.main", DocxOverride("/word/settings.xml", "settings"))},
                         {"word/settings.xml", settings}};
        TDoc* doc = OpenBody("indents.docx", body, parts);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->Rows->Count(), 1);
        EXPECT_EQ(doc->Rows.At(0)->Left, c.left);
        EXPECT_EQ(doc->Rows.At(0)->Cells[0].RightEdge, c.edge);
        FreeDocxDoc(doc);
    }
}

TEST(DocxPictures, AnchorsLinksSvgAndRules)
{
    // The SVG measures 20 x 10, unlike the PNG, and is a kind of its own, so the shape it makes
    // can be told from those made of the bitmap.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><rect width=\"20\" "
                            "height=\"10\" fill=\"red\"/></svg>";
    const std::string body = P(
        // Anchored, centred on the page.
        "<w:r><w:drawing><wp:anchor behindDoc=\"1\" distL=\"114300\" relativeHeight=\"7\"><wp:extent cx=\"914400\" "
        "cy=\"457200\"/><wp:positionH relativeFrom=\"page\"><wp:align>center</wp:align></wp:positionH>"
        "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>635000</wp:posOffset></wp:positionV><wp:wrapTight "
        "wrapText=\"left\"><wp:wrapPolygon><wp:start x=\"0\" y=\"0\"/><wp:lineTo x=\"10\" y=\"20\"/></wp:wrapPolygon>"
        "</wp:wrapTight><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/></pic:blipFill>"
        "</pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>"
        // The SVG part wins over the PNG one.
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"0\" cy=\"0\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
        "<a:blip r:embed=\"rId1\"><a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip "
        "r:embed=\"rId2\"/></a:ext></a:extLst></a:blip></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r>"
        // A linked picture is an INCLUDEPICTURE field, never fetched.
        "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:link=\"rId3\"/>"
        "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
        // VML picture one inch by 72 points, and a horizontal rule.
        "<w:r><w:pict><v:shape style=\"width:1in;height:72pt\"><v:imagedata r:id=\"rId1\"/></v:shape></w:pict></w:r>"
        "<w:r><w:pict><v:rect style=\"width:0;height:1.5pt\" o:hr=\"t\" o:hrpct=\"500\" o:hralign=\"center\" "
        "fillcolor=\"#a0a0a0\"/></w:pict></w:r>");
    TDocxParts parts{{"word/media/p.png", Png},
                     {"word/media/p.svg", svg},
                     {"word/_rels/document.xml.rels",
                      DocxRels(DocxRel("rId1", "image", "media/p.png") + DocxRel("rId2", "image", "media/p.svg") +
                               DocxRel("rId3", "image", "http://example.com/a%20b.png", "External"))}};
    TDoc* doc = OpenBody("pictures.docx", body, parts);
    ASSERT_NE(doc, nullptr);
    // Five pictures or rules stand in the body but four shapes result, because the linked picture
    // becomes a field.
    ASSERT_EQ(doc->Shapes->Count(), 4);
    // The shape list keeps its own stacking order: find each by what it is.
    const TShape *anchored = nullptr, *svgShape = nullptr, *vmlShape = nullptr, *rule = nullptr;
    for (int i = 0; i < doc->Shapes->Count(); ++i) {
        const TShape* s = doc->Shapes.At(i);
        // The order of the tests matters. The anchored picture uses the same bitmap as the VML
        // one, so its anchor has to be looked at first; what is left over at the end is taken to
        // be the VML picture.
        if (s->AnchorMarker) anchored = s;
        else if (s->Picture->Kind == gkSvg) svgShape = s;
        else if (s->IsHorizontalRule()) rule = s;
        else vmlShape = s;
    }
    // With four shapes and four pointers set, no two shapes can have fallen into the same branch.
    ASSERT_TRUE(anchored && svgShape && vmlShape && rule);
    const TShapeProps& a = *anchored->Props;
    EXPECT_EQ(a.WrapMode, wmTight);
    EXPECT_EQ(a.WrapSide, wsLeft);
    EXPECT_EQ(a.GetValue(spPosH), 2);
    EXPECT_EQ(a.GetValue(spPosRelH), 1);
    EXPECT_EQ(a.GetValue(spPosRelV), 2);
    // The picture is aligned across the page, so no horizontal offset is stored. Down the page
    // 635,000 EMU / 635 = 1,000 twips, and the height of 457,200 EMU adds 720, which puts the
    // bottom at 1,720.
    EXPECT_EQ(a.Stored.left, 0);
    EXPECT_EQ(a.Stored.top, 1000);
    EXPECT_EQ(a.Stored.bottom, 1720);
    EXPECT_EQ(a.GetValue(spBehindDocument), 1);
    // The distance to the text stays in EMU as the file gives it, while the position above is
    // turned into twips. The two must not be calculated with each other directly.
    EXPECT_EQ(a.GetValue(spWrapDistLeft), 114300);
    EXPECT_EQ(a.WrapPointCount(), 1);
    // 914400 EMU over a 240-twip picture.
    EXPECT_EQ(a.ScaleX, 600);
    const TShapeProps& vml = *vmlShape->Props;
    // One inch over 240 twips gives 600 %. The height of 72 points is 1,440 twips over a natural
    // 120, or 1200 %, which the scale does not allow.
    EXPECT_EQ(vml.ScaleX, 600);
    EXPECT_EQ(vml.ScaleY, 1000);   // 1200 % is past the limit
    EXPECT_EQ(rule->Props->GetValue(spPctHR), 500);
    EXPECT_EQ(rule->Props->GetValue(spAlignHR), 1);
    TField* include = FieldOfType(doc, ftIncludePicture);
    ASSERT_NE(include, nullptr);
    // The address is decoded on the way into the field: %20 in the relationship becomes a blank.
    EXPECT_NE(include->Text.find(u"http://example.com/a b.png"), std::u16string::npos);
    FreeDocxDoc(doc);
}

// A choice and its fallback are two copies of one thing, so exactly one of them may be read. The
// choice counts if something can be made of it, and the fallback steps in when it holds nothing
// readable.
TEST(DocxPictures, AlternateContentGivesOnePicture)
{
    // A picture wrapped in a choice needing shape support, with a VML copy as the fallback; and one
    // whose only readable copy is the fallback.
    const std::string both =
        "<w:r><mc:AlternateContent xmlns:mc=\"mc\"><mc:Choice Requires=\"wps\"><w:drawing><wp:inline>"
        "<wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
        "<a:blip r:embed=\"rId1\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>"
        "</mc:Choice><mc:Fallback><w:pict><v:shape style=\"width:36pt;height:18pt\"><v:imagedata r:id=\"rId1\"/>"
        "</v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    // The choice has a drawing with empty graphic data, so taking it merely because its tag is
    // recognised would lose the picture. The readable copy is the VML one.
    const std::string fallbackOnly =
        "<w:r><mc:AlternateContent xmlns:mc=\"mc\"><mc:Choice Requires=\"wpg\"><w:drawing><wp:inline><a:graphic>"
        "<a:graphicData/></a:graphic></wp:inline></w:drawing></mc:Choice><mc:Fallback><w:pict>"
        "<v:shape style=\"width:1in;height:1in\"><v:imagedata r:id=\"rId1\"/></v:shape></w:pict></mc:Fallback>"
        "</mc:AlternateContent></w:r>";
    const std::string body = P(R("a ") + both + R(" b")) + P(fallbackOnly + R(" c"));
    TDocxParts parts{{"word/media/p.png", Png},
                     {"word/_rels/document.xml.rels", DocxRels(DocxRel("rId1", "image", "media/p.png"))}};
    TDoc* doc = OpenBody("alternate.docx", body, parts);
    ASSERT_NE(doc, nullptr);
    // Two pictures, one for each alternate block. Reading both copies of the first block would
    // give three, and skipping the fallback of the second would give one.
    ASSERT_EQ(doc->Shapes->Count(), 2);
    for (int i = 0; i < doc->Shapes->Count(); ++i) {
        const TShape* s = doc->Shapes.At(i);
        EXPECT_EQ(s->Props->WrapMode, wmInline);
        EXPECT_EQ(s->AnchorMarker, nullptr);
    }
    const auto texts = DocxMainTexts(doc, true);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "a <obj> b<par>");
    EXPECT_EQ(texts[1], "<obj> c<par>");
    // The choice's size (one inch), not the fallback's half inch.
    for (int i = 0; i < doc->Shapes->Count(); ++i) EXPECT_EQ(doc->Shapes.At(i)->Props->ScaleX, 600);
    FreeDocxDoc(doc);
}

// Two constructs that change where paragraphs begin and end: a framed initial letter is pulled
// into the paragraph after it, and a VML text box splits the paragraph it stands in.
TEST(DocxBody, DropCapsJoinTheirParagraphsAndTextBoxesStandAtTheirPlace)
{
    const std::string box =
        "<w:r><mc:AlternateContent xmlns:mc=\"mc\"><mc:Choice Requires=\"wps\"><w:drawing/></mc:Choice><mc:Fallback>"
        "<w:pict><v:shape><v:textbox><w:txbxContent>" +
        P(R("box one")) + P(R("box two")) + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
                                            "</mc:AlternateContent></w:r>";
    const std::string body = P(R("D"), "<w:framePr w:dropCap=\"drop\" w:lines=\"3\"/>") + P(R("rop cap text")) +
                             P(R("before ") + box + R(" after"));
    TDoc* doc = OpenBody("dropcap.docx", body);
    ASSERT_NE(doc, nullptr);
    const auto texts = DocxMainTexts(doc, true);
    ASSERT_GE(texts.size(), 5u);
    // The letter has a paragraph of its own in the file. Its mark goes, and a marker encloses the
    // letter at the start of the text it belongs to.
    EXPECT_EQ(texts[0], "[D]rop cap text<par>");
    EXPECT_EQ(CountKind(doc, mkDropCap), 1);
    // The text box's paragraphs stand at its place, a block of their own.
    EXPECT_EQ(texts[1], "before <par>");
    EXPECT_EQ(texts[2], "box one<par>");
    EXPECT_EQ(texts[3], "box two<par>");
    EXPECT_EQ(texts[4], " after<par>");
    FreeDocxDoc(doc);
}

TEST(DocxBody, TextBoxesOfEveryFormKeepTheirText)
{
    // With an empty second text there is just one paragraph. The group case needs this to spread
    // the same two lines over two boxes.
    auto content = [](const std::string& a, const std::string& b) {
        return "<w:txbxContent>" + P(R(a)) + (b.empty() ? "" : P(R(b))) + "</w:txbxContent>";
    };
    auto drawing = [&](const std::string& boxes) {
        return "<w:drawing><wp:anchor><wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData>" + boxes +
               "</a:graphicData></a:graphic></wp:anchor></w:drawing>";
    };
    const std::string wsp = "<wps:wsp><wps:txbx>" + content("box one", "box two") + "</wps:txbx></wps:wsp>";
    struct Case {
        const char* what;
        std::string run;
        bool shape;  // a floating text box: its text follows the paragraph it is anchored in
    };
    // The same two lines appear in six wrappings, and in none may they be lost or doubled. The
    // case with both a shape and its VML copy guards against doubling. A single floating DrawingML
    // box becomes a shape; groups and VML boxes become plain paragraphs where they stand.
    const std::vector<Case> cases = {
        {"shape choice without a fallback",
         "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + drawing(wsp) + "</mc:Choice></mc:AlternateContent>",
         true},
        {"shape choice before its VML copy",
         "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + drawing(wsp) +
             "</mc:Choice><mc:Fallback><w:pict><v:rect><v:textbox>" + content("box one", "box two") +
             "</v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent>",
         true},
        {"VML rectangle fallback",
         "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing/></mc:Choice><mc:Fallback><w:pict>"
         "<v:shapetype id=\"t202\"/><v:roundrect><v:textbox>" +
             content("box one", "box two") + "</v:textbox></v:roundrect></w:pict></mc:Fallback></mc:AlternateContent>",
         false},
        {"group of two boxes",
         "<mc:AlternateContent><mc:Choice Requires=\"wpg\">" +
             drawing("<wpg:wgp><wps:wsp><wps:txbx>" + content("box one", "") + "</wps:txbx></wps:wsp><wps:wsp><wps:txbx>" +
                     content("box two", "") + "</wps:txbx></wps:wsp></wpg:wgp>") +
             "</mc:Choice></mc:AlternateContent>",
         false},
        {"drawing without a choice", drawing(wsp), true},
        {"VML shape without a choice", "<w:pict><v:shape><v:textbox>" + content("box one", "box two") +
                                           "</v:textbox></v:shape></w:pict>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenBody("boxes.docx", P(R("before ") + "<w:r>" + c.run + "</w:r>" + R(" after")) + P(R("next")));
        ASSERT_NE(doc, nullptr);
        if (c.shape) {
            // The anchor paragraph stays in one piece, so the blanks on both sides of the box meet
            // as two. The box's paragraphs follow it, at 1 and 2, and index 2 is the last one
            // belonging to a shape anchored in paragraph 0.
            EXPECT_EQ(DocxMainTexts(doc), (std::vector<std::string>{"before  after", "box one", "box two", "next"}));
            ASSERT_EQ(doc->Shapes->Count(), 1);
            EXPECT_EQ(LastShapeTextAfter(*doc, 0), 2);
        } else {
            // Without a shape the box's paragraphs cut the anchor paragraph in two, which gives
            // five texts instead of four and leaves each half with its own blank.
            EXPECT_EQ(DocxMainTexts(doc), (std::vector<std::string>{"before ", "box one", "box two", " after", "next"}));
        }
        FreeDocxDoc(doc);
    }
}

// A VML box, a block at its anchor, keeps its line, fill, inner margins,
// width and place in the column (Letter, one-inch margins: 9,360 twips of text).
TEST(DocxBody, TextBoxesKeepTheirOutlineFillAndWidth)
{
    struct Case {
        const char* what;
        std::string run;
        int32_t lineWidth;     // 0: no border
        int32_t lineColor;
        int32_t spacing;       // left and right
        int32_t fill;          // -1: none
        int32_t left, right;   // indents
    };
    // In the first case the offset of 36 points is 720 twips. The text stands further in by the
    // inner margin of 100 and the line of 40, so the left indent is 860. On the right 9360 - 2880
    // - 720 = 5760 remain beside the box, and the same 140 makes 5900. The second case has no
    // line, so its indents are 0 and 9360 - 2880 = 6480.
    const std::vector<Case> cases = {
        {"VML copy: offset, weight, dashes, inner margins",
         "<w:pict><v:shape style=\"position:absolute;margin-left:36pt;width:2in;height:1in\" strokecolor=\"#00ff00\" "
         "strokeweight=\"2pt\"><v:stroke dashstyle=\"dash\"/><v:textbox inset=\"5pt,0,5pt,0\"><w:txbxContent>" +
             P(R("boxed")) + P(R("text")) + "</w:txbxContent></v:textbox></v:shape></w:pict>",
         40, 0x00FF00, 100, -1, 720 + 140, 9360 - 2880 - 720 + 140},
        {"VML shape without a line, filled", "<w:pict><v:rect style=\"width:144pt\" stroked=\"f\" fillcolor=\"navy\">"
                                             "<v:textbox><w:txbxContent>" + P(R("boxed")) + P(R("text")) +
                                             "</w:txbxContent></v:textbox></v:rect></w:pict>",
         0, 0, 0, 0x800000, 0, 9360 - 2880},
    };
    const std::string sect = "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:left=\"1440\" "
                             "w:right=\"1440\" w:top=\"1440\" w:bottom=\"1440\"/></w:sectPr>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenBody("look.docx", P("<w:r>" + c.run + "</w:r>" + R("after")) + sect);
        ASSERT_NE(doc, nullptr);
        // The anchor paragraph has nothing in front of the box, and no empty paragraph may be left
        // there.
        ASSERT_EQ(DocxMainTexts(doc), (std::vector<std::string>{"boxed", "text", "after"}));
        for (int i = 0; i < 2; ++i) {
            const TParFormat& f = doc->Paragraphs->Obj<TPar>(i)->Format;
            const int32_t set = GetParAttr(f, ppBorders);
            if (c.lineWidth == 0) {
                // Both zero and a negative value stand for no border here, so the check accepts
                // either and does not look up a border set.
                EXPECT_TRUE(set <= 0) << set;
            } else {
                const TBorderSet& b = GetBorderSet(set);
                for (int side : {bdLeft, bdTop, bdRight, bdBottom}) {
                    EXPECT_EQ(b.B[side].Width, c.lineWidth);
                    EXPECT_EQ(b.B[side].Color, c.lineColor);
                }
                EXPECT_EQ(b.B[bdLeft].Style, c.lineWidth == 40 ? bsDashed : bsSingle);
                EXPECT_EQ(b.B[bdLeft].Spacing, c.spacing);
                EXPECT_EQ(b.B[bdRight].Spacing, c.lineWidth == 40 ? 100 : 144);
                // The two paragraphs form one box. A line between them would cut it in half, so
                // that side must stay empty although the other four are set.
                EXPECT_EQ(b.B[bdBetween].Style, bsNone);
            }
            if (c.fill >= 0) EXPECT_EQ(GetParAttr(f, ppShading), c.fill);
            EXPECT_EQ(GetParAttr(f, ppLeftIndent), c.left);
            EXPECT_EQ(GetParAttr(f, ppRightIndent), c.right);
        }
        // The text after the box is the anchor paragraph's own again.
        const TParFormat& after = doc->Paragraphs->Obj<TPar>(2)->Format;
        // Borders and indents are laid on the paragraphs of the box alone. If they carried over,
        // the rest of the anchor paragraph would look boxed and narrow.
        EXPECT_TRUE(GetParAttr(after, ppBorders) <= 0);
        EXPECT_TRUE(GetParAttr(after, ppRightIndent) <= 0);
        FreeDocxDoc(doc);
    }
}

// A floating DrawingML box is a text box shape with its line, fill, inner
// margins, size and place; its text follows the paragraph it is anchored in.
TEST(DocxBody, FloatingTextBoxesAreTextShapes)
{
    // Builds one box of fixed size around the pieces that vary: horizontal position, outline and
    // fill, and inner margins. 1,828,800 x 457,200 EMU are 2,880 x 720 twips, the size checked for
    // both cases below.
    auto drawing = [](const std::string& position, const std::string& spPr, const std::string& bodyPr) {
        return "<w:drawing><wp:anchor>" + position +
               "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
               "<wp:extent cx=\"1828800\" cy=\"457200\"/><wp:wrapSquare wrapText=\"bothSides\"/><a:graphic>"
               "<a:graphicData><wps:wsp><wps:spPr>" + spPr + "</wps:spPr><wps:txbx><w:txbxContent>" + P(R("boxed")) +
               P(R("text")) + "</w:txbxContent></wps:txbx><wps:bodyPr " + bodyPr +
               "/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>";
    };
    const std::string red = "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>";
    struct Case {
        const char* what;
        std::string run;
        int32_t line;      // 0: none, else width in EMU
        int32_t lineColor;
        int32_t fill;      // -1: none
        int32_t insetLeft; // EMU
        int32_t left;      // stored left, twips
        int32_t posh;      // -1: not set
    };
    // The first box is aligned, so its stored left stays 0 and the alignment property carries the
    // place; the second has an offset, and 1,828,800 EMU / 635 = 2,880 twips. A left margin given
    // as 0 must stay 0, while one that is left out becomes 91,440. Red, FF0000 in the file, is
    // 0x0000FF in memory.
    const std::vector<Case> cases = {
        {"at the right with a red line",
         drawing("<wp:positionH relativeFrom=\"column\"><wp:align>right</wp:align></wp:positionH>", red,
                 "lIns=\"0\" rIns=\"91440\""),
         12700, 0x0000FF, -1, 0, 0, 3},
        {"at an offset from the page edge, filled, without a line",
         drawing("<wp:positionH relativeFrom=\"page\"><wp:posOffset>1828800</wp:posOffset></wp:positionH>",
                 "<a:solidFill><a:srgbClr val=\"FFFF00\"/></a:solidFill><a:ln><a:noFill/></a:ln>", ""),
         0, 0, 0x00FFFF, 91440, 2880, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenBody("shape.docx", P(R("before") + "<w:r>" + c.run + "</w:r>" + R("after")) + P(R("next")));
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(DocxMainTexts(doc), (std::vector<std::string>{"beforeafter", "boxed", "text", "next"}));
        ASSERT_EQ(doc->Shapes->Count(), 1);
        TShape& box = *doc->Shapes.At(0);
        const TShapeProps& p = *box.Props;
        EXPECT_EQ(p.GetValue(spShapeType), TextBoxShapeType);
        EXPECT_EQ(p.WrapMode, wmSquare);
        EXPECT_EQ(p.NaturalWidth, 2880);
        EXPECT_EQ(p.NaturalHeight, 720);
        EXPECT_EQ(p.Stored.right - p.Stored.left, 2880);
        EXPECT_EQ(p.GetValue(spLine), c.line ? 1 : 0);
        // Width and colour mean something just when a line is drawn. The box without one is
        // checked by its line switch alone.
        if (c.line) {
            EXPECT_EQ(p.GetValue(459), c.line);
            EXPECT_EQ(p.GetValue(448), c.lineColor);
        }
        EXPECT_EQ(p.GetValue(spFilled), c.fill >= 0 ? 1 : 0);
        if (c.fill >= 0) EXPECT_EQ(p.GetValue(spFillColor), c.fill);
        EXPECT_EQ(p.GetValue(129), c.insetLeft);
        EXPECT_EQ(p.GetValue(131), 91440);
        // Which check applies depends on how the box was placed: an aligned box is judged by its
        // alignment property, one with an offset by its stored left edge.
        if (c.posh >= 0) EXPECT_EQ(p.GetValue(spPosH), c.posh);
        else EXPECT_EQ(p.Stored.left, c.left);
        int32_t first = -1, last = -1;
        // The range is given as paragraph numbers, both ends included. Paragraph 0 holds the
        // anchor, so the text of the box is 1 to 2 and "next" lies outside.
        ASSERT_TRUE(GetShapeTextRange(box, first, last));
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 2);
        // The text keeps its own paragraph format: the shape draws the box.
        EXPECT_TRUE(GetParAttr(doc->Paragraphs->Obj<TPar>(1)->Format, ppBorders) <= 0);
        FreeDocxDoc(doc);
    }
}

TEST(DocxTables, TableLookChoosesConditionalFormatsOfUnmarkedCells)
{
    // Newer programs and converters mark no cells; the table's look and each cell's place decide.
    const std::string styles =
        std::string("<?xml version=\"1.0\"?><w:styles ") + DocxNs() +
        "><w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Look\"><w:name w:val=\"Look\"/>"
        "<w:tblStylePr w:type=\"firstRow\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"FF0000\"/></w:tcPr></w:tblStylePr>"
        "<w:tblStylePr w:type=\"lastRow\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"0000FF\"/></w:tcPr></w:tblStylePr>"
        "<w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"00FF00\"/></w:tcPr></w:tblStylePr>"
        "<w:tblStylePr w:type=\"firstCol\"><w:rPr><w:b/></w:rPr></w:tblStylePr></w:style></w:styles>";
    TDocxParts parts{{"[Content_Types].xml", DocxContentTypes("document.main", DocxOverride("/word/styles.xml", "styles"))},
                     {"word/styles.xml", styles}};
    // Builds a table of two columns and closes it with a paragraph. That paragraph keeps two
    // tables in a row apart, and it counts when paragraphs are numbered below.
    auto table = [](const std::string& look, int rows) {
        std::string t = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Look\"/>" + look +
                        "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>";
        for (int r = 0; r < rows; ++r)
            t += "<w:tr><w:tc>" + P(R("a")) + "</w:tc><w:tc>" + P(R("b")) + "</w:tc></w:tr>";
        return t + "</w:tbl>" + P(R("x"));
    };
    // Four, two and two rows make the eight checked below. The second look asks for no last-row
    // format, so its second row takes the first band's green and not the last row's blue.
    const std::string body =
        table("<w:tblLook w:firstRow=\"1\" w:lastRow=\"1\" w:firstColumn=\"1\" w:noHBand=\"0\" w:noVBand=\"1\"/>", 4) +
        table("<w:tblLook w:val=\"04A0\"/>", 2) + table("", 2);
    TDoc* doc = OpenBody("look.docx", body, parts);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Rows->Count(), 8);
    // The style gives red as FF0000, but the stored number has red in the lowest byte, so red and
    // blue seem exchanged here while green reads the same.
    const int32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    // First row, the first band, the second band (none), the last row; then a table with the
    // usual look in its hexadecimal form; then one without a look, which takes none.
    const int32_t expected[8] = {red, green, ColorAuto, blue, red, green, ColorAuto, ColorAuto};
    for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(doc->Rows.At(r)->Cells[0].Shading, expected[r]);
        EXPECT_EQ(doc->Rows.At(r)->Cells[1].Shading, expected[r]);
    }
    auto bold = [&](int par) {
        TCharFormat f = DefaultCharFormat;
        TPar::ApplyPropCodes(doc->Par(par)->Content.Data(), doc->Par(par)->Content.Length(), f);
        return f[cpBold];
    };
    // The first column is bold, the second not; the table without a look has no bold column.
    EXPECT_EQ(bold(3), 1);
    EXPECT_EQ(bold(4), 0);
    // The first table has 3 x 4 = 12 paragraphs and the one after it, the second 3 x 2 = 6 and one
    // more, so 20 is the first cell of the third table.
    const int32_t lastTable = 3 * 4 + 1 + 3 * 2 + 1;
    EXPECT_EQ(bold(lastTable), 0);
    FreeDocxDoc(doc);
}

TEST(DocxTables, TableStylesAndConditionalFormats)
{
    const std::string styles =
        std::string("<?xml version=\"1.0\"?><w:styles ") + DocxNs() +
        "><w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Base\"><w:name w:val=\"Base\"/><w:tblPr><w:jc w:val=\"center\"/>"
        "</w:tblPr></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Fancy\"><w:name w:val=\"Fancy\"/><w:basedOn w:val=\"Base\"/><w:tblPr>"
        "<w:tblBorders><w:top w:val=\"double\" w:sz=\"8\"/></w:tblBorders></w:tblPr><w:rPr><w:i/></w:rPr>"
        "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:shd w:val=\"clear\" w:fill=\"FF0000\"/>"
        "</w:tcPr></w:tblStylePr></w:style></w:styles>";
    TDocxParts parts{{"[Content_Types].xml", DocxContentTypes("document.main", DocxOverride("/word/styles.xml", "styles"))},
                     {"word/styles.xml", styles}};
    // Here the rows themselves state which conditional formats apply, as a string of twelve
    // digits. The first row's string selects the first-row format; the other one selects a format
    // the style does not define, so that row gets the style's general settings alone.
    auto row = [](const char* cnf, const char* text) {
        return std::string("<w:tr><w:trPr><w:cnfStyle w:val=\"") + cnf + "\"/></w:trPr><w:tc>" + P(R(text)) +
               "</w:tc></w:tr>";
    };
    const std::string body = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Fancy\"/></w:tblPr><w:tblGrid><w:gridCol "
                             "w:w=\"2000\"/></w:tblGrid>" +
                             row("100000000000", "head") + row("000000100000", "body") + "</w:tbl>" + P(R("x"));
    TDoc* doc = OpenBody("tablestyles.docx", body, parts);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Rows->Count(), 2);
    const auto* head = doc->Rows.At(0);
    const auto* rest = doc->Rows.At(1);
    // The based-on style's settings come first, the style's own over them.
    EXPECT_EQ(head->Alignment, taCenter);
    // Tables keep single lines only; the width comes from w:sz.
    EXPECT_EQ(head->RowBorders[rbTop].Style, bsSingle);
    // Size 8 is eight eighths of a point, so one point or 20 twips. The double line becomes a
    // single one without its width being doubled.
    EXPECT_EQ(head->RowBorders[rbTop].Width, 20);
    EXPECT_EQ(head->Cells[0].Shading, 0x0000FF);
    EXPECT_EQ(rest->Cells[0].Shading, ColorAuto);
    auto format = [&](int par) {
        TCharFormat f = DefaultCharFormat;
        TPar::ApplyPropCodes(doc->Par(par)->Content.Data(), doc->Par(par)->Content.Length(), f);
        return f;
    };
    // Paragraph 0 is the first row's cell, 1 that row's end and 2 the second row's cell. Italic
    // comes from the style as a whole and reaches both, while bold belongs to the first-row format
    // and must stop there.
    EXPECT_EQ(format(0)[cpBold], 1);
    EXPECT_EQ(format(0)[cpItalic], 1);
    EXPECT_EQ(format(2)[cpBold], 0);
    EXPECT_EQ(format(2)[cpItalic], 1);
    FreeDocxDoc(doc);
}

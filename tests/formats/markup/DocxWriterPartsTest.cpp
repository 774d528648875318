// What the DOCX writer puts into the parts of a package: tables, pictures and
// media, drop caps, tab stops, borders, note references, settings, properties,
// header rules and the text encoding. Documents come from small RTF texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>

#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Lists.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "formats/native/PostLoad.h"
#include "tests/formats/markup/DocxTestUtil.h"
#include "tests/formats/markup/MarkupTestUtil.h"

using namespace zrv::test;

namespace {

class DocxWriterParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDocxReading();
        InstallPostLoadFixUps();
    }
    void TearDown() override
    {
        FreeDocxDoc(Doc);
        FreeDocxDoc(Back);
    }

    static std::string NextStem()
    {
        static int counter = 0;
        return DocxWorkFolder() + "/parts" + std::to_string(++counter);
    }

    // Reads the RTF text, saves it as DOCX and reads that back.
    void Save(const std::string& rtf, const std::function<void(TDoc&)>& before = {})
    {
        const std::string stem = NextStem();
        WriteBytes(stem + ".rtf", rtf);
        Doc = OpenDocxFile(stem + ".rtf");
        ASSERT_NE(Doc, nullptr);
        if (before) before(*Doc);
        SaveDoc(stem + ".docx");
    }

    // Saves Doc as DOCX and reads that back.
    void SaveDoc(const std::string& path)
    {
        Path = path;
        ASSERT_TRUE(SaveDocxFile(Doc, Path));
        Back = OpenDocxFile(Path);
        ASSERT_NE(Back, nullptr);
    }

    // An entry of the written package; empty when it is missing.
    std::string Part(const std::string& name) const
    {
        const int fd = ::open(Path.c_str(), O_RDONLY);
        if (fd < 0) return {};
        std::string out;
        {
            TUnpackedZip zip(fd, u"");
            std::unique_ptr<uint8_t[]> bytes;
            uint32_t size = 0;
            if (ReadZipEntry(&zip, zrv::platform::Utf8ToUtf16(name), bytes, size))
                out.assign(reinterpret_cast<const char*>(bytes.get()), size);
        }
        ::close(fd);
        return out;
    }

    // 1 when the entry is deflated, 0 when stored, -1 when missing.
    int Deflated(const std::string& name) const
    {
        const int fd = ::open(Path.c_str(), O_RDONLY);
        if (fd < 0) return -1;
        int out = -1;
        {
            TUnpackedZip zip(fd, u"");
            const int i = zip.IndexOf(zrv::platform::Utf8ToUtf16(name));
            if (i >= 0) out = zip.Objects(i)->deflated;
        }
        ::close(fd);
        return out;
    }

    static int Count(const std::string& text, const std::string& pattern)
    {
        const std::regex re(pattern);
        return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
    }

    TDoc* Doc = nullptr;
    TDoc* Back = nullptr;
    std::string Path;
};

const char* const Png2x2 =
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001149444154789c63f8cfc0c000c220f01f00"
    "16f702fe7807b4fe0000000049454e44ae426082";

// Rows with different left edges and margins, a cell spanning two grid
// columns and a vertical merge keep their geometry through the package.
TEST_F(DocxWriterParts, TablesKeepGridSpansAndMerges)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
         "\\trowd\\trleft0\\trpaddl108\\trpaddfl3\\cellx2000\\clvmgf\\cellx4000"
         "\\pard\\intbl A1\\cell B1\\cell\\row"
         "\\trowd\\trleft500\\trpaddl200\\trpaddfl3\\cellx2000\\clvmrg\\cellx4000"
         "\\pard\\intbl A2\\cell B2\\cell\\row"
         "\\pard After\\par}",
         [](TDoc& d) { GetRowData(d, 3)->PaddingLeft = 200; });
    const std::string doc = Part("word/document.xml");
    EXPECT_EQ(Count(doc, "<w:tbl>"), 1);
    // The indent reaches to the first cell's text: the edge plus the left margin.
    EXPECT_NE(doc.find("<w:tblInd w:w=\"108\" w:type=\"dxa\"/>"), std::string::npos);
    EXPECT_NE(doc.find("<w:tblGrid><w:gridCol w:w=\"500\"/><w:gridCol w:w=\"1500\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"),
              std::string::npos);
    EXPECT_EQ(Count(doc, "<w:gridSpan w:val=\"2\"/>"), 1);
    EXPECT_NE(doc.find("<w:gridBefore w:val=\"1\"/><w:wBefore w:w=\"500\" w:type=\"dxa\"/>"), std::string::npos);
    // The second row names only the margin that differs from the first.
    EXPECT_NE(doc.find("<w:tblPrEx><w:tblCellMar><w:left w:w=\"200\" w:type=\"dxa\"/></w:tblCellMar></w:tblPrEx>"),
              std::string::npos);
    EXPECT_EQ(Count(doc, "<w:vMerge w:val=\"restart\"/>"), 1);
    EXPECT_EQ(Count(doc, "<w:vMerge w:val=\"continue\"/>"), 1);

    const std::vector<std::string> texts = DocxMainTexts(Back);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "A1");
    EXPECT_EQ(texts[4], "B2");
    EXPECT_TRUE(ParInTable(*Back, 0));
    EXPECT_EQ(texts.back(), "After");
    EXPECT_FALSE(ParInTable(*Back, Back->StorySize[stMain] - 1));
    TTableRow* first = GetRowData(*Back, 0);
    TTableRow* second = GetRowData(*Back, 3);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Left, 0);
    EXPECT_EQ(second->Left, 500);
    EXPECT_EQ(first->Cells[0].RightEdge, 2000);
    EXPECT_EQ(second->Cells[1].RightEdge, 4000);
    EXPECT_TRUE(first->Cells[1].MergeStart);
    EXPECT_TRUE(second->Cells[1].Merged && !second->Cells[1].MergeStart);
}

// The same picture twice is one media part that both drawings refer to.
TEST_F(DocxWriterParts, PicturesAreStoredOnce)
{
    const std::string pict = std::string("{\\pict\\pngblip\\picw2\\pich2\\picwgoal300\\pichgoal300 ") + Png2x2 + "}";
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard One " + pict + " two " + pict + "\\par}");
    const std::string doc = Part("word/document.xml");
    std::smatch m;
    const std::regex embed("r:embed=\"(rId[0-9]+)\"");
    std::vector<std::string> ids;
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), embed); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(Part("word/media/image1.png").substr(1, 3), "PNG");
    EXPECT_TRUE(Part("word/media/image2.png").empty());
    EXPECT_NE(Part("[Content_Types].xml").find("<Default Extension=\"png\" ContentType=\"image/png\"/>"),
              std::string::npos);
    EXPECT_EQ(Count(Part("word/_rels/document.xml.rels"), "media/image1.png"), 1);
    EXPECT_EQ(DocxMainTexts(Back, true).size(), DocxMainTexts(Doc, true).size());
    EXPECT_EQ(Count(DocxMainTexts(Back, true)[0], "<obj>"), 2);
    // Compressed pictures are stored as they are; the XML parts are deflated.
    EXPECT_EQ(Deflated("word/media/image1.png"), 0);
    EXPECT_EQ(Deflated("word/document.xml"), 1);
}

// Relationship ids run through the whole package, so a header's picture and
// the body's parts never share an id; each part declares its own set.
TEST_F(DocxWriterParts, PackageIdsAndNamespaceDeclarations)
{
    const std::string pict = std::string("{\\pict\\pngblip\\picw2\\pich2\\picwgoal300\\pichgoal300 ") + Png2x2 + "}";
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\header\\pard Head " + pict +
         "\\par}\\pard Body " + pict + "\\par}");
    std::vector<std::string> ids;
    const std::regex id("Id=\"(rId[0-9]+)\"");
    for (const char* rels : {"word/_rels/document.xml.rels", "word/_rels/header1.xml.rels"}) {
        const std::string text = Part(rels);
        ASSERT_FALSE(text.empty()) << rels;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
            ids.push_back((*it)[1]);
    }
    ASSERT_GE(ids.size(), 4u);
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "an id is used twice";
    EXPECT_EQ(ids[0], "rId0");

    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<";
    struct {
        const char* part;
        const char* has;
        const char* lacks;
    } cases[] = {
        {"word/document.xml", "mc:Ignorable=\"w15\"", "xmlns:sl"},
        {"word/header1.xml", "xmlns:wp14=", "xmlns:sl"},
        {"word/settings.xml", "xmlns:sl=\"http://schemas.openxmlformats.org/schemaLibrary/2006/main\"", "xmlns:wp="},
        {"word/styles.xml", "<w:styles xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">",
         "xmlns:v="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const std::string text = Part(c.part);
        EXPECT_EQ(text.rfind(decl, 0), 0u) << text.substr(0, 80);
        EXPECT_NE(text.find(c.has), std::string::npos);
        EXPECT_EQ(text.find(c.lacks), std::string::npos);
    }
    EXPECT_EQ(Count(DocxMainTexts(Back, true)[0], "<obj>"), 1);
}

// Drop caps, tab stops with leaders, paragraph borders and note references.
TEST_F(DocxWriterParts, ParagraphFeatures)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
         "\\pard\\dropcapli3\\dropcapt1 W\\par\\pard ord follows.\\par"
         "\\pard\\tqc\\tldot\\tx2880\\tqr\\tx5760 a\\tab b\\tab c\\par"
         "\\pard\\brdrt\\brdrs\\brdrw15\\brsp40 Boxed\\par"
         "\\pard Text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note.}} end.\\par}");
    const std::string doc = Part("word/document.xml");
    // The dropped letter stands in a paragraph of its own before the rest.
    EXPECT_TRUE(std::regex_search(
        doc, std::regex("<w:p><w:pPr>[^]*?<w:framePr w:dropCap=\"drop\" w:lines=\"3\"[^]*?<w:t>W</w:t>[^]*?</w:p><w:p>")))
        << doc.substr(0, 2000);
    EXPECT_NE(doc.find("<w:tab w:val=\"center\" w:pos=\"2880\" w:leader=\"dot\"/>"), std::string::npos);
    EXPECT_NE(doc.find("<w:tab w:val=\"right\" w:pos=\"5760\" w:leader=\"none\"/>"), std::string::npos);
    EXPECT_NE(doc.find("<w:pBdr><w:top w:val=\"single\" w:sz=\"6\" w:space=\"2\""), std::string::npos);
    // The reference runs take the temporary character style.
    EXPECT_NE(Part("word/styles.xml").find("<w:style w:type=\"character\" w:styleId=\"FootnoteReference\">"),
              std::string::npos);
    EXPECT_GE(Count(doc, "<w:rStyle w:val=\"FootnoteReference\"/>"), 1);
    EXPECT_NE(Part("word/footnotes.xml").find("Note."), std::string::npos);
    EXPECT_NE(Part("word/settings.xml").find("<w:footnotePr><w:footnote w:id=\"0\"/><w:footnote w:id=\"1\"/>"),
              std::string::npos);

    const std::vector<std::string> texts = DocxMainTexts(Back);
    EXPECT_EQ(texts[0], "Word follows.");
    EXPECT_NE(DropCapOfParagraph(*Back, 0), nullptr);
    EXPECT_EQ(GetParAttr(Back->Par(1)->Format, ppTabs), GetParAttr(Doc->Par(1)->Format, ppTabs));
    EXPECT_EQ(GetParAttr(Back->Par(2)->Format, ppBorders), GetParAttr(Doc->Par(2)->Format, ppBorders));
}

// Other readers find a link only when each field character and the code have a run of their own.
TEST_F(DocxWriterParts, FieldCharactersHaveRunsOfTheirOwn)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
         "\\pard See {\\field{\\*\\fldinst HYPERLINK \"https://example.com/a\"}{\\fldrslt the site}} now.\\par}");
    const std::string doc = Part("word/document.xml");
    EXPECT_TRUE(std::regex_search(doc, std::regex("<w:r>(<w:rPr>[^<]*(<[^/][^>]*/>)*</w:rPr>)?<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>(<w:rPr>[^]*?</w:rPr>)?"
                                                  "<w:instrText[^>]*> HYPERLINK [^<]*</w:instrText></w:r><w:r>"
                                                  "(<w:rPr>[^]*?</w:rPr>)?<w:fldChar w:fldCharType=\"separate\"/></w:r>")))
        << doc;
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Count(DocxMainTexts(Back, true)[0], "\\["), 1);

    if (!HaveProgram("pandoc")) GTEST_SKIP() << "pandoc not installed";
    const std::string md = Path + ".md";
    ASSERT_EQ(RunProgram({"pandoc", "-f", "docx", "-t", "markdown", "-o", md, Path}), 0);
    EXPECT_NE(ReadBytes(md).find("[the site](https://example.com/a)"), std::string::npos) << ReadBytes(md);
}

// Settings, statistics, the revision and the program's own items.
TEST_F(DocxWriterParts, PropertiesAndSettings)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\info{\\version7}{\\nofwords12}{\\nofpages3}"
         "{\\company Firm}}\\pard Hello\\par}",
         [](TDoc& d) {
             d.Zoom = 150;
             DocPropsOf(d).ZoomMode = 2;
             DocPropsOf(d).DefaultLanguage = 1031;
         });
    EXPECT_NE(Part("word/settings.xml").find("<w:zoom w:val=\"textFit\" w:percent=\"150\"/>"), std::string::npos);
    const std::string app = Part("docProps/app.xml");
    EXPECT_NE(app.find("<Words>12</Words><Pages>3</Pages><Company>Firm</Company><Paragraphs>1</Paragraphs>"),
              std::string::npos)
        << app;
    EXPECT_NE(app.find("<!-- zrv:appVersion=4.4.1.2 -->"), std::string::npos);
    EXPECT_NE(Part("docProps/core.xml").find("<cp:revision>7</cp:revision>"), std::string::npos);
    EXPECT_NE(Part("word/styles.xml").find("<!-- zrv:defLang=1031 -->"), std::string::npos);
    EXPECT_EQ(DocPropsOf(*Back).Version, 7);
    EXPECT_EQ(DocPropsOf(*Back).Words, 12);
    EXPECT_EQ(DocPropsOf(*Back).Company, u"Firm");
    EXPECT_EQ(DocPropsOf(*Back).DefaultLanguage, 1031);
    EXPECT_TRUE(Part("word/numbering.xml").empty());
    EXPECT_EQ(Part("[Content_Types].xml").find("numbering"), std::string::npos);
}

// An empty header of the first section is left out; one of a later section
// is written, so that it does not take over the previous section's.
TEST_F(DocxWriterParts, EmptyHeadersOnlyForLaterSections)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
         "{\\header \\pard\\par}\\pard One\\par\\sect"
         "\\sectd{\\header \\pard\\par}\\pard Two\\par}");
    const std::string doc = Part("word/document.xml");
    EXPECT_EQ(Count(doc, "<w:headerReference"), 1);
    // The reference stands in the last section's properties, after the first break.
    EXPECT_LT(doc.find("</w:sectPr>"), doc.find("<w:headerReference"));
}

// Characters outside the Basic Multilingual Plane are single 4-byte
// sequences; control characters never reach the XML.
TEST_F(DocxWriterParts, TextIsWellFormedUtf8)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard \\u1?x\\u31?a\\u-10179?\\u-8704?b\\par}");
    const std::string doc = Part("word/document.xml");
    EXPECT_NE(doc.find("a\xF0\x9F\x98\x80" "b"), std::string::npos);
    EXPECT_EQ(doc.find("\xED\xA0"), std::string::npos);
    for (char c : doc) EXPECT_FALSE(c >= 0 && c < 0x20 && c != '\r' && c != '\n' && c != '\t');
    EXPECT_EQ(DocxMainTexts(Back)[0].find("a\xF0\x9F\x98\x80" "b"), DocxMainTexts(Back)[0].find('a'));
}

// A list level with a picture bullet keeps it: the numbering part holds the
// picture as VML, related from the numbering part.
TEST_F(DocxWriterParts, PictureBulletsLiveInTheNumberingPart)
{
    std::string png;
    for (const char* h = Png2x2; h[0] && h[1]; h += 2) png.push_back(char(std::stoi(std::string(h, 2), nullptr, 16)));
    const std::string numbering =
        std::string("<?xml version=\"1.0\"?><w:numbering ") + DocxNs() +
        "><w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape style=\"width:9pt;height:9pt\"><v:imagedata "
        "r:id=\"rIdPic\" o:title=\"\"/></v:shape></w:pict></w:numPicBullet><w:abstractNum w:abstractNumId=\"0\">"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"x\"/>"
        "<w:lvlPicBulletId w:val=\"0\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId "
        "w:val=\"0\"/></w:num></w:numbering>";
    const std::string source = WriteDocx(
        "bullets.docx",
        {{"[Content_Types].xml",
          DocxContentTypes("document.main", DocxOverride("/word/numbering.xml", "numbering") +
                                                "<Default Extension=\"png\" ContentType=\"image/png\"/>")},
         {"_rels/.rels", DocxRels(DocxRel("rId1", "officeDocument", "word/document.xml"))},
         {"word/_rels/document.xml.rels", DocxRels(DocxRel("rId1", "numbering", "numbering.xml"))},
         {"word/_rels/numbering.xml.rels", DocxRels(DocxRel("rIdPic", "image", "media/b.png"))},
         {"word/media/b.png", png},
         {"word/numbering.xml", numbering},
         {"word/document.xml", DocxDocument("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
                                            "</w:numPr></w:pPr><w:r><w:t>Item</w:t></w:r></w:p>")}});
    Doc = OpenDocxFile(source);
    ASSERT_NE(Doc, nullptr);
    SaveDoc(NextStem() + ".docx");
    const std::string xml = Part("word/numbering.xml");
    EXPECT_NE(xml.find("<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape style=\"width:"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<w:lvlPicBulletId w:val=\"0\"/>"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, std::regex("v:imagedata r:id=\"(rId[0-9]+)\"")));
    EXPECT_NE(Part("word/_rels/numbering.xml.rels").find("Id=\"" + m[1].str() + "\""), std::string::npos);
    EXPECT_EQ(Part("word/media/image1.png"), png);
    ASSERT_TRUE(Back->Lists && Back->Lists->Count() > 0);
    bool bullet = false;
    for (int i = 0; i < Back->Lists->Count(); ++i) bullet |= Back->Lists.At(i)->Levels[0].PictureBullet != 0;
    EXPECT_TRUE(bullet);
}

// Without a style list, runs differ from the document defaults: a format
// that the first paragraph starts with is still written for the others.
TEST_F(DocxWriterParts, DocumentsWithoutStylesKeepTheirFormats)
{
    Doc = NewDocWithoutForm();
    for (int p = 0; p < 2; ++p) {
        TPar* par = p == 0 ? Doc->Par(0) : NewParagraph(Doc);
        par->Format = DefaultParFormat;
        par->AppendCode(cpBold, 1);
        par->AppendText(p == 0 ? u"One" : u"Two");
        par->AppendCode(icSpecial, scParMark);
        par->Normalize();
        if (p > 0) {
            Doc->Paragraphs->Add(par);
            ++Doc->StorySize[stMain];
        }
    }
    SaveDoc(NextStem() + ".docx");
    EXPECT_EQ(Count(Part("word/document.xml"), "<w:b/>"), 4);
    ASSERT_EQ(DocxMainTexts(Back, true).size(), 2u);
    for (int p = 0; p < 2; ++p) {
        TCharFormat f;
        GetCharFormatAt(*Back, p, 1, f);
        EXPECT_EQ(f[cpBold], 1) << p;
    }
}

// Text that names no size keeps the program's default size in every reader:
// the package's defaults carry it, not a smaller size of their own.
TEST_F(DocxWriterParts, TextWithoutASizeKeepsTheDefaultSize)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 Normal;}}"
         "\\pard\\plain\\s0\\f0\\fs24 Twelve\\par\\pard\\plain\\s0\\f0\\fs20 Ten\\par}");
    const std::string styles = Part("word/styles.xml");
    const size_t defaults = styles.find("<w:rPrDefault>");
    ASSERT_NE(defaults, std::string::npos);
    EXPECT_NE(styles.find("<w:sz w:val=\"" + std::to_string(DefaultCharFormat[cpSize]) + "\"/>", defaults),
              std::string::npos);
    ASSERT_EQ(DocxMainTexts(Back, true).size(), 2u);
    const int32_t expected[] = {24, 20};
    for (int p = 0; p < 2; ++p) {
        TCharFormat f;
        GetCharFormatAt(*Back, p, 1, f);
        EXPECT_EQ(f[cpSize] == PropUndefined ? DefaultCharFormat[cpSize] : f[cpSize], expected[p]) << p;
    }
}

// An explicit "no list" in a style is written only where its base has a
// list to cancel.
TEST_F(DocxWriterParts, StylesSayNoListOnlyAgainstAListedBase)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
         "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
         "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 Body;}{\\s2\\ls1\\sbasedon0 Listed;}{\\s3\\sbasedon2 Unlisted;}}"
         "\\pard\\s1 Text\\par}",
         [](TDoc& doc) {
             for (const char16_t* name : {u"Normal", u"Body", u"Unlisted"}) {
                 const int i = doc.StyleList->FindStyle(name);
                 ASSERT_GE(i, 0);
                 SetParAttr(doc.StyleList->Style(i)->ParFormat, ppList, 0);
             }
         });
    const std::string styles = Part("word/styles.xml");
    EXPECT_EQ(Count(styles, "<w:numId w:val=\"0\"/>"), 1) << styles;
    const size_t unlisted = styles.find("w:styleId=\"Unlisted\"");
    ASSERT_NE(unlisted, std::string::npos);
    EXPECT_NE(styles.find("<w:numId w:val=\"0\"/>", unlisted), std::string::npos);
}

// A saved selection that ends at the end of its last paragraph gets an
// empty paragraph after it.
TEST_F(DocxWriterParts, SelectionEndsWithAnEmptyParagraph)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard One\\par\\pard Two\\par}",
         [](TDoc& d) { DocFileState(&d).SelectionCopy = true; });
    const std::string doc = Part("word/document.xml");
    EXPECT_NE(doc.find("<w:p/></w:body>"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("<w:sectPr>"), std::string::npos);
}

} // namespace

// A language outside the tag table is written as its number, which the
// reader takes back as that number.
TEST_F(DocxWriterParts, LanguageWithoutATagKeepsItsNumber)
{
    Save("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\plain\\f0\\fs24 plain {\\lang127 odd} "
         "{\\lang1031 Deutsch}\\par}");
    TCharFormat f;
    GetCharFormatAt(*Doc, 0, 7, f);
    const int32_t language = f[cpLanguage];
    ASSERT_NE(language, PropUndefined);
    ASSERT_EQ(language & 0x3FF, 127);
    const std::string document = Part("word/document.xml");
    EXPECT_NE(document.find("<w:lang w:val=\"" + std::to_string(language) + "\"/>"), std::string::npos) << document;
    EXPECT_NE(document.find("<w:lang w:val=\"de-DE\"/>"), std::string::npos) << document;
    ASSERT_GE(Back->ParCount(), 1);
    GetCharFormatAt(*Back, 0, 7, f);
    EXPECT_EQ(f[cpLanguage], language);
}

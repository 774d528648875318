// Opening a large DOCX through the frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/BenchDocx.h"
#include "bench/BenchOpen.h"
#include "document/Doc.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

const char* const Ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

std::string Types()
{
    const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<Types "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"" + wml + "document.main+xml\"/>"
           "<Override PartName=\"/word/styles.xml\" ContentType=\"" + wml + "styles+xml\"/>"
           "<Override PartName=\"/word/numbering.xml\" ContentType=\"" + wml + "numbering+xml\"/>"
           "<Override PartName=\"/word/footnotes.xml\" ContentType=\"" + wml + "footnotes+xml\"/>"
           "<Override PartName=\"/word/settings.xml\" ContentType=\"" + wml + "settings+xml\"/></Types>";
}

std::string Styles()
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<w:styles ") + Ns +
           "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Serif\"/><w:sz w:val=\"24\"/>"
           "<w:lang w:val=\"en-US\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"120\"/>"
           "</w:pPr></w:pPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
           "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:pPr><w:keepNext/><w:spacing w:before=\"240\"/>"
           "<w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/><w:basedOn w:val=\"Normal\"/>"
           "<w:pPr><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"9350\"/></w:tabs></w:pPr></w:style>"
           "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/><w:rPr><w:color "
           "w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr></w:style>"
           "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:tblPr>"
           "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/><w:bottom "
           "w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" w:sz=\"4\"/>"
           "<w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr><w:tblStylePr w:type=\"firstRow\"><w:rPr>"
           "<w:b/></w:rPr></w:tblStylePr></w:style></w:styles>";
}

std::string Numbering()
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<w:numbering ") + Ns +
           "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt "
           "w:val=\"bullet\"/><w:lvlText w:val=\"\xE2\x80\xA2\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/>"
           "</w:pPr></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
}

std::string Settings()
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<w:settings ") + Ns +
           "><w:defaultTabStop w:val=\"720\"/></w:settings>";
}

constexpr int Chapters = 250;
constexpr int ParagraphsPerChapter = 20;

// About 500 pages: 5000 paragraphs of about 45 words in 250 chapters, with bold
// and italic runs, a bulleted list, a small table and a footnote in every
// chapter, each heading under a bookmark that a table of contents links to.
std::string Document()
{
    static const char* const Words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit."};
    std::string body;
    body.reserve(8 << 20);
    body += std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<w:document ") + Ns +
            "><w:body><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
            " TOC \\o \"1-3\" \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r></w:p>";
    for (int c = 0; c < Chapters; ++c)
        body += "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:hyperlink w:anchor=\"_Toc" + std::to_string(c) +
                "\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>Chapter " + std::to_string(c + 1) +
                "</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
                "xml:space=\"preserve\"> PAGEREF _Toc" + std::to_string(c) + " \\h </w:instrText></w:r><w:r><w:fldChar "
                "w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + std::to_string(2 * c + 1) + "</w:t></w:r><w:r><w:fldChar "
                "w:fldCharType=\"end\"/></w:r></w:hyperlink></w:p>";
    body += "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    int word = 0;
    for (int c = 0; c < Chapters; ++c) {
        body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:bookmarkStart w:id=\"" + std::to_string(c) +
                "\" w:name=\"_Toc" + std::to_string(c) + "\"/><w:r><w:t>Chapter " + std::to_string(c + 1) +
                "</w:t></w:r><w:bookmarkEnd w:id=\"" + std::to_string(c) + "\"/></w:p>";
        for (int p = 0; p < ParagraphsPerChapter; ++p) {
            const bool listed = p >= 5 && p < 8;
            // Marked up as word processors write it: revision ids, fonts and language on every run.
            body += "<w:p w:rsidR=\"00A12B34\" w:rsidRDefault=\"00C56D78\" w:rsidP=\"00E9F012\">";
            body += listed ? "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                           : "<w:pPr><w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>"
                             "<w:jc w:val=\"both\"/></w:pPr>";
            for (int run = 0; run < 3; ++run) {
                body += "<w:r w:rsidRPr=\"00B3C4D5\"><w:rPr><w:rFonts w:ascii=\"Liberation Serif\" "
                        "w:hAnsi=\"Liberation Serif\" w:cs=\"Liberation Serif\"/>";
                body += run == 1 ? "<w:b/><w:i/>" : "";
                body += "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"en-US\"/></w:rPr>"
                        "<w:t xml:space=\"preserve\">";
                for (int k = 0; k < 15; ++k) {
                    body += Words[word++ % 8];
                    body += ' ';
                }
                body += "</w:t></w:r>";
            }
            if (p == 10)
                body += "<w:r><w:footnoteReference w:id=\"" + std::to_string(c + 1) + "\"/></w:r>";
            body += "</w:p>";
            if (p == 14) {
                body += "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr><w:tblGrid>"
                        "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
                for (int r = 0; r < 3; ++r) {
                    body += "<w:tr>";
                    for (int k = 0; k < 3; ++k)
                        body += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>Cell " +
                                std::to_string(r) + "." + std::to_string(k) + "</w:t></w:r></w:p></w:tc>";
                    body += "</w:tr>";
                }
                body += "</w:tbl>";
            }
        }
    }
    body += "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
            "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\"/></w:sectPr></w:body></w:document>";
    return body;
}

std::string Footnotes()
{
    std::string s = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<w:footnotes ") + Ns +
                    "><w:footnote w:type=\"separator\" w:id=\"0\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>";
    for (int c = 0; c < Chapters; ++c)
        s += "<w:footnote w:id=\"" + std::to_string(c + 1) +
             "\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> A note of chapter " +
             std::to_string(c + 1) + ".</w:t></w:r></w:p></w:footnote>";
    return s + "</w:footnotes>";
}

size_t MainPartSize = 0;

}

const std::string& Docx500PagesFile()
{
    static const std::string path = [] {
        fs::path dir = fs::temp_directory_path() / ("zrv-docx-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string p = (dir / "pages500.docx").string();
        const std::string rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>";
        const std::string document = Document();
        MainPartSize = document.size();
        const std::pair<const char16_t*, std::string> parts[] = {
            {u"[Content_Types].xml", Types()}, {u"_rels/.rels", rels},
            {u"word/document.xml", document}, {u"word/styles.xml", Styles()},
            {u"word/numbering.xml", Numbering()}, {u"word/footnotes.xml", Footnotes()},
            {u"word/settings.xml", Settings()},
        };
        // The folder goes when the program ends.
        static const struct TCleanUp {
            fs::path Dir;
            ~TCleanUp()
            {
                std::error_code ec;
                fs::remove_all(Dir, ec);
            }
        } cleanUp{dir};
        TZipFile zip;
        zip.Open(zrv::platform::Utf8ToUtf16(p));
        for (const auto& [name, data] : parts) zip.AddData(data.data(), data.size(), name);
        zip.Finish();
        return p;
    }();
    return path;
}

namespace {

void OpenDocx500Pages(benchmark::State& state)
{
    BenchOpenFile(state, Docx500PagesFile());
    state.counters["mainPartBytes"] = double(MainPartSize);
}

}

BENCHMARK(OpenDocx500Pages)->Name("Open/Docx500Pages")->Unit(benchmark::kMillisecond);

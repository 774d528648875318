// Opening a large OpenDocument text through the frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/BenchOpen.h"
#include "document/Doc.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

// Returns styles.xml, the named styles that Content() refers to, so a name changed here must
// change there too. A style name writes its space as _20_: the content asks for Text_20_body and
// Heading_20_1, while the display names read "Text body" and "Heading 1". Both inherit from
// Standard, and the master page ties the page layout pm1 to a footer with a page-number field.
std::string Styles()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles><office:font-face-decls>"
           "<style:font-face style:name=\"Liberation Serif\" svg:font-family=\"'Liberation Serif'\"/></office:font-face-decls>"
           "<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties style:font-name=\"Liberation Serif\""
           " fo:font-size=\"12pt\" fo:language=\"en\" fo:country=\"US\"/></style:default-style>"
           "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
           "<style:style style:name=\"Text_20_body\" style:display-name=\"Text body\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
           "<style:paragraph-properties fo:margin-bottom=\"0.25cm\" fo:line-height=\"115%\"/></style:style>"
           "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" style:parent-style-name=\"Standard\""
           " style:default-outline-level=\"1\"><style:text-properties fo:font-size=\"130%\" fo:font-weight=\"bold\"/></style:style>"
           "</office:styles><office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties"
           " fo:page-width=\"21.001cm\" fo:page-height=\"29.7cm\" fo:margin-top=\"2cm\" fo:margin-bottom=\"2cm\" fo:margin-left=\"2cm\""
           " fo:margin-right=\"2cm\"/></style:page-layout></office:automatic-styles><office:master-styles>"
           "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:footer><text:p>Page "
           "<text:page-number>1</text:page-number></text:p></style:footer></style:master-page></office:master-styles></office:document-styles>";
}

// About 500 pages: 5000 paragraphs of about 45 words in 250 chapters, with
// bold and italic runs, a bulleted list and a footnote in every chapter.
std::string Content()
{
    // The starting word moves on by one with each paragraph: paragraph 3 opens with index 3,
    // "sit", and its word 5 is (3 + 5) % 8 = 0, "lorem". Neighbouring paragraphs differ, yet the
    // text is the same in each run.
    static const char* const Words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit."};
    std::string body;
    body.reserve(2'200'000);
    body += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content><office:automatic-styles>"
            "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Text_20_body\">"
            "<style:paragraph-properties fo:text-align=\"justify\"/></style:style>"
            "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
            "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/></style:style>"
            "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"•\">"
            "<style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
            "<style:list-level-label-alignment text:label-followed-by=\"listtab\" fo:text-indent=\"-0.635cm\" fo:margin-left=\"1.27cm\"/>"
            "</style:list-level-properties></text:list-level-style-bullet></text:list-style>"
            "</office:automatic-styles><office:body><office:text>";
    for (int p = 0; p < 5000; ++p) {
        // Headings come at p = 0, 20, ... 4980, numbered from "Chapter 1" to 4980 / 20 + 1 = 250.
        if (p % 20 == 0)
            body += "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Chapter " + std::to_string(p / 20 + 1) + "</text:h>";
        // Paragraphs 10 and 11 of a chapter are two items of one list, opened before the first and
        // closed after the second. The paragraph count has to end outside such a pair: with 4991
        // the last p is 4990, which opens a list that nothing closes, and the XML would be
        // malformed.
        const bool listed = p % 20 == 10 || p % 20 == 11;
        if (p % 20 == 10) body += "<text:list text:style-name=\"L1\">";
        if (listed) body += "<text:list-item>";
        body += p % 2 ? "<text:p text:style-name=\"P1\">" : "<text:p text:style-name=\"Text_20_body\">";
        for (int w = 0; w < 45; ++w) {
            // Bold covers words 5 to 7 and italic words 20 to 23. The spans never overlap, so one
            // closing test serves both, and it comes before the space, which stays unformatted.
            if (w == 5) body += "<text:span text:style-name=\"T1\">";
            if (w == 20) body += "<text:span text:style-name=\"T2\">";
            body += Words[(p + w) % 8];
            if (w == 7 || w == 23) body += "</text:span>";
            // OpenDocument collapses a run of plain spaces into one, so the double space after
            // word 30 needs its own element with a count.
            body += w == 30 ? "<text:s text:c=\"2\"/>" : " ";
        }
        // The note sits inside the paragraph, ahead of its closing tag, because its place in the
        // text is its anchor.
        if (p % 20 == 5)
            body += "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>"
                    "<text:p>A note on this paragraph.</text:p></text:note-body></text:note>";
        body += "</text:p>";
        if (listed) body += "</text:list-item>";
        if (p % 20 == 11) body += "</text:list>";
    }
    body += "</office:text></office:body></office:document-content>";
    return body;
}

const std::string& Odt500PagesFile()
{
    // Built on the first call and kept for the rest of the process, so later calls only return the
    // path. The process id in the folder name keeps simultaneous runs from writing over each
    // other's file.
    static const std::string path = [] {
        fs::path dir = fs::temp_directory_path() / ("zrv-odt-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string p = (dir / "pages500.odt").string();
        TZipFile zip;
        zip.Open(zrv::platform::Utf8ToUtf16(p));
        static const char mime[] = "application/vnd.oasis.opendocument.text";
        zip.StoreOnly = 1;
        // An OpenDocument package needs its mimetype entry first and uncompressed, so that the
        // type can be read at a fixed place in the file. StoreOnly is therefore on for this entry
        // alone, and the size leaves out the terminating zero of the array.
        zip.AddData(mime, sizeof mime - 1, u"mimetype");
        zip.StoreOnly = 0;
        const std::string content = Content(), styles = Styles();
        zip.AddData(content.data(), content.size(), u"content.xml");
        zip.AddData(styles.data(), styles.size(), u"styles.xml");
        zip.Finish();
        return p;
    }();
    return path;
}

// The path is an argument, so the archive is complete before BenchOpenFile receives the state;
// generating it cannot count as opening time.
void OpenOdt500Pages(benchmark::State& state) { BenchOpenFile(state, Odt500PagesFile()); }

}

BENCHMARK(OpenOdt500Pages)->Name("Open/Odt500Pages")->Unit(benchmark::kMillisecond);

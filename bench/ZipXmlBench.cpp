// Unpacking and parsing the parts of a large DOCX, as the reader does it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/markup/XML.h"
#include "formats/markup/Zip.h"
#include "platform/Unicode.h"

using zrv::platform::Utf8ToUtf16;
namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// About 4 MB of document.xml: 400 pages of paragraphs with a few runs each.
std::string MakeDocumentXml()
{
    static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                        "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore",
                                        "Grüße", "et", "dolore", "magna", "aliqua"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
    unsigned seed = 1;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    while (xml.size() < 4 * 1024 * 1024) {
        xml += "<w:p w14:paraId=\"" + std::to_string(next()) +
               "\"><w:pPr><w:pStyle w:val=\"Normal\"/><w:spacing w:after=\"120\" w:line=\"276\" "
               "w:lineRule=\"auto\"/><w:jc w:val=\"both\"/></w:pPr>";
        for (int run = 0; run < 3; ++run) {
            xml += "<w:r><w:rPr>";
            if (run == 1)
                xml += "<w:b/><w:bCs/>";
            xml += "<w:rFonts w:ascii=\"Liberation Serif\" w:hAnsi=\"Liberation Serif\"/><w:sz w:val=\"24\"/>"
                   "</w:rPr><w:t xml:space=\"preserve\">";
            for (int w = 0; w < 12; ++w) {
                xml += words[next() % 20];
                xml += w == 5 ? " &amp; " : " ";
            }
            xml += "</w:t></w:r>";
        }
        xml += "</w:p>";
    }
    xml += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
    return xml;
}

struct BenchDocx {
    fs::path root;
    fs::path archive;
    std::vector<std::string> parts;

    BenchDocx()
    {
        std::string tmpl = (fs::temp_directory_path() / "zrv-bench-XXXXXX").string();
        root = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::temp_directory_path();
        const fs::path src = root / "src";
        WriteText(src / "[Content_Types].xml",
                  "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                  "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
        WriteText(src / "_rels/.rels", "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" "
                                       "Target=\"word/document.xml\"/></Relationships>");
        WriteText(src / "word/_rels/document.xml.rels", "<?xml version=\"1.0\"?><Relationships/>");
        std::string styles = "<?xml version=\"1.0\"?><w:styles>";
        for (int i = 0; i < 200; ++i)
            styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) +
                      "\"><w:name w:val=\"Style " + std::to_string(i) + "\"/><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:style>";
        WriteText(src / "word/styles.xml", styles + "</w:styles>");
        WriteText(src / "word/settings.xml", "<?xml version=\"1.0\"?><w:settings><w:defaultTabStop w:val=\"720\"/></w:settings>");
        WriteText(src / "word/document.xml", MakeDocumentXml());
        archive = root / "big.docx";
        TZipFolderOptions quiet;
        quiet.ShowProgress = false;
        ZipFolder(Utf8ToUtf16(src.string() + "/"), Utf8ToUtf16(archive.string()), quiet);
        parts = {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/settings.xml",
                 "word/styles.xml", "word/document.xml"};
    }
    ~BenchDocx()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_UnzipAndParseDocx(benchmark::State& state)
{
    static BenchDocx docx;
    int iteration = 0;
    for (auto _ : state) {
        const std::string prefix = (docx.root / ("x" + std::to_string(iteration++ % 4))).string() + "/";
        const int fd = ::open(docx.archive.c_str(), O_RDONLY | O_CLOEXEC);
        TUnpackedZip zip(fd, Utf8ToUtf16(prefix));
        TList* trees = NewList();
        TXmlAttrStore attrs;
        size_t nodes = 0;
        for (const std::string& part : docx.parts) {
            const std::u16string listed = Utf8ToUtf16(prefix + part);
            if (!ExtractZipEntry(&zip, listed, u"")) {
                state.SkipWithError("extraction failed");
                break;
            }
            TXML* root = LoadXmlFile(listed, attrs, trees);
            nodes += size_t(root->Count());
        }
        benchmark::DoNotOptimize(nodes);
        for (int i = trees->Count() - 1; i >= 0; --i)
            ReleaseXmlTree(trees->Obj<TXML>(i));
        delete trees;
        ::close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(docx.root / "src/word/document.xml")));
}

} // namespace

BENCHMARK(BM_UnzipAndParseDocx)->Name("Open/DocxUnzipAndParse4MB")->Unit(benchmark::kMillisecond);

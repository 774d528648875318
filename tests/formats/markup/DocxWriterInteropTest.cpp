// Other programs read what the DOCX writer writes: the office suite's text
// export gives our paragraph texts, and every part is well-formed XML in a
// sound ZIP package.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/native/DocIO.h"
#include "formats/native/PostLoad.h"
#include "tests/formats/markup/DocxTestUtil.h"
#include "tests/formats/markup/MarkupTestUtil.h"

using namespace zrv::test;

namespace {

const char* const Fixtures[] = {
    "markup/docx/lo_rich.docx",          "markup/docx/lo_lists.docx",  "markup/docx/pandoc_rich.docx",
    "native/roundtrip/formatting.rtf",   "native/roundtrip/lists.rtf", "native/roundtrip/fields-notes.rtf",
    "native/roundtrip/sections.rtf",     "native/roundtrip/tables.rtf", "native/roundtrip/pictures-shapes.rtf",
};

// Writes every fixture as DOCX into the folder; the main texts by file stem.
std::vector<std::pair<std::string, std::vector<std::string>>> WriteAll(const std::string& dir)
{
    StartDocxReading();
    InstallPostLoadFixUps();
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const char* f : Fixtures) {
        TDoc* doc = OpenDocxFile(DataPath(f));
        EXPECT_NE(doc, nullptr) << f;
        if (!doc) continue;
        const std::string stem = std::filesystem::path(f).stem().string();
        doc->FileName = zrv::platform::Utf8ToUtf16(dir + "/" + stem + ".docx");
        TDocSavingOptions o;
        o.Format = dfmtDocx;
        GetMainTextRange(doc, o.Range);
        EXPECT_EQ(doc->SaveToFile(o), 0) << f;
        doc->CloseFileHandle();
        // Paragraphs with markers (fields, note numbers) are left out: the
        // office suite computes field results and prints note numbers.
        std::vector<std::string> plain;
        const std::vector<std::string> texts = DocxMainTexts(doc), coded = DocxMainTexts(doc, true);
        for (size_t i = 0; i < texts.size(); ++i)
            if (coded[i].find_first_of("[<") == coded[i].rfind("<par>") || coded[i].find_first_of("[<") == std::string::npos)
                plain.push_back(texts[i]);
        out.emplace_back(stem, plain);
        FreeDocxDoc(doc);
    }
    return out;
}

// Plain paragraphs appear as they are in the office suite's text export.
TEST(DocxWriterInterop, OfficeSuiteGivesOurParagraphTexts)
{
    if (!HaveProgram("soffice")) GTEST_SKIP() << "soffice not installed";
    const std::string dir = DocxWorkFolder() + "/interop-lo";
    std::filesystem::create_directories(dir);
    const auto written = WriteAll(dir);
    std::string files;
    for (const auto& w : written) files += " '" + w.first + ".docx'";
    ASSERT_EQ(RunQuiet("cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir +
                       "/profile --headless --convert-to txt:Text --outdir '" + dir + "/txt'" + files),
              0);
    for (const auto& [stem, texts] : written) {
        SCOPED_TRACE(stem);
        const std::string txt = ReadBytes(dir + "/txt/" + stem + ".txt");
        ASSERT_FALSE(txt.empty());
        int checked = 0;
        for (const std::string& t : texts) {
            if (t.find_first_not_of(" \t\n") == std::string::npos || t.find('\t') != std::string::npos ||
                t.find('\n') != std::string::npos)
                continue;
            ++checked;
            EXPECT_NE(txt.find(t), std::string::npos) << t;
        }
        EXPECT_GT(checked, 0);
    }
}

// Python's zipfile finds no damaged entry and every XML part parses.
TEST(DocxWriterInterop, PackagesAreSoundZipWithWellFormedParts)
{
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 not installed";
    const std::string dir = DocxWorkFolder() + "/interop-zip";
    std::filesystem::create_directories(dir);
    const auto written = WriteAll(dir);
    ASSERT_EQ(written.size(), std::size(Fixtures));
    const std::string script =
        "import glob,sys,zipfile,xml.dom.minidom\n"
        "for f in glob.glob(sys.argv[1]+'/*.docx'):\n"
        "  z=zipfile.ZipFile(f)\n"
        "  assert z.testzip() is None, f\n"
        "  for n in z.namelist():\n"
        "    if n.endswith('.xml') or n.endswith('.rels'): xml.dom.minidom.parseString(z.read(n))\n";
    std::ofstream(dir + "/check.py") << script;
    EXPECT_EQ(RunQuiet("python3 '" + dir + "/check.py' '" + dir + "'"), 0);
}

// pandoc reads every package we write without an error.
TEST(DocxWriterInterop, PandocReadsThePackages)
{
    if (!HaveProgram("pandoc")) GTEST_SKIP() << "pandoc not installed";
    const std::string dir = DocxWorkFolder() + "/interop-pandoc";
    std::filesystem::create_directories(dir);
    for (const auto& [stem, texts] : WriteAll(dir)) {
        SCOPED_TRACE(stem);
        const std::string out = dir + "/" + stem + ".txt";
        ASSERT_EQ(RunQuiet("pandoc -f docx -t plain --wrap=none -o '" + out + "' '" + dir + "/" + stem + ".docx'"), 0);
        const std::string txt = ReadBytes(out);
        for (const std::string& t : texts)
            if (t.size() > 12 && t.find_first_of("\t\n*_[]#`<>\\") == std::string::npos) {
                EXPECT_NE(txt.find(t.substr(0, 12)), std::string::npos) << t;
                break;
            }
    }
}

} // namespace

// The page count of a plain-text document laid out here and by LibreOffice
// with the same metric-compatible font.
#include "tests/layout/PaginateSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

int32_t StartRealFonts(const char16_t* face);
void StopRealFonts();

using namespace layouttest;

namespace {

using zrv::test::HaveProgram;
using zrv::test::RunProgram;

// Deterministic plain text: paragraphs of 15 to 160 words.
std::vector<std::string> MakeParagraphs(int count)
{
    static const char* const words[] = {"the", "layout", "of", "pages", "follows", "lines", "and", "paragraphs",
                                        "measured", "in", "twips", "from", "font", "metrics", "at", "a",
                                        "fixed", "reference", "size", "so", "breaks", "stay", "where", "they",
                                        "fall", "whatever", "screen", "shows", "them", "document", "window"};
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::vector<std::string> out;
    for (int p = 0; p < count; ++p) {
        const int n = 15 + int(next() % 146);
        std::string s;
        for (int w = 0; w < n; ++w) {
            if (w)
                s += ' ';
            s += words[next() % (sizeof words / sizeof *words)];
        }
        s += '.';
        out.push_back(s);
    }
    return out;
}

class LibreOfficePagesTest : public PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        SetLayoutMeasurer(nullptr);
        serif = StartRealFonts(u"Liberation Serif");
    }
    void TearDown() override
    {
        PaginateFixture::TearDown();
        StopRealFonts();
    }
    int32_t serif = 0;
};

TEST_F(LibreOfficePagesTest, PlainTextPageCountMatches)
{
    if (!HaveProgram("soffice"))
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: page counts not compared";
    if (!HaveProgram("pdfinfo"))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed: page counts not compared";
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";

    const std::vector<std::string> pars = MakeParagraphs(420);
    char dirTemplate[] = "/tmp/zrv-lo-pages-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::filesystem::path dir = dirTemplate;
    {
        std::ofstream rtf(dir / "plain.rtf", std::ios::binary);
        rtf << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
               "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\headery720\\footery720"
               "\\sectd\\pard\\plain\\nowidctlpar\\sl240\\slmult0\\sb0\\sa0\\f0\\fs24\n";
        for (const std::string& p : pars)
            rtf << p << "\\par\n";
        rtf << "}";
    }
    const std::string profile = "-env:UserInstallation=file://" + (dir / "profile").string();
    const int rc = RunProgram({"soffice", profile, "--headless", "--norestore", "--convert-to", "pdf", "--outdir",
                               dir.string(), (dir / "plain.rtf").string()});
    const std::filesystem::path pdf = dir / "plain.pdf";
    if (rc != 0 || !std::filesystem::exists(pdf)) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "LibreOffice could not convert the document (status " << rc << ")";
    }
    ASSERT_EQ(RunProgram({"pdfinfo", pdf.string()}, (dir / "info.txt").string()), 0);
    int loPages = 0;
    {
        std::ifstream info(dir / "info.txt");
        std::string line;
        while (std::getline(info, line))
            if (line.rfind("Pages:", 0) == 0)
                loPages = std::atoi(line.c_str() + 6);
    }
    std::filesystem::remove_all(dir);
    ASSERT_GT(loPages, 0);

    for (const std::string& text : pars) {
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpFont, serif);
        p->AppendCode(cpSize, 24);
        p->AppendText(std::u16string(text.begin(), text.end()));
        p->AppendCode(icSpecial, scParMark);
        doc->Paragraphs->Add(p);
    }
    doc->StorySize[stMain] = doc->Paragraphs->Count();
    Run();
    const int ours = Pages();
    const double diff = 100.0 * std::abs(ours - loPages) / loPages;
    std::printf("page count: here %d, LibreOffice %d (%.1f %% apart)\n", ours, loPages, diff);
    RecordProperty("PagesHere", ours);
    RecordProperty("PagesLibreOffice", loPages);
    EXPECT_LE(diff, 5.0);
}

}

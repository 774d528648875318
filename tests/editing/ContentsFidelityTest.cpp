// A table of contents and an index saved as RTF read the same in the office suite.
#include <filesystem>
#include <regex>
#include <sstream>

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/DocSaver.h"
#include "tests/editing/PagedDocFixture.h"
#include "tests/formats/markup/MarkupTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;

namespace {

class ContentsFidelityTest : public FieldDocFixture {
protected:
    void TearDown() override
    {
        FieldDocFixture::TearDown();
        // Fonts registered by the writer go with the font manager it made.
        FreeRtfFontManager();
    }
    void Entry(int32_t par, std::u16string_view instruction)
    {
        TField* f = NewFieldOfType(ftXE);
        f->Text = instruction;
        doc->Markers->Add(f);
        InsertMarkerCode(*doc, par, 0, 0, icMarkStart, f->Handle);
        InsertMarkerCode(*doc, par, 0, AfterAllMarkers, icMarkEnd, f->Handle);
        doc->SetFlag(dfFieldIndexStale, true);
    }
};

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> out;
    // The suite's text export starts with a byte-order mark.
    std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::string Utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST_F(ContentsFidelityTest, TocAndIndexSavedAsRtfReadTheSameInTheOfficeSuite)
{
    if (!HaveProgram("soffice"))
        GTEST_SKIP() << "soffice not installed: the saved contents and index are not checked against it";
    StartNativeFormats();
    TextPar(u"");
    const char16_t* names[] = {u"Alpha", u"Beta", u"Gamma", u"Delta"};
    for (int i = 0; i < 4; ++i) {
        TextPar(names[i], Style(i % 2 ? u"Heading 2" : u"Heading 1"));
        Entry(doc->Paragraphs->Count() - 1, u"XE \"" + std::u16string(names[i]) + u"\"");
        for (int k = 0; k < 30; ++k)
            TextPar(u"Some text of the section, long enough to take a line of its own on the page.");
    }
    TextPar(u"");
    Run();
    CaretOf(*doc) = TDocPos{0, 0, 0, 0};
    BuildTableOfContents(*doc, TTocRequest{});
    const int32_t last = doc->ParCount() - 1;
    CaretOf(*doc) = TDocPos{last, 0, 0, 0};
    SelectionRanges(*doc).SetSingleRange(last, 0, last, 0);
    BuildIndex(*doc, u"INDEX \\z 1033");

    const std::string dir = zrv::test::ScratchDir();
    const std::string rtf = dir + "/contents.rtf";
    doc->FileName = std::u16string(rtf.begin(), rtf.end());
    TDocSavingOptions o;
    o.Format = dfmtRtf;
    SetDocRange(0, 0, doc->ParCount() - 1, doc->GetParLength(doc->ParCount() - 1), o.Range);
    ASSERT_EQ(doc->SaveToFile(o), 0);
    ASSERT_EQ(RunQuiet("soffice --headless -env:UserInstallation=file://" + dir + "/profile --convert-to "
                       "\"txt:Text (encoded):UTF8\" --outdir " + dir + " " + rtf),
              0);
    const std::vector<std::string> suite = SplitLines(ReadBytes(dir + "/contents.txt"));
    ASSERT_FALSE(suite.empty());
    // Each of our entries: the suite has the same text with a page number at most one off.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(Utf8(names[i]));
        const std::string ours = Utf8(TextOf(i));
        const std::regex entry("^(.*?)[ \\t]+([0-9]+)$");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(ours, m, entry)) << ours;
        const std::string title = m[1];
        const int page = std::stoi(m[2]);
        bool found = false;
        for (const std::string& line : suite) {
            std::smatch n;
            if (std::regex_match(line, n, entry) && n[1] == title) {
                EXPECT_LE(std::abs(std::stoi(n[2]) - page), 1) << line;
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "no entry " << title << " in:\n" << ReadBytes(dir + "/contents.txt");
    }
    // The index lines come back too.
    for (const char16_t* name : names) {
        const std::string prefix = Utf8(name) + ", ";
        EXPECT_TRUE(std::any_of(suite.begin(), suite.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }))
            << prefix;
    }
}

} // namespace

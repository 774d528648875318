// The DOCX writer: fixtures written as DOCX open again to the same model, and
// other programs read what it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "formats/native/DocIO.h"
#include "formats/native/PostLoad.h"
#include "tests/formats/markup/DocxTestUtil.h"
#include "tests/formats/native/ModelText.h"

using namespace zrv::test;

namespace {

std::string FirstDifferences(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string out, l1, l2;
    for (int shown = 0; shown < 6;) {
        const bool more1 = bool(std::getline(x, l1)), more2 = bool(std::getline(y, l2));
        if (!more1 && !more2) break;
        if (more1 && more2 && l1 == l2) continue;
        out += "- " + (more1 ? l1 : "(end)") + "\n+ " + (more2 ? l2 : "(end)") + "\n";
        ++shown;
    }
    return out;
}

// Section ranges are derived: brought up to date before they are compared.
std::string Model(TDoc* doc)
{
    UpdateSectionRanges(*doc);
    return TModelText(doc, {true, false}).Text();
}

struct TFixture {
    const char* Path; // below tests/data
};
const TFixture Fixtures[] = {
    {"markup/docx/lo_rich.docx"},         {"markup/docx/lo_lists.docx"},
    {"markup/docx/pandoc_rich.docx"},     {"native/roundtrip/formatting.rtf"},
    {"native/roundtrip/fields-notes.rtf"}, {"native/roundtrip/lists.rtf"},
    {"native/roundtrip/sections.rtf"},    {"native/roundtrip/tables.rtf"},
    {"native/roundtrip/pictures-shapes.rtf"}, {"markup/docx/lo_textbox.docx"},
};

class DocxWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDocxReading();
        InstallPostLoadFixUps();
    }
};

std::string WrittenPath(const char* fixture, const char* suffix)
{
    return DocxWorkFolder() + "/rt-" + std::filesystem::path(fixture).stem().string() + suffix + ".docx";
}

// Written and read back, the main story has the same paragraph texts,
// special characters and markers included.
TEST_F(DocxWriter, FixturesKeepTheirTexts)
{
    for (const TFixture& f : Fixtures) {
        SCOPED_TRACE(f.Path);
        TDoc* first = OpenDocxFile(DataPath(f.Path));
        ASSERT_NE(first, nullptr);
        const std::string out = WrittenPath(f.Path, "");
        ASSERT_TRUE(SaveDocxFile(first, out));
        TDoc* second = OpenDocxFile(out);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(DocxMainTexts(first), DocxMainTexts(second));
        FreeDocxDoc(first);
        FreeDocxDoc(second);
    }
}

// What our reader made of our own package is what we write again: the model
// of the second reading equals that of the first, formats, styles and
// sections included.
TEST_F(DocxWriter, WritingAgainGivesTheSameModel)
{
    for (const TFixture& f : Fixtures) {
        SCOPED_TRACE(f.Path);
        TDoc* first = OpenDocxFile(DataPath(f.Path));
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(SaveDocxFile(first, WrittenPath(f.Path, "1")));
        FreeDocxDoc(first);
        TDoc* second = OpenDocxFile(WrittenPath(f.Path, "1"));
        ASSERT_NE(second, nullptr);
        ASSERT_TRUE(SaveDocxFile(second, WrittenPath(f.Path, "2")));
        TDoc* third = OpenDocxFile(WrittenPath(f.Path, "2"));
        ASSERT_NE(third, nullptr);
        const std::string a = Model(second), b = Model(third);
        EXPECT_TRUE(a == b) << FirstDifferences(a, b);
        FreeDocxDoc(second);
        FreeDocxDoc(third);
    }
}

// The styles, sections with their header and footer stories, lists, table
// rows and shapes of a model; without the main paragraphs (another format's
// reader spells the same formats in other codes), and with marker numbers
// left out (they count the main text's markers).
std::string StylesSectionsLists(const std::string& model)
{
    std::istringstream in(model);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("doc:", 0) == 0 || line.rfind("P", 0) == 0) continue;
        out += std::regex_replace(line, std::regex("M[0-9]+"), "M") + "\n";
    }
    return out;
}

// Read by the same reader, a DOCX fixture and our writing of it give the
// same styles, sections, lists, tables and pictures.
TEST_F(DocxWriter, DocxFixturesGiveTheSameModelBack)
{
    for (const TFixture& f : Fixtures) {
        if (std::filesystem::path(f.Path).extension() != ".docx") continue;
        SCOPED_TRACE(f.Path);
        TDoc* first = OpenDocxFile(DataPath(f.Path));
        ASSERT_NE(first, nullptr);
        const std::string a = StylesSectionsLists(Model(first));
        ASSERT_TRUE(SaveDocxFile(first, WrittenPath(f.Path, "m")));
        TDoc* second = OpenDocxFile(WrittenPath(f.Path, "m"));
        ASSERT_NE(second, nullptr);
        const std::string b = StylesSectionsLists(Model(second));
        EXPECT_TRUE(a == b) << FirstDifferences(a, b);
        FreeDocxDoc(first);
        FreeDocxDoc(second);
    }
}

} // namespace

// The DOCX writer: fixtures written as DOCX open again to the same model, and
// other programs read what it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

bool SaveDocx(TDoc* doc, const std::string& path)
{
    doc->FileName = zrv::platform::Utf8ToUtf16(path);
    TDocSavingOptions o;
    o.Format = dfmtDocx;
    GetMainTextRange(doc, o.Range);
    const bool ok = doc->SaveToFile(o) == 0;
    doc->CloseFileHandle();
    return ok;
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
    {"native/roundtrip/pictures-shapes.rtf"},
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
        ASSERT_TRUE(SaveDocx(first, out));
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
        ASSERT_TRUE(SaveDocx(first, WrittenPath(f.Path, "1")));
        FreeDocxDoc(first);
        TDoc* second = OpenDocxFile(WrittenPath(f.Path, "1"));
        ASSERT_NE(second, nullptr);
        ASSERT_TRUE(SaveDocx(second, WrittenPath(f.Path, "2")));
        TDoc* third = OpenDocxFile(WrittenPath(f.Path, "2"));
        ASSERT_NE(third, nullptr);
        const std::string a = Model(second), b = Model(third);
        EXPECT_TRUE(a == b) << FirstDifferences(a, b);
        FreeDocxDoc(second);
        FreeDocxDoc(third);
    }
}

} // namespace

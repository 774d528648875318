// OpenDocument files made by LibreOffice open to the text LibreOffice itself
// exports; damaged packages fail with the frame's message; saved fuzzing
// cases replay without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#define LLVMFuzzerTestOneInput OdtFuzzOneInput
#include "fuzz/odt_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "document/Navigation.h"
#include "document/Numbering.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "tests/formats/markup/MarkupTestUtil.h"
#include "tests/formats/markup/OdtTestUtil.h"

using namespace zrv::test;

namespace {

std::map<std::string, int> Words(const std::string& text)
{
    std::map<std::string, int> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        // The object replacement character and the byte order mark are no words.
        for (const std::string junk : {"\xEF\xBF\xBC", "\xEF\xBB\xBF"})
            for (size_t at; (at = w.find(junk)) != std::string::npos;) w.erase(at, junk.size());
        if (!w.empty()) ++words[w];
    }
    return words;
}

// Words of a that b lacks, counted with repetition.
int Missing(const std::map<std::string, int>& a, const std::map<std::string, int>& b)
{
    int n = 0;
    for (const auto& [w, count] : a) {
        auto it = b.find(w);
        n += std::max(0, count - (it == b.end() ? 0 : it->second));
    }
    return n;
}

int Total(const std::map<std::string, int>& a)
{
    int n = 0;
    for (const auto& entry : a) n += entry.second;
    return n;
}

}

// Word-level tolerance: LibreOffice's text export shows bullets and note
// marks, refreshes date and page fields and leaves frames out; the
// paragraphs here carry the numbers of numbered lists, not bullets, keep the
// stored field texts and the frames' text. So at most 8 % of LibreOffice's
// words may be missing and at most 10 % of the reader's words extra (the
// fixtures come to about 3 % and 7 %).
TEST(OdtFidelity, LibreOfficeDocumentsGiveLibreOfficesText)
{
    // rich: written as OpenDocument; pandoc: a DOCX file from pandoc, converted by LibreOffice.
    for (const std::string name : {"rich", "pandoc"}) {
        SCOPED_TRACE(name);
        OdtDoc doc(DataPath("markup/odt/" + name + ".odt"));
        ASSERT_TRUE(doc.Opened);
        // With the list labels the numbering gives, as LibreOffice writes them.
        RenumberLists(*doc.Doc);
        std::string ours;
        for (int32_t i = 0; i < doc->StorySize[stMain]; ++i) {
            std::u16string line = GetParTextWithLabel(*doc.Doc, i);
            for (char16_t& ch : line)
                if (ch < 0x20 || ch == 0xFFFC) ch = u' ';
            ours += zrv::platform::Utf16ToUtf8(line) + "\n";
        }
        const auto expected = Words(ReadBytes(DataPath("markup/odt/" + name + ".txt")));
        const auto got = Words(ours);
        const int missing = Missing(expected, got), extra = Missing(got, expected);
        EXPECT_LE(missing * 100, Total(expected) * 8) << "missing " << missing << " of " << Total(expected) << "\n" << ours;
        EXPECT_LE(extra * 100, Total(got) * 10) << "extra " << extra << " of " << Total(got) << "\n" << ours;
    }
}

TEST(OdtFidelity, RichLibreOfficeDocumentKeepsItsStructure)
{
    OdtDoc doc(DataPath("markup/odt/rich.odt"));
    ASSERT_TRUE(doc.Opened);
    // The structure behind the text.
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stFootnotes), (std::vector<std::string>{"^The footnote text."}));
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stEndnotes), (std::vector<std::string>{"^The endnote text."}));
    const auto headers = OdtStoryTexts(doc.Doc, stHeaders);
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Landscape header"), headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Left page header"), headers.end());
    bool twoColumns = false, landscape = false;
    for (int i = 0; i < doc->Sections->Count(); ++i) {
        const TSection* s = doc->Sections.At(i);
        twoColumns |= s->Format.ColumnCount == 2 && s->Format.LineBetween == 1;
        landscape |= s->PageSetup.Landscape == 1 && s->PageSetup.Width > s->PageSetup.Height;
    }
    EXPECT_TRUE(twoColumns);
    EXPECT_TRUE(landscape);
    // The picture, and the frame anchored to its paragraph: a text box with its text.
    ASSERT_EQ(doc->Shapes->Count(), 2);
    int textBoxes = 0;
    for (int i = 0; i < doc->Shapes->Count(); ++i) {
        int32_t first = 0, last = 0;
        textBoxes += GetShapeTextRange(*doc->Shapes.At(i), first, last) ? 1 : 0;
    }
    EXPECT_EQ(textBoxes, 1);
    EXPECT_GE(doc->Lists->Count(), 3);
}

TEST(OdtFidelity, DamagedPackagesFailWithTheFramesMessage)
{
    const std::string good = ReadBytes(DataPath("markup/odt/rich.odt"));
    const size_t content = good.find("content.xml");
    ASSERT_NE(content, std::string::npos);
    // Bytes well inside content.xml's compressed data.
    const size_t inside = content + 11 + 400;
    std::string flipped = good;
    for (size_t i = inside; i < inside + 32; ++i) flipped[i] = char(flipped[i] ^ 0x5A);
    std::string renamed = good;
    for (size_t at = 0; (at = renamed.find("content.xml", at)) != std::string::npos; at += 11) renamed.replace(at, 11, "kontent.xml");
    const std::string garbage = WriteOdt("garbage.odt", {{"content.xml", "no markup at all"}});
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"corrupt content", flipped}, {"no content", renamed}, {"truncated", good.substr(0, good.size() / 2)},
                 {"not xml", ReadBytes(garbage)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ScratchDir() + "/damaged.odt";
        WriteBytes(path, c.bytes);
        // As the open dialog's file type asks for it.
        OdtDoc doc(path, dfmtOdt);
        EXPECT_FALSE(doc.Opened);
        ASSERT_FALSE(OdtMessages().empty());
        EXPECT_NE(OdtMessages().back().find("damaged.odt"), std::string::npos) << OdtMessages().back();
    }
}

TEST(OdtFidelity, SavedFuzzingCasesReplay)
{
    StartOdtReading();
    std::vector<std::string> cases;
    for (const auto& e : std::filesystem::directory_iterator(DataPath("markup/fuzz/odt")))
        if (e.is_regular_file()) cases.push_back(e.path().string());
    ASSERT_FALSE(cases.empty());
    std::sort(cases.begin(), cases.end());
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        const std::string data = ReadBytes(c);
        EXPECT_EQ(OdtFuzzOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
    }
}

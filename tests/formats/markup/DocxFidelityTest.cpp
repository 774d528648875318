// Real files written by LibreOffice, by pandoc and on a template that Word
// wrote (python-docx's) open to the paragraph texts
// that LibreOffice itself gives for them (its text export, kept beside each
// fixture; make_docx_fixtures.sh writes both).
//
// Tolerance: the main story's words and LibreOffice's words, list labels left
// out of both, may differ by a word-level edit distance of at most 5 % of
// LibreOffice's word count (at least 3): note reference numbers, which the
// text export writes as text and the model keeps as codes, account for most.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "document/Borders.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "tests/formats/markup/DocxTestUtil.h"
#include "tests/formats/markup/MarkupTestUtil.h"

namespace {

using namespace zrv::test;

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool IsListLabel(const std::string& w)
{
    static const char* const Bullets[] = {"•", "◦", "▪", "–", "-", "*", "·"};
    for (const char* b : Bullets)
        if (w == b) return true;
    if (w.size() < 2 || (w.back() != '.' && w.back() != ')')) return false;
    return std::all_of(w.begin(), w.end() - 1, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) &&
           w.size() <= 5;
}

// LibreOffice's export indents list items and starts them with their label.
std::vector<std::string> LibreOfficeWords(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = Words(line);
        if (!w.empty() && !line.empty() && line[0] == ' ' && IsListLabel(w[0])) w.erase(w.begin());
        out.insert(out.end(), w.begin(), w.end());
    }
    return out;
}

size_t EditDistance(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

}

TEST(DocxFidelity, RealFilesOpenToLibreOfficeTexts)
{
    for (const char* name : {"lo_rich", "lo_lists", "pandoc_rich", "word_template"}) {
        SCOPED_TRACE(name);
        TDoc* doc = OpenDocxFile(DataPath(std::string("markup/docx/") + name + ".docx"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->FileFormat, dfmtDocx);
        std::string ours;
        for (const std::string& t : DocxMainTexts(doc)) ours += t + "\n";
        // Pictures are objects, not words.
        for (size_t at; (at = ours.find("\xEF\xBF\xBC")) != std::string::npos;) ours.erase(at, 3);
        const std::vector<std::string> mine = Words(ours);
        const std::vector<std::string> theirs =
            LibreOfficeWords(ReadBytes(DataPath(std::string("markup/docx/") + name + ".lo.txt")));
        ASSERT_GT(theirs.size(), 40u);
        const size_t distance = EditDistance(mine, theirs);
        EXPECT_LE(distance, std::max<size_t>(3, theirs.size() * 5 / 100)) << ours;
        FreeDocxDoc(doc);
    }
}

// Text boxes keep their text, as LibreOffice reads them (its text export leaves
// them out; its own reading is stored), and their look: each box stands at its
// anchor as a block with the box's line, fill and width. LibreOffice puts a
// box after its anchor's text, so the words are compared without their order.
TEST(DocxFidelity, TextBoxesKeepTheTextAndLookLibreOfficeReads)
{
    TDoc* doc = OpenDocxFile(DataPath("markup/docx/lo_textbox.docx"));
    ASSERT_NE(doc, nullptr);
    std::string ours;
    for (const std::string& t : DocxMainTexts(doc)) ours += t + "\n";
    std::vector<std::string> mine = Words(ours);
    std::vector<std::string> theirs = Words(ReadBytes(DataPath("markup/docx/lo_textbox.lo.txt")));
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(EditDistance(mine, theirs), 0u) << ours;
    // A4 with 2 cm margins: 9,638 twips of text. The first box floats, 6 cm
    // wide, 2 cm into the column, with a hairline: a text box shape whose text
    // follows its anchor paragraph. The second stands in the line: a block.
    const std::vector<std::string> texts = DocxMainTexts(doc);
    auto firstOf = [&](const char* text) { return int(std::find(texts.begin(), texts.end(), text) - texts.begin()); };
    const int floating = firstOf("Boxed first line of the sidebar");
    ASSERT_LT(floating, int(texts.size())) << ours;
    ASSERT_EQ(doc->Shapes->Count(), 1);
    TShape& shape = *doc->Shapes.At(0);
    int32_t first = -1, last = -1;
    ASSERT_TRUE(GetShapeTextRange(shape, first, last));
    EXPECT_EQ(first, floating);
    EXPECT_EQ(last, floating + 1);
    const TShapeProps& p = *shape.Props;
    EXPECT_EQ(p.GetValue(spFillColor), 0xCF9F72);
    EXPECT_EQ(p.GetValue(448), 0xA46534);
    EXPECT_EQ(p.GetValue(459), EmuPerTwip);
    EXPECT_EQ(p.Stored.left, 1134);
    EXPECT_EQ(p.Stored.right - p.Stored.left, 3401);
    const int inlineBox = firstOf("Inline callout words");
    ASSERT_LT(inlineBox, int(texts.size())) << ours;
    const TParFormat& f = doc->Paragraphs->Obj<TPar>(inlineBox)->Format;
    const TBorderSet& b = GetBorderSet(GetParAttr(f, ppBorders));
    EXPECT_EQ(b.B[bdTop].Style, bsSingle);
    EXPECT_EQ(b.B[bdTop].Color, 0xA46534);
    EXPECT_EQ(b.B[bdLeft].Width, 1);
    EXPECT_EQ(GetParAttr(f, ppShading), 0xCF9F72);
    EXPECT_EQ(GetParAttr(f, ppLeftIndent), 1);
    EXPECT_EQ(GetParAttr(f, ppRightIndent), 9638 - 2267 + 1);
    EXPECT_TRUE(GetParAttr(doc->Paragraphs->Obj<TPar>(inlineBox + 1)->Format, ppBorders) <= 0);
    FreeDocxDoc(doc);
}

TEST(DocxFidelity, RichStructureIsKept)
{
    TDoc* doc = OpenDocxFile(DataPath("markup/docx/lo_rich.docx"));
    ASSERT_NE(doc, nullptr);
    // Three sections (continuous with two columns, then a new page), headers and footers, both kinds of notes.
    ASSERT_EQ(doc->Sections->Count(), 3);
    EXPECT_EQ(doc->Sections.At(1)->Format.ColumnCount, 2);
    EXPECT_EQ(doc->Sections.At(0)->Format.BreakKind, 0);
    EXPECT_EQ(doc->Sections.At(1)->Format.BreakKind, 1);
    EXPECT_NE(doc->Sections.At(0)->HeadersFooters[hfHeader], 0);
    EXPECT_NE(doc->Sections.At(0)->HeadersFooters[hfFooter], 0);
    EXPECT_GT(doc->StorySize[stFootnotes], 0);
    EXPECT_GT(doc->StorySize[stEndnotes], 0);
    EXPECT_GT(doc->StorySize[stHeaders], 0);
    // The merged table: three rows, the first cell merged down, the last row of two cells.
    ASSERT_EQ(doc->Rows->Count(), 3);
    const auto* first = doc->Rows.At(0);
    const auto* second = doc->Rows.At(1);
    const auto* third = doc->Rows.At(2);
    EXPECT_EQ(first->CellCount, 3);
    EXPECT_TRUE(first->Cells[0].MergeStart && first->Cells[0].Merged);
    EXPECT_TRUE(second->Cells[0].Merged && !second->Cells[0].MergeStart);
    EXPECT_EQ(third->CellCount, 2);
    EXPECT_EQ(doc->Shapes->Count(), 1);
    FreeDocxDoc(doc);
}

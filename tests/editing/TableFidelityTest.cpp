// A table built, merged and split by the table operations, saved as RTF,
// reads in the office suite with the same cell texts in the same grid.
#include <cstdlib>
#include <regex>

#include "tests/editing/TableFixture.h"
#include "tests/formats/native/RtfWriteTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using TGrid = std::vector<std::vector<std::u16string>>;

using zrv::test::HaveProgram;

std::u16string Utf16(const std::string& s)
{
    std::u16string out;
    for (unsigned char c : s)
        out.push_back(char16_t(c)); // the cell texts are ASCII
    return out;
}

// The first table of an HTML file: per row the texts of its cells, paragraphs joined by "\n".
TGrid HtmlTable(const std::string& html)
{
    TGrid grid;
    const size_t start = html.find("<table"), end = html.find("</table>");
    if (start == std::string::npos || end == std::string::npos)
        return grid;
    const std::string table = html.substr(start, end - start);
    const std::regex row("<tr[^>]*>([\\s\\S]*?)</tr>", std::regex::icase);
    const std::regex cell("<td[^>]*>([\\s\\S]*?)</td>", std::regex::icase);
    const std::regex tag("<[^>]*>");
    for (auto r = std::sregex_iterator(table.begin(), table.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string cells = (*r)[1];
        std::vector<std::u16string> texts;
        for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c) {
            std::string inner = std::regex_replace(std::string((*c)[1]), std::regex("</p>", std::regex::icase), "\x01");
            inner = std::regex_replace(inner, tag, "");
            std::string text;
            for (char ch : inner)
                if (ch == '\x01')
                    text += '\n';
                else if (ch != '\r' && ch != '\n')
                    text += ch;
            // Blank paragraphs and spacing around them are the suite's own.
            text = std::regex_replace(text, std::regex("[ \\t]*\n[ \\t]*"), "\n");
            text = std::regex_replace(text, std::regex("\n+"), "\n");
            text = std::regex_replace(text, std::regex("^[ \t\n]+|[ \t\n]+$"), "");
            texts.push_back(Utf16(text));
        }
        grid.push_back(texts);
    }
    return grid;
}

class TableFidelityTest : public TableFixture {
protected:
    zrv::test::DocumentUnits units;
};

TEST_F(TableFidelityTest, AMergedAndSplitTableReadsTheSameInTheOfficeSuite)
{
    if (!HaveProgram("soffice"))
        GTEST_SKIP() << "soffice not installed: the table is not checked against the office suite";
    Build({u"before"});
    SetCaret(0, 6);
    // Three rows of three cells 2000 twips wide.
    TList rowList;
    std::vector<TableRowData> blocks(3);
    for (TableRowData& d : blocks) {
        InitTableRowData(d, 3);
        for (int c = 0; c < 3; ++c)
            d.Cells[c].RightEdge = 2000 * (c + 1);
        rowList.Add(&d);
    }
    PerformOperation(doc, TOpInsertTable{3, 3, &rowList});
    ASSERT_EQ(Grid(1).size(), 3u);
    // Cell texts, from the last cell up so the paragraph numbers stay put.
    for (int r = 2; r >= 0; --r)
        for (int c = 2; c >= 0; --c) {
            const std::u16string text = std::u16string(1, char16_t(u'a' + c)) + char16_t(u'1' + r);
            InsertPlainText(*doc, text, TDocPos{1 + r * 4 + c, 0, 0, 0}, 0);
        }
    // Merge a1 and b1; split c3 into two columns.
    Select(1, 0, 2, 2);
    RunOperation(doc, opMergeCells);
    SetCaret(11, 0); // c3: the merged first row has one paragraph more
    PerformOperation(doc, TSplitCellsArgs{2, 1});
    const TGrid expected{{u"a1\nb1", u"c1"}, {u"a2", u"b2", u"c2"}, {u"a3", u"b3", u"c3", u""}};
    ASSERT_EQ(Grid(1), expected);

    const std::string dir = zrv::test::ScratchDir();
    const std::string rtf = dir + "/table.rtf";
    ASSERT_TRUE(zrv::test::SaveToFile(doc, rtf));
    doc->CloseFileHandle();
    const std::string command = "soffice --headless -env:UserInstallation=file://" + dir +
                                "/profile --convert-to html --outdir '" + dir + "/html' '" + rtf + "'";
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    EXPECT_EQ(HtmlTable(zrv::test::ReadBytes(dir + "/html/table.html")), expected);
}

} // namespace

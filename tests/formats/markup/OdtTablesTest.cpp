// OpenDocument tables open as rows of cells with their widths, spans,
// merges, shading and borders; they survive saving as RTF and DOCX; bad
// table markup neither crashes nor runs away; documents that may not hold
// tables get the cells' paragraphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "document/DocFlags.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "formats/native/DocIO.h"
#include "foundation/Program.h"
#include "tests/formats/markup/OdtTestUtil.h"

using namespace zrv::test;

namespace {

// The rows of the document in table order.
std::vector<TTableRow*> Rows(TDoc* doc)
{
    std::vector<TTableRow*> rows;
    for (int32_t p = 0; p < doc->ParCount(); ++p)
        for (const TContentItem& item : doc->Par(p)->Items())
            if (item.IsCode() && item.Code() == icRowEnd) rows.push_back(TableRowOfHandle(item.Arg()));
    return rows;
}

// Every row end closes as many cells as its row holds, and every cell and
// row end stands in a paragraph marked as in a table.
void ExpectSoundTables(TDoc* doc)
{
    int cells = 0;
    for (int32_t p = 0; p < doc->ParCount(); ++p) {
        SCOPED_TRACE("paragraph " + std::to_string(p));
        const bool inTable = ParInTable(*doc, p);
        for (const TContentItem& item : doc->Par(p)->Items()) {
            if (!item.IsCode()) continue;
            if (item.Code() == icCellEnd) {
                EXPECT_TRUE(inTable);
                ++cells;
            } else if (item.Code() == icRowEnd) {
                EXPECT_TRUE(inTable);
                const TTableRow* row = TableRowOfHandle(item.Arg());
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->CellCount, cells);
                EXPECT_LE(row->CellCount, MaxTableCells);
                cells = 0;
            }
        }
        if (!inTable) {
            EXPECT_EQ(cells, 0) << "cells left open before a paragraph outside the table";
        }
    }
}

std::string Table(const std::string& rows, const std::string& columns = "<table:table-column/><table:table-column/>")
{
    return "<table:table>" + columns + rows + "</table:table>";
}

std::string Cell(const std::string& text, const std::string& attrs = {})
{
    return "<table:table-cell" + attrs + "><text:p>" + text + "</text:p></table:table-cell>";
}

std::string Row(const std::string& cells) { return "<table:table-row>" + cells + "</table:table-row>"; }

}

// LibreOffice's table from HTML: a repeated header row with shading, a cell
// spanning two columns, one spanning two rows, borders, and a table in a cell.
TEST(OdtTables, LibreOfficeTableBecomesRowsWithSpansMergesAndFormats)
{
    OdtDoc doc(DataPath("markup/odt/tables.odt"));
    ASSERT_TRUE(doc.Opened);
    ExpectSoundTables(doc.Doc);
    const std::vector<TTableRow*> rows = Rows(doc.Doc);
    ASSERT_EQ(rows.size(), 3u);
    const TTableRow& head = *rows[0];
    const TTableRow& spans = *rows[1];
    const TTableRow& last = *rows[2];
    EXPECT_EQ(head.HeaderRow, 1);
    EXPECT_EQ(spans.HeaderRow, 0);
    ASSERT_EQ(head.CellCount, 3);
    ASSERT_EQ(spans.CellCount, 2);
    ASSERT_EQ(last.CellCount, 3);

    // 80 % of the text width, shared 25570 : 17368 : 9488 by the columns.
    EXPECT_EQ(head.PreferredWidth, 4000);
    const TPageSetup& page = doc->Sections.At(0)->PageSetup;
    const int32_t width = (page.Width - page.LeftMargin - page.RightMargin) * 80 / 100;
    EXPECT_NEAR(head.Cells[0].RightEdge - head.Left, width * 25570 / 52426, 3);
    EXPECT_NEAR(head.Cells[2].RightEdge - head.Left, width, 3);
    // The wide cell ends where the second column does; the tall one spans the third.
    EXPECT_EQ(spans.Cells[0].RightEdge, head.Cells[1].RightEdge);
    EXPECT_EQ(spans.Cells[1].RightEdge, head.Cells[2].RightEdge);
    EXPECT_EQ(spans.Cells[1].MergeStart, 1);
    EXPECT_EQ(spans.Cells[1].Merged, 1);
    EXPECT_EQ(spans.Cells[1].VerticalAlign, cvaBottom);
    EXPECT_EQ(last.Cells[2].Merged, 1);
    EXPECT_EQ(last.Cells[2].MergeStart, 0);
    EXPECT_EQ(last.Cells[2].RightEdge, head.Cells[2].RightEdge);
    // The merged cell closes with the covered cell's bottom border.
    EXPECT_EQ(spans.Cells[1].Borders[cbBottom].Width, 15);

    // #336699, a 0.75pt grey border, paddings of 0.0417in (lengths in hundredths of their unit).
    for (int i = 0; i < 3; ++i) EXPECT_EQ(head.Cells[i].Shading, 0x996633) << i;
    EXPECT_NE(spans.Cells[0].Shading, 0x996633);
    EXPECT_EQ(head.Cells[0].Borders[cbLeft].Style, bsSingle);
    EXPECT_EQ(head.Cells[0].Borders[cbLeft].Width, 15);
    EXPECT_EQ(head.Cells[0].Borders[cbLeft].Color, 0x808080);
    EXPECT_EQ(spans.Cells[0].Borders[cbTop].Style, bsNone);
    EXPECT_EQ(head.Cells[0].PaddingLeft, 58);
    EXPECT_EQ(head.Cells[0].VerticalAlign, cvaCenter);

    // The inner table's cells are paragraphs of the outer cell.
    const std::vector<std::string> texts = OdtStoryTexts(doc.Doc, stMain);
    const auto at = std::find(texts.begin(), texts.end(), "Outer text");
    ASSERT_NE(at, texts.end());
    ASSERT_GE(texts.end() - at, 3);
    EXPECT_EQ(*(at + 1), "Inner 1");
    EXPECT_EQ(*(at + 2), "Inner 2");
    const int32_t outer = int32_t(at - texts.begin());
    EXPECT_TRUE(InSameCell(*doc.Doc, outer, outer + 2));
    EXPECT_FALSE(ParInTable(*doc.Doc, 0));
    EXPECT_EQ(texts.front(), "Before the table.");
    EXPECT_FALSE(ParInTable(*doc.Doc, int32_t(std::find(texts.begin(), texts.end(), "After the table.") - texts.begin())));
}

// pandoc's table through DOCX: absolute column widths, an indent, a header row
// with a black bottom border and no other borders.
TEST(OdtTables, AbsoluteWidthsIndentAndHeaderBorder)
{
    OdtDoc doc(DataPath("markup/odt/pandoc-table.odt"));
    ASSERT_TRUE(doc.Opened);
    ExpectSoundTables(doc.Doc);
    const std::vector<TTableRow*> rows = Rows(doc.Doc);
    ASSERT_EQ(rows.size(), 3u);
    for (const TTableRow* row : rows) {
        ASSERT_EQ(row->CellCount, 2);
        // -0.075in, 2.75in and 2.7493in, read in hundredths of an inch as the reader reads lengths.
        EXPECT_EQ(row->Left, -115);
        EXPECT_EQ(row->Cells[0].RightEdge, -115 + 3960);
        EXPECT_EQ(row->Cells[1].RightEdge, -115 + 3960 + 3960);
        EXPECT_EQ(row->PreferredWidth, 0);
        EXPECT_EQ(row->Cells[0].PaddingLeft, 115);
        EXPECT_EQ(row->Cells[0].PaddingTop, 0);
    }
    EXPECT_EQ(rows[0]->HeaderRow, 1);
    EXPECT_EQ(rows[1]->HeaderRow, 0);
    EXPECT_EQ(rows[0]->Cells[1].Borders[cbBottom].Style, bsSingle);
    EXPECT_EQ(rows[0]->Cells[1].Borders[cbBottom].Color, 0);
    EXPECT_EQ(rows[0]->Cells[1].Borders[cbTop].Style, bsNone);
    EXPECT_EQ(rows[1]->Cells[0].Borders[cbBottom].Style, bsNone);
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stMain),
              (std::vector<std::string>{"Before.", "Name", "Count", "", "Apple", "3", "", "Pear", "12", "", "After."}));
}

// Row heights, table alignment and width, row and cell shading, repeated
// columns and cells, covered cells of a span over two rows and two columns.
TEST(OdtTables, PropertiesFromAutomaticStyles)
{
    const std::string automatic =
        "<style:style style:name=\"T\" style:family=\"table\"><style:table-properties style:width=\"3in\" table:align=\"center\"/></style:style>"
        "<style:style style:name=\"C\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"1in\"/></style:style>"
        "<style:style style:name=\"R1\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"0.5in\" fo:background-color=\"#00FF00\"/></style:style>"
        "<style:style style:name=\"R2\" style:family=\"table-row\"><style:table-row-properties style:min-row-height=\"1cm\"/></style:style>"
        "<style:style style:name=\"X\" style:family=\"table-cell\"><style:table-cell-properties fo:background-color=\"#FF0000\" "
        "fo:border=\"1pt dotted #0000FF\" fo:border-right=\"none\" fo:padding=\"0.1in\" fo:padding-top=\"2pt\" style:vertical-align=\"middle\"/></style:style>";
    const std::string body =
        "<table:table table:style-name=\"T\"><table:table-column table:style-name=\"C\" table:number-columns-repeated=\"3\"/>"
        "<table:table-row table:style-name=\"R1\">" + Cell("a", " table:style-name=\"X\" table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\"") +
        "<table:covered-table-cell/>" + Cell("b") + "</table:table-row>"
        "<table:table-row table:style-name=\"R2\"><table:covered-table-cell/><table:covered-table-cell/>" + Cell("c") + "</table:table-row>"
        "<table:table-row><table:table-cell table:number-columns-repeated=\"3\"/></table:table-row></table:table>";
    OdtDoc doc(WriteOdt("props.odt", {{"content.xml", OdtContent(body, automatic)}}));
    ASSERT_TRUE(doc.Opened);
    ExpectSoundTables(doc.Doc);
    const std::vector<TTableRow*> rows = Rows(doc.Doc);
    ASSERT_EQ(rows.size(), 3u);
    const TTableRow& first = *rows[0];
    EXPECT_EQ(first.Alignment, taCenter);
    EXPECT_EQ(first.Left, 0);
    EXPECT_EQ(first.Height, -720);
    EXPECT_EQ(rows[1]->Height, 567);
    EXPECT_EQ(rows[2]->Height, 0);
    ASSERT_EQ(first.CellCount, 2);
    EXPECT_EQ(first.Cells[0].RightEdge, 2880);
    EXPECT_EQ(first.Cells[1].RightEdge, 4320);
    // The cell's own colour wins over the row's; the row's fills the rest.
    EXPECT_EQ(first.Cells[0].Shading, 0x0000FF);
    EXPECT_EQ(first.Cells[1].Shading, 0x00FF00);
    EXPECT_EQ(first.Cells[0].MergeStart, 1);
    const TTableCell& x = first.Cells[0];
    EXPECT_EQ(x.Borders[cbLeft].Style, bsSingle);  // every line style is drawn single
    EXPECT_EQ(x.Borders[cbLeft].Width, 20);
    EXPECT_EQ(x.Borders[cbLeft].Color, 0xFF0000);
    EXPECT_EQ(x.Borders[cbRight].Style, bsNone);
    EXPECT_EQ(x.PaddingLeft, 144);
    EXPECT_EQ(x.PaddingTop, 40);
    EXPECT_EQ(x.VerticalAlign, cvaCenter);
    // The two covered cells below the span are one continuation as wide as the span.
    ASSERT_EQ(rows[1]->CellCount, 2);
    EXPECT_EQ(rows[1]->Cells[0].Merged, 1);
    EXPECT_EQ(rows[1]->Cells[0].MergeStart, 0);
    EXPECT_EQ(rows[1]->Cells[0].RightEdge, 2880);
    EXPECT_EQ(rows[2]->CellCount, 3);
    EXPECT_EQ(rows[2]->Cells[2].RightEdge, 4320);
}

// Markup no producer should write, and spreadsheet-sized repeats: each opens
// quickly to sound rows.
TEST(OdtTables, BadTableMarkupStaysSound)
{
    const std::string huge = "<table:table-row table:number-rows-repeated=\"1000000\">"
                             "<table:table-cell table:number-columns-repeated=\"1000000\"/></table:table-row>";
    std::string wide;
    for (int i = 0; i < 70; ++i) wide += Cell(std::to_string(i));
    struct Case {
        const char* Name;
        std::string Body;
        size_t Rows;
    } cases[] = {
        {"cell outside a row", Table(Cell("loose") + Row(Cell("a") + Cell("b"))), 1},
        {"huge repeat counts", Table(huge), 1001},
        {"span past the row's end", Table(Row(Cell("a", " table:number-columns-spanned=\"50\"") + Cell("b"))), 1},
        {"rows spanned past the table", Table(Row(Cell("a", " table:number-rows-spanned=\"9\"") + Cell("b"))), 1},
        {"covered cell without a span", Table(Row("<table:covered-table-cell/>" + Cell("a"))), 1},
        {"cell where a merge expects a covered one",
         Table(Row(Cell("a", " table:number-rows-spanned=\"2\"") + Cell("b")) + Row(Cell("c") + Cell("d"))), 2},
        {"more cells than a row holds", Table(Row(wide)), 2},
        {"row without cells", Table("<table:table-row/>" + Row(Cell("a"))), 1},
        {"empty cells and bare text", Table(Row("<table:table-cell/><table:table-cell>bare</table:table-cell>")), 1},
        {"no columns", Table(Row(Cell("a", " table:number-columns-spanned=\"2\"")) + Row(Cell("b") + Cell("c")), ""), 2},
        {"paragraph between rows", Table(Row(Cell("a")) + "<text:p>stray</text:p>"), 1},
        {"table in a frame in a paragraph",
         "<text:p>x<draw:frame><draw:text-box>" + Table(Row(Cell("a") + Cell("b"))) + "</draw:text-box></draw:frame></text:p>", 0},
        {"table in a footnote",
         "<text:p>n<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>" +
             Table(Row(Cell("a") + Cell("b"))) + "</text:note-body></text:note></text:p>", 1},
        {"section in a cell", Table(Row("<table:table-cell><text:section><text:p>s</text:p></text:section></table:table-cell>")), 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        OdtDoc doc(WriteOdt("bad.odt", {{"content.xml", OdtContent(k.Body + "<text:p>end</text:p>")}}));
        ASSERT_TRUE(doc.Opened);
        ExpectSoundTables(doc.Doc);
        EXPECT_EQ(Rows(doc.Doc).size(), k.Rows);
        for (const TTableRow* row : Rows(doc.Doc))
            for (int i = 1; i < row->CellCount; ++i) EXPECT_GE(row->Cells[i].RightEdge, row->Cells[i - 1].RightEdge);
        EXPECT_EQ(doc->Sections->Count(), 1);
    }
}

// Repeated rows of repeated cells full of paragraphs copy them a bounded
// number of times, however large the counts.
TEST(OdtTables, RepeatsCopyContentWithinBounds)
{
    std::string pars;
    for (int i = 0; i < 20; ++i) pars += "<text:p>p</text:p>";
    const std::string body = Table("<table:table-row table:number-rows-repeated=\"1000000\">"
                                   "<table:table-cell table:number-columns-repeated=\"1000000\">" + pars +
                                   "</table:table-cell></table:table-row>");
    OdtDoc doc(WriteOdt("repeats.odt", {{"content.xml", OdtContent(body)}}));
    ASSERT_TRUE(doc.Opened);
    ExpectSoundTables(doc.Doc);
    EXPECT_GT(doc->ParCount(), 20 * MaxTableCells);
    EXPECT_LT(doc->ParCount(), 150000);
}

// The texts the odd cases keep: nothing is lost but what covered cells hide.
TEST(OdtTables, OddCellsKeepTheirText)
{
    OdtDoc doc(WriteOdt("odd.odt", {{"content.xml", OdtContent(Table(
        Cell("loose") + Row("<table:table-cell/><table:table-cell>bare</table:table-cell><table:covered-table-cell><text:p>hidden</text:p></table:covered-table-cell>")))}}));
    ASSERT_TRUE(doc.Opened);
    EXPECT_EQ(OdtStoryTexts(doc.Doc, stMain), (std::vector<std::string>{"loose", "", "bare", "", "", ""}));
    const std::vector<TTableRow*> rows = Rows(doc.Doc);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->CellCount, 3);
}

// A table whose style asks for a master page starts a section before it;
// paragraph styles with master pages inside it start none.
TEST(OdtTables, MasterPageAtTheTableOnly)
{
    const std::string automatic =
        "<style:style style:name=\"T\" style:family=\"table\" style:master-page-name=\"Wide\"><style:table-properties/></style:style>"
        "<style:style style:name=\"P\" style:family=\"paragraph\" style:master-page-name=\"Wide\"/>";
    const std::string masters =
        "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/><style:master-page style:name=\"Wide\" style:page-layout-name=\"pm2\"/>";
    const std::string layouts =
        "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\"/></style:page-layout>"
        "<style:page-layout style:name=\"pm2\"><style:page-layout-properties fo:page-width=\"11in\"/></style:page-layout>";
    const std::string body = "<text:p>before</text:p><table:table table:style-name=\"T\"><table:table-column/>" +
                             Row(Cell("a")) + Row("<table:table-cell><text:p>b</text:p><text:p text:style-name=\"P\">c</text:p></table:table-cell>") +
                             "</table:table><text:p>after</text:p>";
    OdtDoc doc(WriteOdt("master.odt", {{"content.xml", OdtContent(body, automatic)}, {"styles.xml", OdtStyles("", layouts, masters)}}));
    ASSERT_TRUE(doc.Opened);
    ExpectSoundTables(doc.Doc);
    ASSERT_EQ(doc->Sections->Count(), 2);
    EXPECT_EQ(doc->Sections.At(1)->PageSetup.Width, 15840);
    EXPECT_EQ(doc->Par(0)->LastChar(), chSectionEnd);
    EXPECT_EQ(Rows(doc.Doc).size(), 2u);
}

// A table that ends a section, or stands right before a table that starts
// a page of another master, gets a paragraph after its last row for the break.
TEST(OdtTables, SectionBreaksAfterATableGetTheirOwnParagraph)
{
    const std::string automatic =
        "<style:style style:name=\"T\" style:family=\"table\" style:master-page-name=\"Standard\"><style:table-properties/></style:style>";
    const std::string one = Table(Row(Cell("a") + Cell("b")));
    const std::string second = "<table:table table:style-name=\"T\"><table:table-column/>" + Row(Cell("c")) + "</table:table>";
    for (const std::string& body : {"<text:p>x</text:p><text:section text:name=\"S\">" + one + "</text:section><text:p>y</text:p>",
                                    "<text:p>x</text:p>" + one + second + "<text:p>y</text:p>"}) {
        SCOPED_TRACE(body);
        OdtDoc doc(WriteOdt("breaks.odt", {{"content.xml", OdtContent(body, automatic)}}));
        ASSERT_TRUE(doc.Opened);
        ExpectSoundTables(doc.Doc);
        int breaks = 0;
        for (int32_t p = 0; p < doc->StorySize[stMain]; ++p) {
            const TPar* par = doc->Par(p);
            if (par->LastChar() != chSectionEnd) continue;
            ++breaks;
            EXPECT_FALSE(ParInTable(*doc.Doc, p));
        }
        EXPECT_GE(breaks, 1);
        EXPECT_EQ(breaks, doc->Sections->Count() - 1);
        EXPECT_EQ(Rows(doc.Doc).size(), body.find("section") != std::string::npos ? 1u : 2u);
    }
}

// Where the document may not receive tables, the cells' paragraphs come in order.
TEST(OdtTables, DocumentsWithoutTablesGetTheCellsParagraphs)
{
    const std::string path = WriteOdt("flat.odt", {{"content.xml", OdtContent(Table(
        Row(Cell("1") + Cell("2")) + Row(Cell("3") + "<table:covered-table-cell><text:p>hidden</text:p></table:covered-table-cell>" + Cell("4"))))}});
    StartOdtReading();
    TDoc* doc = NewDocWithoutForm();
    doc->SetFlag(dfNoTables, true);
    TDocOpeningOptions options;
    options.FileName = zrv::platform::Utf8ToUtf16(path);
    options.Format = dfmtDetect;
    const uint16_t savedState = ProgramState().StateFlags;
    ProgramState().StateFlags |= psCopyInUse;
    const bool opened = doc->Open(options);
    ProgramState().StateFlags = savedState;
    ASSERT_TRUE(opened);
    EXPECT_EQ(OdtStoryTexts(doc, stMain), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(doc->Rows->Count(), 0);
    for (int32_t p = 0; p < doc->ParCount(); ++p) EXPECT_FALSE(ParInTable(*doc, p));
    doc->CloseFileHandle();
    delete doc;
}

// Saved as RTF and as DOCX, the table is one that pandoc reads as a table.
TEST(OdtTables, SavedTablesStayTables)
{
    if (!HaveProgram("pandoc")) GTEST_SKIP() << "pandoc not installed";
    const std::string dir = ScratchDir() + "/odt-tables-saved";
    std::filesystem::create_directories(dir);
    for (const auto& [format, ext] : {std::pair{dfmtRtf, "rtf"}, std::pair{dfmtDocx, "docx"}}) {
        SCOPED_TRACE(ext);
        OdtDoc doc(DataPath("markup/odt/tables.odt"));
        ASSERT_TRUE(doc.Opened);
        const std::string out = dir + "/tables." + ext;
        doc->FileName = zrv::platform::Utf8ToUtf16(out);
        TDocSavingOptions o;
        o.Format = format;
        GetMainTextRange(doc.Doc, o.Range);
        ASSERT_EQ(doc->SaveToFile(o), 0);
        const std::string json = dir + "/tables-" + ext + ".json";
        ASSERT_EQ(RunProgram({"pandoc", "-f", ext, "-t", "json", out}, json), 0);
        const std::string text = ReadBytes(json);
        EXPECT_NE(text.find("\"t\":\"Table\""), std::string::npos);
        for (const char* word : {"Head", "Wide", "Tall", "Inner"}) EXPECT_NE(text.find(word), std::string::npos) << word;
    }
}

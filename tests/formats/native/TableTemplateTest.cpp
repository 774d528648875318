// New tables take their rows and cell formats from the first table of the
// table-template document.
#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Formats.h"
#include "document/Par.h"
#include "document/TableRows.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "tests/formats/native/NativeTestUtil.h"

namespace {

using zrv::test::ScopedDoc;

// Two tables: a 2 x 2 one whose cells differ in alignment and font size
// (the first cell has two paragraphs), then a 1-cell one.
const std::string TwoTables =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
    "\\trowd\\trleft50\\cellx2000\\clbrdrb\\brdrs\\brdrw30\\cellx5000"
    "\\intbl\\qc\\fs30 A\\par\\intbl second\\cell\\intbl\\qr\\fs18 B\\cell\\row"
    "\\trowd\\trleft50\\cellx2500\\cellx5000"
    "\\pard\\plain\\intbl C\\cell\\intbl D\\cell\\row"
    "\\pard Between\\par"
    "\\trowd\\cellx9000\\intbl E\\cell\\row"
    "\\pard After\\par}";

class TableTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = TableTemplateServices;
        savedDoc = DocServices;
        savedIO = DocIOHooks;
        StartNativeFormats();
        UseRtfFontManager();
        TDocOpeningOptions o;
        InitOpeningOptions(o, TwoTables.data(), int32_t(TwoTables.size()));
        o.Format = dfmtRtf;
        ASSERT_TRUE(templ.Doc->Open(o));
    }
    void TearDown() override
    {
        rows.FreeMemItems();
        TableTemplateServices = saved;
        DocServices = savedDoc;
        DocIOHooks = savedIO;
        FreeRtfFontManager();
    }
    TableRowData& Row(int i) { return *static_cast<TableRowData*>(rows.Get(i)); }

    TTableTemplateServices saved;
    TDocServices savedDoc;
    TDocIOHooks savedIO;
    ScopedDoc templ;
    TList rows;
};

TEST_F(TableTemplateTest, RowsAndCellFormatsOfTheFirstTableOnly)
{
    TMemory memory;
    LoadTableTemplateFrom(*templ.Doc, &memory, rows);
    ASSERT_EQ(rows.Count(), 2);
    EXPECT_EQ(Row(0).CellCount, 2);
    EXPECT_EQ(Row(0).Left, 50);
    EXPECT_EQ(Row(0).Cells[0].RightEdge, 2000);
    EXPECT_EQ(Row(0).Cells[1].RightEdge, 5000);
    EXPECT_EQ(Row(0).Cells[1].Borders[cbBottom].Width, 30);
    EXPECT_EQ(Row(1).Cells[0].RightEdge, 2500);
    // 132 bytes for each of the table's 7 paragraphs.
    EXPECT_EQ(TemplateFormatSize, 132);
    EXPECT_EQ(memory.Length(), 7 * 132);

    struct Want { int row, cell; int32_t align, size; };
    const Want wants[] = {{0, 0, paCenter, 30}, {0, 1, paRight, 18}, {1, 0, paLeft, 24}, {1, 1, paLeft, 24}};
    for (const Want& w : wants) {
        SCOPED_TRACE(testing::Message() << "row " << w.row << " cell " << w.cell);
        const TTableCell& cell = Row(w.row).Cells[w.cell];
        const TParFormat* pf = TemplateParFormat(memory, cell);
        const TCharFormat* cf = TemplateCharFormat(memory, cell);
        ASSERT_NE(pf, nullptr);
        ASSERT_NE(cf, nullptr);
        EXPECT_EQ(GetParAttr(*pf, ppAlign), w.align);
        EXPECT_EQ(GetParAttr(*pf, ppInTable), 1);
        EXPECT_EQ((*cf)[cpSize], w.size);
    }
    // The copies are the caller's: changing them leaves the template alone.
    Row(0).Cells[0].RightEdge = 1;
    TList again;
    LoadTableTemplateFrom(*templ.Doc, nullptr, again);
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(static_cast<TableRowData*>(again.Get(0))->Cells[0].RightEdge, 2000);
    again.FreeMemItems();
}

TEST_F(TableTemplateTest, ADocumentWithoutTablesGivesNoRows)
{
    ScopedDoc plain;
    const std::string rtf = "{\\rtf1 Just text\\par}";
    TDocOpeningOptions o;
    InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
    o.Format = dfmtRtf;
    ASSERT_TRUE(plain.Doc->Open(o));
    TMemory memory;
    LoadTableTemplateFrom(*plain.Doc, &memory, rows);
    EXPECT_EQ(rows.Count(), 0);
}

// The template open in a window is used as it is; otherwise the file is read
// into a document of its own, which goes again afterwards.
TEST_F(TableTemplateTest, OpenTemplateOrItsFile)
{
    static TDoc* open = nullptr;
    open = templ.Doc;
    DocServices.FindOpenDocument = [](const std::u16string& name) {
        return name.ends_with(u"Default Table.rtf") ? open : nullptr;
    };
    LoadTableTemplate(nullptr, rows);
    EXPECT_EQ(rows.Count(), 2);
    EXPECT_GT(templ->ParCount(), 0); // still there
    rows.FreeMemItems();

    // Without an open copy, the file is opened with detection, dfTableTemplate set.
    DocServices.FindOpenDocument = TDocServices{}.FindOpenDocument;
    ASSERT_NE(TableTemplateServices.OpenTemplateDocument, TTableTemplateServices{}.OpenTemplateDocument);
    const std::string path = zrv::test::ScratchDir() + "/Default Table.rtf";
    zrv::test::WriteBytes(path, TwoTables);
    TDoc* read = TableTemplateServices.OpenTemplateDocument(zrv::test::U(path));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Flag(dfTableTemplate));
    LoadTableTemplateFrom(*read, nullptr, rows);
    EXPECT_EQ(rows.Count(), 2);
    delete read;
    EXPECT_EQ(TableTemplateServices.OpenTemplateDocument(zrv::test::U(path + ".missing")), nullptr);
}

}

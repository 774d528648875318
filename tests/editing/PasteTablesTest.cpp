// Paste into tables, cell selections and blocks: copied rows and cells from
// the clipboard reach the table as new rows, new columns or over cells, and
// block lines go below one another, each paste one undoable step.
#include <string>

#include "editing/Paste.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/RTFWriter.h"
#include "foundation/Options.h"
#include "tests/editing/FakeClipboard.h"
#include "tests/editing/TableFixture.h"

namespace {

using zrv::test::Utf16z;

// RTF of a table with cells 1000 twips wide; kind >= 0 carries the copied table selection kind.
std::string TableRtf(const std::vector<std::vector<std::string>>& rows, int kind)
{
    // A kind of -1 leaves the \tblseltype group out, so the RTF does not say how the cells were
    // selected.
    std::string s = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    if (kind >= 0)
        s += "{\\info\\tblseltype" + std::to_string(kind) + "}";
    for (const auto& row : rows) {
        // \cellx gives a cell's right edge, not its width: three cells get 1000, 2000 and 3000.
        s += "\\trowd\\trleft0";
        for (size_t j = 0; j < row.size(); ++j)
            s += "\\cellx" + std::to_string(1000 * (j + 1));
        for (const std::string& cell : row)
            s += "\\pard\\intbl " + cell + "\\cell";
        s += "\\row";
    }
    return s + "}";
}

// Runs pastes into tables from a clipboard held in memory. SetUp registers the readers, the writer
// and the paste operations, and TearDown puts the shared options and fonts back for the next test.
class PasteTablesTest : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        StartNativeFormats();
        RegisterRtfWriter();
        RegisterPasteOperations();
        clipboard = std::make_unique<zrv::test::TFakeClipboardScope>();
        // Edit can be null here. The fixture then lends its own options, and a filled ownEdit
        // tells TearDown to withdraw the pointer.
        if (!LiveOptions().Edit) {
            ownEdit = std::make_unique<TEditOptions>();
            LiveOptions().Edit = ownEdit.get();
        }
        savedEditFlags = LiveOptions().Edit->Flags;
        // Bit 0x20 is smart spacing, which could add spaces around pasted words and upset the
        // exact cell texts expected below.
        LiveOptions().Edit->Flags &= ~0x20u;
    }
    void TearDown() override
    {
        // The flags go back while Edit still points at something; after ownEdit is withdrawn this
        // line would dereference null.
        LiveOptions().Edit->Flags = savedEditFlags;
        if (ownEdit)
            LiveOptions().Edit = nullptr;
        ownEdit.reset();
        clipboard.reset();
        TableFixture::TearDown();
        FreeRtfFontManager();
    }
    void Clip(std::vector<std::pair<uint32_t, std::string>> items)
    {
        zrv::test::TFakeClipboard::Get().Items = std::move(items);
    }
    void PasteNow(int32_t command = pcPaste)
    {
        TPasteData d;
        d.PasteCommand = command;
        RunPaste(*doc, d);
    }
    // Whole cells: one range per row from the cell at par a to past the end of the cell at par b.
    void SelectCells(std::initializer_list<std::pair<int32_t, int32_t>> rows)
    {
        TCompoundFragment& sel = SelectionRanges(*doc);
        // Drops an earlier selection. The first row then sets range 0, and further rows are
        // inserted behind it.
        sel.SetSingleRange(0, 0, 0, 0);
        int i = 0;
        for (auto [a, b] : rows) {
            TDocRange ca, cb, r{};
            GetCellRange(*doc, a, ca);
            GetCellRange(*doc, b, cb);
            r.Start = ca.Start;
            // The full paragraph length as offset makes the range cover the mark that ends the
            // cell as well.
            SetDocPos(cb.End.Par, doc->GetParLength(cb.End.Par), r.End);
            if (i == 0)
                sel.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            else
                sel.InsertRange(i, r);
            doc->SelAnchor = sel.GetRange(0).Start;
            CaretOf(*doc) = r.End;
            ++i;
        }
    }
    // The first paragraph of cell (row, col) of a table of one-paragraph cells starting at paragraph 0.
    static int32_t CellPar(const TGrid& g, size_t row, size_t col)
    {
        // A row takes one paragraph per cell and one more for its row end. In the 3 x 3 table,
        // cell (1, 1) is paragraph 4 + 1 = 5, and row 2 starts at 8.
        int32_t p = 0;
        for (size_t r = 0; r < row; ++r)
            p += int32_t(g[r].size()) + 1;
        return p + int32_t(col);
    }

    std::unique_ptr<zrv::test::TFakeClipboardScope> clipboard;
    std::unique_ptr<TEditOptions> ownEdit;
    uint32_t savedEditFlags = 0;
};

const std::vector<std::vector<std::u16string>> Three = {{u"a", u"b", u"c"}, {u"d", u"e", u"f"}, {u"g", u"h", u"i"}};

TEST_F(PasteTablesTest, CopiedCellsReachTheTableByTheModeTheyChoose)
{
    struct Case {
        const char* name;
        std::string rtf;
        size_t row, col; // the caret's cell in the 3 x 3 table
        int32_t command;
        TGrid want;
    };
    // Copied kind, command and caret cell decide together. With the caret in the last row, 1
    // replaces g, while 2 and 3 get added rows whose other cells are empty. New columns start at
    // the table's first row though the caret is in the third, and C4 gets a row of its own.
    const std::vector<Case> cases = {
        {"2x2 cells into the centre overwrite right and down", TableRtf({{"W", "X"}, {"Y", "Z"}}, tskNone), 1, 1,
         pcPaste, {{u"a", u"b", u"c"}, {u"d", u"W", u"X"}, {u"g", u"Y", u"Z"}}},
        {"a block of cells in the first row adds columns", TableRtf({{"P"}, {"Q"}}, tskBlock), 0, 1, pcPaste,
         {{u"a", u"P", u"b", u"c"}, {u"d", u"Q", u"e", u"f"}, {u"g", u"h", u"i"}}},
        {"a block of cells in another row overwrites", TableRtf({{"P"}, {"Q"}}, tskBlock), 1, 0, pcPaste,
         {{u"a", u"b", u"c"}, {u"P", u"e", u"f"}, {u"Q", u"h", u"i"}}},
        {"whole rows go in front of the caret's row", TableRtf({{"R", "S", "T"}}, tskRows), 1, 2, pcPaste,
         {{u"a", u"b", u"c"}, {u"R", u"S", u"T"}, {u"d", u"e", u"f"}, {u"g", u"h", u"i"}}},
        {"3 rows of cells in the last row add two rows", TableRtf({{"1"}, {"2"}, {"3"}}, tskNone), 2, 0, pcPaste,
         {{u"a", u"b", u"c"}, {u"d", u"e", u"f"}, {u"1", u"h", u"i"}, {u"2", u"", u""}, {u"3", u"", u""}}},
        {"cells past the row's end add cells", TableRtf({{"K", "L"}}, tskNone), 0, 2, pcPaste,
         {{u"a", u"b", u"K", u"L"}, {u"d", u"e", u"f"}, {u"g", u"h", u"i"}}},
        {"Paste As New Rows by command", TableRtf({{"N", "O", "P"}}, -1), 0, 0, pcNewRows,
         {{u"N", u"O", u"P"}, {u"a", u"b", u"c"}, {u"d", u"e", u"f"}, {u"g", u"h", u"i"}}},
        {"Paste As New Columns by command", TableRtf({{"C1"}, {"C2"}, {"C3"}, {"C4"}}, -1), 2, 2, pcNewColumns,
         {{u"a", u"b", u"C1", u"c"},
          {u"d", u"e", u"C2", u"f"},
          {u"g", u"h", u"C3", u"i"},
          {u"", u"", u"C4", u""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Table(Three);
        AddPar(u"after");
        SetCaret(CellPar(Three, c.row, c.col), 0);
        Clip({{zrv::test::RtfClip(), c.rtf}});
        const std::string before = Model();
        PasteNow(c.command);
        EXPECT_EQ(Grid(0), c.want);
        EXPECT_TRUE(Messages().empty());
        ExpectOneUndoStep(before, 0);
    }
}

TEST_F(PasteTablesTest, OverwrittenCellsKeepTheirEdgesAndTakeTheCopiedFormatting)
{
    Table(Three);
    AddPar(u"after");
    SetCaret(CellPar(Three, 0, 0), 0);
    // The copied edges, 3000 and 9000, differ from the target's, so the check below can tell whose
    // were kept. The \par makes two paragraphs of the second cell, which the grid shows joined by
    // a line break.
    Clip({{zrv::test::RtfClip(), "{\\rtf1\\ansi{\\info\\tblseltype0}\\trowd\\cellx3000\\cellx9000"
                                 "\\pard\\intbl {\\b B}\\cell\\pard\\intbl two\\par lines\\cell\\row\\pard\\par}"}});
    PasteNow();
    EXPECT_EQ(Grid(0), (TGrid{{u"B", u"two\nlines", u"c"}, {u"d", u"e", u"f"}, {u"g", u"h", u"i"}}));
    EXPECT_EQ(Edges(0).front(), (std::vector<int32_t>{0, 1000, 2000, 3000})) << "the target's column edges stay";
    EXPECT_EQ(zrv::test::CharAttrs(*doc->Par(0), cpBold)[0], 1);
}

TEST_F(PasteTablesTest, MoreThan63CellsInARowRefuseWithoutAChange)
{
    std::vector<std::u16string> wide(62, u"x");
    Table({wide});
    AddPar(u"after");
    // Paragraph 61 is the last of the 62 cells. Three copied cells would overwrite it and add two:
    // 61 + 3 = 64, one more than the 63 allowed.
    SetCaret(61, 0);
    Clip({{zrv::test::RtfClip(), TableRtf({{"1", "2", "3"}}, tskNone)}});
    const std::string before = Model();
    PasteNow();
    EXPECT_EQ(Model(), before);
    EXPECT_EQ(HistoryCount(doc), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "This operation would exceed the maximum number of columns in a table row.");
}

TEST_F(PasteTablesTest, SelectedCellsAreFilledOverAndOver)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, std::string>> clip;
        TGrid want;
    };
    // The four selected cells are filled row by row, and the content starts again when it runs
    // out: with three paragraphs, the fourth cell gets "one" a second time.
    const std::vector<Case> cases = {
        {"a whole 1x2 table into four cells fills them twice",
         {{zrv::test::RtfClip(), TableRtf({{"P", "Q"}}, tskTable)}},
         {{u"P", u"Q", u"c"}, {u"P", u"Q", u"f"}, {u"g", u"h", u"i"}}},
        {"tab-separated fields one per cell",
         {{CF_UNICODETEXT, Utf16z(u"1\t2\t3\t4")}},
         {{u"1", u"2", u"c"}, {u"3", u"4", u"f"}, {u"g", u"h", u"i"}}},
        {"paragraphs dealt out in turn",
         {{CF_UNICODETEXT, Utf16z(u"one\r\ntwo\r\nthree")}},
         {{u"one", u"two", u"c"}, {u"three", u"one", u"f"}, {u"g", u"h", u"i"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Table(Three);
        AddPar(u"after");
        // One range per row keeps the selection to the first two columns. A single range from a to
        // e would run through c, which has to stay.
        SelectCells({{CellPar(Three, 0, 0), CellPar(Three, 0, 1)}, {CellPar(Three, 1, 0), CellPar(Three, 1, 1)}});
        Clip(c.clip);
        const std::string before = Model();
        PasteNow();
        EXPECT_EQ(Grid(0), c.want);
        ExpectOneUndoStep(before, 0);
    }
}

TEST_F(PasteTablesTest, ContentIntoOneCellAndIntoEachRange)
{
    // Text with the caret in a cell stays in that cell, paragraphs and all.
    Table(Three);
    AddPar(u"after");
    // Offset 1 is behind the e, so X joins it and the line break starts a second paragraph within
    // the same cell.
    SetCaret(CellPar(Three, 1, 1), 1);
    Clip({{CF_UNICODETEXT, Utf16z(u"X\r\nY")}});
    std::string before = Model();
    PasteNow();
    EXPECT_EQ(Grid(0), (TGrid{{u"a", u"b", u"c"}, {u"d", u"eX\nY", u"f"}, {u"g", u"h", u"i"}}));
    ExpectOneUndoStep(before, 0);

    // Rich text over a selection inside a cell replaces only that text.
    Fresh();
    Table({{u"keep OLD keep", u"b"}});
    AddPar(u"after");
    // Offsets 5 to 8 hold OLD. The new text starts at the same offset, which is why bold is
    // checked at 5.
    Select(0, 5, 0, 8);
    Clip({{zrv::test::RtfClip(), "{\\rtf1\\ansi {\\b new}}"}});
    before = Model();
    PasteNow();
    EXPECT_EQ(Grid(0), (TGrid{{u"keep new keep", u"b"}}));
    EXPECT_EQ(zrv::test::CharAttrs(*doc->Par(0), cpBold)[5], 1);
    ExpectOneUndoStep(before, 0);
}

// Whole rows over whole rows are no cell filling: they go in as a plain paste does.
TEST_F(PasteTablesTest, PlainPasteOfWholeRowsOverWholeRowsInsertsThem)
{
    Table(Three);
    AddPar(u"after");
    // Row 1 selected whole, up to its row end.
    Select(CellPar(Three, 1, 0), 0, CellPar(Three, 2, 0), 0);
    // Guards the premise: a range from the start of row 1 to the start of row 2 takes in the row
    // end, paragraph 7, and so has to count as whole rows.
    ASSERT_EQ(GetTableSelectionKind(*doc), tskRows);
    Clip({{zrv::test::RtfClip(), TableRtf({{"R", "S", "T"}}, tskRows)}});
    PasteNow();
    // The selected row d, e, f is not replaced; the copied row goes in behind it.
    EXPECT_EQ(Grid(0), (TGrid{{u"a", u"b", u"c"}, {u"d", u"e", u"f"}, {u"R", u"S", u"T"}, {u"g", u"h", u"i"}}));
}

TEST_F(PasteTablesTest, BlockLinesGoBelowOneAnotherAndAddParagraphsWhereLinesRunOut)
{
    Build({u"abc", u"def", u"ghi"});
    SetCaret(1, 1);
    // The native item's first byte holds flags, and 0x01 marks the text as a block. The zero byte
    // is appended separately because a plain literal would end before it.
    const std::string block = "\x01";
    Clip({{CF_UNICODETEXT, Utf16z(u"1\r\n2\r\n3\r\n\r\n5")}, {zrv::test::NativeClip(), block + '\0'}});
    const std::string before = Model();
    PasteNow();
    std::vector<std::u16string> texts;
    for (int32_t p = 0; p <= doc->StoryLastParagraph(stMain); ++p)
        texts.push_back(Text(p));
    // Each line goes in at offset 1 of the next paragraph: 1 into def, 2 into ghi. From 3 on no
    // paragraph is left, so new ones are added, and the empty fourth line gets one too.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"abc", u"d1ef", u"g2hi", u"3", u"", u"5"}));
    ExpectOneUndoStep(before, 0);
}

TEST_F(PasteTablesTest, ABlockInACellStaysInsideTheCell)
{
    Table({{u"ab", u"cd"}, {u"ef", u"gh"}});
    AddPar(u"after");
    SetCaret(0, 1);
    Clip({{CF_UNICODETEXT, Utf16z(u"1\r\n2")}, {zrv::test::NativeClip(), std::string("\x01\x00", 2)}});
    PasteNow();
    // The second line does not go into ef, the cell below, but into a new paragraph of the caret's
    // cell.
    EXPECT_EQ(Grid(0), (TGrid{{u"a1b\n2", u"cd"}, {u"ef", u"gh"}}));
}

} // namespace

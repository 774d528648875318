#pragma once
// Tables built from cell texts, read back as a grid, and the check that a
// table operation is one step that undo and redo restore exactly, compared
// through the whole-model text the RTF round-trip tests use.
#include <string>
#include <vector>

#include "document/OperationArgs.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/TableSelection.h"
#include "document/Undo.h"
#include "editing/TableOps.h"
#include "tests/editing/OpsFixture.h"
#include "tests/formats/native/ModelText.h"

class TableFixture : public OpsFixture {
protected:
    using TGrid = std::vector<std::vector<std::u16string>>;

    void SetUp() override
    {
        OpsFixture::SetUp();
        RegisterTableOperations();
    }

    // A new empty document for the next case of a table.
    void Fresh()
    {
        TearDown();
        SetUp();
        firstUsed = false;
    }

    // One row per item; a cell text "a\nb" is a cell of two paragraphs.
    // Cells are width twips wide from left; returns the records.
    std::vector<TTableRow*> Table(const TGrid& grid, int32_t width = 1000, int32_t left = 0)
    {
        std::vector<TTableRow*> rows;
        for (const auto& cells : grid) {
            auto* row = new TTableRow;
            doc->Rows->Add(row);
            InitTableRowData(*row, int32_t(cells.size()));
            row->Left = left;
            for (size_t j = 0; j < cells.size(); ++j) {
                row->Cells[j].RightEdge = left + width * int32_t(j + 1);
                std::u16string rest = cells[j];
                for (;;) {
                    const size_t nl = rest.find(u'\n');
                    const bool last = nl == std::u16string::npos;
                    TPar* p = AddPar(last ? rest : rest.substr(0, nl), stMain, last ? icCellEnd : icSpecial);
                    SetParAttr(p->Format, ppInTable, 1);
                    if (last)
                        break;
                    rest = rest.substr(nl + 1);
                }
            }
            TPar* end = AddPar(u"", stMain, icRowEnd);
            end->Content.SetLength(0);
            end->Length = 0;
            end->AppendCode(icRowEnd, row->Handle);
            end->Format = TableParFormat;
            end->Normalize();
            rows.push_back(row);
        }
        ClearTableCaches(*doc);
        return rows;
    }

    // The cells of the table at par as texts, paragraphs joined by "\n".
    TGrid Grid(int32_t par)
    {
        TGrid out;
        if (!ParInTable(*doc, par))
            return out;
        TDocRange table;
        GetTableRange(*doc, par, table);
        std::vector<std::u16string> row;
        std::u16string cell;
        for (int32_t p = table.Start.Par; p <= table.End.Par; ++p) {
            TPar* q = doc->Par(p);
            const char16_t last = q->LastChar();
            if (last == chRowEnd) {
                out.push_back(row);
                row.clear();
                continue;
            }
            cell += Text(p);
            if (last == chCellEnd) {
                row.push_back(cell);
                cell.clear();
            } else {
                cell += u"\n";
            }
        }
        return out;
    }
    // Right edges of every row of the table at par.
    std::vector<std::vector<int32_t>> Edges(int32_t par)
    {
        std::vector<std::vector<int32_t>> out;
        TList rows;
        TDocRange table;
        GetTableRows(*doc, par, rows, table);
        for (int i = 0; i < rows.Count(); ++i) {
            const TTableRow* r = rows.Obj<TTableRow>(i);
            std::vector<int32_t> e{r->Left};
            for (int c = 0; c < r->CellCount; ++c)
                e.push_back(r->Cells[c].RightEdge);
            out.push_back(e);
        }
        return out;
    }
    TTableRow* RowAt(int32_t par) { return GetRowData(*doc, par); }

    // Section ranges of hand-built paragraphs are brought up to date first.
    std::string Model()
    {
        if (doc->Sections && doc->Sections->Count() > 0)
            UpdateSectionRanges(*doc);
        return zrv::test::ModelText(doc);
    }

    // The step just run is one step; undo gives the model before, redo the one after.
    void ExpectOneUndoStep(const std::string& before, int stepsBefore)
    {
        ASSERT_EQ(HistoryCount(doc), stepsBefore + 1) << "one step";
        const std::string after = Model();
        EXPECT_NE(after, before) << "the step changed the document";
        for (int round = 0; round < 2; ++round) {
            UndoStep(doc, true);
            EXPECT_EQ(Model(), before) << "undo, round " << round;
            RedoStep(doc);
            EXPECT_EQ(Model(), after) << "redo, round " << round;
        }
    }
};

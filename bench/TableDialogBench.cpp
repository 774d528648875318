#include <benchmark/benchmark.h>

#include "bench/BenchDocs.h"
#include "bench/WindowFixture.h"
#include "dialogs/TableProps.h"
#include "dialogs/TablePropsModel.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "editing/TableOps.h"
#include "foundation/Lists.h"
#include "layout/Paginate.h"

namespace {

// The 500-page document ending in a table of 1,000 rows of 8 cells, the
// caret in its first cell; the table's rows and range.
struct TTableBenchDoc {
    TWindowFixture Window;
    TList Rows;
    TDocRange Range{};
    TTableBenchDoc()
    {
        TDoc& doc = *Window.Doc;
        const int32_t last = doc.StoryLastParagraph(stMain);
        CaretOf(doc) = TDocPos{last, 0, 0, 0};
        InsertTable(doc, 1000, 8, false, nullptr);
        PaginateAll(doc);
        int32_t first = last;
        while (first < doc.ParCount() && !ParInTable(doc, first))
            ++first;
        CaretOf(doc) = TDocPos{first, 0, 0, 0};
        SelectionChanged(doc);
        GetTableRows(doc, first, Rows, Range);
    }
};

// Table Properties opening on that table: the working copy, the first
// refresh of every page and the border preview.
void Dialogs_TablePropertiesOpen500Pages(benchmark::State& state)
{
    TTableBenchDoc b;
    for (auto _ : state) {
        TTablePropsModel model(b.Window.Doc, b.Rows, b.Range);
        auto* form = new TTablePropsForm(nullptr, model);
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
    state.counters["rows"] = b.Rows.Count();
}
BENCHMARK(Dialogs_TablePropertiesOpen500Pages)
    ->Name("Dialogs/TablePropertiesOpen500Pages")
    ->Unit(benchmark::kMillisecond);

// "Set all borders" on the whole table, with the refresh that follows.
void Dialogs_TableBordersAllWholeTable1000Rows(benchmark::State& state)
{
    TTableBenchDoc b;
    TTablePropsModel model(b.Window.Doc, b.Rows, b.Range);
    auto* form = new TTablePropsForm(nullptr, model);
    form->BorderCmbBx->SetItemIndex(form->BorderCmbBx->Count() - 1);
    form->ControlChange(form->BorderCmbBx);
    for (auto _ : state)
        form->PresetBorderClick(3);
    delete form;
    state.counters["rows"] = b.Rows.Count();
}
BENCHMARK(Dialogs_TableBordersAllWholeTable1000Rows)
    ->Name("Dialogs/TableBordersAllWholeTable1000Rows")
    ->Unit(benchmark::kMillisecond);

}

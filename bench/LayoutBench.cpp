#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "layout/Line.h"
#include "layout/Box.h"
#include "layout/Measure.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"

namespace {

void BuildLayoutDocument(TDoc& doc, int paragraphs)
{
    BuildBenchDocument(doc, paragraphs, TBenchRuns::BoldSizeTabs);
}

// Breaking every paragraph of the document into lines for a 6-inch column.
void Layout_BreakAllParagraphs(benchmark::State& state)
{
    DocumentModuleStart(1033);
    TFixedAdvanceMeasurer font;
    SetLayoutMeasurer(&font);
    TDoc* doc = NewDocWithoutForm();
    BuildLayoutDocument(*doc, 5000);
    int64_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (int32_t i = 0; i < doc->ParCount(); ++i) {
            ResetLines(*doc->Par(i), true, 8640);
            lines += LineCount(*doc->Par(i));
        }
    }
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(state.iterations() * lines);
    delete doc;
    SetLayoutMeasurer(nullptr);
    FreeLinePool();
    DocumentModuleEnd();
}
BENCHMARK(Layout_BreakAllParagraphs)->Name("Layout/BreakAllParagraphs")->Unit(benchmark::kMillisecond);

// Character x positions at a zoom, as painting and hit testing ask for them.
void Layout_CharXAtZoom(benchmark::State& state)
{
    DocumentModuleStart(1033);
    TFixedAdvanceMeasurer font;
    SetLayoutMeasurer(&font);
    TDoc* doc = NewDocWithoutForm();
    BuildLayoutDocument(*doc, 200);
    for (int32_t i = 0; i < doc->ParCount(); ++i)
        ResetLines(*doc->Par(i), true, 8640);
    SetZoom(*doc, 150);
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < doc->ParCount(); ++i) {
            TPar* p = doc->Par(i);
            p->WidthCache.reset();
            for (int k = 0; k < LineCount(*p); ++k) {
                TLine& l = *p->Lines->Obj<TLine>(k);
                sum += GetCharX(l, l.Count);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    delete doc;
    SetLayoutMeasurer(nullptr);
    FreeLinePool();
    DocumentModuleEnd();
}
BENCHMARK(Layout_CharXAtZoom)->Name("Layout/CharXAtZoom")->Unit(benchmark::kMillisecond);


// Paragraphs of the generated document per page, measured with the fixed-advance font.
constexpr int ParagraphsPerPage = 16;

struct TBenchLayout {
    TFixedAdvanceMeasurer Font;
    TDoc* Doc = nullptr;

    explicit TBenchLayout(int pages)
    {
        DocumentModuleStart(1033);
        InstallLayoutServices();
        SetLayoutMeasurer(&Font);
        Doc = NewDocWithoutForm();
        BuildLayoutDocument(*Doc, pages * ParagraphsPerPage);
    }
    ~TBenchLayout()
    {
        ClearPages(*Doc);
        delete Doc;
        SetLayoutMeasurer(nullptr);
        FreeBoxPools();
        FreeLinePool();
        DocumentModuleEnd();
    }
};

// Pagination of the whole document from scratch, line breaking included.
void Layout_Paginate500Pages(benchmark::State& state)
{
    TBenchLayout b(500);
    TDoc& doc = *b.Doc;
    for (auto _ : state) {
        state.PauseTiming();
        ClearPages(doc);
        for (int32_t i = 0; i < doc.ParCount(); ++i)
            ResetLines(*doc.Par(i), false, 0);
        state.ResumeTiming();
        Paginate(doc, 0, 0x7FFFFFFF);
    }
    state.counters["pages"] = double(doc.Pages->Count());
}
BENCHMARK(Layout_Paginate500Pages)->Name("Layout/Paginate500Pages")->Unit(benchmark::kMillisecond);

// One character typed in the middle of the document, then pagination from
// the changed page: it must not grow with the document's length.
void Layout_TypeAndRepaginate(benchmark::State& state)
{
    TBenchLayout b(int(state.range(0)));
    TDoc& doc = *b.Doc;
    Paginate(doc, 0, 0x7FFFFFFF);
    TPar* p = doc.Par(doc.ParCount() / 2);
    TMemory plain, typed;
    plain.SetData(p->Content.Data(), p->Content.Length());
    typed.AddWideText(u"a");
    typed.AddMemory(&plain);
    bool on = false;
    int64_t kept = 0;
    for (auto _ : state) {
        on = !on;
        const TMemory& m = on ? typed : plain;
        const int32_t page = p->Lines->Obj<TLine>(0)->Box->Page->PageIndex;
        p->Content.SetData(m.Data(), m.Length());
        p->ContentChanged();
        p->Normalize();
        ResetLines(*p, false, 0);
        Paginate(doc, page, 0x7FFFFFFF);
        kept += ViewOf(doc).ReusedPages;
    }
    state.counters["pages"] = double(doc.Pages->Count());
    state.counters["kept"] = double(kept) / double(state.iterations());
}
BENCHMARK(Layout_TypeAndRepaginate)->Name("Layout/TypeAndRepaginate")->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}

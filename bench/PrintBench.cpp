/*
 * Times the two halves of printing a long document: the job itself, written to a PDF file, and the
 * layout check that precedes a job. Each benchmark builds its own fixture, which starts the
 * modules, fills and paginates a document and makes a scratch folder, all before the timed loop.
 * The destructor undoes this, deleting the document before the modules it depends on are stopped.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "services/app/DocPrint.h"

namespace {

// A 500-page document of formatted paragraphs, paginated with the real fonts.
struct TPrintFixture {
    TDoc* Doc = nullptr;
    std::string Folder;

    TPrintFixture()
    {
        zrv::platform::EnsureApplication();
        DocumentModuleStart(1033);
        CreateServiceBitmap();
        Doc = NewDocWithoutForm();
        BuildBenchDocument(*Doc, 7700, TBenchRuns::PaintEffects);
        InstallLayoutServices();
        SetZoom(*Doc, 100);
        PaginateAll(*Doc);
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/zrv-bench-print-XXXXXX";
        Folder = mkdtemp(name);
    }
    ~TPrintFixture()
    {
        // rmdir removes only an empty folder, so the PDF goes first. After the margin check there
        // is no such file, and the failed unlink does no harm.
        unlink((Folder + "/out.pdf").c_str());
        rmdir(Folder.c_str());
        delete Doc;
        FreeServiceBitmap();
        DocumentModuleEnd();
    }
};

// The whole document into a PDF file at 600 dpi.
void Print_Pdf500Pages(benchmark::State& state)
{
    TPrintFixture f;
    TPrintRequest request;
    request.OutputFile = zrv::platform::Utf8ToUtf16(f.Folder + "/out.pdf");
    for (auto _ : state)
        benchmark::DoNotOptimize(RunPrintJob(*f.Doc, request));
    state.counters["pages"] = double(PageCount(*f.Doc));
}
// A fixed single iteration keeps the library from repeating the whole job to fill its minimum
// time.
BENCHMARK(Print_Pdf500Pages)->Name("Print/Pdf500Pages")->Unit(benchmark::kMillisecond)->Iterations(1);

// The grid and margin check of every page before a job starts.
void Print_MarginCheck500Pages(benchmark::State& state)
{
    TPrintFixture f;
    TPrintRequest request;
    request.OutputFile = u"unused.pdf";
    request.PagesPerSheetIndex = 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPrintLayout(*f.Doc, request));
    state.counters["pages"] = double(PageCount(*f.Doc));
}
BENCHMARK(Print_MarginCheck500Pages)->Name("Print/MarginCheck500Pages")->Unit(benchmark::kMillisecond);

}

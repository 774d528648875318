// The open dialog's readable preview of a large DOCX.
#include <benchmark/benchmark.h>

#include "bench/BenchDocx.h"
#include "document/Doc.h"
#include "formats/Hooks.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/ShapeLayout.h"
#include "layout/TableFlow.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "services/find_clip/FileDialogs.h"

namespace {

void StartPreviewModules()
{
    static const bool started = [] {
        zrv::platform::EnsureApplication();
        InitCharClasses(1033);
        if (!MarkerIndexList)
            DocumentModuleStart(1033);
        CreateServiceBitmap();
        GrowServiceBitmap(1920, 1200);
        InstallLayoutServices();
        InstallTableLayoutServices();
        InstallShapeLayoutServices();
        InstallPaginationServices();
        StartNativeFormats();
        InstallFormats();
        return true;
    }();
    (void)started;
}

// From the path the dialog reports to the painted panel, in the wide panel
// of a 1280-pixel screen; freeing the preview is not timed.
void Preview_OpenDialogDocx500Pages(benchmark::State& state)
{
    StartPreviewModules();
    const std::u16string path = zrv::platform::Utf8ToUtf16(Docx500PagesFile());
    TFilePreviewPanel::SetMode(pmReadable);
    TForm host(nullptr);
    host.SetBounds(0, 0, 900, 500);
    auto* panel = new TFilePreviewPanel(&host);
    panel->SetParent(&host);
    panel->SetBounds(0, 0, PreviewPanelWidth(OpenDialogTemplate(1280, true)), 380);
    panel->Arrange();
    int pages = 0;
    for (auto _ : state) {
        panel->ShowPath(path);
        panel->PaintPreview();
        state.PauseTiming();
        if (!panel->Doc())
            state.SkipWithError("no preview");
        else
            pages = panel->Doc()->Pages->Count();
        panel->Clear();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}
// One preview a repetition, so that the first in the process shows on its own.
BENCHMARK(Preview_OpenDialogDocx500Pages)
    ->Name("Preview/OpenDialogDocx500Pages")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}

// Save as Web Page without its dialogs on a generated 500-page document: the
// flow's preparation and full pagination, then the page with tab widths
// measured in the laid-out lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/TableFlow.h"
#include "platform/Unicode.h"
#include "services/find_clip/HtmlLayout.h"
#include "shell/WebPageSave.h"

namespace fs = std::filesystem;

namespace {

void Save_WebPage500Pages(benchmark::State& state)
{
    static bool started = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        UseRtfFontManager();
        InstallLayoutServices();
        InstallTableLayoutServices();
        StartNativeFormats();
        InstallHtmlWriterLayout();
        return true;
    }();
    (void)started;
    TDoc* doc = NewDocWithoutForm();
    BuildBenchDocument(*doc, 5000, TBenchRuns::BoldSizeTabs);
    const fs::path dir = fs::temp_directory_path() / ("zrv-web-page-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::u16string page = zrv::platform::Utf8ToUtf16((dir / "large.htm").string());
    int32_t pages = 0;
    for (auto _ : state) {
        // Every round lays the whole document out, as a save after an edit does.
        ClearPages(*doc);
        if (WriteDocumentAsWebPage(*doc, page) != 0) std::abort();
        pages = PageCount(*doc);
    }
    state.counters["pages"] = pages;
    state.counters["bytes"] = double(fs::file_size(dir / "large.htm"));
    ClearPages(*doc);
    delete doc;
    fs::remove_all(dir);
}

}

BENCHMARK(Save_WebPage500Pages)->Name("Save/WebPage500Pages")->Unit(benchmark::kMillisecond);

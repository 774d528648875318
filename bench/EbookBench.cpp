// An e-book of a generated 500-page document with the size rule on: the
// document is prepared, every pass plans the topics and writes the whole
// package; pictures are encoded once across passes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "editing/EbookPrepare.h"
#include "formats/markup/Ebook.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

void Save_Epub500Pages(benchmark::State& state)
{
    static bool started = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        UseRtfFontManager();
        StartNativeFormats();
        // As in the program: the document is prepared first.
        InstallEbookPreparation();
        return true;
    }();
    (void)started;
    TDoc* doc = NewDocWithoutForm();
    BuildBenchDocument(*doc, 5000);
    const fs::path dir = fs::temp_directory_path() / ("zrv-epub-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::u16string book = zrv::platform::Utf8ToUtf16((dir / "large.epub").string());
    TEbookMetadata meta;
    meta.Field[TEbookMetadata::emTitle] = u"Benchmark";
    TEbookSettings settings;
    settings.LimitTopicFileSize = true;
    int passes = 0;
    for (auto _ : state) {
        const TEbookResult r = ExportEbook(*doc, book, meta, settings);
        if (!r.Ok) std::abort();
        passes = r.Passes;
    }
    state.counters["passes"] = passes;
    state.counters["bytes"] = double(fs::file_size(dir / "large.epub"));
    delete doc;
    fs::remove_all(dir);
}

}

BENCHMARK(Save_Epub500Pages)->Name("Save/Epub500Pages")->Unit(benchmark::kMillisecond);

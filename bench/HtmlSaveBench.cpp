// Saving a generated 500-page document as a web page through the frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

void BM_SaveHtml(benchmark::State& state)
{
    static bool started = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        StartNativeFormats();
        return true;
    }();
    (void)started;
    TDoc* doc = NewDocWithoutForm();
    BuildBenchDocument(*doc, 5000);
    fs::path dir = fs::temp_directory_path() / ("zrv-html-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    doc->FileName = zrv::platform::Utf8ToUtf16((dir / "large.htm").string());
    for (auto _ : state) {
        TDocSavingOptions s;
        s.Format = dfmtText;
        s.Flags = sfSaveCopy | sfSaveAsWeb;
        GetMainTextRange(doc, s.Range);
        if (doc->SaveToFile(s) != 0) std::abort();
    }
    state.counters["bytes"] = double(fs::file_size(dir / "large.htm"));
    state.counters["paragraphs"] = doc->ParCount();
    doc->CloseFileHandle();
    ForgetDocFileState(doc);
    delete doc;
    fs::remove_all(dir);
}

}

BENCHMARK(BM_SaveHtml)->Name("Save/Html500Pages")->Unit(benchmark::kMillisecond);

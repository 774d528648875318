// Saving a generated 500-page document as DOCX, DOC and as a web page through the frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "formats/markup/DOCX.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

void SaveGenerated(benchmark::State& state, const char* fileName, TDocFormat format, uint8_t flags)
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
    fs::path dir = fs::temp_directory_path() / ("zrv-markup-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    doc->FileName = zrv::platform::Utf8ToUtf16((dir / fileName).string());
    for (auto _ : state) {
        TDocSavingOptions s;
        s.Format = format;
        s.Flags = flags;
        GetMainTextRange(doc, s.Range);
        if (doc->SaveToFile(s) != 0) std::abort();
    }
    state.counters["bytes"] = double(fs::file_size(dir / fileName));
    state.counters["paragraphs"] = doc->ParCount();
    doc->CloseFileHandle();
    delete doc;
    fs::remove_all(dir);
}

void BM_SaveDocx(benchmark::State& state) { SaveGenerated(state, "large.docx", dfmtDocx, 0); }
void BM_SaveDoc(benchmark::State& state) { SaveGenerated(state, "large.doc", dfmtDoc, 0); }
// A web page is written as a copy through the text format's slot.
void BM_SaveHtml(benchmark::State& state) { SaveGenerated(state, "large.htm", dfmtText, sfSaveCopy | sfSaveAsWeb); }

}

BENCHMARK(BM_SaveDocx)->Name("Save/Docx500Pages")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDoc)->Name("Save/Doc500Pages")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHtml)->Name("Save/Html500Pages")->Unit(benchmark::kMillisecond);

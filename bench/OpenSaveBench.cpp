// Opening and saving a large plain-text document through the frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/PlainText.h"
#include "foundation/CharClasses.h"
#include "foundation/Memory.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

void StartModules()
{
    static bool started = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        return true;
    }();
    (void)started;
}

// About 8 MB of UTF-8 text in 100,000 lines, a few characters beyond ASCII in each.
const std::string& LargeTextFile()
{
    static const std::string path = [] {
        fs::path dir = fs::temp_directory_path() / ("zrv-opensave-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::string p = (dir / "large.txt").string();
        std::ofstream f(p, std::ios::binary);
        f << "\xEF\xBB\xBF";
        for (int i = 0; i < 100000; ++i)
            f << "Line " << i << ": the quick brown fox jumps over the lazy dog, caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x94 end\r\n";
        return p;
    }();
    return path;
}

TDoc* OpenLarge()
{
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    o.FileName = zrv::platform::Utf8ToUtf16(LargeTextFile());
    o.Format = dfmtDetect;
    if (!DocOpen(doc, o)) std::abort();
    return doc;
}

void FreeDoc(TDoc* doc)
{
    DocCloseFileHandle(doc);
    ForgetDocFileState(doc);
    delete doc;
}

void BM_OpenPlainText(benchmark::State& state)
{
    StartModules();
    LargeTextFile();
    for (auto _ : state) {
        TDoc* doc = OpenLarge();
        benchmark::DoNotOptimize(doc->ParCount());
        FreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(LargeTextFile())));
}
BENCHMARK(BM_OpenPlainText)->Name("Open/PlainText8MB")->Unit(benchmark::kMillisecond);

void BM_SavePlainText(benchmark::State& state)
{
    StartModules();
    TDoc* doc = OpenLarge();
    doc->FileName = zrv::platform::Utf8ToUtf16(LargeTextFile() + ".saved.txt");
    const int32_t encoding = int32_t(state.range(0));
    for (auto _ : state) {
        TDocSavingOptions s;
        s.Format = dfmtText;
        s.Encoding = encoding;
        GetWholeDocRange(doc, s.Range);
        if (DocSaveToFile(doc, s) != 0) std::abort();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(LargeTextFile())));
    FreeDoc(doc);
}
BENCHMARK(BM_SavePlainText)->Name("Save/PlainText8MB")->Arg(teUtf8Bom)->Arg(teUtf16)->Arg(teCp1252)->Unit(benchmark::kMillisecond);

}

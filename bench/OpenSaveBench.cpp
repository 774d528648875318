// Opening and saving a large plain-text document through the frame.
#include <benchmark/benchmark.h>

#include <cstring>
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

// A file name in this run's own folder.
std::string ScratchFile(const char* name)
{
    fs::path dir = fs::temp_directory_path() / ("zrv-opensave-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

// About 8 MB of UTF-8 text in 100,000 lines, a few characters beyond ASCII in each.
const std::string& LargeTextFile()
{
    static const std::string path = [] {
        std::string p = ScratchFile("large.txt");
        std::ofstream f(p, std::ios::binary);
        f << "\xEF\xBB\xBF";
        for (int i = 0; i < 100000; ++i)
            f << "Line " << i << ": the quick brown fox jumps over the lazy dog, caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x94 end\r\n";
        return p;
    }();
    return path;
}

// About 500 pages of plain text: 5000 lines of about 240 characters, 1.2 MB, no
// byte-order mark, one e-acute in every tenth line so the UTF-8 test has work.
const std::string& Text500PagesFile()
{
    static const std::string path = [] {
        std::string p = ScratchFile("pages500.txt");
        std::ofstream f(p, std::ios::binary);
        static const char* const Words[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet, ", "consectetur ",
                                            "adipiscing ", "elit. "};
        for (int line = 0; line < 5000; ++line) {
            size_t n = 0;
            for (int w = 0; n < 236; ++w) {
                const char* word = Words[(line + w) % 8];
                f << word;
                n += std::strlen(word);
            }
            f << (line % 10 == 0 ? "caf\xC3\xA9\r\n" : "end\r\n");
        }
        return p;
    }();
    return path;
}

TDoc* OpenText(const std::string& path)
{
    // Reading is timed, not the encoding question: a benchmark run earlier
    // may have installed the dialogs, which would wait for an answer.
    auto* const ask = ShowTextConversionDialog;
    ShowTextConversionDialog = nullptr;
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    o.FileName = zrv::platform::Utf8ToUtf16(path);
    o.Format = dfmtDetect;
    const bool opened = doc->Open(o);
    ShowTextConversionDialog = ask;
    if (!opened) std::abort();
    return doc;
}

TDoc* OpenLarge() { return OpenText(LargeTextFile()); }

void FreeDoc(TDoc* doc)
{
    doc->CloseFileHandle();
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

void BM_OpenText500Pages(benchmark::State& state)
{
    StartModules();
    const std::string& path = Text500PagesFile();
    for (auto _ : state) {
        TDoc* doc = OpenText(path);
        benchmark::DoNotOptimize(doc->ParCount());
        FreeDoc(doc);
    }
    state.counters["bytes"] = double(fs::file_size(path));
}
BENCHMARK(BM_OpenText500Pages)->Name("Open/Text500Pages")->Unit(benchmark::kMillisecond);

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
        if (doc->SaveToFile(s) != 0) std::abort();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(LargeTextFile())));
    FreeDoc(doc);
}
BENCHMARK(BM_SavePlainText)->Name("Save/PlainText8MB")->Arg(teUtf8Bom)->Arg(teUtf16)->Arg(teCp1252)->Unit(benchmark::kMillisecond);

}

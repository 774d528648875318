#pragma once
// Opening a file through the frame as the timed step of a benchmark.
#include <benchmark/benchmark.h>

#include <string>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

// The modules that opening needs, started once per benchmark program.
inline void StartBenchFormats()
{
    static const bool started = [] {
        InitCharClasses(1033);
        if (!MarkerIndexList) DocumentModuleStart(1033);
        StartNativeFormats();
        return true;
    }();
    (void)started;
}

// Opens the file once per iteration (format detection included); freeing the
// document is not timed. Reports the paragraph count.
inline void BenchOpenFile(benchmark::State& state, const std::string& path)
{
    StartBenchFormats();
    int32_t paragraphs = 0;
    for (auto _ : state) {
        TDoc* doc = NewDocWithoutForm();
        TDocOpeningOptions o;
        o.FileName = zrv::platform::Utf8ToUtf16(path);
        o.Format = dfmtDetect;
        if (!doc->Open(o)) state.SkipWithError("the document did not open");
        paragraphs = doc->ParCount();
        state.PauseTiming();
        doc->CloseFileHandle();
        delete doc;
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = paragraphs;
}

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Lists.h"

namespace {

void Doc_Build500Pages(benchmark::State& state)
{
    DocumentModuleStart(1033);
    double textChars = 0, streamBytes = 0, codeBytes = 0;
    for (auto _ : state) {
        TDoc* owned = NewDocWithoutForm();
        TDoc& doc = *owned;
        BuildBenchDocument(doc, 5000);
        state.PauseTiming();
        textChars = streamBytes = codeBytes = 0;
        for (int32_t i = 0; i < doc.ParCount(); ++i) {
            const TPar* p = doc.Par(i);
            const int32_t len = p->Content.Length();
            int32_t codes = 0;
            for (int32_t o = 0; o < len;) {
                if (TPar::IsCodeAt(p->Content.Data() + o)) {
                    ++codes;
                    o += InlineCodeSize;
                } else {
                    o += 2;
                }
            }
            textChars += (len - codes * InlineCodeSize) / 2.0;
            codeBytes += codes * InlineCodeSize;
            streamBytes += p->Content.Capacity() + sizeof(TPar);
        }
        delete owned;
        state.ResumeTiming();
    }
    state.counters["chars"] = textChars;
    state.counters["bytes_per_char"] = (streamBytes - codeBytes) / textChars;
    DocumentModuleEnd();
}
BENCHMARK(Doc_Build500Pages)->Name("Doc/Build500Pages")->Unit(benchmark::kMillisecond);

}

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/BenchDocs.h"

#include "document/Doc.h"
#include "foundation/CharClasses.h"
#include "document/Par.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Measure.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/Unicode.h"
#include "proofing/Hyphenation.h"
#include "proofing/Languages.h"
#include "proofing/Thesaurus.h"

namespace {

const char* const kPatterns = "/usr/share/hyphen/hyph_en_US.dic";
const char* const kThesaurus = "/usr/share/mythes/th_en_US_v2.dat";

// English-like words of many shapes, so that most lines end in a word not
// seen before: syllables combined by a fixed sequence.
void BuildWordyDocument(TDoc& doc, int paragraphs)
{
    static const char16_t* const syllables[] = {u"con", u"ter", u"na", u"tion", u"hy", u"phen", u"a", u"pro",
                                                u"gram", u"ming", u"re", u"lat", u"ive", u"ly", u"un", u"der",
                                                u"stand", u"ing", u"com", u"put", u"er", u"doc", u"u", u"ment"};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int p = 0; p < paragraphs; ++p) {
        TPar* par = p == 0 ? doc.Par(0) : NewParagraph(&doc);
        par->Format = DefaultParFormat;
        int32_t chars = 0;
        while (chars < 190) {
            std::u16string word;
            const int parts = 1 + int(next() % 5);
            for (int k = 0; k < parts; ++k)
                word += syllables[next() % 24];
            word += u' ';
            par->AppendText(word);
            chars += int32_t(word.size());
        }
        EndBenchParagraph(doc, par, p);
    }
}

// Pagination of 500 pages with automatic hyphenation by the en-US patterns.
void Layout_PaginateHyphenated500Pages(benchmark::State& state)
{
    if (!std::ifstream(kPatterns)) {
        state.SkipWithError("hyphen-en-us is not installed");
        return;
    }
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    InstallLayoutServices();
    TFixedAdvanceMeasurer font;
    SetLayoutMeasurer(&font);
    InstallHyphenation();
    THyphManager& manager = GetHyphManager();
    manager.Items.push_back(
        std::make_unique<TLangHyphData>(ProofingLanguageOf(1033), zrv::platform::Utf8ToUtf16(kPatterns)));
    TDoc* doc = NewDocWithoutForm();
    BuildWordyDocument(*doc, 500 * 16);
    doc->AutoHyphenate = 1;
    for (auto _ : state) {
        state.PauseTiming();
        ClearPages(*doc);
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            ResetLines(*doc->Par(i), false, 0);
        // Each round starts without the remembered results.
        manager.Items.back() =
            std::make_unique<TLangHyphData>(ProofingLanguageOf(1033), zrv::platform::Utf8ToUtf16(kPatterns));
        state.ResumeTiming();
        Paginate(*doc, 0, 0x7FFFFFFF);
    }
    state.counters["pages"] = double(doc->Pages->Count());
    ClearPages(*doc);
    delete doc;
    FreeHyphManager();
    SetLayoutMeasurer(nullptr);
    FreeBoxPools();
    FreeLinePool();
    DocumentModuleEnd();
    DoneCharClasses();
}
BENCHMARK(Layout_PaginateHyphenated500Pages)->Name("Layout/PaginateHyphenated500Pages")->Unit(benchmark::kMillisecond);

// Reading and sorting the system's English thesaurus.
void Thesaurus_LoadEnglish(benchmark::State& state)
{
    if (!std::ifstream(kThesaurus)) {
        state.SkipWithError("mythes-en-us is not installed");
        return;
    }
    for (auto _ : state) {
        TThesData data(zrv::platform::Utf8ToUtf16(kThesaurus), true);
        benchmark::DoNotOptimize(data.Count());
    }
}
BENCHMARK(Thesaurus_LoadEnglish)->Name("Thesaurus/LoadEnglish")->Unit(benchmark::kMillisecond);

}

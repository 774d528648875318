/*
 * Times three proofing tools on large input: pagination with automatic hyphenation, loading the
 * thesaurus, and building the list of overused words. The first and the last generate their
 * documents from a fixed pseudo-random sequence, so each run measures the same text, and they
 * start and stop the modules they need themselves. The first two read dictionaries installed on
 * the system and skip themselves when the file is not there. What a round should not find
 * remembered is rebuilt inside its loop.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchDocs.h"

#include "document/Doc.h"
#include "foundation/CharClasses.h"
#include "document/Par.h"
#include "document/WordFrequencies.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Measure.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/Unicode.h"
#include "proofing/Hyphenation.h"
#include "proofing/Hooks.h"
#include "proofing/Languages.h"
#include "proofing/OverusedData.h"
#include "proofing/OverusedFrequencies.h"
#include "proofing/OverusedSearch.h"
#include "proofing/Spellcheck.h"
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
    // A linear congruential generator whose unsigned product wraps at 32 bits by design. The high
    // bits are returned because the low ones repeat after short periods. From this seed the first
    // draw is 21468, and 21468 % 5 = 3 gives a word of four syllables; the next, 9988 % 24 = 4,
    // picks "hy".
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int p = 0; p < paragraphs; ++p) {
        // A new document already has paragraph 0, so that one is filled before others are made.
        TPar* par = p == 0 ? doc.Par(0) : NewParagraph(&doc);
        par->Format = DefaultParFormat;
        int32_t chars = 0;
        // The length is tested before each word, so a paragraph ends up between 190 and 215
        // characters: at most 189 plus five syllables of five letters and a space.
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
    // The layout now measures through this local object, so the measurer must be taken out again
    // before the function returns.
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
        // Pages and the lines of each paragraph are both discarded; with the lines kept, Paginate
        // would have no line breaks to find and so no words to hyphenate.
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
        // The object lives for one iteration, so each round reads the file anew, and freeing the
        // data is part of the time.
        TThesData data(zrv::platform::Utf8ToUtf16(kThesaurus), true);
        benchmark::DoNotOptimize(data.Count());
    }
}
BENCHMARK(Thesaurus_LoadEnglish)->Name("Thesaurus/LoadEnglish")->Unit(benchmark::kMillisecond);

// The Frequencies page of the Overused Words window over 500 pages of
// English (the window's default choices: inflected forms on one line,
// phrases, unwanted first). The document's table is current, as after the
// first showing; the list is built and grouped anew.
void Overused_GroupFrequencies500Pages(benchmark::State& state)
{
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    InstallProofing();
    const std::string folder = std::filesystem::temp_directory_path().string() + "/zrv-bench-overused";
    // The folder name is fixed, so leftovers of an interrupted run are cleared first. Both folders
    // are set before the language data is fetched.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SetSpellcheckFolder(zrv::platform::Utf8ToUtf16(folder));
    SetOverusedCacheFolder(zrv::platform::Utf8ToUtf16(folder));
    TOverusedWords_LangData& data = GetOverusedWordsLangData(1033);
    // Words of every twentieth built-in group with all their forms, common
    // ones far more often than rare ones.
    const TLangChars& lc = TLangChars::Of(1033);
    std::vector<std::u16string> words;
    // The limit is tested only between groups, so the last group is taken whole and the list can
    // pass 6000 words a little.
    for (size_t g = 0; g < data.builtinInflectedGroups.size() && words.size() < 6000; g += 20)
        for (const std::string& w : SplitGroupLine(data.builtinInflectedGroups[g]))
            words.push_back(lc.ToWide(w));
    TDoc* doc = NewDocWithoutForm();
    uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int p = 0; !words.empty() && p < 7700; ++p) {
        TPar* par = p == 0 ? doc->Par(0) : NewParagraph(doc);
        par->Format = DefaultParFormat;
        par->AppendCode(cpLanguage, 1033);
        int32_t chars = 0;
        for (int w = 0; chars < 190; ++w) {
            const double u = double(next()) / 65536.0;
            // Cubing a number in [0, 1) crowds the draws towards the front of the list. With 6000
            // words, u = 0.5 gives index 750, so half of all draws fall on the first 750 words. As
            // u stays below 1, the index never reaches the size.
            std::u16string word = words[size_t(u * u * u * double(words.size()))];
            word += w % 12 == 11 ? u". " : u" ";
            par->AppendText(word);
            chars += int32_t(word.size());
        }
        EndBenchParagraph(*doc, par, p);
    }
    // Built ahead of the loop, so that only the list is timed. It stays null when no words were
    // found, and the loop then reports the error and leaves.
    const TWordFrequencies* table = words.empty() ? nullptr : BuildWordFrequencies(*doc);
    size_t entries = 0;
    for (auto _ : state) {
        if (!table) {
            state.SkipWithError("no built-in inflected forms");
            break;
        }
        TFrequencyList list;
        list.Build(*doc, owInflected | owHomophones | owUnwantedFirst | owGroupForms | owPhrases, false);
        entries = list.Count();
    }
    state.counters["entries"] = double(entries);
    state.counters["tableWords"] = double(table ? table->Words.size() : 0);
    // The table belongs to this document's text and is dropped before the document; its size has
    // been read by then.
    ForgetWordFrequencies(*doc);
    delete doc;
    FreeOverusedWordsData();
    FreeSpellcheckObjects();
    SetOverusedCacheFolder(u"");
    SetSpellcheckFolder(u"");
    std::filesystem::remove_all(folder);
    DocumentModuleEnd();
    DoneCharClasses();
}
BENCHMARK(Overused_GroupFrequencies500Pages)->Name("Overused/GroupFrequencies500Pages")->Unit(benchmark::kMillisecond);

}

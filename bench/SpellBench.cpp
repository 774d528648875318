#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/Unicode.h"
#include "proofing/Hooks.h"
#include "proofing/SpellBackground.h"
#include "proofing/Spellcheck.h"

namespace {

// About 500 pages of English prose: 5000 paragraphs of about 200
// characters from a vocabulary of common words, with punctuation, capitals,
// numbers, hyphenated words and a misspelling every few lines.
void BuildEnglishDocument(TDoc& doc, int paragraphs)
{
    static const char16_t* const Words[] = {
        u"the", u"quick", u"brown", u"fox", u"jumps", u"over", u"lazy", u"dog", u"while", u"people", u"watched",
        u"from", u"their", u"windows", u"and", u"wondered", u"whether", u"anything", u"would", u"happen", u"next",
        u"because", u"nobody", u"knew", u"what", u"weather", u"tomorrow", u"might", u"bring", u"to", u"city",
        u"government", u"announced", u"several", u"new", u"programmes", u"for", u"children", u"schools", u"hospitals",
        u"although", u"critics", u"said", u"money", u"was", u"not", u"enough", u"recieve", u"teh", u"well-known",
        u"it's", u"John's", u"1998", u"U.S.", u"e.g.", u"London", u"Monday", u"morning", u"evening", u"house"};
    const int count = int(sizeof Words / sizeof Words[0]);
    for (int p = 0; p < paragraphs; ++p) {
        TPar* par = p == 0 ? doc.Par(0) : NewParagraph(&doc);
        par->Format = DefaultParFormat;
        int32_t chars = 0;
        for (int w = 0; chars < 190; ++w) {
            std::u16string word = Words[(p * 7 + w * 13) % count];
            if (w == 0)
                word[0] = char16_t(word[0] >= u'a' && word[0] <= u'z' ? word[0] - 32 : word[0]);
            word += w % 9 == 8 ? u". " : w % 5 == 4 ? u", " : u" ";
            par->AppendText(word);
            chars += int32_t(word.size());
        }
        EndBenchParagraph(doc, par, p);
    }
}

void Spell_CheckWords500Pages(benchmark::State& state)
{
    if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic") || !HunspellAvailable()) {
        state.SkipWithError("needs libhunspell and hunspell-en-us");
        return;
    }
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    const std::string folder = std::filesystem::temp_directory_path().string() + "/zrv-bench-spell";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SetSpellcheckFolder(zrv::platform::Utf8ToUtf16(folder));
    // The record of written settings files goes to a storage of its own, not the user's.
    GetOptionsHolder()->SetStorage(std::make_unique<TSettingsStorage>());
    TDoc* doc = NewDocWithoutForm();
    BuildEnglishDocument(*doc, 5000);
    size_t misspelt = 0;
    GetSpellcheckManager().GetSpellchecker(1033, true);
    for (auto _ : state) {
        // Cold: no word has been found correct yet.
        GetSpellcheckManager().InvalidateChecks();
        misspelt = MisspelledWords(*doc).size();
    }
    state.counters["misspelt"] = double(misspelt);
    delete doc;
    FreeSpellcheckObjects();
    SetSpellcheckFolder(u"");
    std::filesystem::remove_all(folder);
    DocumentModuleEnd();
    DoneCharClasses();
}
BENCHMARK(Spell_CheckWords500Pages)->Name("Spell/CheckWords500Pages")->Unit(benchmark::kMillisecond);

TDoc* g_benchDoc = nullptr;

// The background walk of the whole document, slice after slice as the timer
// runs them, from a restart of a never-checked document to its end state.
void Spell_BackgroundPass500Pages(benchmark::State& state)
{
    if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic") || !HunspellAvailable()) {
        state.SkipWithError("needs libhunspell and hunspell-en-us");
        return;
    }
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    InstallProofing();
    const std::string folder = std::filesystem::temp_directory_path().string() + "/zrv-bench-spell-bg";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SetSpellcheckFolder(zrv::platform::Utf8ToUtf16(folder));
    GetOptionsHolder()->SetStorage(std::make_unique<TSettingsStorage>());
    TDoc* doc = NewDocWithoutForm();
    BuildEnglishDocument(*doc, 5000);
    g_benchDoc = doc;
    const TProofingServices saved = ProofingServices;
    ProofingServices.OpenDocuments = [] { return std::vector<TDoc*>{g_benchDoc}; };
    GetSpellcheckManager().GetSpellchecker(1033, true);
    int64_t slices = 0;
    for (auto _ : state) {
        // A new generation: every paragraph is unchecked again.
        GetSpellcheckManager().InvalidateChecks();
        RestartBackgroundSpellcheck(*doc);
        while (SpellStateOf(*doc).Status == bsRunning) {
            BackgroundProofingStep(doc);
            ++slices;
        }
    }
    state.counters["status"] = double(SpellStateOf(*doc).Status);
    state.counters["slices"] = double(slices) / double(state.iterations());
    ProofingServices = saved;
    delete doc;
    FreeSpellcheckObjects();
    SetSpellcheckFolder(u"");
    std::filesystem::remove_all(folder);
    DocumentModuleEnd();
    DoneCharClasses();
}
BENCHMARK(Spell_BackgroundPass500Pages)->Name("Spell/BackgroundPass500Pages")->Unit(benchmark::kMillisecond);

}

#pragma once
// Proofing for the benchmarks: a spell-check folder of their own for the
// run, and collected words that share their first letters the way a
// user's many words do.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "proofing/AutoCorrect.h"
#include "proofing/Spellcheck.h"

// The folder is made empty for the run and goes with it, together with the
// spell checkers and AutoCorrect's data loaded meanwhile.
struct TBenchSpellFolder {
    explicit TBenchSpellFolder(const std::string& name)
        : Path(std::filesystem::temp_directory_path().string() + "/" + name)
    {
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
        SetSpellcheckFolder(zrv::platform::Utf8ToUtf16(Path));
    }
    ~TBenchSpellFolder()
    {
        FreeAutocorrectManager();
        FreeSpellcheckObjects();
        SetSpellcheckFolder(u"");
        std::filesystem::remove_all(Path);
    }
    TBenchSpellFolder(const TBenchSpellFolder&) = delete;
    TBenchSpellFolder& operator=(const TBenchSpellFolder&) = delete;
    std::string Path;
};

// Words of the shapes "the" + a number in letters + "ry", so that many
// share a prefix; counts from 0 to 16.
inline void CollectNumberWords(TSpellchecker& sc, int count)
{
    static const char* const Parts[] = {"ab", "ce", "di", "fo", "gu", "ha", "ki", "lo", "mu", "ne"};
    for (int i = 0; i < count; ++i) {
        std::string w = "the";
        for (int k = i; k > 0; k /= 10)
            w += Parts[k % 10];
        w += "ry";
        sc.Collected.Add(w, i % 17);
    }
}

// The run's own edit options stand in for the live ones while it lasts.
struct TBenchEditOptions {
    TBenchEditOptions() { LiveOptions().Edit = &Edit; }
    ~TBenchEditOptions() { LiveOptions().Edit = Saved; }
    TBenchEditOptions(const TBenchEditOptions&) = delete;
    TBenchEditOptions& operator=(const TBenchEditOptions&) = delete;
    TEditOptions* Saved = LiveOptions().Edit;
    TEditOptions Edit;
};

// The English spell checker with count collected words; nullptr, the run
// marked skipped, when there is none.
inline TSpellchecker* EnglishCheckerWithWords(benchmark::State& state, int count)
{
    TSpellchecker* sc = GetSpellcheckManager().GetSpellchecker(1033, true);
    if (!sc) {
        state.SkipWithError("no English spell checker");
        return nullptr;
    }
    CollectNumberWords(*sc, count);
    return sc;
}

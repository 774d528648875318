#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/Shell.h"
#include "platform/Unicode.h"
#include "services/find_clip/ClipLibrary.h"

namespace {

// A library of 2,000 clips in 50 folders under a private home.
struct TClipLibBench {
    TClipLibBench()
    {
        char pattern[] = "/tmp/zrv-cliplib-bench-XXXXXX";
        const std::string home = mkdtemp(pattern);
        setenv("HOME", home.c_str(), 1);
        ResetProgramFolders();
        const std::string root = zrv::platform::Utf16ToUtf8(ClipLibraryFolder());
        ::mkdir((home + "/Documents").c_str(), 0700);
        ::mkdir((home + "/Documents/Scrivora").c_str(), 0700);
        ::mkdir(root.c_str(), 0700);
        for (int f = 0; f < 50; ++f) {
            const std::string folder = root + "Folder " + std::to_string(f) + "/";
            ::mkdir(folder.c_str(), 0700);
            for (int c = 0; c < 40; ++c)
                if (FILE* out = std::fopen((folder + "Clip " + std::to_string(c) + ".rtf").c_str(), "w")) {
                    std::fputs("{\\rtf1 clip}", out);
                    std::fclose(out);
                }
        }
        GetClipLibrary()->Rescan();
    }
};

// What one typed character after "*cli" starts: a rescan, then the search.
void BM_ClipLibPopupScan2000Clips(benchmark::State& state)
{
    static TClipLibBench bench;
    std::vector<TCollectedClip> found;
    for (auto _ : state) {
        found.clear();
        benchmark::DoNotOptimize(GetClipLibrary()->Rescan());
        CollectClips(GetClipLibrary()->Root(), u"cli", 1, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["clips"] = double(found.size());
}
BENCHMARK(BM_ClipLibPopupScan2000Clips)->Name("ClipLib/PopupScan2000Clips")->Unit(benchmark::kMillisecond);

}

// Opening a generated 500-page RTF document into the model.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/RTFReader.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

void StartModules()
{
    static bool started = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        RegisterRtfReader();
        return true;
    }();
    (void)started;
}

// About 1.2 MB: headings, bold and italic runs, a bulleted list and a few tables.
const std::string& LargeRtfFile()
{
    static const std::string path = [] {
        fs::path dir = fs::temp_directory_path() / ("zrv-rtf-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::string p = (dir / "large.rtf").string();
        std::ofstream f(p, std::ios::binary);
        f << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
             "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}\n";
        for (int page = 0; page < 500; ++page) {
            f << "\\pard\\sb240\\sa120\\keepn\\outlinelevel0\\b\\f1\\fs32 Chapter " << page + 1
              << "\\par\n\\pard\\sa120\\qj\\plain\\f0\\fs24 ";
            for (int par = 0; par < 4; ++par) {
                for (int s = 0; s < 6; ++s)
                    f << "The {\\b quick} brown fox {\\i jumps} over the lazy dog near the river bank, caf\\'e9 "
                         "{\\cf2 au lait} and \\u8364?5. ";
                f << "\\par\n";
            }
            f << "\\pard\\li720\\fi-360\\tx720 \\u8226?\\tab First point of the list\\par\n"
                 "\\u8226?\\tab Second point, with {\\ul underline}\\par\n";
            if (page % 25 == 0)
                for (int row = 0; row < 5; ++row) {
                    f << "\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000\n";
                    for (int cell = 0; cell < 3; ++cell) f << "\\pard\\intbl Cell " << row << "." << cell << "\\cell ";
                    f << "\\row\n";
                }
        }
        f << "}";
        return p;
    }();
    return path;
}

void BM_OpenRtf(benchmark::State& state)
{
    StartModules();
    const std::string& path = LargeRtfFile();
    state.counters["bytes"] = double(fs::file_size(path));
    for (auto _ : state) {
        TDoc* doc = NewDocWithoutForm();
        TDocOpeningOptions o;
        o.FileName = zrv::platform::Utf8ToUtf16(path);
        o.Format = dfmtRtf;
        if (!DocOpen(doc, o)) std::abort();
        benchmark::DoNotOptimize(doc->ParCount());
        state.PauseTiming();
        DocCloseFileHandle(doc);
        ForgetDocFileState(doc);
        delete doc;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenRtf)->Name("Open/Rtf500Pages")->Unit(benchmark::kMillisecond);

}

// Opening a generated 500-page RTF document into the model.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

void StartModules()
{
    static bool started = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        StartNativeFormats();
        return true;
    }();
    (void)started;
}

// About 1.2 MB: a style sheet, headings, bold and italic runs, a bulleted and a numbered list, tables.
const std::string& LargeRtfFile()
{
    static const std::string path = [] {
        fs::path dir = fs::temp_directory_path() / ("zrv-rtf-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::string p = (dir / "large.rtf").string();
        std::ofstream f(p, std::ios::binary);
        f << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
             "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil\\fcharset2 Symbol;}}"
             "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}\n"
             "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sbasedon0\\snext0\\sb240\\sa120\\keepn\\b\\f1\\fs32 heading 1;}"
             "{\\s2\\sbasedon0\\snext2\\li720\\fi-360 List Paragraph;}}\n"
             "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1"
             "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\f2\\fi-360\\li720}\\listid1}"
             "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1"
             "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}\n"
             "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
             "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\n";
        for (int page = 0; page < 500; ++page) {
            f << "\\pard\\s1\\sb240\\sa120\\keepn\\outlinelevel0\\b\\f1\\fs32 Chapter " << page + 1
              << "\\par\n\\pard\\sa120\\qj\\plain\\f0\\fs24 ";
            for (int par = 0; par < 4; ++par) {
                for (int s = 0; s < 6; ++s)
                    f << "The {\\b quick} brown fox {\\i jumps} over the lazy dog near the river bank, caf\\'e9 "
                         "{\\cf2 au lait} and \\u8364?5. ";
                f << "\\par\n";
            }
            const int list = page % 2 + 1;
            f << "\\pard\\s2\\li720\\fi-360\\ls" << list << "{\\listtext\\'b7\\tab}First point of the list\\par\n"
                 "{\\listtext\\'b7\\tab}Second point, with {\\ul underline}\\par\n";
            if (page % 10 == 0)
                for (int row = 0; row < 5; ++row) {
                    f << "\\trowd\\trgaph108\\trleft0\\trbrdrt\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 "
                         "\\clbrdrb\\brdrs\\brdrw10 \\cellx3000\\cellx6000\\cellx9000\n";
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
        if (!doc->Open(o)) std::abort();
        benchmark::DoNotOptimize(doc->ParCount());
        state.PauseTiming();
        doc->CloseFileHandle();
        delete doc;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenRtf)->Name("Open/Rtf500Pages")->Unit(benchmark::kMillisecond);

}

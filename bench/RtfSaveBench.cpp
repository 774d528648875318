// Saving a generated 500-page document as RTF.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/Doc.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "formats/native/DocIO.h"
#include "formats/native/RTFReader.h"
#include "formats/native/RTFWriter.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

// The same kind of text as the opening benchmark: headings, runs, a list, a few tables.
std::string LargeRtfText()
{
    std::string f = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                    "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}\n";
    for (int page = 0; page < 500; ++page) {
        f += "\\pard\\sb240\\sa120\\keepn\\outlinelevel0\\b\\f1\\fs32 Chapter " + std::to_string(page + 1) +
             "\\par\n\\pard\\sa120\\qj\\plain\\f0\\fs24 ";
        for (int par = 0; par < 4; ++par) {
            for (int s = 0; s < 6; ++s)
                f += "The {\\b quick} brown fox {\\i jumps} over the lazy dog near the river bank, caf\\'e9 "
                     "{\\cf2 au lait} and \\u8364?5. ";
            f += "\\par\n";
        }
        f += "\\pard\\li720\\fi-360\\tx720 \\u8226?\\tab First point of the list\\par\n"
             "\\u8226?\\tab Second point, with {\\ul underline}\\par\n";
        if (page % 25 == 0)
            for (int row = 0; row < 5; ++row) {
                f += "\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000\n";
                for (int cell = 0; cell < 3; ++cell)
                    f += "\\pard\\intbl Cell " + std::to_string(row) + "." + std::to_string(cell) + "\\cell ";
                f += "\\row\n";
            }
    }
    return f + "}";
}

void BM_SaveRtf(benchmark::State& state)
{
    static bool started = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        CreateStyleManager();
        RegisterRtfReader();
        RegisterRtfWriter();
        return true;
    }();
    (void)started;
    const std::string rtf = LargeRtfText();
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
    o.Format = dfmtRtf;
    if (!doc->Open(o)) std::abort();
    fs::path dir = fs::temp_directory_path() / ("zrv-rtf-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    doc->FileName = zrv::platform::Utf8ToUtf16((dir / "large.rtf").string());
    for (auto _ : state) {
        TDocSavingOptions s;
        s.Format = dfmtRtf;
        GetMainTextRange(doc, s.Range);
        if (doc->SaveToFile(s) != 0) std::abort();
    }
    state.counters["bytes"] = double(fs::file_size(dir / "large.rtf"));
    state.counters["paragraphs"] = doc->ParCount();
    doc->CloseFileHandle();
    delete doc;
    fs::remove_all(dir);
}

}

BENCHMARK(BM_SaveRtf)->Name("Save/Rtf500Pages")->Unit(benchmark::kMillisecond);

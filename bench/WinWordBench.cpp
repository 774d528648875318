// Opening a 500-page Word 97 document into the model. The document is a
// generated RTF that LibreOffice turns into DOC once per run.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchOpen.h"

namespace fs = std::filesystem;

namespace {

// Empty when LibreOffice is not there or the conversion fails.
const std::string& LargeDocFile()
{
    static const std::string path = [] {
        fs::path dir = fs::temp_directory_path() / ("zrv-doc-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string rtf = (dir / "pages500.rtf").string();
        {
            std::ofstream f(rtf, std::ios::binary);
            f << "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                 "{\\colortbl;\\red192\\green0\\blue0;}"
                 "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sb240\\sa120\\keepn\\b\\f1\\fs32 heading 1;}}\n"
                 "{\\*\\listtable{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1"
                 "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}\n"
                 "{\\*\\listoverridetable{\\listoverride\\listid2\\listoverridecount0\\ls1}}\n";
            for (int page = 0; page < 500; ++page) {
                f << "\\pard\\s1\\sb240\\sa120\\keepn\\b\\f1\\fs32 Chapter " << page + 1
                  << "\\par\n\\pard\\sa120\\qj\\plain\\f0\\fs24 ";
                for (int par = 0; par < 4; ++par) {
                    for (int s = 0; s < 6; ++s)
                        f << "The {\\b quick} brown fox {\\i jumps} over the lazy dog near the river bank, caf\\'e9 "
                             "{\\cf1 au lait} and \\u8364?5. ";
                    f << "\\par\n";
                }
                f << "\\pard\\li720\\fi-360\\ls1 First point of the list\\par\nSecond point, {\\ul underlined}\\par\n";
                if (page % 10 == 0)
                    for (int row = 0; row < 5; ++row) {
                        f << "\\trowd\\trgaph108\\trleft0\\clbrdrb\\brdrs\\brdrw10 \\cellx3000\\cellx6000\\cellx9000\n";
                        for (int cell = 0; cell < 3; ++cell) f << "\\pard\\intbl Cell " << row << "." << cell << "\\cell ";
                        f << "\\row\n";
                    }
            }
            f << "}";
        }
        const std::string profile = "-env:UserInstallation=file://" + (dir / "profile").string();
        const std::string out = dir.string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execlp("soffice", "soffice", "--headless", profile.c_str(), "--convert-to", "doc", "--outdir",
                     out.c_str(), rtf.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        const fs::path doc = dir / "pages500.doc";
        return fs::exists(doc) ? doc.string() : std::string();
    }();
    return path;
}

void BM_OpenDoc(benchmark::State& state)
{
    const std::string& path = LargeDocFile();
    if (path.empty()) {
        state.SkipWithError("LibreOffice could not make the DOC file");
        return;
    }
    state.counters["bytes"] = double(fs::file_size(path));
    BenchOpenFile(state, path);
}
BENCHMARK(BM_OpenDoc)->Name("Open/Doc500Pages")->Unit(benchmark::kMillisecond);

}

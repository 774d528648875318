// Reading 500 pages of clipboard HTML (headings, styled runs, links, lists, tables) into the model.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"

#include "BenchOpen.h"

namespace {

// About 1.5 MB of markup as a browser copies it, behind the clipboard header.
const std::string& LargeClipboardHtml()
{
    static const std::string data = [] {
        std::string html = "<html><head><style>p.lead { color: #333333; margin: 0 0 8px 0 } h2 { font-family: Arial }"
                           " .note { background-color: #fff3cd }</style></head><body><!--StartFragment-->";
        for (int page = 0; page < 500; ++page) {
            html += "<h2 id=\"ch" + std::to_string(page) + "\">Chapter " + std::to_string(page + 1) + "</h2>";
            for (int par = 0; par < 4; ++par) {
                html += "<p class=\"lead\" style=\"font-family: Georgia, serif; font-size: 16px; line-height: 1.5;\">";
                for (int s = 0; s < 6; ++s)
                    html += "The <b>quick</b> brown fox <i>jumps</i> over the lazy dog near the river bank, caf&eacute; "
                            "<span style=\"color: rgb(192, 0, 0);\">au lait</span> and &euro;5 at "
                            "<a href=\"https://example.com/page#s\">the shop</a>. ";
                html += "</p>\n";
            }
            html += page % 2 ? "<ol>" : "<ul>";
            html += "<li>First point of the list</li><li>Second point, with <u>underline</u></li>";
            html += page % 2 ? "</ol>" : "</ul>";
            if (page % 10 == 0) {
                html += "<table style=\"width: 100%;\">";
                for (int row = 0; row < 5; ++row) {
                    html += "<tr>";
                    for (int cell = 0; cell < 3; ++cell)
                        html += "<td style=\"border: 1px solid #ccc; padding: 4px;\">Cell " + std::to_string(row) + "." +
                                std::to_string(cell) + "</td>";
                    html += "</tr>";
                }
                html += "</table>";
            }
        }
        html += "<!--EndFragment--></body></html>";
        char header[160];
        const char* format = "Version:0.9\r\nStartHTML:%.10d\r\nEndHTML:%.10d\r\nStartFragment:%.10d\r\nEndFragment:%.10d\r\n";
        const int size = std::snprintf(header, sizeof header, format, 0, 0, 0, 0);
        const int end = size + int(html.size());
        std::snprintf(header, sizeof header, format, size, end, size, end);
        return header + html;
    }();
    return data;
}

TDoc* OpenHtml(const std::string& data)
{
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, data.data(), int32_t(data.size()));
    o.Format = dfmtHtml;
    if (!doc->Open(o)) std::abort();
    return doc;
}

void FreeDoc(TDoc* doc)
{
    delete doc;
}

void BM_OpenHtml(benchmark::State& state)
{
    StartBenchFormats();
    const std::string& data = LargeClipboardHtml();
    state.counters["bytes"] = double(data.size());
    // The font registry and the node pool are made once per program, not per paste.
    FreeDoc(OpenHtml(data));
    for (auto _ : state) {
        TDoc* doc = OpenHtml(data);
        benchmark::DoNotOptimize(doc->ParCount());
        state.PauseTiming();
        FreeDoc(doc);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenHtml)->Name("Open/Html500Pages")->Unit(benchmark::kMillisecond);

}

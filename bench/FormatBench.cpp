#include "platform/CodePages.h"
#include "platform/Format.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void FormatIntegersAndTexts(benchmark::State& state)
{
    std::string name = "Paragraph";
    int i = 0;
    for (auto _ : state) {
        std::string s = Format("{\\%s%d \\fs%d %.2d}", {name, i, 2 * i, i % 100});
        benchmark::DoNotOptimize(s);
        ++i;
    }
}
BENCHMARK(FormatIntegersAndTexts)->Name("Format/IntegersAndTexts");

void FormatFloats(benchmark::State& state)
{
    double v = 0.05;
    for (auto _ : state) {
        std::u16string s = Format(u"%.2f %g %.0n", {v, v * 3, v * 100000});
        benchmark::DoNotOptimize(s);
        v += 0.37;
    }
}
BENCHMARK(FormatFloats)->Name("Format/Floats");

void FormatDateTimeLong(benchmark::State& state)
{
    TDateTime dt = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 10, 0);
    for (auto _ : state) {
        std::u16string s = FormatDateTime(u"dddd, d mmmm yyyy, hh:nn:ss am/pm", dt);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(FormatDateTimeLong)->Name("Format/DateTimeLong");

// A paragraph's worth of text through a single-byte and a double-byte page.
void CodePageRoundTrip(benchmark::State& state)
{
    UINT cp = UINT(state.range(0));
    std::u16string text;
    for (int i = 0; i < 200; ++i)
        text += cp == 932 ? u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0 " : u"\u0160\u010d\u00e9 text ";
    for (auto _ : state) {
        std::string bytes = zrv::platform::Utf16ToCodePage(cp, text);
        std::u16string back = zrv::platform::CodePageToUtf16(cp, bytes);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(CodePageRoundTrip)->Name("Format/CodePage")->Arg(1250)->Arg(932);

}

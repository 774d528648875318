#include <benchmark/benchmark.h>

#include <string>

#include "foundation/HyperBox.h"
#include "platform/App.h"
#include "platform/vcl/Forms.h"

namespace {

// A report of 10,000 lines, each with a bold label, a link and a colour
// change, laid out in a box that scrolls.
void Controls_HyperBoxLayout10000Lines(benchmark::State& state)
{
    zrv::platform::EnsureApplication();
    TForm form(nullptr);
    form.SetBounds(0, 0, 800, 600);
    auto* box = new THyperBox(&form);
    box->SetParent(&form);
    box->SetBounds(0, 0, 600, 500);
    std::u16string text;
    for (int i = 0; i < 10000; ++i) {
        const std::u16string n = u"" + std::u16string(1, char16_t(u'0' + i % 10));
        text += u"\x0CLine\x0C " + FormatHyperLink(i, u"entry number " + n) + u" \x0E" u"255\x0Eflagged\x0E\x0E" u" and "
                u"some ordinary words after it\x0D";
    }
    box->SetText(text);
    for (auto _ : state)
        box->Layout();
    state.counters["lines"] = box->LineCount();
    state.counters["links"] = box->LinkCount();
}
BENCHMARK(Controls_HyperBoxLayout10000Lines)->Name("Controls/HyperBoxLayout10000Lines")->Unit(benchmark::kMillisecond);

}

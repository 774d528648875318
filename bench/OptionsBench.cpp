#include <benchmark/benchmark.h>

#include "foundation/Fonts.h"
#include "platform/App.h"
#include "platform/GuiTesting.h"
#include "services/app/OptionsDialog.h"

namespace {

// Building the Options dialog on "General" and showing it (offscreen), as
// Tools > Settings does before the user sees it.
void Options_OpenDialog(benchmark::State& state)
{
    zrv::platform::EnsureApplication();
    EnsureFontManager();
    for (auto _ : state) {
        TOptionsEditorForm f(nullptr, ocGeneral);
        f.Show();
        zrv::platform::testing::Pump();
        f.Hide();
    }
}
BENCHMARK(Options_OpenDialog)->Name("Options/OpenDialog")->Unit(benchmark::kMillisecond);

}

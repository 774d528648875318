#include <benchmark/benchmark.h>

#include "bench/WindowFixture.h"
#include "commands/CustomizeToolbars.h"
#include "commands/HotKeyDialogs.h"
#include "commands/Toolbars.h"
#include "foundation/Program.h"
#include "shell/Main.h"
#include "shell/MainUI.h"

namespace {

// The customisation dialog made: its catalogue filled for the selected bar
// and the toolbar layout applied; then closed (not timed).
void Dialogs_CustomizeToolbarsOpen(benchmark::State& state)
{
    TWindowFixture f;
    UpdateMainUINow();
    for (auto _ : state) {
        auto* form = new TCustomizeToolbarsForm(nullptr);
        state.PauseTiming();
        form->ButtonRowClick(form->Buttons()->CancelButton);
        zrv::platform::testing::Pump();
        state.ResumeTiming();
    }
}
BENCHMARK(Dialogs_CustomizeToolbarsOpen)->Name("Dialogs/CustomizeToolbarsOpen")->Unit(benchmark::kMillisecond);

// The Hot Keys dialog made and "All Commands" listed, sorted by name.
void Dialogs_HotKeysOpen(benchmark::State& state)
{
    TWindowFixture f;
    for (auto _ : state) {
        auto* form = new THotKeysForm(nullptr);
        form->SelectCategory(int(form->CatData.size()) - 5);
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
}
BENCHMARK(Dialogs_HotKeysOpen)->Name("Dialogs/HotKeysOpen")->Unit(benchmark::kMillisecond);

// The toolbar settings applied again: the image strip drawn at the current
// size and every bar of the band rebuilt by the next interface update.
void Toolbars_ApplyLayout(benchmark::State& state)
{
    TWindowFixture f;
    UpdateMainUINow();
    for (auto _ : state) {
        ProgramHooks().ApplyToolbarLayout();
        UpdateMainUINow();
    }
}
BENCHMARK(Toolbars_ApplyLayout)->Name("Toolbars/ApplyLayout")->Unit(benchmark::kMillisecond);

} // namespace

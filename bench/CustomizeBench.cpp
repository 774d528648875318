#include <benchmark/benchmark.h>

#include "bench/WindowFixture.h"
#include "commands/CustomizeToolbars.h"
#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/HotKeyDialogs.h"
#include "commands/ToolbarBand.h"
#include "commands/Toolbars.h"
#include "document/Selection.h"
#include "foundation/Options.h"
#include "platform/GuiTesting.h"
#include "resources/CommandIds.h"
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

// The main window 1280 pixels wide with the default bars shown.
TCommandBarBand& ShowDefaultBars(TWindowFixture& f)
{
    LiveOptions().View->Toolbars[0] = 1;
    f.Main->SetBounds(0, 0, 1280, 800);
    UpdateMainUINow();
    zrv::platform::testing::Pump();
    return *GetCommandBarBand();
}

// Every button and box of every bar brought up to date with the caret in
// the 500-page document and nothing changed since the last pass.
void Toolbars_UpdatePass500Pages(benchmark::State& state)
{
    TWindowFixture f;
    TCommandBarBand& band = ShowDefaultBars(f);
    MoveCaretTo(*f.Doc, TDocPos{3000, 5, 0, 0}, 0);
    UpdateMainUINow();
    band.UpdateAllBars();
    for (auto _ : state)
        band.UpdateAllBars();
}
BENCHMARK(Toolbars_UpdatePass500Pages)->Name("Toolbars/UpdatePass500Pages")->Unit(benchmark::kMillisecond);

// The first pass after Select All: every state asked of the whole document.
void Toolbars_UpdatePassAfterSelectAll500Pages(benchmark::State& state)
{
    TWindowFixture f;
    TCommandBarBand& band = ShowDefaultBars(f);
    for (auto _ : state) {
        state.PauseTiming();
        MoveCaretTo(*f.Doc, TDocPos{3000, 5, 0, 0}, 0);
        UpdateMainUINow();
        band.UpdateAllBars();
        ExecuteCommand(cmSelectAll);
        state.ResumeTiming();
        band.UpdateAllBars();
    }
}
BENCHMARK(Toolbars_UpdatePassAfterSelectAll500Pages)
    ->Name("Toolbars/UpdatePass500Pages/AfterSelectAll")
    ->Unit(benchmark::kMillisecond);

// The band with the default bars painted in full, 1280 pixels wide.
void Toolbars_PaintBand(benchmark::State& state)
{
    TWindowFixture f;
    TCommandBarBand& band = ShowDefaultBars(f);
    for (auto _ : state) {
        band.Repaint();
        for (TCommandBar* bar : band.Bars)
            if (bar && bar->Visible())
                bar->Repaint();
    }
}
BENCHMARK(Toolbars_PaintBand)->Name("Toolbars/PaintBand")->Unit(benchmark::kMillisecond);

} // namespace

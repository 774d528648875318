#include <benchmark/benchmark.h>

#include <set>
#include <vector>

#include "bench/BenchDocs.h"
#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/CommandTable.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "editing/Editing.h"

namespace {

TDoc* g_active = nullptr;

// Every command of the visible interface asked for its availability and
// check state once, as the idle pass does for menus and toolbars, with the
// whole of a 500-page document selected.
void Commands_UpdateAll500PagesSelectAll(benchmark::State& state)
{
    DocumentModuleStart(1033);
    InstallFieldServices();
    RegisterEditingOperations();
    CreateCommandManager();
    TDoc* doc = NewDocWithoutForm();
    BuildBenchDocument(*doc, 5000);
    RebuildFieldIndex(*doc);
    SelectAll(*doc);
    g_active = doc;
    const TCommandHooks saved = CommandHooks();
    CommandHooks().ActiveDoc = [] { return g_active; };

    std::set<int32_t> unique;
    for (const TCommandCategory& c : CommandCategories)
        unique.insert(c.Commands.begin(), c.Commands.end());
    const std::vector<int32_t> ids(unique.begin(), unique.end());
    int enabled = 0;
    for (auto _ : state) {
        for (int32_t id : ids) {
            enabled += IsCommandEnabled(id);
            enabled += GetCommandState(id);
        }
    }
    benchmark::DoNotOptimize(enabled);
    state.counters["commands"] = double(ids.size());

    CommandHooks() = saved;
    g_active = nullptr;
    delete doc;
    DocumentModuleEnd();
}
BENCHMARK(Commands_UpdateAll500PagesSelectAll)->Name("Commands/UpdateAll500PagesSelectAll")->Unit(benchmark::kMillisecond);

} // namespace

#include <benchmark/benchmark.h>

#include "bench/BenchDocs.h"
#include "commands/Hooks.h"
#include "document/Doc.h"
#include "document/DocModule.h"
#include "document/Selection.h"
#include "foundation/CharClasses.h"
#include "foundation/Program.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/PaintFont.h"
#include "layout/TableFlow.h"
#include "platform/App.h"
#include "platform/GuiTesting.h"
#include "platform/vcl/Forms.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/ShellInstall.h"
#include "shell/StatusBar.h"

#include "bench/WindowFixture.h"

namespace {

// One interface update (menus, status bar, document bar) of a main window
// whose 500-page document is selected as a whole, its counts already made.
void Ui_IdlePass500PagesSelectAll(benchmark::State& state)
{
    TWindowFixture f;
    TDoc* doc = f.Doc;
    SelectAll(*doc);
    while (!StatisticsPass(*doc, 1000)) {
    }
    zrv::platform::testing::Pump();
    UpdateMainUINow();
    for (auto _ : state) {
        InvalidateMainUI();
        UpdateMainUIIfPending();
    }
    state.counters["pages"] = PageCount(*doc);
}
BENCHMARK(Ui_IdlePass500PagesSelectAll)->Name("Ui/IdlePass500PagesSelectAll")->Unit(benchmark::kMillisecond);

}

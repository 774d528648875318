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

namespace {

// One interface update (menus, status bar, document bar) of a main window
// whose 500-page document is selected as a whole, its counts already made.
void Ui_IdlePass500PagesSelectAll(benchmark::State& state)
{
    zrv::platform::EnsureApplication();
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    CreateServiceBitmap();
    GrowServiceBitmap(1920, 1200);
    InstallLayoutServices();
    InstallTableLayoutServices();
    InstallCommands();
    InstallShell();
    ProgramState().StartupFlag = false;
    auto* main = new TMainForm(nullptr);
    SetMainForm(main);
    main->SetBounds(0, 0, 1000, 800);
    main->Show();
    CreateDocDispatcher();
    TDoc* doc = NewDocWithForm();
    BuildBenchDocument(*doc, 7700);
    GetDocDispatcher()->AddAndShow(doc);
    PaginateAll(*doc);
    ArrangePages(*doc);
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
    FreeDocDispatcher();
    SetMainForm(nullptr);
    delete main;
    zrv::platform::testing::Pump();
    FreeLinePool();
    FreePaintFontManager();
    FreeServiceBitmap();
    DocumentModuleEnd();
    DoneCharClasses();
}
BENCHMARK(Ui_IdlePass500PagesSelectAll)->Name("Ui/IdlePass500PagesSelectAll")->Unit(benchmark::kMillisecond);

}

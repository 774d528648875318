#pragma once
// The benchmarks' main window: one document window showing a 500-page
// document, fully paginated, offscreen, with the program's hooks installed.
#include "bench/BenchDocs.h"
#include "commands/Hooks.h"
#include "document/Doc.h"
#include "document/DocModule.h"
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

// A main window with one document window showing a 500-page document,
// fully paginated, offscreen.
struct TWindowFixture {
    TMainForm* Main = nullptr;
    TDoc* Doc = nullptr;
    TDocForm* Form = nullptr;

    TWindowFixture()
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
        Main = new TMainForm(nullptr);
        SetMainForm(Main);
        Main->SetBounds(0, 0, 1000, 800);
        Main->Show();
        CreateDocDispatcher();
        Doc = NewDocWithForm();
        BuildBenchDocument(*Doc, 7700);
        GetDocDispatcher()->AddAndShow(Doc);
        Form = FormOf(Doc);
        PaginateAll(*Doc);
        ArrangePages(*Doc);
        zrv::platform::testing::Pump();
    }
    ~TWindowFixture()
    {
        FreeDocDispatcher();
        SetMainForm(nullptr);
        delete Main;
        zrv::platform::testing::Pump();
        FreeLinePool();
        FreePaintFontManager();
        FreeServiceBitmap();
        DocumentModuleEnd();
        DoneCharClasses();
    }
};

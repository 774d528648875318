/*
 * Builds a plain centred window and turns the posted WM_STARTUPDONE into the end of start-up.
 */
#include "foundation/ProgramMainForm.h"

#include "foundation/Program.h"
#include "platform/Unicode.h"

TStandInMainForm::TStandInMainForm(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption(zrv::platform::Utf8ToUtf16(ApplicationTitle));
    Position = poScreenCenter;
    SetBounds(0, 0, 800, 600);
    SetColor(clWindow);
}

void TStandInMainForm::WndProc(TMessage& m)
{
    if (m.Msg == WM_STARTUPDONE) {
        // Cleared first, so the hook already finds start-up finished.
        ProgramState().StartupFlag = false;
        ProgramHooks().AfterStartup();
        return;
    }
    TForm::WndProc(m);
}

#include "shell/ProgramServices.h"

#include "document/Styles.h"
#include "document/TabStops.h"
#include "foundation/CommandLine.h"
#include "foundation/Instance.h"
#include "foundation/Layouts.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/App.h"
#include "resources/CommandIds.h"
#include "shell/DocBar.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/ViewSettings.h"

namespace {

// The running copy takes no longer path (it reads at most this many characters).
constexpr size_t kHandOverPathLimit = 1024;

const char* const kPersonalizeOffer =
    "Thanks for installing Scrivora Word Processor.\r\rYou might want to set up Scrivora right away to suit your own "
    "tastes. This will take only a couple of minutes.\r";
const char* const kPersonalizeLater =
    "You can always personalize Scrivora to your liking through the \"View\" and \"Tools\" commands of the main menu "
    "at the top of the Scrivora window. You can also right-click various GUI elements for additional settings.";

// The Yes and No buttons carry other words, on wide buttons, for one box only.
class TRelabelledYesNo {
public:
    TRelabelledYesNo(const char* yes, const char* no)
        : FYes(MsgBoxes.ButtonCaptions[mbiYes]), FNo(MsgBoxes.ButtonCaptions[mbiNo]), FWide(MsgBoxes.WideButtons)
    {
        MsgBoxes.ButtonCaptions[mbiYes] = yes;
        MsgBoxes.ButtonCaptions[mbiNo] = no;
        MsgBoxes.WideButtons = true;
    }
    ~TRelabelledYesNo()
    {
        MsgBoxes.ButtonCaptions[mbiYes] = FYes;
        MsgBoxes.ButtonCaptions[mbiNo] = FNo;
        MsgBoxes.WideButtons = FWide;
    }
    TRelabelledYesNo(const TRelabelledYesNo&) = delete;
    TRelabelledYesNo& operator=(const TRelabelledYesNo&) = delete;

private:
    std::string FYes, FNo;
    bool FWide;
};

void SuspendSounds(bool suspend)
{
    ShellSoundHooks().Suspend(suspend);
}

}

bool HandOverToRunningCopy()
{
    // A path the other copy would refuse would be lost: this copy opens it.
    for (const std::u16string& file : CommandLineParse().FileList)
        if (file.size() > kHandOverPathLimit)
            return false;
    return HandOver();
}

void StartupDone()
{
    // The idle pass kept the document bar as it was while the documents opened.
    if (GetActiveDoc())
        UpdateDocBar();
    TMainForm* main = GetMainForm2();
    if (!main || (LiveOptions().General->RunCount != 0 && !main->OfferPersonalization))
        return;
    main->OfferPersonalization = false;
    // Queued behind the window's first paint, so the question stands over
    // the program rather than over an empty frame.
    if (main->HandleAllocated())
        PostMessageW(main->Handle(), WM_OFFERPERSONALIZATION, 0, 0);
}

void OfferQuickPersonalization()
{
    Application->ProcessMessages();
    int answer;
    {
        TRelabelledYesNo labels("Yes, let's do it right now", "No, I will do it later");
        answer = ShowMessageBox(kPersonalizeOffer, mkConfirmation, mbYes | mbNo);
    }
    // The run count is otherwise written only at a clean exit: after a killed
    // session every start would ask again.
    GetOptionsHolder()->SaveOnExit();
    if (answer != mrYes) {
        ShowInfoBox(kPersonalizeLater);
        return;
    }
    ShellUnitHooks().RunQuickPersonalization(true);
}

void InstallProgramServices()
{
    TProgramHooks& h = ProgramHooks();
    h.HandOverToRunningInstance = HandOverToRunningCopy;
    // The managers of the shared step that the program block does not make itself.
    h.CreateSharedManagers = [] {
        CreateStyleManager();
        TabManager();
        GetLayoutManager().Refresh();
    };
    h.FullScreen = [] {
        SuspendSounds(true);
        ShellUnitHooks().ExecuteCommand(cmFullScreen);
        if (TMainForm* main = GetMainForm2())
            main->HandleNeeded();
        SuspendSounds(false);
    };
    h.AfterStartup = StartupDone;
    InstallViewSettings();
}

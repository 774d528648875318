// The setup program: installs the word processor it carries, with its
// wizard or silently (-S), and ends with the run's exit code. "--list"
// prints the files it carries and "--verify" only checks them.
#include "platform/App.h"
#include "platform/Launch.h"
#include "platform/vcl/ExtCtrls.h"
#include "setup/AttachFiles.h"
#include "setup/SetupMain.h"
#include "setup/SetupMessages.h"
#include "setup/SetupResources.h"
#include "setup/SetupUtils.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

const char* const DamagedMsg =
    "The setup program is damaged and cannot install Scrivora Word Processor.\r"
    "Please download it again.";

bool HasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> params(argv + 1, argv + argc);
    bool silent = false, list = false, verify = false;
    for (const std::string& p : params) {
        silent = silent || IsSilentSwitch(p);
        list = list || p == "--list";
        verify = verify || p == "--verify";
    }
    // A silent run shows nothing and needs no display; the wizard needs one.
    if (!silent && !list && !verify && !HasDisplay()) {
        std::fprintf(stderr, "scrivora4en: there is no display to show the setup on; "
                             "run it with -S to install without one.\n");
        return 2;
    }
    if (silent || !HasDisplay())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    zrv::platform::NoSessionBusAutolaunch();
    int code;
    {
        TApplication app(argc, argv);
        std::unique_ptr<TAttachedFiles> payload;
        try {
            payload = TAttachedFiles::FromSetupProgram();
            // Every resource the program carries checks out.
            if (verify) {
                TSetupResources res(GetSetupProgramPath());
                for (const TSetupResources::TEntry& e : res.Entries())
                    res.Load(e);
            }
        } catch (const ESetupDamaged& e) {
            std::fprintf(stderr, "scrivora4en: %s\n", e.what());
            if (!silent) {
                TFormMessageUI ui;
                SetSetupMessageUI(&ui);
                SetupMessageBox(DamagedMsg, smkError, sbOK);
                SetSetupMessageUI(nullptr);
            }
            zrv::platform::FreeControlGlobals();
            return 2;
        }
        if (list || verify) {
            for (const TAttachedFile& f : payload->Entries) {
                std::tm t;
                char when[32] = "?";
                if (DecodeDayCount(f.Date, t))
                    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
                if (list)
                    std::printf("%12u  %s  %s\n", f.Size, when, f.Name.c_str());
            }
            if (list)
                std::printf("%zu files, %zu bytes\n", payload->Entries.size(), payload->InflatedSize());
            payload.reset();
            zrv::platform::FreeControlGlobals();
            return 0;
        }
        // The window icon is the program's own.
        for (const TAttachedFile& f : payload->Entries)
            if (f.Name == "scrivora.svg")
                app.SetIconFromSvg(payload->DataOf(f), f.Size);
        TSetupSite site;
        site.Payload = payload.get();
        site.Params = params;
        code = SetupMain(site);
        payload.reset();
        zrv::platform::FreeControlGlobals();
    }
    return code;
}

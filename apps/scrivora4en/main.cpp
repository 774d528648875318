// The setup program. Until the wizard exists it checks and lists the files
// it carries: "--list" prints them, "--verify" only checks them.
#include "setup/AttachFiles.h"
#include "setup/SetupMessages.h"
#include "setup/SetupResources.h"
#include "setup/SetupUtils.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

const char* const DamagedMsg =
    "The setup program is damaged and cannot install Scrivora Word Processor.\r"
    "Please download it again.";

} // namespace

int main(int argc, char** argv)
{
    bool list = true;
    for (int i = argc - 1; i >= 1; --i) {
        const char* a = argv[i];
        if (std::strlen(a) == 2 && (a[0] == '-' || a[0] == '/') && (a[1] == 'S' || a[1] == 's'))
            Silent = true;
        else if (std::strcmp(a, "--verify") == 0)
            list = false;
    }
    std::unique_ptr<TAttachedFiles> payload;
    try {
        payload = TAttachedFiles::FromSetupProgram();
    } catch (const ESetupDamaged& e) {
        std::fprintf(stderr, "scrivora4en: %s\n", e.what());
        if (!Silent)
            SetupMessageBox(DamagedMsg, smkError, sbOK);
        return 2;
    }
    if (list) {
        for (const TAttachedFile& f : payload->Entries) {
            std::tm t;
            char when[32] = "?";
            if (DecodeDayCount(f.Date, t))
                std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
            std::printf("%12u  %s  %s\n", f.Size, when, f.Name.c_str());
        }
        std::printf("%zu files, %zu bytes\n", payload->Entries.size(), payload->InflatedSize());
    }
    payload.reset();
    return ExitCode;
}

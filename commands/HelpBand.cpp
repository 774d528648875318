// The help band: help pages, the maker's web pages, the update check and
// the About box.
#include <string>

#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "commands/FileBandInternal.h"
#include "foundation/BaseForms.h"
#include "foundation/Constants.h"
#include "foundation/Help.h"
#include "foundation/Shell.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "services/app/SoundEvents.h"

namespace {

// The support page's place among the web addresses, after the six pages of 101120-101125.
constexpr size_t SupportAddress = 6;


void OpenWebAddress(int32_t id, size_t index)
{
    const std::string_view address = index < MakerWebAddresses.Count() ? MakerWebAddresses[index] : std::string_view();
    // The addresses are settings; one that was never set has nowhere to go.
    if (address.empty()) {
        ReportNotAvailable(id);
        return;
    }
    OpenLinkTarget(zrv::platform::Utf8ToUtf16(address));
}

} // namespace

void ExecuteHelpCommand(int32_t id)
{
    if (id == cmHelp)
        GetHelpManager()->ShowContents();
    else if (id == cmWhatsNew)
        OpenWebAddress(id, SupportAddress);
    else if (id >= 100060 && id <= 101000)
        GetHelpManager()->ShowTopic(id);
    else if (id >= cmHomeSite && id <= cmTipvane)
        OpenWebAddress(id, size_t(id - cmHomeSite));
    else if (id == cmCheckForUpdates)
        RunCommandRoutine(id);
    else if (id == cmAboutScrivora) {
        PlayCommandSound(seAbout);
        RunCommandRoutine(id);
    }
}

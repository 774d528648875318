#include "services/app/Hooks.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "foundation/CommandLine.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "foundation/Utils.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/BackupDialogs.h"
#include "services/app/DocPrint.h"
#include "services/app/DocPropsDialog.h"
#include "services/app/HttpDownload.h"
#include "services/app/UpdateCheck.h"
#include "services/app/Sounds.h"

TAppDialogHooks& AppDialogHooks()
{
    static TAppDialogHooks hooks;
    return hooks;
}

void InstallAppServices()
{
    DocIOHooks.DownloadFile = [](const std::u16string& scheme, const std::u16string& host, const std::u16string& path,
                                 const std::u16string& target, int64_t maxBytes, int seconds) {
        zrv::platform::THttpLimits limits;
        limits.MaxBytes = maxBytes;
        limits.TotalSeconds = std::max(1, seconds);
        limits.ConnectSeconds = std::min(10, limits.TotalSeconds);
        limits.StallSeconds = std::min(10, limits.TotalSeconds);
        return HttpDownloadFile(scheme, host, path, dlQuiet, nullptr, target, limits);
    };
    InstallPrinting();
    InstallSounds();
    InstallUpdateCheck();

    // What documents take from the live options.
    // The options dialog changes the live records these read.
    OptionsHooks().UserName = GetAccountFullName;

    // The user folder chosen in the options moves at the next start.
    MsgHooks().ChangeUserFolder = [](TFolderTransfer& mode, bool& overwrite) {
        return ShowChangeFolderQuestion(mode, overwrite, u"Changing User Folder");
    };
    ProgramHooks().ApplyPendingUserFolderMove = [] { ApplyUserFolderChange(HasSwitch(swUI)); };

    // The properties offered before a first save become the document's.
    DocIOHooks.ShowDocProperties = OfferDocumentProperties;
}

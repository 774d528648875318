#include "services/app/Hooks.h"

#include <algorithm>

#include "formats/native/DocIO.h"
#include "services/app/DocPrint.h"
#include "services/app/HttpDownload.h"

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
}

#include "commands/ListDialogs.h"

#include "commands/FormatBandHooks.h"
#include "dialogs/ListGallery.h"
#include "document/Lists.h"

void InstallListDialogs()
{
    TFormatBandHooks& f = FormatBandHooks();
    f.DefaultGalleryList = [](int kind) -> TAutoList* {
        const TAutoList* list = GalleryDefaultList(kind);
        return list ? CloneAutoList(*list) : nullptr;
    };
}

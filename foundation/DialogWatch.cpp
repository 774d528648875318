#include "foundation/DialogWatch.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

void NoteDialogShown(TCustomForm& form)
{
    // A copy: the watcher may set another while it runs.
    if (auto watcher = zrv::platform::DialogRunners.OwnDialog)
        watcher(&form);
}

int ShowDialog(TCustomForm& form)
{
    NoteDialogShown(form);
    return form.ShowModal();
}

void WatchDialogs(std::function<void(TCustomForm*)> watcher) { zrv::platform::DialogRunners.OwnDialog = std::move(watcher); }

#include "foundation/DialogWatch.h"

#include "platform/vcl/Forms.h"

namespace {

std::function<void(TCustomForm*)> DialogWatcher;

}

int ShowDialog(TCustomForm& form)
{
    if (DialogWatcher)
        DialogWatcher(&form);
    return form.ShowModal();
}

void WatchDialogs(std::function<void(TCustomForm*)> watcher) { DialogWatcher = std::move(watcher); }

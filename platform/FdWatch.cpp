#include "platform/FdWatch.h"

#include <QSocketNotifier>

#include <map>
#include <memory>

#include "platform/App.h"

namespace zrv::platform {

namespace {
struct Watch {
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> callback;
};
// The live watches by id, and the last id given.
struct TWatchTable {
    std::map<int, Watch> Live;
    int LastId = 0;
};
TWatchTable& Table()
{
    static TWatchTable t;
    return t;
}
std::map<int, Watch>& Watches() { return Table().Live; }
}

int WatchReadable(int fd, std::function<void()> onReadable)
{
    if (fd < 0)
        return 0;
    EnsureApplication();
    int id = ++Table().LastId;
    Watch& w = Watches()[id];
    w.callback = std::move(onReadable);
    w.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(w.notifier.get(), &QSocketNotifier::activated, [id] {
        auto it = Watches().find(id);
        if (it == Watches().end())
            return;
        // The callback may unwatch itself: keep it alive until it returns.
        std::function<void()> cb = it->second.callback;
        cb();
    });
    return id;
}

void UnwatchReadable(int id)
{
    auto it = Watches().find(id);
    if (it == Watches().end())
        return;
    it->second.notifier->setEnabled(false);
    // Deleting the notifier from within its own signal is not allowed.
    it->second.notifier.release()->deleteLater();
    Watches().erase(it);
}

}

#include "platform/DesktopNotify.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "platform/DesktopNotifyInternal.h"

namespace zrv::platform {

namespace {

const char* const Service = "org.freedesktop.Notifications";
const char* const Path = "/org/freedesktop/Notifications";
const char* const Interface = "org.freedesktop.Notifications";

// Made at the first notification, with the connection to the bus.
TNotifySignals* Signals()
{
    static TNotifySignals* receiver = [] {
        auto* s = new TNotifySignals;
        QObject::connect(qApp, &QObject::destroyed, [s] { delete s; });
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(Service, Path, Interface, "ActionInvoked", s, SLOT(ActionInvoked(uint, QString)));
        bus.connect(Service, Path, Interface, "NotificationClosed", s, SLOT(NotificationClosed(uint, uint)));
        // A service that reads markup would take "<" in the text as a tag.
        QDBusMessage caps = QDBusMessage::createMethodCall(Service, Path, Interface, "GetCapabilities");
        QDBusMessage reply = bus.call(caps, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            s->Markup = reply.arguments().first().toStringList().contains("body-markup");
        return s;
    }();
    return receiver;
}

} // namespace

void TNotifySignals::ActionInvoked(uint id, const QString& key)
{
    auto it = Actions.find(id);
    if (it == Actions.end() || key != "default")
        return;
    std::function<void()> action = it->second;
    Actions.erase(it);
    if (action)
        action();
}

void TNotifySignals::NotificationClosed(uint id, uint) { Actions.erase(id); }

bool SendDesktopNotification(const std::string& summary, const std::string& body, std::function<void()> onActivate)
{
    if (!qApp || !QDBusConnection::sessionBus().isConnected())
        return false;
    TNotifySignals* s = Signals();
    QString text = QString::fromUtf8(body.data(), qsizetype(body.size()));
    if (s->Markup)
        text = text.toHtmlEscaped();
    QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface, "Notify");
    m << QString("Scrivora") << uint(0) << QString() << QString::fromUtf8(summary.c_str()) << text
      << QStringList{"default", "Open"} << QVariantMap() << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(m));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [s, watcher, onActivate](QDBusPendingCallWatcher*) {
        QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError())
            s->Actions[reply.value()] = onActivate;
        watcher->deleteLater();
    });
    return true;
}

}

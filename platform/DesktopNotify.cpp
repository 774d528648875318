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

const char* const Connection = "zrv-notify";

// The receiver of the service's signals, a child of the application with a
// connection of its own to the session bus. Made at the first notification
// and again once that bus went away (its daemon restarted): a closed
// connection stays closed. Null without a bus.
TNotifySignals* Signals()
{
    auto* s = qApp->findChild<TNotifySignals*>(QString(), Qt::FindDirectChildrenOnly);
    if (s && QDBusConnection(Connection).isConnected())
        return s;
    delete s;
    QDBusConnection::disconnectFromBus(Connection);
    // The bus of now, not the one the bus library read at its first use.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = address.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, Connection)
                              : QDBusConnection::connectToBus(QString::fromUtf8(address), Connection);
    if (!bus.isConnected())
        return nullptr;
    s = new TNotifySignals;
    s->setParent(qApp);
    bus.connect(Service, Path, Interface, "ActionInvoked", s, SLOT(ActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, "NotificationClosed", s, SLOT(NotificationClosed(uint, uint)));
    // A service that reads markup would take "<" in the text as a tag.
    QDBusMessage caps = QDBusMessage::createMethodCall(Service, Path, Interface, "GetCapabilities");
    QDBusMessage reply = bus.call(caps, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        s->Markup = reply.arguments().first().toStringList().contains("body-markup");
    return s;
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
    TNotifySignals* s = qApp ? Signals() : nullptr;
    if (!s)
        return false;
    QString text = QString::fromUtf8(body.data(), qsizetype(body.size()));
    if (s->Markup)
        text = text.toHtmlEscaped();
    QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface, "Notify");
    m << QString("Scrivora") << uint(0) << QString() << QString::fromUtf8(summary.c_str()) << text
      << QStringList{"default", "Open"} << QVariantMap() << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(Connection).asyncCall(m), s);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, s, [s, watcher, onActivate](QDBusPendingCallWatcher*) {
        QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError())
            s->Actions[reply.value()] = onActivate;
        watcher->deleteLater();
    });
    return true;
}

}

#pragma once
// The receiver of the notification service's signals (needs Qt's meta-object
// compiler for its slots, so it stays in its own header).
#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace zrv::platform {

class TNotifySignals : public QObject {
    Q_OBJECT
public:
    std::map<uint, std::function<void()>> Actions;
    bool Markup = false; // the service reads the body as markup

public slots:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);
};

}

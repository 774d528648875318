#pragma once
// Notifications on the desktop: org.freedesktop.Notifications on the
// session bus. The text goes as plain text; the notification's default
// action (a click on it) calls back on the UI thread.
#include <functional>
#include <string>

namespace zrv::platform {

// Hands one notification to the desktop's service, if the session has one;
// false when there is no session bus. The call does not wait for the
// service's answer.
bool SendDesktopNotification(const std::string& summary, const std::string& body,
                             std::function<void()> onActivate);

}

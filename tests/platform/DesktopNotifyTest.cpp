#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/App.h"
#include "platform/DesktopNotify.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

// A notification service of its own on a private session bus: it records
// each Notify call and then invokes the notification's default action.
const char* const FakeService = R"(
import sys, dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
out = sys.argv[1]
class Fake(dbus.service.Object):
    @dbus.service.method('org.freedesktop.Notifications', in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        with open(out + '.tmp', 'w') as f:
            f.write(summary + '\n' + body + '\n' + ','.join(actions) + '\n')
        import os
        os.rename(out + '.tmp', out)
        GLib.timeout_add(200, lambda: (self.ActionInvoked(7, 'default'), False)[1])
        return dbus.UInt32(7)
    @dbus.service.method('org.freedesktop.Notifications', out_signature='as')
    def GetCapabilities(self):
        return ['actions', 'body']
    @dbus.service.signal('org.freedesktop.Notifications', signature='us')
    def ActionInvoked(self, id, key):
        pass
bus = dbus.SessionBus()
name = dbus.service.BusName('org.freedesktop.Notifications', bus)
Fake(bus, '/org/freedesktop/Notifications')
open(out + '.ready', 'w').close()
GLib.MainLoop().run()
)";

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Starts a program and returns its process id, or 0 on failure. The first argument must be a full
// path, since posix_spawn does not search PATH. The child gets the environment as it is at the
// time of the call.
pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// Waits for a condition while the UI loop runs, for at most ten seconds.
template <class F> bool PumpUntil(F done)
{
    // 1000 rounds of 10 ms make the ten seconds. The condition is tested again after the last
    // round, so it must bear being called repeatedly.
    for (int i = 0; i < 1000 && !done(); ++i) {
        if (Application)
            Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(DesktopNotifyTest, AFakeServiceOnAPrivateBusReceivesTheNotification)
{
    // Both the bus daemon and the Python modules come from the system; where one is missing the
    // test is skipped, not failed.
    if (!Exists("/usr/bin/dbus-daemon") ||
        std::system("/usr/bin/python3 -c 'import dbus, gi' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dbus-daemon or python3-dbus is not installed";
    // Needed before any waiting: the loop pumps messages only when an application exists, and the
    // click has to arrive through it.
    zrv::platform::EnsureApplication();
    const std::string dir = zrv::test::ScratchDir();
    const std::string config = dir + "/bus.conf", script = dir + "/fake.py", received = dir + "/received";
    zrv::test::WriteBytes(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:path=" + dir +
                                      "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                      "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                      "<allow own=\"*\"/></policy></busconfig>\n");
    zrv::test::WriteBytes(script, FakeService);
    // Without forking, the returned id stays that of the daemon itself, so the kill and the wait
    // at the end reach the right process.
    const pid_t bus = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"});
    ASSERT_NE(bus, 0);
    // The socket file appears once the daemon has bound its address, so clients started after this
    // can connect.
    ASSERT_TRUE(PumpUntil([&] { return Exists(dir + "/bus"); }));
    // The notifier connects to the bus the environment names when it sends.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/bus").c_str(), 1);
    // Started after the environment is set, because it inherits the bus address from there.
    const pid_t fake = Spawn({"/usr/bin/python3", script, received});
    ASSERT_NE(fake, 0);
    // The service creates this file only after it has claimed the notification name and registered
    // its object, so a call sent now finds it.
    const bool ready = PumpUntil([&] { return Exists(received + ".ready"); });
    bool activated = false;
    // Each step runs only if the one before it worked, and the results are kept in variables.
    // Asserting here would leave the test at once and both processes running.
    const bool sent = ready && zrv::platform::SendDesktopNotification("Scrivora Word Processor", "New <version> & more",
                                                                      [&] { activated = true; });
    // The service writes to a temporary name and renames it, so the file is complete as soon as it
    // can be seen. The action follows 200 ms later.
    const bool arrived = sent && PumpUntil([&] { return Exists(received); });
    const bool clicked = arrived && PumpUntil([&] { return activated; });
    ::kill(fake, SIGTERM);
    ::kill(bus, SIGTERM);
    ::waitpid(fake, nullptr, 0);
    ::waitpid(bus, nullptr, 0);
    // The bus is gone by now, so later tests must not be sent to its address.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(ready);
    ASSERT_TRUE(sent);
    // The expected file holds the summary, the body and the actions, which come in pairs of key
    // and label: default and Open.
    ASSERT_TRUE(arrived);
    // Plain text: the service reads no markup, so nothing is escaped.
    EXPECT_EQ(zrv::test::ReadBytes(received), "Scrivora Word Processor\nNew <version> & more\ndefault,Open\n");
    EXPECT_TRUE(clicked);
}

} // namespace

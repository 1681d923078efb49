/*
 * Tests that KeepAwake holds the display and the system awake over D-Bus. With no reachable bus
 * nothing is held. Against a private dbus-daemon it makes both Inhibit calls and, once destroyed,
 * one UnInhibit. PrivateBus starts the daemon and takes its address from the first line the daemon
 * prints. FakeServices connects to that address, claims the screen saver's and logind's names, and
 * answers calls on a thread running its own GLib main loop, recording each call for the test to
 * compare. The bus tests are built only with GIO and are skipped when no daemon address appears.
 */
#include "platform/KeepAwake.h"

#include "support/TestNeeds.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#ifdef PELMORA_HAVE_GIO
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#endif

// Covers an empty address, a socket path that does not exist and an unparsable address; each gives
// no hold on either bus.
TEST(KeepAwake, WithoutBusesNothingIsHeldAndNothingWaits)
{
    for (const auto& [session, system] : {std::pair{"", ""}, {"unix:path=/nonexistent/bus", "unix:path=/nonexistent/sys"},
                                          {"not an address", ""}}) {
        KeepAwake awake("Playing", session, system);
        EXPECT_FALSE(awake.DisplayHeld()) << session;
        EXPECT_FALSE(awake.SystemHeld()) << system;
    }
}

#ifdef PELMORA_HAVE_GIO

namespace {

// A private message bus, started for the test and stopped with it.
class PrivateBus {
public:
    explicit PrivateBus(const TempDir& dir)
        // The daemon dies with the test process, also when a sanitizer ends it
        // before its destructors run: a daemon left behind would keep the test
        // runner's output open and the runner waiting.
        : daemon_({"setpriv", "--pdeathsig", "KILL", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                   "--print-address", "--address=unix:path=" + dir.File("bus")}),
          address_(daemon_.FirstLine())
    {
    }
    ~PrivateBus() { daemon_.Stop(SIGTERM); }
    const std::string& Address() const { return address_; }

private:
    // Declared before address_, so the daemon is already running when its first line is read into
    // address_.
    ChildProcess daemon_;
    std::string address_;
};

// Stand-ins for the screen saver and logind on that bus, answering on a thread
// of their own: every call is recorded as "Method(arguments)".
class FakeServices {
public:
    // The connection is made and both objects are registered while context_ is this thread's
    // default, so their callbacks are dispatched by the loop that the worker thread then runs on
    // that same context.
    explicit FakeServices(const std::string& address)
    {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        g_main_context_push_thread_default(context_);
        // Authenticates as a client and joins the message bus, which gives the connection a unique
        // name so that RequestName can be used on it.
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (connection_) {
            Register("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                     "<node><interface name='org.freedesktop.ScreenSaver'>"
                     "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                     "<arg type='u' direction='out'/></method>"
                     "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
                     "</interface></node>");
            Register("org.freedesktop.login1", "/org/freedesktop/login1",
                     "<node><interface name='org.freedesktop.login1.Manager'>"
                     "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                     "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
                     "<arg type='h' direction='out'/></method>"
                     "</interface></node>");
        }
        g_main_context_pop_thread_default(context_);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    // The loop is stopped and its thread joined before the connection closes, so no OnCall runs
    // during teardown; the node infos and the loop are released last.
    ~FakeServices()
    {
        g_main_loop_quit(loop_);
        thread_.join();
        if (connection_) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        for (GDBusNodeInfo* info : infos_)
            g_dbus_node_info_unref(info);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    // owned_ counts the RequestName replies of 1, so Ready needs both names held as primary owner.
    bool Ready() const { return connection_ != nullptr && owned_ == 2; }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    void Register(const char* name, const char* path, const char* xml)
    {
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        infos_.push_back(info);
        // One static vtable serves both objects: method calls only, with no property handlers.
        static const GDBusInterfaceVTable vtable = {&FakeServices::OnCall, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, path, info->interfaces[0], &vtable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", name, 4u /* do not queue */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
            nullptr, nullptr);
        if (reply) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            owned_ += result == 1 ? 1 : 0;
            g_variant_unref(reply);
        }
    }
    // Runs on the loop thread. A call is recorded as the method name followed by its printed
    // argument tuple, so UnInhibit with cookie 77 is stored as "UnInhibit(77,)".
    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* fake = static_cast<FakeServices*>(self);
        gchar* arguments = g_variant_print(parameters, FALSE);
        {
            std::lock_guard<std::mutex> lock(fake->mutex_);
            fake->calls_.push_back(std::string(method) + arguments);
        }
        g_free(arguments);
        const std::string name = method;
        if (name == "UnInhibit") {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else if (g_variant_n_children(parameters) == 2) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 77u));
        } else {
            int pipeFds[2];
            if (::pipe(pipeFds) != 0)
                return;
            GUnixFDList* fds = g_unix_fd_list_new_from_array(&pipeFds[1], 1); // takes the write end
            ::close(pipeFds[0]);
            // The handle 0 in the reply is an index into fds, which holds the pipe's write end.
            g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), fds);
            g_object_unref(fds);
        }
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::vector<GDBusNodeInfo*> infos_;
    int owned_ = 0;
    std::thread thread_;
    // Guards calls_, which is written on the loop thread and read by Calls on the test thread.
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

} // namespace

// One bus address is given for both buses. The two Inhibit calls must come in this order while the
// object lives; after it is gone, exactly one more call follows, the UnInhibit carrying the cookie
// the fake returned.
TEST(KeepAwakeThreads, AsksScreenSaverAndLogindAndGivesBothBack)
{
    TempDir dir;
    PrivateBus bus(dir);
    PELMORA_NEEDS(!bus.Address().empty(), "dbus-daemon (package dbus-daemon)");
    FakeServices fake(bus.Address());
    ASSERT_TRUE(fake.Ready());
    {
        // One bus stands in for both the session and the system bus.
        KeepAwake awake("Playing the organ", bus.Address(), bus.Address());
        EXPECT_TRUE(awake.DisplayHeld());
        EXPECT_TRUE(awake.SystemHeld());
        EXPECT_EQ(fake.Calls(), (std::vector<std::string>{
                                    "Inhibit('Pelmora', 'Playing the organ')",
                                    "Inhibit('idle:sleep', 'Pelmora', 'Playing the organ', 'block')",
                                }));
    }
    ASSERT_EQ(fake.Calls().size(), 3u);
    EXPECT_EQ(fake.Calls()[2], "UnInhibit(77,)");
}

// The daemon runs, but nobody owns either name, so neither hold is taken.
TEST(KeepAwakeThreads, ServicesMissingOnTheBusHoldNothing)
{
    TempDir dir;
    PrivateBus bus(dir);
    PELMORA_NEEDS(!bus.Address().empty(), "dbus-daemon (package dbus-daemon)");
    KeepAwake awake("Playing", bus.Address(), bus.Address());
    EXPECT_FALSE(awake.DisplayHeld());
    EXPECT_FALSE(awake.SystemHeld());
}

#endif

/*
 * Asks the desktop's screen saver and logind to hold off blanking and idle sleep for as long as a
 * KeepAwake lives. Both bus addresses come from the environment and well-known socket paths
 * without starting a bus, and Impl keeps the two connections, the screen saver's cookie and
 * logind's inhibitor descriptor until its destructor gives them back. A failed step leaves only
 * its own part unheld, and without GIO the class holds nothing.
 */
#include "platform/KeepAwake.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#ifdef PELMORA_HAVE_GIO
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#endif

namespace {

constexpr const char* kAppName = "Pelmora";

bool IsSocket(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Wraps a socket path as a D-Bus unix address; with GIO the path is escaped first, so characters
// that have meaning in the address syntax reach the bus as plain path characters.
std::string UnixAddress(const std::string& path)
{
#ifdef PELMORA_HAVE_GIO
    gchar* escaped = g_dbus_address_escape_value(path.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
#else
    return "unix:path=" + path;
#endif
}

// The address of a bus without starting one: GIO would launch a session bus on
// its own when none is announced, which a background program must not do.
std::string SessionBusAddress()
{
    if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env)
        return env;
    // The usual per-user bus socket is taken only when it exists as a socket, so a stale entry or
    // a plain file yields no address.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string path = std::string(runtime) + "/bus";
        if (IsSocket(path))
            return UnixAddress(path);
    }
    return std::string();
}

std::string SystemBusAddress()
{
    if (const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"); env && *env)
        return env;
    const std::string path = "/run/dbus/system_bus_socket";
    return IsSocket(path) ? UnixAddress(path) : std::string();
}

} // namespace

#ifdef PELMORA_HAVE_GIO

namespace {

// A start-up that waits on a bus that does not answer must not wait long.
constexpr int kCallTimeoutMs = 2000;

// Opens a private connection that authenticates and registers on the bus, so it can call bus
// services; any error is discarded and null comes back, which every later step reads as not held.
GDBusConnection* Connect(const std::string& address)
{
    if (address.empty())
        return nullptr;
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    // Set explicitly so that a bus closing the connection never ends the program.
    if (connection)
        g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

} // namespace

struct KeepAwake::Impl {
    GDBusConnection* session = nullptr;
    GDBusConnection* system = nullptr;
    bool displayHeld = false;
    guint32 cookie = 0;
    int inhibitorFd = -1;

    void HoldDisplay(const std::string& reason)
    {
        if (!session)
            return;
        GError* error = nullptr;
        // The returned cookie is the only handle UnInhibit accepts, so it is kept; NO_AUTO_START
        // leaves a screen saver that is not running unstarted.
        GVariant* reply = g_dbus_connection_call_sync(
            session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
            "Inhibit", g_variant_new("(ss)", kAppName, reason.c_str()), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
        g_clear_error(&error);
        if (reply) {
            g_variant_get(reply, "(u)", &cookie);
            g_variant_unref(reply);
            displayHeld = true;
        }
    }

    void HoldSystem(const std::string& reason)
    {
        if (!system)
            return;
        GError* error = nullptr;
        GUnixFDList* fds = nullptr;
        // logind answers with an index into the descriptor list that comes with the reply, not
        // with a descriptor itself.
        GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
            system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
            "Inhibit", g_variant_new("(ssss)", "idle:sleep", kAppName, reason.c_str(), "block"),
            G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &fds, nullptr,
            &error);
        g_clear_error(&error);
        if (reply) {
            gint32 index = -1;
            g_variant_get(reply, "(h)", &index);
            g_variant_unref(reply);
            // The inhibitor lasts as long as this descriptor stays open.
            if (fds && index >= 0 && index < g_unix_fd_list_get_length(fds))
                inhibitorFd = g_unix_fd_list_get(fds, index, nullptr);
        }
        // The list is released whether or not the call succeeded; the descriptor taken from it is
        // this object's own until the destructor closes it.
        if (fds)
            g_object_unref(fds);
    }

    ~Impl()
    {
        // UnInhibit goes out while the session connection is still open; closing the descriptor
        // then ends logind's hold, and only after both are the connections closed.
        if (displayHeld && session) {
            GVariant* reply = g_dbus_connection_call_sync(
                session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                "UnInhibit", g_variant_new("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                nullptr, nullptr);
            if (reply)
                g_variant_unref(reply);
        }
        if (inhibitorFd >= 0)
            ::close(inhibitorFd);
        for (GDBusConnection* connection : {session, system})
            if (connection) {
                g_dbus_connection_close_sync(connection, nullptr, nullptr);
                g_object_unref(connection);
            }
    }
};

KeepAwake::KeepAwake(const std::string& reason, const std::string& sessionAddress, const std::string& systemAddress)
    : impl_(std::make_unique<Impl>())
{
    impl_->session = Connect(sessionAddress);
    impl_->system = Connect(systemAddress);
    impl_->HoldDisplay(reason);
    impl_->HoldSystem(reason);
}

bool KeepAwake::DisplayHeld() const
{
    return impl_->displayHeld;
}

bool KeepAwake::SystemHeld() const
{
    // logind's hold shows only in the descriptor it handed over, so a valid descriptor is the sign
    // it was granted.
    return impl_->inhibitorFd >= 0;
}

#else // without GIO nothing is asked

struct KeepAwake::Impl {};

KeepAwake::KeepAwake(const std::string&, const std::string&, const std::string&) : impl_(std::make_unique<Impl>()) {}

bool KeepAwake::DisplayHeld() const
{
    return false;
}

bool KeepAwake::SystemHeld() const
{
    return false;
}

#endif

// Resolves both addresses now and delegates; an empty one leaves that half unasked.
KeepAwake::KeepAwake(const std::string& reason) : KeepAwake(reason, SessionBusAddress(), SystemBusAddress()) {}

// Defined here, where Impl is complete, since unique_ptr must see the whole type to delete it.
KeepAwake::~KeepAwake() = default;

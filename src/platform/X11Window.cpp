#include "platform/X11Window.h"

#include <dlfcn.h>

namespace {

using GetDefault = void* (*)();
using GetType = unsigned long (*)();
using IsA = int (*)(void*, unsigned long);
using GetXid = unsigned long (*)(void*);

template <typename T>
T Lookup(const char* name)
{
    return reinterpret_cast<T>(dlsym(RTLD_DEFAULT, name));
}

// `instance` is a GObject of the GDK X11 type named by `typeFunction`.
bool IsX11Object(void* instance, const char* typeFunction)
{
    auto type = Lookup<GetType>(typeFunction);
    auto isA = Lookup<IsA>("g_type_check_instance_is_a");
    return instance != nullptr && type != nullptr && isA != nullptr && isA(instance, type()) != 0;
}

} // namespace

bool ToolkitOnX11()
{
    auto display = Lookup<GetDefault>("gdk_display_get_default");
    return display != nullptr && IsX11Object(display(), "gdk_x11_display_get_type");
}

unsigned long X11WindowId(void* gdkWindow)
{
    if (!IsX11Object(gdkWindow, "gdk_x11_window_get_type"))
        return 0;
    // A child drawing window is client-side until asked; another program
    // can only draw into a window the X server knows.
    auto ensureNative = Lookup<int (*)(void*)>("gdk_window_ensure_native");
    if (ensureNative == nullptr || ensureNative(gdkWindow) == 0)
        return 0;
    auto xid = Lookup<GetXid>("gdk_x11_window_get_xid");
    const unsigned long id = xid != nullptr ? xid(gdkWindow) : 0;
    // The window was made on our own connection to the server; another
    // connection may only use it once the server has seen it.
    auto displayOf = Lookup<void* (*)(void*)>("gdk_window_get_display");
    auto sync = Lookup<void (*)(void*)>("gdk_display_sync");
    if (id != 0 && displayOf != nullptr && sync != nullptr)
        sync(displayOf(gdkWindow));
    return id;
}

#include "platform/X11Window.h"

#include <dlfcn.h>

#include <algorithm>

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

namespace {

// Xlib's types as the calls below take them (XID is an unsigned long).
using XWindow = unsigned long;
constexpr XWindow NoWindow = 0;
constexpr XWindow PointerRootWindow = 1;

struct XCalls {
    void* (*getWindow)(void*) = Lookup<void* (*)(void*)>("gtk_widget_get_window");
    GetXid getXid = Lookup<GetXid>("gdk_x11_window_get_xid");
    GetDefault defaultDisplay = Lookup<GetDefault>("gdk_display_get_default");
    void* (*xDisplay)(void*) = Lookup<void* (*)(void*)>("gdk_x11_display_get_xdisplay");
    void (*trapPush)(void*) = Lookup<void (*)(void*)>("gdk_x11_display_error_trap_push");
    void (*trapPop)(void*) = Lookup<void (*)(void*)>("gdk_x11_display_error_trap_pop_ignored");
    XWindow (*rootWindow)(void*) = Lookup<XWindow (*)(void*)>("XDefaultRootWindow");
    int (*getInputFocus)(void*, XWindow*, int*) =
        Lookup<int (*)(void*, XWindow*, int*)>("XGetInputFocus");
    int (*queryTree)(void*, XWindow, XWindow*, XWindow*, XWindow**, unsigned*) =
        Lookup<int (*)(void*, XWindow, XWindow*, XWindow*, XWindow**, unsigned*)>("XQueryTree");
    int (*queryPointer)(void*, XWindow, XWindow*, XWindow*, int*, int*, int*, int*, unsigned*) =
        Lookup<int (*)(void*, XWindow, XWindow*, XWindow*, int*, int*, int*, int*, unsigned*)>(
            "XQueryPointer");
    int (*free)(void*) = Lookup<int (*)(void*)>("XFree");
    int (*queryKeymap)(void*, char*) = Lookup<int (*)(void*, char*)>("XQueryKeymap");

    bool Complete() const
    {
        return getWindow && getXid && defaultDisplay && xDisplay && trapPush && trapPop &&
               rootWindow && getInputFocus && queryTree && queryPointer && free && queryKeymap;
    }
};

const XCalls& Calls()
{
    static const XCalls x;
    return x;
}

// The X display of the toolkit's own connection, null without one.
void* ToolkitDisplay(const XCalls& x)
{
    if (!ToolkitOnX11() || !x.Complete())
        return nullptr;
    return x.xDisplay(x.defaultDisplay());
}

// Whether `window` or one of its ancestors is among `ours`.
bool WithinOurs(const XCalls& x, void* display, XWindow window, XWindow root,
                const std::vector<XWindow>& ours)
{
    // A window manager nests a client a few levels deep in its frame.
    for (int depth = 0; depth < 64 && window != NoWindow && window != root; ++depth) {
        if (std::find(ours.begin(), ours.end(), window) != ours.end())
            return true;
        XWindow rootOf = NoWindow, parent = NoWindow;
        XWindow* children = nullptr;
        unsigned count = 0;
        if (x.queryTree(display, window, &rootOf, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            x.free(children);
        window = parent;
    }
    return false;
}

// The innermost window under the pointer, NoWindow when it is off the screen.
XWindow UnderPointer(const XCalls& x, void* display, XWindow root)
{
    XWindow window = root;
    for (int depth = 0; depth < 64; ++depth) {
        XWindow rootOf = NoWindow, child = NoWindow;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned mask = 0;
        if (x.queryPointer(display, window, &rootOf, &child, &rootX, &rootY, &winX, &winY,
                           &mask) == 0)
            return NoWindow;
        if (child == NoWindow)
            break;
        window = child;
    }
    return window;
}

} // namespace

X11KeyboardPlace X11KeyboardGoesTo(const std::vector<void*>& toplevels)
{
    const XCalls& x = Calls();
    void* display = ToolkitDisplay(x);
    if (display == nullptr)
        return X11KeyboardPlace::Unknown;
    std::vector<XWindow> ours;
    for (void* widget : toplevels) {
        void* gdkWindow = widget != nullptr ? x.getWindow(widget) : nullptr;
        if (IsX11Object(gdkWindow, "gdk_x11_window_get_type"))
            ours.push_back(x.getXid(gdkWindow));
    }
    void* gdkDisplay = x.defaultDisplay();
    // A window may go while it is asked about: its error is no fault.
    x.trapPush(gdkDisplay);
    const XWindow root = x.rootWindow(display);
    XWindow focus = NoWindow;
    int revert = 0;
    x.getInputFocus(display, &focus, &revert);
    bool inside = false;
    // With the focus on the root window (where the display puts it when the
    // window that had it goes without a window manager to hand it on), the
    // keys go to the window under the pointer, as with PointerRoot.
    if (focus == PointerRootWindow || focus == root)
        inside = WithinOurs(x, display, UnderPointer(x, display, root), root, ours);
    else if (focus != NoWindow)
        inside = WithinOurs(x, display, focus, root, ours);
    x.trapPop(gdkDisplay);
    return inside ? X11KeyboardPlace::Inside : X11KeyboardPlace::Elsewhere;
}

X11Keymap X11KeysDown()
{
    X11Keymap keymap;
    const XCalls& x = Calls();
    void* display = ToolkitDisplay(x);
    if (display == nullptr)
        return keymap;
    char bits[32] = {};
    x.queryKeymap(display, bits);
    keymap.known = true;
    for (int i = 0; i < 32; ++i)
        keymap.bits[i] = static_cast<unsigned char>(bits[i]);
    return keymap;
}

void X11StopPropertyNews(void* toplevel)
{
    static const auto lookupSignal =
        Lookup<unsigned (*)(const char*, unsigned long)>("g_signal_lookup");
    static const auto widgetType = Lookup<unsigned long (*)()>("gtk_widget_get_type");
    static const auto find =
        Lookup<unsigned long (*)(void*, int, unsigned, unsigned, void*, void*, void*)>(
            "g_signal_handler_find");
    static const auto block = Lookup<void (*)(void*, unsigned long)>("g_signal_handler_block");
    if (toplevel == nullptr || lookupSignal == nullptr || widgetType == nullptr ||
        find == nullptr || block == nullptr)
        return;
    const unsigned signal = lookupSignal("property-notify-event", widgetType());
    if (signal == 0)
        return;
    // Every handler connected to the widget's property news; the toolkit's
    // own bookkeeping of the window's state lies below the widget and goes on.
    constexpr int MatchUnblockedOfSignal = 1 | 32; // G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED
    while (const unsigned long handler =
               find(toplevel, MatchUnblockedOfSignal, signal, 0, nullptr, nullptr, nullptr))
        block(toplevel, handler);
}

/*
 * Finds a process's windows on the X display and acts on them by asking the X server directly, and
 * each call opens and closes its own connection. ShownWindowsOf walks the root's children and
 * takes those that name the process in _NET_WM_PID. For other viewable children it looks one level
 * down, where a window manager's frame holds the client window. The other calls focus, activate or
 * move a window by id, read its place, test whether the keyboard focus lies inside it, or test
 * whether a menu window is shown. Calls that read windows ignore X errors while they run and then
 * put the previous handler back.
 */
#include "support/ProgramWindows.h"

// Xlib's macros (None, Bool, Status) stay in this file: it is compiled alone.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The process that window `window` names as its own (_NET_WM_PID); 0 for
// none.
pid_t OwnerOf(Display* display, Window window, Atom pidAtom)
{
    // Asks for one 32-bit CARDINAL item, and a missing property, another type or another format
    // leaves owner at 0. Xlib hands 32-bit items over as longs in memory, so the data is read as
    // unsigned long.
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t owner = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr && items == 1 && format == 32)
        owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    // Xlib may allocate data even when the checks above fail, so it is freed on every path.
    if (data != nullptr)
        XFree(data);
    return owner;
}

// The children of `window`, bottom first.
std::vector<Window> ChildrenOf(Display* display, Window window)
{
    std::vector<Window> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree returns zero on failure, which leaves the list empty.
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0)
        found.assign(children, children + count);
    if (children != nullptr)
        XFree(children);
    return found;
}

// Adds `window` to `shown` when it is viewable, of process `pid` and named.
void AddWhenShown(Display* display, Window window, Atom pidAtom, pid_t pid,
                  std::vector<ShownWindow>& shown)
{
    XWindowAttributes attributes;
    // A window must be viewable, owned by pid and have a name: an unnamed window of the process is
    // left out.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        OwnerOf(display, window, pidAtom) != pid)
        return;
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr)
        shown.push_back({window, name});
    if (name != nullptr)
        XFree(name);
}

// A window that vanished meanwhile answers with an error instead.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

std::vector<ShownWindow> ShownWindowsOf(pid_t pid, const char* displayName)
{
    std::vector<ShownWindow> shown;
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr)
        return shown;
    XErrorHandler before = XSetErrorHandler(IgnoreErrors);
    // True means only if the atom exists: when no client has ever set _NET_WM_PID, nothing is
    // looked for and the result is empty.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom != None) {
        for (Window top : ChildrenOf(display, DefaultRootWindow(display))) {
            // A window that names any process is a client window itself, so it is judged here and
            // not searched further.
            if (OwnerOf(display, top, pidAtom) != 0) {
                AddWhenShown(display, top, pidAtom, pid, shown);
                continue;
            }
            // A window manager puts each window it manages into a frame of
            // its own.
            XWindowAttributes attributes;
            // Only the first level below a frame is searched, so a client nested deeper is not
            // found.
            if (XGetWindowAttributes(display, top, &attributes) &&
                attributes.map_state == IsViewable)
                for (Window inner : ChildrenOf(display, top))
                    AddWhenShown(display, inner, pidAtom, pid, shown);
        }
    }
    // XSync makes the replies and any errors arrive while IgnoreErrors is still installed, before
    // the old handler comes back.
    XSync(display, False);
    XSetErrorHandler(before);
    XCloseDisplay(display);
    return shown;
}

XWindowId WindowTitled(pid_t pid, const std::string& title)
{
    // rfind(title, 0) == 0 is a prefix test, so "Settings" matches a window titled "Settings -
    // song". The first match in bottom-first order wins, and 0 means none.
    for (const ShownWindow& window : ShownWindowsOf(pid))
        if (window.title.rfind(title, 0) == 0)
            return window.id;
    return 0;
}

void FocusWindow(XWindowId id)
{
    if (Display* display = XOpenDisplay(nullptr)) {
        XRaiseWindow(display, id);
        // RevertToPointerRoot decides where the focus goes if this window later becomes
        // unviewable.
        XSetInputFocus(display, id, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }
}

bool ActivateWindow(XWindowId id)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = id;
    // This is a client message of type _NET_ACTIVE_WINDOW sent to the root with the substructure
    // masks. sent only tells that Xlib accepted the event, not that the manager acted on it.
    message.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2; // a pager's request, which managers obey
    message.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, DefaultRootWindow(display), False,
                                 SubstructureNotifyMask | SubstructureRedirectMask, &message) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

bool HasKeyboard(XWindowId id)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XErrorHandler before = XSetErrorHandler(IgnoreErrors);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const Window root = DefaultRootWindow(display);
    bool within = false;
    // The focus may sit on a window inside the top-level one.
    while (focus != 0 && focus != PointerRoot && focus != root && !within) {
        within = focus == id;
        Window top = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, focus, &top, &parent, &children, &count) == 0)
            parent = 0;
        if (children != nullptr)
            XFree(children);
        focus = parent;
    }
    XSetErrorHandler(before);
    XCloseDisplay(display);
    return within;
}

void MoveWindow(XWindowId id, int x, int y)
{
    if (Display* display = XOpenDisplay(nullptr)) {
        XMoveWindow(display, id, x, y);
        XSync(display, False);
        XCloseDisplay(display);
    }
}

bool WindowPlace(XWindowId id, int& x, int& y)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XErrorHandler before = XSetErrorHandler(IgnoreErrors);
    Window child = 0;
    // Translating the corner 0,0 gives the window's top-left in root coordinates, whatever frames
    // lie between. It returns false when the translation fails.
    const bool placed =
        XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
    XSetErrorHandler(before);
    XCloseDisplay(display);
    return placed;
}

bool MenuShown()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XErrorHandler before = XSetErrorHandler(IgnoreErrors);
    const Atom typeAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom menus[] = {XInternAtom(display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False),
                          XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False),
                          XInternAtom(display, "_NET_WM_WINDOW_TYPE_MENU", False)};
    bool shown = false;
    // Only the root's direct, viewable children are looked at, and any one of the three menu types
    // counts.
    for (Window top : ChildrenOf(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, top, &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, top, typeAtom, 0, 1, False, XA_ATOM, &type, &format, &items,
                               &after, &data) == Success &&
            data != nullptr && items == 1 && format == 32) {
            // The type is read as unsigned long for the same reason as _NET_WM_PID, since Xlib
            // hands 32-bit items over as longs.
            const Atom kind = static_cast<Atom>(*reinterpret_cast<unsigned long*>(data));
            for (Atom menu : menus)
                shown = shown || kind == menu;
        }
        if (data != nullptr)
            XFree(data);
    }
    XSetErrorHandler(before);
    XCloseDisplay(display);
    return shown;
}

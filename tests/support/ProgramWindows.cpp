#include "support/ProgramWindows.h"

// Xlib's macros (None, Bool, Status) stay in this file: it is compiled alone.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

std::vector<ShownWindow> ShownWindowsOf(pid_t pid, const char* displayName)
{
    std::vector<ShownWindow> shown;
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr)
        return shown;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (pidAtom != None &&
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            bool ours = false;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data != nullptr && items == 1 && format == 32)
                ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data != nullptr)
                XFree(data);
            char* name = nullptr;
            if (ours && XFetchName(display, children[i], &name) != 0 && name != nullptr)
                shown.push_back({children[i], name});
            if (name != nullptr)
                XFree(name);
        }
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

XWindowId WindowTitled(pid_t pid, const std::string& title)
{
    for (const ShownWindow& window : ShownWindowsOf(pid))
        if (window.title.rfind(title, 0) == 0)
            return window.id;
    return 0;
}

void FocusWindow(XWindowId id)
{
    if (Display* display = XOpenDisplay(nullptr)) {
        XRaiseWindow(display, id);
        XSetInputFocus(display, id, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }
}

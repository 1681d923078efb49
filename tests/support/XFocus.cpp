#include "support/XFocus.h"

#include "platform/X11Window.h"
#include "support/ProgramWindows.h"

#include <wx/toplevel.h>

#include <dlfcn.h>

// Xlib's macros (None, Bool, Status) stay in this file: it is compiled alone.
#include <X11/Xlib.h>

namespace {

// The X id of the top-level window itself (not its client area).
unsigned long TopLevelId(wxTopLevelWindow& window)
{
    using GetWindow = void* (*)(void*);
    auto getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    void* widget = window.GetHandle();
    if (getWindow == nullptr || widget == nullptr)
        return 0;
    return X11WindowId(getWindow(widget));
}

// Opens a connection of its own to the display, hands `ask` the display, and
// waits until the display has taken what it sent.
template <typename Ask>
bool OnOwnConnection(Ask ask)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const bool sent = ask(display);
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

// The same, handing `ask` `window`'s X id as well.
template <typename Ask>
bool AskDisplay(wxTopLevelWindow& window, Ask ask)
{
    const unsigned long id = TopLevelId(window);
    if (id == 0)
        return false;
    return OnOwnConnection([&](Display* display) { return ask(display, id); });
}

} // namespace

bool FocusThroughDisplay(wxTopLevelWindow& window)
{
    return AskDisplay(window, [](Display* display, unsigned long id) {
        XSetInputFocus(display, id, RevertToParent, CurrentTime);
        return true;
    });
}

bool ActivateThroughWindowManager(wxTopLevelWindow& window)
{
    const unsigned long id = TopLevelId(window);
    return id != 0 && ActivateWindow(id);
}

bool RaiseThroughDisplay(wxTopLevelWindow& window)
{
    return AskDisplay(window, [](Display* display, unsigned long id) {
        return XRaiseWindow(display, id) != 0;
    });
}

bool MoveThroughDisplay(wxTopLevelWindow& window, int x, int y, int width, int height)
{
    return AskDisplay(window, [&](Display* display, unsigned long id) {
        if (width <= 0 || height <= 0)
            return XMoveWindow(display, id, x, y) != 0;
        return XMoveResizeWindow(display, id, x, y, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height)) != 0;
    });
}

bool FocusFollowsPointer()
{
    return OnOwnConnection([](Display* display) {
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        return true;
    });
}

bool FocusOnTheRoot()
{
    return OnOwnConnection([](Display* display) {
        XSetInputFocus(display, DefaultRootWindow(display), RevertToPointerRoot, CurrentTime);
        return true;
    });
}

KeyboardGrab::KeyboardGrab()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    display_ = display;
    held_ = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                          GrabModeAsync, CurrentTime) == GrabSuccess;
    XSync(display, False);
}

KeyboardGrab::~KeyboardGrab()
{
    auto* display = static_cast<Display*>(display_);
    if (display == nullptr)
        return;
    if (held_)
        XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

bool HeldByWindowManager(wxTopLevelWindow& window)
{
    bool held = false;
    AskDisplay(window, [&held](Display* display, unsigned long id) {
        // The manager puts WM_STATE on each window it manages and takes it
        // off when it lets go.
        const Atom state = XInternAtom(display, "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        held = XGetWindowProperty(display, id, state, 0, 2, False, state, &type, &format, &items,
                                  &after, &data) == Success &&
               type == state && items > 0;
        if (data != nullptr)
            XFree(data);
        return true;
    });
    return held;
}

#include "support/WindowManager.h"

#include "support/Poll.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>

namespace {

// Whether a manager has taken the screen of `display`: a running one names
// its own check window on the root window, and names that window again on it.
bool ScreenManaged(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto checkWindow = [&](Window on) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        Window named = 0;
        if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                               &after, &data) == Success &&
            data != nullptr && items == 1 && format == 32)
            named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr)
            XFree(data);
        return named;
    };
    const Window named = checkWindow(DefaultRootWindow(display));
    return named != 0 && checkWindow(named) == named;
}

// A stale check window of a manager that ended answers with an error instead.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

TestWindowManager::TestWindowManager()
{
    // Its own configuration alone: no session, no files of the user's.
    manager_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c", "exec openbox --sm-disable 2>&1"});
    if (!manager_->Started())
        return;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    XErrorHandler before = XSetErrorHandler(IgnoreErrors);
    // Bounded for a loaded machine; the manager takes the screen in well
    // under a second when it can.
    managing_ = PollUntil([&] { return manager_->Exited() || ScreenManaged(display); }, 30000) &&
                !manager_->Exited();
    XSetErrorHandler(before);
    XCloseDisplay(display);
}

TestWindowManager::~TestWindowManager()
{
    if (manager_ && manager_->Started() && !manager_->Exited())
        manager_->Stop(SIGTERM);
}

std::string TestWindowManager::Output()
{
    return manager_ ? manager_->Output() : std::string();
}

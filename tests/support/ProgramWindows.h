#pragma once
// The windows another process of the test shows on the display, read off the
// X server: for tests that run the real program as a child process and look
// at its boxes or type into them.
#include <string>
#include <vector>

#include <sys/types.h>

// An X window id (Xlib's Window), kept free of Xlib's header and macros.
using XWindowId = unsigned long;

struct ShownWindow {
    XWindowId id = 0;
    std::string title;
};

// Each viewable top-level window of process `pid` (GTK names each window's
// process in _NET_WM_PID), with its title. A test's display may be shared
// with the tests running beside it. `displayName` names another X server
// than the test's own.
std::vector<ShownWindow> ShownWindowsOf(pid_t pid, const char* displayName = nullptr);
// The window of process `pid` whose title starts with `title`; 0 for none.
XWindowId WindowTitled(pid_t pid, const std::string& title);
// Gives window `id` the keyboard focus, as a click on it would, so that what
// is typed through the display goes to it.
void FocusWindow(XWindowId id);

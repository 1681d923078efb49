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
// process in _NET_WM_PID), with its title, also inside a window manager's
// frame. A test's display may be shared
// with the tests running beside it. `displayName` names another X server
// than the test's own.
std::vector<ShownWindow> ShownWindowsOf(pid_t pid, const char* displayName = nullptr);
// The window of process `pid` whose title starts with `title`; 0 for none.
XWindowId WindowTitled(pid_t pid, const std::string& title);
// Gives window `id` the keyboard focus, as a click on it would, so that what
// is typed through the display goes to it.
void FocusWindow(XWindowId id);
// Asks the window manager to activate window `id` (_NET_ACTIVE_WINDOW, as a
// pager or task bar asks), which gives it the keyboard. True when sent.
bool ActivateWindow(XWindowId id);
// Whether the display's keyboard focus is on window `id` or inside it.
bool HasKeyboard(XWindowId id);
// Moves window `id` to `x`, `y` through the display, as a desktop's tool
// moves it (a window manager carries the request out).
void MoveWindow(XWindowId id, int x, int y);
// Where window `id` is on the screen (its top-left corner inside any
// frame); false when the display does not know it.
bool WindowPlace(XWindowId id, int& x, int& y);
// Whether a menu is shown on the display (a menu bar's menu opened, a
// pop-up menu), of whichever program: for a test's display of its own.
bool MenuShown();

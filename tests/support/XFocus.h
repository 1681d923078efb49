#pragma once
// The keyboard given to a top-level window through the display in the ways
// other than a click: another program (or focus-follows-mouse) moving the X
// focus, and the window manager activating the window as its task bar or
// Alt+Tab does; and whether the window manager still holds a window. Suites
// that use them have a display of their own ("...InputGui").
class wxTopLevelWindow;

// Sets the display's input focus on `window`'s X window. True when the
// display took the request.
bool FocusThroughDisplay(wxTopLevelWindow& window);
// Asks the window manager to activate `window` (_NET_ACTIVE_WINDOW, as a
// pager asks). True when the request was sent; the manager acts on it.
bool ActivateThroughWindowManager(wxTopLevelWindow& window);
// Raises `window` through the display, as another program raises it, without
// giving it the keyboard.
bool RaiseThroughDisplay(wxTopLevelWindow& window);
// Moves `window` to `x`, `y` through the display, and gives it `width` by
// `height` when they are above 0, as a desktop's window list or a user's tool
// asks it: the window manager carries the request out.
bool MoveThroughDisplay(wxTopLevelWindow& window, int x, int y, int width, int height);
// Lets the display's input focus follow the pointer, as it does on a display
// without a window manager until a program sets it: the keyboard goes to the
// window under the pointer. True when the display took the request.
bool FocusFollowsPointer();
// Puts the display's input focus on the root window, as the display does when
// a window that had it goes without a window manager to hand it on: the
// keyboard goes to the window under the pointer, as with FocusFollowsPointer.
bool FocusOnTheRoot();

// Another program holding the keyboard, as a window manager's window switcher
// holds it: every key goes to that program while the display's focus stays
// where it was. Held from construction to destruction.
class KeyboardGrab {
public:
    KeyboardGrab();
    ~KeyboardGrab();
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    // Whether the display gave the program the keyboard.
    bool Held() const { return held_; }

private:
    void* display_ = nullptr;
    bool held_ = false;
};
// Whether a window manager manages `window` as the display says (its X
// window carries the state the manager keeps on it). A window that its program
// withdrew (hid or closed) is let go of a moment later, once the manager has
// taken the news.
bool HeldByWindowManager(wxTopLevelWindow& window);

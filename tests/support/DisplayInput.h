#pragma once
// Input through the display server, as a user gives it.
#include <wx/defs.h>
#include <wx/mousestate.h>

#include <functional>
#include <vector>

class wxKeyEvent;
class wxPoint;
class wxWindow;

// A click at a window through the display server, as a user makes it: the
// window is waited for on the screen and raised, the pointer moved to the
// point and waited for there, then clicked; a click that did not arrive (by
// `arrived`) is repeated a few times. Suites that click have a display of
// their own (their names end in "InputGui"). True when `arrived` came true.
// `button` is the mouse button clicked.
bool ClickThroughDisplay(wxWindow& window, const wxPoint& clientPoint,
                         const std::function<bool()>& arrived,
                         wxMouseButton button = wxMOUSE_BTN_LEFT);

// Goes through the controls under `scope` in `top` with the Tab key, as a
// keyboard user goes through a window, pressing `keys` through the display
// on each control that has the focus, each key handled before the next: from
// the control focused in `scope`, or its first one, to at most `most`
// controls, fewer when the focus leaves `scope` or comes back to a control it
// passed. The pointer is moved into `top` first when it is elsewhere, so that
// the keys go there.
// Answers how many controls took the keys; -1 when the window did not show
// or its events were not handled in time.
int PressKeysOnEachControl(wxWindow& top, wxWindow& scope, const std::vector<int>& keys, int most);

// Counts the keys let go in `window` (key events do not travel to parents)
// while it lives:
// typed keys arrive in order, so once the last one is up every key before it
// has been handled. Its counting passes each event on.
class KeyUpCounter {
public:
    explicit KeyUpCounter(wxWindow& window);
    ~KeyUpCounter();
    KeyUpCounter(const KeyUpCounter&) = delete;
    KeyUpCounter& operator=(const KeyUpCounter&) = delete;

    int Count() const { return count_; }
    // Waits until `keys` keys in all have been let go, then until their
    // events are handled.
    bool WaitFor(int keys, int limitMs = 5000);

private:
    void OnKeyUp(wxKeyEvent& event);

    wxWindow& window_;
    int count_ = 0;
};

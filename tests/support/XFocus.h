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
// Whether a window manager manages `window` as the display says (its X
// window carries the state the manager keeps on it). A window that its program
// withdrew (hid or closed) is let go of a moment later, once the manager has
// taken the news.
bool HeldByWindowManager(wxTopLevelWindow& window);

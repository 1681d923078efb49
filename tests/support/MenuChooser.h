#pragma once
// A file chosen as a user chooses it: a menu of the real frame opened with its
// keys through the display, its item run, the name typed into the toolkit's
// real file chooser that comes, and the program's boxes caught as they come
// up and answered with OK. FIFOs named by the test are let go should the
// window stop answering, so that such a test fails rather than hangs. Use it
// on a desktop with a window manager (TestWindowManager).
#include "support/ShownBoxes.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class wxTopLevelWindow;

struct MenuChoice {
    bool answered = false; // the chooser was answered and everything settled
    bool asked = false;    // the toolkit asked whether to replace the file
    bool stalled = false;  // the window stopped answering
    std::vector<ShownBox> boxes;
    std::string told;
};

// Gives `window` the keyboard through the window manager, opens its menu of
// letter `menu` with Alt and types `items` (an item's letter, or a submenu's
// and then its item's); when `name` is not empty, types it into the chooser
// that comes and Return. Waits until the chooser (if any) has gone, a box
// has come or `started` is true, and no modal dialog is left. The boxes go
// to the program's real ones meanwhile (the prompt installed before is put
// back at the end).
MenuChoice ChooseThroughMenu(
    wxTopLevelWindow& window, char menu, const std::string& items, const wxString& name,
    const std::vector<std::string>& fifos, const std::function<bool()>& started = [] { return false; });

#pragma once
// What push buttons and registration sets ask of parts of the program that
// are built elsewhere: the console panel's button-grid values and its "Show
// divisionals" option, the sound engine's Setzer SET flag, the crescendo's
// analog input, the crescendo dialog and the disposition editor's position
// check. Each is a replaceable member with a neutral default; the
// owning subsystem (or a test) installs its own. ResetGlobalState() puts the
// defaults back.
#include <functional>

class OrgPushbutton;

// The console panel's layout values that place the button grid, in pixels.
struct OrgButtonGrid {
    int left = 0;            // left edge of the button grid
    int rightJambOffset = 0; // x origin of the right stop jamb (used with NoCPanel)
    int manualStackTop = 0;  // y above the topmost manual
    int extraRowsTop = 0;    // y of extra button row 100
};

struct OrgCombinationHooks {
    OrgButtonGrid grid;
    // The console panel's "Show divisionals" option. Default: on.
    std::function<bool()> showDivisionals;
    // The sound engine's Setzer SET flag. Default: off.
    std::function<bool()> isSetzerSet;
    // The analog input of the crescendo (input 0) and the others. Default: nothing.
    std::function<void(int input, int value, bool post)> setInputValue;
    // Repaints the crescendo dialog when it is open. Default: nothing.
    std::function<void()> repaintCrescendoDialog;
    // Present only while the disposition editor is open: its check for another
    // displayed push button at the same position. Default: none (false).
    std::function<bool(OrgPushbutton& button, bool quiet)> checkPushbuttonPosition;
};

// The installed hooks; change their members to install a service.
OrgCombinationHooks& CombinationHooks();

bool IsSetzerSetOn();
bool AreDivisionalsShown();

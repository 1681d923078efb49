#pragma once
// What enclosures and labels ask of the console panel's layout beyond
// ConsolePanelLink: the "Show enclosure pedals" option, the top and width of
// the enclosure row, and the console point where the current mouse drag began.
// Each is a replaceable function with a neutral default; the console panel (or
// a test) installs its own. ResetGlobalState() puts the defaults back.
#include <functional>

struct PanelPlacementHooks {
    // Default: true.
    std::function<bool()> showEnclosurePedals;
    // Default: 0.
    std::function<int()> enclosureRowTop;
    // Default: 52 pixels per enclosure of the loaded organ (0 without one).
    std::function<int()> enclosureRowWidth;
    // Default: (0, 0). Written as x then y.
    std::function<void(int& x, int& y)> dragStart;
};

// The installed hooks; change their members to install a service.
PanelPlacementHooks& PanelPlacement();

// Convenience readers with the defaults applied.
bool ShowEnclosurePedals();
int EnclosureRowTop();
int EnclosureRowWidth();
void GetDragStart(int& x, int& y);

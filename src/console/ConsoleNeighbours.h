#pragma once
// The console panel's neighbours in higher folders, each one replaceable
// function with a neutral default: whether the toolbar strip is shown (the
// console sits 34 pixels down then, else 4), the main frame's command table
// (Backspace, Escape and the keypad send commands there) and the skin panels'
// refresh of objects whose control changed. The start-up wiring
// (WireProgram) and the toolbar install the real services; tests install
// doubles. ResetGlobalState() puts the defaults back.
#include <functional>

class OrgControl;

struct ConsoleNeighbourHooks {
    // Default: true.
    std::function<bool()> toolbarShown;
    // Default: nothing.
    std::function<void(int id)> processCommand;
    // Default: nothing.
    std::function<void()> updateSkinPanels;
};

ConsoleNeighbourHooks& ConsoleNeighbours();

bool IsToolbarShown();
void ProcessFrameCommand(int id);
void UpdateChangedSkinObjects();

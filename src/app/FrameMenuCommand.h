#pragma once
// Runs a menu command as if its item had been chosen in the frame's menu bar:
// nothing when the item is missing or disabled, and a check item flips its
// mark first. True when the command ran.
class wxFrame;

bool ChooseMenuItem(wxFrame* frame, int id);

// Runs command `id` of the frame as other windows send it (the console's
// keys): an id with a menu item goes through that item as above; an id
// without one (the keypad's Setzer digits) reaches the frame's handler
// directly. True when the command was handled.
bool RunFrameCommand(wxFrame* frame, int id);

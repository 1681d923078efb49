#pragma once
// Runs a menu command as if its item had been chosen in the frame's menu bar:
// nothing when the item is missing or disabled, and a check item flips its
// mark first. True when the command ran.
class wxFrame;

bool ChooseMenuItem(wxFrame* frame, int id);

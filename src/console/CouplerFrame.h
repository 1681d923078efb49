#pragma once
// The "Couplers" window: one toggle button per coupler of every manual, kept
// in step with the organ. Opened from the main menu; one window at a time.
class wxWindow;

// Creates the window on `parent` when none is open, else raises the open one.
void ShowCouplerFrame(wxWindow* parent);

#pragma once
// The way a floating tool window of the console (the Couplers window, the
// Setzer window, the MIDI monitor) closes for good, whoever closes it: its
// menu command, its close box or the window manager (Alt+F4).
#include <functional>

class wxTopLevelWindow;

// Has the window hear nothing more from the window manager, runs
// `storeGeometry` while the manager still frames the window (its place and
// size are those it will come back with) and has the framework delete it
// later, when no event for it is pending. The caller forgets the window as
// its open one before the call.
void CloseToolWindow(wxTopLevelWindow& window, const std::function<void()>& storeGeometry);

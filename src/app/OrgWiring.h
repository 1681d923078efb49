#pragma once
// The program's start-up wiring: the one place that connects the parts of the
// program to the hooks through which lower parts call upwards (the console's
// neighbours, the start-up's services, the relighting of reversible pistons).
//
// Two kinds of hook are not installed here because their owner is a window
// or an object that comes and goes: the main frame installs the frame link,
// the console panel its panel link, redraw sink and layout hooks, the toolbar
// its "shown" answer, the sound engine its command channel and Setzer hooks,
// an open dialog or editor its own. The check below covers those too, for
// owners that exist at the time it runs.
#include <wx/string.h>

#include <vector>

// Installs every process-wide hook, the GUI's implementations of the lower
// layers' interfaces (InstallGuiImplementations) first. Called once by the
// application's start-up before the engine and the main frame are built;
// the hooks look their
// owners up when they are called, so the order of construction does not
// matter. Tests that use the real frame call it too.
void WireProgram();

// The hooks whose owner is part of the program (and, for a window's hook,
// exists now) but that nothing has installed, by name; empty when the wiring
// is complete. A hook whose owner is a window that is not open now (the
// couplers window, the disposition editor) is not named.
std::vector<wxString> FindUnwiredHooks();

// Writes one line per unwired hook to standard error; answers their count.
// The debug build runs it once the main frame is shown.
int ReportUnwiredHooks();

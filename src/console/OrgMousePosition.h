#pragma once
// Where the mouse pointer is on the screen, for the toolbar's slide and the
// meters' button repeat, which look at the pointer outside of mouse events.
// Tests put the pointer where they want it without moving the real one.
#include <wx/gdicmn.h>

#include <functional>

// The pointer in screen coordinates (the system's, unless a test installed
// its own source).
wxPoint GetOrgMousePosition();
// Installs `source`; an empty function restores the system's pointer.
using OrgMousePositionSource = std::function<wxPoint()>;
OrgMousePositionSource SetOrgMousePositionSource(OrgMousePositionSource source);

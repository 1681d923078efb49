#pragma once
// A window's saved place and size from the settings, as the window takes them.
#include "foundation/OrgConfig.h"

#include <wx/gdicmn.h>

inline wxPoint SavedPos(const OrgWindowPos& pos)
{
    return wxPoint(pos.x, pos.y);
}

inline wxSize SavedSize(const OrgWindowSize& size)
{
    return wxSize(size.width, size.height);
}

/*
 * Keeps the single installed main-menu provider in a file-level pointer; setting it replaces the
 * previous one, and the reset hook empties it.
 */
#include "console/ExMainMenuSeam.h"

#include "foundation/OrgGlobals.h"

namespace {
ExMainMenuSeam* installedMenu = nullptr;
const OrgResetHook resetMenu([] { installedMenu = nullptr; });
} // namespace

ExMainMenuSeam* GetExMainMenuSeam()
{
    return installedMenu;
}

void SetExMainMenuSeam(ExMainMenuSeam* menu)
{
    installedMenu = menu;
}

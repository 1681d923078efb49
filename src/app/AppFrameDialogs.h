#pragma once
// The program's implementation of the menu commands' windows: the console's
// windows as FrameDialogs opens them, and the application's own (the
// disposition's properties, the wave dump). Start-up installs it with
// SetDefaultFrameDialogs.
#include "console/FrameDialogs.h"

FrameDialogs& AppFrameDialogs();

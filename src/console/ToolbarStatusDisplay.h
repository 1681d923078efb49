#pragma once
// The toolbar's side of the status line: shows each report on the toolbar
// when there is one. Start-up installs it with SetStatusLineDisplay.
#include "files/OrgStatusLine.h"

OrgStatusLineListener& ToolbarStatusDisplay();

#pragma once
// The program's real prompt: wxWidgets message boxes, the check-box question
// dialog and the file choosers. Start-up installs it with SetRealPrompt.
#include "foundation/OrgPrompt.h"

OrgPrompt& WxRealPrompt();

#include "console/CouplerFrame.h"

void ShowCouplerFrame(wxWindow*) {}

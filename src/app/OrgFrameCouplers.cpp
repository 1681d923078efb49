/*
 * Opens the coupler window, with the main frame as its parent, when the coupler settings command
 * arrives.
 */
#include "app/OrgFrame.h"
#include "console/CouplerFrame.h"

void OrgFrame::OnCouplerSettings(wxCommandEvent&)
{
    ShowCouplerFrame(this);
}

// The two controls the main frame lends to the audio settings page: the
// output volume with the left and right levels, and the voice limit with the
// load of the voice pool.
#include "app/OrgFrame.h"
#include "foundation/OrgCommandIds.h"

OrgOldMeter* OrgFrame::CreateVolumeControl(wxWindow* parent)
{
    volumeControl_ = new OrgOldMeter(parent, OrgCmd::VolumeControl, OrgOldMeter::Volume);
    return volumeControl_;
}

OrgOldMeter* OrgFrame::CreatePolyphonyControl(wxWindow* parent)
{
    polyphonyControl_ = new OrgOldMeter(parent, OrgCmd::PolyphonyControl, OrgOldMeter::Polyphony);
    return polyphonyControl_;
}

void OrgFrame::ReleaseVolumeControl()
{
    volumeControl_.Release();
}

void OrgFrame::ReleasePolyphonyControl()
{
    polyphonyControl_.Release();
}

void OrgFrame::ApplyVolumeControl(int value)
{
    if (OrgOldMeter* control = volumeControl_)
        control->SetValue(value);
}

void OrgFrame::ApplyPolyphonyControl(int value)
{
    if (OrgOldMeter* control = polyphonyControl_)
        control->SetValue(value);
}

// The two controls the main frame lends to the audio settings page: the
// output volume with the left and right levels, and the voice limit with the
// load of the voice pool.
#include "app/OrgFrame.h"

namespace {

constexpr int VolumeControlId = 7300;
constexpr int PolyphonyControlId = 7303;

} // namespace

OrgOldMeter* OrgFrame::CreateVolumeControl(wxWindow* parent)
{
    volumeControl_ = new OrgOldMeter(parent, VolumeControlId, OrgOldMeter::Volume);
    return volumeControl_;
}

OrgOldMeter* OrgFrame::CreatePolyphonyControl(wxWindow* parent)
{
    polyphonyControl_ = new OrgOldMeter(parent, PolyphonyControlId, OrgOldMeter::Polyphony);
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

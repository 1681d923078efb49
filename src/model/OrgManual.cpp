#include "model/OrgManual.h"

#include "combination/OrgRegSet.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"

const wxString ManualLabels[7] = {"P", "I", "II", "III", "IV", "V", "VI"};

OrgManual::OrgManual()
{
    flags = FlagRedrawOnClick;
}

OrgManual::~OrgManual()
{
    // Last to first, as the arrays were built.
    while (!divisionals.empty())
        divisionals.pop_back();
    while (!couplers.empty())
        couplers.pop_back();
    while (!stops.empty())
        stops.pop_back();
}

bool OrgManual::Paint(int, int, wxDC*, wxDC*)
{
    return false;
}

OrgRect16 OrgManual::GetRect() const
{
    OrgRect16 r = rect;
    r.y = rectTop;
    return r;
}

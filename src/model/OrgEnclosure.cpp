#include "model/OrgEnclosure.h"

OrgEnclosure::OrgEnclosure()
{
    flags = FlagRedrawOnClick;
}

OrgEnclosure::~OrgEnclosure() = default;

int OrgEnclosure::GetMaxValue() const
{
    return 127;
}

bool OrgEnclosure::Paint(int x, int y, wxDC* dc, wxDC*)
{
    return dc ? false : HitTest(x, y);
}

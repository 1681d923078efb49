#include "combination/OrgPushbutton.h"

OrgPushbutton::OrgPushbutton()
{
    flags = FlagDraggable | FlagRedrawOnClick;
}

OrgPushbutton::~OrgPushbutton() = default;

bool OrgPushbutton::Paint(int x, int y, wxDC* dc, wxDC*)
{
    return dc ? false : HitTest(x, y);
}

void OrgPushbutton::Operate(int) {}

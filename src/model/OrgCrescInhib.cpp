#include "model/OrgCrescInhib.h"

#include "model/OrgFrameLink.h"
#include "model/OrgModel.h"
#include "foundation/OrgCommandIds.h"

OrgCrescInhib::~OrgCrescInhib() = default;

bool OrgCrescInhib::SetState(bool on)
{
    const bool previous = OrgDrawstop::SetState(on);
    if (theOrganModel != nullptr && IsOnBit() != theOrganModel->CrescendoOut)
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->PostMenuCommand(OrgCmd::CrescOut);
    return previous;
}

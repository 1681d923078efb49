#include "model/OrgCrescInhib.h"

#include "model/OrgFrameLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"

OrgCrescInhib::~OrgCrescInhib() = default;

bool OrgCrescInhib::SetState(bool on)
{
    const bool previous = OrgDrawstop::SetState(on);
    if (theOrgan != nullptr && IsOnBit() != theOrgan->CrescendoOut)
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->PostMenuCommand(OrgCmd::CrescOut);
    return previous;
}

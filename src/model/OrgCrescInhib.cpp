/*
 * Ties the crescendo inhibitor drawstop to the organ's Cresc-out flag through the main frame's
 * command.
 */
#include "model/OrgCrescInhib.h"

#include "model/OrgFrameLink.h"
#include "files/OrgFile.h"

namespace {

// The main frame's "Cresc-&out" command.
constexpr int CommandCrescOut = 6073;

} // namespace

OrgCrescInhib::~OrgCrescInhib() = default;

bool OrgCrescInhib::SetState(bool on)
{
    const bool previous = OrgDrawstop::SetState(on);
    // Nothing is posted without an organ or a frame; the on bit is compared after the switch.
    if (theOrgan != nullptr && IsOnBit() != theOrgan->CrescendoOut)
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->PostMenuCommand(CommandCrescOut);
    return previous;
}

/*
 * Engaging or releasing the locker sets the shared ConsoleLocked flag and the locker's own bits,
 * and only a release that flips the on bit does more. That release either sends the unlock text as
 * MIDI, showing any send error in a box, or walks the organ's stops, couplers, tremulants and
 * divisional, bass and discant couplers and sets each one bound to MIDI to its pending bit.
 */
#include "model/OrgLocker.h"

#include "foundation/ShowErrorBox.h"
#include "files/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "sound/OrgSound.h"

#include <wx/intl.h>

namespace {

// The limit handed to ReadString for the UnlockStr key.
constexpr int32_t MaxUnlockText = 9999;

// Only drawstops bound to MIDI follow the hardware: the others keep the state
// they had when the console was locked.
void ApplyPending(OrgDrawstop* drawstop)
{
    if (drawstop != nullptr && drawstop->midiKey != 0)
        drawstop->SetState((drawstop->state & OrgDrawstop::StatePending) != 0);
}

} // namespace

OrgLocker::~OrgLocker() = default;

void OrgLocker::Operate()
{
    Push();
}

bool OrgLocker::SetState(bool on)
{
    // The pending bit and ConsoleLocked follow every call, even one that repeats the current
    // state.
    state = on ? (state | StatePending) : (state & ~StatePending);
    ConsoleLocked = on;
    // A repeat returns here, so there is no redraw, no unlock text and no pending state applied.
    if (on == IsOnBit())
        return on;
    state = on ? (state | StateOn) : (state & ~StateOn);
    PostRedraw();
    if (on)
        return false;
    if (theOrgan == nullptr)
        return true;
    // With an unlock text the pending states are not applied on this path.
    if (!unlockText.empty()) {
        const wxString error = SendMidiHexText(unlockText, false);
        if (!error.empty())
            ShowErrorBox(error);
        return true;
    }
    ApplyPendingStates();
    return true;
}

void OrgLocker::ApplyPendingStates()
{
    OrgFile& organ = *theOrgan;
    // Only manual numbers 0..6 are visited, whatever FirstManual and LastManual hold.
    for (int m = organ.FirstManual; m <= organ.LastManual; ++m) {
        if (m < 0 || m > 6)
            continue;
        OrgManual& manual = organ.Manuals[m];
        for (auto& stop : manual.stops)
            ApplyPending(stop.get());
        for (auto& coupler : manual.couplers)
            ApplyPending(coupler.get());
    }
    for (auto& tremulant : organ.Tremulants)
        ApplyPending(tremulant.get());
    for (auto& coupler : organ.DivisionalCouplers)
        ApplyPending(coupler.get());
    ApplyPending(organ.BassCoupler.get());
    ApplyPending(organ.DiscantCoupler.get());
}

void OrgLocker::SetDefaultName()
{
    name = _("Reg.Locker");
}

void OrgLocker::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    unlockText = values.ReadString(section, DispKey(DK_UnlockStr), MaxUnlockText, false);
    OrgDrawstop::ReadDefinition(values, section);
}

void OrgLocker::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    writer.WriteString(section, DispKey(DK_UnlockStr), unlockText, wxString());
    OrgDrawstop::WriteDefinition(writer, section);
}

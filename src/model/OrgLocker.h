#pragma once
// The console locker: while it is engaged, triggers only change the pending
// state of the other drawstops. Releasing it either applies the pending states
// of the drawstops bound to MIDI or, when it has an unlock text, sends that
// text to the MIDI outputs so that a hardware console reports its switches
// again.
#include "model/OrgDrawstop.h"

class OrgLocker : public OrgDrawstop {
public:
    OrgLocker() = default;
    OrgLocker(const OrgLocker& other) = default;
    OrgLocker& operator=(const OrgLocker& other) = default;
    ~OrgLocker() override;

    // Always pushes: the console lock never holds back the locker itself.
    void Operate() override;
    // Sets ConsoleLocked and the pending bit on every call; on release sends
    // the unlock text or applies the pending states.
    bool SetState(bool on) override;

    // The translation of "Reg.Locker".
    void SetDefaultName();
    // UnlockStr, then the drawstop keys. Section "Locker".
    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);

    // MIDI bytes as blank-separated hexadecimal numbers; empty for none.
    wxString unlockText;

private:
    void ApplyPendingStates();
};

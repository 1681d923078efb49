#pragma once
// The crescendo inhibitor: the console's drawstop for the organ's Cresc-out
// flag. Switching it asks the main frame to toggle Cresc-out, and the frame's
// command sets it back to the flag's new value, so the two always agree. Its
// section "CrInhib" is read and written with the plain drawstop keys.
#include "model/OrgDrawstop.h"

class OrgCrescInhib : public OrgDrawstop {
public:
    OrgCrescInhib() = default;
    OrgCrescInhib(const OrgCrescInhib& other) = default;
    OrgCrescInhib& operator=(const OrgCrescInhib& other) = default;
    ~OrgCrescInhib() override;

    // Posts the frame's Cresc-out command when the on bit and Cresc-out now
    // differ; the command is handled later, so its own SetState never nests.
    bool SetState(bool on) override;
};

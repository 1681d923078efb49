#pragma once
// The console locker: while it is engaged, triggers only change the pending
// state of the other drawstops.
#include "model/OrgDrawstop.h"

class OrgLocker : public OrgDrawstop {
public:
    OrgLocker() = default;
    OrgLocker(const OrgLocker& other) = default;
    OrgLocker& operator=(const OrgLocker& other) = default;
    ~OrgLocker() override;

    // Always pushes: the console lock never holds back the locker itself.
    void Operate() override;

    wxString UnlockStr;
};

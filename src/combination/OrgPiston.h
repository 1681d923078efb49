#pragma once
// A reversible piston: a push button that reverses one drawstop of the organ
// (a stop or coupler of a division, a tremulant, or a collective).
#include "combination/OrgPushbutton.h"

#include <cstdint>

class OrgPiston : public OrgPushbutton {
public:
    OrgPiston() = default;
    OrgPiston(const OrgPiston& other) = default;
    OrgPiston& operator=(const OrgPiston& other) = default;
    ~OrgPiston() override;

    wxString kindText;        // ObjectType: "STOP", "COUPLER", "TREMULANT", "COLLADD", "COLLSUB"
    int32_t objectNumber = 0; // the target's index in its list (ObjectNumber - 1)
};

#pragma once
// The crescendo inhibitor: a drawstop that switches the crescendo's effect off.
#include "model/OrgDrawstop.h"

class OrgCrescInhib : public OrgDrawstop {
public:
    OrgCrescInhib() = default;
    OrgCrescInhib(const OrgCrescInhib& other) = default;
    OrgCrescInhib& operator=(const OrgCrescInhib& other) = default;
    ~OrgCrescInhib() override;
};

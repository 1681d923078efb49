#pragma once
// A divisional coupler: while it is on, a divisional of one of its manuals
// also recalls the same divisional of the others.
#include "model/OrgDrawstop.h"

#include <cstdint>
#include <vector>

class OrgDivisionalCoupler : public OrgDrawstop {
public:
    OrgDivisionalCoupler() = default;
    OrgDivisionalCoupler(const OrgDivisionalCoupler& other) = default;
    OrgDivisionalCoupler& operator=(const OrgDivisionalCoupler& other) = default;
    ~OrgDivisionalCoupler() override;

    bool BiDirectionalCoupling = false;
    std::vector<int16_t> manuals; // the manual indices it joins
};

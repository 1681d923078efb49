#pragma once
// A divisional coupler: while it is on, a divisional of one of its manuals
// also recalls the divisional with the same index on the manuals listed after
// it (and, when bidirectional, before it). The coupling itself happens when a
// divisional is operated; switching the coupler sounds nothing.
#include "model/OrgDrawstop.h"

#include <cstdint>
#include <vector>

class OrgDivisionalCoupler : public OrgDrawstop {
public:
    static constexpr int MaxManuals = 6;

    OrgDivisionalCoupler() = default;
    OrgDivisionalCoupler(const OrgDivisionalCoupler& other) = default;
    OrgDivisionalCoupler& operator=(const OrgDivisionalCoupler& other) = default;
    ~OrgDivisionalCoupler() override;

    bool SetState(bool on) override;

    // Its keys, then the drawstop keys. Section DivisionalCoupler%03d / DivCpl%d.
    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    // The user settings in DivisionalCoupler%03d / DivCpl%d with `number`.
    void WriteSettings(OrgIniValues& writer, bool overBase) const;

    bool BiDirectionalCoupling = false;
    // The coupled manuals' numbers in list order; its size is NumberOfManuals.
    std::vector<int16_t> manuals;
};

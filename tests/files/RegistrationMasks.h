#pragma once
// Every mask a registration-set file can change, in one list, so that a test
// can see whether a load changed anything at all.
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <cstdint>
#include <vector>

inline void AppendRegistration(std::vector<uint64_t>& out, const OrgRegSet& set)
{
    out.insert(out.end(), set.stopMasks.begin(), set.stopMasks.end());
    out.insert(out.end(), set.couplerMasks.begin(), set.couplerMasks.end());
    out.push_back(set.tremulantMask);
    out.push_back(set.divCouplerMask);
    out.push_back((set.bassCoupler ? 1u : 0u) | (set.discantCoupler ? 2u : 0u));
}

inline std::vector<uint64_t> AllRegistrationMasks(const OrgFile& organ)
{
    std::vector<uint64_t> out;
    for (const OrgManual& manual : organ.Manuals) {
        for (const auto& stop : manual.stops)
            out.push_back(stop->crescendoMask);
        for (const auto& coupler : manual.couplers)
            out.push_back(coupler->crescendoMask);
        for (const auto& divisional : manual.divisionals)
            AppendRegistration(out, *divisional);
    }
    for (const auto& tremulant : organ.Tremulants)
        out.push_back(tremulant->crescendoMask);
    for (const auto& coupler : organ.DivisionalCouplers)
        out.push_back(coupler->crescendoMask);
    for (const auto& general : organ.Generals)
        AppendRegistration(out, *general);
    for (const auto& general : organ.SetzerGenerals)
        AppendRegistration(out, *general);
    for (const auto& general : organ.FixGenerals)
        AppendRegistration(out, *general);
    return out;
}

#pragma once
// Every mask a registration-set file can change, in one list, so that a test
// can see whether a load changed anything at all; and every registration the
// organ's sets hold, for the round trips of the disposition.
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

// Every registration the organ's sets hold, the main-registration general's
// and the collectives' too, in one list. The general-clear general's is left
// out: it clears, whatever it holds.
inline std::vector<uint64_t> EveryRegistration(const OrgFile& organ)
{
    std::vector<uint64_t> out = AllRegistrationMasks(organ);
    if (organ.GeneralMain != nullptr)
        AppendRegistration(out, *organ.GeneralMain);
    for (const auto* collectives : {&organ.CollAdd, &organ.CollSub})
        for (const auto& collective : *collectives)
            AppendRegistration(out, *collective);
    return out;
}

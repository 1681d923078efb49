// Hands arbitrary text to the registration-set readers as the keys of one
// section. The first byte picks the key form and the organ's combination
// flags; the next bytes its manuals' stop and coupler counts. Every further
// line "key=value" is one key. The readers must not crash and must keep
// every mask in its width; what a general and a divisional read must survive
// a write and a second read unchanged.
#include "FuzzSupport.h"

#include "combination/OrgRegSet.h"
#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using fuzz::Check;

namespace {

void CheckWidths(const OrgRegSet& set)
{
    for (uint64_t mask : set.couplerMasks)
        Check(mask >> OrgRegSet::CouplerBits == 0);
    Check(set.tremulantMask >> OrgRegSet::TremulantBits == 0);
    Check(set.divCouplerMask >> OrgRegSet::DivCouplerBits == 0);
}

bool SameRegistration(const OrgRegSet& a, const OrgRegSet& b, const OrgFile& organ)
{
    if (a.kind == RegSetDivisional)
        return a.stopMasks == b.stopMasks && a.couplerMasks == b.couplerMasks &&
               a.tremulantMask == b.tremulantMask;
    for (int d = organ.FirstManual; d <= organ.LastManual; ++d)
        if (a.stopMasks[d] != b.stopMasks[d] || a.couplerMasks[d] != b.couplerMasks[d])
            return false;
    return a.tremulantMask == b.tremulantMask && a.divCouplerMask == b.divCouplerMask &&
           a.bassCoupler == b.bassCoupler && a.discantCoupler == b.discantCoupler;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UsePrompt();
    if (size < 4)
        return 0;
    fuzz::TestOrgan organ(data[0]);
    organ->DivisionalsStoreIntermanualCouplers = (data[0] & 2) != 0;
    organ->DivisionalsStoreIntramanualCouplers = (data[0] & 4) != 0;
    organ->DivisionalsStoreTremulants = (data[0] & 8) != 0;
    organ->FirstManual = static_cast<int16_t>((data[0] >> 4) & 1);
    organ->LastManual = static_cast<int16_t>(organ->FirstManual + 1);
    for (int m = organ->FirstManual; m <= organ->LastManual; ++m) {
        OrgManual& manual = organ->Manuals[m];
        const int stops = data[1 + m - organ->FirstManual] % 72;
        for (int i = 0; i < stops; ++i)
            manual.stops.push_back(std::make_unique<OrgStop>());
        const int couplers = data[3] % 45;
        for (int i = 0; i < couplers; ++i) {
            auto coupler = std::make_unique<OrgCoupler>();
            coupler->number = i % 7 == 3 ? 700 + i : i + 1; // some software-frame couplers
            manual.couplers.push_back(std::move(coupler));
        }
        manual.tremulantCount = 3;
        for (int t = 0; t < 3; ++t)
            manual.tremulants[t] = static_cast<int16_t>(t + 1);
    }
    for (int t = 0; t < 3; ++t)
        organ->Tremulants.push_back(std::make_unique<OrgTremulant>());
    organ->NumberOfTremulants = 3;

    const wxString group = "Section";
    OrgIniFile file;
    fuzz::FillSection(file, group, data + 4, size - 4);
    OrgIniValues values;
    values.file = &file;

    auto general = std::make_unique<OrgGeneral>();
    general->ReadGeneral(values, group);
    CheckWidths(*general);
    auto divisional = std::make_unique<OrgDivisional>();
    divisional->manualIndex = organ->LastManual;
    divisional->ReadDivisional(values, group);
    CheckWidths(*divisional);

    for (OrgRegSet* set : {static_cast<OrgRegSet*>(general.get()), static_cast<OrgRegSet*>(divisional.get())}) {
        OrgIniFile written;
        OrgIniValues io;
        io.file = &written;
        set->WriteDefinition(io, group);
        std::unique_ptr<OrgRegSetPB> again;
        if (set->kind == RegSetDivisional) {
            again = std::make_unique<OrgDivisional>();
            again->manualIndex = organ->LastManual;
            // The divisional reader keeps what a section leaves out.
            again->stopMasks[0] = 0;
            again->couplerMasks[0] = 0;
            again->tremulantMask = 0;
            again->ReadDivisional(io, group);
        } else {
            again = std::make_unique<OrgGeneral>();
            again->ReadGeneral(io, group);
        }
        // A divisional's coupler and tremulant keys are read only when the
        // organ stores them; compare what was read.
        if (set->kind == RegSetDivisional) {
            if (!(organ->DivisionalsStoreIntermanualCouplers || organ->DivisionalsStoreIntramanualCouplers))
                again->couplerMasks = set->couplerMasks;
            if (!organ->DivisionalsStoreTremulants)
                again->tremulantMask = set->tremulantMask;
        }
        Check(SameRegistration(*set, *again, *organ));
    }
    return 0;
}

// The organ model's operations on the whole registration: Setzer numbers,
// the main registration and general clear, the collective masks and the
// crescendo.
#include "combination/OrgCombinationModel.h"

#include "combination/OrgCombinationHooks.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <algorithm>

namespace {

// ORs the masks of each engaged collective in list into the out parameters, which the caller
// clears first. Manuals run from FirstManual to LastManual clipped to 0..6, the size of the
// arrays. A collective whose mask vectors are shorter contributes nothing for the manuals it
// lacks, and null entries are skipped.
void AddCollectives(OrgCombinationModel& organ, std::vector<std::unique_ptr<OrgCollective>>& list,
                    uint64_t (&stops)[7], uint64_t (&couplers)[7], uint32_t& tremulants,
                    bool& bass, bool& discant)
{
    const int first = std::max<int>(organ.FirstManual, 0);
    const int last = std::min<int>(organ.LastManual, 6);
    for (auto& collective : list) {
        if (!collective || !collective->IsOn())
            continue;
        for (int m = first; m <= last; ++m) {
            if (static_cast<size_t>(m) < collective->stopMasks.size())
                stops[m] |= collective->stopMasks[m];
            if (static_cast<size_t>(m) < collective->couplerMasks.size())
                couplers[m] |= collective->couplerMasks[m];
        }
        tremulants |= collective->tremulantMask;
        // Bass and discant become true once any engaged collective sets them and are never reset
        // here.
        bass = bass || collective->bassCoupler;
        discant = discant || collective->discantCoupler;
    }
}

} // namespace

OrgCombinationPointer theOrganCombination;

OrgCombinationModel::OrgCombinationModel() = default;

OrgCombinationModel::~OrgCombinationModel()
{
    // The global forgets this organ only while it still points here, so it never answers a
    // destroyed one.
    if (theOrganCombination.get() == this)
        theOrganCombination = nullptr;
}

OrgFrameGeneral* OrgCombinationModel::GetGeneralMain()
{
    if (HasGeneralMain && GeneralMain)
        return GeneralMain.get();
    // The first general counts only while NumberOfGenerals is positive, even if Generals has
    // entries.
    if (NumberOfGenerals > 0 && !Generals.empty() && Generals[0])
        return Generals[0].get();
    if (!SetzerGenerals.empty())
        return SetzerGenerals[0].get();
    return nullptr;
}

OrgFrameGeneral* OrgCombinationModel::GetCombination(int number)
{
    // Example with SetzerOffset 1 and 8 generals: number 0 gives the main general, 1..8 give
    // Generals[0..7], and 9 gives SetzerGenerals[0]. If Generals holds fewer entries than
    // NumberOfGenerals, numbers in the gap give null.
    const int i = number - SetzerOffset;
    if (i < 0)
        return GetGeneralMain();
    const int generals = std::min<int>(NumberOfGenerals, static_cast<int>(Generals.size()));
    if (i < generals)
        return Generals[i].get();
    const int j = i - NumberOfGenerals;
    const int setzers = std::min<int>(SetzerGeneralCount, static_cast<int>(SetzerGenerals.size()));
    if (j >= 0 && j < setzers)
        return SetzerGenerals[j].get();
    return nullptr;
}

void OrgCombinationModel::SelectCombination(int number)
{
    if (OrgFrameGeneral* general = GetCombination(number))
        general->Operate(0);
}

void OrgCombinationModel::RecallGeneralMain()
{
    if (OrgFrameGeneral* general = GetGeneralMain())
        general->Operate(0);
}

void OrgCombinationModel::RecallGeneralClear()
{
    if (HasGeneralClear && GeneralClear) {
        GeneralClear->Operate(0);
        return;
    }
    // Divisional couplers, bass, discant, sostenuto and crescendo stay as they are.
    ForEachRegistrationDrawstop([](OrgDrawstop& drawstop) { drawstop.SetState(false); });
}

void OrgCombinationModel::UpdateCollectives()
{
    // Only the masks of manuals in range are cleared, the same range AddCollectives fills.
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m) {
        CollStopAdd[m] = 0;
        CollStopSub[m] = 0;
        CollCouplerAdd[m] = 0;
        CollCouplerSub[m] = 0;
    }
    CollTremulantAdd = 0;
    CollTremulantSub = 0;
    CollBassAdd = false;
    CollBassSub = false;
    CollDiscantAdd = false;
    CollDiscantSub = false;
    // The add and subtract lists fill separate masks, so one stop can be in both.
    AddCollectives(*this, CollAdd, CollStopAdd, CollCouplerAdd, CollTremulantAdd, CollBassAdd,
                   CollDiscantAdd);
    AddCollectives(*this, CollSub, CollStopSub, CollCouplerSub, CollTremulantSub, CollBassSub,
                   CollDiscantSub);
    // The sounding state is recomputed only after both mask sets are complete.
    UpdateAllSounding();
}

void OrgCombinationModel::StepCrescendo(int delta)
{
    const int p = Crescendo.value;
    // A move that hits 0 or Steps, or a delta of 0, changes nothing and sends no input value.
    const int q = std::clamp(p + delta, 0, OrgCrescendo::Steps);
    if (q == p)
        return;
    Crescendo.value = q;
    // Step 32 passes 128: the analog input maps 0..128 back onto 0..32.
    if (const auto& setInput = CombinationHooks().setInputValue)
        setInput(0, q * 4, true);
}

bool OrgCombinationModel::CrescendoSet()
{
    const int p = Crescendo.value;
    if (p <= 0)
        return false;
    // Each drawstop records its on bit for step p; the sounding state is recomputed afterwards.
    ForEachRegistrationDrawstop([p](OrgDrawstop& drawstop) {
        drawstop.SetCrescendoRising(drawstop.IsOnBit(), p);
    });
    UpdateAllSounding();
    if (const auto& repaint = CombinationHooks().repaintCrescendoDialog)
        repaint();
    return true;
}

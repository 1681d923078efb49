// The organ model's operations on the whole registration: Setzer numbers,
// the main registration and general clear, the collective masks, the
// crescendo, panic and tuning.
#include "files/OrgFile.h"

#include "combination/OrgCombinationHooks.h"
#include "combination/OrgRegSet.h"
#include "files/OrgTune.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <algorithm>

namespace {

// Every stop, then every coupler-list entry, of each manual in use, then
// every tremulant.
template <typename Visit>
void ForEachRegistrationDrawstop(OrgFile& organ, Visit visit)
{
    const int first = std::max<int>(organ.FirstManual, 0);
    const int last = std::min<int>(organ.LastManual, 6);
    for (int m = first; m <= last; ++m) {
        for (auto& stop : organ.Manuals[m].stops)
            if (stop)
                visit(static_cast<OrgDrawstop&>(*stop));
        for (auto& coupler : organ.Manuals[m].couplers)
            if (coupler)
                visit(static_cast<OrgDrawstop&>(*coupler));
    }
    for (auto& tremulant : organ.Tremulants)
        if (tremulant)
            visit(static_cast<OrgDrawstop&>(*tremulant));
}

void AddCollectives(OrgFile& organ, std::vector<std::unique_ptr<OrgCollective>>& list,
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
        bass = bass || collective->bassCoupler;
        discant = discant || collective->discantCoupler;
    }
}

} // namespace

OrgFrameGeneral* OrgFile::GetGeneralMain()
{
    if (HasGeneralMain && GeneralMain)
        return GeneralMain.get();
    if (NumberOfGenerals > 0 && !Generals.empty() && Generals[0])
        return Generals[0].get();
    if (!SetzerGenerals.empty())
        return SetzerGenerals[0].get();
    return nullptr;
}

OrgFrameGeneral* OrgFile::GetCombination(int number)
{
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

void OrgFile::SelectCombination(int number)
{
    if (OrgFrameGeneral* general = GetCombination(number))
        general->Operate(0);
}

void OrgFile::RecallGeneralMain()
{
    if (OrgFrameGeneral* general = GetGeneralMain())
        general->Operate(0);
}

void OrgFile::RecallGeneralClear()
{
    if (HasGeneralClear && GeneralClear) {
        GeneralClear->Operate(0);
        return;
    }
    // Divisional couplers, bass, discant, sostenuto and crescendo stay as they are.
    ForEachRegistrationDrawstop(*this, [](OrgDrawstop& drawstop) { drawstop.SetState(false); });
}

void OrgFile::UpdateCollectives()
{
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
    AddCollectives(*this, CollAdd, CollStopAdd, CollCouplerAdd, CollTremulantAdd, CollBassAdd,
                   CollDiscantAdd);
    AddCollectives(*this, CollSub, CollStopSub, CollCouplerSub, CollTremulantSub, CollBassSub,
                   CollDiscantSub);
    UpdateAllSounding();
}

void OrgFile::UpdateAllSounding()
{
    CrescendoApplyPending = false;
    ForEachRegistrationDrawstop(*this, [](OrgDrawstop& drawstop) { drawstop.UpdateSounding(); });
}

void OrgFile::StepCrescendo(int delta)
{
    const int p = Crescendo.value;
    const int q = std::clamp(p + delta, 0, OrgCrescendo::Steps);
    if (q == p)
        return;
    Crescendo.value = q;
    // Step 32 passes 128: the analog input maps 0..128 back onto 0..32.
    if (const auto& setInput = CombinationHooks().setInputValue)
        setInput(0, q * 4, true);
}

bool OrgFile::CrescendoSet()
{
    const int p = Crescendo.value;
    if (p <= 0)
        return false;
    ForEachRegistrationDrawstop(*this, [p](OrgDrawstop& drawstop) {
        drawstop.SetCrescendoRising(drawstop.IsOnBit(), p);
    });
    UpdateAllSounding();
    if (const auto& repaint = CombinationHooks().repaintCrescendoDialog)
        repaint();
    return true;
}

void OrgFile::ResetKeyStates()
{
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m)
        Manuals[m].ResetKeyStates();
}

void OrgFile::ApplyTuning(const OrgTune& tuning)
{
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m) {
        const int note0 = Manuals[m].firstMidiNote;
        for (auto& stop : Manuals[m].stops) {
            if (!stop)
                continue;
            const int pipes = std::max<int>(stop->NumberOfLogicalPipes, 0);
            stop->tuning.resize(static_cast<size_t>(pipes), 0);
            for (int k = 0; k < pipes; ++k) {
                const int pitchClass = ((note0 + k) % 12 + 12) % 12;
                stop->tuning[k] = static_cast<int16_t>(tuning.cents[pitchClass]);
            }
        }
    }
}

/*
 * Holds the single global pointer to the loaded organ and the model's lookups that turn a stop,
 * coupler or tremulant into its bit position in the registration and collective masks. It also
 * provides the walk over every drawstop a registration holds. The global pointer is cleared by a
 * reset hook. The destructor clears it too, but only while it still names the model being
 * destroyed.
 */
#include "model/OrgModel.h"

#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"
#include "platform/OrgGlobals.h"

#include <wx/intl.h>

#include <algorithm>

OrgModelPointer theOrganModel;

namespace {

// The hook's lambda sets theOrganModel back to null.
const OrgResetHook resetModel([] { theOrganModel = nullptr; });

uint64_t NextSerial()
{
    static std::atomic<uint64_t> last{0};
    // Pre-increment makes the first serial 1, so 0 is never handed out. The atomic gives models
    // built on different threads distinct numbers.
    return ++last;
}

template <typename T>
int IndexIn(const std::vector<std::unique_ptr<T>>& array, const T* element)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i].get() == element)
            return static_cast<int>(i);
    return -1;
}

} // namespace

OrgModel::OrgModel() : serial(NextSerial())
{
    Crescendo.name = _("Crescendo");
}

OrgModel::~OrgModel()
{
    // Only a pointer still naming this model is cleared, so destroying an old organ after a new
    // one was published leaves the new one in place.
    if (theOrganModel == this)
        theOrganModel = nullptr;
}

int OrgModel::GetStopIndex(const OrgStop* stop) const
{
    // Manual indices outside 0..6 would index past Manuals[7].
    if (!stop || stop->manualIndex < 0 || stop->manualIndex > 6)
        return -1;
    return IndexIn(Manuals[stop->manualIndex].stops, stop);
}

int OrgModel::GetCouplerIndex(const OrgCoupler* coupler) const
{
    if (!coupler || coupler->manualIndex < 0 || coupler->manualIndex > 6)
        return -1;
    // Only couplers numbered 1..90 take a position, and the coupler looked for gets the count of
    // those before it. For couplers numbered 5, 95 and 7, the third one answers 1.
    int ordinary = 0;
    for (const auto& element : Manuals[coupler->manualIndex].couplers) {
        if (element.get() == coupler)
            return ordinary;
        if (element && element->number >= 1 && element->number <= 90)
            ++ordinary;
    }
    return -1;
}

int OrgModel::GetTremulantIndex(const OrgTremulant* tremulant) const
{
    return tremulant ? IndexIn(Tremulants, tremulant) : -1;
}

int OrgModel::GetCrescendoStep() const
{
    return Crescendo.value;
}

void OrgModel::ForEachRegistrationDrawstop(const std::function<void(OrgDrawstop&)>& visit)
{
    // Clamping keeps out-of-range manual counts inside Manuals[7].
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m) {
        for (auto& stop : Manuals[m].stops)
            if (stop)
                visit(static_cast<OrgDrawstop&>(*stop));
        for (auto& coupler : Manuals[m].couplers)
            if (coupler)
                visit(static_cast<OrgDrawstop&>(*coupler));
    }
    for (auto& tremulant : Tremulants)
        if (tremulant)
            visit(static_cast<OrgDrawstop&>(*tremulant));
}

void OrgModel::UpdateAllSounding()
{
    // The flag is cleared before the walk, so a request the MIDI thread posts during the walk
    // stays pending.
    CrescendoApplyPending = false;
    ForEachRegistrationDrawstop([](OrgDrawstop& drawstop) { drawstop.UpdateSounding(); });
}

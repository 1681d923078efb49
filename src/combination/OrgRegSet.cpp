/*
 * Keeps registrations as bit masks of drawn stops, ordinary couplers, tremulants, divisional
 * couplers and the bass and discant couplers. A general set holds seven masks, one per manual; a
 * divisional holds one, for its own manual. Operate stores the organ's state when setzer set mode
 * is on and otherwise selects. Store reads the drawstops into the masks; Recall writes the masks
 * back to the drawstops that take part; ShowAsCurrent and FollowDivisional then set the lamps.
 * ApplyStructureChange shifts the masks when the editor deletes or moves items, so each bit stays
 * with its item. OrgRegSetPB (push button) and OrgRegSetDS (drawstop) supply the manual index and
 * control identity, and a static object installs the divisional factory at startup.
 */
#include "combination/OrgRegSet.h"

#include "model/OrgFrameLink.h"
#include "combination/OrgCombinationHooks.h"
#include "model/ConsolePanelLink.h"
#include "foundation/DispKeyTable.h"
#include "combination/OrgCombinationModel.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <wx/defs.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

// ---------------------------------------------------------------------------
// Bits of masks of a given width. Positions outside the width hold nothing:
// a division may list more items than a mask has bits.

uint64_t WidthMask(int width)
{
    // Width 64 is handled apart because shifting by 64 is undefined; width 3 gives 0b111.
    return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
}

bool InWidth(int position, int width)
{
    return position >= 0 && position < width;
}

bool TestBit(uint64_t mask, int position, int width)
{
    return InWidth(position, width) && ((mask >> position) & 1) != 0;
}

template <typename Mask>
void PutBit(Mask& mask, int position, int width, bool on)
{
    if (!InWidth(position, width))
        return;
    // Templated so the 32-bit tremulant mask and the 64-bit masks share one routine.
    const Mask bit = Mask(1) << position;
    mask = on ? Mask(mask | bit) : Mask(mask & ~bit);
}

// Drops the bit at `position`; the bits above it move down one.
uint64_t RemoveBit(uint64_t mask, int position, int width)
{
    if (!InWidth(position, width))
        return mask;
    // Removing position 1 from 0b1101 at width 4: below is 0b1, above is (0b1101 >> 2) << 1 =
    // 0b110, giving 0b111.
    const uint64_t below = mask & WidthMask(position);
    // When the top bit is removed, nothing lies above it, and a shift by 64 is avoided.
    const uint64_t above = position + 1 >= 64 ? 0 : (mask >> (position + 1)) << position;
    return (below | above) & WidthMask(width);
}

// Opens a place at `position` holding `on`; the bits from there move up one
// and a bit pushed past the width is lost.
uint64_t InsertBit(uint64_t mask, int position, int width, bool on)
{
    if (!InWidth(position, width))
        return mask;
    const uint64_t below = mask & WidthMask(position);
    // Inserting a clear bit at position 1 into 0b101 at width 4: below is 0b1, above is 0b100 << 1
    // = 0b1000, giving 0b1001.
    const uint64_t above = (mask & ~WidthMask(position)) << 1;
    uint64_t result = below | above;
    if (on)
        result |= uint64_t(1) << position;
    return result & WidthMask(width);
}

uint64_t SwapBits(uint64_t mask, int a, int b, int width)
{
    if (!InWidth(a, width) || !InWidth(b, width))
        return mask;
    // Both bits are read before either is written, so the swap cannot overwrite one with the
    // other.
    const bool bitA = TestBit(mask, a, width);
    const bool bitB = TestBit(mask, b, width);
    PutBit(mask, a, width, bitB);
    PutBit(mask, b, width, bitA);
    return mask;
}

bool IsOrdinaryCoupler(const OrgCoupler* coupler)
{
    // Only couplers numbered 1..90 have mask bits; the others are skipped by store, recall and
    // shifts alike.
    return coupler != nullptr && coupler->number >= 1 && coupler->number <= 90;
}

bool ValidManual(int manual)
{
    // The model has seven manual slots, 0..6.
    return manual >= 0 && manual < 7;
}

// The ordinary-coupler position of the coupler list entry `index` of a
// division: the ordinary couplers before it.
int CouplerBitAt(const OrgCombinationModel& organ, int division, int index)
{
    // Couplers [ordinary, other, ordinary] give index 2 the bit 1. An invalid division gives -1,
    // which InWidth rejects, so Remove and Swap leave the mask as it is.
    if (!ValidManual(division))
        return -1;
    const auto& couplers = organ.Manuals[division].couplers;
    int position = 0;
    for (int i = 0; i < index && i < static_cast<int>(couplers.size()); ++i)
        if (IsOrdinaryCoupler(couplers[i].get()))
            ++position;
    return position;
}

// A drawstop takes part in a recall when it is shown or the organ recalls
// hidden drawstops too.
bool TakesPart(const OrgCombinationModel& organ, const OrgDrawstop* drawstop)
{
    return drawstop != nullptr && (drawstop->displayed || organ.CombinationsStoreNonDisplayedDrawstops);
}

void SetLamp(OrgPushbutton& button, bool lit)
{
    // Only a real change repaints the button.
    if (button.lit == lit)
        return;
    button.lit = lit;
    button.PostRedraw();
}

uint64_t StoreStops(const OrgManual& manual)
{
    uint64_t mask = 0;
    // Stop i maps to bit i; stops past StopBits are dropped by PutBit.
    for (size_t i = 0; i < manual.stops.size(); ++i)
        if (manual.stops[i])
            PutBit(mask, static_cast<int>(i), OrgRegSet::StopBits, manual.stops[i]->IsOnBit());
    return mask;
}

uint64_t StoreCouplers(const OrgManual& manual)
{
    uint64_t mask = 0;
    int position = 0;
    // Positions count ordinary couplers only, so other couplers in the list leave no gaps in the
    // mask.
    for (const auto& coupler : manual.couplers) {
        if (!IsOrdinaryCoupler(coupler.get()))
            continue;
        PutBit(mask, position++, OrgRegSet::CouplerBits, coupler->IsOnBit());
    }
    return mask;
}

void AskAndOverwrite(OrgRegSet& set, const wxString& question, const wxString& caption,
                     OrgPushbutton* recall)
{
    // The default button is No; any answer other than Yes leaves the set untouched.
    const int answer = GetPrompt().ShowMessage(question, caption,
                                               wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    if (answer != wxYES)
        return;
    // After storing, the recall button is operated with 0 so the lamps and drawstops reflect the
    // new contents.
    set.Store();
    if (recall != nullptr)
        recall->Operate(0);
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
}

} // namespace

// ---------------------------------------------------------------------------
// The record

void OrgRegSet::Init(int32_t newKind)
{
    // Clear resets everything before the kind is set, so a set can be re-initialized with another
    // kind.
    Clear();
    kind = newKind;
    // One mask for a divisional (its own manual), seven for every other kind (one per manual
    // index).
    const size_t count = newKind == RegSetDivisional ? 1 : 7;
    stopMasks.assign(count, 0);
    couplerMasks.assign(count, 0);
    KeepAsDefined();
}

OrgRegistration OrgRegSet::Registration() const
{
    return {stopMasks, couplerMasks, tremulantMask, divCouplerMask, bassCoupler, discantCoupler};
}

void OrgRegSet::KeepAsDefined()
{
    // The snapshot taken here is shifted along with the live masks on structure changes for
    // non-divisional sets.
    defined = Registration();
}

void OrgRegSet::Clear()
{
    kind = RegSetNone;
    stopMasks.clear();
    couplerMasks.clear();
    // shrink_to_fit releases the storage of a cleared set.
    stopMasks.shrink_to_fit();
    couplerMasks.shrink_to_fit();
    tremulantMask = 0;
    divCouplerMask = 0;
    bassCoupler = false;
    discantCoupler = false;
    defined = OrgRegistration();
    combinationNumber = 0;
}

wxString OrgRegSet::GetSectionName() const
{
    // Collectives and unset records have no section name.
    switch (kind) {
    case RegSetDivisional:
        return DispKey(DK_Divisional);
    case RegSetGeneral:
    case RegSetSetzerGeneral:
        return DispKey(isFix ? DK_FixGen : DK_General);
    default:
        return wxString();
    }
}

bool OrgRegSet::IsEmpty() const
{
    // Only the first division's stop and coupler masks and the tremulant mask are checked;
    // divisional couplers and bass/discant couplers are not.
    const bool stops = !stopMasks.empty() && stopMasks[0] != 0;
    const bool couplers = !couplerMasks.empty() && couplerMasks[0] != 0;
    return !stops && !couplers && tremulantMask == 0;
}

int OrgRegSet::GetManualIndex() const
{
    // The base record has no manual and no control; both carriers override these three.
    return 0;
}

void OrgRegSet::SetManualIndex(int) {}

OrgControl* OrgRegSet::AsControl()
{
    return nullptr;
}

bool OrgRegSet::IsGeneralClear()
{
    // Compares control identity, so the base record, whose AsControl is null, never counts as the
    // general clear.
    return theOrganCombination != nullptr && theOrganCombination->GeneralClear != nullptr &&
           AsControl() == static_cast<OrgControl*>(theOrganCombination->GeneralClear.get());
}

void OrgRegSet::PostSetzerSetOff()
{
    // Each store posts the command that turns setzer set mode off, so the next press recalls
    // again.
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->PostMenuCommand(OrgCmd::SetzerSetOff);
}

// ---------------------------------------------------------------------------
// Press, store, select

void OrgRegSet::Operate(int argument)
{
    // A nonzero argument selects without divisional coupling.
    if (IsSetzerSetOn())
        Store();
    else
        Select(argument != 0);
}

void OrgRegSet::Store()
{
    switch (kind) {
    case RegSetDivisional:
        StoreDivisional();
        // The lamps follow without coupling, so storing never operates the coupled manuals'
        // divisionals.
        FollowDivisional(true);
        break;
    case RegSetGeneral:
    case RegSetSetzerGeneral:
        StoreGeneral();
        // Storing into the general clear does not light it or change the setzer number.
        if (!IsGeneralClear())
            ShowAsCurrent();
        break;
    case RegSetCollective:
        StoreGeneral();
        if (theOrganCombination != nullptr)
            theOrganCombination->UpdateCollectives();
        break;
    default:
        break;
    }
}

void OrgRegSet::Select(bool noCoupling)
{
    switch (kind) {
    case RegSetDivisional:
        Recall();
        FollowDivisional(noCoupling);
        break;
    case RegSetGeneral:
    case RegSetSetzerGeneral:
        // The lit main general captures the hand registration before the recall overwrites it.
        KeepHandRegistration();
        Recall();
        if (!IsGeneralClear())
            ShowAsCurrent();
        break;
    case RegSetCollective:
        // A collective acts through its drawn state, not by a recall.
        if (theOrganCombination != nullptr)
            theOrganCombination->UpdateCollectives();
        break;
    default:
        break;
    }
}

void OrgRegSet::StoreDivisional()
{
    // A set that Init has not sized stores nothing.
    if (stopMasks.empty() || couplerMasks.empty())
        return;
    stopMasks[0] = 0;
    couplerMasks[0] = 0;
    tremulantMask = 0;
    const int m = GetManualIndex();
    if (theOrganCombination != nullptr && ValidManual(m)) {
        const OrgManual& manual = theOrganCombination->Manuals[m];
        stopMasks[0] = StoreStops(manual);
        couplerMasks[0] = StoreCouplers(manual);
        // manual.tremulants holds 1-based organ tremulant numbers; entry k becomes bit k, so
        // tremulants[0] = 3 stores Tremulants[2] in bit 0.
        const int entries = std::clamp<int>(manual.tremulantCount, 0, OrgManual::MaxTremulants);
        for (int k = 0; k < entries && k < TremulantBits; ++k) {
            const int t = manual.tremulants[k] - 1;
            if (t >= 0 && t < static_cast<int>(theOrganCombination->Tremulants.size()) && theOrganCombination->Tremulants[t])
                PutBit(tremulantMask, k, TremulantBits, theOrganCombination->Tremulants[t]->IsOnBit());
        }
    }
    PostSetzerSetOff();
}

void OrgRegSet::StoreGeneral()
{
    OrgCombinationModel* organ = theOrganCombination;
    // The mask index is the manual index 0..6.
    for (size_t d = 0; d < stopMasks.size() && d < couplerMasks.size(); ++d) {
        stopMasks[d] = organ != nullptr ? StoreStops(organ->Manuals[d]) : 0;
        couplerMasks[d] = organ != nullptr ? StoreCouplers(organ->Manuals[d]) : 0;
    }
    // Everything not found below is stored off, since all extra masks are cleared first.
    tremulantMask = 0;
    divCouplerMask = 0;
    bassCoupler = false;
    discantCoupler = false;
    if (organ != nullptr) {
        // General tremulant bits follow the organ-wide list, unlike a divisional's per-manual
        // list.
        for (size_t k = 0; k < organ->Tremulants.size(); ++k)
            if (organ->Tremulants[k])
                PutBit(tremulantMask, static_cast<int>(k), TremulantBits,
                       organ->Tremulants[k]->IsOnBit());
        for (size_t k = 0; k < organ->DivisionalCouplers.size(); ++k)
            if (organ->DivisionalCouplers[k])
                PutBit(divCouplerMask, static_cast<int>(k), DivCouplerBits,
                       organ->DivisionalCouplers[k]->IsOnBit());
        bassCoupler = organ->BassCoupler != nullptr && organ->BassCoupler->IsOnBit();
        discantCoupler = organ->DiscantCoupler != nullptr && organ->DiscantCoupler->IsOnBit();
    }
    PostSetzerSetOff();
}

void OrgRegSet::Recall()
{
    OrgCombinationModel* organ = theOrganCombination;
    if (organ == nullptr || kind == RegSetNone || stopMasks.empty() || couplerMasks.empty())
        return;
    const bool divisional = kind == RegSetDivisional;
    // The manual range is clipped to the seven mask slots.
    int first = std::max<int>(organ->FirstManual, 0);
    int last = std::min<int>(organ->LastManual, 6);
    if (divisional) {
        // A divisional recalls only its own manual, from mask 0.
        first = last = GetManualIndex();
        if (!ValidManual(first))
            return;
    }
    for (int d = first; d <= last; ++d) {
        const size_t maskIndex = divisional ? 0 : static_cast<size_t>(d);
        if (maskIndex >= stopMasks.size() || maskIndex >= couplerMasks.size())
            continue;
        OrgManual& manual = organ->Manuals[d];
        // Stops past StopBits and drawstops that do not take part keep their state.
        for (size_t i = 0; i < manual.stops.size() && i < size_t(StopBits); ++i)
            if (TakesPart(*organ, manual.stops[i].get()))
                manual.stops[i]->SetState(TestBit(stopMasks[maskIndex], static_cast<int>(i), StopBits));
        int position = 0;
        for (auto& coupler : manual.couplers) {
            if (!IsOrdinaryCoupler(coupler.get()))
                continue;
            // The position advances even for skipped couplers, so recall indexes the bits exactly
            // as StoreCouplers laid them out.
            const int p = position++;
            if (p >= CouplerBits || !TakesPart(*organ, coupler.get()))
                continue;
            if (divisional) {
                // A coupler whose destination is its own manual is intramanual; the organ's two
                // flags decide whether divisionals set each sort.
                const bool intra = coupler->destinationManual == d;
                if (intra ? !organ->DivisionalsStoreIntramanualCouplers
                          : !organ->DivisionalsStoreIntermanualCouplers)
                    continue;
            }
            coupler->SetState(TestBit(couplerMasks[maskIndex], p, CouplerBits));
        }
    }

    // Divisional tremulants use the manual's 1-based list, entry k to bit k, mirroring
    // StoreDivisional.
    if (divisional) {
        if (!organ->DivisionalsStoreTremulants)
            return;
        const OrgManual& manual = organ->Manuals[first];
        const int entries = std::clamp<int>(manual.tremulantCount, 0, OrgManual::MaxTremulants);
        for (int k = 0; k < entries && k < TremulantBits; ++k) {
            const int t = manual.tremulants[k] - 1;
            if (t >= 0 && t < static_cast<int>(organ->Tremulants.size()) &&
                TakesPart(*organ, organ->Tremulants[t].get()))
                organ->Tremulants[t]->SetState(TestBit(tremulantMask, k, TremulantBits));
        }
        return;
    }

    for (size_t k = 0; k < organ->Tremulants.size() && k < size_t(TremulantBits); ++k)
        if (TakesPart(*organ, organ->Tremulants[k].get()))
            organ->Tremulants[k]->SetState(TestBit(tremulantMask, static_cast<int>(k), TremulantBits));
    // Divisional couplers are recalled by generals only when the organ says generals store them.
    if (organ->GeneralsStoreDivisionalCouplers)
        for (size_t k = 0; k < organ->DivisionalCouplers.size() && k < size_t(DivCouplerBits); ++k)
            if (TakesPart(*organ, organ->DivisionalCouplers[k].get()))
                organ->DivisionalCouplers[k]->SetState(
                    TestBit(divCouplerMask, static_cast<int>(k), DivCouplerBits));
    // Without a configuration object, bass and discant couplers are recalled.
    const bool specCouplers = g_orgConfig == nullptr || g_orgConfig->GetSaveSpecCouplers();
    if (specCouplers) {
        if (TakesPart(*organ, organ->BassCoupler.get()))
            organ->BassCoupler->SetState(bassCoupler);
        if (TakesPart(*organ, organ->DiscantCoupler.get()))
            organ->DiscantCoupler->SetState(discantCoupler);
    }
}

// ---------------------------------------------------------------------------
// Lamps

void OrgRegSet::ShowAsCurrent()
{
    OrgCombinationModel* organ = theOrganCombination;
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetSetzerNumber(combinationNumber, true);
    if (organ == nullptr)
        return;
    OrgControl* self = AsControl();
    // Among generals and fixed generals only this set lights; every divisional of manuals
    // first..last goes out.
    for (auto& general : organ->Generals)
        if (general)
            SetLamp(*general, static_cast<OrgControl*>(general.get()) == self);
    const int first = std::max<int>(organ->FirstManual, 0);
    const int last = std::min<int>(organ->LastManual, 6);
    for (int m = first; m <= last; ++m)
        for (auto& divisional : organ->Manuals[m].divisionals)
            if (divisional)
                SetLamp(*divisional, false);
    for (auto& general : organ->FixGenerals)
        if (general)
            SetLamp(*general, static_cast<OrgControl*>(general.get()) == self);
    OrgFrameGeneral* main = organ->GetGeneralMain();
    // The main general is lit only when it is the set being shown.
    if (main != nullptr && static_cast<OrgControl*>(main) == self) {
        main->lit = true;
        main->PostRedraw();
    }
}

void OrgRegSet::KeepHandRegistration()
{
    if (theOrganCombination == nullptr)
        return;
    OrgFrameGeneral* main = theOrganCombination->GetGeneralMain();
    // Nothing is kept unless the main general is lit and is not the set being pressed.
    if (main == nullptr || !main->lit || static_cast<OrgControl*>(main) == AsControl())
        return;
    main->Store();
    // After the general clear the lit main general still marks the hand
    // registration it now holds.
    if (!IsGeneralClear()) {
        main->lit = false;
        main->PostRedraw();
    }
}

void OrgRegSet::FollowDivisional(bool noCoupling)
{
    OrgCombinationModel* organ = theOrganCombination;
    const int own = GetManualIndex();
    if (organ == nullptr || !ValidManual(own))
        return;
    OrgControl* self = AsControl();
    const bool empty = IsEmpty();
    // Only this divisional lights on its manual, and none does when the set is empty.
    for (auto& divisional : organ->Manuals[own].divisionals)
        if (divisional)
            SetLamp(*divisional, !empty && static_cast<OrgControl*>(divisional.get()) == self);
    if (noCoupling)
        return;

    const auto follow = [organ, this](int manual) {
        // The coupled manual's divisional with the same combination number is operated, when that
        // manual has one.
        if (!ValidManual(manual) || combinationNumber < 0)
            return;
        auto& divisionals = organ->Manuals[manual].divisionals;
        if (static_cast<size_t>(combinationNumber) < divisionals.size() &&
            divisionals[combinationNumber])
            // 1: the coupled divisional does not couple on.
            divisionals[combinationNumber]->Operate(1);
    };
    for (auto& coupler : organ->DivisionalCouplers) {
        if (!coupler || !coupler->IsOnBit() || coupler->manuals.empty())
            continue;
        // The loop reads a copy of the manual list, so the follow calls do not iterate the
        // coupler's own vector.
        const std::vector<int16_t> manuals = coupler->manuals;
        const auto at = std::find(manuals.begin(), manuals.end(), own);
        if (at == manuals.end())
            continue;
        // Manuals after the own one in the list follow; with bidirectional coupling those before
        // do too. With list [1, 2, 3] and own 2: 3 follows, and 1 as well if bidirectional.
        const size_t c = static_cast<size_t>(at - manuals.begin());
        for (size_t k = c + 1; k < manuals.size(); ++k)
            follow(manuals[k]);
        if (coupler->BiDirectionalCoupling)
            for (size_t k = 0; k < c; ++k)
                follow(manuals[k]);
    }
}

// ---------------------------------------------------------------------------
// Structure changes

namespace {

// The masks a structure change shifts: those a set holds or those the
// disposition defines for it.
struct ShiftedMasks {
    std::vector<uint64_t>& stops;
    std::vector<uint64_t>& couplers;
    uint32_t& tremulants;
};

// A divisional holds the masks of its own manual `own` alone.
void ShiftMasks(ShiftedMasks masks, bool divisional, int own, uint32_t code, const StructureRef* a,
                const StructureRef* b)
{
    const OrgCombinationModel* organ = theOrganCombination;
    const size_t divisions = std::min(masks.stops.size(), masks.couplers.size());
    // The mask of division d, or -1 when the masks hold none for it.
    const auto maskOf = [&](int d) -> int {
        // A divisional maps only its own division, to mask 0; every other division gets -1 and is
        // left alone.
        if (divisional)
            return d == own && divisions > 0 ? 0 : -1;
        return ValidManual(d) && static_cast<size_t>(d) < divisions ? d : -1;
    };
    auto& stopMasks = masks.stops;
    auto& couplerMasks = masks.couplers;

    switch (code) {
    // Tremulant bits are shifted for generals only, since a divisional's tremulant bits index its
    // manual's list.
    case SC_TremulantDeleted:
        if (!divisional)
            masks.tremulants =
                static_cast<uint32_t>(RemoveBit(masks.tremulants, a->index, OrgRegSet::TremulantBits));
        break;
    case SC_TremulantMoved:
        if (!divisional && b != nullptr)
            masks.tremulants = static_cast<uint32_t>(
                SwapBits(masks.tremulants, a->index, b->index, OrgRegSet::TremulantBits));
        break;
    case SC_ManualMoved:
        // Generals exchange whole manual masks when two manuals trade places, and only when all
        // seven slots exist.
        if (!divisional && b != nullptr && ValidManual(a->index) && ValidManual(b->index) &&
            stopMasks.size() == 7 && couplerMasks.size() == 7) {
            std::swap(stopMasks[a->index], stopMasks[b->index]);
            std::swap(couplerMasks[a->index], couplerMasks[b->index]);
        }
        break;
    case SC_CouplerDeleted: {
        // The coupler's bit position is derived from the division's current coupler list via
        // CouplerBitAt.
        const int m = maskOf(a->division);
        if (m >= 0 && organ != nullptr)
            couplerMasks[m] = RemoveBit(couplerMasks[m], CouplerBitAt(*organ, a->division, a->index),
                                        OrgRegSet::CouplerBits);
        break;
    }
    case SC_CouplerMoved: {
        const int m = maskOf(a->division);
        if (m >= 0 && b != nullptr && organ != nullptr)
            couplerMasks[m] = SwapBits(couplerMasks[m], CouplerBitAt(*organ, a->division, a->index),
                                       CouplerBitAt(*organ, a->division, b->index),
                                       OrgRegSet::CouplerBits);
        break;
    }
    case SC_StopDeleted: {
        const int m = maskOf(a->division);
        if (m >= 0)
            stopMasks[m] = RemoveBit(stopMasks[m], a->index, OrgRegSet::StopBits);
        break;
    }
    case SC_StopMoved: {
        if (b == nullptr)
            break;
        const int from = maskOf(a->division);
        const int to = maskOf(b->division);
        // A move within one division swaps the two stops' bits.
        if (a->division == b->division) {
            if (from >= 0)
                stopMasks[from] = SwapBits(stopMasks[from], a->index, b->index, OrgRegSet::StopBits);
            break;
        }
        // The stop's bit follows it; a divisional it enters holds it clear.
        const bool bit = from >= 0 && TestBit(stopMasks[from], a->index, OrgRegSet::StopBits);
        if (from >= 0)
            stopMasks[from] = RemoveBit(stopMasks[from], a->index, OrgRegSet::StopBits);
        if (to >= 0)
            stopMasks[to] = InsertBit(stopMasks[to], b->index, OrgRegSet::StopBits, bit);
        break;
    }
    default:
        break;
    }
}

} // namespace

void OrgRegSet::ApplyStructureChange(uint32_t code, const StructureRef* a, const StructureRef* b)
{
    // An unsized or unset record has nothing to shift.
    if (a == nullptr || kind == RegSetNone || stopMasks.empty() || couplerMasks.empty())
        return;
    const bool divisional = kind == RegSetDivisional;
    const int own = GetManualIndex();
    // A divisional moves with its manual and keeps its masks.
    if (divisional && code == SC_ManualMoved) {
        if (b == nullptr || !ValidManual(a->index) || !ValidManual(b->index))
            return;
        // When two manuals swap, a divisional on either one takes the other index.
        if (own == a->index)
            SetManualIndex(b->index);
        else if (own == b->index)
            SetManualIndex(a->index);
        return;
    }
    ShiftMasks({stopMasks, couplerMasks, tremulantMask}, divisional, own, code, a, b);
    // The defined snapshot is shifted too, for non-divisional sets only.
    if (!divisional)
        ShiftMasks({defined.stopMasks, defined.couplerMasks, defined.tremulantMask}, divisional, own,
                   code, a, b);
}

// ---------------------------------------------------------------------------
// Carriers

OrgRegSetPB::OrgRegSetPB(int32_t setKind)
{
    // A carrier starts non-fixed and sized for its kind.
    isFix = false;
    Init(setKind);
}

OrgRegSetPB::~OrgRegSetPB()
{
    Clear();
}

bool OrgRegSetPB::IsVisible() const
{
    // Divisional buttons hide while divisionals are not shown; all others follow the push-button
    // rule.
    if (kind == RegSetDivisional && !AreDivisionalsShown())
        return false;
    return OrgPushbutton::IsVisible();
}

int32_t OrgRegSetPB::OnStructureChange(uint32_t code, const StructureRef* first,
                                       const StructureRef* second, wxString* names)
{
    // The masks are shifted before the base class handles the change for the control's position.
    ApplyStructureChange(code, first, second);
    return OrgPosable::OnStructureChange(code, first, second, names);
}

void OrgRegSetPB::OnMenuCommand(int id)
{
    if (id != MenuOverwrite) {
        OrgPushbutton::OnMenuCommand(id);
        return;
    }
    // This button is operated after the store, so its lamps and drawstops reflect the overwritten
    // registration.
    AskAndOverwrite(*this, _("Are you sure you want to overwrite fix registration?"),
                    _("Fix general registration"), this);
}

void OrgRegSetPB::Operate(int argument)
{
    OrgRegSet::Operate(argument);
}

std::vector<std::pair<int, wxString>> OrgRegSetPB::ContextMenuItems() const
{
    // Only general buttons get a context menu; for other kinds the empty list means no menu.
    if (kind != RegSetGeneral)
        return {};
    auto items = OrgPushbutton::ContextMenuItems();
    // Only fixed generals can be overwritten from the menu.
    if (isFix)
        items.emplace_back(MenuOverwrite, _("&Overwrite registration"));
    return items;
}

int OrgRegSetPB::GetManualIndex() const
{
    return manualIndex;
}

void OrgRegSetPB::SetManualIndex(int manual)
{
    manualIndex = static_cast<int16_t>(manual);
}

OrgControl* OrgRegSetPB::AsControl()
{
    return this;
}

OrgDivisional::~OrgDivisional() = default;

namespace {

// The manuals' divisionals as the combination action makes them.
class CombinationDivisionals final : public OrgDivisionalLink {
public:
    OrgDivisionalPtr Read(OrgIniValues& values, const wxString& section, int number,
                          int manualIndex, int combinationNumber) override
    {
        // The divisional's number, manual and combination number are set before its definition
        // keys are read.
        auto divisional = std::make_unique<OrgDivisional>();
        divisional->number = number;
        divisional->manualIndex = manualIndex;
        divisional->combinationNumber = combinationNumber;
        divisional->ReadDefinition(values, section);
        return divisional;
    }
    int Number(const OrgDivisional& divisional) override { return divisional.number; }
    void Write(OrgDivisional& divisional, OrgIniValues& writer, const wxString& section) override
    {
        divisional.WriteDefinition(writer, section);
    }
};

CombinationDivisionals combinationDivisionals;

// This static object installs the divisional factory during static initialization, before any
// organ is read.
struct InstallDivisionals {
    InstallDivisionals() { SetOrgDivisionalLink(&combinationDivisionals); }
} installDivisionals;

} // namespace
OrgFrameGeneral::~OrgFrameGeneral() = default;
OrgGeneral::~OrgGeneral() = default;

OrgRegSetDS::OrgRegSetDS(int32_t setKind)
{
    isFix = false;
    Init(setKind);
}

OrgRegSetDS::~OrgRegSetDS()
{
    Clear();
}

int32_t OrgRegSetDS::OnStructureChange(uint32_t code, const StructureRef* first,
                                       const StructureRef* second, wxString* names)
{
    ApplyStructureChange(code, first, second);
    return OrgPosable::OnStructureChange(code, first, second, names);
}

void OrgRegSetDS::Push()
{
    // The drawstop toggles its drawn state first, then stores in setzer set mode or otherwise
    // selects with coupling.
    SetState(!IsOnBit());
    if (IsSetzerSetOn())
        Store();
    else
        Select(false);
}

int OrgRegSetDS::GetManualIndex() const
{
    return manualIndex;
}

void OrgRegSetDS::SetManualIndex(int manual)
{
    manualIndex = static_cast<int16_t>(manual);
}

OrgControl* OrgRegSetDS::AsControl()
{
    return this;
}

OrgCollective::~OrgCollective() = default;

std::vector<std::pair<int, wxString>> OrgCollective::CollectiveMenuItems()
{
    // A collective's menu always offers overwriting, whatever the kind.
    return {{MenuMidiSettings, _("&MIDI settings...")},
            {MenuShortcut, _("&Shortcut...")},
            {MenuOverwrite, _("&Overwrite registration")}};
}

void OrgCollective::ShowContextMenu(wxWindow* window)
{
    ShowControlMenu(this, window, CollectiveMenuItems());
}

void OrgCollective::OnMenuCommand(int id)
{
    if (id != MenuOverwrite) {
        OrgRegSetDS::OnMenuCommand(id);
        return;
    }
    // No recall button is passed, so overwriting a collective stores its masks and updates the
    // collectives without operating anything.
    AskAndOverwrite(*this, _("Are you sure you want to overwrite registration?"),
                    _("Collective registration"), nullptr);
}

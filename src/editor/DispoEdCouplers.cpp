// "&Add" and "&Delete" on couplers, including the organ's bass and discant
// couplers, which are taken into and out of the disposition by their number.
#include "combination/OrgPiston.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdStructure.h"
#include "editor/DispoItemData.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/StructureRef.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

constexpr int MaxCouplers = 90;
constexpr int MaxCouplersPerManual = 16;
constexpr int BassSoftwareNumber = 898;
constexpr int DiscantSoftwareNumber = 899;

// A coupler's number says what it is. The bounds differ on purpose: a
// number of exactly 100, which only a definition file can give, is outside
// the disposition for "&Add" (and the tree) but inside it for "&Delete", so
// both act on it.
bool ShownAsDisposition(const OrgCoupler& coupler)
{
    return coupler.number <= 99;
}
bool DeletableFromDisposition(const OrgCoupler& coupler)
{
    return coupler.number <= 100;
}
// Couplers of the software frame (700s, 800s, 900s) do not count against a
// manual's limit.
bool CountsAgainstManualLimit(const OrgCoupler& coupler)
{
    return coupler.number <= 99;
}

OrgCoupler* SpecialCoupler(OrgFile& organ, int index)
{
    if (index == -1)
        return organ.BassCoupler.get();
    if (index == -2)
        return organ.DiscantCoupler.get();
    return nullptr;
}

// The smallest coupler number of the disposition that no coupler has; -1
// when all are taken.
int FreeCouplerNumber(const OrgFile& organ)
{
    std::vector<int> used;
    for (int m = std::max<int>(organ.FirstManual, 0); m <= std::min<int>(organ.LastManual, 6); ++m)
        for (const auto& coupler : organ.Manuals[m].couplers)
            used.push_back(coupler->number);
    for (const auto* special : {organ.BassCoupler.get(), organ.DiscantCoupler.get()})
        if (special != nullptr)
            used.push_back(special->number);
    return SmallestFreeNumber(used, 1, MaxCouplers);
}

// The number a coupler gets when it goes back to the software frame, or 0
// when it is no coupler the frame has.
int SoftwareFrameNumber(const OrgCoupler& coupler, int manual)
{
    const int destination = coupler.destinationManual;
    if (coupler.keyShift == -12)
        return 700 + 10 * manual + destination;
    if (coupler.keyShift == 0 && destination != manual)
        return 800 + 10 * manual + destination;
    if (coupler.keyShift == 12)
        return 900 + 10 * manual + destination;
    return 0;
}

} // namespace

bool AddCoupler(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    const int number = FreeCouplerNumber(*organ);
    if (number < 0) {
        RefuseAtLimit(_("Reached the limit of couplers (max. %d), can not add more!"), MaxCouplers);
        return false;
    }

    if (item.index < 0) {
        OrgCoupler* special = SpecialCoupler(*organ, item.index);
        if (special == nullptr)
            return false;
        if (ShownAsDisposition(*special)) {
            ShowEditorMessage(_("This coupler is already part of the disposition."));
            return false;
        }
        special->number = number;
        ShowEditorMessage(_("The object has been successfully added to the disposition."));
        editor.restoreParentIndex = 0;
        editor.restoreIndex = item.index;
        return true;
    }

    const int m = item.parentIndex;
    if (m < 0 || m > 6)
        return false;
    OrgManual& manual = organ->Manuals[m];
    for (size_t j = 0; j < manual.couplers.size(); ++j) {
        const OrgCoupler& coupler = *manual.couplers[j];
        if (coupler.keyShift == 0 && coupler.destinationManual == m) {
            const wxTreeItemId existing =
                editor.FindTreeItem(DispoItem::Coupler, m, static_cast<int>(j));
            if (existing.IsOk())
                editor.tree->SelectItem(existing);
            ShowEditorMessage(_("A new coupler already exists, use this."));
            return false;
        }
    }
    const auto counted = std::count_if(manual.couplers.begin(), manual.couplers.end(),
                                       [](const auto& c) { return CountsAgainstManualLimit(*c); });
    if (counted >= MaxCouplersPerManual) {
        RefuseAtLimit(_("Reached the limit of couplers per manual (max. %d), can not add more!"),
                      MaxCouplersPerManual);
        return false;
    }

    auto coupler = std::make_unique<OrgCoupler>();
    coupler->number = number;
    coupler->manualIndex = static_cast<int16_t>(m);
    coupler->destinationManual = static_cast<int16_t>(m);
    coupler->keyShift = 0;
    coupler->firstKey = 0;
    coupler->lastKey = 127;
    coupler->couplerFlags = 0;
    coupler->GetDefaultName();
    PrepareNewConsoleControl(*coupler);
    const int n = static_cast<int>(manual.couplers.size());
    WithSoundClosed([&] { manual.couplers.push_back(std::move(coupler)); });
    editor.restoreParentIndex = m;
    editor.restoreIndex = n;
    return true;
}

bool DeleteCoupler(DispoEd&, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;

    if (item.index < 0) {
        OrgCoupler* special = SpecialCoupler(*organ, item.index);
        if (special == nullptr)
            return false;
        if (!DeletableFromDisposition(*special)) {
            ShowEditorMessage(_("This coupler is not part of the disposition."));
            return false;
        }
        special->number = item.index == -1 ? BassSoftwareNumber : DiscantSoftwareNumber;
        special->GetDefaultName();
        ShowEditorMessage(special->GetPlainName() +
                          _("\nThe coupler has been successfully removed from disposition.\nNow "
                            "it is only part of the software frame."));
        return true;
    }

    const int m = item.parentIndex;
    const int i = item.index;
    if (m < 0 || m > 6)
        return false;
    OrgManual& manual = organ->Manuals[m];
    if (i >= static_cast<int>(manual.couplers.size()))
        return false;
    OrgCoupler& coupler = *manual.couplers[static_cast<size_t>(i)];
    const wxString users = CollectUsers(SC_CouplerDeleteQuery, i, m);
    if (!users.empty()) {
        ShowEditorMessage(_("This coupler can not be deleted, because it is used by: ") + users);
        return false;
    }
    if (!ConfirmEdit(coupler.GetPlainName() + _("\nAre you sure you want to delete this coupler?")))
        return false;

    const int frameNumber = SoftwareFrameNumber(coupler, m);
    WithSoundClosed([&] {
        if (frameNumber != 0) {
            // The software frame has this coupler: it goes back there.
            UnlinkFromPanels(&coupler);
            coupler.number = frameNumber;
            coupler.displayed = false;
            std::fill(coupler.displayedPerLayout.begin(), coupler.displayedPerLayout.end(), false);
            coupler.GetDefaultName();
            return;
        }
        for (const auto& piston : organ->Pistons)
            if (piston->GetTargetKind() == OrgPiston::KindCoupler && piston->manualIndex == m &&
                piston->objectNumber >= i)
                --piston->objectNumber;
        EraseFromTable(manual.couplers, static_cast<size_t>(i));
        NotifyDeleted(SC_CouplerDeleted, i, m);
        // The collectives' masks are bits by coupler position.
        organ->UpdateCollectives();
    });
    return true;
}

/*
 * Adds and deletes the organ's generals, fix generals, the general-clear and main-registration
 * generals and each manual's divisionals, and registers these operations in the editor's add and
 * remove tables. Generals and Setzer generals share one run of combination numbers, which
 * RenumberSetzer rebuilds after any change to either list or to the main-registration general.
 * Adding a general consumes the last Setzer general and deleting one appends an empty Setzer
 * general, so the run keeps its length while any Setzer general remains. Fix generals and
 * divisionals are renumbered by position after each change. Each add sets the editor's
 * re-selection pair to the new object.
 */
#include "combination/OrgRegSet.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdConsoleEdits.h"
#include "editor/DispoEdLists.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdTables.h"
#include "files/OrgFile.h"

#include <wx/intl.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace dispo_lists;

namespace {

// MaxGenerals caps the generals and the fix generals, each list on its own; MaxDivisionals caps
// each manual's list; MaxDivisionalNumber is the highest divisional number handed out across the
// whole organ.
constexpr int MaxGenerals = 99;
constexpr int MaxDivisionals = 32;
constexpr int MaxDivisionalNumber = 224;

// Generals and Setzer generals carry the Setzer number that recalls them:
// the generals first (after the main registration, when there is one), then
// the Setzer generals no button occupies.
void RenumberSetzer(OrgFile& organ)
{
    // With a main-registration general the run starts at 1, without one at 0. For example, main
    // present and three generals gives the generals combination numbers 1, 2, 3.
    organ.SetzerOffset = organ.HasGeneralMain ? 1 : 0;
    const int generals = static_cast<int>(organ.Generals.size());
    // A general's own number is one-based and follows its position, so a delete or a move is
    // reflected after the next call.
    for (int i = 0; i < generals; ++i) {
        organ.Generals[static_cast<size_t>(i)]->number = i + 1;
        organ.Generals[static_cast<size_t>(i)]->combinationNumber = organ.SetzerOffset + i;
    }
    // The Setzer generals continue right after the last general. With the example above and two
    // Setzer generals, they get 4 and 5.
    for (size_t k = 0; k < organ.SetzerGenerals.size(); ++k)
        organ.SetzerGenerals[k]->combinationNumber =
            organ.SetzerOffset + generals + static_cast<int>(k);
    // The stored counts are kept equal to the list sizes, so they must be refreshed here rather
    // than by the callers.
    organ.NumberOfGenerals = Count16(organ.Generals.size());
    organ.SetzerGeneralCount = Count16(organ.SetzerGenerals.size());
}

void RenumberFixGenerals(OrgFile& organ)
{
    // Fix generals have no offset: the number is one-based and the combination number zero-based,
    // both taken from the position.
    for (size_t i = 0; i < organ.FixGenerals.size(); ++i) {
        organ.FixGenerals[i]->number = static_cast<int32_t>(i + 1);
        organ.FixGenerals[i]->combinationNumber = static_cast<int32_t>(i);
    }
    organ.NumberOfFixGenerals = Count16(organ.FixGenerals.size());
}

bool ValidManual(const OrgFile& organ, int manual)
{
    // The manual range is clamped to 0..6, the same bounds the editor's other manual loops use. A
    // parentIndex outside it refuses the edit.
    return manual >= std::max<int>(organ.FirstManual, 0) &&
           manual <= std::min<int>(organ.LastManual, 6);
}

} // namespace

bool AddGeneral(DispoEd& editor, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    // The limit is checked before anything is built, so a refusal leaves the lists untouched.
    if (organ->Generals.size() >= MaxGenerals) {
        RefuseAtLimit(_("Reached the limit of generals (max. %d), can not add more!"), MaxGenerals);
        return false;
    }
    auto general = std::make_unique<OrgGeneral>();
    // The default name is derived from the names the existing generals already carry.
    general->name = DefaultName(_("G.%d"), NamesOf(organ->Generals));
    PrepareNewConsoleControl(*general);
    organ->Generals.push_back(std::move(general));
    // The new button takes the number of the last Setzer general, whose
    // registration is no longer reachable; with none left, it takes nothing.
    if (!organ->SetzerGenerals.empty())
        organ->SetzerGenerals.pop_back();
    RenumberSetzer(*organ);
    editor.restoreParentIndex = 0;
    // After the push the new general is the last one, so the tree re-selects that index.
    editor.restoreIndex = static_cast<int>(organ->Generals.size()) - 1;
    return true;
}

bool DeleteGeneral(const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    // An out-of-range tree index refuses silently, with no message.
    if (organ == nullptr || item.index < 0 ||
        static_cast<size_t>(item.index) >= organ->Generals.size())
        return false;
    OrgGeneral& general = *organ->Generals[static_cast<size_t>(item.index)];
    if (!ConfirmEdit(general.GetPlainName() + _("\nAre you sure you want to delete this general?")))
        return false;
    // The erase happens before the Setzer list grows, so RenumberSetzer sees both lists in their
    // final state.
    EraseKeepingPlaces(organ->Generals, static_cast<size_t>(item.index));
    // The Setzer number the general held goes back to the Setzer generals,
    // as an empty one.
    auto given = std::make_unique<OrgFrameGeneral>();
    given->SetLayoutCount(organ->NLay);
    given->displayed = false;
    // The new Setzer general's number counts on from 100 by the list size. With four Setzer
    // generals it gets 104, and RenumberSetzer places its combination number after all others.
    given->number = 100 + static_cast<int32_t>(organ->SetzerGenerals.size());
    organ->SetzerGenerals.push_back(std::move(given));
    RenumberSetzer(*organ);
    return true;
}

bool AddFixGeneral(DispoEd& editor, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    if (organ->FixGenerals.size() >= MaxGenerals) {
        RefuseAtLimit(_("Reached the limit of generals (max. %d), can not add more!"), MaxGenerals);
        return false;
    }
    auto general = std::make_unique<OrgGeneral>();
    general->isFix = true;
    general->name = DefaultName(_("X.%d"), NamesOf(organ->FixGenerals));
    PrepareNewConsoleControl(*general);
    organ->FixGenerals.push_back(std::move(general));
    RenumberFixGenerals(*organ);
    editor.restoreParentIndex = 0;
    editor.restoreIndex = static_cast<int>(organ->FixGenerals.size()) - 1;
    return true;
}

bool DeleteFixGeneral(const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || item.index < 0 ||
        static_cast<size_t>(item.index) >= organ->FixGenerals.size())
        return false;
    OrgGeneral& general = *organ->FixGenerals[static_cast<size_t>(item.index)];
    if (!ConfirmEdit(general.GetPlainName() + _("\nAre you sure you want to delete this general?")))
        return false;
    EraseKeepingPlaces(organ->FixGenerals, static_cast<size_t>(item.index));
    RenumberFixGenerals(*organ);
    return true;
}

bool AddSpecialGeneral(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    // Only two indices are accepted: -1 selects the general-clear slot and -2 the
    // main-registration slot.
    if (organ == nullptr || (item.index != -1 && item.index != -2))
        return false;
    const bool clear = item.index == -1;
    std::unique_ptr<OrgGeneral>& slot = clear ? organ->GeneralClear : organ->GeneralMain;
    if (slot) {
        ShowEditorMessage(slot->GetPlainName() + _("\nThis general already exists."));
        return false;
    }
    auto general = std::make_unique<OrgGeneral>();
    // The clear general is numbered 0 and the main general 999. Neither is displayed on any layout
    // until the user places it.
    general->number = clear ? 0 : 999;
    general->name = clear ? "GC" : "C";
    general->SetLayoutCount(organ->NLay);
    general->displayed = false;
    slot = std::move(general);
    (clear ? organ->HasGeneralClear : organ->HasGeneralMain) = true;
    // Adding the main general raises SetzerOffset from 0 to 1, so every general and Setzer general
    // moves up one combination number.
    RenumberSetzer(*organ);
    ShowEditorMessage(_("The object has been successfully added to the disposition."));
    editor.restoreParentIndex = 0;
    editor.restoreIndex = item.index;
    return true;
}

bool DeleteSpecialGeneral(const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || (item.index != -1 && item.index != -2))
        return false;
    const bool clear = item.index == -1;
    std::unique_ptr<OrgGeneral>& slot = clear ? organ->GeneralClear : organ->GeneralMain;
    if (!slot) {
        ShowEditorMessage(_("The object does not exists."));
        return false;
    }
    // Panel links are dropped while the object still exists; only then are the flag and the slot
    // cleared. RenumberSetzer then moves the run back down by one when the main general went.
    UnlinkFromPanels(slot.get());
    (clear ? organ->HasGeneralClear : organ->HasGeneralMain) = false;
    slot.reset();
    RenumberSetzer(*organ);
    ShowEditorMessage(_("The object has been successfully removed from the disposition."));
    return true;
}

bool AddDivisional(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    const int m = item.parentIndex;
    if (organ == nullptr || !ValidManual(*organ, m))
        return false;
    auto& divisionals = organ->Manuals[m].divisionals;
    // The limit is per manual, while the number pool below is shared by all manuals.
    if (divisionals.size() >= MaxDivisionals) {
        RefuseAtLimit(_("Reached the limit of divisionals (max. %d), can not add more!"),
                      MaxDivisionals);
        return false;
    }
    // Divisional numbers name their definition sections, so they are unique
    // across the organ; they are not positions.
    std::vector<int> used;
    for (int d = std::max<int>(organ->FirstManual, 0); d <= std::min<int>(organ->LastManual, 6);
         ++d)
        for (const auto& divisional : organ->Manuals[d].divisionals)
            if (divisional)
                used.push_back(divisional->number);
    // A negative result from SmallestFreeNumber, when no number is free, is turned into 0.
    const int number = std::max(0, SmallestFreeNumber(used, 1, MaxDivisionalNumber));
    OrgDivisionalPtr divisional = std::make_unique<OrgDivisional>();
    divisional->name = DefaultName(_("G.%d"), NamesOf(divisionals));
    divisional->number = number;
    divisional->SetManualIndex(m);
    // The combination number is the list size before the push, which is the new divisional's
    // position.
    divisional->combinationNumber = static_cast<int32_t>(divisionals.size());
    PrepareNewConsoleControl(*divisional);
    divisionals.push_back(std::move(divisional));
    editor.restoreParentIndex = m;
    editor.restoreIndex = static_cast<int>(divisionals.size()) - 1;
    return true;
}

bool DeleteDivisional(const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    const int m = item.parentIndex;
    if (organ == nullptr || !ValidManual(*organ, m))
        return false;
    auto& divisionals = organ->Manuals[m].divisionals;
    if (item.index < 0 || static_cast<size_t>(item.index) >= divisionals.size())
        return false;
    if (!ConfirmEdit(divisionals[static_cast<size_t>(item.index)]->GetPlainName() +
                     _("\nAre you sure you want to delete this divisional?")))
        return false;
    EraseKeepingPlaces(divisionals, static_cast<size_t>(item.index));
    // A divisional's set number is its place: coupled manuals recall the
    // divisional of the same place.
    for (size_t i = 0; i < divisionals.size(); ++i)
        divisionals[i]->combinationNumber = static_cast<int32_t>(i);
    return true;
}

void InstallGeneralOperations(DispoEdTables& tables)
{
    // A list node and an item node of the same kind both add. Removal is wired only to the item
    // nodes.
    tables.add[DispoItem::Generals] = AddSlot(AddGeneral);
    tables.add[DispoItem::General] = AddSlot(AddGeneral);
    tables.remove[DispoItem::General] = RemoveSlot(DeleteGeneral);
    tables.add[DispoItem::FixGenerals] = AddSlot(AddFixGeneral);
    tables.add[DispoItem::FixGeneral] = AddSlot(AddFixGeneral);
    tables.remove[DispoItem::FixGeneral] = RemoveSlot(DeleteFixGeneral);
    tables.add[DispoItem::SpecialGeneral] = AddSlot(AddSpecialGeneral);
    tables.remove[DispoItem::SpecialGeneral] = RemoveSlot(DeleteSpecialGeneral);
    tables.add[DispoItem::Divisionals] = AddSlot(AddDivisional);
    tables.add[DispoItem::Divisional] = AddSlot(AddDivisional);
    tables.remove[DispoItem::Divisional] = RemoveSlot(DeleteDivisional);
}

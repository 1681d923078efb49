/*
 * Adds and deletes the console's pistons, add and sub collectives and labels, and enters these as
 * the add and remove handlers of the editor tables. Each add checks its list's limit, names and
 * prepares the new control, appends it, renumbers the list from one and copies the size into the
 * organ's matching counter. It then records the new entry's place in restoreParentIndex and
 * restoreIndex. Each delete checks the index, asks for confirmation, erases, and renumbers and
 * recounts the same way. Collective changes are also announced through NotifyStructureChange, and
 * a collective that something still refers to is not deleted.
 */
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdConsoleEdits.h"
#include "editor/DispoEdLists.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdTables.h"
#include "files/OrgFile.h"
#include "model/OrgLabel.h"

#include <wx/intl.h>

#include <algorithm>
#include <memory>

using namespace dispo_lists;

namespace {

// Upper bounds checked before any add; at the limit the add shows a message and changes nothing.
constexpr int MaxPistons = 32;
constexpr int MaxCollectives = 64;
constexpr int MaxLabels = 64;

// After an add or a delete, the numbers become 1 to size in list order: deleting the second of
// four entries leaves 1, 2, 3.
template <typename List> void RenumberFromOne(List& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->number = static_cast<int32_t>(i + 1);
}

// The collective list of an item: the add list for its folder and items.
bool IsAddList(const DispoItemData& item)
{
    return item.type == DispoItem::AddCollectives || item.type == DispoItem::AddCollective;
}

// What a new piston operates: the first tremulant, else the first stop or
// coupler of the first division that has either, else the first collective.
// False when the organ has nothing a piston could operate.
bool ChooseTarget(const OrgFile& organ, OrgPiston& piston)
{
    // Fills the piston's kind keyword and manual, sets object 0, and returns true so that each
    // branch ends in one return.
    const auto aim = [&piston](int kind, int manual) {
        piston.kindText = OrgPiston::KindKeyword(kind);
        piston.manualIndex = static_cast<int16_t>(manual);
        piston.objectNumber = 0;
        return true;
    };
    if (!organ.Tremulants.empty())
        return aim(OrgPiston::KindTremulant, -1);
    // Manuals are scanned from FirstManual to LastManual, clamped to 0 through 6. Within one
    // manual, stops come before couplers.
    for (int m = std::max<int>(organ.FirstManual, 0); m <= std::min<int>(organ.LastManual, 6);
         ++m) {
        if (!organ.Manuals[m].stops.empty())
            return aim(OrgPiston::KindStop, m);
        if (!organ.Manuals[m].couplers.empty())
            return aim(OrgPiston::KindCoupler, m);
    }
    if (!organ.CollAdd.empty())
        return aim(OrgPiston::KindCollAdd, -1);
    if (!organ.CollSub.empty())
        return aim(OrgPiston::KindCollSub, -1);
    return false;
}

// The reference used in collective notices: division 1 marks the add list, 0 the sub list.
StructureRef CollectiveRef(int index, bool addList)
{
    StructureRef ref;
    ref.index = index;
    ref.division = addList ? 1 : 0;
    return ref;
}

} // namespace

bool AddPiston(DispoEd& editor, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    if (organ->Pistons.size() >= MaxPistons) {
        ShowEditorMessage(wxString::Format(
            _("Reached the limit of pistons (max. %d), can not add more!"), MaxPistons));
        return false;
    }
    auto piston = std::make_unique<OrgPiston>();
    if (!ChooseTarget(*organ, *piston)) {
        ShowEditorMessage(_("No drawstops to assign to the new piston. First add stops, couplers "
                            "or tremulants to the disposition!"));
        return false;
    }
    piston->name = DefaultName(_("P.%d"), NamesOf(organ->Pistons));
    PrepareNewConsoleControl(*piston);
    organ->Pistons.push_back(std::move(piston));
    RenumberFromOne(organ->Pistons);
    // The counter follows the list size after each change.
    organ->NumberOfReversiblePistons = Count16(organ->Pistons.size());
    // Parent 0 and the last index record the new piston's place for the editor's restore fields.
    editor.restoreParentIndex = 0;
    editor.restoreIndex = static_cast<int>(organ->Pistons.size()) - 1;
    return true;
}

bool DeletePiston(const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || item.index < 0 ||
        static_cast<size_t>(item.index) >= organ->Pistons.size())
        return false;
    if (!ConfirmEdit(organ->Pistons[static_cast<size_t>(item.index)]->GetPlainName() +
                     _("\nAre you sure you want to delete this piston?")))
        return false;
    EraseKeepingPlaces(organ->Pistons, static_cast<size_t>(item.index));
    RenumberFromOne(organ->Pistons);
    organ->NumberOfReversiblePistons = Count16(organ->Pistons.size());
    return true;
}

bool AddCollective(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    // The add list is picked from the item's type, and every other type that reaches here, such as
    // the sub folder and its items, works on CollSub.
    const bool addList = IsAddList(item);
    auto& list = addList ? organ->CollAdd : organ->CollSub;
    if (list.size() >= MaxCollectives) {
        ShowEditorMessage(wxString::Format(
            _("Reached the limit of collectives (max. %d), can not add more."), MaxCollectives));
        return false;
    }
    auto collective = std::make_unique<OrgCollective>();
    collective->name = DefaultName(_("C.%d"), NamesOf(list));
    PrepareNewConsoleControl(*collective);
    list.push_back(std::move(collective));
    RenumberFromOne(list);
    (addList ? organ->NCollAdd : organ->NCollSub) = Count16(list.size());
    const StructureRef ref = CollectiveRef(static_cast<int>(list.size()) - 1, addList);
    wxString names;
    // The new collective is announced with its index in its list; names is passed in but not read
    // afterwards.
    organ->NotifyStructureChange(SC_CollectiveAdded, &ref, nullptr, &names);
    editor.restoreParentIndex = 0;
    editor.restoreIndex = static_cast<int>(list.size()) - 1;
    return true;
}

bool DeleteCollective(const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    const bool addList = IsAddList(item);
    auto& list = addList ? organ->CollAdd : organ->CollSub;
    if (item.index < 0 || static_cast<size_t>(item.index) >= list.size())
        return false;
    const StructureRef ref = CollectiveRef(item.index, addList);
    wxString users;
    // The delete query gathers the users of the collective into users. Any text there blocks the
    // delete before the confirmation is asked.
    organ->NotifyStructureChange(SC_CollectiveDeleteQuery, &ref, nullptr, &users);
    if (!users.empty()) {
        ShowEditorMessage(_("Can not delete the collective, because it is referenced by:") + users);
        return false;
    }
    if (!ConfirmEdit(list[static_cast<size_t>(item.index)]->GetPlainName() +
                     _("\nAre you sure you want to delete this collective?")))
        return false;
    EraseKeepingPlaces(list, static_cast<size_t>(item.index));
    RenumberFromOne(list);
    (addList ? organ->NCollAdd : organ->NCollSub) = Count16(list.size());
    wxString names;
    // The deletion notice carries the index the collective had before it was erased.
    organ->NotifyStructureChange(SC_CollectiveDeleted, &ref, nullptr, &names);
    return true;
}

bool AddLabel(DispoEd& editor, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    if (organ->Labels.size() >= MaxLabels) {
        ShowEditorMessage(wxString::Format(
            _("Reached the limit of labels (max. %d), can not add more!"), MaxLabels));
        return false;
    }
    // On the diagonal, at the first place no label holds exactly, so that
    // the new label does not cover another.
    int c = 2;
    // Labels at (2,2) and (4,4) make c try 2 and then 4, and settle on 6. Only exact diagonal
    // places count, so a label at (2,3) does not push c on.
    for (;; c += 2) {
        const bool taken = std::any_of(organ->Labels.begin(), organ->Labels.end(),
                                       [c](const std::unique_ptr<OrgLabel>& label) {
                                           return label && label->row == c && label->column == c;
                                       });
        if (!taken)
            break;
    }
    auto label = std::make_unique<OrgLabel>();
    label->name = DefaultName(_("L.%d"), NamesOf(organ->Labels));
    PrepareNewConsoleControl(*label);
    // Every layout gets the same place and shows the label; UpdateRect runs only after all of
    // these are set.
    label->SetPosition(c, c);
    std::fill(label->layoutRows.begin(), label->layoutRows.end(), static_cast<int16_t>(c));
    std::fill(label->layoutColumns.begin(), label->layoutColumns.end(), static_cast<int16_t>(c));
    label->displayedPerLayout.assign(label->displayedPerLayout.size(), true);
    label->UpdateRect();
    organ->Labels.push_back(std::move(label));
    RenumberFromOne(organ->Labels);
    organ->NumberOfLabels = Count16(organ->Labels.size());
    editor.restoreParentIndex = 0;
    editor.restoreIndex = static_cast<int>(organ->Labels.size()) - 1;
    return true;
}

bool DeleteLabel(const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || item.index < 0 ||
        static_cast<size_t>(item.index) >= organ->Labels.size())
        return false;
    if (!ConfirmEdit(organ->Labels[static_cast<size_t>(item.index)]->GetPlainName() +
                     _("\nAre you sure you want to delete this label?")))
        return false;
    EraseKeepingPlaces(organ->Labels, static_cast<size_t>(item.index));
    RenumberFromOne(organ->Labels);
    organ->NumberOfLabels = Count16(organ->Labels.size());
    return true;
}

// Both the folder and the item of each kind can add, but only items can remove. All four
// collective types share AddCollective, which picks the add or sub list from the type.
void InstallPistonOperations(DispoEdTables& tables)
{
    tables.add[DispoItem::Pistons] = AddSlot(AddPiston);
    tables.add[DispoItem::Piston] = AddSlot(AddPiston);
    tables.remove[DispoItem::Piston] = RemoveSlot(DeletePiston);
    for (int type : {DispoItem::AddCollectives, DispoItem::AddCollective, DispoItem::SubCollectives,
                     DispoItem::SubCollective})
        tables.add[static_cast<size_t>(type)] = AddSlot(AddCollective);
    tables.remove[DispoItem::AddCollective] = RemoveSlot(DeleteCollective);
    tables.remove[DispoItem::SubCollective] = RemoveSlot(DeleteCollective);
    tables.add[DispoItem::Labels] = AddSlot(AddLabel);
    tables.add[DispoItem::Label] = AddSlot(AddLabel);
    tables.remove[DispoItem::Label] = RemoveSlot(DeleteLabel);
}

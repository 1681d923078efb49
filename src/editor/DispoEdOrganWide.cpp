// "&Add" and "&Delete" on the organ-wide tables: windchest groups,
// tremulants and enclosures. The audio thread reads all three, so every
// change of them happens with the sound closed.
#include "editor/DispoEd.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdStructure.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoItemData.h"
#include "files/OrgFile.h"
#include "model/OrgEnclosure.h"
#include "model/OrgFrameLink.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/StructureRef.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

// Ceilings for AddWindchest, AddTremulant and AddEnclosure. For windchests the limit counts
// groups, not records.
constexpr int MaxWindchests = 12;
constexpr int MaxTremulants = 10;
constexpr int MaxEnclosures = 6;

// Windchest record 0 is the organ's own; the groups follow it.
int WindchestGroupCount(const OrgFile& organ)
{
    // An empty table counts as 0 groups instead of -1.
    return std::max(0, static_cast<int>(organ.Windchests.size()) - 1);
}

// Unlike dispo_lists::NamesOf, this version reads every entry without skipping null ones.
template <class T> std::vector<wxString> NamesOf(const std::vector<std::unique_ptr<T>>& table)
{
    std::vector<wxString> names;
    for (const auto& object : table)
        names.push_back(object->name);
    return names;
}

// Tremulants and enclosures are numbered by their place.
template <class T> void NumberByPlace(std::vector<std::unique_ptr<T>>& table)
{
    // Numbers are 1-based positions. Example: deleting index 1 of three tremulants renumbers the
    // remaining two as 1 and 2.
    for (size_t k = 0; k < table.size(); ++k)
        table[k]->number = static_cast<int32_t>(k + 1);
}

// The users of an object that do not stop its deletion, for the question.
wxString UsedBy(const wxString& users)
{
    // The result is an empty string when nobody uses the object, so the question then ends without
    // the clause.
    return users.empty() ? wxString() : " " + _("It is used by:") + users;
}

void RebuildEnclosureMeters()
{
    // When no frame is available, the rebuild is skipped.
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->CreateEnclosureMeters();
}

} // namespace

bool AddWindchest(DispoEd& editor, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    const int n = WindchestGroupCount(*organ);
    if (n >= MaxWindchests) {
        RefuseAtLimit(_("Reached the limit of windchests (max. %d), can not add more!"),
                      MaxWindchests);
        return false;
    }
    // The question comes before the group is built, so answering no changes nothing.
    if (!ConfirmPipesFileDeletion(&editor))
        return false;
    auto group = std::make_unique<OrgWindchest>();
    // The name comes from the count, not from DefaultName. Example: with 2 groups the new one is
    // "Windchest #3", even if that name is already taken.
    group->name = wxString::Format(_("Windchest #%d"), n + 1);
    group->Panpot = 64;
    WithSoundClosed([&] {
        // When the table is empty, record 0 is created first, so the new group lands at record 1
        // and becomes group 0.
        if (organ->Windchests.empty())
            organ->Windchests.push_back(std::make_unique<OrgWindchest>());
        organ->Windchests.push_back(std::move(group));
        organ->NumberOfWindchestGroups = static_cast<int16_t>(n + 1);
    });
    // n is the new group's index in the tree, which is record n + 1.
    editor.restoreParentIndex = 0;
    editor.restoreIndex = n;
    return true;
}

bool DeleteWindchest(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    const int n = WindchestGroupCount(*organ);
    const int i = item.index;
    if (n == 0 || i < 0 || i >= n)
        return false;
    // Users are checked before the only-group rule, so a used last group reports its users.
    const wxString users = CollectUsers(SC_WindchestDeleteQuery, i);
    if (!users.empty()) {
        ShowEditorMessage(_("Windchest can not be deleted, because it is used by:") + users);
        return false;
    }
    if (n == 1) {
        ShowEditorMessage(_("Can not delete the only one windchest!"));
        return false;
    }
    if (!ConfirmEdit(_("Are you sure you want to delete windchest?")))
        return false;
    if (!ConfirmPipesFileDeletion(&editor))
        return false;
    WithSoundClosed([&] {
        // The tree index is shifted by one past record 0.
        EraseFromTable(organ->Windchests, static_cast<size_t>(i + 1));
        organ->NumberOfWindchestGroups = static_cast<int16_t>(n - 1);
        NotifyDeleted(SC_WindchestDeleted, i);
    });
    return true;
}

bool AddTremulant(DispoEd& editor, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    const int n = static_cast<int>(organ->Tremulants.size());
    if (n >= MaxTremulants) {
        RefuseAtLimit(_("Reached the limit of tremulants (max. %d), can not add more!"),
                      MaxTremulants);
        return false;
    }
    // The class starts with the values of a new tremulant.
    auto tremulant = std::make_unique<OrgTremulant>();
    tremulant->name = DefaultName(_("T.%d"), NamesOf(organ->Tremulants));
    // The number equals the new place, matching NumberByPlace.
    tremulant->number = n + 1;
    PrepareNewConsoleControl(*tremulant);
    WithSoundClosed([&] {
        organ->Tremulants.push_back(std::move(tremulant));
        organ->NumberOfTremulants = static_cast<int16_t>(n + 1);
    });
    editor.restoreParentIndex = 0;
    editor.restoreIndex = n;
    return true;
}

bool DeleteTremulant(DispoEd&, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    const int n = static_cast<int>(organ->Tremulants.size());
    const int i = item.index;
    if (n == 0 || i < 0 || i >= n)
        return false;
    // Users found by the check block the deletion. Users found by the query are only named in the
    // confirmation.
    const wxString blocking = CollectUsers(SC_TremulantDeleteCheck, i);
    if (!blocking.empty()) {
        ShowEditorMessage(_("Can not delete this tremulant, it is used by:") + blocking);
        return false;
    }
    const wxString users = CollectUsers(SC_TremulantDeleteQuery, i);
    OrgTremulant& tremulant = *organ->Tremulants[static_cast<size_t>(i)];
    if (!ConfirmEdit(tremulant.GetPlainName() + "\n" + _("Delete this tremulant?") + UsedBy(users)))
        return false;
    // The audio thread reads the tremulants while it modulates the groups.
    WithSoundClosed([&] {
        EraseFromTable(organ->Tremulants, static_cast<size_t>(i));
        organ->NumberOfTremulants = static_cast<int16_t>(n - 1);
        NotifyDeleted(SC_TremulantDeleted, i);
        // Renumbering comes after NotifyDeleted, which still receives the old index i.
        NumberByPlace(organ->Tremulants);
        // The collectives' masks are bits by tremulant position.
        organ->UpdateCollectives();
    });
    return true;
}

bool AddEnclosure(DispoEd& editor, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    const int n = static_cast<int>(organ->Enclosures.size());
    if (n >= MaxEnclosures) {
        RefuseAtLimit(_("Reached the limit of enclosures (max. %d), can not add more!"),
                      MaxEnclosures);
        return false;
    }
    auto enclosure = std::make_unique<OrgEnclosure>();
    enclosure->minimumLevel = 0;
    // A new enclosure starts at level 0 on MIDI input 1.
    enclosure->midiInputNumber = 1;
    enclosure->name = DefaultName(_("E.%d"), NamesOf(organ->Enclosures));
    enclosure->number = n + 1;
    PrepareNewConsoleControl(*enclosure);
    WithSoundClosed([&] {
        organ->Enclosures.push_back(std::move(enclosure));
        organ->NumberOfEnclosures = static_cast<int16_t>(n + 1);
    });
    // The meters are rebuilt after the sound section ends, once the table holds the new enclosure.
    RebuildEnclosureMeters();
    editor.restoreParentIndex = 0;
    editor.restoreIndex = n;
    return true;
}

bool DeleteEnclosure(DispoEd&, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    const int n = static_cast<int>(organ->Enclosures.size());
    const int i = item.index;
    if (n == 0 || i < 0 || i >= n)
        return false;
    const wxString users = CollectUsers(SC_EnclosureDeleteQuery, i);
    OrgEnclosure& enclosure = *organ->Enclosures[static_cast<size_t>(i)];
    if (!ConfirmEdit(enclosure.GetPlainName() + "\n" + _("Delete this enclosure?") + UsedBy(users)))
        return false;
    // The audio thread reads the enclosures for the groups' gain.
    WithSoundClosed([&] {
        EraseFromTable(organ->Enclosures, static_cast<size_t>(i));
        organ->NumberOfEnclosures = static_cast<int16_t>(n - 1);
        // Enclosures are renumbered before the notification, unlike tremulants.
        NumberByPlace(organ->Enclosures);
        NotifyDeleted(SC_EnclosureDeleted, i);
    });
    RebuildEnclosureMeters();
    return true;
}

void InstallStructureEdits(DispoEdTables& tables)
{
    using namespace DispoItem;
    // Both the folder entry and the entry after it, one of its items, get the add operation. Only
    // the item entry gets delete, so deleting is offered on items but never on a folder.
    const auto both = [&tables](int folder, DispoEdTables::ItemOperation add,
                                DispoEdTables::ItemOperation remove) {
        tables.add[static_cast<size_t>(folder)] = add;
        tables.add[static_cast<size_t>(folder + 1)] = add;
        tables.remove[static_cast<size_t>(folder + 1)] = remove;
    };
    both(Manuals, AddManual, DeleteManual);
    both(Stops, AddStop, DeleteStop);
    both(Couplers, AddCoupler, DeleteCoupler);
    both(Windchests, AddWindchest, DeleteWindchest);
    both(Tremulants, AddTremulant, DeleteTremulant);
    both(Enclosures, AddEnclosure, DeleteEnclosure);
}

/*
 * Adds and deletes console layouts and the three single drawstops, and registers these operations
 * in the editor's add and remove tables. Layout changes go through the organ's structure-change
 * notification and then refresh the frame's layouts menu. The sostenuto coupler and the crescendo
 * inhibitor are created on add and destroyed on delete, with the organ's pointer swapped under the
 * MIDI lock. The registration locker object is kept, and only its HasLocker flag changes.
 */
#include "editor/DispoEd.h"
#include "editor/DispoEdConsoleEdits.h"
#include "editor/DispoEdLists.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdTables.h"
#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgFrameLink.h"
#include "model/OrgLocker.h"
#include "model/SostenutoCpl.h"

#include <wx/intl.h>

#include <memory>
#include <utility>

using namespace dispo_lists;

namespace {

// Cap on the number of console layouts.
constexpr int MaxLayouts = 99;

void UpdateLayoutsMenu()
{
    // Without a frame link there is no menu to refresh, and the edit still counts as done.
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->UpdateLayoutsMenu();
}

void RefuseExisting(const OrgControl& control)
{
    ShowEditorMessage(control.GetPlainName() + _("\nThe drawstop already exists."));
}

// Takes a single drawstop out of the organ. The MIDI input thread reaches it
// through the organ's pointer under the MIDI lock, so the pointer is emptied
// under that lock; the object is destroyed after it, outside the lock.
template <typename T> void RemoveSingleDrawstop(std::unique_ptr<T>& slot)
{
    // The drawstop is silenced and unlinked from the panels first, while the organ still holds it.
    slot->SetSounding(false);
    UnlinkFromPanels(slot.get());
    std::unique_ptr<T> gone;
    {
        MidiLock lock;
        gone = std::move(slot);
    }
}

} // namespace

bool AddLayout(DispoEd& editor, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    // Reaching the limit only shows a message; nothing is notified.
    if (organ->NLay >= MaxLayouts) {
        ShowEditorMessage(_("Too many layouts!"));
        return false;
    }
    // Every control copies its current place and displayed flag into the
    // new layout; the organ names it.
    StructureRef ref;
    // The index passed is NLay + 1, so with two layouts the notification receives 3.
    ref.index = organ->NLay + 1;
    wxString names;
    organ->NotifyStructureChange(SC_LayoutAdded, &ref, nullptr, &names);
    UpdateLayoutsMenu();
    editor.restoreParentIndex = 0;
    // NLay is read after the notification has added the layout, so NLay - 1 is the new, last
    // layout.
    editor.restoreIndex = organ->NLay - 1;
    return true;
}

bool DeleteLayout(const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || item.index < 0 || item.index >= organ->NLay)
        return false;
    // At least one layout must remain.
    if (organ->NLay <= 1) {
        ShowEditorMessage(_("Can not delete the only one layout!"));
        return false;
    }
    const int gone = item.index;
    // The current layout moves to a neighbour before the deletion: the previous one when the last
    // layout goes, else the next one. For example, with three layouts and layout 0 current,
    // deleting 0 selects 1, and the decrement below turns CurrLay back to 0.
    if (organ->CurrLay == gone)
        organ->SelectLayout(gone == organ->NLay - 1 ? gone - 1 : gone + 1);
    StructureRef ref;
    ref.index = gone;
    wxString names;
    organ->NotifyStructureChange(SC_LayoutDeleted, &ref, nullptr, &names);
    // Indices above the deleted layout shift down by one, so CurrLay follows its layout.
    if (organ->CurrLay > gone)
        --organ->CurrLay;
    UpdateLayoutsMenu();
    return true;
}

bool AddRegLocker(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    // The locker object is created on the first add and kept afterwards, so later adds reuse it.
    if (!organ->Locker)
        organ->Locker = std::make_unique<OrgLocker>();
    // Presence in the disposition is the flag, not the object.
    if (organ->HasLocker) {
        RefuseExisting(*organ->Locker);
        return false;
    }
    // The locker object lives with the organ; only its presence in the
    // disposition changes, so its unlock text and MIDI settings stay.
    organ->HasLocker = true;
    ShowEditorMessage(_("The object has been successfully added to the disposition."));
    editor.restoreParentIndex = 0;
    editor.restoreIndex = item.index;
    return true;
}

bool DeleteRegLocker(const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || !organ->HasLocker || !organ->Locker) {
        ShowEditorMessage(_("The object does not exists."));
        return false;
    }
    organ->HasLocker = false;
    // Only the name is reset; the object and its other settings stay for a later add.
    organ->Locker->SetDefaultName();
    ShowEditorMessage(_("The object has been successfully removed from the disposition."));
    return true;
}

bool AddSostenuto(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    if (organ->Sostenuto) {
        RefuseExisting(*organ->Sostenuto);
        return false;
    }
    auto sostenuto = std::make_unique<SostenutoCpl>();
    // Fixed defaults: number 1 and manual index 1. It is not displayed on any layout until the
    // user places it.
    sostenuto->number = 1;
    sostenuto->name = _("Sostenuto coupler");
    sostenuto->manualIndex = 1;
    sostenuto->SetLayoutCount(organ->NLay);
    sostenuto->displayed = false;
    {
        // The MIDI input thread reads this pointer, so it is set only while the MIDI lock is held.
        MidiLock lock;
        organ->Sostenuto = std::move(sostenuto);
    }
    ShowEditorMessage(_("The object has been successfully added to the disposition."));
    editor.restoreParentIndex = 0;
    editor.restoreIndex = item.index;
    return true;
}

bool DeleteSostenuto(const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || !organ->Sostenuto) {
        ShowEditorMessage(_("The object does not exists."));
        return false;
    }
    // The slot is emptied under the lock, and the object is destroyed outside it.
    RemoveSingleDrawstop(organ->Sostenuto);
    ShowEditorMessage(_("The object has been successfully removed from the disposition."));
    return true;
}

bool AddCrescInhibitor(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    if (organ->CrescendoInhibitor) {
        RefuseExisting(*organ->CrescendoInhibitor);
        return false;
    }
    auto inhibitor = std::make_unique<OrgCrescInhib>();
    // The inhibitor belongs to no manual, hence manual index -1.
    inhibitor->number = 0;
    inhibitor->name = _("Crescendo inhibitor");
    inhibitor->manualIndex = -1;
    inhibitor->SetLayoutCount(organ->NLay);
    inhibitor->displayed = false;
    {
        MidiLock lock;
        organ->CrescendoInhibitor = std::move(inhibitor);
    }
    ShowEditorMessage(_("The object has been successfully added to the disposition."));
    editor.restoreParentIndex = 0;
    editor.restoreIndex = item.index;
    return true;
}

bool DeleteCrescInhibitor(const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || !organ->CrescendoInhibitor) {
        ShowEditorMessage(_("The object does not exists."));
        return false;
    }
    RemoveSingleDrawstop(organ->CrescendoInhibitor);
    ShowEditorMessage(_("The object has been successfully removed from the disposition."));
    return true;
}

void InstallLayoutOperations(DispoEdTables& tables)
{
    // As with the generals, both the list node and an item node add; removal is wired only to the
    // item nodes.
    tables.add[DispoItem::Layouts] = AddSlot(AddLayout);
    tables.add[DispoItem::ConsoleLayout] = AddSlot(AddLayout);
    tables.remove[DispoItem::ConsoleLayout] = RemoveSlot(DeleteLayout);
    tables.add[DispoItem::RegLocker] = AddSlot(AddRegLocker);
    tables.remove[DispoItem::RegLocker] = RemoveSlot(DeleteRegLocker);
    tables.add[DispoItem::Sostenuto] = AddSlot(AddSostenuto);
    tables.remove[DispoItem::Sostenuto] = RemoveSlot(DeleteSostenuto);
    tables.add[DispoItem::CrescendoInhibitor] = AddSlot(AddCrescInhibitor);
    tables.remove[DispoItem::CrescendoInhibitor] = RemoveSlot(DeleteCrescInhibitor);
}

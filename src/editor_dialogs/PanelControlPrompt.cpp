#include "editor_dialogs/PanelControlPrompt.h"

#include "console/ExFrame.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoItemData.h"
#include "editor/DispoRowData.h"
#include "editor_dialogs/ExCtrlDlg.h"
#include "files/OrgFile.h"

bool PromptPanelControl(DispoEd& editor, DispoRowData& row, const DispoItemData& item)
{
    if (theOrgan == nullptr)
        return false;
    auto* frame = dynamic_cast<ExFrame*>(item.object);
    ExPanel* panel = frame != nullptr ? frame->panel : nullptr;
    if (panel == nullptr || item.index < 0 ||
        static_cast<size_t>(item.index) >= panel->objects.size())
        return false;
    tExControl& object = panel->objects[static_cast<size_t>(item.index)];
    OrgControl** const* field = std::get_if<OrgControl**>(&row.field);
    if (field == nullptr || *field != &object.control)
        return false;

    ExCtrlChoice choice;
    {
        ExCtrlDlg dialog(&editor, object.control);
        choice = dialog.ChooseControl();
    }
    if (choice.outcome == ExCtrlChoice::None)
        return false;
    if (choice.outcome == ExCtrlChoice::Cleared) {
        object.control = nullptr;
    } else {
        object.control = choice.control;
        // The caption is the control's name as the console writes it, line
        // breaks included, not the one-line name of the lists.
        if (object.caption.empty() && choice.control != nullptr && !choice.control->name.empty()) {
            object.caption = choice.control->name;
            // Drawn as it stands into each picture that loads, one by one,
            // so that a missing file leaves the others with the name; then
            // laid out for the object's width, which needs every picture.
            object.displayCaption = object.caption;
            for (int j = 0; j < static_cast<int>(object.bitmaps.size()); ++j)
                object.LoadBitmaps(j);
            object.UpdateBitmaps();
            panel->RefreshLogicalRect(object.GetRect(), true);
        }
    }
    // The object shows its new control's state at once.
    panel->UpdateChangedObjects();
    return true;
}

void InstallPanelControlPrompt(DispoEdTables& tables)
{
    tables.modify[EditKind::PanelControl] = [](DispoEd& editor, DispoRowData& row) {
        const DispoItemData* item = editor.SelectedItemData();
        return item != nullptr && PromptPanelControl(editor, row, *item);
    };
}

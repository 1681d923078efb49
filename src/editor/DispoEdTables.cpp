/*
 * Builds the editor's single table of operations, which EditorTables hands out. StandardTables
 * fills the table through each Install function, then adds the panel-control add and delete, the
 * disposition preparation, the auto-save and the row modifiers. InstalledTables runs every
 * registered installer over that result. The reset before each test rebuilds the table the same
 * way, so an installer added once keeps applying while a test's own changes to the table are
 * dropped.
 */
#include "editor/DispoEdTables.h"

#include "editor/DispoEd.h"
#include "editor/DispoEdConsoleEdits.h"
#include "editor/DispoEdPanels.h"
#include "editor/DispoEdRows.h"
#include "editor/DispoEdStructure.h"
#include "editor/DispoRowData.h"
#include "model/OrgControl.h"
#include "platform/OrgGlobals.h"

#include <algorithm>
#include <vector>

#include <wx/intl.h>
#include <wx/listctrl.h>

namespace {

DispoEdTables StandardTables()
{
    DispoEdTables tables;
    InstallRowFillers(tables);
    InstallStructureEdits(tables);
    InstallGeneralOperations(tables);
    InstallPistonOperations(tables);
    InstallLayoutOperations(tables);
    InstallMoveOperations(tables);
    InstallPanelOperations(tables);
    InstallPreviews(tables);
    // Both the panel-controls folder and a single panel control add through AddPanelControl; only
    // the single control gets a delete.
    for (int type : {DispoItem::PanelControls, DispoItem::PanelControl})
        tables.add[static_cast<size_t>(type)] = [](DispoEd& editor, const DispoItemData& data) {
            return editor.AddPanelControl(data);
        };
    tables.remove[DispoItem::PanelControl] = [](DispoEd& editor, const DispoItemData& data) {
        return editor.DeletePanelControl(data);
    };
    tables.prepareDisposition = [](DispoEd& editor) { return editor.PrepareDispositionFiles(); };
    tables.autoSave = [](DispoEd& editor) { editor.SaveWithBackup(); };

    // The rows edited in place or by a text prompt.
    tables.modify[EditKind::Text] = [](DispoEd& editor, DispoRowData& row) {
        return editor.PromptString(editor.list->GetItemText(row.row, 0), row);
    };
    // A layout name takes the same text prompt, titled by the row's first column; a caption below
    // shares the control-name prompt.
    tables.modify[EditKind::LayoutName] = tables.modify[EditKind::Text];
    tables.modify[EditKind::ControlName] = [](DispoEd& editor, DispoRowData& row) {
        return editor.PromptControlName(row);
    };
    tables.modify[EditKind::Caption] = tables.modify[EditKind::ControlName];
    tables.modify[EditKind::Flag] = [](DispoEd& editor, DispoRowData& row) {
        return editor.ToggleBoolField(row);
    };
    tables.modify[EditKind::InternalName] = [](DispoEd& editor, DispoRowData& row) {
        return editor.PromptString(_("Internal name of the control"), row);
    };
    // The MIDI command of a drawstop or push button: its own dialog.
    tables.modify[EditKind::MidiCommand] = [](DispoEd& editor, DispoRowData&) {
        // Works on the selected item rather than the row, so it is false when nothing with an
        // object is selected.
        const DispoItemData* item = editor.SelectedItemData();
        return item != nullptr && item->object != nullptr && item->object->EditMidiSettings();
    };
    tables.modify[EditKind::UnlockMidiCodes] = [](DispoEd& editor, DispoRowData& row) {
        return editor.PromptUnlockMidiCommands(row);
    };
    return tables;
}

// Kept across the reset before each test: they are the program's wiring,
// not a test's change.
std::vector<DispoEdTablesInstaller>& Installers()
{
    // A function-local static exists before tables_ is built at load, which already calls
    // Installers.
    static std::vector<DispoEdTablesInstaller> installers;
    return installers;
}

DispoEdTables InstalledTables()
{
    DispoEdTables tables = StandardTables();
    // Installers run after the standard parts, so they may overwrite any slot.
    for (DispoEdTablesInstaller installer : Installers())
        installer(tables);
    return tables;
}

DispoEdTables tables_ = InstalledTables();
const OrgResetHook resetTables_{[] { tables_ = InstalledTables(); }};

} // namespace

DispoEdTables& EditorTables()
{
    return tables_;
}

void AddStandardTablesInstaller(DispoEdTablesInstaller installer)
{
    auto& installers = Installers();
    // A null or repeated installer is ignored, so no installer is applied twice to one table.
    if (installer == nullptr ||
        std::find(installers.begin(), installers.end(), installer) != installers.end())
        return;
    installers.push_back(installer);
    // Applied to the live table at once, since tables_ was built before this installer was known.
    installer(tables_);
}

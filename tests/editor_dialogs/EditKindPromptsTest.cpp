// The per-kind tables once the program's prompt groups are in: every edit
// kind a row can carry opens something on "&Modify", and no group takes a
// kind that another group also enters (the later one would win by the order
// of installation alone).
#include "editor/DispoEdTables.h"
#include "editor_dialogs/AppearancePrompts.h"
#include "editor_dialogs/ChoicePrompts.h"
#include "editor_dialogs/NumericPrompts.h"
#include "editor_dialogs/PanelControlPrompt.h"
#include "editor_dialogs/PanelObjectPrompts.h"
#include "editor_dialogs/PipeManagerDlg.h"
#include "editor_dialogs/PlacementPrompts.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The groups the program's start-up adds to the editor's tables.
const DispoEdTablesInstaller promptGroups[] = {
    InstallAppearancePrompts, InstallChoicePrompts,      InstallNumericPrompts,
    InstallPlacementPrompts,  InstallPanelObjectPrompts, InstallPanelControlPrompt,
    InstallPipeManager,
};

TEST(EditKindPrompts, EveryEditableKindHasAPromptAndNoGroupTakesAnothersKind)
{
    std::array<int, EditKind::Count> groupsOfKind{};
    for (DispoEdTablesInstaller install : promptGroups) {
        DispoEdTables alone;
        install(alone);
        for (size_t kind = 0; kind < alone.modify.size(); ++kind)
            if (alone.modify[kind])
                ++groupsOfKind[kind];
    }
    DispoEdTables all = EditorTables();
    for (DispoEdTablesInstaller install : promptGroups)
        install(all);
    for (int kind = EditKind::None + 1; kind < EditKind::Count; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_LE(groupsOfKind[static_cast<size_t>(kind)], 1);
        // The editor opens and closes the font rows and confirms
        // ChangeWithoutPrompt itself; ReadOnly rows open nothing.
        const bool ownPrompt = kind != EditKind::FontHeader &&
                               kind != EditKind::ChangeWithoutPrompt && kind != EditKind::ReadOnly;
        EXPECT_EQ(bool(all.modify[static_cast<size_t>(kind)]), ownPrompt);
    }
}

} // namespace

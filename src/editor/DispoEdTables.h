#pragma once
// The operations behind the disposition editor's buttons, one slot per tree
// item type (add, delete, move, the rows an item shows) and per edit kind
// ("&Modify" and the live preview of its value dialog). The editor's
// dispatchers look a slot up and do nothing for an empty one; each kind of
// object brings its operations into the standard tables. Tests replace
// single slots; the tables are put back before each test.
#include "editor/DispoEditKinds.h"
#include "editor/DispoItemData.h"

#include <array>
#include <functional>

class DispoEd;
struct DispoRowData;

using PreviewValues = std::array<int, 5>;

struct DispoEdTables {
    static constexpr int EditKindCount = EditKind::Count;

    // True when the organ changed; the dispatcher then rebuilds and reselects.
    using ItemOperation = std::function<bool(DispoEd&, const DispoItemData&)>;
    // Moves the item's object to index `target` of its list.
    using MoveOperation = std::function<bool(DispoEd&, const DispoItemData&, int target)>;
    // Fills the list with the item's rows.
    using RowFiller = std::function<void(DispoEd&, const DispoItemData&)>;
    // Prompts for the row's value; true when the user changed it.
    using KindOperation = std::function<bool(DispoEd&, DispoRowData&)>;
    // Writes a value dialog's report (its five numbers, whose meaning is the
    // kind's) where the editor's preview context points, and shows it.
    using PreviewOperation = std::function<void(DispoEd&, const PreviewValues&)>;

    std::array<ItemOperation, DispoItem::Count> add;
    std::array<ItemOperation, DispoItem::Count> remove;
    std::array<MoveOperation, DispoItem::Count> move;
    std::array<RowFiller, DispoItem::Count> fill;
    // Per edit kind: the prompt "&Modify" opens, and what its value
    // dialog's live reports do while it is open (empty: nothing).
    std::array<KindOperation, EditKindCount> modify;
    std::array<PreviewOperation, EditKindCount> preview;

    // Run on a new editor before it is shown; false: the user declined and
    // the editor goes again.
    std::function<bool(DispoEd&)> prepareDisposition;
    // The auto-save's work, when the editor's timer ends or a pending save
    // is flushed.
    std::function<void(DispoEd&)> autoSave;
};

// The tables in force; the standard ones unless a test replaced slots.
DispoEdTables& EditorTables();

// The value dialogs sit above the editor; each group of them brings its
// prompts into the standard tables through an installer that the program
// adds at start-up. An installer runs at once on the tables in force and
// again whenever the standard tables are made anew (before each test), after
// the editor's own operations. Adding one twice changes nothing.
using DispoEdTablesInstaller = void (*)(DispoEdTables&);
void AddStandardTablesInstaller(DispoEdTablesInstaller installer);

// Enters the editor's live previews of the edit kinds (DispoEdPreview.cpp).
void InstallPreviews(DispoEdTables& tables);

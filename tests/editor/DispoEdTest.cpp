// The disposition editor window over a hand-built organ: the object tree and
// its records, the buttons each item allows, the selection from the console
// and the panels, the layouts, the remembered row, the dispatcher of the
// structural operations and the window's lifetime.
#include "EditorTestSupport.h"

#include "editor/PreviewCallback.h"
#include "files/DispoEdLink.h"
#include "intonation/ADSRDlg.h"
#include "model/OrgLabel.h"
#include "support/FakeClock.h"
#include "support/ModalSteps.h"

#include <wx/listctrl.h>
#include <wx/radiobut.h>

namespace {

using namespace editor_test;
using namespace DispoItem;

// The second column keeps 10 pixels and the first gives way to it: at 400 wide both columns are
// 200; at 210 the values get the 10 left over; at 209 the first column drops to 199 so the values
// still get 10; at 25 the first is 15, and at 19 and 5 it is 1.
TEST(DispoEdColumns, NarrowListsKeepTenPixelsForTheValues)
{
    // Inputs are the list's width and the first column's wanted width; first and second are the
    // widths expected back.
    struct Case {
        int listWidth, firstWidth, first, second;
    };
    const Case cases[] = {
        {400, 200, 200, 200}, {210, 200, 200, 10}, {209, 200, 199, 10},
        {25, 200, 15, 10},    {19, 200, 1, 10},    {5, 200, 1, 10},
    };
    // A failing case names its list width and wanted width in the message.
    for (const Case& c : cases)
        EXPECT_EQ(DispoEd::ColumnWidths(c.listWidth, c.firstWidth),
                  std::make_pair(c.first, c.second))
            << c.listWidth << " / " << c.firstWidth;
}

// Each expected row is depth, item type, index, parent index, object and label, in the order a
// depth-first walk of the tree meets them.
TEST_F(EditorGui, TreeListsEveryObjectInItsFolder)
{
    OrgFile& o = *organ;
    // The organ item and the manuals folder are both at depth 0, so the manuals hang beside the
    // organ item rather than under it.
    std::vector<TreeRow> expected = {
        {0, Organ, 0, 0, nullptr, "organ"},
        {0, Manuals, 0, 0, nullptr, "manuals"},
    };
    // Every manual has its stops, couplers and divisionals folders even when a folder is empty;
    // only manual 1 has a coupler and a divisional in this organ.
    for (int m = 0; m <= 2; ++m) {
        OrgManual& manual = o.Manuals[m];
        expected.push_back({1, Manual, m, 0, &manual, manual.name});
        expected.push_back({2, Stops, 0, m, nullptr, "stops"});
        for (size_t j = 0; j < manual.stops.size(); ++j)
            expected.push_back({3, Stop, int(j), m, manual.stops[j].get(), manual.stops[j]->name});
        expected.push_back({2, Couplers, 0, m, nullptr, "couplers"});
        if (m == 1) // the coupler numbered 150 has no item
            expected.push_back({3, Coupler, 0, 1, manual.couplers[0].get(), "II/I"});
        expected.push_back({2, Divisionals, 0, m, nullptr, "divisionals"});
        if (m == 1)
            expected.push_back({3, Divisional, 0, 1, manual.divisionals[0].get(), "D1"});
    }
    // Windchest items 0 and 1 point at Windchests[1] and Windchests[2], so a tree index is one
    // below its container slot. Special generals and the bass and discant couplers use the
    // negative indices -1 and -2. The fix generals and both collectives folders are empty here.
    const std::vector<TreeRow> rest = {
        {0, Windchests, 0, 0, nullptr, "windchests"},
        {1, Windchest, 0, 0, o.Windchests[1].get(), "Chest A"},
        {1, Windchest, 1, 0, o.Windchests[2].get(), "Chest B"},
        {0, Enclosures, 0, 0, nullptr, "enclosures"},
        {1, Enclosure, 0, 0, o.Enclosures[0].get(), "Swell box"},
        {0, Tremulants, 0, 0, nullptr, "tremulants"},
        {1, Tremulant, 0, 0, o.Tremulants[0].get(), "Tremolo"},
        {0, Generals, 0, 0, nullptr, "generals"},
        {1, General, 0, 0, o.Generals[0].get(), "G1"},
        {0, FixGenerals, 0, 0, nullptr, "fix generals"},
        {0, AddCollectives, 0, 0, nullptr, "collectives add"},
        {0, SubCollectives, 0, 0, nullptr, "collectives sub"},
        {0, Specials, 0, 0, nullptr, "specials"},
        {1, SpecialGeneral, -1, 0, nullptr, "gen.clear"},
        {1, SpecialGeneral, -2, 0, nullptr, "main regs"},
        {1, RegLocker, 0, 0, nullptr, "reg.locker"},
        {1, Sostenuto, 0, 0, nullptr, "sostenuto"},
        {1, Coupler, -1, 0, o.BassCoupler.get(), "Bass coupler"},
        {1, Coupler, -2, 0, o.DiscantCoupler.get(), "Discant coupler"},
        {1, CrescendoInhibitor, 0, 0, nullptr, "Cresc.inhib."},
        {0, Labels, 0, 0, nullptr, "labels"},
        {1, Label, 0, 0, o.Labels[0].get(), "Label one"},
        {1, Label, 1, 0, o.Labels[1].get(), "Label two"},
        {0, Pistons, 0, 0, nullptr, "pistons"},
        {1, Piston, 0, 0, o.Pistons[0].get(), "Piston"},
        {0, Images, 0, 0, nullptr, "images"},
        {1, ButtonImages, 0, 0, nullptr, "buttons"},
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    // The fourteen button images are labelled "1." to "14." and carry no object.
    for (int j = 0; j < 14; ++j)
        expected.push_back({2, ButtonImage, j, 0, nullptr, wxString::Format("%d.", j + 1)});
    expected.push_back({1, DrawstopImages, 0, 0, nullptr, "drawstops"});
    // The fifteen drawstop images are labelled the same way, "1." to "15.".
    for (int j = 0; j < 15; ++j)
        expected.push_back({2, DrawstopImage, j, 0, nullptr, wxString::Format("%d.", j + 1)});
    // A leading '*' marks the current layout and a blank the others. The skin panel has index and
    // parent index -1; its keyboards carry the manual number as parent index, and its controls
    // carry their own index with parent -1.
    const std::vector<TreeRow> tail = {
        {0, Layouts, 0, 0, nullptr, "layouts"},       {1, ConsoleLayout, 0, 0, nullptr, "*Main"},
        {1, ConsoleLayout, 1, 0, nullptr, " Second"}, {0, Panels, 0, 0, nullptr, "panels"},
        {1, Panel, -1, -1, panel, "*Skin panel"},     {2, PanelKeyboards, 0, 0, nullptr, "manuals"},
        {3, PanelKeyboard, -1, 0, panel, "Ped"},      {3, PanelKeyboard, -1, 1, panel, "Main"},
        {3, PanelKeyboard, -1, 2, panel, "Swell"},    {2, PanelControls, 0, 0, panel, "controls"},
        {3, PanelControl, 0, -1, panel, "Knob A"},    {3, PanelControl, 1, -1, panel, "Knob B"},
    };
    expected.insert(expected.end(), tail.begin(), tail.end());

    const std::vector<TreeRow> rows = Tree();
    // Comparing the counts first keeps a missing or extra row from being reported as many
    // mismatched rows.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "item " << i;
}

// A second organ, such as a disposition read for comparison, comes and goes
// while the editor is open: the editor stays, on the organ in force, with
// its tree as it was; the status bar's meters are not rebuilt.
TEST_F(EditorGui, ASecondOrganGoingLeavesTheOpenEditorAlone)
{
    // A selection is made first so that the unchanged tree can be checked with a selected item in
    // it.
    Select(Stop, 1, 1);
    const std::vector<TreeRow> before = Tree();
    ASSERT_FALSE(before.empty());
    // The build count is taken now; any rebuild of the meters while the other organ exists and
    // goes would raise it.
    const int meterBuilds = frameLink.meterBuilds;
    {
        // The second organ is made and destroyed inside this block, before any of the checks
        // below.
        auto other = std::make_unique<OrgFile>();
        other->Manuals[0].name = "Other";
    }
    ASSERT_FALSE(editor->IsBeingDeleted());
    EXPECT_EQ(GetDispoEdLink(), editor.get());
    EXPECT_EQ(frameLink.meterBuilds, meterBuilds);
    // An explicit rebuild must give the same rows, which shows that the editor still reads the
    // organ in force.
    editor->BuildTree();
    EXPECT_EQ(Tree(), before);
}

TEST_F(EditorGui, ButtonsFollowTheSelectedItemsType)
{
    // add, remove and move are the expected enabled states of the add, delete and up/down buttons;
    // up and down are always expected to match.
    struct Case {
        int type, parentIndex, index;
        bool add, remove, move;
    };
    // Folders that hold fixed content (organ, specials, images) allow nothing. Special items can
    // be added and removed but not moved, as the -1 and -2 entries show.
    const Case cases[] = {
        {Organ, 0, 0, false, false, false},
        {Manuals, 0, 0, true, false, false},
        {Manual, 0, 1, true, true, true},
        {Stops, 1, 0, true, false, false},
        {Stop, 1, 1, true, true, true},
        {Coupler, 1, 0, true, true, true},
        {Divisional, 1, 0, true, true, true},
        {Windchest, 0, 1, true, true, true},
        {Tremulant, 0, 0, true, true, true},
        {Specials, 0, 0, false, false, false},
        {SpecialGeneral, 0, -1, true, true, false},
        {Coupler, 0, -2, true, true, false},
        {CrescendoInhibitor, 0, 0, true, true, false},
        {Label, 0, 1, true, true, true},
        {Images, 0, 0, false, false, false},
        {ButtonImages, 0, 0, false, false, false},
        {DrawstopImage, 0, 3, false, false, false},
        {ConsoleLayout, 0, 0, true, true, true},
        // A panel has no place in a list to move to.
        {Panel, -1, -1, true, true, false},
        {PanelKeyboard, 1, -1, false, false, false},
        // The skin panel is locked: its objects can be viewed only.
        {PanelControls, 0, 0, false, false, false},
        {PanelControl, -1, 1, false, false, false},
    };
    for (const Case& c : cases) {
        Select(c.type, c.parentIndex, c.index);
        EXPECT_EQ(editor->addButton->IsEnabled(), c.add) << "type " << c.type;
        EXPECT_EQ(editor->deleteButton->IsEnabled(), c.remove) << "type " << c.type;
        EXPECT_EQ(editor->upButton->IsEnabled(), c.move) << "type " << c.type;
        EXPECT_EQ(editor->downButton->IsEnabled(), c.move) << "type " << c.type;
    }

    // With the skin unlocked, its controls folder allows an add but not a delete, and a single
    // control allows all four buttons.
    editor->skinUnlocked = true;
    Select(PanelControls, 0, 0);
    EXPECT_TRUE(editor->addButton->IsEnabled());
    EXPECT_FALSE(editor->deleteButton->IsEnabled());
    Select(PanelControl, -1, 0);
    for (wxButton* button :
         {editor->addButton, editor->deleteButton, editor->upButton, editor->downButton})
        EXPECT_TRUE(button->IsEnabled());
}

TEST_F(EditorGui, ModifyFollowsTheSelectedRow)
{
    // A row whose edit kind is None cannot be modified, so row 1 must leave Modify disabled.
    FillStopsWith({{"Name", EditKind::ControlName},
                   {"Pipes", EditKind::None},
                   {"Pitch", EditKind::ShortcutKey}});
    Select(Stop, 1, 0);
    // Row 0 is selected by the selection change.
    EXPECT_EQ(editor->SelectedRow(), 0);
    EXPECT_TRUE(editor->modifyButton->IsEnabled());
    SelectRow(1);
    EXPECT_FALSE(editor->modifyButton->IsEnabled());
    SelectRow(2);
    EXPECT_TRUE(editor->modifyButton->IsEnabled());
    // Deselecting row 2 leaves no row selected, which disables Modify as well.
    editor->list->Select(2, false);
    EXPECT_FALSE(editor->modifyButton->IsEnabled());
    // An item without rows: nothing to modify.
    Select(Images, 0, 0);
    EXPECT_EQ(editor->list->GetItemCount(), 0);
    EXPECT_FALSE(editor->modifyButton->IsEnabled());
}

TEST_F(EditorGui, TheSameParameterStaysSelectedFromStopToStop)
{
    // Row 2's text, "Pitch", is what the editor remembers and looks for in the next stop.
    FillStopsWith({{"Name", EditKind::ControlName},
                   {"Windchest", EditKind::ShortcutKey},
                   {"Pitch", EditKind::ShortcutKey}});
    Select(Stop, 1, 0);
    SelectRow(2);
    Select(Stop, 1, 1);
    EXPECT_EQ(editor->SelectedRow(), 2);
    // Moving to another stop also makes that stop the current object.
    EXPECT_EQ(editor->currentObject, organ->Manuals[1].stops[1].get());
    // The remembered text is compared without regard to case.
    FillStopsWith({{"name", EditKind::ControlName}, {"PITCH", EditKind::ShortcutKey}});
    Select(Stop, 1, 2);
    // "PITCH" matches the remembered "Pitch" and is now at position 1, so row 1 is chosen.
    EXPECT_EQ(editor->SelectedRow(), 1);
    // A text the next object lacks: its first row.
    FillStopsWith({{"Other", EditKind::ControlName}, {"Rows", EditKind::ShortcutKey}});
    Select(Stop, 1, 0);
    EXPECT_EQ(editor->SelectedRow(), 0);
    // A folder shows its own rows and names no current object.
    Select(Stops, 1, 0);
    EXPECT_EQ(editor->currentObject, nullptr);
    ASSERT_EQ(editor->list->GetItemCount(), 1);
    // Manual 1 has three stops, so the stops folder shows a single row with the value 3.
    EXPECT_EQ(editor->list->GetItemText(0, 0), "Number of stops");
    EXPECT_EQ(editor->list->GetItemText(0, 1), "3");
}

TEST_F(EditorGui, ALayoutItemSwitchesTheConsoleAndMarksTheSettings)
{
    // Choosing layout 1 makes it the organ's current layout and reports one modification to the
    // frame.
    Select(ConsoleLayout, 0, 1);
    EXPECT_EQ(organ->CurrLay, 1);
    EXPECT_EQ(frameLink.modifications, (std::vector<std::pair<bool, bool>>{{true, false}}));
    // The '*' marker moves in the tree labels to follow the current layout.
    EXPECT_EQ(editor->tree->GetItemText(Item(ConsoleLayout, 0, 0)), " Main");
    EXPECT_EQ(editor->tree->GetItemText(Item(ConsoleLayout, 0, 1)), "*Second");
    // Selecting the current layout again changes nothing.
    Select(Layouts, 0, 0);
    Select(ConsoleLayout, 0, 1);
    EXPECT_EQ(frameLink.modifications.size(), 1u);
}

TEST_F(EditorGui, ClicksOnTheConsoleAndThePanelsSelectTheirObject)
{
    OrgStop* octave = organ->Manuals[1].stops[1].get();
    // The link handed out is the editor itself, so calls through it act on this window.
    DispoEdLink* link = GetDispoEdLink();
    ASSERT_EQ(link, static_cast<DispoEdLink*>(editor.get()));
    // The second argument is -1 in every call to SelectObject here.
    link->SelectObject(octave, -1);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, Stop);
    EXPECT_EQ(Selected()->index, 1);
    EXPECT_EQ(Selected()->parentIndex, 1);
    // Bare console: the selection stays.
    link->SelectObject(nullptr, -1);
    EXPECT_EQ(Selected()->object, octave);
    // A panel's object 0 is its object, not the panel's controls folder.
    link->SelectPanelObject(panel, 0);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, PanelControl);
    EXPECT_EQ(Selected()->index, 0);
    // Object 1 of the panel selects the second control item.
    link->SelectPanelObject(panel, 1);
    EXPECT_EQ(Selected()->index, 1);
    // A panel with index -1 is the panel's own item.
    link->SelectPanelObject(panel, -1);
    EXPECT_EQ(Selected()->type, Panel);
}

TEST_F(EditorGui, FindTreeItemSearchesDepthFirstAfterARebuild)
{
    // The items are looked up again after a rebuild, so a search must not depend on ids taken from
    // the earlier tree.
    editor->BuildTree();
    const wxTreeItemId item = Item(Stop, 1, 2);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(editor->tree->GetItemText(item), "Mixture");
    // The search starts below a given item.
    const wxTreeItemId stops = Item(Stops, 2, 0);
    // A search that starts at manual 2's stops folder cannot find manual 1's stop, but it does
    // find manual 2's stop.
    EXPECT_FALSE(editor->FindTreeItem(Stop, 1, 0, stops).IsOk());
    EXPECT_TRUE(editor->FindTreeItem(Stop, 2, 0, stops).IsOk());
    // Manual 1 has stops 0 to 2 only, so index 3 finds no item.
    EXPECT_FALSE(Item(Stop, 1, 3).IsOk());
}

// ---- The dispatcher ----

class EditorDispatchGui : public EditorGui {
protected:
    // Records calls of the operations it installs.
    std::vector<std::string> calls;
};

// The slots are cleared after the fixture's tables are installed, so all three operations find
// nothing to call for a stop.
TEST_F(EditorDispatchGui, UnregisteredOperationsDoNothing)
{
    // Empty slots, whatever the standard tables hold for stops.
    EditorTables().add[Stop] = nullptr;
    EditorTables().remove[Stop] = nullptr;
    EditorTables().move[Stop] = nullptr;
    Select(Stop, 1, 1);
    for (int id : {DispoEd::ID_Add, DispoEd::ID_Delete, DispoEd::ID_Up, DispoEd::ID_Down})
        Press(id);
    // No panel call, no auto-save timer and an unchanged selection show that each of the four
    // presses did nothing.
    EXPECT_TRUE(panelLink.calls.empty());
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->index, 1);
}

TEST_F(EditorDispatchGui, AnAddThatTookRebuildsAndSelectsTheNewObject)
{
    // The operation sets restoreParentIndex and restoreIndex, and the dispatcher then selects the
    // item they name after its rebuild: here the new stop, at index 3 of manual 1.
    EditorTables().add[Stops] = [this](DispoEd& ed, const DispoItemData& data) {
        calls.push_back("add " + std::to_string(data.parentIndex));
        organ.AddStop(data.parentIndex, "New stop", 3, 3);
        ed.restoreParentIndex = data.parentIndex;
        ed.restoreIndex = 3;
        return true;
    };
    Select(Stops, 1, 0);
    Press(editor->addButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"add 1"}));
    // An accepted add rebuilds the console and then repaints it, in that order.
    EXPECT_EQ(panelLink.calls, (std::vector<std::string>{"RebuildConsole(0,0)", "RefreshAll"}));
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());
    // The save is pending for one 5000 ms shot, not repeated.
    EXPECT_TRUE(editor->autoSaveTimer.IsOneShot());
    EXPECT_EQ(editor->autoSaveTimer.GetInterval(), 5000);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, Stop);
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()), "New stop");

    // Refused: nothing more happens.
    EditorTables().add[Stops] = [](DispoEd&, const DispoItemData&) { return false; };
    editor->autoSaveTimer.Stop();
    Select(Stops, 1, 0);
    Press(editor->addButton);
    EXPECT_EQ(panelLink.calls.size(), 2u);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    EXPECT_EQ(Selected()->type, Stops);
}

TEST_F(EditorDispatchGui, ADeleteSelectsTheNextObjectThenTheOneBeforeThenTheFolder)
{
    // This removal sets no restore indices, so the dispatcher picks what to select. Manual 1
    // starts with Principal, the octave and Mixture.
    EditorTables().remove[Stop] = [this](DispoEd&, const DispoItemData& data) {
        auto& stops = organ->Manuals[data.parentIndex].stops;
        stops.erase(stops.begin() + data.index);
        return true;
    };
    FillStopsWith({{"Name", EditKind::ControlName}});
    Select(Stop, 1, 1);
    EXPECT_NE(editor->currentObject, nullptr);
    // Deleting index 1 selects Mixture, which moved into index 1. Deleting that leaves no index 1,
    // so Principal before it is chosen; deleting Principal leaves only the stops folder. Each
    // delete rebuilds once, three in all.
    Press(editor->deleteButton);
    // The stop that moved into the place.
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()), "Mixture");
    Press(editor->deleteButton);
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()), "Principal");
    Press(editor->deleteButton);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, Stops);
    EXPECT_EQ(Selected()->parentIndex, 1);
    EXPECT_EQ(panelLink.rebuilds, 3);
}

TEST_F(EditorDispatchGui, AMoveRefreshesAndFollowsTheObject)
{
    // The operation swaps two stops and refuses a target outside the list, as up at index 0 gives
    // -1.
    EditorTables().move[Stop] = [this](DispoEd&, const DispoItemData& data, int target) {
        calls.push_back(std::to_string(data.index) + "->" + std::to_string(target));
        auto& stops = organ->Manuals[data.parentIndex].stops;
        if (target < 0 || target >= int(stops.size()))
            return false;
        std::swap(stops[size_t(data.index)], stops[size_t(target)]);
        return true;
    };
    Select(Stop, 1, 0);
    // Moving stop 0 down sets the restore indices to its new place, so the selection follows
    // Principal to index 1.
    Press(editor->downButton);
    EXPECT_EQ(editor->restoreParentIndex, 1);
    EXPECT_EQ(editor->restoreIndex, 1);
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()), "Principal");
    EXPECT_EQ(Selected()->index, 1);
    // A move only repaints: the console keeps its controls.
    EXPECT_EQ(panelLink.calls, (std::vector<std::string>{"RefreshAll"}));
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());
    Press(editor->upButton);
    // The third call, 0 to -1, is refused. The refresh count stays at two, so a refused move does
    // not repaint.
    Press(editor->upButton); // refused at the top
    EXPECT_EQ(calls, (std::vector<std::string>{"0->1", "1->0", "0->-1"}));
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()), "Principal");
    EXPECT_EQ(panelLink.refreshes, 2);
}

TEST_F(EditorDispatchGui, AWaitForASaveThatFailsStopsBeforeTheOperation)
{
    for (auto* slot : {&EditorTables().add[Stop], &EditorTables().remove[Stop]})
        *slot = [this](DispoEd&, const DispoItemData&) {
            calls.push_back("operation");
            return true;
        };
    EditorTables().move[Stop] = [this](DispoEd&, const DispoItemData&, int) {
        calls.push_back("operation");
        return true;
    };
    // Every reading six seconds after the one before: a wait for a running
    // save gives up at once.
    ScopedFakeClock rushing;
    rushing.clock.rushMs = 6000;
    Select(Stop, 1, 1);
    // With a save marked as running, each press first waits for it, and the rushing clock makes
    // that wait give up at once.
    organ->Saving = true;
    for (int id : {DispoEd::ID_Add, DispoEd::ID_Delete, DispoEd::ID_Down})
        Press(id);
    organ->Saving = false;
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(panelLink.calls.empty());
}

// ---- Lifetime ----

TEST_F(EditorGui, TheEditorInstallsItselfAndThePreviewCallback)
{
    EXPECT_EQ(GetDispoEdLink(), static_cast<DispoEdLink*>(editor.get()));
    // Opening the editor installs a preview callback as well as the link.
    EXPECT_TRUE(bool(GetPreviewCallback()));
    EXPECT_EQ(editor->GetTitle(), "Disposition Editor");
    EXPECT_TRUE(editor->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(editor->IsModal());
    // A report after the editor went reaches nothing.
    Close();
    EXPECT_EQ(GetDispoEdLink(), nullptr);
    // The callback stays callable after the editor has gone; the only requirement is that this
    // call returns.
    GetPreviewCallback()(1, 2, 3, 4, 5);
}

class EditorLifetimeGui : public EditorGui {
protected:
    // The fixture leaves a save pending: a counting auto-save, a selected stop with rows and a
    // running auto-save timer.
    void SetUp() override
    {
        EditorGui::SetUp();
        PELMORA_REQUIRE_GUI();
        // Skips the rest of the set-up when the GUI requirement or the base set-up failed fatally.
        if (HasFatalFailure())
            return;
        EditorTables().autoSave = [this](DispoEd&) { ++autoSaves; };
        FillStopsWith({{"Name", EditKind::ControlName}});
        Select(Stop, 1, 0);
        editor->RestartAutoSaveTimer();
    }
    // As the frame does: the organ is no longer the loaded one, then goes.
    void CloseOrgan()
    {
        theOrgan = nullptr;
        // Resetting this pointer destroys the organ that the fixture built.
        organ.organ.reset();
    }
    int autoSaves = 0;
};

TEST_F(EditorLifetimeGui, TheCloseBoxWritesThePendingSaveOnce)
{
    ASSERT_NE(editor->currentObject, nullptr);
    // Closing writes the pending save, lets go of the link and clears the current object at once,
    // before the window itself is deleted.
    editor->Close();
    EXPECT_EQ(GetDispoEdLink(), nullptr);
    EXPECT_EQ(autoSaves, 1);
    EXPECT_EQ(editor->currentObject, nullptr);
    // The organ goes before the framework deleted the window: the model finds
    // no editor to destroy a second time.
    CloseOrgan();
    // The weak reference becomes null only once the framework has deleted the window, which
    // happens while events are pumped.
    EXPECT_TRUE(PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000));
    // The save count still being 1 shows that the organ going did not save a second time.
    EXPECT_EQ(autoSaves, 1);
}

TEST_F(EditorLifetimeGui, TheCloseButtonWritesThePendingSaveOnce)
{
    // The dialog's OK button is the close button.
    Press(wxID_OK);
    EXPECT_EQ(GetDispoEdLink(), nullptr);
    EXPECT_TRUE(PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000));
    EXPECT_EQ(autoSaves, 1);
}

TEST_F(EditorLifetimeGui, ClosingTheOrganClosesTheEditor)
{
    CloseOrgan();
    // The organ going lets go of the link, writes the pending save and empties the tree before the
    // window is deleted.
    EXPECT_EQ(GetDispoEdLink(), nullptr);
    EXPECT_EQ(autoSaves, 1);
    EXPECT_FALSE(editor->tree->GetRootItem().IsOk());
    EXPECT_TRUE(PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000));
}

TEST_F(EditorLifetimeGui, DeletingTheWindowDirectlyAlsoLetsGo)
{
    // Deleting the window without Close still clears the link and writes the pending save.
    delete editor.get();
    EXPECT_EQ(GetDispoEdLink(), nullptr);
    EXPECT_EQ(autoSaves, 1);
}

// ---- Without an organ ----

class EditorNoOrganGui : public ::testing::Test {};

TEST_F(EditorNoOrganGui, TheTreeIsEmptyAndNothingChangesTheButtons)
{
    PELMORA_REQUIRE_GUI();
    // A weak reference is used so that the test can see when the destroyed window is actually
    // gone.
    wxWeakRef<DispoEd> editor = new DispoEd(nullptr);
    EXPECT_FALSE(editor->tree->GetRootItem().IsOk());
    // A selection change with an empty tree must leave all four buttons disabled.
    editor->OnTreeSelChanged();
    for (wxButton* button :
         {editor->addButton, editor->deleteButton, editor->upButton, editor->downButton})
        EXPECT_FALSE(button->IsEnabled());
    // Destroy only queues the deletion; the pump below waits until it has happened.
    editor->Destroy();
    EXPECT_TRUE(PumpEventsUntil([&] { return editor.get() == nullptr; }, 5000));
}

} // namespace

namespace {

// "&Envelope..." of the tools menu: the envelope dialog over every pipe of
// the organ; OK keeps the words and starts the auto-save, Cancel puts them back.
TEST_F(EditorGui, TheEnvelopeCommandEditsEveryPipeAndSavesAfterOk)
{
    // The octave has two pipes and the subbass one; each has one word in ADSR, so the dialog has
    // three words to change.
    OrgStop& octave = *organ->Manuals[1].stops[1];
    octave.NumberOfLogicalPipes = 2;
    octave.ADSR = {0x0000AB00u, 0x00000005u};
    OrgStop& subbass = *organ->Manuals[0].stops[0];
    subbass.NumberOfLogicalPipes = 1;
    subbass.ADSR = {0x00000003u};
    // Cancel runs first, so the OK round starts from the original words.
    for (int button : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(button == wxID_OK ? "OK" : "Cancel");
        // The timer is stopped before each round so that IsRunning shows only what that round did.
        editor->autoSaveTimer.Stop();
        bool allEnvelopes = false;
        // The first step finds the envelope dialog opened on every pipe, with the manual choice
        // disabled, and sets the release to 200; the second presses the round's button.
        QueueModalSteps(
            {[&] {
                 wxDialog* dlg = OpenModalDialog();
                 ASSERT_NE(dynamic_cast<ADSRDlg*>(dlg), nullptr);
                 allEnvelopes =
                     static_cast<wxRadioButton*>(dlg->FindWindow(ADSRDlg::IdAll))->GetValue() &&
                     !dlg->FindWindow(ADSRDlg::IdManualChoice)->IsEnabled();
                 SendSpinDouble(dlg, ADSRDlg::IdRelease, 200);
             },
             [button] { SendButton(OpenModalDialog(), button); }});
        wxCommandEvent menu(wxEVT_MENU, DispoEd::ID_Envelope);
        // The menu handler runs the dialog as a modal loop inside this call, and the queued steps
        // run while it is open.
        editor->GetEventHandler()->ProcessEvent(menu);
        EXPECT_TRUE(allEnvelopes);
        if (button == wxID_OK) {
            // Only the lowest byte of each word changes and the higher bytes stay, as 0x0000AB00
            // becoming 0x0000AB14 shows.
            EXPECT_EQ(octave.ADSR, (std::vector<uint32_t>{0x0000AB14u, 0x00000014u}));
            EXPECT_EQ(subbass.ADSR, (std::vector<uint32_t>{0x00000014u}));
            EXPECT_TRUE(editor->autoSaveTimer.IsRunning());
        } else {
            // Cancel puts back every word, even though the release was changed in the dialog.
            EXPECT_EQ(octave.ADSR, (std::vector<uint32_t>{0x0000AB00u, 0x00000005u}));
            EXPECT_EQ(subbass.ADSR, (std::vector<uint32_t>{0x00000003u}));
            EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
        }
    }
}

} // namespace

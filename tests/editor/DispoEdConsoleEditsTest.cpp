// The builder's adds, deletes and moves of the registration side of the
// console, the layouts and the single drawstops, through the editor's real
// buttons with the item selected in the tree; boxes are answered by the
// scripted prompt.
#include "EditorTestSupport.h"

#include "editor/DispoEdConsoleEdits.h"
#include "editor/DispoEdRules.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"
#include "support/ScriptedPrompt.h"

#include <functional>

namespace {

using namespace DispoItem;
using namespace editor_test;

class ConsoleEditsGui : public EditorGui {
protected:
    void SetUp() override
    {
        EditorGui::SetUp();
        // Each test starts with no boxes on record, so Boxes returns only its own.
        TestPrompt().asked.clear();
    }

    // The item is selected through the tree, then the button is clicked.
    void Add(int type, int parentIndex, int index)
    {
        // The tree selection decides what the button acts on, so it must come first.
        Select(type, parentIndex, index);
        Press(editor->addButton);
    }
    void Delete(int type, int parentIndex, int index, bool yes = true)
    {
        // The Yes is queued before the press so the confirmation finds it; with `yes` false none
        // is queued and the delete goes unconfirmed, as the "No" case relies on.
        if (yes)
            TestPrompt().Answer({wxYES});
        Select(type, parentIndex, index);
        Press(editor->deleteButton);
    }
    void Move(int type, int parentIndex, int index, bool up)
    {
        Select(type, parentIndex, index);
        Press(up ? editor->upButton : editor->downButton);
    }
    // After the test changed the organ itself.
    void Rebuild() { editor->BuildTree(); }

    // The texts of the boxes shown since the last call.
    std::vector<wxString> Boxes()
    {
        // Drains the record: a second call with no new boxes returns an empty list.
        std::vector<wxString> texts;
        for (const AskedQuestion& question : TestPrompt().asked)
            texts.push_back(question.message);
        TestPrompt().asked.clear();
        return texts;
    }

    // `names` as the organ's generals (numbered from 1) and `setzer`
    // Setzer generals behind them.
    void SetGenerals(std::vector<const char*> names, int setzer, bool main = false)
    {
        // Replaces every general, Setzer general and the main registration, so each test states
        // the whole list.
        organ->Generals.clear();
        organ->SetzerGenerals.clear();
        organ->HasGeneralMain = main;
        organ->GeneralMain.reset();
        if (main)
            organ.Set(organ->GeneralMain, "C").number = 999;
        organ->SetzerOffset = main ? 1 : 0;
        for (size_t i = 0; i < names.size(); ++i) {
            OrgGeneral& general = organ.Add(organ->Generals, names[i]);
            general.number = static_cast<int>(i + 1);
            // Sets follow places after the offset: with the main registration, A, B, C4 and D take
            // sets 1 to 4, and two Setzer generals then take 5 and 6, numbered 100 and 101.
            general.combinationNumber = organ->SetzerOffset + static_cast<int>(i);
        }
        for (int k = 0; k < setzer; ++k) {
            organ->SetzerGenerals.push_back(std::make_unique<OrgFrameGeneral>());
            organ->SetzerGenerals.back()->number = 100 + k;
            organ->SetzerGenerals.back()->combinationNumber =
                organ->SetzerOffset + static_cast<int>(names.size()) + k;
        }
        // The counts are kept beside the lists and must agree with them.
        organ->NumberOfGenerals = static_cast<int16_t>(names.size());
        organ->SetzerGeneralCount = static_cast<int16_t>(setzer);
        // The tree is rebuilt so its items match the new lists.
        Rebuild();
    }

    // Read in list order, the order in which the editor's places are numbered.
    std::vector<int> GeneralIds() const
    {
        std::vector<int> ids;
        for (const auto& general : organ.organ->Generals)
            ids.push_back(general->number);
        return ids;
    }
    std::vector<int> GeneralSets() const
    {
        std::vector<int> sets;
        for (const auto& general : organ.organ->Generals)
            sets.push_back(general->combinationNumber);
        return sets;
    }
    std::vector<int> SetzerSets() const
    {
        std::vector<int> sets;
        for (const auto& general : organ.organ->SetzerGenerals)
            sets.push_back(general->combinationNumber);
        return sets;
    }
    // Which of the Main manual's stops are drawn.
    std::vector<bool> MainStopsOn() const
    {
        // Manual 1 is Main here; one flag per stop in list order.
        std::vector<bool> on;
        for (const auto& stop : organ.organ->Manuals[1].stops)
            on.push_back(stop->IsOn());
        return on;
    }
};

// ---- Generals ----

TEST_F(ConsoleEditsGui, AGeneralTakesTheFirstFreeNameAndASetzerNumberAndGivesItBack)
{
    SetGenerals({"G.1", "G.3"}, 3);
    Add(Generals, 0, 0);
    ASSERT_EQ(organ->Generals.size(), 3u);
    OrgGeneral& added = *organ->Generals[2];
    // The first free name, G.2, fills the gap, while the number 3 follows the list's length.
    EXPECT_EQ(added.name, "G.2");
    EXPECT_EQ(added.number, 3);
    EXPECT_EQ(added.kind, RegSetGeneral);
    EXPECT_TRUE(added.displayed);
    EXPECT_EQ(added.displayedPerLayout.size(), 2u);
    // The new general takes the first Setzer general's set: generals now hold sets 0 to 2, and the
    // two Setzer generals left move to 3 and 4.
    EXPECT_EQ(GeneralSets(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(organ->SetzerGeneralCount, 2);
    EXPECT_EQ(SetzerSets(), (std::vector<int>{3, 4}));
    EXPECT_EQ(Selected()->type, General);
    EXPECT_EQ(Selected()->index, 2);
    EXPECT_TRUE(Boxes().empty());

    // Deleting it gives the number back as an empty, hidden Setzer general.
    organ->SetzerGenerals[0]->stopMasks[1] = 1;
    // Deleting G.2 gives its set back: the Setzer list grows to three, renumbered by place to sets
    // 2, 3 and 4, and the new entry is an empty, hidden Setzer general numbered 102, after 100 and
    // 101.
    Delete(General, 0, 2);
    EXPECT_EQ(Boxes(),
              (std::vector<wxString>{"G.2\nAre you sure you want to delete this general?"}));
    EXPECT_EQ(organ->NumberOfGenerals, 2);
    ASSERT_EQ(organ->SetzerGeneralCount, 3);
    const OrgFrameGeneral& given = *organ->SetzerGenerals[2];
    EXPECT_EQ(given.kind, RegSetSetzerGeneral);
    EXPECT_TRUE(given.name.empty());
    EXPECT_FALSE(given.displayed);
    EXPECT_EQ(given.number, 102);
    EXPECT_TRUE(given.IsEmpty());
    EXPECT_EQ(SetzerSets(), (std::vector<int>{2, 3, 4}));
    // The Setzer general before it kept its registration.
    EXPECT_EQ(organ->SetzerGenerals[0]->stopMasks[1], 1u);

    // A "No" keeps the general.
    Delete(General, 0, 1, false);
    // With no Yes queued the general stays.
    EXPECT_EQ(organ->Generals.size(), 2u);
}

TEST_F(ConsoleEditsGui, DeletingAGeneralRenumbersTheRestBehindTheMainRegistration)
{
    SetGenerals({"A", "B", "C4", "D"}, 2, true);
    OrgGeneral* third = organ->Generals[2].get();
    OrgGeneral* fourth = organ->Generals[3].get();
    // Panel objects show places of the list: the third and the last.
    panel->panel->objects[0].control = third;
    panel->panel->objects[1].control = fourth;
    Delete(General, 0, 1);
    // Panel objects follow places, not objects: after B goes, place 3 holds D, and place 4 is
    // empty, so its object is cleared.
    EXPECT_EQ(panel->panel->objects[0].control, fourth) << "the third place";
    EXPECT_EQ(panel->panel->objects[1].control, nullptr) << "the vacated last place";
    // Numbers and sets close up by place, and the returned set joins the Setzer generals, now
    // three with sets 4 to 6.
    EXPECT_EQ(GeneralIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(GeneralSets(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(SetzerSets(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(organ->Generals[1].get(), third);
    // The neighbour is selected.
    EXPECT_EQ(Selected()->type, General);
    // After a delete the item now at the deleted place is selected, here C4.
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()), "C4");
}

TEST_F(ConsoleEditsGui, GeneralLimitsAndAnEmptySetzerMemory)
{
    std::vector<const char*> names(99, "G");
    SetGenerals(names, 0);
    // At 99 generals the add is refused with a box, and the autosave timer is not started.
    Add(General, 0, 5);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{
                           "Reached the limit of generals (max. 99), can not add more!"}));
    EXPECT_EQ(organ->Generals.size(), 99u);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());

    // No Setzer general left to take: the count stays at 0.
    SetGenerals({"G.1"}, 0);
    // An add with no Setzer general to take still works, and the Setzer count does not go below 0.
    Add(Generals, 0, 0);
    EXPECT_EQ(organ->Generals.size(), 2u);
    EXPECT_EQ(organ->SetzerGeneralCount, 0);
    EXPECT_TRUE(organ->SetzerGenerals.empty());
}

TEST_F(ConsoleEditsGui, SpecialGeneralsComeAndGoWithTheirBoxes)
{
    SetGenerals({"G.1", "G.2"}, 2);
    const wxString added = "The object has been successfully added to the disposition.";
    const wxString removed = "The object has been successfully removed from the disposition.";

    // Index -2 selects the main registration and -1 the clear general, as these calls use them.
    Add(SpecialGeneral, 0, -2);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{added}));
    ASSERT_TRUE(organ->GeneralMain);
    EXPECT_TRUE(organ->HasGeneralMain);
    EXPECT_EQ(organ->GeneralMain->name, "C");
    EXPECT_EQ(organ->GeneralMain->number, 999);
    EXPECT_FALSE(organ->GeneralMain->displayed);
    // The main registration takes set 0 and pushes every set up by one; deleting it below moves
    // them back.
    EXPECT_EQ(GeneralSets(), (std::vector<int>{1, 2}));
    EXPECT_EQ(SetzerSets(), (std::vector<int>{3, 4}));
    EXPECT_EQ(Selected()->type, SpecialGeneral);
    EXPECT_EQ(Selected()->index, -2);

    // No question: removed at once.
    Select(SpecialGeneral, 0, -2);
    // Special generals are removed without a question, with only a box reporting it.
    Press(editor->deleteButton);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{removed}));
    EXPECT_FALSE(organ->GeneralMain);
    EXPECT_FALSE(organ->HasGeneralMain);
    EXPECT_EQ(GeneralSets(), (std::vector<int>{0, 1}));
    EXPECT_EQ(SetzerSets(), (std::vector<int>{2, 3}));

    Add(SpecialGeneral, 0, -1);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{added}));
    ASSERT_TRUE(organ->GeneralClear);
    EXPECT_EQ(organ->GeneralClear->number, 0);
    // A second add of the same special general is refused, naming it.
    Add(SpecialGeneral, 0, -1);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"GC\nThis general already exists."}));

    Select(SpecialGeneral, 0, -2);
    // Deleting a special general that does not exist only shows a box.
    Press(editor->deleteButton);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"The object does not exists."}));
}

TEST_F(ConsoleEditsGui, FixGeneralsAreNumberedByTheirPlace)
{
    // Two adds on the list item and one on an item of it; each adds a fix general.
    Add(FixGenerals, 0, 0);
    Add(FixGenerals, 0, 0);
    Add(FixGeneral, 0, 0);
    ASSERT_EQ(organ->FixGenerals.size(), 3u);
    EXPECT_EQ(organ->NumberOfFixGenerals, 3);
    // Deleting X.1 confirms with its name; the others keep their names but take numbers 1 and 2
    // and sets 0 and 1 by place.
    Delete(FixGeneral, 0, 0);
    EXPECT_EQ(Boxes(),
              (std::vector<wxString>{"X.1\nAre you sure you want to delete this general?"}));
    std::vector<std::tuple<wxString, int, int, bool>> seen;
    for (const auto& general : organ->FixGenerals)
        seen.emplace_back(general->name, general->number, general->combinationNumber,
                          general->isFix);
    EXPECT_EQ(seen, (std::vector<std::tuple<wxString, int, int, bool>>{{"X.2", 1, 0, true},
                                                                       {"X.3", 2, 1, true}}));
    // The next add takes the first free name, X.1, and the next number by place, 3.
    Add(FixGenerals, 0, 0);
    EXPECT_EQ(organ->FixGenerals[2]->name, "X.1");
    EXPECT_EQ(organ->FixGenerals[2]->number, 3);
}

// ---- Divisionals ----

TEST_F(ConsoleEditsGui, DivisionalsTakeTheFreeNumberOfTheOrganAndTheirPlaceAsSet)
{
    // The fixture's divisional of Main, and two more with numbers 2 and 4.
    organ->Manuals[1].divisionals[0]->number = 1;
    // Divisional numbers are shared across the organ: 1 on Main, 2 on the pedal and 4 on Swell are
    // taken.
    organ.AddDivisional(0, "G.1").number = 2;
    organ.AddDivisional(2, "X").number = 4;
    Rebuild();
    // Swell's new divisional gets 3, the first number free across the organ, its set 1 from its
    // place, and the name G.1, which only the pedal uses.
    Add(Divisionals, 2, 0);
    auto& swell = organ->Manuals[2].divisionals;
    ASSERT_EQ(swell.size(), 2u);
    EXPECT_EQ(swell[1]->number, 3);
    // A name of another manual's divisional is free here.
    EXPECT_EQ(swell[1]->name, "G.1");
    EXPECT_EQ(swell[1]->GetManualIndex(), 2);
    EXPECT_EQ(swell[1]->combinationNumber, 1);
    EXPECT_EQ(swell[1]->kind, RegSetDivisional);
    EXPECT_EQ(Selected()->type, Divisional);
    EXPECT_EQ(Selected()->parentIndex, 2);
    EXPECT_EQ(Selected()->index, 1);

    // After 3 the next free number is 5, since 4 is taken.
    Add(Divisional, 2, 0);
    ASSERT_EQ(swell.size(), 3u);
    EXPECT_EQ(swell[2]->number, 5);
    // Deleting X at place 0 renumbers the sets by place to 0 and 1, while the remaining
    // divisionals keep their numbers.
    Delete(Divisional, 2, 0);
    EXPECT_EQ(Boxes(),
              (std::vector<wxString>{"X\nAre you sure you want to delete this divisional?"}));
    ASSERT_EQ(swell.size(), 2u);
    EXPECT_EQ(swell[0]->combinationNumber, 0);
    EXPECT_EQ(swell[1]->combinationNumber, 1);
    EXPECT_EQ(swell[0]->number, 3);

    while (swell.size() < 32)
        Add(Divisionals, 2, 0);
    Boxes(); // past the console's free cells, each add names what it stands on
    // The 33rd add is refused and the list stays at 32.
    Add(Divisionals, 2, 0);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{
                           "Reached the limit of divisionals (max. 32), can not add more!"}));
    EXPECT_EQ(swell.size(), 32u);
}

// ---- Pistons ----

TEST_F(ConsoleEditsGui, ANewPistonOperatesTheFirstDrawstopOfTheOrgan)
{
    // Each step takes more away from the organ than the one before.
    struct Step {
        const char* name;
        std::function<void(ConsoleOrgan&)> change;
        const char* kind; // empty: refused
        int manual;
    };
    // Each step removes what the step before found, so the search moves on: a tremulant, then the
    // pedal's stop, then a coupler of manual 1 although Swell still has its stop, then add-list
    // and then sub-list collectives, and at last nothing.
    const Step steps[] = {
        {"a tremulant", [](ConsoleOrgan&) {}, "TREMULANT", -1},
        {"the pedal's stop", [](ConsoleOrgan& o) { o->Tremulants.clear(); }, "STOP", 0},
        {"couplers before stops",
         [](ConsoleOrgan& o) {
             o->Manuals[0].stops.clear();
             o->Manuals[1].stops.clear();
         },
         "COUPLER", 1},
        {"add-list collectives",
         [](ConsoleOrgan& o) {
             for (OrgManual& manual : o->Manuals) {
                 manual.stops.clear();
                 manual.couplers.clear();
             }
             o.Add(o->CollAdd, "C.1");
         },
         "COLLADD", -1},
        {"sub-list collectives only",
         [](ConsoleOrgan& o) {
             o->CollAdd.clear();
             o.Add(o->CollSub, "C.1");
         },
         "COLLSUB", -1},
        {"nothing", [](ConsoleOrgan& o) { o->CollSub.clear(); }, "", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step starts with no pistons, so the new one is P.1 with number 1.
        organ->Pistons.clear();
        step.change(organ);
        Rebuild();
        Add(Pistons, 0, 0);
        // An empty kind marks the step where the add must be refused.
        if (step.kind[0] == '\0') {
            EXPECT_EQ(Boxes(), (std::vector<wxString>{
                                   "No drawstops to assign to the new piston. First add stops, "
                                   "couplers or tremulants to the disposition!"}));
            EXPECT_TRUE(organ->Pistons.empty());
            continue;
        }
        ASSERT_EQ(organ->Pistons.size(), 1u);
        const OrgPiston& piston = *organ->Pistons[0];
        EXPECT_EQ(piston.kindText, step.kind);
        // Tremulants and collectives belong to no manual, shown as -1; a stop or coupler gives its
        // manual's index.
        EXPECT_EQ(piston.manualIndex, step.manual);
        EXPECT_EQ(piston.objectNumber, 0);
        EXPECT_EQ(piston.name, "P.1");
        EXPECT_EQ(piston.number, 1);
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(ConsoleEditsGui, PistonsStopAt32AndKeepTheirTargetsWhenOneGoes)
{
    organ->Pistons.clear();
    Rebuild();
    for (int i = 0; i < 3; ++i)
        Add(Pistons, 0, 0);
    // Targets set on the second and third pistons, to see them travel when the first is deleted.
    organ->Pistons[1]->objectNumber = 7;
    organ->Pistons[2]->kindText = "STOP";
    organ->Pistons[2]->manualIndex = 2;
    // After P.1 goes, the others close up to numbers 1 and 2 but keep their own targets.
    Delete(Piston, 0, 0);
    EXPECT_EQ(Boxes(),
              (std::vector<wxString>{"P.1\nAre you sure you want to delete this piston?"}));
    ASSERT_EQ(organ->Pistons.size(), 2u);
    EXPECT_EQ(organ->Pistons[0]->number, 1);
    EXPECT_EQ(organ->Pistons[0]->objectNumber, 7);
    EXPECT_EQ(organ->Pistons[1]->number, 2);
    EXPECT_EQ(organ->Pistons[1]->kindText, "STOP");
    EXPECT_EQ(organ->Pistons[1]->manualIndex, 2);

    while (organ->Pistons.size() < 32)
        Add(Pistons, 0, 0);
    // Clears the boxes of adds past the console's free cells, so only the refusal is checked.
    Boxes(); // past the console's free cells, each add names what it stands on
    Add(Pistons, 0, 0);
    EXPECT_EQ(Boxes(),
              (std::vector<wxString>{"Reached the limit of pistons (max. 32), can not add more!"}));
    EXPECT_EQ(organ->Pistons.size(), 32u);
}

// ---- Collectives ----

TEST_F(ConsoleEditsGui, CollectivesOfEachListAndThePistonsAimedAtThem)
{
    // Each list names its own collectives, so both start at C.1.
    Add(AddCollectives, 0, 0);
    Add(SubCollectives, 0, 0);
    ASSERT_EQ(organ->CollAdd.size(), 1u);
    ASSERT_EQ(organ->CollSub.size(), 1u);
    EXPECT_EQ(organ->CollAdd[0]->name, "C.1");
    EXPECT_EQ(organ->CollSub[0]->name, "C.1");
    EXPECT_EQ(organ->CollSub[0]->kind, RegSetCollective);
    EXPECT_EQ(Selected()->type, DispoItem::SubCollective);

    // A panel object linked to the first add-list collective keeps it.
    panel->panel->objects[0].control = organ->CollAdd[0].get();
    // Adds append, so the panel object linked to the first add-list collective still points to it.
    Add(DispoItem::AddCollective, 0, 0);
    Add(DispoItem::AddCollective, 0, 0);
    ASSERT_EQ(organ->CollAdd.size(), 3u);
    EXPECT_EQ(organ->NCollAdd, 3);
    EXPECT_EQ(panel->panel->objects[0].control, organ->CollAdd[0].get());
    EXPECT_EQ(organ->CollAdd[2]->name, "C.3");
    EXPECT_EQ(organ->CollAdd[2]->number, 3);

    // The fixture's piston is aimed at the add list's third collective (object 2), and a new
    // piston at the sub list's first.
    OrgPiston& third = *organ->Pistons[0];
    third.name = "Piston";
    third.kindText = "COLLADD";
    third.objectNumber = 2;
    OrgPiston& sub = organ.Add(organ->Pistons, "Sub piston");
    sub.kindText = "COLLSUB";
    sub.objectNumber = 0;
    Rebuild();

    // A collective a piston operates cannot go.
    Select(DispoItem::AddCollective, 0, 2);
    // The third add-list collective is operated by a piston, so the delete is refused and the box
    // names that piston.
    Press(editor->deleteButton);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{
                           "Can not delete the collective, because it is referenced by:\nPiston"}));
    EXPECT_EQ(organ->CollAdd.size(), 3u);

    // Deleting the first renumbers the rest to 1 and 2; the piston aimed at the old third now aims
    // at object 1, and the sub-list piston is untouched.
    Delete(DispoItem::AddCollective, 0, 0);
    EXPECT_EQ(Boxes(),
              (std::vector<wxString>{"C.1\nAre you sure you want to delete this collective?"}));
    ASSERT_EQ(organ->CollAdd.size(), 2u);
    EXPECT_EQ(organ->CollAdd[0]->number, 1);
    EXPECT_EQ(organ->CollAdd[1]->number, 2);
    EXPECT_EQ(third.objectNumber, 1);
    EXPECT_EQ(sub.objectNumber, 0);
    // The panel object's place was the deleted collective's.
    EXPECT_EQ(panel->panel->objects[0].control, nullptr);

    // The sub list allows 64 collectives, where divisionals and pistons stop at 32.
    while (organ->CollSub.size() < 64)
        Add(SubCollectives, 0, 0);
    Boxes(); // past the console's free cells, each add names what it stands on
    Add(SubCollectives, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{
                           "Reached the limit of collectives (max. 64), can not add more."}));
    EXPECT_EQ(organ->CollSub.size(), 64u);
}

// ---- Labels ----

TEST_F(ConsoleEditsGui, ANewLabelGoesToTheFirstFreePlaceOfTheDiagonal)
{
    // Three labels on the diagonal at 2, 4 and 8, each with two layouts.
    organ->Labels.clear();
    for (int c : {2, 4, 8}) {
        OrgLabel& label = organ.Add(organ->Labels, "L");
        label.SetLayoutCount(2);
        label.SetPosition(c, c);
    }
    Rebuild();
    // The first free diagonal place here is 6, after 2 and 4; the name is L.1 since the others
    // carry no number, number 4 follows the list's length, and every layout gets the same place.
    Add(Labels, 0, 0);
    ASSERT_EQ(organ->Labels.size(), 4u);
    const OrgLabel& label = *organ->Labels[3];
    EXPECT_EQ(label.name, "L.1");
    EXPECT_EQ(label.number, 4);
    EXPECT_EQ(label.row, 6);
    EXPECT_EQ(label.column, 6);
    EXPECT_TRUE(label.displayed);
    EXPECT_EQ(label.layoutRows, (std::vector<int16_t>{6, 6}));
    EXPECT_EQ(label.layoutColumns, (std::vector<int16_t>{6, 6}));
    EXPECT_EQ(label.displayedPerLayout, (std::vector<bool>{true, true}));

    // A label off the diagonal blocks nothing.
    organ->Labels.clear();
    // A label at row 2, column 4 is off the diagonal, so the new label still takes 2, 2.
    organ.Add(organ->Labels, "Off").SetPosition(2, 4);
    Rebuild();
    Add(Label, 0, 0);
    EXPECT_EQ(organ->Labels[1]->row, 2);
    EXPECT_EQ(organ->Labels[1]->column, 2);

    // Deleting the first label renumbers the one left to 1.
    Delete(Label, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"Off\nAre you sure you want to delete this label?"}));
    ASSERT_EQ(organ->Labels.size(), 1u);
    EXPECT_EQ(organ->Labels[0]->number, 1);

    while (organ->Labels.size() < 64)
        Add(Labels, 0, 0);
    // Past 64 labels the add is refused.
    Add(Labels, 0, 0);
    EXPECT_EQ(Boxes(),
              (std::vector<wxString>{"Reached the limit of labels (max. 64), can not add more!"}));
}

// ---- Layouts ----

TEST_F(ConsoleEditsGui, ANewLayoutCopiesWhereEveryControlStands)
{
    // A stop and a label are given a place and a shown state, which the new layout must copy.
    OrgStop& stop = *organ->Manuals[1].stops[0];
    stop.SetLayoutCount(2);
    stop.SetPosition(3, 5);
    stop.displayed = false;
    OrgLabel& label = *organ->Labels[0];
    label.SetLayoutCount(2);
    label.SetPosition(40, 50);
    label.displayed = true;
    // A third layout is added, the layout menu updated once, and the new layout becomes current.
    Add(Layouts, 0, 0);
    EXPECT_EQ(organ->NLay, 3);
    EXPECT_EQ(organ->LayoutNames.size(), 3u);
    EXPECT_EQ(frameLink.layoutMenuUpdates, 1);
    // The new layout is selected, and like every layout item shown.
    EXPECT_EQ(Selected()->type, ConsoleLayout);
    EXPECT_EQ(Selected()->index, 2);
    EXPECT_EQ(organ->CurrLay, 2);
    // Every control gets an entry for the new layout, copying row, column and shown state.
    ASSERT_EQ(stop.layoutRows.size(), 3u);
    EXPECT_EQ(stop.layoutRows[2], 3);
    EXPECT_EQ(stop.layoutColumns[2], 5);
    EXPECT_FALSE(stop.displayedPerLayout[2]);
    EXPECT_EQ(label.layoutRows[2], 40);
    EXPECT_EQ(label.layoutColumns[2], 50);
    EXPECT_TRUE(label.displayedPerLayout[2]);

    // Up to 99 layouts.
    organ->LayoutNames.resize(98);
    organ->SetLayoutCount(98);
    Rebuild();
    Add(Layouts, 0, 0);
    EXPECT_EQ(organ->NLay, 99);
    Add(Layouts, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"Too many layouts!"}));
    EXPECT_EQ(organ->NLay, 99);
}

TEST_F(ConsoleEditsGui, DeletingALayoutKeepsACurrentOne)
{
    // The deleted layout's item is selected in the tree, which shows that
    // layout; the organist may then pick another layout from the frame's
    // menu before clicking "&Delete".
    struct Case {
        const char* name;
        int deleted;
        int current;
        std::vector<wxString> left;
        wxString shownAfter;
    };
    // Each case deletes one of A to D while another may be current; deleting A at 0 while C at 2
    // is current leaves B, C, D with C, now at 1, still shown.
    const Case cases[] = {
        {"the current last one", 3, 3, {"A", "B", "C"}, "C"},
        {"the current middle one", 1, 1, {"A", "C", "D"}, "C"},
        {"the current first one", 0, 0, {"B", "C", "D"}, "B"},
        {"one before the current", 0, 2, {"B", "C", "D"}, "C"},
        {"one after the current", 3, 1, {"A", "B", "C"}, "B"},
        {"the last one after the current first", 3, 0, {"A", "B", "C"}, "A"},
    };
    int menuUpdates = frameLink.layoutMenuUpdates;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four layouts, with every stop given four entries so the delete has something to remove
        // from each.
        organ->LayoutNames = {"A", "B", "C", "D"};
        organ->SetLayoutCount(4);
        for (OrgManual& manual : organ->Manuals)
            for (auto& stop : manual.stops)
                stop->SetLayoutCount(4);
        organ->CurrLay = 0;
        Rebuild();
        // Selecting the layout's item makes it current; SelectLayout then stands for picking
        // another from the menu.
        Select(ConsoleLayout, 0, c.deleted);
        ASSERT_EQ(organ->CurrLay, c.deleted);
        organ->SelectLayout(c.current);
        ASSERT_EQ(organ->CurrLay, c.current);
        // A layout is deleted without a question or box.
        Press(editor->deleteButton);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(organ->LayoutNames, c.left);
        EXPECT_EQ(organ->NLay, 3);
        EXPECT_EQ(organ->Manuals[1].stops[0]->layoutRows.size(), 3u);
        ASSERT_GE(organ->CurrLay, 0);
        ASSERT_LT(organ->CurrLay, organ->NLay);
        // When the current layout itself goes, the one taking its place is shown, or the new last
        // one when it was last.
        EXPECT_EQ(organ->LayoutNames[static_cast<size_t>(organ->CurrLay)], c.shownAfter);
        // The tree marks the layout shown, and selecting its item again
        // changes nothing.
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->type, ConsoleLayout);
        EXPECT_EQ(Selected()->index, organ->CurrLay);
        // Each delete updates the layout menu once.
        EXPECT_EQ(frameLink.layoutMenuUpdates, ++menuUpdates);
    }

    organ->LayoutNames = {"A"};
    organ->SetLayoutCount(1);
    organ->CurrLay = 0;
    Rebuild();
    // With one layout left the delete is refused before any question, so no answer is queued.
    Delete(ConsoleLayout, 0, 0, false);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"Can not delete the only one layout!"}));
    EXPECT_EQ(organ->NLay, 1);
}

// ---- Single drawstops ----

TEST_F(ConsoleEditsGui, TheSingleDrawstopsComeAndGoWithTheirBoxes)
{
    const wxString added = "The object has been successfully added to the disposition.";
    const wxString removed = "The object has been successfully removed from the disposition.";
    const wxString missing = "The object does not exists.";

    // The locker object exists but is not in the disposition, so deleting it reports it missing.
    organ.Set(organ->Locker, "Reg.Locker");
    organ->HasLocker = false;
    Rebuild();
    Select(RegLocker, 0, 0);
    Press(editor->deleteButton);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{missing}));
    // Fields set before the add are kept, since the add takes up the existing object.
    organ->Locker->unlockText = "1234";
    organ->Locker->midiKey = 60;
    organ->Locker->name = "Lock";
    Add(RegLocker, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{added}));
    EXPECT_TRUE(organ->HasLocker);
    EXPECT_EQ(organ->Locker->unlockText, "1234");
    EXPECT_EQ(organ->Locker->midiKey, 60);
    Add(RegLocker, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"Lock\nThe drawstop already exists."}));
    // Deleting the locker clears HasLocker and resets its name; the object itself stays.
    Select(RegLocker, 0, 0);
    Press(editor->deleteButton);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{removed}));
    EXPECT_FALSE(organ->HasLocker);
    EXPECT_EQ(organ->Locker->name, "Reg.Locker");

    // The sostenuto coupler is made new: named, number 1, manual 1, not shown.
    Add(Sostenuto, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{added}));
    ASSERT_TRUE(organ->Sostenuto);
    EXPECT_EQ(organ->Sostenuto->name, "Sostenuto coupler");
    EXPECT_EQ(organ->Sostenuto->number, 1);
    EXPECT_EQ(organ->Sostenuto->manualIndex, 1);
    EXPECT_FALSE(organ->Sostenuto->displayed);
    Add(Sostenuto, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"Sostenuto coupler\nThe drawstop already exists."}));
    Select(Sostenuto, 0, 0);
    Press(editor->deleteButton);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{removed}));
    // Unlike the locker it is gone after the delete, so a second delete reports it missing.
    EXPECT_FALSE(organ->Sostenuto);
    Select(Sostenuto, 0, 0);
    Press(editor->deleteButton);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{missing}));

    Add(CrescendoInhibitor, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{added}));
    ASSERT_TRUE(organ->CrescendoInhibitor);
    EXPECT_EQ(organ->CrescendoInhibitor->name, "Crescendo inhibitor");
    // The crescendo inhibitor belongs to no manual.
    EXPECT_EQ(organ->CrescendoInhibitor->manualIndex, -1);
    Add(CrescendoInhibitor, 0, 0);
    EXPECT_EQ(Boxes(),
              (std::vector<wxString>{"Crescendo inhibitor\nThe drawstop already exists."}));
    Select(CrescendoInhibitor, 0, 0);
    Press(editor->deleteButton);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{removed}));
    EXPECT_FALSE(organ->CrescendoInhibitor);
}

// ---- Cells of new controls ----

TEST(NewControlCell, TheDefaultWhileFreeElseTheFirstFreeFromItOn)
{
    // A grid of two rows of three cells, in row order.
    std::vector<OrgCell> grid;
    for (int row = 1; row <= 2; ++row)
        for (int column = 1; column <= 3; ++column)
            grid.push_back(OrgCell{row, column});
    // The search starts at the default cell and wraps past the grid's last cell: from 2,2 with 2,3
    // taken it wraps to 1,1, also taken, and ends at 1,2.
    const struct {
        const char* name;
        OrgCell wanted;
        std::vector<OrgCell> taken;
        OrgCell cell;
    } cases[] = {
        {"a free default is kept", {1, 1}, {{1, 2}, {2, 1}}, {1, 1}},
        {"taken: the next cell of its row", {1, 1}, {{1, 1}, {2, 1}}, {1, 2}},
        {"a full row: the next row", {1, 1}, {{1, 1}, {1, 2}, {1, 3}}, {2, 1}},
        {"past the last cell: from the first", {2, 2}, {{2, 2}, {2, 3}, {1, 1}}, {1, 2}},
        {"no free cell: the default is kept", {1, 1}, grid, {1, 1}},
        {"a default off the grid takes its first free cell", {0, 0}, {{0, 0}, {1, 1}}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OrgCell cell = FreeCellFor(c.wanted, grid, c.taken);
        EXPECT_EQ(cell.row, c.cell.row);
        EXPECT_EQ(cell.column, c.cell.column);
    }
    // An empty grid offers no cell to move to, so the default is kept.
    const OrgCell alone = FreeCellFor(OrgCell{1, 1}, {}, {{1, 1}});
    EXPECT_EQ(alone.row, 1) << "no grid: the default is kept";
    EXPECT_EQ(alone.column, 1);
}

// Every add that puts a control on the console at its class's default cell
// (row 1, column 1), which the fixture has taken in both grids.
TEST_F(ConsoleEditsGui, ANewControlOnATakenCellGoesToTheFirstFreeCellOfItsGrid)
{
    using Newest = std::function<OrgDispControl*()>;
    // Returns a reader of the list's last entry, called before and after each add; the list is
    // captured by reference, so the reader sees the add.
    const auto last = [](auto& list) -> Newest {
        return [&list] { return list.empty() ? nullptr : list.back().get(); };
    };
    // The cases run in order and each depends on the ones before: the push buttons share one grid,
    // so general, fix general, divisional and piston fill columns 2 to 5 in turn; the drawstops
    // have their own grid, full up to column 4.
    const struct {
        const char* name;
        int type;
        int parentIndex;
        Newest added;
        OrgCell cell;
    } cases[] = {
        // The push buttons: generals, divisionals and the piston stand at
        // row 1, column 1, and each new one takes the next column.
        {"general", Generals, 0, last(organ->Generals), {1, 2}},
        {"fix general", FixGenerals, 0, last(organ->FixGenerals), {1, 3}},
        {"divisional", Divisionals, 1, last(organ->Manuals[1].divisionals), {1, 4}},
        {"piston", Pistons, 0, last(organ->Pistons), {1, 5}},
        // The drawstops: row 1 holds columns 1 to 4.
        {"coupler", Couplers, 2, last(organ->Manuals[2].couplers), {1, 5}},
        {"tremulant", Tremulants, 0, last(organ->Tremulants), {1, 6}},
        {"collective", AddCollectives, 0, last(organ->CollAdd), {1, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrgDispControl* before = c.added();
        Add(c.type, c.parentIndex, 0);
        OrgDispControl* added = c.added();
        ASSERT_NE(added, before);
        EXPECT_TRUE(added->displayed);
        EXPECT_EQ(added->row, c.cell.row);
        EXPECT_EQ(added->column, c.cell.column);
    }
}

// With no free cell a new control keeps its default cell, and the builder
// is told which control stands there, drawn over it or under it: only one of
// the two answers the mouse there.
TEST_F(ConsoleEditsGui, WithEveryCellTakenANewControlKeepsTheDefaultCellAndABoxNamesWhatStandsThere)
{
    const wxString same = "Warning! Same position as this:\n";
    // One button cell, the Main's first: D1, G1 and the piston stand there.
    organ->DispButtonCols = 1;
    organ->FirstManual = 1;
    organ->LastManual = 1;
    Rebuild();
    Add(Generals, 0, 0);
    ASSERT_EQ(organ->Generals.size(), 2u);
    EXPECT_EQ(organ->Generals[1]->row, 1);
    EXPECT_EQ(organ->Generals[1]->column, 1);
    // The new general stays at 1, 1 and the box names the piston, which is drawn over it.
    EXPECT_EQ(Boxes(), (std::vector<wxString>{same + "Piston"})) << "drawn over the new general";

    // Without the piston and the generals, the Main's divisional is on top.
    organ->Pistons[0]->displayed = false;
    for (const auto& general : organ->Generals)
        general->displayed = false;
    Rebuild();
    Add(Divisionals, 1, 0);
    ASSERT_EQ(organ->Manuals[1].divisionals.size(), 2u);
    EXPECT_EQ(organ->Manuals[1].divisionals[1]->row, 1);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{same + "Main->D1"}));

    // One drawstop cell, where the stops, couplers and the tremulant begin;
    // the discant coupler is drawn last there. It couples from the Main but
    // is none of its drawstops.
    organ->DiscantCoupler->manualIndex = 1;
    organ->DispDrawstopRows = 1;
    organ->DispDrawstopCols = 1;
    organ->DispExtraDrawstopRows = 0;
    Rebuild();
    Add(Tremulants, 0, 0);
    EXPECT_EQ(organ->Tremulants.back()->row, 1);
    EXPECT_EQ(organ->Tremulants.back()->column, 1);
    EXPECT_EQ(Boxes(), (std::vector<wxString>{same + "Discant"}));

    // A free cell (the Main's stops hold columns 2 to 4): no box.
    organ->DispDrawstopCols = 5;
    Rebuild();
    Add(Tremulants, 0, 0);
    EXPECT_EQ(organ->Tremulants.back()->column, 5);
    EXPECT_EQ(Boxes(), std::vector<wxString>{});
}

// A console with a second row of pedal buttons offers its cells too.
TEST_F(ConsoleEditsGui, ANewButtonTakesAFreeCellOfThePedalsSecondRow)
{
    // The Main's cell holds G1 and D1, the pedal's the piston.
    organ->DispButtonCols = 1;
    // Pedal and Main each have one button cell; with the piston moved to the pedal's and the
    // second pedal row on, that row's first cell is free.
    organ->FirstManual = 0;
    organ->LastManual = 1;
    organ->DispExtraPedalButtonRow = true;
    organ->Pistons[0]->SetPosition(0, 1);
    Rebuild();
    Add(Generals, 0, 0);
    ASSERT_EQ(organ->Generals.size(), 2u);
    EXPECT_EQ(organ->Generals[1]->row, OrgPushbutton::PedalSecondRow);
    EXPECT_EQ(organ->Generals[1]->column, 1);
    EXPECT_EQ(Boxes(), std::vector<wxString>{});
}

// ---- Moves ----

TEST_F(ConsoleEditsGui, MovingAGeneralKeepsTheNumbersOfThePlaces)
{
    // Two generals with different stops on Main and one Setzer general behind them.
    SetGenerals({"First", "Second"}, 1);
    organ->Generals[0]->stopMasks[1] = 0b001; // Principal
    organ->Generals[1]->stopMasks[1] = 0b100; // Mixture
    organ->Generals[1]->midiKey = 42;
    OrgGeneral* second = organ->Generals[1].get();
    panel->panel->objects[0].control = second;

    // Down from the last place: nothing changes.
    Move(General, 0, 1, false);
    // Moving the last general down changes nothing and starts no autosave.
    EXPECT_EQ(organ->Generals[1].get(), second);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());

    // The general objects trade places, keeping names and MIDI keys, but numbers and sets stay
    // with the places: 1, 2 and 0, 1.
    Move(General, 0, 1, true);
    ASSERT_EQ(organ->Generals[0].get(), second);
    EXPECT_EQ(second->name, "Second");
    EXPECT_EQ(second->midiKey, 42);
    EXPECT_EQ(GeneralIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(GeneralSets(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Selected()->index, 0);
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()), "Second");
    // The panel object shows its place.
    EXPECT_EQ(panel->panel->objects[0].control, organ->Generals[1].get());

    // Recalled, the first general now draws the Mixture and shows Setzer 0.
    organ->Generals[0]->Operate(0);
    // Operating place 0 now recalls Second's registration, the Mixture, and reports Setzer number
    // 0, the place's set.
    EXPECT_EQ(MainStopsOn(), (std::vector<bool>{false, false, true}));
    ASSERT_FALSE(frameLink.setzerNumbers.empty());
    EXPECT_EQ(frameLink.setzerNumbers.back().first, 0);
    organ->Generals[1]->Operate(0);
    EXPECT_EQ(MainStopsOn(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(frameLink.setzerNumbers.back().first, 1);
}

TEST_F(ConsoleEditsGui, MovesOfTheOtherLists)
{
    // Divisionals keep numbers and set numbers at their places.
    organ.AddDivisional(1, "D2").number = 9;
    organ->Manuals[1].divisionals[0]->number = 4;
    organ->Manuals[1].divisionals[1]->combinationNumber = 1;
    // Pistons take their targets with them.
    organ.Add(organ->Pistons, "Second piston").objectNumber = 5;
    organ->Pistons[0]->number = 1;
    organ->Pistons[1]->number = 2;
    Rebuild();

    // Moving D2 up gives it place 0's number 4 and set 0; the number 9 stays at place 1.
    Move(Divisional, 1, 1, true);
    auto& divisionals = organ->Manuals[1].divisionals;
    EXPECT_EQ(divisionals[0]->name, "D2");
    EXPECT_EQ(divisionals[0]->number, 4);
    EXPECT_EQ(divisionals[0]->combinationNumber, 0);
    EXPECT_EQ(divisionals[1]->number, 9);

    // Pistons keep numbers by place but take their targets along: the second piston, now at place
    // 0, still aims at object 5.
    Move(Piston, 0, 0, false);
    EXPECT_EQ(organ->Pistons[1]->name, "Piston");
    EXPECT_EQ(organ->Pistons[1]->number, 2);
    EXPECT_EQ(organ->Pistons[0]->objectNumber, 5);
    EXPECT_EQ(organ->Pistons[0]->number, 1);

    Move(Label, 0, 1, true);
    EXPECT_EQ(organ->Labels[0]->name, "Label two");

    // The current layout stays current; the first cannot go up.
    Move(ConsoleLayout, 0, 0, false);
    // Moving the first layout down swaps the names, and CurrLay follows the current layout Main to
    // index 1; the menu is updated once.
    EXPECT_EQ(organ->LayoutNames, (std::vector<wxString>{"Second", "Main"}));
    EXPECT_EQ(organ->CurrLay, 1);
    EXPECT_EQ(frameLink.layoutMenuUpdates, 1);
    // The first layout cannot go up: names unchanged and no further menu update.
    Move(ConsoleLayout, 0, 0, true);
    EXPECT_EQ(organ->LayoutNames, (std::vector<wxString>{"Second", "Main"}));
    EXPECT_EQ(frameLink.layoutMenuUpdates, 1);
}

TEST_F(ConsoleEditsGui, CouplersMovePastTheOnesTheOrganMade)
{
    auto& couplers = organ->Manuals[1].couplers;
    // II/I (3), a software-frame coupler (700), and the 90th.
    couplers[1]->number = 700;
    organ.AddCoupler(1, "Ninety").number = 90;
    Rebuild();
    ASSERT_TRUE(Item(Coupler, 1, 0).IsOk());
    // II/I moves past the 700 coupler, which stays put, and swaps with Ninety; its number 3 goes
    // with it and the selection follows to place 2.
    Move(Coupler, 1, 0, false);
    EXPECT_EQ(couplers[0]->name, "Ninety");
    EXPECT_EQ(couplers[1]->number, 700);
    EXPECT_EQ(couplers[2]->name, "II/I");
    EXPECT_EQ(couplers[2]->number, 3);
    EXPECT_EQ(Selected()->index, 2);
    // The last ordinary coupler cannot go further down.
    editor->autoSaveTimer.Stop();
    Move(Coupler, 1, 2, false);
    EXPECT_EQ(couplers[2]->name, "II/I");
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
}

TEST_F(ConsoleEditsGui, AStopMovesOnToTheNextDivisionWithRoom)
{
    // Manual III holds the moving stop's new place; Swell is full.
    organ.AddManual(3).name = "Choir";
    organ.AddStop(3, "Flute");
    auto& swell = organ->Manuals[2].stops;
    while (swell.size() < 64)
        organ.AddStop(2, "Filler");
    OrgStop* mixture = organ->Manuals[1].stops[2].get();
    mixture->links = {0, 1};
    panel->panel->objects[1].control = mixture;
    Rebuild();

    // Moving Main's last stop down skips the full Swell and puts it first in Choir; its manual
    // index becomes 3, its links are cleared, the panel object keeps it and the selection follows.
    Move(Stop, 1, 2, false);
    ASSERT_EQ(organ->Manuals[1].stops.size(), 2u);
    ASSERT_EQ(organ->Manuals[3].stops.size(), 2u);
    EXPECT_EQ(organ->Manuals[3].stops[0].get(), mixture);
    EXPECT_EQ(mixture->manualIndex, 3);
    EXPECT_TRUE(mixture->links.empty());
    EXPECT_EQ(panel->panel->objects[1].control, mixture);
    EXPECT_EQ(Selected()->parentIndex, 3);
    EXPECT_EQ(Selected()->index, 0);

    // The first stop of the first division has nowhere to go.
    editor->autoSaveTimer.Stop();
    // The pedal's first stop has no division above it, so the move up is refused.
    Move(Stop, 0, 0, true);
    EXPECT_EQ(organ->Manuals[0].stops.size(), 1u);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
}

TEST_F(ConsoleEditsGui, AManualMovesWithItsListsButNotItsMidiInputAndPort)
{
    OrgManual& main = organ->Manuals[1];
    OrgManual& swell = organ->Manuals[2];
    main.midiInput = 1;
    main.outPort = 2;
    main.number = 1;
    swell.midiInput = 5;
    swell.outPort = 3;
    swell.number = 2;
    OrgStop* principal = main.stops[0].get();
    OrgStop* gedackt = swell.stops[0].get();
    Rebuild();

    // Moving Main down swaps it with Swell: names and stop, coupler and divisional lists change
    // places and the stops' manual indexes follow, while MIDI input, out port, number and index
    // stay at each place.
    Move(Manual, 0, 1, false);
    EXPECT_EQ(main.name, "Swell");
    EXPECT_EQ(swell.name, "Main");
    EXPECT_EQ(main.stops[0].get(), gedackt);
    EXPECT_EQ(swell.stops[0].get(), principal);
    EXPECT_EQ(principal->manualIndex, 2);
    EXPECT_EQ(gedackt->manualIndex, 1);
    EXPECT_EQ(swell.couplers.size(), 2u);
    EXPECT_EQ(swell.divisionals.size(), 1u);
    EXPECT_EQ(main.midiInput, 1);
    EXPECT_EQ(main.outPort, 2);
    EXPECT_EQ(main.number, 1);
    EXPECT_EQ(main.manualIndex, 1);
    EXPECT_EQ(swell.midiInput, 5);
    EXPECT_EQ(swell.outPort, 3);
    EXPECT_EQ(swell.manualIndex, 2);
    EXPECT_EQ(Selected()->index, 2);
}

} // namespace

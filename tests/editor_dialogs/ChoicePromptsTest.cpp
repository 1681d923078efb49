// The editor's choice and set prompts on the editor's own rows: the lines
// each offers and opens on, what a pick writes at once and what OK and Cancel
// leave, the `.pipes` question of the windchest, the limits of the sets and
// which drawstops a links list offers.
#include "editor_dialogs/ChoicePrompts.h"

#include "editor/EditorTestSupport.h"

#include "editor_dialogs/ChkLstDlg.h"
#include "editor_dialogs/EnumDlg.h"
#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/radiobox.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace DispoItem;
namespace fs = std::filesystem;

// Counts the modal dialogs that would show and cancels each unseen.
class CancelEveryDialog : public wxModalDialogHook {
public:
    // Registering in the constructor and unregistering in the destructor keeps the hook active
    // only while the object lives.
    CancelEveryDialog() { Register(); }
    ~CancelEveryDialog() override { Unregister(); }
    // Returning wxID_CANCEL instead of wxID_NONE tells wxWidgets not to show the dialog, and
    // ShowModal returns Cancel.
    int Enter(wxDialog*) override
    {
        ++shown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    int shown = 0;
};

// What a choice dialog showed when it opened.
struct Shown {
    // The dialog's title and the label of its radio box.
    wxString title, boxLabel;
    std::vector<wxString> lines; // the lines a user sees
    int chosen = -1;             // the line that is on; -1 none of them
};

// What a set dialog showed when it opened.
struct ShownSet {
    wxString title;
    std::vector<wxString> items;
    std::vector<int> ticked, disabled;
};

// Fixture over the editor with the choice prompts installed and an organ with no pedal, a third
// manual, a sostenuto and a locker.
class ChoicePromptsGui : public editor_test::EditorGui {
protected:
    void SetUp() override
    {
        AddStandardTablesInstaller(InstallChoicePrompts);
        PELMORA_REQUIRE_GUI();
        // No pedal: the manual choices begin at manual 1.
        organ->FirstManual = 1;
        // Manual 3 named "Solo" makes the third line of the manual lists; the sostenuto is put on
        // manual index 2 here, and the cases set it again.
        organ.AddManual(3).name = "Solo";
        organ.Set(organ->Sostenuto, "Sost").manualIndex = 2;
        organ.Set(organ->Locker, "Lock");
        organ->HasLocker = true;
        // The disposition path sits in the temporary directory, so the `.pipes` file of the
        // windchest test is looked for beside it as A.pipes.
        organ->DispositionPath = wxString::FromUTF8(dir.File("A.disp"));
        EditorGui::SetUp();
        // Prompts from setup are cleared, so that `asked` holds only what a test's own steps
        // trigger.
        TestPrompt().asked.clear();
    }

    // Activates `row` of the selected item with `steps` run in the dialog it
    // opens; the last step ends the dialog.
    void Modify(const wxString& row, std::vector<std::function<void(wxDialog&)>> steps)
    {
        // Each step fetches the open modal dialog and fails if there is none, so a row that opens
        // nothing is caught at once.
        std::vector<std::function<void()>> queued;
        for (auto& step : steps)
            queued.push_back([step] {
                wxDialog* dialog = OpenModalDialog();
                ASSERT_NE(dialog, nullptr);
                step(*dialog);
            });
        // The steps are queued before activating, because activation runs the modal loop until the
        // last step closes the dialog.
        QueueModalSteps(std::move(queued));
        // With the timer stopped first, Saving() afterwards reflects this activation only.
        editor->autoSaveTimer.Stop();
        ActivateRow(row);
    }
    // Selects the item afresh, so that its rows show the organ as it is now.
    void Reselect(int type, int parentIndex, int index)
    {
        // Selecting the organ first forces the item's rows to be rebuilt, even when the same item
        // was already selected.
        Select(Organ, 0, 0);
        Select(type, parentIndex, index);
    }
    // Returns column 1 of the row whose column 0 is `row`; a missing row fails the test and yields
    // an empty string.
    wxString Value(const wxString& row) const
    {
        for (long i = 0; i < editor->list->GetItemCount(); ++i)
            if (editor->list->GetItemText(i, 0) == row)
                return editor->list->GetItemText(i, 1);
        ADD_FAILURE() << "no row " << row.utf8_str();
        return wxString();
    }
    bool Saving() const { return editor->autoSaveTimer.IsRunning(); }

    static Shown Look(wxDialog& dialog)
    {
        Shown shown;
        shown.title = dialog.GetTitle();
        auto* box = dynamic_cast<wxRadioBox*>(dialog.FindWindow(EnumDlg::ID_RadioBox));
        if (box == nullptr) {
            ADD_FAILURE() << "no choice dialog";
            return shown;
        }
        shown.boxLabel = box->GetLabel();
        // Hidden radio items are left out, so `lines` lists only what a user sees.
        for (unsigned i = 0; i < box->GetCount(); ++i)
            if (box->IsItemShown(i))
                shown.lines.push_back(box->GetString(i));
        const int on = box->GetSelection();
        // `chosen` keeps the radio box's own index, which matches a place in `lines` only while no
        // earlier item is hidden; a hidden or absent selection gives -1.
        shown.chosen = on >= 0 && box->IsItemShown(static_cast<unsigned>(on)) ? on : -1;
        return shown;
    }
    static ShownSet LookSet(wxDialog& dialog)
    {
        ShownSet shown;
        shown.title = dialog.GetTitle();
        auto* set = dynamic_cast<ChkLstDlg*>(&dialog);
        if (set == nullptr) {
            ADD_FAILURE() << "no set dialog";
            return shown;
        }
        // Only the first `count` checkboxes are read; for each, the label is recorded, along with
        // its index when it is ticked or disabled.
        for (int i = 0; i < set->count; ++i) {
            wxCheckBox* box = set->checks[static_cast<size_t>(i)];
            shown.items.push_back(box->GetLabel());
            if (box->GetValue())
                shown.ticked.push_back(i);
            if (!box->IsEnabled())
                shown.disabled.push_back(i);
        }
        return shown;
    }
    // Ticks exactly `items` of a set dialog, in the order given.
    static void Tick(wxDialog& dialog, const std::vector<int>& items)
    {
        auto* set = dynamic_cast<ChkLstDlg*>(&dialog);
        ASSERT_NE(set, nullptr);
        // The boxes are cleared with SetValue, which sends no event, so only the ticks that follow
        // reach the dialog, one event each in the given order.
        for (wxCheckBox* box : set->checks)
            box->SetValue(false);
        for (int i : items)
            SendCheck(set->checks[static_cast<size_t>(i)], ChkLstDlg::ID_Check, true);
    }

    OrgStop& Principal() { return *organ->Manuals[1].stops[0]; }

    TestSettings settings;
    // `config` is initialised from `settings`, and it works only because `settings` is declared
    // first.
    OrgConfig& config = settings.Open();
    TempDir dir;
};

// Six MIDI input lines: stored input n is line n - 1, and picking line k stores k + 1.
const std::vector<wxString> inputLines = {"1. Manual 0 (Ped)",     "2. Manual 1 (Main)",
                                          "3. Manual 2 (Enclos.)", "4. Manual 3 (Positiv)",
                                          "5. Manual 4 (Solo)",    "6. Manual 5 (Echo)"};
// With FirstManual 1 the manual choices start at Main, so stored manual 3 is the "Solo" line at
// index 2.
const std::vector<wxString> manualLines = {"Main", "Swell", "Solo"};

TEST_F(ChoicePromptsGui, AChoiceOpensOnTheStoredLineAndThePickIsWrittenAtOnce)
{
    OrgCoupler& coupler = *organ->Manuals[1].couplers[0];
    struct Case {
        const char* name;
        int type, parentIndex, index;
        wxString row;
        int16_t* field;
        int16_t stored;
        Shown opened;
        int pick; // -1: no pick
        bool confirm;
        int16_t after;
        wxString value;
    };
    // clang-format off
    const Case cases[] = {
        {"manual input", Manual, 0, 2, "Input number", &organ->Manuals[2].midiInput, 3,
         {"MIDI Input Number selection", "Manuals", inputLines, 2}, 0, true, 1,
         "1. Manual 0 (Ped)"},
        {"enclosure input", Enclosure, 0, 0, "Input number",
         &organ->Enclosures[0]->midiInputNumber, 2,
         {"MIDI Input Number selection", "Manuals", inputLines, 1}, 4, true, 5,
         "5. Manual 4 (Solo)"},
        {"input outside the list, OK", Manual, 0, 1, "Input number",
         &organ->Manuals[1].midiInput, 9,
         {"MIDI Input Number selection", "Manuals", inputLines, -1}, -1, true, 9, "9. "},
        {"input outside the list, pick and Cancel", Manual, 0, 1, "Input number",
         &organ->Manuals[1].midiInput, 0,
         {"MIDI Input Number selection", "Manuals", inputLines, -1}, 5, false, 0, "0. "},
        {"destination without a pedal", Coupler, 1, 0, "Destination manual",
         &coupler.destinationManual, 3,
         {"Destination manual selection", "Manuals", manualLines, 2}, 0, true, 1, "1. Main"},
        {"destination, cancelled", Coupler, 1, 0, "Destination manual",
         &coupler.destinationManual, 2,
         {"Destination manual selection", "Manuals", manualLines, 1}, 2, false, 2, "2. Swell"},
        {"sostenuto manual", Sostenuto, 0, 0, "Manual", &organ->Sostenuto->manualIndex, 2,
         {"Sostenuto manual selection", "Manual:", manualLines, 1}, 2, true, 3, "3. Solo"},
        {"windchest", Stop, 1, 0, "Windchest", &Principal().WindchestGroup, 2,
         {"Windchest", "Windchest", {"Chest A", "Chest B"}, 1}, 0, true, 1, "Chest A"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.field = c.stored;
        // The stored value is written before reselecting, so the dialog and the row both start
        // from it.
        Reselect(c.type, c.parentIndex, c.index);
        Shown opened;
        int16_t whileOpen = -1;
        std::vector<std::function<void(wxDialog&)>> steps;
        // The first step only records how the dialog opened; the pick, if any, and the closing
        // button follow as separate steps.
        steps.push_back([&](wxDialog& d) { opened = Look(d); });
        if (c.pick >= 0)
            steps.push_back([&](wxDialog& d) {
                SendRadioBox(&d, EnumDlg::ID_RadioBox, c.pick);
                // The field is read straight after the pick, while the dialog is still open.
                whileOpen = *c.field;
            });
        steps.push_back([&](wxDialog& d) { SendButton(&d, c.confirm ? wxID_OK : wxID_CANCEL); });
        Modify(c.row, steps);
        EXPECT_EQ(opened.title, c.opened.title);
        EXPECT_EQ(opened.boxLabel, c.opened.boxLabel);
        EXPECT_EQ(opened.lines, c.opened.lines);
        EXPECT_EQ(opened.chosen, c.opened.chosen);
        // Every list here counts from 1: inputs, windchests and, without a
        // pedal, the manuals.
        if (c.pick >= 0)
            EXPECT_EQ(whileOpen, c.pick + 1) << "the pick is in the organ while the dialog is open";
        // An input of 9 lies outside the six lines: it opens with nothing chosen, stays 9 on OK
        // and shows as "9. "; a pick followed by Cancel puts the stored 0 back.
        EXPECT_EQ(*c.field, c.after);
        EXPECT_EQ(Saving(), c.confirm);
        EXPECT_EQ(Value(c.row), c.value);
    }
    EXPECT_TRUE(TestPrompt().asked.empty()) << "no .pipes file, no question";
}

TEST_F(ChoicePromptsGui, TheWindchestAsksAboutThePipesCacheAfterOkOnly)
{
    // The exact question expected when the windchest changes while a `.pipes` file exists beside
    // the disposition.
    const wxString question =
        "Some modified data is stored in the .PIPES file, too. It must be deleted now.\nYou can "
        "regenerate it any time using the Pelmora/PIPES creation menu.";
    struct Case {
        const char* name;
        bool cache;
        bool ok;
        int answer; // to the question, when asked
        bool asked;
        int16_t after;
        bool saving;
        bool cacheAfter;
    };
    // clang-format off
    const Case cases[] = {
        {"no cache, OK", false, true, 0, false, 1, true, false},
        {"cache, OK, declined", true, true, wxCANCEL, true, 2, false, true},
        {"cache, OK, agreed", true, true, wxOK, true, 1, true, false},
        {"cache, Cancel", true, false, 0, false, 2, false, true},
    };
    // clang-format on
    const std::string cache = dir.File("A.pipes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Principal().WindchestGroup = 2;
        // The cache file is created or removed for each case, so every case starts from its own
        // state whatever the one before left.
        if (c.cache)
            std::ofstream(cache) << "cache";
        else
            fs::remove(cache);
        TestPrompt().asked.clear();
        // A zero answer means that no question is expected, so none is scripted.
        if (c.answer != 0)
            TestPrompt().AnswerChecked({{c.answer, false}});
        Reselect(Stop, 1, 0);
        Modify("Windchest", {[](wxDialog& d) { SendRadioBox(&d, EnumDlg::ID_RadioBox, 0); },
                             [&](wxDialog& d) { SendButton(&d, c.ok ? wxID_OK : wxID_CANCEL); }});
        ASSERT_EQ(TestPrompt().asked.size(), c.asked ? 1u : 0u);
        if (c.asked)
            EXPECT_EQ(TestPrompt().asked[0].message, question);
        EXPECT_EQ(Principal().WindchestGroup, c.after);
        EXPECT_EQ(Saving(), c.saving);
        EXPECT_EQ(Value("Windchest"), c.after == 1 ? "Chest A" : "Chest B");
        EXPECT_EQ(fs::exists(cache), c.cacheAfter);
    }
}

TEST_F(ChoicePromptsGui, SetsAreWrittenAfterOkWithinTheirLimits)
{
    // Six more tremulants and enclosures make seven of each, one over the limit of six per
    // windchest.
    for (const char* name : {"T2", "T3", "T4", "T5", "T6", "T7"})
        organ.Add(organ->Tremulants, name);
    for (const char* name : {"E2", "E3", "E4", "E5", "E6", "E7"})
        organ.AddEnclosure(name);
    // Windchest item 0 is Windchests[1]; it opens with tremulants 1 and 4 ticked.
    OrgWindchest& chest = *organ->Windchests[1];
    chest.NumberOfTremulants = 2;
    chest.Tremulants[0] = 1;
    chest.Tremulants[1] = 4;
    OrgManual& main = organ->Manuals[1];
    const std::vector<wxString> tremulants = {"Tremolo", "T2", "T3", "T4", "T5", "T6", "T7"};
    const std::vector<wxString> enclosures = {"Swell box", "E2", "E3", "E4", "E5", "E6", "E7"};
    struct Case {
        const char* name;
        int type, index;
        wxString row;
        wxString title;
        std::vector<wxString> items;
        std::vector<int> ticked; // when it opens
        // Ticks are sent one by one; the seventh is refused with a message, and the stored set
        // keeps its state from before the dialog.
        std::vector<int> tick;   // in this order, then OK
        std::vector<int16_t> stored;
        wxString refusal;
    };
    // clang-format off
    const Case cases[] = {
        {"seven tremulants for a windchest", Windchest, 0, "Tremulants",
         "Tremulants of windchest Chest A", tremulants, {1, 4}, {0, 1, 2, 3, 4, 5, 6}, {1, 4},
         "Sorry, but you can not use more than 6 tremulants for a windchest!"},
        {"six enclosures, ticked out of order", Windchest, 0, "Enclosures",
         "Enclosures of windchest Chest A", enclosures, {}, {5, 0, 3, 1, 4, 2},
         {0, 1, 2, 3, 4, 5}, ""},
        {"seven enclosures for a windchest", Windchest, 0, "Enclosures",
         "Enclosures of windchest Chest A", enclosures, {0, 1, 2, 3, 4, 5},
         {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5},
         "Sorry, but you can not use more than 6 enclosures for a windchest!"},
        {"the first tremulant for a windchest", Windchest, 1, "Tremulants",
         "Tremulants of windchest Chest B", tremulants, {}, {0}, {0}, ""},
        {"the first tremulant for a manual", Manual, 1, "Tremulants", "Tremulants of Main",
         tremulants, {}, {0}, {1}, ""},
    };
    // clang-format on
    auto storedOf = [&](const Case& c) {
        if (c.type == Manual)
            return std::vector<int16_t>(main.tremulants, main.tremulants + main.tremulantCount);
        const OrgWindchest& w = *organ->Windchests[static_cast<size_t>(c.index) + 1];
        if (c.row == "Enclosures")
            return std::vector<int16_t>(w.Enclosures, w.Enclosures + w.NumberOfEnclosures);
        return std::vector<int16_t>(w.Tremulants, w.Tremulants + w.NumberOfTremulants);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompt().asked.clear();
        Select(c.type, 0, c.index);
        ShownSet opened;
        Modify(c.row,
               {[&](wxDialog& d) { opened = LookSet(d); }, [&](wxDialog& d) { Tick(d, c.tick); },
                [](wxDialog& d) { SendButton(&d, wxID_OK); }});
        EXPECT_EQ(opened.title, c.title);
        EXPECT_EQ(opened.items, c.items);
        EXPECT_EQ(opened.ticked, c.ticked);
        EXPECT_EQ(storedOf(c), c.stored);
        // A refused set starts no save and asks exactly one message, captioned "Message"; an
        // accepted one asks nothing.
        EXPECT_EQ(Saving(), c.refusal.empty());
        EXPECT_EQ(Value(c.row), wxString::Format("%d", int(c.stored.size())));
        if (c.refusal.empty()) {
            EXPECT_TRUE(TestPrompt().asked.empty());
        } else {
            ASSERT_EQ(TestPrompt().asked.size(), 1u);
            EXPECT_EQ(TestPrompt().asked[0].message, c.refusal);
            EXPECT_EQ(TestPrompt().asked[0].caption, "Message");
        }
    }

    // Cancel changes nothing.
    Select(Manual, 0, 1);
    // The manual still holds the one tremulant from the last case; unticking everything and
    // cancelling must leave it.
    Modify("Tremulants",
           {[](wxDialog& d) { Tick(d, {}); }, [](wxDialog& d) { SendButton(&d, wxID_CANCEL); }});
    EXPECT_EQ(main.tremulantCount, 1);
    EXPECT_FALSE(Saving());

    // Without tremulants the lists are empty and OK empties the sets.
    organ->Tremulants.clear();
    for (const int type : {Windchest, Manual}) {
        Select(type, 0, type == Manual ? 1 : 0);
        ShownSet opened;
        Modify("Tremulants", {[&](wxDialog& d) { opened = LookSet(d); },
                              [](wxDialog& d) { SendButton(&d, wxID_OK); }});
        EXPECT_TRUE(opened.items.empty());
        EXPECT_TRUE(Saving());
    }
    EXPECT_EQ(chest.NumberOfTremulants, 0);
    EXPECT_EQ(main.tremulantCount, 0);
}

TEST_F(ChoicePromptsGui, LinksOfferTheDrawstopsOfTheirOwnKindAndKeepOnlyThoseTicked)
{
    // The Great: II/I (3), Helper (150, the program's own), III/I (4).
    organ.AddCoupler(1, "III/I").number = 4;
    OrgStop& octave = *organ->Manuals[1].stops[1];
    // Octave starts linked to Principal and Mixture; the test expects its own line to be offered
    // but disabled.
    octave.links = {0, 2};
    OrgCoupler& coupler = *organ->Manuals[1].couplers[0];
    coupler.links = {1};
    OrgTremulant& tremolo = *organ->Tremulants[0];
    organ.Add(organ->Tremulants, "Tremolo 2");
    struct Case {
        const char* name;
        int type, parentIndex, index;
        ShownSet opened;
        std::vector<int> tick;
        std::vector<int16_t> links;
        std::vector<int16_t>* field;
    };
    // clang-format off
    const Case cases[] = {
        {"a stop", Stop, 1, 1,
         {"Octave links", {"Principal", "Octave", "Mixture"}, {0, 2}, {1}}, {}, {},
         &octave.links},
        {"a coupler", Coupler, 1, 0, {"II/I links", {"II/I", "III/I"}, {}, {0}}, {1}, {2},
         &coupler.links},
        {"a tremulant", Tremulant, 0, 0,
         {"Tremolo links", {"Tremolo", "Tremolo 2"}, {}, {0}}, {1}, {1},
         &tremolo.links},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.type, c.parentIndex, c.index);
        ShownSet opened;
        Modify("Links",
               {[&](wxDialog& d) { opened = LookSet(d); }, [&](wxDialog& d) { Tick(d, c.tick); },
                [](wxDialog& d) { SendButton(&d, wxID_OK); }});
        EXPECT_EQ(opened.title, c.opened.title);
        EXPECT_EQ(opened.items, c.opened.items);
        EXPECT_EQ(opened.ticked, c.opened.ticked);
        EXPECT_EQ(opened.disabled, c.opened.disabled);
        EXPECT_EQ(*c.field, c.links);
        EXPECT_TRUE(Saving());
        EXPECT_EQ(Value("Links"), wxString::Format("%d", int(c.links.size())));
    }

    // The sostenuto is refused; the locker has no links to choose.
    organ->Sostenuto->links = {0};
    // This part runs without Modify, so the timer is stopped here so that Saving() reflects only
    // the two activations below.
    editor->autoSaveTimer.Stop();
    // A dialog that opened would be counted and cancelled, so a locker that silently opened one
    // could not stall the test.
    CancelEveryDialog hook;
    TestPrompt().asked.clear();
    Select(Sostenuto, 0, 0);
    ActivateRow("Links");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message,
              "Sostenuto coupler can not be linked with other drawstops.");
    EXPECT_EQ(TestPrompt().asked[0].caption, "Message");
    Select(RegLocker, 0, 0);
    ActivateRow("Links");
    EXPECT_EQ(hook.shown, 0);
    // Still one message: the locker's row shows none, and no dialog either, as the hook count
    // proves.
    EXPECT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_FALSE(Saving());
    // The refusal leaves the sostenuto's links as they were set above.
    EXPECT_EQ(organ->Sostenuto->links, std::vector<int16_t>{0});
}

} // namespace

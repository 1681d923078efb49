// The intonation notebook on a small organ of the test's own, without pedal:
// the pages and their figures, what each control writes, and every way out
// (OK keeps, Cancel puts back exactly what was found).
#include "intonation/IntonationDlg.h"

#include "GridTyping.h"

#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "support/EventPump.h"
#include "support/GLibLogCapture.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"
#include "support/ScrollAreas.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Fixture that builds a two-manual organ without pedal in `organ` and points `theOrgan` at it for
// the length of one test. The stops, couplers, tremulant and enclosure are laid out so that each
// figure the pages show can be counted from this setup. The helpers find controls by id and read
// back choices and labels. Other helpers raise the events a user's click would raise, because
// setting a control from code raises none.
class IntonationDlgGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        settings.Open();
        // Manuals I and II; groups 1 (both manuals), 2 (II) and 3 (no stop).
        organ.FirstManual = 1;
        organ.LastManual = 2;
        organ.Manuals[1].name = "I";
        organ.Manuals[2].name = "II";
        organ.Manuals[1].accessibleKeyCount = 56;
        organ.Manuals[1].tremulantCount = 1;
        organ.NumberOfWindchestGroups = 3;
        // Four windchest entries for three groups. Groups are numbered from 1 and use indices 1 to
        // 3. Index 0 is the spare entry that the windchest test checks is never written.
        for (int g = 0; g <= 3; ++g)
            organ.Windchests.push_back(std::make_unique<OrgWindchest>());
        // Principal (3 pipes, group 1) on I, with Gedackt (group 1) and Oboe (group 2) on II.
        // Group 1 therefore spans both manuals, group 2 only II, and group 3 has no stop.
        AddStop(1, "Principal", 1, 3);
        AddStop(2, "Gedackt", 1, 2);
        AddStop(2, "Oboe", 2, 2);
        // A coupler on the console, one off it, and the bass coupler of I.
        AddCoupler(1, "II+I", true, false);
        AddCoupler(1, "II+I sub", false, false);
        organ.BassCoupler = std::make_unique<OrgCoupler>();
        organ.BassCoupler->name = "Bass coupler";
        organ.BassCoupler->manualIndex = 1;
        // Hidden, so it is listed last on the Manuals page but unchecked.
        organ.BassCoupler->hidden = true;
        // One tremulant on groups 1 and 2, one enclosure on group 2.
        organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
        organ.Tremulants[0]->name = "Tremolo";
        // Shown by the period spin, id 108. Cancel and closing the dialog must bring it back to
        // 200.
        organ.Tremulants[0]->Period = 200;
        organ.NumberOfTremulants = 1;
        organ.Enclosures.push_back(std::make_unique<OrgEnclosure>());
        organ.Enclosures[0]->name = "Swell";
        organ.Enclosures[0]->minimumLevel = 40;
        organ.NumberOfEnclosures = 1;
        // The one tremulant is assigned to groups 1 and 2, so the tremulant choice lists it twice,
        // once per windchest.
        for (int g : {1, 2}) {
            organ.Windchests[g]->NumberOfTremulants = 1;
            organ.Windchests[g]->Tremulants[0] = 0;
        }
        organ.Windchests[2]->NumberOfEnclosures = 1;
        organ.Windchests[2]->Enclosures[0] = 0;
        // These counts appear verbatim on the Disposition page as "4 piston", "2 div.couplers" and
        // "8 setzer-combinations".
        organ.NumberOfReversiblePistons = 4;
        organ.NumberOfDivisionalCouplers = 2;
        organ.NumberOfGenerals = 8;
        organ.VolumeAdjust = 100;
        // Cleared again in TearDown, so the global never outlives the fixture's `organ`.
        theOrgan = &organ;
    }
    void TearDown() override { theOrgan = nullptr; }

    // Adds a stop whose four per-pipe vectors all have `pipes` entries. Volume is 100, pan 64,
    // pitch 0 and filter 1, which the grid shows as "50", "100", "0", "1". The reference stays
    // valid after later additions because the vector holds unique_ptrs, so only pointers move.
    OrgStop& AddStop(int manual, const char* name, int group, int pipes)
    {
        auto stop = std::make_unique<OrgStop>();
        stop->name = name;
        stop->manualIndex = static_cast<int16_t>(manual);
        stop->WindchestGroup = static_cast<int16_t>(group);
        stop->NumberOfLogicalPipes = static_cast<int16_t>(pipes);
        stop->PipeVolume.assign(static_cast<size_t>(pipes), 100);
        stop->PipePanpot.assign(static_cast<size_t>(pipes), 64);
        stop->PipePitch.assign(static_cast<size_t>(pipes), 0);
        stop->PipeHFF.assign(static_cast<size_t>(pipes), 1);
        organ.Manuals[manual].stops.push_back(std::move(stop));
        return *organ.Manuals[manual].stops.back();
    }
    void AddCoupler(int manual, const char* name, bool displayed, bool hidden)
    {
        auto coupler = std::make_unique<OrgCoupler>();
        coupler->name = name;
        coupler->manualIndex = static_cast<int16_t>(manual);
        coupler->displayed = displayed;
        coupler->hidden = hidden;
        organ.Manuals[manual].couplers.push_back(std::move(coupler));
    }
    // Looks a control up by id and type. On a missing id or a wrong type it records a non-fatal
    // failure naming the id and returns nullptr.
    template <typename T> static T* Control(wxWindow& dlg, int id)
    {
        auto* control = dynamic_cast<T*>(dlg.FindWindow(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    static std::vector<wxString> Entries(wxChoice* choice)
    {
        std::vector<wxString> entries;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            entries.push_back(choice->GetString(i));
        return entries;
    }
    // The static texts of a page, in order.
    static std::vector<wxString> Texts(wxWindow* page)
    {
        std::vector<wxString> texts;
        for (wxWindow* child : page->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                texts.push_back(text->GetLabel());
        return texts;
    }
    // Check() alone notifies nothing, so this builds the wxEVT_CHECKLISTBOX a click raises, with
    // the item index. It then processes the event synchronously, and the dialog's handler runs
    // before Toggle returns.
    static void Toggle(wxWindow& dlg, unsigned item, bool checked)
    {
        auto* list = Control<wxCheckListBox>(dlg, IntonationDlg::IdCouplerList);
        list->Check(item, checked);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, IntonationDlg::IdCouplerList);
        event.SetInt(static_cast<int>(item));
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }
    // Runs `dlg` modally through `steps`, then OK or Cancel.
    static int Run(IntonationDlg& dlg, std::function<void()> steps, int button)
    {
        // Steps must be queued before ShowModal, since that call blocks. Once the modal loop runs,
        // the caller's steps run first, then the button is sent. ShowModal returns that button's
        // id.
        QueueModalSteps({std::move(steps), [button] { SendButton(OpenModalDialog(), button); }});
        return dlg.ShowModal();
    }

    TestSettings settings;
    OrgFile organ;
};

TEST_F(IntonationDlgGui, PagesInOrderAndTheDispositionFigures)
{
    OrgStop& principal = *organ.Manuals[1].stops[0];
    // Of {0, -1, 3}, two entries are counted; with Gedackt not loaded this gives the "2 pipes"
    // figure below.
    principal.sampleIndex = {0, -1, 3}; // two of its pipes loaded
    organ.Manuals[2].stops[0]->sampleIndex = {1, 2};
    organ.Manuals[2].stops[0]->state = 0; // a stop not loaded counts no pipe
    IntonationDlg dlg(nullptr);
    EXPECT_EQ(dlg.GetTitle(), "Intonation settings");
    wxNotebook* book = dlg.Book();
    // Six pages in a fixed order, with the Disposition page selected on opening.
    ASSERT_EQ(book->GetPageCount(), 6u);
    const char* titles[] = {"Disposition", "Manuals",    "Windchests",
                            "Enclosures",  "Tremulants", "Intonation"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(book->GetPageText(i), titles[i]);
    EXPECT_EQ(book->GetSelection(), 0);
    // 3 stops across both manuals; the enclosure and tremulant counts come from the organ-wide
    // totals set in SetUp.
    EXPECT_EQ(Texts(book->GetPage(0)),
              (std::vector<wxString>{"2 manuals", "3 windchests", "1 enclosures", "1 tremulants",
                                     "3 stops", "4 piston", "2 div.couplers",
                                     "8 setzer-combinations", "2 pipes", "Main vol: ", "%"}));
    auto* volume = Control<wxSpinCtrl>(dlg, IntonationDlg::IdVolumeAdjust);
    EXPECT_EQ(volume->GetValue(), 100);
    EXPECT_EQ(volume->GetMin(), 1);
    EXPECT_EQ(volume->GetMax(), 500);
    EXPECT_EQ(Texts(book->GetPage(5)),
              (std::vector<wxString>{"Manual:", "Volume: ", "%", "Register:", "Volume: ", "%",
                                     "Pipes:"}));
}

TEST_F(IntonationDlgGui, ManualsPageFiguresCouplersAndVolume)
{
    organ.Manuals[2].volume = 90;
    IntonationDlg dlg(nullptr);
    wxWindow* page = dlg.Book()->GetPage(1);
    auto* manuals = Control<wxChoice>(dlg, IntonationDlg::IdManualChoice);
    // FirstManual is 1, so the entries start at "1. I". The selection is index 0, which is manual
    // I.
    EXPECT_EQ(Entries(manuals), (std::vector<wxString>{"1. I", "2. II"})) << "no pedal: from 1";
    EXPECT_EQ(manuals->GetSelection(), 0);
    EXPECT_EQ(Texts(page), (std::vector<wxString>{"56 keys", "1 stops: ", "1 couplers",
                                                  "2 extra couplers:", "0 Setzer", "1 tremulants",
                                                  "Volume: ", "%"}));
    auto* couplers = Control<wxCheckListBox>(dlg, IntonationDlg::IdCouplerList);
    ASSERT_EQ(couplers->GetCount(), 2u);
    // The manual's own undisplayed couplers come first and the bass coupler last. A check mark
    // means not hidden.
    EXPECT_EQ(couplers->GetString(0), "II+I sub");
    EXPECT_TRUE(couplers->IsChecked(0));
    EXPECT_EQ(couplers->GetString(1), "Bass coupler");
    EXPECT_FALSE(couplers->IsChecked(1)) << "hidden from the coupler window";
    auto* volume = Control<wxSpinCtrl>(dlg, IntonationDlg::IdManualVolume);
    EXPECT_EQ(volume->GetValue(), 100);
    EXPECT_EQ(volume->GetMin(), 20);
    EXPECT_EQ(volume->GetMax(), 200);

    // Unchecking item 0 hides couplers[1], and checking item 1 unhides the bass coupler. Each
    // toggle writes straight to the model.
    Toggle(dlg, 0, false);
    Toggle(dlg, 1, true);
    EXPECT_TRUE(organ.Manuals[1].couplers[1]->hidden);
    EXPECT_FALSE(organ.BassCoupler->hidden);
    EXPECT_FALSE(organ.Manuals[1].couplers[0]->hidden) << "a coupler on the console is not listed";
    SendSpin(&dlg, IntonationDlg::IdManualVolume, 150);
    EXPECT_EQ(organ.Manuals[1].volume, 150);

    // Choosing manual II reloads the page from II. The list empties because II has neither an
    // undisplayed coupler nor the bass coupler.
    SendChoice(&dlg, IntonationDlg::IdManualChoice, 1);
    EXPECT_EQ(volume->GetValue(), 90);
    EXPECT_EQ(couplers->GetCount(), 0u);
    EXPECT_EQ(Texts(page)[1], "2 stops: ");
    EXPECT_EQ(Texts(page)[3], "0 extra couplers:");
    SendSpin(&dlg, IntonationDlg::IdManualVolume, 40);
    EXPECT_EQ(organ.Manuals[2].volume, 40);
    EXPECT_EQ(organ.Manuals[1].volume, 150) << "only the manual shown";
}

TEST_F(IntonationDlgGui, WindchestsPageEntriesAndPans)
{
    // Stored pans are 0 to 127 and shown as percent. 63 shows as 50, and 50 % is stored as
    // (50*127+50)/100 = 64.
    organ.Windchests[1]->Panpot = 63;
    organ.Windchests[0]->Panpot = 10;
    IntonationDlg dlg(nullptr);
    auto* groups = Control<wxChoice>(dlg, IntonationDlg::IdWindchestChoice);
    // Each group is labelled by the manuals of its stops, and "--" marks a group without stops.
    // Choice index i edits Windchests[i + 1].
    EXPECT_EQ(Entries(groups), (std::vector<wxString>{"1. (I, II)", "2. (II)", "3. (--)"}));
    auto* pan = Control<wxSpinCtrl>(dlg, IntonationDlg::IdWindchestPan);
    EXPECT_EQ(pan->GetValue(), 50) << "a stored 63 shows 50";
    // Group 1 holds Principal and Gedackt.
    EXPECT_EQ(Texts(dlg.Book()->GetPage(2))[0], "2 stops: ");
    struct Case {
        int percent, stored;
    };
    // Percent to stored is (p*127+50)/100, rounded. For example 2 gives (254+50)/100 = 3, and 100
    // gives 12750/100 = 127.
    for (const Case c : {Case{0, 0}, Case{50, 64}, Case{100, 127}, Case{2, 3}}) {
        SendSpin(&dlg, IntonationDlg::IdWindchestPan, c.percent);
        EXPECT_EQ(organ.Windchests[1]->Panpot.Load(), c.stored) << c.percent;
    }
    // Index 2 is group 3, which has no stop, so its stored pan lands in Windchests[3].
    SendChoice(&dlg, IntonationDlg::IdWindchestChoice, 2);
    EXPECT_EQ(Texts(dlg.Book()->GetPage(2))[0], "0 stops: ");
    SendSpin(&dlg, IntonationDlg::IdWindchestPan, 100);
    EXPECT_EQ(organ.Windchests[3]->Panpot.Load(), 127);

    // Without a chosen group nothing is written, the spare group least of all.
    groups->SetSelection(wxNOT_FOUND);
    SendSpin(&dlg, IntonationDlg::IdWindchestPan, 0);
    // Index 0 keeps 10 and group 1 its last written 3. Group 2 keeps its initial 64 and group 3
    // its 127.
    const int pans[] = {10, 3, 64, 127};
    for (int g = 0; g <= 3; ++g)
        EXPECT_EQ(organ.Windchests[g]->Panpot.Load(), pans[g]) << g;
}

// A spin written by the dialog itself (choosing another windchest shows its
// pan) writes nothing back: a stored 63 shows 50 and would come back as 64.
TEST_F(IntonationDlgGui, ValuesShownByTheDialogAreNotWrittenBack)
{
    organ.Windchests[1]->Panpot = 63;
    organ.Windchests[2]->Panpot = 63;
    IntonationDlg dlg(nullptr);
    // Shown non-modally and pumped until visible, so the real toolkit's events for the spin take
    // part.
    dlg.Show();
    ASSERT_TRUE(PumpUntilShown(dlg));
    auto* pan = Control<wxSpinCtrl>(dlg, IntonationDlg::IdWindchestPan);
    int changes = 0;
    // Counts text events on the pan spin and skips each one, so the dialog's own handling still
    // runs.
    pan->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
        ++changes;
        event.Skip();
    });
    // Checks the premise first: a value set from code raises no text event on this toolkit.
    pan->SetValue(10);
    EXPECT_TRUE(PumpUntilSettled());
    EXPECT_EQ(changes, 0) << "the toolkit raises no change for a value set from code";
    // Index 1 is group 2. Showing its 63 as 50 must leave both groups at 63, including group 1,
    // whose spin was set to 10 from code.
    SendChoice(&dlg, IntonationDlg::IdWindchestChoice, 1);
    EXPECT_TRUE(PumpUntilSettled());
    EXPECT_EQ(pan->GetValue(), 50);
    EXPECT_EQ(organ.Windchests[1]->Panpot.Load(), 63);
    EXPECT_EQ(organ.Windchests[2]->Panpot.Load(), 63);
    dlg.Hide();
}

TEST_F(IntonationDlgGui, EnclosuresAndTremulantsPages)
{
    {
        IntonationDlg dlg(nullptr);
        auto* enclosures = Control<wxChoice>(dlg, IntonationDlg::IdEnclosureChoice);
        EXPECT_EQ(Entries(enclosures), std::vector<wxString>{"Swell (windchest #2)"});
        EXPECT_EQ(Texts(dlg.Book()->GetPage(3)), std::vector<wxString>{"Minimum volume: 40%"});
        auto* tremulants = Control<wxChoice>(dlg, IntonationDlg::IdTremulantChoice);
        EXPECT_EQ(Entries(tremulants),
                  (std::vector<wxString>{"Tremolo (windchest #1)", "Tremolo (windchest #2)"}));
        struct Range {
            int id, minimum, maximum;
        };
        // The tremulant spins are addressed by raw id. 108 is the period (32 to 441000), 109 the
        // start rate, and 112 the tune modulation depth, the one spin allowed to reach 0.
        for (const Range r : {Range{108, 32, 441000}, Range{109, 1, 100}, Range{110, 1, 100},
                              Range{111, 1, 100}, Range{112, 0, 100}}) {
            auto* spin = Control<wxSpinCtrl>(dlg, r.id);
            EXPECT_EQ(spin->GetMin(), r.minimum) << r.id;
            EXPECT_EQ(spin->GetMax(), r.maximum) << r.id;
            EXPECT_TRUE(spin->IsEnabled()) << r.id;
        }
        EXPECT_EQ(Control<wxSpinCtrl>(dlg, 108)->GetValue(), 200);
        // Both entries edit the one tremulant, every value at once.
        SendChoice(&dlg, IntonationDlg::IdTremulantChoice, 1);
        SendSpin(&dlg, 108, 400);
        SendSpin(&dlg, 112, 30);
        EXPECT_EQ(organ.Tremulants[0]->Period.Load(), 400);
        EXPECT_EQ(organ.Tremulants[0]->TuneModDepth.Load(), 30);
        SendChoice(&dlg, IntonationDlg::IdTremulantChoice, 0);
        EXPECT_EQ(Control<wxSpinCtrl>(dlg, 108)->GetValue(), 400);
        EXPECT_EQ(Control<wxSpinCtrl>(dlg, 112)->GetValue(), 30);
    }
    EXPECT_EQ(organ.Tremulants[0]->Period.Load(), 200) << "put back when the dialog went";
    EXPECT_EQ(organ.Tremulants[0]->TuneModDepth.Load(), 0);

    // No tremulant, no enclosure: empty choices, disabled spins, no text.
    for (int g : {1, 2})
        organ.Windchests[g]->NumberOfTremulants = organ.Windchests[g]->NumberOfEnclosures = 0;
    IntonationDlg bare(nullptr);
    EXPECT_EQ(Control<wxChoice>(bare, IntonationDlg::IdTremulantChoice)->GetCount(), 0u);
    for (int id = 108; id <= 112; ++id)
        EXPECT_FALSE(Control<wxSpinCtrl>(bare, id)->IsEnabled()) << id;
    // The enclosure page keeps one static text, with an empty label.
    EXPECT_EQ(Texts(bare.Book()->GetPage(3)), std::vector<wxString>{""});
    // With the spins disabled and no tremulant chosen, a period sent anyway must not reach the
    // model.
    SendSpin(&bare, 108, 999);
    EXPECT_EQ(organ.Tremulants[0]->Period.Load(), 200);
}

// Cancel puts back every value exactly as it was stored, whether touched or
// not; OK keeps the edits and clears the tuning-system mark.
TEST_F(IntonationDlgGui, CancelRestoresExactlyAndOkKeeps)
{
    OrgStop& principal = *organ.Manuals[1].stops[0];
    // Stored pans 2 and 63 would come back as 3 and 64 through their percentages. Exact
    // restoration therefore proves the stored numbers were kept, not recomputed.
    principal.PipePanpot = {2, 63, 127};
    principal.PipeVolume = {90, 100, 110};
    organ.Windchests[1]->Panpot = 2;
    // Builds the edit steps for a given dialog. The inner lambda captures `dlg` by reference, so
    // it must run while that dialog is open inside Run.
    const auto edit = [](IntonationDlg& dlg) -> std::function<void()> {
        return [&dlg] {
            SendSpin(&dlg, IntonationDlg::IdVolumeAdjust, 150);
            SendSpin(&dlg, IntonationDlg::IdManualVolume, 170);
            Toggle(dlg, 0, false);
            SendSpin(&dlg, IntonationDlg::IdWindchestPan, 80);
            // Id 109 is the tremulant start rate, which starts at 5.
            SendSpin(&dlg, 109, 9);
        };
    };
    // Cancel is run once untouched and once after edits. Both must leave the organ exactly as set
    // up, and TuneSystem is set to 3 before each run.
    for (bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "untouched");
        organ.TuneSystem = 3;
        {
            IntonationDlg dlg(nullptr);
            EXPECT_EQ(Run(
                          dlg, edited ? edit(dlg) : [] {}, wxID_CANCEL),
                      wxID_CANCEL);
        }
        EXPECT_EQ(organ.VolumeAdjust, 100);
        EXPECT_EQ(organ.Manuals[1].volume, 100);
        EXPECT_FALSE(organ.Manuals[1].couplers[1]->hidden);
        EXPECT_EQ(organ.Windchests[1]->Panpot.Load(), 2) << "not sent through its percentage";
        EXPECT_EQ(principal.PipePanpot, (std::vector<int16_t>{2, 63, 127}));
        EXPECT_EQ(principal.PipeVolume, (std::vector<int16_t>{90, 100, 110}));
        EXPECT_EQ(organ.Tremulants[0]->StartRate.Load(), 5);
        EXPECT_EQ(organ.TuneSystem, 3) << "Cancel keeps the tuning-system mark";
    }

    {
        IntonationDlg dlg(nullptr);
        // Same edits accepted with OK. Windchest 1's 80 % is stored as (80*127+50)/100 = 102.
        EXPECT_EQ(Run(dlg, edit(dlg), wxID_OK), wxID_OK);
    }
    EXPECT_EQ(organ.VolumeAdjust, 150);
    EXPECT_EQ(organ.Manuals[1].volume, 170);
    EXPECT_TRUE(organ.Manuals[1].couplers[1]->hidden);
    EXPECT_EQ(organ.Windchests[1]->Panpot.Load(), 102);
    EXPECT_EQ(organ.Tremulants[0]->StartRate.Load(), 9);
    EXPECT_EQ(principal.PipePanpot, (std::vector<int16_t>{2, 63, 127})) << "untouched pipes stay";
    // OK clears the tuning-system mark even though no tuning was edited.
    EXPECT_EQ(organ.TuneSystem, 0);
}

// ---------------------------------------------------------------------------
// The "Intonation" page: one grid row per pipe of the chosen stop.

TEST(IntonationNoteName, OrganistsNames)
{
    // Note 36 is "C". Each octave of 12 down adds a numeral to the capital (24 is "C1", 0 is
    // "C3"), and each octave up from 48 "c" adds one to the small letter. Note 11 of an octave is
    // "H". Negative notes give an empty name.
    const std::pair<int, const char*> cases[] = {
        {0, "C3"},  {12, "C2"},  {24, "C1"}, {36, "C"},  {47, "H"}, {48, "c"},
        {60, "c1"}, {61, "c#1"}, {71, "h1"}, {84, "c3"}, {-1, ""},  {-12, ""},
    };
    for (const auto& [note, name] : cases)
        EXPECT_EQ(IntonationDlg::NoteName(note), name) << note;
}

// Grid helpers: read all cells, open a cell's editor the way a click would, and raise the spin and
// key events that setting values from code does not.
class IntonationGridGui : public IntonationDlgGui {
protected:
    // The cells of the grid, row by row.
    static std::vector<std::vector<wxString>> Cells(wxGrid* grid)
    {
        std::vector<std::vector<wxString>> cells;
        for (int r = 0; r < grid->GetNumberRows(); ++r) {
            cells.emplace_back();
            for (int c = 0; c < grid->GetNumberCols(); ++c)
                cells.back().push_back(grid->GetCellValue(r, c));
        }
        return cells;
    }
    // Opens the editor of cell (row, column) as a click would and answers
    // its spin control.
    static wxSpinCtrl* OpenEditor(wxGrid* grid, int row, int column)
    {
        grid->SetGridCursor(row, column);
        grid->EnableCellEditControl();
        EXPECT_TRUE(grid->IsCellEditControlShown());
        auto* editor = dynamic_cast<MyCellEditor*>(grid->GetCellEditor(row, column));
        EXPECT_NE(editor, nullptr);
        wxSpinCtrl* spin = editor ? editor->Spin() : nullptr;
        if (editor)
            editor->DecRef();
        EXPECT_NE(spin, nullptr) << "a number editor with a range edits with a spin";
        return spin;
    }
    // One step of the editor's spin to `value`, as its arrows raise it.
    static void Step(wxSpinCtrl* spin, int value)
    {
        spin->SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
        event.SetPosition(value);
        event.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(event);
    }
    // A key-down processed directly by the window's handler, without going through focus or the
    // display.
    static void Key(wxWindow* window, int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(IntonationGridGui, ColumnsRowsAndChoices)
{
    // Manual I's pipes start at MIDI note 36, so row 0 is "036. C" and row 24 is note 60, "c1".
    organ.Manuals[1].firstMidiNote = 36;
    OrgStop& big = AddStop(1, "Mixtur", 1, 30);
    big.PipePanpot[1] = 0;
    big.PipeVolume[1] = 150;
    big.PipePitch[1] = -30;
    big.PipeHFF[1] = 7;
    // Manual III has no stop. Its entry must still be listed, and choosing it leaves the stop
    // choice empty.
    organ.LastManual = 3; // a manual without stops
    organ.Manuals[3].name = "III";
    IntonationDlg dlg(nullptr);
    wxGrid* grid = dlg.PipeGrid();
    auto* manuals = Control<wxChoice>(dlg, IntonationDlg::IdPipeManualChoice);
    auto* stops = Control<wxChoice>(dlg, IntonationDlg::IdPipeStopChoice);
    EXPECT_EQ(Entries(manuals), (std::vector<wxString>{"I", "II", "III"}))
        << "no pedal: manual 1 first";
    EXPECT_EQ(Entries(stops), (std::vector<wxString>{"Principal", "Mixtur"}));
    // Four columns: pan, volume, pitch and high-frequency filter. Only pan is converted for
    // display; the others show the stored numbers.
    ASSERT_EQ(grid->GetNumberCols(), 4);
    const char* labels[] = {"Panpot%\n(mid=50%)", "Volume%\n(base=100%)", "Pitch\n(base=0)",
                            "High-freq.filter\n(base=1)"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grid->GetColLabelValue(c), labels[c]);
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(Cells(grid)[0], (std::vector<wxString>{"50", "100", "0", "1"}));

    SendChoice(&dlg, IntonationDlg::IdPipeStopChoice, 1);
    ASSERT_EQ(grid->GetNumberRows(), 30) << "more pipes grow the grid";
    EXPECT_EQ(grid->GetRowLabelValue(0), "036. C");
    EXPECT_EQ(grid->GetRowLabelValue(24), "060. c1");
    // Pipe 1 of Mixtur: stored pan 0 shows 0 %, and volume, pitch and filter show as stored.
    EXPECT_EQ(Cells(grid)[1], (std::vector<wxString>{"0", "150", "-30", "7"}));
    EXPECT_EQ(Control<wxSpinCtrl>(dlg, IntonationDlg::IdPipeStopVolume)->GetValue(), 100);

    // Set behind the dialog's back before manual II is chosen. Loading Oboe must read it afresh.
    organ.Manuals[2].stops[1]->StopVolume = 80;
    SendChoice(&dlg, IntonationDlg::IdPipeManualChoice, 1);
    EXPECT_EQ(Entries(stops), (std::vector<wxString>{"Gedackt", "Oboe"}));
    EXPECT_EQ(stops->GetSelection(), 0);
    SendChoice(&dlg, IntonationDlg::IdPipeStopChoice, 1);
    // The grid is resized to the stop's pipe count, 2 here, down from 30.
    ASSERT_EQ(grid->GetNumberRows(), 2) << "fewer pipes shrink it";
    // Manual II never set firstMidiNote, so its rows count from note 0, "C3".
    EXPECT_EQ(grid->GetRowLabelValue(0), "000. C3") << "every row relabelled";
    EXPECT_EQ(Cells(grid), (std::vector<std::vector<wxString>>(2, {"50", "100", "0", "1"})));
    EXPECT_EQ(Control<wxSpinCtrl>(dlg, IntonationDlg::IdPipeStopVolume)->GetValue(), 80);

    // The editors' ranges, seen in their spins.
    dlg.Show();
    // Per column: pan 0 to 100 %, volume 20 to 200, pitch -1200 to 1200, filter 1 to 100. The
    // typing test relies on these same limits to refuse numbers.
    const std::pair<int, int> ranges[] = {{0, 100}, {20, 200}, {-1200, 1200}, {1, 100}};
    for (int c = 0; c < 4; ++c) {
        wxSpinCtrl* spin = OpenEditor(grid, 0, c);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->GetMin(), ranges[c].first) << c;
        EXPECT_EQ(spin->GetMax(), ranges[c].second) << c;
        grid->DisableCellEditControl();
    }

    // Without a stop the stop volume and the grid are off.
    SendChoice(&dlg, IntonationDlg::IdPipeManualChoice, 2);
    EXPECT_EQ(stops->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(grid->IsEnabled());
    EXPECT_FALSE(Control<wxSpinCtrl>(dlg, IntonationDlg::IdPipeStopVolume)->IsEnabled());
    dlg.Hide();
}

TEST_F(IntonationGridGui, EditorStepsAcceptAbandonAndVolumes)
{
    OrgStop& principal = *organ.Manuals[1].stops[0];
    IntonationDlg dlg(nullptr);
    dlg.Show();
    wxGrid* grid = dlg.PipeGrid();

    // Each spin step is written before the cell is accepted.
    wxSpinCtrl* spin = OpenEditor(grid, 1, 0);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetValue(), 50);
    Step(spin, 51);
    // 51 % is (51*127+50)/100 = 65, written at the step itself so the change can be heard before
    // the cell is accepted.
    EXPECT_EQ(principal.PipePanpot[1], (51 * 127 + 50) / 100);
    EXPECT_EQ(grid->GetCellValue(1, 0), "50") << "the cell changes on accepting only";
    // Accepting copies the editor's value into the cell; only then does the cell read "51".
    grid->SaveEditControlValue();
    grid->DisableCellEditControl();
    PumpUntilSettled();
    EXPECT_EQ(grid->GetCellValue(1, 0), "51");
    EXPECT_EQ(principal.PipePanpot[1], 65);

    // Abandoned with Escape after steps: the row sounds as it shows.
    spin = OpenEditor(grid, 1, 2);
    ASSERT_NE(spin, nullptr);
    // Pitch is stored as shown, so the step to 100 reaches the model as 100.
    Step(spin, 100);
    EXPECT_EQ(principal.PipePitch[1], 100);
    Key(spin, WXK_ESCAPE);
    // Escape closes the editor asynchronously, so events are pumped until the pitch is back at the
    // cell's 0.
    PumpEventsUntil([&] { return principal.PipePitch[1] == 0; });
    EXPECT_FALSE(grid->IsCellEditControlShown());
    EXPECT_EQ(grid->GetCellValue(1, 2), "0");
    EXPECT_EQ(principal.PipePitch[1], 0);

    // A cell without a number counts as 0; an accepted row writes all four.
    grid->SetCellValue(2, 2, "abc");
    grid->SetCellValue(2, 1, "70");
    wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, 2, 1);
    grid->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(principal.PipeVolume[2], 70);
    EXPECT_EQ(principal.PipePitch[2], 0);
    // Row 2's pan cell still reads 50, and rewriting it stores 64.
    EXPECT_EQ(principal.PipePanpot[2], 64) << "50 % is stored as 64";

    SendSpin(&dlg, IntonationDlg::IdPipeStopVolume, 130);
    EXPECT_EQ(principal.StopVolume, 130);
    // Both pages edit the volume of the same manual, so a write from either updates the other's
    // spin.
    SendSpin(&dlg, IntonationDlg::IdPipeManualVolume, 90);
    EXPECT_EQ(organ.Manuals[1].volume, 90);
    EXPECT_EQ(Control<wxSpinCtrl>(dlg, IntonationDlg::IdManualVolume)->GetValue(), 90)
        << "the Manuals page shows the same manual";
    SendSpin(&dlg, IntonationDlg::IdManualVolume, 110);
    EXPECT_EQ(Control<wxSpinCtrl>(dlg, IntonationDlg::IdPipeManualVolume)->GetValue(), 110);
    dlg.Hide();
}

TEST_F(IntonationGridGui, CancelPutsBackGridEditsAndOkKeepsThem)
{
    // Oboe's stored pans 2 and 63 are not exact images of any percentage. What OK leaves shows
    // whether they went through the conversion.
    OrgStop& oboe = *organ.Manuals[2].stops[1];
    oboe.PipePanpot = {2, 63};
    oboe.PipePitch = {5, -5};
    for (int button : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(button == wxID_OK ? "OK" : "Cancel");
        {
            IntonationDlg dlg(nullptr);
            EXPECT_EQ(Run(
                          dlg,
                          [&dlg] {
                              wxGrid* grid = dlg.PipeGrid();
                              // Manual index 1 is II, and stop index 1 there is Oboe.
                              SendChoice(&dlg, IntonationDlg::IdPipeManualChoice, 1);
                              SendChoice(&dlg, IntonationDlg::IdPipeStopChoice, 1);
                              SendSpin(&dlg, IntonationDlg::IdPipeStopVolume, 60);
                              // Pitch 300 is set in both rows, each accepted through its own
                              // change event.
                              for (int row : {0, 1}) {
                                  grid->SetCellValue(row, 2, "300");
                                  wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid,
                                                      row, 2);
                                  grid->GetEventHandler()->ProcessEvent(changed);
                              }
                          },
                          button),
                      button);
        }
        if (button == wxID_CANCEL) {
            EXPECT_EQ(oboe.PipePitch, (std::vector<int16_t>{5, -5}));
            EXPECT_EQ(oboe.PipePanpot, (std::vector<int16_t>{2, 63}));
            EXPECT_EQ(oboe.StopVolume, 100);
        }
    }
    // Cancel put back the stored values exactly, pans included; OK kept the
    // edits (the untouched pans go through their percentage once).
    EXPECT_EQ(oboe.PipePitch, (std::vector<int16_t>{300, 300}));
    EXPECT_EQ(oboe.StopVolume, 60);
    // OK rewrote whole rows, so 2 became 2 % and then 3, and 63 became 50 % and then 64.
    EXPECT_EQ(oboe.PipePanpot, (std::vector<int16_t>{3, 64}));
}

// The cell editor's spin driven by keys through the display.
using IntonationGridInputGui = IntonationGridGui;

TEST_F(IntonationGridInputGui, ArrowKeysInACellEditorAreHeardBeforeAccepting)
{
    // Keys go through the real display with wxUIActionSimulator. The dialog is shown and brought
    // up by the shared grid_typing helper.
    OrgStop& principal = *organ.Manuals[1].stops[0];
    IntonationDlg dlg(nullptr);
    wxUIActionSimulator sim;
    ASSERT_TRUE(grid_typing::ShowGrid(dlg, sim));
    wxGrid* grid = dlg.PipeGrid();
    const auto edit = [&](int column) {
        // The grid takes the focus back after an accepted edit, which would
        // close an editor opened before it settled.
        const wxPoint onGrid = grid->GetScreenPosition() + wxPoint(4, 4);
        // Waits until the pointer is over the grid and events have settled before opening the
        // editor.
        sim.MouseMove(onGrid);
        if (!PumpUntilPointerAt(onGrid) || !PumpUntilSettled())
            return false;
        wxSpinCtrl* spin = OpenEditor(grid, 1, column);
        if (spin == nullptr)
            return false;
        // Keeps giving the spin focus until it holds it, for at most 5000 ms. A key typed before
        // then would go to another window.
        return PumpEventsUntil(
                   [spin] {
                       if (wxWindow::FindFocus() != spin)
                           spin->SetFocus();
                       return wxWindow::FindFocus() == spin;
                   },
                   5000) &&
               PumpUntilSettled() && grid->IsCellEditControlShown();
    };
    ASSERT_TRUE(edit(0));
    sim.Char(WXK_UP);
    // Up on a pan of 50 % gives 51 %, stored as 65 while the cell still shows 50.
    EXPECT_TRUE(PumpEventsUntil([&] { return principal.PipePanpot[1] == 65; }, 5000))
        << "50 -> 51 % is heard at the step: " << principal.PipePanpot[1];
    EXPECT_EQ(grid->GetCellValue(1, 0), "50");
    // Return accepts the editor, and only then does the cell show 51.
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(PumpEventsUntil([&] { return grid->GetCellValue(1, 0) == "51"; }, 5000));
    EXPECT_EQ(principal.PipePanpot[1], 65);

    ASSERT_TRUE(edit(2));
    sim.Char(WXK_UP);
    EXPECT_TRUE(PumpEventsUntil([&] { return principal.PipePitch[1] == 1; }, 5000))
        << principal.PipePitch[1] << " cursor " << grid->GetGridCursorRow() << ","
        << grid->GetGridCursorCol() << " shown " << grid->IsCellEditControlShown() << " focus "
        << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName()
                                  : L"none");
    // Escape abandons the pitch edit. The model returns to the cell's 0, and the dialog, though
    // modal-capable, stays open.
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpEventsUntil(
        [&] { return !grid->IsCellEditControlShown() && principal.PipePitch[1] == 0; }, 5000))
        << "abandoned: the pipe sounds as its cell shows";
    EXPECT_TRUE(dlg.IsShown()) << "Escape in a cell leaves the notebook open";
    EXPECT_EQ(grid->GetCellValue(1, 2), "0");
    dlg.Hide();
}

// Digits typed on a selected cell start its editor and are stored as typed
// when Enter accepts them; a number outside the column's range is refused
// and the cell and the pipe keep their value.
// Each column's editor, typed into once, leaves the grid with an editor
// control that is not shown; scrolling the grid then, or with an editor open,
// moves its cells without a complaint of the toolkit.
TEST_F(IntonationGridInputGui, TheGridScrollsWithoutComplaintsAfterTypingInEveryColumn)
{
    // More pipes than the grid shows at once.
    OrgStop& principal = *organ.Manuals[1].stops[0];
    // 56 pipes on every vector, more rows than the grid's visible area.
    principal.NumberOfLogicalPipes = 56;
    principal.PipeVolume.assign(56, 100);
    principal.PipePanpot.assign(56, 64);
    principal.PipePitch.assign(56, 0);
    principal.PipeHFF.assign(56, 1);
    IntonationDlg dlg(nullptr);
    wxUIActionSimulator sim;
    ASSERT_TRUE(grid_typing::ShowGrid(dlg, sim));
    wxGrid* grid = dlg.PipeGrid();
    // One in-range value per column, typed into row 1 through the real display.
    const char* typed[] = {"60", "90", "-10", "5"};
    for (int column = 0; column < IntonationDlg::GridColumns; ++column)
        ASSERT_TRUE(grid_typing::TypeIntoCell(grid, 1, column, typed[column], sim));
    {
        // Within this scope a toolkit complaint fails the test, with the given label.
        const ToolkitComplaintsFail complaints("grid scrolled after typing");
        // The grid must have exactly one area to scroll.
        EXPECT_EQ(ScrollEveryArea(*grid).size(), 1u) << "the grid has more pipes than it shows";
    }
    {
        const ToolkitComplaintsFail complaints("grid scrolled with an editor open");
        // Row 2's volume editor is left open while scrolling, then closed and scrolled again.
        OpenEditor(grid, 2, 1);
        ASSERT_TRUE(PumpUntilSettled());
        ScrollEveryArea(*grid);
        grid->DisableCellEditControl();
        ASSERT_TRUE(PumpUntilSettled());
        ScrollEveryArea(*grid);
    }
    // The typed volume "90" survives both rounds of scrolling.
    EXPECT_EQ(grid->GetCellValue(1, 1), "90");
    dlg.Hide();
}

TEST_F(IntonationGridInputGui, TypedNumbersAreStoredAsTypedOrRefused)
{
    OrgStop& principal = *organ.Manuals[1].stops[0];
    IntonationDlg dlg(nullptr);
    wxUIActionSimulator sim;
    ASSERT_TRUE(grid_typing::ShowGrid(dlg, sim));
    wxGrid* grid = dlg.PipeGrid();

    struct Case {
        int column;
        const char* typed;
        const char* cell; // what the cell holds afterwards
    };
    // Cases run in order on row 1, so a refused entry leaves the previous case's value. "10" and
    // "250" fall outside 20 to 200 and keep 150. "1300" exceeds 1200 and keeps -50. Filter "0"
    // keeps 7, and pan "101" keeps 75.
    const Case cases[] = {
        {1, "50", "50"},   {1, "80", "80"},       {1, "200", "200"},   {1, "20", "20"},
        {1, "150", "150"}, {1, "10", "150"},      {1, "250", "150"},   {2, "-50", "-50"},
        {2, "1300", "-50"}, {2, "1200", "1200"}, {3, "7", "7"},       {3, "0", "7"},
        {0, "75", "75"},   {0, "101", "75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("column ") + std::to_string(c.column) + " typed " + c.typed);
        ASSERT_TRUE(grid_typing::TypeIntoCell(grid, 1, c.column, c.typed, sim));
        EXPECT_EQ(grid->GetCellValue(1, c.column), c.cell);
        long value = 0;
        ASSERT_TRUE(wxString(c.cell).ToLong(&value));
        const int model[] = {principal.PipePanpot[1], principal.PipeVolume[1],
                             principal.PipePitch[1], principal.PipeHFF[1]};
        // Pan cells are percent, so the pipe holds (value*127+50)/100. For example 75 becomes
        // (9525+50)/100 = 95. The other columns hold the cell's number itself.
        const long expected = c.column == 0 ? (value * 127 + 50) / 100 : value;
        EXPECT_EQ(model[c.column], expected) << "the pipe holds what the cell shows";
    }
    dlg.Hide();
}

} // namespace

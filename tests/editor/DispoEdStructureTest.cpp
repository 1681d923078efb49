// "&Add" and "&Delete" on manuals, stops, couplers, windchest groups,
// tremulants and enclosures, pressed on the real editor with the item chosen
// in its tree, answered through the scripted prompt, with an engine whose
// output is open: every box is answered while the sound still plays, and the
// sound is closed only around the change itself.
#include "EditorTestSupport.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "editor/DispoEdRules.h"
#include "foundation/OrgConfig.h"
#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "sound/FakeAudioOutput.h"
#include "sound/OrgSound.h"
#include "sound/PipeLoader.h"
#include "support/RecordingStatusLine.h"
#include "support/SavedDisposition.h"
#include "support/TestNeeds.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include <wx/msgdlg.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace DispoItem;
using editor_test::EditorGui;

namespace {

class StructureEditGui : public EditorGui {
protected:
    // Order matters: the base setup builds the organ, editor and prompt first. If it, or the GUI
    // requirement, ended in a fatal failure, the rest is skipped so nothing touches an organ that
    // was never built.
    void SetUp() override
    {
        EditorGui::SetUp();
        PELMORA_REQUIRE_GUI();
        if (HasFatalFailure())
            return;
        // The disposition lives in the test's temporary folder. SavedAndParsed reads it back from
        // there, and the .pipes tests put A.pipes beside it for the editor to find.
        organ->DispositionPath = Path("A.disp");
        for (int16_t* image :
             {&organ->DispDrawstopBackgroundImageNum, &organ->DispConsoleBackgroundImageNum,
              &organ->DispKeyHorizBackgroundImageNum, &organ->DispKeyVertBackgroundImageNum,
              &organ->DispDrawstopInsetBackgroundImageNum})
            *image = 1;
        // Stops are numbered across all manuals in tree order, so every stop number is unique in
        // the organ. With the fixture's five stops, Subbass gets 1, Principal 2, Octave 3, Mixture
        // 4 and Gedackt 5.
        int number = 0;
        for (OrgManual& manual : organ->Manuals)
            for (auto& stop : manual.stops)
                stop->number = ++number;
        // The piston aims at the Main's helper coupler until a test says
        // otherwise: at nothing that a test deletes.
        organ->Pistons[0]->kindText = "COUPLER";
        // Object 1 on manual 1 is the Main's helper coupler, which is its place in that manual's
        // list.
        organ->Pistons[0]->manualIndex = 1;
        organ->Pistons[0]->objectNumber = 1;
        // The tremulant's number and the organ's tremulant count are set to agree: one tremulant,
        // numbered 1.
        organ->Tremulants[0]->number = 1;
        organ->NumberOfTremulants = 1;
        // The fixture's divisional has no combination behind it to save.
        organ->Manuals[1].divisionals.clear();
        // Every console control has its place in both layouts, as a read
        // disposition has, so that what is saved reads back.
        const auto layouts = [this](OrgDispControl& control) {
            // Each control gets one slot per layout of the organ. This is why a new manual later
            // shows two entries in displayedPerLayout.
            control.SetLayoutCount(organ->NLay);
        };
        for (OrgManual& manual : organ->Manuals) {
            for (auto& stop : manual.stops)
                layouts(*stop);
            for (auto& coupler : manual.couplers)
                layouts(*coupler);
        }
        for (auto& tremulant : organ->Tremulants)
            layouts(*tremulant);
        for (auto& piston : organ->Pistons)
            layouts(*piston);
        for (auto& general : organ->Generals)
            layouts(*general);
        for (auto& label : organ->Labels)
            layouts(*label);
        for (auto& enclosure : organ->Enclosures)
            layouts(*enclosure);
        layouts(*organ->BassCoupler);
        layouts(*organ->DiscantCoupler);
        // The engine's open finds exactly one output device, under the JACK API of the fake audio.
        // The fake's log then records each close and open the engine makes.
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"out", true}};
        engine = std::make_unique<OrgSound>();
        // Both asserts make every test start with the sound open. The "(sounding)" steps rely on
        // this, since they mean a question was asked before any close.
        ASSERT_TRUE(engine->OpenAllSounds());
        ASSERT_GT(engine->openPorts.load(), 0);
        // Each question is written into the same log as the engine's close and open entries. Its
        // caption is tagged with whether ports were open at that moment, so Steps shows the
        // questions and the audio restarts in the order they happened.
        TestPrompt().onAsk = [this](const AskedQuestion& q) {
            audio.log.push_back("ask " + std::string(q.caption.utf8_str()) +
                                (engine->openPorts.load() > 0 ? " (sounding)" : " (closed)"));
        };
        // The tree is built, then the log is cleared, so the opens made during setup never show up
        // in a test's Steps.
        editor->BuildTree();
        audio.log.clear();
    }
    void TearDown() override
    {
        // The hook captures this and the engine, so it is removed before anything it refers to is
        // torn down.
        TestPrompt().onAsk = nullptr;
        EditorGui::TearDown();
        // The engine is reset last: after the base teardown, after the save thread is joined, and
        // after pending events are processed.
        SaveDispThread::Join();
        wxTheApp->ProcessPendingEvents();
        engine.reset();
    }

    wxString Path(const std::string& name) const { return wxString::FromUTF8(dir.File(name)); }

    // The questions and the engine's closing and opening since the last
    // call, in order; repeated opens of one restart count once.
    std::vector<std::string> Steps()
    {
        std::vector<std::string> steps;
        for (const std::string& line : audio.log) {
            std::string step;
            if (line.rfind("ask ", 0) == 0)
                step = line;
            else if (line == "close")
                step = "close";
            else if (line.rfind("open ", 0) == 0)
                step = "open";
            if (!step.empty() &&
                (steps.empty() || steps.back() != step || step.rfind("ask", 0) == 0))
                steps.push_back(step);
        }
        // Clearing the log means each call reports only what happened since the previous call or
        // the last Act.
        audio.log.clear();
        return steps;
    }

    // The button pressed with the item selected through the tree.
    void Act(int button, int type, int parentIndex, int index)
    {
        // The tree is rebuilt first so the selection finds items the test changed directly in the
        // organ.
        editor->BuildTree();
        Select(type, parentIndex, index);
        // Only the record of past questions and the audio log are cleared here. Answers scripted
        // before the press, as in Answer({wxYES}) followed by DeleteOn, stay queued for the press.
        TestPrompt().asked.clear();
        audio.log.clear();
        Press(button);
    }
    void AddOn(int type, int parentIndex, int index)
    {
        Act(DispoEd::ID_Add, type, parentIndex, index);
    }
    void DeleteOn(int type, int parentIndex, int index)
    {
        Act(DispoEd::ID_Delete, type, parentIndex, index);
    }

    // Returns the message texts of the questions asked since the last Act, in the order they were
    // asked.
    std::vector<wxString> Texts() const
    {
        std::vector<wxString> texts;
        for (const AskedQuestion& q : TestPrompt().asked)
            texts.push_back(q.message);
        return texts;
    }
    const AskedQuestion* LastAsked() const
    {
        // Returns null when no question was asked since the last Act.
        return TestPrompt().asked.empty() ? nullptr : &TestPrompt().asked.back();
    }

    // The auto-save writes the file; it is read back as the program reads
    // a disposition.
    std::unique_ptr<OrgFile> SavedAndParsed()
    {
        // Firing the timer runs the auto-save at once instead of waiting for it.
        editor_test::FireAutoSaveTimer(*editor);
        SavedDisposition reread = ReadSavedDisposition(Path("A.disp"));
        // On a failed read the parser's error text goes into the failure message, and the returned
        // organ is null.
        EXPECT_TRUE(reread.organ) << reread.error.utf8_str();
        return std::move(reread.organ);
    }

    // Only the file's existence matters to the editor's checks, so its content is arbitrary.
    void WritePipesFile() { std::ofstream(dir.File("A.pipes")) << "cache"; }

    // Empties manual `m` and sets the manual range.
    void Range(int first, int last)
    {
        // Sets the range of manuals in use. Each manual from max(first, 0) to last is given its
        // own index as manualIndex. For example, Range(1, 2) marks manuals 1 and 2 and leaves the
        // pedal slot 0 outside the range.
        organ->FirstManual = static_cast<int16_t>(first);
        organ->LastManual = static_cast<int16_t>(last);
        for (int m = std::max(first, 0); m <= last; ++m)
            organ->Manuals[m].manualIndex = static_cast<int16_t>(m);
    }

    // Declaration order is initialisation order: config is opened from settings, so settings must
    // come before it.
    TestSettings settings;
    OrgConfig& config = settings.Open();
    TempDir dir;
    FakeAudio audio;
    std::unique_ptr<OrgSound> engine;
};

// The log entry for the editor's confirmation box ("Check it") when it is asked while the sound is
// still open.
const std::string Sounding = "ask Check it (sounding)";

// ---- Manuals ----

TEST_F(StructureEditGui, AddingAManualOffersThePedalAndTakesTheNextFreeInput)
{
    // One press of "&Add" on the Manuals node, with the range and the MIDI inputs of the manuals
    // in use set beforehand.
    struct Case {
        const char* name;
        int first, last;
        std::vector<int> inputs; // of the manuals first..last
        int answer;              // to the pedal question; 0 when none is expected
        int number;              // the new manual; -1 none
        int keys, input;
        const char* refusal;
    };
    // For example, in "pedal" the manuals 1..2 use inputs 2 and 3, and answering Yes creates
    // manual 0 with 25 keys on input 1. In "pedal, input 1 taken" the new pedal gets input 2. When
    // FirstManual is already 0 the pedal question is not expected at all (answer 0).
    const Case cases[] = {
        {"pedal", 1, 2, {2, 3}, wxYES, 0, 25, 1, nullptr},
        {"pedal, input 1 taken", 1, 2, {1, 3}, wxYES, 0, 25, 2, nullptr},
        {"third manual", 1, 2, {1, 2}, wxNO, 3, 49, 4, nullptr},
        {"third manual, input 4 taken", 1, 2, {4, 2}, wxNO, 3, 49, 1, nullptr},
        {"cancel", 1, 2, {1, 2}, wxCANCEL, -1, 0, 0, nullptr},
        {"all used",
         0,
         6,
         {1, 2, 3, 4, 5, 6, 6},
         0,
         -1,
         0,
         0,
         "All manuals are used, can not add more."},
        {"all used but the pedal",
         1,
         6,
         {1, 2, 3, 4, 5, 6},
         wxNO,
         -1,
         0,
         0,
         "All manuals are used, can not add more."},
        {"all inputs taken", 0, 5, {1, 2, 3, 4, 5, 6}, 0, 6, 49, 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with the Swell's stops destroyed and the list emptied.
        for (auto& stop : organ->Manuals[2].stops)
            stop.reset();
        organ->Manuals[2].stops.clear();
        Range(c.first, c.last);
        // The inputs are given to the manuals in order from c.first, so inputs[0] belongs to
        // manual c.first.
        for (size_t k = 0; k < c.inputs.size(); ++k)
            organ->Manuals[c.first + static_cast<int>(k)].midiInput =
                static_cast<int16_t>(c.inputs[k]);
        if (c.answer != 0)
            TestPrompt().Answer({c.answer});
        AddOn(Manuals, 0, 0);
        std::vector<std::string> expected;
        if (c.answer != 0)
            expected.push_back("ask New manual selection (sounding)");
        if (c.refusal != nullptr)
            expected.push_back("ask Message (sounding)");
        // Adding a manual restarts nothing: only questions appear, all while sounding.
        EXPECT_EQ(Steps(), expected) << "a manual never closes the sound";
        if (c.answer != 0) {
            const AskedQuestion& q = TestPrompt().asked.front();
            EXPECT_EQ(q.message, "Do you want to add a Pedal to the disposition?");
            // Both Yes/No and Cancel are offered, and Cancel ("cancel") leaves the range as it
            // was.
            EXPECT_EQ(q.style & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
        }
        if (c.refusal != nullptr)
            EXPECT_EQ(LastAsked()->message, c.refusal);
        // On Cancel or refusal, both ends of the range are unchanged.
        if (c.number < 0) {
            EXPECT_EQ(organ->FirstManual, c.first);
            EXPECT_EQ(organ->LastManual, c.last);
            continue;
        }
        const OrgManual& added = organ->Manuals[c.number];
        // A pedal extends the range downwards to 0; any other manual extends LastManual upwards.
        EXPECT_EQ(c.number == 0 ? organ->FirstManual : organ->LastManual, c.number);
        EXPECT_EQ(added.name, ManualLabels[c.number]);
        EXPECT_EQ(added.logicalKeyCount, c.keys);
        EXPECT_EQ(added.accessibleKeyCount, c.keys);
        EXPECT_EQ(added.midiInput, c.input);
        EXPECT_EQ(added.firstMidiNote, 36);
        EXPECT_TRUE(added.displayed);
        // Two entries, one per layout of the fixture, so the new manual can be saved and read back
        // like the others.
        EXPECT_EQ(added.displayedPerLayout.size(), 2u);
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->type, Manual);
        EXPECT_EQ(Selected()->index, c.number);
    }
}

TEST_F(StructureEditGui, TheNewPedalIsSavedAndReadBack)
{
    // Manual 0 is emptied and left outside the range. With inputs 2 and 3 taken, the pedal is
    // expected to get input 1.
    Range(1, 2);
    for (auto& stop : organ->Manuals[0].stops)
        stop.reset();
    organ->Manuals[0].stops.clear();
    organ->Manuals[1].midiInput = 2;
    organ->Manuals[2].midiInput = 3;
    TestPrompt().Answer({wxYES});
    AddOn(Manuals, 0, 0);
    // The in-memory range changes before the save, and the reread file must agree: 0..2, 25 keys,
    // input 1.
    ASSERT_EQ(organ->FirstManual, 0);
    auto parsed = SavedAndParsed();
    EXPECT_EQ(parsed->FirstManual, 0);
    EXPECT_EQ(parsed->LastManual, 2);
    EXPECT_EQ(parsed->Manuals[0].accessibleKeyCount, 25);
    EXPECT_EQ(parsed->Manuals[0].midiInput, 1);
}

TEST_F(StructureEditGui, OnlyAnEmptyLastManualOrPedalThatNothingPointsAtIsDeleted)
{
    // Pedal, Main (coupler 3 towards the pedal) and Swell (one stop).
    DeleteOn(Manual, 0, 2);
    // The Swell still has its Gedackt, so the delete is refused before any question.
    EXPECT_EQ(Texts(), std::vector<wxString>{
                           "Can not delete a manual if it has objects.\nPlease first delete all "
                           "stops, couplers, divisionals and tremulants."});
    // The three helpers added next sit on the Swell itself. Only the Main's coupler pointing at
    // the Swell makes a block, which shows that couplers a manual owns are not among the objects
    // checked here.
    organ->Manuals[2].stops.clear();
    // Couplers of the software frame do not count.
    for (int number : {720, 821, 922}) {
        OrgCoupler& helper = organ.AddCoupler(2, "frame");
        helper.number = number;
    }
    // Aiming the Main's first coupler at manual 2 makes the Swell a coupler destination. The
    // refusal names that coupler ("II/I").
    organ->Manuals[1].couplers[0]->destinationManual = 2;
    DeleteOn(Manual, 0, 2);
    EXPECT_EQ(Texts(), std::vector<wxString>{"Can not delete the manual, because it is the "
                                             "destination of the following coupler(s):\nII/I"});
    organ->Manuals[1].couplers[0]->destinationManual = 0;
    // No leaves the range at 0..2, while Yes shrinks LastManual to 1. The box is asked with No as
    // the default button.
    TestPrompt().Answer({wxNO});
    DeleteOn(Manual, 0, 2);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{"Swell\nAre you sure you want to delete this manual?"});
    EXPECT_EQ(LastAsked()->caption, "Check it");
    EXPECT_EQ(LastAsked()->style & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    EXPECT_EQ(organ->LastManual, 2);
    TestPrompt().Answer({wxYES});
    DeleteOn(Manual, 0, 2);
    EXPECT_EQ(organ->LastManual, 1);
    // Deleting shortens the range but does not empty the manual's record: the three helpers are
    // still in its table.
    EXPECT_EQ(organ->Manuals[2].couplers.size(), 3u) << "the record stays as it was";
    // Only the last press is shown: one question while sounding, and no close, since deleting a
    // manual does not restart the sound.
    EXPECT_EQ(Steps(), std::vector<std::string>{Sounding});

    // Not the last one, and not the only one.
    struct Case {
        int first, last, deleted;
        const char* text;
    };
    const Case cases[] = {
        {1, 3, 2, "Only the last manual (or the pedal) is deletable."},
        {1, 3, 1, "Only the last manual (or the pedal) is deletable."},
        {0, 1, 0, "Can not delete the first and only manual!"},
        {0, 1, 1, "Can not delete the first and only manual!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        // All seven manuals are emptied so that only the position rule can refuse.
        for (int m = 0; m < 7; ++m) {
            organ->Manuals[m].stops.clear();
            organ->Manuals[m].couplers.clear();
            organ->Manuals[m].divisionals.clear();
        }
        // {1,3,2} is a middle manual and {1,3,1} the first non-pedal manual of three. Both are
        // refused. With the range 0..1, neither the pedal nor manual 1 may go.
        Range(c.first, c.last);
        DeleteOn(Manual, 0, c.deleted);
        EXPECT_EQ(Texts(), std::vector<wxString>{c.text});
        EXPECT_EQ(organ->FirstManual, c.first);
        EXPECT_EQ(organ->LastManual, c.last);
    }
}

// ---- Stops ----

TEST_F(StructureEditGui, ANewStopTakesTheFreeNameNumberAndWindchest)
{
    // Names S.1 and S.3 on the Swell; numbers 1, 2 and 4 in use.
    organ->Manuals[2].stops[0]->name = "S.1";
    // After SetUp's numbering is overwritten, numbers 1, 2, 4, 5, 6 and 7 are in use, so the
    // smallest free is 3. S.1 and S.3 are taken, so the new name is S.2.
    organ.AddStop(2, "S.3").number = 4;
    organ->Manuals[0].stops[0]->number = 1;
    organ->Manuals[1].stops[0]->number = 2;
    organ->Manuals[1].stops[1]->number = 5;
    organ->Manuals[1].stops[2]->number = 6;
    organ->Manuals[2].stops[0]->number = 7;
    organ->Manuals[2].stops[0]->WindchestGroup = 2;
    AddOn(Stops, 2, 0);
    // Adding a stop closes the sound around the change and opens it again, with no question
    // because no .pipes file exists.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"close", "open"}));
    EXPECT_GT(engine->openPorts.load(), 0);
    ASSERT_EQ(organ->Manuals[2].stops.size(), 3u);
    const OrgStop& added = *organ->Manuals[2].stops[2];
    EXPECT_EQ(added.name, "S.2");
    EXPECT_EQ(added.number, 3);
    EXPECT_EQ(added.WindchestGroup, 2) << "that of the manual's first stop";
    EXPECT_TRUE(added.displayed);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, Stop);
    EXPECT_EQ(Selected()->index, 2);

    auto parsed = SavedAndParsed();
    ASSERT_EQ(parsed->Manuals[2].stops.size(), 3u);
    EXPECT_EQ(parsed->Manuals[2].stops[2]->name, "S.2");
    EXPECT_EQ(parsed->Manuals[2].stops[2]->number, 3);

    // An empty manual: its own windchest group when there is one.
    for (int groups : {1, 3}) {
        SCOPED_TRACE(groups);
        // Windchests[0] is kept and `groups` entries are appended, so the groups are numbered from
        // 1. With an empty Swell the new stop takes group 1 when there is one group and group 3
        // when there are three.
        organ->Windchests.resize(1);
        for (int g = 0; g < groups; ++g)
            organ->Windchests.push_back(std::make_unique<OrgWindchest>());
        organ->Manuals[2].stops.clear();
        AddOn(Stops, 2, 0);
        ASSERT_EQ(organ->Manuals[2].stops.size(), 1u);
        EXPECT_EQ(organ->Manuals[2].stops[0]->WindchestGroup, groups == 1 ? 1 : 3);
    }
}

TEST_F(StructureEditGui, The65thStopIsRefusedWithTheSoundPlaying)
{
    // The Swell is filled to 64 stops, the largest count allowed per manual.
    while (organ->Manuals[2].stops.size() < 64)
        organ.AddStop(2, "more");
    AddOn(Stops, 2, 0);
    EXPECT_EQ(Texts(), std::vector<wxString>{
                           "Reached the limit of stops per manual (max. 64), can not add more!"});
    EXPECT_EQ(LastAsked()->caption, "Message");
    EXPECT_EQ(Steps(), std::vector<std::string>{"ask Message (sounding)"});
    EXPECT_EQ(organ->Manuals[2].stops.size(), 64u);
    // A refused add leaves the auto-save timer stopped, because nothing changed.
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
}

TEST_F(StructureEditGui, DeletingAStopChecksPipesAndPistonsAndKeepsTheLaterStopsAndTheirPistons)
{
    OrgStop& octave = *organ->Manuals[1].stops[1];
    OrgStop& mixture = *organ->Manuals[1].stops[2];
    OrgPiston& piston = *organ->Pistons[0];
    // A piston's objectNumber names the stop's place in its manual, not its number. Place 1 on the
    // Main is the Octave.
    piston.kindText = "STOP";
    piston.manualIndex = 1;
    piston.objectNumber = 1;

    // With a pipe, the refusal comes before the piston check. Once the pipe count is 0, the piston
    // check refuses instead.
    octave.NumberOfLogicalPipes = 1;
    DeleteOn(Stop, 1, 1);
    EXPECT_EQ(Texts(), std::vector<wxString>{"Can not delete a stop if it has pipes."});
    octave.NumberOfLogicalPipes = 0;
    DeleteOn(Stop, 1, 1);
    EXPECT_EQ(Texts(), std::vector<wxString>{
                           "Can not delete the stop, because it is referenced by:\nPiston"});
    // The last refusal is a message asked while sounding, with no restart around it.
    EXPECT_EQ(Steps(), std::vector<std::string>{"ask Message (sounding)"});

    // The piston is moved to place 2, the Mixture, so nothing refers to the Octave any more and
    // the delete can go ahead.
    piston.objectNumber = 2; // the Mixture
    const int mixtureNumber = mixture.number;
    TestPrompt().Answer({wxYES});
    DeleteOn(Stop, 1, 1);
    EXPECT_EQ(Texts(), std::vector<wxString>{"Octave\nAre you sure you want to delete this stop?"});
    // The confirmation is asked while sounding. Only then is the sound closed for the change and
    // opened again.
    EXPECT_EQ(Steps(), (std::vector<std::string>{Sounding, "close", "open"}));
    EXPECT_GT(engine->openPorts.load(), 0);
    ASSERT_EQ(organ->Manuals[1].stops.size(), 2u);
    EXPECT_EQ(organ->Manuals[1].stops[1].get(), &mixture);
    // The later stop moves down a place but keeps its stop number. Only place-based references,
    // such as the piston, are shifted down by one (2 to 1).
    EXPECT_EQ(mixture.number, mixtureNumber);
    EXPECT_EQ(piston.objectNumber, 1) << "the piston follows the Mixture";
    ASSERT_NE(Selected(), nullptr);
    // After the delete, the selection lands on the stop now at the deleted place.
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()), "Mixture");

    auto parsed = SavedAndParsed();
    ASSERT_EQ(parsed->Manuals[1].stops.size(), 2u);
    EXPECT_EQ(parsed->Manuals[1].stops[1]->name, "Mixture");
    ASSERT_EQ(parsed->Pistons.size(), 1u);
    EXPECT_EQ(parsed->Pistons[0]->objectNumber, 1);
}

TEST_F(StructureEditGui, APanelObjectStaysWithItsPlaceWhenAStopIsDeleted)
{
    // Knob A shows the Octave (place 1), Knob B the Mixture (place 2).
    OrgStop* octave = organ->Manuals[1].stops[1].get();
    OrgStop* mixture = organ->Manuals[1].stops[2].get();
    panel->panel->objects[0].control = octave;
    panel->panel->objects[1].control = mixture;
    TestPrompt().Answer({wxYES});
    // Place 0 (the Principal) is deleted. Panel objects are tied to places: object 0 (place 1) now
    // shows what moved into place 1, the Mixture, and object 1 (place 2) points at nothing because
    // place 2 no longer exists.
    DeleteOn(Stop, 1, 0);
    ASSERT_EQ(organ->Manuals[1].stops.size(), 2u);
    EXPECT_EQ(panel->panel->objects[0].control, mixture) << "place 1 now holds the Mixture";
    EXPECT_EQ(panel->panel->objects[1].control, nullptr) << "place 2 is gone";

    // An add leaves every link where it was.
    AddOn(Stops, 1, 0);
    EXPECT_EQ(panel->panel->objects[0].control, mixture);
}

// ---- Couplers ----

TEST_F(StructureEditGui, CouplersAreAddedWithinTheLimitsAndAnUnsetOneIsOfferedInstead)
{
    // On the Swell, which has no couplers, the new coupler gets number 1, points at its own
    // manual, has no key shift and is displayed, and the sound is restarted around it.
    AddOn(Couplers, 2, 0);
    ASSERT_EQ(organ->Manuals[2].couplers.size(), 1u);
    const OrgCoupler& added = *organ->Manuals[2].couplers[0];
    EXPECT_EQ(added.number, 1);
    EXPECT_EQ(added.destinationManual, 2);
    EXPECT_EQ(added.keyShift, 0);
    EXPECT_TRUE(added.displayed);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"close", "open"}));

    // The new one is not set up yet: it is offered again.
    AddOn(Couplers, 2, 0);
    EXPECT_EQ(Texts(), std::vector<wxString>{"A new coupler already exists, use this."});
    EXPECT_EQ(organ->Manuals[2].couplers.size(), 1u);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, Coupler);
    EXPECT_EQ(Selected()->parentIndex, 2);

    // 16 of the disposition on a manual; those of the software frame aside.
    organ->Manuals[2].couplers[0]->keyShift = 5;
    for (int k = 0; k < 15; ++k) {
        OrgCoupler& c = organ.AddCoupler(2, "c");
        c.number = 10 + k;
        c.keyShift = 7;
    }
    organ.AddCoupler(2, "frame").number = 821;
    AddOn(Couplers, 2, 0);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{
                  "Reached the limit of couplers per manual (max. 16), can not add more!"});

    // 90 in the organ: no coupler, and no bass coupler either.
    for (int m = 0; m <= 2; ++m)
        organ->Manuals[m].couplers.clear();
    // Ninety couplers numbered 1..90, spread over manuals 0..2 by number % 3, fill the organ-wide
    // limit.
    for (int number = 1; number <= 90; ++number) {
        OrgCoupler& c = organ.AddCoupler(number % 3, "many");
        c.number = number;
        c.keyShift = 2;
    }
    AddOn(Couplers, 0, 0);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{"Reached the limit of couplers (max. 90), can not add more!"});
    // The bass coupler (index -1 under manual 0) is refused by the same organ-wide limit, and its
    // number stays 898.
    AddOn(Coupler, 0, -1);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{"Reached the limit of couplers (max. 90), can not add more!"});
    EXPECT_EQ(organ->BassCoupler->number, 898);
}

TEST_F(StructureEditGui, ADeletedCouplerGoesBackToTheSoftwareFrameOrIsRemoved)
{
    // A coupler from the Swell towards the Main, placed directly in the table with a number in
    // use.
    OrgCoupler& unison = *organ->Manuals[2].couplers.emplace_back(std::make_unique<OrgCoupler>());
    unison.name = "II+I";
    unison.number = 5;
    unison.manualIndex = 2;
    unison.destinationManual = 1;
    unison.displayed = true;
    TestPrompt().Answer({wxYES});
    DeleteOn(Coupler, 2, 0);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{"II+I\nAre you sure you want to delete this coupler?"});
    EXPECT_EQ(Steps(), (std::vector<std::string>{Sounding, "close", "open"}));
    // Deleting it keeps the entry in the table, renumbered to 821 and hidden.
    ASSERT_EQ(organ->Manuals[2].couplers.size(), 1u) << "kept in the table";
    EXPECT_EQ(unison.number, 821);
    EXPECT_FALSE(unison.displayed);

    // The Main now holds its two couplers at places 0 and 1, so I+I, aimed at its own manual, is
    // at place 2. The piston at place 2 blocks its delete.
    OrgCoupler& self = organ.AddCoupler(1, "I+I");
    self.number = 6;
    self.destinationManual = 1;
    OrgPiston& piston = *organ->Pistons[0];
    piston.kindText = "COUPLER";
    piston.manualIndex = 1;
    piston.objectNumber = 2;
    DeleteOn(Coupler, 1, 2);
    EXPECT_EQ(Texts(), std::vector<wxString>{
                           "This coupler can not be deleted, because it is used by: \nPiston"});
    // The piston is moved to place 3, the "after" coupler added next. I+I, unlike II+I, is taken
    // out of the table, and the piston moves down with its coupler to place 2.
    piston.objectNumber = 3; // a coupler after the deleted one
    organ.AddCoupler(1, "after").number = 7;
    organ->Manuals[1].couplers.back()->keyShift = 4;
    TestPrompt().Answer({wxYES});
    DeleteOn(Coupler, 1, 2);
    ASSERT_EQ(organ->Manuals[1].couplers.size(), 3u) << "removed";
    EXPECT_EQ(organ->Manuals[1].couplers[2]->name, "after");
    EXPECT_EQ(piston.objectNumber, 2) << "the piston follows its coupler";
}

TEST_F(StructureEditGui, TheBassCouplerIsTakenIntoAndOutOfTheDispositionByItsNumber)
{
    OrgCoupler& bass = *organ->BassCoupler;
    bass.couplerFlags = OrgCoupler::FlagBass;
    // Adding the bass coupler gives it number 1 and answers with a message while sounding, without
    // restarting the sound.
    AddOn(Coupler, 0, -1);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{"The object has been successfully added to the disposition."});
    EXPECT_EQ(bass.number, 1);
    EXPECT_EQ(Steps(), std::vector<std::string>{"ask Message (sounding)"});
    // A second add is refused. Delete returns the number to 898, and a second delete is refused.
    AddOn(Coupler, 0, -1);
    EXPECT_EQ(Texts(), std::vector<wxString>{"This coupler is already part of the disposition."});
    DeleteOn(Coupler, 0, -1);
    EXPECT_EQ(Texts(), std::vector<wxString>{"Bass coupler\nThe coupler has been successfully "
                                             "removed from disposition.\nNow it is only part of "
                                             "the software frame."});
    EXPECT_EQ(bass.number, 898);
    DeleteOn(Coupler, 0, -1);
    EXPECT_EQ(Texts(), std::vector<wxString>{"This coupler is not part of the disposition."});

    // 100 is outside for "&Add" and inside for "&Delete"; 101 outside for both.
    bass.number = 100;
    AddOn(Coupler, 0, -1);
    EXPECT_EQ(bass.number, 1);
    bass.number = 100;
    DeleteOn(Coupler, 0, -1);
    EXPECT_EQ(bass.number, 898);
    bass.number = 101;
    DeleteOn(Coupler, 0, -1);
    EXPECT_EQ(Texts(), std::vector<wxString>{"This coupler is not part of the disposition."});
    EXPECT_EQ(bass.number, 101);
}

// ---- Windchests ----

TEST_F(StructureEditGui, WindchestGroupsAreAddedAndDeletedWithTheirChecks)
{
    // The table has an entry 0 plus three groups numbered 1..3. The new group goes to index 4, is
    // named after that index, gets panpot 64, and raises the count to 4.
    organ->Windchests.resize(4);
    organ->Windchests[3] = std::make_unique<OrgWindchest>();
    organ->NumberOfWindchestGroups = 3;
    AddOn(Windchests, 0, 0);
    ASSERT_EQ(organ->Windchests.size(), 5u);
    EXPECT_EQ(organ->Windchests[4]->name, "Windchest #4");
    EXPECT_EQ(organ->Windchests[4]->Panpot.Load(), 64);
    EXPECT_EQ(organ->NumberOfWindchestGroups, 4);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"close", "open"}));

    // Used by stops: one line per stop.
    DeleteOn(Windchest, 0, 0);
    EXPECT_EQ(Texts(), std::vector<wxString>{
                           "Windchest can not be deleted, because it is used by:\nPed->Subbass"
                           "\nMain->Principal\nMain->Octave\nMain->Mixture\nSwell->Gedackt"});

    // A later group: the stops on the groups above it follow.
    organ->Manuals[2].stops[0]->WindchestGroup = 4;
    TestPrompt().Answer({wxYES});
    DeleteOn(Windchest, 0, 1);
    EXPECT_EQ(Texts(), std::vector<wxString>{"Are you sure you want to delete windchest?"});
    EXPECT_EQ(Steps(), (std::vector<std::string>{Sounding, "close", "open"}));
    EXPECT_EQ(organ->Windchests.size(), 4u);
    EXPECT_EQ(organ->Manuals[2].stops[0]->WindchestGroup, 3);

    // Thirteen entries are twelve groups, the limit.
    while (organ->Windchests.size() < 13)
        organ->Windchests.push_back(std::make_unique<OrgWindchest>());
    AddOn(Windchests, 0, 0);
    EXPECT_EQ(Texts(), std::vector<wxString>{
                           "Reached the limit of windchests (max. 12), can not add more!"});

    // With the table cut to entry 0 plus one group, and no stops left, the only refusal left is
    // that the last group can't be deleted.
    organ->Windchests.resize(2);
    for (OrgManual& manual : organ->Manuals)
        manual.stops.clear();
    DeleteOn(Windchest, 0, 0);
    EXPECT_EQ(Texts(), std::vector<wxString>{"Can not delete the only one windchest!"});
}

// ---- Tremulants and enclosures ----

TEST_F(StructureEditGui, DeletingATremulantRenumbersTheLaterOnesAndTheListsThatNameThem)
{
    // Tremulants 2..4 follow the fixture's tremulant 1, each numbered as its place plus one.
    for (int k = 2; k <= 4; ++k)
        organ.Add(organ->Tremulants, ("Trem " + std::to_string(k)).c_str()).number = k;
    organ->NumberOfTremulants = 4;
    OrgWindchest& chest = *organ->Windchests[1];
    chest.NumberOfTremulants = 1;
    // A group's tremulant list holds places from 0, so 2 is the third tremulant, "Trem 3".
    chest.Tremulants[0] = 2; // tremulant 3
    // A piston aimed at tremulant 2 blocks it.
    OrgPiston& piston = *organ->Pistons[0];
    piston.kindText = "TREMULANT";
    // A TREMULANT piston also names a place. At 1 it blocks Trem 2; moved to 0 it points at the
    // first tremulant, which stays.
    piston.objectNumber = 1;
    DeleteOn(Tremulant, 0, 1);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{"Can not delete this tremulant, it is used by:\nPiston"});
    piston.objectNumber = 0;
    TestPrompt().Answer({wxYES});
    DeleteOn(Tremulant, 0, 1);
    EXPECT_EQ(Texts(), std::vector<wxString>{"Trem 2\nDelete this tremulant?"});
    // Deleting a tremulant restarts the sound, with the question asked before the close.
    EXPECT_EQ(Steps(), (std::vector<std::string>{Sounding, "close", "open"}))
        << "the audio thread reads the tremulants";
    ASSERT_EQ(organ->Tremulants.size(), 3u);
    EXPECT_EQ(organ->Tremulants[1]->name, "Trem 3");
    // Later tremulants move down a place and are renumbered to match it. The group's list entry
    // moves from 2 to 1 with Trem 3.
    EXPECT_EQ(organ->Tremulants[1]->number, 2);
    EXPECT_EQ(organ->Tremulants[2]->number, 3);
    EXPECT_EQ(chest.Tremulants[0], 1) << "the group now lists tremulant 2";

    // Used only by a windchest group: the question names it.
    TestPrompt().Answer({wxYES});
    DeleteOn(Tremulant, 0, 1);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{"Trem 3\nDelete this tremulant? It is used by:\nChest A"});
    EXPECT_EQ(chest.NumberOfTremulants, 0);

    while (organ->Tremulants.size() < 10)
        organ.Add(organ->Tremulants, "more");
    AddOn(Tremulants, 0, 0);
    EXPECT_EQ(Texts(), std::vector<wxString>{
                           "Reached the limit of tremulants (max. 10), can not add more!"});
    // With two tremulants left, the new one is named T.1, the smallest free name, and numbered 3,
    // its place plus one.
    organ->Tremulants.resize(2);
    AddOn(Tremulants, 0, 0);
    ASSERT_EQ(organ->Tremulants.size(), 3u);
    EXPECT_EQ(organ->Tremulants[2]->name, "T.1");
    EXPECT_EQ(organ->Tremulants[2]->number, 3);
}

TEST_F(StructureEditGui, EnclosuresRebuildTheMetersAndKeepToSix)
{
    // The new enclosure is named E.1, numbered 2 with MIDI input 1, raises the count to 2, and has
    // the frame rebuild its meters once.
    AddOn(Enclosures, 0, 0);
    ASSERT_EQ(organ->Enclosures.size(), 2u);
    EXPECT_EQ(organ->Enclosures[1]->name, "E.1");
    EXPECT_EQ(organ->Enclosures[1]->number, 2);
    EXPECT_EQ(organ->Enclosures[1]->midiInputNumber, 1);
    EXPECT_EQ(organ->NumberOfEnclosures, 2);
    EXPECT_EQ(frameLink.meterBuilds, 1);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"close", "open"}));

    organ->Windchests[2]->NumberOfEnclosures = 1;
    // The group lists enclosure place 1, E.1. When place 0 (Swell box) is deleted, E.1 moves to
    // place 0, is renumbered 1, and the group's entry follows to 0.
    organ->Windchests[2]->Enclosures[0] = 1;
    TestPrompt().Answer({wxYES});
    DeleteOn(Enclosure, 0, 0);
    EXPECT_EQ(Texts(), std::vector<wxString>{"Swell box\nDelete this enclosure?"});
    ASSERT_EQ(organ->Enclosures.size(), 1u);
    EXPECT_EQ(organ->Enclosures[0]->name, "E.1");
    EXPECT_EQ(organ->Enclosures[0]->number, 1);
    EXPECT_EQ(organ->Windchests[2]->Enclosures[0], 0);
    EXPECT_EQ(frameLink.meterBuilds, 2);
    EXPECT_EQ(Steps(), (std::vector<std::string>{Sounding, "close", "open"}));

    // Deleting E.1 now names the group that uses it in the question, and No keeps it.
    TestPrompt().Answer({wxNO});
    DeleteOn(Enclosure, 0, 0);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{"E.1\nDelete this enclosure? It is used by:\nChest B"});
    EXPECT_EQ(organ->Enclosures.size(), 1u);

    // Six enclosures are the limit.
    while (organ->Enclosures.size() < 6)
        organ.AddEnclosure("more");
    AddOn(Enclosures, 0, 0);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{"Reached the limit of enclosures (max. 6), can not add more!"});
}

// ---- The .pipes cache ----

TEST_F(StructureEditGui, ThePipesCacheIsDeletedAfterOneQuestionThatCanBeMadePermanent)
{
    // The one question asked before deleting the .pipes cache, with a box to make the answer
    // permanent.
    const wxString question =
        "Some modified data is stored in the .PIPES file, too. It must be deleted now.\nYou can "
        "regenerate it any time using the Pelmora/PIPES creation menu.";
    // No cache: no question.
    AddOn(Stops, 2, 0);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(organ->Manuals[2].stops.size(), 2u);

    // Ticked and No: nothing happens, and the question comes back.
    WritePipesFile();
    TestPrompt().AnswerChecked({{wxCANCEL, true}});
    AddOn(Stops, 2, 0);
    EXPECT_EQ(Texts(), std::vector<wxString>{question});
    EXPECT_EQ(Steps(), std::vector<std::string>{"ask Pelmora (sounding)"});
    EXPECT_EQ(organ->Manuals[2].stops.size(), 2u);
    EXPECT_TRUE(fs::exists(dir.File("A.pipes")));
    EXPECT_EQ(config.GetPipesFileDelete(), 1);

    // Ticked and Yes: deleted now, and later without asking.
    TestPrompt().AnswerChecked({{wxOK, true}});
    AddOn(Stops, 2, 0);
    EXPECT_EQ(Texts(), std::vector<wxString>{question});
    EXPECT_FALSE(fs::exists(dir.File("A.pipes")));
    EXPECT_EQ(organ->Manuals[2].stops.size(), 3u);
    EXPECT_EQ(config.GetPipesFileDelete(), 2);
    WritePipesFile();
    AddOn(Windchests, 0, 0);
    EXPECT_TRUE(Texts().empty());
    EXPECT_FALSE(fs::exists(dir.File("A.pipes")));
    EXPECT_EQ(organ->Windchests.size(), 4u);
}

// Makes the cache undeletable while it lives: a read-only folder, or for
// root (who deletes from one anyway) the file's immutable flag.
class UndeletableFile {
public:
    // As a normal user, write permission is taken from the folder, which is enough to block
    // unlinking. ok_ is false only when root's immutable flag could not be set.
    UndeletableFile(const std::string& folder, const std::string& file)
        : folder_(folder), file_(file)
    {
        if (geteuid() != 0) {
            fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
            ok_ = true;
            return;
        }
        ok_ = SetImmutable(true);
    }
    ~UndeletableFile()
    {
        // Write permission comes back to the folder, or the flag is cleared, so the temporary
        // folder can be removed afterwards.
        if (geteuid() != 0)
            fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
        else if (ok_)
            SetImmutable(false);
    }
    bool ok() const { return ok_; }

private:
    // The current flags are read first so that only the immutable bit changes. The result is true
    // only if the open, the read and the write all succeeded.
    bool SetImmutable(bool on) const
    {
        const int fd = open(file_.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }
    std::string folder_;
    std::string file_;
    bool ok_ = false;
};

TEST_F(StructureEditGui, ACacheThatCannotBeDeletedStopsTheEdit)
{
    WritePipesFile();
    // Setting 2 deletes the cache without a question, so the only box expected is the failure
    // message.
    config.SetPipesFileDelete(2);
    {
        // The guard lives only for the add. Leaving the block makes the file deletable again
        // before the checks and the cleanup.
        UndeletableFile guard(dir.File(""), dir.File("A.pipes"));
        PELMORA_NEEDS(guard.ok(), "a file system that can keep a file from root (the immutable flag)");
        AddOn(Stops, 2, 0);
    }
    // The failure stops the edit before the sound is touched: no stop is added, and the message is
    // asked while sounding.
    EXPECT_EQ(Texts(), std::vector<wxString>{Path("A.pipes") + "\nFile deletion unsuccessfull!"});
    EXPECT_EQ(organ->Manuals[2].stops.size(), 1u);
    EXPECT_EQ(Steps(), std::vector<std::string>{"ask Message (sounding)"});
    EXPECT_GT(engine->openPorts.load(), 0);
}

// ---- Intonation into the disposition ----

// The Swell's Gedackt with `pipes` pipes, none of them with a sample.
OrgStop& StopWithPipes(OrgManual& manual, int pipes)
{
    // Every per-pipe table is filled to `pipes` entries, so the tables agree with
    // NumberOfLogicalPipes. sampleIndex -1 leaves each pipe without a sample to rebuild.
    OrgStop& stop = *manual.stops[0];
    const size_t n = static_cast<size_t>(pipes);
    stop.NumberOfLogicalPipes = static_cast<int16_t>(pipes);
    stop.LoadCent.assign(n, 0);
    stop.PipeAmpli.assign(n, 100);
    stop.Pipe.assign(n, "pipe.wav");
    stop.ShortRelFile.assign(n, wxString());
    stop.MidRelFile.assign(n, wxString());
    stop.LongRelFile.assign(n, wxString());
    stop.PipeShortRelLimit.assign(n, 0);
    stop.PipeMidRelLimit.assign(n, 0);
    stop.PipePanpot.assign(n, 64);
    stop.PipeVolume.assign(n, 100);
    stop.PipePitch.assign(n, 0);
    stop.PipeHFF.assign(n, 1);
    stop.ADSR.assign(n, 0);
    stop.sampleIndex.assign(n, -1);
    return stop;
}

TEST_F(StructureEditGui, IntonationIsFoldedIntoAmplitudeAndLoadTuningAsFarAsTheyReach)
{
    struct Case {
        const char* what;
        const char* file;
        int amplitude, volume, loadCent, pitch;     // before
        int amplitude2, volume2, loadCent2, pitch2; // after
    };
    // Volume goes into amplitude and pitch into load tuning, keeping the product and the sum. For
    // example, 200 × 150 / 100 gives 300 with volume 100. Likewise 500 × 300 / 100 = 1500 stops at
    // 1000, leaving volume 150. For pitch, 100 + 250 gives 350 with pitch 0, while 1100 + 250 =
    // 1350 stops at 1200 and leaves 150 (−1200 and −150 downwards). A pipe whose file is a
    // reference keeps its pitch, though its volume is still folded.
    const Case cases[] = {
        {"nothing to fold", "p.wav", 100, 100, 0, 0, 100, 100, 0, 0},
        {"volume", "p.wav", 200, 150, 0, 0, 300, 100, 0, 0},
        {"volume beyond the amplitude's range", "p.wav", 500, 300, 0, 0, 1000, 150, 0, 0},
        {"pitch", "p.wav", 100, 100, 100, 250, 100, 100, 350, 0},
        {"pitch beyond the load tuning's range", "p.wav", 100, 100, 1100, 250, 100, 100, 1200, 150},
        {"downwards", "p.wav", 100, 100, -1100, -250, 100, 100, -1200, -150},
        {"a reference keeps its pitch", "REF:001:001:001", 200, 150, 0, 250, 300, 100, 0, 250},
    };
    OrgStop& stop = StopWithPipes(organ->Manuals[2], static_cast<int>(std::size(cases)));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        stop.Pipe[k] = c.file;
        stop.PipeAmpli[k] = static_cast<int16_t>(c.amplitude);
        stop.PipeVolume[k] = static_cast<int16_t>(c.volume);
        stop.LoadCent[k] = static_cast<int16_t>(c.loadCent);
        stop.PipePitch[k] = static_cast<int16_t>(c.pitch);
    }
    RecordingStatusLine status;
    // The loader's count of files read is taken before the fold, to show that no file was read.
    const int64_t filesRead = PipeLoader::FilesRead();
    audio.log.clear();
    // The fold is started as a menu command sent to the editor, not through the tree buttons.
    wxCommandEvent command(wxEVT_MENU, DispoEd::ID_IntonationIntoDispo);
    editor->ProcessWindowEvent(command);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stop.PipeAmpli[k], c.amplitude2);
        EXPECT_EQ(stop.PipeVolume[k], c.volume2);
        EXPECT_EQ(stop.LoadCent[k], c.loadCent2);
        EXPECT_EQ(stop.PipePitch[k], c.pitch2);
    }
    EXPECT_EQ(PipeLoader::FilesRead(), filesRead) << "no pipe had a sample to rebuild";
    // The fold restarts the sound once, starts the auto-save, and reports progress from
    // "Reloading..." to an empty status text. Every percentage it reports lies between 0 and 100.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"close", "open"}));
    EXPECT_GT(engine->openPorts.load(), 0);
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());
    ASSERT_FALSE(status.Texts().empty());
    EXPECT_EQ(status.Texts().front(), "Reloading...");
    EXPECT_EQ(status.Texts().back(), "");
    for (int percent : status.Progress()) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
}

TEST_F(StructureEditGui, AFailedRebuildKeepsThatPipeAsItWasAndStopsTheFold)
{
    OrgStop& stop = StopWithPipes(organ->Manuals[2], 3);
    // All three pipes have pitch 100 and volume 150, so a folded pipe ends with load tuning 100,
    // pitch 0 and amplitude 150.
    for (size_t k = 0; k < 3; ++k) {
        stop.PipePitch[k] = 100;
        stop.PipeVolume[k] = 150;
    }
    // Pipe 1 has a sample, built from a file that is gone.
    stop.Pipe[1] = "missing.wav";
    // Pipe 1 points at sample 0, an empty slot in a one-entry table, and its file does not exist,
    // so rebuilding its sample must fail.
    stop.sampleIndex[1] = 0;
    organ->SampleTable.assign(1, nullptr);
    organ->SampleCount = 1;
    RecordingStatusLine status;
    audio.log.clear();
    wxCommandEvent command(wxEVT_MENU, DispoEd::ID_IntonationIntoDispo);
    editor->ProcessWindowEvent(command);

    // Pipes are folded in order: pipe 0 is done, pipe 1 keeps all its values, and the fold stops
    // there, leaving pipe 2 unchanged.
    EXPECT_EQ(stop.LoadCent[0], 100) << "the pipe before it is folded";
    EXPECT_EQ(stop.PipePitch[0], 0);
    EXPECT_EQ(stop.PipeAmpli[0], 150);
    EXPECT_EQ(stop.LoadCent[1], 0) << "no new tuning without its sample";
    EXPECT_EQ(stop.PipePitch[1], 100);
    EXPECT_EQ(stop.PipeVolume[1], 150);
    EXPECT_EQ(stop.PipeAmpli[1], 100);
    EXPECT_EQ(stop.PipePitch[2], 100) << "the pipes after it are left";
    EXPECT_EQ(stop.PipeVolume[2], 150);
    EXPECT_EQ(organ->SampleTable[0], nullptr);
    // The failure is one message naming the file. The sound still opens again at the end, but the
    // auto-save is not started.
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].caption, "Message");
    EXPECT_TRUE(TestPrompt().asked[0].message.Contains("missing.wav"));
    EXPECT_TRUE(TestPrompt().asked[0].message.Contains("File not found!"));
    const std::vector<std::string> steps = Steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "open") << "the sound comes back";
    EXPECT_GT(engine->openPorts.load(), 0);
    ASSERT_FALSE(status.Texts().empty());
    EXPECT_EQ(status.Texts().back(), "");
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
}

// ---- What every edit shares ----

TEST_F(StructureEditGui, ThePipesQuestionIsNotAskedAgainWhileItIsOpen)
{
    WritePipesFile();
    bool inner = true;
    // The hook runs while the first question is open and asks again from inside it. That inner
    // call returns false without a second box.
    TestPrompt().onAsk = [&inner](const AskedQuestion&) {
        inner = ConfirmPipesFileDeletion(nullptr);
    };
    // OK without the tick deletes the file this time only; the outer call returns true.
    TestPrompt().AnswerChecked({{wxOK, false}});
    EXPECT_TRUE(ConfirmPipesFileDeletion(nullptr));
    EXPECT_FALSE(inner) << "the edit that came in while it was open waits";
    EXPECT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_FALSE(fs::exists(dir.File("A.pipes")));
}

TEST_F(StructureEditGui, DefaultNamesAndNumbersTakeTheSmallestFree)
{
    EXPECT_EQ(DefaultName("T.%d", {}), "T.1");
    // Names are compared case-sensitively and as whole texts. "t.3" does not take T.3, and " E.1"
    // does not take E.1.
    EXPECT_EQ(DefaultName("T.%d", {"T.1", "T.2", "t.3"}), "T.3") << "case counts";
    EXPECT_EQ(DefaultName("E.%d", {"E.2", " E.1"}), "E.1") << "whole texts";
    EXPECT_EQ(SmallestFreeNumber({1, 2, 4}, 1, 90), 3);
    // The bounds are inclusive, and -1 means every number from first to last is taken.
    EXPECT_EQ(SmallestFreeNumber({1, 2}, 1, 2), -1);
}

TEST_F(StructureEditGui, NewCouplersWindchestsTremulantsAndEnclosuresAreSavedAndReadBack)
{
    // With no .pipes file, each of the four adds goes ahead without a question, and one auto-save
    // writes them all.
    AddOn(Couplers, 2, 0);
    AddOn(Windchests, 0, 0);
    AddOn(Tremulants, 0, 0);
    AddOn(Enclosures, 0, 0);
    auto parsed = SavedAndParsed();
    ASSERT_EQ(parsed->Manuals[2].couplers.size() >= 1, true);
    const OrgCoupler& coupler = *parsed->Manuals[2].couplers[0];
    EXPECT_EQ(coupler.number, 1);
    EXPECT_EQ(coupler.destinationManual, 2);
    EXPECT_EQ(coupler.keyShift, 0);
    // The fixture has entry 0 plus two groups, so the new group is at index 3 and named "Windchest
    // #3".
    ASSERT_EQ(parsed->Windchests.size(), 4u);
    EXPECT_EQ(parsed->Windchests[3]->name, "Windchest #3");
    EXPECT_EQ(parsed->Windchests[3]->Panpot.Load(), 64);
    ASSERT_EQ(parsed->Tremulants.size(), 2u);
    EXPECT_EQ(parsed->Tremulants[1]->name, "T.1");
    ASSERT_EQ(parsed->Enclosures.size(), 2u);
    EXPECT_EQ(parsed->Enclosures[1]->name, "E.1");
}

TEST_F(StructureEditGui, AnEngagedCollectiveKeepsDrawingItsStopAfterAnEarlierStopIsDeleted)
{
    // An engaged add collective draws the Main's Mixture (place 2).
    auto collective = std::make_unique<OrgCollective>();
    ASSERT_GT(collective->stopMasks.size(), 1u);
    collective->stopMasks[1] = uint64_t{1} << 2;
    collective->SetState(true);
    organ->CollAdd.push_back(std::move(collective));
    // Updating collectives gathers the engaged masks into CollStopAdd, which draws the Mixture.
    organ->UpdateCollectives();
    ASSERT_EQ(organ->CollStopAdd[1], uint64_t{1} << 2);
    OrgStop& mixture = *organ->Manuals[1].stops[2];
    EXPECT_TRUE(mixture.IsOn());

    TestPrompt().Answer({wxYES});
    // Deleting the Octave (place 1) moves the Mixture to place 1. The collective's bit moves with
    // it from 2 to 1, so the Mixture stays drawn.
    DeleteOn(Stop, 1, 1);
    ASSERT_EQ(organ->Manuals[1].stops[1].get(), &mixture);
    EXPECT_EQ(organ->CollStopAdd[1], uint64_t{1} << 1);
    EXPECT_TRUE(mixture.IsOn());
}

} // namespace

// "&Up" and "D&own" on the lists the engine plays from, and the registration
// side's edits as the disposition file keeps them: the real editor with the
// item chosen in its tree, an engine whose output is open, and the auto-save
// read back as the program reads a disposition.
#include "EditorTestSupport.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "foundation/OrgConfig.h"
#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"
#include "sound/FakeAudioOutput.h"
#include "sound/OrgSound.h"
#include "support/SavedDisposition.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace DispoItem;
using editor_test::EditorGui;

// Fixture for moves and registration edits: an organ with two of each list the engine reads and
// every control placed in all layouts, an engine opened on a fake output whose log Steps reads,
// and an auto-save path in a temporary folder that SavedAndParsed reads back.
class EditorMovesGui : public EditorGui {
protected:
    void SetUp() override
    {
        // The base setup must come first, since it creates the organ and the editor that
        // everything below changes.
        EditorGui::SetUp();
        PELMORA_REQUIRE_GUI();
        if (HasFatalFailure())
            return;
        // The auto-save writes here, inside the temporary folder, and the sample-cache test puts
        // its A.pipes file beside it.
        organ->DispositionPath = wxString::FromUTF8(dir.File("A.disp"));
        for (int16_t* image :
             {&organ->DispDrawstopBackgroundImageNum, &organ->DispConsoleBackgroundImageNum,
              &organ->DispKeyHorizBackgroundImageNum, &organ->DispKeyVertBackgroundImageNum,
              &organ->DispDrawstopInsetBackgroundImageNum})
            *image = 1;
        // Two of each list the engine reads, each object numbered.
        organ.AddCoupler(1, "III/I").number = 4;
        organ.Add(organ->Tremulants, "Vibrato");
        organ.AddEnclosure("Choir box");
        // Stop numbers run on across manuals, starting at 1: with two stops on each of two manuals
        // they become 1, 2, 3, 4.
        int number = 0;
        for (OrgManual& manual : organ->Manuals)
            for (auto& stop : manual.stops)
                stop->number = ++number;
        for (size_t i = 0; i < organ->Tremulants.size(); ++i)
            organ->Tremulants[i]->number = static_cast<int>(i + 1);
        // Kept equal to the list's length after the tremulant added above.
        organ->NumberOfTremulants = static_cast<int16_t>(organ->Tremulants.size());
        organ->Generals[0]->number = 1;
        organ->Pistons[0]->kindText = "COUPLER";
        organ->Pistons[0]->manualIndex = 1;
        organ->Pistons[0]->objectNumber = 1;
        organ->Pistons[0]->number = 1;
        // Manual 1's divisionals are emptied before the tree is built, so the tree shows none for
        // that manual.
        organ->Manuals[1].divisionals.clear();
        // Every control has its place in both layouts, as a read disposition has.
        const auto layouts = [this](OrgDispControl& control) {
            // Each control gets one place per layout, so a move or save never meets a control with
            // fewer places than organ->NLay.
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
        // The output device the engine opens; each close and open it makes is written to
        // audio.log, which Steps reads.
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"out", true}};
        engine = std::make_unique<OrgSound>();
        // Every case below checks that the sound was closed and reopened around a move, so the
        // engine must start out open.
        ASSERT_TRUE(engine->OpenAllSounds());
        // The tree is built again so it shows the coupler, tremulant, enclosure and numbers added
        // above.
        editor->BuildTree();
        // The log and the prompts are emptied so a test sees only what its own presses caused.
        audio.log.clear();
        TestPrompt().asked.clear();
    }
    void TearDown() override
    {
        EditorGui::TearDown();
        // Waits for any save thread still running, then handles the events it posted, before the
        // engine closes and the members (with the temporary folder) are destroyed.
        SaveDispThread::Join();
        wxTheApp->ProcessPendingEvents();
        engine.reset();
    }

    // The engine's closing and opening since the last call, in order;
    // repeated opens of one restart count once.
    std::vector<std::string> Steps()
    {
        // Consecutive equal steps merge: a log of "close", "open a", "open b" gives {"close",
        // "open"}. Lines that are neither a close nor an open are skipped.
        std::vector<std::string> steps;
        for (const std::string& line : audio.log) {
            std::string step;
            if (line == "close")
                step = "close";
            else if (line.rfind("open ", 0) == 0)
                step = "open";
            if (!step.empty() && (steps.empty() || steps.back() != step))
                steps.push_back(step);
        }
        // Emptying the log lets each call report only the steps since the previous call.
        audio.log.clear();
        return steps;
    }

    void Press(int type, int parentIndex, int index, int button)
    {
        // The tree is rebuilt before every press, because tests change the organ directly (adding
        // G2, renaming a general) and the tree item to select must match that state.
        editor->BuildTree();
        Select(type, parentIndex, index);
        EditorGui::Press(button);
    }

    std::unique_ptr<OrgFile> SavedAndParsed()
    {
        // The save runs only when the timer fires, so it is fired here instead of waiting for it.
        editor_test::FireAutoSaveTimer(*editor);
        SavedDisposition reread = ReadSavedDisposition(organ->DispositionPath);
        // A failed read prints its error and hands back a null organ, which the callers test
        // before use.
        EXPECT_TRUE(reread.organ) << reread.error.utf8_str();
        return std::move(reread.organ);
    }

    TestSettings settings;
    // Initialised from settings, which is declared just above; reordering these two members would
    // open settings before it is constructed.
    OrgConfig& config = settings.Open();
    TempDir dir;
    FakeAudio audio;
    std::unique_ptr<OrgSound> engine;
};

TEST_F(EditorMovesGui, MovesOfWhatTheEnginePlaysCloseTheSoundAroundTheChange)
{
    // One move per list; cases run in turn on the same organ, each on a different list.
    struct Case {
        const char* name;
        int type;
        int parentIndex;
        int index;
        std::function<std::string(OrgFile&)> firstName;
        // The expected name of the object at the list's first place after Down.
        std::string moved; // the first object's name afterwards
        bool sound;        // the sound closes and opens again
    };
    const Case cases[] = {
        {"tremulant", Tremulant, 0, 0,
         [](OrgFile& o) { return std::string(o.Tremulants[0]->name.utf8_str()); }, "Vibrato", true},
        {"enclosure", Enclosure, 0, 0,
         [](OrgFile& o) { return std::string(o.Enclosures[0]->name.utf8_str()); }, "Choir box",
         true},
        {"coupler", Coupler, 1, 0,
         [](OrgFile& o) { return std::string(o.Manuals[1].couplers[0]->name.utf8_str()); }, "III/I",
         true},
        {"windchest", Windchest, 0, 0,
         [](OrgFile& o) { return std::string(o.Windchests[1]->name.utf8_str()); }, "Chest B", true},
        {"stop", Stop, 1, 0,
         [](OrgFile& o) { return std::string(o.Manuals[1].stops[0]->name.utf8_str()); }, "Octave",
         true},
        {"manual", Manual, 0, 1,
         [](OrgFile& o) { return std::string(o.Manuals[1].name.utf8_str()); }, "Swell", true},
        {"general", General, 0, 0,
         [](OrgFile& o) { return std::string(o.Generals[0]->name.utf8_str()); }, "G1", false},
    };
    // A second general, so that Down on the first general has a place to move to.
    organ.Add(organ->Generals, "G2").number = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Discards the log left by earlier cases.
        Steps();
        Press(c.type, c.parentIndex, c.index, DispoEd::ID_Down);
        // The general's order is checked once, after the loop.
        if (c.type != General)
            EXPECT_EQ(c.firstName(*organ), c.moved);
        // A general moves with no close or open; every other list closes the sound and reopens it.
        EXPECT_EQ(Steps(), c.sound ? (std::vector<std::string>{"close", "open"})
                                   : std::vector<std::string>{});
        // The reopened engine has its ports open again.
        EXPECT_GT(engine->openPorts.load(), 0);
        // No A.pipes file exists in this test, so no move asks about the cache.
        EXPECT_TRUE(TestPrompt().asked.empty());
    }
    // The status bar's enclosure meters follow the enclosures' new order.
    EXPECT_EQ(frameLink.meterBuilds, 1);
    // The general moved without a sound change.
    EXPECT_EQ(organ->Generals[0]->name, "G2");
}

TEST_F(EditorMovesGui, MovesTheSampleCacheDependsOnAskFirst)
{
    // The cache lies beside A.disp; while it exists, a move of a windchest, stop or manual first
    // asks to delete it.
    const std::string cache = dir.File("A.pipes");
    std::ofstream(cache) << "cache";
    struct Case {
        const char* name;
        int type;
        int parentIndex;
        int index;
    };
    const Case cases[] = {
        {"windchest", Windchest, 0, 0},
        {"stop", Stop, 1, 0},
        {"manual", Manual, 0, 1},
    };
    OrgStop* principal = organ->Manuals[1].stops[0].get();
    OrgWindchest* chest = organ->Windchests[1].get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompt().asked.clear();
        Steps();
        // Declined: nothing changes, and the sound plays on.
        TestPrompt().AnswerChecked({{wxCANCEL, false}});
        Press(c.type, c.parentIndex, c.index, DispoEd::ID_Down);
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_EQ(TestPrompt().asked[0].message,
                  "Some modified data is stored in the .PIPES file, too. It must be deleted "
                  "now.\nYou can regenerate it any time using the Pelmora/PIPES creation menu.");
        // A declined move neither closes the sound nor changes the order, keeps the cache and
        // starts no save.
        EXPECT_TRUE(Steps().empty());
        EXPECT_EQ(organ->Manuals[1].stops[0].get(), principal);
        EXPECT_EQ(organ->Manuals[1].name, "Main");
        EXPECT_EQ(organ->Windchests[1].get(), chest);
        EXPECT_TRUE(fs::exists(cache));
        EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    }
    // Accepted: the cache goes, then the move is made with the sound closed.
    TestPrompt().AnswerChecked({{wxOK, false}});
    // With OK, the cache file is deleted and Principal moves from place 0 to place 1, with one
    // close and one open around it.
    Press(Stop, 1, 0, DispoEd::ID_Down);
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_EQ(organ->Manuals[1].stops[1].get(), principal);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"close", "open"}));
}

// A label moves with everything it shows (caption, colours, frame, picture,
// its place in each layout); the control number stays with the list place.
// Up on the first and Down on the last change nothing, start no save and
// leave the tree's selection where it was.
TEST_F(EditorMovesGui, LabelsMoveWithAllTheyShowAndStopAtTheListsEnds)
{
    // A third label, so that moves can reach both ends and the middle.
    organ.Add(organ->Labels, "Label three");
    for (size_t i = 0; i < organ->Labels.size(); ++i) {
        OrgLabel& label = *organ->Labels[i];
        label.number = static_cast<int>(i + 1);
        label.SetLayoutCount(organ->NLay);
        // Distinct values per label: label 0 gets rows {10, 100} and columns {1, 200}, label 1
        // gets {20, 101} and {2, 201}, and only label 0 fills its background.
        label.layoutRows = {static_cast<int16_t>(10 * (i + 1)), static_cast<int16_t>(i + 100)};
        label.layoutColumns = {static_cast<int16_t>(i + 1), static_cast<int16_t>(i + 200)};
        label.frameWidth = static_cast<int16_t>(i + 1);
        label.fillBackground = i == 0;
        label.backgroundColour = OrgColour{static_cast<uint8_t>(i + 1), 0, 0};
    }
    OrgLabel* first = organ->Labels[0].get();
    const auto names = [this] {
        std::vector<std::string> out;
        for (const auto& label : organ->Labels)
            out.emplace_back(label->name.utf8_str());
        return out;
    };
    const auto numbers = [this] {
        std::vector<int> out;
        for (const auto& label : organ->Labels)
            out.push_back(label->number);
        return out;
    };

    struct Case {
        const char* name;
        int index;
        int button;
        std::vector<std::string> after;
        int selectedAfter;
        bool moved;
    };
    // Cases run in turn on one list: {one, two, three} stays as it is for the two end presses,
    // Down on place 0 gives {two, one, three}, Down on place 1 moves "Label one" on to give {two,
    // three, one}, and Up on place 2 brings it back to {two, one, three}.
    const Case cases[] = {
        {"up on the first", 0, DispoEd::ID_Up, {"Label one", "Label two", "Label three"}, 0, false},
        {"down on the last", 2, DispoEd::ID_Down, {"Label one", "Label two", "Label three"}, 2,
         false},
        {"down on the first", 0, DispoEd::ID_Down, {"Label two", "Label one", "Label three"}, 1,
         true},
        {"down on the middle", 1, DispoEd::ID_Down, {"Label two", "Label three", "Label one"}, 2,
         true},
        {"up on the last", 2, DispoEd::ID_Up, {"Label two", "Label one", "Label three"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stopping the timer first means a running timer afterwards shows that this press started
        // a save.
        editor->autoSaveTimer.Stop();
        Press(Label, 0, c.index, c.button);
        EXPECT_EQ(names(), c.after);
        // The numbers stay 1, 2, 3 in place order whatever the names do.
        EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(editor->autoSaveTimer.IsRunning(), c.moved);
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->type, Label);
        EXPECT_EQ(Selected()->index, c.selectedAfter);
        EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()),
                  wxString::FromUTF8(c.after[static_cast<size_t>(c.selectedAfter)]));
        // Label moves never close or open the sound.
        EXPECT_TRUE(Steps().empty());
    }
    // The first label, now at place 1, took all it shows along.
    ASSERT_EQ(organ->Labels[1].get(), first);
    // These are label 0's original values, so its layout places, frame and fill moved with it.
    EXPECT_EQ(first->layoutRows, (std::vector<int16_t>{10, 100}));
    EXPECT_EQ(first->layoutColumns, (std::vector<int16_t>{1, 200}));
    EXPECT_EQ(first->frameWidth, 1);
    EXPECT_TRUE(first->fillBackground);

    // The saved disposition keeps the new order.
    std::unique_ptr<OrgFile> saved = SavedAndParsed();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Labels.size(), 3u);
    EXPECT_EQ(saved->Labels[1]->name, "Label one");
    EXPECT_TRUE(saved->Labels[1]->fillBackground);
    EXPECT_EQ(saved->Labels[1]->frameWidth, 1);
    EXPECT_EQ(saved->Labels[0]->name, "Label two");
    EXPECT_FALSE(saved->Labels[0]->fillBackground);
}

TEST_F(EditorMovesGui, TheRegistrationSidesEditsReadBackFromTheSavedFile)
{
    // The first general's name, to tell it apart in the saved file from the two that are added
    // next.
    organ->Generals[0]->name = "G.1";
    Press(Generals, 0, 0, DispoEd::ID_Add);
    Press(Generals, 0, 0, DispoEd::ID_Add);
    // The third general (G.3) gets a mask bit of its own; after Up moves it to place 1, the saved
    // file should show that bit at place 1.
    organ->Generals[2]->stopMasks[1] = 0b10; // Octave
    Press(General, 0, 2, DispoEd::ID_Up);
    Press(FixGenerals, 0, 0, DispoEd::ID_Add);
    Press(Divisionals, 2, 0, DispoEd::ID_Add);
    Press(Pistons, 0, 0, DispoEd::ID_Add);
    Press(AddCollectives, 0, 0, DispoEd::ID_Add);
    Press(Labels, 0, 0, DispoEd::ID_Add);
    Press(Layouts, 0, 0, DispoEd::ID_Add);
    Press(Sostenuto, 0, 0, DispoEd::ID_Add);
    // None of these registration-side additions touches the sound.
    EXPECT_TRUE(Steps().empty());

    std::unique_ptr<OrgFile> saved = SavedAndParsed();
    ASSERT_TRUE(saved);
    std::vector<std::pair<wxString, int>> generals;
    for (const auto& general : saved->Generals)
        generals.emplace_back(general->name, general->number);
    // Names travel with the move while numbers stay with the place: G.3 now holds number 2 and G.2
    // number 3.
    EXPECT_EQ(generals,
              (std::vector<std::pair<wxString, int>>{{"G.1", 1}, {"G.3", 2}, {"G.2", 3}}));
    ASSERT_EQ(saved->Generals.size(), 3u);
    EXPECT_EQ(saved->Generals[1]->stopMasks[1], 0b10u);
    ASSERT_EQ(saved->FixGenerals.size(), 1u);
    EXPECT_EQ(saved->FixGenerals[0]->name, "X.1");
    ASSERT_EQ(saved->Manuals[2].divisionals.size(), 1u);
    EXPECT_EQ(saved->Manuals[2].divisionals[0]->name, "G.1");
    ASSERT_EQ(saved->Pistons.size(), 2u);
    // The piston added by the editor is saved as a tremulant piston, after the coupler piston from
    // setup.
    EXPECT_EQ(saved->Pistons[1]->kindText, "TREMULANT");
    ASSERT_EQ(saved->CollAdd.size(), 1u);
    EXPECT_EQ(saved->CollAdd[0]->name, "C.1");
    ASSERT_EQ(saved->Labels.size(), 3u);
    EXPECT_EQ(saved->Labels[2]->name, "L.1");
    // The added layout makes three, from the two the fixture starts with.
    EXPECT_EQ(saved->NLay, 3);
    ASSERT_TRUE(saved->Sostenuto);
    EXPECT_EQ(saved->Sostenuto->name, "Sostenuto coupler");
}

} // namespace

// The stop intonation dialog heard: the demo organ in the real frame plays on
// a JACK server of the test's own, a recorder of the test listens to the
// program's two outputs, and each change made through the dialog's own
// controls is measured against the note as it sounded before.
#include "support/DemoJackFrame.h"

#include "foundation/OrgCommandIds.h"
#include "intonation/Inton2Dlg.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/slider.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int PedalNote = 48;                  // c of the pedal
constexpr int Pipe = PedalNote - 36;           // its pipe in the pedal's stops
constexpr double SubbassHz = 65.406;           // Subbass 16' at c: one octave below 8'
constexpr double LowHz = 40.0, HighHz = 400.0; // where the pitch is looked for

// One recording of the program's outputs: the first 200 ms (a change
// reaching the output, the recorder's first cycle) are left out.
struct Heard {
    double leftDb = SilenceDb, rightDb = SilenceDb, hz = 0.0;
};

class StopIntonationHeardGuiJackThreads : public DemoJackFrameTest {
protected:
    // The dry pipes: the reverb would blur the balance between the sides.
    StopIntonationHeardGuiJackThreads() { jack.dry = true; }
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        InstallStopIntonationDialog();
    }

    void Key(bool down) { DemoJackFrameTest::Key(0, PedalNote, down); }
    // Level of each channel and the pitch of what sounds now.
    Heard Listen()
    {
        const size_t skip = 8820;
        Heard heard;
        StereoTake take = Record(skip + 17640);
        if (take.Empty())
            return heard;
        take.left.erase(take.left.begin(), take.left.begin() + long(skip));
        take.right.erase(take.right.begin(), take.right.begin() + long(skip));
        heard.leftDb = RmsDb(take.left);
        heard.rightDb = RmsDb(take.right);
        heard.hz = PitchHz(take.left, take.rate, LowHz, HighHz);
        return heard;
    }
};

// Sliders of the dialog: a column's slider of pipe `pipe`, and those of the top.
int PipeSlider(int column, int pipe)
{
    return Inton2Dlg::IdPipeSlider + 256 * column + pipe;
}

// One change made through the dialog, measured against the note before it.
struct Row {
    const char* what;
    std::vector<std::pair<int, int>> moves; // slider id, value
    std::function<void(const Heard& before, const Heard& after)> check;
};

TEST_F(StopIntonationHeardGuiJackThreads, EachControlIsHeardOnTheHeldNoteAtOnce)
{
    OrgManual& pedal = theOrgan->Manuals[0];
    ASSERT_GE(pedal.stops.size(), 2u);
    OrgStop& subbass = *pedal.stops[0];
    OrgStop& octave = *pedal.stops[1];
    ASSERT_EQ(subbass.WindchestGroup, octave.WindchestGroup);
    OrgWindchest& chest = *theOrgan->Windchests[size_t(subbass.WindchestGroup)];
    subbass.SetState(true);
    Key(true);
    const Heard untouched = Listen();
    RecordProperty("untouched_db", std::to_string(untouched.leftDb));
    RecordProperty("untouched_hz", std::to_string(untouched.hz));
    ASSERT_GT(untouched.leftDb, -50.0) << "the held key sounds";
    EXPECT_NEAR(untouched.leftDb, untouched.rightDb, 0.5) << "in the middle";
    EXPECT_NEAR(CentsBetween(untouched.hz, SubbassHz), 0.0, 5.0) << untouched.hz;

    const auto level = [](double db) {
        return [db](const Heard& before, const Heard& after) {
            EXPECT_NEAR(after.leftDb - before.leftDb, db, 0.5);
            EXPECT_NEAR(after.rightDb - before.rightDb, db, 0.5);
            EXPECT_NEAR(CentsBetween(after.hz, before.hz), 0.0, 2.0) << "the same pitch";
        };
    };
    const auto pitch = [](double cents) {
        return [cents](const Heard& before, const Heard& after) {
            EXPECT_NEAR(CentsBetween(after.hz, before.hz), cents, 2.0) << after.hz;
            EXPECT_NEAR(after.leftDb, before.leftDb, 1.0) << "as loud";
        };
    };
    const auto leftSide = [](const Heard& before, const Heard& after) {
        EXPECT_GT(after.leftDb - after.rightDb, 6.0) << "the right well below the left";
        EXPECT_GT(after.leftDb, before.leftDb) << "moved, not muted";
    };
    const Row rows[] = {
        {"pipe volume 100 -> 50",
         {{PipeSlider(Inton2Dlg::VolumeColumn, Pipe), 50}},
         level(20 * std::log10(0.5))},
        {"pipe pitch -50 cents", {{PipeSlider(Inton2Dlg::PitchColumn, Pipe), -50}}, pitch(-50)},
        {"stop pitch +1200 cents", {{Inton2Dlg::IdStopPitch, 1200}}, pitch(1200)},
        {"stop pitch +1200 and pipe pitch +300: one octave at most",
         {{Inton2Dlg::IdStopPitch, 1200}, {PipeSlider(Inton2Dlg::PitchColumn, Pipe), 300}},
         pitch(1200)},
        {"pipe pan 0 %", {{PipeSlider(Inton2Dlg::PanColumn, Pipe), 0}}, leftSide},
        {"windchest pan 0 %", {{Inton2Dlg::IdWindchestPan, 0}}, leftSide},
    };

    // Plays the table in the open dialog; the step that calls it closes the
    // dialog with Cancel whatever failed.
    const auto play = [&](wxDialog* dlg) {
        const auto slider = [&](int id) {
            auto* control = dynamic_cast<wxSlider*>(dlg->FindWindow(id));
            EXPECT_NE(control, nullptr) << id;
            return control ? control->GetValue() : 0;
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            std::vector<std::pair<int, int>> undo;
            for (const auto& [id, value] : row.moves) {
                undo.emplace_back(id, slider(id));
                SendSlider(dlg, id, value);
            }
            const Heard after = Listen();
            row.check(untouched, after);
            if (row.moves.front().first == Inton2Dlg::IdWindchestPan)
                EXPECT_EQ(chest.Panpot.Load(), 0) << "stored as (v * 127 + 50) / 100";
            for (auto it = undo.rbegin(); it != undo.rend(); ++it)
                SendSlider(dlg, it->first, it->second);
        }
        {
            SCOPED_TRACE("manual volume halved, heard on another stop of the manual");
            subbass.SetState(false);
            octave.SetState(true);
            const Heard before = Listen();
            ASSERT_GT(before.leftDb, -50.0) << "the Octave sounds";
            const int volume = slider(Inton2Dlg::IdManualVolume);
            SendSlider(dlg, Inton2Dlg::IdManualVolume, volume / 2);
            level(20 * std::log10(double(volume / 2) / volume))(before, Listen());
            SendSlider(dlg, Inton2Dlg::IdManualVolume, volume);
            octave.SetState(false);
            subbass.SetState(true);
        }
    };
    bool opened = false;
    QueueModalSteps({[&] {
        wxDialog* dlg = OpenModalDialog();
        opened = dynamic_cast<Inton2Dlg*>(dlg) != nullptr;
        if (opened)
            play(dlg);
        if (dlg != nullptr)
            SendButton(dlg, wxID_CANCEL);
    }});
    RunCommand(OrgCmd::ObjectIntonation);
    EXPECT_TRUE(opened);

    const Heard back = Listen();
    EXPECT_NEAR(back.leftDb, untouched.leftDb, 0.2) << "Cancel: the note as before";
    EXPECT_NEAR(back.rightDb, untouched.rightDb, 0.2);
    EXPECT_NEAR(CentsBetween(back.hz, untouched.hz), 0.0, 2.0);
}

} // namespace

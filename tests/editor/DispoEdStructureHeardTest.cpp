// Structural edits heard: the demo organ in the real frame plays on a JACK
// server of the test's own while the editor changes it, and a recorder of
// the test listens to the program's outputs.
#include "support/DemoJackFrame.h"

#include "editor/DispoEd.h"
#include "editor/DispoItemData.h"
#include "sound/OrgSound.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/weakref.h>

#include <string>

namespace {

// Plays the demo organ through a JACK server while the disposition editor edits it, and judges
// each edit by what the recorder hears. SetUp builds the editor over the frame. Strike holds a
// key, records, releases it and then waits out the release. Level is measured by RmsDb and pitch
// by PitchHz, searched between these two bounds. TearDown destroys the editor and waits for its
// weak reference to clear before the frame goes.
constexpr double LowHz = 40.0, HighHz = 400.0;

// Defaults to silence and 0 Hz, which Strike returns unchanged when the take is empty.
struct Heard {
    double db = SilenceDb;
    double hz = 0.0;
};

class DispoEdStructureHeardGuiJackThreads : public DemoJackFrameTest {
protected:
    DispoEdStructureHeardGuiJackThreads() { jack.dry = true; }
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        editor = new DispoEd(frame);
        editor->Show();
    }
    void TearDown() override
    {
        if (editor.get() != nullptr)
            editor->Destroy();
        // Destroy is deferred, so events are pumped for up to 5 s until the weak reference reads
        // null, before the base class tears the frame down.
        PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000);
        DemoJackFrameTest::TearDown();
    }

    // The note struck alone: its level and pitch after the first 200 ms.
    Heard Strike(int manual, int note)
    {
        Key(manual, note, true);
        // At 44100 Hz the 8820 skipped samples are the 200 ms attack and the 17640 after them give
        // 400 ms to measure.
        const size_t skip = 8820;
        StereoTake take = Record(skip + 17640);
        Key(manual, note, false);
        // Let the release die away before the next strike.
        Record(22050);
        Heard heard;
        if (take.Empty())
            return heard;
        // Only the left channel is measured, with the attack cut off.
        take.left.erase(take.left.begin(), take.left.begin() + long(skip));
        heard.db = RmsDb(take.left);
        heard.hz = PitchHz(take.left, take.rate, LowHz, HighHz);
        return heard;
    }

    void Press(int id)
    {
        auto* button = static_cast<wxButton*>(editor->FindWindow(id));
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    wxWeakRef<DispoEd> editor;
};

TEST_F(DispoEdStructureHeardGuiJackThreads, AStopAddedWhilePlayingLeavesTheOrganPlaying)
{
    OrgManual& pedal = theOrgan->Manuals[0];
    ASSERT_FALSE(pedal.stops.empty());
    const size_t stops = pedal.stops.size();
    // A stop drawn and a key held before the edit, so the stop is added while the organ plays.
    pedal.stops[0]->SetState(true);
    Key(0, 48, true);
    ASSERT_GT(RmsDb(Record(8820).left), -50.0) << "the held key sounds";

    editor->tree->SelectItem(editor->FindTreeItem(DispoItem::Stops, 0, 0));
    Press(DispoEd::ID_Add);
    ASSERT_EQ(pedal.stops.size(), stops + 1);
    // A positive port count after the add shows the sound reopened after the structural edit.
    EXPECT_GT(theSound->openPorts.load(), 0) << "the sound is back";
    EXPECT_TRUE(TestPrompt().asked.empty());
    Key(0, 48, false);

    // A new note after the edit is heard.
    const Heard after = Strike(0, 50);
    EXPECT_GT(after.db, -50.0);
}

TEST_F(DispoEdStructureHeardGuiJackThreads, IntonationFoldedIntoTheDispositionSoundsTheSame)
{
    OrgManual& pedal = theOrgan->Manuals[0];
    ASSERT_GE(pedal.stops.size(), 2u);
    OrgStop& subbass = *pedal.stops[0];
    OrgStop& octave = *pedal.stops[1];
    constexpr int Note = 48;
    // 48 - 36 gives pipe index 12.
    const size_t pipe = Note - 36;
    ASSERT_GT(subbass.PipePitch.size(), pipe);
    ASSERT_GT(octave.PipeVolume.size(), pipe);
    // Folding moves these into the disposition: pitch 250 goes to LoadCent + 250 with PipePitch 0,
    // and volume 150 scales amplitude, e.g. 80 * 150 / 100 = 120, with PipeVolume reset to 100.
    subbass.PipePitch[pipe] = 250;
    octave.PipeVolume[pipe] = 150;
    const int octaveAmplitude = octave.PipeAmpli[pipe];
    const int loadCent = subbass.LoadCent[pipe];

    // Each stop is struck alone, so the pitch offset is heard on one and the volume on the other.
    subbass.SetState(true);
    const Heard pitchBefore = Strike(0, Note);
    subbass.SetState(false);
    octave.SetState(true);
    const Heard volumeBefore = Strike(0, Note);
    octave.SetState(false);
    ASSERT_GT(pitchBefore.db, -50.0);
    ASSERT_GT(volumeBefore.db, -50.0);

    wxCommandEvent command(wxEVT_MENU, DispoEd::ID_IntonationIntoDispo);
    editor->ProcessWindowEvent(command);
    EXPECT_EQ(subbass.PipePitch[pipe], 0);
    EXPECT_EQ(subbass.LoadCent[pipe], loadCent + 250);
    EXPECT_EQ(octave.PipeVolume[pipe], 100);
    EXPECT_EQ(octave.PipeAmpli[pipe], octaveAmplitude * 150 / 100);
    EXPECT_GT(theSound->openPorts.load(), 0);
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());

    subbass.SetState(true);
    const Heard pitchAfter = Strike(0, Note);
    subbass.SetState(false);
    octave.SetState(true);
    const Heard volumeAfter = Strike(0, Note);
    octave.SetState(false);
    RecordProperty("pitch_before_hz", std::to_string(pitchBefore.hz));
    RecordProperty("pitch_after_hz", std::to_string(pitchAfter.hz));
    RecordProperty("volume_before_db", std::to_string(volumeBefore.db));
    RecordProperty("volume_after_db", std::to_string(volumeAfter.db));
    // The same sound within 2 cents and 0.5 dB passes.
    EXPECT_NEAR(CentsBetween(pitchAfter.hz, pitchBefore.hz), 0.0, 2.0)
        << pitchBefore.hz << " -> " << pitchAfter.hz;
    EXPECT_NEAR(pitchAfter.db, pitchBefore.db, 0.5);
    EXPECT_NEAR(volumeAfter.db, volumeBefore.db, 0.5);
    EXPECT_NEAR(CentsBetween(volumeAfter.hz, volumeBefore.hz), 0.0, 2.0);
}

} // namespace

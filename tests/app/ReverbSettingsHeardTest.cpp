// The reverb settings heard: the demo organ in the real frame plays on a
// JACK server of the test's own while "&Reverb..." is open, and a recorder of
// the test measures what a released note leaves behind: the room moved in the
// dialog lengthens the tail at once, the reverb switched off leaves none,
// "Only reverb" starts no release voice on the engine, and Cancel brings the
// tail of before back.
#include "support/DemoJackFrame.h"

#include "foundation/OrgCommandIds.h"
#include "settings/ReverbSettingsDlg.h"
#include "sound/OrgSound.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>

#include <string>
#include <vector>

namespace {

constexpr int Great = 1, GreatNote = 60;
constexpr size_t Ms = 44; // frames per millisecond, near enough

// A spin's new value as GTK reports a typed one: a text event.
void Spin(wxSpinCtrl* spin, int value)
{
    spin->SetValue(value);
    wxCommandEvent event(wxEVT_TEXT, spin->GetId());
    event.SetString(wxString::Format("%d", value));
    event.SetEventObject(spin);
    spin->ProcessWindowEvent(event);
}

// The level of both channels of `take` over [from, to) milliseconds after
// frame `start`.
double LevelDb(const StereoTake& take, size_t start, size_t fromMs, size_t toMs)
{
    std::vector<double> both;
    for (const auto* channel : {&take.left, &take.right})
        for (size_t i = start + fromMs * Ms; i < std::min(channel->size(), start + toMs * Ms); ++i)
            both.push_back((*channel)[i]);
    return RmsDb(both);
}

// What a released note leaves: the first 150 ms after the release (the
// release sample, if one plays) and the reverb's tail from 600 to 1400 ms,
// counted from where the key's going is heard in the recording.
// With it, the release voices the engine started when the key went up.
struct Tail {
    double releaseDb = SilenceDb, tailDb = SilenceDb;
    // How far the tail falls from its first 400 ms to its last.
    double decayDb = 0.0;
    int releaseVoices = -1;
};

class ReverbSettingsHeardGuiJackThreads : public DemoJackFrameTest {
protected:
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        rig.engine->internalReverb = true;
        theOrgan->Manuals[Great].stops[0]->SetState(true);
    }
    // Holds the Great's c' until it sounds steadily, releases it and listens
    // to what follows.
    Tail Release()
    {
        Key(Great, GreatNote, true);
        Record(300 * Ms);
        Tail tail;
        size_t keyUp = 0;
        // The take goes on for the 1400 ms measured after the key's going.
        const StereoTake take = RecordAcross(
            1400 * Ms, [&] { tail.releaseVoices = ReleaseVoicesOfKeyUp(Great, GreatNote); }, keyUp);
        if (take.Empty())
            return tail;
        tail.releaseDb = LevelDb(take, keyUp, 30, 150);
        tail.tailDb = LevelDb(take, keyUp, 600, 1400);
        tail.decayDb = LevelDb(take, keyUp, 600, 1000) - LevelDb(take, keyUp, 1000, 1400);
        return tail;
    }
};

TEST_F(ReverbSettingsHeardGuiJackThreads, TheRoomIsHeardAtOnceAndCancelPutsTheSoundBack)
{
    const Tail before = Release();
    RecordProperty("before_tail_db", std::to_string(before.tailDb));
    ASSERT_GT(before.releaseDb, -60.0) << "the note is heard";

    EXPECT_EQ(before.releaseVoices, 1) << "\"From WAV\": the pipe's release plays";
    Tail largeRoom, dry, onlyReverb;
    bool opened = false, hidden = false;
    QueueModalSteps({[&] {
        auto* dialog = dynamic_cast<ReverbSettingsDlg*>(OpenModalDialog());
        opened = dialog != nullptr;
        if (!opened)
            return;
        Spin(dialog->valueSpin[3], 100);
        largeRoom = Release();
        SendCheck(dialog, dialog->useReverbCheck->GetId(), false);
        dry = Release();
        SendChoice(dialog, dialog->releaseModeChoice->GetId(), 1);
        hidden = theOrgan->HideRelease;
        onlyReverb = Release();
        SendButton(dialog, wxID_CANCEL);
    }});
    RunCommand(OrgCmd::ReverbSettings);
    ASSERT_TRUE(opened);
    const Tail after = Release();
    RecordProperty("room_100_tail_db", std::to_string(largeRoom.tailDb));
    RecordProperty("after_cancel_tail_db", std::to_string(after.tailDb));
    RecordProperty("before_decay_db", std::to_string(before.decayDb));
    RecordProperty("room_100_decay_db", std::to_string(largeRoom.decayDb));
    RecordProperty("after_cancel_decay_db", std::to_string(after.decayDb));
    EXPECT_GT(largeRoom.tailDb, before.tailDb + 10.0) << "the larger room rings longer";
    EXPECT_LT(largeRoom.decayDb, before.decayDb - 10.0) << "and its tail falls slower";
    EXPECT_EQ(dry.tailDb, SilenceDb) << "without the reverb nothing rings on";
    EXPECT_TRUE(hidden) << "\"Only reverb\" at once";
    EXPECT_EQ(onlyReverb.releaseVoices, 0) << "\"Only reverb\": no release voice";
    EXPECT_EQ(after.releaseVoices, 1) << "Cancel: the release plays again";
    EXPECT_FALSE(theOrgan->HideRelease) << "Cancel: the release mode of before";
    EXPECT_TRUE(rig.engine->internalReverb.load()) << "Cancel: the reverb on again";
    // The room sets how fast the tail falls; its level also follows how
    // long the note was held and where in its loop it was let go, which the
    // machine's load moves by a dB or two.
    EXPECT_NEAR(after.decayDb, before.decayDb, 1.0) << "Cancel: the room of before";
    EXPECT_NEAR(after.tailDb, before.tailDb, 3.0) << "Cancel: the room of before";
    EXPECT_NEAR(after.releaseDb, before.releaseDb, 1.0);
}

} // namespace

// Panic, the Setzer steps and "Cresc SET" on the real frame with the demo
// organ, its sound and MIDI on a JACK server of the test's own: a keyboard
// port of the test plays into the program, jack_midi_dump shows what the
// program sends, and jack_rec listens to its audio output.
#include "app/OrgFrame.h"

#include "sound/OrgEvents.h"
#include "console/OrgSetzer.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "support/ChildProcess.h"
#include "support/DemoJackFrame.h"
#include "support/EventPump.h"
#include "support/JackListener.h"
#include "support/JackMidiTools.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = JackMidiBytes;

constexpr int SetzerPlus1Function = 30;
constexpr int CrescSetFunction = 29;
constexpr int SetzerNote = 98; // beyond the pedal's keys, which share channel 1
constexpr int CrescSetNote = 99;

// The loudest 16-bit sample jack_rec takes from `ports` in one second; -1
// when it recorded nothing.
int LoudestSample(const std::vector<std::string>& ports, const TempDir& dir)
{
    const std::string path = dir.File("listen.wav");
    std::remove(path.c_str());
    std::vector<std::string> argv{"jack_rec", "-f", path, "-d", "1", "-b", "16"};
    argv.insert(argv.end(), ports.begin(), ports.end());
    ChildProcess rec(argv);
    if (!rec.Started() || !PumpEventsUntil([&] { return rec.Exited(); }, JackWaitMs))
        return -1;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t data = bytes.find("data");
    if (data == std::string::npos || bytes.size() <= data + 8)
        return -1;
    int loudest = 0;
    for (size_t at = data + 8; at + 1 < bytes.size(); at += 2) {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + at, 2);
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    return loudest;
}

class PlayCommandsGuiJackThreads : public DemoJackFrame {
protected:
    PlayCommandsGuiJackThreads()
    {
        jack.lamps = true;
        jack.midi = JackParts::Midi::InputsAndOutputs;
    }
    // The gear: a lamp panel that shows what comes out, and a keyboard the
    // program opens at start, silent for ten minutes.
    void BeforeFrame() override
    {
        OrgConfig& config = *g_orgConfig;
        dump = rig.lamps.get();
        keyboard = std::make_unique<JackMidiSequencer>("keyboard", 1, 600000, 10, 600010);
        ASSERT_TRUE(keyboard->Start());
        config.SetMidiGroup(SetzerPlus1Function, 0x9000 | SetzerNote);
        config.SetMidiGroup(CrescSetFunction, 0x9000 | CrescSetNote);
        // The pedal (MIDI input 1) echoes its keys on channel 4 from note 36.
        config.SetMidiManualOut(0, 0x0324);
    }
    void SetUp() override
    {
        DemoJackFrame::SetUp();
        if (HasFatalFailure())
            return;
        // The test runs no device check of its own between the steps, so
        // only the connections the program makes itself count.
        // Where the keyboard plays into: the program's input port.
        programInputs = JackPortConnections(keyboard->Port());
        ASSERT_EQ(programInputs.size(), 1u);
        // The keys the test plays, connected before any note.
        player = std::make_unique<JackMidiKeys>("player");
        ASSERT_TRUE(player->Ready());
        ASSERT_TRUE(player->ConnectTo(programInputs));
        ASSERT_TRUE(midi->WaitOutputIdle(2000));
        dump->Clear();
    }
    void TearDown() override
    {
        player.reset();
        DemoJackFrame::TearDown();
    }
    void CloseOwnClients() override { keyboard.reset(); }
    // Presses and releases `note` on channel 1.
    void PressKey(int note) { player->Send({0x90, static_cast<uint8_t>(note), 64}); }
    void ReleaseKey(int note) { player->Send({0x80, static_cast<uint8_t>(note), 64}); }
    // Whether the lamps receive `message`, the events running (the limit
    // only keeps a broken test from hanging).
    bool DumpShows(const Bytes& message)
    {
        return PumpEventsUntil(
            [&] {
                const std::vector<Bytes> seen = dump->Messages();
                return std::find(seen.begin(), seen.end(), message) != seen.end();
            },
            20000);
    }

    std::unique_ptr<JackMidiSequencer> keyboard;
    std::unique_ptr<JackMidiKeys> player;
    JackMidiDump* dump = nullptr;
    std::vector<std::string> programInputs;
};

TEST_F(PlayCommandsGuiJackThreads, PanicReleasesHeldKeysWithTheirEchoAndSilencesTheOrgan)
{
    OrgManual& pedal = theOrgan->Manuals[0];
    ASSERT_FALSE(pedal.stops.empty());
    pedal.stops[0]->SetState(true);
    const int key = 40 - pedal.firstMidiNote;

    PressKey(40);
    ASSERT_TRUE(DumpShows({0x93, 40, 64})) << "the key echo of the held key";
    ASSERT_NE(pedal.keyStates[key], 0);
    const std::vector<std::string> before = JackPlaybackFeeders("Pelmora");
    ASSERT_EQ(before.size(), 2u);
    EXPECT_GT(LoudestSample(before, dir), 0) << "the held key sounds";

    dump->Clear();
    frame->ProcessCommand(OrgCmd::Panic);
    EXPECT_EQ(pedal.keyStates[key], 0);
    ASSERT_TRUE(DumpShows({0x93, 40, 0})) << "the released key's echo";

    // The restart opened the audio ports afresh: listen once they are
    // connected again, after the released pipe has died away.
    std::vector<std::string> after;
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            after = JackPlaybackFeeders("Pelmora");
            return after.size() == 2u && engine->voicesInUse.load() == 0;
        },
        10000));
    EXPECT_EQ(LoudestSample(after, dir), 0) << "nothing sounds after the Panic";
    // Whatever the Panic sent has come once a marker sent after it has.
    const Bytes marker{0x9F, 127, 1};
    midi->SendShort(marker[0], marker[1], marker[2]);
    std::vector<Bytes> sent;
    ASSERT_TRUE(PumpEventsUntil([&] { return dump->ShowsMarker(marker, &sent); }, 20000));
    EXPECT_EQ(sent, (std::vector<Bytes>{{0x93, 40, 0}})) << "the key echo only: no program change";
}

TEST_F(PlayCommandsGuiJackThreads, SetzerStepAndCrescSetFollowTheirNotes)
{
    OrgSetzer* setzer = GetSetzer();
    ASSERT_NE(setzer, nullptr) << "the toolbar's Setzer";
    std::vector<std::pair<int, long>> selections;
    frame->Bind(EVT_ORG_SETZER_SELECT, [&](OrgEvent& event) {
        selections.emplace_back(event.GetInt(), event.GetExtraLong());
        event.Skip();
    });

    // "Setzer +1" bound to a note: one note, one step.
    const int number = setzer->GetNumber();
    const uint8_t counted = midi->inputCounter.load();
    PressKey(SetzerNote);
    ASSERT_TRUE(PumpEventsUntil([&] { return !selections.empty(); }, 20000));
    ReleaseKey(SetzerNote);
    // The release has been taken and whatever it posted handled.
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            return static_cast<uint8_t>(midi->inputCounter.load() - counted) == 2 &&
                   midi->WaitingInputWords() == 0;
        },
        20000));
    ASSERT_TRUE(PumpQueuedEvents(frame));
    EXPECT_EQ(selections, (std::vector<std::pair<int, long>>{{OrgCmd::SetzerPlus1, 0}}));
    EXPECT_EQ(setzer->GetNumber(), number + 1);

    // "Cresc SET" at step 3 stores the drawn stop in step 3; the user
    // settings are written three seconds later.
    OrgStop& principal = *theOrgan->Manuals[1].stops[0];
    principal.SetState(true);
    for (int i = 0; i < 3; ++i)
        frame->ProcessCommand(OrgCmd::CrescPlus1);
    ASSERT_EQ(theOrgan->GetCrescendoStep(), 3);
    const wxString userFile =
        wxFileName(userDir, wxFileName(demoPath).GetName(), "user").GetFullPath();
    if (wxFileExists(userFile))
        wxRemoveFile(userFile);
    PressKey(CrescSetNote);
    ASSERT_TRUE(PumpEventsUntil([&] { return principal.IsInCrescendoStep(3); }, 5000));
    ReleaseKey(CrescSetNote);
    const auto stored = std::chrono::steady_clock::now();
    EXPECT_FALSE(principal.IsInCrescendoStep(2));
    EXPECT_TRUE(theOrgan->SettingsModified);
    ASSERT_TRUE(PumpEventsUntil([&] { return wxFileExists(userFile); }, 8000));
    EXPECT_GE(std::chrono::steady_clock::now() - stored, std::chrono::milliseconds(2500))
        << "the save waits three seconds";

    // The file holds it: forget it here and load the organ again.
    principal.crescendoMask = 0;
    theOrgan->SettingsModified = false;
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    OrgStop& reloaded = *theOrgan->Manuals[1].stops[0];
    EXPECT_FALSE(reloaded.IsInCrescendoStep(2));
    EXPECT_TRUE(reloaded.IsInCrescendoStep(3));
}

TEST_F(PlayCommandsGuiJackThreads, PanicKeepsTheConnectionsMadeByHand)
{
    OrgManual& pedal = theOrgan->Manuals[0];
    ASSERT_FALSE(pedal.stops.empty());
    pedal.stops[0]->SetState(true);
    std::vector<std::string> ours = JackPlaybackFeeders("Pelmora");
    ASSERT_EQ(ours.size(), 2u);
    std::sort(ours.begin(), ours.end());

    // By hand: a recorder on both outputs, the right one taken off the
    // speakers.
    JackListener recorder("recorder");
    ASSERT_TRUE(recorder.Ready());
    ASSERT_TRUE(ConnectJackPorts(ours[0], recorder.Port(0)));
    ASSERT_TRUE(ConnectJackPorts(ours[1], recorder.Port(1)));
    ChildProcess disconnect({"jack_disconnect", ours[1], "system:playback_2"});
    ASSERT_TRUE(PumpEventsUntil([&] { return disconnect.Exited(); }, JackWaitMs));
    const auto connections = [&] {
        std::vector<std::vector<std::string>> peers;
        for (const std::string& port : ours) {
            peers.push_back(JackPortConnections(port));
            std::sort(peers.back().begin(), peers.back().end());
        }
        return peers;
    };
    const std::vector<std::vector<std::string>> before = connections();
    ASSERT_EQ(before, (std::vector<std::vector<std::string>>{{"recorder:in_1", "system:playback_1"},
                                                             {"recorder:in_2"}}));

    frame->ProcessCommand(OrgCmd::Panic);
    // The restart made the ports afresh; they come back as the user left them.
    std::vector<std::vector<std::string>> after;
    EXPECT_TRUE(PumpEventsUntil(
        [&] {
            after = connections();
            return after == before;
        },
        10000));

    // The recorder hears the organ played after the Panic.
    ASSERT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, JackWaitMs));
    recorder.Reset();
    PressKey(40);
    EXPECT_TRUE(PumpEventsUntil([&] { return recorder.Loudest() > 0.001f; }, JackWaitMs))
        << "the recorder hears the organ";
}

} // namespace

// The program started while the JACK server its sound goes to took no
// clients yet (one starting, or one that refuses clients for a moment after
// another program's client was killed): its MIDI side found no server, its
// sound a moment later did. The once-a-second device check then brings the
// MIDI side onto that server, so the keyboard there plays the organ.
#include "support/DemoOrganFrame.h"

#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "midi/OrgMidi.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "platform/AudioOutputApi.h"
#include "platform/OrgReplaceable.h"
#include "platform/RtMidiPorts.h"
#include "sound/OrgSound.h"
#include "support/JackDummyServer.h"
#include "support/JackListener.h"
#include "support/JackMidiTools.h"
#include "support/ScopedEnv.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace midi_late_server {

constexpr int GreatManual = 1;
constexpr uint8_t GreatNoteOn = 0x91, MiddleC = 60;

// The MIDI manager starts as the program starts it while no server answers
// under the name the environment gives; then the server comes up under that
// name (JackDummyServer names it in the environment as it starts), with a
// keyboard of the test's on it, and the sound opens there.
class MidiLateServerGuiJackThreads : public DemoOrganFrame {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        OpenSettings();
        ASSERT_NO_FATAL_FAILURE(WriteDemo());

        ports = std::make_unique<RtMidiPorts>();
        ASSERT_FALSE(ports->UsesJack()) << "no server answered yet";
        portsInUse.emplace(SetMidiPorts, ports.get());
        midi = &StartMidi();
        EXPECT_EQ(midi->OpenInputCount(), 0);

        server = std::make_unique<JackDummyServer>();
        PELMORA_REQUIRE_JACK(*server);
        keys = std::make_unique<JackMidiKeys>("keys");
        ASSERT_TRUE(keys->Ready()) << keys->Error();
        recorder = std::make_unique<JackListener>("late-ears");
        ASSERT_TRUE(recorder->Ready());
        SetAudioApiFactory(CreateRtAudioApi);
        audioSet = true;
        engine = std::make_unique<OrgSound>();
        ASSERT_TRUE(engine->OpenAllSounds());
        engine->internalReverb = false;
        ShowFrame();
        ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
        ASSERT_NE(theOrgan, nullptr);
        std::vector<std::string> outputs;
        ASSERT_TRUE(PumpEventsUntil(
            [&] {
                outputs = JackPlaybackFeeders("Pelmora");
                return outputs.size() == 2u;
            },
            JackWaitMs))
            << JackConnections();
        ASSERT_TRUE(ListenTo(*recorder, outputs));
    }
    void TearDown() override
    {
        DestroyFrame();
        if (theOrgan != nullptr)
            for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
                MidiLock lock;
                theOrgan->Manuals[m].ResetKeyStates();
            }
        // The program's clients leave the server first, then the test's.
        engine.reset();
        StopMidi();
        portsInUse.reset();
        ports.reset();
        if (audioSet)
            SetAudioApiFactory(nullptr);
        recorder.reset();
        keys.reset();
        server.reset();
        theOrgan = nullptr;
    }

    // A name no server of the machine runs under, while the MIDI side starts.
    ScopedEnv noServer{"JACK_DEFAULT_SERVER", "pelmora-not-yet-" + std::to_string(getpid())};
    ScopedEnv noStart{"JACK_NO_START_SERVER", "1"};
    std::unique_ptr<JackDummyServer> server;
    std::unique_ptr<RtMidiPorts> ports;
    std::optional<OrgScopedSet<MidiPorts*>> portsInUse;
    OrgMidi* midi = nullptr;
    std::unique_ptr<JackMidiKeys> keys;
    std::unique_ptr<JackListener> recorder;
    std::unique_ptr<OrgSound> engine;
    bool audioSet = false;
};

TEST_F(MidiLateServerGuiJackThreads, TheDeviceCheckConnectsTheKeyboardAndItsKeysSound)
{
    // Nothing but the manager's own timer runs the device check.
    EXPECT_TRUE(PumpEventsUntil([&] { return !JackPortConnections(keys->Port()).empty(); },
                                JackWaitMs))
        << "the keyboard stays connected to nothing:\n"
        << JackConnections();
    ASSERT_EQ(midi->OpenInputCount(), 1) << "listed: " << ListedInputs(*midi);

    theOrgan->Manuals[GreatManual].stops[0]->SetState(true);
    recorder->Reset();
    keys->Send({GreatNoteOn, MiddleC, 64});
    EXPECT_TRUE(PumpEventsUntil([&] { return recorder->Loudest() > 0.01f; }, JackWaitMs))
        << "a Great key from the keyboard sounds";
    keys->Send({GreatNoteOn, MiddleC, 0});
    EXPECT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, JackWaitMs));
    theOrgan->Manuals[GreatManual].stops[0]->SetState(false);
}

} // namespace midi_late_server

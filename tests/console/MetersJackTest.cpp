// The toolbar's MIDI meter, transpose meter and auto-tuning with the real MIDI
// manager on a JACK server of the test's own: jack_midiseq plays into the
// program, jack_midi_dump shows what the program sends.
#include "audio/AutoTuneInput.h"
#include "console/MidiMeter.h"
#include "console/OrgTransMeter.h"

#include "sound/OrgEventReceivers.h"
#include "model/OrgFrameLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiTools.h"
#include "support/JackOrganRig.h"
#include "support/RecordingReceiver.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"
#include "support/RecordingFrameLink.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = JackMidiBytes;

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The dump's messages once it holds at least `count` (or after JackWaitMs).
std::vector<Bytes> WaitForDump(JackMidiDump& dump, size_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(JackWaitMs);
    while (dump.Messages().size() < count && std::chrono::steady_clock::now() < end)
        Sleep(10);
    return dump.Messages();
}

class MetersGuiJackThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        PELMORA_REQUIRE_JACK(server);
        ASSERT_TRUE(rig.AddLamps(settings.Open()));
        dump = rig.lamps.get();
        ASSERT_TRUE(rig.UseJack(false));
        frame = new wxFrame(nullptr, wxID_ANY, "Meters");
        // Input is taken only while a main frame is there to be woken.
        RegisterEventReceiver(OrgEventTarget::MainFrame, &mainFrame);
    }
    void TearDown() override
    {
        delete frame;
        UnregisterEventReceiver(OrgEventTarget::MainFrame, &mainFrame);
        rig.Stop();
        keys.reset();
    }
    // The program's manager over the devices there are now, input running.
    OrgMidi& StartManager()
    {
        OrgMidi& midi = rig.StartMidi();
        midi.Resume();
        return midi;
    }

    JackDummyServer server;
    TestSettings settings;
    std::unique_ptr<JackMidiSequencer> keys;
    JackOrganRig rig;
    JackMidiDump* dump = nullptr;
    wxFrame* frame = nullptr;
    RecordingReceiver mainFrame;
};

TEST_F(MetersGuiJackThreads, MidiMeterBlinksWithNotesInAndANoteOut)
{
    // A note every 100 ms, on for 40 ms: a steady stream.
    keys = std::make_unique<JackMidiSequencer>("keys", 60, 0, 40, 100);
    ASSERT_TRUE(keys->Start());
    OrgMidi& manager = StartManager();
    ASSERT_EQ(manager.OpenInputCount(), 1) << "the sequencer; listed: " << ListedInputs(manager);
    ASSERT_EQ(manager.OpenOutputCount(), 1) << "the dump";
    auto* meter = new MidiMeter(frame, wxID_ANY);
    const auto letters = [&](int ticks) {
        std::string in, out;
        for (int i = 0; i < ticks; ++i) {
            Sleep(MidiMeter::TickMs);
            meter->Tick();
            in += meter->shownIn == meter->inActive ? 'A'
                  : meter->shownIn == meter->inIdle ? 'I'
                                                    : '?';
            out += meter->shownOut == meter->outActive ? 'A'
                   : meter->shownOut == meter->outIdle ? 'I'
                                                       : '?';
        }
        return std::make_pair(in, out);
    };

    // The input side blinks between active and idle while the notes come.
    const auto busy = letters(30);
    int changes = 0;
    for (size_t i = 1; i < busy.first.size(); ++i)
        changes += busy.first[i] != busy.first[i - 1];
    EXPECT_GE(changes, 4) << busy.first;
    EXPECT_EQ(busy.first.find('?'), std::string::npos) << busy.first;
    EXPECT_EQ(busy.second, std::string(30, 'I')) << "nothing went out";

    // When they stop it rests idle; a note sent out lights the output side.
    keys->Stop();
    Sleep(100);
    letters(4);
    SendShort(0x90, 64, 100);
    ASSERT_TRUE(manager.WaitOutputIdle(2000));
    const auto after = letters(4);
    EXPECT_EQ(after.first, "IIII");
    EXPECT_NE(after.second.find('A'), std::string::npos) << after.second;
    EXPECT_EQ(WaitForDump(*dump, 1), (std::vector<Bytes>{{0x90, 64, 100}}));
}

TEST_F(MetersGuiJackThreads, TransposeGoesOutOnlyOnItsChannel)
{
    OrgMidi& manager = StartManager();
    ASSERT_EQ(manager.OpenOutputCount(), 1);
    auto* meter = new OrgTransMeter(frame, OrgCmd::TransposeMeter, 0);
    const struct {
        int channel, value;
        std::vector<Bytes> sent;
    } cases[] = {
        {3, -2, {{0xB2, 0x01, 0x3E}}},
        {0, 4, {}},
        {16, 11, {{0xBF, 0x01, 64 + 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        g_orgConfig->SetTransposeChannel(c.channel);
        meter->SetValue(c.value);
        // Whatever the meter sent has come once a marker sent after it has.
        const Bytes marker{0x9F, 127, 1};
        SendShort(marker[0], marker[1], marker[2]);
        std::vector<Bytes> sent;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!dump->ShowsMarker(marker, &sent) && std::chrono::steady_clock::now() < end)
            Sleep(10);
        ASSERT_TRUE(dump->ShowsMarker(marker)) << "the marker after the transpose";
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(g_orgConfig->GetTranspose(), c.value);
        dump->Clear();
    }
}

// The pitch of the pipes as a capture device would measure it.
class SteadyPitch : public AutoTuneInput {
public:
    int FindDevice(const std::string& name) override { return name == "Line In" ? 0 : -1; }
    bool Open(int) override { return true; }
    void StartCollecting() override {}
    float MeasureFrequency() override { return 442.0f; }
};

TEST_F(MetersGuiJackThreads, AutoTuningDrawsTheStopAndPlaysTheNoteThenEndsBoth)
{
    OrgConfig& config = *g_orgConfig;
    config.SetAutotuneUse(true);
    config.SetAutotuneWaitSec(0);
    config.SetAudioInDev("Line In");
    config.SetAutotuneFreq(4400);
    config.SetAutotuneStop(101);
    config.SetAutotuneNote(69);
    // Manual 1 listens to MIDI input 2, whose key echo goes out on channel 3.
    config.SetMidiManualOut(1, 0x200);
    SetAutoTuneInputFactory([] { return std::make_unique<SteadyPitch>(); });
    OrgFile organ;
    organ.FirstManual = 1;
    organ.LastManual = 1;
    organ.Manuals[1].midiInput = 2;
    for (int s = 0; s < 3; ++s) {
        auto stop = std::make_unique<OrgStop>();
        stop->feedback = static_cast<int16_t>(0x100 + 0x20 + s); // channel 2, notes 32..34
        organ.Manuals[1].stops.push_back(std::move(stop));
    }
    theOrgan = &organ;
    OrgMidi& manager = StartManager();
    ASSERT_EQ(manager.OpenOutputCount(), 1);
    OrgSound engine;
    engine.LoadMidiRouting();
    RecordingFrameLink link;

    auto* meter = new OrgTransMeter(frame, OrgCmd::FineTuneMeter, 1);
    meter->ScheduleAutoTune();
    for (int i = 0; i < 100 + 2 * 10 + 5; ++i)
        meter->Tick();
    ASSERT_TRUE(manager.WaitOutputIdle(2000));
    EXPECT_EQ(
        WaitForDump(*dump, 4),
        (std::vector<Bytes>{{0x91, 0x21, 64}, {0x92, 69, 64}, {0x91, 0x21, 0}, {0x92, 69, 0}}));
    EXPECT_EQ(link.fineTunes, std::vector<int>{8});

    SetAutoTuneInputFactory(nullptr);
    theOrgan = nullptr;
}

} // namespace

// The audio and MIDI input threads of the whole program, with the demo organ
// on a JACK server of the test's own: a burst of MIDI on three channels with
// stop switches, the swell pedal and Setzer steps, a drawstop clicked, the
// volume changed and a recording made, while this program's operator new and
// the program's own posting and file routines count what the threads do while
// they are marked real-time. The audio thread must not allocate, call the
// toolkit or touch a file at all; the MIDI thread neither allocates nor calls
// the toolkit once its first second is over.
#include "app/OrgFrame.h"

#include "app/OrgEvents.h"

#include "combination/OrgSetzer.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgMeter.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "platform/AudioOutputApi.h"
#include "platform/RealTimeThread.h"
#include "platform/RtMidiPorts.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiTools.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = JackMidiBytes;

constexpr int BurstMessages = 10000;
constexpr int SetzerPlus1Function = 30;
constexpr int SetzerNote = 98;    // beyond the pedal's keys on channel 1
constexpr int StopProgram = 10;   // program change on channel 6 toggles a stop
constexpr int StopChannel = 6;
constexpr int SetzerSteps = 10;
constexpr int StopToggles = 101;
constexpr int SwellMoves = 500;

// The burst: note pairs on channels 1 to 3 (pedal, Great, Swell), with the
// swell pedal (controller 1 on channel 1), the stop switch and Setzer steps
// mixed in, BurstMessages in all.
std::vector<Bytes> Burst()
{
    std::vector<Bytes> out;
    int setzer = 0, toggles = 0, swells = 0;
    for (int i = 0; static_cast<int>(out.size()) < BurstMessages; ++i) {
        if (setzer < SetzerSteps && i % 400 == 7 && out.size() + 2 <= BurstMessages) {
            out.push_back({0x90, SetzerNote, 64});
            out.push_back({0x80, SetzerNote, 0});
            ++setzer;
            continue;
        }
        if (toggles < StopToggles && i % 40 == 3) {
            out.push_back({static_cast<uint8_t>(0xC0 + StopChannel - 1), StopProgram});
            ++toggles;
            continue;
        }
        if (swells < SwellMoves && i % 8 == 5) {
            out.push_back({0xB0, 1, static_cast<uint8_t>(i % 128)});
            ++swells;
            continue;
        }
        if (out.size() + 2 > BurstMessages) {
            out.push_back({0xB0, 1, 64});
            continue;
        }
        const int channel = i % 3;
        const int note = 36 + (i / 3) % (channel == 0 ? 30 : 56);
        out.push_back({static_cast<uint8_t>(0x90 + channel), static_cast<uint8_t>(note), 64});
        out.push_back({static_cast<uint8_t>(0x80 + channel), static_cast<uint8_t>(note), 0});
    }
    return out;
}

// What the pedal echoes on channel 4 (its keys from note 36) for `burst`.
std::vector<Bytes> PedalEcho(const std::vector<Bytes>& burst)
{
    std::vector<Bytes> echo;
    for (const Bytes& m : burst) {
        const int type = m[0] & 0xF0;
        if ((m[0] & 0x0F) != 0 || (type != 0x90 && type != 0x80) || m[1] < 36 || m[1] >= 66)
            continue;
        echo.push_back({0x93, m[1], static_cast<uint8_t>(type == 0x80 ? 0 : m[2])});
    }
    return echo;
}

class RealTimeGuiJackThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        if (!server.Running())
            GTEST_SKIP() << server.Reason();
        settings.Store().Write("UserPath", wxString::FromUTF8(settings.Dir().File("user")));
        OrgConfig& config = settings.Open();
        config.SetPipesFileNotExist(0);
        const testdata::DemoOrganResult demo = testdata::WriteDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;

        dump = std::make_unique<JackMidiDump>("lamps");
        ASSERT_TRUE(dump->Ready()) << "jack_midi_dump (package jackd2)";
        keyboard = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "keyboard");
        keyboard->openVirtualPort("out");
        ASSERT_TRUE(WaitForJackPort("keyboard:out"));
        config.SetMidiOutCount(1);
        config.SetMidiOutPortName(0, "lamps:input");
        config.SetMidiOutMask(0, 0xFFFF);
        config.SetMidiGroup(SetzerPlus1Function, 0x9000 | SetzerNote);
        config.SetMidiManualOut(0, 0x0324); // the pedal echoes on channel 4 from note 36

        ports = std::make_unique<RtMidiPorts>();
        ASSERT_TRUE(ports->UsesJack());
        SetMidiPorts(ports.get());
        SetAudioApiFactory(CreateRtAudioApi);
        midi = std::make_unique<OrgMidi>(false);
        midi->OpenInputs();
        midi->OpenOutputs();
        ASSERT_EQ(midi->OpenInputCount(), 1) << "the keyboard; listed: " << ListedInputs(*midi);
        ASSERT_EQ(midi->OpenOutputCount(), 1) << "the lamps";
        engine = std::make_unique<OrgSound>();
        ASSERT_TRUE(engine->OpenAllSounds());

        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
        ASSERT_TRUE(frame->LoadOrgan(wxString::FromUTF8(demo.dispPath), false));
        ASSERT_NE(theOrgan, nullptr);
        const std::vector<std::string> inputs = JackPortConnections("keyboard:out");
        ASSERT_EQ(inputs.size(), 1u) << "the program found the keyboard";
        ASSERT_TRUE(midi->WaitOutputIdle(2000));
    }
    void TearDown() override
    {
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        engine.reset();
        if (midi)
            midi->Shutdown();
        midi.reset();
        SetMidiPorts(nullptr);
        SetAudioApiFactory(nullptr);
        ports.reset();
        keyboard.reset();
        dump.reset();
        theOrgan = nullptr;
    }

    // Plays `messages` into the program in batches, each once the program has
    // taken the one before (a JACK MIDI buffer holds only so many events per
    // cycle, and a loaded machine runs late cycles), the events running.
    void Play(const std::vector<Bytes>& messages)
    {
        constexpr size_t Batch = 50;
        for (size_t at = 0; at < messages.size(); at += Batch) {
            const size_t end = std::min(messages.size(), at + Batch);
            const uint8_t target = static_cast<uint8_t>(midi->inputCounter.load() + (end - at));
            for (size_t i = at; i < end; ++i) {
                std::vector<unsigned char> m(messages[i].begin(), messages[i].end());
                keyboard->sendMessage(&m);
            }
            // JACK itself drops events of cycles that ran late on a busy
            // machine: wait for the batch a while, not for ever.
            PumpEventsUntil(
                [&] { return midi->inputCounter.load() == target && midi->WaitingInputWords() == 0; },
                300);
            // Read what the lamps printed, so that their pipe never fills.
            if (at / Batch % 10 == 9)
                dump->Messages();
        }
    }

    JackDummyServer server;
    TestSettings settings;
    TempDir dir;
    std::unique_ptr<JackMidiDump> dump;
    std::unique_ptr<RtMidiOut> keyboard;
    std::unique_ptr<RtMidiPorts> ports;
    std::unique_ptr<OrgMidi> midi;
    std::unique_ptr<OrgSound> engine;
    OrgFrame* frame = nullptr;
};

TEST_F(RealTimeGuiJackThreads, AudioAndMidiThreadsNeitherAllocateNorCallTheToolkitNorTouchFiles)
{
    OrgFile& organ = *theOrgan;
    // One stop per division and no coupler: each pedal message echoes once.
    for (int m = organ.FirstManual; m <= organ.LastManual; ++m) {
        organ.Manuals[m].stops[0]->SetState(true);
        for (auto& coupler : organ.Manuals[m].couplers)
            coupler->SetState(false);
    }
    OrgStop& switched = *organ.Manuals[1].stops[1];
    switched.midiType = 0xC0;
    switched.midiChannel = StopChannel;
    switched.midiKey = StopProgram;
    switched.midiKey2 = 255;
    OrgSetzer* setzer = GetSetzer();
    ASSERT_NE(setzer, nullptr);
    const int setzerBefore = setzer->GetNumber();

    // The MIDI thread's first second: RtMidi and the first notes may set
    // things up.
    Play({{0x90, 40, 64}, {0x80, 40, 0}});
    PumpEventsUntil([] { return false; }, 1000);
    ASSERT_TRUE(midi->WaitOutputIdle(2000));
    PumpEventsUntil([&] { return dump->Messages().size() >= 2; }, 5000);
    dump->Clear();
    // The MIDI monitor's road: every word the GUI thread's dispatcher takes.
    RecordingReceiver monitor;
    engine->midiLogTarget = &monitor;
    engine->midiLogActive = true;
    ResetRealTimeCounts();

    // A recording over the burst, a drawstop clicked and the volume moved.
    TempDir takes;
    const std::string take = takes.File("take.wav");
    TestPrompt().ChooseFiles({wxString::FromUTF8(take)});
    frame->ProcessCommand(OrgFrame::CmdRecord);
    ASSERT_NE(engine->wavFile.load(), nullptr);
    const std::vector<Bytes> burst = Burst();
    Play(burst);
    organ.Manuals[2].stops[1]->Push();
    FrameMeters().volume->SetVolume(150);
    PumpEventsUntil([] { return false; }, 300);
    frame->ProcessCommand(OrgFrame::CmdRecord);
    ASSERT_TRUE(PumpEventsUntil([&] { return engine->wavFile.load() == nullptr; }, 5000));

    // Everything that reached the program went on, in order: to the GUI
    // thread's dispatcher (the monitor's copy), to the MIDI meter and, for the
    // pedal, to the key echo.
    ASSERT_TRUE(midi->WaitOutputIdle(5000));
    PumpEventsUntil([&] { return midi->WaitingInputWords() == 0; }, 5000);
    engine->midiLogActive = false;
    engine->midiLogTarget = nullptr;
    std::vector<Bytes> taken;
    for (const RecordingReceiver::Call& call : monitor.calls) {
        if (call.type != EVT_ORG_MIDI_LOG)
            continue;
        const unsigned word = static_cast<unsigned>(call.value);
        Bytes m{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
        if ((word >> 24) == 3)
            m.push_back(static_cast<uint8_t>(word >> 16));
        taken.push_back(m);
    }
    const std::vector<Bytes> echo = PedalEcho(burst);
    PumpEventsUntil(
        [&] {
            size_t n = 0;
            for (const Bytes& m : dump->Messages())
                n += m.size() == 3 && m[0] == 0x93;
            return n >= echo.size();
        },
        5000);
    std::vector<Bytes> echoed; // the lamps also get the drawstops' feedback
    for (const Bytes& m : dump->Messages())
        if (m.size() == 3 && m[0] == 0x93)
            echoed.push_back(m);
    std::printf("MIDI: %zu sent, %zu reached the program (the rest JACK dropped), %zu echoed\n",
                burst.size(), taken.size(), echoed.size());
    ASSERT_GT(taken.size(), burst.size() / 2);
    EXPECT_EQ(midi->droppedKeyEcho.load(), 0u);
    EXPECT_EQ(midi->DroppedInputWords(), 0u) << "no word waited in vain for the GUI thread";
    EXPECT_GT(setzer->GetNumber(), setzerBefore) << "Setzer steps reached the GUI";

    // The recording is complete: its sizes match what was written.
    std::ifstream in(take, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 44u + 8 * 44100u) << "over a second of sound";
    uint32_t riff = 0, data = 0;
    std::memcpy(&riff, bytes.data() + 4, 4);
    std::memcpy(&data, bytes.data() + 40, 4);
    EXPECT_EQ(riff, bytes.size() - 8);
    EXPECT_EQ(data, bytes.size() - 44);

    const RealTimeCounts audio = GetRealTimeCounts(RealTimeRole::Audio);
    const RealTimeCounts midiThread = GetRealTimeCounts(RealTimeRole::Midi);
    std::printf("real-time counts: audio %llu allocations, %llu toolkit calls, %llu file "
                "operations; MIDI %llu allocations, %llu toolkit calls, %llu file operations\n",
                static_cast<unsigned long long>(audio.allocations),
                static_cast<unsigned long long>(audio.wxCalls),
                static_cast<unsigned long long>(audio.fileOps),
                static_cast<unsigned long long>(midiThread.allocations),
                static_cast<unsigned long long>(midiThread.wxCalls),
                static_cast<unsigned long long>(midiThread.fileOps));
    EXPECT_EQ(audio.allocations, 0u);
    EXPECT_EQ(audio.wxCalls, 0u);
    EXPECT_EQ(audio.fileOps, 0u);
    EXPECT_EQ(midiThread.allocations, 0u);
    EXPECT_EQ(midiThread.wxCalls, 0u);
    EXPECT_EQ(midiThread.fileOps, 0u);
}

} // namespace

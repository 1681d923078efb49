// The own output on real libasound, with no sound card: the test writes an
// ALSA configuration of its own with a file PCM, a plug PCM that only takes
// 48000 Hz 16-bit, and a JACK PCM.
#include "sound/AlsaPort.h"
#include "audio/AlsaTestConfig.h"
#include "audio/AudioEndpointList.h"
#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "foundation/OrgConfig.h"
#include "platform/AlsaPcm.h"
#include "platform/JackClients.h"
#include "sound/RenderTestSupport.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptedPrompt.h"

#include "support/JackDummyServer.h"
#include "support/TempDir.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kFileDesc = "Pelmora test file";
const char* const kPlugDesc = "Pelmora test plug";
const char* const kJackDesc = "Pelmora test JACK";

// The output devices of the test's own ALSA configuration.
class AlsaOutputConfig : public AlsaTestConfig {
protected:
    void SetUp() override
    {
        Install("pcm.pelmora_file {\n"
                "  type file\n"
                "  slave.pcm { type null }\n"
                "  file \"" + Output() + "\"\n"
                "  format raw\n"
                "  hint { show on description \"" + kFileDesc + "\" }\n"
                "}\n"
                "pcm.pelmora_plug {\n"
                "  type plug\n"
                "  slave { pcm \"pelmora_file\" rate 48000 format S16_LE }\n"
                "  hint { show on description \"" + kPlugDesc + "\" }\n"
                "}\n"
                "pcm.pelmora_jack {\n"
                "  type jack\n"
                "  playback_ports { 0 system:playback_1 1 system:playback_2 }\n"
                "  hint { show on description \"" + kJackDesc + "\" }\n"
                "}\n");
    }
    std::string Output() const { return dir_.File("out.raw"); }
    uint32_t IndexOf(const std::string& friendlyName)
    {
        AudioEndpointList list;
        EXPECT_TRUE(list.Enumerate());
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            if (list.GetFriendlyName(i) == friendlyName)
                return i;
        ADD_FAILURE() << "no device " << friendlyName;
        return 0;
    }
};

// Block n (from 0) of a known ramp; after `blocks` blocks, silence.
struct Ramp {
    int blocks = 200;
    std::atomic<int> calls{0};
    static float Value(int block, int sample) { return static_cast<float>((block * 256 + sample) % 2000 - 1000) / 1024.0f; }
    static int Callback(void* output, void*, unsigned frames, double, unsigned, void* user)
    {
        auto& self = *static_cast<Ramp*>(user);
        const int n = self.calls.load(std::memory_order_relaxed);
        auto* out = static_cast<float*>(output);
        for (unsigned i = 0; i < frames * 2; ++i)
            out[i] = n < self.blocks ? Value(n, static_cast<int>(i)) : 0.0f;
        self.calls.fetch_add(1, std::memory_order_release);
        return 0;
    }
};

// The render thread writes through libasound's file and plug plug-ins.
class AlsaOutputThreads : public AlsaOutputConfig {};

// The file device is not paced: the render thread writes as fast as it can.
// A wait asks the file's size, never reads it: a slow reader of a file that
// grows faster than it reads would never come to its end.
bool WaitUntil(const std::function<bool()>& done, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(AlsaOutputThreads, ListsTheConfiguredDevicesByDescription)
{
    AudioEndpointList list;
    ASSERT_TRUE(list.Enumerate());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetFriendlyName(i));
    EXPECT_EQ(names, (std::vector<std::string>{kFileDesc, kPlugDesc, kJackDesc}));
    std::vector<std::string> listed;
    for (const AlsaOutputDevice& d : ListAlsaOutputDevices())
        listed.push_back(d.name);
    // Without a JACK server the JACK device cannot be opened and is not offered.
    EXPECT_EQ(listed, (std::vector<std::string>{std::string("Pelmora: ") + kFileDesc,
                                                 std::string("Pelmora: ") + kPlugDesc}));
}

// Renders the ramp exclusively into the device at `index` until it is over;
// answers the probe, the mode and the cycle used.
void Play(uint32_t index, Ramp& ramp, int& probe, int& mode, uint32_t& cycle)
{
    AudioRenderer r;
    AudioEndpointList list;
    EXPECT_TRUE(list.Enumerate());
    r.Init(list.GetId(index));
    r.SetCallbackContext(&ramp);
    r.SetCallback(&Ramp::Callback);
    probe = r.ProbeMode();
    EXPECT_TRUE(r.OpenExclusive(10));
    mode = r.ModeIndex();
    cycle = r.CycleFrames();
    EXPECT_TRUE(WaitUntil([&] { return ramp.calls.load() > ramp.blocks + 40; }, 10000));
    r.CloseStream();
}

TEST_F(AlsaOutputThreads, FilePcmReceivesTheEngineBlocksAsFloat)
{
    Ramp ramp;
    int probe = 0, mode = -1;
    uint32_t cycle = 0;
    Play(IndexOf(kFileDesc), ramp, probe, mode, cycle);
    EXPECT_EQ(probe, 2);
    EXPECT_EQ(mode, 0);
    const std::string bytes = TempDir::Read(Output());
    const size_t lead = cycle * 8;
    ASSERT_GE(bytes.size(), lead + 200 * 1024u);
    EXPECT_EQ(bytes.substr(0, lead), std::string(lead, '\0'));
    std::vector<float> want(200 * 256);
    for (int b = 0; b < 200; ++b)
        for (int i = 0; i < 256; ++i)
            want[b * 256 + i] = Ramp::Value(b, i);
    EXPECT_EQ(0, std::memcmp(bytes.data() + lead, want.data(), want.size() * 4));
}

TEST_F(AlsaOutputThreads, FixedPlugPcmGetsTheConverted48kHz16BitStream)
{
    Ramp ramp;
    int probe = 0, mode = -1;
    uint32_t cycle = 0;
    Play(IndexOf(kPlugDesc), ramp, probe, mode, cycle);
    EXPECT_EQ(probe, 2);
    EXPECT_EQ(mode, 8);
    const std::string bytes = TempDir::Read(Output());
    const size_t lead = cycle * 4;
    std::string want;
    ConverterState state;
    std::vector<float> block(256);
    std::vector<uint8_t> out(OutputModeTable[8].extraBytes);
    for (int b = 0; b < 200; ++b) {
        for (int i = 0; i < 256; ++i)
            block[i] = Ramp::Value(b, i);
        const int n = ConvertInt16To48k(block.data(), out.data(), state);
        want.append(reinterpret_cast<const char*>(out.data()), n);
    }
    ASSERT_GE(bytes.size(), lead + want.size());
    EXPECT_EQ(bytes.substr(0, lead), std::string(lead, '\0'));
    EXPECT_TRUE(bytes.compare(lead, want.size(), want) == 0);
}

int RenderQuarter(float* output, unsigned frames, SoundPort&)
{
    for (unsigned i = 0; i < frames * 2; ++i)
        output[i] = 0.25f;
    return 0;
}

// A port opened on the file device renders through the engine's callback, and
// destroying its back end leaves the port out of the callback.
TEST_F(AlsaOutputThreads, EnginePortRendersThroughTheCallbackIntoTheFile)
{
    SetRenderFunction(&RenderQuarter);
    SoundPort port;
    port.flags.store(SoundPort::Active);
    auto backend = OpenAlsaPort(IndexOf(kFileDesc), 60, port);
    ASSERT_TRUE(backend);
    const size_t lead = backend->Renderer().CycleFrames() * 8;
    const size_t wanted = lead + 50 * 1024;
    EXPECT_TRUE(WaitUntil([&] { return TempDir::Size(Output()) >= wanted; }, 10000));
    backend.reset();
    EXPECT_FALSE(port.flags.load() & SoundPort::InCallback);
    SetRenderFunction(nullptr);
    const std::string bytes = TempDir::Read(Output());
    ASSERT_GE(bytes.size(), wanted);
    const std::vector<float> quarter(50 * 256, 0.25f);
    EXPECT_EQ(0, std::memcmp(bytes.data() + lead, quarter.data(), quarter.size() * 4));
}

// The engine lists the file device beside the others and opens port 0 on it
// from the stored default; a voice sounds into the file, levels are reported,
// and closing leaves the callback for good.
TEST_F(AlsaOutputThreads, TheEngineOpensItsDefaultPortOnTheFileDevice)
{
    RecordingReceiver frame;
    RegisterEventReceiver(OrgEventTarget::MainFrame, &frame);
    render_test::Organ o;
    OrgSound& sound = *o.sound;
    const wxString name = wxString("Pelmora: ") + kFileDesc;
    ASSERT_TRUE(sound.devices.count(name)) << "listed after the RtAudio devices";
    EXPECT_EQ(static_cast<uint32_t>(sound.devices[name].index), IndexOf(kFileDesc));

    g_orgConfig->SetDefaultSound(0, name);
    ASSERT_TRUE(sound.OpenAllSounds());
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_EQ(sound.mainPort, 0);
    EXPECT_EQ(sound.latency[0], 60) << "no latency stored for the device: 60 ms";
    sound.organSounding = true;
    sound.internalReverb = false;
    auto block = render_test::MakeBlock(1);
    o.Play(*block);

    EXPECT_TRUE(WaitUntil([&] { return TempDir::Size(Output()) >= 8u * 44100 / 2; }, 10000))
        << "half a second of float frames";
    sound.CloseAllSounds();
    EXPECT_FALSE(sound.ports[0].flags.load() & SoundPort::InCallback);
    const std::string bytes = TempDir::Read(Output());
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f) << "the voice reached the device";

    DeliverPendingEvents();
    bool levels = false;
    for (const RecordingReceiver::Call& call : frame.calls)
        levels |= call.type == EVT_ORG_AUDIO_LEVELS && (call.value & 0xFFFF) != 0;
    EXPECT_TRUE(levels) << "a level report with the voice's peaks";
    UnregisterEventReceiver(OrgEventTarget::MainFrame, &frame);
}

// The JACK device is paced by a real (dummy-driver) server at 48000 Hz.
class AlsaOutputJackThreads : public AlsaOutputConfig {};

TEST_F(AlsaOutputJackThreads, JackPcmPullsBlocksAtTheEnginesRate)
{
    JackDummyServer server(48000);
    PELMORA_REQUIRE_JACK(server);
    const uint32_t index = IndexOf(kJackDesc);
    const auto devices = ListAlsaOutputDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[2].name, std::string("Pelmora: ") + kJackDesc);
    EXPECT_EQ(devices[2].index, index);

    Ramp ramp;
    ramp.blocks = 0;
    auto r = OpenAlsaOutput(index, 60, &ramp, &Ramp::Callback);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->Shared());
    EXPECT_EQ(r->ModeIndex(), 6);
    // The server's own clock, the frames it has run: a busy machine slows the
    // dummy server down, which says nothing about the engine.
    JackClient frameClock = JackClientOpen("frame-clock", JackNoStartServer);
    ASSERT_TRUE(frameClock);
    jack_client_t* clock = frameClock.client;
    const auto serverFramesSince = [clock](jack_nframes_t start) {
        return static_cast<jack_nframes_t>(jack_last_frame_time(clock) - start);
    };
    ASSERT_TRUE(WaitUntil([&] { return ramp.calls.load() >= 4; }, 20000)) << "the engine is pulled";
    const int before = ramp.calls.load();
    const jack_nframes_t start = jack_last_frame_time(clock);
    ASSERT_TRUE(WaitUntil([&] { return serverFramesSince(start) >= 48000; }, 60000));
    const int calls = ramp.calls.load() - before;
    const double frames = serverFramesSince(start);
    // The converter's exact ratio is checked over a fake device; here the
    // engine must keep being pulled, and no faster than the server runs (a
    // few periods of the device's buffer aside).
    EXPECT_GT(calls * 128, frames / 2);
    EXPECT_LT(calls * 128, frames * 1.1 + 4 * 1024);

    const std::string ports = JackConnections();
    EXPECT_NE(ports.find("system:playback_1\n   "), std::string::npos) << ports;
    EXPECT_NE(ports.find("system:playback_2\n   "), std::string::npos) << ports;
    EXPECT_FALSE(r->StoppedByItself());

    CloseAlsaOutput(r);
    EXPECT_FALSE(r);
    // Closed means no more pulls while the server runs on for a few periods.
    const int after = ramp.calls.load();
    const jack_nframes_t closed = jack_last_frame_time(clock);
    ASSERT_TRUE(WaitUntil([&] { return serverFramesSince(closed) >= 4 * 1024; }, 60000));
    EXPECT_EQ(ramp.calls.load(), after);
    JackClientClose(frameClock);
    EXPECT_EQ(JackConnections().find("system:playback_1\n   "), std::string::npos);
}

} // namespace

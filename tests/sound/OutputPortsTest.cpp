/*
 * Tests how OrgSound opens, closes and restarts its output ports against FakeAudio, which holds
 * device lists per audio system, a log of open and close requests, the opened streams with their
 * callbacks, and a connection graph per device. Each test opens TestSettings and fills FakeAudio
 * before constructing OrgSound, so construction lists the fake devices. Message boxes are
 * collected by TestPrompt instead of being shown. The cases check which devices are listed, the
 * buffers asked of each system, the latency derived from them, which port becomes the main port,
 * and how failures are reported and streams closed. They also check what a restart keeps:
 * connections, tremulants, a muted volume and a running recording.
 */
#include "sound/OrgSound.h"

#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "model/OrgTremulant.h"
#include "FakeAudioOutput.h"
#include "TakeSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(OutputPorts, ListsUsableDevicesAndAsksEachSystemForItsBuffers)
{
    struct Case {
        int latencyNumber;
        const char* device;
        const char* asked;
        int latency;
    };
    // In each case the latency is frames × buffers / 25, truncated: 768×2 = 1536 gives 61, 128×11
    // = 1408 gives 56, and 1024×6 = 6144 gives 245. The stored name "sys|out" opens the device
    // "sys\out".
    const Case cases[] = {
        {60, "JACK: sys|out", "open sys\\out 768x2 Pelmora", 61},
        {0, "ALSA: hw", "open hw 512x3 Pelmora", 61},
        {60, "PulseAudio: pulse", "open pulse 128x11 Pelmora", 56},
        {123, "JACK: sys|out", "open sys\\out 1024x2 Pelmora", 81},
        {123, "ALSA: hw", "open hw 1024x6 Pelmora", 245},
    };
    for (const Case& c : cases) {
        TestSettings settings;
        settings.Open();
        FakeAudio audio;
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"mono", true, true, 1},
                                          FakeDevice{"sys\\out"}};
        audio.apis[RtAudio::LINUX_PULSE] = {FakeDevice{"pulse", true}};
        audio.apis[RtAudio::LINUX_ALSA] = {FakeDevice{"hw"}, FakeDevice{"odd", false, true, 2, {48000}},
                                           FakeDevice{"unprobed", false, false}};
        OrgSound sound;
        // Only "sys\out", "pulse" and "hw" are listed: "mono" has one output channel, "odd" offers
        // only 48000 Hz, and "unprobed" was not probed.
        EXPECT_EQ(sound.devices.size(), 3u);
        EXPECT_EQ(sound.defaultDevice, "JACK: mono") << "even though it is not listed";
        g_orgConfig->SetSoundDeviceValue(c.device, c.latencyNumber);
        audio.log.clear();
        ASSERT_TRUE(sound.OpenSound(1, c.device)) << c.device;
        // Entry 1 of the log, after it was cleared, is the open request with its frames and buffer
        // count.
        EXPECT_EQ(audio.log.at(1), c.asked);
        EXPECT_EQ(sound.latency[1], c.latency);
        EXPECT_TRUE(sound.ports[1].flags & SoundPort::Active);
    }
}

TEST(OutputPorts, WithoutASoundCardOneBoxAndAUsableSilentEngine)
{
    for (bool alsa : {false, true}) {
        TestSettings settings;
        settings.Open();
        FakeAudio audio;
        FakeDevice pulse{"default", true};
        pulse.failOpen = true;
        audio.apis[RtAudio::LINUX_PULSE] = {pulse};
        if (alsa)
            audio.apis[RtAudio::LINUX_ALSA] = {FakeDevice{"default", true}};
        OrgSound sound;
        TestPrompt().asked.clear();
        // True only when ALSA's default opens, because PulseAudio's default fails to open.
        EXPECT_EQ(sound.OpenAllSounds(), alsa);
        if (alsa) {
            EXPECT_TRUE(TestPrompt().asked.empty());
            EXPECT_EQ(g_orgConfig->GetDefaultSound(0), "ALSA: default");
            EXPECT_EQ(sound.mainPort, 0);
        } else {
            ASSERT_EQ(TestPrompt().asked.size(), 1u);
            EXPECT_EQ(TestPrompt().asked[0].message,
                      "PulseAudio: default\ncan not open default audio port!");
            EXPECT_EQ(g_orgConfig->GetDefaultSound(0), "");
            EXPECT_EQ(sound.mainPort, -1);
            // Keys still take and give back voices; no port renders them.
            PipeVoice* voice = sound.TakeVoice();
            ASSERT_NE(voice, nullptr);
            sound.GiveBackVoice(voice);
            EXPECT_EQ(sound.voicesInUse, 0);
            for (const SoundPort& port : sound.ports)
                EXPECT_FALSE(port.flags & SoundPort::Active);
            EXPECT_TRUE(audio.streams.empty());
        }
        sound.CloseAllSounds();
    }
}


int Count(const std::vector<std::string>& log, const std::string& entry)
{
    // Counts exact matches of the entry.
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// Devices on JACK and ALSA for the opening tables: "JACK: busy" throws when
// opened, "ALSA: wide" grants 2048 frames.
struct Machine {
    Machine()
    {
        settings.Open();
        FakeDevice busy{"busy"};
        busy.failOpen = true;
        FakeDevice wide{"wide"};
        wide.grantFrames = 2048;
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"system", true}, busy};
        audio.apis[RtAudio::LINUX_ALSA] = {FakeDevice{"hw"}, wide};
    }
    TestSettings settings;
    FakeAudio audio;
};

TEST(OutputPorts, OpeningAllTriesEveryPortAndReportsEachOneThatFails)
{
    struct Case {
        const char* name;
        std::vector<const char*> configured; // ports 0..3
        bool result;
        int mainPort;
        std::vector<std::string> boxes;
        // Port 0's device afterwards, and whether it plays on a default
        // output in place of the device chosen for it.
        const char* stored;
        bool standIn;
    };
    // In the third case ports 1 and 2 open, and the main port is 1, the lowest port that opened.
    // In the fourth case, "JACK: busy" throws while port 1 opens; port 0's "ALSA: hw" is then
    // closed, and port 2 still opens and becomes the main port.
    const Case cases[] = {
        {"nothing configured: no box, and the default output stored",
         {"", "", "", ""},
         true,
         0,
         {},
         "JACK: system",
         false},
        {"non-ASCII differences still find the device",
         {"ALSA: h\xc3\xa9w", "", "", ""},
         true,
         0,
         {},
         "ALSA: h\xc3\xa9w",
         false},
        {"ports 1 and 2 of four open, one of them granting 2048 frames",
         {"JACK: gone", "ALSA: wide", "ALSA: hw", "ALSA: gone"},
         true,
         1,
         {"JACK: gone\ncan not open audio port!", "ALSA: gone\ncan not open audio port!"},
         "JACK: gone",
         false},
        {"an audio error closes the ports opened before it; later ones are tried",
         {"ALSA: hw", "JACK: busy", "JACK: system", ""},
         true,
         2,
         {"JACK: busy\ncan not open audio port!"},
         "ALSA: hw",
         false},
        {"a chosen port 0 that fails alone plays on the default output and stays chosen",
         {"ALSA: gone", "", "", ""},
         true,
         0,
         {"ALSA: gone\ncan not open audio port!"},
         "ALSA: gone",
         true},
        {"a chosen port 1 that fails alone: the default plays on port 0, nothing is stored",
         {"", "JACK: gone", "", ""},
         true,
         0,
         {"JACK: gone\ncan not open audio port!"},
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (int p = 0; p < 4; ++p)
            g_orgConfig->SetDefaultSound(p, wxString::FromUTF8(c.configured[size_t(p)]));
        // A polyphony of 2048 gives a fade threshold of 1536, three quarters of it.
        g_orgConfig->SetPolyphony(2048);
        OrgSound sound;
        TestPrompt().asked.clear();
        m.audio.log.clear();
        EXPECT_EQ(sound.OpenAllSounds(), c.result);
        EXPECT_EQ(sound.mainPort, c.mainPort);
        std::vector<std::string> boxes;
        for (const AskedQuestion& q : TestPrompt().asked) {
            boxes.push_back(std::string(q.message.utf8_str()));
            EXPECT_EQ(q.caption, "Message");
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(sound.voiceLimit, 2048);
        EXPECT_EQ(sound.voiceFadeThreshold, 1536);
        // Only a first start, with no device chosen, stores the default
        // output as port 0's device, with its latency.
        EXPECT_EQ(g_orgConfig->GetDefaultSound(0), wxString::FromUTF8(c.stored));
        // The latency of 61 is stored only in the case that stores "JACK: system" as port 0's
        // device.
        EXPECT_EQ(g_orgConfig->GetSoundDeviceValue("JACK: system"),
                  c.stored == std::string("JACK: system") ? 61 : 0);
        EXPECT_EQ(sound.backends[0].standIn, c.standIn);
        // Every stream that was opened and not handed to a port was closed.
        const int opened = static_cast<int>(m.audio.streams.size());
        int open = 0;
        for (const SoundBackend& backend : sound.backends)
            open += backend.kind != 0;
        EXPECT_EQ(Count(m.audio.log, "close"), opened - open);
        sound.CloseAllSounds();
        EXPECT_EQ(Count(m.audio.log, "close"), opened);
        EXPECT_EQ(sound.mainPort, -1);
        EXPECT_FALSE(sound.backends[0].standIn);
    }
}

TEST(OutputPorts, ADeviceGrantingMoreThan1024FramesOpensAndKeepsItsLatency)
{
    Machine m;
    OrgSound sound;
    ASSERT_TRUE(sound.OpenSound(0, "ALSA: wide"));
    EXPECT_NE(m.audio.log.back(), "close");
    EXPECT_EQ(sound.backends[0].kind, 1);
    EXPECT_TRUE(sound.ports[0].flags & SoundPort::Active);
    // The 2048 granted frames with 3 buffers give 6144 / 25 = 245, not the smaller size that was
    // asked.
    EXPECT_EQ(sound.latency[0], 2048 * 3 / 25) << "the granted frames count";
}

TEST(OutputPorts, OpeningAPortStartsItFreshWithTheReverbOfTheSettings)
{
    Machine m;
    g_orgConfig->SetEchoDry(50);
    g_orgConfig->SetEchoRoom(100);
    g_orgConfig->SetEchoDamp(0);
    OrgSound sound;
    SoundPort& port = sound.ports[1];
    // What the last session left behind.
    port.fineTunePhase = 7;
    port.trebleIndex = 3;
    port.carryFrames[0][0] = 1.0f;
    // Feeds the reverb 2000 samples of full input so that any tail it kept would show in the check
    // below.
    for (int i = 0; i < 2000; ++i) {
        float l = 0, r = 0;
        port.reverb.ProcessSample(1.0f, 1.0f, &l, &r);
    }
    ASSERT_TRUE(sound.OpenSound(1, "ALSA: hw"));
    EXPECT_EQ(port.fineTunePhase, 1024);
    EXPECT_EQ(port.trebleIndex, -1);
    EXPECT_EQ(port.carryFrames[0][0], 0.0f);
    EXPECT_FLOAT_EQ(port.reverb.GetDry(), 1.0f);
    EXPECT_FLOAT_EQ(port.reverb.GetRoomSize(), 0.98f);
    EXPECT_FLOAT_EQ(port.reverb.GetDamp(), 0.0f);
    float l = 1, r = 1;
    // Silent input after the open must give silent output.
    port.reverb.ProcessSample(0.0f, 0.0f, &l, &r);
    EXPECT_EQ(l, 0.0f) << "no tail of the old session";
    EXPECT_EQ(r, 0.0f);
    sound.CloseAllSounds();
}

// A tremulant that logs how it is switched.
struct LoggedTremulant : OrgTremulant {
    explicit LoggedTremulant(std::vector<bool>& log) : log(log) {}
    bool SetState(bool on) override
    {
        // Logs each switch in call order before switching.
        log.push_back(on);
        return OrgTremulant::SetState(on);
    }
    std::vector<bool>& log;
};

TEST(OutputPorts, RestartKeepsAMutedOrganMutedAndRestartsTremulantsThatAreOn)
{
    Machine m;
    g_orgConfig->SetVolume(50);
    OrgFile organ;
    std::vector<bool> switched, idle;
    organ.Tremulants.push_back(std::make_unique<LoggedTremulant>(switched));
    organ.Tremulants.push_back(std::make_unique<LoggedTremulant>(idle));
    OrgSound sound;
    sound.OpenAllSounds();
    theOrgan = &organ;
    // Only the first tremulant is on; the second stays off throughout.
    organ.Tremulants[0]->SetState(true);
    switched.clear();
    // A volume of 0 is kept at 0 across the restart; 80 comes back as the settings' 50.
    for (int32_t before : {0, 80}) {
        sound.volume = before;
        EXPECT_TRUE(sound.RestartSound());
        EXPECT_EQ(sound.volume, before == 0 ? 0 : 50);
        EXPECT_TRUE(sound.organSounding);
        EXPECT_EQ(sound.mainPort, 0);
    }
    // Each of the two restarts switches the tremulant that is on off and then on again; the one
    // that is off is never switched.
    EXPECT_EQ(switched, (std::vector<bool>{false, true, false, true}));
    EXPECT_TRUE(idle.empty());
    theOrgan = nullptr;
    sound.CloseAllSounds();
}

TEST(OutputPorts, AReopenedPortGetsBackTheConnectionsItHadOnItsDevice)
{
    Machine m;
    m.audio.apis[RtAudio::UNIX_JACK].push_back(FakeDevice{"other"});
    using Graph = std::vector<std::vector<std::string>>;
    OrgSound sound;
    ASSERT_TRUE(sound.OpenAllSounds());
    // A freshly opened port connects its two channels to the device's "system:1" and "system:2".
    ASSERT_EQ(m.audio.graph["system"], (Graph{{"system:1"}, {"system:2"}}));

    // By hand: a recorder on both channels, the right one off the speakers.
    const Graph byHand{{"recorder:1", "system:1"}, {"recorder:2"}};
    m.audio.graph["system"] = byHand;
    EXPECT_TRUE(sound.RestartSound());
    EXPECT_EQ(m.audio.graph["system"], byHand) << "a restart keeps them";
    sound.CloseAllSounds();
    ASSERT_TRUE(sound.OpenAllSounds());
    EXPECT_EQ(m.audio.graph["system"], byHand) << "so does closing and opening the sound";

    // On another device the port starts with that device's own connections,
    // and the ones made there are what it gets back there.
    sound.CloseAllSounds();
    g_orgConfig->SetDefaultSound(0, "JACK: other");
    ASSERT_TRUE(sound.OpenAllSounds());
    EXPECT_EQ(m.audio.graph["other"], (Graph{{"other:1"}, {"other:2"}}));
    // Once the port moves to "other", nothing is connected on "system" any more.
    EXPECT_EQ(m.audio.graph.count("system"), 0u);
    const Graph elsewhere{{}, {"other:1"}};
    m.audio.graph["other"] = elsewhere;
    EXPECT_TRUE(sound.RestartSound());
    EXPECT_EQ(m.audio.graph["other"], elsewhere);
    sound.CloseAllSounds();
}

// Each port's output is a value of its own: 0.125 × (port + 1) on the left,
// 0.5 more on the right.
int PortValues(float* out, unsigned frames, SoundPort& port)
{
    // Samples are interleaved, with even indexes on the left: port 0 gives 0.125 and 0.625, and
    // port 1 gives 0.25 and 0.75.
    for (unsigned i = 0; i < 2 * frames; ++i)
        out[i] = 0.125f * static_cast<float>(port.index + 1) + (i % 2 ? 0.5f : 0.0f);
    return 0;
}

TEST(OutputPorts, ARestartKeepsARecordingOfTwoPortsGoingInStep)
{
    Machine m;
    g_orgConfig->SetDefaultSound(0, "JACK: system");
    g_orgConfig->SetDefaultSound(1, "ALSA: hw");
    SetRenderFunction(PortValues);
    OrgSound sound;
    ASSERT_TRUE(sound.OpenAllSounds());
    ASSERT_EQ(sound.openPorts.load(), 2);
    TempDir dir;
    const std::string path = dir.File("take.wav");
    std::FILE* const file = StartTake(sound, path);
    ASSERT_NE(file, nullptr);
    // The device's call of the stream opened `nth`.
    const auto call = [&m](size_t nth, unsigned frames) {
        ASSERT_LT(nth, m.audio.streams.size());
        const FakeAudio::Stream& stream = m.audio.streams[nth];
        std::vector<float> out(2 * frames);
        // Calls the stream's callback as its device would, with that stream's own userData.
        stream.callback(out.data(), nullptr, frames, 0.0, 0, stream.userData);
    };
    // 64 frames from each port, in step.
    call(0, 64);
    call(1, 64);
    // Port 0 ahead of port 1 when the sound closes: what only it has played
    // waits in the ring for port 1's share.
    call(0, 32);
    // The 32 frames that only port 0 played do not reach the file: the expected size below counts
    // just 64 + 16 frames.
    ASSERT_TRUE(sound.RestartSound());
    EXPECT_EQ(sound.wavFile.load(), file) << "the same take goes on";
    // The restart opened two new streams, numbers 2 and 3, one for each port.
    ASSERT_EQ(m.audio.streams.size(), 4u);
    call(2, 16);
    call(3, 16);
    sound.FinishWAV();

    const std::string bytes = ReadAll(path);
    // 44 header bytes plus 8 bytes per stereo frame of 32-bit floats.
    ASSERT_EQ(bytes.size(), 44u + 8 * (64 + 16)) << "both ports' blocks, before and after";
    std::vector<float> values((bytes.size() - 44) / 4);
    std::memcpy(values.data(), bytes.data() + 44, values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], i % 2 ? 1.375f : 0.375f) << "the two ports' sum, value " << i;
    sound.CloseAllSounds();
    SetRenderFunction(nullptr);
}

} // namespace

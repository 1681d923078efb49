// The whole output path on a real JACK server of the test's own (dummy driver,
// no sound card): listing, opening the default output, rendering a voice,
// recording, the level report and closing.
#include "sound/OrgSound.h"

#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "foundation/OrgConfig.h"
#include "platform/JackClients.h"
#include "platform/AudioOutputApi.h"
#include "platform/JackCallbackGate.h"
#include "platform/RtMidiPorts.h"
#include "support/JackDummyServer.h"
#include "support/Poll.h"
#include "support/JackMidiTools.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "RenderTestSupport.h"
#include "TakeSupport.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(OutputPortsJackThreads, TheDefaultOutputPlaysRecordsAndReportsLevels)
{
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    SetAudioApiFactory(CreateRtAudioApi);
    RecordingReceiver frame;
    RegisterEventReceiver(OrgEventTarget::MainFrame, &frame);

    render_test::Organ o;
    OrgSound& sound = *o.sound;
    EXPECT_EQ(sound.defaultDevice, "JACK: system");
    ASSERT_TRUE(sound.devices.count("JACK: system"));

    ASSERT_TRUE(sound.OpenAllSounds()) << "no port configured: port 0 on the default output";
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_EQ(sound.mainPort, 0);
    EXPECT_EQ(g_orgConfig->GetDefaultSound(0), "JACK: system");
    sound.organSounding = true;
    sound.internalReverb = false;
    auto block = render_test::MakeBlock(1);
    o.Play(*block);

    TempDir dir;
    const std::string path = dir.File("take.wav");
    ASSERT_NE(StartTake(sound, path), nullptr);
    std::string ports;
    PollUntil([&ports] {
        ports = JackConnections();
        return ports.find("Pelmora:") != std::string::npos;
    });
    // The voice's peaks reported while the recording runs.
    const auto levels = [&frame] {
        DeliverPendingEvents();
        for (const RecordingReceiver::Call& call : frame.calls)
            if (call.type == EVT_ORG_AUDIO_LEVELS && (call.value & 0xFFFF) != 0)
                return true;
        return false;
    };
    EXPECT_TRUE(PollUntil(levels)) << "a level report with the voice's peaks";
    // Half a second recorded before the stop: the ports and the first report
    // may come sooner than that.
    EXPECT_TRUE(PollUntil([&path] {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        return !error && size >= 44 + 8u * 1024 * 11;
    })) << "the recording grows";
    sound.wavStopRequest = true;
    EXPECT_TRUE(PollUntil([&sound] { return sound.wavFile.load() == nullptr; }))
        << "the next block finished the file";

    // Our two output ports, each connected to a playback port of the device,
    // and the one input that the MIDI inputs are linked to.
    EXPECT_NE(ports.find("Pelmora:inport 0"), std::string::npos) << ports;
    const size_t out0 = ports.find("Pelmora:outport");
    ASSERT_NE(out0, std::string::npos) << ports;
    size_t ours = 0, connected = 0;
    std::string line, last;
    for (size_t at = 0; at < ports.size();) {
        size_t end = ports.find('\n', at);
        if (end == std::string::npos)
            end = ports.size();
        line = ports.substr(at, end - at);
        at = end + 1;
        if (line.rfind("Pelmora:outport", 0) == 0) {
            ++ours;
            last = line;
        } else if (!last.empty() && line.find("system:playback_") != std::string::npos) {
            ++connected;
            last.clear();
        } else if (line.rfind("   ", 0) != 0) {
            last.clear();
        }
    }
    EXPECT_EQ(ours, 2u) << ports;
    EXPECT_EQ(connected, 2u) << ports;

    const std::string bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ((bytes.size() - 44) % (8 * 1024), 0u) << "whole blocks of the server's 1024 frames";
    EXPECT_GE(bytes.size() - 44, 8u * 1024 * 10) << "about half a second";
    std::vector<float> samples((bytes.size() - 44) / 4);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f) << "the voice is in the recording";

    sound.CloseAllSounds();
    EXPECT_EQ(JackConnections().find("Pelmora:"), std::string::npos) << "our ports are gone";
    UnregisterEventReceiver(OrgEventTarget::MainFrame, &frame);
}

// A restart of the sound that keeps the organ (Panic, the audio settings'
// OK, a change to the organ made with the sound closed) keeps a recording
// going: the same file, Record still on, and what the organ plays after each
// restart goes on into it; once stopped, the header tells the whole take.
TEST(OutputPortsJackThreads, RestartsOfTheSoundKeepTheRecordingGoing)
{
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    SetAudioApiFactory(CreateRtAudioApi);
    // Outlives the engine, whose ports play it until they close.
    auto block = render_test::MakeBlock(1);
    render_test::Organ o;
    OrgSound& sound = *o.sound;
    ASSERT_TRUE(sound.OpenAllSounds());
    sound.organSounding = true;
    sound.internalReverb = false;
    o.Play(*block);

    TempDir dir;
    const std::string path = dir.File("take.wav");
    std::FILE* const file = StartTake(sound, path);
    ASSERT_NE(file, nullptr);
    const auto size = [&path] {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        return error ? uintmax_t{0} : bytes;
    };
    // A quarter of a second of the take more than `from`.
    const auto grows = [&](uintmax_t from) {
        return PollUntil([&] { return size() >= from + 8u * 44100 / 4; });
    };
    const struct {
        const char* name;
        std::function<void()> restart;
    } restarts[] = {
        {"restarted", [&sound] { sound.RestartSound(); }},
        {"closed for a change to the organ, then restarted",
         [&sound] {
             sound.CloseAllSounds(RecordingOnClose::Keep);
             EXPECT_EQ(sound.openPorts.load(), 0);
             sound.RestartSound();
         }},
    };
    uintmax_t recorded = 44;
    for (const auto& r : restarts) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(grows(recorded)) << size() << " bytes";
        r.restart();
        EXPECT_EQ(sound.wavFile.load(), file) << "the same take";
        EXPECT_FALSE(sound.wavStopRequest.load());
        ASSERT_GE(sound.mainPort.load(), 0);
        // A restart silences every voice; the organist plays on.
        sound.organSounding = true;
        o.Play(*block);
        recorded = size();
    }
    ASSERT_TRUE(grows(recorded)) << "the take grows after the restart: " << size() << " bytes";
    sound.wavStopRequest = true;
    ASSERT_TRUE(PollUntil([&sound] { return sound.wavFile.load() == nullptr; }));

    const std::string bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), recorded + 8u * 44100 / 4);
    uint32_t riff = 0, data = 0;
    std::memcpy(&riff, bytes.data() + 4, 4);
    std::memcpy(&data, bytes.data() + 40, 4);
    EXPECT_EQ(data, bytes.size() - 44) << "the header tells the whole take";
    EXPECT_EQ(riff, data + 36);
    // The tone played after the last restart is at the take's end.
    std::vector<float> end(2 * 4410);
    std::memcpy(end.data(), bytes.data() + bytes.size() - end.size() * 4, end.size() * 4);
    float peak = 0.0f;
    for (float v : end)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f) << "the organ after the restart is in the take";
    sound.CloseAllSounds();
    SetAudioApiFactory(nullptr);
}

TEST(OutputPortsJackThreads, ServerPeriodsAbove1024FramesPlayWithoutGaps)
{
    for (int period : {2048, 4096}) {
        SCOPED_TRACE(period);
        JackDummyServer server(44100, period);
        PELMORA_REQUIRE_JACK(server);
        SetAudioApiFactory(CreateRtAudioApi);
        render_test::Organ o;
        OrgSound& sound = *o.sound;
        TestPrompt().asked.clear();
        ASSERT_TRUE(sound.OpenAllSounds());
        EXPECT_TRUE(TestPrompt().asked.empty()) << "no \"can not open audio port!\"";
        ASSERT_EQ(sound.mainPort, 0);
        sound.organSounding = true;
        sound.internalReverb = false;
        auto block = render_test::MakeBlock(1);
        o.Play(*block);

        const std::vector<std::string> ports = JackPlaybackPeers("Pelmora");
        ASSERT_EQ(ports.size(), 2u);
        TempDir dir;
        const std::vector<float> frames = JackRecord(ports, 1, dir.Path());
        ASSERT_GE(frames.size(), 2u * 30000);
        // Past the first periods, every stretch of 512 frames holds the tone:
        // a period rendered only in part would leave gaps of silence.
        const size_t first = 2 * 8192;
        float quietest = 1.0f, loudest = 0.0f;
        for (size_t at = first; at + 2 * 512 <= frames.size(); at += 2 * 512) {
            float peak = 0.0f;
            for (size_t i = at; i < at + 2 * 512; ++i)
                peak = std::max(peak, std::fabs(frames[i]));
            quietest = std::min(quietest, peak);
            loudest = std::max(loudest, peak);
        }
        EXPECT_GT(loudest, 0.01f) << "the voice is heard";
        EXPECT_GT(quietest, 0.5f * loudest) << "no silent piece in a period";
        sound.CloseAllSounds();
        SetAudioApiFactory(nullptr);
    }
}

// Who comes onto the server and who leaves it, as a client of the test's
// own is told.
class ClientWatch {
public:
    using Event = std::pair<std::string, bool>; // client name, came (or left)

    ClientWatch()
    {
        JackClient opened = JackClientOpen("client-watch", JackNoStartServer);
        if (!opened)
            return;
        auto* gate = new JackCallbackGate(opened.era, this);
        if (jack_set_client_registration_callback(opened.client, OnClient, gate) != 0 ||
            !JackClientActivate(opened)) {
            JackClientLetGo(opened, gate); // kept when its activation failed
            return;
        }
        client_ = opened;
        gate_ = gate;
    }
    ~ClientWatch() { JackClientLetGo(client_, gate_); }
    ClientWatch(const ClientWatch&) = delete;
    ClientWatch& operator=(const ClientWatch&) = delete;

    bool Ready() const { return client_.client != nullptr; }
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Whether a client of that name is on the server now.
    bool Present(const std::string& name)
    {
        char* uuid = jack_get_uuid_for_client_name(client_.client, name.c_str());
        if (uuid)
            jack_free(uuid);
        return uuid != nullptr;
    }
    // Opens and closes a client named `marker` and waits until its leaving
    // is told: the server tells in order, so whatever came or left before
    // has been told by then.
    bool Settle(const std::string& marker)
    {
        JackClient client = JackClientOpen(marker.c_str(), JackNoStartServer);
        if (!client)
            return false;
        JackClientClose(client);
        return PollUntil([&] {
            const std::vector<Event> events = Events();
            return std::find(events.begin(), events.end(), Event{marker, false}) != events.end();
        });
    }

private:
    static void OnClient(const char* name, int registered, void* gate)
    {
        JackCallbackGate::Pass pass(*static_cast<JackCallbackGate*>(gate));
        if (!pass)
            return;
        auto* watch = static_cast<ClientWatch*>(static_cast<JackCallbackGate*>(gate)->Owner());
        std::lock_guard<std::mutex> lock(watch->mutex_);
        watch->events_.emplace_back(name, registered != 0);
    }

    JackClient client_;
    JackCallbackGate* gate_ = nullptr;
    std::mutex mutex_;
    std::vector<Event> events_;
};

// The program's clients that register no ports and serve its look-ups on
// the graph; its stream and device clients are called "Pelmora" (with a
// number from the second on).
bool IsLookUpClient(const std::string& name)
{
    return name.rfind("Pelmora ", 0) == 0;
}

// Each start of the sound looks at the graph (the stream's own ports, the
// connections to keep, the MIDI inputs to run before the audio) and the MIDI
// side asks whether a server answers. A client that libjack opened for one
// question and closed at once could hang the program in its close; one
// client serves every look-up for the whole run instead.
TEST(OutputPortsJackThreads, RestartsOfTheSoundKeepOneLookUpClientOnTheServer)
{
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    ClientWatch watch;
    ASSERT_TRUE(watch.Ready());
    SetAudioApiFactory(CreateRtAudioApi);
    {
        render_test::Organ o;
        OrgSound& sound = *o.sound;
        ASSERT_TRUE(sound.OpenAllSounds());
        ASSERT_TRUE(watch.Settle("marker-start"));
        const size_t before = watch.Events().size();

        for (int restart = 1; restart <= 5; ++restart) {
            ASSERT_TRUE(sound.RestartSound());
            EXPECT_TRUE(JackServerAnswers());
            LinkJackMidiBeforeAudio();
        }
        ASSERT_TRUE(watch.Settle("marker-end"));
        const std::vector<ClientWatch::Event> events = watch.Events();
        std::string cameAndWent;
        for (size_t i = before; i < events.size(); ++i)
            if (IsLookUpClient(events[i].first))
                cameAndWent += events[i].first + (events[i].second ? " came\n" : " left\n");
        EXPECT_EQ(cameAndWent, "") << "look-up clients came and went across the restarts";
        // Nor does the sound open a client for one question of its own.
        std::string others;
        for (const ClientWatch::Event& event : events)
            if (event.first.rfind("Pelmora", 0) != 0 && event.first.rfind("marker-", 0) != 0)
                others += event.first + (event.second ? " came\n" : " left\n");
        EXPECT_EQ(others, "") << "clients other than the program's stream and look-up client";

        std::vector<std::string> present;
        for (const ClientWatch::Event& event : events) {
            if (!IsLookUpClient(event.first))
                continue;
            const auto at = std::find(present.begin(), present.end(), event.first);
            if (event.second && at == present.end())
                present.push_back(event.first);
            else if (!event.second && at != present.end())
                present.erase(at);
        }
        ASSERT_EQ(present.size(), 1u) << "one look-up client stays on the server";
        EXPECT_TRUE(watch.Present(present[0])) << present[0];
        sound.CloseAllSounds();
    }
    SetAudioApiFactory(nullptr);
}

// A client of the test's own with audio ports, as a device of the server.
class PortClient {
public:
    PortClient(const std::string& name, int inputs, int outputs)
    {
        client_ = JackClientOpen(name.c_str(), JackNoStartServer);
        for (int i = 0; client_ && i < inputs; ++i)
            jack_port_register(client_.client, ("in_" + std::to_string(i + 1)).c_str(),
                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        for (int i = 0; client_ && i < outputs; ++i)
            jack_port_register(client_.client, ("out_" + std::to_string(i + 1)).c_str(),
                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (client_)
            jack_port_register(client_.client, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    }
    ~PortClient() { JackClientClose(client_); }
    PortClient(const PortClient&) = delete;
    PortClient& operator=(const PortClient&) = delete;
    bool Ready() const { return static_cast<bool>(client_); }

private:
    JackClient client_;
};

std::string Described(AudioOutputApi& api)
{
    std::string text;
    const unsigned count = api.DeviceCount();
    for (unsigned d = 0; d < count; ++d) {
        const AudioDeviceInfo info = api.DeviceInfo(d);
        text += info.name + (info.probed ? " probed" : "") + " out " +
                std::to_string(info.outputChannels) + (info.isDefaultOutput ? " default" : "") +
                " at";
        for (unsigned rate : info.sampleRates)
            text += " " + std::to_string(rate);
        text += "\n";
    }
    return text;
}

// The program's own JACK output answers the device questions as RtAudio
// did on JACK, so that stored device names ("JACK: system") keep working:
// each client with audio ports in the server's order, its audio inputs as
// the output channels, the first device the default output when it has any,
// the server's rate as the one rate. RtAudio's answers are asked on the same
// server for comparison.
TEST(OutputPortsJackThreads, DevicesAreListedAsRtAudioListedThem)
{
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        JackDummyServer server(rate);
        PELMORA_REQUIRE_JACK(server);
        PortClient speakers("speakers", 2, 0), mono("mono", 1, 0), source("source", 0, 2);
        ASSERT_TRUE(speakers.Ready() && mono.Ready() && source.Ready());
        const std::string r = std::to_string(rate);
        const std::string expected = "system probed out 2 default at " + r +
                                     "\nspeakers probed out 2 at " + r +
                                     "\nmono probed out 1 at " + r +
                                     "\nsource probed out 0 at " + r + "\n";
        std::unique_ptr<AudioOutputApi> own = CreateRtAudioApi(RtAudio::UNIX_JACK);
        EXPECT_EQ(Described(*own), expected);
        RtAudio rtaudio(RtAudio::UNIX_JACK);
        std::string theirs;
        for (unsigned d = 0; d < rtaudio.getDeviceCount(); ++d) {
            const RtAudio::DeviceInfo info = rtaudio.getDeviceInfo(d);
            theirs += info.name + (info.probed ? " probed" : "") + " out " +
                      std::to_string(info.outputChannels) +
                      (info.isDefaultOutput ? " default" : "") + " at";
            for (unsigned each : info.sampleRates)
                theirs += " " + std::to_string(each);
            theirs += "\n";
        }
        EXPECT_EQ(theirs, expected) << "RtAudio's own answers";

        // The engine lists the ones it can open under the names stored.
        SetAudioApiFactory(CreateRtAudioApi);
        render_test::Organ o;
        std::vector<std::string> listed;
        for (const auto& entry : o.sound->devices)
            if (entry.first.StartsWith("JACK: "))
                listed.push_back(entry.first.utf8_string());
        if (rate == 44100) {
            EXPECT_EQ(listed, (std::vector<std::string>{"JACK: speakers", "JACK: system"}));
            EXPECT_EQ(o.sound->defaultDevice, "JACK: system");
        } else {
            EXPECT_TRUE(listed.empty()) << "none at 44100 Hz";
        }
        SetAudioApiFactory(nullptr);
    }
}

} // namespace

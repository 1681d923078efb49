// The whole output path on a real JACK server of the test's own (dummy driver,
// no sound card): listing, opening the default output, rendering a voice,
// recording, the level report and closing.
#include "sound/OrgSound.h"

#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "foundation/OrgConfig.h"
#include "platform/AudioOutputApi.h"
#include "platform/RtMidiPorts.h"
#include "support/JackDummyServer.h"
#include "support/Poll.h"
#include "support/JackMidiTools.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
    TestPrompt().ChooseFiles({wxString(path)});
    sound.OpenWAV();
    ASSERT_NE(sound.wavFile.load(), nullptr);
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

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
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
        client_ = jack_client_open("client-watch", JackNoStartServer, nullptr);
        if (client_ && (jack_set_client_registration_callback(client_, OnClient, this) != 0 ||
                        jack_activate(client_) != 0)) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~ClientWatch()
    {
        if (client_)
            jack_client_close(client_);
    }
    ClientWatch(const ClientWatch&) = delete;
    ClientWatch& operator=(const ClientWatch&) = delete;

    bool Ready() const { return client_ != nullptr; }
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Whether a client of that name is on the server now.
    bool Present(const std::string& name)
    {
        char* uuid = jack_get_uuid_for_client_name(client_, name.c_str());
        if (uuid)
            jack_free(uuid);
        return uuid != nullptr;
    }
    // Opens and closes a client named `marker` and waits until its leaving
    // is told: the server tells in order, so whatever came or left before
    // has been told by then.
    bool Settle(const std::string& marker)
    {
        jack_client_t* client = jack_client_open(marker.c_str(), JackNoStartServer, nullptr);
        if (!client)
            return false;
        jack_client_close(client);
        return PollUntil([&] {
            const std::vector<Event> events = Events();
            return std::find(events.begin(), events.end(), Event{marker, false}) != events.end();
        });
    }

private:
    static void OnClient(const char* name, int registered, void* self)
    {
        auto* watch = static_cast<ClientWatch*>(self);
        std::lock_guard<std::mutex> lock(watch->mutex_);
        watch->events_.emplace_back(name, registered != 0);
    }

    jack_client_t* client_ = nullptr;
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

} // namespace

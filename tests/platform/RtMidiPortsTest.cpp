#include "platform/RtMidiPorts.h"

#include "platform/JackAudioOutput.h"
#include "platform/JackGraph.h"

#include "support/JackDummyServer.h"
#include "support/JackMidiStandIn.h"
#include "support/JackMidiTools.h"
#include "support/Poll.h"
#include "support/StoppedProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Whatever arrives on a MIDI thread, for the test thread to wait for.
class Inbox {
public:
    void Add(Bytes bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(std::move(bytes));
        threads_.push_back(std::this_thread::get_id());
        arrived_.notify_all();
    }
    // The messages once `count` are there, or what came within 10 s.
    std::vector<Bytes> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return messages_.size() >= count; });
        return messages_;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Bytes> messages_;
    std::vector<std::thread::id> threads_;
};

void ToInbox(MidiInKind kind, uintptr_t instance, uint32_t word)
{
    EXPECT_EQ(kind, MidiInKind::Data);
    Bytes bytes;
    for (uint32_t w = word; w != 0; w >>= 8)
        bytes.push_back(static_cast<unsigned char>(w & 0xFF));
    reinterpret_cast<Inbox*>(instance)->Add(bytes);
}

int IndexOf(MidiPorts& ports, bool input, const wxString& name)
{
    const int count = input ? ports.InputCount() : ports.OutputCount();
    for (int i = 0; i < count; ++i)
        if ((input ? ports.InputName(i) : ports.OutputName(i)) == name)
            return i;
    return -1;
}

bool AnyOwn(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (name.rfind("Pelmora", 0) == 0)
            return true;
    return false;
}

// A device of the outside world on the test's own JACK server: a keyboard
// that sends into our input and a lamp panel that receives from our output.
class RtMidiPortsJackThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_JACK(server);
        devices = std::make_unique<JackKeysAndLamps>();
        ASSERT_TRUE(devices->Ready()) << devices->Error();
        keys = &devices->keys;
        lamps = &devices->lamps;
        ports = std::make_unique<RtMidiPorts>();
    }
    void TearDown() override
    {
        // Every client goes before the server does.
        ports.reset();
        devices.reset();
    }

    JackDummyServer server;
    std::unique_ptr<JackKeysAndLamps> devices;
    JackMidiStandIn* keys = nullptr;
    JackMidiStandIn* lamps = nullptr;
    std::unique_ptr<RtMidiPorts> ports;
};

// The server stalls (stopped: it answers no client, as one busy closing a
// client libjack let go does for minutes): the look at the MIDI ports and
// the listing of the audio devices, which the window's thread asks for,
// each answer with what the last look found, after a fifth of a second at
// most for a fresh one: within a second even on a machine whose every core
// is busy, far from the two seconds and more of a wait for the server.
// Before, the look waited two seconds for the stalled server, and the
// listing waited in libjack's read until the server answered again.
TEST_F(RtMidiPortsJackThreads, LooksAnswerAtOnceWhileTheServerStalls)
{
    using Clock = std::chrono::steady_clock;
    constexpr long long AnswerWithinMs = 1000;
    const auto since = [](Clock::time_point begin) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    };
    ASSERT_TRUE(ports->UsesJack());
    ASSERT_GE(IndexOf(*ports, true, "KeysTest:keys"), 0);
    std::unique_ptr<AudioOutputApi> audio = CreateJackAudioOutput();
    ASSERT_GE(audio->DeviceCount(), 1u);
    ASSERT_EQ(audio->DeviceInfo(0).name, "system");
    StoppedProcess stall(server.Pid(), 20000);
    ASSERT_TRUE(stall.Stopped());
    for (int look = 1; look <= 3; ++look) {
        SCOPED_TRACE(look);
        auto begin = Clock::now();
        EXPECT_GE(IndexOf(*ports, true, "KeysTest:keys"), 0) << "the last look";
        const long long midi = since(begin);
        EXPECT_LT(midi, AnswerWithinMs) << "the MIDI ports' look took " << midi << " ms";
        begin = Clock::now();
        EXPECT_GE(audio->DeviceCount(), 1u) << "the last listing";
        const long long listing = since(begin);
        EXPECT_LT(listing, AnswerWithinMs)
            << "the audio devices' listing took " << listing << " ms";
        EXPECT_EQ(audio->DeviceInfo(0).name, "system");
    }
}

TEST_F(RtMidiPortsJackThreads, InputReceivesShortMessagesOfAKeyboardUntilClosed)
{
    ASSERT_TRUE(ports->UsesJack());
    const int index = IndexOf(*ports, true, "KeysTest:keys");
    ASSERT_GE(index, 0);
    Inbox inbox;
    ASSERT_TRUE(ports->OpenInput(index, ToInbox, reinterpret_cast<uintptr_t>(&inbox))) << ports->LastError();
    ASSERT_TRUE(ports->StartInput(index));
    EXPECT_TRUE(AnyOwn(JackMidiPortNames(JackPortIsInput))) << "our input port is in JACK's graph";

    // The connection joins the graph the server runs a cycle or more after
    // it was made; what the keyboard plays before then goes nowhere.
    ASSERT_TRUE(PollUntil([&] { return keys->Connected(); }, JackWaitMs));
    const auto send = [this](const Bytes& bytes) { EXPECT_TRUE(keys->Send(bytes)); };
    send(Bytes{0x91, 0x3C, 0x40});
    send(Bytes{0xF8});                   // clock must come in
    send(Bytes{0x90, 0x3C, 0x40, 0x3E}); // a message, then one cut short: only that goes
    send(Bytes{0xF0, 0x7D, 0x01, 0xF7}); // system exclusive stays out
    send(Bytes{0x81, 0x3C, 0x40});
    EXPECT_EQ(inbox.WaitFor(4), (std::vector<Bytes>{
                                    {0x91, 0x3C, 0x40}, {0xF8}, {0x90, 0x3C, 0x40}, {0x81, 0x3C, 0x40}}));
    for (std::thread::id thread : inbox.Threads())
        EXPECT_NE(thread, std::this_thread::get_id());

    ports->CloseInput(index);
    EXPECT_FALSE(AnyOwn(JackMidiPortNames(JackPortIsInput))) << "closing removes our port";
    EXPECT_FALSE(ports->StartInput(index));
}

TEST_F(RtMidiPortsJackThreads, OutputSendsShortAndSystemExclusiveMessagesToALampPanel)
{
    const int index = IndexOf(*ports, false, "LampsTest:lamps");
    ASSERT_GE(index, 0);
    EXPECT_FALSE(ports->SendShort(index, 0x403C93)) << "not open yet";
    ASSERT_TRUE(ports->OpenOutput(index)) << ports->LastError();

    EXPECT_TRUE(ports->SendShort(index, 0x403C93));
    EXPECT_FALSE(ports->SendShort(index, 0x3C)) << "no status byte";
    EXPECT_TRUE(ports->SendShort(index, 0x05C4)) << "two bytes of a program change";
    const uint8_t sysex[] = {0xF0, 0x7D, 0x01, 0x02, 0xF7};
    EXPECT_TRUE(ports->SendLong(index, sysex, sizeof sysex));
    EXPECT_EQ(
        lamps->WaitForReceived(3),
        (std::vector<Bytes>{{0x93, 0x3C, 0x40}, {0xC4, 0x05}, {0xF0, 0x7D, 0x01, 0x02, 0xF7}}));

    // JACK lists our output as a source beside the keyboard; we do not.
    EXPECT_TRUE(AnyOwn(JackMidiPortNames(JackPortIsOutput)));
    const int inputs = ports->InputCount();
    for (int i = 0; i < inputs; ++i)
        EXPECT_FALSE(ports->InputName(i).StartsWith("Pelmora")) << ports->InputName(i);
    EXPECT_GE(IndexOf(*ports, true, "KeysTest:keys"), 0);

    ports->CloseOutput(index);
    EXPECT_FALSE(ports->SendShort(index, 0x403C93));
    EXPECT_FALSE(AnyOwn(JackMidiPortNames(JackPortIsOutput)));
}

// The probe keeps its client for the run, but only while its server runs:
// once the server stopped it answers false, and it finds the next server
// started under that name.
TEST(JackProbeJackThreads, AnswersForTheServerThatRunsNowAcrossStopsAndStarts)
{
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        std::string stopped;
        {
            JackDummyServer server;
            PELMORA_REQUIRE_JACK(server);
            stopped = server.Name();
            EXPECT_TRUE(JackServerAnswers());
            JackGraph graph;
            ASSERT_TRUE(graph.Connected());
            EXPECT_EQ(graph.OutputPorts("^system:capture_"),
                      (std::vector<std::string>{"system:capture_1", "system:capture_2"}));
        }
        // Asked under the name of the server that stopped.
        setenv("JACK_DEFAULT_SERVER", stopped.c_str(), 1);
        EXPECT_FALSE(JackServerAnswers()) << "the server stopped";
        EXPECT_FALSE(JackGraph().Connected());
        unsetenv("JACK_DEFAULT_SERVER");
    }
}

TEST(RtMidiPortsNoServer, FallsBackToAlsaAndFailsQuietlyWithoutDevices)
{
    const std::string name = "pelmora-absent-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    RtMidiPorts ports;
    EXPECT_FALSE(ports.UsesJack());
    // Without /dev/snd/seq, as on build machines, ALSA refuses and the lists stay empty.
    const int inputs = ports.InputCount();
    const int outputs = ports.OutputCount();
    if (access("/dev/snd/seq", F_OK) != 0) {
        EXPECT_EQ(inputs, 0);
        EXPECT_EQ(outputs, 0);
        EXPECT_FALSE(ports.LastError().empty());
    }
    EXPECT_FALSE(ports.OpenInput(inputs, ToInbox, 0));
    EXPECT_FALSE(ports.OpenInput(-1, ToInbox, 0));
    EXPECT_FALSE(ports.OpenOutput(outputs));
    EXPECT_FALSE(ports.SendShort(0, 0x403C90));
    EXPECT_EQ(ports.InputName(inputs), "");
    unsetenv("JACK_DEFAULT_SERVER");
    unsetenv("JACK_NO_START_SERVER");
}

} // namespace

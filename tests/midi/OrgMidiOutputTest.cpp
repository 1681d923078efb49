/*
 * Tests the output side of OrgMidi against fake ports: which configured ports open and with what
 * channel masks, where short words go by mask, how feedback codes become note words, what
 * suspension drops, where SysEx may go, and how the queue orders words. Each test adds fake
 * outputs, sets the configuration, takes the manager, then opens outputs and resumes before
 * sending. Flushed waits for the output thread to go idle, then takes and clears what the fake
 * recorded.
 */
#include "MidiTestSupport.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using Sent = FakeMidiPorts::Sent;

class MidiOutputTest : public MidiWorld {
protected:
    // Configured ports: name and mask each, in port order.
    void Configure(const std::vector<std::pair<wxString, int>>& ports)
    {
        g_orgConfig->SetMidiOutCount(static_cast<int>(ports.size()));
        for (size_t k = 0; k < ports.size(); ++k) {
            g_orgConfig->SetMidiOutPortName(static_cast<int>(k), ports[k].first);
            g_orgConfig->SetMidiOutMask(static_cast<int>(k), ports[k].second);
        }
    }

    // A missed 5000 ms wait fails the check but still returns whatever was recorded, so the
    // comparison that follows reports what did arrive.
    std::vector<Sent> Flushed()
    {
        EXPECT_TRUE(Manager().WaitOutputIdle(5000));
        std::vector<Sent> sent = fake.SentMessages();
        fake.ClearSent();
        return sent;
    }
};

TEST_F(MidiOutputTest, OpeningAndChannelMasks)
{
    struct Case {
        const char* what;
        std::vector<std::pair<wxString, int>> ports;
        wxString outName;
        bool opens;
        std::vector<uint16_t> masks; // per device A, B
    };
    // The last row lists A twice: the first entry's mask 0x0004 wins, and B, never named, keeps
    // the 0xFFFF that devices outside the configuration get.
    const Case cases[] = {
        {"two masks", {{"A", 0x0001}, {"B", 0x0002}}, "", true, {0x0001, 0x0002}},
        {"MidiOutName alone", {}, "B", true, {0xFFFF, 0xFFFF}},
        {"nothing named", {}, "", false, {0xFFFF, 0xFFFF}},
        {"unknown names", {{"C", 1}}, "", false, {0xFFFF, 0xFFFF}},
        {"lower port decides", {{"A", 0x0004}, {"A", 0x0008}}, "", true, {0x0004, 0xFFFF}},
    };
    fake.AddOutput("A");
    fake.AddOutput("B");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configure(c.ports);
        g_orgConfig->SetMidiOutName(c.outName);
        OrgMidi& midi = Manager();
        EXPECT_EQ(midi.OpenOutputs(), c.opens);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(midi.GetOutputMask(i), c.masks[static_cast<size_t>(i)]) << i;
        // Only the row that names B through SetMidiOutName opens B alone, leaving device 0 closed.
        if (c.outName == "B") {
            EXPECT_FALSE(fake.OutputOpen(0));
            EXPECT_TRUE(fake.OutputOpen(1));
        }
    }
}

TEST_F(MidiOutputTest, WordsGoWhereTheMaskHoldsTheirChannel)
{
    fake.AddOutput("A");
    fake.AddOutput("B");
    // 0x90 is channel 1, bit 0, held only by A; 0x91 is channel 2, bit 1, held only by B. The 0xFE
    // word is expected on B alone, as one byte.
    Configure({{"A", 0x0001}, {"B", 0x4002}});
    OrgMidi& midi = Manager();
    midi.OpenOutputs();
    midi.Resume();
    midi.SendShort(0x90, 60, 64);
    midi.SendShort(0x91, 61, 64);
    midi.SendShort(0xFE, 0, 0);
    EXPECT_EQ(Flushed(), (std::vector<Sent>{{0, {0x90, 60, 64}}, {1, {0x91, 61, 64}}, {1, {0xFE}}}));
}

TEST_F(MidiOutputTest, FeedbackWords)
{
    struct Case {
        int code;
        bool on;
        std::vector<Sent> expected;
    };
    fake.AddOutput("A");
    g_orgConfig->SetMidiOutName("A");
    g_orgConfig->SetDefaultFBChannel(6);
    // With a high byte of 0x01, code 0x0105 becomes note 5 on status 0x91. With 0x11, as in
    // 0x1105, it goes to the default feedback channel 6, giving 0x96. On sends velocity 0x40 and
    // off sends 0. A zero code or a negative code sends nothing.
    const Case cases[] = {
        {0x0105, true, {{0, {0x91, 0x05, 0x40}}}},
        {0x0105, false, {{0, {0x91, 0x05, 0x00}}}},
        {0x1105, true, {{0, {0x96, 0x05, 0x40}}}},
        {0x0000, true, {}},
        {static_cast<int16_t>(0x8105), true, {}},
    };
    OrgMidi& midi = Manager();
    midi.OpenOutputs();
    midi.Resume();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        midi.SendFeedback(static_cast<int16_t>(c.code), c.on);
        EXPECT_EQ(Flushed(), c.expected);
    }
}

TEST_F(MidiOutputTest, FeedbackNeedsAnOpenOutput)
{
    fake.AddOutput("A");
    OrgMidi& midi = Manager();
    midi.Resume();
    // OpenOutputs is never called, so resuming alone leaves feedback nowhere to go.
    midi.SendFeedback(0x0105, true);
    EXPECT_TRUE(Flushed().empty());
}

TEST_F(MidiOutputTest, SuspendedQueuedWordsAreDroppedButSendShortNowGoes)
{
    fake.AddOutput("A");
    g_orgConfig->SetMidiOutName("A");
    OrgMidi& midi = Manager();
    midi.OpenOutputs();
    midi.Suspend();
    midi.SendShort(0x90, 60, 64);
    midi.SendShortFirst(0x90, 61, 64);
    for (int channel = 0; channel < 16; ++channel)
        midi.SendShortNow(static_cast<uint8_t>(0xB0 + channel), 0x7B, 0);
    std::vector<Sent> expected;
    for (int channel = 0; channel < 16; ++channel)
        expected.push_back({0, {static_cast<uint8_t>(0xB0 + channel), 0x7B, 0}});
    EXPECT_EQ(Flushed(), expected);
}

TEST_F(MidiOutputTest, SysExOnlyToPortsOfTheList)
{
    fake.AddOutput("A");
    g_orgConfig->SetMidiOutName("A");
    OrgMidi& midi = Manager();
    midi.OpenOutputs();
    const uint8_t message[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    EXPECT_TRUE(midi.SendSysEx(0, message, sizeof message));
    // Index 1 names no open port, and -1 is out of range, so both calls are refused and send
    // nothing.
    EXPECT_FALSE(midi.SendSysEx(1, message, sizeof message));
    EXPECT_FALSE(midi.SendSysEx(-1, message, sizeof message));
    EXPECT_EQ(fake.SentMessages(), (std::vector<Sent>{{0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}}));

    // A second message while the first is still being sent is refused.
    fake.ClearSent();
    bool nested = true;
    // onSend runs inside the fake's send, so this nested call arrives while the first message is
    // still going out.
    fake.onSend = [&](const Sent&) { nested = midi.SendSysEx(0, message, sizeof message); };
    EXPECT_TRUE(midi.SendSysEx(0, message, sizeof message));
    EXPECT_FALSE(nested);
    EXPECT_EQ(fake.SentMessages().size(), 1u);
}

TEST_F(MidiOutputTest, PriorityWordOvertakesFiveHundredWaitingNormalWords)
{
    fake.AddOutput("A");
    g_orgConfig->SetMidiOutName("A");
    OrgMidi& midi = Manager();
    midi.OpenOutputs();
    midi.Resume();
    // The device holds the output thread inside its first send until the
    // queue has filled behind it.
    std::mutex gate;
    // The test holds the gate locked, so the device callback blocks on it once it sees the first
    // word.
    std::unique_lock<std::mutex> closed(gate);
    std::atomic<bool> inside{false};
    fake.onSend = [&](const Sent& sent) {
        // Only the first word carries data byte 1: the fillers run from 2 to 101 and the priority
        // word uses 127.
        if (sent.bytes[1] != 1)
            return;
        inside = true;
        std::lock_guard<std::mutex> wait(gate);
    };
    midi.SendShort(0x90, 1, 64);
    // The test spins until the output thread is blocked, so the 500 words queue behind it rather
    // than being sent.
    while (!inside)
        std::this_thread::yield();
    for (int k = 0; k < 500; ++k)
        midi.SendShort(0x91, static_cast<uint8_t>(k % 100 + 2), 64);
    midi.SendShortFirst(0x92, 127, 64);
    closed.unlock();
    const std::vector<Sent> sent = Flushed();
    // The expected 502 words are the first word, 500 fillers and one priority word.
    ASSERT_EQ(sent.size(), 502u);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x90, 1, 64}));
    EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0x92, 127, 64}));
    for (size_t k = 2; k < sent.size(); ++k)
        ASSERT_EQ(sent[k].bytes, (std::vector<uint8_t>{0x91, static_cast<uint8_t>((k - 2) % 100 + 2), 64})) << k;
}

} // namespace

/*
 * Checks the MIDI port layer: the length of a short message by its status byte, which layer is in
 * force after one is installed, raising a thread to real-time priority, and that FakeMidiPorts
 * behaves as the real layer does for opening, starting, delivering, closing and sending.
 */
#include "platform/MidiPorts.h"

#include "support/FakeMidiPorts.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <thread>

namespace {

// Bytes below 0x80 are not status bytes and give 0. For channel messages, the 0xC and 0xD kinds
// take 2 bytes and the rest take 3. Among the 0xF kinds, 0xF0, 0xF4, 0xF5 and 0xF7 give 0, 0xF1
// and 0xF3 give 2, 0xF2 gives 3, and 0xF6 and 0xF8 upward give 1.
TEST(MidiPorts, ShortMessageLengthFollowsTheStatusByte)
{
    const struct {
        uint8_t status;
        int length;
    } cases[] = {
        {0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x91, 3}, {0xA2, 3}, {0xBF, 3}, {0xC0, 2},
        {0xD5, 2}, {0xE3, 3}, {0xF0, 0}, {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF4, 0},
        {0xF5, 0}, {0xF6, 1}, {0xF7, 0}, {0xF8, 1}, {0xFA, 1}, {0xFE, 1}, {0xFF, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiShortMessageLength(c.status), c.length) << std::hex << int(c.status);
}

TEST(MidiPorts, InstalledLayerIsTheOneInForce)
{
    FakeMidiPorts fake;
    SetMidiPorts(&fake);
    EXPECT_EQ(&GetMidiPorts(), &fake);
    // Installing nullptr puts back a layer other than the fake.
    SetMidiPorts(nullptr);
    EXPECT_NE(&GetMidiPorts(), &fake);
}

TEST(MidiPortsThreads, RaisingThePriorityEitherTakesHoldOrChangesNothing)
{
    // Runs on a thread of its own so that a raised priority never stays with the test runner's
    // thread. The result must be all or nothing: SCHED_FIFO when the call says true, the old
    // policy when it says false.
    std::thread worker([] {
        const int before = sched_getscheduler(0);
        if (MidiRaiseThreadPriority())
            EXPECT_EQ(sched_getscheduler(0), SCHED_FIFO);
        else
            EXPECT_EQ(sched_getscheduler(0), before);
    });
    worker.join();
}

struct Received {
    std::vector<uint32_t> words;
    std::vector<MidiInKind> kinds;
    std::thread::id thread;
};

// Input callback: `instance` carries the address of the Received to fill, and the delivering
// thread is noted.
void Record(MidiInKind kind, uintptr_t instance, uint32_t word)
{
    auto* received = reinterpret_cast<Received*>(instance);
    received->words.push_back(word);
    received->kinds.push_back(kind);
    received->thread = std::this_thread::get_id();
}

// The fake stands in for the real layer in the MIDI manager's tests, so it
// must keep the same promises.
TEST(MidiPortsThreads, FakeKeepsTheLayersPromises)
{
    FakeMidiPorts fake;
    fake.AddInput("Keyboard");
    fake.AddInput("Pelmora:MIDI out");
    fake.AddInput("Broken");
    fake.FailOpen("Broken");
    fake.AddOutput("Lamps");
    fake.AddOutput("Pelmora-01:MIDI in");

    // Inputs named as the program's own are left out, so two of the three added inputs count and
    // "Broken" sits at index 1. Its open fails, and index 2 lies past the end.
    ASSERT_EQ(fake.InputCount(), 2);
    EXPECT_EQ(fake.InputName(1), "Broken");
    EXPECT_FALSE(fake.OpenInput(1, Record, 0));
    EXPECT_FALSE(fake.OpenInput(2, Record, 0));

    Received received;
    ASSERT_TRUE(fake.OpenInput(0, Record, reinterpret_cast<uintptr_t>(&received)));
    EXPECT_FALSE(fake.Deliver(0, 0x403C91)) << "nothing arrives before the start";
    ASSERT_TRUE(fake.StartInput(0));
    EXPECT_TRUE(fake.DeliverOnThread(0, {0x403C91, 0x3C81}, MidiInKind::MoreData));
    EXPECT_EQ(received.words, (std::vector<uint32_t>{0x403C91, 0x3C81}));
    EXPECT_EQ(received.kinds, (std::vector<MidiInKind>{MidiInKind::MoreData, MidiInKind::MoreData}));
    EXPECT_NE(received.thread, std::this_thread::get_id());
    fake.CloseInput(0);
    EXPECT_FALSE(fake.Deliver(0, 0x403C91));

    // A device that went away cannot be opened from the old look.
    fake.RemoveInput("Keyboard");
    EXPECT_FALSE(fake.OpenInput(0, Record, 0));
    EXPECT_EQ(fake.InputCount(), 1);

    // "Pelmora-01:MIDI in" is the program's own and is hidden, leaving only "Lamps".
    ASSERT_EQ(fake.OutputCount(), 1);
    EXPECT_FALSE(fake.SendShort(0, 0x403C93)) << "not open";
    ASSERT_TRUE(fake.OpenOutput(0));
    // The word is taken low byte first and cut to the length its status gives: 0x05C4 is sent as
    // {0xC4, 0x05}. A word whose low byte has no status bit is refused.
    EXPECT_TRUE(fake.SendShort(0, 0x05C4));
    EXPECT_FALSE(fake.SendShort(0, 0x3C)) << "no status byte";
    const uint8_t sysex[] = {0xF0, 0x7D, 0x01, 0xF7};
    EXPECT_TRUE(fake.SendLong(0, sysex, sizeof sysex));
    EXPECT_EQ(fake.SentMessages(), (std::vector<FakeMidiPorts::Sent>{
                                       {0, {0xC4, 0x05}}, {0, {0xF0, 0x7D, 0x01, 0xF7}}}));
}

} // namespace

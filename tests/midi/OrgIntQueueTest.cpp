// The word queues between threads, and the wake-up that coalesces a burst of
// MIDI words into one event for the GUI thread.
#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "foundation/OrgPendingFlag.h"
#include "midi/OrgIntQueue.h"
#include "support/RecordingReceiver.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough for a thread that is going to block to have blocked.
constexpr auto settle = 30ms;

// A request of 0 still holds one word, and any other request holds exactly that many. The words
// start at -1 and pass through 0, so 0 is shown to be an ordinary word while the queue is open.
// With a capacity of 3, the 3 * 3 + 5 = 14 rounds of one Get and one TryPut each go round the ring
// more than four times.
TEST(OrgIntQueue, HoldsItsCapacityInOrderAcrossTheWrap)
{
    const struct {
        unsigned requested;
        unsigned holds;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}, {1000, 1000}};
    // The k-th word put: -1, 0, 1, ... (0 is an ordinary word).
    const auto word = [](int k) { return k - 1; };
    for (const auto& c : cases) {
        OrgIntQueue queue(c.requested);
        EXPECT_EQ(queue.GetCount(), 0u) << c.requested;
        int put = 0;
        for (unsigned i = 0; i < c.holds; ++i)
            EXPECT_TRUE(queue.TryPut(word(put++))) << c.requested;
        // TryPut on a full ring answers false at once instead of waiting, and stores nothing.
        EXPECT_FALSE(queue.TryPut(99)) << c.requested << " is full";
        EXPECT_EQ(queue.GetCount(), c.holds);
        int got = 0;
        EXPECT_EQ(queue.Get(), word(got++));
        EXPECT_TRUE(queue.TryPut(word(put++))) << c.requested << " has room again";
        EXPECT_FALSE(queue.TryPut(99));

        // Several rounds around the ring, each word out in the order it went in.
        for (unsigned round = 0; round < 3 * c.holds + 5; ++round) {
            EXPECT_EQ(queue.Get(), word(got++)) << c.requested;
            EXPECT_TRUE(queue.TryPut(word(put++)));
        }
        // Drains what is left. got == put then shows that every word put came out once and in
        // order.
        while (queue.GetCount() > 0)
            EXPECT_EQ(queue.Get(), word(got++)) << c.requested;
        EXPECT_EQ(got, put);
    }
}

// At four bytes a word, 0x40000000 words would need 2^32 bytes, one more than 32 bits can count,
// so construction throws bad_alloc instead of allocating.
TEST(OrgIntQueue, RingsTooLargeToAddressThrowAndLeakNothing)
{
    // Four bytes a word: 0x40000000 words do not fit in 32 bits.
    EXPECT_THROW(OrgIntQueue queue(0x40000000u), std::bad_alloc);
    // In a dual queue, either ring being too large makes the whole construction throw.
    EXPECT_THROW(OrgDualIntQueue queue(4, 0x40000000u), std::bad_alloc); // frees the first ring
    EXPECT_THROW(OrgDualIntQueue queue(0x40000000u, 4), std::bad_alloc);
}

// Get empties the priority ring before it takes anything from the normal ring. Within each ring,
// words leave in the order they entered, so 10 and 11 come before 1, 0, 3 and 4, even though the
// normal words were put first.
TEST(OrgDualIntQueue, PriorityRingLeavesFirstAndEachRingKeepsItsOrder)
{
    OrgDualIntQueue queue(4, 4);
    EXPECT_TRUE(queue.PutSecond(1));
    EXPECT_TRUE(queue.PutSecond(0));
    EXPECT_TRUE(queue.PutSecond(3));
    EXPECT_TRUE(queue.PutFirst(10));
    EXPECT_TRUE(queue.TryPutFirst(11));
    EXPECT_TRUE(queue.TryPutSecond(4));
    const int expected[] = {10, 11, 1, 0, 3, 4};
    for (int word : expected)
        EXPECT_EQ(queue.Get(), word);
}

// A size of 0 gives one cell, as with OrgIntQueue. In the {3, 1} case, the Get frees a priority
// cell (it returns word 0), so 50 fits there, but the single normal cell stays full. Each ring
// counts its own room.
TEST(OrgDualIntQueue, TryPutAnswersFalseAtOnceOnAFullRing)
{
    const struct {
        unsigned priority;
        unsigned normal;
    } cases[] = {{0, 0}, {2, 3}, {3, 1}};
    for (const auto& c : cases) {
        OrgDualIntQueue queue(c.priority, c.normal);
        const unsigned first = std::max(c.priority, 1u);
        const unsigned second = std::max(c.normal, 1u);
        for (unsigned i = 0; i < first; ++i)
            EXPECT_TRUE(queue.TryPutFirst(static_cast<int>(i)));
        EXPECT_FALSE(queue.TryPutFirst(99)) << c.priority;
        for (unsigned i = 0; i < second; ++i)
            EXPECT_TRUE(queue.TryPutSecond(static_cast<int>(100 + i)));
        EXPECT_FALSE(queue.TryPutSecond(99)) << c.normal;
        EXPECT_EQ(queue.Get(), 0);
        EXPECT_TRUE(queue.TryPutFirst(50)) << "a freed priority cell takes a word";
        EXPECT_FALSE(queue.TryPutSecond(99)) << "the normal ring is still full";
    }
}

// After Close, puts are refused but the words already held still come out in order. Once empty,
// Get returns 0 at once instead of waiting.
TEST(OrgIntQueue, ClosedQueueHandsOutWhatItHoldsThenZeroAndRefusesPuts)
{
    OrgIntQueue queue(4);
    EXPECT_TRUE(queue.TryPut(7));
    queue.Close();
    EXPECT_FALSE(queue.TryPut(8));
    EXPECT_EQ(queue.Get(), 7);
    EXPECT_EQ(queue.Get(), 0);
    EXPECT_EQ(queue.GetCount(), 0u);

    // The dual queue behaves the same way across both rings after Close.
    OrgDualIntQueue dual(2, 2);
    EXPECT_TRUE(dual.PutSecond(5));
    dual.Close();
    EXPECT_FALSE(dual.PutFirst(1));
    EXPECT_FALSE(dual.PutSecond(2));
    EXPECT_FALSE(dual.TryPutFirst(3));
    EXPECT_EQ(dual.Get(), 5);
    EXPECT_EQ(dual.Get(), 0);
}

// ---------------------------------------------------------------------------
// Threads

TEST(OrgIntQueueThreads, GetWaitsForAWordAndCloseWakesItWithZero)
{
    // A capacity of two is enough; the first part needs one word and the second part none.
    OrgIntQueue queue(2);
    std::atomic<bool> done{false};
    int got = -1;
    std::thread reader([&] {
        got = queue.Get();
        done.store(true);
    });
    std::this_thread::sleep_for(settle);
    EXPECT_FALSE(done.load()) << "Get waits on an empty queue";
    // Zero is put deliberately: the waiting reader must return it as a word, just as Close would.
    EXPECT_TRUE(queue.TryPut(0));
    reader.join();
    EXPECT_EQ(got, 0);

    std::vector<std::thread> readers;
    std::atomic<int> woken{0};
    // Three readers wait on an empty queue, and a single Close must release all of them with 0.
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            if (queue.Get() == 0)
                woken.fetch_add(1);
        });
    std::this_thread::sleep_for(settle);
    EXPECT_EQ(woken.load(), 0);
    queue.Close();
    for (std::thread& thread : readers)
        thread.join();
    EXPECT_EQ(woken.load(), 3);
}

TEST(OrgIntQueueThreads, EachRingWaitsForItsOwnRoom)
{
    const struct {
        bool priority;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        // The ring written to holds one word; the other has plenty of room.
        OrgDualIntQueue queue(c.priority ? 1 : 8, c.priority ? 8 : 1);
        const auto put = [&](int word) { return c.priority ? queue.PutFirst(word) : queue.PutSecond(word); };
        EXPECT_TRUE(put(1));
        std::atomic<bool> done{false};
        std::thread writer([&] {
            EXPECT_TRUE(put(2));
            done.store(true);
        });
        std::this_thread::sleep_for(settle);
        EXPECT_FALSE(done.load()) << "waits on a full ring, priority " << c.priority;
        // Taking the one word frees the cell, so the waiting writer can store 2 and return.
        EXPECT_EQ(queue.Get(), 1);
        writer.join();
        EXPECT_EQ(queue.Get(), 2);

        // A writer waiting on a full ring is let go, storing nothing, by Close.
        EXPECT_TRUE(put(3));
        std::atomic<int> answer{-1};
        // The ring holds 3, so this put waits; Close must make it return false without storing 4,
        // which leaves 3 and then the closed queue's 0.
        std::thread blocked([&] { answer.store(put(4) ? 1 : 0); });
        std::this_thread::sleep_for(settle);
        EXPECT_EQ(answer.load(), -1);
        queue.Close();
        blocked.join();
        EXPECT_EQ(answer.load(), 0);
        EXPECT_EQ(queue.Get(), 3);
        EXPECT_EQ(queue.Get(), 0);
    }
}

// Four producers, one consumer; each word is producer << 24 | sequence number.
constexpr int producers = 4;
// 25000 fits in the low 24 bits, which leaves the top byte for the producer number.
constexpr int wordsEach = 25000;

// Producers may interleave freely, but each producer's numbers must arrive as 0, 1, 2 … without
// gaps or repeats. The count check first rules out extra or lost words.
void ExpectEveryWordOnceInProducerOrder(const std::vector<int>& received)
{
    ASSERT_EQ(received.size(), size_t(producers * wordsEach));
    int next[producers] = {};
    for (int word : received) {
        const int producer = word >> 24;
        ASSERT_GE(producer, 0);
        ASSERT_LT(producer, producers);
        ASSERT_EQ(word & 0xFFFFFF, next[producer]) << "producer " << producer;
        ++next[producer];
    }
}

TEST(OrgIntQueueThreads, FourProducersOneConsumerLoseAndRepeatNothing)
{
    // The queue holds 1000 of the 100000 words, so producers keep meeting a full queue and spin on
    // TryPut while the consumer blocks in Get.
    OrgIntQueue queue(1000);
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&queue, p] {
            for (int i = 0; i < wordsEach; ++i)
                while (!queue.TryPut(p << 24 | i))
                    std::this_thread::yield();
        });
    std::vector<int> received;
    for (int i = 0; i < producers * wordsEach; ++i)
        received.push_back(queue.Get());
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(queue.GetCount(), 0u);
    ExpectEveryWordOnceInProducerOrder(received);
}

TEST(OrgIntQueueThreads, DualQueueFourProducersOneConsumerLoseAndRepeatNothing)
{
    // Even producers use the priority ring and odd ones the normal ring, so each producer's words
    // share one ring and keep their order. The blocking puts must all succeed, because nothing
    // closes the queue.
    OrgDualIntQueue queue(100, 100);
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&queue, p] {
            for (int i = 0; i < wordsEach; ++i)
                EXPECT_TRUE(p % 2 == 0 ? queue.PutFirst(p << 24 | i) : queue.PutSecond(p << 24 | i));
        });
    std::vector<int> received;
    for (int i = 0; i < producers * wordsEach; ++i)
        received.push_back(queue.Get());
    for (std::thread& thread : threads)
        thread.join();
    ExpectEveryWordOnceInProducerOrder(received);
}

// ---------------------------------------------------------------------------
// Waking the GUI thread for queued words

// The main frame's part: one handler that clears the flag and drains.
class MidiInputFrame : public wxEvtHandler {
public:
    // Registers as the main-frame receiver for its lifetime, so EVT_ORG_MIDI_INPUT posts reach
    // OnMidiInput.
    MidiInputFrame() { RegisterEventReceiver(OrgEventTarget::MainFrame, this); }
    ~MidiInputFrame() override { UnregisterEventReceiver(OrgEventTarget::MainFrame, this); }

    void OnMidiInput(OrgEvent&)
    {
        ++events;
        // Counts one event per wake-up. ClearAndDrain then hands every queued word to the
        // callback, which keeps them in order and bumps the atomic count the input thread waits
        // on.
        pending.ClearAndDrain(queue, [this](int word) {
            taken.push_back(word);
            takenCount.fetch_add(1);
        });
    }

    // The input thread's part.
    bool Put(int word)
    {
        // The lambda returns whether the post reached a receiver. The flag stays set only after a
        // successful post, so a failed post lets the next Put try again, as
        // APostThatFindsNoReceiverLetsTheNextWordWake shows.
        return pending.PutAndPostOnce(queue, word, [] {
            return PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_MIDI_INPUT);
        });
    }

    OrgIntQueue queue{1000};
    OrgPendingFlag pending;
    int events = 0;
    // Touched only on the thread that delivers events; the input thread reads takenCount instead.
    std::vector<int> taken;
    std::atomic<int> takenCount{0}; // for the input thread to wait on

private:
    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(MidiInputFrame, wxEvtHandler)
    ORG_EVENT(EVT_ORG_MIDI_INPUT, MidiInputFrame::OnMidiInput)
wxEND_EVENT_TABLE()

TEST(MidiWake, BurstBeforeTheLoopRunsGivesOneEventThatTakesAllInOrder)
{
    MidiInputFrame frame;
    // All 200 puts come before any delivery, so only the first sets the flag and posts. The one
    // event then drains all 200.
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(frame.Put(i));
    DeliverPendingEvents();
    EXPECT_EQ(frame.events, 1);
    ASSERT_EQ(frame.taken.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(frame.taken[static_cast<size_t>(i)], i);
    EXPECT_FALSE(frame.pending.IsPending());

    // The next burst wakes again.
    EXPECT_TRUE(frame.Put(7));
    DeliverPendingEvents();
    EXPECT_EQ(frame.events, 2);
}

TEST(MidiWake, FullQueueDropsTheWordAndPostsNothing)
{
    MidiInputFrame frame;
    // Fills the queue directly, bypassing the flag, so the next Put finds no room.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(frame.queue.TryPut(i));
    // The word is refused before anything is posted, so neither the flag nor the application's
    // event queue shows a wake-up.
    EXPECT_FALSE(frame.Put(1000));
    EXPECT_FALSE(frame.pending.IsPending());
    EXPECT_FALSE(wxAppConsole::GetInstance()->HasPendingEvents());
}

TEST(MidiWake, APostThatFindsNoReceiverLetsTheNextWordWake)
{
    auto frame = std::make_unique<MidiInputFrame>();
    // With no receiver registered, the word is still stored, but the post fails and the flag stays
    // clear.
    UnregisterEventReceiver(OrgEventTarget::MainFrame, frame.get());
    EXPECT_TRUE(frame->Put(1));
    EXPECT_FALSE(frame->pending.IsPending()) << "nothing was posted, so nothing is pending";
    RegisterEventReceiver(OrgEventTarget::MainFrame, frame.get());
    // This put posts, and the one event drains both words: the one left by the failed post and
    // this one.
    EXPECT_TRUE(frame->Put(2));
    DeliverPendingEvents();
    EXPECT_EQ(frame->events, 1);
    EXPECT_EQ(frame->taken, (std::vector<int>{1, 2}));
}

TEST(MidiWakeThreads, AWordPutDuringADrainIsNeverLeftWithoutAnEvent)
{
    MidiInputFrame frame;
    // First one word at a time, each put as soon as the previous one was taken,
    // which lands it in the middle of the drain that took it; then free-running
    // bursts that fill the queue.
    constexpr int oneByOne = 2000;
    // 32000 words through a queue of 1000, so the free-running part keeps filling the queue and
    // the input thread spins until the drain makes room.
    constexpr int total = oneByOne + 30000;
    std::atomic<bool> stuck{false};
    std::thread input([&] {
        // Also stops on stuck, so join cannot hang when the delivering side has given up.
        for (int i = 0; i < total && !stuck.load(); ++i) {
            while (!frame.Put(i) && !stuck.load())
                std::this_thread::yield(); // full: the GUI thread catches up
            // For the first 2000 words, the input thread waits until the previous word was taken,
            // so each put lands while the drain that took it may still be running.
            while (i < oneByOne && frame.takenCount.load() <= i && !stuck.load())
                std::this_thread::yield();
        }
    });
    // The GUI thread drains only when woken; a lost wake-up leaves words behind
    // and nothing moves any more. A loaded machine is slow, but never still.
    int seen = -1;
    auto lastProgress = std::chrono::steady_clock::now();
    // Progress is judged by takenCount. If ten seconds pass without a new word taken, a wake-up
    // was lost, and the loop stops instead of waiting forever.
    while (frame.takenCount.load() < total) {
        DeliverPendingEvents();
        const auto now = std::chrono::steady_clock::now();
        if (frame.takenCount.load() != seen) {
            seen = frame.takenCount.load();
            lastProgress = now;
        } else if (now - lastProgress > 10s) {
            stuck.store(true);
            break;
        }
    }
    input.join();
    // Reports how many words were left in the queue when it got stuck, then checks that every word
    // arrived once and in order.
    ASSERT_EQ(frame.taken.size(), size_t(total)) << frame.queue.GetCount() << " words left waiting";
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(frame.taken[static_cast<size_t>(i)], i);
    EXPECT_GE(frame.events, 1);
}

} // namespace

// One input thread feeds its input's ring while the GUI thread wakes up and
// drains it, many times around the ring: every word reaches the dispatcher
// (the MIDI monitor's copy) exactly once and in the order it was played, and
// the MIDI meter counts each once.
#include "MidiTestSupport.h"

#include <wx/app.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int Words = 12000; // a dozen times around an input's ring

// A word that tells its number apart: polyphonic key pressure on channels 1
// to 16, which nothing of the organ here answers.
uint32_t Numbered(int i)
{
    return static_cast<uint32_t>(0xA0 | ((i >> 14) & 0x0F)) | static_cast<uint32_t>(i & 0x7F) << 8 |
           static_cast<uint32_t>((i >> 7) & 0x7F) << 16;
}

class OrgMidiInputRingThreads : public MidiWorld {
protected:
    void SetUp() override
    {
        MidiWorld::SetUp();
        fake.AddInput("In");
        Manager().OpenInputs();
        Manager().Resume();
        sound->midiLogTarget = &monitor;
        sound->midiLogActive = true;
    }
    void TearDown() override
    {
        sound->midiLogActive = false;
        sound->midiLogTarget = nullptr;
        MidiWorld::TearDown();
    }

    std::vector<uint32_t> Monitored() const
    {
        std::vector<uint32_t> words;
        for (const RecordingReceiver::Call& call : monitor.calls)
            if (call.type == EVT_ORG_MIDI_LOG)
                words.push_back(static_cast<uint32_t>(call.value) & 0xFFFFFF);
        return words;
    }

    RecordingReceiver monitor;
};

TEST_F(OrgMidiInputRingThreads, EveryWordArrivesOnceAndInOrderAcrossTheRingsWrapAround)
{
    OrgMidi& midi = Manager();
    const uint8_t counted = midi.inputCounter.load();
    std::atomic<bool> done{false};
    std::thread player([&] {
        for (int i = 0; i < Words; ++i) {
            // A real input drops a word its full ring refuses; this one waits
            // for the GUI thread, so that every word has to arrive.
            while (midi.WaitingInputWords() >= static_cast<unsigned>(OrgMidi::InputQueueSize))
                std::this_thread::yield();
            fake.Deliver(0, Numbered(i));
        }
        done.store(true);
    });
    // The GUI thread: the real-time drain's look, the wake-up it posts, and the
    // frame's handler draining what the ring holds.
    int wakeUps = 0;
    for (size_t seen = 0;;) {
        const bool last = done.load();
        PollMidiInput();
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        bool woken = false;
        for (; seen < frame.calls.size(); ++seen)
            woken = woken || frame.calls[seen].type == EVT_ORG_MIDI_INPUT;
        if (woken) {
            ++wakeUps;
            DrainMidiInput();
        }
        if (last && midi.WaitingInputWords() == 0)
            break;
        std::this_thread::yield();
    }
    player.join();

    EXPECT_EQ(midi.DroppedInputWords(), 0u);
    EXPECT_GT(wakeUps, 0);
    const std::vector<uint32_t> words = Monitored();
    ASSERT_EQ(words.size(), static_cast<size_t>(Words)) << "each word once";
    for (int i = 0; i < Words; ++i)
        ASSERT_EQ(words[static_cast<size_t>(i)], Numbered(i)) << "word " << i << " in its place";
    EXPECT_EQ(static_cast<uint8_t>(midi.inputCounter.load() - counted), static_cast<uint8_t>(Words))
        << "the MIDI meter counted each word once";
}

} // namespace

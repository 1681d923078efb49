#include "MidiTestSupport.h"

#include "foundation/MidiCriticalSection.h"
#include "model/OrgCoupler.h"
#include "model/OrgEngineLink.h"
#include "model/OrgStop.h"
#include "support/FakeClock.h"
#include "support/JackMidiTools.h"
#include "support/ScriptedPrompt.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

namespace {

class MidiThreads : public MidiWorld {
protected:
    void SetUp() override
    {
        MidiWorld::SetUp();
        fake.AddInput("In");
        BindManualInput(2, 0x9100);
        OrgMidi& midi = Manager();
        midi.OpenInputs();
        midi.Resume();
        // 100 ms on every reading, from any thread: Suspend's 2-second wait
        // passes after twenty readings.
        clock.rushMs = 100;
        SetClock(&clock);
        SetPrompt(&prompt);
    }
    void TearDown() override
    {
        SetPrompt(nullptr);
        SetClock(nullptr);
        MidiWorld::TearDown();
    }

    // On the calling thread, keyboard `index` plays `notes` notes on
    // `channel`, each let go `overlap` notes later, then counts `done` up.
    void PlayOverlappingNotes(int index, uint32_t channel, int notes, int overlap,
                              const std::function<uint32_t(int)>& noteOf, std::atomic<int>& done)
    {
        for (int i = 0; i < notes + overlap; ++i) {
            if (i < notes)
                fake.Deliver(index, 0x90 | channel | noteOf(i) << 8 | 0x40 << 16);
            if (i >= overlap)
                fake.Deliver(index, 0x80 | channel | noteOf(i - overlap) << 8);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ++done;
    }

    FakeClock clock;
    ScriptedPrompt prompt;
};

TEST_F(MidiThreads, SuspendAsksAfterTwoSecondsWhileACallbackStaysInside)
{
    for (int answer : {wxNO, wxYES}) {
        SCOPED_TRACE(answer == wxYES ? "Yes, then No" : "No");
        prompt.asked.clear();
        std::thread player;
        {
            // The callback waits for the key lock that this thread holds.
            MidiLock held;
            player = std::thread([this] { fake.Deliver(0, 0x403C91); });
            while (Manager().inputCounter.load() == 0)
                std::this_thread::yield();
            if (answer == wxYES)
                prompt.Answer({wxYES, wxNO});
            else
                prompt.Answer({wxNO});
            Manager().Suspend();
        }
        player.join();
        ASSERT_EQ(prompt.asked.size(), answer == wxYES ? 2u : 1u);
        EXPECT_EQ(prompt.asked[0].message, "Can not stop MIDI communication. Wait any more?");
        EXPECT_EQ(prompt.asked[0].caption, "stopping MIDI");
        EXPECT_EQ(prompt.asked[0].style, wxYES_NO | wxICON_ERROR);
        // The callback that was inside finished; later ones find the stop.
        EXPECT_EQ(Held(2), std::vector<int>{24});
        organ->Manuals[2].ResetKeyStates();
        fake.Deliver(0, 0x403D91);
        EXPECT_TRUE(Held(2).empty());
        prompt.asked.clear();
        Manager().Suspend();
        EXPECT_TRUE(prompt.asked.empty())
            << "nothing inside: no question, the count came back to 0";
        Manager().inputCounter = 0;
        Manager().Resume();
    }
}

TEST_F(MidiThreads, InputsPlayWhileTheGuiThreadSwitchesStopsAndSuspends)
{
    // The real clock: a loaded machine may keep a callback inside for some
    // milliseconds, which the rushing clock would turn into Suspend's
    // two-second question.
    SetClock(nullptr);
    auto stop = std::make_unique<OrgStop>();
    stop->manualIndex = 2;
    organ->Manuals[2].stops.push_back(std::move(stop));
    std::atomic<bool> done{false};
    std::thread player([this, &done] {
        std::vector<uint32_t> words;
        for (int i = 0; i < 400; ++i)
            words.push_back(
                static_cast<uint32_t>(0x91 | (36 + i % 61) << 8 | (i % 2 ? 0 : 0x40) << 16));
        for (int round = 0; round < 5; ++round) {
            fake.Deliver(0, 0x0001B1);
            fake.DeliverOnThread(0, words);
        }
        done = true;
    });
    OrgStop& gui = *organ->Manuals[2].stops[0];
    int rounds = 0;
    while (!done.load()) {
        gui.SetState(rounds % 2 == 0);
        Manager().DrainInput();
        if (rounds % 7 == 0) {
            Manager().Suspend();
            Manager().Resume();
        }
        ++rounds;
    }
    player.join();
    Manager().DrainInput();
    EXPECT_TRUE(prompt.asked.empty())
        << (prompt.asked.empty() ? wxString()
                                 : prompt.asked[0].caption + ": " + prompt.asked[0].message);
    Manager().Shutdown();
    EXPECT_EQ(theMidi.load(), nullptr);
}

// OK in the MIDI settings, applied again and again while two keyboards play
// on threads of their own: "In" is left as it was and loses nothing; "Other"
// has its offset switched between 2 and 3 each time, so it is closed and
// reopened, and lets go of what it held. Manual 2 listens to In's channel 2,
// manual 3 to channel 3.
TEST_F(MidiThreads, ApplyWhileKeyboardsPlayLosesNoNoteAndLeavesNoKeyHeld)
{
    SetClock(nullptr); // as above: a busy callback must not turn into the question
    fake.AddInput("Other");
    g_orgConfig->SetMidiDeviceValue("Other", 2);
    BindManualInput(3, 0x9200);
    Manager().CheckDevices();
    ASSERT_EQ(Manager().OpenInputCount(), 2);
    RecordingReceiver monitor;
    sound->midiLogActive = true;
    sound->midiLogTarget = &monitor;

    constexpr int MinWords = 400, MinApplies = 20;
    std::atomic<int> applies{0};
    std::atomic<bool> played{false}, done{false};
    int refused = 0, words = 0;
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::microseconds(100)); };
    std::thread keyboard([&] {
        // Note on, note off, each key in turn; it ends on a note-off.
        for (; words < MinWords || applies.load() < MinApplies || words % 2 != 0; ++words) {
            const uint32_t key = static_cast<uint32_t>(36 + words / 2 % 61);
            refused += !fake.Deliver(0, 0x91 | key << 8 | (words % 2 ? 0u : 0x40u) << 16);
            pause();
        }
        played = true;
    });
    std::thread other([&] {
        for (int i = 0; !done.load(); ++i) {
            const uint32_t key = static_cast<uint32_t>(36 + i / 2 % 61);
            fake.Deliver(1, 0x90 | key << 8 | (i % 2 ? 0u : 0x40u) << 16); // refused while closed
            pause();
        }
    });
    int heard = 0;
    const auto drain = [&] {
        monitor.calls.clear();
        Manager().DrainInput();
        for (const auto& call : monitor.calls)
            heard += (call.value & 0xFF) == 0x91;
    };
    for (int round = 0; !played.load(); ++round) {
        Manager().SetInputChannelOffset(1, 3 - round % 2);
        Manager().ApplyInputSettings();
        ++applies;
        drain();
    }
    keyboard.join();
    done = true;
    other.join();
    // Other turned off for good: whatever it still held is let go.
    Manager().SetInputChannelOffset(1, ~2);
    Manager().ApplyInputSettings();
    drain();
    sound->midiLogTarget = nullptr;

    EXPECT_EQ(refused, 0) << "In was never closed";
    EXPECT_EQ(heard, words) << "every word of In reached the dispatcher";
    EXPECT_EQ(Manager().DroppedInputWords(), 0u);
    EXPECT_TRUE(Held(2).empty()) << "In's last note-off came";
    EXPECT_TRUE(Held(3).empty()) << "Other let go of its keys";
    EXPECT_TRUE(prompt.asked.empty());
}

// Two keyboards play short runs of overlapping notes on threads of their own
// while the GUI thread again and again suspends input for a moment, lets the
// organ fall silent for a moment as a restart of its sound does, and polls as
// its real-time timer does: whatever was let go meanwhile is let go in the
// organ too, and after each run's last note-off no key is down, none drawn
// pressed either (a key word not 0). Either each keyboard plays a manual of
// its own, or both play the same keys of manual 2, each now and then holding
// a key the other holds too, with manual 2 coupled to manual 3. (A key left
// down is let go by its next note-off heard, so each run is checked alone.)
TEST_F(MidiThreads, ReleasesWhileTheSoundRestartsLeaveNoKeyDown)
{
    SetClock(nullptr); // as above: a busy callback must not turn into the question
    fake.AddInput("Other");
    BindManualInput(3, 0x9200);
    Manager().CheckDevices();
    ASSERT_EQ(Manager().OpenInputCount(), 2);
    auto coupler = std::make_unique<OrgCoupler>();
    coupler->manualIndex = 2;
    coupler->destinationManual = 3;
    OrgCoupler& coupled = *coupler;
    organ->Manuals[2].couplers.push_back(std::move(coupler));
    const struct {
        const char* name;
        uint32_t otherChannel; // In plays channel 2 (manual 2)
        bool coupled;
    } cases[] = {{"a manual each", 2, false}, {"the same keys, coupled", 1, true}};
    constexpr int Runs = 40, Notes = 40, Overlap = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coupled.SetState(c.coupled);
        for (int run = 0; run < Runs; ++run) {
            std::atomic<int> done{0};
            // Keyboard `index` runs through 12 keys with its own stride, so
            // that on one channel the two hold the same key now and then.
            const auto keyboard = [&](int index, uint32_t channel, int stride) {
                PlayOverlappingNotes(
                    index, channel, Notes, Overlap,
                    [stride](int i) { return static_cast<uint32_t>(36 + i * stride % 12); }, done);
            };
            std::thread in(keyboard, 0, 1, 1), other(keyboard, 1, c.otherChannel, 5);
            for (int round = 0; done.load() < 2; ++round) {
                if (round % 2 == 0)
                    Manager().Suspend();
                else
                    sound->organSounding = false;
                Manager().PollInput(); // nothing reaches the organ meanwhile
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                if (round % 2 == 0)
                    Manager().Resume();
                else
                    sound->organSounding = true;
                Manager().PollInput();
                Manager().DrainInput();
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            in.join();
            other.join();
            Manager().PollInput();
            ASSERT_EQ(Drawn(2), std::vector<int>{}) << "run " << run;
            ASSERT_EQ(Drawn(3), std::vector<int>{}) << "run " << run;
        }
    }
    EXPECT_TRUE(prompt.asked.empty());
}

// Two keyboards play runs of overlapping notes on threads of their own while
// the GUI thread changes where their keys land, again and again: the
// transposition (with the restart of the sound it brings), a manual's key
// shift, the two manuals' channels swapped, a manual's range. Each note-off
// lets go of the key its note-on pressed: after the last one no key is down.
TEST_F(MidiThreads, MappingChangesWhileKeyboardsPlayLeaveNoKeyDown)
{
    SetClock(nullptr); // as above: a busy callback must not turn into the question
    fake.AddInput("Other");
    BindManualInput(3, 0x9200);
    Manager().CheckDevices();
    ASSERT_EQ(Manager().OpenInputCount(), 2);
    constexpr int Notes = 600, Overlap = 3;
    std::atomic<int> done{0};
    const auto keyboard = [&](int index, uint32_t channel) {
        PlayOverlappingNotes(
            index, channel, Notes, Overlap,
            [](int i) { return static_cast<uint32_t>(48 + i % 24); }, done);
    };
    std::thread in(keyboard, 0, 1), other(keyboard, 1, 2);
    for (int round = 0; done.load() < 2; ++round) {
        switch (round % 4) {
        case 0:
            sound->organSounding = false;
            sound->transpose = round % 8 == 0 ? 1 : -2;
            sound->organSounding = true;
            break;
        case 1:
            BindManualInput(2, round % 8 == 1 ? 0x910C : 0x9100);
            break;
        case 2:
            BindManualInput(2, round % 8 == 2 ? 0x9200 : 0x9100);
            BindManualInput(3, round % 8 == 2 ? 0x9100 : 0x9200);
            break;
        default:
            g_orgConfig->SetMidiMin(10, round % 8 == 3 ? 60 : 0);
            break;
        }
        Manager().PollInput();
        Manager().DrainInput();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    in.join();
    other.join();
    Manager().PollInput();
    EXPECT_TRUE(Held(1).empty());
    EXPECT_TRUE(Held(2).empty());
    EXPECT_TRUE(Held(3).empty());
    EXPECT_TRUE(prompt.asked.empty());
}

// Manual 2 echoes its keys to the output "Out" (channel 4, each key its own
// note) while a keyboard plays it key after key on a thread of its own, and
// the GUI thread again and again applies the outputs as they are (OK in the
// MIDI settings) and follows devices that come and go around "Out": one
// before it goes and comes back at the head of the list, so that "Out"
// moves up and down the list, and one after it comes and goes. "Out"
// receives the echo of every key pressed and exactly one release of each.
TEST_F(MidiThreads, TheKeyEchoLosesNothingWhileTheOutputsAreReappliedAndDevicesComeAndGo)
{
    SetClock(nullptr); // as above: a busy callback must not turn into the question
    fake.AddOutput("Before");
    fake.AddOutput("Out");
    g_orgConfig->SetMidiOutCount(1);
    g_orgConfig->SetMidiOutPortName(0, "Out");
    g_orgConfig->SetMidiOutMask(0, 0xFFFF);
    SetManualMidiOutWord(2, 0x0324);
    Manager().CheckDevices();
    ASSERT_EQ(Manager().OpenOutputCount(), 1);
    ASSERT_TRUE(fake.OutputOpen(1));

    const std::function<void()> changes[] = {
        [&] { Manager().OpenOutputs(); },
        [&] { fake.RemoveOutput("Before"); },
        [&] { fake.AddOutput("After"); },
        [&] { Manager().OpenOutputs(); },
        [&] { fake.AddOutput("Before", true); },
        [&] { fake.RemoveOutput("After"); },
    };
    constexpr int MinKeys = 300, MinRounds = 60;
    std::atomic<int> rounds{0};
    std::atomic<bool> played{false};
    std::vector<uint8_t> notes;
    std::thread keyboard([&] {
        for (int i = 0; i < MinKeys || rounds.load() < MinRounds; ++i) {
            const auto note = static_cast<uint8_t>(36 + i % 61);
            notes.push_back(note);
            fake.Deliver(0, 0x91u | note << 8 | 0x40u << 16);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            fake.Deliver(0, 0x81u | note << 8);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        played = true;
    });
    int mostListed = 0;
    // Whole rounds of the changes, which end with the devices there at first.
    for (size_t round = 0; !played.load() || round % std::size(changes) != 0; ++round) {
        changes[round % std::size(changes)]();
        Manager().CheckDevices();
        mostListed = std::max(mostListed, Manager().OutputCount());
        Manager().DrainInput();
        ++rounds;
    }
    keyboard.join();
    ASSERT_TRUE(Manager().WaitOutputIdle(5000));

    EXPECT_EQ(mostListed, 3) << "the devices came";
    EXPECT_EQ(Manager().OutputCount(), 2);
    EXPECT_EQ(Manager().OpenOutputCount(), 1);
    EXPECT_EQ(Manager().droppedKeyEcho.load(), 0u);
    std::vector<JackMidiBytes> heard;
    for (const FakeMidiPorts::Sent& sent : fake.SentMessages())
        heard.push_back(sent.bytes);
    EXPECT_EQ(KeyEchoFaults(heard, 0x93, notes), "");
    EXPECT_TRUE(prompt.asked.empty());
}

} // namespace

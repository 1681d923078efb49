// The audio and MIDI input threads of the whole program, with the demo organ
// on a JACK server of the test's own: a burst of MIDI on three channels with
// stop switches, the swell pedal and Setzer steps, a drawstop clicked, the
// volume changed and a recording made, while this program's operator new and
// the program's own posting and file routines count what the threads do while
// they are marked real-time. The audio thread must not allocate, call the
// toolkit or touch a file at all; the MIDI thread neither allocates nor calls
// the toolkit once its first second is over.
#include "app/OrgFrame.h"

#include "sound/OrgEvents.h"

#include "console/OrgSetzer.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgMeter.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "platform/MidiPorts.h"
#include "platform/RealTimeThread.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/EventPump.h"
#include "support/JackMidiStandIn.h"
#include "support/JackMidiTools.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = JackMidiBytes;

constexpr int BurstMessages = 10000;
constexpr int SetzerPlus1Function = 30;
constexpr int SetzerNote = 98;  // beyond the pedal's keys on channel 1
constexpr int StopProgram = 10; // program change on channel 6 toggles a stop
constexpr int StopChannel = 6;
constexpr int SetzerSteps = 10;
constexpr int StopToggles = 101;
constexpr int SwellMoves = 500;

// The burst: note pairs on channels 1 to 3 (pedal, Great, Swell), with the
// swell pedal (controller 1 on channel 1), the stop switch and Setzer steps
// mixed in, BurstMessages in all.
std::vector<Bytes> Burst()
{
    std::vector<Bytes> out;
    int setzer = 0, toggles = 0, swells = 0;
    for (int i = 0; static_cast<int>(out.size()) < BurstMessages; ++i) {
        if (setzer < SetzerSteps && i % 400 == 7 && out.size() + 2 <= BurstMessages) {
            out.push_back({0x90, SetzerNote, 64});
            out.push_back({0x80, SetzerNote, 0});
            ++setzer;
            continue;
        }
        if (toggles < StopToggles && i % 40 == 3) {
            out.push_back({static_cast<uint8_t>(0xC0 + StopChannel - 1), StopProgram});
            ++toggles;
            continue;
        }
        if (swells < SwellMoves && i % 8 == 5) {
            out.push_back({0xB0, 1, static_cast<uint8_t>(i % 128)});
            ++swells;
            continue;
        }
        if (out.size() + 2 > BurstMessages) {
            out.push_back({0xB0, 1, 64});
            continue;
        }
        const int channel = i % 3;
        const int note = 36 + (i / 3) % (channel == 0 ? 30 : 56);
        out.push_back({static_cast<uint8_t>(0x90 + channel), static_cast<uint8_t>(note), 64});
        out.push_back({static_cast<uint8_t>(0x80 + channel), static_cast<uint8_t>(note), 0});
    }
    return out;
}

// NoteMessages messages of note pairs on channels 1 to 3 (pedal, Great,
// Swell) and nothing else: no Setzer step or stop switch that could change
// what a key couples to. The velocities make every message unlike any other,
// so that one repeated or out of place cannot pass for a later one.
constexpr int NoteMessages = 3000;
std::vector<Bytes> NotesOnly()
{
    std::vector<Bytes> out;
    for (int i = 0; static_cast<int>(out.size()) < NoteMessages; ++i) {
        const int channel = i % 3;
        const auto note = static_cast<uint8_t>(36 + (i / 3) % (channel == 0 ? 30 : 56));
        const auto velocity = static_cast<uint8_t>(1 + i % 127);
        out.push_back({static_cast<uint8_t>(0x90 + channel), note, velocity});
        out.push_back({static_cast<uint8_t>(0x80 + channel), note, velocity});
    }
    return out;
}

// What the pedal echoes on channel 4 (its keys from note 36) for `burst`: a
// key that goes down or up, not one already where it goes.
std::vector<Bytes> PedalEcho(const std::vector<Bytes>& burst)
{
    std::vector<Bytes> echo;
    std::vector<bool> down(128, false);
    for (const Bytes& m : burst) {
        const int type = m[0] & 0xF0;
        if ((m[0] & 0x0F) != 0 || (type != 0x90 && type != 0x80) || m[1] < 36 || m[1] >= 66)
            continue;
        const bool on = type == 0x90 && m[2] != 0;
        if (down[m[1]] == on)
            continue;
        down[m[1]] = on;
        echo.push_back({0x93, m[1], static_cast<uint8_t>(on ? m[2] : 0)});
    }
    return echo;
}

// The program's MIDI ports on JACK, with a note of every word JACK handed to
// the input callback and every word the program handed to JACK for its
// outputs: what the program did, apart from what JACK itself lost on the way
// (it drops the events of a cycle that ran late on a loaded machine).
class WatchedPorts : public MidiPorts {
public:
    explicit WatchedPorts(MidiPorts& real) : real_(real) { watched.store(this); }
    ~WatchedPorts() override { watched.store(nullptr); }

    int InputCount() override { return real_.InputCount(); }
    wxString InputName(int index) const override { return real_.InputName(index); }
    uint64_t InputSerial(int index) const override { return real_.InputSerial(index); }
    bool OpenInput(int index, MidiInputCallback callback, uintptr_t instance) override
    {
        callback_.store(callback);
        return real_.OpenInput(index, &WatchedPorts::Heard, instance);
    }
    bool StartInput(int index) override { return real_.StartInput(index); }
    void CloseInput(int index) override { real_.CloseInput(index); }
    int OutputCount() override { return real_.OutputCount(); }
    wxString OutputName(int index) const override { return real_.OutputName(index); }
    uint64_t OutputSerial(int index) const override { return real_.OutputSerial(index); }
    bool OpenOutput(int index) override { return real_.OpenOutput(index); }
    bool SendShort(int index, uint32_t word) override
    {
        {
            std::lock_guard<std::mutex> guard(sentLock_);
            sent_.push_back(word);
        }
        return real_.SendShort(index, word);
    }
    bool SendLong(int index, const uint8_t* data, size_t size) override
    {
        return real_.SendLong(index, data, size);
    }
    void CloseOutput(int index) override { real_.CloseOutput(index); }

    // The input words JACK delivered, from the `from`th to the `to`th (all
    // so far by default), in its order.
    std::vector<Bytes> HeardFrom(size_t from, size_t to = SIZE_MAX) const
    {
        const size_t count = std::min(to, heardCount_.load(std::memory_order_acquire));
        std::vector<Bytes> words;
        for (size_t i = from; i < count; ++i)
            words.push_back(BytesOf(heard_[i]));
        return words;
    }
    size_t HeardCount() const { return heardCount_.load(std::memory_order_acquire); }
    // How many words the program's callback has returned for: each of them
    // is in the program's input queue or taken from it.
    size_t HandedCount() const { return handedCount_.load(std::memory_order_acquire); }
    // The words sent to the outputs, from the `from`th on.
    std::vector<Bytes> SentFrom(size_t from) const
    {
        std::lock_guard<std::mutex> guard(sentLock_);
        std::vector<Bytes> words;
        for (size_t i = from; i < sent_.size(); ++i)
            words.push_back(BytesOf(sent_[i]));
        return words;
    }
    size_t SentCount() const
    {
        std::lock_guard<std::mutex> guard(sentLock_);
        return sent_.size();
    }

private:
    static Bytes BytesOf(uint32_t word)
    {
        const auto status = static_cast<uint8_t>(word);
        Bytes m{status, static_cast<uint8_t>(word >> 8)};
        if ((status & 0xE0) != 0xC0)
            m.push_back(static_cast<uint8_t>(word >> 16));
        return m;
    }
    // On JACK's thread of the input: no allocation, no lock.
    static void Heard(MidiInKind kind, uintptr_t instance, uint32_t word)
    {
        WatchedPorts* self = watched.load();
        const size_t n = self->heardCount_.load(std::memory_order_relaxed);
        const bool noted = n < self->heard_.size();
        if (noted) {
            self->heard_[n] = word;
            self->heardCount_.store(n + 1, std::memory_order_release);
        }
        self->callback_.load()(kind, instance, word);
        if (noted)
            self->handedCount_.store(n + 1, std::memory_order_release);
    }

    static inline std::atomic<WatchedPorts*> watched{nullptr};
    MidiPorts& real_;
    std::atomic<MidiInputCallback> callback_{nullptr};
    std::array<uint32_t, 2 * BurstMessages> heard_{};
    std::atomic<size_t> heardCount_{0};
    std::atomic<size_t> handedCount_{0};
    mutable std::mutex sentLock_;
    std::vector<uint32_t> sent_;
};

class RealTimeGuiJackThreads : public DemoJackFrame {
protected:
    RealTimeGuiJackThreads()
    {
        jack.lamps = true;
        jack.midi = JackParts::Midi::InputsAndOutputs;
        jack.wrap = [this](MidiPorts& real) {
            auto watching = std::make_unique<WatchedPorts>(real);
            watchedPorts = watching.get();
            return std::unique_ptr<MidiPorts>(std::move(watching));
        };
    }
    void BeforeFrame() override
    {
        OrgConfig& config = *g_orgConfig;
        dump = rig.lamps.get();
        keyboard =
            std::make_unique<JackMidiStandIn>("keyboard", "out", JackMidiStandIn::Direction::Sends);
        ASSERT_TRUE(keyboard->Ready()) << keyboard->Error();
        ASSERT_TRUE(WaitForJackPort("keyboard:out"));
        config.SetMidiGroup(SetzerPlus1Function, 0x9000 | SetzerNote);
        config.SetMidiManualOut(0, 0x0324); // the pedal echoes on channel 4 from note 36
    }
    void SetUp() override
    {
        DemoJackFrame::SetUp();
        if (HasFatalFailure())
            return;
        const std::vector<std::string> inputs = JackPortConnections("keyboard:out");
        ASSERT_EQ(inputs.size(), 1u) << "the program found the keyboard";
        ASSERT_TRUE(midi->WaitOutputIdle(2000));
    }
    void CloseOwnClients() override
    {
        watchedPorts = nullptr;
        keyboard.reset();
    }

    // Plays `messages` into the program in batches, each once the program has
    // taken the one before (a JACK MIDI buffer holds only so many events per
    // cycle, and a loaded machine runs late cycles), the events running.
    void Play(const std::vector<Bytes>& messages, size_t Batch = 50)
    {
        for (size_t at = 0; at < messages.size(); at += Batch) {
            const size_t end = std::min(messages.size(), at + Batch);
            const uint8_t target = static_cast<uint8_t>(midi->inputCounter.load() + (end - at));
            for (size_t i = at; i < end; ++i)
                ASSERT_TRUE(keyboard->Send(messages[i]));
            // The next batch goes once the GUI thread has taken every word
            // JACK delivered, so the program's queue never fills however
            // late that thread runs. JACK itself drops the events of cycles
            // that ran late on a busy machine: once nothing more has arrived
            // for a while, the rest of the batch is lost.
            size_t lastHeard = watchedPorts->HeardCount();
            auto lastArrival = std::chrono::steady_clock::now();
            PumpEventsUntil(
                [&] {
                    const size_t heard = watchedPorts->HeardCount();
                    if (watchedPorts->HandedCount() != heard || midi->WaitingInputWords() != 0)
                        return false;
                    if (midi->inputCounter.load() == target)
                        return true;
                    const auto now = std::chrono::steady_clock::now();
                    if (heard != lastHeard) {
                        lastHeard = heard;
                        lastArrival = now;
                        return false;
                    }
                    return now - lastArrival > std::chrono::milliseconds(300);
                },
                60000);
            // Read what the lamps printed, so that their pipe never fills.
            if (at / Batch % 10 == 9)
                dump->Messages();
        }
    }

    // Waits until every word JACK delivered has been handed to the program
    // and the GUI thread has taken it from the input queue, with no word
    // arriving meanwhile: what the monitor, the meter and the Setzer saw is
    // then all there is to see of the first `takenHeard` words, which the
    // meter counted as `takenCounted`. The GUI thread takes nothing more
    // until the events run again.
    bool InputTaken(int limitMs = 10000)
    {
        return PumpEventsUntil(
            [&] {
                const size_t heard = watchedPorts->HeardCount();
                const uint8_t counted = midi->inputCounter.load();
                if (watchedPorts->HandedCount() != heard || midi->WaitingInputWords() != 0 ||
                    watchedPorts->HeardCount() != heard)
                    return false;
                takenHeard = heard;
                takenCounted = counted;
                return true;
            },
            limitMs);
    }

    // The words the MIDI monitor got, as the bytes they came as.
    static std::vector<Bytes> Monitored(const RecordingReceiver& monitor)
    {
        std::vector<Bytes> taken;
        for (const RecordingReceiver::Call& call : monitor.calls) {
            if (call.type != EVT_ORG_MIDI_LOG)
                continue;
            const unsigned word = static_cast<unsigned>(call.value);
            Bytes m{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
            if ((word >> 24) == 3)
                m.push_back(static_cast<uint8_t>(word >> 16));
            taken.push_back(m);
        }
        return taken;
    }

    // The lamps' messages of the key echo (channel 4), once `expected` of
    // them came or after a while.
    std::vector<Bytes> Echoed(size_t expected)
    {
        const auto echoes = [&] {
            std::vector<Bytes> echoed;
            for (const Bytes& m : dump->Messages())
                if (m.size() == 3 && m[0] == 0x93)
                    echoed.push_back(m);
            return echoed;
        };
        PumpEventsUntil([&] { return echoes().size() >= expected; }, 5000);
        return echoes();
    }

    std::unique_ptr<JackMidiStandIn> keyboard;
    JackMidiDump* dump = nullptr;
    WatchedPorts* watchedPorts = nullptr; // the rig's ports over the real ones
    size_t takenHeard = 0;    // see InputTaken
    uint8_t takenCounted = 0; // see InputTaken

    // One stop drawn in each division and every coupler off, so that each
    // pedal key echoes once.
    void DrawOneStopPerDivisionWithoutCouplers()
    {
        OrgFile& organ = *theOrgan;
        for (int m = organ.FirstManual; m <= organ.LastManual; ++m) {
            organ.Manuals[m].stops[0]->SetState(true);
            for (auto& coupler : organ.Manuals[m].couplers)
                coupler->SetState(false);
        }
    }
};

TEST_F(RealTimeGuiJackThreads, AudioAndMidiThreadsNeitherAllocateNorCallTheToolkitNorTouchFiles)
{
    OrgFile& organ = *theOrgan;
    DrawOneStopPerDivisionWithoutCouplers();
    OrgStop& switched = *organ.Manuals[1].stops[1];
    switched.midiType = 0xC0;
    switched.midiChannel = StopChannel;
    switched.midiKey = StopProgram;
    switched.midiKey2 = 255;
    OrgSetzer* setzer = GetSetzer();
    ASSERT_NE(setzer, nullptr);
    const int setzerBefore = setzer->GetNumber();

    // The MIDI thread's first notes may set things up: they are played and
    // taken, their echo out, before the counts start.
    Play({{0x90, 40, 64}, {0x80, 40, 0}});
    ASSERT_TRUE(midi->WaitOutputIdle(2000));
    ASSERT_TRUE(PumpEventsUntil([&] { return dump->Messages().size() >= 2; }, 10000))
        << "the warm-up note's echo";
    ASSERT_TRUE(InputTaken());
    dump->Clear();
    // The MIDI monitor's road: every word the GUI thread's dispatcher takes.
    const uint8_t countedBefore = midi->inputCounter.load();
    const size_t heardBefore = watchedPorts->HeardCount();
    const size_t sentBefore = watchedPorts->SentCount();
    RecordingReceiver monitor;
    engine->midiLogTarget = &monitor;
    engine->midiLogActive = true;
    ResetRealTimeCounts();

    // A recording over the burst, a drawstop clicked and the volume moved.
    TempDir takes;
    const std::string take = takes.File("take.wav");
    TestPrompt().ChooseFiles({wxString::FromUTF8(take)});
    frame->ProcessCommand(OrgCmd::Record);
    ASSERT_NE(engine->wavFile.load(), nullptr);
    const std::vector<Bytes> burst = Burst();
    Play(burst);
    organ.Manuals[2].stops[1]->Push();
    FrameMeters().volume->SetVolume(150);
    // The recording goes on until it holds over a second of sound (eight
    // bytes a frame) and a tenth of a second more was rendered after the
    // changes above.
    constexpr std::uintmax_t second = 8 * 44100;
    EXPECT_TRUE(PumpUntilFileHolds(take, std::max(44 + second, TempDir::Size(take)) + second / 10));
    frame->ProcessCommand(OrgCmd::Record);
    ASSERT_TRUE(PumpEventsUntil([&] { return engine->wavFile.load() == nullptr; }, 5000));

    // Everything that reached the program went on, in order: to the GUI
    // thread's dispatcher (the monitor's copy), to the MIDI meter and, for the
    // pedal, to the key echo.
    ASSERT_TRUE(midi->WaitOutputIdle(5000));
    ASSERT_TRUE(InputTaken());
    engine->midiLogActive = false;
    engine->midiLogTarget = nullptr;
    const std::vector<Bytes> heard = watchedPorts->HeardFrom(heardBefore, takenHeard);
    const std::vector<Bytes> taken = Monitored(monitor);
    // The lamps also get the drawstops' feedback.
    const std::vector<Bytes> echoed = Echoed(PedalEcho(burst).size());
    std::printf("MIDI: %zu sent, %zu delivered by JACK (the rest it dropped), %zu reached the "
                "monitor, %zu echoed\n",
                burst.size(), heard.size(), taken.size(), echoed.size());
    // A loaded machine runs many cycles late, and JACK drops their events:
    // enough must come through to mean something.
    ASSERT_GT(heard.size(), burst.size() / 10);
    EXPECT_TRUE(taken == heard) << "the monitor has every word JACK delivered, once, in order";
    EXPECT_EQ(static_cast<uint8_t>(takenCounted - countedBefore),
              static_cast<uint8_t>(heard.size()))
        << "the MIDI meter counted every word once";
    // The key echo goes to the output's priority ring alone: compared on its
    // own, it is exactly the pedal keys delivered, in their order.
    std::vector<Bytes> priority;
    for (const Bytes& m : watchedPorts->SentFrom(sentBefore))
        if (m[0] == 0x93)
            priority.push_back(m);
    EXPECT_TRUE(priority == PedalEcho(heard)) << "every key echo once, in order";
    int steps = 0;
    for (const Bytes& m : heard)
        steps += m == Bytes{0x90, SetzerNote, 64};
    EXPECT_EQ(setzer->GetNumber(), setzerBefore + steps) << "every Setzer step reached the GUI";
    EXPECT_EQ(midi->droppedKeyEcho.load(), 0u);
    EXPECT_EQ(midi->DroppedInputWords(), 0u) << "no word waited in vain for the GUI thread";

    // The recording is complete: its sizes match what was written.
    std::ifstream in(take, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 44u + 8 * 44100u) << "over a second of sound";
    uint32_t riff = 0, data = 0;
    std::memcpy(&riff, bytes.data() + 4, 4);
    std::memcpy(&data, bytes.data() + 40, 4);
    EXPECT_EQ(riff, bytes.size() - 8);
    EXPECT_EQ(data, bytes.size() - 44);

    const RealTimeCounts audio = GetRealTimeCounts(RealTimeRole::Audio);
    const RealTimeCounts midiThread = GetRealTimeCounts(RealTimeRole::Midi);
    std::printf("real-time counts: audio %llu allocations, %llu toolkit calls, %llu file "
                "operations; MIDI %llu allocations, %llu toolkit calls, %llu file operations\n",
                static_cast<unsigned long long>(audio.allocations),
                static_cast<unsigned long long>(audio.wxCalls),
                static_cast<unsigned long long>(audio.fileOps),
                static_cast<unsigned long long>(midiThread.allocations),
                static_cast<unsigned long long>(midiThread.wxCalls),
                static_cast<unsigned long long>(midiThread.fileOps));
    EXPECT_EQ(audio.allocations, 0u);
    EXPECT_EQ(audio.wxCalls, 0u);
    EXPECT_EQ(audio.fileOps, 0u);
    EXPECT_EQ(midiThread.allocations, 0u);
    EXPECT_EQ(midiThread.wxCalls, 0u);
    EXPECT_EQ(midiThread.fileOps, 0u);
}

TEST_F(RealTimeGuiJackThreads, EveryNoteReachesTheMonitorTheMeterAndTheKeyEchoOnceAndInOrder)
{
    DrawOneStopPerDivisionWithoutCouplers();
    const auto warmUpEchoed = [&] {
        const std::vector<Bytes> got = dump->Messages();
        return std::find(got.begin(), got.end(), Bytes{0x93, 40, 0}) != got.end();
    };
    Play({{0x90, 40, 64}, {0x80, 40, 0}});
    ASSERT_TRUE(midi->WaitOutputIdle(2000));
    // The warm-up's words reach the GUI thread after their echo has gone
    // out: the monitor starts once they are taken, or it would see them too.
    ASSERT_TRUE(PumpEventsUntil(warmUpEchoed, 10000)) << "the warm-up note's echo";
    ASSERT_TRUE(InputTaken());
    dump->Clear();
    RecordingReceiver monitor;
    engine->midiLogTarget = &monitor;
    engine->midiLogActive = true;
    const uint8_t countedBefore = midi->inputCounter.load();
    const size_t heardBefore = watchedPorts->HeardCount();
    const size_t sentBefore = watchedPorts->SentCount();

    const std::vector<Bytes> notes = NotesOnly();
    Play(notes);
    ASSERT_TRUE(midi->WaitOutputIdle(5000));
    ASSERT_TRUE(InputTaken());
    engine->midiLogActive = false;
    engine->midiLogTarget = nullptr;
    const std::vector<Bytes> heard = watchedPorts->HeardFrom(heardBefore, takenHeard);
    const std::vector<Bytes> taken = Monitored(monitor);
    std::printf("MIDI: %zu sent, %zu delivered by JACK, %zu reached the monitor\n", notes.size(),
                heard.size(), taken.size());

    // What JACK delivered is the notes' own, each once, in order (JACK may
    // drop a late cycle's events, it never repeats or reorders them).
    ASSERT_GT(heard.size(), notes.size() / 4);
    size_t at = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        while (at < notes.size() && notes[at] != heard[i])
            ++at;
        ASSERT_LT(at, notes.size()) << "word " << i << " out of order, repeated or never sent";
        ++at;
    }
    // From there on nothing is lost, repeated or reordered by the program.
    EXPECT_TRUE(taken == heard) << "the monitor has every word JACK delivered, once, in order";
    EXPECT_EQ(static_cast<uint8_t>(takenCounted - countedBefore),
              static_cast<uint8_t>(heard.size()))
        << "the MIDI meter counted every word once";
    EXPECT_EQ(midi->DroppedInputWords(), 0u);
    EXPECT_EQ(midi->droppedKeyEcho.load(), 0u);
    // The key echo goes to the output's priority ring alone and may overtake
    // the normal ring's words: compared on its own, it is exactly the pedal
    // keys delivered, in their order.
    std::vector<Bytes> priority, normal;
    for (const Bytes& m : watchedPorts->SentFrom(sentBefore))
        (m[0] == 0x93 ? priority : normal).push_back(m);
    EXPECT_TRUE(priority == PedalEcho(heard)) << "every key echo once, in order";
    EXPECT_TRUE(normal.empty()) << "notes alone send nothing else";
    // What the lamps got of it, past JACK again: the echo's words in order.
    const std::vector<Bytes> echoed = Echoed(priority.size());
    at = 0;
    for (size_t i = 0; i < echoed.size(); ++i) {
        while (at < priority.size() && priority[at] != echoed[i])
            ++at;
        ASSERT_LT(at, priority.size()) << "echo " << i << " out of order or repeated";
        ++at;
    }
}

} // namespace

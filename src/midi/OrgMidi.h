#pragma once
// The MIDI manager: owns every MIDI input and output of the system (through the
// MidiPorts layer), the queue that carries incoming words to the GUI thread,
// the output thread with its two-ring queue and the 100 ms device timer.
//
// Incoming messages take two roads: on the system's MIDI thread the input
// callback plays manual keys at once through the direct note path, under the
// MIDI lock; then it queues the word and wakes the main frame, whose handler
// calls DrainInput() on the GUI thread.
//
// Input processing is suspended (Suspend) while the sound engine is closed and
// reopened: the callback then ignores everything and the output thread drops
// what it takes. A busy count raised before the stop test makes Suspend wait
// for every callback that could still reach the organ.
//
// Words: status byte in bits 0..7, first data byte in 8..15, second in 16..23.
// Marker words put into the input queue: 0xFFFF input time-out, 0x1FFFF
// overrun of the burst ring, 0x2FFFF traffic jam.
#include "foundation/MidiOutput.h"
#include "foundation/OrgPendingFlag.h"
#include "foundation/OrgSpscRing.h"
#include "midi/MidiNotePath.h"
#include "midi/OrgIntQueue.h"
#include "platform/MidiPorts.h"

#include <wx/string.h>
#include <wx/timer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OrgMidi;

// The once-per-100-ms timer; tests call Notify themselves.
class OrgMidiTimer : public wxTimer {
public:
    explicit OrgMidiTimer(OrgMidi& midi) : midi_(midi) {}
    void Notify() override;

private:
    OrgMidi& midi_;
    int ticks_ = 0; // 0..9
};

class OrgMidi final {
public:
    static constexpr int InputQueueSize = 1000;
    static constexpr int OutputRingSize = 1000;
    static constexpr int BurstRingSize = 256;
    static constexpr int TimeoutWord = 0xFFFF;
    static constexpr int OverrunWord = 0x1FFFF;
    static constexpr int JamWord = 0x2FFFF;
    // 16 channels of 128 notes, one bit each.
    static constexpr int HeldWords = 16 * 128 / 64;

    // Builds the device lists (leaving input processing suspended), starts
    // the output thread and, with `startTimer`, the 100 ms timer (which needs
    // a running wx application). Installs itself as theMidi and as the
    // program's MIDI output.
    explicit OrgMidi(bool startTimer = true);
    // Runs Shutdown.
    ~OrgMidi();
    OrgMidi(const OrgMidi&) = delete;
    OrgMidi& operator=(const OrgMidi&) = delete;

    // The orderly stop: timer off, input suspended, every device closed, the
    // queues closed and the output thread joined. Idempotent.
    void Shutdown();

    // --- Device lists (GUI thread) ---
    // Closes every input and takes a fresh look at the system's inputs.
    void RefreshInputList();
    // Takes a fresh look at the system's outputs; an open output stays open
    // and follows its device to its new place in the list.
    void RefreshOutputList();
    // The stored name of a device: the system's name without ALSA's numbers,
    // with its occurrence number from the second equal name on; empty outside.
    wxString GetInputName(int i) const;
    wxString GetOutputName(int i) const;
    int InputCount() const { return inputCount_; }
    int OutputCount() const { return outputCount_; }
    int OpenInputCount() const { return openInputs_; }
    int OpenOutputCount() const { return openOutputs_; }

    // --- Inputs (GUI thread) ---
    // Closes every input and opens each whose stored value is 0 or more, with
    // that value (mod 16) as its channel offset. Leaves input suspended.
    bool OpenInputs();
    // What OK in the MIDI settings applies, without suspending anything: the
    // list follows the system's inputs as the device check does, an open
    // input whose stored value is the one it was opened with stays open and
    // plays on, one whose value changed (or that was turned off) is closed
    // and lets go of every key it held, and every listed input not open is
    // opened when its stored value lets it.
    void ApplyInputSettings();
    int GetInputChannelOffset(int i) const;
    // Keeps and stores a new value; reopens nothing, and an open input plays
    // on with the value it was opened with.
    void SetInputChannelOffset(int i, int value);

    // --- Suspension (GUI thread) ---
    // Stops input processing and waits until no callback is inside; after
    // 2 s asks the user whether to wait longer.
    void Suspend();
    void Resume();
    bool IsSuspended() const { return stop_.load(); }
    // How often input processing was suspended since the manager was made.
    unsigned SuspendCount() const { return suspendCount_.load(); }

    // --- Hand-over ---
    // GUI thread: queues a word of its own for the dispatcher and wakes the
    // main frame once per burst; nothing without a main frame or on a full
    // queue. The input threads put their words into their input's ring.
    void PostInput(int word);
    // GUI thread (the real-time drain): plays, once the organ sounds, the
    // note-offs it could not take while input was suspended or its sound
    // restarted; wakes the main frame once per burst when an input's ring
    // holds words.
    void PollInput();
    // The main frame's handler of EVT_ORG_MIDI_INPUT: hands every waiting
    // word to ProcessMidiMessage, oldest first (its own words, then each
    // input's in turn).
    void DrainInput();
    unsigned WaitingInputWords() const;
    // Words the input threads could not hand over because their ring was
    // full (the GUI thread fell behind), since the manager was made.
    uint64_t DroppedInputWords() const;
    // Words the callback of listed input `i` received since its record was
    // made (every one, also those it ignores or takes while suspended); 0
    // outside the list. Tells a word that never came from one that came and
    // went astray.
    uint64_t ReceivedWords(int i) const;

    // --- Timer and device check (GUI thread) ---
    OrgMidiTimer& Timer() { return *timer_; }
    // When the system's inputs changed, the list follows them without
    // suspending anything: an input whose device is still there stays open,
    // one whose device has gone is closed and each new one is opened (when
    // its stored value lets it). So do the outputs when theirs changed, with
    // the settings applied to them again (OpenOutputs).
    void CheckDevices();
    // Once a second from the timer: the active-sensing time-out, the device
    // check and the "PC is active" controller.
    void OnSecond();

    // --- Outputs ---
    // Opens the output of that stored name (an empty name takes MidiOutName
    // into `name`), unless it is open already; the output index or -1.
    int OpenOutputByName(wxString& name);
    // Makes the open outputs the configured ports (highest first, so the
    // lower port decides a shared device's mask), else the MidiOutName device
    // with every channel. Nothing queued for an output is lost: one already
    // open stays open, with the port's mask; one no longer wanted closes
    // once the words queued before the call have left; a word queued
    // meanwhile waits and goes to the outputs as they are then. False when
    // no wanted output is open.
    bool OpenOutputs();
    uint16_t GetOutputMask(int i) const;
    // Whether output `i` of the list is open now; false outside the list.
    bool IsOutputOpen(int i) const;

    // Sends on any thread. SendShortFirst and SendShort wait on a full ring;
    // TrySendShort (audio thread) drops and counts instead.
    void SendShortFirst(uint8_t status, uint8_t data1, uint8_t data2);
    void SendShort(uint8_t status, uint8_t data1, uint8_t data2);
    bool TrySendShort(uint8_t status, uint8_t data1, uint8_t data2);
    // A lamp: note-on velocity 64 or 0 for a feedback word (channel << 8 | note;
    // a channel above 15 takes DefaultFBChannel); nothing for a word <= 0 or
    // without an open output.
    void SendFeedback(int16_t code, bool on);
    // Sends at once to every output whose mask holds the channel, also while
    // suspended (All Notes Off at panic and exit).
    void SendShortNow(uint8_t status, uint8_t data1, uint8_t data2);
    int OutputDeviceCount() const { return outputCount_; }
    // One system-exclusive message to output `port`; false while another is
    // under way, for a port outside the list or when the system refuses.
    bool SendSysEx(int port, const void* data, int length);
    // Waits until the output thread has handled (sent or, while suspended,
    // dropped) every word queued before the call; false after `timeoutMs`.
    bool WaitOutputIdle(int timeoutMs);

    // Activity counters and latches, read (and the latches cleared) by the
    // activity meter.
    std::atomic<uint8_t> inputCounter{0};
    std::atomic<uint8_t> sentCounter{0};
    std::atomic<bool> timeoutLatch{false};
    std::atomic<bool> overrunLatch{false};
    std::atomic<bool> jamLatch{false};
    std::atomic<unsigned> droppedKeyEcho{0};   // full priority ring on the input thread
    std::atomic<unsigned> droppedShortWords{0}; // full normal ring on the audio thread

    // The layer's callback (public for the layer's plain function pointer);
    // `instance` is the input's record.
    static void InputCallback(MidiInKind kind, uintptr_t instance, uint32_t word);

private:
    friend class OrgMidiTimer;

    // One listed input. The record stays where it is while its input is
    // open, also when the list changes around it: the input's thread reaches
    // it through the instance value and touches nothing else of the list.
    struct Input {
        // The stored value (offset, or its complement when not used).
        std::atomic<int32_t> value{0};
        // The value it was opened with; the input's thread takes its low byte
        // as the channel offset.
        std::atomic<int32_t> openValue{0};
        // The keys the keyboard holds after its channel offset, bit channel *
        // 128 + note: its thread keeps them with every word that comes, also
        // while input processing is suspended or the organ's sound restarts,
        // so that they say what the keyboard holds now. Only its thread writes
        // them while it is open (under the MIDI lock while it plays); the GUI
        // thread reads them under that lock. Kept across a close that reopens
        // the input as it was (its note-offs still come).
        std::array<std::atomic<uint64_t>, HeldWords> held{};
        // The keys whose note-on the organ numbered `playedOrgan` took from
        // this input and whose note-off it has not taken yet; under the MIDI
        // lock.
        std::array<uint64_t, HeldWords> played{};
        uint64_t playedOrgan = 0;
        // The organ keys each of its keys pressed, which its release lets go
        // of whatever mapping holds by then; under the MIDI lock.
        MidiPressedKeys pressed;
        // Raised when a note-off (or All Notes Off) came while the organ could
        // not take it: the GUI thread plays it once the organ sounds again.
        std::atomic<bool> releaseLost{false};
        // Words its callback received; its thread counts, anyone reads.
        std::atomic<uint64_t> received{0};
        // Its words for the GUI thread: its input thread is the one writer,
        // the GUI thread the one reader.
        OrgSpscRing<int32_t> ring{InputQueueSize};
        bool open = false; // GUI thread
    };

    // The inputs now, by a fresh look of the layer (which moves or closes
    // its open inputs to match), each by its name and the layer's serial
    // (see PortKey in OrgMidi.cpp); `anew` when the layer lost
    // every port since the last look (MidiPorts::AllPortsLost).
    std::vector<wxString> LookAtInputs(bool& anew);
    // Whether the layer lost every port since the count `seen`, which then
    // follows it.
    static bool SeenAllPortsLost(uint64_t& seen);
    // Takes a fresh look and, when the system's inputs changed, follows them
    // (UpdateInputList); whether they changed.
    bool FollowInputDevices();
    // The stored value of input `i` (0 without a settings store).
    int StoredValue(int i) const;
    // GUI thread, once the input's callback can no longer run: plays a
    // note-off through the direct note path for every key it held or played
    // that no other open input holds, so that couplers let go too.
    void ReleaseHeldKeys(Input& input);
    // GUI thread, while the organ sounds: plays the note-offs that came while
    // it could not take them (input suspended, its sound restarting), for the
    // keys the keyboards have let go since; nothing for keys played into an
    // organ that has gone.
    void PlayLostReleases();
    // Under the MIDI lock, on the input's thread: keeps the keys of `word` and
    // plays it through the direct note path.
    void PlayWord(Input& input, uint32_t word);
    // Under the MIDI lock, GUI thread: plays a note-off for each of `keys`
    // (bits of HeldWords word `w`) that no other open input holds with a
    // note-on the sounding organ took; the others are theirs to let go, and
    // this input no longer owes them.
    void ReleaseKeys(Input& input, size_t w, uint64_t keys);
    // Under the MIDI lock: plays the note-off of `key` (channel * 128 + note)
    // and forgets that the organ took its note-on when it took the note-off.
    static void PlayRelease(Input& input, int key);
    // Makes the list the one of `sources`, carrying each record over to its
    // device's new place; a record whose device has gone is dropped (the
    // layer's look closed its input), its keys let go and its waiting words
    // handed on. `anew`: the layer lost every port, so every record is
    // dropped so, also one whose name is listed again.
    void UpdateInputList(const std::vector<wxString>& sources, bool anew);
    // Opens each listed input that is not open and whose stored value is 0
    // or more.
    void OpenListedInputs();
    void CloseInputs();
    void CloseOutputsLocked(); // the caller holds outLock_
    void CloseOutputs();
    // The caller holds outLock_. A fresh look at the system's outputs (which
    // moves the layer's open outputs to their devices' new places); when it
    // differs from the list, or `always`, the list follows it, each record
    // carried to its device's new place. Whether the list followed.
    bool FollowOutputsLocked(bool always);
    // The caller holds outLock_: the index of the output of that stored
    // name, -1 for none (and for an empty name).
    int FindOutputLocked(const wxString& name) const;
    // The caller holds outLock_: opens listed output `j` unless it is open;
    // whether it is open now.
    bool OpenOutputLocked(int j);
    void OnInput(MidiInKind kind, Input& input, uint32_t word);
    void HandleWord(Input& input, uint32_t word);
    // The word with the input's channel offset (the one it was opened with).
    static uint32_t WithOffset(const Input& input, uint32_t word);
    // Input thread, while input processing is suspended: keeps the keys the
    // word presses or lets go of, and notes a release for later.
    static void NoteWhileSuspended(Input& input, uint32_t word);
    // Input thread: hands a word to the GUI thread through its input's ring.
    static void QueueFromInput(Input& input, int word);
    void OutputLoop();
    bool PutOutput(bool priority, int word, bool wait);

    // Stop flag and busy count: the callback raises the count before it tests
    // the flag, so once Suspend saw the count at 0 with the flag set, nothing
    // reaches the organ any more.
    std::atomic<bool> stop_{false};
    std::atomic<int> busy_{0};
    std::atomic<unsigned> suspendCount_{0};
    OrgIntQueue inputQueue_{InputQueueSize};
    OrgPendingFlag wakePending_;
    std::atomic<bool> sysExBusy_{false};

    // Burst ring of "more data" messages, shared by all inputs.
    std::mutex ringLock_;
    // Words in the burst ring; lets a plain message skip ringLock_.
    std::atomic<int> ringWords_{0};
    uint32_t ring_[BurstRingSize] = {};
    int ringCount_ = 0;
    unsigned ringPosition_ = 0;
    bool ringOverflow_ = false;
    std::atomic<int> activityCountdown_{0};

    std::unique_ptr<OrgMidiTimer> timer_;
    int inputCount_ = 0;
    std::atomic<int> outputCount_{0};
    // The layer's AllPortsLost when the inputs and the outputs were last
    // looked at.
    uint64_t inputsLost_ = 0;
    uint64_t outputsLost_ = 0;
    int openInputs_ = 0;
    std::atomic<int> openOutputs_{0};
    std::vector<wxString> inputNames_;
    // What tells the listed inputs apart: the system's names as the layer
    // gave them, with the layer's serial where it has one (see PortKey).
    std::vector<wxString> inputSources_;
    std::vector<std::unique_ptr<Input>> inputs_;
    // Words refused by the rings of records dropped since.
    uint64_t droppedByGone_ = 0;
    std::vector<wxString> outputNames_;
    // The same of the listed outputs.
    std::vector<wxString> outputSources_;
    // Held around each queued word's sends, SendShortNow, SendSysEx, every
    // look at the outputs and every opening; an output is marked closed
    // under it before the layer closes it. Never held while waiting for
    // anything else.
    mutable std::mutex outLock_;
    std::vector<bool> outputOpen_;
    std::vector<uint16_t> outputMasks_;

    OrgDualIntQueue outputQueue_{OutputRingSize, OutputRingSize};
    std::atomic<bool> quitting_{false};
    std::atomic<uint64_t> wordsQueued_{0};
    std::atomic<uint64_t> wordsHandled_{0};
    std::thread outputThread_;
    bool shutDown_ = false;
};

// The manager, or null before the engine made it and after its shutdown.
extern std::atomic<OrgMidi*> theMidi;


// The frame's entry for EVT_ORG_MIDI_INPUT; nothing without a manager.
void DrainMidiInput();

// The program's one manager, made with the sound engine: builds it (once),
// with its timer, and opens the inputs and outputs named in the settings. Input
// stays suspended until the engine has opened its sound and resumes it.
OrgMidi& StartMidi();
// The orderly stop after the engine's exit steps: timer, devices, queues,
// output thread; then the manager is freed.
void StopMidi();

#pragma once
// A MIDI layer without devices of the system: the test adds and removes
// devices, delivers input messages on the thread it chooses and reads back what
// was sent. It keeps the real layer's promises: the program's own ports
// (client "Pelmora") are not listed, nothing arrives before StartInput,
// CloseInput waits for a delivery under way, and an open input or output
// follows its device to its new place in a look.
#include "platform/MidiPorts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class OrgMidi;

class FakeMidiPorts : public MidiPorts {
public:
    struct Sent {
        int index;
        std::vector<uint8_t> bytes;
        bool operator==(const Sent& other) const { return index == other.index && bytes == other.bytes; }
    };

    // The system's devices, seen by the next InputCount or OutputCount. An
    // output added `first` comes at the head of the list, moving the others
    // down, as a device plugged in may come before those there.
    void AddInput(const wxString& name);
    void RemoveInput(const wxString& name);
    void AddOutput(const wxString& name, bool first = false);
    void RemoveOutput(const wxString& name);
    // Opening the device called `name` fails from now on.
    void FailOpen(const wxString& name);
    // Every port goes at once, as when the JACK server went away: the open
    // inputs and outputs close, and the next look lists every device as a
    // new one (AllPortsLost), also one under a name listed before.
    void LoseAllPorts();

    // Hands `word` to the callback of input `index` on the calling thread.
    // False, with nothing called, when that input is not open and started.
    bool Deliver(int index, uint32_t word, MidiInKind kind = MidiInKind::Data);
    // Delivers the words in order on a thread of its own and waits for it:
    // the callback runs where the system's MIDI thread would.
    bool DeliverOnThread(int index, const std::vector<uint32_t>& words,
                         MidiInKind kind = MidiInKind::Data);

    // Everything sent so far, in order, and a reset of that record.
    std::vector<Sent> SentMessages() const;
    void ClearSent();
    bool InputOpen(int index) const;
    bool OutputOpen(int index) const;
    int OpenCalls() const { return openCalls_; }
    // Called inside each send (short or long), on the sending thread, after
    // it was recorded; set it before the manager sends.
    std::function<void(const Sent&)> onSend;

    int InputCount() override;
    wxString InputName(int index) const override;
    bool OpenInput(int index, MidiInputCallback callback, uintptr_t instance) override;
    bool StartInput(int index) override;
    void CloseInput(int index) override;

    int OutputCount() override;
    wxString OutputName(int index) const override;
    bool OpenOutput(int index) override;
    bool SendShort(int index, uint32_t word) override;
    bool SendLong(int index, const uint8_t* data, size_t size) override;
    void CloseOutput(int index) override;
    uint64_t AllPortsLost() const override;

private:
    struct Input {
        MidiInputCallback callback = nullptr;
        uintptr_t instance = 0;
        bool started = false;
    };

    mutable std::mutex mutex_;
    // Held around a delivery; CloseInput takes it, as closing a real input
    // waits for its running callback.
    std::mutex deliverMutex_;
    std::vector<wxString> systemInputs_, systemOutputs_;
    std::vector<wxString> inputs_, outputs_; // the last look, own ports left out
    std::set<wxString> failing_;
    std::map<int, Input> openInputs_;
    std::set<int> openOutputs_;
    std::vector<Sent> sent_;
    int openCalls_ = 0;
    uint64_t lost_ = 0;
};

// The program's MIDI manager, real, over fake ports with one output "Out"
// open on every channel and input processing running. It is the program's
// manager for its lifetime, so the organ's key echo, lamps and the engine's
// sends reach it; needs no settings and starts no timer.
class FakeMidiOutput {
public:
    // status, data 1, data 2 (0 where the message is shorter)
    using Message = std::array<int, 3>;

    FakeMidiOutput();
    ~FakeMidiOutput();
    FakeMidiOutput(const FakeMidiOutput&) = delete;
    FakeMidiOutput& operator=(const FakeMidiOutput&) = delete;

    // Every short message sent so far, in order, once the output thread has
    // handled everything queued before the call (a test fails after 5 s).
    std::vector<Message> Sent();
    // The same as the test's own message type, built from the three values.
    template <typename T>
    std::vector<T> SentAs()
    {
        std::vector<T> sent;
        for (const Message& m : Sent())
            sent.push_back(T{m[0], m[1], m[2]});
        return sent;
    }
    void Clear();

    FakeMidiPorts ports;
    std::unique_ptr<OrgMidi> midi;
};

// The lamps the organ sends, read back as (feedback code, lit) from the
// note-ons that reach the output: channel << 8 | note, lit for velocity 64.
class FeedbackRecorder : public FakeMidiOutput {
public:
    std::vector<std::pair<int16_t, bool>> Lamps();
};

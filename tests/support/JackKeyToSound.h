#pragma once
// Measures how long a key takes to be heard, on the server's own clock: a
// sender client writes a Note On at the first frame of a cycle, a recorder
// client listens to the program's output ports and notes the first frame
// whose magnitude exceeds 1e-3. Two clients, so that the recorder's place in
// the graph (after the program's output) does not tie the sender to it. Its
// clients follow the program's rules (platform/JackClients.h), as
// JackMidiStandIn's do.
#include "platform/JackCallbackGate.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class JackKeyToSound {
public:
    // Opens both clients on the server JackDummyServer named (the sender's
    // MIDI output is "keytosound-keys:out").
    JackKeyToSound();
    ~JackKeyToSound();
    JackKeyToSound(const JackKeyToSound&) = delete;
    JackKeyToSound& operator=(const JackKeyToSound&) = delete;

    bool Ready() const { return sender_.client && recorder_.client; }
    std::string SenderPort() const;
    // Connects the recorder to each of `ports` (the program's audio outputs).
    bool Listen(const std::vector<std::string>& ports);
    jack_nframes_t Period() const;

    // Sends Note On `note` (channel 1, velocity 64) at the first frame of the
    // next cycle and waits at most `timeoutMs` for the output to sound; the
    // frames from send to sound, or -1 when nothing was heard.
    long KeyToSound(int note, int timeoutMs = 5000);
    // Sends Note Off `note` and waits until the output has been silent for a
    // few cycles; false when it never fell silent.
    bool Release(int note, int timeoutMs = 10000);

private:
    static int SenderProcess(jack_nframes_t frames, void* gate);
    static int RecorderProcess(jack_nframes_t frames, void* gate);
    void LetGo();

    JackClient sender_;
    JackClient recorder_;
    // What the callbacks ask libjack through: the clients as opened, which
    // a failed activation does not take from them.
    jack_client_t* senderHandle_ = nullptr;
    jack_client_t* recorderHandle_ = nullptr;
    JackCallbackGate* senderGate_ = nullptr;
    JackCallbackGate* recorderGate_ = nullptr;
    jack_port_t* keys_ = nullptr;
    jack_port_t* ears_[2] = {nullptr, nullptr};

    std::atomic<uint32_t> pending_{0}; // the message word to send, 0 none
    std::atomic<int64_t> sentAt_{-1};  // frame of the last send
    std::atomic<int64_t> heardAt_{-1}; // first loud frame since the send
    std::atomic<int> quietCycles_{0};  // cycles in a row below the threshold
};

// The median of `values` (the lower middle one for an even count); -1 when empty.
long Median(std::vector<long> values);

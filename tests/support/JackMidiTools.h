#pragma once
// MIDI gear on the test's own JACK server, played by JACK's example clients
// (package jackd2): jack_midi_dump stands for a device that shows what it
// receives, jack_midiseq for a keyboard that plays one note. They run as
// children of the test and reach the server that JackDummyServer named in the
// environment.
#include "support/ChildProcess.h"
#include "support/JackMidiStandIn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How long a test waits for what the JACK server and its clients do: a port
// or a connection to appear, a tool such as jack_lsp to answer. On a loaded
// machine one JACK client takes ten seconds and more to open, read the graph
// and close (the server and the tool get a fraction of a core), so only a
// hang reaches this.
constexpr int JackWaitMs = 60000;

// Whether the port `name` exists on the server, waiting at most `timeoutMs`.
bool WaitForJackPort(const std::string& name, int timeoutMs = JackWaitMs);
// Connects `from` (an output) to `to` (an input) with jack_connect, waiting
// for it at most JackWaitMs.
bool ConnectJackPorts(const std::string& from, const std::string& to);
// The ports `port` is connected to, as `jack_lsp -c` lists them. Like every
// look at the graph here, it waits for jack_lsp at most JackWaitMs.
std::vector<std::string> JackPortConnections(const std::string& port);
// The first port whose full name contains `part`; empty when none.
std::string FindJackPort(const std::string& part);
// The ports whose full names begin with `prefix` that are connected to the
// server's playback ports now.
std::vector<std::string> JackPlaybackFeeders(const std::string& prefix);
// The ports of the client `client` connected to the server's playback ports,
// waiting at most `timeoutMs` for both.
std::vector<std::string> JackPlaybackPeers(const std::string& client, int timeoutMs = JackWaitMs);
// What jack_rec records from `ports` in `seconds` whole seconds, as frames of
// one float per port (16-bit resolution), into a file in `folder`; empty when
// it recorded nothing.
std::vector<float> JackRecord(const std::vector<std::string>& ports, int seconds,
                              const std::string& folder);

// jack_midi_dump under the client name `client`: its input port takes what
// the program sends; every message it printed is read back.
class JackMidiDump {
public:
    explicit JackMidiDump(const std::string& client = "lamps");
    ~JackMidiDump();
    JackMidiDump(const JackMidiDump&) = delete;
    JackMidiDump& operator=(const JackMidiDump&) = delete;

    // Whether the tool runs and its port is there.
    bool Ready() const { return ready_; }
    std::string Port() const { return client_ + ":input"; }
    // Every message received since the start or the last Clear, in order.
    std::vector<JackMidiBytes> Messages();
    // Whether `marker` has come, and the messages received before it. A test
    // that sends the marker last through the same output knows, once it has
    // come, that everything sent before it has too: one port keeps the
    // order. That is how a test sees that nothing else was sent.
    bool ShowsMarker(const JackMidiBytes& marker, std::vector<JackMidiBytes>* before = nullptr);
    void Clear();

private:
    std::string client_;
    std::unique_ptr<ChildProcess> child_;
    bool ready_ = false;
    size_t skipped_ = 0; // messages dropped by Clear
};

// jack_midiseq under the client name `client`: Note On (channel 1, velocity 64)
// of `note` from `startMs` into its loop, Note Off `lengthMs` later, the loop
// repeating every `loopMs`. Its loop runs from the moment the tool starts, so a
// note meant for the program needs the connection made before `startMs`.
class JackMidiSequencer {
public:
    JackMidiSequencer(const std::string& client, int note, int startMs, int lengthMs, int loopMs);
    ~JackMidiSequencer();
    JackMidiSequencer(const JackMidiSequencer&) = delete;
    JackMidiSequencer& operator=(const JackMidiSequencer&) = delete;

    // Starts the tool without connecting it (a device the program finds).
    bool Start();
    void Stop();
    std::string Port() const { return client_ + ":out"; }

private:
    std::string client_;
    int note_, startMs_, lengthMs_, loopMs_;
    std::unique_ptr<ChildProcess> child_;
};

// A keyboard of the test's own on the server: a MIDI output port of this
// process (a JackMidiStandIn) under the client name `client`, which plays a message exactly when
// the test says so. Unlike jack_midiseq, whose loop runs on its own clock, it
// cannot play before its connections are made, however slow the machine.
class JackMidiKeys {
public:
    explicit JackMidiKeys(const std::string& client);
    ~JackMidiKeys();
    JackMidiKeys(const JackMidiKeys&) = delete;
    JackMidiKeys& operator=(const JackMidiKeys&) = delete;

    // Whether the port is there.
    bool Ready() const { return ready_; }
    // Why it is not, empty when it is.
    const std::string& Error() const { return error_; }
    std::string Port() const { return out_.Port(); }
    // Connects the port to each of `to` and waits until the server lists every
    // connection; false when one cannot be made.
    bool ConnectTo(const std::vector<std::string>& to);
    void Send(const JackMidiBytes& message);

private:
    JackMidiStandIn out_;
    bool ready_ = false;
    std::string error_;
};

// What is wrong with the key echo `heard` on an output (every message it
// received, in order) of keys played one after the other, each let go before
// the next was pressed: the note of each in `played`, the echo on the channel
// of `status` (0x90..0x9F) with velocity 64, let go with velocity 0. Every
// press must be heard, and exactly one release after it; the messages of
// other statuses are left aside. Empty when the echo is whole; otherwise one
// line for each press whose echo is not.
std::string KeyEchoFaults(const std::vector<JackMidiBytes>& heard, uint8_t status,
                          const std::vector<uint8_t>& played);

class OrgMidi;
// The names of the inputs `midi` lists, joined by ", ": what a failed count
// of opened inputs shows, so that an unexpected port can be named.
std::string ListedInputs(const OrgMidi& midi);

#pragma once
// A MIDI device of the test's own on the test's JACK server (JackDummyServer):
// one client with one MIDI port, which either plays what the test sends (a
// keyboard) or keeps what it receives for the test to read (a lamp panel).
//
// libjack walks a client's list of ports on its notification thread, which
// the server wakes at every change of the graph, while unregistering a port
// of an active client frees a node of that list: a device that took its port
// away while active crashed the test now and then in libjack. So the port is
// registered before the client is activated and the client is closed whole,
// port and all; the port is never unregistered on its own.
//
// Its client follows the program's rules (platform/JackClients.h), since the
// test's clients share libjack with the program's: one whose activation
// failed is kept and never closed, and once a shutdown notice came to any
// client of the process (its server stopped) it is forgotten, not closed. A
// device whose server stopped is gone; the test opens another on the next.
#include "platform/JackCallbackGate.h"

#include <jack/ringbuffer.h>
#include <jack/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

using JackMidiBytes = std::vector<uint8_t>;

class JackMidiStandIn {
public:
    enum class Direction {
        Sends,    // an output port: a keyboard
        Receives, // an input port: a device that shows what it gets
    };

    // The client `client` with the port `port` ("client:port" as the server
    // lists it, unless the server renamed a client whose name was taken).
    JackMidiStandIn(const std::string& client, const std::string& port, Direction direction);
    ~JackMidiStandIn();
    JackMidiStandIn(const JackMidiStandIn&) = delete;
    JackMidiStandIn& operator=(const JackMidiStandIn&) = delete;

    bool Ready() const { return client_.client != nullptr; }
    // Why it is not, empty when it is.
    const std::string& Error() const { return error_; }
    // Whether the device went with its server: a shutdown notice came to a
    // client of the process since it opened (also when its opening failed).
    bool Gone() const { return !JackClientUsable(client_); }
    // The port's full name as the server lists it.
    const std::string& Port() const { return port_; }

    // Whether the port has a connection in the graph the server runs: one
    // made with jack_connect joins it a cycle or more after the call returned,
    // and a message sent before then goes nowhere.
    bool Connected() const { return connected_.load(std::memory_order_relaxed); }

    // A device that sends: queues `message` for the next cycle, which writes
    // every queued message as an event of its own, in order, one frame
    // apart; what does not fit into one cycle's buffer goes in the next.
    // Like a device on a cable, it plays whether or not anything listens.
    // False (nothing queued) for an empty message or when the queue is full.
    // Any thread of the test may send.
    bool Send(const JackMidiBytes& message);

    // A device that receives: every message it got since it opened, in order.
    std::vector<JackMidiBytes> Received();
    // The same once there are at least `count`, or what came within
    // `limitMs`.
    std::vector<JackMidiBytes> WaitForReceived(size_t count, int limitMs = 10000);

private:
    static int Process(jack_nframes_t frames, void* self);
    void Write(jack_nframes_t frames);
    void Read(jack_nframes_t frames);
    void Fail(const std::string& why);

    Direction direction_;
    JackClient client_;
    JackCallbackGate* gate_ = nullptr;
    jack_port_t* jackPort_ = nullptr;
    // Each message as its length (uint32_t) and its bytes: from the test's
    // threads to the process callback, or back. The side that writes checks
    // the room for both first and the side that reads waits for both, so a
    // message never goes half.
    jack_ringbuffer_t* ring_ = nullptr;
    std::string port_;
    std::string error_;
    std::mutex sendLock_;    // one test thread at a time writes into the ring
    std::mutex receiveLock_; // one test thread at a time reads it into received_
    std::vector<JackMidiBytes> received_;
    std::atomic<bool> connected_{false};
};

// The keyboard "KeysTest:keys" and the lamp panel "LampsTest:lamps" that
// the suites of the MIDI layer on JACK play into the program and watch.
struct JackKeysAndLamps {
    JackMidiStandIn keys{"KeysTest", "keys", JackMidiStandIn::Direction::Sends};
    JackMidiStandIn lamps{"LampsTest", "lamps", JackMidiStandIn::Direction::Receives};

    bool Ready() const { return keys.Ready() && lamps.Ready(); }
    // Why they are not, empty when they are.
    std::string Error() const
    {
        return keys.Error() + (keys.Error().empty() ? "" : "; ") + lamps.Error();
    }
};

// The full names of the MIDI ports on the server with `flags` (JackPortIsInput:
// the ports a device can send to; JackPortIsOutput: those it can hear from),
// as a device finds them.
std::vector<std::string> JackMidiPortNames(unsigned long flags);

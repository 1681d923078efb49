#pragma once
// The connections between ports on the running JACK server, seen and changed
// through the program's look-up client (JackLookup), whose lock a JackGraph
// holds for its life: keep one no longer than its questions. Every call
// answers nothing or false when no server answers; none starts a server.
#include <string>
#include <vector>

class JackGraph {
public:
    JackGraph();
    ~JackGraph();
    JackGraph(const JackGraph&) = delete;
    JackGraph& operator=(const JackGraph&) = delete;

    bool Connected() const;
    // The output ports whose full names match the extended regular
    // expression `pattern`, sorted by name.
    std::vector<std::string> OutputPorts(const std::string& pattern) const;
    // The MIDI ports with `flags` (JackPortIsOutput: those a MIDI input can
    // hear; JackPortIsInput: those an output can send to), in the order the
    // server lists them.
    std::vector<std::string> MidiPorts(unsigned long flags) const;
    // The name of the client that owns `port` (a full name), empty when the
    // server lists no such port.
    std::string ClientOfPort(const std::string& port) const;
    // The uuid of the client called `client`, as text; empty when there is
    // none. A client that ends and another of its name that starts have
    // different ones (ports have not: a new port may take a freed slot, and
    // its uuid with it).
    std::string ClientUuid(const std::string& client) const;
    // The full names of the ports `port` is connected to, sorted.
    std::vector<std::string> Peers(const std::string& port) const;
    // Connects or disconnects the output `from` and the input `to`.
    bool Connect(const std::string& from, const std::string& to);
    bool Disconnect(const std::string& from, const std::string& to);

private:
    struct Client;
    Client* client_;
};

// The names in a list libjack answered (null: none), in its order; frees
// the list.
std::vector<std::string> JackTakeNames(const char** names);

// `text` as an extended regular expression that matches exactly it.
std::string JackRegexQuote(const std::string& text);

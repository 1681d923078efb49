/*
 * Answers questions about the JACK port graph, and changes its connections, through the handle
 * that a JackLookup yields. Each JackGraph keeps that handle in a heap-held Client for its whole
 * life. Every call checks Connected first, so a null handle gives empty answers or false. Name
 * lists from libjack pass through JackTakeNames, which copies them and frees them; TakeNames also
 * sorts them.
 */
#include "platform/JackGraph.h"

#include "platform/JackLookup.h"

#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// lookup is declared before handle, so it is built first; handle is read from it once, at
// construction, and does not follow later changes.
struct JackGraph::Client {
    JackLookup lookup;
    jack_client_t* handle = lookup.Client();
};

std::vector<std::string> JackTakeNames(const char** names)
{
    std::vector<std::string> out;
    if (names == nullptr)
        return out;
    // Walks to the null entry and frees the list only after every name is copied; a null list
    // returns early and is never passed to jack_free.
    for (const char** at = names; *at != nullptr; ++at)
        out.emplace_back(*at);
    jack_free(names);
    return out;
}

namespace {

std::vector<std::string> TakeNames(const char** names)
{
    std::vector<std::string> out = JackTakeNames(names);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

JackGraph::JackGraph() : client_(new Client) {}

JackGraph::~JackGraph()
{
    delete client_;
}

bool JackGraph::Connected() const
{
    return client_->handle != nullptr;
}

std::vector<std::string> JackGraph::OutputPorts(const std::string& pattern) const
{
    if (!Connected())
        return {};
    return TakeNames(jack_get_ports(client_->handle, pattern.c_str(), nullptr, JackPortIsOutput));
}

std::vector<std::string> JackGraph::MidiPorts(unsigned long flags) const
{
    if (!Connected())
        return {};
    return JackTakeNames(jack_get_ports(client_->handle, nullptr, JACK_DEFAULT_MIDI_TYPE, flags));
}

std::string JackGraph::ClientOfPort(const std::string& port) const
{
    if (!Connected())
        return {};
    jack_port_t* handle = jack_port_by_name(client_->handle, port.c_str());
    if (handle == nullptr)
        return {};
    // The client's name may hold a colon itself: the port's short name is
    // what follows the last part.
    const std::string shortName = jack_port_short_name(handle);
    // The full name must be longer than the short name plus one separator and end with it: for
    // "a:b:out" with short name "out", 7 > 4, and the client is the first 7-3-1 = 3 characters,
    // "a:b".
    if (port.size() <= shortName.size() + 1 ||
        port.compare(port.size() - shortName.size(), shortName.size(), shortName) != 0)
        return {};
    return port.substr(0, port.size() - shortName.size() - 1);
}

std::string JackGraph::ClientUuid(const std::string& client) const
{
    if (!Connected())
        return {};
    char* uuid = jack_get_uuid_for_client_name(client_->handle, client.c_str());
    if (uuid == nullptr)
        return {};
    std::string text(uuid);
    jack_free(uuid);
    return text;
}

std::vector<std::string> JackGraph::Peers(const std::string& port) const
{
    if (!Connected())
        return {};
    jack_port_t* handle = jack_port_by_name(client_->handle, port.c_str());
    if (handle == nullptr)
        return {};
    return TakeNames(jack_port_get_all_connections(client_->handle, handle));
}

bool JackGraph::Connect(const std::string& from, const std::string& to)
{
    if (!Connected())
        return false;
    const int result = jack_connect(client_->handle, from.c_str(), to.c_str());
    // EEXIST means the two ports are already connected, which counts as success.
    return result == 0 || result == EEXIST;
}

bool JackGraph::Disconnect(const std::string& from, const std::string& to)
{
    return Connected() && jack_disconnect(client_->handle, from.c_str(), to.c_str()) == 0;
}

std::string JackRegexQuote(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Each regex metacharacter gets a backslash before it, so "a.b" becomes a\.b.
        if (std::strchr(".[]{}()\\*+?^$|", c) != nullptr)
            out += '\\';
        out += c;
    }
    return out;
}

#include "platform/JackGraph.h"

#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

struct JackGraph::Client {
    jack_client_t* handle;
};

namespace {

void QuietJackMessage(const char*) {}
void PrintJackMessage(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

std::vector<std::string> TakeNames(const char** names)
{
    std::vector<std::string> out;
    if (names == nullptr)
        return out;
    for (const char** at = names; *at != nullptr; ++at)
        out.emplace_back(*at);
    jack_free(names);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

JackGraph::JackGraph()
{
    // A missing server is an answer here, not an error worth printing.
    jack_set_error_function(QuietJackMessage);
    jack_status_t status{};
    jack_client_t* handle = jack_client_open("Pelmora graph", JackNoStartServer, &status);
    jack_set_error_function(PrintJackMessage);
    if (handle != nullptr)
        client_ = new Client{handle};
}

JackGraph::~JackGraph()
{
    if (client_ != nullptr)
        jack_client_close(client_->handle);
    delete client_;
}

std::vector<std::string> JackGraph::OutputPorts(const std::string& pattern) const
{
    if (client_ == nullptr)
        return {};
    return TakeNames(jack_get_ports(client_->handle, pattern.c_str(), nullptr, JackPortIsOutput));
}

std::vector<std::string> JackGraph::Peers(const std::string& port) const
{
    if (client_ == nullptr)
        return {};
    jack_port_t* handle = jack_port_by_name(client_->handle, port.c_str());
    if (handle == nullptr)
        return {};
    return TakeNames(jack_port_get_all_connections(client_->handle, handle));
}

bool JackGraph::Connect(const std::string& from, const std::string& to)
{
    if (client_ == nullptr)
        return false;
    const int result = jack_connect(client_->handle, from.c_str(), to.c_str());
    return result == 0 || result == EEXIST;
}

bool JackGraph::Disconnect(const std::string& from, const std::string& to)
{
    return client_ != nullptr && jack_disconnect(client_->handle, from.c_str(), to.c_str()) == 0;
}

std::string JackRegexQuote(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::strchr(".[]{}()\\*+?^$|", c) != nullptr)
            out += '\\';
        out += c;
    }
    return out;
}

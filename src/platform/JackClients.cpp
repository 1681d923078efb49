#include "platform/JackClients.h"

#include <jack/jack.h>

#include <atomic>

namespace {

// Starts at 1, so that an empty JackClient (era 0) is never current.
std::atomic<uint64_t> era_{1};

// libjack calls this from a client's notification or real-time thread: an
// atomic is all it touches.
void OnShutdown(jack_status_t, const char*, void*)
{
    era_.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace

JackClient JackClientOpen(const char* name, jack_options_t options, jack_status_t* status,
                          const char* server)
{
    // The era is read before the open: a notice that comes while the client
    // opens makes it forgotten at once, which errs on the safe side (a
    // client never closed costs the server nothing once its process ends).
    JackClient opened;
    opened.era = era_.load(std::memory_order_acquire);
    jack_status_t ignored{};
    opened.client = server != nullptr
                        ? jack_client_open(name, options, status ? status : &ignored, server)
                        : jack_client_open(name, options, status ? status : &ignored);
    if (opened.client != nullptr)
        jack_on_info_shutdown(opened.client, OnShutdown, nullptr);
    return opened;
}

bool JackClientActivate(JackClient& client)
{
    if (!JackClientUsable(client)) {
        client = JackClient{};
        return false;
    }
    if (jack_activate(client.client) == 0)
        return true;
    client = JackClient{};
    return false;
}

bool JackClientUsable(const JackClient& client)
{
    return client.client != nullptr && JackEraIsCurrent(client.era);
}

void JackClientClose(JackClient& client)
{
    if (JackClientUsable(client))
        jack_client_close(client.client);
    client = JackClient{};
}

uint64_t JackClientsEra()
{
    return era_.load(std::memory_order_acquire);
}

#include "platform/JackClients.h"

#include <jack/jack.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Starts at 1, so that an empty JackClient (era 0) is never current.
std::atomic<uint64_t> era_{1};

// libjack calls this from a client's notification or real-time thread: an
// atomic is all it touches.
void OnShutdown(jack_status_t, const char*, void*)
{
    era_.fetch_add(1, std::memory_order_acq_rel);
}

enum Activation { NotAsked, Asking, Activated, Failed };

} // namespace

// One for each client opened, never freed: a parked thread, or one still
// late, may reach it for the rest of the process.
struct JackThreadWatch {
    jack_client_t* client = nullptr;
    uint64_t era = 0;
    std::string device;
    std::atomic<int> activation{NotAsked};
    // The client's real-time thread has begun and is parked (or none was
    // started): the client may go.
    std::atomic<bool> begun{false};
    std::chrono::steady_clock::time_point failedAt;
};

namespace {

// The clients whose activation failed and that are not closed yet, and
// every watch that a thread of libjack's may still reach.
struct Kept {
    std::mutex mutex;
    std::vector<JackThreadWatch*> watches;
    std::vector<JackThreadWatch*> all;
};

Kept& KeptClients()
{
    static Kept* const kept = new Kept;
    return *kept;
}

// libjack calls this first in the client's real-time thread, and also in
// its notification thread (when the server tells it of its activation).
// The real-time thread of a failed activation stays here for good: past
// this point it would run in a client that the program closes, or libjack
// deletes, any time now. That of a good one waits the moment jack_activate
// needs to answer, and goes on.
void OnThreadInit(void* arg)
{
    auto* watch = static_cast<JackThreadWatch*>(arg);
    if (!pthread_equal(pthread_self(), jack_client_thread_id(watch->client)))
        return;
    int activation;
    while ((activation = watch->activation.load(std::memory_order_acquire)) == Asking)
        ::usleep(1000);
    if (activation != Failed)
        return;
    watch->begun.store(true, std::memory_order_release);
    for (;;)
        ::sleep(3600); // a cancellation point, should libjack cancel it
}

// Whether a client may open now for `device` (null for none), after the
// kept clients whose threads have begun are closed, or left to libjack
// when their era passed.
bool MayOpen(const char* device)
{
    Kept& kept = KeptClients();
    std::lock_guard<std::mutex> lock(kept.mutex);
    const auto now = std::chrono::steady_clock::now();
    bool may = true;
    for (auto it = kept.watches.begin(); it != kept.watches.end();) {
        JackThreadWatch* watch = *it;
        if (watch->begun.load(std::memory_order_acquire)) {
            if (JackEraIsCurrent(watch->era))
                jack_client_close(watch->client);
            it = kept.watches.erase(it);
            continue;
        }
        const bool waited = now - watch->failedAt > std::chrono::milliseconds(LateThreadPatienceMs);
        if (!waited &&
            (!JackEraIsCurrent(watch->era) || (device != nullptr && watch->device == device)))
            may = false;
        ++it;
    }
    return may;
}

JackClient Open(const char* device, const char* name, jack_options_t options, jack_status_t* status,
                const char* server)
{
    jack_status_t ignored{};
    if (status == nullptr)
        status = &ignored;
    if (!MayOpen(device)) {
        *status = JackFailure;
        return JackClient{};
    }
    // The era is read before the open: a notice that comes while the client
    // opens makes it forgotten at once, which errs on the safe side (a
    // client never closed costs the server nothing once its process ends).
    JackClient opened;
    opened.era = era_.load(std::memory_order_acquire);
    opened.client = server != nullptr ? jack_client_open(name, options, status, server)
                                      : jack_client_open(name, options, status);
    if (opened.client == nullptr)
        return opened;
    jack_on_info_shutdown(opened.client, OnShutdown, nullptr);
    opened.watch = new JackThreadWatch;
    opened.watch->client = opened.client;
    opened.watch->era = opened.era;
    opened.watch->device = device != nullptr ? device : "";
    {
        Kept& kept = KeptClients();
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.all.push_back(opened.watch);
    }
    jack_set_thread_init_callback(opened.client, OnThreadInit, opened.watch);
    return opened;
}

// After the close of a client that was never activated, or whose
// activation went well (the close ended its thread), nothing reaches its
// watch any more.
void Release(JackThreadWatch* watch)
{
    if (watch == nullptr)
        return;
    const int activation = watch->activation.load(std::memory_order_acquire);
    if (activation != NotAsked && activation != Activated)
        return;
    Kept& kept = KeptClients();
    std::lock_guard<std::mutex> lock(kept.mutex);
    for (auto it = kept.all.begin(); it != kept.all.end(); ++it)
        if (*it == watch) {
            kept.all.erase(it);
            delete watch;
            return;
        }
}

} // namespace

JackClient JackClientOpen(const char* name, jack_options_t options, jack_status_t* status,
                          const char* server)
{
    return Open(nullptr, name, options, status, server);
}

JackClient JackClientOpenFor(const char* device, const char* name, jack_options_t options)
{
    return Open(device, name, options, nullptr, nullptr);
}

bool JackClientActivate(JackClient& client)
{
    if (!JackClientUsable(client)) {
        client = JackClient{};
        return false;
    }
    JackThreadWatch* watch = client.watch;
    if (watch != nullptr)
        watch->activation.store(Asking, std::memory_order_release);
    if (jack_activate(client.client) == 0) {
        if (watch != nullptr)
            watch->activation.store(Activated, std::memory_order_release);
        return true;
    }
    if (watch != nullptr) {
        watch->failedAt = std::chrono::steady_clock::now();
        // No thread started at all: nothing late to wait for.
        if (jack_client_thread_id(client.client) == 0)
            watch->begun.store(true, std::memory_order_release);
        Kept& kept = KeptClients();
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.watches.push_back(watch);
        // Told last: the thread parks only once the watch is kept, so that
        // the next open finds it.
        watch->activation.store(Failed, std::memory_order_release);
    }
    client = JackClient{};
    return false;
}

bool JackClientUsable(const JackClient& client)
{
    return client.client != nullptr && JackEraIsCurrent(client.era);
}

void JackClientClose(JackClient& client)
{
    if (JackClientUsable(client)) {
        jack_client_close(client.client);
        Release(client.watch);
    }
    client = JackClient{};
}

uint64_t JackClientsEra()
{
    return era_.load(std::memory_order_acquire);
}

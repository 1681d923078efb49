#include "platform/JackClients.h"


#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

namespace {

// Starts at 1, so that an empty JackClient (era 0) is never current.
std::atomic<uint64_t> era_{1};
// Set for good by JackClientsAbandon.
std::atomic<bool> abandoned_{false};

// One client the program opened and has not closed yet. Its callbacks (the
// notification thread's) touch only its atomics.
struct Opened {
    jack_client_t* client = nullptr;
    uint64_t era = 0;
    bool active = false; // activated: a member of the server's graph
    bool kept = false;   // its activation failed: never closed (see the header)
    uint64_t name = 0;   // NameKey of the name the server gave it
    std::atomic<bool> channelLost{false};
};

// Every client opened and not yet closed, forgotten ones too, until they are
// closed before the next open (see Retire). Entries are freed only once
// their client is closed: libjack calls into them until then.
std::mutex registryMutex;
std::list<Opened*>& Registry()
{
    static auto* const registry = new std::list<Opened*>;
    return *registry;
}

// Serialises the opens, and the retirement each open begins with.
std::mutex& OpenMutex()
{
    static auto* const mutex = new std::mutex;
    return *mutex;
}

// The name (NameKey) of the client whose removal Retire waits for, 0 for
// none, and whether the server told a client of the program it removed it.
std::atomic<uint64_t> awaited_{0};
std::atomic<bool> awaitedGone_{false};

// A client's name as a number (FNV-1a), never 0: what the notification
// thread compares without a lock.
uint64_t NameKey(const char* name)
{
    uint64_t key = 14695981039346656037ull;
    for (const char* at = name; *at != '\0'; ++at)
        key = (key ^ static_cast<unsigned char>(*at)) * 1099511628211ull;
    return key | 1;
}

// libjack calls these from a client's notification or real-time thread:
// atomics are all they touch (a lock here could meet a close that cancels
// this thread and waits for it).
void OnShutdown(jack_status_t, const char*, void* entry)
{
    static_cast<Opened*>(entry)->channelLost.store(true, std::memory_order_release);
    era_.fetch_add(1, std::memory_order_acq_rel);
}

void OnClientRegistration(const char* name, int registered, void*)
{
    if (registered == 0 && name != nullptr &&
        NameKey(name) == awaited_.load(std::memory_order_acquire))
        awaitedGone_.store(true, std::memory_order_release);
}

// Whether some client left in `rest` would hear of a removal: an active one
// whose notification channel still works.
bool SomeoneHears(const std::list<Opened*>& rest)
{
    return std::any_of(rest.begin(), rest.end(), [](const Opened* other) {
        return other->active && !other->channelLost.load(std::memory_order_acquire);
    });
}

// Closes, one at a time, the clients of eras that have ended, before the
// process opens its next client. libjack would otherwise close all of them
// itself in that open, at once and without a word to the server (it no
// longer asks a server once a shutdown notice came), and the server finds
// them dead only as their connections end. It drops a dead client with a
// wait for the next switch of its graph, and while a dead active client
// is still in the graph that switch comes only after the server's client
// time-out: with several dead at once it answers no one for a time-out per
// client, tens of seconds to minutes. Closed one by one, each after the
// server told the program's live clients it dropped the one before, each is
// dropped within a few cycles while the others still run. Inactive ones go
// first, the active ones after them, so that the last one needs no wait.
void Retire()
{
    std::list<Opened*> old;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const uint64_t now = era_.load(std::memory_order_acquire);
        auto& registry = Registry();
        for (auto at = registry.begin(); at != registry.end();) {
            if ((*at)->era != now && !(*at)->kept) {
                old.push_back(*at);
                at = registry.erase(at);
            } else {
                ++at;
            }
        }
    }
    old.sort([](const Opened* a, const Opened* b) { return !a->active && b->active; });
    constexpr auto DroppedWithin = std::chrono::milliseconds(1500);
    while (!old.empty()) {
        Opened* entry = old.front();
        old.pop_front();
        awaitedGone_.store(false, std::memory_order_release);
        awaited_.store(entry->name, std::memory_order_release);
        jack_client_close(entry->client);
        delete entry;
        const auto end = std::chrono::steady_clock::now() + DroppedWithin;
        while (SomeoneHears(old) && !awaitedGone_.load(std::memory_order_acquire) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        awaited_.store(0, std::memory_order_release);
    }
}

// The registry's entry of `client`, or null; under registryMutex.
std::list<Opened*>::iterator Find(jack_client_t* client)
{
    auto& registry = Registry();
    return std::find_if(registry.begin(), registry.end(),
                        [client](const Opened* entry) { return entry->client == client; });
}

} // namespace

JackClient JackClientOpen(const char* name, jack_options_t options, jack_status_t* status,
                          const char* server)
{
    if (abandoned_.load(std::memory_order_acquire))
        return JackClient{};
    std::lock_guard<std::mutex> opening(OpenMutex());
    Retire();
    // The era is read before the open: a notice that comes while the client
    // opens makes it forgotten at once, which errs on the safe side (such a
    // client is closed before the next open).
    JackClient opened;
    opened.era = era_.load(std::memory_order_acquire);
    jack_status_t ignored{};
    opened.client = server != nullptr
                        ? jack_client_open(name, options, status ? status : &ignored, server)
                        : jack_client_open(name, options, status ? status : &ignored);
    if (opened.client != nullptr) {
        auto* entry = new Opened;
        entry->client = opened.client;
        entry->era = opened.era;
        entry->name = NameKey(jack_get_client_name(opened.client));
        jack_on_info_shutdown(opened.client, OnShutdown, entry);
        jack_set_client_registration_callback(opened.client, OnClientRegistration, nullptr);
        std::lock_guard<std::mutex> lock(registryMutex);
        Registry().push_back(entry);
    }
    return opened;
}

bool JackClientActivate(JackClient& client)
{
    if (!JackClientUsable(client)) {
        client = JackClient{};
        return false;
    }
    const bool active = jack_activate(client.client) == 0;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const auto entry = Find(client.client);
        if (entry != Registry().end())
            (active ? (*entry)->active : (*entry)->kept) = true;
    }
    if (active)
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
    // Taken out of the registry under its lock, so that a client is closed
    // once: here while its era runs, else by the next open's retirement.
    Opened* entry = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const auto found = client ? Find(client.client) : Registry().end();
        if (found != Registry().end() && JackClientUsable(client)) {
            entry = *found;
            Registry().erase(found);
        }
    }
    if (entry != nullptr) {
            jack_client_close(entry->client);
        delete entry;
    }
    client = JackClient{};
}

void JackClientsAbandon()
{
    abandoned_.store(true, std::memory_order_release);
    era_.fetch_add(1, std::memory_order_acq_rel);
}

bool JackClientsHeld()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return !Registry().empty();
}

bool JackClientsAbandoned()
{
    return abandoned_.load(std::memory_order_acquire);
}

uint64_t JackClientsEra()
{
    return era_.load(std::memory_order_acquire);
}

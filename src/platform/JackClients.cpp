#include "platform/JackClients.h"

#include <jack/jack.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Starts at 1, so that an empty JackClient (era 0) is never current.
std::atomic<uint64_t> era_{1};
// Set for good by JackClientsAbandon.
std::atomic<bool> abandoned_{false};
// How many times libjack deleted every client of the process at an open.
std::atomic<uint64_t> cleanups_{0};
// The era the last clean-up began, when it came in this thread's open.
thread_local uint64_t cleanupEraHere = 0;
// This thread is in jack_client_open.
thread_local bool openingHere = false;
// This thread's JackQuietMessages alive now.
thread_local int quietMessages = 0;
// The JackClientsAsking alive now, in all threads and in this one.
std::atomic<int> asking_{0};
thread_local int askingHere = 0;
// This thread's NotAsking alive now.
thread_local int notAskingHere = 0;

enum Activation { NotAsked, Asking, Activated, Failed };

} // namespace

// One for each client opened, freed only when nothing of libjack's can reach
// it any more: a parked thread, or one still late, may reach it for the rest
// of the process.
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

// One client the program opened and has not closed yet. Its callbacks (the
// notification thread's) touch only its atomics.
struct Opened {
    jack_client_t* client = nullptr;
    uint64_t era = 0;
    bool active = false;   // activated: a member of the server's graph
    bool kept = false;     // its activation failed: never retired (see the header)
    uint64_t cleanups = 0; // cleanups_ when it opened: libjack freed it once that moved on
    uint64_t name = 0;     // NameKey of the name the server gave it
    JackThreadWatch* watch = nullptr;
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

// Serialises the opens, the retirement each open begins with, and the
// activations (a retirement never closes a client being activated).
std::mutex& OpenMutex()
{
    static auto* const mutex = new std::mutex;
    return *mutex;
}

// Held across each jack_client_open and jack_client_close, and the look at
// the registry that decides a close: so a client that a clean-up in one
// thread's open deletes is never closed by another thread too. Taken after
// OpenMutex, before registryMutex.
std::mutex& LibjackMutex()
{
    static auto* const mutex = new std::mutex;
    return *mutex;
}

// Whether libjack deleted the entry's client at an open (see the header).
bool Freed(const Opened* entry)
{
    return entry->cleanups != cleanups_.load(std::memory_order_acquire);
}

// The entries of clients libjack deleted, kept for the process: its
// clean-up skips a client whose slot (its number on the server) a later
// client took, and that one's threads may still reach its entry.
void KeepFreed(Opened* entry)
{
    static auto* const freed = new std::vector<Opened*>;
    freed->push_back(entry); // under LibjackMutex
}

// The registry's entry of `client`, or the end; under registryMutex.
std::list<Opened*>::iterator Find(jack_client_t* client)
{
    auto& registry = Registry();
    return std::find_if(registry.begin(), registry.end(),
                        [client](const Opened* entry) { return entry->client == client; });
}

// Takes the entry of `client` out of the registry; null when it has none.
Opened* Unregister(jack_client_t* client)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto found = Find(client);
    if (found == Registry().end())
        return nullptr;
    Opened* entry = *found;
    Registry().erase(found);
    return entry;
}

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

// While a thread that is asking questions (JackClientsAsking) opens, closes
// or activates a client, it asks nothing: a clean-up in another thread's
// open, which this one may wait for, need not wait for it.
class NotAsking {
public:
    NotAsking()
    {
        if (notAskingHere++ == 0)
            asking_.fetch_sub(askingHere, std::memory_order_acq_rel);
    }
    ~NotAsking()
    {
        if (--notAskingHere > 0)
            return;
        asking_.fetch_add(askingHere, std::memory_order_acq_rel);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    NotAsking(const NotAsking&) = delete;
    NotAsking& operator=(const NotAsking&) = delete;
};

// Waits (at most JackAskingPatienceMs) for the questions that other threads
// are asking to end, once the era of the clients they may ask has passed
// (so no question begins any more).
void WaitForQuestions()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(JackAskingPatienceMs);
    const int own = notAskingHere > 0 ? 0 : askingHere;
    while (asking_.load(std::memory_order_acquire) > own && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Closes the entry's client unless libjack deleted it already, and lets the
// entry go. Under LibjackMutex.
void CloseEntry(Opened* entry)
{
    if (Freed(entry)) {
        KeepFreed(entry);
        return;
    }
    jack_client_close(entry->client);
    Release(entry->watch);
    delete entry;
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
// Those kept after a failed activation are left to MayOpen. Under
// OpenMutex.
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
    if (!old.empty())
        WaitForQuestions();
    constexpr auto DroppedWithin = std::chrono::milliseconds(1500);
    while (!old.empty()) {
        Opened* entry = old.front();
        old.pop_front();
        awaitedGone_.store(false, std::memory_order_release);
        awaited_.store(entry->name, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lib(LibjackMutex());
            CloseEntry(entry);
        }
        const auto end = std::chrono::steady_clock::now() + DroppedWithin;
        while (SomeoneHears(old) && !awaitedGone_.load(std::memory_order_acquire) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        awaited_.store(0, std::memory_order_release);
    }
}

// Whether a client may open now for `device` (null for none), after the
// kept clients whose threads have begun are closed, or left to libjack
// when their era passed. Under OpenMutex.
bool MayOpen(const char* device)
{
    std::vector<jack_client_t*> closing;
    bool may = true;
    {
        Kept& kept = KeptClients();
        std::lock_guard<std::mutex> lock(kept.mutex);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = kept.watches.begin(); it != kept.watches.end();) {
            JackThreadWatch* watch = *it;
            if (watch->begun.load(std::memory_order_acquire)) {
                if (JackEraIsCurrent(watch->era))
                    closing.push_back(watch->client);
                it = kept.watches.erase(it);
                continue;
            }
            const bool waited =
                now - watch->failedAt > std::chrono::milliseconds(LateThreadPatienceMs);
            if (!waited &&
                (!JackEraIsCurrent(watch->era) || (device != nullptr && watch->device == device)))
                may = false;
            ++it;
        }
    }
    for (jack_client_t* client : closing) {
        std::lock_guard<std::mutex> lock(LibjackMutex());
        if (Opened* entry = Unregister(client))
            CloseEntry(entry);
    }
    return may;
}

// libjack's messages, and the notice of its clean-up. libjack says this in
// the thread that opens, under its own open lock, right before it deletes
// every client the process has: no lock here, only atomics and a bounded
// wait for the questions under way (which need no lock of libjack's).
constexpr char CleanupNotice[] = "Jack server was closed but clients are still allocated";
// What libjack says when a client asks the server while the flag is clear:
// the next open deletes every client, so their era has ended already, and
// the next open closes them one at a time first.
constexpr char FlagClearNotice[] = "Server is not running";

void OnJackMessage(const char* text)
{
    // (In this thread's open it comes from the clean-up's closes, told of.)
    if (!openingHere && std::strcmp(text, FlagClearNotice) == 0)
        era_.fetch_add(1, std::memory_order_acq_rel);
    if (std::strncmp(text, CleanupNotice, sizeof CleanupNotice - 1) == 0) {
        cleanupEraHere = era_.fetch_add(1, std::memory_order_acq_rel) + 1;
        cleanups_.fetch_add(1, std::memory_order_acq_rel);
        WaitForQuestions();
    }
    if (quietMessages == 0)
        std::fprintf(stderr, "%s\n", text);
}

// Forgets every client opened before the clean-up that the open just made:
// libjack closed and deleted them. Under LibjackMutex.
void ForgetFreed()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto& registry = Registry();
    for (auto at = registry.begin(); at != registry.end();) {
        if (Freed(*at)) {
            KeepFreed(*at);
            at = registry.erase(at);
        } else {
            ++at;
        }
    }
}

JackClient Open(const char* device, const char* name, jack_options_t options, jack_status_t* status,
                const char* server)
{
    jack_status_t ignored{};
    if (status == nullptr)
        status = &ignored;
    if (abandoned_.load(std::memory_order_acquire)) {
        *status = JackFailure;
        return JackClient{};
    }
    NotAsking opens;
    std::lock_guard<std::mutex> opening(OpenMutex());
    if (!MayOpen(device)) {
        *status = JackFailure;
        return JackClient{};
    }
    Retire();
    static std::once_flag listening;
    std::call_once(listening, [] {
        jack_set_error_function(OnJackMessage);
        jack_set_info_function(OnJackMessage);
    });
    std::lock_guard<std::mutex> lib(LibjackMutex());
    // The era is read before the open: a notice that comes while the client
    // opens makes it forgotten at once, which errs on the safe side (such a
    // client is closed before the next open). A clean-up in the open begins
    // the era the new client belongs to.
    JackClient opened;
    opened.era = era_.load(std::memory_order_acquire);
    const uint64_t cleanups = cleanups_.load(std::memory_order_acquire);
    cleanupEraHere = 0;
    openingHere = true;
    opened.client = server != nullptr ? jack_client_open(name, options, status, server)
                                      : jack_client_open(name, options, status);
    openingHere = false;
    if (cleanupEraHere != 0)
        opened.era = cleanupEraHere;
    if (cleanups_.load(std::memory_order_acquire) != cleanups)
        ForgetFreed();
    if (opened.client == nullptr)
        return opened;
    auto* entry = new Opened;
    entry->client = opened.client;
    entry->era = opened.era;
    entry->cleanups = cleanups_.load(std::memory_order_acquire);
    entry->name = NameKey(jack_get_client_name(opened.client));
    opened.watch = entry->watch = new JackThreadWatch;
    opened.watch->client = opened.client;
    opened.watch->era = opened.era;
    opened.watch->device = device != nullptr ? device : "";
    {
        Kept& kept = KeptClients();
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.all.push_back(opened.watch);
    }
    jack_on_info_shutdown(opened.client, OnShutdown, entry);
    jack_set_client_registration_callback(opened.client, OnClientRegistration, nullptr);
    jack_set_thread_init_callback(opened.client, OnThreadInit, opened.watch);
    std::lock_guard<std::mutex> lock(registryMutex);
    Registry().push_back(entry);
    return opened;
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
    NotAsking activates;
    std::lock_guard<std::mutex> opening(OpenMutex());
    if (!JackClientUsable(client)) {
        client = JackClient{};
        return false;
    }
    JackThreadWatch* watch = client.watch;
    if (watch != nullptr)
        watch->activation.store(Asking, std::memory_order_release);
    const bool active = jack_activate(client.client) == 0;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const auto entry = Find(client.client);
        if (entry != Registry().end())
            (active ? (*entry)->active : (*entry)->kept) = true;
    }
    if (active) {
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
    // Taken out of the registry under its lock, so that a client is closed
    // once: here while its era runs, else by the next open's retirement, and
    // never once an open in another thread let libjack delete it.
    if (JackClientUsable(client)) {
        NotAsking closes;
        std::lock_guard<std::mutex> lib(LibjackMutex());
        if (JackClientUsable(client))
            if (Opened* entry = Unregister(client.client))
                CloseEntry(entry);
    }
    client = JackClient{};
}

JackClientsAsking::JackClientsAsking()
{
    ++askingHere;
    asking_.fetch_add(1, std::memory_order_acq_rel);
    // Seen by a clean-up that begins now, or its era seen by this thread.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

JackClientsAsking::~JackClientsAsking()
{
    asking_.fetch_sub(1, std::memory_order_acq_rel);
    --askingHere;
}

JackQuietMessages::JackQuietMessages()
{
    ++quietMessages;
}

JackQuietMessages::~JackQuietMessages()
{
    --quietMessages;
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

#include "platform/JackLookup.h"

#include "platform/JackClients.h"
#include "platform/OrgGlobals.h"

#include <jack/jack.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr const char* ClientName = "Pelmora look-up";

struct Shared {
    std::recursive_mutex mutex;
    // The rest only under the mutex.
    JackClient client;
    std::string server; // the name the client's server runs under
    int depth = 0;      // the holding thread's nested lookups
};

Shared& State()
{
    // Never freed: the client lives to the end of the process.
    static Shared* const shared = new Shared;
    return *shared;
}

std::string NamedServer()
{
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? name : "default";
}

// A question that goes to the server and back: false when the server has
// gone, also before its shutdown notice has come.
bool StillAnswers(jack_client_t* client)
{
    JackQuietMessages quiet;
    char* uuid = jack_get_uuid_for_client_name(client, jack_get_client_name(client));
    if (uuid == nullptr)
        return false;
    jack_free(uuid);
    return true;
}

// Lets the client go. One whose server still answers (the environment
// names another now) is closed. One whose server has gone is only
// forgotten: libjack closes and frees the clients of a server that went away
// itself, as the process opens its next client, and a close of one it has
// freed would crash. So once its server stops answering it waits (a little,
// bounded) for the shutdown notice, which ends the client's era.
void Drop(Shared& shared)
{
    if (JackClientUsable(shared.client) && StillAnswers(shared.client.client)) {
        JackClientClose(shared.client);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (JackClientUsable(shared.client) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shared.client = JackClient{};
}

// Opens the client on the server the environment names, quietly. An open,
// also one that fails, is where libjack finishes the clients of a server
// that went away.
JackClient OpenQuietly(jack_options_t options, const char* server = nullptr)
{
    JackQuietMessages quiet;
    return JackClientOpen(ClientName, options, nullptr, server);
}

// Every test starts without the client: the one a test's server had is let
// go, and libjack finishes it at once when that server has gone (its
// notification thread joined) rather than at the next test's first client.
OrgResetHook resetLookup([] {
    Shared& shared = State();
    std::lock_guard<std::recursive_mutex> lock(shared.mutex);
    if (!shared.client)
        return;
    const bool gone = !JackClientUsable(shared.client) || !StillAnswers(shared.client.client);
    Drop(shared);
    // A server of that name never runs: the open only lets libjack finish.
    if (gone) {
        JackClient client = OpenQuietly(
            static_cast<jack_options_t>(JackNoStartServer | JackServerName), "pelmora-no-server");
        JackClientClose(client);
    }
});

} // namespace

JackLookup::JackLookup() : lock_(State().mutex, std::defer_lock)
{
    // Given up at the program's end: no question, and no wait for a thread
    // that still waits on the server with the lock.
    if (JackClientsAbandoned())
        return;
    lock_.lock();
    Shared& shared = State();
    if (shared.depth++ > 0) {
        client_ = shared.client.client;
        return;
    }
    asking_.emplace();
    const std::string server = NamedServer();
    // The shutdown notice first: libjack may have freed that client already.
    if (shared.client && (!JackClientUsable(shared.client) || shared.server != server ||
                          !StillAnswers(shared.client.client)))
        Drop(shared);
    if (!shared.client) {
        shared.client = OpenQuietly(JackNoStartServer);
        shared.server = server;
    }
    client_ = shared.client.client;
}

JackLookup::~JackLookup()
{
    if (lock_.owns_lock())
        --State().depth;
}

bool JackServerAnswersWithin(int limitMs)
{
    struct Answer {
        std::mutex mutex;
        std::condition_variable told;
        bool done = false, answers = false;
    };
    auto answer = std::make_shared<Answer>();
    // Asked on a thread of its own, which a stopped server may hold for good.
    std::thread([answer] {
        const bool answers = JackLookup().Client() != nullptr;
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->done = true;
        answer->answers = answers;
        answer->told.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(answer->mutex);
    answer->told.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return answer->done; });
    return answer->done && answer->answers;
}

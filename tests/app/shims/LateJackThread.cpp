// Preloaded (LD_PRELOAD) into a program a test starts: the real-time thread
// that jack_activate starts for a client begins late, as on a busy machine
// where it is not scheduled for a while. libjack waits about a second for
// it, then fails the activation ("Start thread error"), while the thread
// still runs a moment later into the client it was started for.
//
// PELMORA_LATE_JACK_PORT: the short name of a port the client registered
// before its activation ("MIDI in": the program's MIDI inputs), so that the
// fault hits one kind of client and not another of the same name; every
// client when unset. PELMORA_LATE_JACK_COUNT: how many of them, the first
// ones (1 when unset). PELMORA_LATE_JACK_MS: how late the thread begins (2000).
// When a slowed thread begins, it writes "late JACK thread begins" to the
// standard error, so that the test knows the moment has passed.
#include <jack/jack.h>

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

thread_local bool slowNextThread = false;
std::atomic<int> slowed{0};

long Setting(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atol(text) : fallback;
}

bool Chosen(jack_client_t* client)
{
    const char* port = std::getenv("PELMORA_LATE_JACK_PORT");
    if (port != nullptr && *port != '\0') {
        const char* name = jack_get_client_name(client);
        if (name == nullptr)
            return false;
        const std::string full = std::string(name) + ":" + port;
        if (jack_port_by_name(client, full.c_str()) == nullptr)
            return false;
    }
    return slowed.fetch_add(1) < Setting("PELMORA_LATE_JACK_COUNT", 1);
}

struct LateStart {
    void* (*start)(void*);
    void* argument;
};

void* BeginLate(void* late)
{
    const LateStart begin = *static_cast<LateStart*>(late);
    delete static_cast<LateStart*>(late);
    usleep(static_cast<useconds_t>(Setting("PELMORA_LATE_JACK_MS", 2000) * 1000));
    static const char said[] = "late JACK thread begins\n";
    (void)!write(STDERR_FILENO, said, sizeof said - 1);
    return begin.start(begin.argument);
}

} // namespace

extern "C" int jack_activate(jack_client_t* client)
{
    using Activate = int (*)(jack_client_t*);
    static const auto real = reinterpret_cast<Activate>(dlsym(RTLD_NEXT, "jack_activate"));
    slowNextThread = Chosen(client);
    const int result = real(client);
    slowNextThread = false;
    return result;
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!slowNextThread)
        return real(thread, attributes, start, argument);
    slowNextThread = false; // the activation's one thread
    auto* late = new LateStart{start, argument};
    const int result = real(thread, attributes, BeginLate, late);
    if (result != 0)
        delete late;
    return result;
}

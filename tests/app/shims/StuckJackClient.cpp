// Preloaded (LD_PRELOAD) into a program a test starts: a JACK client's
// process callback hangs once the test asks, as a client whose real-time
// thread is stuck. The server goes on with its cycles without it ("client
// ... was not finished"), the client stays open and connected, and nothing
// tells the program.
//
// PELMORA_STUCK_JACK_PORT: the short name of a port the client registered
// before it set its process callback ("outport 0": the program's sound
// output); only such clients are chosen.
// PELMORA_STUCK_JACK_FILE: while this file exists, each chosen client's next
// cycle writes silence to the client's output ports and never returns (the
// thread waits until it is cancelled, as jack_deactivate does); a client
// that was not stuck by then, and every client chosen later once the file is
// gone, runs as it should.
// PELMORA_STUCK_JACK_FIRST=1: while the file exists, a chosen client's
// connections (jack_connect) are made only once its cycle hangs (waiting at
// most ten seconds), as on a busy machine where the program takes its next
// step after the activation (connecting the client's ports) only after the
// client's thread ran:
// the server then never finishes a cycle of the new graph, and the
// connections made after it read as absent until the client's time-out.
// PELMORA_STUCK_JACK_LATE_MS=<ms>: a chosen client's cycle, while the file
// exists, is late rather than stuck: it writes "JACK client late <n>", waits
// that long and runs, once for each client (a client's thread that a busy
// machine schedules late); every cycle after it runs as it should.
// Each client stuck writes "JACK client stuck <n>" to the standard error,
// n counting from 1, so that the test sees each one.
#include <jack/jack.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> stuck{0};

struct Chosen {
    JackProcessCallback process;
    void* argument;
    std::vector<jack_port_t*> outputs;
    std::atomic<bool> hangs{false};
    bool late = false; // its late cycle is over
};

// The chosen clients, kept for good as their callbacks' arguments are.
std::mutex chosenLock;
std::map<jack_client_t*, Chosen*> chosenClients;

const char* Setting(const char* name)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? text : nullptr;
}

bool HangAsked()
{
    const char* file = Setting("PELMORA_STUCK_JACK_FILE");
    return file != nullptr && ::access(file, F_OK) == 0;
}

int HangWhenAsked(jack_nframes_t frames, void* argument)
{
    Chosen& chosen = *static_cast<Chosen*>(argument);
    if (chosen.late || !HangAsked())
        return chosen.process(frames, chosen.argument);
    if (const char* late = Setting("PELMORA_STUCK_JACK_LATE_MS")) {
        static std::atomic<int> lateCount{0};
        char said[64];
        const int length = std::snprintf(said, sizeof said, "JACK client late %d\n", ++lateCount);
        (void)!::write(STDERR_FILENO, said, static_cast<size_t>(length));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(late)));
        chosen.late = true;
        return chosen.process(frames, chosen.argument);
    }
    for (jack_port_t* port : chosen.outputs)
        if (void* buffer = jack_port_get_buffer(port, frames))
            std::memset(buffer, 0, sizeof(float) * frames);
    char said[64];
    const int length = std::snprintf(said, sizeof said, "JACK client stuck %d\n", ++stuck);
    (void)!::write(STDERR_FILENO, said, static_cast<size_t>(length));
    chosen.hangs.store(true);
    for (;;)
        ::pause();
}

} // namespace

extern "C" int jack_set_process_callback(jack_client_t* client, JackProcessCallback process,
                                         void* argument)
{
    using Set = int (*)(jack_client_t*, JackProcessCallback, void*);
    static const auto real = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "jack_set_process_callback"));
    const char* port = Setting("PELMORA_STUCK_JACK_PORT");
    const char* name = jack_get_client_name(client);
    if (port == nullptr || name == nullptr ||
        jack_port_by_name(client, (std::string(name) + ":" + port).c_str()) == nullptr)
        return real(client, process, argument);
    // Kept for good: libjack may run the callback until the client is gone.
    auto* chosen = new Chosen{process, argument, {}};
    {
        std::lock_guard<std::mutex> lock(chosenLock);
        chosenClients[client] = chosen;
    }
    if (const char** ports = jack_get_ports(client, ("^" + std::string(name) + ":").c_str(),
                                            JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput)) {
        for (const char** at = ports; *at != nullptr; ++at)
            if (jack_port_t* output = jack_port_by_name(client, *at))
                chosen->outputs.push_back(output);
        jack_free(ports);
    }
    return real(client, HangWhenAsked, chosen);
}

extern "C" int jack_connect(jack_client_t* client, const char* source, const char* destination)
{
    using Connect = int (*)(jack_client_t*, const char*, const char*);
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "jack_connect"));
    const char* first = Setting("PELMORA_STUCK_JACK_FIRST");
    if (first != nullptr && std::strcmp(first, "1") == 0 && HangAsked()) {
        Chosen* chosen = nullptr;
        {
            std::lock_guard<std::mutex> lock(chosenLock);
            const auto found = chosenClients.find(client);
            if (found != chosenClients.end())
                chosen = found->second;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (chosen != nullptr && !chosen->hangs.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return real(client, source, destination);
}

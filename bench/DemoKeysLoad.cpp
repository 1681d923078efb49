// pelmora_bench_keys PIDFILE SECONDS [SERVERLOG]: holds a chord on the running program and
// measures what it costs. A JACK client of its own (on the server that
// JACK_DEFAULT_SERVER names) offers a MIDI output, "bench-keys:keys", which the
// program opens as an input when it starts, and listens to the program's two
// audio outputs. Once the program's process id is in PIDFILE, it sends the
// chord (ten keys on the Great, channel 2, and a fifth in the pedal, channel
// 1) until the output sounds (the organ may still be loading), lets the
// attacks settle and then, over SECONDS, reads the processor time of the
// program's threads from /proc and counts the server's xruns, and in the
// server's log (when given) those in which a client of the program had not
// finished. Prints
//   cpu_percent=X main_percent=G stat_percent=T xruns=N late=L seconds=S peak=P
// (X: the time its threads ran, from /proc/<pid>/task/*/schedstat; G: the
// main thread's share of it, the window, its meters and timers; T: the
// process's user and system ticks from /proc/<pid>/stat)
// and, one line each, the program's busiest threads in that time. Exit 1 when
// nothing was heard or the program ended.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Key {
    unsigned char channel;
    unsigned char note;
};
// Two chords of five on the Great and a fifth in the pedal.
constexpr Key Chord[] = {{1, 48}, {1, 52}, {1, 55}, {1, 60}, {1, 64}, {1, 67}, {1, 72},
                         {1, 76}, {1, 79}, {1, 84}, {0, 36}, {0, 43}};

jack_port_t* keys = nullptr;
jack_port_t* ears[2] = {nullptr, nullptr};
// 0x90 send the chord's Note Ons, 0x80 its Note Offs, 0 nothing; the
// process callback clears it once sent.
std::atomic<int> pending{0};
std::atomic<float> peak{0.0f}; // since the main thread last cleared it
std::atomic<int> xruns{0};
std::atomic<bool> shutdown{false};

int Process(jack_nframes_t frames, void*)
{
    void* out = jack_port_get_buffer(keys, frames);
    jack_midi_clear_buffer(out);
    const int status = pending.load(std::memory_order_acquire);
    if (status != 0) {
        for (const Key& k : Chord) {
            const unsigned char message[3] = {static_cast<unsigned char>(status | k.channel), k.note,
                                              64};
            jack_midi_event_write(out, 0, message, 3);
        }
        pending.store(0, std::memory_order_release);
    }
    float loudest = 0.0f;
    for (jack_port_t* ear : ears) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(ear, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
            loudest = std::max(loudest, std::fabs(in[i]));
    }
    float seen = peak.load(std::memory_order_relaxed);
    while (loudest > seen && !peak.compare_exchange_weak(seen, loudest, std::memory_order_relaxed)) {
    }
    return 0;
}

int XRun(void*)
{
    xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void Shutdown(void*)
{
    shutdown.store(true);
}

// Polls `done` every 10 ms for at most `seconds`.
template <typename Done>
bool WaitFor(Done done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end || shutdown.load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool Alive(pid_t pid)
{
    return kill(pid, 0) == 0;
}

// Processor time per thread of `pid`, by thread id, with its name: the
// nanoseconds it ran (schedstat), exact where the ticks of /proc/<pid>/stat
// charge a thread that wakes for a few microseconds a block by sampling.
struct ThreadTime {
    std::string name;
    long long ns = 0;
};
std::map<int, ThreadTime> Threads(pid_t pid)
{
    std::map<int, ThreadTime> threads;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return threads;
    while (dirent* entry = readdir(dir)) {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0)
            continue;
        std::ifstream in(base + "/" + entry->d_name + "/comm");
        std::string name;
        std::getline(in, name);
        std::ifstream sched(base + "/" + entry->d_name + "/schedstat");
        long long ns = 0;
        if (!(sched >> ns))
            continue;
        threads[tid] = {name, ns};
    }
    closedir(dir);
    return threads;
}

// The program's process ticks (all threads, including ended ones).
long long ProcessTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::atoll(field.c_str());
    return ticks;
}

// Lines of the server's log from byte `from` on that name a client of the
// program as not finished in time.
int LateInProgram(const std::string& log, std::streamoff from)
{
    std::ifstream in(log);
    in.seekg(from);
    int late = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("XRun: client = Pelmora") != std::string::npos)
            ++late;
    return late;
}

std::streamoff LogSize(const std::string& log)
{
    std::ifstream in(log, std::ios::ate);
    return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "Usage: %s PIDFILE SECONDS [SERVERLOG]\n", argv[0]);
        return 2;
    }
    const std::string pidFile = argv[1];
    const double seconds = std::atof(argv[2]);
    const std::string serverLog = argc == 4 ? argv[3] : "";

    jack_client_t* client = jack_client_open("bench-keys", JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "bench-keys: no JACK server\n");
        return 1;
    }
    keys = jack_port_register(client, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ears[0] = jack_port_register(client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ears[1] = jack_port_register(client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, Process, nullptr);
    jack_set_xrun_callback(client, XRun, nullptr);
    jack_on_shutdown(client, Shutdown, nullptr);
    if (!keys || !ears[0] || !ears[1] || jack_activate(client) != 0) {
        std::fprintf(stderr, "bench-keys: cannot set up the client\n");
        return 1;
    }
    // Ready: the script starts the program only now, so that it finds the keys.
    std::printf("ready\n");
    std::fflush(stdout);

    pid_t pid = 0;
    const bool started = WaitFor(
        [&] {
            std::ifstream in(pidFile);
            return static_cast<bool>(in >> pid) && pid > 0;
        },
        30);
    // The program's outputs (the ports of its audio client that feed the
    // server's playback) and its input on the keys.
    const auto wire = [&] {
        if (!Alive(pid))
            return false;
        bool ok = true;
        for (int i = 0; i < 2 && ok; ++i) {
            const std::string playback = "system:playback_" + std::to_string(i + 1);
            jack_port_t* port = jack_port_by_name(client, playback.c_str());
            const char** peers = port ? jack_port_get_all_connections(client, port) : nullptr;
            const char* program = nullptr;
            for (int k = 0; peers && peers[k]; ++k)
                if (std::strncmp(peers[k], "Pelmora", 7) == 0)
                    program = peers[k];
            ok = program != nullptr;
            if (ok && !jack_port_connected_to(ears[i], program))
                ok = jack_connect(client, program, jack_port_name(ears[i])) == 0;
            if (peers)
                jack_free(peers);
        }
        return ok && jack_port_connected(keys) > 0;
    };
    const bool wired = started && WaitFor(wire, 120);
    if (!wired) {
        std::fprintf(stderr, "bench-keys: the program did not connect\n");
        jack_client_close(client);
        return 1;
    }
    // The organ may still be loading: the chord again, released first, until
    // the output sounds.
    bool heard = false;
    for (int attempt = 0; attempt < 60 && !heard && Alive(pid); ++attempt) {
        if (attempt > 0) {
            pending.store(0x80, std::memory_order_release);
            WaitFor([] { return pending.load() == 0; }, 5);
        }
        peak.store(0.0f);
        pending.store(0x90, std::memory_order_release);
        heard = WaitFor([] { return peak.load() > 1e-3f; }, 2);
    }
    if (!heard) {
        std::fprintf(stderr, "bench-keys: the chord was not heard\n");
        jack_client_close(client);
        return 1;
    }
    // The attacks settle, then the window.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    peak.store(0.0f);
    const int xrunsBefore = xruns.load();
    const std::streamoff logBefore = serverLog.empty() ? 0 : LogSize(serverLog);
    const auto threadsBefore = Threads(pid);
    const long long ticksBefore = ProcessTicks(pid);
    const auto begin = std::chrono::steady_clock::now();
    WaitFor([&] { return !Alive(pid); }, seconds);
    const long long ticksAfter = ProcessTicks(pid);
    const auto threadsAfter = Threads(pid);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const int counted = xruns.load() - xrunsBefore;
    const int late = serverLog.empty() ? -1 : LateInProgram(serverLog, logBefore);
    const float loudest = peak.load();
    pending.store(0x80, std::memory_order_release);
    WaitFor([] { return pending.load() == 0; }, 5);
    jack_client_close(client);
    if (ticksBefore < 0 || ticksAfter < 0 || !Alive(pid)) {
        std::fprintf(stderr, "bench-keys: the program ended\n");
        return 1;
    }
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::vector<std::pair<long long, std::string>> busiest;
    long long mainNs = 0, allNs = 0;
    for (const auto& [tid, after] : threadsAfter) {
        const auto before = threadsBefore.find(tid);
        const long long used = after.ns - (before != threadsBefore.end() ? before->second.ns : 0);
        allNs += used;
        if (tid == pid)
            mainNs = used;
        if (used > 0)
            busiest.push_back({used, (tid == pid ? "main " : after.name + " ") + std::to_string(tid)});
    }
    std::printf("cpu_percent=%.2f main_percent=%.2f stat_percent=%.1f xruns=%d late=%d "
                "seconds=%.1f peak=%.3f\n",
                100.0 * double(allNs) / 1e9 / elapsed, 100.0 * double(mainNs) / 1e9 / elapsed,
                100.0 * double(ticksAfter - ticksBefore) / hz / elapsed, counted, late, elapsed,
                loudest);
    std::sort(busiest.rbegin(), busiest.rend());
    for (size_t i = 0; i < std::min<size_t>(busiest.size(), 8); ++i)
        std::printf("  thread %s: %.2f %%\n", busiest[i].second.c_str(),
                    100.0 * double(busiest[i].first) / 1e9 / elapsed);
    return 0;
}

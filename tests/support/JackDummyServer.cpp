#include "support/JackDummyServer.h"

#include "platform/ProcessRunner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The port that carries the server's mark as an alias.
constexpr const char* MarkedPort = "system:capture_1";

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts `args` with its output thrown away; -1 when it cannot start.
pid_t Spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A server that inherited this process's blocked or ignored signals would
    // not end on SIGTERM and would leave its entry in JACK's registry behind.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SetDefaultSignals(attributes);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Remember(const char* name, bool& had, std::string& value)
{
    const char* old = std::getenv(name);
    had = old != nullptr;
    value = old ? old : "";
}

void Restore(const char* name, bool had, const std::string& value)
{
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}

// What the shell command `command` prints on its standard output.
std::string OutputOf(const std::string& command)
{
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            text.append(buffer, n);
        pclose(p);
    }
    return text;
}

// Whether a server of that name answers now.
bool Answers(const std::string& name)
{
    return OutputOf("JACK_NO_START_SERVER=1 jack_wait -c -s " + name + " 2>/dev/null")
               .rfind("running", 0) == 0;
}

// The lock on a server name, held by an open descriptor until it is closed
// or this process ends, however it ends; -1 when another process holds it.
// The lock files sit beside JACK's own shared state, which every process of
// the machine sees.
int ClaimName(const std::string& name)
{
    for (const char* dir : {"/dev/shm", "/tmp"}) {
        const std::string path = std::string(dir) + "/" + name + ".lock";
        const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        close(fd);
        return -1;
    }
    return -1;
}

// The mount namespace of process `pid` ("self" for this one): the servers of
// another namespace have a /dev/shm, and so a table of servers, of their own.
std::string MountSpace(const std::string& pid)
{
    char target[128];
    const ssize_t n = readlink(("/proc/" + pid + "/ns/mnt").c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The jackd processes started as this class starts them under `name`, in this
// process's mount namespace.
std::vector<pid_t> ServersNamed(const std::string& name)
{
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return pids;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');)
            args.push_back(arg);
        if (args.empty() || args[0] != "jackd" || MountSpace(entry->d_name) != MountSpace("self"))
            continue;
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "-n" && args[i + 1] == name)
                pids.push_back(pid);
    }
    closedir(proc);
    return pids;
}

// Ends a server of ours that a test left behind (killed before it could stop
// it): its name is ours and its lock free, so no running test uses it. JACK
// keeps a table of only eight servers, which such leftovers would fill.
void StopLeftover(const std::string& name)
{
    for (const pid_t pid : ServersNamed(name)) {
        kill(pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (kill(pid, 0) == 0)
            kill(pid, SIGKILL);
    }
}

// How long a test waits for a name of the pool and a server under it: a
// minute less than the time its runner gives the whole test program
// (tests/support/run_test.sh reads the same variable), or nine minutes when
// it runs on its own.
std::chrono::seconds NameWaitLimit()
{
    const char* limit = std::getenv("PELMORA_TEST_SECONDS");
    const long seconds = limit ? std::atol(limit) - 60 : 540;
    return std::chrono::seconds(std::max(seconds, 120L));
}

} // namespace

JackDummyServer::JackDummyServer(int rate, int period, bool synchronous)
    : rate_(rate), period_(period), synchronous_(synchronous)
{
    if (!OnPath("jackd") || !OnPath("jack_wait")) {
        reason_ = "jackd is not installed (package jackd2)";
        return;
    }
    Remember("JACK_DEFAULT_SERVER", hadServer_, oldServer_);
    Remember("JACK_NO_START_SERVER", hadNoStart_, oldNoStart_);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // JACK keeps a table of eight servers and frees the entry of one that died
    // without stopping only when a server of the same name starts. So the names
    // come from a small pool, which heals such leftovers. A test claims a name
    // by its lock before it looks: two tests that both found a name free would
    // otherwise start their servers under it at the same moment, and the loser
    // could take the winner's answer for its own and share its server, its
    // ports and its messages. A server that runs under a name whose lock is
    // free was left over by a killed test and is stopped. With every name taken by other tests
    // running beside this one, it waits for one of them to end. The pool holds fewer names than
    // JACK's table holds servers: a server started into a full table, or many servers at once on a
    // busy machine, left tests with a server their clients could not reach. On a loaded machine a
    // test holds its name for minutes, so the wait lasts until a little before the test's runner
    // would stop it: only a test that hung keeps a name that long.
    constexpr int PoolNames = 6;
    const auto giveUp = std::chrono::steady_clock::now() + NameWaitLimit();
    std::string lastTry = "other tests held every name of the pool";
    for (int slot = 0; pid_ <= 0; ++slot) {
        if (std::chrono::steady_clock::now() > giveUp)
            break;
        if (slot == PoolNames) {
            slot = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        name_ = "pelmora-test-" + std::to_string(slot);
        ReleaseName();
        lock_ = ClaimName(name_);
        if (lock_ < 0)
            continue;
        if (Answers(name_)) {
            StopLeftover(name_);
            if (Answers(name_))
                continue;
        }
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        if (!Launch()) {
            reason_ = "jackd could not be started";
            return;
        }
        const std::string failed = Answered();
        if (!failed.empty())
            lastTry = failed;
    }
    if (pid_ <= 0) {
        ReleaseName();
        const long seconds = static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(NameWaitLimit()).count());
        reason_ = "no JACK server started and answered within " + std::to_string(seconds) +
                  " s; the last try: " + lastTry;
    }
}

bool JackDummyServer::Launch()
{
    // The clients are test programs under the sanitizers on a machine that
    // may be busy: the server waits up to ten seconds for one to answer
    // before it gives up on it and drops its ports (its default is half a
    // second). It runs synchronously (-S): each cycle ends when every client
    // has run, so a client that a busy machine holds back runs late rather
    // than missing the cycle, whose MIDI events the server would otherwise
    // throw away. That wait also holds every cycle for a client whose thread
    // died, for the whole time-out, until the server has dropped it.
    std::vector<std::string> args = {"jackd", "--no-realtime", "-t", "10000", "-n", name_, "-d",
                                     "dummy", "-r", std::to_string(rate_), "-p",
                                     std::to_string(period_)};
    if (synchronous_)
        args.insert(args.begin() + 2, "-S");
    pid_ = Spawn(args);
    if (pid_ <= 0) {
        pid_ = -1;
        return false;
    }
    return true;
}

std::string JackDummyServer::Answered()
{
    // It answers, or it ends at once when its name is taken or JACK's
    // table is full.
    const pid_t wait = Spawn({"jack_wait", "-s", name_, "-w", "-t", "60"});
    int status = 0;
    bool ended = false, answered = false, waiting = wait > 0;
    while (waiting && !ended) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (waitpid(wait, &status, WNOHANG) == wait) {
            waiting = false;
            answered = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (waiting && kill(wait, SIGTERM) == 0)
        waitpid(wait, &status, 0);
    if (ended) {
        pid_ = -1;
        return "the server under " + name_ + " ended as it started (JACK's table full?)";
    }
    // The server's own mark, which only a client that reaches it sees.
    // jack_wait may have found another process's server of that name
    // (and the mark went there): the answer counts only when this
    // server still runs.
    if (answered)
        answered = OutputOf("jack_alias " + std::string(MarkedPort) + " " + Mark() +
                            " >/dev/null 2>&1 && echo marked")
                       .rfind("marked", 0) == 0;
    const std::string notReached = answered ? NotReached() : std::string();
    if (!answered || !notReached.empty()) {
        // Mostly JACK's table of servers was full (it holds eight, and
        // other tests hold them): stop this one and try again, within the
        // bounded time.
        Stop();
        return answered ? notReached
                        : "the server under " + name_ + " did not answer within 60 s";
    }
    return std::string();
}

bool JackDummyServer::Restart(const std::function<void()>& whileAway)
{
    if (pid_ <= 0)
        return false;
    Stop();
    if (whileAway)
        whileAway();
    if (!Launch()) {
        reason_ = "jackd could not be started again";
        return false;
    }
    reason_ = Answered();
    return reason_.empty();
}

JackDummyServer::~JackDummyServer()
{
    Stop();
    ReleaseName();
    if (!name_.empty()) {
        Restore("JACK_DEFAULT_SERVER", hadServer_, oldServer_);
        Restore("JACK_NO_START_SERVER", hadNoStart_, oldNoStart_);
    }
}

std::string JackDummyServer::Mark() const
{
    return "pelmora-server-" + std::to_string(pid_);
}

std::string JackDummyServer::NotReached() const
{
    if (pid_ <= 0)
        return "the test's JACK server does not run";
    const char* named = std::getenv("JACK_DEFAULT_SERVER");
    if (!named || name_ != named)
        return "JACK_DEFAULT_SERVER names " + std::string(named ? named : "no server") +
               ", not the test's own server " + name_;
    if (kill(pid_, 0) != 0)
        return "the test's JACK server " + name_ + " has ended";
    // A client started now sees the server's mark only when it reaches it.
    const std::string aliases = OutputOf("jack_lsp -A " + std::string(MarkedPort) + " 2>/dev/null");
    if (aliases.find("   " + Mark() + "\n") == std::string::npos)
        return "a client reaches another JACK server than the test's own " + name_ + " (process " +
               std::to_string(pid_) + "): its ports are\n" + aliases;
    return std::string();
}

void JackDummyServer::ReleaseName()
{
    if (lock_ >= 0)
        close(lock_); // lets the lock go
    lock_ = -1;
}

void JackDummyServer::Stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string JackConnections()
{
    return OutputOf("jack_lsp -c 2>/dev/null");
}

// Shuts down the notification channel of this process's JACK client called
// `client`: the socket through which the server tells the client, which
// libjack binds under the client's name. libjack takes that as the client's
// shutdown, as when its server went away. Answers how many sockets it shut.
int ShutDownNotifications(const std::string& client)
{
    const std::regex named(".*/jack_" + std::regex_replace(client, std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                                           R"(\$&)") +
                           "_[0-9]+_[0-9]+");
    std::set<std::string> inodes;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string number, references, protocol, flags, type, state, inode, path;
        fields >> number >> references >> protocol >> flags >> type >> state >> inode;
        std::getline(fields >> std::ws, path);
        // A connected socket (state 03): the server's end of it is held open.
        if (state == "03" && std::regex_match(path, named))
            inodes.insert("socket:[" + inode + "]");
    }
    int shut = 0;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return 0;
    while (dirent* entry = readdir(fds)) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && inodes.count(target) != 0 &&
            shutdown(std::atoi(entry->d_name), SHUT_RDWR) == 0)
            ++shut;
    }
    closedir(fds);
    return shut;
}

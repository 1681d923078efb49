#include "platform/EndWatch.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// An answer over a socket that has not come for this long after the signal
// will not come: a server that runs answers within a few cycles, also on a
// busy machine.
constexpr auto HeldAfter = std::chrono::seconds(5);

std::atomic<bool> started{false};
pid_t mainThread = 0;
sem_t endSignal;

// What the main thread waits in now, when that is a read of a socket (read,
// recvfrom or recvmsg): the kernel's line for the call, which names its
// arguments and stays the same while the call waits; empty otherwise.
// Plain system calls only: the watcher may run while the process's
// static objects are being destroyed at its end.
std::string MainThreadReadsSocket()
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(mainThread));
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::string();
    char line[256] = {};
    const ssize_t got = ::read(file, line, sizeof line - 1);
    ::close(file);
    long number = -1;
    unsigned long fd = 0;
    if (got <= 0 || std::sscanf(line, "%ld %lx", &number, &fd) != 2 ||
        (number != SYS_read && number != SYS_recvfrom && number != SYS_recvmsg))
        return std::string();
    char link[64], target[64] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%lu", fd);
    if (::readlink(link, target, sizeof target - 1) <= 0 || std::strncmp(target, "socket:", 7) != 0)
        return std::string();
    return line;
}

void Watch()
{
    while (sem_wait(&endSignal) != 0) {
    }
    std::string held;
    auto since = std::chrono::steady_clock::now();
    for (;;) {
        const std::string now = MainThreadReadsSocket();
        if (now.empty() || now != held) {
            held = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > HeldAfter) {
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

void EndWatchStart()
{
    if (started.exchange(true))
        return;
    mainThread = static_cast<pid_t>(::syscall(SYS_gettid));
    sem_init(&endSignal, 0, 0);
    std::thread(Watch).detach();
}

void EndWatchSignal()
{
    if (started.load(std::memory_order_acquire))
        sem_post(&endSignal);
}

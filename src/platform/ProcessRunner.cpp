/*
 * Starts a program with its standard output sent into a pipe, then polls that pipe and the child's
 * state until the child is reaped or the deadline passes, collecting the bytes into a
 * ProcessResult. SetDefaultSignals prepares the spawn attributes so that the child begins with no
 * blocked signals and every signal at its default action. RunProcess reads in poll slices of at
 * most 20 ms and checks waitpid without waiting after each slice. At the deadline it kills and
 * reaps the child, and after reaping it reads whatever is still buffered.
 */
#include "platform/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

void SetDefaultSignals(posix_spawnattr_t& attributes)
{
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    posix_spawnattr_setflags(
        &attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

ProcessResult RunProcess(const std::vector<std::string>& argv, int timeoutMs)
{
    ProcessResult result;
    if (argv.empty())
        return result;
    int pipeFds[2];
    // Both ends close on exec, so the child gets the write end only through the dup2 onto its
    // standard output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SetDefaultSignals(attributes);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn rather than fork: this process has audio and GUI threads.
    const int spawned =
        posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that a read returns 0 once every process holding the
    // child's output has closed it.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    result.started = true;
    // A grandchild may hold the pipe open after the child ended: never block.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

    // A timeoutMs of 0 or less makes the first pass find no time left and kill the child at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool open = true;
    int status = 0;
    bool reaped = false;
    while (!reaped) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            // After SIGKILL the blocking waitpid reaps the child, so exitCode and signal keep
            // their -1 and 0.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            reaped = true;
            break;
        }
        if (open) {
            pollfd fd{pipeFds[0], POLLIN, 0};
            // The wait is bounded by the time left, capped at 20: with 7 ms left it waits 7 ms, so
            // waitpid runs at least every 20 ms.
            if (poll(&fd, 1, static_cast<int>(left < 20 ? left : 20)) > 0) {
                char buffer[512];
                const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
                if (got > 0)
                    result.output.append(buffer, static_cast<size_t>(got));
                else if (got == 0 || errno != EAGAIN)
                    open = false;
            }
        } else {
            // Once the pipe is done, this sleep keeps the loop from spinning while it waits for
            // the child to end.
            usleep(5000);
        }
        reaped = waitpid(pid, &status, WNOHANG) == pid;
    }
    // What the child wrote just before it ended.
    char buffer[512];
    ssize_t got;
    // The read end is non-blocking, so this drain stops at EAGAIN instead of waiting on a
    // grandchild that keeps the pipe open.
    while (open && (got = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        result.output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    if (!result.timedOut) {
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    return result;
}

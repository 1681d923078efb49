#include "support/ChildProcess.h"

#include "platform/ProcessRunner.h"

#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& cwd)
{
    int pipeFds[2];
    if (argv.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // Spawned, not forked: a forked child of a threaded (and sanitized) test
    // runs library code before exec and can stop for good on a lock another
    // thread held. The child leads a session of its own, so that Stop reaches
    // whatever it starts in turn, and gets no descriptor beyond the standard
    // three: one left open in a grandchild would keep the test runner's
    // output pipe open after the test.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!cwd.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    SetDefaultSignals(attributes);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed != 0) {
        // As a shell would report a program it cannot run.
        ::close(pipeFds[0]);
        pid_ = -1;
        return;
    }
    pid_ = pid;
    out_ = pipeFds[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && status_ < 0)
        Stop(SIGKILL);
    if (out_ >= 0)
        ::close(out_);
}

const std::string& ChildProcess::Output()
{
    char buffer[512];
    ssize_t n;
    while (out_ >= 0 && (n = ::read(out_, buffer, sizeof buffer)) > 0)
        output_.append(buffer, static_cast<size_t>(n));
    return output_;
}

std::string ChildProcess::FirstLine()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Output().find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd wait{out_, POLLIN, 0};
        if (out_ < 0 || ::poll(&wait, 1, 100) < 0 || (wait.revents & (POLLHUP | POLLERR) && !(wait.revents & POLLIN)))
            break;
    }
    return output_.substr(0, output_.find('\n'));
}

bool ChildProcess::Exited()
{
    Output();
    if (pid_ > 0 && status_ < 0) {
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            Output();
        }
    }
    return status_ >= 0;
}

void ChildProcess::Stop(int signal)
{
    if (pid_ <= 0 || status_ >= 0)
        return;
    // The whole session: the child and anything it started.
    ::kill(-pid_, signal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = status;
            break;
        }
        if (done < 0)
            break;
        if (std::chrono::steady_clock::now() > end) {
            ::kill(-pid_, SIGKILL); // it ignored the signal: never leave it behind
            if (::waitpid(pid_, &status, 0) == pid_)
                status_ = status;
            break;
        }
        ::usleep(2000);
    }
    ::kill(-pid_, SIGKILL); // what the child left running
}

int ChildProcess::ExitCode() const
{
    return status_ >= 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

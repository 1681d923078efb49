#include "support/ChildProcess.h"

#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& cwd)
{
    int pipeFds[2];
    if (argv.empty() || ::pipe(pipeFds) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        _exit(127);
    }
    ::close(pipeFds[1]);
    if (pid_ < 0) {
        ::close(pipeFds[0]);
        return;
    }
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
    ::kill(pid_, signal);
    int status;
    if (::waitpid(pid_, &status, 0) == pid_)
        status_ = status;
}

int ChildProcess::ExitCode() const
{
    return status_ >= 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

#pragma once
// Another process started by a test, with its standard output read back.
#include <string>
#include <vector>

#include <sys/types.h>

class ChildProcess {
public:
    // Starts `argv[0]` (looked up in PATH when it holds no "/") with `argv`, in
    // the folder `cwd` (empty: this process's).
    explicit ChildProcess(const std::vector<std::string>& argv, const std::string& cwd = std::string());
    // Kills and reaps a child that still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Everything the child has written so far; does not wait.
    const std::string& Output();
    // Waits (at most 10 s) until the output holds a whole line or ends, and
    // answers the first line without its line end.
    std::string FirstLine();
    // Whether the child has ended; does not wait.
    bool Exited();
    // Sends `signal` and waits for the end: a program that ends in order
    // does so however loaded the machine is, so only one that never ends
    // reaches the bound (60 s) and is killed.
    void Stop(int signal);
    // The exit status, or -1 while running or when ended by a signal.
    int ExitCode() const;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
    std::string output_;
};

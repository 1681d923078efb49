#pragma once
// Stops a process (SIGSTOP), as a JACK server stalls that answers no client
// (one busy closing a client libjack let go does so for minutes), and lets
// it go on (SIGCONT) when told, or after `atMostMs` at the latest, so that a
// failing run ends too.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <sys/types.h>

class StoppedProcess {
public:
    StoppedProcess(pid_t pid, int atMostMs) : pid_(pid)
    {
        stopped_ = ::kill(pid_, SIGSTOP) == 0;
        guard_ = std::thread([this, atMostMs] {
            std::unique_lock<std::mutex> lock(mutex_);
            ended_.wait_for(lock, std::chrono::milliseconds(atMostMs), [&] { return end_; });
            ::kill(pid_, SIGCONT);
        });
    }
    ~StoppedProcess() { End(); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    bool Stopped() const { return stopped_; }
    // Lets the process go on now.
    void End()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            end_ = true;
        }
        ended_.notify_all();
        if (guard_.joinable())
            guard_.join();
    }

private:
    pid_t pid_;
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool end_ = false;
    std::thread guard_;
};

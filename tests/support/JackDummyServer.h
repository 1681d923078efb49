#pragma once
// A JACK server of the test's own on the dummy driver (no sound card), under a
// name no running test uses. While it runs, JACK_DEFAULT_SERVER names it and
// JACK_NO_START_SERVER keeps clients from starting another; both are put back
// when it stops.
#include <string>
#include <sys/types.h>

class JackDummyServer {
public:
    // A server at `rate` Hz with periods of `period` frames.
    explicit JackDummyServer(int rate = 44100, int period = 1024);
    ~JackDummyServer();
    JackDummyServer(const JackDummyServer&) = delete;
    JackDummyServer& operator=(const JackDummyServer&) = delete;

    bool Running() const { return pid_ > 0; }
    // Why it does not run (for GTEST_SKIP), empty when it does.
    const std::string& Reason() const { return reason_; }
    const std::string& Name() const { return name_; }

private:
    void Stop();

    pid_t pid_ = -1;
    std::string name_;
    std::string reason_;
    bool hadServer_ = false, hadNoStart_ = false;
    std::string oldServer_, oldNoStart_;
};

// What `jack_lsp -c` prints for the server named by JACK_DEFAULT_SERVER:
// every port, each followed by its connections indented.
std::string JackConnections();

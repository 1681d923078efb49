#pragma once
// A JACK server of the test's own on the dummy driver (no sound card), under a
// name no running test uses. While it runs, JACK_DEFAULT_SERVER names it and
// JACK_NO_START_SERVER keeps clients from starting another; both are put back
// when it stops.
#include "support/TestNeeds.h"

#include <functional>
#include <string>
#include <sys/types.h>

class JackDummyServer {
public:
    // A server at `rate` Hz with periods of `period` frames. A synchronous
    // one waits in each cycle for every client (see Launch); an asynchronous
    // one, as JACK runs by default, goes on without a client that is late
    // or dead.
    explicit JackDummyServer(int rate = 44100, int period = 1024, bool synchronous = true);
    ~JackDummyServer();
    JackDummyServer(const JackDummyServer&) = delete;
    JackDummyServer& operator=(const JackDummyServer&) = delete;

    bool Running() const { return pid_ > 0; }
    // The server's process, for a test that stops it (SIGSTOP) or ends it.
    pid_t Pid() const { return pid_; }
    // Why it does not run, empty when it does.
    const std::string& Reason() const { return reason_; }
    const std::string& Name() const { return name_; }
    // Why a client this process starts now would not reach this server, empty
    // when it would: the environment names another server, the server ended,
    // or the server a client reaches under its name is not this one.
    std::string NotReached() const;

    // Stops the server and starts a new one under the same name, as a user
    // restarts JACK; false (and the Reason) when the new one does not answer.
    // The clients of the stopped one get its shutdown notice. `whileAway`
    // runs between the stop and the start.
    bool Restart(const std::function<void()>& whileAway = {});

private:
    // Starts jackd under the name; false when it cannot start.
    bool Launch();
    // Waits until the started server answers and carries this object's
    // mark; why not (the server stopped again), empty when it does.
    std::string Answered();
    void Stop();
    void ReleaseName();
    // The alias the server's capture port carries while this object runs it.
    std::string Mark() const;

    int rate_, period_;
    bool synchronous_;
    pid_t pid_ = -1;
    int lock_ = -1; // the lock on name_ while this test uses it
    std::string name_;
    std::string reason_;
    bool hadServer_ = false, hadNoStart_ = false;
    std::string oldServer_, oldNoStart_;
};

// Fails the test when `server` (a JackDummyServer) does not run, with the
// reason, or when the test's clients would reach another server: what a test
// against JACK checks first.
#define PELMORA_REQUIRE_JACK(server)                                                               \
    do {                                                                                           \
        PELMORA_NEEDS((server).Running(), "a JACK server of its own (jackd2): " + (server).Reason()); \
        const std::string notReached = (server).NotReached();                                      \
        ASSERT_TRUE(notReached.empty()) << notReached;                                             \
    } while (0)

// What `jack_lsp -c` prints for the server named by JACK_DEFAULT_SERVER:
// every port, each followed by its connections indented.
std::string JackConnections();

// Shuts down the notification channel of this process's JACK client called
// `client`: libjack takes that as the client's shutdown, as when its server
// went away. Answers how many sockets it shut.
int ShutDownNotifications(const std::string& client);

#pragma once
// The program's one JACK client for questions about the graph: which ports
// there are and what they connect to, the links it makes between ports, and
// whether a server answers at all. It registers no ports and is never
// activated. libjack (1.9.21) can hang a program for good in
// jack_client_close, when the close cancels the client's notification thread
// while that thread holds libjack's process-wide lock; a client opened for
// one question and closed at once is the one most exposed, since it is told
// of every other client right after it opens. So one client, opened at the
// first question, serves every question for the whole run.
//
// It follows the server the environment names (JACK_DEFAULT_SERVER): a
// client whose server went away (its shutdown notice, or a question the
// server no longer answers) or that the environment no longer names is
// closed at the next question, and a new one opened while a server answers.
// It is not closed at the program's end: that close would come right behind
// the closes of the program's device clients, each of which the client is
// told of, the very moment that exposes the hang; a client that was never
// activated costs the server nothing when its program's connection ends.
//
// Once the program gave its clients up at its end (JackClientsAbandon) it
// asks nothing: Client() is null.
//
// Any thread but the audio callback and the MIDI input threads may ask; a
// JackLookup holds the lock for its life, so the questions of two threads
// take turns, and a thread may nest them. Its life is a time of questions
// (JackClientsAsking): libjack does not delete the client under it.
#include "platform/JackClients.h"

#include <mutex>
#include <optional>

struct _jack_client;

class JackLookup {
public:
    JackLookup();
    ~JackLookup();
    JackLookup(const JackLookup&) = delete;
    JackLookup& operator=(const JackLookup&) = delete;

    // The client, or nullptr when no server answers (quietly: a missing
    // server is an answer here, not an error worth printing).
    _jack_client* Client() const { return client_; }

private:
    std::unique_lock<std::recursive_mutex> lock_;
    std::optional<JackClientsAsking> asking_; // the outermost one's
    _jack_client* client_ = nullptr;
};

// Whether a server answers the look-up client within `limitMs`: asked on a
// thread of its own, so that a server that is stopped holds only that
// thread. False also when no server runs.
bool JackServerAnswersWithin(int limitMs);

#pragma once
// Every JACK client of the program opens, activates and closes here, because
// libjack (1.9.21) frees clients by itself, and a client it has freed must
// never be touched again:
// - libjack keeps one process-wide "server running" flag. Only a client's
//   shutdown clears it: the stopping server's failure notice, a read or
//   write on its notification channel that fails (the server went away, or
//   the channel was shut), or a failed cycle in its real-time thread. The
//   client's shutdown callback runs right after, in that same thread, and
//   only at its first shutdown: a later one clears the flag without a word.
//   Any open that reaches a server sets the flag again, also one that then
//   fails.
// - Every jack_client_open, also one that fails, begins under libjack's
//   process-wide open lock: while the flag is clear and the process has any
//   client, it closes and deletes every client of the process, whatever
//   their own servers say, and says so first through the error function
//   ("Jack server was closed but clients are still allocated, cleanup...").
//   A failed open or the close of the last client only drop libjack's
//   globals when no client is left.
//   A shutdown notice is thus not an exact signal: the flag may be clear
//   while no callback of the program has run yet (cleared a moment before
//   the callback, or by a second shutdown), and an open in that moment frees
//   every client. So the program hears libjack's messages itself (it sets
//   the error and info functions once; JackQuietMessages silences them on a
//   thread): that notice, said in the opening thread while libjack holds
//   its open lock, is exact. It ends the era like a shutdown notice, the
//   client the open makes belongs to the new one, and every client opened
//   before it is forgotten for good, never closed. An open and a close never
//   run at once, so that the close of one thread and the clean-up in
//   another thread's open never both free a client, and the clean-up waits
//   for the questions other threads are asking (JackClientsAsking).
//   libjack also says when a client asks the server while the flag is clear
//   ("Server is not running"; it asks nothing then): that too ends the era
//   at once, so that the next open closes the clients one at a time before
//   libjack would delete them all.
// - When any one client of the process is shut down, the next open deletes
//   every client, so a shutdown notice on any client means all of them are
//   gone: each is forgotten by its owner, and the owners open anew. The next
//   open closes the forgotten ones first, one at a time (once the questions
//   under way on other threads ended), before libjack would close them all
//   at once (see JackClientOpen).
// - jack_activate fails when the client's real-time thread starts late on a
//   busy machine (libjack waits about a second for it), while the thread
//   still begins later, into the client. Until it has begun, neither a close
//   nor libjack's own deletion may free the client: the thread would run on
//   freed memory. Once it has begun, its first step is the client's thread
//   init callback, and there the program parks it for good, so that it
//   never touches the client again; then the client may go. So a client
//   whose activation failed is kept, inactive, while its thread is late:
//   no client opens in a later era while one is late (libjack would delete
//   it), nor for the same device (at most one kept per device), for at most
//   LateThreadPatienceMs; the next open after its thread has begun closes it
//   (or, its era passed, leaves it to libjack).
// So the program holds each client as a JackClient: the client and the era
// it was opened in. Every shutdown notice and every clean-up begins a new
// era; a client of an earlier era is forgotten: its owner never closes it
// nor asks it anything again.
//
// What a client's callbacks reach (the object its process callback gets)
// must outlive the client when the client is forgotten rather than closed:
// libjack may still run it until it deletes the client. Such a callback
// checks JackEraIsCurrent first and does nothing once its era has passed.
#include <jack/types.h>

#include <cstdint>

struct JackThreadWatch;

struct JackClient {
    jack_client_t* client = nullptr;
    uint64_t era = 0;
    JackThreadWatch* watch = nullptr; // what its thread init callback reaches
    explicit operator bool() const { return client != nullptr; }
};

// How long an open waits at most (refused, to be tried again later) for
// the late thread of a client whose activation failed.
constexpr int LateThreadPatienceMs = 20000;

// Opens a client on the server the environment names (`server` for
// JackServerName), never starting one; the shutdown notice is taken for
// every client. An empty JackClient when no server takes it, or while the
// open would free a client whose late thread has not begun (see above;
// `status` then says JackFailure).
// After a shutdown notice it first closes the clients of the ended eras
// (not those kept after a failed activation), one at a time, each once the
// server told a live client of the program that it dropped the one before
// (bounded): libjack's own close of them all at once in this open leaves
// them dead in the server's graph together, and the server then answers no
// one for its client time-out per client.
JackClient JackClientOpen(const char* name, jack_options_t options,
                          jack_status_t* status = nullptr, const char* server = nullptr);
// The same for a client that serves `device` (a name of the caller's, such
// as the port it connects to): refused also while the client of an earlier
// try for that device waits for its late thread.
JackClient JackClientOpenFor(const char* device, const char* name, jack_options_t options);

// jack_activate. On failure the client is kept, inactive (see above):
// `client` is forgotten (emptied) and false answered.
bool JackClientActivate(JackClient& client);

// True while libjack has not freed the client: it is open and no shutdown
// notice has come to any client of the program since it opened.
bool JackClientUsable(const JackClient& client);

// Closes the client when it is usable, else only forgets it (the next open
// closes it); empties it.
void JackClientClose(JackClient& client);

// While one lives, libjack's messages on this thread are not printed (its
// clean-ups are still heard).
class JackQuietMessages {
public:
    JackQuietMessages();
    ~JackQuietMessages();
    JackQuietMessages(const JackQuietMessages&) = delete;
    JackQuietMessages& operator=(const JackQuietMessages&) = delete;
};

// While one lives, the calling thread may ask its clients questions: a
// clean-up that libjack begins in another thread's open waits for it to end
// (at most JackAskingPatienceMs, should this thread wait for that open).
// The thread checks JackClientUsable after making one, and asks nothing of
// a client that is not.
class JackClientsAsking {
public:
    JackClientsAsking();
    ~JackClientsAsking();
    JackClientsAsking(const JackClientsAsking&) = delete;
    JackClientsAsking& operator=(const JackClientsAsking&) = delete;
};
constexpr int JackAskingPatienceMs = 2000;

// For the program's end when its server does not answer (stopped, or gone
// before its notice came): ends the era of every client, so that each is
// forgotten, none closed nor asked anything (the process's end frees them),
// and no client opens any more (JackClientOpen answers an empty one).
void JackClientsAbandon();
bool JackClientsAbandoned();
// Whether the program holds a client now (a forgotten one too).
bool JackClientsHeld();

// The era now: one more for each shutdown notice to any client. Safe in a
// real-time callback (one atomic load).
uint64_t JackClientsEra();
inline bool JackEraIsCurrent(uint64_t era)
{
    return era == JackClientsEra();
}

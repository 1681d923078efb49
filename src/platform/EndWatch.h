#pragma once
// A session's signal (SIGTERM) ends the program also while something it
// asked over a socket holds its main thread: libjack waits for its server's
// answer without a bound, and a server that is stopped (SIGSTOP, a
// debugger) or busy dropping dead clients holds the asking thread as long
// as it does not answer. The main thread is where the signal is handled,
// so one held there would never end the program. Once a session's signal
// came, a watcher thread looks at the main thread: when it has waited in
// one read of a socket for longer than any answer takes, the process ends
// with status 0, as an orderly end would. Settings are written through as
// they change, so nothing is lost that the orderly end would have kept; an
// end that works (a take being finished, a file written) is never cut.

// Called once on the main thread at the start: names it and starts the
// watcher, which waits for EndWatchSignal.
void EndWatchStart();

// A session's signal came. Safe in a signal handler.
void EndWatchSignal();

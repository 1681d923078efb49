#pragma once
// Set once when the program is ending (exit, a session's end, SIGTERM or
// SIGHUP, an exception in the main loop) and never cleared while it runs. The
// audio threads read it at the start of every block and render silence while it
// is set; nothing else is ordered by it, so relaxed access serves.
#include <atomic>

extern std::atomic<bool> appExiting;

#pragma once
// Runs the GUI event loop (timers, sockets, posted events) with idle processing,
// where closed windows are deleted, until `done` answers true or the guard limit
// of real time has passed. Answers whether `done` was reached; the limit only
// keeps a broken test from hanging, it measures nothing.
#include <functional>

bool PumpEventsUntil(const std::function<bool()>& done, int limitMs = 20000);

#pragma once
// Runs the GUI event loop (timers, sockets, posted events) with idle processing,
// where closed windows are deleted, until `done` answers true or the guard limit
// of real time has passed. Answers whether `done` was reached; the limit only
// keeps a broken test from hanging, it measures nothing.
#include <functional>

bool PumpEventsUntil(const std::function<bool()>& done, int limitMs = 20000);

class wxEvtHandler;

// Runs the event loop until every event queued on `handler` before the call
// has been handled: a marker queued behind them has come through. For a test
// that must know a posted event was dealt with (also when it changed
// nothing) before it goes on; a loaded machine may take its time.
bool PumpQueuedEvents(wxEvtHandler* handler, int limitMs = 20000);

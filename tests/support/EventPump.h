#pragma once
// Runs the GUI event loop (timers, sockets, posted events) with idle processing,
// where closed windows are deleted, until `done` answers true or the guard limit
// of real time has passed. Answers whether `done` was reached; the limit only
// keeps a broken test from hanging, it measures nothing.
#include <cstdint>
#include <functional>
#include <string>

bool PumpEventsUntil(const std::function<bool()>& done, int limitMs = 20000);

// Runs the toolkit's events until `done` answers true, as the program's own
// loop runs them: idle processing (where closed windows are deleted) comes
// only in a pass where the toolkit has nothing else to do, never straight
// after each event as in PumpEventsUntil. For a test that must stop right
// after the event that `done` waits for, before the program's idle time.
bool PumpToolkitUntil(const std::function<bool()>& done, int limitMs = 20000);

class wxEvtHandler;

// Runs the event loop until every event queued on `handler` before the call
// has been handled: a marker queued behind them has come through. For a test
// that must know a posted event was dealt with (also when it changed
// nothing) before it goes on; a loaded machine may take its time.
bool PumpQueuedEvents(wxEvtHandler* handler, int limitMs = 20000);

// Runs the event loop until it has nothing left to do: no toolkit event
// waiting, nothing queued to a handler, the idle handlers asking for no more
// passes. For a test that checks that something did NOT follow what it just
// did, or that wants what it did handled before it goes on: the check runs
// when the program is done, not after a guessed time. Events that only a
// timer or another thread will post later are not waited for (wait for them
// with PumpEventsUntil). False when the guard limit passed first. A timer
// that comes due again while its tick is served (one that waits on the
// display every tick, on a busy machine) keeps it from settling, as it keeps
// the program's own loop from ever reaching its idle time: mend the timer.
bool PumpUntilSettled(int limitMs = 20000);

class wxWindow;
class wxPoint;
class wxTopLevelWindow;

// Waits until `window` is on the screen, the display's events about it
// handled (mapped, exposed, painted).
bool PumpUntilShown(const wxWindow& window, int limitMs = 20000);

// Waits until the display's pointer is at `screenPoint` (a simulated move has
// arrived), its events handled.
bool PumpUntilPointerAt(const wxPoint& screenPoint, int limitMs = 20000);

// Raises `window` and moves the display's pointer to `screenPoint` inside it,
// then waits until the window is active: without a window manager the
// keyboard goes to the window under the pointer. False when a step timed out.
bool PumpUntilActiveUnderPointer(wxTopLevelWindow& window, const wxPoint& screenPoint,
                                 int limitMs = 20000);

// Has `window`'s top-level window redrawn and waits until `window` itself has
// painted, the events that came with it handled: what a screen grab then reads
// is the window as it is now (also just after a raise, which the display
// server has taken before the drawing that follows it).
bool PumpUntilRepainted(wxWindow& window, int limitMs = 20000);

// Runs the event loop until the file at `path` holds at least `bytes` bytes
// (a recording that another thread writes has taken that much).
bool PumpUntilFileHolds(const std::string& path, std::uintmax_t bytes, int limitMs = 20000);

class wxPaintEvent;

// Counts `window`'s paints while it lives (those for which `counts`, when
// given, answers true at the time), passing each on.
class PaintCounter {
public:
    explicit PaintCounter(wxWindow& window, std::function<bool()> counts = {});
    ~PaintCounter();
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int Count() const { return count_; }

private:
    void OnPaint(wxPaintEvent& event);

    wxWindow& window_;
    std::function<bool()> counts_;
    int count_ = 0;
};

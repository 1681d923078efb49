#include "support/EventPump.h"

#include "sound/OrgEventReceivers.h"
#include "support/TempDir.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/gdicmn.h>
#include <wx/utils.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace {

// Runs the toolkit's events until `done` answers true or the limit passed;
// with `idleEachPass` the framework's idle processing follows every pass.
bool DispatchUntil(const std::function<bool()>& done, int limitMs, bool idleEachPass)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // What the main frame's timer does, for tests without a frame.
        DrainRealTimeEvents();
        loop.DispatchTimeout(5);
        // A test skipped for want of a display runs on a console application.
        if (wxAppConsole* app = wxAppConsole::GetInstance(); app != nullptr && idleEachPass)
            app->ProcessIdle();
    }
    return true;
}

} // namespace

bool PumpEventsUntil(const std::function<bool()>& done, int limitMs)
{
    return DispatchUntil(done, limitMs, true);
}

bool PumpToolkitUntil(const std::function<bool()>& done, int limitMs)
{
    return DispatchUntil(done, limitMs, false);
}

bool PumpQueuedEvents(wxEvtHandler* handler, int limitMs)
{
    // A handler's queued events are handled in the order they came.
    auto through = std::make_shared<bool>(false);
    handler->CallAfter([through] { *through = true; });
    return PumpEventsUntil([through] { return *through; }, limitMs);
}

bool PumpUntilSettled(int limitMs)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Idle handlers may keep asking for more passes (a window that repaints
    // for a while): after this many such passes that alone is not work left.
    constexpr int MoreIdleAtMost = 20;
    int moreIdle = 0;
    // A pass that found nothing to do, twice in a row: a toolkit source that
    // became ready during the first is seen by the second.
    for (int quiet = 0; quiet < 2;) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        DrainRealTimeEvents();
        bool busy = false;
        while (loop.Pending() && std::chrono::steady_clock::now() <= end) {
            loop.Dispatch();
            busy = true;
        }
        if (wxAppConsole* app = wxAppConsole::GetInstance()) {
            if (app->HasPendingEvents()) {
                app->ProcessPendingEvents();
                busy = true;
            }
            if (app->ProcessIdle() && moreIdle < MoreIdleAtMost) {
                ++moreIdle;
                busy = true;
            }
        }
        quiet = busy ? 0 : quiet + 1;
    }
    return true;
}

namespace {

// Waits for `done`, then for the events it brought to be handled, all within
// the one guard limit.
bool PumpUntilThenSettled(const std::function<bool()>& done, int limitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    if (!PumpEventsUntil(done, limitMs))
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    return PumpUntilSettled(std::max(1, static_cast<int>(left.count())));
}

} // namespace

bool PumpUntilShown(const wxWindow& window, int limitMs)
{
    return PumpUntilThenSettled([&window] { return window.IsShownOnScreen(); }, limitMs);
}

bool PumpUntilPointerAt(const wxPoint& screenPoint, int limitMs)
{
    // The display answers where its pointer is now, not where it was last seen.
    return PumpUntilThenSettled([&screenPoint] { return wxGetMousePosition() == screenPoint; },
                                limitMs);
}

bool PumpUntilActiveUnderPointer(wxTopLevelWindow& window, const wxPoint& screenPoint,
                                 int limitMs)
{
    window.Raise();
    if (!PumpUntilShown(window, limitMs))
        return false;
    wxUIActionSimulator().MouseMove(screenPoint);
    return PumpUntilPointerAt(screenPoint, limitMs) &&
           PumpEventsUntil([&window] { return window.IsActive(); }, limitMs);
}

bool PumpUntilRepainted(wxWindow& window, int limitMs)
{
    const PaintCounter paints(window);
    if (wxWindow* top = wxGetTopLevelParent(&window))
        top->Refresh();
    window.Refresh();
    return PumpUntilThenSettled([&paints] { return paints.Count() > 0; }, limitMs);
}

PaintCounter::PaintCounter(wxWindow& window, std::function<bool()> counts)
    : window_(window), counts_(std::move(counts))
{
    window_.Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
}

PaintCounter::~PaintCounter()
{
    window_.Unbind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
}

void PaintCounter::OnPaint(wxPaintEvent& event)
{
    if (!counts_ || counts_())
        ++count_;
    event.Skip();
}

bool PumpUntilFileHolds(const std::string& path, std::uintmax_t bytes, int limitMs)
{
    return PumpEventsUntil([&] { return TempDir::Size(path) >= bytes; }, limitMs);
}

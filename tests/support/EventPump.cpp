#include "support/EventPump.h"

#include "sound/OrgEventReceivers.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>
#include <memory>

bool PumpEventsUntil(const std::function<bool()>& done, int limitMs)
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
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessIdle();
    }
    return true;
}

bool PumpQueuedEvents(wxEvtHandler* handler, int limitMs)
{
    // A handler's queued events are handled in the order they came.
    auto through = std::make_shared<bool>(false);
    handler->CallAfter([through] { *through = true; });
    return PumpEventsUntil([through] { return *through; }, limitMs);
}

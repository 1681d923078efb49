#pragma once
// A stand-in for the main frame and the console panel: an event handler that
// binds every program event type in a static event table, the way the real
// receivers do, and records each call on the thread that ran it.
#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"

#include <wx/app.h>

#include <thread>
#include <vector>

class RecordingReceiver : public wxEvtHandler {
public:
    struct Call {
        wxEventType type;
        int id;
        int value;
        long extra;
        wxString text;
        OrgControl* target;
        std::thread::id thread;
    };

    void OnEvent(OrgEvent& event)
    {
        calls.push_back({event.GetEventType(), event.GetId(), event.GetInt(), event.GetExtraLong(),
                         event.GetString(), NoticeTarget(event), std::this_thread::get_id()});
    }

    std::vector<Call> calls;

private:
    wxDECLARE_EVENT_TABLE();
};

// Runs what is queued, as the GUI thread's event loop would, after taking
// what the real-time threads handed over, as the main frame's timer would.
inline void DeliverPendingEvents()
{
    DrainRealTimeEvents();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
}

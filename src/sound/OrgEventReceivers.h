#pragma once
// Where the program's events go: the main frame and the console panel register
// their event handlers here, and every poster, on any thread, posts through
// these functions. A post holds the registration's lock while it queues, and
// unregistering takes that lock, so a handler is never posted to after
// UnregisterEventReceiver has returned; the frame and the panel unregister
// before they are destroyed. Events already queued to a handler go away with it
// (wxWidgets deletes a handler's pending events in its destructor).
#include "model/OrgRedrawSink.h"
#include "sound/OrgEvents.h"

#include <wx/event.h>

enum class OrgEventTarget {
    MainFrame,
    ConsolePanel,
};

// GUI thread. Replaces an earlier registration of the same target.
void RegisterEventReceiver(OrgEventTarget target, wxEvtHandler* handler);
// GUI thread. Clears the registration when it is `handler`; waits for a post to
// it that is under way.
void UnregisterEventReceiver(OrgEventTarget target, wxEvtHandler* handler);
// Whether a handler is registered now (it may go before the caller acts on it).
// Takes no lock: the MIDI input thread asks it for every message.
bool HasEventReceiver(OrgEventTarget target);

// Any thread. Queues a copy of `event` to the registered handler; its handler
// runs later on the GUI thread. The copy's text is a deep copy made here, so the
// caller may release its text at once. Answers false, queueing nothing, when no
// handler is registered. Touches no window.
bool PostOrgEvent(OrgEventTarget target, const OrgEvent& event);
// The same for a bare event of `type` carrying `value` as its integer.
bool PostOrgEvent(OrgEventTarget target, wxEventType type, int value = 0);

// GUI thread. Queues a copy of `event` to `handler` (a listening dialog); false
// for a null handler.
bool QueueOrgEvent(wxEvtHandler* handler, const OrgEvent& event);
// GUI thread. Runs `handler`'s handler for `event` inside this call (the MIDI
// monitor's EVT_ORG_MIDI_LOG); false for a null handler or when none handled it.
bool ProcessOrgEventNow(wxEvtHandler* handler, OrgEvent& event);

// GUI thread: the output levels word (load << 16 | right << 8 | left) for the
// main frame's meters, as the audio threads handed it over; dropped without a
// main frame.
bool PostAudioLevels(int levels);

// How often the main frame looks into the real-time threads' rings.
constexpr int RealTimeDrainMs = 10;
// GUI thread: turns what the audio and MIDI input threads left in their
// lock-free rings into the program's events (levels, overrun texts, the MIDI
// input wake-up) and joins a finished recording's writer. The main frame runs
// it on a timer; those threads themselves post nothing.
void DrainRealTimeEvents();

// The sink that queues every redraw notice to the console panel as
// EVT_ORG_DRAWSTOP_CHANGED, EVT_ORG_BUTTON_CHANGED or EVT_ORG_ENCLOSURE_CHANGED,
// carrying the notice. The panel installs it with SetRedrawSink.
class OrgEventRedrawSink final : public OrgRedrawSink {
public:
    void Post(const OrgRedrawNotice& notice) override;
};

OrgEventRedrawSink& PanelRedrawSink();

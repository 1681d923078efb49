#pragma once
// The program's own event types: the only road from the MIDI input and audio
// threads to the GUI thread, also used on the GUI thread to defer work to the
// next turn of the event loop.
//
// Each type is an event-type number made once during static initialisation,
// tagged with the event class OrgEvent, so every handler takes an OrgEvent (the
// compiler refuses a handler of another event class). Static event tables hold
// a reference to the variable and read it only when an event is dispatched, so
// the order of static initialisation across source files does not matter. Bind
// with ORG_EVENT (id 0, matching id 0 only); the main frame binds
// EVT_ORG_ENCLOSURE_REVERSE over the enclosure meters' ids with
// ORG_EVENT_RANGE(OrgCmd::EnclosureMeterFirst, OrgCmd::EnclosureMeterLast, ...).
//
// The events are wxBase events: the engine that posts them needs no GUI.
#include "model/OrgRedrawSink.h"

#include <wx/event.h>

// Every program event. It carries what a command event would: a text, an
// integer and a second integer (the extra long), and it behaves like one where
// that shows: it travels up to the parent windows when the receiver does not
// handle it, and a wait that keeps the user's input back (a save's wait) keeps
// it back too, as work it starts must not run inside such a wait.
class OrgEvent : public wxEvent, public wxEventBasicPayloadMixin {
public:
    explicit OrgEvent(wxEventType type = wxEVT_NULL, int id = 0);
    // The copy's text shares nothing with the original's, so a copy may cross
    // threads.
    OrgEvent(const OrgEvent& other);
    OrgEvent& operator=(const OrgEvent&) = delete;

    wxEvent* Clone() const override { return new OrgEvent(*this); }
    wxEventCategory GetEventCategory() const override { return wxEVT_CATEGORY_USER_INPUT; }
};

typedef void (wxEvtHandler::*OrgEventFunction)(OrgEvent&);
#define OrgEventHandler(func) wxEVENT_HANDLER_CAST(OrgEventFunction, func)

// Console panel: a control's state or lamp changed (carry an OrgRedrawNotice).
wxDECLARE_EVENT(EVT_ORG_DRAWSTOP_CHANGED, OrgEvent);
wxDECLARE_EVENT(EVT_ORG_BUTTON_CHANGED, OrgEvent);
wxDECLARE_EVENT(EVT_ORG_ENCLOSURE_CHANGED, OrgEvent);
// Made with the others; nothing posts it.
wxDECLARE_EVENT(EVT_ORG_SPARE, OrgEvent);
// Listening dialog: int = MIDI event code, extra long = second data byte.
wxDECLARE_EVENT(EVT_ORG_MIDI_LEARN, OrgEvent);
// MIDI monitor, processed at once: int = byte count << 24 | message word.
wxDECLARE_EVENT(EVT_ORG_MIDI_LOG, OrgEvent);
// Main frame, from the audio thread: int = load << 16 | right << 8 | left.
wxDECLARE_EVENT(EVT_ORG_AUDIO_LEVELS, OrgEvent);
// Main frame: string = full path of a disposition.
wxDECLARE_EVENT(EVT_ORG_OPEN_FILE, OrgEvent);
// Main frame: int = Setzer command, extra long = its value.
wxDECLARE_EVENT(EVT_ORG_SETZER_SELECT, OrgEvent);
wxDECLARE_EVENT(EVT_ORG_SETZER_SET, OrgEvent);
wxDECLARE_EVENT(EVT_ORG_CRESCENDO_CHANGED, OrgEvent);
wxDECLARE_EVENT(EVT_ORG_CRESCENDO_APPLY, OrgEvent);
// Main frame: id = OrgCmd::EnclosureMeter(index) of the meter whose direction flipped.
wxDECLARE_EVENT(EVT_ORG_ENCLOSURE_REVERSE, OrgEvent);
// Main frame: int = main volume 20..199.
wxDECLARE_EVENT(EVT_ORG_MAIN_VOLUME, OrgEvent);
// Main frame, from the audio thread: string = an error text for the user.
wxDECLARE_EVENT(EVT_ORG_ERROR, OrgEvent);
// Main frame, from the MIDI input thread: words wait in the input queue.
wxDECLARE_EVENT(EVT_ORG_MIDI_INPUT, OrgEvent);
// Main frame: int = fine tune in cents (-64..63).
wxDECLARE_EVENT(EVT_ORG_FINETUNE, OrgEvent);
// Main frame: string = a window title.
wxDECLARE_EVENT(EVT_ORG_SET_TITLE, OrgEvent);

// A static event table entry for one of the types above with id 0.
#define ORG_EVENT(type, func) wx__DECLARE_EVT1(type, 0, OrgEventHandler(func))
// The same for the ids `first` to `last`.
#define ORG_EVENT_RANGE(first, last, type, func)                                                   \
    wx__DECLARE_EVT2(type, first, last, OrgEventHandler(func))

// The three control-changed events carry the notice itself, never a bare
// control pointer: the control may be deleted, or the organ unloaded, while the
// event waits in the queue.
class OrgNoticeEvent : public OrgEvent {
public:
    explicit OrgNoticeEvent(const OrgRedrawNotice& notice);
    wxEvent* Clone() const override { return new OrgNoticeEvent(*this); }
    const OrgRedrawNotice& Notice() const { return notice_; }

private:
    OrgRedrawNotice notice_;
};

// The event type that carries notices of `kind`.
wxEventType RedrawEventType(OrgRedrawKind kind);

// The control a control-changed event is about, or null when it was deleted or
// the organ unloaded after posting (or the event carries no notice). Handlers
// take the control only from here.
OrgControl* NoticeTarget(const OrgEvent& event);

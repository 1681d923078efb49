#pragma once
// The program's own event types: the only road from the MIDI input and audio
// threads to the GUI thread, also used on the GUI thread to defer work to the
// next turn of the event loop.
//
// Each type is a plain event-type number made once during static
// initialisation; handlers take a wxCommandEvent. Static event tables hold a
// reference to the variable and read it only when an event is dispatched, so the
// order of static initialisation across source files does not matter. Bind with
// ORG_EVENT (id 0, matching id 0 only); the main frame binds
// EVT_ORG_ENCLOSURE_REVERSE over the enclosure meters' ids with
// EVT_COMMAND_RANGE(OrgEnclosureMeterFirstId, OrgEnclosureMeterLastId, ...).
#include "model/OrgRedrawSink.h"

#include <wx/event.h>

// Console panel: a control's state or lamp changed (carry an OrgRedrawNotice).
extern const wxEventType EVT_ORG_DRAWSTOP_CHANGED;
extern const wxEventType EVT_ORG_BUTTON_CHANGED;
extern const wxEventType EVT_ORG_ENCLOSURE_CHANGED;
// Made with the others; nothing posts it.
extern const wxEventType EVT_ORG_SPARE;
// Listening dialog: int = MIDI event code, extra long = second data byte.
extern const wxEventType EVT_ORG_MIDI_LEARN;
// MIDI monitor, processed at once: int = byte count << 24 | message word.
extern const wxEventType EVT_ORG_MIDI_LOG;
// Main frame, from the audio thread: int = load << 16 | right << 8 | left.
extern const wxEventType EVT_ORG_AUDIO_LEVELS;
// Main frame: string = full path of a disposition.
extern const wxEventType EVT_ORG_OPEN_FILE;
// Main frame: int = Setzer command, extra long = its value.
extern const wxEventType EVT_ORG_SETZER_SELECT;
extern const wxEventType EVT_ORG_SETZER_SET;
extern const wxEventType EVT_ORG_CRESCENDO_CHANGED;
extern const wxEventType EVT_ORG_CRESCENDO_APPLY;
// Main frame: id = 7310 + enclosure index of the meter whose direction flipped.
extern const wxEventType EVT_ORG_ENCLOSURE_REVERSE;
// Main frame: int = main volume 20..199.
extern const wxEventType EVT_ORG_MAIN_VOLUME;
// Main frame, from the audio thread: string = an error text for the user.
extern const wxEventType EVT_ORG_ERROR;
// Main frame, from the MIDI input thread: words wait in the input queue.
extern const wxEventType EVT_ORG_MIDI_INPUT;
// Main frame: int = fine tune in cents (-64..63).
extern const wxEventType EVT_ORG_FINETUNE;
// Main frame: string = a window title.
extern const wxEventType EVT_ORG_SET_TITLE;

// Window ids of the enclosure meters, which EVT_ORG_ENCLOSURE_REVERSE carries.
constexpr int OrgEnclosureMeterFirstId = 7310;
constexpr int OrgEnclosureMeterLastId = 7315;

// A static event table entry for one of the types above with id 0.
#define ORG_EVENT(type, func) EVT_COMMAND(0, type, func)

// The three control-changed events carry the notice itself, never a bare
// control pointer: the control may be deleted, or the organ unloaded, while the
// event waits in the queue.
class OrgNoticeEvent : public wxCommandEvent {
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
OrgControl* NoticeTarget(const wxCommandEvent& event);

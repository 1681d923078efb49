// The static event table of the receiver double lives in a source file of its
// own, built before or after the event types alike.
#include "support/RecordingReceiver.h"

#include "foundation/OrgCommandIds.h"

// clang-format off
wxBEGIN_EVENT_TABLE(RecordingReceiver, wxEvtHandler)
    ORG_EVENT(EVT_ORG_DRAWSTOP_CHANGED, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_BUTTON_CHANGED, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_ENCLOSURE_CHANGED, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_MIDI_LEARN, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_MIDI_LOG, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_AUDIO_LEVELS, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_OPEN_FILE, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_SETZER_SELECT, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_SETZER_SET, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_CRESCENDO_CHANGED, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_CRESCENDO_APPLY, RecordingReceiver::OnEvent)
    ORG_EVENT_RANGE(OrgCmd::EnclosureMeterFirst, OrgCmd::EnclosureMeterLast, EVT_ORG_ENCLOSURE_REVERSE,
                    RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_MAIN_VOLUME, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_ERROR, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_MIDI_INPUT, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_FINETUNE, RecordingReceiver::OnEvent)
    ORG_EVENT(EVT_ORG_SET_TITLE, RecordingReceiver::OnEvent)
wxEND_EVENT_TABLE()
// clang-format on

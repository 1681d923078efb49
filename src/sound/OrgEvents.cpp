#include "sound/OrgEvents.h"

// Made in this order; their values are never stored or compared across runs.
const wxEventType EVT_ORG_DRAWSTOP_CHANGED = wxNewEventType();
const wxEventType EVT_ORG_BUTTON_CHANGED = wxNewEventType();
const wxEventType EVT_ORG_ENCLOSURE_CHANGED = wxNewEventType();
const wxEventType EVT_ORG_SPARE = wxNewEventType();
const wxEventType EVT_ORG_MIDI_LEARN = wxNewEventType();
const wxEventType EVT_ORG_MIDI_LOG = wxNewEventType();
const wxEventType EVT_ORG_AUDIO_LEVELS = wxNewEventType();
const wxEventType EVT_ORG_OPEN_FILE = wxNewEventType();
const wxEventType EVT_ORG_SETZER_SELECT = wxNewEventType();
const wxEventType EVT_ORG_SETZER_SET = wxNewEventType();
const wxEventType EVT_ORG_CRESCENDO_CHANGED = wxNewEventType();
const wxEventType EVT_ORG_CRESCENDO_APPLY = wxNewEventType();
const wxEventType EVT_ORG_ENCLOSURE_REVERSE = wxNewEventType();
const wxEventType EVT_ORG_MAIN_VOLUME = wxNewEventType();
const wxEventType EVT_ORG_ERROR = wxNewEventType();
const wxEventType EVT_ORG_MIDI_INPUT = wxNewEventType();
const wxEventType EVT_ORG_FINETUNE = wxNewEventType();
const wxEventType EVT_ORG_SET_TITLE = wxNewEventType();

OrgNoticeEvent::OrgNoticeEvent(const OrgRedrawNotice& notice)
    : wxCommandEvent(RedrawEventType(notice.Kind()), 0), notice_(notice)
{
}

wxEventType RedrawEventType(OrgRedrawKind kind)
{
    switch (kind) {
    case OrgRedrawKind::ButtonChanged:
        return EVT_ORG_BUTTON_CHANGED;
    case OrgRedrawKind::EnclosureChanged:
        return EVT_ORG_ENCLOSURE_CHANGED;
    case OrgRedrawKind::DrawstopChanged:
    default:
        return EVT_ORG_DRAWSTOP_CHANGED;
    }
}

OrgControl* NoticeTarget(const wxCommandEvent& event)
{
    const auto* notice = dynamic_cast<const OrgNoticeEvent*>(&event);
    return notice != nullptr ? notice->Notice().Target() : nullptr;
}

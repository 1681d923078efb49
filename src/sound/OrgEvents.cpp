/*
 * Defines the program's event type numbers and the OrgEvent classes that carry them between
 * threads. Copying an OrgEvent deep-copies its text. A notice event takes its type from the
 * notice's kind through RedrawEventType, and NoticeTarget reads the control back out of a queued
 * notice event.
 */
#include "sound/OrgEvents.h"

// Made in this order; their values are never stored or compared across runs.
wxDEFINE_EVENT(EVT_ORG_DRAWSTOP_CHANGED, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_BUTTON_CHANGED, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_ENCLOSURE_CHANGED, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_SPARE, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_MIDI_LEARN, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_MIDI_LOG, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_AUDIO_LEVELS, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_OPEN_FILE, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_SETZER_SELECT, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_SETZER_SET, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_CRESCENDO_CHANGED, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_CRESCENDO_APPLY, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_ENCLOSURE_REVERSE, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_MAIN_VOLUME, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_ERROR, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_MIDI_INPUT, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_FINETUNE, OrgEvent);
wxDEFINE_EVENT(EVT_ORG_SET_TITLE, OrgEvent);

OrgEvent::OrgEvent(wxEventType type, int id) : wxEvent(id, type)
{
    // A plain wxEvent starts at propagation level zero and stays at its receiver; the maximum
    // level lets this one climb through every parent window.
    m_propagationLevel = wxEVENT_PROPAGATE_MAX;
}

OrgEvent::OrgEvent(const OrgEvent& other) : wxEvent(other), wxEventBasicPayloadMixin(other)
{
    SetString(other.GetString().Clone());
}

OrgNoticeEvent::OrgNoticeEvent(const OrgRedrawNotice& notice)
    : OrgEvent(RedrawEventType(notice.Kind()), 0), notice_(notice)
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
    // Drawstop changes, and any kind not listed above, share EVT_ORG_DRAWSTOP_CHANGED.
    default:
        return EVT_ORG_DRAWSTOP_CHANGED;
    }
}

OrgControl* NoticeTarget(const OrgEvent& event)
{
    // A plain OrgEvent of one of these types fails the cast and yields null instead of a control.
    const auto* notice = dynamic_cast<const OrgNoticeEvent*>(&event);
    return notice != nullptr ? notice->Notice().Target() : nullptr;
}

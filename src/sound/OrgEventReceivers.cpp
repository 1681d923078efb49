#include "sound/OrgEventReceivers.h"

#include "sound/OrgEvents.h"
#include "platform/OrgGlobals.h"
#include "foundation/MidiOutput.h"
#include "platform/RealTimeThread.h"
#include "sound/OrgSound.h"

#include <wx/thread.h>

#include <cassert>
#include <mutex>

namespace {

struct Receiver {
    // Held by every post while it queues, and by (un)registering. Taken by
    // the GUI thread and by threads that may allocate; never by the audio or
    // MIDI input threads.
    std::mutex lock;
    // Written under the lock; read without it only to ask whether one exists.
    std::atomic<wxEvtHandler*> handler{nullptr};
};

Receiver receivers[2];

Receiver& Of(OrgEventTarget target)
{
    return receivers[target == OrgEventTarget::MainFrame ? 0 : 1];
}

const OrgResetHook resetReceivers([] {
    for (Receiver& receiver : receivers) {
        std::lock_guard<std::mutex> guard(receiver.lock);
        receiver.handler = nullptr;
    }
});

} // namespace

void RegisterEventReceiver(OrgEventTarget target, wxEvtHandler* handler)
{
    assert(wxIsMainThread());
    Receiver& receiver = Of(target);
    std::lock_guard<std::mutex> guard(receiver.lock);
    receiver.handler = handler;
}

void UnregisterEventReceiver(OrgEventTarget target, wxEvtHandler* handler)
{
    assert(wxIsMainThread());
    Receiver& receiver = Of(target);
    std::lock_guard<std::mutex> guard(receiver.lock);
    if (receiver.handler == handler)
        receiver.handler = nullptr;
}

bool HasEventReceiver(OrgEventTarget target)
{
    return Of(target).handler.load(std::memory_order_acquire) != nullptr;
}

bool PostOrgEvent(OrgEventTarget target, const OrgEvent& event)
{
    NoteRealTimeWxCall();
    Receiver& receiver = Of(target);
    std::lock_guard<std::mutex> guard(receiver.lock);
    if (receiver.handler == nullptr)
        return false;
    // wxQueueEvent takes the handler's own lock and wakes the GUI thread; it
    // calls nothing of the window, so it is safe from any thread.
    wxQueueEvent(receiver.handler.load(std::memory_order_relaxed), event.Clone());
    return true;
}

bool PostOrgEvent(OrgEventTarget target, wxEventType type, int value)
{
    OrgEvent event(type, 0);
    event.SetInt(value);
    return PostOrgEvent(target, event);
}

bool QueueOrgEvent(wxEvtHandler* handler, const OrgEvent& event)
{
    NoteRealTimeWxCall();
    if (handler == nullptr)
        return false;
    wxQueueEvent(handler, event.Clone());
    return true;
}

bool ProcessOrgEventNow(wxEvtHandler* handler, OrgEvent& event)
{
    NoteRealTimeWxCall();
    return handler != nullptr && handler->ProcessEvent(event);
}

bool PostAudioLevels(int levels)
{
    return PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_AUDIO_LEVELS, levels);
}

void DrainRealTimeEvents()
{
    DrainAudioNotices();
    PollMidiInput();
}

void OrgEventRedrawSink::Post(const OrgRedrawNotice& notice)
{
    PostOrgEvent(OrgEventTarget::ConsolePanel, OrgNoticeEvent(notice));
}

OrgEventRedrawSink& PanelRedrawSink()
{
    static OrgEventRedrawSink sink;
    return sink;
}

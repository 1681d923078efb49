#include "files/OrgStatusLine.h"

#include "platform/OrgGlobals.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <atomic>

namespace {

std::atomic<OrgStatusLineListener*> listener_{nullptr};
// The toolbar's side, installed at start-up; used on the GUI thread only.
OrgStatusLineListener* display_ = nullptr;
// The latest progress from another thread, and whether a hand-over to the
// GUI thread is queued to show it.
std::atomic<int> pendingProgress_{0};
std::atomic<bool> progressQueued_{false};

const OrgResetHook reset([] {
    listener_ = nullptr;
    progressQueued_ = false;
});

// Runs `work` on the GUI thread: now when called there, else queued.
template <typename Work> void OnGuiThread(Work work)
{
    if (wxThread::IsMain()) {
        work();
        return;
    }
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter(work);
}

} // namespace

void SetStatusLineListener(OrgStatusLineListener* listener)
{
    listener_ = listener;
}

void SetStatusLineDisplay(OrgStatusLineListener* display)
{
    display_ = display;
}

void ShowToolbarStatus(const wxString& text)
{
    if (OrgStatusLineListener* listener = listener_.load())
        listener->SetStatusText(text);
    // A deep copy: the caller's string may share its buffer with its thread.
    const wxString copy(text.wc_str());
    OnGuiThread([copy] {
        if (OrgStatusLineListener* display = display_)
            display->SetStatusText(copy);
    });
}

void ShowToolbarProgress(int percent)
{
    if (OrgStatusLineListener* listener = listener_.load())
        listener->SetProgress(percent);
    if (wxThread::IsMain()) {
        if (OrgStatusLineListener* display = display_)
            display->SetProgress(percent);
        return;
    }
    pendingProgress_ = percent;
    // One hand-over at a time; it shows whatever value is latest when it runs.
    if (progressQueued_.exchange(true))
        return;
    OnGuiThread([] {
        progressQueued_ = false;
        if (OrgStatusLineListener* display = display_)
            display->SetProgress(pendingProgress_.load());
    });
}

void ShowToolbarProgressStyle(int style)
{
    if (OrgStatusLineListener* listener = listener_.load())
        listener->SetProgressStyle(style);
    OnGuiThread([style] {
        if (OrgStatusLineListener* display = display_)
            display->SetProgressStyle(style);
    });
}

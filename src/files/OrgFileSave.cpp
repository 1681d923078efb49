// One save at a time: the background writer of the definition and the user
// settings writer both wait here for a running save.
#include "foundation/ShowErrorBox.h"
#include "files/OrgStatusLine.h"
#include "files/OrgDispWriter.h"
#include "files/OrgFile.h"
#include "foundation/OrgClock.h"
#include "platform/BusyFeedback.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <chrono>
#include <exception>
#include <thread>

namespace {

constexpr int64_t WaitLimitMs = 5000;
constexpr int64_t ProgressStepMs = 50;

// Lets the GUI go on (repaints, timers, posted events) without user input.
void YieldWithoutUserInput()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
    else if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->ProcessPendingEvents();
}

void ReportDroppedSave()
{
    ShowErrorBox(_("The previous save has not finished within 5 seconds, so this save was not "
                   "made. Please try again."));
}

// Up while a wait runs, whatever way it ends.
class WaitMark {
public:
    explicit WaitMark(bool& flag) : flag_(flag) { flag_ = true; }
    ~WaitMark() { flag_ = false; }
    WaitMark(const WaitMark&) = delete;
    WaitMark& operator=(const WaitMark&) = delete;

private:
    bool& flag_;
};

} // namespace

bool OrgFile::WaitForSave()
{
    // Acquire: what the writer did is visible once the flag is seen down.
    if (!Saving.load(std::memory_order_acquire))
        return true;
    if (waitingForSave_)
        return false; // asked from an event handled inside the wait
    WaitMark mark(waitingForSave_);
    // No click or key closes the organ or starts another save under the wait.
    OrgInputBlock block;

    OrgClock& clock = GetClock();
    const int64_t start = clock.NowMs();
    const int64_t deadline = start + WaitLimitMs;
    ShowToolbarProgressStyle(1);
    ShowToolbarStatus(_("Waiting for save..."));
    ShowToolbarProgress(0);
    int64_t last = start;
    for (;;) {
        YieldWithoutUserInput();
        const int64_t now = clock.NowMs();
        if (now > deadline) {
            ShowToolbarStatus(wxString());
            return false;
        }
        const bool saving = Saving.load(std::memory_order_acquire);
        if (now > last + ProgressStepMs) {
            ShowToolbarProgress(static_cast<int>((now - start) * 100 / WaitLimitMs));
            last = now;
        }
        if (!saving)
            break;
        // A short nap instead of a spin: the writer needs the processor more.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ShowToolbarStatus(wxString());
    return true;
}

bool OrgFile::SaveDisposition(const wxString& path)
{
    if (waitingForSave_)
        return false;
    if (!WaitForSave()) {
        ReportDroppedSave();
        return false;
    }
    SaveDispThread::Start(*this, path);
    return true;
}

bool OrgFile::SaveSettings(const wxString& path, bool plain)
{
    settingsSaveFailed_ = false;
    if (waitingForSave_)
        return false;
    if (!WaitForSave()) {
        ReportDroppedSave();
        return false;
    }
    Saving = true;
    bool saved = false;
    wxString failure;
    try {
        saved = DoSave(path, plain);
    } catch (const std::exception& e) {
        failure = wxString::FromUTF8(e.what());
    } catch (...) {
        failure = _("Unknown error");
    }
    Saving = false;
    if (!failure.empty()) {
        ShowToolbarStatus(wxString());
        ShowErrorBox(wxString::Format(_("Could not save the settings to %s"), path) + "\n" +
                     failure);
    }
    return saved;
}

// One save at a time: the background writer of the definition and the user
// settings writer both wait here for a running save.
#include "foundation/ShowErrorBox.h"
#include "files/OrgStatusLine.h"
#include "files/OrgDispWriter.h"
#include "files/OrgFile.h"
#include "foundation/OrgClock.h"
#include "platform/BusyFeedback.h"
#include "platform/OrgGlobals.h"
#include "platform/ReplaceFile.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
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

// The tests' hook on the thread that writes a settings file.
std::mutex writeHookLock;
std::function<void()> writeHook;
const OrgResetHook resetWriteHook([] {
    const std::lock_guard<std::mutex> hold(writeHookLock);
    writeHook = nullptr;
});

replace_file::Problem WriteSettingsFile(const std::string& target, const std::string& bytes)
{
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> hold(writeHookLock);
        hook = writeHook;
    }
    if (hook)
        hook();
    return replace_file::ReplaceContents(target, bytes);
}

// Handles what the event loop has, the user's input among it, waiting at most
// `timeoutMs` for something to come.
void HandleEvents(wxEventLoopBase& loop, int timeoutMs)
{
    loop.DispatchTimeout(static_cast<unsigned long>(timeoutMs));
    if (wxAppConsole* app = wxAppConsole::GetInstance()) {
        app->ProcessPendingEvents();
        app->ProcessIdle();
    }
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

void OrgFile::SetSettingsWriteHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> hold(writeHookLock);
    writeHook = std::move(hook);
}

bool OrgFile::WriteWhileAnswering(const std::string& target, const std::string& bytes)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Without a running loop nobody could be answered: write here.
    if (loop == nullptr || !wxThread::IsMain())
        return WriteSettingsFile(target, bytes) == replace_file::Problem::None;

    // Opening, writing, syncing and renaming wait on the disk, which a loaded
    // machine may keep busy for seconds: the organ answers meanwhile. Only
    // the bytes cross; the writer touches nothing of the model.
    struct Write {
        std::atomic<bool> done{false};
        replace_file::Problem problem = replace_file::Problem::None;
    };
    auto write = std::make_shared<Write>();
    std::thread writer;
    try {
        writer = std::thread([write, target, bytes] {
            write->problem = WriteSettingsFile(target, bytes);
            write->done.store(true, std::memory_order_release);
            wxWakeUpIdle();
        });
    } catch (const std::exception&) {
        return WriteSettingsFile(target, bytes) == replace_file::Problem::None;
    }
    {
        // A save, a load or a close asked for meanwhile is refused.
        WaitMark mark(waitingForSave_);
        while (!write->done.load(std::memory_order_acquire))
            HandleEvents(*loop, 10);
    }
    writer.join();
    return write->problem == replace_file::Problem::None;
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

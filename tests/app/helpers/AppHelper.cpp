// The program itself (its application object: start-up, windows, exit) with a
// few steps of a test's own, for the tests that need the whole program as a
// process. The environment says what it does besides being the program:
//   PELMORA_APP_HOLD=<caption> boxes (modal dialogs) with this caption are answered OK
//                             once they have been open PELMORA_APP_HOLD_MS, all
//                             others at once; each is printed first as
//                             "box '<caption>' parent <class|none> splash <shown|gone>",
//                             a message box's text then as "box text '<text>'" (its
//                             line ends as spaces); PELMORA_APP_HOLD_MS=usr1 holds
//                             them until SIGUSR1 instead
// Each message the program asks its prompt to show is printed first as
// "says '<caption>' <message>", then its icon as "kind '<caption>' <error|
// warning|question|information|plain>", each question with a check box as
// "asks '<caption>' <question>"; a message box is answered once it is
// laid out on the screen, its width printed then as "box width <pixels>
// screen <pixels>". It prints "running" when the start-up is over.
//   PELMORA_APP_SCRIPT=windows-exit
//                             once the start-up file is loaded: opens every window
//                             of the program's own through its menu commands,
//                             prints "window <class> '<title>'" for each open one,
//                             "windows <n>", then chooses "Program exit"
//   PELMORA_APP_SCRIPT=report-load
//                             prints "organ '<disposition path>'" once an organ
//                             is loaded and its load is over, again for each
//                             other organ loaded later
//   PELMORA_APP_SCRIPT=settings-steps
//                             prints "organ '<disposition path>'" as report-load does,
//                             then takes one step at each SIGUSR1 and prints its name
//                             once it is over:
//                               saved     a tuning is chosen (a settings change) and
//                                         its delayed save has run
//                               reloaded  another tuning, then Reload at once
//                               editor    the disposition editor is asked for; prints
//                                         "editor open" or "editor refused" first
//                               exit      another tuning, then Program exit at once
//   PELMORA_APP_SCRIPT=record
//                             once the start-up file is loaded: draws the Great's first
//                             stop, holds its middle C, runs the Record command and
//                             prints "recording" once the recording runs (or "not
//                             recording"); after each Panic, however given, holds the
//                             key again, as the organist plays on, and prints "panic:
//                             record ticked" (or "unticked") as the Record item's menu
//                             shows it
//   PELMORA_APP_RECORD=<file> the recording chooser's answer (without it the real chooser asks)
//   PELMORA_APP_HOLD_START=1  holds the start-up on its GUI thread before the engine is
//                             built, as a start busy on loaded cores is (no event
//                             handled meanwhile): prints "start held", goes on at SIGUSR2
//   PELMORA_APP_WAV=<file>    the Wave dump chooser's answer (without it the real chooser asks)
//   PELMORA_APP_TERM=<moment> sends the program SIGTERM at that moment, prints "TERM",
//                             and answers no box from then on (the end has to):
//                               load          as a load makes its progress dialog
//                               box-next      as the box PELMORA_APP_HOLD names is about to
//                                             open; it opens once the end has closed the
//                                             main window
//                               box-shown     when the box PELMORA_APP_HOLD names shows
//                               box-answered  when that box has been answered OK
//                               wave-dump, record
//                                             once the start-up is over; when the end
//                                             then closes the main window, the Wave
//                                             dump's or the recording's chooser opens
//                               start         as the program's first handlers are in place,
//                                             before the settings are read
//                               settings-read once the settings are read, before the toolkit
//                                             starts
//                               splash        while only the splash is up, as the start-up
//                                             begins to build the engine
//                             and, once the start-up file is loaded, with a window the
//                             helper opens as a user does (clicks through the display)
//                             still open; it answers no box from then on, and prints
//                             "menu open" when a menu opens:
//                               control-menu  the right-click menu of the Great's first stop
//                               editor-menu   the disposition editor's "..." menu
//                               finetune-special
//                                             Settings > Finetune... > Special, both up
//                               midi-crescendo
//                                             Settings > MIDI... > spec.A/D > Crescendo, both up
//                               editor-replace
//                                             the disposition editor's "..." menu, "New..." by
//                                             its letter, the loaded disposition's name typed
//                                             into the chooser and Return: the toolkit's own
//                                             question whether to replace the file, over the
//                                             chooser, prints "toolkit box up" once shown
#include "app/OrgApp.h"
#include "app/OrgAppHooks.h"
#include "app/OrgFrame.h"
#include "app/OrgProgressDlg.h"
#include "app/WavDump.h"
#include "app/wxSplashScreenModal.h"
#include "console/PelmorPanel.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "files/OrgLoadProgress.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgShutdown.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "platform/GtkDialogs.h"
#include "sound/OrgSound.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

// The helper ends through the program's own exit; what the libraries keep
// until then is not a leak worth reporting.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

// The steps of PELMORA_APP_SCRIPT=settings-steps the test has asked for.
std::atomic<int> stepsAsked{0};

extern "C" void AskNextStep(int)
{
    stepsAsked.fetch_add(1);
}

// PELMORA_APP_HOLD_MS=usr1: the test lets the held boxes go.
std::atomic<bool> boxesLetGo{false};

extern "C" void LetBoxesGo(int)
{
    boxesLetGo.store(true);
}

// PELMORA_APP_HOLD_START=1: the test lets the start go on.
std::atomic<bool> startLetGo{false};

extern "C" void LetStartGo(int)
{
    startLetGo.store(true);
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The window's own class, also for those without wx class information.
wxString ClassName(const wxWindow& window)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(window).name(), nullptr, nullptr, &status);
    const wxString text =
        status == 0 && name != nullptr ? wxString(name) : wxString(typeid(window).name());
    std::free(name);
    return text;
}

// Whether an organ is loaded and no load or progress dialog runs: the moment
// a script's first step may act on the organ.
bool OrganReady(const OrgFrame* frame)
{
    return frame != nullptr && theOrgan != nullptr && !frame->IsLoading() &&
           OrgProgressDlg::Active() == nullptr;
}

void Print(const wxString& line)
{
    std::printf("%s\n", line.utf8_str().data());
    std::fflush(stdout);
}

// The program's boxes and choosers as they are, with the Wave dump's chooser
// answered when PELMORA_APP_WAV names a file; `beforeBox` runs as a box is
// about to open.
class HelperPrompt final : public OrgPrompt {
public:
    HelperPrompt(OrgPrompt& real, std::function<void(const wxString&)> beforeBox)
        : real_(real), beforeBox_(std::move(beforeBox))
    {
    }
    int ShowMessage(const wxString& message, const wxString& caption, long style,
                    wxWindow* parent) override
    {
        Print("says '" + caption + "' " + message);
        Print("kind '" + caption + "' " + Kind(style));
        beforeBox_(caption);
        return real_.ShowMessage(message, caption, style, parent);
    }
    OrgCheckedAnswer AskWithCheckBox(const wxString& question, const wxString& caption,
                                     const wxString& checkLabel, wxWindow* parent) override
    {
        Print("asks '" + caption + "' " + question);
        return real_.AskWithCheckBox(question, caption, checkLabel, parent);
    }
    wxString ChooseOpenFile(const wxString& title, const wxString& wildcard, const wxString& folder,
                            wxWindow* parent, const wxString& proposed) override
    {
        const std::string wav = Env("PELMORA_APP_WAV");
        if (wav.empty())
            return real_.ChooseOpenFile(title, wildcard, folder, parent, proposed);
        return wxString::FromUTF8(wav);
    }
    wxString ChooseSaveFile(const wxString& title, const wxString& wildcard, const wxString& folder,
                            wxWindow* parent) override
    {
        const std::string take = Env("PELMORA_APP_RECORD");
        if (!take.empty())
            return wxString::FromUTF8(take);
        return real_.ChooseSaveFile(title, wildcard, folder, parent);
    }

private:
    static wxString Kind(long style)
    {
        if (style & wxICON_ERROR)
            return "error";
        if (style & wxICON_WARNING)
            return "warning";
        if (style & wxICON_QUESTION)
            return "question";
        if (style & wxICON_INFORMATION)
            return "information";
        return "plain";
    }

    OrgPrompt& real_;
    std::function<void(const wxString&)> beforeBox_;
};

// The dialogs whose modal loop runs now, the program's choosers among them,
// which the framework keeps out of its list of top-level windows.
class ModalDialogsSeen final : public wxModalDialogHook {
public:
    ModalDialogsSeen() { Register(); }
    ~ModalDialogsSeen() override { Unregister(); }
    const std::vector<wxDialog*>& Open() const { return open_; }

protected:
    int Enter(wxDialog* dialog) override
    {
        open_.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        open_.erase(std::remove(open_.begin(), open_.end(), dialog), open_.end());
    }

private:
    std::vector<wxDialog*> open_;
};

class HelperApp : public OrgApp {
public:
    HelperApp()
    {
        // The base has read the settings; the toolkit starts after this.
        if (Env("PELMORA_APP_TERM") == "settings-read")
            Terminate();
    }

    bool OnInit() override
    {
        hold_ = wxString::FromUTF8(Env("PELMORA_APP_HOLD"));
        holdMs_ = std::atoi(Env("PELMORA_APP_HOLD_MS").c_str());
        holdUntilSignal_ = Env("PELMORA_APP_HOLD_MS") == "usr1";
        if (holdUntilSignal_)
            ::signal(SIGUSR1, LetBoxesGo);
        script_ = Env("PELMORA_APP_SCRIPT");
        term_ = Env("PELMORA_APP_TERM");
        SetPrompt(&prompt_);
        if (script_ == "settings-steps")
            ::signal(SIGUSR1, AskNextStep);
        if (Env("PELMORA_APP_HOLD_START") == "1") {
            ::signal(SIGUSR2, LetStartGo);
            AppHooks().startMidi = [start = AppHooks().startMidi] {
                Print("start held");
                // Bounded, so that a test that never lets go leaves no process behind.
                const auto end = Clock::now() + std::chrono::seconds(120);
                while (!startLetGo.load() && Clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                start();
            };
        }
        if (term_ == "splash") {
            AppHooks().startMidi = [this, start = AppHooks().startMidi] {
                Terminate();
                start();
            };
        }
        if (term_ == "load")
            SetOrgProgressFactory([this](const wxString& title, const wxString& message,
                                         int maximum, wxWindow* parent) {
                auto dialog = MakeProgressDialog(title, message, maximum, parent);
                Terminate();
                return dialog;
            });
        // Runs inside every box's own loop as well as in the main loop.
        watch_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        watch_.Start(50);
        if (!OrgApp::OnInit())
            return false;
        started_ = true;
        if (OrgFrame* frame = GetMainFrame())
            frame->Bind(wxEVT_CLOSE_WINDOW, &HelperApp::OnMainClose, this);
        Print("running");
        return true;
    }
    int OnExit() override
    {
        watch_.Stop();
        return OrgApp::OnExit();
    }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU_OPEN && !menuOpened_) {
            menuOpened_ = true;
            Print("menu open");
        }
        // After the command's own handler.
        if (script_ == "record" && event.GetEventType() == wxEVT_MENU &&
            event.GetId() == OrgCmd::Panic)
            CallAfter([] { PlayOnAfterPanic(); });
        return OrgApp::FilterEvent(event);
    }

private:
    using Clock = std::chrono::steady_clock;

    // Sends SIGTERM and waits for the end to close the main window. The
    // bound is only there so that an end that never closes it shows as a
    // program still running (the test waits as long for the exit): a
    // sanitizer build on a loaded machine took more than 10 s to get there.
    void TerminateAndAwaitClose()
    {
        Terminate();
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (!closeSeen_ && Clock::now() < end)
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->DispatchTimeout(10);
        if (!closeSeen_)
            Print("no close of the main window");
    }

    // SIGTERM as the session or `kill` sends it; its handler runs later.
    void Terminate()
    {
        if (termSent_)
            return;
        termSent_ = true;
        Print("TERM");
        ::kill(::getpid(), SIGTERM);
    }

    // Runs before the frame's own close handler.
    void OnMainClose(wxCloseEvent& event)
    {
        event.Skip();
        closeSeen_ = true;
        if (!termSent_ || chooserAsked_ || !appExiting.load(std::memory_order_relaxed) ||
            (term_ != "wave-dump" && term_ != "record"))
            return;
        chooserAsked_ = true;
        // After the close, as a command queued before it would come.
        CallAfter([this] {
            Print("chooser");
            if (term_ == "wave-dump")
                ShowWaveDump();
            else if (theSound != nullptr)
                theSound->OpenWAV();
        });
    }

    void Tick()
    {
        if (started_ && (term_ == "wave-dump" || term_ == "record"))
            Terminate();
        AnswerBoxes();
        if (started_ && script_ == "windows-exit")
            StepWindowsThenExit();
        if (started_ && script_ == "report-load")
            ReportEachLoad();
        if (started_ && script_ == "settings-steps")
            StepSettings();
        if (started_ && script_ == "record")
            StartRecording();
        if (started_ && !termSent_)
            StepToTheWindowNamed();
    }

    // What the moment opens: a menu command (0: the stop's right-click), then
    // in the window that opens, a notebook page and the button clicked there.
    struct Opening {
        int command;
        const char* page;
        const char* button;
        bool menu; // the click opens a menu rather than a dialog
    };
    const Opening* MomentOpening() const
    {
        static const std::map<std::string, Opening> openings = {
            {"control-menu", {0, "", "", true}},
            {"editor-menu", {OrgCmd::DispositionEditor, "", "...", true}},
            {"finetune-special", {OrgCmd::TuneSettings, "", "Special", false}},
            {"midi-crescendo", {OrgCmd::MidiSettings, "spec.A/D", "Crescendo", false}},
            {"editor-replace", {OrgCmd::DispositionEditor, "", "...", true}},
        };
        const auto at = openings.find(term_);
        return at != openings.end() ? &at->second : nullptr;
    }

    static int ModalDialogs()
    {
        int count = 0;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog != nullptr && dialog->IsModal() && dialog->IsShown())
                ++count;
        }
        return count;
    }

    // The button labelled `label` under `window`, shown.
    static wxButton* FindButton(wxWindow* window, const wxString& label)
    {
        for (wxWindow* child : window->GetChildren()) {
            if (auto* button = dynamic_cast<wxButton*>(child);
                button != nullptr && button->GetLabel() == label && button->IsShownOnScreen())
                return button;
            if (wxButton* inner = FindButton(child, label))
                return inner;
        }
        return nullptr;
    }

    static void ShowPage(wxWindow* window, const wxString& text)
    {
        for (wxWindow* child : window->GetChildren()) {
            if (auto* book = dynamic_cast<wxNotebook*>(child)) {
                for (size_t page = 0; page < book->GetPageCount(); ++page)
                    if (book->GetPageText(page) == text && book->GetSelection() != int(page))
                        book->SetSelection(page);
            }
            ShowPage(child, text);
        }
    }

    // A click through the display at `point` of `window`, as a user makes it.
    void ClickAt(wxWindow& window, const wxPoint& point, wxMouseButton button)
    {
        const auto now = Clock::now();
        // One click at a time: the last one may still be on its way.
        if (now - lastClick_ < std::chrono::milliseconds(1500))
            return;
        lastClick_ = now;
        wxUIActionSimulator simulator;
        simulator.MouseMove(window.ClientToScreen(point));
        simulator.MouseClick(button);
    }

    // Opens the moment's windows one after the other, then sends the signal
    // with all of them up.
    void StepToTheWindowNamed()
    {
        const Opening* opening = MomentOpening();
        OrgFrame* frame = GetMainFrame();
        if (opening == nullptr || frame == nullptr)
            return;
        if (term_ == "editor-replace" && menuOpened_) {
            StepToTheToolkitsQuestion();
            return;
        }
        if (step_ == 0) {
            if (!OrganReady(frame))
                return;
            step_ = 1;
            // Its dialog runs its own loop: not inside this tick.
            if (opening->command != 0)
                CallAfter([frame, command = opening->command] { frame->RunMenuCommand(command); });
            return;
        }
        if (opening->menu ? menuOpened_ : ModalDialogs() >= 2) {
            Terminate();
            return;
        }
        if (opening->command == 0) {
            PelmorPanel* panel = GetMainPanel();
            const OrgRect16 r = theOrgan->Manuals[1].stops[0]->GetRect();
            if (panel != nullptr && panel->IsShownOnScreen())
                ClickAt(*panel,
                        wxPoint(r.x + r.width / 2 + panel->ConsoleOrigin.x,
                                r.y + r.height / 2 + panel->ConsoleOrigin.y),
                        wxMOUSE_BTN_RIGHT);
            return;
        }
        for (wxWindow* window : wxTopLevelWindows) {
            if (window == frame || !window->IsShown())
                continue;
            if (*opening->page != '\0')
                ShowPage(window, opening->page);
            if (wxButton* button = FindButton(window, opening->button)) {
                window->Raise();
                ClickAt(*button, wxPoint(button->GetSize().x / 2, button->GetSize().y / 2),
                        wxMOUSE_BTN_LEFT);
                return;
            }
        }
    }

    // From the editor's "..." menu on, as a user goes: "New..." by its letter
    // in the menu, which has the keyboard; the name of the loaded
    // disposition typed into the chooser once it has the keyboard, and
    // Return, again while the name's completion takes it; the signal once
    // the toolkit's question is on the screen. The keys go from outside this
    // tick: the question's loop runs inside the one that sent the key.
    void StepToTheToolkitsQuestion()
    {
        using Query = int (*)(void*);
        static const auto mapped =
            reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
        static const auto active =
            reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_window_is_active"));
        if (mapped == nullptr || active == nullptr || theOrgan == nullptr)
            return;
        if (!newChosen_) {
            newChosen_ = true;
            CallAfter([] { wxUIActionSimulator().Char('n'); });
            return;
        }
        for (void* box : ShownNativeDialogs()) {
            bool own = false;
            for (const wxWindow* window : wxTopLevelWindows)
                own = own || window->GetHandle() == box;
            for (const wxDialog* dialog : modalDialogs_.Open())
                own = own || dialog->GetHandle() == box;
            if (!own && mapped(box) != 0) {
                Print("toolkit box up");
                Terminate();
                return;
            }
        }
        const auto now = Clock::now();
        if (now - lastClick_ < std::chrono::milliseconds(1500))
            return;
        for (wxDialog* dialog : modalDialogs_.Open()) {
            auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
            if (chooser == nullptr || chooser->GetHandle() == nullptr ||
                mapped(chooser->GetHandle()) == 0)
                continue;
            lastClick_ = now;
            if (active(chooser->GetHandle()) == 0) {
                chooser->Raise();
            } else if (!nameTyped_) {
                nameTyped_ = true;
                const std::string name =
                    wxFileName(theOrgan->DispositionPath).GetFullName().utf8_string();
                CallAfter([name] {
                    wxUIActionSimulator keys;
                    keys.Text(name.c_str());
                    keys.Char(WXK_RETURN);
                });
            } else {
                CallAfter([] { wxUIActionSimulator().Char(WXK_RETURN); });
            }
            return;
        }
    }

    void AnswerBoxes()
    {
        // Only the newest box is answered, as a user can only answer the box
        // on top: ending an outer box's loop from inside another box's loop
        // would end the inner loop instead, leaving the outer one running.
        wxDialog* newest = nullptr;
        for (wxWindow* window : wxTopLevelWindows) {
            // The progress dialog of a load goes its own way.
            auto* box = dynamic_cast<wxDialog*>(window);
            if (box == nullptr || !box->IsModal() || dynamic_cast<OrgProgressDlg*>(box) != nullptr)
                continue;
            auto seen = boxes_.find(box);
            if (seen == boxes_.end()) {
                bool splash = false;
                for (wxWindow* other : wxTopLevelWindows)
                    if (dynamic_cast<wxSplashScreenModal*>(other) != nullptr && other->IsShown())
                        splash = true;
                wxWindow* parent = box->GetParent();
                Print("box '" + box->GetTitle() + "' parent " +
                      (parent != nullptr ? ClassName(*parent) : wxString("none")) + " splash " +
                      (splash ? "shown" : "gone"));
                if (auto* message = dynamic_cast<wxMessageDialogBase*>(box)) {
                    wxString text = message->GetMessage();
                    text.Replace("\n", " ");
                    Print("box text '" + text + "'");
                }
                seen = boxes_.emplace(box, Box{Clock::now(), ++shownBoxes_, false}).first;
            }
            if (newest == nullptr || seen->second.order > boxes_.at(newest).order)
                newest = box;
        }
        // From the signal on, the end answers them; so it does the windows a
        // moment opens. A moment that opens a menu opens no box of its own,
        // so a box on its way (the editor's question on opening) is answered
        // as a user would, or it would hold off the click on the menu.
        const Opening* opening = MomentOpening();
        if (newest == nullptr || termSent_ || (step_ != 0 && opening != nullptr && !opening->menu) ||
            (term_ == "editor-replace" && menuOpened_))
            return;
        // A message box is answered once it is on the screen, as a user reads
        // it, and its width is told then.
        if (dynamic_cast<wxMessageDialogBase*>(newest) != nullptr && !Measured(*newest))
            return;
        const bool held = newest->GetTitle() == hold_;
        if (held && term_ == "box-shown") {
            Terminate();
            return;
        }
        if (held && holdUntilSignal_ ? boxesLetGo.load()
                                     : Clock::now() - boxes_.at(newest).shown >=
                                           std::chrono::milliseconds(held ? holdMs_ : 0)) {
            boxes_.erase(newest);
            newest->EndModal(wxID_OK);
            if (held && term_ == "box-answered")
                Terminate();
        }
    }

    // Prints "box width <pixels> screen <pixels>" for a message box once the
    // toolkit has laid it out on the screen; false until then (for at most a
    // few seconds, after which "box width unknown" goes).
    bool Measured(wxDialog& box)
    {
        Box& seen = boxes_.at(&box);
        if (seen.measured)
            return true;
        using Query = int (*)(void*);
        static const auto mapped =
            reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
        static const auto width =
            reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
        void* widget = box.GetHandle();
        const bool laidOut = mapped != nullptr && width != nullptr && widget != nullptr &&
                             mapped(widget) != 0 && width(widget) > 1;
        if (!laidOut && Clock::now() - seen.shown < std::chrono::seconds(10))
            return false;
        seen.measured = true;
        Print(laidOut ? wxString::Format("box width %d screen %d", width(widget),
                                         wxGetDisplaySize().GetWidth())
                      : wxString("box width unknown"));
        return true;
    }

    void ReportLoad()
    {
        OrgFrame* frame = GetMainFrame();
        if (step_ != 0 || !OrganReady(frame))
            return;
        step_ = 1;
        Print("organ '" + theOrgan->DispositionPath + "'");
    }

    void ReportEachLoad()
    {
        OrgFrame* frame = GetMainFrame();
        if (!OrganReady(frame) || theOrgan->DispositionPath == reported_)
            return;
        reported_ = theOrgan->DispositionPath;
        Print("organ '" + theOrgan->DispositionPath + "'");
    }

    void StepSettings()
    {
        OrgFrame* frame = GetMainFrame();
        if (frame == nullptr || stepping_ || frame->IsLoading() ||
            OrgProgressDlg::Active() != nullptr)
            return;
        if (step_ == 0) {
            ReportLoad();
            return;
        }
        if (waitingForSave_) {
            if (theOrgan == nullptr || frame->IsSaveTimerRunning() || theOrgan->SettingsModified)
                return;
            waitingForSave_ = false;
            Print("saved");
        }
        if (stepsTaken_ >= stepsAsked.load() || theOrgan == nullptr)
            return;
        // Outside this timer's handler: a box a step opens needs the timer
        // to be answered.
        stepping_ = true;
        const int step = ++stepsTaken_;
        CallAfter([this, step] {
            TakeSettingsStep(step);
            stepping_ = false;
        });
    }

    void TakeSettingsStep(int step)
    {
        OrgFrame* frame = GetMainFrame();
        if (frame == nullptr)
            return;
        frame->RunMenuCommand(OrgCmd::TuningSystem(step));
        if (step == 1) {
            waitingForSave_ = frame->IsSaveTimerRunning();
            if (!waitingForSave_)
                Print("no change");
        } else if (step == 2) {
            frame->RunMenuCommand(OrgCmd::Reload);
            Print("reloaded");
        } else if (step == 3) {
            frame->RunMenuCommand(OrgCmd::DispositionEditor);
            Print(GetDispoEdLink() != nullptr ? "editor open" : "editor refused");
            Print("editor");
        } else if (step == 4) {
            Print("exit");
            frame->RunMenuCommand(OrgCmd::Exit);
        }
    }

    void StartRecording()
    {
        OrgFrame* frame = GetMainFrame();
        if (step_ != 0 || !OrganReady(frame))
            return;
        step_ = 1;
        // Outside this timer's handler, as a command from the menu runs.
        CallAfter([] {
            OrgFrame* frame = GetMainFrame();
            if (frame == nullptr || theOrgan == nullptr)
                return;
            theOrgan->Manuals[Great].stops[0]->SetState(true);
            HoldMiddleC();
            frame->RunMenuCommand(OrgCmd::Record);
            Print(theSound != nullptr && theSound->wavFile.load() != nullptr ? "recording"
                                                                             : "not recording");
        });
    }

    static constexpr int Great = 1;

    static void HoldMiddleC()
    {
        constexpr int MiddleC = 60;
        MidiLock lock;
        theOrgan->Manuals[Great].SetKeyState(MiddleC, 64, false, nullptr);
    }

    // The Panic let every key go: the key is held again, and the Record
    // item's tick told as its menu shows it once opened.
    static void PlayOnAfterPanic()
    {
        OrgFrame* frame = GetMainFrame();
        if (frame == nullptr || theOrgan == nullptr)
            return;
        HoldMiddleC();
        wxMenu* menu = nullptr;
        wxMenuItem* record = frame->GetMenuBar()->FindItem(OrgCmd::Record, &menu);
        if (record == nullptr)
            return;
        frame->DoMenuUpdates(menu);
        Print(record->IsChecked() ? "panic: record ticked" : "panic: record unticked");
    }

    void StepWindowsThenExit()
    {
        OrgFrame* frame = GetMainFrame();
        if (step_ == 0) {
            if (!OrganReady(frame))
                return;
            step_ = 1;
            for (int command : {OrgCmd::WaveDump, OrgCmd::MidiLog, OrgCmd::SetzerPanel,
                                OrgCmd::CouplerSettings, OrgCmd::ViewDivided})
                frame->RunMenuCommand(command);
            return;
        }
        if (step_ == 1) {
            step_ = 2;
            int count = 0;
            for (wxWindow* window : wxTopLevelWindows) {
                if (window == frame || !window->IsShown())
                    continue;
                Print(wxString("window ") + ClassName(*window) + " '" + window->GetLabel() + "'");
                ++count;
            }
            Print(wxString::Format("windows %d", count));
            frame->RunMenuCommand(OrgCmd::Exit);
        }
    }

    HelperPrompt prompt_{GetPrompt(), [this](const wxString& caption) {
                             if (term_ == "box-next" && caption == hold_)
                                 TerminateAndAwaitClose();
                         }};
    wxTimer watch_;
    ModalDialogsSeen modalDialogs_;
    wxString hold_;
    int holdMs_ = 0;
    // The organ report-load told of last.
    wxString reported_;
    bool holdUntilSignal_ = false;
    std::string script_;
    std::string term_;
    bool termSent_ = false;
    bool chooserAsked_ = false;
    bool closeSeen_ = false;
    bool started_ = false;
    bool menuOpened_ = false;
    bool newChosen_ = false;
    bool nameTyped_ = false;
    Clock::time_point lastClick_;
    int step_ = 0;
    int stepsTaken_ = 0;
    bool waitingForSave_ = false;
    bool stepping_ = false;
    struct Box {
        Clock::time_point shown;
        long order;
        bool measured = false;
    };
    std::map<wxWindow*, Box> boxes_;
    long shownBoxes_ = 0;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(HelperApp);

namespace {

// PELMORA_APP_TERM=start: the signal as soon as the program's first handlers
// are in place, before anything else of it runs.
void TermAtStart()
{
    if (Env("PELMORA_APP_TERM") != "start")
        return;
    Print("TERM");
    ::kill(::getpid(), SIGTERM);
}

} // namespace

int main(int argc, char** argv)
{
    return RunPelmora(argc, argv, TermAtStart);
}

// The program reaches its application object through GetOrgApp().
[[maybe_unused]] static HelperApp& (*const unusedGetApp)() = &wxGetApp;

#include "app/OrgApp.h"

#include "app/OrgAppHooks.h"
#include "sound/OrgEvents.h"
#include "app/OrgFrame.h"
#include "app/OrgInstanceLink.h"
#include "app/OrgProgressDlg.h"
#include "app/OrgVersion.h"
#include "app/OrgWiring.h"
#include "app/wxSplashScreenModal.h"
#include "console/OrgFontPainter.h"
#include "console/OrgTuneList.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgFileConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgShutdown.h"
#include "foundation/OrgTrace.h"
#include "midi/OrgMidi.h"
#include "platform/MidiPorts.h"
#include "platform/AlsaPcm.h"
#include "platform/EndWatch.h"
#include "platform/JackClients.h"
#include "platform/JackLookup.h"
#include "platform/GtkDialogs.h"
#include "platform/KeepAwake.h"
#include "platform/StartArguments.h"
#include "sound/OrgSound.h"

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

OrgUiLanguage ChooseUiLanguage(int setting, const wxString& systemCanonicalName)
{
    // The numbers of earlier versions' language list.
    constexpr int GermanFirst = 89;
    constexpr int GermanLast = 94;
    constexpr int Hungarian = 102;
    if (setting == 0) {
        const wxString name = systemCanonicalName.Lower();
        if (name.StartsWith("de"))
            return OrgUiLanguage::German;
        if (name.StartsWith("hu"))
            return OrgUiLanguage::Hungarian;
        return OrgUiLanguage::English;
    }
    if (setting >= GermanFirst && setting <= GermanLast)
        return OrgUiLanguage::German;
    if (setting == Hungarian)
        return OrgUiLanguage::Hungarian;
    return OrgUiLanguage::English;
}

wxString ChooseStartupFile(const OrgStartupChoice& choice)
{
    if (!choice.firstArgument.empty())
        return choice.firstArgument;
    if (choice.autoLoadFirstFile)
        return choice.recentFile1;
    if (!choice.autoLoadInhibit)
        return choice.autoLoadFile;
    return wxString();
}

namespace {

// A box shown while the splash is up (the engine's, about a plug-in or a
// device) would take the splash as its parent, and the splash's own timer
// would then destroy the box under its open modal loop. So the splash goes
// first, and the box stands on the main frame, or on its own before there is
// one.
class StartupPrompt final : public OrgPrompt {
public:
    StartupPrompt(OrgPrompt& inner, wxWeakRef<wxSplashScreenModal>& splash, OrgFrame* const& frame)
        : inner_(inner), splash_(splash), frame_(frame)
    {
    }

    int ShowMessage(const wxString& message, const wxString& caption, long style,
                    wxWindow* parent) override
    {
        return inner_.ShowMessage(message, caption, style, Prepare(parent));
    }
    OrgCheckedAnswer AskWithCheckBox(const wxString& question, const wxString& caption,
                                     const wxString& checkLabel, wxWindow* parent) override
    {
        return inner_.AskWithCheckBox(question, caption, checkLabel, Prepare(parent));
    }
    wxString ChooseOpenFile(const wxString& title, const wxString& wildcard, const wxString& folder,
                            wxWindow* parent, const wxString& proposed) override
    {
        return inner_.ChooseOpenFile(title, wildcard, folder, Prepare(parent), proposed);
    }
    wxString ChooseSaveFile(const wxString& title, const wxString& wildcard, const wxString& folder,
                            wxWindow* parent) override
    {
        return inner_.ChooseSaveFile(title, wildcard, folder, Prepare(parent));
    }

private:
    wxWindow* Prepare(wxWindow* parent)
    {
        if (wxSplashScreenModal* splash = splash_) {
            // At once, not at the next idle time: until it is gone the
            // toolkit could still choose it as the box's parent.
            if (parent == splash)
                parent = nullptr;
            splash->Hide();
            delete splash;
        }
        if (parent == nullptr && frame_ != nullptr && frame_->IsShown())
            parent = frame_;
        return parent;
    }

    OrgPrompt& inner_;
    wxWeakRef<wxSplashScreenModal>& splash_;
    OrgFrame* const& frame_;
};

// Puts the prompt of before back when the start-up is over.
class ScopedPrompt {
public:
    explicit ScopedPrompt(OrgPrompt* prompt) : previous_(SetPrompt(prompt)) {}
    ~ScopedPrompt() { SetPrompt(previous_); }
    ScopedPrompt(const ScopedPrompt&) = delete;
    ScopedPrompt& operator=(const ScopedPrompt&) = delete;

private:
    OrgPrompt* previous_;
};

} // namespace

// The dialogs whose modal loop runs now, outermost first: a dialog opened
// from a dialog runs its loop inside the other's, and only the innermost loop
// can be ended. Ending an outer one first would only hide it and leave its
// loop running for ever.
class OrgModalDialogs final : public wxModalDialogHook {
public:
    OrgModalDialogs() { Register(); }
    wxDialog* Innermost() const { return open_.empty() ? nullptr : open_.back(); }
    // Whether `handle` is the native window of one of them (a chooser, which
    // the framework keeps out of its list of top-level windows).
    bool HasHandle(const void* handle) const
    {
        return std::any_of(open_.begin(), open_.end(),
                           [handle](const wxDialog* dialog) { return dialog->GetHandle() == handle; });
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        open_.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto at = std::find(open_.rbegin(), open_.rend(), dialog);
        if (at != open_.rend())
            open_.erase(std::next(at).base());
    }

private:
    std::vector<wxDialog*> open_;
};

namespace {

// The signals that end a session (see OrgApp::InstallSignalHandlers).
constexpr int SessionSignals[] = {SIGTERM, SIGHUP, SIGINT};

// How long the program's end (a session's, or its window's close) waits
// for the JACK server's answer before it gives the program's clients up: a server that runs answers in far less,
// also on a busy machine.
constexpr int EndProbeMs = 2000;

// The first of them that came before the application's own handlers were in
// place; 0 for none.
volatile std::sig_atomic_t signalBeforeStart = 0;

// Whether RunPelmora put the first handlers in place, and which of the
// signals the start inherited ignored (as it found them then).
bool firstHandlersInstalled = false;
bool inheritedIgnored[std::size(SessionSignals)] = {};

extern "C" void NoteSignalBeforeStart(int signal)
{
    if (signalBeforeStart == 0)
        signalBeforeStart = signal;
}

// A start that ignores SIGHUP or SIGINT keeps ignoring them: `nohup` outlives
// its terminal, and a job started in the background of a script is not meant
// for the terminal's Ctrl+C. SIGTERM always ends the session.
bool IgnoredAtStart(int signal)
{
    if (signal == SIGTERM)
        return false;
    for (size_t at = 0; at < std::size(SessionSignals); ++at)
        if (SessionSignals[at] == signal && firstHandlersInstalled)
            return inheritedIgnored[at];
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// The toolkit's handlers of the session's signals, which WatchThenHandle
// passes each signal on to.
struct sigaction toolkitActions[std::size(SessionSignals)] = {};

// The signal also wakes the end's watcher, which needs no main thread: one
// held by a JACK server that does not answer would never handle it.
extern "C" void WatchThenHandle(int signal, siginfo_t* info, void* context)
{
    EndWatchSignal();
    for (size_t at = 0; at < std::size(SessionSignals); ++at) {
        if (SessionSignals[at] != signal)
            continue;
        const struct sigaction& next = toolkitActions[at];
        if ((next.sa_flags & SA_SIGINFO) != 0 && next.sa_sigaction != nullptr)
            next.sa_sigaction(signal, info, context);
        else if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN)
            next.sa_handler(signal);
    }
}

} // namespace

int RunPelmora(int argc, char** argv, void (*handlersInPlace)())
{
    // Before the settings are read and the toolkit starts, which takes
    // seconds on a busy machine: a signal then only notes itself, and the
    // start-up ends the session once it can.
    for (size_t at = 0; at < std::size(SessionSignals); ++at) {
        const int signal = SessionSignals[at];
        inheritedIgnored[at] = IgnoredAtStart(signal);
        if (inheritedIgnored[at])
            continue;
        struct sigaction action {};
        action.sa_handler = NoteSignalBeforeStart;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    firstHandlersInstalled = true;
    if (handlersInPlace != nullptr)
        handlersInPlace();
    return wxEntry(argc, argv);
}

OrgApp* GetOrgApp()
{
    return dynamic_cast<OrgApp*>(wxApp::GetInstance());
}

OrgApp::OrgApp()
{
    // Every link and hook in place before anything below calls one.
    WireProgram();
    endTimer_.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CloseWhenDialogsEnded(); }, endTimer_.GetId());
    startupTimer_.SetOwner(this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OpenStartupFileWhenFree(); }, startupTimer_.GetId());
    // Section and key names fold through towupper, which needs the locale of the
    // environment beyond ASCII; numbers keep the C locale.
    std::setlocale(LC_CTYPE, "");
    SetAppName("Pelmora");
    SetClassName("Pelmora");
    SetVendorName("Pelmora");
    // Settings in ~/.config/Pelmora.conf, user data in ~/.local/share/Pelmora:
    // the classic layout would put both at ~/.Pelmora, a file and a folder.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    if (wxConfigBase::Get(false) == nullptr) {
        const wxString configDir = wxStandardPaths::Get().GetUserConfigDir();
        if (!wxFileName::DirExists(configDir))
            wxFileName::Mkdir(configDir, 0700, wxPATH_MKDIR_FULL);
        wxConfigBase::Set(new OrgFileConfig(wxFileConfig::GetLocalFileName("Pelmora")));
    }
    config_ = std::make_unique<OrgConfig>();
    const wxString userPath = config_->GetUserPath();
    if (!userPath.empty() && !wxFileName::DirExists(userPath))
        wxFileName::Mkdir(userPath, 0700, wxPATH_MKDIR_FULL);
    errorLog_.SetPath(userPath.empty() ? wxString() : OrgErrorLog::PathIn(userPath));
    errorLog_.DeleteSilently();
}

OrgApp::~OrgApp() = default;

void OrgApp::ChooseLanguage()
{
    const OrgUiLanguage language = ChooseUiLanguage(
        config_->GetLanguage(), wxLocale::GetLanguageCanonicalName(wxLocale::GetSystemLanguage()));
    // The catalog alone: a wxLocale would need generated system locales and would
    // switch numbers to decimal commas.
    auto* translations = new wxTranslations;
    switch (language) {
    case OrgUiLanguage::German:
        translations->SetLanguage(wxLANGUAGE_GERMAN);
        break;
    case OrgUiLanguage::Hungarian:
        translations->SetLanguage(wxLANGUAGE_HUNGARIAN);
        break;
    case OrgUiLanguage::English:
        translations->SetLanguage(wxLANGUAGE_ENGLISH);
        break;
    }
    wxTranslations::Set(translations);
    translations->AddCatalog("Pelmora");
    // The tuning names follow the catalog, so a German name shows exactly when
    // the German texts do.
    SetTuneLanguageName(language == OrgUiLanguage::German      ? "de"
                        : language == OrgUiLanguage::Hungarian ? "hu"
                                                               : "en");
}

bool OrgApp::OnInit()
{
    modalDialogs_ = std::make_unique<OrgModalDialogs>();
    // First of all: the application's handlers take over from those of the
    // program's entry, and a signal that came before them ends the session
    // from here on, as one while the splash is up does.
    InstallSignalHandlers();
    config_->config->SetRecordDefaults(true);
    ChooseLanguage();
    errorLog_.PrepareFatalReport();
    wxHandleFatalExceptions(true);

    // The toolkit leaves out an argument it cannot convert: the bytes tell
    // whether the first one was such a file name.
    const FirstArgument first =
        ChooseFirstArgument(OwnArgumentBytes(), argc > 1 ? argv[1] : wxString());
    const wxString firstArgument = first.path;
    const auto tellRefused = [&first] {
        GetPrompt().ShowMessage(
            _("The file name is not valid UTF-8, so the file cannot be opened: ") + first.refused,
            _("Load error!"), wxOK | wxICON_ERROR);
    };
    instance_ = std::make_unique<OrgInstanceLink>();
    const wxString instanceFolder = InstanceFolder();
    if (instance_->IsAnotherRunning(instanceFolder)) {
        // Such a name cannot be handed over as text: this start tells, and
        // the running one plays on.
        if (!first.refused.empty()) {
            tellRefused();
            secondInstance_ = true;
            return true;
        }
        const wxString handed = HandOffPath(firstArgument, wxGetCwd());
        // The wait for the running one has no limit once it has the request:
        // meanwhile a signal ends this start as it ends any command, and the
        // running one, finding the connection closed, opens nothing.
        struct sigaction before[std::size(SessionSignals)] = {};
        for (size_t at = 0; at < std::size(SessionSignals); ++at) {
            if (IgnoredAtStart(SessionSignals[at]))
                continue;
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            ::sigaction(SessionSignals[at], &fallback, &before[at]);
        }
        const OrgHandOff handOff = OrgInstanceLink::SendToRunning(instanceFolder, handed, 5000, [&handed] {
            WriteTrace("The running instance has " + handed + "; waiting until it opens it");
        });
        for (size_t at = 0; at < std::size(SessionSignals); ++at)
            if (!IgnoredAtStart(SessionSignals[at]))
                ::sigaction(SessionSignals[at], &before[at], nullptr);
        if (handOff != OrgHandOff::Refused) {
            secondInstance_ = true;
            return true;
        }
        // The running one is ending, or does not listen: this start shows a
        // window of its own instead of nothing.
        WriteTrace("The running instance refused the hand-off; starting on its own");
        instance_.reset();
    } else if (!instance_->StartServer()) {
        wxLogError(_("'IPC service' creation error."));
    }

    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxInitAllImageHandlers();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    keepAwake_ = std::make_unique<KeepAwake>("Playing an organ");

    documentsFolder_ = wxStandardPaths::Get().GetDocumentsDir();
    if (!wxFileName::DirExists(documentsFolder_))
        wxFileName::Mkdir(documentsFolder_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (!documentsFolder_.EndsWith("/"))
        documentsFolder_ += "/";

    // Released by its own close, or by the first box of the start-up.
    wxWeakRef<wxSplashScreenModal> splash =
        new wxSplashScreenModal(wxBitmap(SplashPicture()), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 3000,
                                nullptr, wxID_ANY);
    {
        StartupPrompt startupPrompt(GetPrompt(), splash, frame_);
        ScopedPrompt promptWhileSplash(&startupPrompt);

        // The engine and the frame read most settings once, recording their
        // defaults: write them in one go when the window shows.
        std::optional<OrgConfig::FlushBatch> startupSettings;
        startupSettings.emplace(*config_);
        {
            // Looking for MIDI and audio devices on a machine without a sound
            // card is no error worth ALSA's own lines on the terminal.
            AlsaQuietErrors quiet;
            // The MIDI manager comes first: the engine's constructor and its
            // exit steps reach it (suspension, panic).
            AppHooks().startMidi();
            engine_ = std::make_unique<OrgSound>();
        }

        frame_ = new OrgFrame(nullptr, wxID_ANY, NameAndVersionText());
        SetTopWindow(frame_);
        frame_->Show();
        startupSettings.reset();
        frame_->Bind(wxEVT_DESTROY, &OrgApp::OnFrameDestroyed, this);
        // A close ends the program (one held back by a load follows once the
        // load is cancelled): no file is handed over from here on.
        frame_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            event.Skip();
            RefuseHandOffs();
        });
        // Once the close goes ahead (not held back by a load), it ends the
        // program as a session's end does, with the same care for a JACK
        // server that does not answer.
        AppHooks().mainWindowCloses = [] { LetJackGoUnlessItAnswers(); };
#ifndef NDEBUG
        // Names any hook whose owner is built but that nothing installed.
        ReportUnwiredHooks();
#endif

        // A signal that came during the start-up is handled here at the
        // latest, and ends the wait at once.
        CloseStartupSplash(splash, [this] {
            CheckSignal();
            return appExiting.load(std::memory_order_relaxed);
        });
    }

    // Ending already: no audio check to answer, no outputs to open; the main
    // loop closes the window at once.
    const bool ending = appExiting.load(std::memory_order_relaxed);
    if (!ending && AppHooks().runAudioCheck() == wxID_SETUP && AppHooks().showAudioOutputs)
        AppHooks().showAudioOutputs(frame_);
    const bool soundsOpen = !ending && AppHooks().openAllSounds();
    if (!ending)
        AppHooks().lcdShowBanner();
    // A session that ended during the boxes above asks nothing more.
    if (!soundsOpen && !appExiting.load(std::memory_order_relaxed))
        GetPrompt().ShowMessage(_("To use the program set a MIDI input and an Audio output (see Settings menu)!"),
                                _("No appropriate I/O!"), wxOK | wxCENTRE);
    SetTopWindow(frame_);

    // A file asked for by a name that cannot be opened is told, and no other
    // organ opens in its place.
    if (!first.refused.empty() && !appExiting.load(std::memory_order_relaxed))
        tellRefused();
    const wxString file =
        first.refused.empty()
            ? ChooseStartupFile({firstArgument, config_->GetAutoLoadFirstFile(),
                                 config_->GetRecentFile(1), config_->GetAutoLoadInhibit(),
                                 config_->config->Read("AutoLoadFile", wxString())})
            : wxString();
    // Nor does it open an organ: the frame may be closed already. The
    // frame turns an open request down while a box is up, and the boxes of
    // the start-up (settings that could not be read or written, a plug-in)
    // come from the event loop: the file waits for them.
    if (!file.empty() && !appExiting.load(std::memory_order_relaxed)) {
        startupFile_ = HandOffPath(file, wxGetCwd());
        startupTimer_.Start(50);
    }
    if (AppHooks().loadDispositionList)
        AppHooks().loadDispositionList();
    // Files handed over by later starts have waited for the start-up so far;
    // one that came meanwhile is the later request and takes the start-up
    // file's place.
    if (instance_ && frame_ != nullptr && !handOffsRefused_ &&
        !appExiting.load(std::memory_order_relaxed))
        instance_->SetOpenHandler([this](const wxString& path, OrgInstanceLink::Request request) {
            OpenWhenFree(path, request);
        });
    return true;
}

int OrgApp::OnRun()
{
    if (secondInstance_)
        return 0;
    return wxApp::OnRun();
}

void OrgApp::OpenFile(const wxString& path)
{
    if (frame_ == nullptr || GetMainFrame() == nullptr)
        return;
    auto* event = new OrgEvent(EVT_ORG_OPEN_FILE, 0);
    event->SetString(HandOffPath(path, wxGetCwd()));
    wxQueueEvent(frame_, event);
}

void OrgApp::OpenWhenFree(const wxString& path, OrgInstanceLink::Request request)
{
    // The one it replaces is not opened; its start says so (the link has
    // let it go already when it came after it).
    if (startupRequest_ != 0 && instance_)
        instance_->Drop(startupRequest_);
    WriteTrace("A start handed over " + path + "; it opens once the main window can take it");
    startupFile_ = path;
    startupRequest_ = request;
    if (!startupTimer_.IsRunning())
        startupTimer_.Start(50);
}

void OrgApp::RefuseHandOffs()
{
    // Those whose start still waits are refused too: each of them opens a
    // window of its own.
    handOffsRefused_ = true;
    if (instance_)
        instance_->SetOpenHandler(nullptr);
}

void OrgApp::OpenStartupFileWhenFree()
{
    OrgFrame* frame = GetMainFrame();
    if (frame == nullptr || frame != frame_ || appExiting.load(std::memory_order_relaxed)) {
        startupTimer_.Stop();
        startupFile_.clear();
        startupRequest_ = 0;
        return;
    }
    // Inside a box's own loop, or while the frame is busy: later.
    if (wxEventLoopBase::GetActive() != GetMainLoop() || !frame->CanOpenFileNow())
        return;
    startupTimer_.Stop();
    const OrgInstanceLink::Request request = std::exchange(startupRequest_, 0);
    // A start that is gone (it gave up, was ended, or a later one took its
    // place) has nothing opened.
    if (request != 0 && !(instance_ && instance_->Take(request))) {
        WriteTrace("A start that handed over " + startupFile_ + " no longer waits; not opened");
        startupFile_.clear();
        return;
    }
    OrgEvent event(EVT_ORG_OPEN_FILE, 0);
    event.SetString(startupFile_);
    startupFile_.clear();
    // At once: a box queued meanwhile would have the request turned down.
    frame->ProcessWindowEvent(event);
}

void OrgApp::OnFrameDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != frame_)
        return;
    frame_ = nullptr;
    // No hand-off into a program that is ending: the next start opens its own.
    RefuseHandOffs();
    // The program ends with its main window, whatever other window is open.
    ExitMainLoop();
}

int OrgApp::OnExit()
{
    appExiting.store(true, std::memory_order_relaxed);
    if (theSound != nullptr) {
        AppHooks().closeAllSounds();
        AppHooks().midiPanic();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine_.reset();
    AppHooks().stopMidi();
    ReleaseMidiPorts();
    instance_.reset();
    keepAwake_.reset();
    // A session's end answers boxes until here, those of the steps above too.
    endTimer_.Stop();
    modalDialogs_.reset();
    // The framework would delete the settings store here; ended instead (its
    // last flush, no freeing), and no other store is made on demand later.
    wxConfigBase::DontCreateOnDemand();
    EndSettingsStore(wxConfigBase::Set(nullptr));
    return wxApp::OnExit();
}

void OrgApp::OnQueryEndSession()
{
    appExiting.store(true, std::memory_order_relaxed);
    if (theSound != nullptr) {
        AppHooks().closeAllSounds();
        SuspendMidiInput();
    }
}

void OrgApp::InstallSignalHandlers()
{
    // wxGTK sends no query at a session's end; the session manager and `kill`
    // send SIGTERM or SIGHUP, and Ctrl+C in the terminal SIGINT, which ends
    // the program the same way. The handler runs later on the GUI thread, in
    // whichever loop runs then.
    auto onSignal = [](int) {
        if (OrgApp* app = GetOrgApp())
            app->EndSession();
    };
    EndWatchStart();
    for (size_t at = 0; at < std::size(SessionSignals); ++at) {
        const int signal = SessionSignals[at];
        if (IgnoredAtStart(signal))
            continue;
        SetSignalHandler(signal, onSignal);
        struct sigaction watch {};
        watch.sa_sigaction = WatchThenHandle;
        watch.sa_flags = SA_RESTART | SA_SIGINFO;
        sigemptyset(&watch.sa_mask);
        ::sigaction(signal, &watch, &toolkitActions[at]);
    }
    // One that came before, while the settings were read or the toolkit
    // started, ends the session now, as it would have then.
    if (signalBeforeStart != 0)
        EndSession();
}

namespace {

// Whether the toolkit dialog `widget` is one of the program's own windows (a
// chooser or a message box it opened) rather than one the toolkit opened by
// itself.
bool IsProgramWindow(const OrgModalDialogs& modal, void* widget)
{
    if (modal.HasHandle(widget))
        return true;
    for (const wxWindow* window : wxTopLevelWindows)
        if (window->GetHandle() == widget)
            return true;
    return false;
}

// The toolkit's own boxes answered so far and still shown: each is answered
// once, so that a box of the program's that runs inside its loop gets its
// turn.
std::vector<void*>& AnsweredToolkitBoxes()
{
    static std::vector<void*> answered;
    return answered;
}

// Answers what holds the program now, innermost first, and tells whether
// something did: a menu shown is closed, else a box the toolkit opened by
// itself, else the innermost box or chooser of the program's is answered
// with Cancel. A menu or a box would hold the program until answered. What
// was answered ends its loop once the toolkit returns to that loop, so the
// caller looks again later for the next one out.
bool CancelOpenDialogs(const OrgModalDialogs& modal)
{
    if (CloseNativeMenus() > 0)
        return true;
    // The toolkit's question whether to replace a file runs a loop of its own
    // over its chooser, which no dialog of the program's knows of: answered
    // first, as the chooser's answer cannot end the chooser's loop while the
    // question's runs inside it. The question's loop ends when the toolkit
    // gets back to it, whatever runs inside it meanwhile.
    const std::vector<void*> shown = ShownNativeDialogs();
    std::vector<void*>& answered = AnsweredToolkitBoxes();
    answered.erase(std::remove_if(answered.begin(), answered.end(),
                                  [&shown](void* box) {
                                      return std::find(shown.begin(), shown.end(), box) ==
                                             shown.end();
                                  }),
                   answered.end());
    bool toolkitBox = false;
    for (void* box : shown) {
        if (IsProgramWindow(modal, box) ||
            std::find(answered.begin(), answered.end(), box) != answered.end())
            continue;
        CancelNativeDialog(box);
        answered.push_back(box);
        toolkitBox = true;
    }
    if (toolkitBox)
        return true;
    wxDialog* innermost = modal.Innermost();
    if (innermost == nullptr)
        return CancelNativeDialogs() > 0;
    // The toolkit's own dialogs (the file choosers) get their answer through
    // the toolkit, which ends their loop. A dialog already answered (gone
    // from the screen, or no longer modal) is waited for.
    if (IsNativeDialog(innermost->GetHandle())) {
        if (innermost->IsShown())
            CancelNativeDialog(innermost->GetHandle());
    } else if (innermost->IsModal()) {
        innermost->EndModal(wxID_CANCEL);
    }
    return true;
}

// A load running now stops as its Cancel button would stop it.
void CancelRunningLoad()
{
    if (OrgProgressDlg* progress = OrgProgressDlg::Active())
        progress->Cancel();
}

} // namespace

void OrgApp::LetJackGoUnlessItAnswers()
{
    // libjack waits for a server's answer without a bound: one that is
    // stopped, or gone before its notice came, is asked nothing more (the
    // sound's and the MIDI ports' closes, the device check's questions), and
    // the process's end frees the clients. A session's end that let go
    // already asks nothing again when it closes the window.
    if (!JackClientsAbandoned() && JackClientsHeld() && !JackServerAnswersWithin(EndProbeMs))
        JackClientsAbandon();
}

void OrgApp::EndSession()
{
    // From the first moment of the end, as a later start would find it.
    RefuseHandOffs();
    LetJackGoUnlessItAnswers();
    OnQueryEndSession();
    CancelRunningLoad();
    CancelOpenDialogs(*modalDialogs_);
    // The main window closes once every dialog's loop has returned: a dialog
    // lives on the stack of the code that opened it, and its parent closing
    // under it would delete it there.
    if (!endTimer_.IsRunning())
        endTimer_.Start(10);
}

void OrgApp::CloseWhenDialogsEnded()
{
    // Steps until the program has ended, not only until the main window is
    // closed: a box or chooser opened later (the error of a load the close
    // waited for, a command that came before the close) holds the program as
    // one open at the signal would, and so does a load begun meanwhile.
    CancelRunningLoad();
    if (CancelOpenDialogs(*modalDialogs_) || wxEventLoopBase::GetActive() != GetMainLoop())
        return;
    OrgFrame* frame = GetMainFrame();
    if (frame == nullptr)
        ExitMainLoop();
    else if (!frame->IsBeingDeleted() && !wxPendingDelete.Member(frame))
        // Again while a load holds the close back: harmless, the frame only
        // cancels the load once more.
        frame->Close(true);
}

bool OrgApp::OnExceptionInMainLoop()
{
    errorLog_.OnExceptionInMainLoop();
    appExiting.store(true, std::memory_order_relaxed);
    return false;
}

void OrgApp::OnUnhandledException()
{
    errorLog_.OnUnhandledException();
}

void OrgApp::OnFatalException()
{
    errorLog_.OnFatalException();
}

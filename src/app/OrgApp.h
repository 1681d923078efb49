#pragma once
// The application object: the start-up of the whole program (language, one
// instance, splash, engine, main frame, audio outputs, start-up file), its
// orderly end, a session's end (SIGTERM, SIGHUP, SIGINT) and the exception
// hooks that write "error.log".
#include "app/OrgErrorLog.h"
#include "app/OrgInstanceLink.h"

#include <wx/app.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <memory>

class OrgConfig;
class OrgFrame;
class OrgModalDialogs;
class OrgSound;
class KeepAwake;

// The user-interface languages the program has catalogs for.
enum class OrgUiLanguage { English, German, Hungarian };

// The setting "Language" keeps the numbers of earlier versions: 89 to 94 are
// German and its regional variants, 102 Hungarian, anything else English; 0
// takes the system's language by its canonical name ("de_AT", "hu").
OrgUiLanguage ChooseUiLanguage(int setting, const wxString& systemCanonicalName);

// Which file the start-up opens; empty for none. The first argument wins (an
// empty one counts as none); else recent entry 1 when "AutoLoadFirstFile" is on;
// else "AutoLoadFile" unless "AutoLoadInhibit" is on.
struct OrgStartupChoice {
    wxString firstArgument;
    bool autoLoadFirstFile = true;
    wxString recentFile1;
    bool autoLoadInhibit = false;
    wxString autoLoadFile;
};
wxString ChooseStartupFile(const OrgStartupChoice& choice);

class OrgApp : public wxApp {
public:
    OrgApp();
    ~OrgApp() override;

    bool OnInit() override;
    // A second start ends here with status 0, without a main loop.
    int OnRun() override;
    int OnExit() override;

    // Queues the absolute form of `path` to the main frame, which opens it once
    // the event loop runs; nothing before the frame exists.
    void OpenFile(const wxString& path);

    // What a session's end asks: silence, no more MIDI input.
    void OnQueryEndSession();
    // A session's end (SIGTERM, SIGHUP, SIGINT): silence, a running load
    // cancelled, every menu closed and every box and chooser answered with
    // Cancel, innermost first, then the main window closed as its close box
    // would, once no dialog's loop runs any more. Menus, boxes, choosers and
    // loads that come later are cancelled the same way until the program has
    // ended.
    void EndSession();
    // The program is ending (a session's end, the main window's close):
    // when its JACK server does not answer within two seconds (stopped, or
    // gone before its notice came), none of its JACK clients is closed or
    // asked anything more, and the process's end frees them.
    static void LetJackGoUnlessItAnswers();

    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;
    void OnFatalException() override;

    const wxString& GetDocumentsFolder() const { return documentsFolder_; }
    OrgFrame* GetFrame() const { return frame_; }

private:
    void ChooseLanguage();
    void InstallSignalHandlers();
    void OnFrameDestroyed(wxWindowDestroyEvent& event);
    void CloseWhenDialogsEnded();
    // Opens the start-up file once the frame can take it.
    void OpenStartupFileWhenFree();
    // Makes `path` the file opened once the frame can take it, in place of
    // one still waiting: a file handed over by a later start, whose start is
    // told as the file opens (`request`).
    void OpenWhenFree(const wxString& path, OrgInstanceLink::Request request);
    // From the end's first moment on, a later start opens a window of its own.
    void RefuseHandOffs();

    bool secondInstance_ = false;

    OrgFrame* frame_ = nullptr;
    wxString documentsFolder_;
    std::unique_ptr<OrgConfig> config_;
    std::unique_ptr<OrgInstanceLink> instance_;
    std::unique_ptr<OrgSound> engine_;
    std::unique_ptr<KeepAwake> keepAwake_;
    OrgErrorLog errorLog_;
    // The dialogs whose loops run, innermost last.
    std::unique_ptr<OrgModalDialogs> modalDialogs_;
    // Steps a session's end until the program has ended.
    wxTimer endTimer_;
    // The start-up file, or the file a later start handed over, until the
    // frame has taken it: a box of the start-up (a settings file that could
    // not be read, say), another box or a load would have it refused.
    wxString startupFile_;
    OrgInstanceLink::Request startupRequest_ = 0;
    // The end has begun: no more hand-offs.
    bool handOffsRefused_ = false;
    wxTimer startupTimer_;
};

// The program's entry, which main calls with its arguments: the handlers of a
// session's end (SIGTERM, SIGHUP, SIGINT) come first of all, before the
// settings are read and the toolkit starts, so that a signal at any moment of
// the start ends the program in order once the start-up can; then the
// framework creates the application and runs it. `handlersInPlace`, when
// given, runs once they are.
int RunPelmora(int argc, char** argv, void (*handlersInPlace)() = nullptr);

// The running application object, or null when the program is not an OrgApp (tests).
OrgApp* GetOrgApp();

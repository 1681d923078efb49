#pragma once
// "error.log": the one place where exceptions that escaped the program's own code
// are written down. One UTF-8 line per report, each ending in a single line feed,
// no byte-order mark, no time stamp. Every start deletes the file, so it holds
// only the reports of the current or the last run.
//
// The application object owns one OrgErrorLog and forwards the framework's three
// exception hooks to it. The fatal hook runs inside a signal handler: everything
// it writes is prepared beforehand, and it calls nothing but open, write and close.
#include <wx/string.h>

#include <string>

class OrgErrorLog {
public:
    // Full path of "error.log" in the user data folder `userFolder`.
    static wxString PathIn(const wxString& userFolder);

    // Fixes the file (empty: reports go nowhere) and prepares the fatal report.
    void SetPath(const wxString& path);
    // Prepares the fatal report's line in the language in force now; called
    // again once the user interface language is chosen.
    void PrepareFatalReport();
    const wxString& GetPath() const { return path_; }

    // Deletes the file without a word when it is missing or cannot be deleted.
    void DeleteSilently() const;

    // Appends `text` and a line feed. A file that cannot be opened or written
    // loses the report; the caller goes on as if it had been written.
    void AppendErrorLog(const wxString& text) const;

    // For the framework's hooks, called while an exception is being handled.
    // Only the line is written here; ending the main loop and silencing the sound
    // are the application's.
    void OnExceptionInMainLoop() const;
    void OnUnhandledException() const;
    // Async-signal-safe.
    void OnFatalException() const noexcept;

private:
    wxString path_;
    // Prepared by SetPath for the signal handler.
    std::string pathBytes_;
    std::string fatalLine_;
};

// The description of the exception being handled: what() of a standard
// exception, "Unknown exception." for anything else thrown or for none.
wxString CurrentExceptionMessage();

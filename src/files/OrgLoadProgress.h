#pragma once
// What the loaders show while an organ loads or the .PIPES cache is written:
// progress with a message, the managed load's wait and its choice of pipes.
// The GUI's progress dialog implements it and installs the factory that makes
// it at start-up; tests install scripted ones. Without a factory the loaders
// make none and load everything without showing anything.
#include <wx/string.h>

#include <functional>
#include <memory>

class wxWindow;

class OrgLoadProgress {
public:
    virtual ~OrgLoadProgress() = default;

    // Sets the progress to `value` of the maximum with `message` (an empty
    // message keeps the line); false once the user has cancelled.
    virtual bool UpdateProgress(int value, const wxString& message) = 0;
    // For phases without a known amount.
    virtual bool PulseProgress(const wxString& message) = 0;
    virtual bool Show(bool show = true) = 0;

    // Managed load. The defaults answer as a load without managed mode: no
    // wait, every pipe and stop loaded.
    // Prepares the choice of stops for theOrgan; `managed` asks for the wait
    // at once.
    virtual void CreateManagedPanel(bool managed) { (void)managed; }
    // False at once unless managed mode was asked for; otherwise holds the
    // loader until the organist goes on and answers true (the loader starts
    // over).
    virtual bool WaitForManagedLoad() { return false; }
    // The loader's position, division, stop and pipe.
    virtual void MarkLoadPosition(int division, int stop, int pipe)
    {
        (void)division;
        (void)stop;
        (void)pipe;
    }
    // Whether the pipe loads; pipe -1 asks for the whole stop.
    virtual bool MustLoadPipe(int division, int stop, int pipe)
    {
        (void)division;
        (void)stop;
        (void)pipe;
        return true;
    }
};

using OrgProgressFactory = std::function<std::unique_ptr<OrgLoadProgress>(
    const wxString& title, const wxString& message, int maximum, wxWindow* parent)>;

// The progress the loaders show: the installed factory's, else the real
// one's; null without either.
std::unique_ptr<OrgLoadProgress> MakeLoadProgress(const wxString& title, const wxString& message,
                                                  int maximum, wxWindow* parent);
// Installs a factory (for tests); an empty one restores the real one.
// Answers the factory installed before.
OrgProgressFactory SetOrgProgressFactory(OrgProgressFactory factory);
// Makes `factory` the real one, the GUI's dialog installed at start-up;
// kept across ResetGlobalState(). Answers the real one of before.
OrgProgressFactory SetRealProgressFactory(OrgProgressFactory factory);

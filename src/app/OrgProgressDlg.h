#pragma once
// The loading progress dialog: a gauge with the current step, elapsed,
// estimated and remaining time and the memory in use, with a Cancel button.
// The loaders drive it through the virtual members; test doubles derive from
// it with the protected constructor, which makes no window.
#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>
#include <memory>

class OrgProgressDlg : public wxDialog {
public:
    OrgProgressDlg(const wxString& title, const wxString& message, int maximum, wxWindow* parent);
    ~OrgProgressDlg() override;

    // Sets the gauge and the message (an empty message keeps the line);
    // false once the user has cancelled. At the maximum it finishes and hides.
    virtual bool UpdateProgress(int value, const wxString& message);
    // For phases without a known amount.
    virtual bool PulseProgress(const wxString& message);
    // The gauge at done / total; refused arguments change nothing and answer true.
    bool SetProgress(int done, int total, const wxString& message);
    bool Show(bool show = true) override;

    // Managed load. Until the managed panel exists these answer as a load
    // without managed mode: no wait, every pipe and stop loaded.
    virtual void CreateManagedPanel(bool managed);
    virtual bool WaitForManagedLoad();
    virtual void MarkLoadPosition(int division, int stop, int pipe);
    virtual bool MustLoadPipe(int division, int stop, int pipe);

protected:
    // No window: for test doubles of the loaders.
    OrgProgressDlg();
};

// The loaders create their dialog through this, so that tests can script it.
using OrgProgressFactory = std::function<std::unique_ptr<OrgProgressDlg>(
    const wxString& title, const wxString& message, int maximum, wxWindow* parent)>;
std::unique_ptr<OrgProgressDlg> MakeOrgProgressDlg(const wxString& title, const wxString& message,
                                                   int maximum, wxWindow* parent);
// An empty factory restores the real dialog.
void SetOrgProgressFactory(OrgProgressFactory factory);

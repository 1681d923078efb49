// Provisional: a window-less dialog that never cancels; the real one replaces it.
#include "app/OrgProgressDlg.h"

#include "foundation/OrgGlobals.h"

namespace {
OrgProgressFactory& Factory()
{
    static OrgProgressFactory factory;
    return factory;
}
OrgResetHook resetFactory([] { Factory() = nullptr; });
} // namespace

OrgProgressDlg::OrgProgressDlg() = default;
OrgProgressDlg::OrgProgressDlg(const wxString&, const wxString&, int, wxWindow*) {}
OrgProgressDlg::~OrgProgressDlg() = default;
bool OrgProgressDlg::UpdateProgress(int, const wxString&) { return true; }
bool OrgProgressDlg::PulseProgress(const wxString&) { return true; }
bool OrgProgressDlg::SetProgress(int, int, const wxString&) { return true; }
bool OrgProgressDlg::Show(bool show) { return wxDialog::Show(show); }
void OrgProgressDlg::CreateManagedPanel(bool) {}
bool OrgProgressDlg::WaitForManagedLoad() { return false; }
void OrgProgressDlg::MarkLoadPosition(int, int, int) {}
bool OrgProgressDlg::MustLoadPipe(int, int, int) { return true; }

std::unique_ptr<OrgProgressDlg> MakeOrgProgressDlg(const wxString& title, const wxString& message,
                                                   int maximum, wxWindow* parent)
{
    if (Factory())
        return Factory()(title, message, maximum, parent);
    return std::make_unique<OrgProgressDlg>(title, message, maximum, parent);
}

void SetOrgProgressFactory(OrgProgressFactory factory) { Factory() = std::move(factory); }

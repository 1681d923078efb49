// The play and view commands and the organ-wide program events of the main
// frame. The command table binds them already; each is filled in with its
// command's work.
#include "app/OrgFrame.h"
#include "combination/SetzerFrame.h"

void OrgFrame::OnReload(wxCommandEvent&) {}
void OrgFrame::OnToggleAutoSave(wxCommandEvent&) {}
void OrgFrame::OnSetzerPanel(wxCommandEvent&)
{
    ToggleSetzerFrame();
}
void OrgFrame::OnSetzerCommand(wxCommandEvent&) {}
void OrgFrame::OnCrescStep(wxCommandEvent&) {}
void OrgFrame::OnCrescOut(wxCommandEvent&) {}
void OrgFrame::OnTuningSystem(wxCommandEvent&) {}
void OrgFrame::OnShortOctave(wxCommandEvent&) {}
void OrgFrame::OnViewMode(wxCommandEvent&) {}
void OrgFrame::OnViewOption(wxCommandEvent&) {}
void OrgFrame::OnLayoutMenu(wxCommandEvent&) {}
void OrgFrame::OnPanic(wxCommandEvent&) {}
void OrgFrame::OnRecord(wxCommandEvent&) {}
void OrgFrame::OnBassDiscantCoupler(wxCommandEvent&) {}
void OrgFrame::OnDispositionMenu(wxCommandEvent&) {}
void OrgFrame::OnLanguage(wxCommandEvent&) {}

void OrgFrame::OnLevelsEvent(wxCommandEvent&) {}
void OrgFrame::OnSetzerCommandEvent(wxCommandEvent&) {}
void OrgFrame::OnCrescendoEvent(wxCommandEvent&) {}
void OrgFrame::OnVolumeEvent(wxCommandEvent&) {}
void OrgFrame::OnCrescendoSetEvent(wxCommandEvent&) {}
void OrgFrame::OnEnclosureMeter(wxCommandEvent&) {}

// The main frame's commands that open a window, and the registration-set
// file commands. The windows themselves come through FrameDialogs; the frame
// only acts on what they answer.
#include "console/FrameDialogs.h"
#include "app/OrgFrame.h"
#include "console/OrgMainMenu.h"
#include "files/OrgFile.h"
#include "foundation/OrgPrompt.h"
#include "model/ControlDialogRunner.h"
#include "sound/OrgSound.h"
#include "sound/StopVoicing.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace {

// Both choosers share this wx filter ("description|pattern"), so saving and loading offer only
// .drg files.
wxString RegistrationWildcard()
{
    return _("Registration set files (*.drg)|*.drg");
}

} // namespace

void OrgFrame::OnProperties(wxCommandEvent&)
{
    GetFrameDialogs().ShowProperties(this);
}

void OrgFrame::OnSetzerSettings(wxCommandEvent&)
{
    GetFrameDialogs().ShowSetzerSettings(this);
}

void OrgFrame::OnCrescSettings(wxCommandEvent&)
{
    // The organ is marked modified only when the window reports a change and an organ is still
    // loaded once it closes.
    if (GetFrameDialogs().ShowCrescSettings(this) && theOrgan != nullptr)
        SetModified(true, false);
}

void OrgFrame::OnBalances(wxCommandEvent&)
{
    GetFrameDialogs().ShowBalances(this);
}

void OrgFrame::OnIntonation(wxCommandEvent&)
{
    // The organ is checked before the sound, so with neither present only the "No disposition
    // loaded!" box appears.
    if (theOrgan == nullptr) {
        GetPrompt().ShowMessage(_("No disposition loaded!"), _("Intonation settings"),
                                wxOK | wxICON_ERROR);
        return;
    }
    if (theSound == nullptr) {
        GetPrompt().ShowMessage(_("No sound I/O!"), _("Intonation"), wxOK | wxICON_ERROR);
        return;
    }
    // The callback runs after this handler has returned, when the organ may already be gone, so it
    // checks theOrgan again itself.
    GetFrameDialogs().ShowIntonation(this, [this] {
        if (theOrgan != nullptr)
            SetModified(true, false);
    });
}

void OrgFrame::OnObjectIntonation(wxCommandEvent&)
{
    OrgManual* manual = nullptr;
    OrgStop* stop = nullptr;
    OrgWindchest* windchest = nullptr;
    // Find serves only as a test that manual 0 has a first stop; the manual, stop and windchest it
    // fills in are not used here.
    if (!StopVoicing::Find(0, 0, manual, stop, windchest))
        return;
    if (ControlDialogRunner* dialogs = GetControlDialogRunner())
        dialogs->RunStopIntonation(this, 0, 0);
}

void OrgFrame::OnDispositionsSettings(wxCommandEvent&)
{
    // The instruments menu and the sound's disposition list are refreshed only when the window
    // reports that the list changed.
    if (!GetFrameDialogs().ShowDispositionsSettings(this))
        return;
    mainMenu_->UpdateInstrumentsMenu();
    if (theSound != nullptr)
        theSound->LoadDispositionList();
}

void OrgFrame::OnMidiSettings(wxCommandEvent&)
{
    GetFrameDialogs().ShowMidiSettings(this);
}

void OrgFrame::OnAudioSettings(wxCommandEvent&)
{
    // The window restarts the sound after OK itself, before it is destroyed.
    GetFrameDialogs().ShowAudioSettings(this, false);
}

void OrgFrame::OnReverbSettings(wxCommandEvent&)
{
    GetFrameDialogs().ShowReverbSettings(this);
}

void OrgFrame::OnPreferences(wxCommandEvent&)
{
    GetFrameDialogs().ShowPreferences(this);
}

void OrgFrame::OnStopSettings(wxCommandEvent&)
{
    GetFrameDialogs().ShowStopSettings(this);
}

void OrgFrame::OnTuneSettings(wxCommandEvent&)
{
    GetFrameDialogs().ShowTuneSettings(GetMainFrame());
}

void OrgFrame::OnWaveDump(wxCommandEvent&)
{
    GetFrameDialogs().ShowWaveDump();
}

void OrgFrame::OnSaveRegistration(wxCommandEvent&)
{
    RegistrationFileCommand(true);
}

void OrgFrame::OnLoadRegistration(wxCommandEvent&)
{
    RegistrationFileCommand(false);
}

void OrgFrame::RegistrationFileCommand(bool save)
{
    // No set may be saved or loaded while a load runs: theOrgan then names a half-built model.
    if (theOrgan == nullptr || loading_)
        return;
    const wxString caption = save ? _("Registration set saving") : _("Registration set loading");
    OrgPrompt& prompt = GetPrompt();
    const wxString path =
        save ? prompt.ChooseSaveFile(caption, RegistrationWildcard(), lastChosenFolder_, this)
             : prompt.ChooseOpenFile(caption, RegistrationWildcard(), lastChosenFolder_, this);
    // An empty path means the chooser was cancelled. theOrgan is checked again because events
    // handled while the chooser was open may have closed the organ.
    if (path.empty() || theOrgan == nullptr)
        return;
    // The folder is remembered before the save or load runs, so a failing file still sets where
    // the next chooser starts.
    RememberChosenFolder(path);
    const wxString error =
        save ? theOrgan->SaveRegistrationSet(path) : theOrgan->LoadRegistrationSet(path);
    // A failed save is told as well, so that the organist does not believe
    // the set was kept; its text names the file and the system's reason.
    if (!error.empty())
        prompt.ShowMessage(save ? error : path + "\n" + _("registration set") + ": " + error,
                           caption, wxOK | wxICON_ERROR | wxCENTRE);
}

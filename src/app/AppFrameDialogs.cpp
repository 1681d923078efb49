/*
 * Supplies the program's FrameDialogs: each Show method builds its dialog on the stack with the
 * given parent, runs it modally and returns the dialog's answer to the caller. AppFrameDialogs
 * hands out a single instance of ProgramFrameDialogs. The audio settings page is given a
 * FrameAudioHost, which asks GetMainFrame on every call. It lends the main frame's volume and
 * polyphony meters when a frame exists and builds meters of its own otherwise.
 */
#include "app/AppFrameDialogs.h"

#include "app/OrgFrame.h"
#include "app/OrgProperties.h"
#include "app/OrgVersion.h"
#include "app/WavDump.h"
#include "files/OrgFile.h"
#include "intonation/IntonationDlg.h"
#include "app/ShortcutDlg.h"
#include "settings/AudioSettingsDlg.h"
#include "settings/BalancesDlg.h"
#include "settings/DispoSettingsDlg.h"
#include "settings/MidiSettingsDlg.h"
#include "settings/PrefSettingsDlg.h"
#include "settings/ReverbSettingsDlg.h"
#include "settings/StopSettingsDlg.h"
#include "settings/TuneSettingsDlg.h"
#include "sound/OrgSound.h"

#include <wx/defs.h>

namespace {

// The audio settings page borrows the main frame's level controls; without a
// frame it makes its own, which nothing feeds.
class FrameAudioHost final : public AudioSettingsHost {
public:
    // The frame is looked up on each call rather than kept, so a frame that appears or goes
    // between two calls is followed.
    OrgOldMeter* CreateVolumeControl(wxWindow* parent) override
    {
        if (OrgFrame* frame = GetMainFrame())
            return frame->CreateVolumeControl(parent);
        return new OrgOldMeter(parent, OrgCmd::VolumeControl, OrgOldMeter::Volume);
    }
    OrgOldMeter* CreatePolyphonyControl(wxWindow* parent) override
    {
        if (OrgFrame* frame = GetMainFrame())
            return frame->CreatePolyphonyControl(parent);
        return new OrgOldMeter(parent, OrgCmd::PolyphonyControl, OrgOldMeter::Polyphony);
    }
    // With no main frame nothing was lent, so there is nothing to give back and the call does
    // nothing.
    void ReleaseVolumeControl() override
    {
        if (OrgFrame* frame = GetMainFrame())
            frame->ReleaseVolumeControl();
    }
    void ReleasePolyphonyControl() override
    {
        if (OrgFrame* frame = GetMainFrame())
            frame->ReleasePolyphonyControl();
    }
    wxString NameAndVersion() const override { return NameAndVersionText(); }
};

class ProgramFrameDialogs final : public FrameDialogs {
public:
    int ShowProperties(wxWindow* parent) override
    {
        // With no organ loaded the properties window is never built, and the caller gets
        // wxID_CANCEL as if the user had cancelled.
        if (theOrgan == nullptr)
            return wxID_CANCEL;
        OrgProperties dialog(parent);
        return dialog.ShowModal();
    }

    int ShowMidiSettings(wxWindow* parent) override
    {
        MidiSettingsDlg dialog(parent);
        return dialog.ShowModal();
    }

    int ShowStopSettings(wxWindow* parent) override
    {
        StopSettingsDlg dialog(parent, ShortcutText);
        return dialog.ShowModal();
    }

    int ShowAudioSettings(wxWindow* parent, bool outputsOnly) override
    {
        // The host is declared before the dialog, so it is destroyed after it and lives through
        // the dialog's whole modal run.
        FrameAudioHost host;
        AudioSettingsDlg dialog(parent, outputsOnly, host);
        const int answer = dialog.ShowModal();
        // The new devices open before the dialog goes, so that its question
        // about reloading comes with the new sound; at start-up the caller
        // opens every port itself.
        if (answer == wxID_OK && !outputsOnly && theSound != nullptr)
            theSound->RestartSound();
        return answer;
    }

    int ShowReverbSettings(wxWindow* parent) override
    {
        ReverbSettingsDlg dialog(parent);
        return dialog.ShowModal();
    }

    int ShowIntonation(wxWindow* parent, const std::function<void()>& onOk) override
    {
        return RunIntonationDialog(parent, onOk);
    }

    int ShowBalances(wxWindow* parent) override
    {
        BalancesDlg dialog(parent);
        return dialog.ShowModal();
    }

    // Unlike the other methods, this one passes on RunModal's bool rather than a wxID_ answer
    // code.
    bool ShowDispositionsSettings(wxWindow* parent) override
    {
        DispoSettingsDlg dialog(parent);
        return dialog.RunModal();
    }

    int ShowPreferences(wxWindow* parent) override
    {
        PrefSettingsDlg dialog(parent);
        return dialog.ShowModal();
    }

    int ShowTuneSettings(wxWindow* parent) override
    {
        TuneSettingsDlg dialog(parent);
        return dialog.ShowModal();
    }

    // The global scope operator calls the free ShowWaveDump; without it the call would name this
    // member and call itself forever.
    void ShowWaveDump() override { ::ShowWaveDump(); }
};

} // namespace

FrameDialogs& AppFrameDialogs()
{
    // A function-local static is built on the first call and then shared by every later call.
    static ProgramFrameDialogs dialogs;
    return dialogs;
}

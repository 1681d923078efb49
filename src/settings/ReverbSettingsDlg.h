#pragma once
// "Reverb settings": the internal reverb and the release mode of the loaded
// organ on the "Reverb" page, heard at once while the dialog is open, and the
// four effect plug-in slots (one per output port) on the "VST" page.
//
// Closing applies the dialog's working values in every case: after OK the
// accepted ones, after Cancel those found at opening, so Cancel undoes the
// preview. Closing also reloads the slots from the settings, which brings
// the stored plug-ins and parameters back after Cancel.
#include <wx/propdlg.h>

class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxTextCtrl;

class ReverbSettingsDlg : public wxPropertySheetDialog {
public:
    enum {
        IdUseReverb = 101,
        IdDry = 102, // Wet, Width, Room, Damp follow
        IdReleaseMode = 107,
        IdVstPath = 108,
        IdVstSelect = 112,
        IdVstRemove = 116,
        IdVstSettings = 120,
    };
    static constexpr int SlotCount = 4;

    explicit ReverbSettingsDlg(wxWindow* parent);
    ~ReverbSettingsDlg() override;

    void OnOK(wxCommandEvent& event);
    void OnUseReverb(wxCommandEvent& event);
    void OnReverbValue(wxCommandEvent& event);
    void OnReleaseMode(wxCommandEvent& event);
    void OnVstSelect(wxCommandEvent& event);
    void OnVstRemove(wxCommandEvent& event);
    void OnVstSettings(wxCommandEvent& event);

    // The working values: what closing applies.
    bool useReverb = false;
    int values[5] = {}; // Dry, Wet, Width, Room, Damp in percent
    int releaseMode = 0; // 0 "From WAV", 1 "Only reverb"

    wxCheckBox* useReverbCheck = nullptr;
    wxSpinCtrl* valueSpin[5] = {};
    wxChoice* releaseModeChoice = nullptr;
    wxTextCtrl* vstPath[SlotCount] = {};

private:
    void CreateReverbPage(wxWindow* page);
    void CreateVstPage(wxWindow* page);
    // The five percentages to every open port's reverb.
    static void ApplyReverb(const int percent[5]);
    static void SetHideRelease(bool hide);

    bool building_ = true; // the spin controls report their first values

    wxDECLARE_EVENT_TABLE();
};

// Where the plug-in chooser starts: the program's own plug-in folder when
// there is one, else the first existing folder where Linux plug-ins live;
// empty when none exists.
wxString VstStartFolder();

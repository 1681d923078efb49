#pragma once
// "Envelope settings": the attack level, decay time and release time of the
// pipes' envelope words, for every pipe of the organ, one manual, one stop or
// one pipe. Every spin change is written at once, so it is heard while the
// dialog is open; OK keeps the words, every other way out puts back the
// words of every pipe as the dialog found them. Nothing is written to a
// file here: the words are saved with the stop definitions.
//
// An envelope word holds the attack level in bits 24..31 (2 % steps), the
// decay time in bits 16..23 (10 ms steps) and the release time in bits 0..7
// (10 ms steps); bits 8..15 belong to no setting here and are never changed.
#include <wx/dialog.h>

#include <cstdint>
#include <vector>

class OrgStop;
class wxChoice;
class wxCommandEvent;
class wxFocusEvent;
class wxRadioButton;
class wxSpinCtrlDouble;
class wxSpinDoubleEvent;

class ADSRDlg : public wxDialog {
public:
    enum : int {
        IdAll = 1001, // then one manual 1002, one stop 1003, one pipe 1004
        IdOnePipe = 1004,
        IdManualChoice = 1005,
        IdStopChoice = 1006,
        IdPipeChoice = 1007,
        IdAttack = 1008,
        IdDecay = 1009,
        IdRelease = 1010,
    };

    // `division` is a manual index of the organ, `stop` and `pipe` indices
    // within it; -1 leaves that level unchosen. Requires a loaded organ.
    ADSRDlg(wxWindow* parent, int division, int stop, int pipe);
    // Puts back the kept words: after OK the accepted ones, otherwise the
    // words found at opening.
    ~ADSRDlg() override;

    // 0 all envelopes, 1 one manual, 2 one stop, 3 one pipe.
    void SetScope(int scope);
    void ShowValues();

    // The envelope picture beside the spins.
    static wxBitmap EnvelopePicture();

private:
    void FillManualChoice();
    void FillStopChoice(int division);
    void FillPipeChoice(int division, int stop);
    void SaveEnvelopes();
    void RestoreEnvelopes();
    // The stops and pipe range of the scope the controls show now; calls
    // `visit` with each stop and the pipe range [first, end).
    template <typename Visit> void ForEachPipeInScope(Visit visit) const;

    void OnScopeRadio(wxCommandEvent& event);
    void OnScopeChoice(wxCommandEvent& event);
    void OnSpin(wxSpinDoubleEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnSpinFocusLost(wxFocusEvent& event);
    bool& Differs(int id);
    wxSpinCtrlDouble* SpinOf(int id) const;

    wxSpinCtrlDouble* attack_ = nullptr;
    wxSpinCtrlDouble* decay_ = nullptr;
    wxSpinCtrlDouble* release_ = nullptr;
    wxRadioButton* scopes_[4] = {};
    wxChoice* manualChoice_ = nullptr;
    wxChoice* stopChoice_ = nullptr;
    wxChoice* pipeChoice_ = nullptr;
    int manual_ = 0; // position in the manual choice
    int stop_ = 0;
    int pipe_ = 0;
    bool attackDiffers_ = false;
    bool decayDiffers_ = false;
    bool releaseDiffers_ = false;
    int firstDivision_ = 0;
    int lastDivision_ = -1;
    std::vector<uint32_t> kept_; // one word per pipe, in walk order
};

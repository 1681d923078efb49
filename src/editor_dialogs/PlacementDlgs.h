#pragma once
// The disposition editor's dialogs that place and wire a control: the grid
// cell of a drawstop or push button (BtnPosDlg), the control a reversible
// piston operates (PistonSourceDlg, "Piston source") and a coupler's key
// range (CplKeysDlg). The cell and the keys are reported through the preview
// callback at each change; the piston's source is only read back after OK.
// GUI thread only.
#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxChoice;
class wxCommandEvent;
class wxRadioButton;
class wxSpinCtrl;
class wxSpinEvent;

class BtnPosDlg : public wxDialog {
public:
    enum { ID_Row = 1001, ID_Column = 1002 };
    // Drawstops number their rows from 1 and their extra rows from 100
    // (`rowsFromOne`), push buttons from 0 and 99. `lastExtraRow` is the
    // highest extra row number. A stored row in neither run opens with no row
    // chosen, and nothing is reported until one is.
    BtnPosDlg(wxWindow* parent, const wxString& title, bool rowsFromOne, int row, int column,
              int lastRow, int lastExtraRow, int columns, int extraColumns);
    // Reports nothing: the caller puts a cancelled position back itself.

private:
    void OnChoice(wxCommandEvent& event);
    // Fills the column choice with 1..n.
    void FillColumns(int n);

    int lastRow = 0;
    int lastExtraRow = 0;
    int columns = 0;
    int extraColumns = 0;
    bool rowsFromOne = true;
    wxChoice* rowChoice = nullptr;
    wxChoice* columnChoice = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(BtnPosDlg);
    wxDECLARE_EVENT_TABLE();
    BtnPosDlg() = default;
};

class PistonSourceDlg : public wxDialog {
public:
    // Source kinds: 0 stop, 1 coupler, 2 tremulant, 3 collective. The radio
    // button of kind k has id 1001 + 2k, its choice 1002 + 2k.
    enum {
        ID_Stop = 1001,
        ID_StopChoice,
        ID_Coupler,
        ID_CouplerChoice,
        ID_Tremulant,
        ID_TremulantChoice,
        ID_Collective,
        ID_CollectiveChoice
    };
    static constexpr int KindCount = 4;

    // `type` and `index` preselect the current source; an index outside its
    // list selects nothing. OK can be pressed only while the set kind's
    // choice has an entry selected.
    PistonSourceDlg(wxWindow* parent, const wxArrayString& stops, const wxArrayString& couplers,
                    const wxArrayString& tremulants, const wxArrayString& collectives, int type,
                    int index);

    int GetSourceType() const;
    // The set kind's selection; -1 when it has none.
    int GetSourceIndex() const;

private:
    void OnRadio(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void UpdateControls();

    wxRadioButton* radios[KindCount] = {};
    wxChoice* choices[KindCount] = {};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(PistonSourceDlg);
    wxDECLARE_EVENT_TABLE();
    PistonSourceDlg() = default;
};

class CplKeysDlg : public wxDialog {
public:
    enum { ID_First = 1001, ID_Last = 1002 };
    // The keys are MIDI numbers 0..127; a reversed pair is reported and kept
    // in order. The destructor reports the kept keys.
    CplKeysDlg(wxWindow* parent, const wxString& title, int firstKey, int lastKey);
    ~CplKeysDlg() override;

private:
    void OnSpin(wxSpinEvent& event);
    void OnOK(wxCommandEvent& event);

    int keptFirst = 0;
    int keptLast = 0;
    wxSpinCtrl* firstSpin = nullptr;
    wxSpinCtrl* lastSpin = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CplKeysDlg);
    wxDECLARE_EVENT_TABLE();
    CplKeysDlg() = default;
};

#pragma once
// "Intonation settings": the modal notebook that balances the whole loaded
// organ while it plays. "Disposition" shows the organ's figures and its main
// volume; "Manuals" each manual's figures, its volume and which of its
// couplers the coupler window offers; "Windchests" each group's stops and pan;
// "Enclosures" each enclosure's minimum volume; "Tremulants" each tremulant's
// period, start and stop times and depths. Every change is heard from the
// next block on. OK keeps the changes; Cancel and the close box put back
// exactly what the dialog found, in the model and in the sounding voices.
#include "sound/StopVoicing.h"

#include <wx/dialog.h>
#include <wx/grid.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class OrgCoupler;
class OrgEnclosure;
class OrgTremulant;
class wxCheckListBox;
class wxChoice;
class wxNotebook;
class wxPanel;
class wxSpinCtrl;
class wxStaticText;
class wxSpinEvent;
class MyCellEditor;

class IntonationDlg : public wxDialog {
public:
    enum : int {
        IdVolumeAdjust = 100,
        IdManualChoice = 101,
        IdCouplerList = 102,
        IdManualVolume = 103,
        IdWindchestChoice = 104,
        IdWindchestPan = 105,
        IdEnclosureChoice = 106,
        IdTremulantChoice = 107,
        IdPeriod = 108, // then start 109, stop 110, volume depth 111, pitch depth 112
        IdPitchDepth = 112,
        IdPipeManualChoice = 113,
        IdPipeManualVolume = 114,
        IdPipeStopChoice = 115,
        IdPipeStopVolume = 116,
        IdPipeGrid = 117,
    };
    static constexpr int GridColumns = 4; // pan %, volume %, pitch, filter
    static constexpr int TremulantValues = 5;

    // Requires a loaded organ.
    explicit IntonationDlg(wxWindow* parent);
    // After OK: clears the organ's tuning-system mark and rebuilds an open
    // coupler window. Otherwise puts every kept value back.
    ~IntonationDlg() override;

    // Manual `index` of the manual choices (first manual + index) sounds at
    // `volume` percent; the gains of its sounding pipes follow at once.
    void SetManualVolume(int index, int volume);

    // The name of MIDI note `note` as organists write it: "C" for 36, "c"
    // for 48, "c1" for 60, "C1" for 24; empty for a negative note.
    static wxString NoteName(int note);

    // Writes pipe `pipe` of the "Intonation" page's stop and its sounding
    // voice; the pan in percent, the rest in model units.
    void ApplyPipeValues(int pipe, int panPercent, int volume, int pitch, int filter);

    wxNotebook* Book() const { return book_; }
    wxGrid* PipeGrid() const { return pipeGrid_; }
    // The "Intonation" page: the place of the per-pipe grid.
    wxPanel* IntonationPage() const { return intonationPage_; }

private:
    // The values the dialog found, put back by Cancel exactly as stored.
    struct Kept {
        int volumeAdjust = 100;
        std::vector<int> pans;                                    // per windchest group entry
        std::vector<std::array<int, TremulantValues>> tremulants; // per tremulant
        std::array<std::vector<bool>, 7> couplerHidden;           // per manual, listed couplers
        std::array<int, 7> manualVolume{};
    };

    wxPanel* CreateDispositionPage(wxNotebook* parent);
    wxPanel* CreateManualsPage(wxNotebook* parent);
    wxPanel* CreateWindchestsPage(wxNotebook* parent);
    wxPanel* CreateEnclosuresPage(wxNotebook* parent);
    wxPanel* CreateTremulantsPage(wxNotebook* parent);
    wxPanel* CreateIntonationPage(wxNotebook* parent);

    void KeepValues();
    void RestoreKeptValues();

    // The couplers of manual `manual` that the coupler list shows: those not
    // on the console, then the bass and discant couplers that belong to it.
    std::vector<OrgCoupler*> ListedCouplers(int manual, int* displayed = nullptr) const;
    // The enclosure or tremulant of a grouped choice's entry, or null.
    OrgEnclosure* EnclosureAt(int selection) const;
    OrgTremulant* TremulantAt(int selection) const;
    int ManualOfSelection() const;

    void OnVolumeAdjust(wxCommandEvent& event);
    void OnManualChoice(wxCommandEvent& event);
    void OnCouplerToggled(wxCommandEvent& event);
    void OnManualVolume(wxCommandEvent& event);
    void OnWindchestChoice(wxCommandEvent& event);
    void OnWindchestPanpot(wxCommandEvent& event);
    void OnEnclosureChoice(wxCommandEvent& event);
    void OnTremulantChoice(wxCommandEvent& event);
    void OnTremulantValue(wxCommandEvent& event);

    void OnPipeManualChoice(wxCommandEvent& event);
    void OnPipeManualVolume(wxCommandEvent& event);
    void FillPipeGrid(wxCommandEvent& event);
    void OnStopVolume(wxCommandEvent& event);
    void OnGridCellChanged(wxGridEvent& event);
    void OnGridEditorHidden(wxGridEvent& event);
    void DropHiddenEditorControls();
    // Escape while a cell is edited abandons the edit, not the dialog.
    void OnCharHook(wxKeyEvent& event);
    // Each step of an open cell editor's spin is heard at once.
    void OnCellEditorSpin(wxSpinEvent& event);
    // The four values of `row` as its cells show them; a text without a
    // number counts as 0.
    std::array<int, GridColumns> RowValues(int row) const;
    // The voicing of the page's chosen stop, or null without a choice.
    StopVoicing* PipeStop() const;

    // Binds a spin's value changes, by arrows or typing, to `handler`.
    void BindSpin(wxSpinCtrl* spin, void (IntonationDlg::*handler)(wxCommandEvent&));

    int firstManual_ = 0;
    int lastManual_ = -1;
    // Set while code writes a control, so its change event does nothing.
    bool updating_ = false;
    Kept kept_;
    // Per manual, one voicing per stop: kept at opening, it writes the
    // stop's values back together with its sounding voices.
    std::array<std::vector<std::unique_ptr<StopVoicing>>, 7> voicings_;

    wxNotebook* book_ = nullptr;
    wxSpinCtrl* volumeAdjust_ = nullptr;

    wxChoice* manualChoice_ = nullptr;
    wxStaticText* keysText_ = nullptr;
    wxStaticText* manualStopsText_ = nullptr;
    wxChoice* manualStops_ = nullptr;
    wxStaticText* couplersText_ = nullptr;
    wxStaticText* extraCouplersText_ = nullptr;
    wxCheckListBox* couplerList_ = nullptr;
    wxStaticText* setzerText_ = nullptr;
    wxStaticText* manualTremulantsText_ = nullptr;
    wxSpinCtrl* manualVolume_ = nullptr;

    wxChoice* windchestChoice_ = nullptr;
    wxStaticText* windchestStopsText_ = nullptr;
    wxChoice* windchestStops_ = nullptr;
    wxStaticText* windchestEnclosuresText_ = nullptr;
    wxStaticText* windchestTremulantsText_ = nullptr;
    wxSpinCtrl* windchestPan_ = nullptr;

    wxChoice* enclosureChoice_ = nullptr;
    wxStaticText* minimumVolumeText_ = nullptr;

    wxChoice* tremulantChoice_ = nullptr;
    std::array<wxSpinCtrl*, TremulantValues> tremulantSpins_{};

    wxPanel* intonationPage_ = nullptr;
    // The "Intonation" page's manual choice and volume spin, which follow the
    // "Manuals" page's volume while they show the same manual; none until the
    // page has its grid.
    wxChoice* pipeManualChoice_ = nullptr;
    wxSpinCtrl* pipeManualVolume_ = nullptr;
    wxChoice* pipeStopChoice_ = nullptr;
    wxSpinCtrl* pipeStopVolume_ = nullptr;
    wxGrid* pipeGrid_ = nullptr;
    int gridRows_ = 1;
    std::array<MyCellEditor*, GridColumns> cellEditors_{};
    // The row whose open editor has written spin steps not yet accepted;
    // -1 without. When the editor closes, the row is written again from its
    // cells, so an abandoned edit does not leave its last step sounding.
    int liveRow_ = -1;

    friend class MyCellEditor;
};

// The number editor of one grid column: its spin's steps reach the owning
// dialog while the cell is still being edited.
class MyCellEditor : public wxGridCellNumberEditor {
public:
    MyCellEditor(int minimum, int maximum, IntonationDlg* owner)
        : wxGridCellNumberEditor(minimum, maximum), owner_(owner), min_(minimum), max_(maximum)
    {
    }
    ~MyCellEditor() override = default;
    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler) override;
    // A digit or sign that starts the edit begins the typed text, which the
    // range does not touch until the edit ends.
    void StartingKey(wxKeyEvent& event) override;
    // Takes the number as typed; one outside the column's range, or a text
    // that is no number, is refused and the cell keeps its value.
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldValue,
                 wxString* newValue) override;
    // Stores the number EndEdit accepted.
    void ApplyEdit(int row, int col, wxGrid* grid) override;
    wxGridCellEditor* Clone() const override { return new MyCellEditor(min_, max_, owner_); }
    // The editor's spin control, once the cell was first edited; else null.
    wxSpinCtrl* Spin() const;

private:
    IntonationDlg* owner_;
    int min_; // the range, kept for Clone
    int max_;
    wxString accepted_; // the number of the edit EndEdit accepted
};

// Runs the notebook over `parent` for the loaded organ; `onOk` runs when it
// closed with OK, before it is destroyed. Answers the closing button's id.
int RunIntonationDialog(wxWindow* parent, const std::function<void()>& onOk);

#pragma once
// The pipe manager: a modal window listing every pipe of one stop of the
// playing organ with its main file or reference, its release files and the
// release limits that apply to it. The builder adds pipes from WAV files or
// as references, deletes pipes, reorders them (references across the organ
// follow), sets the stop's release limits (heard at the next
// key release), its amplitude and its load-time pitch (the samples are
// prepared anew when the window goes), and exports the stop. The organ stays
// playable meanwhile. The work itself is in files/PipeOperations.h and
// files/PipeAdditions.h.
#include <wx/dialog.h>

#include <vector>

class DispoEd;
class OrgStop;
class wxButton;
class wxListView;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxWindow;
struct DispoEdTables;
struct DispoRowData;

class DE_Piped : public wxDialog {
public:
    enum {
        ID_List = 1001,
        ID_Add = 1002,
        ID_AddRef = 1003,
        ID_Modify = 1004,
        ID_Delete = 1005,
        ID_Up = 1006,
        ID_Down = 1007,
        ID_LongDir = 1008,
        ID_LongDirButton = 1009,
        ID_MidLimit = 1010,
        ID_MidDir = 1011,
        ID_MidDirButton = 1012,
        ID_ShortLimit = 1013,
        ID_ShortDir = 1014,
        ID_ShortDirButton = 1015,
        ID_Amplitude = 1016,
        ID_PitchCent = 1017,
        ID_Envelopes = 1018,
        ID_Import = 1019,
        ID_Export = 1020,
        ID_Close = 1021,
    };
    static constexpr int ListHeight = 300;

    // The pipes of stop `stop` (from 0) of manual `manual` (0 = pedal) of the
    // loaded organ, which must have it.
    DE_Piped(wxWindow* parent, int manual, int stop);
    // Prepares the stop's samples anew when its load-time pitch changed.
    ~DE_Piped() override;

    // Inserts or refreshes list row `row` from the stop's data; the columns
    // are sized to the rows once the handler that changed them returns.
    void UpdateRow(int row);

    // Set by every change of the stop; the editor then rebuilds its tree and
    // arms its auto-save.
    bool changed = false;
    int manual = 0;
    int stop = 0;
    OrgStop* stopRecord = nullptr;
    int initialLoadCent = 0;
    wxListView* list = nullptr;
    wxSpinCtrl* midLimit = nullptr;
    wxSpinCtrl* shortLimit = nullptr;
    wxSpinCtrl* amplitude = nullptr;
    wxSpinCtrl* pitchCent = nullptr;

private:
    void OnMovePipes(wxCommandEvent& event);
    void OnReleaseLimitSpin(wxSpinEvent& event);
    void OnLoadParamSpin(wxSpinEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    // "&Modify" and a row's activation: the selected references are pointed
    // at other pipes, or the selected pipes get new settings and are
    // prepared anew. Nothing selected: the first row.
    void OnModifyPipes(wxCommandEvent& event);
    // A "..." button: the stop's release folder of that row.
    void OnReleaseDirectory(wxCommandEvent& event);
    void OnEnvelopes(wxCommandEvent& event);
    // "&Import": the stop takes a stop export file's definition.
    void OnImport(wxCommandEvent& event);
    // Selects row 0 when no row is selected; the selected rows in order.
    std::vector<int> SelectionOrFirst();
    // "&Add" (WAV files) and "+&Ref" (references), both appended at the end.
    void OnAddPipes(wxCommandEvent& event);
    void OnDeletePipes(wxCommandEvent& event);
    // The selected rows, from the first to the last.
    std::vector<int> SelectedRows() const;
    // Fills the new pipe's row, selected and in view with the focus.
    void ShowNewRow(int row);

    // A sizing of the list's columns is queued: an operation refreshes many
    // rows, and measuring them all after each one would cost more than it.
    bool columnsFitQueued_ = false;

    wxDECLARE_CLASS(DE_Piped);
    wxDECLARE_EVENT_TABLE();
};

// The file chooser for new pipe files: full paths, empty when cancelled. It
// starts in the folder chosen last (at first the disposition's folder).
std::vector<wxString> ChoosePipeFiles(wxWindow* parent);

// The stop's "Pipes..." row: the pipe manager for the selected stop; true
// when it changed the stop, after the editor's tree was rebuilt and the stop
// selected again.
bool OpenPipeManager(DispoEd& editor, DispoRowData& row);

// Puts OpenPipeManager into the editor's table of edit kinds.
void InstallPipeManager(DispoEdTables& tables);

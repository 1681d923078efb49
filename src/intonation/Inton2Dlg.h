#pragma once
// "Intonation settings": the modal dialog that voices one stop while the organ
// plays. A slider and a spin box per value: the manual's volume, the windchest
// group's pan, the stop's volume and pitch, and per pipe its volume, pan,
// pitch and treble filter, with an "Average" row that shifts one column of all
// pipes and twelve "Each" rows that shift the pipes of one pitch class. Every
// change is heard at once; OK keeps the values and has the user settings
// saved, Cancel, Escape and the close box put back what the dialog found.
#include "sound/StopVoicing.h"

#include <wx/dialog.h>

#include <array>
#include <memory>
#include <vector>

class wxGridBagSizer;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;

class Inton2Dlg : public wxDialog {
public:
    // The four columns, in this order everywhere.
    enum Column { VolumeColumn, PanColumn, PitchColumn, FilterColumn, ColumnCount };

    // Control ids of the top area, the Average and Each rows, and of the first
    // 128 pipes; pipes beyond get ids of their own from the toolkit.
    enum : int {
        IdManualVolume = 101, // slider; spin + 1
        IdWindchestPan = 103,
        IdStopVolume = 105,
        IdStopPitch = 107,
        IdAverage = 109,      // column c: slider 109 + 2c, spin 110 + 2c
        IdEachSlider = 117,   // column c, class n: slider 117 + 24c + n, spin 129 + 24c + n
        IdPipeSlider = 214,   // column c, pipe k: slider 214 + 256c + k, spin 342 + 256c + k
        IdOriginalValues = 1239,
        IdClearAll = 1240,
        PipesWithFixedIds = 128,
    };

    // The stop at `stop` of manual `manual`; the caller makes sure it exists
    // (StopVoicing::Find).
    Inton2Dlg(wxWindow* parent, int manual, int stop);
    // Writes the kept values back: the accepted ones after OK, else the ones
    // found at opening.
    ~Inton2Dlg() override;

    // Writes the whole value table into the stop and its sounding pipes. (Not
    // named Restore: that is the window's own un-minimise.)
    virtual void RestoreTable();

    int PipeCount() const { return pipeCount_; }
    // The value shown for pipe `pipe` in `column` (pans in percent).
    int Value(int column, int pipe) const { return table_[column][static_cast<size_t>(pipe)]; }
    wxSlider* PipeSlider(int column, int pipe) const;
    wxSpinCtrl* PipeSpin(int column, int pipe) const;

private:
    struct Pair {
        wxSlider* slider = nullptr;
        wxSpinCtrl* spin = nullptr;
        void Show(int value) const;
        void Enable(bool on) const;
    };

    void BuildTop(wxSizer* main);
    void BuildLower(wxWindow* panel, wxGridBagSizer* grid);
    void AddScaleRow(int row, wxWindow* parent, wxGridBagSizer* grid);
    // A slider and its spin box of `column` at `row`, bound to `apply`.
    Pair AddPair(wxWindow* parent, wxGridBagSizer* grid, int row, int firstCell, int column,
                 int sliderId, int spinId, void (Inton2Dlg::*apply)(int, int, int), int which);

    void ApplyPipeValues(int pipe);
    void LoadValues();
    void UpdateAverages(int column);
    int PitchClass(int pipe) const;

    // Value handlers: `which` is the pipe, the pitch class or the top row.
    void OnTop(int which, int column, int value);
    void OnAverage(int which, int column, int value);
    void OnEach(int which, int column, int value);
    void OnPipe(int which, int column, int value);
    void ShiftPipes(int column, int delta, int pitchClass);

    void OnOK(wxCommandEvent& event);
    void OnClearAll(wxCommandEvent& event);
    void OnOriginalValues(wxCommandEvent& event);

    std::unique_ptr<StopVoicing> voicing_;
    int pipeCount_ = 0;
    bool updating_ = false;
    Pair manualVolume_, windchestPan_, stopVolume_, stopPitch_;
    std::array<Pair, ColumnCount> average_;
    std::array<int, ColumnCount> averageValue_{};
    std::array<std::array<Pair, 12>, ColumnCount> each_;
    std::array<std::array<int, 12>, ColumnCount> eachValue_{};
    std::array<std::vector<Pair>, ColumnCount> pipes_;
    std::array<std::vector<int>, ColumnCount> table_;
};

// Opens the dialog for stop `stop` of manual `manual` over `parent` when the
// loaded organ has that stop; does nothing otherwise.
void RunStopIntonationDialog(wxWindow* parent, int manual, int stop);

// Installs the dialog as the one the stops' context menus open.
void InstallStopIntonationDialog();

/*
 * Sets the intonation of one stop. The top rows set manual volume, windchest pan, stop volume and
 * stop pitch directly. A scrolled grid shows four columns (volume, pan, pitch, filter) as an
 * average row, twelve pitch-class rows and one row per pipe. table_ holds each pipe's shown
 * values. Every pipe edit updates table_, writes the pipe through SetPipe and recomputes that
 * column's means; average and class rows shift the matching pipes by the difference from the last
 * mean. updating_ is set while the code moves controls itself, so the handlers ignore those moves.
 * Keep() is called at construction and on OK, and Restore() in the destructor and by "Orig.
 * values".
 */
#include "intonation/Inton2Dlg.h"

#include "foundation/OrgPrompt.h"
#include "model/ControlDialogRunner.h"
#include "model/OrgFrameLink.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// Indexed by pitch class 0..11, as PitchClass returns it.
const char* const NoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct Range {
    int minimum, maximum, initial;
};
// Volume, pan (percent), pitch (cents), filter.
const Range ranges[Inton2Dlg::ColumnCount] = {{20, 200, 100}, {0, 100, 50}, {-1200, 1200, 0}, {1, 100, 1}};

// Clamps to the column's range. For example, a volume of 210 becomes 200 and a pitch of -1300
// becomes -1200.
int Limit(int column, int value)
{
    return std::max(ranges[column].minimum, std::min(ranges[column].maximum, value));
}

// A vertical line in a cell of a grid, `rows` high.
void AddVerticalLine(wxWindow* parent, wxGridBagSizer* grid, int row, int column, int rows)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 stretches the line to the full height of the cells it spans.
    box->Add(new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 1,
             wxALIGN_CENTER_HORIZONTAL);
    grid->Add(box, wxGBPosition(row, column), wxGBSpan(rows, 1),
              wxEXPAND | wxALL, 1);
}

// A horizontal line over `columns` cells of a grid.
void AddHorizontalLine(wxWindow* parent, wxGridBagSizer* grid, int row, int column, int columns)
{
    auto* box = new wxBoxSizer(wxHORIZONTAL);
    box->Add(new wxStaticLine(parent, wxID_ANY), 1, wxALIGN_CENTER_VERTICAL);
    grid->Add(box, wxGBPosition(row, column), wxGBSpan(1, columns), wxEXPAND | wxALL, 1);
}

// The three texts of a scale: plain, centred and right-aligned.
void AddScale(wxWindow* parent, wxGridBagSizer* grid, int row, int column, const wxString& left,
              const wxString& middle, const wxString& right, int border)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, left), wxGBPosition(row, column), wxDefaultSpan, wxALL, border);
    grid->Add(new wxStaticText(parent, wxID_ANY, middle), wxGBPosition(row, column + 1), wxDefaultSpan,
              wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    grid->Add(new wxStaticText(parent, wxID_ANY, right), wxGBPosition(row, column + 2), wxDefaultSpan,
              wxALIGN_RIGHT | wxALL, border);
}

// Routes the ControlDialogRunner request to RunStopIntonationDialog. InstallStopIntonationDialog
// registers one instance.
class StopIntonationDialogs : public ControlDialogRunner {
public:
    void RunStopIntonation(wxWindow* parent, int manualIndex, int stopPosition) override
    {
        RunStopIntonationDialog(parent, manualIndex, stopPosition);
    }
};

} // namespace

void Inton2Dlg::Pair::Show(int value) const
{
    // Keeps the slider and spin of a pair at the same value. Callers wrap this in updating_ where
    // the handlers must not act on it.
    slider->SetValue(value);
    spin->SetValue(value);
}

void Inton2Dlg::Pair::Enable(bool on) const
{
    slider->Enable(on);
    spin->Enable(on);
}

Inton2Dlg::Inton2Dlg(wxWindow* parent, int manual, int stop)
    : wxDialog(parent, wxID_ANY, _("Intonation settings"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    // The size before layout. The width is widened after the grid is built.
    SetMinSize(wxSize(850, 600));
    SetSize(wxSize(850, 600));
    OrgManual* m = nullptr;
    OrgStop* s = nullptr;
    OrgWindchest* w = nullptr;
    // The callers check; a stop that is not there gives an empty dialog
    // rather than a read of what does not exist.
    if (StopVoicing::Find(manual, stop, m, s, w)) {
        voicing_ = std::make_unique<StopVoicing>(*m, *s, w);
        pipeCount_ = voicing_->PipeCount();
    }
    // Sized to pipeCount_ and filled with initial values before the controls are built, so means
    // and lookups are defined before LoadValues.
    for (int c = 0; c < ColumnCount; ++c) {
        table_[c].assign(static_cast<size_t>(pipeCount_), ranges[c].initial);
        averageValue_[c] = ranges[c].initial;
        eachValue_[c].fill(ranges[c].initial);
    }

    auto* main = new wxBoxSizer(wxVERTICAL);
    BuildTop(main);
    main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    auto* panel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxHSCROLL | wxVSCROLL, "panel");
    auto* grid = new wxGridBagSizer(0, 0);
    BuildLower(panel, grid);
    panel->SetSizer(grid);
    main->Add(panel, 1, wxEXPAND | wxALL, 5);

    // Needs the pairs BuildTop and BuildLower created. Keep follows, after the stop's values have
    // been read.
    LoadValues();
    if (voicing_)
        voicing_->Keep();

    panel->SetScrollRate(1, 10);
    main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IdOriginalValues, _("O&rig. values")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, IdClearAll, _("Clear &all")), 0, wxALL, 5);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALL, 5);
    main->Add(buttons, 0, wxEXPAND | wxALL, 5);
    ok->SetDefault();
    SetSizer(main);
    // 850 x 600, wider where the pipe table needs it, as far as the display
    // allows: all four columns show without scrolling sideways.
    const int frameWidth = GetSize().x - GetClientSize().x;
    // The grid's minimum width plus the vertical scrollbar, the panel's 5-pixel border on both
    // sides, and the window frame. For example, a 900-pixel grid, a 15-pixel scrollbar and a
    // 10-pixel frame give 935, which is then capped at the display's width.
    const int tableWidth =
        grid->CalcMin().x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + 2 * 5 + frameWidth;
    const int room = wxDisplay(this).GetClientArea().width;
    SetSize(wxSize(std::min(room, std::max({850, tableWidth, GetBestSize().x})), 600));
    CentreOnParent(wxBOTH);

    Bind(wxEVT_BUTTON, &Inton2Dlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &Inton2Dlg::OnClearAll, this, IdClearAll);
    Bind(wxEVT_BUTTON, &Inton2Dlg::OnOriginalValues, this, IdOriginalValues);
}

Inton2Dlg::~Inton2Dlg()
{
    if (voicing_)
        voicing_->Restore();
}

wxSlider* Inton2Dlg::PipeSlider(int column, int pipe) const
{
    // pipe must lie in 0..pipeCount_-1, the size of each pipes_ column.
    return pipes_[column][static_cast<size_t>(pipe)].slider;
}

wxSpinCtrl* Inton2Dlg::PipeSpin(int column, int pipe) const
{
    return pipes_[column][static_cast<size_t>(pipe)].spin;
}

// Places the slider over three cells and the spin in the fourth, with a border of 2 in the top
// grid and 5 in the panel. It binds both controls to `apply`, passing `which` unchanged; that is a
// top index for OnTop, a pitch class for OnEach and a pipe index for OnPipe.
Inton2Dlg::Pair Inton2Dlg::AddPair(wxWindow* parent, wxGridBagSizer* grid, int row, int firstCell,
                                   int column, int sliderId, int spinId,
                                   void (Inton2Dlg::*apply)(int, int, int), int which)
{
    const Range& r = ranges[column];
    Pair pair;
    pair.slider = new wxSlider(parent, sliderId, r.initial, r.minimum, r.maximum, wxDefaultPosition,
                               wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    // GTK's spin buttons need more than 50 pixels for their text and arrows;
    // narrower ones are drawn cut and warned about, so they take their own width.
    pair.spin = new wxSpinCtrl(parent, spinId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, r.minimum, r.maximum, r.initial, "wxSpinCtrl");
    grid->Add(pair.slider, wxGBPosition(row, firstCell), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL | wxALL,
              parent == this ? 2 : 5);
    grid->Add(pair.spin, wxGBPosition(row, firstCell + 3), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxALL,
              parent == this ? 2 : 5);
    // The handlers go by the control, so that pipes beyond the fixed ids
    // work the same way.
    wxSlider* slider = pair.slider;
    wxSpinCtrl* spin = pair.spin;
    // The value is read from the control captured by the lambda, not from the event.
    Bind(
        wxEVT_SLIDER,
        [this, apply, which, column, slider](wxCommandEvent&) { (this->*apply)(which, column, slider->GetValue()); },
        slider->GetId());
    Bind(
        wxEVT_SPINCTRL,
        [this, apply, which, column, spin](wxSpinEvent&) { (this->*apply)(which, column, spin->GetValue()); },
        spin->GetId());
    return pair;
}

void Inton2Dlg::BuildTop(wxSizer* main)
{
    // Layout: labels in column 0, the left pair in columns 1..4, a vertical line in 5, a label in
    // 6, and the right pair in 7..10. Rows 0..1 hold manual and windchest, row 2 a line, and rows
    // 3..4 the stop.
    auto* grid = new wxGridBagSizer(0, 0);
    const auto text = [&](const wxString& label, int row, int column, int flags = 0) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), wxGBPosition(row, column), wxDefaultSpan,
                  flags | wxALL, 2);
    };
    text(_("MANUAL:"), 0, 0, wxALIGN_RIGHT);
    AddScale(this, grid, 0, 1, "20%", _("Volume"), "200%", 2);
    AddScale(this, grid, 0, 7, "0%", _("Panpot"), "100%", 2);
    AddScale(this, grid, 3, 1, "20%", _("Volume"), "200%", 2);
    AddScale(this, grid, 3, 7, "-1200", _("Pitch"), "+1200", 2);
    text(_("STOP:"), 3, 0, wxALIGN_RIGHT);
    wxString manualName, stopName;
    int windchest = 0;
    if (voicing_) {
        manualName = voicing_->ManualName();
        stopName = voicing_->StopName();
        windchest = voicing_->WindchestNumber();
    }
    text(manualName, 1, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    text(wxString::Format(_("Windchest #%d"), windchest), 1, 6, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    text(stopName, 4, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    text(_("Pitch:"), 4, 6, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    // Each spin id is its slider id + 1. The `which` values 0..3 match the order of OnTop's pairs
    // array.
    manualVolume_ = AddPair(this, grid, 1, 1, VolumeColumn, IdManualVolume, IdManualVolume + 1,
                            &Inton2Dlg::OnTop, 0);
    windchestPan_ = AddPair(this, grid, 1, 7, PanColumn, IdWindchestPan, IdWindchestPan + 1,
                            &Inton2Dlg::OnTop, 1);
    stopVolume_ = AddPair(this, grid, 4, 1, VolumeColumn, IdStopVolume, IdStopVolume + 1,
                          &Inton2Dlg::OnTop, 2);
    stopPitch_ = AddPair(this, grid, 4, 7, PitchColumn, IdStopPitch, IdStopPitch + 1, &Inton2Dlg::OnTop, 3);
    // A stop on a windchest group that names no record has no pan to set.
    if (!voicing_ || !voicing_->HasWindchest())
        windchestPan_.Enable(false);
    AddHorizontalLine(this, grid, 2, 0, 10);
    AddVerticalLine(this, grid, 0, 5, 2);
    AddVerticalLine(this, grid, 3, 5, 2);
    main->Add(grid, 0, wxALL, 1);
}

void Inton2Dlg::AddScaleRow(int row, wxWindow* parent, wxGridBagSizer* grid)
{
    // Puts scale texts over each column's three slider cells, and fills the spin and separator
    // cells between them with lines. The columns start at 1, 6, 11 and 16, matching 1 + 5 × column
    // in BuildLower.
    AddHorizontalLine(parent, grid, row, 0, 1);
    AddScale(parent, grid, row, 1, "20%", _("Volume"), "200%", 5);
    AddHorizontalLine(parent, grid, row, 4, 2);
    AddScale(parent, grid, row, 6, "0%", _("Panpot"), "100%", 5);
    AddHorizontalLine(parent, grid, row, 9, 2);
    AddScale(parent, grid, row, 11, "-1200", _("Pitch"), "+1200", 5);
    AddHorizontalLine(parent, grid, row, 14, 2);
    AddScale(parent, grid, row, 16, "1", _("HF.filter"), "100", 5);
    AddHorizontalLine(parent, grid, row, 19, 1);
}

void Inton2Dlg::BuildLower(wxWindow* panel, wxGridBagSizer* grid)
{
    const auto title = [&](const wxString& label, int row) {
        grid->Add(new wxStaticText(panel, wxID_ANY, label), wxGBPosition(row, 0), wxDefaultSpan,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    const auto separators = [&](int row, int rows) {
        for (int column : {5, 10, 15})
            AddVerticalLine(panel, grid, row, column, rows);
    };
    AddScaleRow(0, panel, grid);
    // Held while the controls are built, so anything they fire is ignored.
    updating_ = true;
    title(_("Average"), 1);
    for (int c = 0; c < ColumnCount; ++c)
        average_[c] = AddPair(panel, grid, 1, 1 + 5 * c, c, IdAverage + 2 * c, IdAverage + 2 * c + 1,
                              &Inton2Dlg::OnAverage, 0);
    separators(1, 1);
    AddScaleRow(2, panel, grid);
    for (int n = 0; n < 12; ++n) {
        title(_("Each ") + NoteNames[n], 3 + n);
        for (int c = 0; c < ColumnCount; ++c)
            each_[c][n] = AddPair(panel, grid, 3 + n, 1 + 5 * c, c, IdEachSlider + 24 * c + n,
                                  IdEachSlider + 24 * c + 12 + n, &Inton2Dlg::OnEach, n);
    }
    separators(3, 12);

    // Pipe rows start below the twelve class rows, which occupy rows 3..14.
    int row = 15;
    int groupStart = row;
    for (int c = 0; c < ColumnCount; ++c)
        pipes_[c].resize(static_cast<size_t>(pipeCount_));
    for (int k = 0; k < pipeCount_; ++k) {
        const int pitchClass = PitchClass(k);
        // A group starts at the first pipe and at every C, with a scale row above it.
        if (k == 0 || pitchClass == 0) {
            AddScaleRow(row++, panel, grid);
            groupStart = row;
        }
        // voicing_ is set here, because pipeCount_ is above 0 only when it is.
        title(wxString::Format(_("%d. "), voicing_->NoteOfPipe(k)) + NoteNames[pitchClass], row);
        for (int c = 0; c < ColumnCount; ++c) {
            const bool fixed = k < PipesWithFixedIds;
            // The first PipesWithFixedIds pipes get IdPipeSlider + 256c + k, with the spin 128
            // higher; later pipes get fresh ids. For example, column 1, pipe 3 uses IdPipeSlider +
            // 259 and + 387.
            const int slider = fixed ? IdPipeSlider + 256 * c + k : wxWindow::NewControlId();
            const int spin = fixed ? IdPipeSlider + 256 * c + 128 + k : wxWindow::NewControlId();
            pipes_[c][static_cast<size_t>(k)] =
                AddPair(panel, grid, row, 1 + 5 * c, c, slider, spin, &Inton2Dlg::OnPipe, k);
        }
        // Closes a group at B or at the last pipe. For example, rows 16..27 give separators 12
        // rows high.
        if (pitchClass == 11 || k == pipeCount_ - 1)
            separators(groupStart, row - groupStart + 1);
        ++row;
    }
    updating_ = false;
}

int Inton2Dlg::PitchClass(int pipe) const
{
    const int note = voicing_ ? voicing_->NoteOfPipe(pipe) : pipe;
    // Wraps negative notes into 0..11. For example, note -1 gives ((-1 % 12) + 12) % 12 = 11.
    return ((note % 12) + 12) % 12;
}

// Writes one pipe's table_ row into the stop, converting pan from percent.
void Inton2Dlg::ApplyPipeValues(int pipe)
{
    if (!voicing_)
        return;
    const size_t k = static_cast<size_t>(pipe);
    PipeVoicing values;
    values.volume = table_[VolumeColumn][k];
    // A pan is stored in finer steps than the percent shown: one the dialog
    // did not move keeps its stored value.
    const int storedPan = voicing_->Pipe(pipe).pan;
    values.pan = PanToPercent(storedPan) == table_[PanColumn][k] ? storedPan
                                                                  : PercentToPan(table_[PanColumn][k]);
    values.pitch = table_[PitchColumn][k];
    values.filter = table_[FilterColumn][k];
    voicing_->SetPipe(pipe, values);
}

void Inton2Dlg::RestoreTable()
{
    // Writes every row of table_. "Clear all" uses it after filling the defaults.
    for (int k = 0; k < pipeCount_; ++k)
        ApplyPipeValues(k);
}

void Inton2Dlg::LoadValues()
{
    if (!voicing_)
        return;
    // The top pairs are shown under updating_, so their handlers write nothing back.
    updating_ = true;
    manualVolume_.Show(voicing_->ManualVolume());
    windchestPan_.Show(PanToPercent(voicing_->WindchestPan()));
    stopVolume_.Show(voicing_->StopVolume());
    stopPitch_.Show(voicing_->StopPitch());
    updating_ = false;
    for (int k = 0; k < pipeCount_; ++k) {
        const PipeVoicing v = voicing_->Pipe(k);
        const size_t p = static_cast<size_t>(k);
        table_[VolumeColumn][p] = v.volume;
        table_[PanColumn][p] = PanToPercent(v.pan);
        table_[PitchColumn][p] = v.pitch;
        table_[FilterColumn][p] = v.filter;
    }
    // The means are computed only after the whole table is read, so each one covers every pipe.
    for (int c = 0; c < ColumnCount; ++c)
        UpdateAverages(c);
    updating_ = true;
    for (int k = 0; k < pipeCount_; ++k)
        for (int c = 0; c < ColumnCount; ++c)
            pipes_[c][static_cast<size_t>(k)].Show(table_[c][static_cast<size_t>(k)]);
    updating_ = false;
}

void Inton2Dlg::UpdateAverages(int column)
{
    // With no pipes the class rows are disabled, and averageValue_ and eachValue_ keep their
    // initial values.
    if (pipeCount_ <= 0) {
        // Without pipes no class has any: nothing to shift.
        for (const Pair& pair : each_[column])
            pair.Enable(false);
        return;
    }
    int64_t sum = 0;
    int64_t classSum[12] = {};
    int classCount[12] = {};
    for (int k = 0; k < pipeCount_; ++k) {
        const int v = table_[column][static_cast<size_t>(k)];
        sum += v;
        classSum[PitchClass(k)] += v;
        ++classCount[PitchClass(k)];
    }
    updating_ = true;
    // Integer means truncate toward zero. For example, pitches 5, 6 and -2 sum to 9, giving 3,
    // while -7 over 2 pipes gives -3.
    averageValue_[column] = static_cast<int>(sum / pipeCount_);
    average_[column].Show(averageValue_[column]);
    for (int n = 0; n < 12; ++n) {
        const Pair& pair = each_[column][n];
        if (classCount[n] == 0) {
            // A class without pipes shows nothing and shifts nothing.
            pair.Enable(false);
            // The empty text marks the class as having no pipes. eachValue_ for it keeps its last
            // value.
            pair.spin->SetValue(wxEmptyString);
            continue;
        }
        eachValue_[column][n] = static_cast<int>(classSum[n] / classCount[n]);
        pair.Show(eachValue_[column][n]);
    }
    updating_ = false;
}

void Inton2Dlg::OnTop(int which, int, int value)
{
    if (updating_ || !voicing_)
        return;
    // Indexed by the `which` value AddPair was given in BuildTop. Showing the value in both
    // controls keeps the partner in step with the one moved.
    const Pair* pairs[] = {&manualVolume_, &windchestPan_, &stopVolume_, &stopPitch_};
    updating_ = true;
    pairs[which]->Show(value);
    switch (which) {
    case 0:
        voicing_->SetManualVolume(value);
        break;
    case 1:
        voicing_->SetWindchestPan(PercentToPan(value));
        break;
    case 2:
        voicing_->SetStopVolume(value);
        break;
    default:
        voicing_->SetStopPitch(value);
        break;
    }
    updating_ = false;
}

void Inton2Dlg::OnPipe(int pipe, int column, int value)
{
    // Ignores moves made by the code and pipe indices out of range.
    if (updating_ || pipe < 0 || pipe >= pipeCount_)
        return;
    const size_t k = static_cast<size_t>(pipe);
    updating_ = true;
    pipes_[column][k].Show(value);
    updating_ = false;
    // Stored only after the display update, then written to the stop and folded into the means.
    table_[column][k] = value;
    ApplyPipeValues(pipe);
    UpdateAverages(column);
}

// Adds delta to every pipe, or only those of pitchClass when it is 0 or above, clamping each pipe
// to the column's range. Clamped pipes make the new mean differ from the value dialled. For
// example, volumes 190 and 100 average 145; dialling 165 gives delta 20, which yields 200 and 120
// and a mean of 160.
void Inton2Dlg::ShiftPipes(int column, int delta, int pitchClass)
{
    updating_ = true;
    for (int k = 0; k < pipeCount_; ++k) {
        if (pitchClass >= 0 && PitchClass(k) != pitchClass)
            continue;
        int& value = table_[column][static_cast<size_t>(k)];
        const int shifted = Limit(column, value + delta);
        if (shifted == value)
            continue;
        value = shifted;
        pipes_[column][static_cast<size_t>(k)].Show(shifted);
        ApplyPipeValues(k);
    }
    updating_ = false;
    UpdateAverages(column);
}

void Inton2Dlg::OnAverage(int, int column, int value)
{
    if (updating_ || pipeCount_ <= 0)
        return;
    // The delta is measured from the mean last computed, not from the control's previous position.
    ShiftPipes(column, value - averageValue_[column], -1);
}

void Inton2Dlg::OnEach(int pitchClass, int column, int value)
{
    if (updating_ || pipeCount_ <= 0)
        return;
    ShiftPipes(column, value - eachValue_[column][pitchClass], pitchClass);
}

void Inton2Dlg::OnOK(wxCommandEvent& event)
{
    if (voicing_) {
        // Takes the current state as the one the destructor's Restore returns to.
        voicing_->Keep();
        // The pipes' pitches may no longer be those of a tuning system.
        if (theOrganModel)
            theOrganModel->TuneSystem = 0;
        // Marks the organ modified, so it is saved with the change. Skip lets the dialog close
        // with wxID_OK.
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->SetModified(true, false);
    }
    event.Skip();
}

void Inton2Dlg::OnClearAll(wxCommandEvent&)
{
    if (GetPrompt().ShowMessage(_("Set all values to defaults?"), _("Intonation"),
                                wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    // Resets only the pipe table. The top manual, windchest and stop values are left as they are.
    for (int c = 0; c < ColumnCount; ++c)
        std::fill(table_[c].begin(), table_[c].end(), ranges[c].initial);
    RestoreTable();
    LoadValues();
}

void Inton2Dlg::OnOriginalValues(wxCommandEvent&)
{
    if (GetPrompt().ShowMessage(_("Restore original values (before this dialog opened)?"),
                                _("Intonation"), wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    // Puts the stop back, then reloads every control and mean from it.
    if (voicing_)
        voicing_->Restore();
    LoadValues();
}

void RunStopIntonationDialog(wxWindow* parent, int manual, int stop)
{
    OrgManual* m = nullptr;
    OrgStop* s = nullptr;
    OrgWindchest* w = nullptr;
    // Checked before building, so no dialog opens for a stop that is not there. The modal dialog's
    // destructor runs when ShowModal returns.
    if (!StopVoicing::Find(manual, stop, m, s, w))
        return;
    Inton2Dlg dialog(parent, manual, stop);
    dialog.ShowModal();
}

void InstallStopIntonationDialog()
{
    // A function-static instance lasts for the rest of the program, and every call registers the
    // same pointer.
    static StopIntonationDialogs dialogs;
    SetControlDialogRunner(&dialogs);
}

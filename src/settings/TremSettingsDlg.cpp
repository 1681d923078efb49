/*
 * Shows one tremulant's settings and keeps a snapshot so that Cancel can undo the live preview.
 * The constructor copies the twenty values into kept through ReadValues. Slider and spin moves go
 * straight into the tremulant through SetRowValue, and the MIDI buttons write its controller
 * fields directly. OnOK rebuilds kept from the controls and from the tremulant's current
 * controller fields, and the destructor writes kept back with WriteValues however the dialog
 * closed. RealTremSettingsDialog hands out one shared RealTremSettings runner, which shows the
 * dialog modally.
 */
#include "settings/TremSettingsDlg.h"

#include "foundation/MidiFunctionName.h"
#include "model/MIDIListenRunner.h"
#include "model/OrgEngineLink.h"
#include "model/OrgTremulant.h"
#include "model/TremSettingsRunner.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// The function whose group word supplies the channel when a controller has no stored channel of
// its own.
constexpr int CommandChannelFunction = 14;
constexpr int UnusedListenParam = 255;

// Positions in the value array.
enum : int {
    // The indices follow the order ReadValues builds, so dialog rows 0..4 double as indices 0..4,
    // and the twelve controller values run contiguously from VCtrl in the order controller,
    // channel, minimum, maximum.
    VPeriod = 0,
    VStart,
    VStop,
    VAmp,
    VTune,
    VCtrl = 5,    // 5..7: period, amplitude, pitch controller + 1
    VChannel = 8, // 8..10
    VMin = 11,    // 11..13
    VMax = 14,    // 14..16
    VHCtrl = 17,
    VHOn,
    VHOff,
};

// One row of the grid: translated label, range shared by slider and spin, unit text, and the id of
// the row's MIDI button.
struct RowSpec {
    const char* label;
    int low;
    int high;
    const char* unit;
    int midiButton; // 0: none
};

// The spin's range is the slider's: the definition reader keeps periods of
// 150..500 only, so a period typed outside it would be lost at the next load.
const RowSpec rowSpecs[TremSettingsDlg::Rows] = {
    {"Period", OrgTremulant::MinPeriod, OrgTremulant::MaxPeriod, "millisecs",
     TremSettingsDlg::IdPeriodMidi},
    {"Start len", 1, 100, "sec/10", 0},
    {"Stop len", 1, 100, "sec/10", 0},
    {"Amplitude mod.", 1, 100, "%", TremSettingsDlg::IdAmpMidi},
    {"Pitch mod.", 0, 100, "", TremSettingsDlg::IdTuneMidi},
};

// Indexed by the MIDI button's offset from IdPeriodMidi, in the same order as the field table in
// OnMidiController.
const char* const controllerTitles[3] = {"Tremolo period", "Tremolo volume", "Tremolo tune"};

wxStaticText* Label(wxWindow* parent, const wxString& text, long style = 0)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style);
}

wxSpinCtrl* Spin(wxWindow* parent, int id, int low, int high, int initial)
{
    return new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, low, high, initial);
}

// The dialog lives on Run's stack, so its destructor, which writes the kept values back, runs as
// soon as ShowModal returns.
class RealTremSettings final : public TremSettingsRunner {
public:
    void Run(wxWindow* parent, OrgTremulant& tremulant) override
    {
        TremSettingsDlg dialog(parent, &tremulant);
        dialog.ShowModal();
    }
};

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(TremSettingsDlg, wxDialog)
    EVT_COMMAND_SCROLL(IdPeriodSlider, TremSettingsDlg::OnScroll)
    EVT_COMMAND_SCROLL(IdPeriodSlider + 1, TremSettingsDlg::OnScroll)
    EVT_COMMAND_SCROLL(IdPeriodSlider + 2, TremSettingsDlg::OnScroll)
    EVT_COMMAND_SCROLL(IdPeriodSlider + 3, TremSettingsDlg::OnScroll)
    EVT_COMMAND_SCROLL(IdPeriodSlider + 4, TremSettingsDlg::OnScroll)
    EVT_SPINCTRL(wxID_ANY, TremSettingsDlg::OnSpin)
    EVT_BUTTON(IdPeriodMidi, TremSettingsDlg::OnMidiController)
    EVT_BUTTON(IdAmpMidi, TremSettingsDlg::OnMidiController)
    EVT_BUTTON(IdTuneMidi, TremSettingsDlg::OnMidiController)
    EVT_CHECKBOX(IdHybrid, TremSettingsDlg::OnHybridCheck)
    EVT_BUTTON(wxID_OK, TremSettingsDlg::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    std::array<int32_t, TremSettingsDlg::ValueCount> TremSettingsDlg::ReadValues(
        const OrgTremulant& t)
{
    // Listed in the enum's order; the 16-bit fields widen to int32 with their sign kept.
    return {t.Period,
            t.StartRate,
            t.StopRate,
            t.AmpModDepth,
            t.TuneModDepth,
            t.PeriodMidiCtrl,
            t.AmpMidiCtrl,
            t.TuneMidiCtrl,
            t.PeriodMidiChannel,
            t.AmpMidiChannel,
            t.TuneMidiChannel,
            t.PeriodMin,
            t.AmpMin,
            t.TuneMin,
            t.PeriodMax,
            t.AmpMax,
            t.TuneMax,
            t.HCtrl,
            t.HOn,
            t.HOff};
}

void TremSettingsDlg::WriteValues(OrgTremulant& t, const std::array<int32_t, ValueCount>& v)
{
    // The 16-bit fields keep only the low 16 bits of each value, while Period is assigned whole.
    // Values that came from ReadValues therefore round-trip unchanged.
    auto low16 = [&v](int i) { return static_cast<int16_t>(v[i]); };
    t.Period = v[VPeriod];
    t.StartRate = low16(VStart);
    t.StopRate = low16(VStop);
    t.AmpModDepth = low16(VAmp);
    t.TuneModDepth = low16(VTune);
    // The pointers run in the same order as indices VCtrl..VCtrl+11, so entry i takes v[VCtrl +
    // i].
    int16_t* controllerFields[12] = {&t.PeriodMidiCtrl,    &t.AmpMidiCtrl,    &t.TuneMidiCtrl,
                                     &t.PeriodMidiChannel, &t.AmpMidiChannel, &t.TuneMidiChannel,
                                     &t.PeriodMin,         &t.AmpMin,         &t.TuneMin,
                                     &t.PeriodMax,         &t.AmpMax,         &t.TuneMax};
    for (int i = 0; i < 12; ++i)
        *controllerFields[i] = low16(VCtrl + i);
    t.HCtrl = low16(VHCtrl);
    t.HOn = low16(VHOn);
    t.HOff = low16(VHOff);
}

TremSettingsDlg::TremSettingsDlg(wxWindow* parent, OrgTremulant* tremulant_)
    : wxDialog(parent, wxID_ANY, _("Tremulant settings"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      tremulant(tremulant_), kept(ReadValues(*tremulant_))
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    // Five columns per row: label, slider, spin, unit, and either a MIDI button or a blank label,
    // so every row adds exactly five cells and the grid stays aligned.
    auto* grid = new wxFlexGridSizer(Rows, 5, 5, 5);
    grid->AddGrowableCol(1);
    for (int row = 0; row < Rows; ++row) {
        const RowSpec& spec = rowSpecs[row];
        grid->Add(Label(this, wxGetTranslation(spec.label), wxALIGN_RIGHT), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        // A stored value outside the row's range is clamped for the slider only; the spin receives
        // the raw value.
        sliders[row] = new wxSlider(this, IdPeriodSlider + row,
                                    std::clamp<int>(kept[row], spec.low, spec.high), spec.low,
                                    spec.high, wxDefaultPosition, wxSize(200, -1), wxSL_HORIZONTAL);
        grid->Add(sliders[row], 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        spins[row] = Spin(this, IdPeriodSpin + row, spec.low, spec.high, kept[row]);
        grid->Add(spins[row], 0, wxALIGN_CENTER_VERTICAL);
        // Empty and "%" units are shown as they are; the others go through translation.
        const wxString unit = *spec.unit && wxString(spec.unit) != "%" ? wxGetTranslation(spec.unit)
                                                                       : wxString(spec.unit);
        grid->Add(Label(this, unit), 0, wxALIGN_CENTER_VERTICAL);
        if (spec.midiButton != 0)
            grid->Add(new wxButton(this, spec.midiButton, _("MIDI...")), 0,
                      wxALIGN_CENTER_VERTICAL);
        else
            grid->Add(Label(this, wxEmptyString));
    }
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    // The hybrid word holds the 1-based channel from bit 8 up and the data in the low 7 bits, and
    // 0 means hybrid output is off. For example, 0x345 selects choice index 2 ("03") and data
    // 0x45, that is 69.
    const int hctrl = kept[VHCtrl];
    hybrid = new wxCheckBox(this, IdHybrid, _("Hybrid organ output"));
    hybrid->SetValue(hctrl != 0);
    top->Add(hybrid, 0, wxALL, 10);

    auto* channelRow = new wxFlexGridSizer(1, 7, 5, 5);
    wxArrayString channels;
    for (int channel = 1; channel <= 16; ++channel)
        channels.Add(wxString::Format("%02d", channel));
    hybridChannel = new wxChoice(this, IdHybridChannel, wxDefaultPosition, wxDefaultSize, channels);
    // A channel of 0 or above 16 still selects a valid entry, the first or the last.
    hybridChannel->SetSelection(std::clamp((hctrl >> 8) - 1, 0, 15));
    hybridData = Spin(this, IdHybridData, 0, 127, hctrl & 0x7F);
    channelRow->Add(Label(this, wxEmptyString));
    channelRow->Add(Label(this, _("Channel:")), 0, wxALIGN_CENTER_VERTICAL);
    channelRow->Add(hybridChannel, 0, wxALIGN_CENTER_VERTICAL);
    channelRow->Add(Label(this, wxEmptyString));
    channelRow->Add(Label(this, _("Data:")), 0, wxALIGN_CENTER_VERTICAL);
    channelRow->Add(hybridData, 0, wxALIGN_CENTER_VERTICAL);
    channelRow->Add(Label(this, wxEmptyString));
    top->Add(channelRow, 0, wxLEFT | wxRIGHT, 10);

    auto* angles = new wxFlexGridSizer(2, 3, 5, 5);
    hybridOn = Spin(this, IdHybridOn, 0, 359, kept[VHOn]);
    hybridOff = Spin(this, IdHybridOff, 0, 359, kept[VHOff]);
    angles->Add(Label(this, _("On:")), 0, wxALIGN_CENTER_VERTICAL);
    angles->Add(hybridOn, 0, wxALIGN_CENTER_VERTICAL);
    angles->Add(Label(this, _("degree")), 0, wxALIGN_CENTER_VERTICAL);
    angles->Add(Label(this, _("Off:")), 0, wxALIGN_CENTER_VERTICAL);
    angles->Add(hybridOff, 0, wxALIGN_CENTER_VERTICAL);
    angles->Add(Label(this, _("degree")), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(angles, 0, wxALL, 10);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    Centre();

    // The hybrid controls follow the checkbox from the start, as OnHybridCheck keeps them doing
    // later.
    EnableHybridControls(hctrl != 0);
}

TremSettingsDlg::~TremSettingsDlg()
{
    // After Cancel, Escape or the close box, kept still holds the opening values, so every preview
    // and every MIDI controller change is undone; after OK it holds the accepted ones.
    WriteValues(*tremulant, kept);
}

void TremSettingsDlg::SetRowValue(int row, int value)
{
    // The row number is also the value index; rows outside 0..4 are ignored.
    switch (row) {
    case VPeriod:
        tremulant->Period = value;
        break;
    case VStart:
        tremulant->StartRate = static_cast<int16_t>(value);
        break;
    case VStop:
        tremulant->StopRate = static_cast<int16_t>(value);
        break;
    case VAmp:
        tremulant->AmpModDepth = static_cast<int16_t>(value);
        break;
    case VTune:
        tremulant->TuneModDepth = static_cast<int16_t>(value);
        break;
    default:
        break;
    }
}

void TremSettingsDlg::OnScroll(wxScrollEvent& event)
{
    // Ids outside IdPeriodSlider..IdPeriodSlider+4 fall outside 0..4 and are ignored.
    const int row = event.GetId() - IdPeriodSlider;
    if (row < 0 || row >= Rows)
        return;
    const int value = sliders[row]->GetValue();
    spins[row]->SetValue(value); // raises no event
    // The value reaches the tremulant at once so that it is heard while the dialog is open.
    SetRowValue(row, value);
}

void TremSettingsDlg::OnSpin(wxSpinEvent& event)
{
    // The table routes every spin control here, including the hybrid data and angle spins (ids
    // 116..118). Those give rows of 10..12 and are dropped by the range check.
    const int row = event.GetId() - IdPeriodSpin;
    if (row < 0 || row >= Rows)
        return;
    const int value = spins[row]->GetValue();
    sliders[row]->SetValue(value);
    SetRowValue(row, value);
}

void TremSettingsDlg::OnMidiController(wxCommandEvent& event)
{
    const int which = event.GetId() - IdPeriodMidi;
    // which is 0, 1 or 2 for period, amplitude or pitch.
    if (which < 0 || which > 2)
        return;
    int16_t* fields[3][4] = {{&tremulant->PeriodMidiCtrl, &tremulant->PeriodMidiChannel,
                              &tremulant->PeriodMin, &tremulant->PeriodMax},
                             {&tremulant->AmpMidiCtrl, &tremulant->AmpMidiChannel,
                              &tremulant->AmpMin, &tremulant->AmpMax},
                             {&tremulant->TuneMidiCtrl, &tremulant->TuneMidiChannel,
                              &tremulant->TuneMin, &tremulant->TuneMax}};
    int16_t& controller = *fields[which][0];
    int16_t& channel = *fields[which][1];
    int16_t& minimum = *fields[which][2];
    int16_t& maximum = *fields[which][3];

    const wxString title = wxGetTranslation(controllerTitles[which]) + _(" MIDI controller");
    MIDIListenValues values;
    if (controller != 0) {
        // A stored channel of 1..16 goes into bits 8..11 as channel - 1. Otherwise the channel
        // nibble is taken from the group word of CommandChannelFunction.
        const int channelBits = channel >= 1 && channel <= 16
                                    ? (channel - 1) << 8
                                    : MidiGroupWord(CommandChannelFunction) & 0x0F00;
        // The controller is stored one higher than its MIDI number, with 0 meaning none. For
        // example, controller 7 on channel 2 gives 0xB000 + 6 + 0x100 = 0xB106.
        values.event = 0xB000 + (controller - 1) + channelBits;
    }
    values.rangeMin = minimum;
    values.rangeMax = maximum;
    values.downOrder = false;
    // The dialog starts in upward order, so any reversal comes from the user's choice.
    values.value = UnusedListenParam;
    if (!ShowMIDIListenDialog(this, title, ListenController, values))
        return;

    // The reverse of the packing above: 0xB106 gives channel ((0x1) + 1) = 2 and controller (6 +
    // 1) = 7. An event of 0 clears both fields.
    const int e = values.event;
    if (e != 0) {
        channel = static_cast<int16_t>(((e >> 8) & 0xF) + 1);
        controller = static_cast<int16_t>((e & 0x7F) + 1);
    } else {
        channel = 0;
        controller = 0;
    }
    // A downward order is stored as a reversed range: rangeMin 10 and rangeMax 90 with downOrder
    // set give minimum 90 and maximum 10.
    minimum = static_cast<int16_t>(values.downOrder ? values.rangeMax : values.rangeMin);
    maximum = static_cast<int16_t>(values.downOrder ? values.rangeMin : values.rangeMax);
}

void TremSettingsDlg::OnHybridCheck(wxCommandEvent&)
{
    EnableHybridControls(hybrid->GetValue());
}

void TremSettingsDlg::EnableHybridControls(bool enable)
{
    hybridChannel->Enable(enable);
    hybridData->Enable(enable);
    hybridOn->Enable(enable);
    hybridOff->Enable(enable);
}

void TremSettingsDlg::OnOK(wxCommandEvent& event)
{
    // The spins are read rather than the sliders, since only the spins can hold a value outside
    // the slider's range.
    for (int row = 0; row < Rows; ++row)
        kept[row] = spins[row]->GetValue();
    const std::array<int32_t, ValueCount> now = ReadValues(*tremulant);
    // Indices 5..16 are taken from the tremulant, because OnMidiController wrote them there rather
    // than into kept.
    for (int i = VCtrl; i < VHCtrl; ++i)
        kept[i] = now[i];
    // Packs the hybrid word the constructor unpacks: choice index 2 with data 69 gives ((2 + 1) <<
    // 8) + 69 = 0x345; an unchecked box stores 0.
    kept[VHCtrl] = hybrid->GetValue()
                       ? ((hybridChannel->GetSelection() + 1) << 8) + hybridData->GetValue()
                       : 0;
    kept[VHOn] = hybridOn->GetValue();
    kept[VHOff] = hybridOff->GetValue();
    // Skipping passes the event on to the default OK handling, which ends the modal loop.
    event.Skip();
}

TremSettingsRunner& RealTremSettingsDialog()
{
    // One runner is created on first use and shared by every later call.
    static RealTremSettings dialog;
    return dialog;
}

/*
 * Shows and stores the auto-tuning setup: the audio input, the wait after loading, the base
 * frequency, and the reference note, given either as a stop and note or as hexadecimal MIDI start
 * and end strings. It also edits the main tuning controller. The constructor fills the controls
 * from g_orgConfig, and LoadMode picks the note mode only when the stored stop code names a listed
 * stop and the note is in range. OnOK checks both hex strings before it writes anything; the
 * controller and Special buttons act at once. The input test opens the device and polls it every
 * TestTickMs through testTimer, and the toggle or the destructor stops it.
 */
#include "settings/TuneSettingsDlg.h"

#include "foundation/MidiFunctionName.h"
#include "foundation/MidiText.h"
#include "foundation/OrgConfig.h"
#include "foundation/ShowErrorBox.h"
#include "model/MIDIListenRunner.h"
#include "model/OrgEngineLink.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"
#include "platform/OrgGlobals.h"
#include "settings/AnalogBitsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <cmath>

namespace {

// 50 ms between polls gives about twenty frequency readings a second while the test runs.
constexpr int TestTickMs = 50;
// The range of the base frequency spin; the configuration stores the value in tenths of a hertz.
constexpr double LowestFrequency = 200.0;
constexpr double HighestFrequency = 900.0;
constexpr int Indent = 20;
// Two characters per note, read at offset (note % 12) * 2: note 61 gives offset 2, "C#", and note
// 57 gives offset 18, "A ".
const char NoteNames[] = "C C#D D#E F F#G G#A A#B ";

// Flips with every measurement shown, for the whole run, so that a steady
// pitch still shows that new results come in.
char activityMark = '/';
const OrgResetHook resetMark([] { activityMark = '/'; });

wxStaticText* Label(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(TuneSettingsDlg, wxDialog)
    EVT_TIMER(TuneSettingsDlg::IdTestTimer, TuneSettingsDlg::OnTestTimer)
    EVT_BUTTON(TuneSettingsDlg::IdController, TuneSettingsDlg::OnController)
    EVT_BUTTON(TuneSettingsDlg::IdSpecial, TuneSettingsDlg::OnSpecial)
    EVT_TOGGLEBUTTON(TuneSettingsDlg::IdInputTest, TuneSettingsDlg::OnTestToggle)
    EVT_BUTTON(TuneSettingsDlg::IdStartTest, TuneSettingsDlg::OnTestMidiHex)
    EVT_BUTTON(TuneSettingsDlg::IdEndTest, TuneSettingsDlg::OnTestMidiHex)
    EVT_RADIOBUTTON(TuneSettingsDlg::IdPlayNote, TuneSettingsDlg::OnMode)
    EVT_RADIOBUTTON(TuneSettingsDlg::IdHexCodes, TuneSettingsDlg::OnMode)
    EVT_BUTTON(wxID_OK, TuneSettingsDlg::OnOK)
wxEND_EVENT_TABLE()
// clang-format on

TuneSettingsDlg::TuneSettingsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Tuning settings")), testTimer(this, IdTestTimer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* midiRow = new wxBoxSizer(wxHORIZONTAL);
    midiRow->Add(Label(this, _("MIDI in:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    controllerButton = new wxButton(this, IdController, _("Controller"));
    midiRow->Add(controllerButton, 0, wxALL, 5);
    specialButton = new wxButton(this, IdSpecial, _("Special"));
    midiRow->Add(specialButton, 0, wxALL, 5);
    top->Add(midiRow);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);

    autoTuneCheck = new wxCheckBox(this, IdAutoTune, _("Auto-tuning for Hybrid Organs"));
    top->Add(autoTuneCheck, 0, wxALL, 5);

    auto* inputRow = new wxBoxSizer(wxHORIZONTAL);
    inputRow->Add(Label(this, _("Audio input:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    audioInputChoice = new wxChoice(this, IdAudioInput);
    // Entry 0 is the placeholder, so device i sits at choice index i + 1; StartInputTest subtracts
    // 1, and OnOK stores an empty name for entry 0.
    audioInputChoice->Append("- - -");
    for (int i = 0; i < audioInput.ListDevices(); ++i)
        audioInputChoice->Append(wxString::FromUTF8(audioInput.GetDeviceName(i)));
    inputRow->Add(audioInputChoice, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    testToggle = new wxToggleButton(this, IdInputTest, _("Test"));
    inputRow->Add(testToggle, 0, wxALL, 5);
    top->Add(inputRow, 0, wxEXPAND);

    // A fixed-size label, so changing readings do not resize the dialog.
    resultText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    top->Add(resultText, 0, wxEXPAND | wxALL, 5);

    auto* waitRow = new wxBoxSizer(wxHORIZONTAL);
    waitRow->Add(Label(this, _("After dispo is loaded:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    waitSpin = new wxSpinCtrl(this, IdWait, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, 0, 10, 0);
    waitRow->Add(waitSpin, 0, wxALL, 5);
    waitRow->Add(Label(this, _("sec")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(waitRow);

    auto* frequencyRow = new wxBoxSizer(wxHORIZONTAL);
    frequencyRow->Add(Label(this, _("Base frequency of digital part:")), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 5);
    baseFrequency =
        new wxSpinCtrlDouble(this, IdBaseFrequency, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, LowestFrequency, HighestFrequency, 440.0, 0.1);
    baseFrequency->SetDigits(1);
    frequencyRow->Add(baseFrequency, 0, wxALL, 5);
    frequencyRow->Add(Label(this, _("Hz")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(frequencyRow);

    playNoteRadio = new wxRadioButton(this, IdPlayNote, _("Play one note:"), wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
    top->Add(playNoteRadio, 0, wxLEFT | wxTOP, Indent);
    auto* noteRow = new wxBoxSizer(wxHORIZONTAL);
    noteRow->Add(Label(this, _("Stop:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    stopChoice = new wxChoice(this, IdStop);
    noteRow->Add(stopChoice, 0, wxALL, 5);
    noteRow->Add(Label(this, _("Note:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    noteChoice = new wxChoice(this, IdNote);
    // Choice index = note - FirstNote, which LoadMode and OnOK rely on.
    for (int note = FirstNote; note <= LastNote; ++note)
        noteChoice->Append(NoteText(note));
    noteRow->Add(noteChoice, 0, wxALL, 5);
    top->Add(noteRow, 0, wxLEFT, Indent);
    hexCodesRadio =
        new wxRadioButton(this, IdHexCodes, _("Hexa MIDI codes (eg. '90 45 40' plays normal A):"));
    top->Add(hexCodesRadio, 0, wxLEFT | wxTOP, Indent);

    auto* texts = new wxFlexGridSizer(3, 2, 5);
    texts->AddGrowableCol(1);
    startText = new wxTextCtrl(this, IdStartText);
    startTestButton = new wxButton(this, IdStartTest, _("Test"));
    endText = new wxTextCtrl(this, IdEndText);
    endTestButton = new wxButton(this, IdEndTest, _("Test"));
    texts->Add(Label(this, _("Start:")), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(startText, 1, wxEXPAND);
    texts->Add(startTestButton);
    texts->Add(Label(this, _("End:")), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(endText, 1, wxEXPAND);
    texts->Add(endTestButton);
    top->Add(texts, 0, wxEXPAND | wxALL, 5);

    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);

    // The stop list must exist before LoadMode looks up the stored stop code in stopCodes.
    FillStops();
    if (stopChoice->GetCount() > 0)
        stopChoice->SetSelection(0);
    noteChoice->SetSelection(0);

    // The stored settings.
    if (g_orgConfig != nullptr) {
        const OrgConfig& config = *g_orgConfig;
        // The search is case-sensitive. A name that is not found (-1), or the placeholder itself,
        // leaves the selection on the placeholder.
        const int device = audioInputChoice->FindString(config.GetAudioInDev(), true);
        audioInputChoice->SetSelection(device > 0 ? device : 0);
        autoTuneCheck->SetValue(config.GetAutotuneUse());
        waitSpin->SetValue(config.GetAutotuneWaitSec());
        // The stored value is in tenths: 4400 shows as 440.0, and values outside 200..900 Hz are
        // clamped.
        baseFrequency->SetValue(
            std::clamp(config.GetAutotuneFreq() * 0.1, LowestFrequency, HighestFrequency));
        // ChangeValue fills the fields without raising text events.
        startText->ChangeValue(config.GetAutotuneStartStr());
        endText->ChangeValue(config.GetAutotuneEndStr());
    } else {
        audioInputChoice->SetSelection(0);
    }
    LoadMode();

    SetSizerAndFit(top);
    Centre();
}

TuneSettingsDlg::~TuneSettingsDlg()
{
    StopInputTest();
}

wxString TuneSettingsDlg::NoteText(int note)
{
    const int name = (note % 12) * 2;
    return wxString::Format("%d. ", note) + wxString(NoteNames + name, 2);
}

char TuneSettingsDlg::LastActivityMark()
{
    return activityMark;
}

void TuneSettingsDlg::FillStops()
{
    stopCodes.clear();
    const OrgModel* organ = theOrganModel;
    // Recorded for OnOK, which decides from it whether hexadecimal mode may clear the stored stop.
    organLoaded = organ != nullptr;
    if (organ == nullptr)
        return;
    const int first = std::max(0, int{organ->FirstManual});
    // At most manuals 0..6 are listed.
    const int last = std::min(6, int{organ->LastManual});
    for (int m = first; m <= last; ++m) {
        const OrgManual& manual = organ->Manuals[m];
        // Beyond 100 stops the stored code would name a stop of the next manual.
        const int count = std::min(static_cast<int>(manual.stops.size()), StopsPerManual);
        for (int k = 0; k < count; ++k) {
            stopChoice->Append(manual.GetPlainName() + " / " +
                               manual.stops[static_cast<size_t>(k)]->GetPlainName());
            // The stored code is manual * StopsPerManual + stop, so with the 100 per manual that
            // the comment above gives, the fifth stop (k = 4) of manual 2 is 204. Its list index
            // matches its choice index.
            stopCodes.push_back(m * StopsPerManual + k);
        }
    }
}

void TuneSettingsDlg::LoadMode()
{
    const int32_t stop = g_orgConfig != nullptr ? g_orgConfig->GetAutotuneStop() : 0;
    const int32_t note = g_orgConfig != nullptr ? g_orgConfig->GetAutotuneNote() : 0;
    const auto item = std::find(stopCodes.begin(), stopCodes.end(), stop);
    // Both the stop code and the note must be valid; otherwise the dialog opens in hexadecimal
    // mode with the stop and note choices left at their first entries.
    if (item != stopCodes.end() && note >= FirstNote && note <= LastNote) {
        playNoteRadio->SetValue(true);
        stopChoice->SetSelection(static_cast<int>(item - stopCodes.begin()));
        noteChoice->SetSelection(note - FirstNote);
    } else {
        hexCodesRadio->SetValue(true);
    }
}

void TuneSettingsDlg::OnMode(wxCommandEvent&)
{
    // Set by either radio button, so OnOK can tell a mode picked by the user from the one LoadMode
    // showed.
    modeChosen = true;
}

bool TuneSettingsDlg::CheckCommandText(wxTextCtrl* text, const wxString& prefix)
{
    // SendMidiHexText returns an empty string when it accepts the text, and otherwise the reason
    // it did not; the test buttons call it with false instead.
    const wxString reason = SendMidiHexText(text->GetValue(), true);
    if (reason.empty())
        return true;
    focusRequest = text;
    text->SetFocus();
    ShowErrorBox(prefix + reason);
    return false;
}

void TuneSettingsDlg::OnOK(wxCommandEvent& event)
{
    // The start text is checked first. On any failure the handler returns without Skip, so the
    // dialog stays open and nothing is stored.
    if (!CheckCommandText(startText, _("Start: ")) || !CheckCommandText(endText, _("End: ")))
        return;
    if (g_orgConfig != nullptr) {
        OrgConfig& config = *g_orgConfig;
        const int device = audioInputChoice->GetSelection();
        config.SetAudioInDev(device > 0 ? audioInputChoice->GetString(static_cast<unsigned>(device))
                                        : wxString());
        config.SetAutotuneUse(autoTuneCheck->GetValue());
        config.SetAutotuneWaitSec(waitSpin->GetValue());
        // The frequency is rounded to tenths: 440.05 Hz gives 4400.5, which lround makes 4401.
        config.SetAutotuneFreq(static_cast<int32_t>(std::lround(baseFrequency->GetValue() * 10.0)));
        config.SetAutotuneStartStr(startText->GetValue());
        config.SetAutotuneEndStr(endText->GetValue());
        if (playNoteRadio->GetValue()) {
            // Without a stop to name (no organ, or one without stops) the
            // stored choice stays.
            const int item = stopChoice->GetSelection();
            if (item >= 0 && item < static_cast<int>(stopCodes.size())) {
                config.SetAutotuneStop(stopCodes[static_cast<size_t>(item)]);
                config.SetAutotuneNote(noteChoice->GetSelection() + FirstNote);
            }
        } else if (organLoaded || modeChosen) {
            // Without an organ the hexadecimal mode is only shown because no
            // stop can be: the stop chosen for the organ is kept unless the
            // user picked this mode.
            config.SetAutotuneStop(0);
            config.SetAutotuneNote(0);
        }
    }
    event.Skip();
}

void TuneSettingsDlg::OnTestMidiHex(wxCommandEvent& event)
{
    const wxTextCtrl* text = event.GetId() == IdStartTest ? startText : endText;
    const wxString reason = SendMidiHexText(text->GetValue(), false);
    if (!reason.empty())
        ShowErrorBox(reason);
}

void TuneSettingsDlg::OnTestToggle(wxCommandEvent&)
{
    // The toggle's own pressed state is ignored; testRunning decides which way it goes, and each
    // path sets the button itself.
    if (testRunning != 0)
        StopInputTest();
    else
        StartInputTest();
}

void TuneSettingsDlg::StartInputTest()
{
    // A test already running just keeps the button pressed.
    if (testRunning != 0) {
        testToggle->SetValue(true);
        return;
    }
    // The button stays released unless the device opens, so every error path below leaves it up.
    testToggle->SetValue(false);
    const int item = audioInputChoice->GetSelection();
    if (item <= 0) {
        ShowErrorBox(_("No input device selected."));
        return;
    }
    // The choice index is shifted past the placeholder before the device id is looked up.
    if (!audioInput.Open(audioInput.GetDeviceId(item - 1))) {
        ShowErrorBox(_("Can not open Audio!"));
        return;
    }
    testToggle->SetValue(true);
    resultText->SetLabel(_("Waiting for input..."));
    testRunning = 1;
    audioInput.StartCollecting();
    testTimer.Start(TestTickMs);
}

void TuneSettingsDlg::StopInputTest()
{
    if (testRunning != 0) {
        testTimer.Stop();
        // The label shows while the device closes, then goes back to "Test".
        testToggle->SetLabel("Closing");
        audioInput.Close();
        testRunning = 0;
        testToggle->SetLabel(_("Test"));
    }
    // Released in every case, including when no test was running, as in the destructor.
    testToggle->SetValue(false);
}

void TuneSettingsDlg::OnTestTimer(wxTimerEvent&)
{
    if (testRunning == 0)
        return;
    const float f = audioInput.MeasureFrequency();
    // A reading of zero or below counts as no result: the label and the mark stay as they were.
    if (f <= 0.0f)
        return;
    // The mark flips once per shown result, so two equal readings in a row still look different.
    activityMark = activityMark == '/' ? '\\' : '/';
    resultText->SetLabel(wxString::Format(_("%c %10.1f Hz"), activityMark, double{f}));
}

void TuneSettingsDlg::OnController(wxCommandEvent&)
{
    MIDIListenValues values;
    // The dialog starts from the current controller word of the fine-tune function.
    values.event = MidiGroupWord(FineTuneFunction);
    values.value = 255; // the controller kind has no parameter
    if (g_orgConfig != nullptr) {
        values.rangeMin = g_orgConfig->GetMidiMin(FineTuneFunction);
        values.rangeMax = g_orgConfig->GetMidiMax(FineTuneFunction);
        values.downOrder = g_orgConfig->GetMidiDown(FineTuneFunction);
    }
    if (!ShowMIDIListenDialog(this, _("Main Tuning"), ListenController, values))
        return;
    // The engine's word first, so that the new controller acts at once.
    SetMidiGroupWord(FineTuneFunction, values.event);
    if (g_orgConfig != nullptr) {
        // The configuration is written only when it exists; the engine has taken the new word
        // either way.
        g_orgConfig->SetMidiGroup(FineTuneFunction, values.event);
        g_orgConfig->SetMidiMin(FineTuneFunction, values.rangeMin);
        g_orgConfig->SetMidiMax(FineTuneFunction, values.rangeMax);
        g_orgConfig->SetMidiDown(FineTuneFunction, values.downOrder);
    }
}

void TuneSettingsDlg::OnSpecial(wxCommandEvent&)
{
    // Runs modally on the fine-tune input; this dialog stores nothing from it.
    AnalogBitsDlg dialog(this, _("Main Tuning setup"), FineTuneInput);
    dialog.ShowModal();
}

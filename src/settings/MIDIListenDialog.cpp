/*
 * Binds one MIDI event, with the extras its listen kind allows, through a modal dialog whose
 * controls are built per kind in the constructor. Event words are 16-bit: the status type sits in
 * bits 12..15, the channel less one in bits 8..11 and the data byte in bits 0..7. SetEvent spreads
 * a word over the choice and spin controls, and GetEvent packs them back. The three toggle buttons
 * start and stop the shared MidiLearnSwitch, and OnMidiLearn turns each incoming word into an
 * event, a switch-off byte or a range. RealMIDIListen sets the kind's values, shows the dialog and
 * reads them back only after OK.
 */
#include "settings/MIDIListenDialog.h"

#include "foundation/MidiFunctionName.h"
#include "foundation/OrgPrompt.h"
#include "model/MIDIListenRunner.h"
#include "model/OrgEngineLink.h"
#include "model/OrgModel.h"
#include "sound/OrgEvents.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cursor.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

// MIDI function numbers handed to MidiGroupWord: the command channel's, and the span of enclosure
// functions that OnMidiLearn will not learn.
constexpr int CommandChannelFunction = 14;
constexpr int FirstEnclosureFunction = 2;
constexpr int LastEnclosureFunction = 7;
// A manual on MIDI input k is bound to function k + 7.
constexpr int ManualInputFunctionOffset = 7;
// Stored data bytes 129..139 are the offsets -11..-1.
constexpr int NegativeDataOffset = 140;
// Returned by GetSwitchOffData, and taken as param, when the "&release" rule is chosen.
constexpr int NoSwitchOffData = 255;
// Compared with event & 0xF000, while the two below are compared with the status byte, (event >>
// 8) & 0xF0.
constexpr int ProgramChange = 0xC000;
constexpr int ControllerType = 0xB0;
constexpr int SystemType = 0xF0;
// Controllers 120..127 are channel mode messages.
constexpr int LastOrdinaryController = 119;
// The data proposed when feedback is switched on showing channel 1, data 0,
// the pair that means no output.
constexpr int ProposedFeedbackData = 36;

wxSpinCtrl* Spin(wxWindow* parent, int id, int low, int high, int initial, long style = 0)
{
    // As narrow as the toolkit lets a spin control with its buttons be.
    return new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS | style, low, high, initial);
}

wxStaticText* Label(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text);
}

// The line expands across the dialog, with an 8-pixel border on its left, right and top only.
void AddSeparator(wxWindow* parent, wxSizer* sizer)
{
    sizer->Add(new wxStaticLine(parent, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
}

// Turns a value shown in a spin control into its stored byte: -3 becomes 137, and 0..127 stay as
// they are.
int StoredData(int shown)
{
    return shown < 0 ? shown + NegativeDataOffset : shown;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(MIDIListenDialog, wxDialog)
    EVT_CHOICE(MIDIListenDialog::IdEvent, MIDIListenDialog::OnEventChoice)
    EVT_TOGGLEBUTTON(MIDIListenDialog::IdListen, MIDIListenDialog::OnListen)
    ORG_EVENT(EVT_ORG_MIDI_LEARN, MIDIListenDialog::OnMidiLearn)
    EVT_RADIOBUTTON(MIDIListenDialog::IdRelease, MIDIListenDialog::OnSwitchOffMode)
    EVT_RADIOBUTTON(MIDIListenDialog::IdOtherData, MIDIListenDialog::OnSwitchOffMode)
    EVT_TOGGLEBUTTON(MIDIListenDialog::IdSwitchOffListen, MIDIListenDialog::OnSwitchOffListen)
    EVT_CHECKBOX(MIDIListenDialog::IdFeedback, MIDIListenDialog::OnFeedbackCheck)
    EVT_TOGGLEBUTTON(MIDIListenDialog::IdExplore, MIDIListenDialog::OnExplore)
wxEND_EVENT_TABLE()
    // clang-format on

    MIDIListenDialog::MIDIListenDialog(wxWindow* parent, const wxString& title, int event, int kind,
                                       int param)
    : wxDialog(parent, wxID_ANY, title), kind(kind), param(param), learning(this)
{
    // Only these four kinds get the feedback section, and only a controller or a manual gets the
    // range row.
    const bool hasFeedback = kind == ListenManual || kind == ListenDrawstop ||
                             kind == ListenButton || kind == ListenDigit;
    const bool hasRange = kind == ListenController || kind == ListenManual;
    const bool hasInverted = kind == ListenDrawstop || kind == ListenButton;

    auto* top = new wxBoxSizer(wxVERTICAL);
    // Two columns (label, control) with a 4-pixel vertical and an 8-pixel horizontal gap.
    auto* form = new wxFlexGridSizer(2, 4, 8);
    const auto labelFlags = wxSizerFlags().CentreVertical().Right();

    if (kind == ListenManual) {
        form->Add(Label(this, _("&Output:")), labelFlags);
        outPort = Spin(this, IdOutPort, 0, 3, param);
        form->Add(outPort);
    }

    form->Add(Label(this, _("&Event:")), labelFlags);
    const MidiEventTypeList types = BuildMidiEventTypeList(kind);
    eventChoice = new wxChoice(this, IdEvent);
    for (int i = 0; i < types.count; ++i) {
        eventChoice->Append(types.texts[i]);
        // typeCodes maps a choice index to its type word, so TypeCode(selection) reads the type
        // back in the choice's own order.
        typeCodes[i] = types.codes[i];
    }
    typeCount = types.count;
    form->Add(eventChoice, wxSizerFlags().Expand());

    form->Add(Label(this, _("&Channel:")), labelFlags);
    auto* channelRow = new wxBoxSizer(wxHORIZONTAL);
    // A button with no manual (param < 0) may show channel 0; every other kind starts at 1.
    channel = Spin(this, IdChannel, kind == ListenButton && param < 0 ? 0 : 1, 16, 1);
    channelRow->Add(channel, wxSizerFlags().CentreVertical());
    channelRow->Add(Label(this, _("&Data:")), wxSizerFlags().CentreVertical().Border(wxLEFT, 8));
    // A wide first range; SetEvent narrows it to -11..11 or to 0..127 / 1..128 for the event it
    // shows.
    data = Spin(this, IdData, -11, 127, 0);
    channelRow->Add(data, wxSizerFlags().CentreVertical().Border(wxLEFT, 4));
    form->Add(channelRow);

    if (hasInverted) {
        // The empty cell keeps the check box and the toggle in the control column.
        form->AddSpacer(0);
        inverted = new wxCheckBox(this, IdInverted, _("Inverted state"));
        form->Add(inverted);
    }
    form->AddSpacer(0);
    listen = new wxToggleButton(this, IdListen, _("&Listen"));
    form->Add(listen);
    top->Add(form, wxSizerFlags().Border(wxALL, 8));

    if (kind == ListenDrawstop) {
        AddSeparator(this, top);
        top->Add(Label(this, _("Switch off: ")), wxSizerFlags().Border(wxLEFT | wxTOP, 8));
        auto* rule = new wxFlexGridSizer(2, 4, 8);
        release = new wxRadioButton(this, IdRelease, _("&release"), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
        rule->Add(release, wxSizerFlags().CentreVertical());
        rule->AddSpacer(0);
        otherData = new wxRadioButton(this, IdOtherData, _("other &data:"));
        rule->Add(otherData, wxSizerFlags().CentreVertical());
        switchOffData = Spin(this, IdSwitchOffData, -11, 127, 0);
        rule->Add(switchOffData);
        rule->AddSpacer(0);
        switchOffListen = new wxToggleButton(this, IdSwitchOffListen, _("&Listen"));
        rule->Add(switchOffListen);
        top->Add(rule, wxSizerFlags().Border(wxALL, 8));
    }

    if (hasFeedback) {
        AddSeparator(this, top);
        feedback = new wxCheckBox(this, IdFeedback,
                                  kind == ListenManual ? _("&Midi out:") : _("&Feedback:"));
        top->Add(feedback, wxSizerFlags().Border(wxLEFT | wxTOP, 8));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(Label(this, _("Channel:")), wxSizerFlags().CentreVertical());
        feedbackChannel = Spin(this, IdFeedbackChannel, 1, 16, 1);
        row->Add(feedbackChannel, wxSizerFlags().CentreVertical().Border(wxLEFT, 4));
        row->Add(Label(this, kind == ListenManual ? _("First key:") : _("Data:")),
                 wxSizerFlags().CentreVertical().Border(wxLEFT, 8));
        feedbackData = Spin(this, IdFeedbackData, 0, 127, 0);
        row->Add(feedbackData, wxSizerFlags().CentreVertical().Border(wxLEFT, 4));
        top->Add(row, wxSizerFlags().Border(wxALL, 8));
        // Disabled until SetFeedback is called, so an opener that never sets feedback reads 0
        // back.
        feedback->Disable();
        feedbackChannel->Disable();
        feedbackData->Disable();
    }

    if (hasRange) {
        AddSeparator(this, top);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(Label(this, _("Range: ")), wxSizerFlags().CentreVertical());
        rangeLow = Spin(this, IdRangeLow, 0, 127, 0, wxALIGN_RIGHT);
        row->Add(rangeLow, wxSizerFlags().CentreVertical());
        row->Add(Label(this, _(" - ")), wxSizerFlags().CentreVertical());
        rangeHigh = Spin(this, IdRangeHigh, 0, 127, 127, wxALIGN_RIGHT);
        row->Add(rangeHigh, wxSizerFlags().CentreVertical());
        top->Add(row, wxSizerFlags().Border(wxALL, 8));
        if (kind == ListenController) {
            downOrder = new wxCheckBox(this, IdDownOrder, _("Down order"));
            top->Add(downOrder, wxSizerFlags().Border(wxLEFT | wxRIGHT, 8));
        }
        explore = new wxToggleButton(this, IdExplore, _("E&xplore"));
        top->Add(explore, wxSizerFlags().Centre().Border(wxALL, 8));
    }

    AddSeparator(this, top);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border(wxALL, 8));
    SetSizerAndFit(top);

    SetEvent(event);

    if (kind == ListenDrawstop) {
        // Stored bytes above 127 are negative offsets: param 137 shows as -3.
        if (param != NoSwitchOffData) {
            switchOffData->SetValue(param > 127 ? param - NegativeDataOffset : param);
            otherData->SetValue(true);
        } else {
            switchOffData->Disable();
            switchOffListen->Disable();
        }
    }
}

MIDIListenDialog::~MIDIListenDialog() = default;

bool MIDIListenDialog::SetEvent(int event)
{
    // The status type: 0xB207 gives 0xB0.
    const int type = (event >> 8) & 0xF0;
    if (type == SystemType)
        return false;
    if (type == ControllerType && (event & 0xFF) > LastOrdinaryController)
        return false;
    currentEvent = event;
    const wxString text = MidiEventTypeText(event, kind);
    // Case-sensitive search; a kind that does not offer the type finds no entry.
    const int entry = text.empty() ? wxNOT_FOUND : eventChoice->FindString(text, true);
    if (entry == wxNOT_FOUND)
        return false;

    // Word 0 is "(nothing)": channel and data are greyed out and the channel shows 0.
    const bool some = event != 0;
    channel->Enable(some);
    data->Enable(some && kind != ListenChannel);
    if (inverted != nullptr)
        inverted->Enable(some);
    eventChoice->SetSelection(entry);
    // 0xB207 shows channel 3.
    channel->SetValue(some ? ((event >> 8) & 15) + 1 : 0);
    if (data->IsThisEnabled()) {
        const int byte = event & 0xFF;
        if (kind == ListenManual) {
            data->SetRange(-11, 11);
            // A manual's data is its transposition: byte 137 shows -3.
            data->SetValue(byte <= 127 ? byte : byte - NegativeDataOffset);
        } else {
            // Program numbers show from 1: byte 4 of a program change shows 5, and the range
            // becomes 1..128.
            const int p = (event & 0xF000) == ProgramChange ? 1 : 0;
            data->SetRange(p, 127 + p);
            data->SetValue((event & 0x7F) + p);
        }
    }
    return true;
}

int MIDIListenDialog::TypeCode(int selection) const
{
    // A selection outside the list, wxNOT_FOUND included, yields 0.
    return selection >= 0 && selection < typeCount ? typeCodes[selection] : 0;
}

bool MIDIListenDialog::ShowsNothing() const
{
    // True for the first entry or for no selection at all.
    return eventChoice->GetSelection() <= 0;
}

int MIDIListenDialog::GetEvent() const
{
    if (ShowsNothing())
        return 0;
    int word = TypeCode(eventChoice->GetSelection());
    if (kind == ListenButton) {
        // A button listens on the channel of its manual (program changes) or
        // on the command channel; the channel field does not count.
        if (word == ProgramChange) {
            // Only when param names a manual the model has, and one below 7, is that manual's
            // input channel used; otherwise the word keeps channel 0.
            if (param >= 0 && theOrganModel != nullptr && param >= theOrganModel->FirstManual &&
                param <= theOrganModel->LastManual && param < 7) {
                const int input = theOrganModel->Manuals[param].midiInput;
                // Only the channel bits of the group word of the manual's input function are
                // taken.
                word |= MidiGroupWord(input + ManualInputFunctionOffset) & 0x0F00;
            }
        } else {
            word |= MidiGroupWord(CommandChannelFunction) & 0x0F00;
        }
    } else if (channel->GetValue() != 0) {
        // Channel 3 adds 0x200; channel 0 adds nothing.
        word |= ((channel->GetValue() - 1) & 15) << 8;
    }
    int value = data->GetValue();
    if (value != 0) {
        value = StoredData(value);
        // Back to the 0-based program: with channel 2, data 5 gives 0xC000 | 0x100 | 4 = 0xC104.
        if ((word & 0xF000) == ProgramChange)
            value -= 1;
        word |= value & 0xFF;
    }
    return word;
}

void MIDIListenDialog::SetRange(int low, int high, bool down)
{
    if (rangeLow != nullptr)
        rangeLow->SetValue(low);
    if (rangeHigh != nullptr)
        rangeHigh->SetValue(high);
    if (downOrder != nullptr)
        downOrder->SetValue(down);
}

void MIDIListenDialog::GetRange(int* low, int* high, bool* down) const
{
    *low = rangeLow != nullptr ? rangeLow->GetValue() : 0;
    *high = rangeHigh != nullptr ? rangeHigh->GetValue() : 127;
    *down = downOrder != nullptr && downOrder->GetValue();
}

void MIDIListenDialog::SetInverted(bool on)
{
    if (inverted != nullptr)
        inverted->SetValue(on);
}

bool MIDIListenDialog::GetInverted() const
{
    return inverted != nullptr && inverted->GetValue();
}

void MIDIListenDialog::SetFeedback(int word)
{
    if (feedback == nullptr || feedbackChannel == nullptr || feedbackData == nullptr)
        return;
    feedback->Enable();
    if (word == 0) {
        feedback->SetValue(false);
        feedbackChannel->Disable();
        feedbackData->Disable();
        return;
    }
    feedback->SetValue(true);
    feedbackData->Enable();
    // Word 0x124 loads channel 2, data 36.
    feedbackData->SetValue(word & 0x7F);
    feedbackChannel->SetValue(((word >> 8) & 15) + 1);
    feedbackChannel->Enable();
}

int MIDIListenDialog::GetFeedback() const
{
    if (feedback == nullptr || feedbackChannel == nullptr || feedbackData == nullptr ||
        !feedback->GetValue())
        return 0;
    // Channel 2, data 36 gives 292; an unticked box gives 0.
    return (feedbackChannel->GetValue() - 1) * 256 + feedbackData->GetValue();
}

int MIDIListenDialog::GetSwitchOffData() const
{
    if (kind != ListenDrawstop || otherData == nullptr || !otherData->GetValue())
        return NoSwitchOffData;
    // Shown -3 is stored as 137.
    return StoredData(switchOffData->GetValue());
}

int MIDIListenDialog::GetOutPort() const
{
    return kind == ListenManual && outPort != nullptr ? outPort->GetValue() : 0;
}

void MIDIListenDialog::OnEventChoice(wxCommandEvent&)
{
    // Packs the new type with the current channel and data, then shows that word, so the enabled
    // fields and the data range match the new type.
    SetEvent(GetEvent());
}

void MIDIListenDialog::OnSwitchOffMode(wxCommandEvent&)
{
    // Only "other &data:" offers a byte of its own and a way to learn it.
    const bool other = otherData->GetValue();
    switchOffData->Enable(other);
    switchOffListen->Enable(other);
}

void MIDIListenDialog::OnFeedbackCheck(wxCommandEvent&)
{
    const bool on = feedback->GetValue();
    feedbackChannel->Enable(on);
    feedbackData->Enable(on);
    // Channel 1 with data 0 would pack to 0, which GetFeedback reads as "off", so a usable data
    // value is proposed.
    if (on && feedbackChannel->GetValue() == 1 && feedbackData->GetValue() == 0)
        feedbackData->SetValue(ProposedFeedbackData);
}

void MIDIListenDialog::StartLearning(wxToggleButton* pressed)
{
    // Only the pressed toggle stays in, so one learn mode runs at a time.
    for (wxToggleButton* button : {listen, switchOffListen, explore})
        if (button != nullptr && button != pressed)
            button->SetValue(false);
    SetCursor(*wxHOURGLASS_CURSOR);
    learning.Start();
}

void MIDIListenDialog::StopLearning()
{
    // Stopped before the toggles are released, so no later message lands in a mode that has ended.
    learning.Stop();
    for (wxToggleButton* button : {listen, switchOffListen, explore})
        if (button != nullptr)
            button->SetValue(false);
    SetCursor(*wxSTANDARD_CURSOR);
}

void MIDIListenDialog::OnListen(wxCommandEvent&)
{
    if (listen->GetValue())
        StartLearning(listen);
    else
        StopLearning();
}

void MIDIListenDialog::OnSwitchOffListen(wxCommandEvent&)
{
    if (switchOffListen->GetValue())
        StartLearning(switchOffListen);
    else
        StopLearning();
}

void MIDIListenDialog::OnExplore(wxCommandEvent&)
{
    if (!explore->GetValue()) {
        StopLearning();
        return;
    }
    // Explore needs a type and channel to filter the incoming messages by.
    if (ShowsNothing()) {
        explore->SetValue(false);
        eventChoice->SetFocus();
        GetPrompt().ShowMessage(_("Select an event type first."), _("Message"), wxOK | wxCENTRE,
                                this);
        return;
    }
    StartLearning(explore);
    // Set after StartLearning so the first matching message replaces the range rather than
    // widening it.
    exploreFirst = true;
}

void MIDIListenDialog::OnMidiLearn(OrgEvent& event)
{
    // Only the status and data bytes count; for controllers the value arrives in the extra long.
    const int w = event.GetInt() & 0xFFFF;

    if (explore != nullptr && explore->GetValue()) {
        if (ShowsNothing())
            return;
        int base = TypeCode(eventChoice->GetSelection());
        if (channel->GetValue() != 0)
            base += ((channel->GetValue() - 1) & 15) << 8;
        int value;
        if (kind == ListenController) {
            // The configured controller on the configured channel; its value.
            if (w != base + data->GetValue())
                return;
            value = static_cast<int>(event.GetExtraLong() & 0x7F);
        } else {
            // Any key on the configured channel; its number.
            if ((w & 0xFF00) != base)
                return;
            value = w & 0x7F;
        }
        // Keys 48, 60 and then 36 give 48..48, then 48..60, then 36..60.
        if (exploreFirst) {
            exploreFirst = false;
            rangeLow->SetValue(value);
            rangeHigh->SetValue(value);
        } else {
            if (value < rangeLow->GetValue())
                rangeLow->SetValue(value);
            if (value > rangeHigh->GetValue())
                rangeHigh->SetValue(value);
        }
        return;
    }

    // A swell pedal already assigned is not learned by accident.
    if (kind != ListenController)
        for (int f = FirstEnclosureFunction; f <= LastEnclosureFunction; ++f)
            if (w == (MidiGroupWord(f) & 0xFFFF))
                return;

    // When an event is set, the switch-off byte is learned only from a message of the same type
    // and channel; its data byte becomes the byte.
    if (switchOffListen != nullptr && switchOffListen->GetValue()) {
        if (currentEvent != 0 &&
            (((w >> 8) & 15) != channel->GetValue() - 1 || (w & 0xF000) != (currentEvent & 0xF000)))
            return;
        switchOffData->SetValue(w & 0xFF);
        StopLearning();
        return;
    }

    int word = w;
    // The incoming key sets type and channel, while the data byte stays the transposition in the
    // data spin.
    if (kind == ListenManual) // the transposition stays
        word = (w & 0xFF00) + StoredData(data->GetValue());
    // A refused word leaves learning on, waiting for one the kind accepts.
    if (!SetEvent(word))
        return;
    StopLearning();
}

// ---------------------------------------------------------------------------
// The real dialog behind the controls' MIDI settings

namespace {

class RealMIDIListen final : public MIDIListenRunner {
public:
    bool Show(wxWindow* parent, const wxString& title, int kind, MIDIListenValues& values) override
    {
        // A null parent falls back to the application's top window when there is one.
        if (parent == nullptr && wxTheApp != nullptr)
            parent = wxTheApp->GetTopWindow();
        MIDIListenDialog dialog(parent, title, values.event, kind, values.value);
        // Only the setters the kind has controls for are called; the rest would find null controls
        // and do nothing.
        switch (kind) {
        case ListenController:
            dialog.SetRange(values.rangeMin, values.rangeMax, values.downOrder);
            break;
        case ListenManual:
            dialog.SetFeedback(values.feedback);
            dialog.SetRange(values.rangeMin, values.rangeMax, values.downOrder);
            break;
        case ListenDrawstop:
            dialog.SetFeedback(values.feedback);
            dialog.SetInverted(values.inverted);
            break;
        case ListenButton:
            dialog.SetInverted(values.inverted);
            dialog.SetFeedback(values.feedback);
            break;
        case ListenDigit:
            dialog.SetFeedback(values.feedback);
            break;
        default:
            break;
        }
        // On Cancel the caller's values stay untouched.
        if (dialog.ShowModal() != wxID_OK)
            return false;

        MIDIListenValues answer;
        answer.event = dialog.GetEvent();
        answer.feedback = dialog.GetFeedback();
        dialog.GetRange(&answer.rangeMin, &answer.rangeMax, &answer.downOrder);
        // Other kinds have no inverted box, so they keep the value they came with.
        answer.inverted =
            kind == ListenDrawstop || kind == ListenButton ? dialog.GetInverted() : values.inverted;
        // The one value field carries the switch-off byte for a drawstop, the output port for a
        // manual, and 0 otherwise.
        answer.value = kind == ListenDrawstop ? dialog.GetSwitchOffData()
                       : kind == ListenManual ? dialog.GetOutPort()
                                              : 0;
        values = answer;
        return true;
    }
};

} // namespace

MIDIListenRunner& RealMIDIListenDialog()
{
    // A function-local static, built on first use and shared by every caller.
    static RealMIDIListen dialog;
    return dialog;
}

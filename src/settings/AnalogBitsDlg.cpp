/*
 * Builds and runs the setup dialog for one analog input made from MIDI bits. It has a grid of five
 * bit rows (event kind, channel, data and a learn toggle) and a scrolled grid of 32 level rows (a
 * tick box per bit, an output channel and output data). The constructor fills the controls from
 * the engine's OrgAnalogBits, decoding the stored words with SetBitRow and OutChannelItem. OK
 * encodes them back with BitEvent, OutCommand and OrderFromRows and writes them into the engine.
 * OnLearnToggle, OnMidiLearn and EndLearning share learnRow, the row whose toggle is in, and start
 * or stop the learn switch with it.
 */
#include "settings/AnalogBitsDlg.h"

#include "console/BareCheckBox.h"
#include "foundation/MidiFunctionName.h"
#include "sound/OrgAnalogBits.h"
#include "sound/OrgEvents.h"
#include "sound/OrgSound.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cursor.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

// Status bytes for channel 1; BitEvent adds the channel number less one and shifts the result into
// the high byte, so 0x90 appears as 0x90xx in a stored event.
constexpr int NoteOnStatus = 0x90;
constexpr int ControllerStatus = 0xB0;
// The output channel byte that means the default feedback channel.
constexpr int DefaultChannelByte = 17;
constexpr int MidiChannels = 16;
// Marks a bit pattern that no level answers to in an order array; loading skips any order value at
// or above LevelCount, this one included.
constexpr uint8_t NoLevel = 255;
// The level panel keeps this height in pixels and scrolls vertically in steps of LevelPanelStep
// pixels.
constexpr int LevelPanelHeight = 200;
constexpr int LevelPanelStep = 20;
constexpr int HeaderEvery = 8; // level rows between two header rows

// A plain arrow-key spin control limited to low..high, shared by the bit rows and the level rows.
wxSpinCtrl* Spin(wxWindow* parent, int id, int low, int high, int initial)
{
    return new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, low, high, initial);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(AnalogBitsDlg, wxDialog)
    EVT_BUTTON(wxID_OK, AnalogBitsDlg::OnOK)
    ORG_EVENT(EVT_ORG_MIDI_LEARN, AnalogBitsDlg::OnMidiLearn)
    EVT_COMMAND_RANGE(AnalogBitsDlg::IdLearn, AnalogBitsDlg::IdLearn + AnalogBitsDlg::BitCount - 1,
                      wxEVT_TOGGLEBUTTON, AnalogBitsDlg::OnLearnToggle)
wxEND_EVENT_TABLE()
// clang-format on

AnalogBitsDlg::AnalogBitsDlg(wxWindow* parent, const wxString& caption, int input)
    : wxDialog(parent, wxID_ANY, caption), inputIndex(input), learning(this)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, _("Input bits:")), 0, wxALL, 5);

    // The item order follows EventNothing, EventNote and EventController, so a selection index is
    // the event kind that BitEvent takes and SetBitRow sets.
    wxArrayString kinds;
    kinds.Add(MidiEventTypeName(0));
    kinds.Add(MidiEventTypeName(NoteOnStatus));
    kinds.Add(MidiEventTypeName(ControllerStatus));
    auto* bits = new wxFlexGridSizer(5, 5, 5);
    bits->AddGrowableCol(1);
    // Bit 4 is on top and bit 0 at the bottom; each row adds exactly five cells, one for each
    // column of the grid.
    for (int b = BitCount - 1; b >= 0; --b) {
        const auto i = static_cast<size_t>(b);
        bits->Add(new wxStaticText(this, wxID_ANY, wxString::Format(_("%d."), b)), 0,
                  wxALIGN_CENTER_VERTICAL);
        eventChoice[i] = new wxChoice(this, IdEvent + b, wxDefaultPosition, wxDefaultSize, kinds);
        eventChoice[i]->SetSelection(EventNothing);
        bits->Add(eventChoice[i], 0, wxEXPAND);
        // Channels are shown 1..16; BitEvent turns them into the low nibble 0..15 of the status
        // byte.
        channelSpin[i] = Spin(this, IdChannel + b, 1, MidiChannels, 1);
        bits->Add(channelSpin[i]);
        dataSpin[i] = Spin(this, IdData + b, 0, 127, 0);
        bits->Add(dataSpin[i]);
        learnToggle[i] = new wxToggleButton(this, IdLearn + b, _("Event"));
        bits->Add(learnToggle[i]);
    }
    top->Add(bits, 0, wxEXPAND | wxALL, 5);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    top->Add(new wxStaticText(this, wxID_ANY, _("Input data bits and output:")), 0, wxALL, 5);

    levelPanel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition,
                                      wxSize(-1, LevelPanelHeight), wxVSCROLL | wxSUNKEN_BORDER);
    levelPanel->SetScrollRate(0, LevelPanelStep);
    // Item 0 is OutNone, item 1 is OutDefault, and channels 1..16 sit at items 2..17, so channel c
    // is item c + 1, as OutCommand and OutChannelItem expect.
    wxArrayString channels;
    channels.Add("---");
    channels.Add("def");
    for (int c = 1; c <= MidiChannels; ++c)
        channels.Add(wxString::Format(_("%02d"), c));
    // Nine columns: level label, five tick boxes, a spacer, channel and data. A header row fills
    // the same nine cells, starting with an empty spacer under the label column, and appears
    // before levels 0, 8, 16 and 24.
    auto* levels = new wxFlexGridSizer(9, 2, 2);
    for (int level = 0; level < LevelCount; ++level) {
        const auto l = static_cast<size_t>(level);
        if (level % HeaderEvery == 0) {
            levels->AddSpacer(0);
            for (const char* bit : {"4", "3", "2", "1", "0"})
                levels->Add(new wxStaticText(levelPanel, wxID_ANY, bit), 0, wxALIGN_CENTER);
            levels->AddSpacer(10);
            levels->Add(new wxStaticText(levelPanel, wxID_ANY, _("Channel")));
            levels->Add(new wxStaticText(levelPanel, wxID_ANY, _("Data")));
        }
        levels->Add(new wxStaticText(levelPanel, wxID_ANY, wxString::Format(_("%2d."), level)), 0,
                    wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        // The boxes run from bit 4 down to bit 0 under the headers "4" to "0"; bitBox is indexed
        // by bit, not by column.
        for (int b = BitCount - 1; b >= 0; --b) {
            auto* bare = new BareCheckBox(levelPanel, wxID_ANY);
            bitBox[l][static_cast<size_t>(b)] = bare->Box();
            levels->Add(bare, 0, wxALIGN_CENTER);
        }
        levels->AddSpacer(10);
        outChannelChoice[l] = new wxChoice(levelPanel, IdOutChannel + level, wxDefaultPosition,
                                           wxDefaultSize, channels);
        outChannelChoice[l]->SetSelection(OutNone);
        levels->Add(outChannelChoice[l]);
        outDataSpin[l] = Spin(levelPanel, IdOutData + level, 0, 127, 0);
        levels->Add(outDataSpin[l]);
    }
    levelPanel->SetSizer(levels);
    levelPanel->FitInside();
    // As wide as its rows with the scroll bar beside them; always the same height.
    const int width =
        levels->CalcMin().GetWidth() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) + 4;
    levelPanel->SetMinSize(wxSize(width, LevelPanelHeight));
    levelPanel->SetMaxSize(wxSize(-1, LevelPanelHeight));
    top->Add(levelPanel, 0, wxALIGN_CENTER | wxALL, 5);

    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    CentreOnParent();

    // The values of the input as the engine holds them.
    if (theSound == nullptr)
        return;
    const OrgAnalogBits& analog = theSound->analogBits;
    for (int b = 0; b < BitCount; ++b)
        SetBitRow(b, analog.GetBitEvent(inputIndex, b));
    // Several patterns on one level: the row shows the highest of them.
    for (int p = 0; p < LevelCount; ++p) {
        // GetOrder maps pattern p to a level, and 255 or any other value out of range ticks no
        // row. Example: pattern 5 (binary 00101) on level 3 ticks bits 0 and 2 in row 3.
        const int level = analog.GetOrder(inputIndex, p);
        if (level >= LevelCount)
            continue;
        for (int b = 0; b < BitCount; ++b)
            bitBox[static_cast<size_t>(level)][static_cast<size_t>(b)]->SetValue((p >> b & 1) != 0);
    }
    for (int level = 0; level < LevelCount; ++level) {
        // Example: command 0x0540 has channel byte 5, so it shows item 6 ("05") and data 0x40 =
        // 64; command 0 shows "---" with data 0.
        const int command = analog.GetOutCmd(inputIndex, level);
        const int item = OutChannelItem(command);
        outChannelChoice[static_cast<size_t>(level)]->SetSelection(item);
        outDataSpin[static_cast<size_t>(level)]->SetValue(item != OutNone ? command & 0xFF : 0);
    }
}

AnalogBitsDlg::~AnalogBitsDlg() = default;

void AnalogBitsDlg::SetBitRow(int bit, int event)
{
    // A bit outside 0..4 changes no row.
    if (bit < 0 || bit >= BitCount)
        return;
    const auto i = static_cast<size_t>(bit);
    // Only the top nibble of the high byte selects the kind. Example: 0x9345 is a note on channel
    // (0x93 & 0x0F) + 1 = 4 with data 0x45 = 69.
    if ((event & 0xF000) == NoteOnStatus << 8)
        eventChoice[i]->SetSelection(EventNote);
    else if ((event & 0xF000) == ControllerStatus << 8)
        eventChoice[i]->SetSelection(EventController);
    channelSpin[i]->SetValue(((event >> 8) & 0x0F) + 1);
    dataSpin[i]->SetValue(event & 0x7F);
}

int AnalogBitsDlg::BitEvent(int eventItem, int channel, int data)
{
    int status;
    if (eventItem == EventNote)
        status = NoteOnStatus;
    else if (eventItem == EventController)
        status = ControllerStatus;
    else
        return 0;
    // Reverses SetBitRow: EventNote, channel 4 and data 69 give ((0x90 + 3) << 8) + 69 = 0x9345.
    return (((status + channel - 1) << 8) + data) & 0xFFFF;
}

int AnalogBitsDlg::OutCommand(int channelItem, int data)
{
    // Anything at or below OutNone stores 0, including -1 from a choice with no item.
    if (channelItem <= OutNone)
        return 0;
    if (channelItem == OutDefault)
        return ((DefaultChannelByte << 8) + data) & 0xFFFF;
    // Channel items 2..17 become channel bytes 1..16. Example: item 2 ("01") with note 60 gives (1
    // << 8) + 60 = 0x013C.
    return (((channelItem - 1) << 8) + data) & 0xFFFF;
}

int AnalogBitsDlg::OutChannelItem(int command)
{
    const int channel = command >> 8;
    // A channel byte above 16, the default byte 17 included, shows as "def".
    if (channel == 0)
        return OutNone;
    if (channel <= MidiChannels)
        return channel + 1;
    return OutDefault;
}

std::array<uint8_t, AnalogBitsDlg::LevelCount>
AnalogBitsDlg::OrderFromRows(const std::array<int, LevelCount>& rows)
{
    std::array<uint8_t, LevelCount> order;
    order.fill(NoLevel);
    for (int level = 0; level < LevelCount; ++level) {
        // Levels are scanned from 0 upward and only empty entries are filled, so the lowest level
        // wins. Example: rows 3 and 7 both tick bits 0 and 2, so order[5] = 3. A row with no ticks
        // shows pattern 0, so pattern 0 goes to the lowest such row.
        uint8_t& entry = order[static_cast<size_t>(rows[static_cast<size_t>(level)] & 31)];
        if (entry == NoLevel)
            entry = static_cast<uint8_t>(level);
    }
    return order;
}

void AnalogBitsDlg::EndLearning()
{
    // Serves both a released toggle and a learned message; releasing the toggle itself is left to
    // the callers.
    learnRow = -1;
    learning.Stop();
    SetCursor(*wxSTANDARD_CURSOR);
}

void AnalogBitsDlg::OnLearnToggle(wxCommandEvent& event)
{
    // The toggle's value is already its new state here.
    const int bit = event.GetId() - IdLearn;
    if (bit < 0 || bit >= BitCount)
        return;
    // Pressing the toggle that is in releases it: learning ends unchanged.
    if (learnRow >= 0)
        learnToggle[static_cast<size_t>(learnRow)]->SetValue(false);
    // Pressing a second row's toggle moves learning to that row: the old toggle was released
    // above, and learnRow now names the new one.
    if (learnToggle[static_cast<size_t>(bit)]->GetValue()) {
        learnRow = bit;
        SetCursor(*wxHOURGLASS_CURSOR);
        learning.Start();
    } else {
        EndLearning();
    }
}

void AnalogBitsDlg::OnMidiLearn(OrgEvent& event)
{
    if (learnRow >= 0) {
        learnToggle[static_cast<size_t>(learnRow)]->SetValue(false);
        // Only the low 16 bits carry the learned event, in the form SetBitRow reads; the kind
        // changes only for a note or a controller.
        SetBitRow(learnRow, event.GetInt() & 0xFFFF);
    }
    // Any learned message ends learning, even with no row in, so one message fills at most one
    // row.
    EndLearning();
}

void AnalogBitsDlg::OnOK(wxCommandEvent& event)
{
    if (theSound != nullptr) {
        OrgAnalogBits& analog = theSound->analogBits;
        // Each row becomes a 5-bit pattern in which tick b adds 1 << b, so ticks on bits 0 and 2
        // give 5.
        std::array<int, LevelCount> rows{};
        for (int level = 0; level < LevelCount; ++level)
            for (int b = 0; b < BitCount; ++b)
                if (bitBox[static_cast<size_t>(level)][static_cast<size_t>(b)]->GetValue())
                    rows[static_cast<size_t>(level)] |= 1 << b;
        const std::array<uint8_t, LevelCount> order = OrderFromRows(rows);

        for (int level = 0; level < LevelCount; ++level) {
            const auto l = static_cast<size_t>(level);
            analog.SetOutCmd(
                inputIndex, level,
                OutCommand(outChannelChoice[l]->GetSelection(), outDataSpin[l]->GetValue()));
        }
        for (int b = 0; b < BitCount; ++b) {
            const auto i = static_cast<size_t>(b);
            analog.SetBitEvent(inputIndex, b,
                               BitEvent(eventChoice[i]->GetSelection(), channelSpin[i]->GetValue(),
                                        dataSpin[i]->GetValue()));
        }
        // The order text is written once, changed or not.
        analog.BeginUpdate();
        // All 32 entries are set, with patterns that no row shows stored as 255.
        for (int p = 0; p < LevelCount; ++p)
            analog.SetOrder(inputIndex, p, order[static_cast<size_t>(p)]);
        analog.EndUpdate(inputIndex);
    }
    // Skipping lets the dialog's own OK handling go on and close it; without theSound it closes
    // having stored nothing.
    event.Skip();
}

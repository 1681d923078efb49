#include "settings/MidiSettingsDlg.h"

#include "settings/AnalogBitsDlg.h"

#include "console/BareCheckBox.h"
#include "console/ListColumns.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/MidiFunctionName.h"
#include "foundation/MidiLcd.h"
#include "foundation/MidiText.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/ShowErrorBox.h"
#include "midi/OrgMidi.h"
#include "model/MIDIListenRunner.h"
#include "model/OrgFrameLink.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "sound/OrgSound.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// Manual input k (1..6) plays MIDI function k + 7 ("Manual 0 (Ped)" is 8).
constexpr int ManualInputFunctionOffset = 7;
constexpr int SevenSegChannelItems = 49; // "---" and 16 channels × 3 groups

const char* const PageTitles[MidiSettingsDlg::PageCount] = {
    "MIDI input", "feedback", "manual", "enclosure", "cresc", "setzer", "spec.A/D"};

// Selects item `index`, or the first item when the stored value names none
// (a hand-edited or damaged settings file).
void SelectItem(wxChoice* choice, int index)
{
    choice->SetSelection(index >= 0 && index < static_cast<int>(choice->GetCount()) ? index : 0);
}

wxChoice* ChannelChoiceOf(wxWindow* parent, int id, bool withNone)
{
    wxArrayString items;
    if (withNone)
        items.Add("---");
    for (int channel = 1; channel <= MidiSettingsDlg::ChannelCount; ++channel)
        items.Add(wxString::Format(_("%02d"), channel));
    return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, items);
}

} // namespace

MidiSettingsDlg::MidiSettingsDlg(wxWindow* parent)
{
    Create(parent, wxID_ANY, _("MIDI settings"), wxDefaultPosition, wxSize(500, 450),
           wxDEFAULT_DIALOG_STYLE, "dialog");
    CreateButtons(wxOK | wxCANCEL);

    for (wxPanel*& page : pages_)
        page = new wxPanel(GetBookCtrl(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL, "panel");

    if (g_orgConfig != nullptr) {
        for (int i = 0; i < FunctionCount; ++i) {
            FunctionRow& row = functions[static_cast<size_t>(i)];
            row.event = g_orgConfig->GetMidiGroup(i);
            row.min = g_orgConfig->GetMidiMin(i);
            row.max = g_orgConfig->GetMidiMax(i);
            row.down = g_orgConfig->GetMidiDown(i) ? 1 : 0;
        }
        for (int n = 0; n < ManualCount; ++n) {
            manualAudioPort[static_cast<size_t>(n)] = g_orgConfig->GetMidiManualPort(n);
            manualMidiOut[static_cast<size_t>(n)] = g_orgConfig->GetMidiManualOut(n);
        }
        for (int k = 0; k < SetzerOutputCount; ++k)
            setzerFeedback[static_cast<size_t>(k)] = g_orgConfig->GetMidiSetzerNumOut(k);
    }

    CreateInputPage(pages_[PageInput]);
    CreateFeedbackPage(pages_[PageFeedback]);
    for (int place = 0; place < FunctionPageCount; ++place)
        CreateFunctionPage(pages_[static_cast<size_t>(PageManual + place)], place);
    CreateAnalogPage(pages_[PageAnalog]);

    for (int page = 0; page < PageCount; ++page)
        GetBookCtrl()->AddPage(pages_[static_cast<size_t>(page)],
                               wxGetTranslation(PageTitles[page]));

    Bind(wxEVT_BUTTON, &MidiSettingsDlg::OnOK, this, wxID_OK);
    // One id past the last input is bound too and ignored, so that a stray id
    // of the range never opens a dialog for an input that does not exist.
    Bind(wxEVT_BUTTON, &MidiSettingsDlg::OnAnalogSetup, this, IdAnalogButton,
         IdAnalogButton + AnalogInputCount);
    FitOutputGrid();
    // 500 x 450, or as large as the pages need to show all they hold.
    const wxSize best = GetBestSize();
    SetSize(wxSize(std::max(500, best.x), std::max(450, best.y)));
    Layout();
}

// The check box arrays hold only pointers to children, which the dialog's
// own destruction frees; nothing is applied here.
MidiSettingsDlg::~MidiSettingsDlg() = default;

// --- "MIDI input" ---

void MidiSettingsDlg::CreateInputPage(wxPanel* page)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Several devices may play at once: each checked item is an enabled one.
    // The one selected item is the device "Setup..." edits, so choosing it
    // never changes which devices play (a plain click in a list of several
    // selections would keep only the clicked one). Made at a size that holds
    // a scroll bar, as the output grid is.
    inputList_ = new wxCheckListBox(page, IdInputList, wxDefaultPosition, wxSize(400, 200), 0,
                                    nullptr, wxLB_SINGLE, wxDefaultValidator, "listBox");
    column->Add(inputList_, 1, wxEXPAND | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    actSense_ = new wxCheckBox(page, IdActSense, _("Reopen if no input"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, "check");
    actSense_->SetValue(g_orgConfig != nullptr && g_orgConfig->GetMidiActSense());
    row->Add(actSense_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    setupButton_ = new wxButton(page, IdInputSetup, _("&Setup..."), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "button");
    setupButton_->Enable(false);
    row->Add(setupButton_, 0, wxALL, 5);
    column->Add(row, 0, wxEXPAND);
    page->SetSizer(column);

    if (OrgMidi* midi = theMidi.load()) {
        for (int i = 0; i < midi->InputCount(); ++i) {
            inputList_->Append(midi->GetInputName(i));
            inputOffset_.push_back(midi->GetInputChannelOffset(i));
        }
    }
    for (size_t i = 0; i < inputOffset_.size(); ++i) {
        if (inputOffset_[i] < 0)
            inputOffset_[i] = ~inputOffset_[i];
        else
            inputList_->Check(static_cast<unsigned>(i));
    }

    inputList_->Bind(wxEVT_LISTBOX, &MidiSettingsDlg::OnInputSelected, this);
    inputList_->Bind(wxEVT_LISTBOX_DCLICK, &MidiSettingsDlg::OnInputSetup, this);
    setupButton_->Bind(wxEVT_BUTTON, &MidiSettingsDlg::OnInputSetup, this);
}

int32_t MidiSettingsDlg::InputOffset(int i) const
{
    return i >= 0 && i < static_cast<int>(inputOffset_.size())
               ? inputOffset_[static_cast<size_t>(i)]
               : 0;
}

void MidiSettingsDlg::OnInputSelected(wxCommandEvent&)
{
    setupButton_->Enable(true);
}

void MidiSettingsDlg::OnInputSetup(wxCommandEvent& event)
{
    setupButton_->Enable(true);
    // A double click names the item it hit; "Setup..." edits the selected one.
    const int i = event.GetEventType() == wxEVT_LISTBOX_DCLICK && event.GetInt() >= 0
                      ? event.GetInt()
                      : inputList_->GetSelection();
    if (i < 0 || i >= static_cast<int>(inputOffset_.size()))
        return;
    const long value = GetPrompt().AskNumber(
        _("Channel offset helps using more MIDI input\nwith same channel numbers. Eg. 3 offset on "
          "one MIDI interface\nmeans, that the original ch#1 will be 4, ch#2->5 etc.\n"),
        _("Channel offset:"), inputList_->GetString(static_cast<unsigned>(i)),
        inputOffset_[static_cast<size_t>(i)], 0, 15, this);
    if (value >= 0 && value <= 15 && value != inputOffset_[static_cast<size_t>(i)])
        inputOffset_[static_cast<size_t>(i)] = static_cast<int32_t>(value);
}

// --- "feedback" ---

wxScrolledWindow* MidiSettingsDlg::CreateOutputGrid(wxPanel* page)
{
    // Made at a size that holds its scroll bars; GTK refuses to draw one
    // squeezed smaller before the sizers have run. It scrolls sideways only
    // when device names are too long for the display (FitOutputGrid).
    auto* panel = new wxScrolledWindow(page, wxID_ANY, wxDefaultPosition, wxSize(400, 100),
                                       wxVSCROLL | wxHSCROLL | wxSUNKEN_BORDER);
    panel->SetScrollRate(20, 20);
    outputGrid_ = panel;
    auto* grid = new wxFlexGridSizer(1 + ChannelCount, 0, 0);
    grid->AddGrowableCol(0);

    // The ports as stored: a chosen output whose device is away (a module
    // switched off) is no device of the list, yet stays chosen until the
    // organist unticks it.
    storedOutputs_.clear();
    if (g_orgConfig != nullptr)
        for (int k = 0; k < g_orgConfig->GetMidiOutCount(); ++k)
            storedOutputs_.push_back(
                {g_orgConfig->GetMidiOutPortName(k), g_orgConfig->GetMidiOutMask(k) & 0xFFFF});

    OrgMidi* midi = theMidi.load();
    presentOutputRows_ = midi != nullptr ? midi->OutputCount() : 0;
    std::vector<OutputPort> rows;
    for (int i = 0; i < presentOutputRows_; ++i) {
        // The running state: a device the manager has not opened passes every
        // channel.
        const bool open = midi->IsOutputOpen(i);
        rows.push_back({midi->GetOutputName(i), open ? midi->GetOutputMask(i) : 0xFFFF, open});
    }
    // After the devices there, each away one once, with the channels of the
    // lowest port naming it, which are those it opens with. A port without a
    // name names no device.
    for (const OutputPort& port : storedOutputs_) {
        if (port.name.empty() || std::any_of(rows.begin(), rows.end(), [&](const OutputPort& row) {
                return row.name == port.name;
            }))
            continue;
        rows.push_back({port.name, port.mask, true});
    }

    outputRowName_.clear();
    outputDeviceCheck_.assign(rows.size(), nullptr);
    outputChannelCheck_.assign(rows.size(), {});
    for (size_t i = 0; i < rows.size(); ++i) {
        const OutputPort& row = rows[i];
        const bool away = static_cast<int>(i) >= presentOutputRows_;
        const wxString label =
            away ? wxString::Format(_("%s (not connected)"), row.name) : row.name;
        auto* device = new wxCheckBox(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "check");
        device->SetValue(row.chosen);
        // Each row's handler knows its row; no id arithmetic, so any number
        // of devices keeps apart from the other controls' ids.
        const int r = static_cast<int>(i);
        device->Bind(wxEVT_CHECKBOX, [this, r](wxCommandEvent&) { OnOutputDeviceCheck(r); });
        grid->Add(device, 0, wxALL, 2);
        outputDeviceCheck_[i] = device;
        outputRowName_.push_back(row.name);
        for (int c = 0; c < ChannelCount; ++c) {
            // A bar after the 4th, 8th and 12th channel.
            const bool bar = c == 3 || c == 7 || c == 11;
            wxCheckBox* box = nullptr;
            if (bar) {
                box = new wxCheckBox(panel, wxID_ANY, "|", wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "check");
                grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
            } else {
                auto* bare = new BareCheckBox(panel, wxID_ANY, "check");
                box = bare->Box();
                grid->Add(bare, 0, wxALIGN_CENTER_VERTICAL);
            }
            box->SetValue((row.mask >> c & 1) != 0);
            outputChannelCheck_[i][static_cast<size_t>(c)] = box;
        }
    }
    // Sized by FitOutputGrid once the other pages are built.
    panel->SetSizer(grid);
    return panel;
}

void MidiSettingsDlg::FitOutputGrid()
{
    // The frame measured before any scroll bar shows: the area has no range
    // to scroll over until the sizers first run.
    const wxSize frame = outputGrid_->GetSize() - outputGrid_->GetClientSize();
    auto* grid = static_cast<wxFlexGridSizer*>(outputGrid_->GetSizer());
    const wxSize rows = grid->CalcMin();
    const wxSize room = wxDisplay(this).GetClientArea().GetSize();
    // A scroll bar takes room from the rows where the toolkit does not lay
    // it over them; room is kept for it in either case.
    const int barWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, outputGrid_);
    const int barHeight = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, outputGrid_);
    // However small the display: two rows, and the channel boxes of a row
    // beside the scroll bar; less shows nothing usable.
    const int rowCount = std::max(1, OutputRows());
    const int leastHeight = std::min(rows.y, 2 * rows.y / rowCount) + frame.y;
    const int names = grid->GetColWidths().empty() ? 0 : grid->GetColWidths()[0];
    const int leastWidth = rows.x - names + barWidth + frame.x;

    wxSize size = rows + frame;
    auto apply = [&] {
        outputGrid_->SetMinSize(size);
        outputGrid_->InvalidateBestSize();
        return GetBestSize();
    };
    wxSize best = apply();
    bool sideways = false;
    auto narrowTo = [&](int over) {
        size.x = std::max(leastWidth, size.x - over);
        if (!sideways)
            size.y += barHeight;
        sideways = true;
        best = apply();
    };
    // Names longer than the display is wide: the area scrolls sideways.
    if (best.x > room.x)
        narrowTo(best.x - room.x);
    // More devices than the display is high: the area scrolls down.
    if (best.y > room.y) {
        size.y = std::max(leastHeight, size.y - (best.y - room.y));
        size.x += sideways ? 0 : barWidth;
        best = apply();
        if (best.x > room.x)
            narrowTo(best.x - room.x);
    }
}

void MidiSettingsDlg::CreateFeedbackPage(wxPanel* page)
{
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(new wxStaticText(page, wxID_ANY, _("MIDI output device:")), 0, wxALL, 2);
    header->Add(new wxStaticText(page, wxID_ANY, ""), 1);
    header->Add(new wxStaticText(page, wxID_ANY, "1.. " + _("channels") + " ..16"), 0, wxALL, 2);
    header->Add(new wxStaticText(page, wxID_ANY, ""), 1);
    column->Add(header, 0, wxEXPAND);

    column->Add(CreateOutputGrid(page), 1, wxEXPAND | wxALL, 2);

    auto* settings = new wxScrolledWindow(page, wxID_ANY, wxDefaultPosition, wxSize(400, 100),
                                          wxVSCROLL | wxSUNKEN_BORDER);
    settings->SetScrollRate(0, 20);
    auto* grid = new wxFlexGridSizer(2, 2, 2);
    grid->AddGrowableCol(1);
    auto addRow = [&](const wxString& label, wxWindow* control) {
        grid->Add(new wxStaticText(settings, wxID_ANY, label), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        grid->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    channelChoice_[FeedbackChannel] = ChannelChoiceOf(settings, IdFeedbackChannel, false);
    addRow(_("Feedback channel:"), channelChoice_[FeedbackChannel]);
    channelChoice_[ActiveChannel] = ChannelChoiceOf(settings, IdActiveChannel, true);
    addRow(_("'PC is active' message channel:"), channelChoice_[ActiveChannel]);
    channelChoice_[TransposeChannel] = ChannelChoiceOf(settings, IdTransposeChannel, true);
    addRow(_("Transpose channel:"), channelChoice_[TransposeChannel]);
    channelChoice_[LcdChannel] = ChannelChoiceOf(settings, IdLcdChannel, true);
    addRow(_("LCD channel:"), channelChoice_[LcdChannel]);

    wxArrayString channels;
    channels.Add("---");
    for (int channel = 1; channel <= ChannelCount; ++channel)
        for (int group = 1; group <= 3; ++group)
            channels.Add(wxString::Format(_("%02d / %d"), channel, group));
    wxArrayString halves;
    halves.Add(_("Crescendo"));
    for (int enclosure = 1; enclosure <= 6; ++enclosure)
        halves.Add(wxString::Format(_("Enclosure-%d"), enclosure));
    halves.Add(_("Setzer"));
    for (int n = 0; n < SevenSegDriverCount; ++n) {
        auto* controls = new wxBoxSizer(wxHORIZONTAL);
        sevenSegChannel_[n] = new wxChoice(settings, IdSevenSegChannel + n, wxDefaultPosition,
                                           wxDefaultSize, channels);
        sevenSegFirst_[n] =
            new wxChoice(settings, IdSevenSegFirst + n, wxDefaultPosition, wxDefaultSize, halves);
        sevenSegSecond_[n] =
            new wxChoice(settings, IdSevenSegSecond + n, wxDefaultPosition, wxDefaultSize, halves);
        for (wxChoice* choice : {sevenSegChannel_[n], sevenSegFirst_[n], sevenSegSecond_[n]})
            controls->Add(choice, 0, wxALL, 5);
        sevenSegFirst_[n]->Bind(wxEVT_CHOICE,
                                [this, n](wxCommandEvent&) { OnSevenSegChoice(n, false); });
        sevenSegSecond_[n]->Bind(wxEVT_CHOICE,
                                 [this, n](wxCommandEvent&) { OnSevenSegChoice(n, true); });
        grid->Add(
            new wxStaticText(settings, wxID_ANY, wxString::Format(_("7segment driver #%d"), n + 1)),
            0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        grid->Add(controls, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
    settings->SetSizer(grid);
    // The settings show whole; the device list above takes what is left.
    settings->SetMinSize(grid->CalcMin() + 2 * settings->GetWindowBorderSize());
    column->Add(settings, 0, wxEXPAND | wxALL, 2);

    column->Add(new wxStaticText(page, wxID_ANY, _("Commands to send after a disposition opened:")),
                0, wxALL, 5);
    onOpenText_ = new wxTextCtrl(page, IdOnOpenText,
                                 g_orgConfig != nullptr ? g_orgConfig->GetMidiOnOpen() : wxString(),
                                 wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
    column->Add(onOpenText_, 0, wxEXPAND | wxALL, 5);
    column->Add(
        new wxStaticText(page, wxID_ANY, _("Commands to send before a disposition closed:")), 0,
        wxALL, 5);
    onCloseText_ = new wxTextCtrl(
        page, IdOnCloseText, g_orgConfig != nullptr ? g_orgConfig->GetMidiOnClose() : wxString(),
        wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
    column->Add(onCloseText_, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(column);

    if (g_orgConfig != nullptr) {
        SelectItem(channelChoice_[FeedbackChannel], g_orgConfig->GetDefaultFBChannel());
        SelectItem(channelChoice_[ActiveChannel], g_orgConfig->GetActiveCtrlChannel());
        SelectItem(channelChoice_[TransposeChannel], g_orgConfig->GetTransposeChannel());
        SelectItem(channelChoice_[LcdChannel], g_orgConfig->GetMidiLcdChannel());
    } else {
        for (wxChoice* choice : channelChoice_)
            choice->SetSelection(0);
    }
    LoadSevenSegSettings();
}

int32_t MidiSettingsDlg::SevenSegType(int first, int second)
{
    if (first == HalfSetzer || second == HalfSetzer)
        return SevenSegSetzer;
    // Both halves "Crescendo" make 255 as well, which the displays read as
    // the Setzer number; the page then shows "Setzer" twice, as they do.
    const int high = first == HalfCrescendo ? 0xF0 : (first - 1) * 16;
    const int low = second == HalfCrescendo ? 15 : second - 1;
    return high + low;
}

std::pair<int, int> MidiSettingsDlg::SevenSegHalves(int32_t type)
{
    if (type == SevenSegSetzer)
        return {HalfSetzer, HalfSetzer};
    // A half value that names neither the crescendo nor an enclosure (a
    // damaged setting) shows as the crescendo.
    auto half = [](int value) { return value >= 0 && value <= 5 ? value + 1 : HalfCrescendo; };
    return {half((type >> 4) & 0x0F), half(type & 0x0F)};
}

void MidiSettingsDlg::LoadSevenSegSettings()
{
    for (int n = 0; n < SevenSegDriverCount; ++n) {
        const int32_t channel = g_orgConfig != nullptr ? g_orgConfig->GetMidi7SegChannel(n) : 0;
        SelectItem(sevenSegChannel_[n], channel < SevenSegChannelItems ? channel : 0);
        const int32_t type = g_orgConfig != nullptr ? g_orgConfig->GetMidi7SegType(n) : 0;
        const std::pair<int, int> halves = SevenSegHalves(type & 0xFF);
        sevenSegFirst_[n]->SetSelection(halves.first);
        sevenSegSecond_[n]->SetSelection(halves.second);
    }
}

void MidiSettingsDlg::SaveSevenSegSettings()
{
    for (int n = 0; n < SevenSegDriverCount; ++n) {
        g_orgConfig->SetMidi7SegChannel(n, sevenSegChannel_[n]->GetSelection());
        g_orgConfig->SetMidi7SegType(
            n, SevenSegType(sevenSegFirst_[n]->GetSelection(), sevenSegSecond_[n]->GetSelection()));
    }
}

void MidiSettingsDlg::OnSevenSegChoice(int driver, bool second)
{
    wxChoice* changed = SevenSegHalfChoice(driver, second);
    wxChoice* partner = SevenSegHalfChoice(driver, !second);
    // SetSelection raises no event, so the partner's change does not come back.
    if (changed->GetSelection() == HalfSetzer)
        partner->SetSelection(HalfSetzer);
    else if (partner->GetSelection() == HalfSetzer)
        partner->SetSelection(HalfCrescendo);
}

void MidiSettingsDlg::OnOutputDeviceCheck(int row)
{
    if (row < 0 || row >= OutputRows() || !outputDeviceCheck_[static_cast<size_t>(row)]->GetValue())
        return;
    auto& channels = outputChannelCheck_[static_cast<size_t>(row)];
    if (std::none_of(channels.begin(), channels.end(),
                     [](wxCheckBox* box) { return box->GetValue(); }))
        for (wxCheckBox* box : channels)
            box->SetValue(true);
}

int32_t MidiSettingsDlg::OutputRowMask(size_t row) const
{
    int32_t mask = 0;
    for (int c = 0; c < ChannelCount; ++c)
        if (outputChannelCheck_[row][static_cast<size_t>(c)]->GetValue())
            mask |= 1 << c;
    return mask;
}

void MidiSettingsDlg::SaveOutputPorts()
{
    // The checked devices there, in the grid's order.
    std::vector<OutputPort> ports;
    for (size_t row = 0; row < static_cast<size_t>(presentOutputRows_); ++row)
        if (outputDeviceCheck_[row]->GetValue())
            ports.push_back({outputRowName_[row], OutputRowMask(row), true});
    // Each away output still checked goes back where it stood among the
    // ports: after the last port before it that is kept, so that it keeps
    // its place between the devices there.
    size_t at = 0;
    for (const OutputPort& stored : storedOutputs_) {
        const auto kept = std::find_if(ports.begin(), ports.end(), [&](const OutputPort& port) {
            return port.name == stored.name;
        });
        if (kept != ports.end()) {
            at = static_cast<size_t>(kept - ports.begin()) + 1;
            continue;
        }
        const auto row = std::find(outputRowName_.begin() + presentOutputRows_,
                                   outputRowName_.end(), stored.name);
        if (row == outputRowName_.end() ||
            !outputDeviceCheck_[static_cast<size_t>(row - outputRowName_.begin())]->GetValue())
            continue;
        const OutputPort away{
            stored.name, OutputRowMask(static_cast<size_t>(row - outputRowName_.begin())), true};
        ports.insert(ports.begin() + static_cast<long>(at), away);
        ++at;
    }

    // Entries past the count stay in the store, read by nothing.
    g_orgConfig->SetMidiOutCount(static_cast<int32_t>(ports.size()));
    for (size_t port = 0; port < ports.size(); ++port) {
        g_orgConfig->SetMidiOutPortName(static_cast<int>(port), ports[port].name);
        g_orgConfig->SetMidiOutMask(static_cast<int>(port), ports[port].mask);
    }
}

// --- The function pages ---

namespace {

constexpr int ManualCode = 1;
// The Setzer digits 0..9 and blocks A..H, with their feedback entries.
constexpr int FirstDigitFunction = 17, LastDigitFunction = 26;
constexpr int FirstBlockFunction = 38, LastBlockFunction = 45;
constexpr int BlockFeedbackOffset = 28; // block function f keeps entry f - 28

// The entry of the Setzer feedback outputs function f keeps; -1 none.
int SetzerFeedbackIndex(int f)
{
    if (f >= FirstDigitFunction && f <= LastDigitFunction)
        return f - FirstDigitFunction;
    if (f >= FirstBlockFunction && f <= LastBlockFunction)
        return f - BlockFeedbackOffset;
    return -1;
}

} // namespace

int MidiSettingsDlg::FunctionAtPageRow(int pageCode, int row)
{
    int n = 0;
    for (int r = 0; r < FunctionCount; ++r) {
        const int f = MidiFunctionAtRow(r);
        if (MidiFunctionPage(f) != pageCode)
            continue;
        if (n == row)
            return f;
        ++n;
    }
    return -1;
}

wxString MidiSettingsDlg::FeedbackText(int32_t feedback)
{
    if (feedback == 0)
        return " - - -";
    return wxString::Format("%02d/%03d", feedback / 256 + 1, feedback % 256);
}

void MidiSettingsDlg::CreateFunctionPage(wxPanel* page, int place)
{
    const int code = FunctionPageCodes[place];
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* list = new wxListCtrl(
        page, IdFunctionList + 2 * place, wxDefaultPosition, wxSize(400, 200),
        wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES, wxDefaultValidator, "listCtrl");
    // The widths follow the headings and rows (KeepListColumnsFitted below).
    list->AppendColumn(_("Action"));
    list->AppendColumn(_("Event"));
    list->AppendColumn(_("Channel"));
    list->AppendColumn(_("Data/Offset"));
    if (code == ManualCode) {
        list->AppendColumn(_("Audio Out"));
        list->AppendColumn(_("Midi Out"));
    } else {
        list->AppendColumn(code == 8 ? _("Feedback") : _("Min-Max"));
    }
    auto* button = new wxButton(page, IdFunctionButton + 2 * place, _("&Properties..."),
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    button->Enable(false);
    column->Add(list, 1, wxEXPAND | wxALL, 5);
    column->Add(button, 0, wxALIGN_RIGHT | wxALL, 5);
    functionList_[static_cast<size_t>(place)] = list;
    functionButton_[static_cast<size_t>(place)] = button;

    for (int row = 0;; ++row) {
        const int f = FunctionAtPageRow(code, row);
        if (f < 0)
            break;
        list->InsertItem(row, wxGetTranslation(MidiFunctionName(f)));
        FillFunctionRow(place, row);
    }
    KeepListColumnsFitted(*list);
    page->SetSizer(column);

    list->Bind(wxEVT_LIST_ITEM_SELECTED, [button](wxListEvent&) { button->Enable(true); });
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED,
               [this, place](wxListEvent&) { OnFunctionProperties(place); });
    button->Bind(wxEVT_BUTTON, [this, place](wxCommandEvent&) { OnFunctionProperties(place); });
}

void MidiSettingsDlg::FillFunctionRow(int place, int row)
{
    wxListCtrl* list = functionList_[static_cast<size_t>(place)];
    const int code = FunctionPageCodes[place];
    const int f = FunctionAtPageRow(code, row);
    if (f < 0 || row >= list->GetItemCount())
        return;
    const int kind = MidiFunctionListenKind(f);
    const bool manualRow = code == ManualCode && kind == ListenManual;
    const FunctionRow& copy = functions[static_cast<size_t>(f)];
    const int32_t w = copy.event;
    wxString cells[5];
    cells[0] = MidiEventTypeText(w, kind);
    cells[1] = MidiChannelText(w);
    if (w != 0 && kind != ListenChannel) {
        int d = w & 0xFF;
        if ((w & 0xF000) == 0xC000)
            d += 1; // program numbers count from 1
        else if (manualRow && d >= 128)
            d -= 140; // a transposition below 0
        cells[2] = wxString::Format("%d", d);
    }
    if (kind == ListenController)
        cells[3] = wxString::Format("%d-%d", copy.min, copy.max) + (copy.down != 0 ? " x" : "");
    if (manualRow) {
        cells[3] = wxString::Format("%d", manualAudioPort[static_cast<size_t>(row)]);
        cells[4] = FeedbackText(manualMidiOut[static_cast<size_t>(row)]);
    }
    const int feedback = SetzerFeedbackIndex(f);
    if (feedback >= 0)
        cells[3] = FeedbackText(setzerFeedback[static_cast<size_t>(feedback)]);
    for (int c = 0; c < 5 && c + 1 < list->GetColumnCount(); ++c)
        list->SetItem(row, c + 1, cells[c]);
    list->SetItemData(row, w);
}

void MidiSettingsDlg::OnFunctionProperties(int place)
{
    if (place < 0 || place >= FunctionPageCount)
        return;
    functionButton_[static_cast<size_t>(place)]->Enable(true);
    wxListCtrl* list = functionList_[static_cast<size_t>(place)];
    const int row = static_cast<int>(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    const int code = FunctionPageCodes[place];
    const int f = row >= 0 ? FunctionAtPageRow(code, row) : -1;
    if (f < 0)
        return;
    const int kind = MidiFunctionListenKind(f);
    const bool manualRow = code == ManualCode && kind == ListenManual;
    const bool ranged = kind == ListenController || manualRow;
    const int feedback = SetzerFeedbackIndex(f);
    FunctionRow& copy = functions[static_cast<size_t>(f)];

    MIDIListenValues values;
    values.event = static_cast<int32_t>(list->GetItemData(row));
    values.value = manualRow ? manualAudioPort[static_cast<size_t>(row)] : 0;
    if (ranged) {
        values.rangeMin = copy.min;
        values.rangeMax = copy.max;
        values.downOrder = copy.down != 0;
    }
    if (manualRow)
        values.feedback = manualMidiOut[static_cast<size_t>(row)];
    else if (feedback >= 0)
        values.feedback = setzerFeedback[static_cast<size_t>(feedback)];
    if (!ShowMIDIListenDialog(this, list->GetItemText(row), kind, values))
        return;

    copy.event = values.event;
    if (manualRow)
        manualAudioPort[static_cast<size_t>(row)] = values.value;
    if (ranged) {
        copy.min = values.rangeMin;
        copy.max = values.rangeMax;
        // A manual's dialog has no direction.
        copy.down = !manualRow && values.downOrder ? 1 : 0;
    }
    if (manualRow)
        manualMidiOut[static_cast<size_t>(row)] = values.feedback;
    else if (feedback >= 0)
        setzerFeedback[static_cast<size_t>(feedback)] = values.feedback;
    FillFunctionRow(place, row);
    FitListColumns(*list);
}

// --- "spec.A/D" ---

void MidiSettingsDlg::CreateAnalogPage(wxWindow* page)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(page, wxID_ANY,
                                 _("This special page gives you the option to set up analog "
                                   "inputs controlled by digital bits.")));
    wxBoxSizer* row = nullptr;
    for (int input = 0; input < AnalogInputCount; ++input) {
        if (input % 2 == 0) {
            row = new wxBoxSizer(wxHORIZONTAL);
            column->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
        }
        wxString label;
        if (input == 0)
            label = _("Crescendo");
        else if (input == 1)
            label = _("Volume");
        else if (input == AnalogInputCount - 1)
            label = _("Finetune");
        else
            label = wxString::Format(_("Enclosure %d"), input - 1);
        auto* button = new wxButton(page, IdAnalogButton + input, label, wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "button");
        row->Add(button, 0, wxALL, 5);
        analogButtons[static_cast<size_t>(input)] = button;
    }
    page->SetSizer(column);
}

void MidiSettingsDlg::OnAnalogSetup(wxCommandEvent& event)
{
    const int input = event.GetId() - IdAnalogButton;
    if (input < 0 || input >= AnalogInputCount)
        return;
    const wxString caption =
        analogButtons[static_cast<size_t>(input)]->GetLabel() + " " + _("setup");
    AnalogBitsDlg dialog(this, caption, input);
    dialog.ShowModal();
}

// --- OK ---

void MidiSettingsDlg::RequestFocus(wxWindow* window)
{
    focusRequest_ = window;
    window->SetFocus();
}

bool MidiSettingsDlg::CheckCommandText(wxTextCtrl* field)
{
    const wxString reason = SendMidiHexText(field->GetValue(), true);
    if (reason.empty())
        return true;
    RequestFocus(field);
    ShowErrorBox(_("Error in MIDI string.") + "\n" + reason);
    return false;
}

void MidiSettingsDlg::ApplyManualKeyRanges()
{
    if (theOrganModel == nullptr)
        return;
    // The MIDI thread reads the ranges while it plays.
    MidiLock lock;
    for (int m = std::max(0, int{theOrganModel->FirstManual});
         m <= std::min(6, int{theOrganModel->LastManual}); ++m) {
        OrgManual& manual = theOrganModel->Manuals[m];
        // A manual on no MIDI input has no function of its own to take its
        // range from.
        if (manual.midiInput < 1 || manual.midiInput > ManualCount)
            continue;
        const int function = manual.midiInput + ManualInputFunctionOffset;
        manual.midiLowNote = static_cast<int16_t>(g_orgConfig->GetMidiMin(function));
        manual.midiHighNote = static_cast<int16_t>(g_orgConfig->GetMidiMax(function));
    }
}

void MidiSettingsDlg::OnOK(wxCommandEvent& event)
{
    if (!CheckCommandText(onOpenText_) || !CheckCommandText(onCloseText_))
        return;
    if (g_orgConfig == nullptr) {
        event.Skip();
        return;
    }
    OrgConfig& config = *g_orgConfig;
    config.SetMidiOnOpen(onOpenText_->GetValue());
    config.SetMidiOnClose(onCloseText_->GetValue());
    SaveSevenSegSettings();
    LcdReset();

    OrgMidi* midi = theMidi.load();
    if (midi != nullptr) {
        for (int i = 0; i < static_cast<int>(inputOffset_.size()); ++i) {
            // A device list changed meanwhile must not give one device's
            // setting to another.
            if (midi->GetInputName(i) != inputList_->GetString(static_cast<unsigned>(i)))
                continue;
            const int32_t offset = inputOffset_[static_cast<size_t>(i)];
            midi->SetInputChannelOffset(i, inputList_->IsChecked(static_cast<unsigned>(i)) ? offset : ~offset);
        }
    }
    config.SetMidiOutName(wxString());
    config.SetMidiActSense(actSense_->GetValue());

    for (int i = 0; i < FunctionCount; ++i) {
        const FunctionRow& row = functions[static_cast<size_t>(i)];
        config.SetMidiGroup(i, row.event);
        config.SetMidiMin(i, row.min);
        config.SetMidiMax(i, row.max);
        config.SetMidiDown(i, row.down != 0);
    }
    for (int n = 0; n < ManualCount; ++n) {
        config.SetMidiManualPort(n, manualAudioPort[static_cast<size_t>(n)]);
        config.SetMidiManualOut(n, manualMidiOut[static_cast<size_t>(n)]);
    }
    for (int k = 0; k < SetzerOutputCount; ++k)
        config.SetMidiSetzerNumOut(k, setzerFeedback[static_cast<size_t>(k)]);
    ApplyManualKeyRanges();

    SaveOutputPorts();
    config.SetDefaultFBChannel(channelChoice_[FeedbackChannel]->GetSelection());
    config.SetActiveCtrlChannel(channelChoice_[ActiveChannel]->GetSelection());
    config.SetTransposeChannel(channelChoice_[TransposeChannel]->GetSelection());
    config.SetMidiLcdChannel(channelChoice_[LcdChannel]->GetSelection());

    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->UpdateEnclosureMeters();

    // Input keeps running: an input left as it was plays on through OK, one
    // closed lets go of its keys first.
    if (midi != nullptr)
        midi->ApplyInputSettings();
    // Output keeps running too: an output left as it was stays open and
    // loses nothing (the key echo of the keys being played, the cleared
    // displays, the key echo of the keys a closed input let go); one no
    // longer wanted closes once what was queued for it has left.
    if (midi != nullptr)
        midi->OpenOutputs();
    if (theSound != nullptr)
        theSound->LoadMidiRouting();
    // Input still suspended since the start (no sound opened yet) runs from
    // here on, as the settings ask.
    ResumeMidi();
    LcdReset();

    event.Skip();
}

#include "app/MidiLogDlg.h"

#include "sound/OrgEvents.h"
#include "foundation/OrgConfig.h"
#include "midi/MidiMessageText.h"
#include "sound/OrgSound.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/checklst.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

MidiLogDlg* openMonitor = nullptr;

} // namespace

int MidiLogDlg::ColumnWidth(const wxWindow& list, const wxString& header, int width)
{
    // The header draws its caption between margins of about 5 pixels.
    return std::max(width, list.GetTextExtent(header).x + 2 * HeaderMargin);
}

namespace {

struct ControllerRange {
    int first;
    int last;
    const char* label;
};

constexpr ControllerRange ranges[5] = {
    {0x00, 0x1F, "Ctrl 00..1F"}, {0x20, 0x3F, "Ctrl 20..3F"}, {0x40, 0x5F, "Ctrl 40..5F"},
    {0x60, 0x78, "Ctrl 60..78"}, {0x79, 0x7F, "Modes 79..7F"},
};

constexpr const char* typeLabels[6] = {
    "&Note On/Off (8x, 9x)", "&Keypress (Ax, Dx)", "C&ontrol (Bx)",
    "&Program (Cx)",         "Pitch&Bend (Ex)",    "&System (Fx)",
};

enum TypeBox { NoteBox, KeypressBox, ControlBox, ProgramBox, PitchBendBox, SystemBox };

bool AllChecked(wxCheckBox* const* boxes, int count)
{
    for (int i = 0; i < count; ++i)
        if (!boxes[i]->GetValue())
            return false;
    return true;
}

} // namespace

MidiLogDlg* GetMidiLogDlg()
{
    return openMonitor;
}

void ShowMidiLog(wxWindow* parent)
{
    if (openMonitor == nullptr)
        new MidiLogDlg(parent);
    openMonitor->Show();
}

void DestroyMidiLog()
{
    // At once, not at the next idle time: the feed must stop before the frame goes.
    delete openMonitor;
}

// clang-format off
wxBEGIN_EVENT_TABLE(MidiLogDlg, wxDialog)
    ORG_EVENT(EVT_ORG_MIDI_LOG, MidiLogDlg::OnMidiLog)
    EVT_CHECKBOX(MidiLogDlg::IdAllMessages, MidiLogDlg::OnAllMessages)
    EVT_COMMAND_RANGE(MidiLogDlg::IdFirstType, MidiLogDlg::IdLastType, wxEVT_CHECKBOX, MidiLogDlg::OnMessageType)
    EVT_CHECKBOX(MidiLogDlg::IdAllChannels, MidiLogDlg::OnAllChannels)
    EVT_COMMAND_RANGE(MidiLogDlg::IdFirstChannel, MidiLogDlg::IdLastChannel, wxEVT_CHECKBOX, MidiLogDlg::OnChannel)
    EVT_COMMAND_RANGE(MidiLogDlg::IdFirstRange, MidiLogDlg::IdLastRange, wxEVT_CHECKBOX, MidiLogDlg::OnControllerRange)
    EVT_CHECKLISTBOX(MidiLogDlg::IdControllers, MidiLogDlg::OnControllerList)
wxEND_EVENT_TABLE()
// clang-format on

wxIMPLEMENT_CLASS(MidiLogDlg, wxDialog);

MidiLogDlg::MidiLogDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("MIDI messages"), wxDefaultPosition, wxSize(500, 300),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                   wxFRAME_FLOAT_ON_PARENT)
{
    openMonitor = this;

    auto* book = new wxNotebook(this, wxID_ANY);

    auto* messages = new wxPanel(book);
    list_ = new wxListView(messages, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    list_->AppendColumn(_("Data"), wxLIST_FORMAT_LEFT, ColumnWidth(*list_, _("Data"), 100));
    list_->AppendColumn(_("Channel"), wxLIST_FORMAT_CENTRE, ColumnWidth(*list_, _("Channel"), 50));
    list_->AppendColumn(_("Event"), wxLIST_FORMAT_LEFT, ColumnWidth(*list_, _("Event"), 240));
    auto* messagesSizer = new wxBoxSizer(wxVERTICAL);
    messagesSizer->Add(list_, 1, wxEXPAND | wxALL, 5);
    messages->SetSizer(messagesSizer);
    book->AddPage(messages, _("&Messages"));

    auto* filter = new wxPanel(book);
    auto* filterSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* typeGroup = new wxStaticBoxSizer(wxVERTICAL, filter, _(" messages "));
    allMessages_ = new wxCheckBox(typeGroup->GetStaticBox(), IdAllMessages, _("(&all)"));
    typeGroup->Add(allMessages_, 0, wxALL, 5);
    for (int i = 0; i < 6; ++i) {
        types_[i] = new wxCheckBox(typeGroup->GetStaticBox(), IdFirstType + i, wxGetTranslation(typeLabels[i]));
        typeGroup->Add(types_[i], 0, wxALL, 5);
    }
    auto* channelGroup = new wxStaticBoxSizer(wxVERTICAL, filter, _(" channels "));
    allChannels_ = new wxCheckBox(channelGroup->GetStaticBox(), IdAllChannels, _("(a&ll)"));
    channelGroup->Add(allChannels_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    for (int column = 0; column < 2; ++column) {
        auto* boxes = new wxBoxSizer(wxVERTICAL);
        for (int row = 0; row < 8; ++row) {
            const int n = column * 8 + row;
            channels_[n] = new wxCheckBox(channelGroup->GetStaticBox(), IdFirstChannel + n,
                                          wxString::Format(_("%d"), n + 1));
            boxes->Add(channels_[n], 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
        }
        columns->Add(boxes, 1, wxEXPAND);
    }
    channelGroup->Add(columns, 1, wxEXPAND);
    filterSizer->Add(typeGroup, 1, wxEXPAND | wxALL, 5);
    filterSizer->Add(channelGroup, 1, wxEXPAND | wxALL, 5);
    filter->SetSizer(filterSizer);
    book->AddPage(filter, _("&Filter"));

    auto* controls = new wxPanel(book);
    auto* controlsSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* rangeColumn = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < 5; ++i) {
        // Three states shown, two clickable: only the window sets "some marked".
        ranges_[i] = new wxCheckBox(controls, IdFirstRange + i, wxGetTranslation(ranges[i].label),
                                    wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
        rangeColumn->Add(ranges_[i], 0, wxALL, 5);
    }
    wxArrayString items;
    for (int n = 0; n < 128; ++n)
        items.Add(wxString::Format("%02X ", n) + MidiControllerName(n));
    controllers_ = new wxCheckListBox(controls, IdControllers, wxDefaultPosition, wxDefaultSize, items);
    controlsSizer->Add(rangeColumn, 1, wxEXPAND | wxALL, 5);
    controlsSizer->Add(controllers_, 1, wxEXPAND | wxALL, 5);
    controls->SetSizer(controlsSizer);
    book->AddPage(controls, _("&Bx controls"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(book, 1, wxEXPAND);
    SetSizer(top);
    // Never smaller than the pages need: the least size in the frame comes
    // once the window manager has framed the window (OnSize).
    SetMinClientSize(top->GetMinSize());
    wxSize initial = GetSize();
    initial.IncTo(top->GetMinSize());
    SetSize(initial);
    Bind(wxEVT_SIZE, &MidiLogDlg::OnSize, this);

    if (g_orgConfig != nullptr) {
        updating_ = true;
        for (int n = 0; n < 128; ++n)
            controllers_->Check(n, g_orgConfig->IsMidiLogController(n));
        updating_ = false;
        SyncRangeBoxes();

        types_[NoteBox]->SetValue(g_orgConfig->GetMidiLog9x());
        types_[KeypressBox]->SetValue(g_orgConfig->GetMidiLogAx());
        types_[ControlBox]->SetValue(g_orgConfig->GetMidiLogBx());
        types_[ProgramBox]->SetValue(g_orgConfig->GetMidiLogCx());
        types_[PitchBendBox]->SetValue(g_orgConfig->GetMidiLogEx());
        types_[SystemBox]->SetValue(g_orgConfig->GetMidiLogFx());
        allMessages_->SetValue(AllChecked(types_, 6));

        for (int n = 0; n < 16; ++n)
            channels_[n]->SetValue(g_orgConfig->GetMidiLogChannel(n));
        allChannels_->SetValue(AllChecked(channels_, 16));
    }

    // Registration comes last, so no message reaches a half-built window.
    if (theSound != nullptr) {
        theSound->midiLogTarget = GetEventHandler();
        theSound->midiLogActive = true;
    }
}

MidiLogDlg::~MidiLogDlg()
{
    if (openMonitor == this)
        openMonitor = nullptr;
    if (theSound != nullptr && theSound->midiLogTarget.load() == GetEventHandler()) {
        theSound->midiLogActive = false;
        while (theSound->midiLogBusy.load(std::memory_order_acquire))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        theSound->midiLogTarget = nullptr;
    }
}

void MidiLogDlg::OnSize(wxSizeEvent& event)
{
    // The frame's size is known once the window manager has framed the window
    // (after the first show): the window's least size takes it in then, so
    // that the title bar does not come off the pages' room.
    const wxSize least = GetSizer()->GetMinSize();
    const wxSize leastWindow = ClientToWindowSize(least);
    if (GetMinSize() != leastWindow)
        SetMinSize(leastWindow);
    // Under a window manager the toolkit first shows the window at the pixel
    // or two it was realized with, and only then at its size. Laid out in
    // there, the notebook and its check boxes get less than they can be
    // drawn in; the content keeps the layout it had (skipping the event
    // leaves the sizer alone) and is laid out again at the real size.
    const wxSize client = GetClientSize();
    if (client.x < least.x || client.y < least.y)
        return;
    event.Skip();
}

wxString MidiLogDlg::DataText(int w)
{
    const int status = w & 0xFF;
    const int data1 = (w >> 8) & 0xFF;
    const int data2 = (w >> 16) & 0xFF;
    switch (static_cast<signed char>((w >> 24) & 0xFF)) {
    case 0:
        return wxString();
    case 1:
        return wxString::Format("%02x", status);
    case 2:
        return wxString::Format("%02x %02x", status, data1);
    case 3:
        return wxString::Format("%02x %02x %02x", status, data1, data2);
    default:
        return wxString::Format("%02x %02x %02x ...", status, data1, data2);
    }
}

bool MidiLogDlg::ShowsType(int status, int data1) const
{
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
        return types_[NoteBox]->GetValue();
    case 0xA0:
    case 0xD0:
        return types_[KeypressBox]->GetValue();
    case 0xB0:
        return types_[ControlBox]->GetValue() && data1 < 128 && controllers_->IsChecked(data1);
    case 0xC0:
        return types_[ProgramBox]->GetValue();
    case 0xE0:
        return types_[PitchBendBox]->GetValue();
    case 0xF0:
        return types_[SystemBox]->GetValue();
    default:
        return allMessages_->GetValue();
    }
}

void MidiLogDlg::OnMidiLog(OrgEvent& event)
{
    const int w = event.GetInt();
    const int channel = w & 0x0F;
    if (!channels_[channel]->GetValue())
        return;
    const int status = w & 0xFF;
    const int data1 = (w >> 8) & 0xFF;
    const int data2 = (w >> 16) & 0xFF;
    if (!ShowsType(status, data1))
        return;

    const wxString data = DataText(w);
    wxString text;
    if (status == 0xFF && data1 == 0xFF && data2 == 0x01)
        text = _("Error: OVERRUN!");
    else if (status == 0xFF && data1 == 0xFF && data2 == 0x00)
        text = _("Error: TIMEOUT!");
    else if (status == 0xFF && data1 == 0xFF && data2 == 0x02)
        text = _("Warning: traffic jam!");
    else
        text = MidiMessageText(status, data1, data2);

    list_->Freeze();
    long n = list_->GetItemCount();
    bool follow = n == 0;
    if (n > 0) {
        follow = list_->IsSelected(n - 1);
        if (n > MaxRows) {
            for (int i = 0; i < 10; ++i)
                list_->DeleteItem(0);
            n -= 10;
        }
    }
    list_->InsertItem(n, data);
    if (follow) {
        list_->Select(n);
        list_->EnsureVisible(n);
    }
    if ((status & 0xF0) != 0xF0)
        list_->SetItem(n, 1, wxString::Format(_("%2d"), channel + 1));
    list_->SetItem(n, 2, text);
    list_->Thaw();
}

void MidiLogDlg::StoreTypeFlags()
{
    if (g_orgConfig == nullptr)
        return;
    g_orgConfig->SetMidiLog9x(types_[NoteBox]->GetValue());
    g_orgConfig->SetMidiLogAx(types_[KeypressBox]->GetValue());
    g_orgConfig->SetMidiLogBx(types_[ControlBox]->GetValue());
    g_orgConfig->SetMidiLogCx(types_[ProgramBox]->GetValue());
    g_orgConfig->SetMidiLogEx(types_[PitchBendBox]->GetValue());
    g_orgConfig->SetMidiLogFx(types_[SystemBox]->GetValue());
}

// The mask is written whenever the marks change, whichever control changed them,
// so that a change through the range boxes or "(all)" is not lost at exit.
void MidiLogDlg::StoreControllerMarks()
{
    if (g_orgConfig == nullptr)
        return;
    for (int n = 0; n < 128; ++n)
        g_orgConfig->SetMidiLogControllers(n, controllers_->IsChecked(n));
}

void MidiLogDlg::OnMessageType(wxCommandEvent&)
{
    StoreTypeFlags();
    allMessages_->SetValue(AllChecked(types_, 6));
}

void MidiLogDlg::OnAllMessages(wxCommandEvent&)
{
    const bool on = allMessages_->GetValue();
    for (auto* box : types_)
        box->SetValue(on);
    StoreTypeFlags();
    updating_ = true;
    for (int n = 0; n < 128; ++n)
        controllers_->Check(n, on);
    updating_ = false;
    SyncRangeBoxes();
    StoreControllerMarks();
}

void MidiLogDlg::OnAllChannels(wxCommandEvent&)
{
    const bool on = allChannels_->GetValue();
    for (int n = 0; n < 16; ++n) {
        channels_[n]->SetValue(on);
        if (g_orgConfig != nullptr)
            g_orgConfig->SetMidiLogChannel(n, on);
    }
}

void MidiLogDlg::OnChannel(wxCommandEvent&)
{
    for (int n = 0; n < 16; ++n)
        if (g_orgConfig != nullptr)
            g_orgConfig->SetMidiLogChannel(n, channels_[n]->GetValue());
    allChannels_->SetValue(AllChecked(channels_, 16));
}

void MidiLogDlg::OnControllerRange(wxCommandEvent&)
{
    if (updating_)
        return;
    updating_ = true;
    for (int i = 0; i < 5; ++i) {
        const wxCheckBoxState state = ranges_[i]->Get3StateValue();
        if (state == wxCHK_UNDETERMINED)
            continue;
        for (int n = ranges[i].first; n <= ranges[i].last; ++n)
            controllers_->Check(n, state == wxCHK_CHECKED);
    }
    updating_ = false;
    StoreControllerMarks();
}

void MidiLogDlg::OnControllerList(wxCommandEvent&)
{
    if (!updating_)
        SyncRangeBoxes();
    StoreControllerMarks();
}

void MidiLogDlg::SyncRangeBoxes()
{
    updating_ = true;
    for (int i = 0; i < 5; ++i) {
        int marked = 0;
        for (int n = ranges[i].first; n <= ranges[i].last; ++n)
            marked += controllers_->IsChecked(n) ? 1 : 0;
        const int size = ranges[i].last - ranges[i].first + 1;
        ranges_[i]->Set3StateValue(marked == size ? wxCHK_CHECKED
                                   : marked == 0  ? wxCHK_UNCHECKED
                                                  : wxCHK_UNDETERMINED);
    }
    updating_ = false;
}

#include "app/MidiLogDlg.h"

#include "console/ToolWindowClose.h"
#include "foundation/OrgConfig.h"
#include "midi/MidiMessageText.h"
#include "platform/OrgGlobals.h"
#include "sound/OrgEvents.h"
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
#include <array>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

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

// Whether monitor word `w` gets a row by the filters `f` reads: the channel
// first, then the type, and for a controller its mark. Filtering comes
// before any formatting: a message left out costs two or three reads.
template <class Filters> bool Lists(const Filters& f, int w)
{
    if (!f.Channel(w & 0x0F))
        return false;
    const int data1 = (w >> 8) & 0xFF;
    switch (w & 0xF0) {
    case 0x80:
    case 0x90:
        return f.Type(NoteBox);
    case 0xA0:
    case 0xD0:
        return f.Type(KeypressBox);
    case 0xB0:
        return f.Type(ControlBox) && data1 < 128 && f.Controller(data1);
    case 0xC0:
        return f.Type(ProgramBox);
    case 0xE0:
        return f.Type(PitchBendBox);
    case 0xF0:
        return f.Type(SystemBox);
    default:
        return f.All();
    }
}

// The filters as the open window's boxes show them.
struct BoxFilters {
    const MidiLogDlg& log;
    bool Channel(int c) const { return log.ChannelBox(c)->GetValue(); }
    bool Type(int box) const { return log.TypeBox(box)->GetValue(); }
    bool All() const { return log.AllMessagesBox()->GetValue(); }
    bool Controller(int n) const
    {
        return log.ControllerList()->IsChecked(static_cast<unsigned>(n));
    }
};

// The same filters while no window is open: the boxes write every change to
// the settings at once, and the next window reads its boxes from there.
struct StoredFilters {
    bool Channel(int c) const
    {
        return g_orgConfig != nullptr && g_orgConfig->GetMidiLogChannel(c);
    }
    bool Type(int box) const
    {
        if (g_orgConfig == nullptr)
            return false;
        switch (box) {
        case NoteBox:
            return g_orgConfig->GetMidiLog9x();
        case KeypressBox:
            return g_orgConfig->GetMidiLogAx();
        case ControlBox:
            return g_orgConfig->GetMidiLogBx();
        case ProgramBox:
            return g_orgConfig->GetMidiLogCx();
        case PitchBendBox:
            return g_orgConfig->GetMidiLogEx();
        default:
            return g_orgConfig->GetMidiLogFx();
        }
    }
    bool All() const
    {
        for (int box = NoteBox; box <= SystemBox; ++box)
            if (!Type(box))
                return false;
        return true;
    }
    bool Controller(int n) const
    {
        return g_orgConfig != nullptr && g_orgConfig->IsMidiLogController(n);
    }
};

// What the monitor holds while no window shows it: the rows of the window
// closed last, the messages that came since (as many as a window lists) and
// the window's place and size while it was framed.
struct Kept {
    std::vector<std::array<wxString, 3>> rows;
    long selected = -1;
    std::deque<int> words;
    wxRect rect;
};
Kept kept;

// The engine's one log handler, from the first window on until the main frame
// goes: it hands each message to the open window, and keeps the messages the
// filters let through while none is open. A closed window is deleted later
// by the framework; nothing reaches it once it is closed.
class MonitorFeed : public wxEvtHandler {
public:
    MonitorFeed() { Bind(EVT_ORG_MIDI_LOG, &MonitorFeed::OnMidiLog, this); }
    ~MonitorFeed() override { Unregister(); }
    MonitorFeed(const MonitorFeed&) = delete;
    MonitorFeed& operator=(const MonitorFeed&) = delete;

    // The engine's handler from now on (again, when the engine is new).
    void Register()
    {
        if (theSound == nullptr)
            return;
        theSound->midiLogTarget = this;
        theSound->midiLogActive = true;
    }

private:
    void Unregister()
    {
        if (theSound == nullptr || theSound->midiLogTarget.load() != this)
            return;
        theSound->midiLogActive = false;
        while (theSound->midiLogBusy.load(std::memory_order_acquire))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        theSound->midiLogTarget = nullptr;
    }

    void OnMidiLog(OrgEvent& event)
    {
        if (openMonitor != nullptr) {
            openMonitor->GetEventHandler()->ProcessEvent(event);
            return;
        }
        if (!Lists(StoredFilters(), event.GetInt()))
            return;
        kept.words.push_back(event.GetInt());
        if (kept.words.size() > static_cast<size_t>(MidiLogDlg::MaxRows) + 1)
            kept.words.pop_front();
    }
};
MonitorFeed* feed = nullptr;

void EndFeed()
{
    delete feed;
    feed = nullptr;
    kept = Kept();
}

// A test's monitor ends with its test: a window left behind is its own
// fault, but the feed and what it kept start afresh.
const OrgResetHook resetFeed(EndFeed);

} // namespace

MidiLogDlg* GetMidiLogDlg()
{
    return openMonitor;
}

void ShowMidiLog(wxWindow* parent)
{
    if (openMonitor != nullptr) {
        openMonitor->Show();
        return;
    }
    auto* log = new MidiLogDlg(parent);
    log->Show();
    // The rows it took over went in unseen; the selected one comes into view.
    const long selected = log->List()->GetFirstSelected();
    if (selected >= 0)
        log->List()->EnsureVisible(selected);
}

void DestroyMidiLog()
{
    // At once, not at the next idle time: the feed must stop before the frame goes.
    delete openMonitor;
    EndFeed();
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
    EVT_CLOSE(MidiLogDlg::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

wxIMPLEMENT_CLASS(MidiLogDlg, wxDialog);

MidiLogDlg::MidiLogDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("MIDI messages"), wxDefaultPosition, wxSize(500, 300),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                   wxFRAME_FLOAT_ON_PARENT)
{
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

    // Where and as large as the window closed before.
    if (!kept.rect.IsEmpty())
        SetSize(kept.rect);
    TakeKeptRows();

    // The feed hands messages on from now, so none reaches a half-built window.
    openMonitor = this;
    if (feed == nullptr)
        feed = new MonitorFeed;
    feed->Register();
}

MidiLogDlg::~MidiLogDlg()
{
    // Deleted while open (with its parent): the feed keeps what comes next.
    if (openMonitor == this)
        openMonitor = nullptr;
}

void MidiLogDlg::OnClose(wxCloseEvent&)
{
    CloseWindow();
}

void MidiLogDlg::CloseWindow()
{
    if (openMonitor != this)
        return;
    // From now on the window is closed for everyone: the feed keeps the
    // messages for the next one.
    openMonitor = nullptr;
    KeepRows();
    CloseToolWindow(*this, [this] { kept.rect = GetRect(); });
}

void MidiLogDlg::KeepRows()
{
    kept.rows.clear();
    kept.words.clear();
    const long count = list_->GetItemCount();
    kept.rows.reserve(static_cast<size_t>(count));
    for (long row = 0; row < count; ++row)
        kept.rows.push_back(
            {list_->GetItemText(row, 0), list_->GetItemText(row, 1), list_->GetItemText(row, 2)});
    kept.selected = list_->GetFirstSelected();
}

void MidiLogDlg::TakeKeptRows()
{
    list_->Freeze();
    for (const auto& row : kept.rows) {
        const long n = list_->GetItemCount();
        list_->InsertItem(n, row[0]);
        list_->SetItem(n, 1, row[1]);
        list_->SetItem(n, 2, row[2]);
    }
    if (kept.selected >= 0 && kept.selected < list_->GetItemCount())
        list_->Select(kept.selected);
    list_->Thaw();
    for (const int w : kept.words)
        AddRow(w);
    kept.rows.clear();
    kept.words.clear();
    kept.selected = -1;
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

void MidiLogDlg::OnMidiLog(OrgEvent& event)
{
    if (Lists(BoxFilters{*this}, event.GetInt()))
        AddRow(event.GetInt());
}

void MidiLogDlg::AddRow(int w)
{
    const int channel = w & 0x0F;
    const int status = w & 0xFF;
    const int data1 = (w >> 8) & 0xFF;
    const int data2 = (w >> 16) & 0xFF;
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
        // A window not shown yet scrolls once it is (ShowMidiLog).
        if (IsShown())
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

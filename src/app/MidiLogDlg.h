#pragma once
// "MIDI messages": the modeless monitor that lists the MIDI input reaching the
// organ, one row per message, filtered by message type, channel and controller
// number. The filters live in the settings store. The input dispatcher feeds it
// synchronously through the engine's log handler from the first opening until
// the main frame goes. Closing the window (its close box, the window manager)
// deletes it as the console's tool windows go; what it listed, the messages
// that arrive meanwhile and its place and size are kept for the next one.
#include <wx/dialog.h>

class OrgEvent;
class wxCheckBox;
class wxCheckListBox;
class wxListView;

class MidiLogDlg : public wxDialog {
public:
    enum : int {
        IdAllMessages = 100,
        IdFirstType = 101,
        IdLastType = 106,
        IdAllChannels = 107,
        IdFirstChannel = 108,
        IdLastChannel = 123,
        IdFirstRange = 124,
        IdLastRange = 128,
        IdControllers = 129,
    };
    static constexpr int MaxRows = 1000;

    explicit MidiLogDlg(wxWindow* parent);
    ~MidiLogDlg() override;

    // Test access to the widgets.
    wxListView* List() const { return list_; }
    // A column's width: `width`, or more where the header's caption needs it.
    static constexpr int HeaderMargin = 6;
    static int ColumnWidth(const wxWindow& list, const wxString& header, int width);
    wxCheckBox* AllMessagesBox() const { return allMessages_; }
    wxCheckBox* TypeBox(int i) const { return types_[i]; }
    wxCheckBox* AllChannelsBox() const { return allChannels_; }
    wxCheckBox* ChannelBox(int channel) const { return channels_[channel]; }
    wxCheckBox* RangeBox(int i) const { return ranges_[i]; }
    wxCheckListBox* ControllerList() const { return controllers_; }

    // The Data column's text for monitor word w (byte count in bits 24..31).
    static wxString DataText(int w);

    // Closes the window for good, as its close box does: it lists nothing
    // more and is deleted later; a later one takes over its rows.
    void CloseWindow();

private:
    void OnMidiLog(OrgEvent& event);
    void OnClose(wxCloseEvent& event);
    // Appends the row of word `w`, which the filters let through.
    void AddRow(int w);
    // The rows of the window closed before, then those of the messages that
    // came while none was open.
    void TakeKeptRows();
    void KeepRows();
    void OnSize(wxSizeEvent& event);
    void OnAllMessages(wxCommandEvent& event);
    void OnMessageType(wxCommandEvent& event);
    void OnAllChannels(wxCommandEvent& event);
    void OnChannel(wxCommandEvent& event);
    void OnControllerRange(wxCommandEvent& event);
    void OnControllerList(wxCommandEvent& event);
    void SyncRangeBoxes();
    void StoreTypeFlags();
    void StoreControllerMarks();

    wxListView* list_ = nullptr;
    wxCheckBox* allMessages_ = nullptr;
    wxCheckBox* types_[6] = {};
    wxCheckBox* allChannels_ = nullptr;
    wxCheckBox* channels_[16] = {};
    wxCheckBox* ranges_[5] = {};
    wxCheckListBox* controllers_ = nullptr;
    bool updating_ = false;

    wxDECLARE_EVENT_TABLE();
    wxDECLARE_CLASS(MidiLogDlg);
};

// The monitor while its window is open, else null (also once it is closed and
// waits to be deleted).
MidiLogDlg* GetMidiLogDlg();

// Menu command "&Midi log...": opens the monitor over `parent` when none is
// open, with the rows and the place of the one closed before; then shows it.
void ShowMidiLog(wxWindow* parent);

// Destroys the monitor, if any, at once, ends the feed and forgets what was
// kept for the next one (the main frame's destruction).
void DestroyMidiLog();

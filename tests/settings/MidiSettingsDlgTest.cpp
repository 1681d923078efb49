// "MIDI settings": the input page with its channel offsets, the output grid,
// the channels, the seven-segment drivers and the command texts, shown from
// the real MIDI manager over fake devices and stored into a real settings
// file by OK in its order (a chosen output whose device is away kept in its
// place); Cancel, Escape and the close box leave everything.
#include "settings/MidiSettingsDlg.h"

#include "settings/MIDIListenDialog.h"

#include "console/ListColumns.h"
#include "files/OrgFile.h"
#include "foundation/MidiFunctionName.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgManual.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/FakeMidiPorts.h"
#include "support/GLibLogCapture.h"
#include "support/LayoutCheck.h"
#include "support/ModalSteps.h"
#include "support/RecordingFrameLink.h"
#include "support/ScopedEnv.h"
#include "support/ScreenGrab.h"
#include "support/ScriptedMidiListen.h"
#include "support/ScriptedPrompt.h"
#include "support/ScrollAreas.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/ffile.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Dlg = MidiSettingsDlg;

// The fake devices, with every open noted in the test's log together with
// whether input processing was suspended and how many store writes came
// before it.
class LoggingPorts : public FakeMidiPorts {
public:
    // Logs the call before delegating, so the entry shows the manager's state and the number of
    // store writes at the moment of the open rather than after it; whether the open succeeds is
    // still decided by FakeMidiPorts.
    bool OpenInput(int index, MidiInputCallback callback, uintptr_t instance) override
    {
        Note("OpenInput(" + InputName(index) + ")");
        return FakeMidiPorts::OpenInput(index, callback, instance);
    }
    // Same as OpenInput: logged first, then delegated, so an output reopened by OK carries the
    // write count reached at that moment.
    bool OpenOutput(int index) override
    {
        Note("OpenOutput(" + OutputName(index) + ")");
        return FakeMidiPorts::OpenOutput(index);
    }

    // Null means no logging; the test that reads the log sets it only around PressOk, so the opens
    // made by Open() at start-up are not recorded.
    std::vector<std::string>* log = nullptr;
    // Note reads this whenever `log` is set, so it must be assigned first; the fixture's SetUp
    // does so before any test can set `log`.
    RecordingFileConfig* store = nullptr;

private:
    // Builds entries such as "OpenInput(Keys A) running @12": the device name, whether the manager
    // reports input processing suspended, and how many writes the store has logged so far. A
    // missing manager counts as running.
    void Note(const wxString& call)
    {
        if (log == nullptr)
            return;
        // The manager pointer is loaded once, so the null check and the IsSuspended call use the
        // same object.
        OrgMidi* midi = theMidi.load();
        log->push_back(std::string(call.utf8_str()) +
                       (midi != nullptr && midi->IsSuspended() ? " suspended" : " running") + " @" +
                       std::to_string(store->changes.size()));
    }
};

// Puts the enclosure-meter update into the same log as the device opens, with the store's write
// count, so one vector shows the meters came after every write and before the reopen.
class FrameLinkAtStore : public RecordingFrameLink {
public:
    FrameLinkAtStore(CallLog& log, RecordingFileConfig& store)
        : RecordingFrameLink(log), store_(store)
    {
    }
    // Replaces the plain record with one carrying the write count, e.g. "UpdateEnclosureMeters
    // @37" when 37 writes precede it.
    void UpdateEnclosureMeters() override
    {
        Record("UpdateEnclosureMeters @" + std::to_string(store_.changes.size()));
    }

private:
    // Held by reference: the store must outlive this link, which holds in the test because both
    // live on its stack or in the fixture.
    RecordingFileConfig& store_;
};

// Builds a command event carrying the control's id, the int value and the extra long, and
// processes it synchronously on the control's own handler, so the dialog's handler has run by the
// time Send returns.
void Send(wxWindow* control, wxEventType type, int value, long extra = 0)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    event.SetExtraLong(extra);
    control->GetEventHandler()->ProcessEvent(event);
}

// A button click carries no value; 0 fills the int.
void Click(wxWindow* button)
{
    Send(button, wxEVT_BUTTON, 0);
}

// The box's state is set before the event because the dialog's handler may read the control itself
// rather than the event's int.
void Tick(wxCheckBox* box, bool on)
{
    box->SetValue(on);
    Send(box, wxEVT_CHECKBOX, on ? 1 : 0);
}

// Selection set first for the same reason as Tick: a handler reading GetSelection sees the new
// item.
void Choose(wxChoice* choice, int item)
{
    choice->SetSelection(item);
    Send(choice, wxEVT_CHOICE, item);
}

// A tick in an input item's check box, which enables or disables its device.
void TickInput(wxCheckListBox* list, int item, bool on)
{
    // The check mark is set before the event, and the event's int names the item whose box
    // changed.
    list->Check(static_cast<unsigned>(item), on);
    Send(list, wxEVT_CHECKLISTBOX, item);
}

// A click on an input item's name, which selects it for "Setup...".
void ChooseInput(wxCheckListBox* list, int item)
{
    // An extra long of 1 makes the event report a selection (wxCommandEvent::IsSelection reads
    // it), as a real click on a name would.
    list->SetSelection(item);
    Send(list, wxEVT_LISTBOX, item, 1);
}

// One bool per item, in list order, so a whole list of check marks compares in one expectation.
std::vector<bool> Checks(wxCheckListBox* list)
{
    std::vector<bool> checked;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        checked.push_back(list->IsChecked(i));
    return checked;
}

// ISO-8859-1 maps every byte to one character, so two reads compare byte for byte; a file that
// cannot be opened gives an empty string, which the Cancel test rules out before relying on it.
wxString FileBytes(const wxString& path)
{
    wxFFile file(path, "rb");
    wxString bytes;
    if (file.IsOpened())
        file.ReadAll(&bytes, wxConvISO8859_1);
    return bytes;
}

// Keeps what `window` shows on the screen as test-output/windows/<name>.png,
// for a person to look at.
void KeepShot(const wxWindow& window, const std::string& name)
{
    // EXPECT rather than ASSERT: a picture that cannot be kept is reported with its name while the
    // layout checks after it still run.
    EXPECT_TRUE(KeepWindowPicture(window, PELMORA_TEST_OUTPUT_DIR "/windows", name)) << name;
}

// Each test gets a fresh settings file, the logging fake devices installed as the program's MIDI
// ports, and a parent frame; the manager and dialog are made later by Open so a test can add
// devices and stored values first.
class MidiSettingsGui : public ::testing::Test {
protected:
    // The store pointer is given to the ports before they are installed, so any logged open can
    // count writes; the ports are installed before Open constructs the manager that uses them.
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        config = &settings.Open();
        ports.store = &settings.Store();
        SetMidiPorts(&ports);
        parent = new wxFrame(nullptr, wxID_ANY, "parent");
    }
    // Dialog before parent, then the engine before the manager, and the ports uninstalled only
    // after the manager that opened them is gone; Restart reuses this, so it must cope with a
    // dialog or parent already null.
    void TearDown() override
    {
        if (dialog != nullptr)
            dialog->Destroy();
        if (parent != nullptr)
            parent->Destroy();
        PumpEventsUntil([] { return true; }, 1000);
        theOrgan = nullptr;
        sound.reset();
        midi.reset();
        SetMidiPorts(nullptr);
    }

    // The manager over the devices added so far, opened from the store as at
    // start-up, then the engine and the dialog.
    void Open(bool withEngine = false)
    {
        // The manager opens inputs and outputs from the store and resumes, the same order as at
        // start-up, so the dialog sees devices already open as they would be when the program
        // runs.
        midi = std::make_unique<OrgMidi>(false);
        midi->OpenInputs();
        midi->OpenOutputs();
        midi->Resume();
        // Only tests that check the engine's routing ask for it; LoadMidiRouting reads the words
        // that OK later rewrites and reloads.
        if (withEngine) {
            sound = std::make_unique<OrgSound>();
            sound->LoadMidiRouting();
        }
        // The start-up traffic must be finished before the logs are cleared, else messages sent by
        // Open would be counted as the dialog's.
        ASSERT_TRUE(midi->WaitOutputIdle(5000));
        // From here the store's change list and the sent messages hold only what the dialog does,
        // which Written and the order checks rely on.
        settings.Store().ClearLog();
        ports.ClearSent();
        // Shown without a modal loop, so the tests drive it with events and PressOk; only the
        // Cancel test runs it modally.
        dialog = new Dlg(parent);
        dialog->Show();
    }
    // The next case of a table: a new dialog over a new manager, on the same
    // store and devices.
    void Restart()
    {
        // TearDown destroys but does not null the pointers, and SetUp does not reset them, so they
        // are cleared here; `settings` and `ports` are untouched, so the store and the added
        // devices carry into the next case.
        TearDown();
        dialog = nullptr;
        parent = nullptr;
        SetUp();
    }
    // Goes through the OK button's handler, so validation, storing and reopening run exactly as on
    // a click.
    void PressOk() { Click(dialog->FindWindow(wxID_OK)); }
    // -999 marks a key absent from the store, so a stored 0 or a negative offset can still be told
    // apart from nothing.
    long Stored(const wxString& key) { return settings.Store().ReadLong(key, -999); }
    // Looks at the writes since Open, not the value, so a key rewritten with its old value still
    // counts as written.
    bool Written(const wxString& key)
    {
        const auto& changes = settings.Store().changes;
        return std::any_of(changes.begin(), changes.end(),
                           [&](const StoreChange& change) { return change.key == key; });
    }

    TestSettings settings;
    OrgConfig* config = nullptr;
    // Declared before `midi` and `sound`, so members are destroyed in the order engine, manager,
    // ports, and the fake devices outlive the manager even without TearDown.
    LoggingPorts ports;
    std::unique_ptr<OrgMidi> midi;
    std::unique_ptr<OrgSound> sound;
    wxFrame* parent = nullptr;
    Dlg* dialog = nullptr;
};

// Values put into the config before Open must show up in the dialog's public working copies, which
// later tests edit directly.
TEST_F(MidiSettingsGui, OpensOnTheInputPageWithItsWorkingCopiesFilled)
{
    config->SetMidiGroup(47, 0xB105);
    config->SetMidiMin(47, 20);
    config->SetMidiMax(47, 110);
    config->SetMidiDown(47, true);
    config->SetMidiManualPort(5, 3);
    config->SetMidiManualOut(5, 0x0424);
    config->SetMidiSetzerNumOut(17, 0x0130);
    Open();
    EXPECT_EQ(dialog->GetTitle(), "MIDI settings");
    // At least 500 x 450, larger where a page needs it to show all it holds.
    EXPECT_GE(dialog->GetSize().x, 500);
    EXPECT_GE(dialog->GetSize().y, 450);
    wxBookCtrlBase* book = dialog->GetBookCtrl();
    const std::vector<wxString> titles{"MIDI input", "feedback", "manual",  "enclosure",
                                       "cresc",      "setzer",   "spec.A/D"};
    ASSERT_EQ(book->GetPageCount(), titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(book->GetPageText(i), titles[i]);
        // Each book page is the same window the dialog hands out as PagePanel(i), so later tests
        // can reach a page's controls through PagePanel.
        EXPECT_EQ(book->GetPage(i), static_cast<wxWindow*>(dialog->PagePanel(static_cast<int>(i))));
    }
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(dialog->functions[47].event, 0xB105);
    EXPECT_EQ(dialog->functions[47].min, 20);
    EXPECT_EQ(dialog->functions[47].max, 110);
    // The stored down flag reads back as 1 in the working copy.
    EXPECT_EQ(dialog->functions[47].down, 1);
    // Function 0 has nothing stored, so its upper range shows the default 127.
    EXPECT_EQ(dialog->functions[0].max, 127);
    EXPECT_EQ(dialog->manualAudioPort[5], 3);
    EXPECT_EQ(dialog->manualMidiOut[5], 0x0424);
    EXPECT_EQ(dialog->setzerFeedback[17], 0x0130);
}

TEST_F(MidiSettingsGui, InputItemsEnableDevicesAndTheSetupPromptSetsTheirOffsets)
{
    struct Case {
        const char* name;
        int storedA; // "Devices/MIDI/Keys A" before; "Keys B" is never stored
        int selectA; // 1 tick and choose, -1 untick and choose, 0 leave
        long answer; // the prompt's answer; -2: no prompt
        int offsetA; // the working offset after the prompt
        long afterA; // stored after OK
        bool writesA;
    };
    // A disabled device is stored as the complement of its offset: -4 is ~3, so the prompt starts
    // at 3 and a cancelled prompt keeps 3; unticking offset 5 stores ~5, which is -6, and a prompt
    // answered 9 on an unticked item stores ~9.
    const Case cases[] = {
        {"disabled stays disabled", -4, 0, -2, 3, -4, false},
        {"ticked, the prompt cancelled", -4, 1, -1, 3, 3, true},
        {"ticked, a new offset", -4, 1, 7, 7, 7, true},
        {"the same offset changes nothing", 5, 0, 5, 5, 5, false},
        {"unticked is stored as the complement", 5, -1, -2, 5, -6, true},
        {"the prompt on an unticked item", 5, -1, 9, 9, ~9, true},
    };
    // "Keys B" is never given a stored value, so it shows the default: enabled with offset 0.
    ports.AddInput("Keys A");
    ports.AddInput("Keys B");
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the dialog set up by the fixture; each later one starts over on the
        // same store and devices.
        if (!std::exchange(first, false))
            Restart();
        // Written before Open so the manager opens or leaves Keys A by this value as at start-up.
        config->SetMidiDeviceValue("Keys A", c.storedA);
        Open();
        wxCheckListBox* list = dialog->InputList();
        ASSERT_EQ(list->GetCount(), 2u);
        EXPECT_EQ(list->GetString(0), "Keys A");
        // Keys A's box is ticked only for a non-negative stored value; Keys B, never stored, is
        // ticked.
        EXPECT_EQ(Checks(list), (std::vector<bool>{c.storedA >= 0, true}));
        EXPECT_EQ(dialog->InputOffset(1), 0) << "never stored: enabled, offset 0";
        // With no item chosen the Setup button is off; ticking alone does not enable it, so
        // ChooseInput follows TickInput.
        EXPECT_FALSE(dialog->SetupButton()->IsEnabled());
        if (c.selectA != 0) {
            TickInput(list, 0, c.selectA > 0);
            ChooseInput(list, 0);
        }
        // The prompt answers from TestPrompt's script at the moment it is asked, so the answer
        // must be queued before the click or double click that asks.
        if (c.answer != -2) {
            TestPrompt().AnswerNumbers({c.answer});
            // Cases that leave the item as it is reach the prompt by double click, which needs no
            // prior selection; the others use the Setup button, which the selection has enabled.
            if (c.selectA == 0) {
                // A double click asks for the item it hits.
                Send(list, wxEVT_LISTBOX_DCLICK, 0);
            } else {
                EXPECT_TRUE(dialog->SetupButton()->IsEnabled());
                Click(dialog->SetupButton());
            }
            ASSERT_EQ(TestPrompt().numbers.size(), 1u);
            const AskedNumber& asked = TestPrompt().numbers[0];
            EXPECT_EQ(
                asked.message,
                "Channel offset helps using more MIDI input\nwith same channel numbers. Eg. 3 "
                "offset on one MIDI interface\nmeans, that the original ch#1 will be 4, "
                "ch#2->5 etc.\n");
            EXPECT_EQ(asked.prompt, "Channel offset:");
            EXPECT_EQ(asked.caption, "Keys A");
            // The prompt starts from the current offset, decoded from the complement for a
            // disabled device: stored -4 starts it at 3.
            EXPECT_EQ(asked.value, c.storedA >= 0 ? c.storedA : ~c.storedA);
            EXPECT_EQ(asked.min, 0);
            EXPECT_EQ(asked.max, 15);
            // Cleared so the next case's count of exactly one prompt starts from zero, since
            // Restart does not reset the scripted prompt.
            TestPrompt().numbers.clear();
        }
        // The working offset after the prompt: an answer of -1 (cancelled) leaves 3, an answer of
        // 7 sets 7.
        EXPECT_EQ(dialog->InputOffset(0), c.offsetA);
        PressOk();
        EXPECT_FALSE(dialog->IsShown()) << "OK closed the dialog";
        EXPECT_EQ(Stored("Devices/MIDI/Keys A"), c.afterA);
        EXPECT_EQ(Written("Devices/MIDI/Keys A"), c.writesA);
        EXPECT_FALSE(Written("Devices/MIDI/Keys B"));
        // OK reopened the inputs from what it stored, so Keys A is open exactly when the stored
        // value is non-negative.
        EXPECT_EQ(ports.InputOpen(0), c.afterA >= 0) << "OK reopened the inputs";
        EXPECT_TRUE(ports.InputOpen(1));
        // The manager reports the stored value as is, complement included: -6 in the untick case.
        EXPECT_EQ(midi->GetInputChannelOffset(0), c.afterA);
    }
}

// Two outputs stored but none present: the grid is empty, so OK stores a count of zero and no
// device key.
TEST_F(MidiSettingsGui, WithoutDevicesTheListsAreEmptyAndOkStoresNoDevice)
{
    config->SetMidiActSense(true);
    config->SetMidiOutCount(2);
    Open();
    EXPECT_EQ(dialog->InputList()->GetCount(), 0u);
    EXPECT_FALSE(dialog->SetupButton()->IsEnabled());
    EXPECT_EQ(dialog->OutputRows(), 0);
    EXPECT_TRUE(dialog->ActSenseCheck()->GetValue());
    Tick(dialog->ActSenseCheck(), false);
    PressOk();
    // With no input listed, no "Devices/MIDI/" key may be written at all.
    for (const StoreChange& change : settings.Store().changes)
        EXPECT_FALSE(change.key.StartsWith("Devices/MIDI/")) << change.key;
    EXPECT_EQ(Stored("MIDIout/Count"), 0);
    EXPECT_FALSE(config->GetMidiActSense());
    EXPECT_EQ(Stored("MidiActSense"), 0);
}

TEST_F(MidiSettingsGui, RefusedCommandTextsKeepTheDialogOpenAndStoreNothing)
{
    struct Case {
        const char* open;
        const char* close;
        const char* reason; // empty: accepted
        bool onClose;       // the refused field is the second
    };
    // Reason empty means accepted. When both texts are wrong, the first is reported: "3C 40" / "F0
    // 7E" gives the command-byte error of the first and focuses it; only a good first text lets
    // the second's error and focus show.
    const Case cases[] = {
        {"90 3C 40 3C 00", "C0 05", "", false},
        {"", "", "", false},
        {"90 3C 1FF", "", "Out of range: '1FF'", false},
        {"F0 7E", "", "Cannot send SysEx message: 'F0'", false},
        {"3C 40", "", "Start MIDI message with a command byte!", false},
        {"3C 40", "F0 7E", "Start MIDI message with a command byte!", false},
        {"C0 05", "90 3C 1FF", "Out of range: '1FF'", true},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.open) + " / " + c.close);
        if (!std::exchange(first, false))
            Restart();
        // Reset for every case because the store carries over Restart.
        config->SetMidiOnOpen("90 01 02");
        config->SetMidiOnClose("80 01 00");
        config->SetDefaultFBChannel(3);
        Open();
        EXPECT_EQ(dialog->OnOpenText()->GetValue(), "90 01 02");
        EXPECT_EQ(dialog->OnCloseText()->GetValue(), "80 01 00");
        // ChangeValue sends no text event, so OK reads the controls themselves.
        dialog->OnOpenText()->ChangeValue(c.open);
        dialog->OnCloseText()->ChangeValue(c.close);
        // A channel change rides along with each case: stored when the texts are accepted, and not
        // stored when they are refused.
        Choose(dialog->ChannelChoice(Dlg::FeedbackChannel), 9);
        PressOk();
        const bool accepted = std::string(c.reason).empty();
        EXPECT_EQ(dialog->IsShown(), !accepted);
        if (accepted) {
            EXPECT_TRUE(TestPrompt().asked.empty());
            EXPECT_EQ(config->GetMidiOnOpen(), c.open);
            EXPECT_EQ(config->GetMidiOnClose(), c.close);
            EXPECT_EQ(Stored("DefaultFBChannel"), 9);
        } else {
            ASSERT_EQ(TestPrompt().asked.size(), 1u);
            EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");
            EXPECT_EQ(TestPrompt().asked[0].message,
                      wxString("Error in MIDI string.\n") + c.reason);
            // The refused field asks for focus, so the user lands on the text to fix.
            EXPECT_EQ(dialog->FocusRequest(),
                      c.onClose ? dialog->OnCloseText() : dialog->OnOpenText());
            // A refusal stops OK before any write, the channel choice included; the key is printed
            // only when the expectation fails.
            EXPECT_TRUE(settings.Store().changes.empty()) << settings.Store().changes[0].key;
            EXPECT_EQ(dialog->OnOpenText()->GetValue(), c.open) << "the edits stay";
        }
        // Cleared so the next case's prompt count starts from zero.
        TestPrompt().asked.clear();
    }
}

TEST_F(MidiSettingsGui, OutputGridShowsTheRunningDevicesAndOkStoresTheCheckedOnes)
{
    for (const char* name : {"Out 0", "Out 1", "Out 2", "Out 3"})
        ports.AddOutput(name);
    config->SetMidiOutCount(1);
    config->SetMidiOutPortName(0, "Out 1");
    config->SetMidiOutMask(0, 0x0005);
    config->SetMidiOutName("Out 0");
    Open();
    ASSERT_EQ(dialog->OutputRows(), 4);
    // Builds a mask with bit c set for each ticked channel box c: 0x0005 means the boxes of
    // channels 1 and 3.
    auto channels = [&](int row) {
        int mask = 0;
        for (int c = 0; c < 16; ++c)
            mask |= dialog->OutputChannelCheck(row, c)->GetValue() ? 1 << c : 0;
        return mask;
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(dialog->OutputDeviceCheck(row)->GetLabel(), wxString::Format("Out %d", row));
        EXPECT_EQ(dialog->OutputDeviceCheck(row)->GetValue(), row == 1);
        EXPECT_EQ(channels(row), row == 1 ? 0x0005 : 0xFFFF) << "a device not open passes all";
        // Only boxes 3, 7 and 11 carry a label, a "|" after every fourth channel.
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(dialog->OutputChannelCheck(row, c)->GetLabel(),
                      c == 3 || c == 7 || c == 11 ? "|" : "");
    }

    // Checking a device that passes nothing gives it every channel.
    for (int c = 0; c < 16; ++c)
        Tick(dialog->OutputChannelCheck(2, c), false);
    // A device whose boxes are all clear gets every channel when ticked, 0xFFFF.
    Tick(dialog->OutputDeviceCheck(2), true);
    EXPECT_EQ(channels(2), 0xFFFF);
    // One that passes a channel keeps its channels.
    for (int c = 0; c < 16; ++c)
        Tick(dialog->OutputChannelCheck(3, c), c == 5);
    Tick(dialog->OutputDeviceCheck(3), true);
    // A device with at least one channel keeps what it has: only box 5 gives 0x0020.
    EXPECT_EQ(channels(3), 0x0020);
    // Unticking a device leaves its channel boxes as they are.
    Tick(dialog->OutputDeviceCheck(2), false);
    EXPECT_EQ(channels(2), 0xFFFF) << "unchecking changes nothing else";
    // A checked device without a channel is kept, passing nothing.
    Tick(dialog->OutputChannelCheck(3, 5), false);

    // At OK, rows 1 and 3 are ticked, row 3 with no channel; they are stored in grid order as
    // entries 0 and 1, and row 3 keeps its empty mask.
    PressOk();
    EXPECT_EQ(Stored("MIDIout/Count"), 2);
    EXPECT_EQ(config->GetMidiOutPortName(0), "Out 1");
    EXPECT_EQ(Stored("MIDIout/Mask0"), 0x0005);
    EXPECT_EQ(config->GetMidiOutPortName(1), "Out 3");
    EXPECT_EQ(Stored("MIDIout/Mask1"), 0);
    // OK clears the older single-output name, and writes the empty value rather than leaving the
    // key.
    EXPECT_EQ(config->GetMidiOutName(), "");
    EXPECT_TRUE(Written("MidiOutName"));
    // Reopened as stored.
    EXPECT_EQ((std::vector<bool>{midi->IsOutputOpen(0), midi->IsOutputOpen(1),
                                 midi->IsOutputOpen(2), midi->IsOutputOpen(3)}),
              (std::vector<bool>{false, true, false, true}));
    // The reopened outputs carry the masks just stored: row 3's empty mask passes nothing.
    EXPECT_EQ(midi->GetOutputMask(1), 0x0005);
    EXPECT_EQ(midi->GetOutputMask(3), 0);
}

// A chosen output whose device is away (a module switched off): its row
// shows it chosen and away, OK keeps it with its channels in its place among
// the ports unless it was unticked, and once its device comes, the device
// check opens it with those channels. The devices there are stored as they
// always were: the checked ones, in the grid's order.
TEST_F(MidiSettingsGui, ChosenOutputsAwayKeepTheirPlaceAndChannelsUnlessUnticked)
{
    // A stored output entry: the device name and channel mask as written under MIDIout/NameN and
    // MIDIout/MaskN.
    struct Port {
        std::string name;
        int mask;
    };
    // A grid row as shown: the device box's label, whether it is ticked, and its channel mask.
    struct Row {
        std::string label;
        bool checked;
        int mask;
    };
    // A change in the grid: the device box of the row labelled so (-1 as it
    // is), then its channels (-1 as they are).
    struct Edit {
        const char* label;
        int check;
        int mask;
    };
    // One scenario: devices present, the entries under the count, stale entries past it, the rows
    // expected, the edits made, and the entries OK must store.
    struct Case {
        const char* what;
        std::vector<const char*> devices;
        std::vector<Port> stored; // MIDIout/Count and its ports
        // Written after the counted entries so they sit past MIDIout/Count and must not turn into
        // rows that are ticked.
        std::vector<Port> stale;  // entries past the count, read by nothing
        std::vector<Row> rows;
        std::vector<Edit> edits;
        std::vector<Port> expected;
        // The page kept as a picture under this name, for a person to look at.
        const char* shot = nullptr;
    };
    // Present devices come first in device order and away ones after, yet OK stores the stored
    // order: A, X, B shows rows A, B, X and stores A, X, B. Unticking X drops it; in "as before",
    // X keeps first place and C, newly ticked, follows.
    const Case cases[] = {
        {"an away output between two there",
         {"A", "B"},
         {{"A", 0x1}, {"X", 0x2}, {"B", 0x4}},
         {},
         {{"A", true, 0x1}, {"B", true, 0x4}, {"X (not connected)", true, 0x2}},
         {},
         {{"A", 0x1}, {"X", 0x2}, {"B", 0x4}},
         "midi-feedback-away-output"},
        {"the away output unticked",
         {"A", "B"},
         {{"A", 0x1}, {"X", 0x2}, {"B", 0x4}},
         {},
         {{"A", true, 0x1}, {"B", true, 0x4}, {"X (not connected)", true, 0x2}},
         {{"X (not connected)", 0, -1}},
         {{"A", 0x1}, {"B", 0x4}}},
        {"the away output's channels changed",
         {"A"},
         {{"X", 0x2}, {"A", 0x1}},
         {},
         {{"A", true, 0x1}, {"X (not connected)", true, 0x2}},
         {{"X (not connected)", -1, 0x0300}},
         {{"X", 0x0300}, {"A", 0x1}}},
        {"the devices there as before",
         {"A", "B", "C"},
         {{"X", 0x8}, {"B", 0x4}},
         {},
         {{"A", false, 0xFFFF},
          {"B", true, 0x4},
          {"C", false, 0xFFFF},
          {"X (not connected)", true, 0x8}},
         {{"C", 1, -1}, {"B", 0, -1}},
         {{"X", 0x8}, {"C", 0xFFFF}}},
        {"away outputs first and last",
         {"A"},
         {{"X", 0x10}, {"A", 0x1}, {"Y", 0x20}},
         {},
         {{"A", true, 0x1}, {"X (not connected)", true, 0x10}, {"Y (not connected)", true, 0x20}},
         {},
         {{"X", 0x10}, {"A", 0x1}, {"Y", 0x20}}},
        {"the key echo's module away and no device there",
         {},
         {{"mon:in", 0xFFFF}},
         {},
         {{"mon:in (not connected)", true, 0xFFFF}},
         {},
         {{"mon:in", 0xFFFF}}},
        {"an away output named by two ports: the lower one's channels",
         {},
         {{"X", 0x1}, {"X", 0x2}},
         {},
         {{"X (not connected)", true, 0x1}},
         {},
         {{"X", 0x1}}},
        {"entries past the count name no output",
         {"A"},
         {{"X", 0x2}},
         {{"A", 0x1}},
         {{"A", false, 0xFFFF}, {"X (not connected)", true, 0x2}},
         {},
         {{"X", 0x2}}},
    };
    // Shown as "name/mask, ..." and "label on/off mask, ...".
    auto portsText = [](const std::vector<Port>& list) {
        // Lists are turned into text so a failure shows the whole list and its order in one
        // message.
        std::string text;
        for (const Port& port : list)
            text += port.name + wxString::Format("/%04X, ", port.mask).ToStdString();
        return text;
    };
    auto rowsText = [](const std::vector<Row>& list) {
        std::string text;
        for (const Row& row : list)
            text += row.label + (row.checked ? " on " : " off ") +
                    wxString::Format("%04X, ", row.mask).ToStdString();
        return text;
    };
    // Names added by the previous case, removed at the start of the next since the fake devices
    // outlive Restart.
    std::vector<wxString> added;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case, the first included, starts from a new manager and dialog; the fixture's
        // first dialog is never used here.
        Restart();
        for (const wxString& name : added)
            ports.RemoveOutput(name);
        added.clear();
        for (const char* name : c.devices) {
            ports.AddOutput(name);
            added.push_back(name);
        }
        // The count covers only the scenario's entries; the stale ones are written after them at
        // higher indices.
        config->SetMidiOutCount(static_cast<int32_t>(c.stored.size()));
        std::vector<Port> written = c.stored;
        written.insert(written.end(), c.stale.begin(), c.stale.end());
        for (size_t k = 0; k < written.size(); ++k) {
            config->SetMidiOutPortName(static_cast<int>(k), wxString::FromUTF8(written[k].name));
            config->SetMidiOutMask(static_cast<int>(k), written[k].mask);
        }
        Open();

        auto channels = [&](int row) {
            int mask = 0;
            for (int ch = 0; ch < 16; ++ch)
                mask |= dialog->OutputChannelCheck(row, ch)->GetValue() ? 1 << ch : 0;
            return mask;
        };
        // Rows are read in grid order, and edits find their row here by label, since away rows
        // follow present ones.
        std::vector<Row> rows;
        for (int row = 0; row < dialog->OutputRows(); ++row)
            rows.push_back({std::string(dialog->OutputDeviceCheck(row)->GetLabel().utf8_str()),
                            dialog->OutputDeviceCheck(row)->GetValue(), channels(row)});
        EXPECT_EQ(rowsText(rows), rowsText(c.rows));
        if (c.shot != nullptr) {
            // Toolkit complaints while the page is shown for the picture fail the test under the
            // shot's name.
            const ToolkitComplaintsFail complaints(c.shot);
            // ChangeSelection switches the page without sending page-change events.
            dialog->GetBookCtrl()->ChangeSelection(Dlg::PageFeedback);
            // The last row's first box must be on screen before the picture, so the picture holds
            // every row.
            ASSERT_TRUE(PumpUntilShown(*dialog->OutputChannelCheck(dialog->OutputRows() - 1, 0)));
            EXPECT_TRUE(PumpUntilRepainted(*dialog));
            KeepShot(*dialog, c.shot);
            for (const std::string& fault : LayoutFaults(*dialog))
                ADD_FAILURE() << fault;
        }
        // Row indices come from the labels read above, not from the stored order, since away
        // outputs are listed last.
        for (const Edit& edit : c.edits) {
            const auto at = std::find_if(rows.begin(), rows.end(),
                                         [&](const Row& row) { return row.label == edit.label; });
            ASSERT_NE(at, rows.end()) << edit.label;
            const int row = static_cast<int>(at - rows.begin());
            if (edit.check >= 0)
                Tick(dialog->OutputDeviceCheck(row), edit.check != 0);
            if (edit.mask >= 0)
                for (int ch = 0; ch < 16; ++ch)
                    Tick(dialog->OutputChannelCheck(row, ch), (edit.mask >> ch & 1) != 0);
        }
        PressOk();
        ASSERT_FALSE(dialog->IsShown());

        // The count stored must equal the expected entries, and entries 0 to count-1 are read back
        // under MIDIout/NameN and MaskN.
        EXPECT_EQ(Stored("MIDIout/Count"), static_cast<long>(c.expected.size()));
        std::vector<Port> kept;
        for (int k = 0; k < static_cast<int>(c.expected.size()); ++k)
            kept.push_back(
                {std::string(
                     settings.Store().Read(wxString::Format("MIDIout/Name%d", k)).utf8_str()),
                 static_cast<int>(Stored(wxString::Format("MIDIout/Mask%d", k)))});
        EXPECT_EQ(portsText(kept), portsText(c.expected));

        // The away devices come back: the once-a-second check opens each
        // output still chosen, with its channels, and no other.
        for (const Port& port : written)
            if (std::find(added.begin(), added.end(), wxString::FromUTF8(port.name)) ==
                added.end()) {
                ports.AddOutput(wxString::FromUTF8(port.name));
                added.push_back(wxString::FromUTF8(port.name));
            }
        // Called directly in place of the timer: with the away devices now present, it opens each
        // output still stored with its mask, and a stale entry or an unticked away output stays
        // closed.
        midi->OnSecond();
        for (int i = 0; i < midi->OutputCount(); ++i) {
            const wxString name = midi->GetOutputName(i);
            SCOPED_TRACE(std::string(name.utf8_str()));
            const auto wanted =
                std::find_if(c.expected.begin(), c.expected.end(), [&](const Port& port) {
                    return name == wxString::FromUTF8(port.name);
                });
            // An output is open exactly when OK stored it; when the same name is stored twice,
            // find_if takes the first entry's mask.
            EXPECT_EQ(midi->IsOutputOpen(i), wanted != c.expected.end());
            if (wanted != c.expected.end())
                EXPECT_EQ(midi->GetOutputMask(i), wanted->mask);
        }
    }
}

// The device grid of the "feedback" page as the user sees it: every row
// whole when the display has room for them all, else scrolled to; every
// channel box whole, the area scrolled sideways only for names too long for
// the display; no toolkit complaint while it is shown and scrolled through.
TEST_F(MidiSettingsGui, OutputGridShowsEachDeviceWholeOrScrollsToItWithoutToolkitComplaints)
{
    // Whether the grid should scroll down, sideways, or not at all, for a number of devices and a
    // length of padding on their names.
    struct Case {
        const char* shot;
        int devices;
        int nameLength; // 0: "Out 0", "Out 1", ...
        bool scrollsDown;
        bool scrollsSideways;
        // Scroll bars beside the rows, as on desktops that turn GTK's
        // overlaid ones off, rather than laid over them.
        bool plainBars = false;
    };
    // Up to twelve short names fit; twenty rows must scroll down; names padded by 300 characters
    // must scroll sideways only.
    const Case cases[] = {
        {"none", 0, 0, false, false},
        {"one", 1, 0, false, false},
        {"five", 5, 0, false, false},
        {"twelve", 12, 0, false, false},
        {"more-than-the-display-holds", 20, 0, true, false},
        {"long-names-more-than-the-display-holds", 20, 40, true, false},
        {"long-names-more-than-the-display-holds-plain-bars", 20, 40, true, false, true},
        {"names-wider-than-the-display", 3, 300, false, true},
        {"names-wider-than-the-display-plain-bars", 3, 300, false, true, true},
    };
    std::vector<wxString> added;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        Restart();
        for (const wxString& name : added)
            ports.RemoveOutput(name);
        added.clear();
        // Each name is "Out N" followed by `nameLength` x's, so the long names differ only in
        // their number.
        for (int i = 0; i < c.devices; ++i) {
            wxString name = wxString::Format("Out %d", i);
            if (c.nameLength > 0)
                name += wxString('x', static_cast<size_t>(c.nameLength));
            ports.AddOutput(name);
            added.push_back(name);
        }
        // Set before Open, so the dialog is built under the chosen scroll-bar style, and held for
        // the whole case.
        const ScopedEnv bars("GTK_OVERLAY_SCROLLING", c.plainBars ? "0" : nullptr);
        const ToolkitComplaintsFail complaints(std::string("feedback page, ") + c.shot);
        Open();
        // One grid row per device.
        ASSERT_EQ(dialog->OutputRows(), c.devices);
        dialog->GetBookCtrl()->ChangeSelection(Dlg::PageFeedback);
        // Bounded as every display wait is: a loaded machine took more than
        // five seconds to show the last row.
        ASSERT_TRUE(PumpUntilShown(*dialog->PagePanel(Dlg::PageFeedback)));
        if (c.devices > 0)
            ASSERT_TRUE(PumpUntilShown(*dialog->OutputChannelCheck(c.devices - 1, 0)));
        EXPECT_TRUE(PumpUntilRepainted(*dialog));
        KeepShot(*dialog, std::string("midi-feedback-") + c.shot);
        for (const std::string& fault : LayoutFaults(*dialog))
            ADD_FAILURE() << fault;

        // The grid's scrolled area is the first scrolled window among the feedback page's
        // children.
        wxScrolledWindow* area = nullptr;
        for (wxWindow* child : dialog->PagePanel(Dlg::PageFeedback)->GetChildren())
            if (area == nullptr)
                area = dynamic_cast<wxScrolledWindow*>(child);
        ASSERT_NE(area, nullptr);
        // The area scrolls down when its virtual height exceeds the shown height, and sideways
        // likewise with widths.
        const wxSize all = area->GetVirtualSize();
        const wxSize shown = area->GetClientSize();
        EXPECT_EQ(all.y > shown.y, c.scrollsDown) << all.y << " high, " << shown.y << " shown";
        EXPECT_EQ(all.x > shown.x, c.scrollsSideways) << all.x << " wide, " << shown.x << " shown";

        // The rows a screen at a time, each screen scrolled to as far as its
        // first row needs: every row in view from top to bottom with its
        // channel boxes whole.
        int unitX = 0, unitY = 0;
        // Scroll positions are in units; a unit's size in pixels turns positions into pixel
        // offsets.
        area->GetScrollPixelsPerUnit(&unitX, &unitY);
        int row = 0;
        // Each pass scrolls so that the first row not yet checked is at the top and the last
        // channel box fits on the right, then checks every row now fully in view.
        while (row < c.devices) {
            SCOPED_TRACE(row);
            const wxPoint start = area->GetViewStart();
            const wxPoint origin = area->ClientToScreen(wxPoint(0, 0));
            const wxRect last =
                dialog->OutputChannelCheck(row, Dlg::ChannelCount - 1)->GetScreenRect();
            // The row's top in the virtual area is its client position plus the scrolled pixels:
            // with 10-pixel units, start 3 and position 15, the top is 45.
            const int top = dialog->OutputDeviceCheck(row)->GetPosition().y + start.y * unitY;
            // The right edge of the row's last channel box in the virtual area, from its screen
            // edge less the area's screen origin plus the sideways offset.
            const int right = last.GetRight() + 1 - origin.x + start.x * unitX;
            // Rounds up to the fewest units that bring that edge inside the width: right 1030,
            // width 800, unit 10 gives (230 + 9) / 10 = 23; never below 0.
            const int toX = unitX > 0 ? std::max(0, (right - shown.x + unitX - 1) / unitX) : 0;
            // Rounds down, so the row starts at or just below the top: top 45 with 10-pixel units
            // scrolls to 4, leaving the row 5 pixels down.
            const int toY = unitY > 0 ? top / unitY : 0;
            // Scrolls only when needed, then waits for the area to settle before positions are
            // read again.
            if (toX != start.x || toY != start.y) {
                area->Scroll(toX, toY);
                PumpUntilSettled(5000);
            }
            // The shown area in screen coordinates, read after the scroll.
            const wxRect view(area->ClientToScreen(wxPoint(0, 0)), shown);
            auto inView = [&](int k) {
                const wxRect device = dialog->OutputDeviceCheck(k)->GetScreenRect();
                return device.y >= view.y && device.GetBottom() <= view.GetBottom();
            };
            // The inner loop advances only over rows in view, so a row not in view after scrolling
            // would loop forever; the assertion ends the case.
            ASSERT_TRUE(inView(row)) << "scrolled to, the row is still not in view";
            // Every channel box of each row in view must lie wholly inside the shown area.
            for (; row < c.devices && inView(row); ++row)
                for (int ch = 0; ch < Dlg::ChannelCount; ++ch) {
                    const wxRect box = dialog->OutputChannelCheck(row, ch)->GetScreenRect();
                    EXPECT_TRUE(view.Contains(box))
                        << "row " << row << " channel " << ch + 1 << " at " << box.x << "," << box.y
                        << " " << box.width << "x" << box.height << ", view " << view.x << ","
                        << view.y << " " << view.width << "x" << view.height;
                }
        }
        // Scrolling every area on the page must find one scrolling area when the case scrolls and
        // none when everything fits.
        const std::vector<std::string> scrolled =
            ScrollEveryArea(*dialog->PagePanel(Dlg::PageFeedback));
        EXPECT_EQ(scrolled.size(), c.scrollsDown || c.scrollsSideways ? 1u : 0u)
            << (scrolled.empty() ? std::string() : scrolled.front());
    }
}

// Only the older single-output name opens a device here: the counted entry names a device that is
// not present.
TEST_F(MidiSettingsGui, NoCheckedOutputLeavesNothingOpen)
{
    ports.AddOutput("Out 0");
    config->SetMidiOutCount(1);
    config->SetMidiOutPortName(0, "Gone");
    config->SetMidiOutName("Out 0");
    Open();
    // Both rows start ticked: "Out 0" from the older name, and "Gone" as a chosen output away.
    EXPECT_TRUE(midi->IsOutputOpen(0)) << "opened by the older single-output setting";
    ASSERT_EQ(dialog->OutputRows(), 2);
    EXPECT_TRUE(dialog->OutputDeviceCheck(0)->GetValue());
    // The chosen output away is kept unless it is unticked too.
    EXPECT_EQ(dialog->OutputDeviceCheck(1)->GetLabel(), "Gone (not connected)");
    EXPECT_TRUE(dialog->OutputDeviceCheck(1)->GetValue());
    // Unticking both leaves no output: count 0, the older name cleared, and nothing reopened.
    Tick(dialog->OutputDeviceCheck(0), false);
    Tick(dialog->OutputDeviceCheck(1), false);
    PressOk();
    EXPECT_EQ(Stored("MIDIout/Count"), 0);
    EXPECT_EQ(config->GetMidiOutName(), "");
    EXPECT_FALSE(midi->IsOutputOpen(0));
    EXPECT_EQ(midi->OpenOutputCount(), 0);
}

// The stored value is the item's index, whether the list begins at "01" or at "---".
TEST_F(MidiSettingsGui, ChannelChoicesShowAndStoreTheirItemIndex)
{
    struct Case {
        Dlg::ChannelSetting which;
        const char* key;
        unsigned items;
        const char* first;
        int stored;
        int chosen;
    };
    // Sixteen items start at "01"; seventeen start with "---". The LCD stored as 0 shows "---".
    const Case cases[] = {
        {Dlg::FeedbackChannel, "DefaultFBChannel", 16, "01", 4, 15},
        {Dlg::ActiveChannel, "ActiveCtrlChannel", 17, "---", 16, 1},
        {Dlg::TransposeChannel, "TransposeChannel", 17, "---", 2, 0},
        {Dlg::LcdChannel, "MIDI/LcdChannel", 17, "---", 0, 16},
    };
    for (const Case& c : cases)
        settings.Store().Write(c.key, c.stored);
    // Opened again after the raw store writes, before the manager and dialog read them.
    config = &settings.Open();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        wxChoice* choice = dialog->ChannelChoice(c.which);
        ASSERT_EQ(choice->GetCount(), c.items);
        EXPECT_EQ(choice->GetString(0), c.first);
        // "01" sits at index items-16: 0 in the sixteen-item list, 1 in the lists that begin with
        // "---".
        EXPECT_EQ(choice->GetString(c.items - 16), "01");
        EXPECT_EQ(choice->GetString(c.items - 1), "16");
        EXPECT_EQ(choice->GetSelection(), c.stored);
        Choose(choice, c.chosen);
    }
    PressOk();
    for (const Case& c : cases)
        EXPECT_EQ(Stored(c.key), c.chosen) << c.key;
}

// Packing two half choices into one stored byte and reading it back, without a dialog.
TEST(MidiSettingsSevenSeg, ContentBytesAndHalfChoicesMatch)
{
    struct Case {
        int first, second;
        int32_t type;
        int readFirst, readSecond; // the halves the stored byte shows
    };
    // A Setzer in either half, or Crescendo in both, gives 255, which reads back as Setzer in both
    // halves; so 7,2 and 0,0 both read 7,7.
    const Case cases[] = {
        {2, 0, 0x1F, 2, 0},                    // Enclosure-2 / Crescendo
        {0, 3, 0xF2, 0, 3},                    // Crescendo / Enclosure-3
        {1, 6, 0x05, 1, 6},                    // Enclosure-1 / Enclosure-6
        {7, 7, 255, 7, 7},                     // Setzer
        {7, 2, 255, 7, 7},                     // either half Setzer
        {4, 7, 255, 7, 7},  {0, 0, 255, 7, 7}, // both Crescendo: the Setzer code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Dlg::SevenSegType(c.first, c.second), c.type);
        EXPECT_EQ(Dlg::SevenSegHalves(c.type), std::make_pair(c.readFirst, c.readSecond));
    }
    // A damaged byte shows the crescendo instead of an item that is not there.
    EXPECT_EQ(Dlg::SevenSegHalves(0x9A), std::make_pair(0, 0));
}

// Stored channel items show as labels; item 77 lies past the 49 items and shows "---".
TEST_F(MidiSettingsGui, SevenSegmentDriversLoadKeepTheirHalvesTogetherAndStore)
{
    settings.Store().Write("MIDI/7SegCh0", 8);
    settings.Store().Write("MIDI/7SegType0", 0x1F);
    settings.Store().Write("MIDI/7SegCh1", 48);
    settings.Store().Write("MIDI/7SegType1", 255);
    // No such item in a 49-item list, so this driver shows the first item.
    settings.Store().Write("MIDI/7SegCh3", 77); // no such item
    config = &settings.Open();
    Open();
    wxChoice* channel = dialog->SevenSegChannelChoice(0);
    ASSERT_EQ(channel->GetCount(), 49u);
    EXPECT_EQ(channel->GetString(0), "---");
    // The labels go three items to a channel: item 1 is "01 / 1", item 8 "03 / 2", item 48 "16 /
    // 3".
    EXPECT_EQ(channel->GetString(1), "01 / 1");
    EXPECT_EQ(channel->GetStringSelection(), "03 / 2");
    EXPECT_EQ(dialog->SevenSegChannelChoice(1)->GetStringSelection(), "16 / 3");
    EXPECT_EQ(dialog->SevenSegChannelChoice(3)->GetSelection(), 0);
    const std::vector<wxString> halves{"Crescendo",   "Enclosure-1", "Enclosure-2", "Enclosure-3",
                                       "Enclosure-4", "Enclosure-5", "Enclosure-6", "Setzer"};
    ASSERT_EQ(dialog->SevenSegHalfChoice(0, false)->GetStrings(),
              wxArrayString(halves.size(), halves.data()));
    EXPECT_EQ(dialog->SevenSegHalfChoice(0, false)->GetStringSelection(), "Enclosure-2");
    EXPECT_EQ(dialog->SevenSegHalfChoice(0, true)->GetStringSelection(), "Crescendo");
    EXPECT_EQ(dialog->SevenSegHalfChoice(1, false)->GetStringSelection(), "Setzer");
    EXPECT_EQ(dialog->SevenSegHalfChoice(1, true)->GetStringSelection(), "Setzer");

    // Driver 2: "Setzer" in the second half takes the first along; another
    // item in the first then gives the second back the crescendo.
    wxChoice* first = dialog->SevenSegHalfChoice(2, false);
    wxChoice* second = dialog->SevenSegHalfChoice(2, true);
    // Setzer in the second half pulls the first half to Setzer too.
    Choose(second, 7);
    EXPECT_EQ(first->GetSelection(), 7);
    // Leaving Setzer in the first half puts the second half back on Crescendo, item 0.
    Choose(first, 3);
    EXPECT_EQ(second->GetSelection(), 0);
    // Driver 2 ends as Enclosure-3 / Enclosure-5, stored as 0x24.
    Choose(second, 5);
    EXPECT_EQ(first->GetSelection(), 3) << "a partner not on Setzer stays";
    // Setzer in driver 0's second half takes the first half along, so driver 0 stores 255.
    Choose(dialog->SevenSegHalfChoice(0, true), 7);
    EXPECT_EQ(dialog->SevenSegHalfChoice(0, false)->GetSelection(), 7);
    // Driver 1 leaves Setzer: Enclosure-6 with the second half back on Crescendo, stored as 0x5F.
    Choose(dialog->SevenSegHalfChoice(1, false), 6);
    EXPECT_EQ(dialog->SevenSegHalfChoice(1, true)->GetSelection(), 0);
    // Driver 3's channel, loaded as item 0, is stored as item 8.
    Choose(dialog->SevenSegChannelChoice(3), 8);

    PressOk();
    EXPECT_EQ(Stored("MIDI/7SegCh0"), 8);
    EXPECT_EQ(Stored("MIDI/7SegType0"), 255);
    // Each driver's byte is packed from its two halves as SevenSegType packs them.
    EXPECT_EQ(Stored("MIDI/7SegType1"), 0x5F);
    EXPECT_EQ(Stored("MIDI/7SegType2"), 0x24);
    EXPECT_EQ(Stored("MIDI/7SegCh3"), 8);
}

// One OK with a change on every page checks the order of the writes, then the meter update, then
// the reopened devices, the engine's routing and the LCD messages.
TEST_F(MidiSettingsGui, OkStoresEverythingThenReopensMidiAndReloadsTheRouting)
{
    ports.AddInput("Keys A");
    ports.AddOutput("Old");
    ports.AddOutput("New");
    // Stored as -1, the complement of offset 0: disabled at start-up, then ticked in the dialog.
    config->SetMidiDeviceValue("Keys A", -1);
    config->SetMidiOutName("Old");
    config->SetMidiLcdChannel(2);
    std::vector<std::string> log;
    FrameLinkAtStore frame(log, settings.Store());
    Open(true);
    ASSERT_TRUE(midi->IsOutputOpen(0));

    dialog->OnOpenText()->ChangeValue("C0 05");
    dialog->OnCloseText()->ChangeValue("C0 06");
    Choose(dialog->SevenSegChannelChoice(0), 4);
    TickInput(dialog->InputList(), 0, true);
    Tick(dialog->ActSenseCheck(), true);
    // The working copies are public and edited directly, since the function pages are tested on
    // their own.
    dialog->functions[9] = {0x9105, 30, 90, 1};
    dialog->manualAudioPort[5] = 2;
    dialog->manualMidiOut[1] = 0x0230;
    dialog->setzerFeedback[17] = 0x0140;
    // Old is unticked and New ticked, so OK must reopen the outputs with New only.
    Tick(dialog->OutputDeviceCheck(0), false);
    Tick(dialog->OutputDeviceCheck(1), true);
    Choose(dialog->ChannelChoice(Dlg::LcdChannel), 3);
    // Opens are logged only during OK, so the log holds what OK does and nothing from start-up.
    ports.log = &log;
    PressOk();
    ports.log = nullptr;
    ASSERT_FALSE(dialog->IsShown());

    // The store's writes in the order of their groups.
    auto group = [](const wxString& key) -> std::string {
        // Maps each written key to its group by the first prefix that matches; a key in no group
        // keeps its own name, so an unexpected key shows up in the list.
        const std::pair<const char*, const char*> groups[] = {
            {"MIDI/OnOpen", "texts"},    {"MIDI/OnClose", "texts"},
            {"MIDI/7Seg", "7seg"},       {"Devices/MIDI/", "offsets"},
            {"MidiOutName", "outName"},  {"MidiActSense", "actSense"},
            {"MIDI/Group", "functions"}, {"MIDI/Min", "functions"},
            {"MIDI/Max", "functions"},   {"MIDI/Down", "functions"},
            {"MIDI/Manual", "manuals"},  {"MIDI/SetzerNum", "setzer"},
            {"MIDIout/", "outputs"},     {"MIDI/LcdChannel", "channels"}};
        for (const auto& g : groups)
            if (key.StartsWith(g.first))
                return g.second;
        return std::string(key.utf8_str());
    };
    std::vector<std::string> groups;
    // Runs of the same group collapse into one entry; a group written in two runs would appear
    // twice and fail the order.
    for (const StoreChange& change : settings.Store().changes)
        if (groups.empty() || groups.back() != group(change.key))
            groups.push_back(group(change.key));
    EXPECT_EQ(groups,
              (std::vector<std::string>{"texts", "7seg", "offsets", "outName", "actSense",
                                        "functions", "manuals", "setzer", "outputs", "channels"}));
    // Then the meters, then the devices: the input turned on is opened while
    // input processing runs on, so that the other keyboards lose nothing.
    const std::string written = "@" + std::to_string(settings.Store().changes.size());
    // Every entry carries the store's final write count, so the meter update and both opens came
    // after the last write; the input opens while processing is not suspended.
    EXPECT_EQ(log, (std::vector<std::string>{"UpdateEnclosureMeters " + written,
                                             "OpenInput(Keys A) running " + written,
                                             "OpenOutput(New) running " + written}));
    EXPECT_FALSE(midi->IsSuspended()) << "input runs again";
    // The engine read the new routing after OK: function 9's word and manual 1's output.
    EXPECT_EQ(sound->midiGroups[9].load(), 0x9105) << "the engine's routing reloaded";
    EXPECT_EQ(sound->manualMidiOut[1].load(), 0x0230);

    // The LCD cleared before the reopen on the old output (channel 2 then),
    // and after it on the new one (channel 3 now).
    ASSERT_TRUE(midi->WaitOutputIdle(5000));
    // Counts messages on one device with the given status byte and 83 as the second byte, once the
    // queued output has been sent.
    auto lcdLines = [&](int device, uint8_t status) {
        int lines = 0;
        for (const FakeMidiPorts::Sent& sent : ports.SentMessages())
            if (sent.index == device && sent.bytes.size() >= 2 && sent.bytes[0] == status &&
                sent.bytes[1] == 83)
                ++lines;
        return lines;
    };
    // Two such messages go to Old on the LCD channel stored before, two to New on the channel
    // chosen, and none to New on the old channel.
    EXPECT_EQ(lcdLines(0, 0xB1), 2);
    EXPECT_EQ(lcdLines(1, 0xB2), 2);
    EXPECT_EQ(lcdLines(1, 0xB1), 0);
}

// A manual's input number plus 7 is its function: input 1 takes function 8's range 24-60, input 2
// takes function 9's 36-96.
TEST_F(MidiSettingsGui, OkGivesEachLoadedManualTheRangeOfItsInputFunction)
{
    OrgFile organ;
    theOrgan = &organ;
    organ.FirstManual = 0;
    organ.LastManual = 3;
    // Inputs 0 and 7 would map to functions 7 and 14; those are given a range of 11-12 so that a
    // manual wrongly taking one would show it.
    const int inputs[] = {1, 2, 0, 7};
    for (int m = 0; m <= 3; ++m) {
        organ.Manuals[m].midiInput = static_cast<int16_t>(inputs[m]);
        organ.Manuals[m].midiLowNote = 1;
        organ.Manuals[m].midiHighNote = 2;
    }
    config->SetMidiMin(8, 24);
    config->SetMidiMax(8, 60);
    Open();
    // The edited working copy, not the stored value, is what a manual on input 2 takes.
    dialog->functions[9].min = 36;
    dialog->functions[9].max = 96;
    // What a manual on input 0 or 7 would wrongly take.
    dialog->functions[7] = {0, 11, 12, 0};
    dialog->functions[14] = {0, 11, 12, 0};
    PressOk();
    EXPECT_EQ(organ.Manuals[0].midiLowNote, 24);
    EXPECT_EQ(organ.Manuals[0].midiHighNote, 60);
    EXPECT_EQ(organ.Manuals[1].midiLowNote, 36);
    EXPECT_EQ(organ.Manuals[1].midiHighNote, 96);
    // Manuals on input 0 or 7 keep the range they had, 1-2.
    for (int m : {2, 3}) {
        EXPECT_EQ(organ.Manuals[m].midiLowNote, 1) << "a manual on no input keeps its range";
        EXPECT_EQ(organ.Manuals[m].midiHighNote, 2);
    }
    // Cleared before the local organ goes out of scope; TearDown clears it again.
    theOrgan = nullptr;
}

// Cancel, Escape and the close box each dismiss a modal dialog full of edits; the file, the device
// opens and the routing must stay as before.
TEST_F(MidiSettingsGui, CancelEscapeAndTheCloseBoxLeaveStoreDevicesAndRouting)
{
    ports.AddInput("Keys A");
    ports.AddOutput("Out 0");
    ports.AddOutput("Out 1");
    config->SetMidiOutName("Out 0");
    config->SetMidiGroup(9, 0x9100);
    Open(true);
    // The first dialog is only needed for Open; it goes before the baseline is taken.
    dialog->Destroy();
    dialog = nullptr;
    // Flushed so the bytes read from the file are what the store holds, then compared after each
    // way.
    settings.Store().Flush();
    const wxString before = FileBytes(settings.FilePath());
    ASSERT_FALSE(before.empty());
    // The number of device opens so far; any reopen would raise it.
    const int opens = ports.OpenCalls();

    // Escape arrives as a char hook on the dialog, as a key press would; the close box is a Close
    // call.
    const std::vector<std::pair<const char*, std::function<void(Dlg&)>>> ways{
        {"Cancel", [](Dlg& d) { Click(d.FindWindow(wxID_CANCEL)); }},
        {"Escape",
         [](Dlg& d) {
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(&d);
             d.GetEventHandler()->ProcessEvent(key);
         }},
        {"close box", [](Dlg& d) { d.Close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        // A new modal dialog each way, on the same parent; its edits touch every page.
        Dlg modal(parent);
        // The steps run once ShowModal's loop is going: the first edits the dialog, the second
        // dismisses it.
        QueueModalSteps({[&] {
                             TickInput(modal.InputList(), 0, false);
                             Tick(modal.ActSenseCheck(), true);
                             Tick(modal.OutputDeviceCheck(1), true);
                             modal.OnOpenText()->ChangeValue("C0 01");
                             Choose(modal.SevenSegHalfChoice(0, false), 7);
                             modal.functions[9].event = 0x9200;
                         },
                         [&] { way.second(modal); }});
        // All three ways end the modal loop with wxID_CANCEL.
        EXPECT_EQ(modal.ShowModal(), wxID_CANCEL);
        // Flushed again, so any write the dialog made would now be in the file.
        settings.Store().Flush();
        EXPECT_EQ(FileBytes(settings.FilePath()), before);
        EXPECT_TRUE(settings.Store().changes.empty());
        EXPECT_EQ(ports.OpenCalls(), opens) << "no device reopened";
        // The input unticked in the dialog is still open, and the output ticked is still closed.
        EXPECT_TRUE(ports.InputOpen(0));
        EXPECT_TRUE(midi->IsOutputOpen(0));
        EXPECT_FALSE(midi->IsOutputOpen(1));
        EXPECT_EQ(sound->midiGroups[9].load(), 0x9100);
    }
}

// --- The function pages ---

enum Place { ManualPage, EnclosurePage, CrescPage, SetzerPage };

// The row's cells after the name column, column 1 onward.
std::vector<wxString> Cells(wxListCtrl* list, int row)
{
    std::vector<wxString> cells;
    for (int c = 1; c < list->GetColumnCount(); ++c)
        cells.push_back(list->GetItemText(row, c));
    return cells;
}

// Finds the row whose name matches exactly, searching from the start; -1 when none does, which the
// callers' ASSERT_GE catches.
int RowNamed(wxListCtrl* list, const wxString& name)
{
    return static_cast<int>(list->FindItem(-1, name));
}

// The selected event is sent by hand with its item index set, so the page's handler runs with the
// row, as on a click.
void SelectRow(wxListCtrl* list, int row)
{
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    event.SetEventObject(list);
    event.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(event);
}

// Selected first, as a double click would select the row before activating it.
void ActivateRow(wxListCtrl* list, int row)
{
    SelectRow(list, row);
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    event.SetEventObject(list);
    event.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(event);
}

using MidiFunctionPagesGui = MidiSettingsGui;

// List and button ids pair up per page: the Setzer page, place 3, has list 1826 and button 1827;
// function pages start at book page 2.
TEST_F(MidiFunctionPagesGui, ListTheFunctionsInDisplayOrderWithTheirCells)
{
    Open();
    struct PageCase {
        int rows;
        std::vector<wxString> columns;
        std::vector<wxString> firstNames;
    };
    const PageCase pages[] = {
        {9,
         {"Action", "Event", "Channel", "Data/Offset", "Audio Out", "Midi Out"},
         {"Manual 0 (Ped)", "Manual 1 (Main)", "Manual 2 (Enclos.)", "Manual 3 (Positiv)",
          "Manual 4 (Solo)", "Manual 5 (Echo)", "Command channel", "Main volume", "Finetune"}},
        {6,
         {"Action", "Event", "Channel", "Data/Offset", "Min-Max"},
         {"Encl. 1", "Encl. 2", "Encl. 3", "Encl. 4", "Encl. 5", "Encl. 6"}},
        {3,
         {"Action", "Event", "Channel", "Data/Offset", "Min-Max"},
         {"Crescendo", "Cresc SET", "Cresc-off"}},
        {30,
         {"Action", "Event", "Channel", "Data/Offset", "Feedback"},
         {"Prev Setzer", "Next Setzer", "Setzer SET", "Setzer number input", "Setzer +1"}},
    };
    for (int place = 0; place < 4; ++place) {
        SCOPED_TRACE(place);
        wxListCtrl* list = dialog->FunctionList(place);
        const PageCase& page = pages[place];
        // Each function list is a child of its page panel, and its button stays off until a row is
        // selected.
        EXPECT_EQ(list->GetId(), 1820 + 2 * place);
        EXPECT_EQ(list->GetParent(), static_cast<wxWindow*>(dialog->PagePanel(2 + place)));
        EXPECT_EQ(dialog->FunctionButton(place)->GetId(), 1821 + 2 * place);
        EXPECT_FALSE(dialog->FunctionButton(place)->IsEnabled());
        EXPECT_EQ(list->GetItemCount(), page.rows);
        ASSERT_EQ(list->GetColumnCount(), static_cast<int>(page.columns.size()));
        for (size_t c = 0; c < page.columns.size(); ++c) {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(static_cast<int>(c), column);
            EXPECT_EQ(column.GetText(), page.columns[c]);
            // Sized to the heading and the rows rather than to fixed widths.
            EXPECT_GE(list->GetColumnWidth(static_cast<int>(c)),
                      ListHeadingWidth(*list, page.columns[c]));
        }
        for (size_t r = 0; r < page.firstNames.size(); ++r)
            EXPECT_EQ(list->GetItemText(static_cast<long>(r)), page.firstNames[r]);
    }
    // The Setzer page's last row, index 29 of 30.
    EXPECT_EQ(dialog->FunctionList(SetzerPage)->GetItemText(29), "Setzer H block");

    // A fresh store.
    const struct {
        Place place;
        const char* name;
        std::vector<wxString> cells;
    } rows[] = {
        {ManualPage, "Manual 0 (Ped)", {"9x Note On", "1", "0", "0", " - - -"}},
        {ManualPage, "Command channel", {"9x Note On", "5", "", "", ""}},
        {EnclosurePage, "Encl. 3", {"(nothing)", "", "", "0-127"}},
        {SetzerPage, "Prev Setzer", {"Cx Program Change", "5", "1", ""}},
    };
    // The cells of some rows with nothing stored: the defaults a fresh store shows.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wxListCtrl* list = dialog->FunctionList(row.place);
        const int n = RowNamed(list, row.name);
        ASSERT_GE(n, 0);
        EXPECT_EQ(Cells(list, n), row.cells);
    }
}

TEST_F(MidiFunctionPagesGui, CellsShowProgramNumbersTranspositionsRangesAndOutputs)
{
    config->SetMidiGroup(0, 0xC409); // Prev Setzer: program 10
    config->SetMidiGroup(9, 0x9082); // Manual 1: transposed down 10
    config->SetMidiManualPort(1, 2);
    config->SetMidiManualOut(0, 0x0024);
    config->SetMidiMin(2, 10); // Encl. 1
    config->SetMidiMax(2, 100);
    config->SetMidiDown(2, true);
    config->SetMidiMin(46, 5); // Main volume
    config->SetMidiMax(46, 120);
    config->SetMidiSetzerNumOut(3, 0x0105);  // Setzer 3 digit
    config->SetMidiSetzerNumOut(10, 0x0F7F); // Setzer A block
    Open();
    // Each case names one cell: a row found by name and a column counted from 0, the name column.
    const struct {
        Place place;
        const char* name;
        int column;
        const char* text;
    } cases[] = {
        {SetzerPage, "Prev Setzer", 3, "10"},
        {ManualPage, "Manual 1 (Main)", 3, "-10"},
        {ManualPage, "Manual 1 (Main)", 4, "2"},
        {ManualPage, "Manual 0 (Ped)", 5, "01/036"},
        {EnclosurePage, "Encl. 1", 4, "10-100 x"},
        {ManualPage, "Main volume", 4, "5-120"},
        {ManualPage, "Main volume", 5, ""},
        {ManualPage, "Finetune", 4, "0-127"},
        {ManualPage, "Finetune", 5, ""},
        {CrescPage, "Crescendo", 4, "0-127"},
        {CrescPage, "Cresc SET", 4, ""},
        {SetzerPage, "Setzer 3 digit", 4, "02/005"},
        {SetzerPage, "Setzer A block", 4, "16/127"},
        {SetzerPage, "Setzer +1", 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.column));
        wxListCtrl* list = dialog->FunctionList(c.place);
        const int n = RowNamed(list, c.name);
        ASSERT_GE(n, 0);
        EXPECT_EQ(list->GetItemText(n, c.column), c.text);
    }
    // Each row keeps its stored event word as item data, which the properties dialog is given as
    // its preset.
    EXPECT_EQ(dialog->FunctionList(SetzerPage)->GetItemData(0), 0xC409) << "the row's event word";
}

// The pages edit only the working copies; the store and the engine change only at OK.
TEST_F(MidiFunctionPagesGui, PropertiesEditTheWorkingCopiesThatOkStores)
{
    config->SetMidiManualPort(1, 2);
    config->SetMidiManualOut(1, 0x0130);
    config->SetMidiMin(9, 30);
    config->SetMidiMax(9, 90);
    config->SetMidiSetzerNumOut(3, 0x0105);
    config->SetMidiSetzerNumOut(10, 0x0207);
    Open(true);
    // Records each run of the event dialog and, while `confirm` is set, answers with `answer`; the
    // real dialog is not shown.
    ScriptedMidiListen listen;
    struct Case {
        Place place;
        const char* name;
        bool activate; // a double click or Enter instead of the button
        int kind;
        MIDIListenValues preset; // event left out: checked against the row
        MIDIListenValues answer;
        std::vector<wxString> cells;
    };
    // The event dialog's values in one call: event, feedback, range, direction and value.
    auto values = [](int event, int feedback, int min, int max, bool down, int value) {
        MIDIListenValues v;
        v.event = event;
        v.feedback = feedback;
        v.rangeMin = min;
        v.rangeMax = max;
        v.downOrder = down;
        v.value = value;
        return v;
    };
    // A manual's answer fills all its cells: event 0x9105 shows channel 2, data 5, audio out 3 and
    // output "03/036"; a Setzer step answered with feedback keeps none, the block keeps 0x0301.
    const Case cases[] = {
        {ManualPage,
         "Manual 1 (Main)",
         false,
         1,
         values(0, 0x0130, 30, 90, false, 2),
         values(0x9105, 0x0224, 20, 100, true, 3),
         {"9x Note On", "2", "5", "3", "03/036"}},
        {EnclosurePage,
         "Encl. 1",
         true,
         0,
         values(0, 0, 0, 127, false, 0),
         values(0, 0, 10, 100, true, 0),
         {"(nothing)", "", "", "10-100 x"}},
        {SetzerPage,
         "Setzer 3 digit",
         false,
         6,
         values(0, 0x0105, 0, 127, false, 0),
         values(0x9040, 0, 0, 127, false, 0),
         {"9x Note On", "1", "64", " - - -"}},
        {SetzerPage,
         "Setzer A block",
         true,
         5,
         values(0, 0x0207, 0, 127, false, 0),
         values(0xB203, 0x0301, 0, 127, false, 0),
         {"Bx Controller", "3", "3", "04/001"}},
        {SetzerPage,
         "Setzer +1",
         false,
         5,
         values(0, 0, 0, 127, false, 0),
         values(0x9041, 0x0111, 0, 127, false, 0),
         {"9x Note On", "1", "65", ""}},
        {ManualPage,
         "Command channel",
         false,
         3,
         values(0, 0, 0, 127, false, 0),
         values(0x9500, 0, 0, 127, false, 0),
         {"9x Note On", "6", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxListCtrl* list = dialog->FunctionList(c.place);
        const int n = RowNamed(list, c.name);
        ASSERT_GE(n, 0);
        // The row's event word before the run, which the event dialog must be given as its preset.
        const int32_t shown = static_cast<int32_t>(list->GetItemData(n));
        // Each case starts with an empty record and a confirming answer.
        listen.runs.clear();
        listen.confirm = true;
        listen.answer = c.answer;
        if (c.activate) {
            ActivateRow(list, n);
        } else {
            SelectRow(list, n);
            EXPECT_TRUE(dialog->FunctionButton(c.place)->IsEnabled());
            Click(dialog->FunctionButton(c.place));
        }
        // The row stays selected after the run, so the button stays on.
        EXPECT_TRUE(dialog->FunctionButton(c.place)->IsEnabled());
        ASSERT_EQ(listen.runs.size(), 1u);
        const ScriptedMidiListen::Run& run = listen.Last();
        EXPECT_EQ(run.title, c.name);
        EXPECT_EQ(run.kind, c.kind);
        EXPECT_EQ(run.preset.event, shown) << "the row's event word";
        EXPECT_EQ(run.preset.feedback, c.preset.feedback);
        EXPECT_EQ(run.preset.rangeMin, c.preset.rangeMin);
        EXPECT_EQ(run.preset.rangeMax, c.preset.rangeMax);
        EXPECT_EQ(run.preset.value, c.preset.value);
        EXPECT_EQ(Cells(list, n), c.cells);
        // The row's item data takes the answered event word.
        EXPECT_EQ(list->GetItemData(n), c.answer.event);
    }
    // The copies as the dialog answered, a manual's direction dropped and the
    // feedback of a plain Setzer step not kept.
    EXPECT_EQ(dialog->functions[9].event, 0x9105);
    EXPECT_EQ(dialog->functions[9].min, 20);
    EXPECT_EQ(dialog->functions[9].max, 100);
    EXPECT_EQ(dialog->functions[9].down, 0);
    EXPECT_EQ(dialog->manualAudioPort[1], 3);
    EXPECT_EQ(dialog->manualMidiOut[1], 0x0224);
    EXPECT_EQ(dialog->functions[2].down, 1);
    EXPECT_EQ(dialog->setzerFeedback[3], 0);
    EXPECT_EQ(dialog->setzerFeedback[10], 0x0301);
    // Only Setzer entries 3 and 10 were edited; each of the other 16 stays 0.
    for (int k = 0; k < 18; ++k)
        if (k != 3 && k != 10)
            EXPECT_EQ(dialog->setzerFeedback[static_cast<size_t>(k)], 0) << k;

    // Cancel of the event dialog, and no selection: nothing changes.
    wxListCtrl* setzer = dialog->FunctionList(SetzerPage);
    // An event dialog that is not confirmed runs once but leaves the row's cells as they were.
    listen.runs.clear();
    listen.confirm = false;
    SelectRow(setzer, 0);
    Click(dialog->FunctionButton(SetzerPage));
    EXPECT_EQ(listen.runs.size(), 1u);
    EXPECT_EQ(Cells(setzer, 0), (std::vector<wxString>{"Cx Program Change", "5", "1", ""}));
    // With the row deselected the button opens no dialog.
    setzer->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    Click(dialog->FunctionButton(SetzerPage));
    EXPECT_EQ(listen.runs.size(), 1u) << "no row selected: no dialog";
    // Nothing is written before OK, though the working copies changed.
    EXPECT_TRUE(settings.Store().changes.empty()) << "the pages store nothing";

    // OK stores the working copies and reloads the engine, which now holds the new event words;
    // the enclosure left at (nothing) keeps 0.
    PressOk();
    EXPECT_EQ(Stored("MIDI/Group9"), 0x9105);
    EXPECT_EQ(Stored("MIDI/Min9"), 20);
    EXPECT_EQ(Stored("MIDI/Manual1Out"), 0x0224);
    EXPECT_EQ(Stored("MIDI/Manual1Port"), 3);
    EXPECT_EQ(Stored("MIDI/SetzerNum3Out"), 0);
    EXPECT_EQ(Stored("MIDI/Group14"), 0x9500);
    EXPECT_EQ(sound->midiGroups[9].load(), 0x9105) << "the engine's word holds the new event";
    EXPECT_EQ(sound->midiGroups[2].load(), 0);
    EXPECT_EQ(sound->midiGroups[14].load(), 0x9500);
}

// The real event dialog, run modally from the Setzer page's button, answers through the working
// copies.
TEST_F(MidiFunctionPagesGui, TheRealEventDialogOpensWithTheRowAndItsAnswerIsKept)
{
    config->SetMidiSetzerNumOut(3, 0x0105);
    Open();
    wxListCtrl* list = dialog->FunctionList(SetzerPage);
    const int n = RowNamed(list, "Setzer 3 digit");
    ASSERT_GE(n, 0);
    wxString title;
    int kind = -1;
    // The step runs inside the event dialog's modal loop: it clears the feedback box and accepts.
    QueueModalSteps({[&] {
        auto* listen = dynamic_cast<MIDIListenDialog*>(OpenModalDialog());
        // If the dialog open is not the event dialog, the step does nothing and the expectations
        // after the click fail.
        if (listen == nullptr)
            return;
        title = listen->GetTitle();
        kind = listen->GetKind();
        SendCheck(listen, MIDIListenDialog::IdFeedback, false);
        SendButton(listen, wxID_OK);
    }});
    SelectRow(list, n);
    // The click opens the event dialog modally; the queued step ends it before the click returns.
    Click(dialog->FunctionButton(SetzerPage));
    EXPECT_EQ(title, "Setzer 3 digit");
    EXPECT_EQ(kind, ListenDigit);
    // Accepted with feedback clear, the entry becomes 0 and the cell shows " - - -", as a row with
    // no output does.
    EXPECT_EQ(dialog->setzerFeedback[3], 0) << "accepted with the feedback box clear";
    EXPECT_EQ(list->GetItemText(n, 4), " - - -");
}

} // namespace

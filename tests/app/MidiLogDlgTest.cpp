// The "MIDI messages" monitor: rows fed by the real input dispatcher, its
// filters with their settings, and the window's life in the real main frame.
#include "app/OrgFrame.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "midi/MidiDispatch.h"
#include "app/MidiLogDlg.h"
#include "midi/OrgMidi.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/FakeMidiPorts.h"
#include "support/GLibLogCapture.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"
#include "support/WindowManager.h"
#include "DemoFrameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdint>
#include <memory>

namespace {

TEST(MidiLogData, ShowsAsManyBytesAsTheCountSays)
{
    const struct {
        int count;
        const char* text;
    } cases[] = {{0, ""}, {1, "80"}, {2, "80 3c"}, {3, "80 3c 40"}, {5, "80 3c 40 ..."}, {-1, "80 3c 40 ..."}};
    for (const auto& c : cases)
        EXPECT_EQ(MidiLogDlg::DataText(static_cast<int>(static_cast<uint32_t>(c.count) << 24 | 0x403C80u)), c.text) << c.count;
}

class MidiLogGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Open();
        SetMidiPorts(&fake);
        sound = std::make_unique<OrgSound>();
        organ = std::make_unique<OrgFile>();
        theOrgan = organ.get();
    }
    void TearDown() override
    {
        DestroyMidiLog();
        if (parent != nullptr)
            parent->Destroy();
        if (GetMainFrame() != nullptr) {
            GetMainFrame()->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        theOrgan = nullptr;
        organ.reset();
        sound.reset();
        SetMidiPorts(nullptr);
    }
    MidiLogDlg& Open()
    {
        parent = new wxFrame(nullptr, wxID_ANY, "parent");
        ShowMidiLog(parent);
        return *GetMidiLogDlg();
    }
    static void Click(wxCheckBox* box, bool on)
    {
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }
    static void Mark(MidiLogDlg& log, int controller, bool on)
    {
        wxCheckListBox* list = log.ControllerList();
        list->Check(controller, on);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(controller);
        list->GetEventHandler()->ProcessEvent(event);
    }
    static wxString Cell(MidiLogDlg& log, long row, int column) { return log.List()->GetItemText(row, column); }
    static long Rows(MidiLogDlg& log) { return log.List()->GetItemCount(); }
    wxString Stored(const wxString& key) { return settings.Store().Entries()[key]; }

    TestSettings settings;
    FakeMidiPorts fake;
    std::unique_ptr<OrgSound> sound;
    std::unique_ptr<OrgFile> organ;
    wxFrame* parent = nullptr;
};

TEST_F(MidiLogGui, RowsShowDataChannelAndText)
{
    PELMORA_REQUIRE_GUI();
    MidiLogDlg& log = Open();
    EXPECT_EQ(log.GetTitle(), "MIDI messages");
    EXPECT_TRUE(sound->midiLogActive.load());

    const struct {
        int word;
        const char* data;
        const char* channel;
        const char* text;
    } cases[] = {
        {0x403C80, "80 3c 40", " 1", "Note Off (key: 60, press: 64)"},
        {0x003C90, "90 3c 00", " 1", "Note Off (key: 60)"},
        {0x04C3, "c3 04", " 4", "Program Change (5)"},
        {0x6407BF, "bf 07 64", "16", "Volume=100"},
        {0x02FFFF, "ff ff 02", "", "Warning: traffic jam!"},
        {0x00FFFF, "ff ff 00", "", "Error: TIMEOUT!"},
        {0x01FFFF, "ff ff 01", "", "Error: OVERRUN!"},
    };
    for (const auto& c : cases) {
        ProcessMidiMessage(c.word);
        const long row = Rows(log) - 1;
        EXPECT_EQ(Cell(log, row, 0), c.data) << c.data;
        EXPECT_EQ(Cell(log, row, 1), c.channel) << c.data;
        EXPECT_EQ(Cell(log, row, 2), c.text) << c.data;
    }
    EXPECT_EQ(Rows(log), 7);
}

TEST_F(MidiLogGui, ColumnHeadersShowWhole)
{
    PELMORA_REQUIRE_GUI();
    MidiLogDlg& log = Open();
    wxListView* list = log.List();
    const int given[] = {100, 50, 240};
    for (int c = 0; c < 3; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(list->GetColumn(c, column));
        const int needed = list->GetTextExtent(column.GetText()).x + 2 * MidiLogDlg::HeaderMargin;
        EXPECT_GE(list->GetColumnWidth(c), needed) << column.GetText();
        // Only as wide as the caption makes it.
        EXPECT_EQ(list->GetColumnWidth(c), std::max(given[c], needed)) << column.GetText();
    }
}

TEST_F(MidiLogGui, FiltersByTypeChannelAndController)
{
    PELMORA_REQUIRE_GUI();
    MidiLogDlg& log = Open();
    auto shows = [&](int word) {
        const long before = Rows(log);
        ProcessMidiMessage(word);
        return Rows(log) == before + 1;
    };
    // Channel pressure follows the Keypress box.
    Click(log.TypeBox(1), false);
    EXPECT_FALSE(shows(0x40D0));
    EXPECT_FALSE(log.AllMessagesBox()->GetValue());
    Click(log.TypeBox(1), true);
    EXPECT_TRUE(shows(0x40D0));
    EXPECT_TRUE(log.AllMessagesBox()->GetValue());

    // Unmarking volume hides volume and nothing else.
    Mark(log, 0x07, false);
    EXPECT_FALSE(shows(0x6407B0));
    EXPECT_TRUE(shows(0x6408B0));
    EXPECT_EQ(log.RangeBox(0)->Get3StateValue(), wxCHK_UNDETERMINED);
    Click(log.TypeBox(2), false);
    EXPECT_FALSE(shows(0x6408B0));
    Click(log.TypeBox(2), true);

    // The status words count as system messages on channel 16.
    Click(log.ChannelBox(15), false);
    EXPECT_FALSE(log.AllChannelsBox()->GetValue());
    EXPECT_FALSE(shows(0x02FFFF));
    Click(log.ChannelBox(15), true);
    Click(log.TypeBox(5), false);
    EXPECT_FALSE(shows(0x02FFFF));
    Click(log.TypeBox(5), true);
    EXPECT_TRUE(shows(0x02FFFF));

    // A status below 0x80 passes only with "(all)" on.
    EXPECT_TRUE(shows(0x0345));
    EXPECT_EQ(Cell(log, Rows(log) - 1, 2), "Invalid MIDI command!?");
    Click(log.TypeBox(0), false);
    EXPECT_FALSE(shows(0x0345));
}

TEST_F(MidiLogGui, KeepsAtMostAThousandAndOneRowsAndFollowsTheNewest)
{
    PELMORA_REQUIRE_GUI();
    MidiLogDlg& log = Open();
    ProcessMidiMessage(0x010090);
    EXPECT_TRUE(log.List()->IsSelected(0)) << "the first row into an empty list is selected";
    for (int i = 1; i < 1001; ++i)
        ProcessMidiMessage(0x010090 | (i % 128) << 8);
    ASSERT_EQ(Rows(log), 1001);
    EXPECT_TRUE(log.List()->IsSelected(1000));
    ProcessMidiMessage(0x017F90);
    EXPECT_EQ(Rows(log), 992);
    EXPECT_TRUE(log.List()->IsSelected(991));
    EXPECT_EQ(Cell(log, 991, 0), "90 7f 01");

    // An older row selected: new rows no longer take the selection.
    log.List()->Select(100);
    ProcessMidiMessage(0x013090);
    EXPECT_EQ(Rows(log), 993);
    EXPECT_FALSE(log.List()->IsSelected(992));
    EXPECT_TRUE(log.List()->IsSelected(100));
}

TEST_F(MidiLogGui, AllMessagesAndRangeBoxesDriveTheControllerMarks)
{
    PELMORA_REQUIRE_GUI();
    MidiLogDlg& log = Open();
    Click(log.AllMessagesBox(), false);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(log.TypeBox(i)->GetValue()) << i;
    for (int n = 0; n < 128; ++n)
        EXPECT_FALSE(log.ControllerList()->IsChecked(n)) << n;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(log.RangeBox(i)->Get3StateValue(), wxCHK_UNCHECKED) << i;
    EXPECT_EQ(Stored("MidiLog/MidiLog9x"), "0");
    EXPECT_EQ(Stored("MidiLog/MidiLogFx"), "0");
    // The mask reaches the settings at once, not at the next item toggle.
    EXPECT_EQ(Stored("MidiLog/MidiLogCtrl0"), "0");
    EXPECT_EQ(Stored("MidiLog/MidiLogCtrl3"), "0");

    for (int n = 0x60; n <= 0x78; ++n)
        Mark(log, n, true);
    EXPECT_EQ(log.RangeBox(3)->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(log.RangeBox(4)->Get3StateValue(), wxCHK_UNCHECKED);
    Mark(log, 0x70, false);
    EXPECT_EQ(log.RangeBox(3)->Get3StateValue(), wxCHK_UNDETERMINED);

    // A click on a range box applies every box not in the third state.
    Click(log.RangeBox(0), true);
    for (int n = 0; n < 0x20; ++n)
        EXPECT_TRUE(log.ControllerList()->IsChecked(n)) << n;
    EXPECT_FALSE(log.ControllerList()->IsChecked(0x70));
    EXPECT_TRUE(log.ControllerList()->IsChecked(0x71));
    EXPECT_EQ(Stored("MidiLog/MidiLogCtrl0"), "-1");
    EXPECT_EQ(log.ControllerList()->GetString(7), "07 Volume");
    EXPECT_EQ(log.ControllerList()->GetString(3), "03 ");
}

TEST_F(MidiLogGui, FiltersAreStoredAndReadBackByANewMonitor)
{
    PELMORA_REQUIRE_GUI();
    {
        MidiLogDlg& log = Open();
        Click(log.TypeBox(3), false);
        Click(log.ChannelBox(4), false);
        Mark(log, 0x21, false);
        EXPECT_EQ(Stored("MidiLog/MidiLogCx"), "0");
        EXPECT_EQ(Stored("MidiLog/Channel4"), "0");
        EXPECT_EQ(Stored("MidiLog/MidiLogCtrl1"), "-3");
        Click(log.AllChannelsBox(), false);
        EXPECT_EQ(Stored("MidiLog/Channel15"), "0");
        Click(log.AllChannelsBox(), true);
        Click(log.ChannelBox(4), false);
        DestroyMidiLog();
    }
    EXPECT_FALSE(sound->midiLogActive.load());
    EXPECT_EQ(sound->midiLogTarget.load(), nullptr);
    settings.Restart();
    settings.Open();
    ShowMidiLog(parent);
    MidiLogDlg& log = *GetMidiLogDlg();
    EXPECT_FALSE(log.TypeBox(3)->GetValue());
    EXPECT_TRUE(log.TypeBox(2)->GetValue());
    EXPECT_FALSE(log.AllMessagesBox()->GetValue());
    EXPECT_FALSE(log.ChannelBox(4)->GetValue());
    EXPECT_TRUE(log.ChannelBox(5)->GetValue());
    EXPECT_FALSE(log.ControllerList()->IsChecked(0x21));
    EXPECT_TRUE(log.ControllerList()->IsChecked(0x20));
    EXPECT_EQ(log.RangeBox(1)->Get3StateValue(), wxCHK_UNDETERMINED);
}

// In the real main frame with the manager over the fake MIDI layer. Closing
// the window deletes it, as the console's tool windows go; the feed goes on,
// and the next window lists what the closed one did and what came meanwhile.
TEST_F(MidiLogGui, MenuCommandOpensOneMonitorThatKeepsListingWhileClosed)
{
    PELMORA_REQUIRE_GUI();
    fake.AddInput("Keys");
    auto* frame = new OrgFrame(nullptr, wxID_ANY, "midi");
    auto midi = std::make_unique<OrgMidi>(false);
    midi->OpenInputs();
    midi->Resume();

    wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, OrgCmd::MidiLog));
    ASSERT_TRUE(PumpEventsUntil([] { return GetMidiLogDlg() != nullptr && GetMidiLogDlg()->IsShown(); }, 5000));
    MidiLogDlg* log = GetMidiLogDlg();
    EXPECT_EQ(log->GetParent(), frame);

    ASSERT_TRUE(fake.DeliverOnThread(0, {0x403C90}));
    ASSERT_TRUE(PumpEventsUntil([&] { return Rows(*log) == 1; }, 5000));
    EXPECT_EQ(Cell(*log, 0, 2), "Note On (key: 60, press: 64)");
    wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, OrgCmd::MidiLog));
    PumpUntilSettled();
    EXPECT_EQ(GetMidiLogDlg(), log) << "no second monitor";
    Click(log->ChannelBox(1), false);

    const wxWeakRef<MidiLogDlg> closed(log);
    log->Close();
    EXPECT_EQ(GetMidiLogDlg(), nullptr);
    ASSERT_TRUE(PumpEventsUntil([&] { return !closed; }, 5000))
        << "the closed window was not deleted";
    EXPECT_TRUE(sound->midiLogActive.load());
    // Through the dispatcher the frame's input drains into, while no window
    // is there: the filters of the closed one still apply.
    ProcessMidiMessage(0x403C91);
    ProcessMidiMessage(0x003C80);

    wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, OrgCmd::MidiLog));
    ASSERT_TRUE(PumpEventsUntil(
        [] { return GetMidiLogDlg() != nullptr && GetMidiLogDlg()->IsShown(); }, 5000));
    log = GetMidiLogDlg();
    ASSERT_EQ(Rows(*log), 2);
    EXPECT_EQ(Cell(*log, 0, 2), "Note On (key: 60, press: 64)");
    EXPECT_EQ(Cell(*log, 1, 0), "80 3c 00");
    EXPECT_TRUE(log->List()->IsSelected(1)) << "the newest row followed";
    EXPECT_FALSE(log->ChannelBox(1)->GetValue());

    // Closed again: as many messages as a window holds are kept, the newest.
    log->Close();
    for (int i = 0; i < 1100; ++i)
        ProcessMidiMessage(0x010090 | (i % 128) << 8);
    ShowMidiLog(frame);
    log = GetMidiLogDlg();
    EXPECT_LE(Rows(*log), MidiLogDlg::MaxRows + 1);
    EXPECT_GE(Rows(*log), MidiLogDlg::MaxRows - 8);
    EXPECT_EQ(Cell(*log, Rows(*log) - 1, 0), wxString::Format("90 %02x 01", 1099 % 128));
    EXPECT_TRUE(log->List()->IsSelected(Rows(*log) - 1));

    frame->Destroy();
    ASSERT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
    EXPECT_EQ(GetMidiLogDlg(), nullptr);
    EXPECT_FALSE(sound->midiLogActive.load());
    EXPECT_EQ(sound->midiLogTarget.load(), nullptr);
    midi.reset();
}

// On a desktop: a window manager frames the windows on the suite's own
// display, and the monitor is opened through the menu bar with the keys.
class MidiLogWindowManagerInputGui : public DemoFrameFixture {
protected:
    void BeforeFrame() override
    {
        manager = std::make_unique<TestWindowManager>();
        ASSERT_TRUE(manager->Managing()) << "openbox did not take the screen\n" << manager->Output();
    }
    void TearDown() override
    {
        DestroyMidiLog();
        DemoFrameFixture::TearDown();
        manager.reset();
    }

    std::unique_ptr<TestWindowManager> manager;
};

// The first map under a window manager showed the pages squeezed (the frame's
// title bar came off the window's 500 x 300) and then laid out in the one or
// two pixels the toolkit allocates before the manager's answer: GTK warned
// about the check boxes and the notebook, and failed six assertions.
TEST_F(MidiLogWindowManagerInputGui, OpensFromTheMenuWithoutToolkitComplaints)
{
    PELMORA_REQUIRE_GUI();
    const ToolkitComplaintsFail complaints("Extras > Midi log...");
    ASSERT_TRUE(PumpUntilShown(*frame));
    // The manager gives the keyboard to the window it activates.
    frame->Raise();
    ASSERT_TRUE(PumpEventsUntil([this] { return frame->IsActive(); })) << "the frame never got the keyboard";
    wxUIActionSimulator keys;
    keys.Char('x', wxMOD_ALT);
    keys.Char('m');
    const bool opened = PumpEventsUntil([] { return GetMidiLogDlg() != nullptr; });
    if (!opened)
        keys.Char(WXK_ESCAPE); // the menu left open
    ASSERT_TRUE(opened) << "Alt+X, M opened no monitor";
    EXPECT_EQ(delivered, std::vector<int>{OrgCmd::MidiLog});
    MidiLogDlg& log = *GetMidiLogDlg();
    ASSERT_TRUE(PumpUntilShown(log));
    // Framed: the client area is the window less the manager's frame.
    ASSERT_TRUE(PumpEventsUntil([&] { return log.GetSize() != log.GetClientSize(); }));
    PumpUntilSettled();

    // Each page has room for all it holds, as laid out on the screen.
    auto* book = dynamic_cast<wxNotebook*>(log.GetSizer()->GetItem(size_t{0})->GetWindow());
    ASSERT_NE(book, nullptr);
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        wxWindow* page = book->GetPage(i);
        const wxSize least = page->GetSizer()->GetMinSize();
        EXPECT_GE(page->GetClientSize().x, least.x) << book->GetPageText(i);
        EXPECT_GE(page->GetClientSize().y, least.y) << book->GetPageText(i);
    }
}

} // namespace

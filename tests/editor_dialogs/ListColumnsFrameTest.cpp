// Every report list of the program's windows, opened on the real frame with
// the demo organ at the windows' default sizes, shows its headings and its
// entries whole: the MIDI settings' function pages (with MIDI devices on both
// sides), the stop settings' pages and the pipe manager.
#include "app/DemoFrameFixture.h"
#include "console/ListColumns.h"
#include "editor_dialogs/PipeManagerDlg.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "midi/OrgMidi.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "settings/StopSettingsDlg.h"
#include "support/EventPump.h"
#include "support/FakeMidiPorts.h"
#include "support/ModalSteps.h"
#include "support/ModalWait.h"
#include "support/ScriptedMidiListen.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class ListColumnsFrameGui : public DemoFrameTest {
protected:
    void BeforeFrame() override
    {
        SetMidiPorts(&ports);
        for (const char* name : {"USB MIDI keyboard of the great manual", "Pedal board"})
            ports.AddInput(name);
        for (const char* name : {"Lamp panel of the console", "LCD display"})
            ports.AddOutput(name);
    }
    void SetUp() override
    {
        DemoFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        midi = std::make_unique<OrgMidi>(false);
        midi->OpenInputs();
        midi->OpenOutputs();
    }
    void TearDown() override
    {
        DemoFrameTest::TearDown();
        midi.reset();
        SetMidiPorts(nullptr);
    }

public:
    // The frame's menu command `command`, its menu brought up to date first
    // as opening the menu does (the toolkit updates a menu only then).
    void Choose(int command)
    {
        frame->UpdateWindowUI();
        frame->ProcessCommand(command);
    }

    // Checks every report list of `window`, each notebook page shown in turn.
    void CheckLists(wxWindow& window, const std::string& name)
    {
        PumpUntilShown(window, 5000);
        std::vector<wxListCtrl*> lists;
        FindLists(window, lists);
        EXPECT_FALSE(lists.empty()) << name << " has no list";
        for (wxListCtrl* list : lists) {
            ShowPageOf(*list);
            PumpUntilRepainted(*list, 5000);
            CheckList(*list, name + " list " + std::to_string(list->GetId()));
        }
    }

    static void CheckList(wxListCtrl& list, const std::string& name)
    {
        int total = 0;
        for (int c = 0; c < list.GetColumnCount(); ++c) {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            list.GetColumn(c, column);
            const int width = list.GetColumnWidth(c);
            EXPECT_GE(width, ListHeadingWidth(list, column.GetText()))
                << name << ": the heading \"" << column.GetText() << "\" is cut";
            EXPECT_GE(width, ListEntriesWidth(list, c))
                << name << ": an entry under \"" << column.GetText() << "\" is cut";
            total += width;
        }
        EXPECT_LE(total, ListColumnsRoom(list)) << name << ": the columns are wider than the list";
        // The list lies inside its window.
        wxWindow* top = wxGetTopLevelParent(&list);
        const wxRect inside(top->ClientToScreen(wxPoint(0, 0)), top->GetClientSize());
        EXPECT_TRUE(inside.Contains(list.GetScreenRect())) << name << " reaches out of its window";
    }
    static void FindLists(wxWindow& window, std::vector<wxListCtrl*>& lists)
    {
        if (auto* list = dynamic_cast<wxListCtrl*>(&window);
            list != nullptr && list->InReportView())
            lists.push_back(list);
        for (wxWindow* child : window.GetChildren())
            if (!child->IsTopLevel())
                FindLists(*child, lists);
    }

private:
    // Shows the notebook page that holds `window`, as the user turns to it.
    static void ShowPageOf(wxWindow& window)
    {
        for (wxWindow* part = &window; !part->IsTopLevel(); part = part->GetParent())
            if (auto* book = dynamic_cast<wxBookCtrlBase*>(part->GetParent()))
                if (const int page = book->FindPage(part); page != wxNOT_FOUND)
                    book->ChangeSelection(static_cast<size_t>(page));
    }

    FakeMidiPorts ports;
    std::unique_ptr<OrgMidi> midi;
};

TEST_F(ListColumnsFrameGui, EveryListShowsItsHeadingsAndEntriesWhole)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    // Entries longer than their headings on the first stop page: a program
    // change, a channel, a release number, a key and a lamp.
    OrgStop& stop = *theOrgan->Manuals[theOrgan->FirstManual].stops[0];
    stop.midiType = 0xC0;
    stop.midiChannel = 12;
    stop.midiKey2 = 100;
    stop.shortcutKey = 'Q';
    stop.feedback = 0x0B24;

    const struct {
        const char* name;
        int command;                     // a dialog the frame runs modally
        std::function<wxDialog*()> make; // otherwise one the test shows
    } windows[] = {
        {"MIDI settings", OrgCmd::MidiSettings, nullptr},
        {"stop settings", OrgCmd::StopSettings, nullptr},
        {"pipe manager", 0, [&] { return new DE_Piped(frame, 1, 0); }},
    };
    for (const auto& window : windows) {
        if (window.command != 0) {
            ModalWait wait([&](wxDialog& dialog) {
                CheckLists(dialog, window.name);
                dialog.EndModal(wxID_CANCEL);
            });
            Choose(window.command);
            EXPECT_TRUE(wait.Ran()) << window.name << " did not open";
        } else {
            wxDialog* dialog = window.make();
            dialog->Show();
            CheckLists(*dialog, window.name);
            dialog->Destroy();
        }
        PumpUntilSettled(5000);
    }
}

TEST_F(ListColumnsFrameGui, AStopGivenALongerEventThroughPropertiesKeepsItsListWhole)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    // The stop's MIDI dialog answers a program change on channel 16.
    ScriptedMidiListen listen;
    listen.edit = [](MIDIListenValues& values) { values.event = 0xCF00 | 40; };
    const int slot = theOrgan->FirstManual;
    wxString shown;
    ModalWait wait([&](wxDialog& dialog) {
        auto& settings = dynamic_cast<StopSettingsDlg&>(dialog);
        wxListCtrl* list = settings.PageList(slot);
        ASSERT_NE(list, nullptr);
        list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        SendButton(&dialog, StopSettingsDlg::IdProperties + slot);
        PumpUntilRepainted(*list, 5000);
        shown = list->GetItemText(0, 1);
        CheckLists(dialog, "stop settings after the edit");
        dialog.EndModal(wxID_OK);
    });
    Choose(OrgCmd::StopSettings);
    EXPECT_TRUE(wait.Ran());
    EXPECT_EQ(listen.runs.size(), 1U);
    EXPECT_EQ(shown, "Cx Program Change");
    PumpUntilSettled(5000);
}

} // namespace

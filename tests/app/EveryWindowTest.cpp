// Every window and dialog of the program, opened one after another on the
// real frame with the demo organ at its default size, as an organist and a
// builder open them: each shows all it holds on a 1280x1024 display, and the
// toolkit has nothing to complain about while it opens, draws, has each of
// its scrolled areas scrolled to the far end and back, and has keys pressed
// on its controls as the Tab key goes through them. A picture
// of each window (of each page of a notebook) goes to the build's
// test-output/windows folder, for a person to look at after a run.
#include "DemoFrameFixture.h"

#include "BuildPaths.h"
#include "app/AudioChecker.h"
#include "app/CheckQuestionDlg.h"
#include "app/MidiLogDlg.h"
#include "app/OrgProgressDlg.h"
#include "app/ShortcutDlg.h"
#include "console/CouplerFrame.h"
#include "console/ExPanelObjects.h"
#include "console/SetzerFrame.h"
#include "console/SubFrame.h"
#include "editor/DispoEd.h"
#include "editor_dialogs/AddPanelDlg.h"
#include "editor_dialogs/ChkLstDlg.h"
#include "editor_dialogs/ColorDlg.h"
#include "editor_dialogs/ConsoleLookDlgs.h"
#include "editor_dialogs/CrescendoDlg.h"
#include "editor_dialogs/EnumDlg.h"
#include "editor_dialogs/ExCtrlDlg.h"
#include "editor_dialogs/FontDlgs.h"
#include "editor_dialogs/LabelDlgs.h"
#include "editor_dialogs/NumDlg.h"
#include "editor_dialogs/PanelBitmapDlgs.h"
#include "editor_dialogs/PipeManagerDlg.h"
#include "editor_dialogs/PlacementDlgs.h"
#include "editor_dialogs/RefChooserDlg.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "intonation/ADSRDlg.h"
#include "intonation/Inton2Dlg.h"
#include "intonation/IntonationDlg.h"
#include "model/OrgTremulant.h"
#include "settings/AnalogBitsDlg.h"
#include "settings/MIDIListenDialog.h"
#include "settings/TremSettingsDlg.h"
#include "support/GLibLogCapture.h"
#include "support/DisplayInput.h"
#include "support/LayoutCheck.h"
#include "support/ModalWait.h"
#include "support/ScreenGrab.h"
#include "support/ScrollAreas.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A display of its own: the pictures show the window and nothing that
// another test opened over it.
class EveryWindowOwnDisplayGui : public DemoFrameTest {
protected:
    // Checks `window` as it is shown now, scrolls what scrolls, keeps its
    // pictures and, unless `pressKeys` is false (a view of the console, where
    // keys play the organ), presses keys on its controls.
    void Inspect(wxWindow& window, const std::string& name, bool pressKeys = true)
    {
        PumpUntilShown(window, 5000);
        PumpUntilRepainted(window, 5000);
        for (const std::string& fault : LayoutFaults(window))
            ADD_FAILURE() << name << ": " << fault;
        wxBookCtrlBase* book = FindBook(window);
        if (book == nullptr || book->GetPageCount() < 2) {
            scrolled[name] = ScrollEveryArea(window);
            PumpUntilRepainted(window, 5000);
            Keep(window, name);
            if (pressKeys)
                PressKeys(window, window, name);
            return;
        }
        const int shown = book->GetSelection();
        for (size_t page = 0; page < book->GetPageCount(); ++page) {
            book->ChangeSelection(page);
            PumpUntilRepainted(*book->GetPage(page), 5000);
            const std::string pageName = name + "-" + std::to_string(page + 1);
            scrolled[pageName] = ScrollEveryArea(window);
            PumpUntilRepainted(*book->GetPage(page), 5000);
            Keep(window, pageName);
            if (pressKeys)
                PressKeys(window, *book->GetPage(page), pageName);
        }
        book->ChangeSelection(static_cast<size_t>(shown));
    }

    // Keys on the first controls of `scope`, as a keyboard user goes through
    // them with Tab: the right arrow, which moves within a control (or on to
    // the next one) but chooses nothing in a closed list of choices, and Tab
    // itself. Neither closes a window, presses a button or opens a search;
    // what they change the window's Cancel puts back.
    void PressKeys(wxWindow& window, wxWindow& scope, const std::string& name)
    {
        keyed[name] = PressKeysOnEachControl(window, scope, {WXK_RIGHT}, ControlsAtMost);
        EXPECT_GE(keyed[name], 0) << name << ": a key was not handled";
    }

    // The areas that each window (each page) scrolled, by its picture's name.
    std::map<std::string, std::vector<std::string>> scrolled;
    // Controls a window (a page) is walked through at most: enough to reach
    // a row of controls, few enough for the walk to go quickly (the
    // simulated keys take their time).
    static constexpr int ControlsAtMost = 3;
    // How many controls of each window (each page) took keys.
    std::map<std::string, int> keyed;

    // A dialog that the program runs modally, opened by `command` of the
    // frame: checked while its loop runs, then cancelled.
    void InspectModal(const std::string& name, int command, bool pressKeys = true)
    {
        const ToolkitComplaintsFail complaints(name);
        // Taken as its accelerator takes it: a disabled item drops the
        // command, and no dialog would open.
        const wxMenuItem* item = frame->GetMenuBar()->FindItem(command);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->IsEnabled()) << name << ": its menu command is disabled";
        ModalWait wait([&](wxDialog& dialog) {
            Inspect(dialog, name, pressKeys);
            dialog.EndModal(wxID_CANCEL);
        });
        frame->ProcessCommand(command);
        EXPECT_TRUE(wait.Ran()) << name << " did not open";
        PumpUntilSettled(5000);
    }

    // A window the test made and showed; it goes after the check.
    void InspectMade(const std::string& name, const std::function<wxWindow*()>& make)
    {
        const ToolkitComplaintsFail complaints(name);
        wxWindow* window = make();
        ASSERT_NE(window, nullptr) << name;
        window->Show();
        Inspect(*window, name);
        window->Destroy();
        PumpUntilSettled(5000);
    }

private:
    static wxBookCtrlBase* FindBook(wxWindow& window)
    {
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(&window))
            return book;
        for (wxWindow* child : window.GetChildren())
            if (!child->IsTopLevel())
                if (wxBookCtrlBase* book = FindBook(*child))
                    return book;
        return nullptr;
    }

    static void Keep(wxWindow& window, const std::string& name)
    {
        KeepWindowPicture(window, PELMORA_TEST_OUTPUT_DIR "/windows", name);
    }
};

TEST_F(EveryWindowOwnDisplayGui, ShowsAllItHoldsWithoutToolkitComplaints)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    {
        const ToolkitComplaintsFail complaints("main window");
        Inspect(*frame, "main", false);
    }

    // The dialogs of the frame's menus, run modally as the menus run them.
    const struct {
        const char* name;
        int command;
    } modal[] = {
        {"properties", OrgCmd::Properties},
        {"setzer-settings", OrgCmd::SetzerSettings},
        {"crescendo-settings", OrgCmd::CrescSettings},
        {"balances", OrgCmd::Balances},
        {"dispositions", OrgCmd::ModifyDispositions},
        {"midi-settings", OrgCmd::MidiSettings},
        {"audio-settings", OrgCmd::AudioSettings},
        {"reverb-settings", OrgCmd::ReverbSettings},
        {"preferences", OrgCmd::Preferences},
        {"stop-settings", OrgCmd::StopSettings},
        {"tune-settings", OrgCmd::TuneSettings},
    };
    for (const auto& window : modal)
        InspectModal(window.name, window.command);
    // The about box closes on any key, as a splash screen does.
    InspectModal("about", OrgCmd::About, false);

    // The windows that stay open beside the console.
    {
        const ToolkitComplaintsFail complaints("couplers");
        frame->ProcessCommand(OrgCmd::CouplerSettings);
        CouplerFrame* couplers = GetCouplerFrame();
        ASSERT_NE(couplers, nullptr);
        Inspect(*couplers, "couplers");
        frame->ProcessCommand(OrgCmd::CouplerSettings);
    }
    {
        const ToolkitComplaintsFail complaints("setzer");
        frame->ProcessCommand(OrgCmd::SetzerPanel);
        SetzerFrame* setzer = GetSetzerFrame();
        ASSERT_NE(setzer, nullptr);
        Inspect(*setzer, "setzer");
        frame->ProcessCommand(OrgCmd::SetzerPanel);
    }
    {
        const ToolkitComplaintsFail complaints("midi-log");
        ShowMidiLog(frame);
        MidiLogDlg* log = GetMidiLogDlg();
        ASSERT_NE(log, nullptr);
        Inspect(*log, "midi-log");
        log->Destroy();
        PumpUntilSettled(5000);
    }
    {
        // The divided view: each part of the console in a window of its own,
        // each named after what it shows.
        const ToolkitComplaintsFail complaints("divided view");
        frame->ProcessCommand(OrgCmd::ViewDivided);
        int parts = 0;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* part = dynamic_cast<SubFrame*>(window); part != nullptr && part->IsShown()) {
                ++parts;
                EXPECT_FALSE(part->GetTitle().empty()) << "part " << parts << " has no title";
                Inspect(*part, "divided-" + std::to_string(parts), false);
            }
        EXPECT_GT(parts, 0);
        frame->ProcessCommand(OrgCmd::ViewNormal);
        PumpUntilSettled(5000);
    }
    {
        // The compact view: each manual's drawstops in rows of small knobs.
        const ToolkitComplaintsFail complaints("compact view");
        frame->ProcessCommand(OrgCmd::ViewCompact);
        Inspect(*frame, "compact", false);
        frame->ProcessCommand(OrgCmd::ViewNormal);
        PumpUntilSettled(5000);
    }
    {
        const ToolkitComplaintsFail complaints("disposition editor");
        auto* editor = new DispoEd(frame);
        editor->Show();
        // The organ's own parameters, the longest list of the demo's first
        // item.
        wxTreeCtrl* tree = editor->tree;
        wxTreeItemIdValue cookie;
        tree->SelectItem(tree->GetFirstChild(tree->GetRootItem(), cookie));
        PumpUntilSettled(5000);
        Inspect(*editor, "disposition-editor");
        editor->Destroy();
        PumpUntilSettled(5000);
    }

    // The editor's value dialogs and the other dialogs that a control or a
    // question opens, made as their callers make them.
    const wxArrayString names(
        3, std::array<wxString, 3>{"Principal 8", "Octave 4", "Mixture IV"}.data());
    const struct {
        const char* name;
        std::function<wxWindow*()> make;
    } made[] = {
        // Without a sound engine the menu refuses these two; the dialogs
        // themselves need only the organ.
        {"intonation", [&] { return new IntonationDlg(frame); }},
        {"stop-intonation", [&] { return new Inton2Dlg(frame, 1, 0); }},
        {"envelope", [&] { return new ADSRDlg(frame, -1, -1, -1); }},
        {"pipe-manager", [&] { return new DE_Piped(frame, 1, 0); }},
        {"crescendo", [&] { return new CrescendoDlg(frame, "Principal 8 crescendo setup", 32); }},
        {"colour",
         [&] {
             auto* dialog = new ColorDlg(frame);
             dialog->SetCurrentColour(OrgColour(0x80, 0x00, 0x00));
             return dialog;
         }},
        {"font-name", [&] { return new FontnameDlg(frame, false); }},
        {"font-size", [&] { return new FontsizeDlg(frame, 0, 8); }},
        {"number",
         [&] {
             return new NumDlg(frame, "Relative volume of the organ", "Relative volume", "Volume",
                               100, 0, 500);
         }},
        {"choice", [&] { return new EnumDlg(frame, names, 1, "Stop", "Pick one", "Stops"); }},
        {"check-list", [&] { return new ChkLstDlg(frame, names, "Stops", "Tick some"); }},
        {"button-place",
         [&] { return new BtnPosDlg(frame, "Principal 8", true, 1, 1, 4, 1, 10, 2); }},
        {"piston-source",
         [&] { return new PistonSourceDlg(frame, names, names, names, names, 0, 0); }},
        {"coupler-keys", [&] { return new CplKeysDlg(frame, "II/I", 36, 96); }},
        {"screen-size", [&] { return new ScrsizeDlg(frame, 0, 0); }},
        {"backgrounds", [&] { return new OrgBkgndDlg(frame, 1, 2, 3, 4, 5); }},
        {"button-style", [&] { return new BtnStyleDlg(frame, 0, 15, 0); }},
        {"label-place", [&] { return new LblPosDlg(frame, 40, 30, 1263, 855); }},
        {"label-size", [&] { return new LblSizeDlg(frame, 80, 30, 80, 30); }},
        {"label-offset", [&] { return new LblOfsDlg(frame, 5); }},
        {"references",
         [&] {
             return new DE_Refed(frame, {"Great", "Swell", "Pedal"});
         }},
        {"add-panel", [&] { return new AddPanelDlg(frame); }},
        {"rotation",
         [&] {
             return new Rot3DDlg(frame, ExRotation{1, 2, 3, 0});
         }},
        {"panel-control", [&] { return new ExCtrlDlg(frame, nullptr); }},
        {"midi-listen", [&] { return new MIDIListenDialog(frame, "Principal 8", 0xB107, 2, 255); }},
        {"analog-bits", [&] { return new AnalogBitsDlg(frame, "Swell pedal", 2); }},
        {"tremulant",
         [&] {
             return theOrgan->Tremulants.empty()
                        ? nullptr
                        : new TremSettingsDlg(frame, theOrgan->Tremulants[0].get());
         }},
        {"question",
         [&] {
             return new CheckQuestionDlg(frame, "Delete the combination?", "Pelmora",
                                         "Do not ask again");
         }},
        {"shortcut", [&] { return new ShortcutDlg(frame, "Principal 8"); }},
        {"audio-check", [&] { return new AudioChecker(frame); }},
        {"progress",
         [&] {
             auto* dialog = new OrgProgressDlg("Loading", "Pelmora Demo Organ", 32768, frame);
             dialog->UpdateProgress(100, "Reading Great/Principal 8/036-c.wav");
             return dialog;
         }},
    };
    for (const auto& window : made)
        InspectMade(window.name, window.make);

    // The areas that hold more than they show were scrolled: the crescendo's
    // 32 steps sideways, the analog bits' 32 levels down, the editor's long
    // property list.
    for (const char* name : {"crescendo", "analog-bits", "disposition-editor"})
        EXPECT_FALSE(scrolled[name].empty()) << name << " scrolled nothing";
    // The keys reached the balance setup's first group row: its panpot,
    // slider and style box.
    EXPECT_GE(keyed["balances-1"], 3);
}

} // namespace

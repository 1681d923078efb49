// The individual pipe settings dialog on its own, run modally on a small stop
// whose files lie in a temporary disposition folder: what it shows for one
// pipe and for pipes that differ, what OK writes and refuses, the browse
// buttons, and Cancel.
#include "editor_dialogs/PipeSettingsDlg.h"
#include "editor_dialogs/OptionalSpin.h"
#include "model/OrgStopCommon.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

using Step = std::function<void(DE_Pipmod&)>;

// A change to the blank controls of two pipes whose values differ, and what
// each pipe then holds.
struct BlankCase {
    const char* name;
    Step change;                 // what the user does to the blank controls
    std::vector<int> ampliAfter; // pipes 0 and 2
    std::vector<wxString> longAfter;
};

class PipeSettingsDlgGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // The disposition folder is organDir's "organ" subfolder, so a relative name such as
        // "sub/x.wav" resolves to organ/sub/x.wav, and "../outside/y.wav" reaches outside/y.wav,
        // which lies beside the folder rather than inside it.
        folder = wxString::FromUTF8(organDir.Path() + "/organ");
        for (const char* name : {"organ/a.wav", "organ/b.wav", "organ/m.wav", "organ/s.wav",
                                 "organ/sub/x.wav", "outside/y.wav"}) {
            // Each file's parent folder must exist before Write can create the file inside it;
            // this covers "organ/sub" and "outside".
            std::filesystem::create_directories(
                std::filesystem::path(organDir.File(name)).parent_path());
            // The contents are only a few bytes; the tests below rely only on these paths existing
            // as files.
            organDir.Write(name, "RIFF");
        }
        // A directory named like a wave file, so the "main file is a folder" case has a path that
        // exists but is not a file, and OK must still refuse it.
        std::filesystem::create_directories(organDir.File("organ/folder.wav"));
    }

    // Three pipes, all alike but for what a test changes.
    static OrgStopCommon MakeStop()
    {
        // Every per-pipe vector below holds three entries, one for each pipe. Pipes 0 and 2 share
        // "a.wav", so a dialog opened on them shows one main file.
        OrgStopCommon stop;
        stop.NumberOfLogicalPipes = 3;
        stop.Pipe = {"a.wav", "b.wav", "a.wav"};
        stop.LongRelFile = {"", "", ""};
        stop.MidRelFile = {"", "", ""};
        stop.ShortRelFile = {"", "", ""};
        stop.PipeMidRelLimit = {0, 0, 0};
        stop.PipeShortRelLimit = {0, 0, 0};
        stop.PipeAmpli = {100, 100, 100};
        stop.LoadCent = {0, 0, 0};
        stop.PipeVolume = {100, 100, 100};
        stop.PipePanpot = {64, 64, 64};
        stop.PipePitch = {0, 0, 0};
        stop.PipeHFF = {1, 1, 1};
        stop.ADSR = {0, 0, 0};
        return stop;
    }

    // Opens the dialog on `pipes`, runs `steps` in it (the last one ends it)
    // and answers how it ended.
    int Run(OrgStopCommon& stop, const std::vector<int>& pipes, std::vector<Step> steps)
    {
        // The dialog is built on the stack with the stop, the chosen pipe indices and the folder.
        // OK writes its values into `stop`, which the caller then reads back.
        DE_Pipmod dialog(nullptr, stop, pipes, folder);
        // The steps must be queued before ShowModal, because ShowModal blocks until the dialog
        // ends. Each queued step runs inside that modal loop.
        std::vector<std::function<void()>> queued;
        for (Step& step : steps)
            queued.push_back([&dialog, step] { step(dialog); });
        QueueModalSteps(std::move(queued));
        return dialog.ShowModal();
    }

    static wxTextCtrl* Box(DE_Pipmod& d, int id)
    {
        // dynamic_cast yields null if the window with this id is not a text box.
        return dynamic_cast<wxTextCtrl*>(d.FindWindow(id));
    }
    static OptionalSpin* Spin(DE_Pipmod& d, int id)
    {
        return dynamic_cast<OptionalSpin*>(d.FindWindow(id));
    }
    static bool Dark(DE_Pipmod& d, int id)
    {
        // A dark marker of RGB 64,64,64 is how the dialog shows that the selected pipes hold
        // different values for this control.
        return d.MarkerOf(id)->GetBackgroundColour() == wxColour(64, 64, 64);
    }
    static bool Normal(DE_Pipmod& d, int id)
    {
        // A marker matching the dialog's own background means the control shows a single value, as
        // usual.
        return d.MarkerOf(id)->GetBackgroundColour() == d.GetBackgroundColour();
    }
    static void ExpectFocusOn(DE_Pipmod& d, int id)
    {
        wxWindow* control = d.FindWindow(id);
        // Focus may arrive only after pending events run, so events are pumped until it lands or
        // the limit passes.
        EXPECT_TRUE(PumpEventsUntil([control] { return wxWindow::FindFocus() == control; }, 5000))
            << "focus not on " << id;
    }

    // Opens the dialog on pipes 0 and 2 of a stop whose amplitude and long
    // release differ between them, makes the change of `c` and OK, and checks
    // what each pipe holds.
    void CheckBlank(const BlankCase& c)
    {
        // Naming the trace after the case tells apart failures from the cases that share this
        // body.
        SCOPED_TRACE(c.name);
        OrgStopCommon stop = MakeStop();
        // Pipes 0 and 2 differ here (80 against 120, and "m.wav" against "s.wav"). Pipe 1 differs
        // too, but it is not selected, so it must not affect what the dialog shows.
        stop.PipeAmpli = {80, 100, 120};
        stop.LongRelFile = {"m.wav", "", "s.wav"};
        const int result = Run(stop, {0, 2},
                               {[&](DE_Pipmod& d) {
                                    EXPECT_TRUE(Dark(d, DE_Pipmod::ID_Amplitude));
                                    EXPECT_TRUE(Dark(d, DE_Pipmod::ID_Long));
                                    EXPECT_TRUE(Spin(d, DE_Pipmod::ID_Amplitude)->IsBlank());
                                    EXPECT_EQ(Spin(d, DE_Pipmod::ID_Amplitude)->GetTextValue(), "");
                                    EXPECT_EQ(Box(d, DE_Pipmod::ID_Long)->GetValue(), "");
                                    // Reading the blank spin's value leaves it blank.
                                    EXPECT_EQ(Spin(d, DE_Pipmod::ID_Amplitude)->GetValue(), 80);
                                    EXPECT_EQ(Spin(d, DE_Pipmod::ID_Amplitude)->GetTextValue(), "");
                                    // Values the pipes share show as usual.
                                    EXPECT_TRUE(Normal(d, DE_Pipmod::ID_Cent));
                                    EXPECT_EQ(Box(d, DE_Pipmod::ID_Main)->GetValue(), "a.wav");
                                    // Every case also sets the shared cent value to 12. The check
                                    // after OK then proves that a shared field reaches both pipes,
                                    // whatever the case did to the blank controls.
                                    SendSpin(&d, DE_Pipmod::ID_Cent, 12);
                                },
                                c.change, [](DE_Pipmod& d) { SendButton(&d, wxID_OK); }});
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(stop.PipeAmpli[0], c.ampliAfter[0]);
        EXPECT_EQ(stop.PipeAmpli[2], c.ampliAfter[1]);
        EXPECT_EQ(stop.LongRelFile[0], c.longAfter[0]);
        EXPECT_EQ(stop.LongRelFile[2], c.longAfter[1]);
        // The shared fields are written to both.
        EXPECT_EQ(stop.LoadCent, (std::vector<int16_t>{12, 0, 12}));
        // Pipe 1 lies outside the selection, so it keeps its amplitude of 100 in every case.
        EXPECT_EQ(stop.PipeAmpli[1], 100);
    }

    // These are the eight controls that carry a marker. With one pipe selected, all eight must
    // look normal.
    static constexpr int Ids[] = {DE_Pipmod::ID_Main,      DE_Pipmod::ID_Long,
                                  DE_Pipmod::ID_Mid,       DE_Pipmod::ID_Short,
                                  DE_Pipmod::ID_MidLimit,  DE_Pipmod::ID_ShortLimit,
                                  DE_Pipmod::ID_Amplitude, DE_Pipmod::ID_Cent};

    TempDir organDir;
    wxString folder; // the disposition's folder
};

// Compares every per-pipe vector of two stops field by field, to show that a dialog ended without
// a successful OK wrote nothing.
void ExpectSameStop(const OrgStopCommon& a, const OrgStopCommon& b)
{
    EXPECT_EQ(a.Pipe, b.Pipe);
    EXPECT_EQ(a.LongRelFile, b.LongRelFile);
    EXPECT_EQ(a.MidRelFile, b.MidRelFile);
    EXPECT_EQ(a.ShortRelFile, b.ShortRelFile);
    EXPECT_EQ(a.PipeMidRelLimit, b.PipeMidRelLimit);
    EXPECT_EQ(a.PipeShortRelLimit, b.PipeShortRelLimit);
    EXPECT_EQ(a.PipeAmpli, b.PipeAmpli);
    EXPECT_EQ(a.LoadCent, b.LoadCent);
    EXPECT_EQ(a.PipeVolume, b.PipeVolume);
    EXPECT_EQ(a.PipePanpot, b.PipePanpot);
    EXPECT_EQ(a.PipePitch, b.PipePitch);
    EXPECT_EQ(a.PipeHFF, b.PipeHFF);
    EXPECT_EQ(a.ADSR, b.ADSR);
}

TEST_F(PipeSettingsDlgGui, OnePipeShowsEveryValueAndOkWritesAllEight)
{
    struct Case {
        const char* name;
        wxString main; // typed into the main box
        wxString pipeAfter;
    };
    // In the second case the main box is emptied. The empty text is not stored; pipe 1 keeps its
    // "b.wav".
    const Case cases[] = {
        {"a new main file", "sub/x.wav", "sub/x.wav"},
        {"main box emptied keeps the file", "", "b.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrgStopCommon stop = MakeStop();
        // Pipe 1 is given values unlike pipes 0 and 2. The displayed 90 and -7 can then only have
        // come from the selected pipe.
        stop.PipeAmpli[1] = 90;
        stop.LoadCent[1] = -7;
        const int result =
            Run(stop, {1},
                {[&](DE_Pipmod& d) {
                     for (int id : Ids)
                         EXPECT_TRUE(Normal(d, id)) << id;
                     EXPECT_EQ(Box(d, DE_Pipmod::ID_Main)->GetValue(), "b.wav");
                     EXPECT_EQ(Spin(d, DE_Pipmod::ID_Amplitude)->GetTextValue(), "90");
                     EXPECT_EQ(Spin(d, DE_Pipmod::ID_Cent)->GetTextValue(), "-7");
                     SendText(&d, DE_Pipmod::ID_Main, c.main);
                     SendText(&d, DE_Pipmod::ID_Long, "m.wav");
                     // A full path inside the disposition folder is typed here. It comes back
                     // stored relative, as "sub/x.wav".
                     SendText(&d, DE_Pipmod::ID_Mid, folder + "/sub/x.wav");
                     SendText(&d, DE_Pipmod::ID_Short, "../outside/y.wav");
                     // Setting both limits lets OK accept the middle and short release files typed
                     // above. The refusal test shows that each file needs them.
                     SendSpin(&d, DE_Pipmod::ID_MidLimit, 300);
                     SendSpin(&d, DE_Pipmod::ID_ShortLimit, 120);
                     SendSpin(&d, DE_Pipmod::ID_Amplitude, 250);
                     SendSpin(&d, DE_Pipmod::ID_Cent, 35);
                 },
                 [](DE_Pipmod& d) { SendButton(&d, wxID_OK); }});
        EXPECT_EQ(result, wxID_OK);
        // A valid OK raises no message box; the scripted prompt records none.
        EXPECT_TRUE(TestPrompt().asked.empty());
        EXPECT_EQ(stop.Pipe[1], c.pipeAfter);
        EXPECT_EQ(stop.LongRelFile[1], "m.wav");
        EXPECT_EQ(stop.MidRelFile[1], "sub/x.wav");
        EXPECT_EQ(stop.ShortRelFile[1], "../outside/y.wav");
        EXPECT_EQ(stop.PipeMidRelLimit[1], 300);
        EXPECT_EQ(stop.PipeShortRelLimit[1], 120);
        EXPECT_EQ(stop.PipeAmpli[1], 250);
        EXPECT_EQ(stop.LoadCent[1], 35);
        // The other pipes are not touched.
        EXPECT_EQ(stop.Pipe[0], "a.wav");
        EXPECT_EQ(stop.PipeAmpli[0], 100);
        EXPECT_EQ(stop.LongRelFile[2], "");
    }
}

// Types on the keyboard: a display of its own, where the key cannot reach
// another test's window.
class PipeSettingsDlgInputGui : public PipeSettingsDlgGui {};

TEST_F(PipeSettingsDlgGui, ValuesThePipesDifferInShowBlankAndStayUnlessChanged)
{
    // Three cases. Left alone, the differing values survive OK unchanged. A new amplitude of 300
    // is written to both pipes and the marker turns normal. A single typed character already
    // clears the long box's dark marker, and the finished "b.wav" reaches both pipes.
    const BlankCase cases[] = {
        {"untouched", [](DE_Pipmod&) {}, {80, 120}, {"m.wav", "s.wav"}},
        {"the blank amplitude given a value",
         [](DE_Pipmod& d) {
             SendSpin(&d, DE_Pipmod::ID_Amplitude, 300);
             EXPECT_TRUE(Normal(d, DE_Pipmod::ID_Amplitude));
             EXPECT_EQ(Spin(d, DE_Pipmod::ID_Amplitude)->GetTextValue(), "300");
         },
         {300, 300},
         {"m.wav", "s.wav"}},
        {"one character typed into the blank long box",
         [](DE_Pipmod& d) {
             SendText(&d, DE_Pipmod::ID_Long, "b");
             EXPECT_TRUE(Normal(d, DE_Pipmod::ID_Long));
             SendText(&d, DE_Pipmod::ID_Long, "b.wav");
         },
         {80, 120},
         {"b.wav", "b.wav"}},
    };
    for (const BlankCase& c : cases)
        CheckBlank(c);
}

TEST_F(PipeSettingsDlgInputGui, OneArrowUpOnTheBlankAmplitudeCountsFromTheFirstPipe)
{
    // This case is kept apart, in the keyboard fixture, because it sends a real key press rather
    // than a synthetic event.
    CheckBlank({"one arrow up on the blank amplitude",
                [](DE_Pipmod& d) {
                    OptionalSpin* spin = Spin(d, DE_Pipmod::ID_Amplitude);
                    // Simulated input only reaches a window that is actually on screen, so the
                    // test waits for that first.
                    ASSERT_TRUE(PumpUntilShown(d, 10000));
                    // Without a window manager the keyboard follows the pointer:
                    // it goes onto the dialog, raised, first.
                    d.Raise();
                    // A point 20 pixels inside the dialog's top-left corner. The pointer is moved
                    // there so that keyboard input follows it onto the dialog.
                    const wxPoint at = d.GetScreenRect().GetPosition() + wxPoint(20, 20);
                    wxUIActionSimulator sim;
                    sim.MouseMove(at);
                    ASSERT_TRUE(PumpUntilPointerAt(at, 10000));
                    // Focus is asked for again on each pump until the spin holds it. A single
                    // SetFocus can be lost while the window is still settling.
                    EXPECT_TRUE(PumpEventsUntil(
                        [spin] {
                            if (wxWindow::FindFocus() != spin)
                                spin->SetFocus();
                            return wxWindow::FindFocus() == spin;
                        },
                        5000));
                    sim.Char(WXK_UP);
                    // The key press is handled asynchronously, so events are pumped until the spin
                    // stops being blank.
                    EXPECT_TRUE(PumpEventsUntil([spin] { return !spin->IsBlank(); }, 5000));
                    // The frame goes back at once, and the spin counts from the
                    // first pipe's value.
                    EXPECT_TRUE(Normal(d, DE_Pipmod::ID_Amplitude));
                    // Counting starts from the first selected pipe's value: 80 plus one step is
                    // 81. That value is then written to both pipes, as the case's expected {81,
                    // 81} shows.
                    EXPECT_EQ(spin->GetTextValue(), "81");
                },
                {81, 81},
                {"m.wav", "s.wav"}});
}

TEST_F(PipeSettingsDlgGui, EmptyingASharedReleaseFileClearsItInEveryPipe)
{
    OrgStopCommon stop = MakeStop();
    // Pipes 0 and 2 share "m.wav", so the long box shows it, unlike the blank case.
    stop.LongRelFile = {"m.wav", "", "m.wav"};
    const int result = Run(stop, {0, 2},
                           {[](DE_Pipmod& d) {
                                EXPECT_EQ(Box(d, DE_Pipmod::ID_Long)->GetValue(), "m.wav");
                                SendText(&d, DE_Pipmod::ID_Long, "");
                            },
                            [](DE_Pipmod& d) { SendButton(&d, wxID_OK); }});
    EXPECT_EQ(result, wxID_OK);
    // Emptying a shared file that was shown is stored as an empty name in both selected pipes.
    // Pipe 1 was already empty.
    EXPECT_EQ(stop.LongRelFile, (std::vector<wxString>{"", "", ""}));
}

TEST_F(PipeSettingsDlgGui, OkRefusesFilesThatCannotSoundAndKeepsTheDialogOpen)
{
    struct Case {
        const char* name;
        // These are the stop-wide release limits; the pipe's own limits come from MakeStop as
        // zero. A middle file passes with either its own limit or the stop's. A short file needs a
        // middle limit and a short limit, as the cases below show.
        int stopMidLimit, stopShortLimit;
        std::vector<std::pair<int, wxString>> texts;
        std::vector<std::pair<int, int>> spins;
        // When the message is null, OK is expected to accept. The caption and focus then go
        // unused.
        const char* message; // null: accepted
        const char* caption;
        // The id of the control that should hold focus after the refusal message is dismissed.
        int focus;
    };
    const Case cases[] = {
        {"middle file without a limit",
         0,
         0,
         {{DE_Pipmod::ID_Mid, "m.wav"}},
         {},
         "Use middle release file only if local or global limit is set!",
         "No limit set",
         DE_Pipmod::ID_MidLimit},
        {"middle file with the stop's limit",
         100,
         0,
         {{DE_Pipmod::ID_Mid, "m.wav"}},
         {},
         nullptr,
         nullptr,
         0},
        {"short file without a middle limit",
         0,
         0,
         {{DE_Pipmod::ID_Short, "s.wav"}},
         {},
         "Use short release file only if local or global limit is set!",
         "No limit set",
         DE_Pipmod::ID_ShortLimit},
        {"short file without a short limit",
         0,
         0,
         {{DE_Pipmod::ID_Short, "s.wav"}},
         {{DE_Pipmod::ID_MidLimit, 200}},
         "Use short release file only if local or global limit is set!",
         "No limit set",
         DE_Pipmod::ID_ShortLimit},
        {"short file with both limits",
         0,
         50,
         {{DE_Pipmod::ID_Short, "s.wav"}},
         {{DE_Pipmod::ID_MidLimit, 200}},
         nullptr,
         nullptr,
         0},
        {"missing main file",
         0,
         0,
         {{DE_Pipmod::ID_Main, "none.wav"}},
         {},
         "Main file not exists?!",
         "File error",
         DE_Pipmod::ID_Main},
        {"main file is a folder",
         0,
         0,
         {{DE_Pipmod::ID_Main, "folder.wav"}},
         {},
         "Main file not exists?!",
         "File error",
         DE_Pipmod::ID_Main},
        {"missing short file",
         0,
         0,
         {{DE_Pipmod::ID_Short, "sub/none.wav"}},
         {},
         "Short release file not exists?!",
         "File error",
         DE_Pipmod::ID_Short},
        {"long release switched off", 0, 0, {{DE_Pipmod::ID_Long, "."}}, {}, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted prompt is shared across cases, so old records are cleared. Otherwise a
        // message from an earlier case would count here.
        TestPrompt().asked.clear();
        OrgStopCommon stop = MakeStop();
        stop.MidRelLimit = static_cast<int16_t>(c.stopMidLimit);
        stop.ShortRelLimit = static_cast<int16_t>(c.stopShortLimit);
        // A copy taken before the dialog runs. A refused OK followed by Cancel must leave the stop
        // equal to it.
        const OrgStopCommon before = stop;
        std::vector<Step> steps = {[&](DE_Pipmod& d) {
                                       for (const auto& text : c.texts)
                                           SendText(&d, text.first, text.second);
                                       for (const auto& spin : c.spins)
                                           SendSpin(&d, spin.first, spin.second);
                                   },
                                   [](DE_Pipmod& d) { SendButton(&d, wxID_OK); }};
        // A refused OK keeps the dialog open, so a third step is needed. It checks the message and
        // focus, then presses Cancel, since ShowModal would otherwise never return.
        if (c.message != nullptr)
            steps.push_back([&](DE_Pipmod& d) {
                EXPECT_EQ(TestPrompt().asked.size(), 1u);
                if (!TestPrompt().asked.empty()) {
                    EXPECT_EQ(TestPrompt().asked[0].message, c.message);
                    EXPECT_EQ(TestPrompt().asked[0].caption, c.caption);
                }
                ExpectFocusOn(d, c.focus);
                // What the user entered is still there.
                EXPECT_EQ(Box(d, c.texts[0].first)->GetValue(), c.texts[0].second);
                SendButton(&d, wxID_CANCEL);
            });
        const int result = Run(stop, {0}, steps);
        if (c.message != nullptr) {
            EXPECT_EQ(result, wxID_CANCEL);
            // The refused OK wrote nothing, and Cancel after it writes nothing either.
            ExpectSameStop(stop, before);
        } else {
            EXPECT_EQ(result, wxID_OK);
            // An accepted OK, including "." in the long box where no such file is checked, shows
            // no message.
            EXPECT_TRUE(TestPrompt().asked.empty());
        }
    }
}

TEST_F(PipeSettingsDlgGui, OkStoresTheLongReleaseSwitchAsItStands)
{
    OrgStopCommon stop = MakeStop();
    stop.LongRelFile = {".", "", ""};
    // Pipe 0 already holds "." and pipe 1 an empty name; pipe 2 is not selected.
    const int result = Run(stop, {0, 1},
                           {[](DE_Pipmod& d) { SendText(&d, DE_Pipmod::ID_Long, "."); },
                            [](DE_Pipmod& d) { SendButton(&d, wxID_OK); }});
    EXPECT_EQ(result, wxID_OK);
    // Typing "." stores it in both selected pipes as typed, while pipe 2 keeps its empty name.
    EXPECT_EQ(stop.LongRelFile, (std::vector<wxString>{".", ".", ""}));
}

TEST_F(PipeSettingsDlgGui, BrowsingFillsTheFullPathAndOkStoresItRelative)
{
    struct Case {
        const char* name;
        int browse, box;
        wxString chosen; // inside organDir
        wxString startFolder, proposed;
        wxString stored;
    };
    // In each case the chooser starts in the disposition folder. For the main box it proposes the
    // current "a.wav". The empty long box proposes nothing. In the cancelled case the chooser
    // answers an empty path, so the box stays empty and the stored field is left as it was.
    const Case cases[] = {
        {"main file in a sub-folder", DE_Pipmod::ID_BrowseMain, DE_Pipmod::ID_Main,
         "organ/sub/x.wav", "organ", "a.wav", "sub/x.wav"},
        {"empty long box starts at the main file", DE_Pipmod::ID_BrowseLong, DE_Pipmod::ID_Long,
         "outside/y.wav", "organ", "", "../outside/y.wav"},
        {"cancelled", DE_Pipmod::ID_BrowseMid, DE_Pipmod::ID_Mid, "", "organ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompt& prompt = TestPrompt();
        // Records from earlier cases are removed, so that exactly one chooser is counted per case.
        prompt.choosers.clear();
        const wxString full =
            c.chosen.empty() ? wxString() : wxString::FromUTF8(organDir.Path()) + "/" + c.chosen;
        // The scripted chooser will answer the next file request with this full path, or with an
        // empty one when the case cancels.
        prompt.ChooseFiles({full});
        OrgStopCommon stop = MakeStop();
        // Gives pipe 0 a middle limit, so a middle release file set through browsing would pass
        // OK's limit check.
        stop.PipeMidRelLimit[0] = 100;
        const int result = Run(stop, {0},
                               {[&](DE_Pipmod& d) { SendButton(&d, c.browse); },
                                [&](DE_Pipmod& d) {
                                    // The box shows the chosen path in full; it is made relative
                                    // to the disposition folder only when OK stores it.
                                    EXPECT_EQ(Box(d, c.box)->GetValue(), full);
                                    EXPECT_TRUE(Normal(d, c.box));
                                    SendButton(&d, wxID_OK);
                                }});
        EXPECT_EQ(result, wxID_OK);
        ASSERT_EQ(prompt.choosers.size(), 1u);
        EXPECT_EQ(prompt.choosers[0].title, "Select a file");
        EXPECT_EQ(prompt.choosers[0].wildcard, "Pipe files (*.WAV)|*.wav|All files (*.*)|*.*");
        EXPECT_EQ(prompt.choosers[0].folder,
                  wxString::FromUTF8(organDir.Path()) + "/" + c.startFolder);
        EXPECT_EQ(prompt.choosers[0].proposed, c.proposed);
        // Picks the stop field that the case's box writes to: the main box writes the pipe file,
        // the long box the long release, and any other box the middle release.
        const std::vector<wxString>* field = c.box == DE_Pipmod::ID_Main   ? &stop.Pipe
                                             : c.box == DE_Pipmod::ID_Long ? &stop.LongRelFile
                                                                           : &stop.MidRelFile;
        const wxString before = c.box == DE_Pipmod::ID_Main ? "a.wav" : "";
        // When nothing was chosen, the field must still hold what MakeStop gave it: "a.wav" for
        // the main file and an empty name otherwise.
        EXPECT_EQ((*field)[0], c.stored.empty() ? before : c.stored);
    }
}

TEST_F(PipeSettingsDlgGui, CancelAfterEditsLeavesTheStopAsItWas)
{
    OrgStopCommon stop = MakeStop();
    stop.PipeAmpli = {80, 100, 120};
    const OrgStopCommon before = stop;
    // All three pipes are selected, and their amplitudes differ, so the amplitude starts blank
    // before it is overwritten.
    const int result = Run(stop, {0, 1, 2},
                           {[](DE_Pipmod& d) {
                                SendText(&d, DE_Pipmod::ID_Main, "sub/x.wav");
                                SendText(&d, DE_Pipmod::ID_Long, "m.wav");
                                SendSpin(&d, DE_Pipmod::ID_Amplitude, 500);
                                SendSpin(&d, DE_Pipmod::ID_Cent, -100);
                                SendSpin(&d, DE_Pipmod::ID_MidLimit, 40);
                            },
                            [](DE_Pipmod& d) { SendButton(&d, wxID_CANCEL); }});
    EXPECT_EQ(result, wxID_CANCEL);
    // Cancel discards every edit, including the ones to the main file and to the middle limit.
    ExpectSameStop(stop, before);
}

} // namespace

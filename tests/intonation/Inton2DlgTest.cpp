// The stop intonation dialog on a small organ of the test's own: its rows,
// ids and ranges, the Average and Each rows, the buttons and every way out.
#include "intonation/Inton2Dlg.h"

#include "files/OrgFile.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/RecordingFrameLink.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <set>

namespace {

class Inton2DlgGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        settings.Open();
        organ.FirstManual = organ.LastManual = 1;
        for (int g = 0; g < 2; ++g)
            organ.Windchests.push_back(std::make_unique<OrgWindchest>());
        theOrgan = &organ;
        manual = &organ.Manuals[1];
        manual->firstMidiNote = 36;
        manual->name = "Great";
        SetPrompt(&prompt);
    }
    void TearDown() override
    {
        SetPrompt(nullptr);
        theOrgan = nullptr;
    }
    OrgStop& AddStop(int pipes, int firstPipe = 1)
    {
        auto owned = std::make_unique<OrgStop>();
        OrgStop& stop = *owned;
        stop.name = "Principal 8'";
        stop.manualIndex = 1;
        stop.WindchestGroup = 1;
        stop.NumberOfLogicalPipes = static_cast<int16_t>(pipes);
        stop.FirstAccessiblePipeLogicalPipeNumber = static_cast<int16_t>(firstPipe);
        stop.PipeVolume.assign(static_cast<size_t>(pipes), 100);
        stop.PipePanpot.assign(static_cast<size_t>(pipes), 64);
        stop.PipePitch.assign(static_cast<size_t>(pipes), 0);
        stop.PipeHFF.assign(static_cast<size_t>(pipes), 1);
        manual->stops.push_back(std::move(owned));
        return stop;
    }
    // A value change as the user makes it, on the slider or the spin box `id`.
    static void Move(Inton2Dlg& dlg, int id, int value)
    {
        ASSERT_NE(dlg.FindWindow(id), nullptr) << id;
        if (dynamic_cast<wxSlider*>(dlg.FindWindow(id)))
            SendSlider(&dlg, id, value);
        else
            SendSpin(&dlg, id, value);
    }
    static int Shown(Inton2Dlg& dlg, int id)
    {
        wxWindow* control = dlg.FindWindow(id);
        if (auto* slider = dynamic_cast<wxSlider*>(control))
            return slider->GetValue();
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(control))
            return spin->GetValue();
        ADD_FAILURE() << "no control " << id;
        return -9999;
    }
    static std::vector<wxString> Texts(wxWindow* root)
    {
        std::vector<wxString> texts;
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            if (auto* text = dynamic_cast<wxStaticText*>(w))
                texts.push_back(text->GetLabel());
            for (wxWindow* child : w->GetChildren())
                walk(child);
        };
        walk(root);
        return texts;
    }

    enum Exit { Ok, CancelButton, EscapeKey, CloseBox };

    // Opens the dialog on the stop AddStop made (4 pipes), edits pipe 1's
    // volume and pan and the stop's pitch when `edit` asks for it, leaves by
    // `exit` and checks that only OK kept the edit and that whatever was not
    // edited kept its stored value exactly.
    void LeaveBy(OrgStop& stop, Exit exit, bool edit)
    {
        const char* names[] = {"OK", "Cancel", "Escape", "close box"};
        SCOPED_TRACE(testing::Message() << names[exit] << (edit ? ", edited" : ", untouched"));
        stop.PipeVolume.assign(4, 100);
        stop.PipePanpot = {63, 0, 127, 64};
        stop.StopPitch = 0;
        organ.TuneSystem = 3;
        RecordingFrameLink frameLink;
        int result = 0;
        {
            Inton2Dlg dlg(nullptr, 1, 0);
            // Only a broken test gets here: the key typed never came.
            wxTimer guard;
            guard.Bind(wxEVT_TIMER, [&dlg](wxTimerEvent&) {
                if (!dlg.IsModal())
                    return;
                ADD_FAILURE() << "the dialog did not end";
                dlg.EndModal(wxID_ABORT);
            });
            std::vector<std::function<void()>> steps;
            if (edit)
                steps.push_back([&] {
                    Move(dlg, 215, 50);  // pipe 1's volume
                    Move(dlg, 108, 25);  // the stop's pitch
                    Move(dlg, 471, 100); // pipe 1's pan
                });
            steps.push_back([&, exit] {
                switch (exit) {
                case Ok:
                case CancelButton: {
                    wxCommandEvent click(wxEVT_BUTTON, exit == Ok ? wxID_OK : wxID_CANCEL);
                    click.SetEventObject(dlg.FindWindow(exit == Ok ? wxID_OK : wxID_CANCEL));
                    dlg.FindWindow(exit == Ok ? wxID_OK : wxID_CANCEL)
                        ->GetEventHandler()
                        ->ProcessEvent(click);
                    break;
                }
                case EscapeKey: {
                    // Without a window manager the keyboard follows the
                    // pointer: it goes onto the dialog, raised, first.
                    ASSERT_TRUE(PumpUntilShown(dlg, 10000));
                    dlg.Raise();
                    const wxPoint at = dlg.GetScreenRect().GetPosition() + wxPoint(20, 20);
                    wxUIActionSimulator sim;
                    sim.MouseMove(at);
                    ASSERT_TRUE(PumpUntilPointerAt(at, 10000));
                    sim.Char(WXK_ESCAPE);
                    guard.StartOnce(20000);
                    break;
                }
                case CloseBox:
                    dlg.Close();
                    break;
                }
            });
            QueueModalSteps(steps);
            result = dlg.ShowModal();
        }
        EXPECT_EQ(result, exit == Ok ? wxID_OK : wxID_CANCEL);
        const bool kept = edit && exit == Ok;
        EXPECT_EQ(stop.PipeVolume[1], kept ? 50 : 100);
        EXPECT_EQ(stop.PipePanpot[1], kept ? 127 : 0);
        EXPECT_EQ(stop.StopPitch, kept ? 25 : 0);
        EXPECT_EQ(stop.PipePanpot[0], 63) << "an untouched pan keeps its stored value";
        EXPECT_EQ(organ.Windchests[1]->Panpot.Load(), 63);
        EXPECT_EQ(organ.TuneSystem, exit == Ok ? 0 : 3);
        EXPECT_EQ(frameLink.modifications.size(), exit == Ok ? 1u : 0u);
    }

    TestSettings settings;
    OrgFile organ;
    OrgManual* manual = nullptr;
    ScriptedPrompt prompt;
};

// Types on the keyboard: a display of its own, where the key cannot reach
// another test's window.
class Inton2DlgInputGui : public Inton2DlgGui {};

TEST_F(Inton2DlgGui, WindowRowsIdsAndRangesOfASixtyOnePipeStop)
{
    AddStop(61);
    Inton2Dlg dlg(nullptr, 1, 0);
    EXPECT_EQ(dlg.GetTitle(), "Intonation settings");
    EXPECT_EQ(dlg.GetMinSize(), wxSize(850, 600));
    // 600 tall; wider than 850 where the pipe table's four columns need it.
    EXPECT_EQ(dlg.GetSize().y, 600);
    EXPECT_GE(dlg.GetSize().x, 850);
    ASSERT_EQ(dlg.PipeCount(), 61);

    const std::vector<wxString> texts = Texts(&dlg);
    const auto at = [&](const wxString& text) {
        return std::find(texts.begin(), texts.end(), text) - texts.begin();
    };
    // The lower grid: scale, "Average", scale, "Each C" .. "Each B", then the pipes.
    EXPECT_LT(at("Average"), at("Each C"));
    EXPECT_LT(at("Each C"), at("Each B"));
    EXPECT_LT(at("Each B"), at("36. C"));
    EXPECT_LT(at("36. C"), at("37. C#"));
    EXPECT_NE(at("96. C"), static_cast<long>(texts.size())) << "the last pipe's row";
    for (const char* t : {"MANUAL:", "STOP:", "Great", "Principal 8'", "Windchest #1", "Pitch:", "HF.filter"})
        EXPECT_NE(at(t), static_cast<long>(texts.size())) << t;

    struct Ids {
        int column, slider, spin, minimum, maximum;
    };
    const Ids columns[] = {{0, 214, 342, 20, 200}, {1, 470, 598, 0, 100}, {2, 726, 854, -1200, 1200},
                           {3, 982, 1110, 1, 100}};
    for (const Ids& c : columns)
        for (int pipe : {0, 1, 60}) {
            SCOPED_TRACE(testing::Message() << "column " << c.column << " pipe " << pipe);
            auto* slider = dynamic_cast<wxSlider*>(dlg.FindWindow(c.slider + pipe));
            auto* spin = dynamic_cast<wxSpinCtrl*>(dlg.FindWindow(c.spin + pipe));
            ASSERT_NE(slider, nullptr);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(slider, dlg.PipeSlider(c.column, pipe));
            EXPECT_EQ(spin, dlg.PipeSpin(c.column, pipe));
            EXPECT_EQ(slider->GetMin(), c.minimum);
            EXPECT_EQ(slider->GetMax(), c.maximum);
            EXPECT_EQ(spin->GetMin(), c.minimum);
            EXPECT_EQ(spin->GetMax(), c.maximum);
        }
    for (int id = 101; id <= 116; ++id)
        EXPECT_NE(dlg.FindWindow(id), nullptr) << id;
    for (int id = 117; id <= 212; ++id)
        EXPECT_NE(dlg.FindWindow(id), nullptr) << id;
    EXPECT_NE(dlg.FindWindow(1239), nullptr);
    EXPECT_NE(dlg.FindWindow(1240), nullptr);
}

// Pipes beyond the fixed ids of the first 128 get ids of their own: no id is
// used twice, and every pipe's controls work.
TEST_F(Inton2DlgGui, AStopOf192PipesShowsAndEditsEveryPipe)
{
    OrgStop& stop = AddStop(192, 1);
    manual->firstMidiNote = 0;
    Inton2Dlg dlg(nullptr, 1, 0);
    ASSERT_EQ(dlg.PipeCount(), 192);
    std::set<int> ids;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        if (dynamic_cast<wxSlider*>(w) || dynamic_cast<wxSpinCtrl*>(w))
            EXPECT_TRUE(ids.insert(w->GetId()).second) << "id used twice: " << w->GetId();
        for (wxWindow* child : w->GetChildren())
            walk(child);
    };
    walk(&dlg);
    EXPECT_EQ(ids.size(), size_t(2 * 4 * (192 + 1 + 12) + 2 * 4));
    for (int pipe : {127, 128, 191}) {
        Move(dlg, dlg.PipeSlider(Inton2Dlg::PitchColumn, pipe)->GetId(), -300);
        EXPECT_EQ(stop.PipePitch[static_cast<size_t>(pipe)], -300) << pipe;
        EXPECT_EQ(dlg.PipeSpin(Inton2Dlg::PitchColumn, pipe)->GetValue(), -300) << pipe;
    }
}

TEST_F(Inton2DlgGui, AverageShiftsEveryPipeWithinTheRange)
{
    OrgStop& stop = AddStop(2);
    stop.PipeVolume = {190, 100};
    Inton2Dlg dlg(nullptr, 1, 0);
    EXPECT_EQ(Shown(dlg, 109), 145);
    Move(dlg, 109, 165);
    EXPECT_EQ(stop.PipeVolume, (std::vector<int16_t>{200, 120}));
    EXPECT_EQ(Shown(dlg, 214), 200);
    EXPECT_EQ(Shown(dlg, 343), 120);
    EXPECT_EQ(Shown(dlg, 109), 160);
    EXPECT_EQ(Shown(dlg, 110), 160);
    // The spin box does the same.
    Move(dlg, 114, -100);
    EXPECT_EQ(stop.PipePitch, (std::vector<int16_t>{-100, -100}));
}

TEST_F(Inton2DlgGui, EachRowsShiftOnlyTheirPitchClass)
{
    // Logical pipe 6 on key 1: the first pipe sounds note 41, an F.
    OrgStop& stop = AddStop(24);
    stop.FirstAccessiblePipeLogicalPipeNumber = -4;
    {
        Inton2Dlg dlg(nullptr, 1, 0);
        Move(dlg, 117, 150); // Each C, volume
        for (int pipe = 0; pipe < 24; ++pipe)
            EXPECT_EQ(stop.PipeVolume[static_cast<size_t>(pipe)], (41 + pipe) % 12 == 0 ? 150 : 100)
                << pipe;
        EXPECT_EQ(Shown(dlg, 117), 150);
        EXPECT_EQ(Shown(dlg, 109), 104) << "the Average follows: (2 x 150 + 22 x 100) / 24";
    }

    // Five pipes: seven classes have none; their rows show nothing and do nothing.
    OrgStop& small = AddStop(5);
    Inton2Dlg few(nullptr, 1, 1);
    for (int n = 0; n < 12; ++n)
        for (int column = 0; column < 4; ++column) {
            auto* spin = dynamic_cast<wxSpinCtrl*>(few.FindWindow(129 + 24 * column + n));
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->IsEnabled(), n < 5) << n;
            if (n >= 5) {
                EXPECT_FALSE(few.FindWindow(117 + 24 * column + n)->IsEnabled());
                Move(few, 117 + 24 * column + n, 20);
            }
        }
    EXPECT_EQ(small.PipeVolume, std::vector<int16_t>(5, 100));
}

TEST_F(Inton2DlgGui, ClearAllAndOriginalValuesAskFirst)
{
    OrgStop& stop = AddStop(3);
    stop.PipeVolume = {150, 60, 100};
    stop.PipePitch = {10, 20, 30};
    stop.StopVolume = 80;
    Inton2Dlg dlg(nullptr, 1, 0);
    const auto press = [&](int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        dlg.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
    };

    prompt.Answer({wxNO});
    press(1240);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].message, "Set all values to defaults?");
    EXPECT_EQ(prompt.asked[0].caption, "Intonation");
    EXPECT_EQ(prompt.asked[0].style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
    EXPECT_EQ(stop.PipeVolume, (std::vector<int16_t>{150, 60, 100}));

    Move(dlg, 105, 120); // the stop's volume stays through Clear all
    prompt.Answer({wxYES});
    press(1240);
    EXPECT_EQ(stop.PipeVolume, std::vector<int16_t>(3, 100));
    EXPECT_EQ(stop.PipePitch, std::vector<int16_t>(3, 0));
    EXPECT_EQ(stop.StopVolume, 120);
    EXPECT_EQ(Shown(dlg, 726), 0);

    prompt.Answer({wxNO});
    press(1239);
    EXPECT_EQ(prompt.asked.back().message, "Restore original values (before this dialog opened)?");
    EXPECT_EQ(stop.PipeVolume, std::vector<int16_t>(3, 100));
    prompt.Answer({wxYES});
    press(1239);
    EXPECT_EQ(stop.PipeVolume, (std::vector<int16_t>{150, 60, 100}));
    EXPECT_EQ(stop.PipePitch, (std::vector<int16_t>{10, 20, 30}));
    EXPECT_EQ(stop.StopVolume, 80);
    EXPECT_EQ(Shown(dlg, 214), 150);
    EXPECT_EQ(Shown(dlg, 106), 80);
}

// Every way out of the dialog, with and without an edit: only OK keeps the
// edit, and whatever was not edited keeps its stored value exactly.
TEST_F(Inton2DlgGui, OnlyOkKeepsTheEditsAndEveryOtherWayPutsBackWhatWasFound)
{
    OrgStop& stop = AddStop(4);
    organ.Windchests[1]->Panpot = 63;
    for (Exit exit : {Ok, CancelButton, CloseBox})
        for (bool edit : {false, true})
            LeaveBy(stop, exit, edit);
}

TEST_F(Inton2DlgInputGui, TheEscapeKeyPutsBackWhatWasFound)
{
    OrgStop& stop = AddStop(4);
    organ.Windchests[1]->Panpot = 63;
    for (bool edit : {false, true})
        LeaveBy(stop, EscapeKey, edit);
}

TEST_F(Inton2DlgGui, AStopOnAMissingWindchestOpensWithoutThePanRow)
{
    OrgStop& stop = AddStop(2);
    stop.WindchestGroup = 9;
    Inton2Dlg dlg(nullptr, 1, 0);
    EXPECT_FALSE(dlg.FindWindow(103)->IsEnabled());
    EXPECT_FALSE(dlg.FindWindow(104)->IsEnabled());
    Move(dlg, 214, 70);
    EXPECT_EQ(stop.PipeVolume[0], 70);
}

} // namespace

// "Tremulant settings" opened from the demo organ's tremulant on the real
// frame: live values, Cancel restoring all twenty, OK keeping the controls'
// values, the controller buttons through the real MIDI event dialog and the
// hybrid output row.
#include "app/DemoFrameFixture.h"

#include "files/OrgFile.h"
#include "foundation/MidiFunctionName.h"
#include "model/OrgEngineLink.h"
#include "model/OrgTremulant.h"
#include "settings/MIDIListenDialog.h"
#include "settings/TremSettingsDlg.h"
#include "sound/OrgSound.h"
#include "sound/RenderBlock.h"
#include "sound/RenderTestSupport.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using Values = std::array<int32_t, TremSettingsDlg::ValueCount>;

class TremSettingsGui : public DemoFrameTest {
protected:
    void SetUp() override
    {
        DemoFrameTest::SetUp();
        if (!loaded)
            return;
        ASSERT_FALSE(theOrgan->Tremulants.empty());
        trem = theOrgan->Tremulants[0].get();
        // Distinct values everywhere, so that a lost or swapped field shows.
        TremSettingsDlg::WriteValues(*trem, opening);
    }

    // Opens the dialog from the tremulant's "&Intonation...", runs `edit` on
    // it and closes it with `answer`.
    void Run(const std::function<void(wxWindow*)>& edit, int answer)
    {
        QueueModalSteps({[this, edit] {
                             wxDialog* dialog = OpenModalDialog();
                             ASSERT_NE(dynamic_cast<TremSettingsDlg*>(dialog), nullptr);
                             title = dialog->GetTitle();
                             edit(dialog);
                         },
                         [answer] { SendButton(OpenModalDialog(), answer); }});
        trem->OnMenuCommand(OrgDispControl::MenuIntonation);
    }

    template <typename Control> static Control* Get(wxWindow* dialog, int id)
    {
        return dynamic_cast<Control*>(dialog->FindWindow(id));
    }

    const Values opening{300, 7,  9,  40, 20,  5,   6,   7,      2,  3,
                         4,   10, 11, 12, 100, 101, 102, 0x0340, 90, 270};
    OrgTremulant* trem = nullptr;
    wxString title;
};

TEST_F(TremSettingsGui, MovesAreLiveCancelRestoresAllAndOkKeepsTheControls)
{
    ASSERT_TRUE(loaded);
    Values live{};
    Run(
        [&](wxWindow* d) {
            EXPECT_EQ(Get<wxSpinCtrl>(d, TremSettingsDlg::IdPeriodSpin)->GetValue(), 300);
            EXPECT_EQ(Get<wxSpinCtrl>(d, TremSettingsDlg::IdPeriodSpin)->GetMin(), 150);
            EXPECT_EQ(Get<wxSpinCtrl>(d, TremSettingsDlg::IdPeriodSpin)->GetMax(), 500);
            for (int id : {TremSettingsDlg::IdPeriodMidi, TremSettingsDlg::IdAmpMidi,
                           TremSettingsDlg::IdTuneMidi})
                EXPECT_EQ(d->FindWindow(id)->GetLabel(), "MIDI...");
            // A slider scrolled: its spin and the tremulant follow at once.
            auto* amp = Get<wxSlider>(d, TremSettingsDlg::IdPeriodSlider + 3);
            amp->SetValue(77);
            wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, amp->GetId(), 77);
            scroll.SetEventObject(amp);
            amp->GetEventHandler()->ProcessEvent(scroll);
            EXPECT_EQ(Get<wxSpinCtrl>(d, TremSettingsDlg::IdPeriodSpin + 3)->GetValue(), 77);
            // A period typed beyond the range ends at its top everywhere.
            SendSpin(d, TremSettingsDlg::IdPeriodSpin, 1000);
            EXPECT_EQ(Get<wxSlider>(d, TremSettingsDlg::IdPeriodSlider)->GetValue(), 500);
            SendSpin(d, TremSettingsDlg::IdPeriodSpin + 2, 33);
            SendSpin(d, TremSettingsDlg::IdHybridOn, 45);
            trem->PeriodMidiCtrl = 99; // as a "MIDI..." button would
            live = TremSettingsDlg::ReadValues(*trem);
        },
        wxID_CANCEL);
    EXPECT_EQ(title, "Tremulant settings");
    EXPECT_EQ(live[0], 500);
    EXPECT_EQ(live[2], 33);
    EXPECT_EQ(live[3], 77);
    EXPECT_EQ(TremSettingsDlg::ReadValues(*trem), opening);
    // Cancel too leaves the user settings to be saved.
    EXPECT_TRUE(frame->IsSaveTimerRunning());

    Run(
        [&](wxWindow* d) {
            SendSpin(d, TremSettingsDlg::IdPeriodSpin, 1000);
            SendSpin(d, TremSettingsDlg::IdPeriodSpin + 4, 0);
            SendSpin(d, TremSettingsDlg::IdHybridOff, 300);
            trem->TuneMax = 55;
        },
        wxID_OK);
    Values kept = opening;
    kept[0] = 500;
    kept[4] = 0;
    kept[16] = 55;
    kept[19] = 300;
    EXPECT_EQ(TremSettingsDlg::ReadValues(*trem), kept);
}

TEST_F(TremSettingsGui, HybridRowShowsAndStoresTheOutputNote)
{
    ASSERT_TRUE(loaded);
    struct Case {
        int stored;
        bool checked;
        int channelItem;
        int data;
        std::function<void(wxWindow*)> edit;
        int expected;
    };
    const Case cases[] = {
        {0, false, 0, 0, [](wxWindow*) {}, 0},
        {0x0340, true, 2, 64, [](wxWindow*) {}, 0x0340},
        // A note without channel bits shows channel 1 and is stored with it.
        {0x0040, true, 0, 64, [](wxWindow*) {}, 0x0140},
        {0x0340, true, 2, 64, [](wxWindow* d) { SendCheck(d, TremSettingsDlg::IdHybrid, false); },
         0},
        {0, false, 0, 0,
         [](wxWindow* d) {
             SendCheck(d, TremSettingsDlg::IdHybrid, true);
             SendChoice(d, TremSettingsDlg::IdHybridChannel, 15);
             SendSpin(d, TremSettingsDlg::IdHybridData, 127);
         },
         0x107F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        trem->HCtrl = static_cast<int16_t>(c.stored);
        Run(
            [&](wxWindow* d) {
                EXPECT_EQ(Get<wxCheckBox>(d, TremSettingsDlg::IdHybrid)->GetValue(), c.checked);
                auto* channel = Get<wxChoice>(d, TremSettingsDlg::IdHybridChannel);
                EXPECT_EQ(channel->GetSelection(), c.channelItem);
                EXPECT_EQ(channel->GetCount(), 16u);
                EXPECT_EQ(Get<wxSpinCtrl>(d, TremSettingsDlg::IdHybridData)->GetValue(), c.data);
                for (int id : {TremSettingsDlg::IdHybridChannel, TremSettingsDlg::IdHybridData,
                               TremSettingsDlg::IdHybridOn, TremSettingsDlg::IdHybridOff})
                    EXPECT_EQ(d->FindWindow(id)->IsEnabled(), c.checked) << id;
                c.edit(d);
            },
            wxID_OK);
        EXPECT_EQ(trem->HCtrl, c.expected);
        EXPECT_EQ(trem->HOn, 90); // the angles as shown, box set or not
        EXPECT_EQ(trem->HOff, 270);
    }
}

TEST_F(TremSettingsGui, ControllerButtonsEditThroughTheMidiEventDialog)
{
    ASSERT_TRUE(loaded);
    // The engine's function table, when the frame runs without one.
    std::unique_ptr<OrgSound> sound;
    if (theSound == nullptr)
        sound = std::make_unique<OrgSound>();
    SetMidiGroupWord(14, 0x9A00); // command channel 11
    trem->AmpMidiChannel = 0;     // the command channel's
    struct Case {
        int button;
        wxString title;
        int shownEvent;
        std::function<void(MIDIListenDialog*)> edit;
        int answer;
    };
    struct Stored {
        int ctrl, channel, min, max;
    };
    auto fields = [this](int button) {
        switch (button) {
        case TremSettingsDlg::IdPeriodMidi:
            return Stored{trem->PeriodMidiCtrl, trem->PeriodMidiChannel, trem->PeriodMin,
                          trem->PeriodMax};
        case TremSettingsDlg::IdAmpMidi:
            return Stored{trem->AmpMidiCtrl, trem->AmpMidiChannel, trem->AmpMin, trem->AmpMax};
        default:
            return Stored{trem->TuneMidiCtrl, trem->TuneMidiChannel, trem->TuneMin, trem->TuneMax};
        }
    };
    std::vector<int> shown;
    std::vector<wxString> titles;
    auto open = [&](int button, const std::function<void(MIDIListenDialog*)>& edit, int answer,
                    int tremAnswer) {
        Run(
            [&](wxWindow* d) {
                QueueModalSteps({[&] {
                                     auto* listen =
                                         dynamic_cast<MIDIListenDialog*>(OpenModalDialog());
                                     ASSERT_NE(listen, nullptr);
                                     titles.push_back(listen->GetTitle());
                                     shown.push_back(listen->GetEvent());
                                     EXPECT_EQ(listen->GetKind(), ListenController);
                                     edit(listen);
                                 },
                                 [answer] { SendButton(OpenModalDialog(), answer); }});
                SendButton(d, button);
            },
            tremAnswer);
    };

    // Period: controller 5 - 1 on channel 2; a new controller with its channel.
    open(
        TremSettingsDlg::IdPeriodMidi,
        [](MIDIListenDialog* l) {
            EXPECT_TRUE(l->SetEvent(0xB20B));
            l->SetRange(20, 90, true);
        },
        wxID_OK, wxID_OK);
    EXPECT_EQ(titles.back(), "Tremolo period MIDI controller");
    EXPECT_EQ(shown.back(), 0xB104);
    Stored s = fields(TremSettingsDlg::IdPeriodMidi);
    EXPECT_EQ(s.ctrl, 12);
    EXPECT_EQ(s.channel, 3);
    EXPECT_EQ(s.min, 90); // down order swaps the ends
    EXPECT_EQ(s.max, 20);

    // Amplitude on channel 0 is offered on the command channel; "(nothing)"
    // clears controller and channel but keeps the range.
    open(
        TremSettingsDlg::IdAmpMidi,
        [](MIDIListenDialog* l) {
            EXPECT_TRUE(l->SetEvent(0));
            l->SetRange(30, 60, false);
        },
        wxID_OK, wxID_OK);
    EXPECT_EQ(titles.back(), "Tremolo volume MIDI controller");
    EXPECT_EQ(shown.back(), 0xBA05);
    s = fields(TremSettingsDlg::IdAmpMidi);
    EXPECT_EQ(s.ctrl, 0);
    EXPECT_EQ(s.channel, 0);
    EXPECT_EQ(s.min, 30);
    EXPECT_EQ(s.max, 60);

    // Pitch: a choice made, then Cancel of the tremulant dialog undoes it.
    const Stored before = fields(TremSettingsDlg::IdTuneMidi);
    open(
        TremSettingsDlg::IdTuneMidi, [](MIDIListenDialog* l) { EXPECT_TRUE(l->SetEvent(0xB001)); },
        wxID_OK, wxID_CANCEL);
    EXPECT_EQ(titles.back(), "Tremolo tune MIDI controller");
    EXPECT_EQ(shown.back(), 0xB306);
    s = fields(TremSettingsDlg::IdTuneMidi);
    EXPECT_EQ(s.ctrl, before.ctrl);
    EXPECT_EQ(s.channel, before.channel);
    EXPECT_EQ(s.min, before.min);
    EXPECT_EQ(s.max, before.max);
}

} // namespace

namespace {

// A held pipe on a group with the tremulant on, through the block renderer:
// the amplitude modulation set in the dialog is heard at once, and after
// Cancel the tremulant sounds as it did when the dialog opened.
TEST(TremSettingsHeardGui, AmplitudeMovesAreHeardAndCancelRestoresTheSound)
{
    PELMORA_REQUIRE_GUI();
    render_test::Organ o(2);
    o.organ.NumberOfWindchestGroups = 1;
    OrgWindchest& chest = *o.organ.Windchests[1];
    chest.NumberOfTremulants = 1;
    chest.Tremulants[0] = 0;
    o.organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
    OrgTremulant& trem = *o.organ.Tremulants[0];
    trem.Period = 150;
    trem.StartRate = 1;
    trem.AmpModDepth = 5;
    trem.state = OrgDrawstop::StateOn;
    PipeSamplePtr block = render_test::MakeBlock(1);
    o.Play(*block, 1);
    // Loudest over quietest 256-frame stretch of two tremulant periods.
    auto swing = [&o] {
        std::vector<float> out(2 * 13312);
        for (int done = 0; done < 13312; done += 1024)
            RenderBlock(out.data() + 2 * done, 1024, o.sound->ports[0]);
        double loud = 0, quiet = 1e30;
        for (size_t w = 0; w + 256 <= 13312; w += 256) {
            double e = 0;
            for (size_t i = w; i < w + 256; ++i)
                e += out[2 * i] * out[2 * i];
            loud = std::max(loud, e);
            quiet = std::min(quiet, e);
        }
        return std::sqrt(loud / std::max(quiet, 1e-12));
    };
    swing(); // past the tremulant's start
    const double opening = swing();
    double moved = 0;
    QueueModalSteps({[&] {
                         wxWindow* d = OpenModalDialog();
                         ASSERT_NE(dynamic_cast<TremSettingsDlg*>(d), nullptr);
                         SendSpin(d, TremSettingsDlg::IdPeriodSpin + 3, 100);
                         swing();
                         moved = swing();
                     },
                     [] { SendButton(OpenModalDialog(), wxID_CANCEL); }});
    {
        TremSettingsDlg dialog(nullptr, &trem);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_EQ(trem.AmpModDepth, 5);
    const double after = swing();
    EXPECT_GT(moved, opening * 1.5) << opening;
    EXPECT_NEAR(after, opening, opening * 0.05);
}

} // namespace

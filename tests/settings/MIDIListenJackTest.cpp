// The MIDI event dialog in the running program: the real frame with the demo
// organ, MIDI from a keyboard port of the test on a JACK server of its own.
// A stop's "&MIDI settings..." learns the key pressed on the keyboard, and the
// stop then follows that key.
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgStop.h"
#include "settings/MIDIListenDialog.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/EventPump.h"
#include "support/JackMidiTools.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/spinctrl.h>

#include <memory>

namespace {

class MIDIListenGuiJackThreads : public DemoJackFrame {
protected:
    // The program's MIDI inputs on JACK, its engine made but silent.
    MIDIListenGuiJackThreads()
    {
        jack.audio = false;
        jack.keys = true;
        jack.midi = JackParts::Midi::Inputs;
        jack.openSound = false;
    }
};

TEST_F(MIDIListenGuiJackThreads, AStopLearnsTheKeyPressedAndThenFollowsIt)
{
    OrgManual& manual = theOrgan->Manuals[theOrgan->FirstManual];
    ASSERT_FALSE(manual.stops.empty());
    OrgStop* stop = manual.stops[0].get();
    stop->SetState(false);
    ASSERT_FALSE(stop->IsOn());
    ASSERT_NE(stop->midiType, 0x90);

    wxString shown;
    int channel = 0, data = 0;
    bool heard = false;
    QueueModalSteps({
        [] { SendToggle(OpenModalDialog(), MIDIListenDialog::IdListen, true); },
        [&] {
            keys->Send({0x93, 0x3C, 0x40});
            keys->Send({0x83, 0x3C, 0x40});
            wxWindow* dialog = OpenModalDialog();
            auto* type = dynamic_cast<wxChoice*>(dialog->FindWindow(MIDIListenDialog::IdEvent));
            heard = PumpEventsUntil([&] { return type->GetStringSelection() == "9x Note On"; });
            shown = type->GetStringSelection();
            channel = dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(MIDIListenDialog::IdChannel))
                          ->GetValue();
            data =
                dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(MIDIListenDialog::IdData))->GetValue();
        },
        [] { SendButton(OpenModalDialog(), wxID_OK); },
    });
    // The stop's context menu command, as its "&MIDI settings..." item sends it.
    PelmorPanel* panel = frame->GetPanel();
    ASSERT_NE(panel, nullptr);
    panel->SetContextControl(stop);
    wxCommandEvent command(wxEVT_MENU, OrgDispControl::MenuMidiSettings);
    panel->GetEventHandler()->ProcessEvent(command);

    EXPECT_TRUE(heard);
    EXPECT_EQ(shown, "9x Note On");
    EXPECT_EQ(channel, 4);
    EXPECT_EQ(data, 60);
    EXPECT_EQ(stop->midiType, 0x90);
    EXPECT_EQ(stop->midiChannel, 4);
    EXPECT_EQ(stop->midiKey, 60);
    EXPECT_TRUE(frame->IsSaveTimerRunning()) << "the organ's settings were marked modified";
    EXPECT_FALSE(rig.engine->midiLearn.load());
    EXPECT_EQ(rig.engine->midiLearnTarget.load(), nullptr);

    // The key now draws the stop.
    keys->Send({0x93, 0x3C, 0x40});
    EXPECT_TRUE(PumpEventsUntil([&] { return stop->IsOn(); }));
}

} // namespace

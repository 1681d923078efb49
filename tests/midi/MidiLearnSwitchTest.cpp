// A dialog's hold on the engine's MIDI-learn switch: it sets and clears the
// switch, and when it goes it leaves no receiver behind that is its own.
#include "MidiTestSupport.h"

#include "midi/MidiLearnSwitch.h"

#include <wx/event.h>

#include <memory>

namespace {

class LearnSwitch : public MidiWorld {
protected:
    wxEvtHandler* Target() const { return sound->midiLearnTarget.load(); }
    bool Learning() const { return sound->midiLearn.load(); }

    wxEvtHandler dialog;
    wxEvtHandler laterDialog;
};

TEST_F(LearnSwitch, StartAndStopSetTheSwitchAndTheHolderTakesItsReceiverAlong)
{
    {
        MidiLearnSwitch learning(&dialog);
        EXPECT_FALSE(Learning());
        learning.Start();
        EXPECT_TRUE(Learning());
        EXPECT_EQ(Target(), &dialog);
        learning.Stop();
        EXPECT_FALSE(Learning());
        EXPECT_EQ(Target(), &dialog) << "the receiver stays until a later start replaces it";
        learning.Start();
    }
    EXPECT_FALSE(Learning());
    EXPECT_EQ(Target(), nullptr);
}

TEST_F(LearnSwitch, AHolderThatGoesLeavesAnotherDialogsReceiver)
{
    auto first = std::make_unique<MidiLearnSwitch>(&dialog);
    first->Start();
    MidiLearnSwitch second(&laterDialog);
    second.Start();
    first.reset();
    EXPECT_EQ(Target(), &laterDialog);
}

} // namespace

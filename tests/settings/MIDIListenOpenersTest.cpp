// The console controls' "&MIDI settings..." on the real frame with the demo
// organ reach the real MIDI event dialog: each opener's kind and title, and
// what OK stores (Cancel nothing).
#include "app/DemoFrameFixture.h"

#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "foundation/MidiFunctionName.h"
#include "model/OrgEnclosure.h"
#include "model/OrgStop.h"
#include "settings/MIDIListenDialog.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class MIDIListenOpenersGui : public DemoFrameTest {
protected:
    // Opens the dialog through `open`, notes its title and kind, runs `edit`
    // on it and ends it with `answer`; the opener's result.
    bool Run(const std::function<bool()>& open, const std::function<void(wxWindow*)>& edit,
             int answer)
    {
        QueueModalSteps({[this, edit] {
                             auto* dialog = dynamic_cast<MIDIListenDialog*>(OpenModalDialog());
                             ASSERT_NE(dialog, nullptr);
                             title = dialog->GetTitle();
                             kind = dialog->GetKind();
                             edit(dialog);
                         },
                         [answer] { SendButton(OpenModalDialog(), answer); }});
        return open();
    }

    wxString title;
    int kind = -1;
};

TEST_F(MIDIListenOpenersGui, EachControlOpensItsKindAndOkStoresWhatTheDialogShows)
{
    ASSERT_TRUE(loaded);
    SaveWhatTheLoadAskedFor();
    OrgConfig& config = *g_orgConfig;

    // A stop: Cancel changes nothing.
    OrgStop& stop = *theOrgan->Manuals[theOrgan->FirstManual].stops[0];
    const uint16_t stopType = stop.midiType;
    EXPECT_FALSE(Run([&] { return stop.EditMidiSettings(); },
                     [](wxWindow* d) { SendChoice(d, MIDIListenDialog::IdEvent, 2); },
                     wxID_CANCEL));
    EXPECT_EQ(title, stop.GetPlainName() + " drawstop MIDI settings");
    EXPECT_EQ(kind, ListenDrawstop);
    EXPECT_EQ(stop.midiType, stopType);
    EXPECT_FALSE(frame->IsSaveTimerRunning());

    // A general: a note on the command channel, inverted, with feedback.
    OrgFrameGeneral* general = theOrgan->GetCombination(1);
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(Run([&] { return general->EditMidiSettings(); },
                    [](wxWindow* d) {
                        SendChoice(d, MIDIListenDialog::IdEvent, 1);
                        SendSpin(d, MIDIListenDialog::IdData, 70);
                        SendCheck(d, MIDIListenDialog::IdInverted, true);
                        SendCheck(d, MIDIListenDialog::IdFeedback, true);
                    },
                    wxID_OK));
    EXPECT_EQ(title, general->GetPlainName() + " button settings");
    EXPECT_EQ(kind, ListenButton);
    EXPECT_EQ(general->midiType, 0x90);
    EXPECT_EQ(general->midiKey, 70);
    EXPECT_TRUE(general->midiInvert);
    EXPECT_EQ(general->feedback, 36);
    EXPECT_TRUE(frame->IsSaveTimerRunning());

    // An enclosure: its input function's controller and range.
    ASSERT_FALSE(theOrgan->Enclosures.empty());
    OrgEnclosure& enclosure = *theOrgan->Enclosures[0];
    const int enclosureFunction = enclosure.midiInputNumber + 1;
    EXPECT_TRUE(Run([&] { return enclosure.EditMidiSettings(); },
                    [](wxWindow* d) {
                        SendChoice(d, MIDIListenDialog::IdEvent, 1);
                        SendSpin(d, MIDIListenDialog::IdChannel, 3);
                        SendSpin(d, MIDIListenDialog::IdData, 11);
                        SendSpin(d, MIDIListenDialog::IdRangeHigh, 100);
                        SendCheck(d, MIDIListenDialog::IdDownOrder, true);
                    },
                    wxID_OK));
    EXPECT_EQ(title, MidiFunctionName(enclosureFunction));
    EXPECT_EQ(kind, ListenController);
    EXPECT_EQ(config.GetMidiGroup(enclosureFunction), 0xB20B);
    EXPECT_EQ(config.GetMidiMax(enclosureFunction), 100);
    EXPECT_TRUE(config.GetMidiDown(enclosureFunction));

    // A manual: its output port and its input function's transposition.
    OrgManual& manual = theOrgan->Manuals[theOrgan->FirstManual];
    const int manualFunction = manual.midiInput + 7;
    EXPECT_TRUE(Run([&] { return manual.EditMidiSettings(); },
                    [](wxWindow* d) {
                        SendChoice(d, MIDIListenDialog::IdEvent, 1);
                        SendSpin(d, MIDIListenDialog::IdChannel, 2);
                        SendSpin(d, MIDIListenDialog::IdData, -2);
                        SendSpin(d, MIDIListenDialog::IdOutPort, 2);
                    },
                    wxID_OK));
    EXPECT_EQ(title, MidiFunctionName(manualFunction));
    EXPECT_EQ(kind, ListenManual);
    EXPECT_EQ(manual.outPort, 2);
    EXPECT_EQ(config.GetMidiGroup(manualFunction), 0x918A);
}

} // namespace

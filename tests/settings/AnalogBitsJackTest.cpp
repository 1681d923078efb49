// Analog inputs from MIDI bits, and the tuning dialog's command test, in the
// running program: the real frame with the demo organ, MIDI from a keyboard
// port of the test and a lamp panel (jack_midi_dump) on a JACK server of the
// test's own. Two keys learned as the crescendo's bits 0 and 1 then move the
// crescendo to their levels, a level's output command reaches the panel, and
// so does the tuning dialog's start text when its "Test" is pressed.
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "settings/AnalogBitsDlg.h"
#include "settings/TuneSettingsDlg.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/EventPump.h"
#include "support/JackMidiTools.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Bytes = JackMidiBytes;

bool Received(JackMidiDump& dump, const Bytes& message)
{
    const std::vector<Bytes> messages = dump.Messages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

class AnalogBitsGuiJackThreads : public DemoJackFrame {
protected:
    // The program's MIDI on JACK, its engine made but silent.
    AnalogBitsGuiJackThreads()
    {
        jack.audio = false;
        jack.lamps = true;
        jack.keys = true;
        jack.midi = JackParts::Midi::InputsAndOutputs;
        jack.openSound = false;
    }
};

TEST_F(AnalogBitsGuiJackThreads, LearnedKeysMoveTheCrescendoAndALevelSendsItsNote)
{
    auto bits = [] { return dynamic_cast<AnalogBitsDlg*>(OpenModalDialog()); };
    auto data = [&](int bit) {
        return dynamic_cast<wxSpinCtrl*>(bits()->FindWindow(AnalogBitsDlg::IdData + bit))
            ->GetValue();
    };
    auto setRow = [&](int level, int pattern) {
        for (int b = 0; b < AnalogBitsDlg::BitCount; ++b) {
            wxCheckBox* box = bits()->BitBox(level, b);
            SendCheck(box->GetParent(), box->GetId(), (pattern >> b & 1) != 0);
        }
    };
    bool learned0 = false, learned1 = false;
    QueueModalSteps({
        // The keys stay down until the dialog is closed: a release would be
        // learned by the next row.
        [&] {
            SendToggle(bits(), AnalogBitsDlg::IdLearn + 0, true);
            keys->Send({0x90, 60, 100});
            learned0 = PumpEventsUntil([&] { return bits()->LearnRow() < 0 && data(0) == 60; });
        },
        [&] {
            SendToggle(bits(), AnalogBitsDlg::IdLearn + 1, true);
            keys->Send({0x90, 62, 100});
            learned1 = PumpEventsUntil([&] { return bits()->LearnRow() < 0 && data(1) == 62; });
        },
        [&] {
            // Pattern 0 (no key) level 0, bit 0 level 5, bit 1 level 10, both 31.
            setRow(0, 0);
            setRow(5, 1);
            setRow(10, 2);
            setRow(31, 3);
            SendChoice(bits(), AnalogBitsDlg::IdOutChannel + 10,
                       AnalogBitsDlg::OutFirstChannel + 1);
            SendSpin(bits(), AnalogBitsDlg::IdOutData + 10, 70);
            SendButton(bits(), wxID_OK);
        },
    });
    {
        AnalogBitsDlg dialog(frame, "Crescendo setup", 0);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    ASSERT_TRUE(learned0);
    ASSERT_TRUE(learned1);
    EXPECT_EQ(engine->analogBits.GetBitEvent(0, 0), 0x903C);
    EXPECT_EQ(engine->analogBits.GetBitEvent(0, 1), 0x903E);
    // Released now, the keys change no pattern: the bits were off already.
    keys->Send({0x80, 60, 0});
    keys->Send({0x80, 62, 0});

    struct Step {
        Bytes key;
        int level;
    };
    const Step steps[] = {
        {{0x90, 60, 100}, 5}, {{0x80, 60, 0}, 0}, {{0x90, 62, 100}, 10}, {{0x90, 60, 90}, 31}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.level);
        const int value = step.level * 4 + step.level / 8;
        keys->Send(step.key);
        EXPECT_TRUE(PumpEventsUntil([&] {
            return engine->analogBits.GetInputValue(0) == value &&
                   theOrgan->Crescendo.value == (32 * value + 64) >> 7;
        })) << "value "
            << engine->analogBits.GetInputValue(0) << " step " << theOrgan->Crescendo.value;
    }
    // Passing level 10 upward sent its command: channel 2, note 70, velocity 64.
    EXPECT_TRUE(PumpEventsUntil([&] { return Received(*rig.lamps, {0x91, 70, 64}); }));

    // The tuning dialog's "Test" sends its text at once.
    TuneSettingsDlg tuning(frame);
    SendText(&tuning, TuneSettingsDlg::IdStartText, "90 45 40");
    SendButton(&tuning, TuneSettingsDlg::IdStartTest);
    EXPECT_TRUE(PumpEventsUntil([&] { return Received(*rig.lamps, {0x90, 0x45, 0x40}); }));
    EXPECT_TRUE(TestPrompt().asked.empty());
}

} // namespace

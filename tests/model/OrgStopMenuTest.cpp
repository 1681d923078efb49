// The drawstop context menus and the dialogs they open: MIDI settings and
// shortcut key (through recording dialog doubles), and the stop's extra
// intonation entry.
#include "ModelTestDoubles.h"

#include "model/ControlTestSupport.h"
#include "model/OrgControlHooks.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "foundation/MidiFunctionName.h"
#include "model/MIDIListenRunner.h"
#include "support/ScriptedMidiListen.h"
#include "support/ScriptedShortcutDlg.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from a drawstop with a MIDI assignment whose channel 0 means "use the command
// channel", and a command-channel hook that reports 5. The underscore and the '|' in the name both
// appear as spaces in the dialog titles and labels checked below.
class DrawstopDialogs : public OrganTest {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        ControlHooks().commandChannel = [] { return 5; };
        stop.name = "Open_Diapason|8'";
        stop.midiKey = 40;
        stop.midiKey2 = 255;
        stop.midiChannel = 0;
        stop.midiType = 0x90;
        stop.feedback = 0x0230;
        stop.shortcutKey = 0x1A5;
    }

    model_doubles::CallLog log;
    model_doubles::RecordingFrame frame{log};
    OrgStop stop;
};

TEST_F(DrawstopDialogs, MidiSettingsOnTheCommandChannelAreStoredOnOk)
{
    ScriptedMidiListen dialog;
    dialog.answer.event = 0xB37F; // controller 127 on channel 4 (from 1)
    dialog.answer.value = 12;
    dialog.answer.feedback = 0x0311;
    dialog.answer.inverted = true;
    // EditMidiSettings returns true when the dialog is confirmed, and only then writes the answer
    // back.
    EXPECT_TRUE(stop.EditMidiSettings());
    EXPECT_EQ(dialog.Last().title, "Open Diapason 8' drawstop MIDI settings");
    EXPECT_EQ(dialog.Last().kind, ListenDrawstop);
    // The preset packs the type 0x90, the channel nibble 5 and key 40 (0x28) into 0x9528. The
    // nibble comes from the command-channel hook because midiChannel is 0.
    EXPECT_EQ(dialog.Last().preset.event, 0x9528);
    EXPECT_EQ(dialog.Last().preset.value, 255);
    EXPECT_EQ(dialog.Last().preset.feedback, 0x0230);
    EXPECT_FALSE(dialog.Last().preset.inverted);

    // The answer 0xB37F is split back into its parts: low byte 0x7F gives midiKey 127, the high
    // nibble gives type 0xB0, nibble 3 is stored as midiChannel 4, and the answer's value lands in
    // midiKey2.
    EXPECT_EQ(stop.midiKey, 127);
    EXPECT_EQ(stop.midiKey2, 12);
    EXPECT_EQ(stop.midiChannel, 4);
    EXPECT_EQ(stop.midiType, 0xB0);
    EXPECT_EQ(stop.feedback, 0x0311);
    EXPECT_TRUE(stop.midiInvert);
    // A confirmed edit marks the organ modified exactly once, with the arguments true,false.
    EXPECT_EQ(log, (model_doubles::CallLog{"SetModified(true,false)"}));
}

// Confirming the very event the dialog was preset with still stores channel 6 (nibble 5 plus one).
// From then on the drawstop keeps that channel instead of following the command channel.
TEST_F(DrawstopDialogs, CommandChannelBecomesTheDrawstopsOwn)
{
    ScriptedMidiListen dialog;
    dialog.answer.event = 0x9528;
    dialog.answer.value = 255;
    stop.EditMidiSettings();
    EXPECT_EQ(stop.midiChannel, 6);
    EXPECT_EQ(stop.midiKey2, 255);

    stop.midiChannel = 16; // a channel of its own is shown as it is
    stop.EditMidiSettings();
    // Channel 16 is shown as nibble 0xF, one below the stored 1-based channel.
    EXPECT_EQ(dialog.Last().preset.event, 0x9F28);
}

TEST_F(DrawstopDialogs, CancelChangesAndMarksNothing)
{
    ScriptedMidiListen midi;
    midi.confirm = false;
    // If this answer were stored, it would change the type, the key and the channel, so unchanged
    // fields prove that nothing was written.
    midi.answer.event = 0xC001;
    const OrgStop before = stop;
    EXPECT_FALSE(stop.EditMidiSettings());
    EXPECT_EQ(stop.midiKey, before.midiKey);
    EXPECT_EQ(stop.midiChannel, before.midiChannel);
    EXPECT_EQ(stop.midiType, before.midiType);
    EXPECT_EQ(stop.feedback, before.feedback);
    EXPECT_EQ(stop.shortcutKey, before.shortcutKey);
    // A cancelled dialog leaves the frame log empty, so nothing is marked modified.
    EXPECT_TRUE(log.empty());
}

using DrawstopDialogsGui = DrawstopDialogs;

TEST_F(DrawstopDialogsGui, ShortcutDialogShowsTheLowByteAndStoresTheChoiceOnOkOnly)
{
    PELMORA_REQUIRE_GUI();
    ScriptedShortcutDlg dialog;
    // The first run is cancelled: the key stays 0x1A5 and nothing is logged.
    dialog.confirm = false;
    stop.OnMenuCommand(OrgDispControl::MenuShortcut);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(stop.shortcutKey, 0x1A5);
    EXPECT_TRUE(log.empty());

    dialog.confirm = true;
    stop.shortcutKey = 0x17A; // low byte 122: Shift+Z
    // The scripted dialog runs this before confirming. Entry 5 with Shift and without Ctrl is
    // stored as 0x65, so the old value's high byte does not survive.
    dialog.choose = [](ShortcutDlg& d) {
        d.keyChoice->SetSelection(5);
        d.shiftBox->SetValue(true);
        d.ctrlBox->SetValue(false);
    };
    stop.OnMenuCommand(OrgDispControl::MenuShortcut);
    EXPECT_EQ(dialog.title, "Shortcut setting");
    EXPECT_EQ(dialog.label, "Open Diapason 8'");
    EXPECT_EQ(dialog.shownCode, 122);
    EXPECT_EQ(stop.shortcutKey, 0x65);
    EXPECT_EQ(log, (model_doubles::CallLog{"SetModified(true,false)"}));
}

// A coupler's MIDI-settings command opens the drawstop-kind listen dialog. The intonation command
// and an unknown id such as 4711 open nothing and mark nothing.
TEST_F(DrawstopDialogs, MenuCommandsReachTheirDialogs)
{
    ScriptedMidiListen midi;
    midi.confirm = false;
    OrgCoupler coupler;
    coupler.OnMenuCommand(OrgDispControl::MenuMidiSettings);
    ASSERT_EQ(midi.runs.size(), 1u);
    EXPECT_EQ(midi.Last().kind, ListenDrawstop);
    // Clearing the recorded runs lets the final check see only what the next two commands do.
    midi.runs.clear();
    coupler.OnMenuCommand(OrgDispControl::MenuIntonation); // no intonation for a coupler
    coupler.OnMenuCommand(4711);
    EXPECT_TRUE(midi.runs.empty());
    EXPECT_TRUE(log.empty());
}

using DrawstopMenusGui = OrganTest;

// The coupler menu carries ids 1001 and 1002, and the stop menu adds 1003 for intonation. Each
// ShowContextMenu first sets the panel's context control and then pops the menu up, which gives
// the four logged calls in that order.
TEST_F(DrawstopMenusGui, DrawstopAndStopMenus)
{
    PELMORA_REQUIRE_GUI();
    model_doubles::CallLog log;
    RecordingPanelLink panel(log);
    OrgCoupler coupler;
    coupler.ShowContextMenu(nullptr);
    EXPECT_EQ(panel.contextControl, &coupler);
    EXPECT_EQ(panel.menuItems, (std::vector<std::pair<int, wxString>>{
                                   {1001, "&MIDI settings..."}, {1002, "&Shortcut..."}}));
    OrgStop stop;
    stop.ShowContextMenu(nullptr);
    EXPECT_EQ(panel.contextControl, &stop);
    EXPECT_EQ(panel.menuItems,
              (std::vector<std::pair<int, wxString>>{
                  {1001, "&MIDI settings..."}, {1002, "&Shortcut..."}, {1003, "&Intonation..."}}));
    EXPECT_EQ(log, (model_doubles::CallLog{"SetContextControl", "PopupMenu", "SetContextControl", "PopupMenu"}));
}

} // namespace

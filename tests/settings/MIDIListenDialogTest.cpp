// The MIDI event dialog: the event word shown and read back for every listen
// kind, its optional sections, learning from messages that come through the
// real MIDI dispatcher into its modal loop, and the controls' openers that
// reach it through the real dialog.
#include "settings/MIDIListenDialog.h"

#include "foundation/MidiFunctionName.h"
#include "midi/MidiDispatch.h"
#include "model/MIDIListenRunner.h"
#include "model/OrgEngineLink.h"
#include "model/OrgModel.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- The event words' helpers -----------------------------------------------

TEST(MidiEventWords, TypeChannelAndListenKindTexts)
{
    // Each row gives an event word, a listen kind and the type text expected for that pair; an
    // empty text means the kind does not offer that type, e.g. 0x9024 is "9x Note On" for kind 1
    // but has no text for kind 0, and 0xE000 has none for kind 2.
    struct TypeCase {
        int event, kind;
        const char* text;
    };
    const TypeCase types[] = {
        {0xC005, 0, ""}, {0xC005, 2, "Cx Program Change"}, {0x9024, 1, "9x Note On"},
        {0x9024, 0, ""}, {0xB107, 0, "Bx Controller"},     {0xE000, 2, ""},
    };
    for (const TypeCase& c : types)
        EXPECT_EQ(MidiEventTypeText(c.event, c.kind), c.text)
            << std::hex << c.event << " kind " << c.kind;
    // A word whose top nibble is zero, whether 0 itself or 0x0005, reads "(nothing)" for every
    // kind from 0 to 6, so the type text follows the top nibble.
    for (int kind = 0; kind <= 6; ++kind) {
        EXPECT_EQ(MidiEventTypeText(0, kind), "(nothing)") << kind;
        EXPECT_EQ(MidiEventTypeText(0x0005, kind), "(nothing)") << kind;
    }

    // The channel text is the second nibble plus one: 0x9F24 has nibble F, 15, so "16", and 0x0005
    // has nibble 0, so "1"; only the zero word gets no channel text.
    EXPECT_EQ(MidiChannelText(0), "");
    EXPECT_EQ(MidiChannelText(0x9F24), "16");
    EXPECT_EQ(MidiChannelText(0x0005), "1");

    // Pairs of function number and the listen kind it maps to; runs of functions that share a kind
    // are checked at both ends, e.g. 16 and 26 both give 6 and 30 and 45 both give 5, and the last
    // two pairs check numbers outside those runs.
    const std::pair<int, int> kinds[] = {
        {0, 2},  {1, 2},  {2, 0},  {7, 0},  {8, 1},  {13, 1}, {14, 3}, {15, 2}, {16, 6},  {26, 6},
        {27, 0}, {28, 2}, {29, 2}, {30, 5}, {37, 5}, {45, 5}, {46, 0}, {47, 0}, {48, 48}, {-1, -1}};
    for (const auto& [function, kind] : kinds)
        EXPECT_EQ(MidiFunctionListenKind(function), kind) << "function " << function;
}

// --- The dialog -------------------------------------------------------------

// A MIDI message word as the input delivers it: status | data1 << 8 | data2 << 16.
int Message(int status, int data1, int data2)
{
    // For example Message(0x93, 0x3C, 0x40) is 0x403C93: the status in the low byte, then the key,
    // then the velocity.
    return status | data1 << 8 | data2 << 16;
}

// Fixture with helpers that read the dialog's controls by id; gtest builds a new fixture for each
// test, so each test gets a fresh engine through the sound member.
class MIDIListenDialogGui : public ::testing::Test {
protected:
    void SetUp() override { PELMORA_REQUIRE_GUI(); }
    // Tests that point the global organ model at a local OrgModel would otherwise leave it
    // pointing at a dead object for the next test.
    void TearDown() override { theOrganModel = nullptr; }

    // dynamic_cast gives null when the id names no window or a control of another type, so a wrong
    // id shows up as a null result rather than a bad cast.
    template <typename Control> static Control* Get(wxWindow* dialog, int id)
    {
        return dynamic_cast<Control*>(dialog->FindWindow(id));
    }
    static wxString Shown(wxWindow* dialog)
    {
        // The event type is read as the choice's selected text, which is empty when nothing is
        // selected.
        return Get<wxChoice>(dialog, MIDIListenDialog::IdEvent)->GetStringSelection();
    }
    static int Spin(wxWindow* dialog, int id) { return Get<wxSpinCtrl>(dialog, id)->GetValue(); }
    static bool Enabled(wxWindow* dialog, int id)
    {
        // IsThisEnabled reads the control's own enabled flag, not whether its parents are enabled.
        return dialog->FindWindow(id)->IsThisEnabled();
    }
    static bool Pressed(wxWindow* dialog, int id)
    {
        return Get<wxToggleButton>(dialog, id)->GetValue();
    }
    // Gives null when the modal dialog open at that moment is not a MIDIListenDialog, which Look
    // below checks for.
    static MIDIListenDialog* Open() { return dynamic_cast<MIDIListenDialog*>(OpenModalDialog()); }

    // The engine whose learn switch and routing words the dialog uses.
    std::unique_ptr<OrgSound> sound = std::make_unique<OrgSound>();
};

TEST_F(MIDIListenDialogGui, ShowsAndReadsBackAnEvent)
{
    // One row per dialog: the kind and event it is built with, what the event choice, channel and
    // data controls show, the data control's range and enabled state, and the word GetEvent reads
    // back.
    struct Case {
        int kind, event;
        const char* shown; // "" for no selection
        int channel, data, dataMin, dataMax;
        bool dataEnabled;
        int read;
    };
    // Worked rows: program change 0xC005 shows data 6 in 1..128, one more than the stored 5;
    // 0x928B for kind 1 shows data -1 because 0x8B is 139, which is -1 plus 140; 0xB512 for kind 3
    // disables the data and reads back 0xB500 with the data byte dropped. A type the kind does not
    // offer leaves the selection empty and reads back 0.
    const Case cases[] = {
        {2, 0xC005, "Cx Program Change", 1, 6, 1, 128, true, 0xC005},
        {0, 0x9024, "", 1, 0, -11, 127, true, 0}, // a note is not offered
        {0, 0xB078, "", 1, 0, -11, 127, true, 0}, // controller 120: channel mode
        {2, 0xF005, "", 1, 0, -11, 127, true, 0}, // a system message
        {1, 0x928B, "9x Note On", 3, -1, -11, 11, true, 0x928B},
        {3, 0xB512, "Bx Controller", 6, 0, -11, 127, false, 0xB500},
        {4, 0x9130, "9x Note On", 2, 48, 0, 127, true, 0x9130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " event " << std::hex << c.event);
        MIDIListenDialog dialog(nullptr, "test", c.event, c.kind, 255);
        EXPECT_EQ(Shown(&dialog), c.shown);
        // An empty expected text could also match a selected empty entry, so the selection index
        // is checked to be wxNOT_FOUND as well.
        if (*c.shown == '\0')
            EXPECT_EQ(Get<wxChoice>(&dialog, MIDIListenDialog::IdEvent)->GetSelection(),
                      wxNOT_FOUND);
        EXPECT_EQ(Spin(&dialog, MIDIListenDialog::IdChannel), c.channel);
        EXPECT_EQ(Spin(&dialog, MIDIListenDialog::IdData), c.data);
        EXPECT_EQ(Get<wxSpinCtrl>(&dialog, MIDIListenDialog::IdData)->GetMin(), c.dataMin);
        EXPECT_EQ(Get<wxSpinCtrl>(&dialog, MIDIListenDialog::IdData)->GetMax(), c.dataMax);
        EXPECT_EQ(Enabled(&dialog, MIDIListenDialog::IdData), c.dataEnabled);
        EXPECT_EQ(dialog.GetEvent(), c.read);
    }

    // A refused word changes nothing that is shown.
    MIDIListenDialog dialog(nullptr, "test", 0xB107, 2, 255);
    // The refused words: 0xB178 is controller 0x78, 120, beyond the 119 a controller accepts
    // below; 0xB07F is controller data 127; 0xF000 and 0xF7FF have the F type; and 0x9324 + 0x6000
    // is 0xF324, also of the F type. After each refusal the first word 0xB107 still reads back.
    for (int refused : {0xB178, 0xB07F, 0xF000, 0xF7FF, 0x9324 + 0x6000}) {
        EXPECT_FALSE(dialog.SetEvent(refused)) << std::hex << refused;
        EXPECT_EQ(dialog.GetEvent(), 0xB107) << std::hex << refused;
    }
}

TEST_F(MIDIListenDialogGui, EveryOfferedEventSurvivesSetAndGet)
{
    // Round-trips every type each of these kinds offers: SetEvent must accept each word and
    // GetEvent must return it unchanged.
    for (int kind : {0, 1, 2, 4, 6}) {
        MIDIListenDialog dialog(nullptr, "test", 0, kind, 255);
        const MidiEventTypeList types = BuildMidiEventTypeList(kind);
        // The loop starts at index 1, so the list's first entry is never set.
        for (int t = 1; t < types.count; ++t) {
            const int type = types.codes[t];
            // The data ranges follow the previous test: the manual kind takes -11..11, a
            // controller type 0..119, and every other type 0..127.
            const int lowest = kind == ListenManual ? -11 : 0;
            const int highest = kind == ListenManual ? 11 : type == 0xB000 ? 119 : 127;
            // Channel and data are separate fields: every channel with the
            // ends of the data, every data on the first and the last channel.
            std::vector<std::pair<int, int>> pairs;
            for (int channel = 1; channel <= 16; ++channel)
                for (int data : {lowest, 1, highest})
                    pairs.emplace_back(channel, data);
            for (int data = lowest; data <= highest; ++data)
                for (int channel : {1, 16})
                    pairs.emplace_back(channel, data);
            for (const auto& [channel, data] : pairs) {
                // Negative data is stored as data plus 140, e.g. -11 becomes 129 and -1 becomes
                // 139, so type 0x9000 on channel 16 with data -1 gives 0x9F8B.
                const int word = type | (channel - 1) << 8 | (data < 0 ? data + 140 : data);
                // ASSERT ends the test at the first failing word instead of repeating the failure
                // for every pair after it.
                ASSERT_TRUE(dialog.SetEvent(word)) << kind << " " << std::hex << word;
                ASSERT_EQ(dialog.GetEvent(), word) << "kind " << kind << " " << std::hex << word;
            }
        }
    }
}

TEST_F(MIDIListenDialogGui, AButtonTakesItsChannelFromTheCommandChannelOrItsManual)
{
    // Nibble A of 0x9A00 is 10, so channel 11; likewise 0x9300 gives channel 4 and 0x9500 channel
    // 6.
    SetMidiGroupWord(14, 0x9A00); // command channel 11
    SetMidiGroupWord(9, 0x9300);  // manual input 2 on channel 4
    SetMidiGroupWord(8, 0x9500);
    // The organ lives on this test's stack; TearDown clears theOrganModel so the pointer to this
    // local does not reach later tests.
    OrgModel organ;
    organ.FirstManual = 1;
    organ.LastManual = 2;
    organ.Manuals[1].midiInput = 2;
    organ.Manuals[2].midiInput = 1;
    theOrganModel = &organ;

    struct Case {
        int event, param, read;
    };
    // In this table the note and controller words take channel 11 from function 14 whatever their
    // own channel or param, while the program change words take the channel of the manual named by
    // param, and a param of -1 or 5, outside manuals 1..2, leaves the channel bits at 0.
    const Case cases[] = {
        {0x9524, -1, 0x9A24},                       // the channel field does not count
        {0xB307, 1, 0xBA07},  {0xC503, -1, 0xC003}, // no manual: channel bits 0
        {0xC503, 1, 0xC303},                        // manual 1 on input 2: function 9's channel
        {0xC503, 2, 0xC503},                        // manual 2 on input 1: function 8's
        {0xC503, 5, 0xC003},                        // not a manual of the organ
    };
    for (const Case& c : cases) {
        MIDIListenDialog dialog(nullptr, "test", c.event, ListenButton, c.param);
        EXPECT_EQ(dialog.GetEvent(), c.read) << std::hex << c.event << " param " << c.param;
    }
}

// The range, out port and switch-off sections are read even for kinds that build no controls for
// them; each getter then gives a neutral value.
TEST_F(MIDIListenDialogGui, OptionalSectionsReadNeutralWithoutTheirControls)
{
    // For each kind 2..6 the range reads 0..127, not down, and the out port 0; the switch-off data
    // reads 255 except for the drawstop, whose own switch-off controls are tested below.
    for (int kind = 2; kind <= 6; ++kind) {
        MIDIListenDialog dialog(nullptr, "test", 0x9024, kind, 255);
        int low = -1, high = -1;
        bool down = true;
        dialog.GetRange(&low, &high, &down);
        EXPECT_EQ(low, 0) << kind;
        EXPECT_EQ(high, 127) << kind;
        EXPECT_FALSE(down) << kind;
        EXPECT_EQ(dialog.GetOutPort(), 0) << kind;
        if (kind != ListenDrawstop)
            EXPECT_EQ(dialog.GetSwitchOffData(), 255) << kind;
    }
    // A switch-off value of 137 given to these kinds is not kept: they all read 255.
    for (int kind : {0, 2, 3, 5, 6}) {
        MIDIListenDialog dialog(nullptr, "test", 0, kind, 137);
        EXPECT_EQ(dialog.GetSwitchOffData(), 255) << kind;
    }
    // The manual's param 2 becomes its out port and is read back as 2.
    MIDIListenDialog manual(nullptr, "test", 0x9000, ListenManual, 2);
    EXPECT_EQ(manual.GetOutPort(), 2);
    MIDIListenDialog controller(nullptr, "test", 0xB007, ListenController, 255);
    // The controller kind has range controls, so the values set here come back from GetRange.
    controller.SetRange(10, 90, true);
    int low = 0, high = 0;
    bool down = false;
    controller.GetRange(&low, &high, &down);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 90);
    EXPECT_TRUE(down);
}

TEST_F(MIDIListenDialogGui, FeedbackIsOfferedOnlyWhenTheOpenerLoadsIt)
{
    // Each kind is checked three ways: never loaded, loaded with 0 and then ticked by hand, and
    // loaded with a word.
    for (int kind : {1, 4, 5, 6}) {
        SCOPED_TRACE(kind);
        // Without a SetFeedback call the feedback controls stay disabled and GetFeedback reads 0.
        MIDIListenDialog untouched(nullptr, "test", 0x9024, kind, 0);
        EXPECT_FALSE(Enabled(&untouched, MIDIListenDialog::IdFeedback));
        EXPECT_FALSE(Enabled(&untouched, MIDIListenDialog::IdFeedbackChannel));
        EXPECT_EQ(untouched.GetFeedback(), 0);

        MIDIListenDialog dialog(nullptr, "test", 0x9024, kind, 0);
        // SetFeedback(0) enables the tick box but leaves it unticked, with the data disabled.
        dialog.SetFeedback(0);
        EXPECT_TRUE(Enabled(&dialog, MIDIListenDialog::IdFeedback));
        EXPECT_FALSE(Get<wxCheckBox>(&dialog, MIDIListenDialog::IdFeedback)->GetValue());
        EXPECT_FALSE(Enabled(&dialog, MIDIListenDialog::IdFeedbackData));
        // Ticked showing channel 1, data 0 (which means no output): 36 proposed.
        SendCheck(&dialog, MIDIListenDialog::IdFeedback, true);
        EXPECT_TRUE(Enabled(&dialog, MIDIListenDialog::IdFeedbackData));
        EXPECT_EQ(Spin(&dialog, MIDIListenDialog::IdFeedbackData), 36);
        SendSpin(&dialog, MIDIListenDialog::IdFeedbackChannel, 2);
        // The feedback word is channel minus one in the high byte and data in the low byte:
        // channel 2 with the proposed 36 (0x24) gives 0x0124.
        EXPECT_EQ(dialog.GetFeedback(), 0x0124);
        SendCheck(&dialog, MIDIListenDialog::IdFeedback, false);
        EXPECT_FALSE(Enabled(&dialog, MIDIListenDialog::IdFeedbackChannel));
        // Unticking disables the channel again and reads 0, whatever channel and data were shown.
        EXPECT_EQ(dialog.GetFeedback(), 0);

        MIDIListenDialog loaded(nullptr, "test", 0x9024, kind, 0);
        // 0x0A40 splits into channel 10 plus one, 11, and data 0x40.
        loaded.SetFeedback(0x0A40);
        EXPECT_EQ(Spin(&loaded, MIDIListenDialog::IdFeedbackChannel), 11);
        EXPECT_EQ(Spin(&loaded, MIDIListenDialog::IdFeedbackData), 0x40);
        EXPECT_EQ(loaded.GetFeedback(), 0x0A40);
    }
}

// A switch-off value of 255 selects the release choice; another value selects other data.
TEST_F(MIDIListenDialogGui, ADrawstopsSwitchOffRule)
{
    MIDIListenDialog release(nullptr, "test", 0x9130, ListenDrawstop, 255);
    EXPECT_TRUE(Get<wxRadioButton>(&release, MIDIListenDialog::IdRelease)->GetValue());
    EXPECT_FALSE(Enabled(&release, MIDIListenDialog::IdSwitchOffData));
    EXPECT_FALSE(Enabled(&release, MIDIListenDialog::IdSwitchOffListen));
    // While release is chosen, the switch-off data and its listen button are disabled and 255 is
    // read back.
    EXPECT_EQ(release.GetSwitchOffData(), 255);
    SendRadio(&release, MIDIListenDialog::IdOtherData);
    EXPECT_TRUE(Enabled(&release, MIDIListenDialog::IdSwitchOffData));
    EXPECT_TRUE(Enabled(&release, MIDIListenDialog::IdSwitchOffListen));
    SendSpin(&release, MIDIListenDialog::IdSwitchOffData, 50);
    EXPECT_EQ(release.GetSwitchOffData(), 50);
    // Going back to release discards the 50 entered and reads 255 again.
    SendRadio(&release, MIDIListenDialog::IdRelease);
    EXPECT_FALSE(Enabled(&release, MIDIListenDialog::IdSwitchOffData));
    EXPECT_EQ(release.GetSwitchOffData(), 255);

    MIDIListenDialog offset(nullptr, "test", 0x9130, ListenDrawstop, 137);
    EXPECT_TRUE(Get<wxRadioButton>(&offset, MIDIListenDialog::IdOtherData)->GetValue());
    // 137 is shown as -3 by the same minus-140 rule as the event data, and read back unchanged.
    EXPECT_EQ(Spin(&offset, MIDIListenDialog::IdSwitchOffData), -3);
    EXPECT_EQ(offset.GetSwitchOffData(), 137);
}

// --- Learning inside the modal loop -------------------------------------------

// What a step saw of the dialog.
struct Seen {
    // The word GetEvent returned at that moment.
    int event = 0;
    bool listening = false; // "&Listen" pressed
    // The engine's midiLearn flag at that moment.
    bool learnSwitch = false;
};

// Fixture for the tests that run the dialog modally and feed it MIDI through the real dispatcher
// while its loop is going.
class MIDIListenLearnGui : public MIDIListenDialogGui {
protected:
    // Runs the dialog of `kind` modally: presses "&Listen", passes each of
    // `messages` through the MIDI dispatcher, and records what the dialog
    // shows after each; then OK.
    std::vector<Seen> Learn(int kind, int event, const std::vector<int>& messages,
                            int* result = nullptr)
    {
        // The steps capture seen by reference; they run inside ShowModal below, before this
        // function returns, so the reference stays valid.
        std::vector<Seen> seen;
        std::vector<std::function<void()>> steps;
        // The first step presses "&Listen" on whichever dialog is open then; each message is
        // followed by a look, so seen gets one entry per message.
        steps.push_back([] { SendToggle(Open(), MIDIListenDialog::IdListen, true); });
        for (int message : messages) {
            steps.push_back([message] { ProcessMidiMessage(message); });
            steps.push_back([this, &seen] { seen.push_back(Look()); });
        }
        steps.push_back([] { SendButton(Open(), wxID_OK); });
        QueueModalSteps(steps);
        // The dialog is built after the steps are queued; the steps reach it through Open once
        // ShowModal has started.
        MIDIListenDialog dialog(nullptr, "learn", event, kind, 255);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        // GetEvent is read after ShowModal returns, so it holds what the dialog had when OK closed
        // it.
        if (result != nullptr)
            *result = dialog.GetEvent();
        return seen;
    }
    Seen Look() const
    {
        MIDIListenDialog* dialog = Open();
        // A step that runs when no MIDIListenDialog is open records the defaults instead of using
        // a null pointer.
        if (dialog == nullptr)
            return {};
        return {dialog->GetEvent(), Pressed(dialog, MIDIListenDialog::IdListen),
                sound->midiLearn.load()};
    }
    static bool WaitCursor(wxWindow* dialog)
    {
        // True while the dialog shows the hourglass, which it does while a learn button is down.
        return dialog->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR);
    }
};

TEST_F(MIDIListenLearnGui, UnusableMessagesAreSkippedAndANoteEndsListening)
{
    // Controller 121 and pitch bend are sent first and must change nothing; the note then decides
    // each case.
    const int controller121 = Message(0xB4, 121, 0);
    const int pitchBend = Message(0xE4, 0, 64);
    const int note = Message(0x93, 0x3C, 0x40);
    struct Case {
        int kind, event;
        bool noteTaken;
        int learned;
    };
    // A taken note becomes type, channel and key: status 0x93 with key 0x3C gives 0x933C. Kind 3
    // drops the key, giving 0x9300, kind 5 reads with channel bits 0, giving 0x903C, and kind 0
    // ignores the note and keeps listening.
    const Case cases[] = {
        {0, 0xB007, false, 0xB007}, {2, 0xC005, true, 0x933C}, {3, 0xB100, true, 0x9300},
        {4, 0x9130, true, 0x933C},  {5, 0x9030, true, 0x903C}, {6, 0x9130, true, 0x933C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        int result = -1;
        const std::vector<Seen> seen =
            Learn(c.kind, c.event, {controller121, pitchBend, note}, &result);
        ASSERT_EQ(seen.size(), 3u);
        // After the first two messages every kind still shows its starting event with "&Listen"
        // down and the learn switch on.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(seen[i].event, c.event) << i;
            EXPECT_TRUE(seen[i].listening) << i;
            EXPECT_TRUE(seen[i].learnSwitch) << i;
        }
        EXPECT_EQ(seen[2].event, c.learned);
        // A taken note releases "&Listen" and turns the learn switch off; a refused one leaves
        // both on.
        EXPECT_EQ(seen[2].listening, !c.noteTaken);
        EXPECT_EQ(seen[2].learnSwitch, !c.noteTaken);
        EXPECT_EQ(result, c.learned);
        // Once OK has closed the dialog, the learn switch is off and its target cleared whether or
        // not the note was taken.
        EXPECT_FALSE(sound->midiLearn.load());
        EXPECT_EQ(sound->midiLearnTarget.load(), nullptr);
    }
}

TEST_F(MIDIListenLearnGui, AnAssignedSwellPedalIsLearnedOnlyByAController)
{
    // Every kind meets one of the six enclosure functions; the controller kind
    // both ends.
    const std::pair<int, int> cases[] = {{0, 2}, {1, 3}, {2, 4}, {3, 5},
                                         {4, 6}, {5, 7}, {6, 2}, {0, 7}};
    for (const auto& [kind, function] : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " function " << function);
        // The pedal word uses the function's number for both channel and controller: function 2
        // gives 0xB10C, and the message sent is status 0xB1, controller 0x0C, value 100.
        const int pedal = 0xB000 | (function - 1) << 8 | (10 + function);
        // The word is set for this function only for the case and reset to 0 at its end, so it
        // does not reach the next case or test.
        SetMidiGroupWord(function, pedal);
        const std::vector<Seen> seen = Learn(kind, 0, {Message(pedal >> 8, pedal & 0xFF, 100)});
        ASSERT_EQ(seen.size(), 1u);
        // Only the controller kind takes the pedal; every other kind keeps event 0 and stays
        // listening.
        EXPECT_EQ(seen[0].event, kind == ListenController ? pedal : 0);
        EXPECT_EQ(seen[0].listening, kind != ListenController);
        SetMidiGroupWord(function, 0);
    }
}

TEST_F(MIDIListenLearnGui, AManualKeepsItsTranspositionWhenItLearnsAChannel)
{
    int result = 0;
    // Status 0x94 is channel 5; the learned word takes that channel but keeps the low byte 0x8B,
    // data -1, so 0x928B becomes 0x948B instead of taking key 0x30.
    const std::vector<Seen> seen =
        Learn(ListenManual, 0x928B, {Message(0x94, 0x30, 0x40)}, &result);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, 0x948B);
    EXPECT_FALSE(seen[0].listening);
    EXPECT_EQ(result, 0x948B);
}

TEST_F(MIDIListenLearnGui, ExploringWidensTheRangeFromTheFirstValue)
{
    int low = -1, high = -1;
    bool stillExploring = false, switchAfterRelease = true;
    // The dialog is set to controller 7 on channel 2 with range 50..60; the messages on controller
    // 8 and on channel 3 do not match it and are ignored.
    QueueModalSteps({
        [] { SendToggle(Open(), MIDIListenDialog::IdExplore, true); },
        [] { ProcessMidiMessage(Message(0xB1, 7, 40)); },
        [] { ProcessMidiMessage(Message(0xB1, 8, 5)); },   // another controller
        [] { ProcessMidiMessage(Message(0xB2, 7, 127)); }, // another channel
        [] { ProcessMidiMessage(Message(0xB1, 7, 100)); },
        [] { ProcessMidiMessage(Message(0xB1, 7, 10)); },
        [&] { stillExploring = Pressed(Open(), MIDIListenDialog::IdExplore); },
        [] { SendToggle(Open(), MIDIListenDialog::IdExplore, false); },
        [&] { switchAfterRelease = sound->midiLearn.load(); },
        [] { SendButton(Open(), wxID_OK); },
    });
    MIDIListenDialog dialog(nullptr, "explore", 0xB107, ListenController, 255);
    dialog.SetRange(50, 60, false);
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    bool down = true;
    dialog.GetRange(&low, &high, &down);
    // The first matching value 40 replaces the old 50..60 instead of widening it, then 100 and 10
    // widen it to 10..100.
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 100);
    // Explore stays down after several values; only releasing the toggle ends it, and that also
    // turns the learn switch off.
    EXPECT_TRUE(stillExploring);
    EXPECT_FALSE(switchAfterRelease);
    // Exploring changes the range only, never the event word.
    EXPECT_EQ(dialog.GetEvent(), 0xB107);

    // A manual explores the keys played on its channel.
    QueueModalSteps({
        [] { SendToggle(Open(), MIDIListenDialog::IdExplore, true); },
        [] { ProcessMidiMessage(Message(0x92, 60, 64)); },
        [] { ProcessMidiMessage(Message(0x92, 36, 64)); },
        [] { ProcessMidiMessage(Message(0x93, 20, 64)); }, // another channel
        [] { ProcessMidiMessage(Message(0x92, 96, 64)); },
        [] { SendButton(Open(), wxID_OK); },
    });
    // 0x9200 is channel 3, so key 20 on channel 4 is ignored, and keys 60, 36 and 96 give 36..96.
    MIDIListenDialog manual(nullptr, "explore", 0x9200, ListenManual, 0);
    ASSERT_EQ(manual.ShowModal(), wxID_OK);
    manual.GetRange(&low, &high, &down);
    EXPECT_EQ(low, 36);
    EXPECT_EQ(high, 96);
}

TEST_F(MIDIListenLearnGui, ExploringNothingAsksForAnEventTypeFirst)
{
    // Both start true so the checks see the dialog actually clear them.
    bool pressed = true, learnSwitch = true;
    QueueModalSteps({
        [] { SendToggle(Open(), MIDIListenDialog::IdExplore, true); },
        [&] {
            pressed = Pressed(Open(), MIDIListenDialog::IdExplore);
            learnSwitch = sound->midiLearn.load();
        },
        [] { SendButton(Open(), wxID_CANCEL); },
    });
    // Prompts asked in earlier tests stay in the list, so the count is taken first and exactly one
    // new prompt is expected.
    const size_t asked = TestPrompt().asked.size();
    // Event 0 has no type, so pressing Explore prompts, pops the button back up and leaves the
    // learn switch off.
    MIDIListenDialog dialog(nullptr, "explore", 0, ListenController, 255);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(pressed);
    EXPECT_FALSE(learnSwitch);
    ASSERT_EQ(TestPrompt().asked.size(), asked + 1);
    EXPECT_EQ(TestPrompt().asked.back().message, "Select an event type first.");
    EXPECT_EQ(TestPrompt().asked.back().caption, "Message");
}

TEST_F(MIDIListenLearnGui, SwitchOffDataIsLearnedFromTheSwitchOnChannelAndType)
{
    // The drawstop listens to note 0x30 on channel 2 (0x9130); switch-off data is taken only from
    // a message of that same type and channel.
    std::vector<int> shown;
    bool listening = true;
    QueueModalSteps({
        [] { SendRadio(Open(), MIDIListenDialog::IdOtherData); },
        [] { SendToggle(Open(), MIDIListenDialog::IdSwitchOffListen, true); },
        [] { ProcessMidiMessage(Message(0xB1, 0x20, 0x40)); }, // a controller on channel 2
        [&] { shown.push_back(Spin(Open(), MIDIListenDialog::IdSwitchOffData)); },
        [] { ProcessMidiMessage(Message(0x92, 0x40, 0x40)); }, // a note on channel 3
        [&] { shown.push_back(Spin(Open(), MIDIListenDialog::IdSwitchOffData)); },
        [] { ProcessMidiMessage(Message(0x91, 0x45, 0x40)); }, // a note on channel 2
        [&] {
            shown.push_back(Spin(Open(), MIDIListenDialog::IdSwitchOffData));
            listening = Pressed(Open(), MIDIListenDialog::IdSwitchOffListen);
        },
        [] { SendButton(Open(), wxID_OK); },
    });
    MIDIListenDialog dialog(nullptr, "switch off", 0x9130, ListenDrawstop, 255);
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // The controller on channel 2 and the note on channel 3 leave 0 shown; the note on channel 2
    // sets 0x45 and releases the switch-off listen button.
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 0x45}));
    EXPECT_FALSE(listening);
    EXPECT_FALSE(sound->midiLearn.load());
    EXPECT_EQ(dialog.GetSwitchOffData(), 0x45);
    // Learning switch-off data leaves the event word as it was.
    EXPECT_EQ(dialog.GetEvent(), 0x9130);
}

TEST_F(MIDIListenLearnGui, TheLearnButtonsAreExclusiveAndShowTheWaitCursor)
{
    // What each look records: the three learn buttons, the learn switch, the wait cursor and the
    // engine's learn target.
    struct State {
        bool listen, switchOff, explore, learnSwitch, waitCursor;
        wxEvtHandler* target;
    };
    std::vector<State> states;
    const auto look = [&] {
        MIDIListenDialog* d = Open();
        // A button the kind does not build reads as not pressed instead of failing the cast.
        const auto pressed = [d](int id) {
            auto* button = dynamic_cast<wxToggleButton*>(d->FindWindow(id));
            return button != nullptr && button->GetValue();
        };
        states.push_back({pressed(MIDIListenDialog::IdListen),
                          pressed(MIDIListenDialog::IdSwitchOffListen),
                          pressed(MIDIListenDialog::IdExplore), sound->midiLearn.load(),
                          WaitCursor(d), sound->midiLearnTarget.load()});
    };
    // A manual: "&Listen" and "E&xplore".
    QueueModalSteps({
        look,
        [] { SendToggle(Open(), MIDIListenDialog::IdListen, true); },
        look,
        [] { SendToggle(Open(), MIDIListenDialog::IdExplore, true); },
        look,
        [] { SendToggle(Open(), MIDIListenDialog::IdExplore, false); },
        look,
        [] { SendButton(Open(), wxID_CANCEL); },
    });
    MIDIListenDialog manual(nullptr, "toggles", 0x9000, ListenManual, 0);
    ASSERT_EQ(manual.ShowModal(), wxID_CANCEL);
    ASSERT_EQ(states.size(), 4u);
    // The target is compared with the dialog as an event handler, the type the engine's target
    // holds.
    wxEvtHandler* const self = &manual;
    EXPECT_FALSE(states[0].learnSwitch || states[0].waitCursor || states[0].listen);
    EXPECT_TRUE(states[1].listen && !states[1].explore && states[1].learnSwitch &&
                states[1].waitCursor);
    EXPECT_EQ(states[1].target, self);
    // Pressing Explore while Listen is down releases Listen but keeps the switch and cursor;
    // releasing Explore then turns both off.
    EXPECT_TRUE(!states[2].listen && states[2].explore && states[2].learnSwitch &&
                states[2].waitCursor);
    EXPECT_FALSE(states[3].listen || states[3].explore || states[3].learnSwitch ||
                 states[3].waitCursor);

    // A drawstop: "&Listen" and the switch-off "&Listen".
    states.clear();
    QueueModalSteps({
        [] { SendToggle(Open(), MIDIListenDialog::IdListen, true); },
        [] { SendToggle(Open(), MIDIListenDialog::IdSwitchOffListen, true); },
        look,
        [] { SendToggle(Open(), MIDIListenDialog::IdListen, true); },
        look,
        [] { SendToggle(Open(), MIDIListenDialog::IdListen, false); },
        look,
        [] { SendButton(Open(), wxID_CANCEL); },
    });
    // A switch-off value of 40 is other data, so the switch-off listen button is enabled from the
    // start.
    MIDIListenDialog drawstop(nullptr, "toggles", 0x9130, ListenDrawstop, 40);
    ASSERT_EQ(drawstop.ShowModal(), wxID_CANCEL);
    ASSERT_EQ(states.size(), 3u);
    // Listen then the switch-off Listen leaves only the switch-off one down; pressing Listen again
    // takes over, and releasing it turns the switch and cursor off.
    EXPECT_TRUE(!states[0].listen && states[0].switchOff && states[0].learnSwitch &&
                states[0].waitCursor);
    EXPECT_TRUE(states[1].listen && !states[1].switchOff && states[1].learnSwitch);
    EXPECT_FALSE(states[2].listen || states[2].switchOff || states[2].learnSwitch ||
                 states[2].waitCursor);
}

TEST_F(MIDIListenLearnGui, TheCloseBoxWhileListeningLeavesNoReceiverBehind)
{
    bool learning = false;
    // The close box ends the modal loop with wxID_CANCEL while Listen is still down.
    QueueModalSteps({
        [] { SendToggle(Open(), MIDIListenDialog::IdListen, true); },
        [&] { learning = sound->midiLearn.load() && sound->midiLearnTarget.load() == Open(); },
        [] { SendClose(Open()); },
    });
    {
        MIDIListenDialog dialog(nullptr, "close", 0x9130, ListenTrigger, 255);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(learning);
    }
    // Destroying the dialog at the end of the block turns the learn switch off and clears the
    // target it set.
    EXPECT_FALSE(sound->midiLearn.load());
    EXPECT_EQ(sound->midiLearnTarget.load(), nullptr);
    // A message arriving now is not queued to the dialog that is gone.
    ProcessMidiMessage(Message(0x90, 60, 64));

    // Another dialog's receiver is left alone.
    wxEvtHandler other;
    // The second dialog never listens; destroying it must not clear a target held by another
    // handler.
    sound->midiLearnTarget.store(&other);
    {
        MIDIListenDialog dialog(nullptr, "close", 0x9130, ListenTrigger, 255);
    }
    EXPECT_EQ(sound->midiLearnTarget.load(), &other);
    // other is a local; clearing the target keeps the engine from pointing at it after this test.
    sound->midiLearnTarget.store(nullptr);
}

// --- The openers' real dialog ------------------------------------------------------

TEST_F(MIDIListenDialogGui, TheRealDialogShowsTheOpenersValuesAndReadsThemBackOnlyAfterOk)
{
    // The cases drive the program's dialog through ShowMIDIListenDialog, which needs this runner
    // installed.
    ASSERT_NE(GetMIDIListenRunner(), nullptr) << "the program's dialog is installed";
    struct Case {
        int kind;
        MIDIListenValues given;
        std::function<void(MIDIListenDialog*)> edit;
        MIDIListenValues expected;
    };
    // Each opener gets its values, then an After copy that differs only by what its edit step
    // changes and by how the dialog reads some fields back.
    MIDIListenValues controller;
    controller.event = 0xB107;
    controller.value = 255;
    controller.rangeMin = 5;
    controller.rangeMax = 99;
    controller.downOrder = true;
    MIDIListenValues controllerAfter = controller;
    controllerAfter.event = 0xB108;
    // After OK the value 255 reads back as 0, and the data spin set to 8 gives event 0xB108.
    controllerAfter.value = 0;

    MIDIListenValues manual;
    manual.event = 0x928B;
    manual.value = 2;
    manual.feedback = 0x0324;
    manual.rangeMin = 36;
    manual.rangeMax = 96;
    MIDIListenValues manualAfter = manual;
    manualAfter.value = 3;
    // The edit changes the out port from 2 to 3 and the range top from 96 to 90.
    manualAfter.rangeMax = 90;

    MIDIListenValues drawstop;
    drawstop.event = 0x9130;
    drawstop.value = 137;
    drawstop.feedback = 0;
    drawstop.inverted = true;
    MIDIListenValues drawstopAfter = drawstop;
    // Ticking feedback loaded with 0 proposes data 36 on channel 1, 0x0024; choosing release gives
    // 255; and the drawstop reads its range back as 0..127.
    drawstopAfter.feedback = 0x0024;
    drawstopAfter.value = 255;
    drawstopAfter.inverted = false;
    drawstopAfter.rangeMin = 0;
    drawstopAfter.rangeMax = 127;

    MIDIListenValues button;
    button.event = 0xC003;
    button.value = -1;
    // 0x0F10 is channel 16. After OK the value -1 reads 0, and the data spin set to 5 is stored as
    // 4, since program change data shows one more than stored, giving 0xC004.
    button.feedback = 0x0F10;
    MIDIListenValues buttonAfter = button;
    buttonAfter.event = 0xC004;
    buttonAfter.inverted = true;
    buttonAfter.value = 0;

    const Case cases[] = {
        {ListenController, controller,
         [](MIDIListenDialog* d) {
             EXPECT_TRUE(Get<wxCheckBox>(d, MIDIListenDialog::IdDownOrder)->GetValue());
             EXPECT_EQ(Spin(d, MIDIListenDialog::IdRangeLow), 5);
             SendSpin(d, MIDIListenDialog::IdData, 8);
         },
         controllerAfter},
        {ListenManual, manual,
         [](MIDIListenDialog* d) {
             EXPECT_EQ(Spin(d, MIDIListenDialog::IdOutPort), 2);
             EXPECT_EQ(Spin(d, MIDIListenDialog::IdFeedbackChannel), 4);
             // 0x928B's low byte 139 shows as -1.
             EXPECT_EQ(Spin(d, MIDIListenDialog::IdData), -1);
             SendSpin(d, MIDIListenDialog::IdOutPort, 3);
             SendSpin(d, MIDIListenDialog::IdRangeHigh, 90);
         },
         manualAfter},
        {ListenDrawstop, drawstop,
         [](MIDIListenDialog* d) {
             EXPECT_TRUE(Get<wxCheckBox>(d, MIDIListenDialog::IdInverted)->GetValue());
             // The value 137 shows as -3.
             EXPECT_EQ(Spin(d, MIDIListenDialog::IdSwitchOffData), -3);
             EXPECT_TRUE(Enabled(d, MIDIListenDialog::IdFeedback));
             SendCheck(d, MIDIListenDialog::IdInverted, false);
             SendCheck(d, MIDIListenDialog::IdFeedback, true);
             SendRadio(d, MIDIListenDialog::IdRelease);
         },
         drawstopAfter},
        {ListenButton, button,
         [](MIDIListenDialog* d) {
             EXPECT_EQ(Spin(d, MIDIListenDialog::IdFeedbackChannel), 16);
             SendCheck(d, MIDIListenDialog::IdInverted, true);
             SendSpin(d, MIDIListenDialog::IdData, 5);
         },
         buttonAfter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        // Cancel runs first, then OK, each on a fresh copy of the given values, so a cancelled
        // dialog must return false and leave them untouched.
        for (int answer : {wxID_CANCEL, wxID_OK}) {
            wxString title;
            int kind = -1;
            // The step reads the title and kind from the open dialog, so both are seen to reach
            // it, then applies the case's edits.
            QueueModalSteps({[&] {
                                 MIDIListenDialog* d = Open();
                                 ASSERT_NE(d, nullptr);
                                 title = d->GetTitle();
                                 kind = d->GetKind();
                                 c.edit(d);
                             },
                             [answer] { SendButton(Open(), answer); }});
            MIDIListenValues values = c.given;
            EXPECT_EQ(ShowMIDIListenDialog(nullptr, "Stop Principal 8' drawstop MIDI settings",
                                           c.kind, values),
                      answer == wxID_OK);
            EXPECT_EQ(title, "Stop Principal 8' drawstop MIDI settings");
            EXPECT_EQ(kind, c.kind);
            // On cancel every field must equal the given values; on OK, the expected ones.
            const MIDIListenValues& want = answer == wxID_OK ? c.expected : c.given;
            EXPECT_EQ(values.event, want.event) << answer;
            EXPECT_EQ(values.value, want.value) << answer;
            EXPECT_EQ(values.feedback, want.feedback) << answer;
            EXPECT_EQ(values.inverted, want.inverted) << answer;
            EXPECT_EQ(values.rangeMin, want.rangeMin) << answer;
            EXPECT_EQ(values.rangeMax, want.rangeMax) << answer;
            EXPECT_EQ(values.downOrder, want.downOrder) << answer;
        }
    }
}

// --- The real pointer ----------------------------------------------------------

class MIDIListenInputGui : public MIDIListenDialogGui {};

// Drives the Listen toggle with simulated mouse clicks through the real pointer instead of sending
// it events.
TEST_F(MIDIListenInputGui, ClickingListenStartsAndStopsLearning)
{
    bool startedByClick = false, stoppedByClick = false, learnedWhileDown = false;
    QueueModalSteps({[&] {
        MIDIListenDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        auto* listen = Get<wxToggleButton>(dialog, MIDIListenDialog::IdListen);
        // Waits until the button is on screen, since a click at its position before then would not
        // reach it.
        ASSERT_TRUE(PumpEventsUntil([&] { return listen->IsShownOnScreen(); }, 5000));
        wxUIActionSimulator pointer;
        const auto click = [&](wxWindow* window) {
            // The dialog is raised before each click so the pointer lands on it and not on another
            // window.
            dialog->Raise();
            // The click goes to the centre of the window, in screen coordinates.
            pointer.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
            pointer.MouseClick();
        };
        click(listen);
        // The click reaches the dialog through the event queue, so events are pumped until the
        // switch changes, up to the time limit, rather than read at once.
        startedByClick = PumpEventsUntil([&] { return sound->midiLearn.load(); }, 5000);
        learnedWhileDown = listen->GetValue() && sound->midiLearnTarget.load() == dialog;
        click(listen);
        stoppedByClick = PumpEventsUntil([&] { return !sound->midiLearn.load(); }, 5000);
        // Clicking OK ends ShowModal with wxID_OK.
        click(dialog->FindWindow(wxID_OK));
    }});
    MIDIListenDialog dialog(nullptr, "click", 0x9130, ListenTrigger, 255);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(startedByClick);
    EXPECT_TRUE(learnedWhileDown);
    EXPECT_TRUE(stoppedByClick);
}

} // namespace

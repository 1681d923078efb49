// The setup of an analog input from MIDI bits: what it shows of the engine's
// analog inputs as the settings file holds them, what OK writes back (and
// what it leaves unwritten), the output commands' channel items, and learning
// bit events from messages that come through the real MIDI dispatcher.
#include "settings/AnalogBitsDlg.h"

#include "foundation/OrgConfig.h"
#include "midi/MidiDispatch.h"
#include "sound/OrgAnalogBits.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cursor.h>
#include <wx/spinctrl.h>
#include <wx/tglbtn.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A MIDI message word as the input delivers it: status | data1 << 8 | data2 << 16.
int Message(int status, int data1, int data2)
{
    return status | data1 << 8 | data2 << 16;
}

class AnalogBitsDlgGui : public ::testing::Test {
protected:
    void SetUp() override { PELMORA_REQUIRE_GUI(); }

    // Writes `entries` to the settings file, then starts the settings store
    // and the engine, which read the analog inputs from it.
    void Start(const std::map<wxString, wxString>& entries = {})
    {
        for (const auto& [key, value] : entries)
            settings.Store().Write(key, value);
        settings.Open();
        sound = std::make_unique<OrgSound>();
        settings.Store().ClearLog();
    }
    OrgAnalogBits& Analog() { return sound->analogBits; }

    template <typename Control> static Control* Get(wxWindow* dialog, int id)
    {
        return dynamic_cast<Control*>(dialog->FindWindow(id));
    }
    // The pattern the five boxes of level row `level` show.
    static int RowPattern(const AnalogBitsDlg& dialog, int level)
    {
        int pattern = 0;
        for (int b = 0; b < AnalogBitsDlg::BitCount; ++b)
            if (dialog.BitBox(level, b)->GetValue())
                pattern |= 1 << b;
        return pattern;
    }
    // Ticks the boxes of level row `level` so that they spell `pattern`.
    static void SetRow(AnalogBitsDlg& dialog, int level, int pattern)
    {
        for (int b = 0; b < AnalogBitsDlg::BitCount; ++b) {
            wxCheckBox* box = dialog.BitBox(level, b);
            SendCheck(box->GetParent(), box->GetId(), (pattern >> b & 1) != 0);
        }
    }
    // The keys OK wrote, with the values.
    std::map<wxString, wxString> Written()
    {
        std::map<wxString, wxString> written;
        for (const StoreChange& change : settings.Store().changes)
            if (change.kind == 'W')
                written[change.key] = change.value;
        return written;
    }

    TestSettings settings;
    std::unique_ptr<OrgSound> sound;
};

// An order text: level `levels[p]` for pattern p, "x" (no level) elsewhere.
std::string Order(const std::map<int, char>& levels)
{
    std::string text(32, 'x');
    for (const auto& [pattern, level] : levels)
        text[static_cast<size_t>(pattern)] = level;
    return text;
}

TEST_F(AnalogBitsDlgGui, ShowsTheStoredOrderAndOkWritesTheLowestLevelOfEachPattern)
{
    const std::string identity = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    struct Case {
        const char* name;
        int input;
        std::string stored;            // the order text in the file; empty: none
        std::function<int(int)> shown; // level row → the pattern it shows
        std::function<void(AnalogBitsDlg&)> edit;
        std::string written;
    };
    const Case cases[] = {
        // An empty order gives every pattern level 0: row 0 shows the highest,
        // and the first clear row, 1, takes pattern 0.
        {"nothing stored", 0, "", [](int level) { return level == 0 ? 31 : 0; }, nullptr,
         Order({{0, '1'}, {31, '0'}})},
        // Row 2 shows the higher of patterns 3 and 5; 3 keeps no level.
        {"two patterns on one level", 3, Order({{3, '2'}, {5, '2'}}),
         [](int level) { return level == 2 ? 5 : 0; }, nullptr, Order({{0, '0'}, {5, '2'}})},
        // Row 20 made to spell 9 as row 9 does: the lower level keeps 9, and
        // pattern 20 is shown by no row any more.
        {"one pattern on two rows", 8, identity, [](int level) { return level; },
         [](AnalogBitsDlg& dialog) { SetRow(dialog, 20, 9); }, "0123456789ABCDEFGHIJxLMNOPQRSTUV"},
    };
    std::map<wxString, wxString> entries;
    for (const Case& c : cases)
        if (!c.stored.empty())
            entries[wxString::Format("MIDI/AnalogOrder%d", c.input)] = c.stored;
    Start(entries);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalogBitsDlg dialog(nullptr, "setup", c.input);
        for (int level = 0; level < AnalogBitsDlg::LevelCount; ++level)
            EXPECT_EQ(RowPattern(dialog, level), c.shown(level)) << "row " << level;
        if (c.edit)
            c.edit(dialog);
        settings.Store().ClearLog();
        SendButton(&dialog, wxID_OK);
        EXPECT_EQ(Analog().GetOrderText(c.input), c.written);
        const std::map<wxString, wxString> written = Written();
        const wxString orderKey = wxString::Format("MIDI/AnalogOrder%d", c.input);
        ASSERT_EQ(written.count(orderKey), 1u) << "the order is written on OK";
        EXPECT_EQ(written.at(orderKey), c.written);
        // Nothing else changed, so nothing else was written.
        EXPECT_EQ(written.size(), 1u);
    }

    // The texts written are those the engine reads at the next start.
    sound.reset();
    settings.Restart();
    settings.Open();
    OrgSound next;
    for (const Case& c : cases)
        EXPECT_EQ(next.analogBits.GetOrderText(c.input), c.written) << c.name;
}

TEST_F(AnalogBitsDlgGui, OkWritesTheOrderEvenUnchangedAndBitsAndCommandsOnlyWhenChanged)
{
    Start({{"MIDI/AnalogOrder2", "0123456789ABCDEFGHIJKLMNOPQRSTUV"},
           {"MIDI/Analog2Bit0", wxString::Format("%d", 0x9230)},
           {"MIDI/Analog2OutCmd4", wxString::Format("%d", 0x0540)}});
    {
        AnalogBitsDlg dialog(nullptr, "setup", 2);
        SendButton(&dialog, wxID_OK);
    }
    std::map<wxString, wxString> written = Written();
    EXPECT_EQ(written.size(), 1u);
    EXPECT_EQ(written["MIDI/AnalogOrder2"], "0123456789ABCDEFGHIJKLMNOPQRSTUV");

    settings.Store().ClearLog();
    {
        AnalogBitsDlg dialog(nullptr, "setup", 2);
        SendSpin(&dialog, AnalogBitsDlg::IdData + 1, 50);
        SendChoice(&dialog, AnalogBitsDlg::IdEvent + 1, AnalogBitsDlg::EventController);
        SendChoice(&dialog, AnalogBitsDlg::IdOutChannel + 7, AnalogBitsDlg::OutDefault);
        SendSpin(&dialog, AnalogBitsDlg::IdOutData + 7, 70);
        SendButton(&dialog, wxID_OK);
    }
    written = Written();
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(written["MIDI/Analog2Bit1"], wxString::Format("%d", 0xB032));
    EXPECT_EQ(written["MIDI/Analog2OutCmd7"], wxString::Format("%d", 0x1146));
    EXPECT_EQ(written.count("MIDI/AnalogOrder2"), 1u);
    EXPECT_EQ(Analog().GetBitEvent(2, 1), 0xB032);
    EXPECT_EQ(Analog().GetOutCmd(2, 7), 0x1146);

    // The close box stores nothing (Cancel: see the learning tests).
    settings.Store().ClearLog();
    QueueModalSteps({[] {
        wxDialog* dialog = OpenModalDialog();
        SendChoice(dialog, AnalogBitsDlg::IdEvent + 4, AnalogBitsDlg::EventNote);
        SendSpin(dialog, AnalogBitsDlg::IdData + 4, 99);
        SendClose(dialog);
    }});
    {
        AnalogBitsDlg dialog(nullptr, "setup", 2);
        EXPECT_NE(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_TRUE(settings.Store().changes.empty());
    EXPECT_EQ(Analog().GetBitEvent(2, 4), 0);
}

TEST_F(AnalogBitsDlgGui, OutputCommandsAndBitEventsShowAndStoreBack)
{
    struct Case {
        int stored;       // the output command of its level in the file
        const char* item; // the channel item shown
        int data;         // the data spin shown
        int storedBack;   // after OK without a change
    };
    const Case cases[] = {
        {0x0540, "05", 64, 0x0540}, {0x1100, "def", 0, 0x1100}, {0x1203, "def", 3, 0x1103},
        {0x1000, "16", 0, 0x1000},  {0x0077, "---", 0, 0},      {0x0000, "---", 0, 0},
    };
    // Case i on level i of input 6.
    std::map<wxString, wxString> entries;
    for (size_t i = 0; i < std::size(cases); ++i)
        entries[wxString::Format("MIDI/Analog6OutCmd%zu", i)] =
            wxString::Format("%d", cases[i].stored);
    Start(entries);
    {
        AnalogBitsDlg dialog(nullptr, "setup", 6);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const int level = static_cast<int>(i);
            SCOPED_TRACE(testing::Message() << std::hex << c.stored);
            auto* channel = Get<wxChoice>(&dialog, AnalogBitsDlg::IdOutChannel + level);
            ASSERT_NE(channel, nullptr);
            EXPECT_EQ(channel->GetCount(), 18u);
            EXPECT_EQ(channel->GetString(1), "def");
            EXPECT_EQ(channel->GetString(17), "16");
            EXPECT_EQ(channel->GetStringSelection(), c.item);
            EXPECT_EQ(Get<wxSpinCtrl>(&dialog, AnalogBitsDlg::IdOutData + level)->GetValue(),
                      c.data);
        }
        SendButton(&dialog, wxID_OK);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Analog().GetOutCmd(6, static_cast<int>(i)), cases[i].storedBack)
            << std::hex << cases[i].stored;

    // "---" and "(nothing)" store 0 whatever the spins show; a bit event is
    // the Note On or controller status of the channel over the data.
    AnalogBitsDlg dialog(nullptr, "setup", 7);
    SendChoice(&dialog, AnalogBitsDlg::IdOutChannel + 9, AnalogBitsDlg::OutNone);
    SendSpin(&dialog, AnalogBitsDlg::IdOutData + 9, 100);
    SendChoice(&dialog, AnalogBitsDlg::IdOutChannel + 10, AnalogBitsDlg::OutFirstChannel + 2);
    SendSpin(&dialog, AnalogBitsDlg::IdOutData + 10, 36);
    struct BitCase {
        int item, channel, data, event;
    };
    const BitCase bits[] = {
        {AnalogBitsDlg::EventNothing, 5, 60, 0},
        {AnalogBitsDlg::EventNote, 3, 48, 0x9230},
        {AnalogBitsDlg::EventController, 16, 127, 0xBF7F},
        {AnalogBitsDlg::EventNote, 1, 0, 0x9000},
        {AnalogBitsDlg::EventController, 1, 7, 0xB007},
    };
    for (int b = 0; b < AnalogBitsDlg::BitCount; ++b) {
        SendChoice(&dialog, AnalogBitsDlg::IdEvent + b, bits[b].item);
        SendSpin(&dialog, AnalogBitsDlg::IdChannel + b, bits[b].channel);
        SendSpin(&dialog, AnalogBitsDlg::IdData + b, bits[b].data);
    }
    SendButton(&dialog, wxID_OK);
    EXPECT_EQ(Analog().GetOutCmd(7, 9), 0);
    EXPECT_EQ(Analog().GetOutCmd(7, 10), 0x0324);
    for (int b = 0; b < AnalogBitsDlg::BitCount; ++b)
        EXPECT_EQ(Analog().GetBitEvent(7, b), bits[b].event) << "bit " << b;

    // And shown again as stored.
    AnalogBitsDlg again(nullptr, "setup", 7);
    const char* const kinds[] = {"(nothing)", "9x Note On", "Bx Controller", "9x Note On",
                                 "Bx Controller"};
    for (int b = 0; b < AnalogBitsDlg::BitCount; ++b) {
        EXPECT_EQ(Get<wxChoice>(&again, AnalogBitsDlg::IdEvent + b)->GetStringSelection(), kinds[b])
            << b;
        if (b > 0) {
            EXPECT_EQ(Get<wxSpinCtrl>(&again, AnalogBitsDlg::IdChannel + b)->GetValue(),
                      bits[b].channel);
            EXPECT_EQ(Get<wxSpinCtrl>(&again, AnalogBitsDlg::IdData + b)->GetValue(), bits[b].data);
        }
    }
}

// --- Learning inside the modal loop -------------------------------------------

// What a step saw of the dialog.
struct Seen {
    int learnRow = -1;
    bool toggles[AnalogBitsDlg::BitCount] = {};
    bool learnSwitch = false;
    bool waitCursor = false;
    wxString kind;
    int channel = 0, data = 0;
};

class AnalogBitsLearnGui : public AnalogBitsDlgGui {
protected:
    void SetUp() override
    {
        AnalogBitsDlgGui::SetUp();
        if (!IsSkipped())
            Start();
    }
    static AnalogBitsDlg* Open() { return dynamic_cast<AnalogBitsDlg*>(OpenModalDialog()); }
    // What the dialog shows now, with row `bit`'s event.
    Seen Look(int bit) const
    {
        Seen seen;
        AnalogBitsDlg* dialog = Open();
        if (dialog == nullptr)
            return seen;
        seen.learnRow = dialog->LearnRow();
        for (int b = 0; b < AnalogBitsDlg::BitCount; ++b)
            seen.toggles[b] = Get<wxToggleButton>(dialog, AnalogBitsDlg::IdLearn + b)->GetValue();
        seen.learnSwitch = sound->midiLearn.load();
        seen.waitCursor = dialog->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR);
        seen.kind = Get<wxChoice>(dialog, AnalogBitsDlg::IdEvent + bit)->GetStringSelection();
        seen.channel = Get<wxSpinCtrl>(dialog, AnalogBitsDlg::IdChannel + bit)->GetValue();
        seen.data = Get<wxSpinCtrl>(dialog, AnalogBitsDlg::IdData + bit)->GetValue();
        return seen;
    }
    // A message through the dispatcher, then the dialog's loop until it is handled.
    static void Play(int message)
    {
        ProcessMidiMessage(message);
        PumpQueuedEvents(Open());
    }
};

TEST_F(AnalogBitsLearnGui, EachKindOfMessageFillsTheLearningRow)
{
    struct Case {
        const char* name;
        int preset; // the row's kind before: item of the event choice
        int message;
        const char* kind;
        int channel, data, stored;
    };
    const Case cases[] = {
        {"note off", AnalogBitsDlg::EventNothing, Message(0x82, 48, 64), "9x Note On", 3, 48,
         0x9230},
        {"note on", AnalogBitsDlg::EventController, Message(0x9F, 1, 90), "9x Note On", 16, 1,
         0x9F01},
        {"controller", AnalogBitsDlg::EventNote, Message(0xB4, 7, 0), "Bx Controller", 5, 7,
         0xB407},
        // Other kinds leave the choice as it was and take channel and first byte.
        {"program change", AnalogBitsDlg::EventNote, Message(0xC1, 20, 0), "9x Note On", 2, 20,
         0x9114},
        {"pitch bend", AnalogBitsDlg::EventController, Message(0xE5, 9, 64), "Bx Controller", 6, 9,
         0xB509},
    };
    // Case i is learned into bit row i, one after another in one dialog.
    const size_t count = std::size(cases);
    std::vector<Seen> learning(count), learned(count);
    std::vector<std::function<void()>> steps;
    for (size_t i = 0; i < count; ++i) {
        const int bit = static_cast<int>(i);
        steps.push_back([&, i, bit] {
            SendChoice(Open(), AnalogBitsDlg::IdEvent + bit, cases[i].preset);
            SendToggle(Open(), AnalogBitsDlg::IdLearn + bit, true);
            learning[i] = Look(bit);
        });
        steps.push_back([&, i, bit] {
            Play(cases[i].message);
            learned[i] = Look(bit);
        });
    }
    steps.push_back([] { SendButton(Open(), wxID_OK); });
    QueueModalSteps(steps);
    AnalogBitsDlg dialog(nullptr, "learn", 1);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);

    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        const int bit = static_cast<int>(i);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(learning[i].learnRow, bit);
        EXPECT_TRUE(learning[i].toggles[bit]);
        EXPECT_TRUE(learning[i].learnSwitch);
        EXPECT_TRUE(learning[i].waitCursor);
        EXPECT_EQ(learned[i].learnRow, -1);
        EXPECT_FALSE(learned[i].toggles[bit]);
        EXPECT_FALSE(learned[i].learnSwitch);
        EXPECT_FALSE(learned[i].waitCursor);
        EXPECT_EQ(learned[i].kind, c.kind);
        EXPECT_EQ(learned[i].channel, c.channel);
        EXPECT_EQ(learned[i].data, c.data);
        EXPECT_EQ(Analog().GetBitEvent(1, bit), c.stored);
    }
}

TEST_F(AnalogBitsLearnGui, ASecondToggleMovesLearningAndThePressedOneEndsIt)
{
    Seen first, moved, ended, again, taken;
    QueueModalSteps({
        [&] {
            SendToggle(Open(), AnalogBitsDlg::IdLearn + 0, true);
            first = Look(0);
        },
        [&] {
            SendToggle(Open(), AnalogBitsDlg::IdLearn + 3, true);
            moved = Look(3);
        },
        [&] {
            // Pressing the pressed one releases it: learning ends, nothing shown.
            SendToggle(Open(), AnalogBitsDlg::IdLearn + 3, false);
            Play(Message(0x90, 60, 100));
            ended = Look(3);
        },
        [&] {
            SendToggle(Open(), AnalogBitsDlg::IdLearn + 3, true);
            again = Look(3);
            Play(Message(0x93, 61, 100));
            taken = Look(3);
        },
        [] { SendButton(Open(), wxID_CANCEL); },
    });
    AnalogBitsDlg dialog(nullptr, "learn", 0);
    dialog.ShowModal();

    EXPECT_EQ(first.learnRow, 0);
    EXPECT_TRUE(first.toggles[0]);
    EXPECT_EQ(moved.learnRow, 3);
    EXPECT_FALSE(moved.toggles[0]);
    EXPECT_TRUE(moved.toggles[3]);
    EXPECT_TRUE(moved.learnSwitch);
    EXPECT_EQ(ended.learnRow, -1);
    EXPECT_FALSE(ended.learnSwitch);
    EXPECT_FALSE(ended.waitCursor);
    EXPECT_EQ(ended.kind, "(nothing)");
    EXPECT_EQ(ended.data, 0);
    EXPECT_EQ(again.learnRow, 3);
    EXPECT_TRUE(again.learnSwitch);
    EXPECT_EQ(taken.kind, "9x Note On");
    EXPECT_EQ(taken.channel, 4);
    EXPECT_EQ(taken.data, 61);
    for (int b = 0; b < AnalogBitsDlg::BitCount; ++b)
        EXPECT_FALSE(taken.toggles[b]) << b;
}

TEST_F(AnalogBitsLearnGui, CancelWhileLearningStoresNothingAndEndsLearning)
{
    bool switchWhileOpen = false;
    QueueModalSteps({
        [&] {
            SendToggle(Open(), AnalogBitsDlg::IdLearn + 1, true);
            switchWhileOpen = sound->midiLearn.load() && sound->midiLearnTarget.load() == Open();
        },
        [] { SendButton(Open(), wxID_CANCEL); },
    });
    {
        AnalogBitsDlg dialog(nullptr, "learn", 5);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_TRUE(switchWhileOpen);
    EXPECT_FALSE(sound->midiLearn.load());
    EXPECT_EQ(sound->midiLearnTarget.load(), nullptr);
    // A message after the dialog is gone reaches no one.
    ProcessMidiMessage(Message(0x90, 60, 100));
    EXPECT_TRUE(PumpUntilSettled());
    EXPECT_TRUE(settings.Store().changes.empty());
    EXPECT_EQ(Analog().GetBitEvent(5, 1), 0);
}

} // namespace

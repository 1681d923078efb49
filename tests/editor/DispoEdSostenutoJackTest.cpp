// Deleting the sostenuto coupler, or moving it to another manual, while it
// holds a key that real MIDI played: the demo organ in the real frame, its
// sound and MIDI on a JACK server of the test's own, the editor's button
// pressed or its choice dialog used with the item chosen in its tree, and the
// program's output or the engine's voices checked afterwards.
#include "EditorTestSupport.h"

#include "editor_dialogs/ChoicePrompts.h"
#include "editor_dialogs/EnumDlg.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgStop.h"
#include "model/SostenutoCpl.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/HeardSound.h"
#include "support/JackMidiTools.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"

#include <wx/weakref.h>

#include <functional>

namespace {

using namespace DispoItem;

class SostenutoEditGuiJackThreads : public DemoJackFrameTest {
protected:
    SostenutoEditGuiJackThreads()
    {
        jack.midi = JackParts::Midi::Inputs;
        // Dry: once the last voice has ended, nothing rings on.
        jack.dry = true;
    }
    // A keyboard the program opens at start, silent for ten minutes.
    void BeforeFrame() override
    {
        keyboard = std::make_unique<JackMidiSequencer>("keyboard", 1, 600000, 10, 600010);
        ASSERT_TRUE(keyboard->Start());
    }
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        // The keys the test plays, into the program's input.
        const std::vector<std::string> inputs = JackPortConnections(keyboard->Port());
        ASSERT_EQ(inputs.size(), 1u);
        player = std::make_unique<JackMidiKeys>("player");
        ASSERT_TRUE(player->Ready());
        ASSERT_TRUE(player->ConnectTo(inputs));
        AddStandardTablesInstaller(InstallChoicePrompts);
        editor = new DispoEd(frame);
        editor->Show();
        TestPrompt().asked.clear();
    }
    void TearDown() override
    {
        player.reset();
        if (editor.get() != nullptr)
            editor->Destroy();
        PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000);
        DemoJackFrameTest::TearDown();
    }
    void CloseOwnClients() override { keyboard.reset(); }

    void Select(int type)
    {
        const wxTreeItemId item = editor->FindTreeItem(type, 0, 0);
        ASSERT_TRUE(item.IsOk());
        editor->tree->SelectItem(item);
    }
    void Press(int type, int button)
    {
        ASSERT_NO_FATAL_FAILURE(Select(type));
        wxCommandEvent event(wxEVT_BUTTON, button);
        auto* control = editor->FindWindow(button);
        event.SetEventObject(control);
        control->ProcessWindowEvent(event);
    }
    // A new sostenuto on the pedal, with its first stop drawn, sustaining
    // MIDI key 40, which real MIDI pressed and let go; answers its key index.
    int SustainPedalKey()
    {
        if (theOrgan->Sostenuto) {
            Press(Sostenuto, DispoEd::ID_Delete);
            TestPrompt().asked.clear();
        }
        Press(Sostenuto, DispoEd::ID_Add);
        EXPECT_TRUE(theOrgan->Sostenuto);
        EXPECT_EQ(TestPrompt().asked.size(), 1u);
        // The add's auto-save would write the disposition while the keys are
        // played on a busy machine; nothing here needs it.
        editor->autoSaveTimer.Stop();
        OrgManual& pedal = theOrgan->Manuals[0];
        EXPECT_FALSE(pedal.stops.empty());
        if (!theOrgan->Sostenuto || pedal.stops.empty())
            return -1;
        theOrgan->Sostenuto->manualIndex = 0;
        pedal.stops[0]->SetState(true);
        // The key is held when the sostenuto comes on, then let go: the
        // sostenuto keeps it sounding.
        const int key = 40 - pedal.firstMidiNote;
        SostenutoCpl& sostenuto = *theOrgan->Sostenuto;
        // The input counts a message before the organ has taken it: each
        // step waits for what the message does, read under the MIDI lock.
        auto until = [](const std::function<bool()>& done) {
            return PumpEventsUntil(
                [&] {
                    MidiLock lock;
                    return done();
                },
                20000);
        };
        player->Send({0x90, 40, 64});
        EXPECT_TRUE(until([&] { return pedal.keyStates[key] != 0; })) << "the key went down";
        sostenuto.SetState(true);
        player->Send({0x80, 40, 64});
        EXPECT_TRUE(until([&] { return bool(sostenuto.sustainedKeys[static_cast<size_t>(key)]); }))
            << "the sostenuto took the key up";
        MidiLock lock;
        EXPECT_NE(pedal.keyStates[key], 0) << "the sostenuto holds the key";
        return key;
    }
    std::unique_ptr<JackMidiSequencer> keyboard;
    std::unique_ptr<JackMidiKeys> player;
    wxWeakRef<DispoEd> editor;
};

TEST_F(SostenutoEditGuiJackThreads, TheSostenutoLetsItsKeysGoWhenMovedToAnotherManualOrDeleted)
{
    int key = SustainPedalKey();
    ASSERT_FALSE(HasFailure());
    OrgManual& pedal = theOrgan->Manuals[0];
    SostenutoCpl& sostenuto = *theOrgan->Sostenuto;
    ASSERT_EQ(theOrgan->FirstManual, 0);
    ASSERT_NO_FATAL_FAILURE(Select(Sostenuto));

    // The Great chosen, then Cancel: the manual goes back, the sostenuto
    // stays silent and the key it held is let go.
    int manualWhileOpen = -1;
    bool heldWhileOpen = true;
    QueueModalStepsFor(wxCLASSINFO(EnumDlg), {[&](wxDialog* d) {
                                                  SendRadioBox(d, EnumDlg::ID_RadioBox, 1);
                                                  MidiLock lock;
                                                  manualWhileOpen = sostenuto.manualIndex;
                                                  heldWhileOpen = pedal.keyStates[key] != 0;
                                              },
                                              [](wxDialog* d) { SendButton(d, wxID_CANCEL); }});
    editor_test::ActivateEditorRow(*editor, "Manual");
    EXPECT_EQ(manualWhileOpen, 1);
    EXPECT_FALSE(heldWhileOpen) << "the sustained key is let go at the change";
    EXPECT_EQ(sostenuto.manualIndex, 0);
    {
        MidiLock lock;
        EXPECT_EQ(sostenuto.state & OrgDrawstop::StateSounding, 0) << "not restored";
        EXPECT_EQ(pedal.keyStates[key], 0);
    }
    ASSERT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 20000))
        << "a voice is left";

    // Deleted while it holds the key again: the key is let go and, once the
    // release tails have died away, the outputs are silent.
    key = SustainPedalKey();
    ASSERT_FALSE(HasFailure());
    const StereoTake held = Record(4410);
    ASSERT_FALSE(held.Empty());
    EXPECT_GT(RmsDb(held.left) + RmsDb(held.right), 2 * -60.0) << "the held key sounds";

    TestPrompt().asked.clear();
    Press(Sostenuto, DispoEd::ID_Delete);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message,
              "The object has been successfully removed from the disposition.");
    EXPECT_FALSE(theOrgan->Sostenuto);
    {
        MidiLock lock;
        EXPECT_EQ(pedal.keyStates[key], 0) << "the key was let go";
    }
    // Once the release tails have died away, nothing sounds.
    ASSERT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 20000))
        << "a voice is left";
    // What was on its way to the outputs when the last voice ended comes
    // first; a few short takes later the outputs are silent.
    bool silent = false;
    for (int take = 0; take < 10 && !silent; ++take) {
        const StereoTake after = Record(1024);
        ASSERT_FALSE(after.Empty());
        silent = PeakDb(after.left) == SilenceDb && PeakDb(after.right) == SilenceDb;
    }
    EXPECT_TRUE(silent) << "the outputs are silent";
    EXPECT_EQ(engine->voicesInUse.load(), 0);
}

} // namespace

// A coupler's destination and key shift changed in the editor while a key is
// held, on the demo organ in the real frame with its sound on a JACK server
// of the test's own: the engine's voices show which pipes the held key plays
// while the editor's dialog is open and after it has gone.
#include "EditorTestSupport.h"

#include "editor_dialogs/ChoicePrompts.h"
#include "editor_dialogs/EnumDlg.h"
#include "editor_dialogs/NumDlg.h"
#include "editor_dialogs/NumericPrompts.h"
#include "files/DispoEdLink.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgCoupler.h"
#include "support/DemoJackFrame.h"
#include "support/ModalSteps.h"
#include "support/ModalWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr int Pedal = 0, Great = 1, Swell = 2, Note = 60;

class EditorCouplerGuiJackThreads : public DemoJackFrameTest {
protected:
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The editor over the organ as loaded: no question, no file written.
        EditorTables().prepareDisposition = [](DispoEd&) { return true; };
        EditorTables().autoSave = [](DispoEd&) {};
        AddStandardTablesInstaller(InstallChoicePrompts);
        RunCommand(OrgCmd::DispositionEditor);
        editor = dynamic_cast<DispoEd*>(GetDispoEdLink());
        ASSERT_NE(editor, nullptr);
    }

    // Whether the engine plays pipe `note` of `manual`'s first stop for a
    // held key: the stop's voice slot holds a sounding voice that it owns.
    // Read under the voice's group lock, as the renderer reads it.
    bool Plays(int manual, int note)
    {
        const OrgManual& m = theOrgan->Manuals[manual];
        OrgStop& stop = *m.stops[0];
        const size_t pipe = static_cast<size_t>(note - m.firstMidiNote);
        if (pipe >= stop.voiceSlot.size())
            return false;
        const int group = std::clamp<int>(stop.WindchestGroup, 0, OrgSound::GroupCount - 1);
        std::lock_guard<std::mutex> lock(rig.engine->groupLocks[group]);
        const PipeVoice* voice = stop.voiceSlot[pipe];
        return voice != nullptr && voice->sample != nullptr &&
               voice->ownerSlot == &stop.voiceSlot[pipe];
    }

    DispoEd* editor = nullptr;
};

TEST_F(EditorCouplerGuiJackThreads, TheHeldKeyFollowsADrawnCouplersNewDestination)
{
    // The Great's "II+I" couples the Swell; the Swell's and the pedal's
    // first stops are drawn, the Great's are not.
    OrgCoupler& coupler = *theOrgan->Manuals[Great].couplers[0];
    ASSERT_EQ(coupler.destinationManual, Swell);
    theOrgan->Manuals[Swell].stops[0]->SetState(true);
    theOrgan->Manuals[Pedal].stops[0]->SetState(true);
    editor->tree->SelectItem(editor->FindTreeItem(DispoItem::Coupler, Great, 0));

    struct Case {
        const char* name;
        bool drawn;
        int from, to;        // destination manuals
        bool confirm;        // OK, else Cancel
        bool playsWhileOpen; // the new destination's pipe, at the dialog's step
    };
    const Case cases[] = {
        {"drawn: the key moves to the pedal", true, Swell, Pedal, true, true},
        {"drawn: and back to the swell", true, Pedal, Swell, true, true},
        {"drawn: Cancel moves it back", true, Swell, Pedal, false, true},
        {"not drawn: nothing sounds", false, Swell, Pedal, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coupler.SetState(c.drawn);
        Key(Great, Note, true);
        ASSERT_EQ(coupler.destinationManual, c.from);
        ASSERT_EQ(Plays(c.from, Note), c.drawn) << "before";
        ASSERT_FALSE(Plays(c.to, Note)) << "before";
        bool oldWhileOpen = true, newWhileOpen = false;
        // The demo has a pedal: line n is manual n.
        QueueModalStepsFor(
            wxCLASSINFO(EnumDlg),
            {[&](wxDialog* d) {
                 SendRadioBox(d, EnumDlg::ID_RadioBox, c.to);
                 oldWhileOpen = Plays(c.from, Note);
                 newWhileOpen = Plays(c.to, Note);
             },
             [&](wxDialog* d) { SendButton(d, c.confirm ? wxID_OK : wxID_CANCEL); }});
        editor_test::ActivateEditorRow(*editor, "Destination manual");
        const int kept = c.confirm ? c.to : c.from, left = c.confirm ? c.from : c.to;
        EXPECT_EQ(coupler.destinationManual, kept);
        EXPECT_FALSE(oldWhileOpen) << "the old destination lets the key go at the step";
        EXPECT_EQ(newWhileOpen, c.playsWhileOpen);
        EXPECT_FALSE(Plays(left, Note)) << "after the dialog";
        EXPECT_EQ(Plays(kept, Note), c.drawn) << "after the dialog";
        Key(Great, Note, false);
        EXPECT_FALSE(Plays(kept, Note)) << "the key let go";
    }
    // Nothing is left sounding.
    EXPECT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, JackWaitMs));
}

TEST_F(EditorCouplerGuiJackThreads, TheHeldKeyFollowsEachKeyShiftStepAndCancelMovesItBack)
{
    // The real key-shift prompt, for this test's tables only.
    InstallNumericPrompts(EditorTables());
    OrgCoupler& coupler = *theOrgan->Manuals[Great].couplers[0];
    ASSERT_EQ(coupler.destinationManual, Swell);
    ASSERT_EQ(int(coupler.keyShift), 0);
    theOrgan->Manuals[Swell].stops[0]->SetState(true);
    editor->tree->SelectItem(editor->FindTreeItem(DispoItem::Coupler, Great, 0));

    const std::vector<int> shifts = {12, -12, 5};
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "not drawn");
        coupler.SetState(drawn);
        Key(Great, Note, true);
        ASSERT_EQ(Plays(Swell, Note), drawn) << "before";
        // Per step: the pipe of the new shift sounds, that of the last does not.
        std::vector<std::pair<bool, bool>> heard;
        const ModalWait wait([&](wxDialog& dialog) {
            int last = 0;
            for (int shift : shifts) {
                SendSpin(&dialog, NumDlg::ID_Spin, shift);
                heard.emplace_back(Plays(Swell, Note + shift), Plays(Swell, Note + last));
                last = shift;
            }
            SendButton(&dialog, wxID_CANCEL);
        });
        editor_test::ActivateEditorRow(*editor, "Key shift");
        ASSERT_TRUE(wait.Ran());
        ASSERT_EQ(heard.size(), shifts.size());
        for (size_t i = 0; i < shifts.size(); ++i) {
            EXPECT_EQ(heard[i].first, drawn) << "shift " << shifts[i];
            EXPECT_FALSE(heard[i].second) << "the previous pipe let go at shift " << shifts[i];
        }
        EXPECT_EQ(int(coupler.keyShift), 0);
        EXPECT_EQ(Plays(Swell, Note), drawn) << "back after Cancel";
        EXPECT_FALSE(Plays(Swell, Note + shifts.back())) << "after Cancel";
        Key(Great, Note, false);
        EXPECT_FALSE(Plays(Swell, Note)) << "the key let go";
    }
    EXPECT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, JackWaitMs));
}

} // namespace

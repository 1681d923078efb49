// A pipe modified in the pipe manager, heard: the demo organ in the real
// frame on a JACK server of the test's own, the editor's "Pipes..." on its
// first pedal stop, "&Modify" on one pipe with its load tuning two semitones
// up. The pipe is prepared anew while the organ plays on, and its key then
// sounds higher.
#include "app/DemoJackFrame.h"

#include "editor/DispoEd.h"
#include "editor/EditorTestSupport.h"
#include "editor_dialogs/PipeManagerDlg.h"
#include "editor_dialogs/PipeSettingsDlg.h"
#include "sound/OrgSound.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <cmath>

namespace {

class PipeManagerModifyHeardGuiJackThreads : public DemoJackFrameTest {
protected:
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        rig.engine->internalReverb = false;
        AddStandardTablesInstaller(InstallPipeManager);
    }
    void TearDown() override
    {
        if (editor.get() != nullptr)
            editor->Destroy();
        PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000);
        DemoJackFrameTest::TearDown();
    }

    // The pitch of `note` of the pedal struck alone, after its first 200 ms.
    double StrikeHz(int note)
    {
        Key(0, note, true);
        const size_t skip = 8820;
        StereoTake take = Record(skip + 17640);
        Key(0, note, false);
        Record(4410);
        if (take.Empty())
            return 0.0;
        take.left.erase(take.left.begin(), take.left.begin() + long(skip));
        EXPECT_GT(RmsDb(take.left), -50.0) << "note " << note << " is heard";
        return PitchHz(take.left, take.rate, 40.0, 400.0);
    }

    wxWeakRef<DispoEd> editor;
};

TEST_F(PipeManagerModifyHeardGuiJackThreads, ANewLoadTuningIsHeardAfterModify)
{
    constexpr int Note = 48;
    constexpr int P = 12; // the pipe key 48 plays
    OrgStop* subbass = theOrgan->Manuals[0].stops[0].get();
    ASSERT_GE(subbass->NumberOfLogicalPipes, P + 1);
    subbass->SetState(true);
    const double before = StrikeHz(Note);
    ASSERT_GT(before, 0.0);
    const int cents = subbass->LoadCent[static_cast<size_t>(P)] + 200;

    editor = new DispoEd(frame);
    editor->Show();
    editor->tree->SelectItem(editor->FindTreeItem(DispoItem::Stop, 0, 0));
    bool changed = false;
    QueueModalSteps({[&] {
        auto* dialog = dynamic_cast<DE_Piped*>(OpenModalDialog());
        ASSERT_NE(dialog, nullptr);
        dialog->list->Select(P);
        QueueModalStepsFor(CLASSINFO(DE_Pipmod), {[cents](wxDialog* settings) {
                               SendSpin(settings, DE_Pipmod::ID_Cent, cents);
                               SendButton(settings, wxID_OK);
                           }});
        SendButton(dialog, DE_Piped::ID_Modify);
        changed = dialog->changed;
        SendButton(dialog, DE_Piped::ID_Close);
    }});
    editor_test::ActivateEditorRow(*editor, "Pipes...");
    EXPECT_TRUE(changed);
    EXPECT_EQ(subbass->LoadCent[static_cast<size_t>(P)], cents);
    EXPECT_GT(theSound->openPorts.load(), 0) << "the sound is back";
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_NEAR(StrikeHz(Note), before * std::pow(2.0, 200.0 / 1200.0), 0.01 * before);
}

} // namespace

// A pipe modified in the pipe manager, heard: the demo organ in the real
// frame on a JACK server of the test's own, the editor's "Pipes..." on its
// first pedal stop, "&Modify" on one pipe with its load tuning two semitones
// up. The pipe is prepared anew while the organ plays on, and its key then
// sounds higher. And a stop's envelopes changed there as a new user would:
// saved by the auto-save with the file before kept as a backup, and heard
// from the organ loaded again.
#include "PipeManagerJackFixture.h"
#include "support/DemoJackFrame.h"

#include "editor/DispoEd.h"
#include "editor/EditorTestSupport.h"
#include "editor_dialogs/PipeManagerDlg.h"
#include "editor_dialogs/PipeSettingsDlg.h"
#include "intonation/ADSRDlg.h"
#include "sound/OrgSound.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <wx/filename.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class PipeManagerModifyHeardGuiJackThreads : public PipeManagerJackTest {
protected:
    // The editor on the frame with stop `stop` of manual `manual` chosen in
    // its tree.
    void OpenEditorOn(int manual, int stop)
    {
        editor = new DispoEd(frame);
        editor->Show();
        editor->tree->SelectItem(editor->FindTreeItem(DispoItem::Stop, manual, stop));
    }
};

std::string FileText(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

    OpenEditorOn(0, 0);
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

TEST_F(PipeManagerModifyHeardGuiJackThreads, NewEnvelopesAreSavedWithABackupAndHeardAfterReload)
{
    constexpr int Great = 1, Note = 60;
    theOrgan->Manuals[Great].stops[0]->SetState(true);
    Key(Great, Note, true);
    Record(4410);
    ASSERT_EQ(ReleaseVoicesOfKeyUp(Great, Note), 1) << "the pipe's release plays";
    const std::string saved = FileText(demoPath);
    ASSERT_FALSE(saved.empty());

    OpenEditorOn(Great, 0);
    QueueModalSteps({[] {
        auto* pipes = dynamic_cast<DE_Piped*>(OpenModalDialog());
        ASSERT_NE(pipes, nullptr);
        QueueModalStepsFor(CLASSINFO(ADSRDlg), {[](wxDialog* envelopes) {
                               SendSpinDouble(envelopes, ADSRDlg::IdAttack, 200);
                               SendSpinDouble(envelopes, ADSRDlg::IdRelease, 20);
                               SendButton(envelopes, wxID_OK);
                           }});
        SendButton(pipes, DE_Piped::ID_Envelopes);
        SendButton(pipes, DE_Piped::ID_Close);
    }});
    editor_test::ActivateEditorRow(*editor, "Pipes...");
    // What the timer does when its 5 seconds are over.
    ASSERT_NO_FATAL_FAILURE(editor_test::FireAutoSaveTimer(*editor));
    EXPECT_TRUE(TestPrompt().asked.empty());
    const wxFileName file(demoPath);
    EXPECT_EQ(FileText(file.GetPath() + "/backup/" + file.GetName() + ".000.disp"), saved);

    editor->Destroy();
    PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000);
    ASSERT_TRUE(frame->CloseOrgan());
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    const OrgStop& stop = *theOrgan->Manuals[Great].stops[0];
    ASSERT_GT(stop.NumberOfLogicalPipes, 0);
    ASSERT_EQ(stop.ADSR.size(), static_cast<size_t>(stop.NumberOfLogicalPipes));
    for (uint32_t word : stop.ADSR) {
        EXPECT_EQ(word >> 24, 100u) << "attack";
        EXPECT_EQ(word & 0xFF, 2u) << "release";
    }
    theOrgan->Manuals[Great].stops[0]->SetState(true);
    Key(Great, Note, true);
    EXPECT_GT(RmsDb(Record(4410).left), -50.0) << "the stop sounds";
    EXPECT_EQ(ReleaseVoicesOfKeyUp(Great, Note), 0) << "its own short release instead";
}

} // namespace

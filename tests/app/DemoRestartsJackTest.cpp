// The demo organ as tools/run.sh gives it to a new user (the disposition,
// and its user settings in the user folder), started, played and left three
// times in one home, with its sound on a JACK server of the test's own. Every
// start draws the registration the README promises and a Great key sounds;
// between the starts the program writes the organ's settings as it does after
// a change, or the disposition editor folds them into the disposition, so what
// a start draws must survive that save. A general the editor adds is kept
// too, and it and the main registration each answer a click where they are
// drawn.
#include "support/DemoJackFrame.h"

#include "combination/OrgRegSet.h"
#include "console/PelmorPanel.h"
#include "editor/DispoEd.h"
#include "editor/DispoItemData.h"
#include "files/DispoEdLink.h"
#include "files/OrgDispWriter.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgPrompt.h"
#include "model/OrgCoupler.h"
#include "platform/OrgReplaceable.h"
#include "support/DisplayInput.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/treectrl.h>

#include <string>
#include <utility>
#include <vector>

namespace demo_restarts {

constexpr int GreatManual = 1, MiddleC = 60;
constexpr size_t FramesPerMs = 44; // near enough

using Drawn = std::vector<std::pair<int, int>>;

// The drawn stops, or couplers, of the loaded organ as (manual, index).
template <typename Controls> Drawn DrawnOf(Controls OrgManual::*controls)
{
    Drawn drawn;
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
        const Controls& list = theOrgan->Manuals[m].*controls;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->IsOn())
                drawn.emplace_back(m, static_cast<int>(i));
    }
    return drawn;
}

class DemoRestartsGuiJackThreads : public DemoJackFrameTest {
protected:
    DemoRestartsGuiJackThreads() { keepLoadedRegistration = true; }
    void BeforeFrame() override
    {
        bool written = false;
        std::string error;
        ASSERT_TRUE(testdata::WriteDemoUserSettings(settings.Dir().File("user"), written, error))
            << error;
        ASSERT_TRUE(written);
    }

    // Subbass 16', Principal 8' and Flute 4', no coupler, and a Great key
    // sounds Principal 8' at c'.
    void ExpectTheReadmeRegistrationSounds()
    {
        EXPECT_EQ(DrawnOf(&OrgManual::stops), (Drawn{{0, 0}, {1, 0}, {2, 1}}));
        EXPECT_EQ(DrawnOf(&OrgManual::couplers), Drawn{});

        recorder.Reset();
        Key(GreatManual, MiddleC, true);
        EXPECT_TRUE(PumpEventsUntil([&] { return recorder.Loudest() > 0.01f; }, JackWaitMs))
            << "a Great key sounds";
        const StereoTake held = Record(200 * FramesPerMs);
        EXPECT_NEAR(CentsBetween(SteadyPitchHz(held.left, held.rate, 100.0, 1000.0), 261.626), 0.0,
                    5.0);
        Key(GreatManual, MiddleC, false);
        ASSERT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, JackWaitMs));
    }
    // The disposition editor opened from the menu over the demo; it folds the
    // user settings into the disposition, which the organist confirms.
    DispoEd* OpenTheEditor(ScriptedPrompt& prompt, const std::string& user)
    {
        prompt.AnswerChecked({{wxOK, false}});
        RunCommand(OrgCmd::DispositionEditor);
        if (!PumpEventsUntil([] { return GetDispoEdLink() != nullptr; }, 10000))
            return nullptr;
        SaveDispThread::Join();
        if (!PumpEventsUntil([&] { return !wxFileExists(wxString::FromUTF8(user)); }, 5000))
            return nullptr;
        return dynamic_cast<DispoEd*>(GetDispoEdLink());
    }
    // The program's end: its frame closes, the organ with it.
    void EndTheProgram()
    {
        frame->Destroy();
        ASSERT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
        frame = nullptr;
    }
    // A new start in the same home, loading the demo.
    void StartAgain()
    {
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
        ASSERT_NO_FATAL_FAILURE(LoadDemo());
    }
};

TEST_F(DemoRestartsGuiJackThreads, EveryStartDrawsTheReadmeRegistrationAndAGreatKeySounds)
{
    const std::string user = settings.Dir().File("user") + "/" + testdata::DemoUserName;
    const std::string written = TempDir::Read(user);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        if (start > 1)
            ASSERT_NO_FATAL_FAILURE(StartAgain());
        ASSERT_NO_FATAL_FAILURE(ExpectTheReadmeRegistrationSounds());

        // What the save timer runs after a change, then the program's end.
        frame->SaveOrganSettings();
        EXPECT_FALSE(theOrgan->SettingsModified);
        if (start == 1)
            EXPECT_NE(TempDir::Read(user), written) << "the program wrote " << user;
        ASSERT_NO_FATAL_FAILURE(EndTheProgram());
    }
}

// The organist plays on from the main registration by hand and goes to the
// next general, which leaves the hand registration in the main one; then the
// disposition editor opens and folds the user settings into the disposition.
// The next start draws the registration the disposition defines.
TEST_F(DemoRestartsGuiJackThreads, TheEditorsFoldKeepsTheReadmeRegistration)
{
    ScriptedPrompt prompt;
    OrgScopedSet<OrgPrompt*> inUse(SetPrompt, &prompt);
    const std::string user = settings.Dir().File("user") + "/" + testdata::DemoUserName;

    // Mixture III of the Great drawn by hand, then the Setzer's next general.
    theOrgan->Manuals[GreatManual].stops[2]->SetState(true);
    RunCommand(OrgCmd::SetzerPlus1);
    ASSERT_TRUE(PumpEventsUntil([] { return theOrgan->Generals[1]->lit; }, 5000));
    EXPECT_EQ(theOrgan->Generals[0]->stopMasks[GreatManual], 0x5u)
        << "the main registration holds the hand registration";
    frame->SaveOrganSettings();

    prompt.AnswerChecked({{wxOK, false}});
    RunCommand(OrgCmd::DispositionEditor);
    ASSERT_TRUE(PumpEventsUntil([] { return GetDispoEdLink() != nullptr; }, 10000));
    SaveDispThread::Join();
    ASSERT_TRUE(PumpEventsUntil([&] { return !wxFileExists(wxString::FromUTF8(user)); }, 5000))
        << "the editor folded " << user;
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(SaveDispThread::LastError(), "");

    ASSERT_NO_FATAL_FAILURE(EndTheProgram());
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    ASSERT_NO_FATAL_FAILURE(ExpectTheReadmeRegistrationSounds());
}

// Real clicks: the suite gets a display of its own. Without the reverb, a
// key that sounds nothing is silence.
class DemoRestartsJackInputGui : public DemoRestartsGuiJackThreads {
protected:
    DemoRestartsJackInputGui() { jack.dry = true; }
    // A real click on the console at the middle of `control` as it is drawn
    // now; true once `arrived`.
    bool ClickOnTheConsole(const OrgDispControl& control, const std::function<bool()>& arrived)
    {
        PelmorPanel* console = GetMainPanel();
        if (console == nullptr)
            return false;
        const OrgRect16 r = control.GetRect();
        const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
        EXPECT_EQ(console->FindControlAt(centre.x, centre.y), &control)
            << control.name << " is drawn on top there";
        return ClickThroughDisplay(*console, console->ConsoleOrigin + centre, arrived);
    }
    // A Great key struck with what is drawn: nothing sounds.
    void ExpectAGreatKeyIsSilent()
    {
        recorder.Reset();
        Key(GreatManual, MiddleC, true);
        const StereoTake take = Record(300 * FramesPerMs);
        Key(GreatManual, MiddleC, false);
        EXPECT_EQ(rig.engine->voicesInUse.load(), 0);
        EXPECT_LT(PeakDb(take.left), -90.0) << "a Great key sounds nothing";
    }
};

// The builder adds a general in the editor; the demo's generals fill the
// first row of buttons, the main registration "p" at its first cell. After
// the auto-save and a new start the new general stands on a cell of its own,
// and a click on each recalls its own registration: the new, empty one
// silences the Great, "p" draws the README's registration again.
TEST_F(DemoRestartsJackInputGui, ANewGeneralHidesNoOtherAndEachAnswersAClickWhereItIsDrawn)
{
    ScriptedPrompt prompt;
    OrgScopedSet<OrgPrompt*> inUse(SetPrompt, &prompt);
    const std::string user = settings.Dir().File("user") + "/" + testdata::DemoUserName;
    DispoEd* editor = OpenTheEditor(prompt, user);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(theOrgan->Generals.size(), 4u);
    const OrgGeneral& main = *theOrgan->Generals[0];
    ASSERT_EQ(main.name, "p");
    ASSERT_EQ(main.row, 1);
    ASSERT_EQ(main.column, 1);

    // "generals" selected in the tree, then "Add".
    const wxTreeItemId generals = editor->FindTreeItem(DispoItem::Generals, 0, 0);
    ASSERT_TRUE(generals.IsOk());
    editor->tree->SelectItem(generals);
    wxCommandEvent press(wxEVT_BUTTON, editor->addButton->GetId());
    press.SetEventObject(editor->addButton);
    editor->addButton->ProcessWindowEvent(press);
    ASSERT_EQ(theOrgan->Generals.size(), 5u);
    EXPECT_EQ(theOrgan->Generals[4]->name, "G.1");
    ASSERT_TRUE(editor->autoSaveTimer.IsRunning());

    // The auto-save writes the disposition with the new general.
    const std::string disposition(theOrgan->DispositionPath.utf8_str());
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            return !editor->autoSaveTimer.IsRunning() &&
                   TempDir::Read(disposition).find("[Gen5]") != std::string::npos;
        },
        20000))
        << "the editor saved " << disposition;
    SaveDispThread::Join();
    EXPECT_EQ(SaveDispThread::LastError(), "");

    ASSERT_NO_FATAL_FAILURE(EndTheProgram());
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    ASSERT_EQ(theOrgan->Generals.size(), 5u);
    const OrgGeneral& p = *theOrgan->Generals[0];
    const OrgGeneral& added = *theOrgan->Generals[4];
    EXPECT_EQ(added.name, "G.1");
    EXPECT_EQ(p.row, 1);
    EXPECT_EQ(p.column, 1);
    EXPECT_EQ(added.row, 2) << "the first free cell: the Swell's first";
    EXPECT_EQ(added.column, 1);
    ASSERT_NO_FATAL_FAILURE(ExpectTheReadmeRegistrationSounds());

    ASSERT_TRUE(ClickOnTheConsole(added, [&] { return added.lit; }));
    EXPECT_FALSE(p.lit);
    EXPECT_EQ(DrawnOf(&OrgManual::stops), Drawn{});
    ASSERT_NO_FATAL_FAILURE(ExpectAGreatKeyIsSilent());

    ASSERT_TRUE(ClickOnTheConsole(p, [&] { return p.lit; }));
    EXPECT_FALSE(added.lit);
    ASSERT_NO_FATAL_FAILURE(ExpectTheReadmeRegistrationSounds());
}

} // namespace demo_restarts

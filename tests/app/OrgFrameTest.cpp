/*
 * Tests the main frame on a real window, one new frame per test. SetUp routes the frame's load
 * steps through the counting member, so tests can check how many times settings were saved.
 * LoadOrgan publishes a bare, fixture-owned OrgFile through the global theOrgan without reading
 * any file. Command sends an id the way a menu does. TearDown destroys whatever frame is still
 * there and clears theOrgan, so the next test starts without an organ.
 */
#include "app/OrgFrame.h"

#include "FrameTestSupport.h"

#include "app/OrgLoadSteps.h"

#include "app/OrgAppHooks.h"
#include "sound/OrgEvents.h"
#include "sound/OrgEventReceivers.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgEnclosure.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A real main frame, with or without an organ and an engine.
class FrameGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLoadSteps(&counting);
        // The load steps are installed first, so any save this frame makes is counted in
        // counting.saves.
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
    }
    void TearDown() override
    {
        // Some tests destroy the frame themselves, so this only destroys it while GetMainFrame
        // still reports one. Destroy is deferred, so events are pumped for up to 5000 ms until the
        // pointer clears.
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        // The fixture's organ is freed after TearDown, so theOrgan would dangle if it were left
        // set.
        theOrgan = nullptr;
    }
    void LoadOrgan(const char* church = "Test")
    {
        // Only ChurchName is filled in; every other field keeps the default of a new OrgFile, such
        // as MainWndX at -9999.
        organ = std::make_unique<OrgFile>();
        organ->ChurchName = church;
        theOrgan = organ.get();
    }
    // A command as the menu, the toolbar or other code sends it (also ids
    // without a menu item).
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    bool SetzerSetChecked()
    {
        return frame->GetMenuBar()->FindItem(OrgCmd::SetzerSet)->IsChecked();
    }

    CountingSaves counting;
    // A reference into counting, so tests compare the live count directly.
    int& saves = counting.saves;
    OrgFrame* frame = nullptr;
    std::unique_ptr<OrgFile> organ;
};

} // namespace

TEST_F(FrameGui, SizeTitleAndRegistration)
{
    PELMORA_REQUIRE_GUI();
    EXPECT_EQ(frame->GetClientSize(), wxSize(880, 495));
    EXPECT_EQ(frame->GetTitle(), "Pelmora v5.0 (build: 8223)");
    EXPECT_EQ(GetOrgFrameLink(), frame);
    EXPECT_TRUE(HasEventReceiver(OrgEventTarget::MainFrame));
    EXPECT_EQ(GetMainPanel(), frame->GetPanel());
    LoadOrgan("Test");
    // The title reads the global organ: with one it shows the church name, and without one it
    // falls back to the version string.
    frame->UpdateTitle();
    EXPECT_EQ(frame->GetTitle(), "Pelmora - Test");
    theOrgan = nullptr;
    frame->UpdateTitle();
    EXPECT_EQ(frame->GetTitle(), "Pelmora v5.0 (build: 8223)");

    frame->Destroy();
    // Once the deferred destroy has run, the frame is gone from both the frame link and the
    // MainFrame event receivers.
    ASSERT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
    EXPECT_EQ(GetOrgFrameLink(), nullptr);
    EXPECT_FALSE(HasEventReceiver(OrgEventTarget::MainFrame));
}

TEST_F(FrameGui, SetModifiedStartsTheSaveTimerOrSavesNow)
{
    PELMORA_REQUIRE_GUI();
    // With no organ, SetModified neither marks anything nor arms the timer.
    frame->SetModified(true, false);
    EXPECT_FALSE(frame->GetSaveTimer().IsRunning()) << "no organ: nothing";

    LoadOrgan();
    frame->SetModified(true, false);
    EXPECT_TRUE(organ->SettingsModified);
    EXPECT_TRUE(frame->GetSaveTimer().IsRunning());
    EXPECT_TRUE(frame->GetSaveTimer().IsOneShot());
    EXPECT_EQ(frame->GetSaveTimer().GetInterval(), 3000);
    EXPECT_EQ(saves, 0);

    // Passing true as the second argument saves at once: saves goes 0 to 1, the one-shot 3000 ms
    // timer stops and the modified flag clears.
    frame->SetModified(true, true);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(frame->GetSaveTimer().IsRunning());
    EXPECT_FALSE(organ->SettingsModified);

    // A pending change is written when the frame goes.
    frame->SetModified(true, false);
    // The change left pending here is written when the frame is destroyed, so saves goes from 1 to
    // 2.
    frame->Destroy();
    ASSERT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
    EXPECT_EQ(saves, 2);
}

TEST_F(FrameGui, ErrorsFromAnotherThreadShowOneBoxAtATime)
{
    PELMORA_REQUIRE_GUI();
    // All three are posted before the first box is shown. Only "first" is displayed, and the other
    // two are dropped rather than queued.
    std::thread audio([this] {
        frame->PostError("first");
        frame->PostError("second");
        frame->PostError("third");
    });
    audio.join();
    PumpEventsUntil([] { return !TestPrompt().asked.empty(); }, 5000);
    PumpUntilSettled();
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message, "first");
    EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");

    // A later error, posted once the first box is done, gets its own box.
    std::thread again([this] { frame->PostError("later"); });
    again.join();
    ASSERT_TRUE(PumpEventsUntil([] { return TestPrompt().asked.size() == 2; }, 5000));
    EXPECT_EQ(TestPrompt().asked[1].message, "later");
}

TEST_F(FrameGui, SetzerSetFromMenuAndMidi)
{
    PELMORA_REQUIRE_GUI();
    // Lives on the stack for the whole test; its setzerSetArmed flag shows whether the Setzer mode
    // is armed.
    OrgSound engine;
    // Without an organ the mode stays off, also from MIDI.
    Command(OrgCmd::SetzerSet);
    PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_SETZER_SET);
    // Handled before the organ comes: left queued, it would arm the mode later.
    ASSERT_TRUE(PumpQueuedEvents(frame));
    EXPECT_FALSE(engine.setzerSetArmed.load());

    LoadOrgan();
    Command(OrgCmd::SetzerSet);
    EXPECT_TRUE(engine.setzerSetArmed.load());
    EXPECT_TRUE(SetzerSetChecked());
    // Turning the mode off still marks the settings modified and arms the save timer.
    Command(OrgCmd::SetzerSetOff);
    EXPECT_FALSE(engine.setzerSetArmed.load());
    EXPECT_FALSE(SetzerSetChecked());
    EXPECT_TRUE(organ->SettingsModified);
    EXPECT_TRUE(frame->GetSaveTimer().IsRunning());

    // The MIDI "Setzer SET" function goes through the menu command.
    PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_SETZER_SET);
    ASSERT_TRUE(PumpEventsUntil([&] { return engine.setzerSetArmed.load(); }, 5000));
    EXPECT_TRUE(SetzerSetChecked());
    // A registration store ends the mode through a queued OrgCmd::SetzerSetOff.
    frame->PostMenuCommand(OrgCmd::SetzerSetOff);
    ASSERT_TRUE(PumpEventsUntil([&] { return !engine.setzerSetArmed.load(); }, 5000));
    theOrgan = nullptr;
}

TEST_F(FrameGui, WindowHandlersNeedAnOrganAndRespectTheLayoutRestore)
{
    PELMORA_REQUIRE_GUI();
    wxMoveEvent move(wxPoint(10, 10));
    move.SetEventObject(frame);
    frame->ProcessWindowEvent(move);
    EXPECT_FALSE(frame->GetSaveTimer().IsRunning());

    LoadOrgan();
    // While the layout is busy a move is ignored, so MainWndX keeps its -9999 default and no save
    // is scheduled.
    frame->GetPanel()->LayoutBusy = true;
    frame->ProcessWindowEvent(move);
    EXPECT_EQ(organ->MainWndX, -9999);
    EXPECT_FALSE(frame->GetSaveTimer().IsRunning());

    frame->GetPanel()->LayoutBusy = false;
    frame->ProcessWindowEvent(move);
    EXPECT_EQ(organ->MainWndX, frame->GetPosition().x);
    EXPECT_EQ(organ->MainWndY, frame->GetPosition().y);
    EXPECT_TRUE(organ->SettingsModified);
    EXPECT_TRUE(frame->GetSaveTimer().IsRunning());

    const bool lock = organ->SkinLock;
    Command(OrgCmd::SkinLock);
    EXPECT_NE(organ->SkinLock, lock);

    // Panel 3 of an organ without such a panel: the frame shows.
    frame->Hide();
    // Panel 3 does not exist on this organ, so the frame itself is shown.
    frame->ShowPanel(3);
    EXPECT_TRUE(frame->IsShown());
    // A shown skin panel hides the frame and becomes the top window.
    auto* skin = new wxFrame(nullptr, wxID_ANY, "skin");
    // The hook returns the skin window for any non-negative index. ShowPanel(0) then hides the
    // frame, and NoSkin brings the frame back.
    AppHooks().showSkin = [skin](int index) -> wxWindow* { return index >= 0 ? skin : nullptr; };
    frame->ShowPanel(0);
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(wxTheApp->GetTopWindow(), skin);
    Command(OrgCmd::NoSkin);
    EXPECT_TRUE(frame->IsShown());
    skin->Destroy();
}

TEST_F(FrameGui, EnclosureMetersFollowTheOrgansEnclosures)
{
    PELMORA_REQUIRE_GUI();
    struct Made {
        int id;
        wxString label;
        wxString tip;
    };
    std::vector<Made> made;
    // Records the id, label and tip of each meter and gives the frame a plain window to hold.
    AppHooks().createEnclosureMeter = [&](wxWindow* parent, int id, const wxString& label,
                                          const wxString& tip) -> wxWindow* {
        made.push_back({id, label, tip});
        return new wxWindow(parent, id);
    };
    LoadOrgan();
    for (const char* name : {"Swell", "Choir", "Solo", "Echo", "Great", "Pedal"}) {
        organ->Enclosures.push_back(std::make_unique<OrgEnclosure>());
        organ->Enclosures.back()->name = name;
    }
    organ->NumberOfEnclosures = 6;
    // No OrgSound exists yet, so no meter is built despite six enclosures.
    frame->CreateEnclosureMeters();
    EXPECT_TRUE(made.empty()) << "no engine: no meters";

    OrgSound engine;
    frame->CreateEnclosureMeters();
    ASSERT_EQ(made.size(), 6u);
    // The six meters take ids from EnclosureMeterFirst to EnclosureMeterLast, with labels "1." to
    // "6." and tips naming each enclosure.
    EXPECT_EQ(made[0].id, OrgCmd::EnclosureMeterFirst);
    EXPECT_EQ(made[0].label, "1.");
    EXPECT_EQ(made[0].tip, "Enclosure 1 (Swell)");
    EXPECT_EQ(made[5].id, OrgCmd::EnclosureMeterLast);
    EXPECT_EQ(made[5].label, "6.");
    ASSERT_NE(frame->GetEnclosureMeter(5), nullptr);

    // Rebuilding without enclosures, or without an organ, removes them all.
    organ->NumberOfEnclosures = 0;
    // A count of zero removes the existing meters.
    frame->CreateEnclosureMeters();
    EXPECT_EQ(frame->GetEnclosureMeter(0), nullptr);
    organ->NumberOfEnclosures = 6;
    frame->CreateEnclosureMeters();
    theOrgan = nullptr;
    frame->CreateEnclosureMeters();
    EXPECT_EQ(frame->GetEnclosureMeter(5), nullptr);
    // The first engine build made 6 and the rebuild at count 6 made 6 more, giving 12. The call
    // without an organ added none.
    EXPECT_EQ(made.size(), 12u);
}

// The program's start-up wiring: every hook whose owner is built gets
// installed, the check names the ones that did not, and the hooks reach their
// owners.
#include "app/OrgWiring.h"

#include "DemoFrameFixture.h"

#include "app/OrgAppHooks.h"
#include "console/ConsoleNeighbours.h"
#include "console/CouplerFrame.h"
#include "model/ConsolePanelLink.h"
#include "console/ExFrame.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "model/OrgControlHooks.h"
#include "model/OrgDivisionalLink.h"
#include "model/OrgEngineLink.h"
#include "sound/OrgSound.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Whether one of `names` mentions `hook`.
bool Names(const std::vector<wxString>& names, const char* hook)
{
    return std::any_of(names.begin(), names.end(),
                       [hook](const wxString& name) { return name.Contains(hook); });
}

wxString Joined(const std::vector<wxString>& names)
{
    wxString text;
    for (const wxString& name : names)
        text += name + "\n";
    return text;
}

// The hooks that only the wiring installs.
const char* const wiredHooks[] = {"processCommand",      "updateSkinPanels", "showAudioOutputs",
                                  "loadDispositionList", "showSkin",         "forEachReversiblePiston",
                                  "measureCaption",      "ControlDialogRunner"};

TEST(OrgWiring, TheCheckNamesWhatNothingInstalledAndTheWiringLeavesNothing)
{
    const std::vector<wxString> unwired = FindUnwiredHooks();
    EXPECT_EQ(unwired.size(), std::size(wiredHooks)) << Joined(unwired);
    for (const char* hook : wiredHooks)
        EXPECT_TRUE(Names(unwired, hook)) << hook << " not named in\n" << Joined(unwired);

    WireProgram();
    EXPECT_TRUE(FindUnwiredHooks().empty()) << Joined(FindUnwiredHooks());

    // A hook emptied after the wiring is named again, whoever installed it.
    AppHooks().midiPanic = nullptr;
    ConsoleNeighbours().updateSkinPanels = nullptr;
    const std::vector<wxString> emptied = FindUnwiredHooks();
    EXPECT_EQ(emptied.size(), 2u) << Joined(emptied);
    EXPECT_TRUE(Names(emptied, "midiPanic"));
    EXPECT_TRUE(Names(emptied, "updateSkinPanels"));
    AppHooks().midiPanic = [] {};
    ConsoleNeighbours().updateSkinPanels = [] {};

    // The links the engine's code installs are checked too.
    OrgEngineLink* engine = GetOrgEngineLink();
    SetOrgEngineLink(nullptr);
    EXPECT_TRUE(Names(FindUnwiredHooks(), "OrgEngineLink")) << Joined(FindUnwiredHooks());
    SetOrgEngineLink(engine);
    OrgDivisionalLink* divisionals = GetOrgDivisionalLink();
    SetOrgDivisionalLink(nullptr);
    EXPECT_TRUE(Names(FindUnwiredHooks(), "OrgDivisionalLink")) << Joined(FindUnwiredHooks());
    SetOrgDivisionalLink(divisionals);
    EXPECT_TRUE(FindUnwiredHooks().empty()) << Joined(FindUnwiredHooks());
}

TEST(OrgWiring, WiredHooksReachTheirOwners)
{
    WireProgram();
    // Without an organ or an engine the hooks do nothing.
    EXPECT_EQ(AppHooks().showSkin(0), nullptr);
    ConsoleNeighbours().updateSkinPanels();
    AppHooks().loadDispositionList();

    // The start-up's disposition list reaches the engine's map.
    TestSettings settings;
    OrgConfig& config = settings.Open();
    config.SetDispositionCount(1);
    config.SetDispositionFile(0, "/organs/Demo.disp");
    config.SetDispositionMidi(0, 0xC005);
    OrgSound engine;
    TestPrompt().asked.clear();
    ASSERT_TRUE(engine.dispositionMap.empty());
    AppHooks().loadDispositionList();
    ASSERT_EQ(engine.dispositionMap.size(), 1u);
    EXPECT_EQ(engine.dispositionMap.begin()->first, 0xC005);
    EXPECT_EQ(engine.dispositionMap.begin()->second, "/organs/Demo.disp");
    // The engine installs its own hooks while it exists.
    EXPECT_TRUE(FindUnwiredHooks().empty()) << Joined(FindUnwiredHooks());
}

// The real frame installs its own links, the console panel's and the
// toolbar's: after the wiring nothing is left empty.
class OrgWiringGui : public DemoFrameFixture {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        DemoFrameFixture::SetUp();
    }
};

TEST_F(OrgWiringGui, WithTheMainFrameBuiltNothingIsLeftEmpty)
{
    const std::vector<wxString> before = FindUnwiredHooks();
    // The console panel installs the caption measure itself; the rest only
    // the wiring does.
    EXPECT_EQ(before.size(), std::size(wiredHooks) - 1) << Joined(before);
    EXPECT_FALSE(Names(before, "measureCaption")) << Joined(before);
    WireProgram();
    EXPECT_TRUE(FindUnwiredHooks().empty()) << Joined(FindUnwiredHooks());

    // A console without its panel link is named.
    ConsolePanelLink* panel = GetConsolePanelLink();
    SetConsolePanelLink(nullptr);
    EXPECT_TRUE(Names(FindUnwiredHooks(), "ConsolePanelLink")) << Joined(FindUnwiredHooks());
    SetConsolePanelLink(panel);
    EXPECT_EQ(ReportUnwiredHooks(), 0);
}

// The couplers window shows couplers switched elsewhere while it is open: the
// check names its hook only while the window is there.
TEST_F(OrgWiringGui, TheCouplersWindowsHookIsCheckedWhileItIsOpen)
{
    WireProgram();
    ShowCouplerFrame(frame);
    ASSERT_NE(GetCouplerFrame(), nullptr);
    EXPECT_TRUE(FindUnwiredHooks().empty()) << Joined(FindUnwiredHooks());
    const auto show = ControlHooks().showCouplers;
    ControlHooks().showCouplers = nullptr;
    EXPECT_TRUE(Names(FindUnwiredHooks(), "showCouplers")) << Joined(FindUnwiredHooks());
    ControlHooks().showCouplers = show;

    // The menu command again closes it; the window goes later, and its hook
    // with it.
    ShowCouplerFrame(frame);
    EXPECT_EQ(GetCouplerFrame(), nullptr);
    EXPECT_TRUE(FindUnwiredHooks().empty()) << Joined(FindUnwiredHooks());
    EXPECT_TRUE(PumpEventsUntil([] { return !ControlHooks().showCouplers; }));
    EXPECT_TRUE(FindUnwiredHooks().empty()) << Joined(FindUnwiredHooks());
}

} // namespace

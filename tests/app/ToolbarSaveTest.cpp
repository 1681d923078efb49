// The disposition writer's thread reports on the real frame's toolbar: the
// "Saving..." run starts on the GUI thread, its end arrives from the writer
// thread, and the controls come back. Runs under ThreadSanitizer too.
#include "app/OrgFrame.h"

#include "console/OrgToolbar.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "support/DemoOrganCopy.h"
#include "support/EventPump.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

namespace {

TEST(ToolbarSaveGuiThreads, TheWritersRunShowsOnTheStripAndEndsWithTheControlsBack)
{
    PELMORA_REQUIRE_GUI();
    // UserPath is written before Open, so the program keeps its user files in its own folder
    // inside the test settings.
    TestSettings settings;
    settings.Store().Write("UserPath", wxString::FromUTF8(settings.Dir().File("user")));
    settings.Open();
    ScriptedPrompt prompt;
    // Every box the program would show goes to the prompt; the end checks that none was asked.
    SetPrompt(&prompt);
    TempDir dir;
    const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    g_orgConfig->SetPipesFileNotExist(0);
    auto* frame = new OrgFrame(nullptr, wxID_ANY, "start");
    frame->Show();
    ASSERT_TRUE(frame->LoadOrgan(wxString::FromUTF8(demo.dispPath), false));
    OrgToolbar* toolbar = GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    // Waits out the load: the strip has no status text and shows its controls again.
    PumpEventsUntil([toolbar] { return toolbar->statusText.empty() && toolbar->childrenShown; }, 5000);

    const wxString target = wxString::FromUTF8(dir.File("saved.disp"));
    // Returns with the writer thread still running, so "Saving..." must already be on the strip;
    // the pump then waits for Saving to end and the controls to return.
    ASSERT_TRUE(theOrgan->SaveDisposition(target));
    EXPECT_EQ(toolbar->statusText, "Saving...");
    EXPECT_TRUE(PumpEventsUntil(
        [toolbar] { return !theOrgan->Saving && toolbar->statusText.empty() && toolbar->childrenShown; },
        10000));
    EXPECT_EQ(toolbar->progress, -1);
    EXPECT_TRUE(wxFileName::FileExists(target));
    EXPECT_GT(wxFileName::GetSize(target), 1000u);
    EXPECT_TRUE(prompt.asked.empty()) << "no box";

    // Destroy only schedules deletion; pumping until the main frame is gone ends the frame before
    // the prompt is unset.
    frame->Destroy();
    PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
    SetPrompt(nullptr);
}

} // namespace

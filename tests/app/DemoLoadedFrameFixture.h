#pragma once
// A real main frame, shown, with the demo organ loaded from a temporary
// folder over a test settings store whose user folder is `userDir`. Boxes
// go to a scripted prompt. Suites derived from it must end in "Gui".
#include "app/OrgFrame.h"
#include "foundation/OrgConfig.h"
#include "support/EventPump.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

class DemoFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestHasGui())
            return;
        userDir = wxString::FromUTF8(settings.Dir().File("user"));
        settings.Store().Write("UserPath", userDir);
        settings.Open();
        SetPrompt(&prompt);
        const testdata::DemoOrganResult demo = testdata::WriteDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        g_orgConfig->SetPipesFileNotExist(0);
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
        loaded = frame->LoadOrgan(wxString::FromUTF8(demo.dispPath), false);
    }

    void TearDown() override
    {
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        SetPrompt(nullptr);
    }

    TestSettings settings;
    TempDir dir;
    ScriptedPrompt prompt;
    wxString userDir;
    OrgFrame* frame = nullptr;
    bool loaded = false;
};

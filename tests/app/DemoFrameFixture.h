#pragma once
// A real main frame, shown, over test settings, with the demo organ written to
// a temporary folder (not loaded) and every menu command that reaches the
// frame recorded; DemoFrameTest has the organ loaded as well.
#include "app/OrgFrame.h"

#include "FrameTestSupport.h"

#include "foundation/OrgConfig.h"
#include "support/DemoOrganCopy.h"
#include "support/EventPump.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <vector>

class DemoFrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Store().Write("UserPath", wxString::FromUTF8(settings.Dir().File("user")));
        settings.Open();
        g_orgConfig->SetPipesFileNotExist(0);
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        demoPath = wxString::FromUTF8(demo.dispPath);
        BeforeFrame();
        if (HasFatalFailure())
            return;
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
        RecordMenuCommands(frame, delivered);
    }
    void TearDown() override
    {
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
    }

    // Runs with the settings open and the demo written, before the frame is
    // built: where a suite starts what the frame finds at its start.
    virtual void BeforeFrame() {}

    TestSettings settings;
    TempDir dir;
    wxString demoPath;
    OrgFrame* frame = nullptr;
    std::vector<int> delivered;
};

// The frame with the demo organ loaded from the temporary folder; the user
// folder is `userDir` and boxes go to a scripted prompt. Suites derived from
// it must end in "Gui".
class DemoFrameTest : public DemoFrameFixture {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        SetPrompt(&prompt);
        DemoFrameFixture::SetUp();
        if (HasFatalFailure())
            return;
        userDir = wxString::FromUTF8(settings.Dir().File("user"));
        loaded = frame->LoadOrgan(demoPath, false);
    }
    void TearDown() override
    {
        DemoFrameFixture::TearDown();
        SetPrompt(nullptr);
    }

    // The first load of the demo into a fresh user folder stores where the
    // window went and asks for a save; whether that save is still pending
    // when a test looks depends on how fast the machine is. A test that
    // checks which saves its own steps ask for lets that one happen first.
    void SaveWhatTheLoadAskedFor()
    {
        if (frame->IsSaveTimerRunning()) {
            frame->StopSaveTimer();
            frame->SaveOrganSettings();
        }
    }

    ScriptedPrompt prompt;
    wxString userDir;
    bool loaded = false;
};

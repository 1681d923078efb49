#pragma once
// A real main frame, shown, over test settings, with the demo organ written to
// a temporary folder (not loaded) and every menu command that reaches the
// frame recorded; DemoFrameTest has the organ loaded as well.
#include "FrameTestSupport.h"

#include "support/DemoOrganFrame.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <vector>

class DemoFrameFixture : public DemoOrganFrame {
protected:
    void SetUp() override
    {
        DemoOrganFrame::SetUp();
        if (HasFatalFailure())
            return;
        RecordMenuCommands(frame, delivered);
    }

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
        loaded = frame->LoadOrgan(demoPath, false);
        ASSERT_TRUE(loaded) << "the demo did not load: " << frame->GetLoadOutcome().utf8_string()
                            << "\nboxes:" << prompt.AskedSoFar();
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
    bool loaded = false;
};

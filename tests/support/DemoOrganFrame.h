#pragma once
// The real main frame over test settings, with the demo organ written to a
// temporary folder: the set-up every suite on the real frame and the demo
// shares, with or without JACK (DemoJackFrame.h adds the program's MIDI and
// sound on a JACK server of the test's own). A suite puts what the frame
// finds at its start in BeforeFrame.
#include "app/OrgFrame.h"

#include "foundation/OrgConfig.h"
#include "support/DemoOrganCopy.h"
#include "support/EventPump.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

class DemoOrganFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenSettings();
        ASSERT_NO_FATAL_FAILURE(WriteDemo());
        BeforeFrame();
        if (HasFatalFailure())
            return;
        ShowFrame();
    }
    void TearDown() override { DestroyFrame(); }

    // Runs with the settings open and the demo written, before the frame is
    // built: where a suite puts what the frame finds at its start.
    virtual void BeforeFrame() {}

    // The settings open on a user folder of their own, the `.pipes` cache
    // unasked for.
    void OpenSettings()
    {
        userDir = wxString::FromUTF8(settings.Dir().File("user"));
        settings.Store().Write("UserPath", userDir);
        settings.Open().SetPipesFileNotExist(0);
    }
    // The demo organ written to `dir` (at `demoPath`).
    void WriteDemo()
    {
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        demoPath = wxString::FromUTF8(demo.dispPath);
    }
    void ShowFrame()
    {
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
    }
    void DestroyFrame()
    {
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
    }

    TestSettings settings;
    TempDir dir;
    wxString demoPath, userDir;
    OrgFrame* frame = nullptr;
};

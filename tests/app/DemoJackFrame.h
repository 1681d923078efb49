#pragma once
// The demo organ in the real frame, its sound on a JACK server of the test's
// own, and a recorder of the test on the program's two outputs: for the
// suites that check in the recorded output what the organist should hear.
// Every stop is off and no key down when a test starts. Suites end in
// "GuiJackThreads", so that the test program starts its GUI for them.
#include "app/OrgFrame.h"

#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgConfig.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "sound/PipeVoice.h"
#include "support/DemoOrganCopy.h"
#include "support/EventPump.h"
#include "support/HeardSound.h"
#include "support/JackDummyServer.h"
#include "support/JackListener.h"
#include "support/JackMidiTools.h"
#include "support/JackOrganRig.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class DemoJackFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        PELMORA_REQUIRE_JACK(server);
        settings.Store().Write("UserPath", wxString::FromUTF8(settings.Dir().File("user")));
        settings.Open().SetPipesFileNotExist(0);
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        demoPath = wxString::FromUTF8(demo.dispPath);
        BeforeFrame();
        if (HasFatalFailure())
            return;
        // The engine sounds through JACK before the frame starts, as the
        // program's start opens it.
        ASSERT_TRUE(rig.UseJack(true));
        ASSERT_TRUE(rig.StartEngine());
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
        ASSERT_NO_FATAL_FAILURE(LoadDemo());
    }
    // Runs with the settings open and the demo written, before the frame is
    // built: where a suite puts what the frame finds at its start.
    virtual void BeforeFrame() {}

    // Loads the demo into the frame (again, after CloseOrgan), listens to
    // the outputs its sound opens and, unless a suite keeps what the load
    // drew (`keepLoadedRegistration`), draws every stop off.
    void LoadDemo()
    {
        ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
        ASSERT_NE(theOrgan, nullptr);
        // The outputs are connected to the speakers once the ports opened.
        std::vector<std::string> outputs;
        ASSERT_TRUE(PumpEventsUntil(
            [&] {
                outputs = JackPlaybackFeeders("Pelmora");
                return outputs.size() == 2u;
            },
            10000));
        // A sound reopened on the same ports keeps their connections.
        const std::vector<std::string> heard = JackPortConnections(recorder.Port(0));
        if (std::find(heard.begin(), heard.end(), outputs[0]) == heard.end())
            ASSERT_TRUE(ListenTo(recorder, outputs));
        if (keepLoadedRegistration)
            return;
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
            for (auto& stop : theOrgan->Manuals[m].stops)
                stop->SetState(false);
    }
    void TearDown() override
    {
        if (theOrgan != nullptr)
            for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
                MidiLock lock;
                theOrgan->Manuals[m].ResetKeyStates();
            }
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        rig.Stop();
        theOrgan = nullptr;
    }

    // Presses or releases MIDI note `note` on manual `manual`, as the MIDI
    // input does: under the MIDI lock.
    void Key(int manual, int note, bool down)
    {
        MidiLock lock;
        theOrgan->Manuals[manual].SetKeyState(note, down ? 64 : 0, false, nullptr);
    }
    // Lets key `note` of `manual` go as the MIDI input does and answers how
    // many release voices that started. They are counted on the engine's
    // voices at once, before the renderer can play them to their end (the
    // demo's releases last 60 ms).
    int ReleaseVoicesOfKeyUp(int manual, int note)
    {
        MidiLock lock;
        const int before = ReleaseVoices();
        theOrgan->Manuals[manual].SetKeyState(note, 0, false, nullptr);
        return ReleaseVoices() - before;
    }
    // The engine's sounding release voices: those no key owns that play a
    // release part. Each group's list is read under its lock, as the
    // renderer reads it.
    int ReleaseVoices()
    {
        OrgSound& engine = *rig.engine;
        int count = 0;
        for (int g = 0; g < OrgSound::GroupCount; ++g) {
            std::lock_guard<std::mutex> lock(engine.groupLocks[g]);
            for (const PipeVoice* v = engine.groupVoices[g].load(std::memory_order_relaxed); v;
                 v = v->next)
                if (v->sample != nullptr && v->ownerSlot == nullptr && v->state >= 2)
                    ++count;
        }
        return count;
    }
    // The next `frames` frames of both outputs; empty (and a failure) when
    // the recorder took nothing.
    StereoTake Record(size_t frames)
    {
        recorder.StartTake(frames);
        if (!PumpEventsUntil([&] { return recorder.TakeDone(); }, 20000)) {
            ADD_FAILURE() << "the recorder took nothing";
            return {};
        }
        return recorder.Take();
    }
    // The next `frames` frames of both outputs, with `change` made once the
    // recording runs and holds at least `before` frames. `changedAt` tells
    // where in the recording the change is heard from: the end of the cycle
    // the recorder was in, which a take started after the change could only
    // guess within a whole cycle.
    StereoTake RecordAcross(size_t frames, const std::function<void()>& change, size_t& changedAt,
                            size_t before = 1)
    {
        recorder.StartTake(frames);
        if (!PumpEventsUntil([&] { return recorder.Taken() >= before; }, 20000)) {
            ADD_FAILURE() << "the recorder took nothing";
            change();
            return {};
        }
        change();
        changedAt = recorder.Taken();
        if (!PumpEventsUntil([&] { return recorder.TakeDone(); }, 20000)) {
            ADD_FAILURE() << "the recorder took nothing";
            return {};
        }
        return recorder.Take();
    }
    // What the frame gets for a command id: the command event itself (also
    // for commands without a menu item).
    void RunCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    // Set by a suite (before SetUp) whose tests play what the load drew.
    bool keepLoadedRegistration = false;
    JackDummyServer server;
    TestSettings settings;
    TempDir dir;
    wxString demoPath;
    JackOrganRig rig;
    JackListener recorder{"demo-ears"};
    OrgFrame* frame = nullptr;
};

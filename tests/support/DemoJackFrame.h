#pragma once
// The demo organ in the real frame, the program's MIDI and sound on a JACK
// server of the test's own (JackOrganRig): the set-up of every suite that
// plays the real program on JACK. What suites vary is said in `jack` (set in
// the suite's constructor) and put in BeforeFrame (settings the frame reads
// at its start, the test's own keyboards, which must be there before the
// program opens its inputs). DemoJackFrameTest adds a recorder on the
// program's two outputs, for the suites that check in the recorded output
// what the organist should hear. Suites end in "GuiJackThreads" (or
// "JackInputGui"), so that the test program starts its GUI for them.
#include "support/DemoOrganFrame.h"

#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "midi/OrgMidi.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "sound/PipeVoice.h"
#include "support/HeardSound.h"
#include "support/JackDummyServer.h"
#include "support/JackListener.h"
#include "support/JackMidiTools.h"
#include "support/JackOrganRig.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DemoJackFrame : public DemoOrganFrame {
protected:
    // The server runs at `rate` Hz with periods of `period` frames,
    // synchronously unless a suite asks otherwise (JackDummyServer).
    explicit DemoJackFrame(int rate = 44100, int period = 1024, bool synchronous = true)
        : server(rate, period, synchronous)
    {
    }

    // What the program opens on the server before its frame starts, as its
    // start opens it.
    struct JackParts {
        // The sound goes to JACK (otherwise only MIDI does).
        bool audio = true;
        // A lamp panel (rig.lamps) on the program's MIDI output 1, there
        // before BeforeFrame runs.
        bool lamps = false;
        // The program's MIDI manager (rig.midi): none, its inputs, or its
        // inputs and outputs.
        enum class Midi { None, Inputs, InputsAndOutputs } midi = Midi::None;
        // A keyboard port of the test's (`keys`), there before the program
        // opens its inputs and connected to the program when a test starts.
        bool keys = false;
        // How many inputs the program must open: the keyboards the suite
        // put on the server.
        int inputs = 1;
        // The engine (rig.engine): with its sound open, or made only, for a
        // suite that opens it in its tests.
        bool openSound = true;
        // The engine's internal reverb off, for suites that read a pipe's
        // level and pitch from the dry recording.
        bool dry = false;
        // Ports of the test's own over the program's real ones.
        JackOrganRig::PortsWrap wrap;
        // The demo written and loaded into the frame (otherwise the frame
        // starts without an organ).
        bool loadDemo = true;
    };

    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        PELMORA_REQUIRE_JACK(server);
        OpenSettings();
        if (jack.loadDemo)
            ASSERT_NO_FATAL_FAILURE(WriteDemo());
        if (jack.lamps)
            ASSERT_TRUE(rig.AddLamps(*g_orgConfig));
        if (jack.keys) {
            keys = std::make_unique<JackMidiKeys>("keys");
            ASSERT_TRUE(keys->Ready()) << keys->Error();
        }
        BeforeFrame();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(rig.UseJack(jack.audio, jack.wrap));
        if (jack.midi != JackParts::Midi::None) {
            const bool outputs = jack.midi == JackParts::Midi::InputsAndOutputs;
            midi = &rig.StartMidi(outputs);
            ASSERT_EQ(midi->OpenInputCount(), jack.inputs)
                << "the test's keyboards; listed: " << ListedInputs(*midi);
            if (rig.lamps && outputs) {
                ASSERT_EQ(midi->OpenOutputCount(), 1)
                    << "the lamps; the MIDI layer's last error: " << rig.MidiError();
                // The panel hears the program from its first message on.
                ASSERT_TRUE(PumpEventsUntil(
                    [&] { return !JackPortConnections(rig.lamps->Port()).empty(); }, JackWaitMs));
            }
        }
        if (jack.openSound)
            ASSERT_TRUE(rig.StartEngine());
        else
            rig.engine = std::make_unique<OrgSound>();
        engine = rig.engine.get();
        if (jack.dry)
            engine->internalReverb = false;
        ShowFrame();
        if (jack.loadDemo)
            ASSERT_NO_FATAL_FAILURE(LoadDemo());
        if (keys)
            ASSERT_TRUE(
                PumpEventsUntil([&] { return !JackPortConnections(keys->Port()).empty(); }, JackWaitMs));
    }
    void TearDown() override
    {
        DestroyFrame();
        rig.StopProgram();
        midi = nullptr;
        engine = nullptr;
        keys.reset();
        CloseOwnClients();
        rig.Stop();
        theOrgan = nullptr;
    }

    // Loads the demo into the frame (again, after CloseOrgan).
    virtual void LoadDemo()
    {
        ASSERT_TRUE(frame->LoadOrgan(demoPath, false)) << "the boxes asked:" << TestPrompt().AskedSoFar();
        ASSERT_NE(theOrgan, nullptr);
    }
    // Where the test's own JACK clients (its keyboards) go: after the
    // program's, before the lamp panel. A keyboard port closed after the
    // panel had gone kept the server waiting for minutes.
    virtual void CloseOwnClients() {}

    // The program's two audio outputs, once its sound has opened them and
    // connected them to the speakers; a failure when they do not come. The
    // ports of a sound the program closed may still be listed for a while
    // on a loaded machine (four outputs): the wait goes on until they have
    // gone.
    std::vector<std::string> ProgramOutputs()
    {
        std::vector<std::string> outputs;
        EXPECT_TRUE(PumpEventsUntil(
            [&] {
                outputs = JackPlaybackFeeders("Pelmora");
                return outputs.size() == 2u;
            },
            JackWaitMs))
            << "the program's outputs: " << outputs.size() << " ports feed the speakers\n"
            << JackConnections();
        return outputs;
    }

    // A monitor (jack_midi_dump "mon", into `monitor`) plugged in, where a
    // second sound module or a console's key lights would listen, as the
    // program's only MIDI output on every channel: the device check finds
    // it and the program opens it.
    testing::AssertionResult PlugInMidiMonitor(std::unique_ptr<JackMidiDump>& monitor)
    {
        monitor = std::make_unique<JackMidiDump>("mon");
        if (!monitor->Ready())
            return testing::AssertionFailure() << "no monitor: jack_midi_dump (package jackd2)";
        g_orgConfig->SetMidiOutCount(1);
        g_orgConfig->SetMidiOutPortName(0, monitor->Port());
        g_orgConfig->SetMidiOutMask(0, 0xFFFF);
        midi->CheckDevices();
        if (midi->OpenOutputCount() != 1)
            return testing::AssertionFailure() << "the program opened no output";
        if (!PumpEventsUntil([&] { return !JackPortConnections(monitor->Port()).empty(); },
                             JackWaitMs))
            return testing::AssertionFailure() << "the output is not connected to the monitor";
        return testing::AssertionSuccess();
    }

    // What the frame gets for a command id: the command event itself (also
    // for commands without a menu item).
    void RunCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    JackParts jack;
    JackDummyServer server;
    JackOrganRig rig;
    // The rig's MIDI manager (when started) and engine, for short.
    OrgMidi* midi = nullptr;
    OrgSound* engine = nullptr;
    std::unique_ptr<JackMidiKeys> keys;
};

// The demo on JACK with a recorder on the program's two outputs. Every stop
// is off and no key down when a test starts.
class DemoJackFrameTest : public DemoJackFrame {
protected:
    using DemoJackFrame::DemoJackFrame;

    // Loads the demo into the frame (again, after CloseOrgan), listens to
    // the outputs its sound opens and, unless a suite keeps what the load
    // drew (`keepLoadedRegistration`), draws every stop off.
    void LoadDemo() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoJackFrame::LoadDemo());
        const std::vector<std::string> outputs = ProgramOutputs();
        ASSERT_EQ(outputs.size(), 2u);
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
        DemoJackFrame::TearDown();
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
        int count = 0;
        for (int g = 0; g < OrgSound::GroupCount; ++g) {
            std::lock_guard<std::mutex> lock(engine->groupLocks[g]);
            for (const PipeVoice* v = engine->groupVoices[g].load(std::memory_order_relaxed); v;
                 v = v->next)
                if (v->sample != nullptr && v->ownerSlot == nullptr && v->state >= 2)
                    ++count;
        }
        return count;
    }
    // Waits until no voice sounds and the last one's end has left the
    // program: the mix runs three frames ahead of the output, so the call of
    // the main port after the one that ended the voice still carries its
    // last frames, and the recorder may already be in the cycle of that
    // call. So three calls after the voices are seen gone, whatever follows
    // is what sounds now. False (and a failure) when the voices do not end
    // within `timeoutMs` or the port stops calling.
    bool UntilTailsOut(int timeoutMs = JackWaitMs)
    {
        if (!PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, timeoutMs)) {
            ADD_FAILURE() << engine->voicesInUse.load() << " voices still sound";
            return false;
        }
        const int main = engine->mainPort.load();
        if (main < 0 || main >= OrgSound::PortCount) {
            ADD_FAILURE() << "no sound open";
            return false;
        }
        const std::atomic<uint32_t>& calls = engine->ports[main].renderedCalls;
        const uint32_t seen = calls.load();
        if (!PumpEventsUntil([&] { return calls.load() - seen >= 3; }, timeoutMs)) {
            ADD_FAILURE() << "the main port stopped calling";
            return false;
        }
        return true;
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
    // Both outputs across `change`, made once the recording runs and holds
    // at least `before` frames, until `after` frames past it. `changedAt`
    // tells where in the recording the change is heard from: the end of the
    // cycle the recorder was in, which a take started after the change
    // could only guess within a whole cycle. The take is counted from the
    // change, so that it holds what follows however late a busy machine lets
    // the test make it.
    StereoTake RecordAcross(size_t after, const std::function<void()>& change, size_t& changedAt,
                            size_t before = 1)
    {
        // Room for a change made late: the polls below give up after 20 s
        // each, and a change may itself take seconds (a reload).
        const size_t room = before + after + static_cast<size_t>(recorder.Rate() * 60);
        recorder.StartTake(room);
        if (!PumpEventsUntil([&] { return recorder.Taken() >= before; }, 20000)) {
            ADD_FAILURE() << "the recorder took nothing";
            change();
            return {};
        }
        change();
        changedAt = recorder.Taken();
        if (changedAt + after > room) {
            ADD_FAILURE() << "the change came " << changedAt
                          << " frames into the take, past its room";
            return {};
        }
        recorder.EndTake(changedAt + after);
        if (!PumpEventsUntil([&] { return recorder.TakeDone(); }, 20000)) {
            ADD_FAILURE() << "the recorder took nothing";
            return {};
        }
        return recorder.Take();
    }

    // Set by a suite (before SetUp) whose tests play what the load drew.
    bool keepLoadedRegistration = false;
    JackListener recorder{"demo-ears"};
};

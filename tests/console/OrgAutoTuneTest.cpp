// The fine-tune meter's auto-tuning run, driven tick by tick: a scripted audio
// input stands in for the capture device, the status line's reports are
// recorded, and the pipe organ's MIDI goes to a fake output.
#include "audio/AutoTuneInput.h"
#include "console/OrgTransMeter.h"

#include "model/OrgFrameLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "support/FakeMidiPorts.h"
#include "support/RecordingStatusLine.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"
#include "support/RecordingFrameLink.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the scripted inputs did, shared by the test and every input it makes.
struct InputScript {
    std::vector<std::string> devices{"Line In"};
    bool openFails = false;
    // Consumed in order by MeasureFrequency, with `next` as the index of the next one; past the
    // end each reading is 0.0f.
    std::vector<float> readings;
    size_t next = 0;
    // `made` counts inputs ever built and `alive` those not yet destroyed, so a finished or
    // cancelled run shows `alive` back at 0.
    int made = 0;
    int alive = 0;
    // The id last passed to Open, stored even when the open is scripted to fail; -1 until then.
    int opened = -1;
    // Set only by StartCollecting, so a run that fails before listening leaves it false.
    bool collecting = false;
};

class ScriptedInput : public AutoTuneInput {
public:
    explicit ScriptedInput(InputScript& s) : script(s)
    {
        ++script.made;
        ++script.alive;
    }
    ~ScriptedInput() override { --script.alive; }
    int FindDevice(const std::string& name) override
    {
        // A matching name answers its index plus 5, so "Line In" at index 0 gives 5; any other
        // name, including an empty one, gives -1.
        for (size_t i = 0; i < script.devices.size(); ++i)
            if (script.devices[i] == name)
                return static_cast<int>(i) + 5;
        return -1;
    }
    bool Open(int id) override
    {
        script.opened = id;
        return !script.openFails;
    }
    void StartCollecting() override { script.collecting = true; }
    float MeasureFrequency() override
    {
        // Each call consumes one reading; after the list runs out it keeps answering 0.0f.
        return script.next < script.readings.size() ? script.readings[script.next++] : 0.0f;
    }
    InputScript& script;
};

// Shows the fine tuning on the meter again, as the real frame does.
class TuneLink : public RecordingFrameLink {
public:
    void SetFineTune(int cents) override
    {
        // The base records the cents in `fineTunes` first; then the meter shows them, so GetValue
        // matches the tune the run set.
        RecordingFrameLink::SetFineTune(cents);
        // `meter` stays null until the fixture's SetUp assigns it.
        if (meter != nullptr)
            meter->Update(cents);
    }
    OrgTransMeter* meter = nullptr;
};

class AutoTuneGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        OrgConfig& config = settings.Open();
        config.SetAutotuneUse(true);
        // A wait of 0 leaves only the fixed delay, so the run reports first on tick 100 (see the
        // start test).
        config.SetAutotuneWaitSec(0);
        config.SetAudioInDev("Line In");
        config.SetAutotuneFreq(4400);
        config.SetAutotuneNote(0);
        // Start and end texts are hex MIDI bytes; the cases expect them sent as {0x90,0x45,0x40}
        // when the sounding starts and {0x80,0x45,0x00} when it ends.
        config.SetAutotuneStartStr("90 45 40");
        config.SetAutotuneEndStr("80 45 00");
        // Every run the meter starts builds its input through this factory, and each input writes
        // into the fixture's one script. The counters therefore outlive the input that the meter
        // owns and destroys.
        SetAutoTuneInputFactory([this] { return std::make_unique<ScriptedInput>(script); });
        frame = new wxFrame(nullptr, wxID_ANY, "Tuning");
        // The meter is a child window of the frame, so deleting the frame in TearDown destroys it
        // too.
        meter = new OrgTransMeter(frame, OrgCmd::FineTuneMeter, 1);
        link.meter = meter;
    }
    void TearDown() override
    {
        delete frame;
        // Cleared before the derived fixture resets its organ, so no later code sees a pointer to
        // a destroyed organ.
        theOrgan = nullptr;
    }
    // Ticks the meter `n` times; the number of ticks until the first report
    // when `firstReport` is given.
    void Ticks(int n, int* firstReport = nullptr)
    {
        // Counting from 1 makes `*firstReport` the tick's number, e.g. 100 when the hundredth tick
        // adds the first text. It is recorded only while still 0, so callers pass in 0.
        for (int i = 1; i <= n; ++i) {
            const size_t before = log.Count();
            meter->Tick();
            if (firstReport != nullptr && *firstReport == 0 && log.Count() > before)
                *firstReport = i;
        }
    }
    // Arms the run and ticks it through: start, ten readings, finish.
    void Run()
    {
        meter->ScheduleAutoTune();
        Ticks(100 + 20 * g_orgConfig->GetAutotuneWaitSec() + 2 * 10 + 100 + 5);
    }
    static std::vector<float> Readings(float f, int audible = 10)
    {
        // Ten readings, the first `audible` of them at `f` and the rest 0.0f; Readings(442, 2)
        // gives two 442s and eight zeros.
        std::vector<float> r(10, 0.0f);
        for (int i = 0; i < audible; ++i)
            r[static_cast<size_t>(i)] = f;
        return r;
    }

    TestSettings settings;
    InputScript script;
    RecordingStatusLine log;
    TuneLink link;
    wxFrame* frame = nullptr;
    OrgTransMeter* meter = nullptr;
};

TEST_F(AutoTuneGui, SetsTheFineTuningFromTheMeasuredPitchWithinTwoHundredCents)
{
    const struct {
        float hz;
        int audible;
        int fineTune; // 999: unchanged
        const char* last;
        int style;
    } cases[] = {
        {442.0f, 10, 8, "is set.", 0},
        {470.0f, 10, 114, "is set.", 0},
        {520.0f, 10, 999, "can not set!", 2},
        {442.0f, 2, 999, "Autotuning: NO AUDIBLE FREQUENCY!", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        // The fixture lives across the loop, so the log, the recorded tunes and the readings are
        // reset for each case.
        log.Clear();
        link.fineTunes.clear();
        script.readings = Readings(c.hz, c.audible);
        script.next = 0;
        // A fresh output per case, so Sent() holds only this run's messages.
        FakeMidiOutput output;
        meter->ScheduleAutoTune();
        Ticks(100);
        ASSERT_EQ(meter->GetTuneState(), OrgTransMeter::TuneListening);
        EXPECT_TRUE(script.collecting);
        // Twenty more ticks carry the ten readings to the finish state.
        Ticks(20);
        EXPECT_EQ(meter->GetTuneState(), OrgTransMeter::TuneFinish);
        const std::vector<wxString> texts = log.Texts();
        ASSERT_FALSE(texts.empty());
        // The status line's last words before it is cleared.
        const wxString& shown = texts.back();
        EXPECT_TRUE(shown.EndsWith(c.last)) << shown;
        if (c.fineTune == 999) {
            EXPECT_TRUE(link.fineTunes.empty());
        } else {
            EXPECT_EQ(link.fineTunes, std::vector<int>{c.fineTune});
            EXPECT_EQ(meter->GetValue(), c.fineTune);
        }
        EXPECT_EQ(log.StyleOf(shown), c.style);
        // The sounding is ended in every case, with the end text.
        const auto sent = output.Sent();
        // Exactly the start and end messages, even when the pitch was refused or not heard.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], (FakeMidiOutput::Message{0x90, 0x45, 0x40}));
        EXPECT_EQ(sent[1], (FakeMidiOutput::Message{0x80, 0x45, 0x00}));
        // Progress 5 after the first reading, 95 after the tenth, 100 at the end.
        const std::vector<int> progress = log.Progress();
        // Eleven values: one per reading, stepping by 10 from 5 to 95, then the final 100.
        ASSERT_EQ(progress.size(), 11u);
        EXPECT_EQ(progress.front(), 5);
        EXPECT_EQ(progress[9], 95);
        EXPECT_EQ(progress.back(), 100);
        // The line is cleared 100 ticks later and the input released.
        log.Clear();
        Ticks(99);
        EXPECT_TRUE(log.Texts().empty());
        // The input is still alive through the finish state and is released only on the clearing
        // tick.
        EXPECT_EQ(script.alive, 1);
        Ticks(1);
        EXPECT_EQ(log.Texts(), std::vector<wxString>{wxString()});
        EXPECT_EQ(meter->GetTuneState(), OrgTransMeter::TuneIdle);
        EXPECT_EQ(script.alive, 0);
    }
}

TEST_F(AutoTuneGui, StartsAfterTheWaitAndTheFixedFiveSeconds)
{
    const struct {
        int waitSec;
        int firstReport;
    } cases[] = {{3, 160}, {0, 100}, {-5, 1}, {-9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waitSec);
        g_orgConfig->SetAutotuneWaitSec(c.waitSec);
        log.Clear();
        meter->ScheduleAutoTune();
        int first = 0;
        Ticks(200, &first);
        EXPECT_EQ(first, c.firstReport);
        Ticks(200);
        // The next 200 ticks always bring the run back to idle before the next case arms it.
        EXPECT_EQ(meter->GetTuneState(), OrgTransMeter::TuneIdle);
    }
    g_orgConfig->SetAutotuneUse(false);
    log.Clear();
    meter->ScheduleAutoTune();
    Ticks(400);
    EXPECT_EQ(log.Count(), 0u);
    // Four inputs, one per case above; the disabled run reported nothing and built none.
    EXPECT_EQ(script.made, 4);
}

TEST_F(AutoTuneGui, AFailedStartShowsWhyAndListensToNothing)
{
    const struct {
        const char* device;
        bool openFails;
        const char* startText;
        const char* shown;
        int style;
    } cases[] = {
        {"", false, "90 45 40", "Autotuning: no audio input device", 2},
        {"Mic", false, "90 45 40", "Autotuning: audio input device not found", 2},
        {"Line In", true, "90 45 40", "Autotuning: error opening audio input", 2},
        {"Line In", false, "ZZ", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown != nullptr ? c.shown : c.startText);
        g_orgConfig->SetAudioInDev(c.device);
        g_orgConfig->SetAutotuneStartStr(c.startText);
        script.openFails = c.openFails;
        script.collecting = false;
        log.Clear();
        meter->ScheduleAutoTune();
        Ticks(100);
        const std::vector<wxString> texts = log.Texts();
        // One text only: a failed start makes no progress reports.
        ASSERT_EQ(texts.size(), 1u);
        const wxString expected =
            c.shown != nullptr ? wxString(c.shown) : "Autotuning: " + SendMidiHexText("ZZ", true);
        EXPECT_EQ(texts[0], expected);
        EXPECT_EQ(log.StyleOf(texts[0]), c.style);
        // None of these starts reaches StartCollecting.
        EXPECT_FALSE(script.collecting);
        EXPECT_EQ(meter->GetTuneState(), OrgTransMeter::TuneFinish);
        Ticks(100);
        EXPECT_EQ(meter->GetTuneState(), OrgTransMeter::TuneIdle);
    }
    EXPECT_TRUE(SendMidiHexText("ZZ", true).Contains("Not a valid hexa number"));
}

class AutoTuneStopGui : public AutoTuneGui {
protected:
    void SetUp() override
    {
        AutoTuneGui::SetUp();
        PELMORA_REQUIRE_GUI();
        organ = std::make_unique<OrgFile>();
        organ->FirstManual = 1;
        organ->LastManual = 2;
        for (int m = 1; m <= 2; ++m) {
            organ->Manuals[m].midiInput = static_cast<int16_t>(m);
            for (int s = 0; s < 5; ++s) {
                auto stop = std::make_unique<OrgStop>();
                // Feedback is 0x100 + manual*16 + stop index, so manual 1's stop at index 1 is
                // 0x111, whose low byte 0x11 the stop test expects as the note.
                stop->feedback = static_cast<int16_t>(0x100 + m * 16 + s);
                organ->Manuals[m].stops.push_back(std::move(stop));
            }
        }
        // A raw pointer to the fixture's organ; the base TearDown clears it before `organ` is
        // reset.
        theOrgan = organ.get();
        sound = std::make_unique<OrgSound>();
        SetManualMidiOutWord(1, 0x200 | 0x7F);
        SetManualMidiOutWord(2, 0x300 | 0x7F);
    }
    void TearDown() override
    {
        // The base goes first: deleting the frame can end a running sounding through the organ and
        // sound objects, so they must still exist.
        AutoTuneGui::TearDown();
        sound.reset();
        organ.reset();
    }
    std::unique_ptr<OrgFile> organ;
    std::unique_ptr<OrgSound> sound;
};

TEST_F(AutoTuneStopGui, DrawsTheStopAndPlaysTheNoteOnTheManualsChannel)
{
    const struct {
        int stop;
        int note;
        bool valid;
    } cases[] = {{205, 69, false}, {101, 30, false}, {101, 98, false}, {101, 36, true},
                 {101, 97, true},  {101, 69, true},  {301, 69, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stop << " " << c.note);
        g_orgConfig->SetAutotuneStop(c.stop);
        g_orgConfig->SetAutotuneNote(c.note);
        script.readings = Readings(442.0f);
        script.next = 0;
        log.Clear();
        link.fineTunes.clear();
        FakeMidiOutput output;
        meter->ScheduleAutoTune();
        Ticks(100);
        if (!c.valid) {
            EXPECT_EQ(log.Texts(), std::vector<wxString>{"Autotuning: invalid stop/note values."});
            EXPECT_EQ(log.StyleOf("Autotuning: invalid stop/note values."), 2);
            EXPECT_TRUE(output.Sent().empty());
            // Brings the failed run back to idle before the next case arms it again.
            Ticks(100);
            continue;
        }
        Ticks(20);
        const int stopNote = 0x10 + 1; // manual 1, stop index 1: feedback 0x111
        const auto sent = output.Sent();
        // The stop is drawn, then the note sounds; the stop is released first, then the note ends.
        EXPECT_EQ(
            sent,
            (std::vector<FakeMidiOutput::Message>{
                {0x91, stopNote, 64}, {0x92, c.note, 64}, {0x91, stopNote, 0}, {0x92, c.note, 0}}));
        EXPECT_EQ(log.Texts().back(), "Autotuning: is set.");
        // The same 8 cents as the 442 Hz case of the first test.
        EXPECT_EQ(link.fineTunes, std::vector<int>{8});
        Ticks(100);
    }
}

TEST_F(AutoTuneStopGui, ALoadDuringTheListeningEndsTheSoundingFirst)
{
    g_orgConfig->SetAutotuneStop(101);
    g_orgConfig->SetAutotuneNote(60);
    script.readings = Readings(442.0f);
    FakeMidiOutput output;
    meter->ScheduleAutoTune();
    // Past the fixed 100 ticks, the run is listening with its stop drawn and note sounding.
    Ticks(104);
    ASSERT_EQ(meter->GetTuneState(), OrgTransMeter::TuneListening);
    // Arming again mid-run first ends the sounding and destroys the input.
    meter->ScheduleAutoTune();
    EXPECT_EQ(script.alive, 0);
    EXPECT_EQ(output.Sent(),
              (std::vector<FakeMidiOutput::Message>{
                  {0x91, 0x11, 64}, {0x92, 60, 64}, {0x91, 0x11, 0}, {0x92, 60, 0}}));
    // So does closing the program in the middle of a run.
    output.Clear();
    Ticks(104);
    ASSERT_EQ(meter->GetTuneState(), OrgTransMeter::TuneListening);
    // Destroying the frame destroys the meter, which ends the run with the same four messages.
    delete frame;
    frame = nullptr;
    EXPECT_EQ(output.Sent().size(), 4u);
}

} // namespace

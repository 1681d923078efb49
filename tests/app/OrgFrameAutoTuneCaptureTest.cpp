// Auto-tuning on the real main frame with the demo organ, listening through the
// real audio input: the test's own ALSA configuration turns a file holding a
// 442 Hz tone into a capture device, so real libasound runs without a card.
#include "app/OrgFrame.h"

#include "audio/AlsaTestConfig.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgTransMeter.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "support/DemoOrganCopy.h"
#include "support/EventPump.h"
#include "support/FakeMidiPorts.h"
#include "support/RecordingStatusLine.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kCaptureDesc = "Pelmora tuning capture";

// 8-bit unsigned mono samples at 11025 Hz, as the input captures them.
std::string ToneAt(double hz, size_t samples)
{
    std::string tone(samples, '\0');
    for (size_t i = 0; i < samples; ++i)
        tone[i] = static_cast<char>(std::lround(
            128.0 + 100.0 * std::sin(2.0 * M_PI * hz * (static_cast<double>(i) + 0.5) / 11025.0)));
    return tone;
}

class AutoTuneCaptureGuiThreads : public AlsaTestConfig {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // The null device never paces the reader: the file must outlast the
        // run's listening even when read at full speed.
        InstallFileCapture("pelmora_tuning", kCaptureDesc, ToneAt(442.0, 8u << 20));
        settings.Store().Write("UserPath", wxString::FromUTF8(settings.Dir().File("user")));
        OrgConfig& config = settings.Open();
        config.SetPipesFileNotExist(0);
        config.SetAutotuneUse(true);
        config.SetAutotuneWaitSec(0);
        config.SetAudioInDev(kCaptureDesc);
        config.SetAutotuneFreq(4400);
        config.SetAutotuneNote(0);
        config.SetAutotuneStartStr("90 45 40");
        config.SetAutotuneEndStr("80 45 00");
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir_.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        demoPath = wxString::FromUTF8(demo.dispPath);
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
    }
    void TearDown() override
    {
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        AlsaTestConfig::TearDown();
    }

    TestSettings settings;
    RecordingStatusLine status;
    wxString demoPath;
    OrgFrame* frame = nullptr;
};

TEST_F(AutoTuneCaptureGuiThreads, TheLoadTunesTheDigitalPartToTheCapturedTone)
{
    FakeMidiOutput output;
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    OrgTransMeter* meter = FrameMeters().fineTune;
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->GetTuneState(), OrgTransMeter::TuneStart) << "the load arms the run";

    // The ticks come from the test; the capture thread runs on its own.
    int ticks = 0;
    while (meter->GetTuneState() == OrgTransMeter::TuneStart && ticks < 200) {
        meter->Tick();
        ++ticks;
    }
    ASSERT_EQ(meter->GetTuneState(), OrgTransMeter::TuneListening)
        << (status.Texts().empty() ? wxString() : status.Texts().back());
    EXPECT_EQ(ticks, 100) << "the fixed five seconds after the load";
    while (meter->GetTuneState() == OrgTransMeter::TuneListening && ticks < 400) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        meter->Tick();
        ++ticks;
    }
    ASSERT_EQ(meter->GetTuneState(), OrgTransMeter::TuneFinish);
    const std::vector<wxString> texts = status.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts.back().StartsWith("Autotuning: audible frequency = "));
    EXPECT_TRUE(texts.back().EndsWith(" Hz is set.")) << texts.back();
    // Periods are whole samples: 442 Hz is read as 11025 / 25 = 441 Hz, which
    // lies 3.9 cents above the digital part's 440 Hz.
    EXPECT_EQ(g_orgConfig->GetFineTune(), 4);
    EXPECT_EQ(meter->GetValue(), 4);
    // The pipes sounded through the start text and were silenced by the end text.
    const std::vector<FakeMidiOutput::Message> sent = output.Sent();
    const auto start =
        std::find(sent.begin(), sent.end(), FakeMidiOutput::Message{0x90, 0x45, 0x40});
    ASSERT_NE(start, sent.end());
    EXPECT_NE(std::find(start, sent.end(), FakeMidiOutput::Message{0x80, 0x45, 0x00}), sent.end());

    // The line is cleared 100 ticks later and the capture device let go.
    for (int i = 0; i < 100; ++i)
        meter->Tick();
    EXPECT_EQ(meter->GetTuneState(), OrgTransMeter::TuneIdle);
    EXPECT_EQ(status.Texts().back(), wxString());
}

} // namespace

#pragma once
// The bundled demo organ loaded into a real organ model for the sound tests,
// and the measures the tests take of what it plays: level, balance and the
// strength of one frequency over time.
#include "files/OrgFile.h"
#include "files/OrgFileLoadSupport.h"
#include "foundation/OrgConfig.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "platform/AudioOutputApi.h"
#include "sound/OrgSound.h"
#include "support/DemoOrganCopy.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiTools.h"
#include "support/Poll.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace demo_sound {

// The demo written to a folder of its own and loaded (no .pipes cache).
struct LoadedDemo {
    TempDir dir;
    TestSettings settings;
    load_test::ProgressScript script;
    std::unique_ptr<load_test::ScopedProgressFactory> factory;
    std::unique_ptr<load_test::RecordingFrame> frame;
    std::unique_ptr<OrgFile> organ;
    std::string error;

    // `write` puts the demo into a folder: by default a copy of the one the
    // build generated (DemoOrganCopy), which saves every test the generator's
    // time.
    using DemoWriter = testdata::DemoOrganResult (*)(const std::string& folder);
    explicit LoadedDemo(DemoWriter write = nullptr)
    {
        settings.Store().Write("UserPath", wxString::FromUTF8(dir.File("user")));
        settings.Open();
        g_orgConfig->SetPipesFileNotExist(0);
        const testdata::DemoOrganResult demo =
            write != nullptr ? write(dir.File("demo")) : CopyDemoOrgan(dir.File("demo"));
        if (!demo.ok) {
            error = demo.error;
            return;
        }
        factory = std::make_unique<load_test::ScopedProgressFactory>(script);
        frame = std::make_unique<load_test::RecordingFrame>();
        organ = std::make_unique<OrgFile>();
        theOrgan = organ.get();
        error = std::string(
            organ->Load(wxString::FromUTF8(demo.dispPath), wxString(), false).utf8_str());
    }
    ~LoadedDemo()
    {
        organ.reset();
        theOrgan = nullptr;
    }

    // Every stop, coupler and tremulant off, every key up.
    void Clear()
    {
        for (int m = organ->FirstManual; m <= organ->LastManual; ++m) {
            OrgManual& manual = organ->Manuals[m];
            for (auto& stop : manual.stops)
                stop->SetState(false);
            for (auto& coupler : manual.couplers)
                coupler->SetState(false);
            MidiLock lock;
            manual.ResetKeyStates();
        }
        for (auto& tremulant : organ->Tremulants)
            tremulant->SetState(false);
    }
    // Presses (velocity 100) or releases MIDI note `note` on manual `m`.
    void Key(int m, int note, bool down)
    {
        MidiLock lock;
        organ->Manuals[m].SetKeyState(note, down ? 100 : 0, false, nullptr);
    }
};

// Left (0) or right (1) channel of interleaved stereo frames.
inline std::vector<double> Channel(const std::vector<float>& frames, int channel)
{
    std::vector<double> out(frames.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = frames[2 * i + static_cast<size_t>(channel)];
    return out;
}

inline double Rms(const std::vector<double>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Amplitude of the component at `hz` in x[from, from + length), Hann window.
inline double ToneLevel(const std::vector<double>& x, double hz, size_t from, size_t length,
                        double rate = 44100.0)
{
    double re = 0, im = 0, weight = 0;
    for (size_t i = 0; i < length && from + i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (double(i) + 0.5) / double(length));
        const double phase = 2 * M_PI * hz * double(i) / rate;
        re += w * x[from + i] * std::cos(phase);
        im -= w * x[from + i] * std::sin(phase);
        weight += w;
    }
    return weight > 0 ? 2 * std::hypot(re, im) / weight : 0.0;
}

// The demo loaded into the model and the real engine sounding it, dry, on a
// JACK server of the test's own: what the organist hears is recorded from
// the program's two outputs (`ports`) with jack_rec. The frame counterpart
// is DemoJackFrame (support/DemoJackFrame.h).
class DemoSoundJackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_JACK(server);
        ASSERT_EQ(demo.error, "");
        SetAudioApiFactory(CreateRtAudioApi);
        sound = std::make_unique<OrgSound>();
        ASSERT_TRUE(sound->OpenAllSounds());
        sound->organSounding = true;
        sound->internalReverb = false;
        ports = JackPlaybackPeers("Pelmora");
        ASSERT_EQ(ports.size(), 2u);
    }
    void TearDown() override
    {
        if (sound)
            sound->CloseAllSounds();
        sound.reset();
        SetAudioApiFactory(nullptr);
    }

    // Everything off, waiting until the last release has faded: the audio
    // thread ends the last voice (a loaded machine renders late, so the
    // guard limit is wide).
    void Silence()
    {
        demo.Clear();
        EXPECT_TRUE(PollUntil([this] { return sound->voicesInUse.load() == 0; }));
    }
    // One second of the program's output, left and right; the first quarter
    // (attacks, the recorder's start) is left out.
    std::pair<std::vector<double>, std::vector<double>> Listen()
    {
        const std::vector<float> frames = JackRecord(ports, 1, dir.Path());
        EXPECT_GE(frames.size(), 2u * 40000);
        std::vector<float> steady(frames.begin() + std::min<size_t>(frames.size(), 2 * 11025),
                                  frames.end());
        return {Channel(steady, 0), Channel(steady, 1)};
    }

    JackDummyServer server;
    TempDir dir;
    LoadedDemo demo;
    std::unique_ptr<OrgSound> sound;
    std::vector<std::string> ports;
};

// MIDI note to frequency, A4 = 440 Hz.
inline double NoteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

} // namespace demo_sound

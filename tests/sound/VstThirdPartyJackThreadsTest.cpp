// A real plug-in from elsewhere (Debian's dragonfly-reverb-vst, when it is
// installed) on the engine's whole output path, on a JACK server of the
// test's own: loaded by the engine's constructor from the settings, its
// reverb tail in the recording, its parameters kept across engines.
#include "sound/OrgSound.h"

#include "RenderTestSupport.h"
#include "VstTestSupport.h"
#include "foundation/OrgConfig.h"
#include "platform/AudioOutputApi.h"
#include "sound/VstHost.h"
#include "support/JackDummyServer.h"
#include "support/Poll.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const PlateReverb = "/usr/lib/lxvst/DragonflyPlateReverb-vst.so";

// A new engine for the organ, as a new start builds it from the settings.
void NewEngine(render_test::Organ& o)
{
    o.sound.reset();
    o.sound = std::make_unique<OrgSound>();
    o.sound->SetVoiceLimit(OrgSound::VoiceCount);
}

// About a second of the default output with one short voice at its start;
// answers the loudest value after its first quarter, when the voice is over.
float TailPeak(render_test::Organ& o, const std::string& path)
{
    OrgSound& sound = *o.sound;
    EXPECT_TRUE(sound.OpenAllSounds());
    sound.organSounding = true;
    sound.volume = 100;
    sound.internalReverb = false;
    TestPrompt().ChooseFiles({wxString(path)});
    sound.OpenWAV();
    EXPECT_NE(sound.wavFile.load(), nullptr);
    auto block = render_test::MakeBlock(1, false); // 40 frames, then nothing
    o.Play(*block);
    // Most of a second (eight bytes a frame) recorded.
    EXPECT_TRUE(PollUntil([&path] { return TempDir::Size(path) >= 44 + 8 * 44100 * 3 / 4; }));
    sound.wavStopRequest = true;
    EXPECT_TRUE(PollUntil([&sound] { return sound.wavFile.load() == nullptr; }));
    sound.CloseAllSounds();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 44 + 8 * 44100 / 2) {
        ADD_FAILURE() << "recording too short: " << bytes.size();
        return -1.0f;
    }
    std::vector<float> samples((bytes.size() - 44) / 4);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    float peak = 0.0f;
    for (size_t i = samples.size() / 4; i < samples.size(); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

TEST(VstThirdPartyJackThreads, APlateReverbKeepsItsTailAndItsParameters)
{
    PELMORA_NEEDS(wxFileName::FileExists(PlateReverb), "the package dragonfly-reverb-vst");
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    SetAudioApiFactory(CreateRtAudioApi);
    vst_test::UseProbe();
    TempDir dir;

    render_test::Organ o;
    g_orgConfig->SetEchoUse(false);
    const float dry = TailPeak(o, dir.File("dry.wav"));
    EXPECT_EQ(dry, 0.0f) << "without the plug-in the end is silent";

    g_orgConfig->SetVstFile(0, PlateReverb);
    NewEngine(o);
    ASSERT_TRUE(TestPrompt().asked.empty()) << TestPrompt().asked[0].message;
    VstPlugin* plate = g_vstHost->GetEffect(0);
    ASSERT_NE(plate, nullptr) << "loaded by the engine's constructor";
    EXPECT_EQ(plate->ParameterCount(), 9);
    EXPECT_TRUE(g_vstHost->chainEnabled);
    const float wet = TailPeak(o, dir.File("wet.wav"));
    EXPECT_GT(wet, 1e-6f) << "the reverb's tail after the dry sound ended";

    plate->SetParameter(1, 0.25f);
    o.sound->SaveVstParameters();
    g_vstHost->UnloadEffect(0);
    NewEngine(o);
    ASSERT_NE(g_vstHost->GetEffect(0), nullptr);
    EXPECT_NEAR(g_vstHost->GetEffect(0)->GetParameter(1), 0.25f, 1e-4f);
    o.sound.reset();
    g_vstHost->UnloadEffect(0);
}

} // namespace

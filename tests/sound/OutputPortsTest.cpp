#include "sound/OrgSound.h"

#include "foundation/OrgConfig.h"
#include "FakeAudioOutput.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputPorts, ListsUsableDevicesAndAsksEachSystemForItsBuffers)
{
    struct Case {
        int latencyNumber;
        const char* device;
        const char* asked;
        int latency;
    };
    const Case cases[] = {
        {60, "JACK: sys|out", "open sys\\out 768x2 Pelmora", 61},
        {0, "ALSA: hw", "open hw 512x3 Pelmora", 61},
        {60, "PulseAudio: pulse", "open pulse 128x11 Pelmora", 56},
        {123, "JACK: sys|out", "open sys\\out 1024x2 Pelmora", 81},
        {123, "ALSA: hw", "open hw 1024x6 Pelmora", 245},
    };
    for (const Case& c : cases) {
        TestSettings settings;
        settings.Open();
        FakeAudio audio;
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"mono", true, true, 1},
                                          FakeDevice{"sys\\out"}};
        audio.apis[RtAudio::LINUX_PULSE] = {FakeDevice{"pulse", true}};
        audio.apis[RtAudio::LINUX_ALSA] = {FakeDevice{"hw"}, FakeDevice{"odd", false, true, 2, {48000}},
                                           FakeDevice{"unprobed", false, false}};
        OrgSound sound;
        EXPECT_EQ(sound.devices.size(), 3u);
        EXPECT_EQ(sound.defaultDevice, "JACK: mono") << "even though it is not listed";
        g_orgConfig->SetSoundDeviceValue(c.device, c.latencyNumber);
        audio.log.clear();
        ASSERT_TRUE(sound.OpenSound(1, c.device)) << c.device;
        EXPECT_EQ(audio.log.at(1), c.asked);
        EXPECT_EQ(sound.latency[1], c.latency);
        EXPECT_TRUE(sound.ports[1].flags & SoundPort::Active);
    }
}

TEST(OutputPorts, WithoutASoundCardOneBoxAndAUsableSilentEngine)
{
    for (bool alsa : {false, true}) {
        TestSettings settings;
        settings.Open();
        FakeAudio audio;
        FakeDevice pulse{"default", true};
        pulse.failOpen = true;
        audio.apis[RtAudio::LINUX_PULSE] = {pulse};
        if (alsa)
            audio.apis[RtAudio::LINUX_ALSA] = {FakeDevice{"default", true}};
        OrgSound sound;
        TestPrompt().asked.clear();
        EXPECT_EQ(sound.OpenAllSounds(), alsa);
        if (alsa) {
            EXPECT_TRUE(TestPrompt().asked.empty());
            EXPECT_EQ(g_orgConfig->GetDefaultSound(0), "ALSA: default");
            EXPECT_EQ(sound.mainPort, 0);
        } else {
            ASSERT_EQ(TestPrompt().asked.size(), 1u);
            EXPECT_EQ(TestPrompt().asked[0].message,
                      "PulseAudio: default\ncan not open default audio port!");
            EXPECT_EQ(g_orgConfig->GetDefaultSound(0), "");
            EXPECT_EQ(sound.mainPort, -1);
        }
        sound.CloseAllSounds();
    }
}

} // namespace

// The start-up and the exit open and close the sound through the engine itself
// unless a test puts its own hooks in.
#include "app/OrgAppHooks.h"

#include "foundation/OrgConfig.h"
#include "sound/OrgSound.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(OrgAppSoundHooks, StartUpAndExitUseTheEngine)
{
    EXPECT_FALSE(AppHooks().openAllSounds()) << "no engine yet";
    AppHooks().closeAllSounds();

    TestSettings settings;
    settings.Open();
    g_orgConfig->SetDefaultSound(1, "ALSA: gone");
    OrgSound sound;
    // The test machine has no devices: the engine reports the configured port.
    EXPECT_FALSE(AppHooks().openAllSounds());
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message, "ALSA: gone\ncan not open audio port!");

    // Closing finishes a recording that runs.
    TempDir dir;
    TestPrompt().ChooseFiles({wxString(dir.File("take.wav"))});
    sound.OpenWAV();
    ASSERT_NE(sound.wavFile.load(), nullptr);
    AppHooks().closeAllSounds();
    EXPECT_EQ(sound.wavFile.load(), nullptr);
}

} // namespace

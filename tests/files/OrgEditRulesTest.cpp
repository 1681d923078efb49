// What every edit of the loaded organ shares: the editor's boxes with their
// wording, and the sound closed around a change, which comes back on every
// way out.
#include "files/OrgEditRules.h"

#include "sound/FakeAudioOutput.h"
#include "sound/OrgSound.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(EditBoxes, RefusalsAndConfirmationsKeepTheirCaptionsAndButtons)
{
    ShowEditorMessage("Done.");
    RefuseAtLimit("No more than %d!", 7);
    TestPrompt().Answer({wxYES, wxNO});
    EXPECT_TRUE(ConfirmEdit("Delete it?"));
    EXPECT_FALSE(ConfirmEdit("Delete it?"));

    const auto& asked = TestPrompt().asked;
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].message, "Done.");
    EXPECT_EQ(asked[1].message, "No more than 7!");
    for (size_t k : {0, 1}) {
        EXPECT_EQ(asked[k].caption, MessageCaption());
        EXPECT_EQ(asked[k].style, wxOK | wxCENTRE);
    }
    for (size_t k : {2, 3}) {
        EXPECT_EQ(asked[k].caption, "Check it");
        EXPECT_EQ(asked[k].style, wxYES_NO | wxNO_DEFAULT | wxCENTRE);
    }
    EXPECT_EQ(MessageCaption(), "Message");
}

// An engine whose output is open on a fake device, its closing and opening
// logged.
class SoundAroundAnEdit : public ::testing::Test {
protected:
    SoundAroundAnEdit()
    {
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"out", true}};
        engine = std::make_unique<OrgSound>();
    }
    void SetUp() override
    {
        ASSERT_TRUE(engine->OpenAllSounds());
        ASSERT_GT(engine->openPorts.load(), 0);
        audio.log.clear();
    }

    // The engine's closing and opening since the start, in order; repeated
    // opens of one restart count once.
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        for (const std::string& line : audio.log) {
            const std::string step = line == "close"               ? "close"
                                     : line.rfind("open ", 0) == 0 ? "open"
                                                                   : "";
            if (!step.empty() && (steps.empty() || steps.back() != step))
                steps.push_back(step);
        }
        return steps;
    }

    TestSettings settings;
    OrgConfig& config = settings.Open();
    FakeAudio audio;
    std::unique_ptr<OrgSound> engine;
};

TEST_F(SoundAroundAnEdit, TheChangeRunsWithTheSoundClosed)
{
    int portsDuringChange = -1;
    WithSoundClosed([&] { portsDuringChange = engine->openPorts.load(); });
    EXPECT_EQ(portsDuringChange, 0);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"close", "open"}));
    EXPECT_GT(engine->openPorts.load(), 0);
}

TEST_F(SoundAroundAnEdit, TheSoundComesBackWhenTheChangeThrows)
{
    EXPECT_THROW(WithSoundClosed([] { throw std::runtime_error("broken"); }), std::runtime_error);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"close", "open"}));
    EXPECT_GT(engine->openPorts.load(), 0);
}

TEST(SoundAroundAnEditWithoutEngine, TheChangeSimplyRuns)
{
    ASSERT_EQ(theSound, nullptr);
    bool ran = false;
    WithSoundClosed([&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace

// The demo organ as tools/run.sh gives it to a new user (the disposition,
// and its user settings in the user folder), started, played and left three
// times in one home, with its sound on a JACK server of the test's own. Every
// start draws the registration the README promises and a Great key sounds;
// between the starts the program writes the organ's settings as it does after
// a change, so what a start draws must survive that save.
#include "support/DemoJackFrame.h"

#include "model/OrgCoupler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace demo_restarts {

constexpr int GreatManual = 1, MiddleC = 60;
constexpr size_t FramesPerMs = 44; // near enough

using Drawn = std::vector<std::pair<int, int>>;

// The drawn stops, or couplers, of the loaded organ as (manual, index).
template <typename Controls> Drawn DrawnOf(Controls OrgManual::*controls)
{
    Drawn drawn;
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
        const Controls& list = theOrgan->Manuals[m].*controls;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->IsOn())
                drawn.emplace_back(m, static_cast<int>(i));
    }
    return drawn;
}

class DemoRestartsGuiJackThreads : public DemoJackFrameTest {
protected:
    DemoRestartsGuiJackThreads() { keepLoadedRegistration = true; }
    void BeforeFrame() override
    {
        bool written = false;
        std::string error;
        ASSERT_TRUE(testdata::WriteDemoUserSettings(settings.Dir().File("user"), written, error))
            << error;
        ASSERT_TRUE(written);
    }
};

TEST_F(DemoRestartsGuiJackThreads, EveryStartDrawsTheReadmeRegistrationAndAGreatKeySounds)
{
    const std::string user = settings.Dir().File("user") + "/" + testdata::DemoUserName;
    const std::string written = TempDir::Read(user);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        if (start > 1) {
            frame = new OrgFrame(nullptr, wxID_ANY, "start");
            frame->Show();
            ASSERT_NO_FATAL_FAILURE(LoadDemo());
        }
        // Subbass 16', Principal 8' and Flute 4', no coupler.
        EXPECT_EQ(DrawnOf(&OrgManual::stops), (Drawn{{0, 0}, {1, 0}, {2, 1}}));
        EXPECT_EQ(DrawnOf(&OrgManual::couplers), Drawn{});

        recorder.Reset();
        Key(GreatManual, MiddleC, true);
        EXPECT_TRUE(PumpEventsUntil([&] { return recorder.Loudest() > 0.01f; }, 10000))
            << "a Great key sounds";
        const StereoTake held = Record(200 * FramesPerMs);
        // Principal 8' at c', the Great's own stop.
        EXPECT_NEAR(CentsBetween(SteadyPitchHz(held.left, held.rate, 100.0, 1000.0), 261.626), 0.0,
                    5.0);
        Key(GreatManual, MiddleC, false);
        ASSERT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, 10000));

        // What the save timer runs after a change, then the program's end.
        frame->SaveOrganSettings();
        EXPECT_FALSE(theOrgan->SettingsModified);
        if (start == 1)
            EXPECT_NE(TempDir::Read(user), written) << "the program wrote " << user;
        frame->Destroy();
        ASSERT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
        frame = nullptr;
    }
}

} // namespace demo_restarts

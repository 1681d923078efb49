// The start-up check of the configured output devices and its dialog, over a
// fake audio library whose device table the tests change between re-lists.
#include "app/AudioChecker.h"

#include "app/OrgAppHooks.h"
#include "foundation/OrgConfig.h"
#include "sound/FakeAudioOutput.h"
#include "sound/OrgSound.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/window.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

class AudioCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Open();
        // Two ALSA devices are listed; the second has a non-ASCII name, which the loose comparison
        // must still match against "alsa: CARD".
        audio.apis[RtAudio::LINUX_ALSA] = {FakeDevice{"hw"}, FakeDevice{"Card\xc3\xa9"}};
        // The fake device table is filled before the engine is made, so the engine is created over
        // these two devices.
        sound = std::make_unique<OrgSound>();
    }
    void TearDown() override { sound.reset(); }
    // Writes the names to ports 0, 1, 2… in order; ports past the end of the list keep their
    // earlier names, so each case passes all four.
    void Configure(std::initializer_list<const char*> names)
    {
        int port = 0;
        for (const char* name : names)
            g_orgConfig->SetDefaultSound(port++, wxString::FromUTF8(name));
    }
    size_t Relists() const
    {
        // Each re-list of the devices creates an ALSA instance in the fake library, which logs
        // "create " and the API number; counting those entries counts the re-lists.
        return static_cast<size_t>(std::count(audio.log.begin(), audio.log.end(), "create " + std::to_string(RtAudio::LINUX_ALSA)));
    }
    // Ends the next modal dialog with a click on `id`, or with its close box for 0.
    static void PressLater(int id)
    {
        // CallAfter runs once the event loop turns, which is inside the modal loop of the dialog
        // shown next; if no AudioChecker is open by then, nothing happens.
        wxTheApp->CallAfter([id] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = wxDynamicCast(window, AudioChecker);
                if (dialog == nullptr)
                    continue;
                if (id == 0) {
                    dialog->Close();
                } else {
                    wxCommandEvent click(wxEVT_BUTTON, id);
                    // The button is set as the event's source so handlers that read the sender see
                    // the same object a real click would give.
                    click.SetEventObject(dialog->FindWindow(id));
                    dialog->ProcessWindowEvent(click);
                }
            }
        });
    }

    TestSettings settings;
    FakeAudio audio;
    std::unique_ptr<OrgSound> sound;
};

TEST_F(AudioCheck, CountsConfiguredDevicesPresentByTheLooseComparison)
{
    const struct {
        std::initializer_list<const char*> names;
        bool present;
    } cases[] = {
        {{"", "", "", ""}, true},
        {{"ALSA: hw", "", "", ""}, true},
        {{"ALSA: hw", "", "ALSA: gone", ""}, false},
        {{"alsa: CARD", "", "", ""}, true}, // "Cardé" listed
        {{"", "", "", "JACK: hw"}, false},
    };
    // Empty names count as present, and "JACK: hw" is missing because only ALSA lists devices; the
    // first name is printed to tell the cases apart.
    for (const auto& c : cases) {
        Configure(c.names);
        EXPECT_EQ(sound->AllDevicesPresent(true), c.present) << *c.names.begin();
    }
    Configure({"", "", "", ""});
    EXPECT_EQ(RunAudioCheck(), wxID_OK) << "nothing missing: no dialog";
    EXPECT_EQ(AppHooks().runAudioCheck(), wxID_OK);
}

class AudioCheckGui : public AudioCheck {};

TEST_F(AudioCheckGui, DialogListsTheMissingNamesAndRechecksOnItsTicks)
{
    PELMORA_REQUIRE_GUI();
    // Port 1 matches "Cardé" only loosely, and port 2 names no device, so one missing name is
    // expected at first.
    Configure({"ALSA: hw", "alsa: CARD", "ALSA: gone", ""});
    ASSERT_FALSE(sound->AllDevicesPresent(true));
    AudioChecker dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Checking audio devices...");
    // The loosely matched name is not shown missing: the engine would open it.
    EXPECT_EQ(dialog.Line(0), "ALSA: gone");
    EXPECT_EQ(dialog.Line(1), "");
    EXPECT_EQ(dialog.Line(2), "");
    EXPECT_EQ(dialog.Line(3), "");

    const size_t before = Relists();
    dialog.Tick();
    EXPECT_EQ(Relists(), before) << "the first tick only counts down";
    // Port 3 is set between ticks; the second tick re-lists the devices and shows the new missing
    // name.
    g_orgConfig->SetDefaultSound(3, "ALSA: later");
    dialog.Tick();
    EXPECT_EQ(Relists(), before + 1);
    EXPECT_EQ(dialog.Line(1), "ALSA: later");
    // Twenty more ticks make no re-list, yet the tick after them does, so re-checks are spaced
    // more than twenty ticks apart.
    for (int i = 0; i < 20; ++i)
        dialog.Tick();
    EXPECT_EQ(Relists(), before + 1);
    // Both devices appear before the next re-check: the list stays as shown.
    audio.apis[RtAudio::LINUX_ALSA].push_back(FakeDevice{"gone"});
    audio.apis[RtAudio::LINUX_ALSA].push_back(FakeDevice{"later"});
    dialog.Tick();
    EXPECT_EQ(Relists(), before + 2);
    EXPECT_EQ(dialog.Line(0), "ALSA: gone");
    EXPECT_EQ(dialog.Line(1), "ALSA: later");
}

TEST_F(AudioCheckGui, SetupAnswersSetupAndTheOtherWaysOutAnswerOk)
{
    PELMORA_REQUIRE_GUI();
    Configure({"ALSA: gone", "", "", ""});
    const struct {
        int press;
        int result;
    } cases[] = {{AudioChecker::IdSetup, wxID_SETUP}, {AudioChecker::IdContinue, wxID_OK}, {0, wxID_OK}};
    for (const auto& c : cases) {
        // The press is queued before RunAudioCheck so it reaches the dialog inside its modal loop;
        // 0 means the close box.
        PressLater(c.press);
        EXPECT_EQ(RunAudioCheck(), c.result) << c.press;
    }
}

} // namespace

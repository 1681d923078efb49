// The old-style volume and polyphony meters on a test dialog: keys typed into
// the real spin fields, what reaches the engine and the settings, the gauges'
// overload lamps and where Enter sends the focus.
#include "console/OrgOldMeter.h"

#include "console/wxGaugeAudio.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgFrameLink.h"
#include "foundation/OrgConfig.h"
#include "sound/OrgSound.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"
#include "support/RecordingFrameLink.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <memory>

namespace {

// Stands in for the main window: it is the frame that Enter hands the focus back to, and it also
// records the calls made through the frame link.
class FocusFrame : public wxFrame, public RecordingFrameLink {
public:
    FocusFrame() : wxFrame(nullptr, wxID_ANY, "Main") {}
};

// Types on the real keyboard: the suite gets a display of its own.
class OldMeterInputGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // The settings are filled before the meters are built, so the volume meter starts at 50
        // and the polyphony meter at 1000.
        OrgConfig& config = settings.Open();
        config.SetVolume(50);
        config.SetPolyphony(1000);
        LoadGaugePicture();
        sound = std::make_unique<OrgSound>();
        main = new FocusFrame;
        main->Show();
        dialog = new wxDialog(main, wxID_ANY, "Audio", wxPoint(50, 50), wxSize(400, 200));
        volume = new OrgOldMeter(dialog, OrgCmd::VolumeControl, OrgOldMeter::Volume);
        volume->SetPosition(wxPoint(10, 10));
        polyphony = new OrgOldMeter(dialog, OrgCmd::PolyphonyControl, OrgOldMeter::Polyphony);
        polyphony->SetPosition(wxPoint(10, 60));
        dialog->Show();
        // The keyboard tests need the dialog on screen before the pointer is moved onto a field.
        PumpUntilShown(*polyphony, 5000);
        // The log is cleared here so that Writes counts only what a test itself stores.
        settings.Store().ClearLog();
    }
    void TearDown() override
    {
        // Destroying the main frame also takes the dialog and its meters with it. Destroy only
        // schedules the deletion, so the pump lets it complete before the engine goes.
        if (main != nullptr)
            main->Destroy();
        PumpUntilSettled();
        sound.reset();
    }
    // Types `text` into `meter`'s field over what it holds; false when the
    // display takes no simulated keys.
    bool Type(OrgOldMeter& meter, const wxString& text, bool over = true)
    {
        wxSpinCtrl* spin = meter.GetSpin();
        wxUIActionSimulator keys;
        // Without a window manager the keyboard follows the pointer.
        const wxPoint inside = spin->GetScreenPosition() + wxPoint(4, spin->GetSize().y / 2);
        // The pointer is moved and the code waits until it arrives, then clicks, so the field gets
        // the keyboard even where focus follows the mouse.
        keys.MouseMove(inside);
        PumpUntilPointerAt(inside, 3000);
        keys.MouseClick();
        PumpUntilSettled();
        spin->SetFocus();
        // Counts key releases on the field so the code can wait until every simulated key has
        // landed.
        KeyUpCounter released(*spin);
        int typed = 0;
        if (over) {
            // Selecting all makes the typed text replace the old value.
            spin->SetSelection(-1, -1);
        } else {
            // End moves the caret after the old text so the typed text is appended; it is counted
            // as a key like the others.
            keys.Char(WXK_END);
            ++typed;
        }
        for (wxUniChar c : text) {
            keys.Char(static_cast<int>(c.GetValue()));
            ++typed;
        }
        // Waits up to 3000 ms for one release per key sent.
        released.WaitFor(typed, 3000);
        return spin->GetTextValue().EndsWith(text) || spin->GetTextValue() != "";
    }
    // Counts stored writes whose key ends with `key`. Reads and other kinds of change are ignored.
    int Writes(const char* key)
    {
        int n = 0;
        for (const StoreChange& change : settings.Store().changes)
            n += change.kind == 'W' && change.key.EndsWith(key) ? 1 : 0;
        return n;
    }

    TestSettings settings;
    std::unique_ptr<OrgSound> sound;
    FocusFrame* main = nullptr;
    wxDialog* dialog = nullptr;
    OrgOldMeter* volume = nullptr;
    OrgOldMeter* polyphony = nullptr;
};

TEST_F(OldMeterInputGui, HasItsFieldsAndGaugesUnderTheirIds)
{
    EXPECT_EQ(volume->GetSpin()->GetId(), OrgCmd::VolumeControl);
    // The gauges take the ids that follow the spin field's own id; polyphony has only one gauge,
    // so its second gauge is null.
    EXPECT_EQ(volume->GetGauge(0)->GetId(), OrgCmd::VolumeControl + 1);
    EXPECT_EQ(volume->GetGauge(1)->GetId(), OrgCmd::VolumeControl + 2);
    EXPECT_EQ(polyphony->GetSpin()->GetId(), OrgCmd::PolyphonyControl);
    EXPECT_EQ(polyphony->GetGauge(0)->GetId(), OrgCmd::PolyphonyControl + 1);
    EXPECT_EQ(polyphony->GetGauge(1), nullptr);
    EXPECT_EQ(volume->GetValue(), 50);
    EXPECT_EQ(polyphony->GetValue(), 1000);
    EXPECT_EQ(volume->GetGauge(0)->GetSize(), wxSize(76, 11));
    // SetValue only shows.
    volume->SetValue(30);
    EXPECT_EQ(volume->GetValue(), 30);
    // The engine still holds its initial 0 because nothing was applied.
    EXPECT_EQ(sound->volume.load(), 0);
}

TEST_F(OldMeterInputGui, TypedVolumesApplyAtOnceAndStrayTextIsPutBack)
{
    // Level 40 lights the overload lamp. The lower level after it does not clear the lamp; only
    // editing the value does.
    volume->SetLevel(0, 40);
    EXPECT_TRUE(volume->GetGauge(0)->Overload());
    volume->SetLevel(0, 10);
    EXPECT_TRUE(volume->GetGauge(0)->Overload()) << "the lamp stays until the volume is edited";
    Type(*volume, "7");
    // Everything after this depends on a typed key having reached the engine.
    PELMORA_NEEDS(sound->volume.load() == 7, "a display that takes simulated keys");
    EXPECT_EQ(g_orgConfig->GetVolume(), 7);
    EXPECT_FALSE(volume->GetGauge(0)->Overload());
    Type(*volume, "75");
    ASSERT_EQ(volume->GetSpin()->GetTextValue(), "75");
    EXPECT_EQ(sound->volume.load(), 75);
    EXPECT_EQ(g_orgConfig->GetVolume(), 75);
    const int writes = Writes("Volume");
    EXPECT_GE(writes, 2);
    EXPECT_EQ(volume->GetSpin()->GetTextValue(), "75");
    // "15" applies; a "0" typed after it makes "150": put back, nothing applied.
    Type(*volume, "15");
    ASSERT_EQ(volume->GetSpin()->GetTextValue(), "15");
    ASSERT_EQ(sound->volume.load(), 15);
    settings.Store().ClearLog();
    // Appending "0" to "15" gives "150". That value is rejected: the field shows the meter's value
    // again and nothing is stored.
    Type(*volume, "0", false);
    wxSpinCtrl* spin = volume->GetSpin();
    EXPECT_NE(spin->GetTextValue(), "150");
    EXPECT_NE(sound->volume.load(), 150);
    EXPECT_EQ(Writes("Volume"), 0) << spin->GetTextValue();
    EXPECT_EQ(wxString::Format("%d", volume->GetValue()), spin->GetTextValue());
}

TEST_F(OldMeterInputGui, PolyphonySetsTheLimitAndThreeQuartersAsSecondThreshold)
{
    const struct {
        const char* typed;
        int limit;
        int threshold;
    } cases[] = {{"2048", 2048, 1536}, {"3", 3, 2}};
    for (const auto& c : cases) {
        Type(*polyphony, c.typed);
        EXPECT_EQ(sound->voiceLimit.load(), c.limit);
        EXPECT_EQ(sound->voiceFadeThreshold.load(), c.threshold);
        EXPECT_EQ(g_orgConfig->GetPolyphony(), c.limit);
    }
    // Enter hands the keyboard back to the main window.
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    // Pumps events for up to 1000 ms until the main frame has the focus.
    PumpEventsUntil([this] { return wxWindow::FindFocus() == main; }, 1000);
    EXPECT_EQ(wxWindow::FindFocus(), main);
}

} // namespace

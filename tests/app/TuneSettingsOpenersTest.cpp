// "Tuning settings" opened in the running program: by the menu command
// "Fine&tune..." and by a right-button press on the toolbar's transpose and
// fine-tune meters, over the real frame with the demo organ (its stops
// listed) and without an organ (no stops).
#include "settings/TuneSettingsDlg.h"

#include "DemoFrameFixture.h"
#include "app/AppFrameDialogs.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgTransMeter.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgStop.h"
#include "support/ModalSteps.h"

#include <wx/choice.h>

#include <functional>
#include <vector>

namespace {

// What the opened dialog showed.
struct Shown {
    wxString title;
    wxWindow* parent = nullptr;
    std::vector<wxString> stops;
    unsigned notes = 0;
    wxString firstNote, lastNote;
};

// Runs `open` with a step that reads the tuning dialog it opens and cancels it.
Shown OpenTuning(const std::function<void()>& open)
{
    Shown shown;
    QueueModalSteps({[&shown] {
        auto* dialog = dynamic_cast<TuneSettingsDlg*>(OpenModalDialog());
        if (dialog == nullptr)
            return;
        shown.title = dialog->GetTitle();
        shown.parent = dialog->GetParent();
        auto* stops = dynamic_cast<wxChoice*>(dialog->FindWindow(TuneSettingsDlg::IdStop));
        for (unsigned i = 0; i < stops->GetCount(); ++i)
            shown.stops.push_back(stops->GetString(i));
        auto* notes = dynamic_cast<wxChoice*>(dialog->FindWindow(TuneSettingsDlg::IdNote));
        shown.notes = notes->GetCount();
        shown.firstNote = notes->GetString(0);
        shown.lastNote = notes->GetString(notes->GetCount() - 1);
        SendButton(dialog, wxID_CANCEL);
    }});
    open();
    return shown;
}

void RightPress(wxWindow* meter)
{
    wxMouseEvent press(wxEVT_RIGHT_DOWN);
    press.SetEventObject(meter);
    press.SetPosition(wxPoint(2, 2));
    meter->GetEventHandler()->ProcessEvent(press);
}

// The openers, over the frame `frame`.
std::vector<std::pair<const char*, std::function<void()>>> Openers(OrgFrame* frame)
{
    return {
        {"menu",
         [frame] {
             wxCommandEvent command(wxEVT_MENU, OrgCmd::TuneSettings);
             command.SetEventObject(frame);
             frame->ProcessWindowEvent(command);
         }},
        {"transpose meter", [] { RightPress(FrameMeters().transpose); }},
        {"fine-tune meter", [] { RightPress(FrameMeters().fineTune); }},
    };
}

class TuneSettingsOpenersGui : public DemoFrameTest {
protected:
    void SetUp() override
    {
        DemoFrameTest::SetUp();
        SetFrameDialogs(&AppFrameDialogs());
    }
    void TearDown() override
    {
        SetFrameDialogs(nullptr);
        DemoFrameTest::TearDown();
    }
};

TEST_F(TuneSettingsOpenersGui, TheMenuAndBothMetersOpenItWithTheOrgansStops)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    ASSERT_NE(FrameMeters().transpose, nullptr);
    ASSERT_NE(FrameMeters().fineTune, nullptr);
    std::vector<wxString> expected;
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
        for (const auto& stop : theOrgan->Manuals[m].stops)
            expected.push_back(theOrgan->Manuals[m].GetPlainName() + " / " + stop->GetPlainName());
    ASSERT_FALSE(expected.empty());

    for (const auto& [name, open] : Openers(frame)) {
        SCOPED_TRACE(name);
        const Shown shown = OpenTuning(open);
        EXPECT_EQ(shown.title, "Tuning settings");
        EXPECT_EQ(shown.parent, frame);
        EXPECT_EQ(shown.stops, expected);
        EXPECT_EQ(shown.notes, 62u);
        EXPECT_EQ(shown.firstNote, "36. C ");
        EXPECT_EQ(shown.lastNote, "97. C#");
    }
}

class TuneSettingsNoOrganGui : public DemoFrameFixture {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        DemoFrameFixture::SetUp();
        SetFrameDialogs(&AppFrameDialogs());
    }
    void TearDown() override
    {
        SetFrameDialogs(nullptr);
        DemoFrameFixture::TearDown();
    }
};

TEST_F(TuneSettingsNoOrganGui, WithoutAnOrganTheStopListIsEmpty)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_EQ(theOrgan, nullptr);
    const Shown shown = OpenTuning(Openers(frame)[0].second);
    EXPECT_EQ(shown.title, "Tuning settings");
    EXPECT_TRUE(shown.stops.empty());
    EXPECT_EQ(shown.notes, 62u);
}

} // namespace

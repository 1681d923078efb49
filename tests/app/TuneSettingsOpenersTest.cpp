// "Tuning settings" opened in the running program: by the menu command
// "Fine&tune..." and by a right-button press on the toolbar's transpose and
// fine-tune meters, over the real frame with the demo organ (its stops
// listed) and without an organ (no stops); and the program's own error box
// when OK finds a long wrong code.
#include "settings/TuneSettingsDlg.h"

#include "DemoFrameFixture.h"
#include "app/AppFrameDialogs.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgTransMeter.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgPrompt.h"
#include "model/OrgStop.h"
#include "support/ModalSteps.h"

#include <wx/choice.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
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

// The texts a window shows, its own and those of every window in it.
void CollectTexts(wxWindow& window, std::vector<wxString>& texts)
{
    if (auto* text = dynamic_cast<wxStaticText*>(&window))
        texts.push_back(text->GetLabel());
    for (wxWindow* child : window.GetChildren())
        CollectTexts(*child, texts);
}

// A thousand characters typed as the start code: the error box that OK
// brings names the start of the wrong word, and the whole box, every line
// of its text in it, lies on the screen.
TEST_F(TuneSettingsOpenersGui, ALongWrongCodeIsNamedInABoxOnTheScreen)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    SetPrompt(nullptr); // the program's own boxes
    wxString typed;
    while (typed.length() < 1000)
        typed += "0123456789ABCDEFGHIJ";

    struct Box {
        bool seen = false;
        wxRect rect;
        wxRect screen;
        std::vector<wxString> texts;
        std::vector<wxRect> textRects; // where the whole of each text goes
    } box;
    const std::unique_ptr<wxTimer> poll = PollForModal(
        wxCLASSINFO(wxGenericMessageDialog), 20000,
        [&box](wxDialog& dialog) {
            box.seen = true;
            box.rect = dialog.GetScreenRect();
            box.screen = wxDisplay(&dialog).GetGeometry();
            CollectTexts(dialog, box.texts);
            for (wxWindow* child : dialog.GetChildren())
                if (dynamic_cast<wxStaticText*>(child) != nullptr)
                    box.textRects.push_back(
                        wxRect(child->GetScreenPosition(), child->GetBestSize()));
            dialog.EndModal(wxID_OK);
        },
        [] {});
    bool stillOpen = false;
    QueueModalSteps({
        [&typed] { SendText(OpenModalDialog(), TuneSettingsDlg::IdStartText, typed); },
        [] { SendButton(OpenModalDialog(), wxID_OK); },
        [&stillOpen] {
            wxDialog* dialog = dynamic_cast<TuneSettingsDlg*>(OpenModalDialog());
            stillOpen = dialog != nullptr;
            SendButton(OpenModalDialog(), wxID_CANCEL);
        },
    });
    Openers(frame)[0].second();
    ASSERT_TRUE(box.seen);
    EXPECT_TRUE(stillOpen) << "the wrong code keeps the dialog open";
    wxString shown;
    for (const wxString& text : box.texts)
        shown += text + "\n";
    EXPECT_NE(
        shown.Find(wxString("Start: Not a valid hexa number: '") + typed.Left(40) + L"\u2026'"),
        wxNOT_FOUND)
        << shown.utf8_string();
    EXPECT_TRUE(box.screen.Contains(box.rect))
        << box.rect.x << "," << box.rect.y << " " << box.rect.width << "x" << box.rect.height;
    ASSERT_FALSE(box.textRects.empty());
    for (const wxRect& text : box.textRects)
        EXPECT_TRUE(box.rect.Contains(text)) << text.width << " wide";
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

// The "Couplers" window, opened through its menu entry point on the real main
// frame, over an organ with manuals 0 to 3.
#include "ConsoleTestSupport.h"
#include "app/OrgFrame.h"
#include "app/OrgLoadSteps.h"
#include "console/CouplerFrame.h"
#include "foundation/OrgConfig.h"
#include "model/OrgCoupler.h"
#include "support/EventPump.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <string>
#include <vector>

namespace {

// Each test gets fresh settings, an organ with manuals 0 to 3 and the real main frame; the coupler
// window is opened through ShowCouplerFrame, the same call that closes it.
class CouplerFrameGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        settings.Open();
        organ = std::make_unique<console_test::ConsoleOrgan>();
        // Manuals are named "Manual 0" to "Manual 3"; manual 2 gets no couplers and manual 3's
        // first coupler is hidden, so the own rows hold one, two, none and two couplers.
        for (int m = 0; m <= 3; ++m)
            (*organ).AddManual(m).name = wxString::Format("Manual %d", m);
        organ->AddCoupler(0, "Ped 1");
        organ->AddCoupler(1, "I 1");
        organ->AddCoupler(1, "I 2");
        organ->AddCoupler(3, "III hidden").hidden = true;
        organ->AddCoupler(3, "III 2");
        (*organ)->BassCoupler = std::make_unique<OrgCoupler>();
        (*organ)->BassCoupler->name = "Bass coupler";
        (*organ)->DiscantCoupler = std::make_unique<OrgCoupler>();
        (*organ)->DiscantCoupler->name = "Discant coupler";
        // The bass and discant couplers set above belong to the organ, not to any manual's list;
        // which row shows them is chosen by the configured source manual in each test.
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
    }
    void TearDown() override
    {
        // ShowCouplerFrame toggles the window, so it is called only when one is open, to close it.
        if (GetCouplerFrame())
            ShowCouplerFrame(frame);
        // The main frame is destroyed and events pumped, with a limit of 5000, until it is gone;
        // only then is the organ reset, so no window outlives the organ it shows.
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        organ.reset();
    }

    // Opens the window when none is shown and returns it, or null if none was made.
    CouplerFrame* Open()
    {
        ShowCouplerFrame(frame);
        return GetCouplerFrame();
    }
    // The labels of row m's buttons, "-" for a missing one; hidden ones in ().
    std::vector<std::string> Row(CouplerFrame* window, int m)
    {
        // Reads at most five buttons per row and stops at the first missing one; each id must be
        // 100 + m * 100 + i, so manual 1's third button has id 202.
        std::vector<std::string> labels;
        for (int i = 0; i < 5; ++i) {
            wxToggleButton* button = window->GetButton(m, i);
            if (!button)
                break;
            EXPECT_EQ(button->GetId(), 100 + m * 100 + i);
            const std::string label = button->GetLabel().ToStdString();
            labels.push_back(button->IsShown() ? label : "(" + label + ")");
        }
        return labels;
    }
    // The i-th coupler of manual m's own list, special couplers not counted.
    OrgCoupler& Coupler(int m, int i) { return *(*organ)->Manuals[m].couplers[size_t(i)]; }

    TestSettings settings;
    std::unique_ptr<console_test::ConsoleOrgan> organ;
    OrgFrame* frame = nullptr;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(CouplerFrameGui, RowsHoldEachManualsCouplersThenTheSpecialOnes)
{
    struct Case {
        int bass, discant;
        Rows rows;
    };
    const Case cases[] = {
        {1, 3,
         {{"Ped 1"}, {"I 1", "I 2", "Bass coupler"}, {}, {"(III hidden)", "III 2", "Discant coupler"}}},
        {2, 2, {{"Ped 1"}, {"I 1", "I 2"}, {"Bass coupler", "Discant coupler"}, {"(III hidden)", "III 2"}}},
        {0, 0, {{"Ped 1"}, {"I 1", "I 2"}, {}, {"(III hidden)", "III 2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bass);
        // Sources 1 and 3 put the bass coupler last on manual 1 and the discant last on manual 3;
        // 2 and 2 put both on the empty manual 2; 0 gives neither a button.
        g_orgConfig->SetBassCouplerSource(c.bass);
        g_orgConfig->SetDiscantCouplerSource(c.discant);
        CouplerFrame* window = Open();
        ASSERT_NE(window, nullptr);
        Rows rows;
        for (int m = 0; m <= 3; ++m)
            rows.push_back(Row(window, m));
        EXPECT_EQ(rows, c.rows);
        // Every manual has its label, also one without couplers.
        std::vector<wxString> labels;
        // Collects the panel's static texts, which must be exactly the four manual labels in
        // order, even for manual 2 with no buttons.
        for (wxWindow* child : window->FindWindow("panel")->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                labels.push_back(text->GetLabel());
        EXPECT_EQ(labels, (std::vector<wxString>{"Manual 0", "Manual 1", "Manual 2", "Manual 3"}));
        // The hidden button takes no room: the next one starts the row.
        EXPECT_EQ(window->GetButton(3, 1)->GetPosition().x, window->GetButton(1, 0)->GetPosition().x);
        // Each button operates what it shows.
        for (int m = 0; m <= 3; ++m)
            for (int i = 0; i < static_cast<int>(c.rows[m].size()); ++i)
                EXPECT_EQ(window->GetCoupler(CouplerFrame::ButtonId(m, i))->GetPlainName(),
                          window->GetButton(m, i)->GetLabel());
        ShowCouplerFrame(frame); // closes it
        EXPECT_EQ(GetCouplerFrame(), nullptr);
        // Lets the closed window be deleted before the next case opens a new one.
        wxTheApp->ProcessIdle();
    }
}

TEST_F(CouplerFrameGui, AnOrganWithoutTheNamedSpecialCouplerGetsNoButton)
{
    // Manual 1 is the bass source but the organ has no BassCoupler, so manual 1's row keeps only
    // its own two couplers.
    g_orgConfig->SetBassCouplerSource(1);
    (*organ)->BassCoupler.reset();
    CouplerFrame* window = Open();
    EXPECT_EQ(Row(window, 1), (std::vector<std::string>{"I 1", "I 2"}));
}

TEST_F(CouplerFrameGui, PlaceAndSizeAreStoredAndComeBack)
{
    struct Case {
        const char* name;
        wxSize stored; // 0 x 0: none stored
        wxSize opened;
    };
    // Nothing stored and a stored 300 x 50 both open at 500 x 100, while 640 x 220 is kept; in
    // each case the size is then raised wherever the panel's sizer needs more.
    const Case cases[] = {
        {"none", {0, 0}, {500, 100}},
        {"too small", {300, 50}, {500, 100}},
        {"kept", {640, 220}, {640, 220}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a positive width is written, so the "none" case leaves the settings as they are.
        if (c.stored.x > 0)
            g_orgConfig->SetCouplerFrameSize(c.stored.x, c.stored.y);
        CouplerFrame* window = Open();
        // Grown where the rows need more, so that every button shows.
        const wxSize content = window->FindWindow("panel")->GetSizer()->GetMinSize();
        // Frame size minus client size is the decoration, added to the sizer's minimum to give the
        // smallest window that shows every button.
        const wxSize border = window->GetSize() - window->GetClientSize();
        EXPECT_EQ(window->GetSize(), wxSize(std::max(c.opened.x, content.x + border.x),
                                            std::max(c.opened.y, content.y + border.y)));
        EXPECT_GE(window->GetClientSize().y, content.y);
        EXPECT_TRUE(window->IsShown());
        ShowCouplerFrame(frame);
        wxTheApp->ProcessIdle();
    }
    CouplerFrame* window = Open();
    // Moved and resized before the close box, so the stored place and size can be checked against
    // these values once the window is gone.
    window->SetSize(30, 40, 700, 300);
    // The close box: the framework destroys the window.
    window->Close(true);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(GetCouplerFrame(), nullptr);
    EXPECT_EQ(g_orgConfig->GetCouplerFrameSize(), (OrgWindowSize{700, 300}));
    EXPECT_EQ(g_orgConfig->GetCouplerFramePos(), (OrgWindowPos{30, 40}));
    // Reopening restores the stored 700 x 300 at (30, 40).
    window = Open();
    EXPECT_EQ(window->GetSize(), wxSize(700, 300));
    EXPECT_EQ(window->GetPosition(), wxPoint(30, 40));
}

TEST_F(CouplerFrameGui, ButtonsSwitchCouplersAndFollowTheirChanges)
{
    g_orgConfig->SetBassCouplerSource(1);
    CouplerFrame* window = Open();
    int toggles = 0;
    // The handler counts toggle events and skips them, so the frame's own handler still runs and
    // switches the coupler.
    window->Bind(wxEVT_TOGGLEBUTTON, [&toggles](wxCommandEvent& e) {
        ++toggles;
        e.Skip();
    });

    // A press: the button's new value switches its coupler.
    for (auto [m, i] : {std::pair{1, 1}, std::pair{1, 2}}) {
        // With bass source 1, button (1, 2) is the bass coupler, after manual 1's two own
        // couplers.
        wxToggleButton* button = window->GetButton(m, i);
        button->SetValue(true);
        wxCommandEvent press(wxEVT_TOGGLEBUTTON, button->GetId());
        // SetInt(1) carries the pressed state, as a real toggle would.
        press.SetInt(1);
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);
    }
    EXPECT_EQ(toggles, 2);
    EXPECT_TRUE(Coupler(1, 1).IsOnBit());
    EXPECT_TRUE((*organ)->BassCoupler->IsOnBit());

    // Switched elsewhere (console, MIDI): the button follows, no toggle.
    Coupler(1, 0).SetState(true);
    Coupler(1, 1).SetState(false);
    EXPECT_TRUE(window->GetButton(1, 0)->GetValue());
    EXPECT_FALSE(window->GetButton(1, 1)->GetValue());
    // The count stays 2: states changed on the couplers move the buttons without sending toggle
    // events.
    EXPECT_EQ(toggles, 2);
}

TEST_F(CouplerFrameGui, LoadAndCloseRebuildTheRows)
{
    CouplerFrame* window = Open();
    // With theOrgan null, UpdateCouplerFrameAll removes every button and label from the panel.
    OrgFile* loaded = theOrgan;
    theOrgan = nullptr;
    UpdateCouplerFrameAll();
    EXPECT_EQ(window->GetButton(0, 0), nullptr);
    EXPECT_TRUE(window->FindWindow("panel")->GetChildren().empty());

    // Putting the same organ back and updating again rebuilds the rows from its couplers.
    theOrgan = loaded;
    UpdateCouplerFrameAll();
    ASSERT_NE(window->GetButton(0, 0), nullptr);
    EXPECT_EQ(window->GetButton(0, 0)->GetLabel(), "Ped 1");
}

} // namespace

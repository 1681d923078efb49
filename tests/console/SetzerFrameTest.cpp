#include "console/OrgSetzer.h"
#include "console/SetzerFrame.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "support/EventPump.h"
#include "support/GLibLogCapture.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <vector>

namespace {

TEST(SetzerCells, WidthGivesCellWidthAndMargin)
{
    struct Case {
        int w, q, off;
    };
    for (const Case& c : {Case{300, 100, 0}, Case{301, 100, 0}, Case{302, 100, 1}}) {
        const SetzerCells cells = SetzerCells::ForWidth(c.w);
        EXPECT_EQ(cells.q, c.q) << c.w;
        EXPECT_EQ(cells.off, c.off) << c.w;
    }
}

TEST(SetzerCells, ClickCommandByCellAndHalf)
{
    struct Case {
        int x, y, command;
    };
    // A control 302 x 100: off 1, cells of 100 pixels.
    for (const Case& c :
         {Case{1, 10, OrgCmd::SetzerPlus100}, Case{100, 60, OrgCmd::SetzerMinus100},
          Case{101, 49, OrgCmd::SetzerPlus10}, Case{200, 50, OrgCmd::SetzerMinus10},
          Case{201, 0, OrgCmd::SetzerPlus1}, Case{301, 99, OrgCmd::SetzerMinus1}, Case{0, 10, 0}}) {
        EXPECT_EQ(SetzerClickCommand(c.x, c.y, 302, 100), c.command) << c.x << "," << c.y;
    }
}

TEST(SetzerFontFit, TriesTheSizeSequenceAndKeepsTheFirstThatFits)
{
    std::vector<int> tried;
    const auto never = [&](int points) {
        tried.push_back(points);
        return wxSize(1000, 1000);
    };
    EXPECT_EQ(FitSetzerFontSize(300, 100, never), 11);
    std::vector<int> expected;
    for (int p = 256; p >= 64; p -= 4)
        expected.push_back(p);
    for (int p = 60; p >= 32; p -= 2)
        expected.push_back(p);
    for (int p = 30; p >= 11; --p)
        expected.push_back(p);
    EXPECT_EQ(tried, expected);

    // "G" as wide as tall as its point size: fits below h - 10 and w / 3.
    const auto square = [](int points) { return wxSize(points, points); };
    EXPECT_EQ(FitSetzerFontSize(300, 100, square), 88); // 88 < 90, 88 < 100
    EXPECT_EQ(FitSetzerFontSize(90, 400, square), 29);  // width 29 < 30
}

// A main frame whose step menu items record what the window sends; a
// console panel double that counts the focus and the keys it gets.
class SetzerFrameGui : public ::testing::Test {
protected:
    class FocusPanel : public wxPanel {
    public:
        explicit FocusPanel(wxWindow* parent) : wxPanel(parent)
        {
            Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent&) { ++keyDowns; });
            Bind(wxEVT_KEY_UP, [this](wxKeyEvent&) { ++keyUps; });
        }
        void SetFocus() override
        {
            ++focused;
            wxPanel::SetFocus();
        }
        int focused = 0;
        int keyDowns = 0;
        int keyUps = 0;
    };

    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        new OrgConfig; // owned through g_orgConfig, deleted by the global reset
        main = new wxFrame(nullptr, wxID_ANY, "main");
        auto* menu = new wxMenu;
        for (int id = OrgCmd::SetzerPlus1; id <= OrgCmd::SetzerMinus100; ++id)
            menu->Append(id, wxString::Format("step %d", id));
        auto* bar = new wxMenuBar;
        bar->Append(menu, "Setzer");
        main->SetMenuBar(bar);
        main->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
        panel = new FocusPanel(main);
        SetSetzerFocusTarget(panel);
        setzer = new OrgSetzer(main);
        main->Show();
    }

    void TearDown() override
    {
        if (main != nullptr)
            main->Destroy();
        PumpEventsUntil([] { return wxTopLevelWindows.empty(); }, 2000);
    }

    // The open window with its control sized w x h.
    SetzerFrameCtrl* OpenSized(int w, int h)
    {
        setzer->OpenFrame();
        SetzerFrame* frame = GetSetzerFrame();
        frame->SetClientSize(w, h);
        frame->Layout();
        PumpEventsUntil([&] { return frame->GetCtrl()->GetClientSize() == wxSize(w, h); }, 2000);
        return frame->GetCtrl();
    }

    void Click(wxWindow* window, int x, int y, wxEventType type = wxEVT_LEFT_DOWN)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* main = nullptr;
    FocusPanel* panel = nullptr;
    OrgSetzer* setzer = nullptr;
    std::vector<int> commands;
};

TEST_F(SetzerFrameGui, OpensFilledAndClosesEveryWay)
{
    PELMORA_REQUIRE_GUI();
    setzer->SetNumber(347, true);
    setzer->OpenFrame();
    SetzerFrame* frame = GetSetzerFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(IsSetzerFrameOpen());
    EXPECT_EQ(frame->GetTitle(), "Setzer");
    EXPECT_EQ(frame->GetMinSize(), wxSize(100, 60));
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetDigitText(0), "3");
    EXPECT_EQ(frame->GetDigitText(1), "4");
    EXPECT_EQ(frame->GetDigitText(2), "7");
    frame->SetDigit(3, "X", *wxRED); // ignored
    EXPECT_EQ(frame->GetDigitText(2), "7");

    // Opening again replaces the window; the old one's late destruction
    // leaves the new one open.
    setzer->OpenFrame();
    SetzerFrame* second = GetSetzerFrame();
    ASSERT_NE(second, nullptr);
    PumpEventsUntil([&] { return wxTopLevelWindows.size() == 2; }, 2000);
    EXPECT_EQ(GetSetzerFrame(), second);

    // The close box.
    second->Close();
    EXPECT_FALSE(IsSetzerFrameOpen());
    // A toggle before the closed window is gone opens a new one.
    ToggleSetzerFrame();
    EXPECT_TRUE(IsSetzerFrameOpen());
    ToggleSetzerFrame();
    EXPECT_FALSE(IsSetzerFrameOpen());
    setzer->OpenFrame();
    CloseSetzerFrame();
    CloseSetzerFrame(); // twice is harmless
    EXPECT_FALSE(IsSetzerFrameOpen());
    EXPECT_TRUE(PumpEventsUntil([] { return wxTopLevelWindows.size() == 1; }, 2000));
}

TEST_F(SetzerFrameGui, ClosingStoresTheGeometryAndReopeningUsesIt)
{
    PELMORA_REQUIRE_GUI();
    setzer->OpenFrame();
    const wxSize defaultSize = GetSetzerFrame()->GetSize();
    GetSetzerFrame()->SetSize(320, 140);
    GetSetzerFrame()->Close();
    EXPECT_EQ(g_orgConfig->GetSetzerFrameSize(), (OrgWindowSize{320, 140}));
    ToggleSetzerFrame();
    EXPECT_EQ(GetSetzerFrame()->GetSize(), wxSize(320, 140));
    CloseSetzerFrame();

    g_orgConfig->SetSetzerFrameSize(0, 140); // a zero keeps the default size
    setzer->OpenFrame();
    EXPECT_EQ(GetSetzerFrame()->GetSize(), defaultSize);
    CloseSetzerFrame();
}

TEST_F(SetzerFrameGui, CellsPaintAsRectanglesInTheirColours)
{
    PELMORA_REQUIRE_GUI();
    SetzerFrameCtrl* ctrl = OpenSized(302, 100);
    GetSetzerFrame()->SetDigit(1, "5", wxColour(255, 255, 0));
    wxBitmap bitmap(302, 100, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLUE_BRUSH);
    dc.Clear();
    ctrl->PaintCells(dc, 302, 100);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    const auto colourAt = [&](int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    // Cell 1: (off + q + 2, 5), 95 x 95; black outline, yellow inside.
    EXPECT_NE(colourAt(103, 6), wxColour(255, 255, 0)); // black outline
    EXPECT_EQ(colourAt(105, 8), wxColour(255, 255, 0));
    EXPECT_EQ(colourAt(196, 8), wxColour(255, 255, 0));
    EXPECT_EQ(colourAt(199, 8), wxColour(0, 0, 255)); // gap between cells
    EXPECT_EQ(colourAt(10, 8), wxColour(47, 47, 47));
    EXPECT_EQ(colourAt(10, 2), wxColour(0, 0, 255));  // above the cells
}

TEST_F(SetzerFrameGui, ClicksStepTheNumberAndReturnTheFocus)
{
    PELMORA_REQUIRE_GUI();
    SetzerFrameCtrl* ctrl = OpenSized(300, 100);
    ASSERT_EQ(ctrl->GetClientSize(), wxSize(300, 100));
    const int focusBefore = panel->focused;
    Click(ctrl, 10, 10);    // upper left: +100
    Click(ctrl, 290, 90);   // lower right: -1
    Click(ctrl, 150, 20);   // middle upper: +10
    Click(ctrl, 150, 80, wxEVT_LEFT_DCLICK); // a double click counts again: -10
    EXPECT_EQ(commands, (std::vector<int>{OrgCmd::SetzerPlus100, OrgCmd::SetzerMinus1,
                                          OrgCmd::SetzerPlus10, OrgCmd::SetzerMinus10}));
    EXPECT_EQ(panel->focused - focusBefore, 4);

    // A disabled step item sends nothing; the focus still goes back.
    main->GetMenuBar()->Enable(OrgCmd::SetzerPlus100, false);
    Click(ctrl, 10, 10);
    EXPECT_EQ(commands.size(), 4u);
    EXPECT_EQ(panel->focused - focusBefore, 5);
    CloseSetzerFrame();
}

TEST_F(SetzerFrameGui, ClickSelectsTheSetzerNumberThroughTheMenu)
{
    PELMORA_REQUIRE_GUI();
    main->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { setzer->DoCommand(event.GetId(), 0); });
    SetzerFrameCtrl* ctrl = OpenSized(300, 100);
    Click(ctrl, 10, 10);
    EXPECT_EQ(setzer->GetNumber(), 100);
    EXPECT_EQ(GetSetzerFrame()->GetDigitText(0), "1");
    EXPECT_EQ(GetSetzerFrame()->GetDigitText(1), "0");
    EXPECT_EQ(GetSetzerFrame()->GetDigitText(2), "0");
    CloseSetzerFrame();
}

TEST_F(SetzerFrameGui, KeysGoToTheConsolePanel)
{
    PELMORA_REQUIRE_GUI();
    SetzerFrameCtrl* ctrl = OpenSized(300, 100);
    for (wxWindow* window : {static_cast<wxWindow*>(ctrl), static_cast<wxWindow*>(GetSetzerFrame())}) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = 'A';
        down.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(down);
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = 'A';
        up.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(up);
    }
    EXPECT_EQ(panel->keyDowns, 2);
    EXPECT_EQ(panel->keyUps, 2);
    CloseSetzerFrame();
}

// Runs `cycles` turns of the event loop with idle processing; a turn returns
// as soon as it dispatched something, or after 5 ms without anything to do.
void RunIdleCycles(int cycles)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    for (int i = 0; i < cycles; ++i) {
        loop.DispatchTimeout(5);
        wxTheApp->ProcessIdle();
    }
}

// On a display of its own (tests/support/run_test.sh): it counts paints.
using SetzerFrameOwnDisplayGui = SetzerFrameGui;

TEST_F(SetzerFrameOwnDisplayGui, PaintsWithoutToolkitWarningsAndRestsWhenIdle)
{
    PELMORA_REQUIRE_GUI();
    GLibLogCapture log;
    SetzerFrameCtrl* ctrl = OpenSized(300, 120);
    int paints = 0;
    int sizes = 0;
    ctrl->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    ctrl->Bind(wxEVT_SIZE, [&](wxSizeEvent& event) {
        ++sizes;
        event.Skip();
    });

    // Several paints: new digits, and a size the font is fitted to again.
    SetzerFrame* frame = GetSetzerFrame();
    for (int i = 0; i < 3; ++i) {
        frame->SetDigit(static_cast<unsigned>(i), wxString::Format("%d", i + 5), *wxGREEN);
        ctrl->Update();
    }
    {
        // The display server answers the resize in its own time; the window
        // has painted at its new size, and all that came with that is handled.
        const PaintCounter paintsAtNewSize(*ctrl, [ctrl] { return ctrl->GetClientSize() == wxSize(220, 90); });
        frame->SetClientSize(220, 90);
        ASSERT_TRUE(PumpEventsUntil([&] { return paintsAtNewSize.Count() > 0; }, 10000));
        PumpUntilSettled();
    }
    EXPECT_GT(paints, 0);
    EXPECT_EQ(log.Count("Theme parsing error"), 0u);
    for (const std::string& message : log.Messages())
        EXPECT_NE(message.rfind("Gtk: ", 0), 0u) << message;

    // Left alone, the window neither paints nor lays itself out again.
    paints = 0;
    sizes = 0;
    RunIdleCycles(60);
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(sizes, 0);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    CloseSetzerFrame();
}

TEST_F(SetzerFrameGui, FontFitsTheControl)
{
    PELMORA_REQUIRE_GUI();
    SetzerFrameCtrl* ctrl = OpenSized(300, 120);
    const int big = ctrl->GetFontSize();
    EXPECT_GT(big, 11);
    EXPECT_LT(big, 256);
    GetSetzerFrame()->SetClientSize(100, 60);
    PumpEventsUntil([&] { return ctrl->GetFontSize() < big; }, 2000);
    EXPECT_LT(ctrl->GetFontSize(), big);
    CloseSetzerFrame();
}

} // namespace

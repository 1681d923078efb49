// The program's own windows on the demo organ as the X server shows them:
// every caption whole, every control inside its window, nothing of the
// console covering another. Setting PELMORA_SCREENSHOTS to a folder keeps a
// picture of each window there for a person to look at.
#include "console/OrgFontPainter.h"
#include "DemoFrameFixture.h"

#include "app/FrameMenuCommand.h"
#include "app/OrgProgressDlg.h"
#include "console/CouplerFrame.h"
#include "console/PelmorPanel.h"
#include "console/SetzerFrame.h"
#include "files/OrgFile.h"
#include "app/MidiLogDlg.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgCoupler.h"
#include "model/OrgLabel.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "support/CaptionCheck.h"
#include "support/GLibLogCapture.h"
#include "support/MenuWatch.h"
#include "support/Poll.h"
#include "support/ScreenGrab.h"
#include "support/WindowManager.h"
#include "support/XFocus.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads the screen, so the suite takes a display of its own.
class WindowsShowContentInputGui : public DemoFrameTest {
protected:
    // Waits until `window` is on the screen and painted, keeps its picture
    // when asked to and answers it.
    wxImage Shot(wxWindow& window, const std::string& name)
    {
        PumpUntilRepainted(window, 5000);
        wxImage image = GrabWindow(window);
        const char* folder = std::getenv("PELMORA_SCREENSHOTS");
        if (image.IsOk() && folder != nullptr && *folder != '\0') {
            if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
                wxImage::AddHandler(new wxPNGHandler);
            image.SaveFile(wxFileName(wxString::FromUTF8(folder), wxString::FromUTF8(name), "png")
                               .GetFullPath(),
                           wxBITMAP_TYPE_PNG);
        }
        return image;
    }
    static void ExpectWhole(const wxWindow& window)
    {
        for (const std::string& fault : CaptionFaults(window))
            ADD_FAILURE() << fault;
    }

    // Gives `window` the keyboard as the window manager's task bar does and
    // waits for the toolkit's own word that it has it: the framework's lags
    // behind when the keyboard comes back from a closed window.
    static bool Activate(wxTopLevelWindow& window)
    {
        using Query = int (*)(void*);
        static const auto isActive =
            reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_window_is_active"));
        if (isActive == nullptr)
            return false;
        ActivateThroughWindowManager(window);
        return PumpEventsUntil([&window] { return isActive(window.GetHandle()) != 0; });
    }

    // Through the menu bar with its letters (Alt+`menu`, then `item`), as a
    // keyboard user opens a window; answers the window that `open` then
    // finds, framed by the manager and laid out in its room, or null.
    wxTopLevelWindow* OpenFromTheMenu(char menu, char item,
                                      const std::function<wxTopLevelWindow*()>& open)
    {
        wxUIActionSimulator keys;
        // Now and then the menu's letters typed under a window manager that
        // has just taken the screen open no menu, though the window is active
        // and has the display's focus: they are typed again then. The item's
        // letter is typed once, when the menu is up (typed at once, a busy
        // program may take it before the menu has the keyboard), and the
        // window is waited for as long as a busy program may take to show
        // it: typed again, the letter of an item that opens and closes its
        // window would close the window that came late.
        MenuWatch menus;
        for (int attempt = 0; attempt < 3 && menus.opened == 0; ++attempt) {
            if (!Activate(*frame))
                return nullptr;
            if (menus.opened > 0)
                break; // the letters typed before, come late
            keys.Char(menu, wxMOD_ALT);
            PumpEventsUntil([&menus] { return menus.opened > 0; }, 10000);
        }
        if (menus.opened == 0)
            return nullptr;
        keys.Char(item);
        if (!PumpEventsUntil([&open] { return open() != nullptr; }, 60000))
            return nullptr;
        wxTopLevelWindow* window = open();
        const auto framed = [window] { return window->GetSize() != window->GetClientSize(); };
        if (!PumpUntilShown(*window) || !PumpEventsUntil(framed))
            return nullptr;
        // Placed: the manager holds the window, and the place it gave it has
        // reached the program (a busy one hears of the frame before the move).
        if (!PollUntil([window] { return HeldByWindowManager(*window); }))
            return nullptr;
        wxRect seen;
        if (!PumpEventsUntil([window, &seen] {
                PumpUntilSettled();
                return std::exchange(seen, window->GetRect()) == window->GetRect();
            }))
            return nullptr;
        return window;
    }
    CouplerFrame* OpenCouplersFromTheMenu()
    {
        return static_cast<CouplerFrame*>(
            OpenFromTheMenu('f', 'u', []() -> wxTopLevelWindow* { return GetCouplerFrame(); }));
    }

    // Closes `window` with Alt+F4 through the display and waits until the
    // window manager has let go of it. A busy program (a sanitized build on a
    // loaded machine) hears the manager let go of the closed window before it
    // gets round to deleting it: here the manager has its say first.
    void CloseWithAltF4(wxTopLevelWindow& window)
    {
        ASSERT_TRUE(Activate(window)) << "the window never got the keyboard";
        bool closing = false;
        window.Bind(wxEVT_CLOSE_WINDOW, [&closing](wxCloseEvent& event) {
            closing = true;
            event.Skip();
        });
        wxUIActionSimulator().Char(WXK_F4, wxMOD_ALT);
        ASSERT_TRUE(PumpToolkitUntil([&closing] { return closing; }))
            << "Alt+F4 did not close the window";
        ASSERT_TRUE(PollUntil([&window] { return !HeldByWindowManager(window); }))
            << "the window manager kept the closed window";
        PumpUntilSettled();
    }

    // The Couplers window with every row in the panel's room, no scroll bar
    // needed.
    static void ExpectCouplersWhole(CouplerFrame& couplers)
    {
        wxWindow* panel = couplers.FindWindow("panel");
        ASSERT_NE(panel, nullptr);
        const wxSize content = panel->GetSizer()->GetMinSize();
        EXPECT_GE(panel->GetClientSize().x, content.x);
        EXPECT_GE(panel->GetClientSize().y, content.y);
        ExpectWhole(couplers);
    }
};

// A window's place and size on the screen, as a failure shows them.
std::string Where(const wxRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

std::string Where(const wxWindow& window)
{
    return Where(window.GetRect());
}

wxRect RectOf(const OrgDispControl& control)
{
    const OrgRect16 r = control.GetRect();
    return wxRect(r.x, r.y, r.width, r.height);
}

TEST_F(WindowsShowContentInputGui, CouplersWindowShowsEveryRowAndButtonWhole)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    frame->ProcessCommand(OrgCmd::CouplerSettings);
    CouplerFrame* couplers = GetCouplerFrame();
    ASSERT_NE(couplers, nullptr);
    Shot(*couplers, "couplers");
    EXPECT_GE(couplers->GetSize().x, CouplerFrame::MinWidth);
    EXPECT_GE(couplers->GetSize().y, CouplerFrame::MinHeight);
    ExpectWhole(*couplers);
    // A button for every coupler, each inside the window's client area.
    int buttons = 0;
    const wxRect client(couplers->GetClientAreaOrigin(), couplers->GetClientSize());
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
        for (size_t i = 0; i < theOrgan->Manuals[m].couplers.size(); ++i) {
            auto* button =
                wxDynamicCast(couplers->FindWindow(CouplerFrame::ButtonId(m, static_cast<int>(i))),
                              wxToggleButton);
            ASSERT_NE(button, nullptr) << m << " " << i;
            ++buttons;
            const wxRect onScreen(couplers->ScreenToClient(button->GetScreenPosition()),
                                  button->GetSize());
            EXPECT_TRUE(client.Contains(onScreen)) << button->GetLabel().ToStdString();
        }
    EXPECT_GT(buttons, 0);
    frame->ProcessCommand(OrgCmd::CouplerSettings);
}

// On a desktop the window manager closes the window (Alt+F4) and the menu
// opens it again: it comes back where and as large as it was, every row
// whole, and the toolkit has nothing to complain about while it is laid out.
TEST_F(WindowsShowContentInputGui, CouplersWindowComesBackWholeAfterTheWindowManagerClosedIt)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    g_orgConfig->SetCouplerFramePos(120, 90);
    TestWindowManager manager;
    ASSERT_TRUE(manager.Managing()) << "openbox did not take the screen\n" << manager.Output();
    const ToolkitComplaintsFail complaints("Functions > Coupler settings... after Alt+F4");

    CouplerFrame* couplers = OpenCouplersFromTheMenu();
    ASSERT_NE(couplers, nullptr) << "Alt+F, U opened no coupler window";
    const wxRect first = couplers->GetRect();
    ASSERT_NO_FATAL_FAILURE(CloseWithAltF4(*couplers));
    ASSERT_EQ(GetCouplerFrame(), nullptr);

    couplers = OpenCouplersFromTheMenu();
    ASSERT_NE(couplers, nullptr) << "Alt+F, U did not open the coupler window again";
    EXPECT_EQ(couplers->GetRect(), first);
    ExpectCouplersWhole(*couplers);
    ChooseMenuItem(frame, OrgCmd::CouplerSettings);
    EXPECT_EQ(GetCouplerFrame(), nullptr);
}

// The tool windows share the framework's idea of a tool window's frame: one
// that the window manager closes (Alt+F4) leaves each other tool window, and
// itself, opened next through the menu, framed, where and as large as it was
// and quiet. Each window has been framed once before: a run's first tool
// window learns the frame afresh, which hid the fault of a monitor that only
// hid itself.
TEST_F(WindowsShowContentInputGui, ToolWindowsClosedByTheWindowManagerLeaveTheNextOneWhole)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    g_orgConfig->SetCouplerFramePos(120, 90);
    g_orgConfig->SetSetzerFramePos(700, 90);
    TestWindowManager manager;
    ASSERT_TRUE(manager.Managing()) << "openbox did not take the screen\n" << manager.Output();
    struct ToolWindow {
        const char* name;
        char menu; // the letters that open it from the menu bar
        char item;
        std::function<wxTopLevelWindow*()> open; // the window while open
        std::function<void()> close;             // as the program closes it
    };
    enum { Couplers, Setzer, Monitor };
    const ToolWindow windows[] = {
        {"Functions > Coupler settings...", 'f', 'u',
         []() -> wxTopLevelWindow* { return GetCouplerFrame(); },
         [this] { ChooseMenuItem(frame, OrgCmd::CouplerSettings); }},
        {"Functions > Setzer panel", 'f', 'p',
         []() -> wxTopLevelWindow* { return GetSetzerFrame(); },
         [this] { ChooseMenuItem(frame, OrgCmd::SetzerPanel); }},
        {"Extras > Midi log...", 'x', 'm',
         []() -> wxTopLevelWindow* {
             MidiLogDlg* log = GetMidiLogDlg();
             return log != nullptr && log->IsShown() ? log : nullptr;
         },
         [] { GetMidiLogDlg()->Close(); }},
    };
    const auto open = [&](const ToolWindow& tool) {
        return OpenFromTheMenu(tool.menu, tool.item, tool.open);
    };
    const auto close = [](const ToolWindow& tool) {
        tool.close();
        PumpUntilSettled();
        return tool.open() == nullptr;
    };
    // Each where the program or the manager places it first.
    wxRect first[3];
    for (int i : {Couplers, Setzer, Monitor}) {
        SCOPED_TRACE(windows[i].name);
        const ToolkitComplaintsFail complaints(windows[i].name);
        wxTopLevelWindow* window = open(windows[i]);
        ASSERT_NE(window, nullptr) << "the menu opened no window";
        first[i] = window->GetRect();
        ASSERT_TRUE(close(windows[i]));
    }

    const std::pair<int, int> closedThenOpened[] = {
        {Monitor, Couplers}, {Monitor, Setzer}, {Setzer, Couplers}};
    for (const auto& [closed, next] : closedThenOpened) {
        const ToolWindow& tool = windows[closed];
        SCOPED_TRACE(std::string(tool.name) + " closed with Alt+F4, then " + windows[next].name);
        const ToolkitComplaintsFail complaints(std::string(tool.name) + " after Alt+F4, then " +
                                               windows[next].name + " and itself");
        wxTopLevelWindow* window = open(tool);
        ASSERT_NE(window, nullptr) << "the menu opened no window";
        ASSERT_NO_FATAL_FAILURE(CloseWithAltF4(*window));
        ASSERT_EQ(tool.open(), nullptr);

        wxTopLevelWindow* other = open(windows[next]);
        ASSERT_NE(other, nullptr) << "the menu opened no " << windows[next].name;
        EXPECT_EQ(Where(*other), Where(first[next]));
        if (next == Couplers)
            ExpectCouplersWhole(*GetCouplerFrame());
        else
            ExpectWhole(*other);
        ASSERT_TRUE(close(windows[next]));

        window = open(tool);
        ASSERT_NE(window, nullptr) << "the menu did not open the window again";
        EXPECT_EQ(Where(*window), Where(first[closed]));
        ExpectWhole(*window);
        ASSERT_TRUE(close(tool));
    }
}

TEST_F(WindowsShowContentInputGui, ProgressDialogShowsItsTimesWhole)
{
    PELMORA_REQUIRE_GUI();
    OrgProgressDlg dialog("Loading", "Pelmora Demo Organ", 32768, frame);
    dialog.Show();
    dialog.UpdateProgress(100, "Reading Great/Principal 8/036-c.wav");
    Shot(dialog, "progress");
    ExpectWhole(dialog);
    dialog.Show(false);
}

TEST_F(WindowsShowContentInputGui, MidiLogHeaderShowsEveryColumnCaption)
{
    PELMORA_REQUIRE_GUI();
    ShowMidiLog(frame);
    MidiLogDlg* log = GetMidiLogDlg();
    ASSERT_NE(log, nullptr);
    Shot(*log, "midi-log");
    wxListView* list = log->List();
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, column);
        EXPECT_GE(list->GetColumnWidth(c),
                  list->GetTextExtent(column.GetText()).x + 2 * MidiLogDlg::HeaderMargin)
            << column.GetText();
    }
    log->Destroy();
}

TEST_F(WindowsShowContentInputGui, ConsoleLabelsClearTheDrawstopsAndHoldTheirCaptions)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    PelmorPanel* panel = GetMainPanel();
    ASSERT_NE(panel, nullptr);
    Shot(*panel, "console");
    std::vector<const OrgDispControl*> drawstops;
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
        for (const auto& stop : theOrgan->Manuals[m].stops)
            drawstops.push_back(stop.get());
        for (const auto& coupler : theOrgan->Manuals[m].couplers)
            drawstops.push_back(coupler.get());
    }
    for (const auto& tremulant : theOrgan->Tremulants)
        drawstops.push_back(tremulant.get());
    ASSERT_FALSE(theOrgan->Labels.empty());
    for (const auto& label : theOrgan->Labels) {
        if (!label->IsVisible())
            continue;
        const OrgBox labelBox = label->GetBoxRect();
        const wxRect box(labelBox.x, labelBox.y, labelBox.width, labelBox.height);
        wxClientDC dc(panel);
        dc.SetFont(OrgFontPainter::CreateWxFont(*label));
        const wxSize text = OrgFontPainter::MeasureText(*label, label->caption, dc);
        EXPECT_GE(box.width, text.x) << label->caption;
        // The plate behind the caption, drawn from the label's left edge,
        // reaches past the caption centred in the label.
        const OrgRect16 r = label->GetRect();
        if (label->bitmap.IsOk())
            EXPECT_GE(label->bitmap.GetWidth(), (r.width + text.x) / 2) << label->caption;
        for (const OrgDispControl* drawstop : drawstops)
            if (drawstop->IsVisible()) {
                const wxRect knob = RectOf(*drawstop);
                EXPECT_FALSE(box.Intersects(knob))
                    << label->caption << " at " << box.x << "," << box.y << " " << box.width << "x"
                    << box.height << " covers " << drawstop->GetPlainName() << " at " << knob.x
                    << "," << knob.y << " " << knob.width << "x" << knob.height;
            }
    }
}

TEST_F(WindowsShowContentInputGui, CompactViewShowsEveryKnobWhole)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    frame->ProcessCommand(OrgCmd::ViewCompact);
    PelmorPanel* panel = GetMainPanel();
    ASSERT_NE(panel, nullptr);
    Shot(*panel, "compact");
    std::vector<const OrgDispControl*> knobs;
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
        for (const auto& stop : theOrgan->Manuals[m].stops)
            knobs.push_back(stop.get());
        for (const auto& coupler : theOrgan->Manuals[m].couplers)
            knobs.push_back(coupler.get());
    }
    ASSERT_FALSE(theOrgan->Tremulants.empty());
    for (const auto& tremulant : theOrgan->Tremulants)
        knobs.push_back(tremulant.get());
    std::vector<wxRect> taken;
    for (const OrgDispControl* knob : knobs) {
        if (!knob->displayed)
            continue;
        EXPECT_TRUE(knob->IsVisible()) << knob->GetPlainName();
        const wxRect r = RectOf(*knob);
        EXPECT_GE(r.x, 0) << knob->GetPlainName();
        EXPECT_GE(r.y, 0) << knob->GetPlainName();
        // The caption, centred over the knob, stays on the panel.
        wxClientDC dc(panel);
        dc.SetFont(OrgFontPainter::CreateWxFont(*knob));
        const wxSize text = OrgFontPainter::MeasureText(*knob, knob->caption, dc);
        EXPECT_GE(r.x + (r.width - text.x) / 2, 0) << knob->GetPlainName();
        for (const wxRect& other : taken)
            EXPECT_FALSE(r.Intersects(other)) << knob->GetPlainName();
        taken.push_back(r);
    }
}

} // namespace

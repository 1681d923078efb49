// The demo organ on a real frame: read from its disposition, laid out and
// drawn by the real console panel, and played with mouse events sent through
// the window's own event processing. Pictures of the normal and compact view
// (a key of each keyboard held) and of the idle picture are written to the
// folder named by PELMORA_TEST_LOG_DIR (else the system's temporary folder).
//
// Stand-ins: the main frame is still a plain wxFrame here and the organ is
// read by the definition parser alone; the program's own frame and load take
// their places when they exist.
#include "console/PelmorPanel.h"

#include "DemoOrgan.h"
#include "console/KeyboardDrawing.h"
#include "files/OrgDefinitionParser.h"
#include "files/OrgFile.h"
#include "console/OrgImages.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgStop.h"
#include "support/DemoOrganCopy.h"
#include "support/FakeMidiPorts.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/imagpng.h>

#include <cstdlib>
#include <memory>

namespace {

wxString ShotPath(const wxString& name)
{
    const char* dir = std::getenv("PELMORA_TEST_LOG_DIR");
    const wxString folder = dir != nullptr ? wxString::FromUTF8(dir) : wxFileName::GetTempDir();
    return folder + "/" + name;
}

class DemoConsoleGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        ASSERT_TRUE(file.Load(wxString::FromUTF8(demo.dispPath)));
        values.file = &file;
        organ = std::make_unique<OrgFile>();
        organ->DispositionPath = wxString::FromUTF8(demo.dispPath);
        ASSERT_EQ(ParseDefinition(*organ, values, nullptr), "");
        theOrgan = organ.get();
        // The load gives drawstops their built-in faces; parsed alone the
        // organ has none, so plain ones stand in: green off, red on.
        for (int i = 0; i < 60; ++i) {
            wxImage face(44, 44);
            face.SetRGB(wxRect(0, 0, 44, 44), i % 2 != 0 ? 220 : 0, i % 2 != 0 ? 0 : 160, 0);
            organ->DrawstopImages[i] = ToOrgImage(face);
            organ->DrawstopImagesGrey[i] = ToOrgImage(face);
        }
        frame = new wxFrame(nullptr, wxID_ANY, "Pelmora", wxDefaultPosition, wxSize(1300, 950));
        panel = new PelmorPanel(frame);
        frame->Show();
        panel->LayoutInFrame();
        panel->RebuildAndRefresh();
        frame->Update();
        wxTheApp->ProcessPendingEvents();
    }
    void TearDown() override
    {
        delete frame;
        theOrgan = nullptr;
        organ.reset();
    }
    // Paints the window into a picture through the panel's own paint code.
    wxImage Window()
    {
        const wxSize size = panel->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        wxMemoryDC dc(bitmap);
        panel->PaintConsole(dc);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
    void Mouse(wxEventType type, wxPoint consolePoint)
    {
        wxMouseEvent event(type);
        event.m_x = consolePoint.x + panel->ConsoleOrigin.x;
        event.m_y = consolePoint.y + panel->ConsoleOrigin.y;
        event.SetEventObject(panel);
        panel->ProcessWindowEvent(event);
    }
    void HoldAKeyOfEachKeyboard(bool down)
    {
        for (int i = organ->FirstManual; i <= organ->LastManual; ++i)
            organ->Manuals[i].keyStates[12] = down ? 1 : 0;
        wxTimerEvent tick(panel->RefreshTimer);
        panel->ProcessWindowEvent(tick);
    }

    TestSettings settings;
    OrgConfig& config = settings.Open();
    TempDir dir;
    OrgIniFile file;
    OrgIniValues values;
    std::unique_ptr<OrgFile> organ;
    wxFrame* frame = nullptr;
    PelmorPanel* panel = nullptr;
};

TEST_F(DemoConsoleGui, ClickedDrawstopSwitchesAndShowsItsFaceAndLamp)
{
    PELMORA_REQUIRE_GUI();
    FeedbackRecorder lamps;
    ASSERT_TRUE(panel->ConsoleBitmap.IsOk());
    // Every keyboard shows its natural colour.
    const wxImage console = panel->ConsoleBitmap.ConvertToImage();
    for (int i = organ->FirstManual; i <= organ->LastManual; ++i) {
        const keyboard::Keyboard b = keyboard::Describe(organ->Manuals[i], i, 0);
        const int X = keyboard::KeyX(b, 0);
        const wxPoint p = b.pedal ? wxPoint(X + 3, b.top + 38) : wxPoint(b.P(X + 5, 8), b.top + 26);
        const wxColour expected = b.pedal ? wxColour(255, 153, 51) : wxColour(255, 255, 255);
        EXPECT_EQ(wxColour(console.GetRed(p.x, p.y), console.GetGreen(p.x, p.y), console.GetBlue(p.x, p.y)),
                  expected)
            << "manual " << i;
    }

    OrgStop& stop = *organ->Manuals[1].stops.at(0);
    stop.feedback = 0x0124;
    ASSERT_FALSE(stop.IsOn());
    ASSERT_TRUE(stop.IsVisible());
    const OrgRect16 r = stop.GetRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    const wxImage off = Window();
    Mouse(wxEVT_LEFT_DOWN, centre);
    Mouse(wxEVT_LEFT_UP, centre);
    EXPECT_TRUE(stop.IsOn());
    wxTheApp->ProcessPendingEvents();
    const wxImage on = Window();
    // The face under the stop changed, and the lamp went out once.
    const wxPoint o = panel->ConsoleOrigin;
    bool faceChanged = false;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            faceChanged = faceChanged || off.GetRed(o.x + x, o.y + y) != on.GetRed(o.x + x, o.y + y) ||
                          off.GetGreen(o.x + x, o.y + y) != on.GetGreen(o.x + x, o.y + y);
    EXPECT_TRUE(faceChanged);
    int lampsOn = 0;
    for (const auto& [code, state] : lamps.Lamps())
        lampsOn += code == 0x0124 && state;
    EXPECT_EQ(lampsOn, 1);

    // Pictures for a person to look at.
    HoldAKeyOfEachKeyboard(true);
    EXPECT_TRUE(Window().SaveFile(ShotPath("pelmora-console-normal.png"), wxBITMAP_TYPE_PNG));
    panel->SetViewMode(2);
    panel->RebuildAndRefresh();
    EXPECT_TRUE(Window().SaveFile(ShotPath("pelmora-console-compact.png"), wxBITMAP_TYPE_PNG));
    HoldAKeyOfEachKeyboard(false);
    wxBitmap idle(800, 500, 24);
    {
        wxMemoryDC dc(idle);
        PelmorPanel::DrawIdlePicture(dc);
        dc.SelectObject(wxNullBitmap);
    }
    EXPECT_TRUE(idle.ConvertToImage().SaveFile(ShotPath("pelmora-console-idle.png"), wxBITMAP_TYPE_PNG));
}

} // namespace

// The program's wiring on the real frame with the demo organ, played with real
// input: the console's Backspace and keypad digits run the Setzer's entry,
// and a skin panel's stop knob follows a stop that the Setzer or a MIDI
// keyboard on the test's own JACK server switches.
#include "foundation/OrgCommandIds.h"
#include "app/OrgWiring.h"

#include "DemoFrameFixture.h"

#include "console/OrgSetzer.h"
#include "console/ExFrame.h"
#include "console/ExImageFiles.h"
#include "console/OrgToolbar.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniFile.h"
#include "midi/OrgMidi.h"
#include "model/OrgStop.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiTools.h"
#include "support/JackOrganRig.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Turns the keyboard's Num Lock on, so that the keypad types digits.
bool LockNumbers()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    const bool done = mask != 0 && XkbLockModifiers(display, XkbUseCoreKbd, mask, mask);
    XSync(display, False);
    XCloseDisplay(display);
    return done;
}

void WritePicture(const wxString& path, int w, int h, const wxColour& colour)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
}

// The real frame built after the program's wiring, with the demo organ
// written (not loaded) and the boxes going to a scripted prompt.
class WiredFrame : public DemoFrameFixture {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        SetPrompt(&prompt);
        WireProgram();
        DemoFrameFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The frame on the screen first: a map that arrives later would show
        // it again after a load has made a skin the main view.
        frame->Bind(wxEVT_SHOW, &WiredFrame::OnFrameShown, this);
        PumpEventsUntil([this] { return frameMapped; }, 5000);
        frame->Unbind(wxEVT_SHOW, &WiredFrame::OnFrameShown, this);
    }
    void OnFrameShown(wxShowEvent& event)
    {
        frameMapped = frameMapped || event.IsShown();
        event.Skip();
    }
    void TearDown() override
    {
        DemoFrameFixture::TearDown();
        SetPrompt(nullptr);
    }

    // The demo gets skin "Wiring": a 600 x 400 background with one knob of
    // 40 x 40 at (100, 100), grey while off and red while on, linked to the
    // pedal's first stop and shown.
    void AddSkinPanel()
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        const wxString folder = wxString::FromUTF8(dir.File("demo/panel/"));
        WritePicture(folder + "bg.png", 600, 400, *wxBLUE);
        WritePicture(folder + "off.png", 40, 40, *wxLIGHT_GREY);
        WritePicture(folder + "on.png", 40, 40, *wxRED);
        // The skin's geometry lives with the program's pictures.
        SetExProgramPath(wxString::FromUTF8(dir.File("bin/pelmora")));
        OrgIniFile skin;
        const char* const geometry[][2] = {
            {"Name", "Wiring"},           {"BgFile", "panel/bg.png"}, {"NObj", "1"},
            {"Obj1File1", "panel/off.png"}, {"Obj1File2", "panel/on.png"}, {"Obj1X1", "100"},
            {"Obj1Y1", "100"},            {"Obj1X2", "100"},          {"Obj1Y2", "100"},
        };
        for (const auto& kv : geometry)
            skin.SetValue("Skin_Wiring", kv[0], kv[1]);
        const wxString skinPath = wxString::FromUTF8(dir.File("bin/hdimages/Wiring.def"));
        wxFileName::Mkdir(wxFileName(skinPath).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        ASSERT_TRUE(skin.Save(skinPath));

        OrgIniFile disp;
        ASSERT_TRUE(disp.Load(demoPath));
        disp.SetValue("Main", "NSkin", "1");
        disp.SetValue("Skins", "1", "Wiring");
        const char* const settings[][2] = {
            {"Ctrl1", "S1"}, {"X", "40"}, {"Y", "30"}, {"W", "600"}, {"Show", "Y"},
        };
        for (const auto& kv : settings)
            disp.SetValue("Skin_Wiring", kv[0], kv[1]);
        ASSERT_TRUE(disp.Save(demoPath));
    }
    // Loads the demo with its skin, which becomes the main view.
    void LoadWithSkin()
    {
        AddSkinPanel();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(frame->LoadOrgan(demoPath, false))
            << (prompt.asked.empty() ? wxString() : prompt.asked[0].message);
        ASSERT_EQ(PanelWindows(*theOrgan).Count(), 1);
        skin = PanelWindows(*theOrgan).Frames[0];
        ASSERT_EQ(skin->skinName, "Wiring");
        knobStop = theOrgan->Manuals[0].stops[0].get();
        ASSERT_EQ(skin->panel->objects[0].control, knobStop);
        // The shown skin is the main view.
        EXPECT_TRUE(skin->IsShown());
        EXPECT_FALSE(frame->IsShown());
        EXPECT_EQ(wxTheApp->GetTopWindow(), skin);
    }
    // Waits until the stop is `on` and the skin panel's knob has taken the
    // stop's lamp over for its picture.
    bool KnobFollows(bool on, int limitMs = 10000)
    {
        const tExControl& knob = skin->panel->objects[0];
        return PumpEventsUntil(
            [&] { return knobStop->IsOnBit() == on && knob.state == (on ? 1 : 0) && knob.CurrentBitmapIndex() == (on ? 1 : 0); },
            limitMs);
    }
    int Count(int id) const
    {
        return static_cast<int>(std::count(delivered.begin(), delivered.end(), id));
    }

    ScriptedPrompt prompt;
    bool frameMapped = false;
    ExFrame* skin = nullptr;
    OrgStop* knobStop = nullptr;
};

class WiredConsoleInputGui : public WiredFrame {};

TEST_F(WiredConsoleInputGui, BackspaceAndKeypadDigitsRunTheSetzersEntry)
{
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    OrgSetzer* setzer = GetSetzer();
    ASSERT_NE(setzer, nullptr);
    ASSERT_EQ(OrgSetzer::Mode(), 0) << "the multi-digit entry";
    ASSERT_TRUE(LockNumbers());

    // Without a window manager the keyboard follows the pointer.
    wxUIActionSimulator sim;
    PelmorPanel* console = frame->GetPanel();
    frame->Raise();
    PumpUntilShown(*frame);
    // A click gives the frame the keyboard: Panic, which changes no entry.
    wxWindow* panic = GetToolbar()->FindWindow(OrgCmd::Panic);
    ASSERT_NE(panic, nullptr);
    const wxPoint onPanic = panic->GetScreenPosition() + wxPoint(8, 8);
    sim.MouseMove(onPanic);
    PumpUntilPointerAt(onPanic, 3000);
    sim.MouseClick();
    PumpEventsUntil([&] { return Count(OrgCmd::Panic) > 0; }, 3000);
    console->SetFocus();
    PumpUntilSettled();
    delivered.clear();

    // Real keys through the X server; where the display takes no simulated
    // input, key events into the console panel's own handler instead.
    bool simulated = true;
    auto type = [&](int key) {
        if (simulated) {
            sim.Char(key);
            return;
        }
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetEventObject(console);
        console->ProcessWindowEvent(event);
    };
    type(WXK_NUMPAD1);
    if (!PumpEventsUntil([&] { return setzer->IsEntryInProgress(); }, 3000)) {
        simulated = false;
        delivered.clear();
        type(WXK_NUMPAD1);
        ASSERT_TRUE(PumpEventsUntil([&] { return setzer->IsEntryInProgress(); }, 3000));
    }
    EXPECT_EQ(delivered, std::vector<int>{OrgCmd::SetzerDigit(1)});

    // Backspace takes the digit back: the entry ends at once, long before
    // its blink would end it.
    type(WXK_BACK);
    EXPECT_TRUE(PumpEventsUntil([&] { return !setzer->IsEntryInProgress(); }, 3000));
    EXPECT_EQ(Count(OrgCmd::SetzerDeleteDigit), 1);

    // Three digits choose a combination.
    delivered.clear();
    for (int key : {WXK_NUMPAD0, WXK_NUMPAD0, WXK_NUMPAD2})
        type(key);
    EXPECT_TRUE(PumpEventsUntil([&] { return setzer->GetNumber() == 2; }, 5000))
        << setzer->GetNumber();
    EXPECT_EQ(delivered, (std::vector<int>{OrgCmd::SetzerDigit(0), OrgCmd::SetzerDigit(0),
                                           OrgCmd::SetzerDigit(2)}));
}

TEST_F(WiredConsoleInputGui, SkinPanelKnobFollowsTheSetzer)
{
    LoadWithSkin();
    if (HasFatalFailure())
        return;
    auto setzer = [this](int command) {
        wxCommandEvent event(wxEVT_MENU, command);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    };
    // "GC" draws nothing, the main registration draws the pedal's first stop.
    setzer(OrgCmd::GeneralClear);
    EXPECT_TRUE(KnobFollows(false));
    setzer(OrgCmd::GeneralMain);
    EXPECT_TRUE(KnobFollows(true));
    setzer(OrgCmd::GeneralClear);
    EXPECT_TRUE(KnobFollows(false));
}

// The same with a MIDI keyboard that the program finds at its start on a
// JACK server of the test's own: jack_midiseq holds note 97 for 1.5 s of
// every 3 s, and the pedal's first stop answers that note while it is held.
class WiredSkinMidiInputGui : public WiredFrame {
protected:
    static constexpr int StopNote = 97; // beyond the pedal's keys on channel 1

    void BeforeFrame() override
    {
        if (!server.Running())
            return;
        keyboard = std::make_unique<JackMidiSequencer>("organist", StopNote, 100, 1500, 3000);
        ASSERT_TRUE(keyboard->Start()) << "jack_midiseq (package jackd2)";
        ASSERT_TRUE(rig.UseJack(true));
        OrgMidi& midi = rig.StartMidi(false);
        ASSERT_EQ(midi.OpenInputCount(), 1) << "the keyboard; listed: " << ListedInputs(midi);
        ASSERT_TRUE(rig.StartEngine());
    }
    void TearDown() override
    {
        WiredFrame::TearDown();
        rig.Stop();
        keyboard.reset();
    }

    JackDummyServer server;
    std::unique_ptr<JackMidiSequencer> keyboard;
    JackOrganRig rig;
};

TEST_F(WiredSkinMidiInputGui, SkinPanelKnobFollowsAStopSwitchedByMidi)
{
    PELMORA_REQUIRE_JACK(server);
    LoadWithSkin();
    if (HasFatalFailure())
        return;
    knobStop->midiType = 0x90;
    knobStop->midiChannel = 1;
    knobStop->midiKey = StopNote;
    knobStop->midiKey2 = 255; // no switch-off note: the stop sounds while the key is held
    EXPECT_TRUE(KnobFollows(true)) << "note on";
    EXPECT_TRUE(KnobFollows(false)) << "note off";
    EXPECT_TRUE(KnobFollows(true)) << "the next note on";
}

} // namespace

// The console panel played through real wx events: the key refresh timer,
// redraw notices, mouse presses, sweeps, the wheel and the context menu, the
// PC keyboard's notes, commands and shortcut letters, the editor's gestures,
// and the shortcut dialog and text.
#include "console/ConsoleTestSupport.h"
#include "console/PelmorPanel.h"

#include "app/ShortcutDlg.h"
#include "console/ConsoleNeighbours.h"
#include "console/KeyboardDrawing.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgManual.h"
#include "model/OrgRedrawSink.h"
#include "platform/GtkKeys.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/FakeMidiPorts.h"
#include "support/KeyRepeat.h"
#include "support/RecordingDispoEd.h"
#include "support/ScreenGrab.h"
#include "support/ScriptedShortcutDlg.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>

#include <cstring>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using console_test::ConsoleOrgan;

// The real panel with its popup and its note output recorded.
class TestPanel : public PelmorPanel {
public:
    using PelmorPanel::PelmorPanel;
    void PopupMenu(wxWindow*, const OrgMenuItems& items) override
    {
        menuIds.clear();
        for (const auto& item : items)
            menuIds.push_back(item.first);
    }
    void PopupMenu(wxWindow*, wxMenu& menu) override
    {
        menuIds.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
            menuIds.push_back(item->GetId());
    }
    void RedrawKeyboard(int manual) override
    {
        redrawn.push_back(manual);
        PelmorPanel::RedrawKeyboard(manual);
    }
    int SendPcKey(int manual, int note, bool down) override
    {
        notes.push_back(std::to_string(manual) + ":" + std::to_string(note) + (down ? "+" : "-"));
        return realKeys ? PelmorPanel::SendPcKey(manual, note, down) : -1;
    }
    // The notes also play the organ's manuals.
    bool realKeys = false;
    std::vector<int> menuIds;
    std::vector<int> redrawn;
    std::vector<std::string> notes;
};

class PanelInputGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "Input test");
        panel = new TestPanel(frame);
        ConsoleNeighbours().processCommand = [this](int id) { commands.push_back(id); };
        console = std::make_unique<ConsoleOrgan>();
        console->AddWorkedConsole();
        for (int i = 0; i < 3; ++i)
            stops.push_back(&console->AddStop(1, "Stop", 1, i + 1));
        panel->RebuildConsole();
    }
    void TearDown() override
    {
        delete frame;
        console.reset();
    }
    wxPoint Centre(const OrgDispControl& c) const
    {
        const OrgRect16 r = c.GetRect();
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }
    void Mouse(wxEventType type, wxPoint p, bool leftHeld = false, int wheel = 0)
    {
        wxMouseEvent event(type);
        event.m_x = p.x + panel->ConsoleOrigin.x;
        event.m_y = p.y + panel->ConsoleOrigin.y;
        event.m_leftDown = leftHeld;
        event.m_wheelRotation = wheel;
        event.SetEventObject(panel);
        panel->ProcessWindowEvent(event);
    }
    void Key(wxEventType type, int code, bool shift = false, bool ctrl = false, bool alt = false)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetShiftDown(shift);
        event.SetControlDown(ctrl);
        event.SetAltDown(alt);
        event.SetEventObject(panel);
        panel->ProcessWindowEvent(event);
    }
    void Tick()
    {
        wxTimerEvent event(panel->RefreshTimer);
        panel->ProcessWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    TestPanel* panel = nullptr;
    std::unique_ptr<ConsoleOrgan> console;
    std::vector<OrgStop*> stops;
    std::vector<int> commands;
};

TEST_F(PanelInputGui, TimerDrawsChangedKeyboardsOnly)
{
    PELMORA_REQUIRE_GUI();
    OrgManual& great = (*console)->Manuals[1];
    const keyboard::Keyboard board = keyboard::Describe(great, 1, 0);
    const int K = keyboard::KeyX(board, 24);
    const wxPoint front((board.P(K, 8) + board.P(K + 11, 8)) / 2, board.top + 30);
    great.keyStates[24] = 1;
    Tick();
    EXPECT_EQ(panel->redrawn, std::vector<int>{1});
    EXPECT_EQ(panel->LastKeyStates[1][24], 1);
    const wxImage image = panel->ConsoleBitmap.ConvertToImage();
    EXPECT_EQ(wxColour(image.GetRed(front.x, front.y), image.GetGreen(front.x, front.y),
                       image.GetBlue(front.x, front.y)),
              wxColour(224, 224, 224));
    Tick();
    EXPECT_EQ(panel->redrawn, std::vector<int>{1});
    // Pressed and released between two ticks: never drawn.
    great.keyStates[30] = 1;
    great.keyStates[30] = 0;
    Tick();
    EXPECT_EQ(panel->redrawn, std::vector<int>{1});
    // A hidden manual is not compared.
    (*console)->Manuals[2].displayed = false;
    (*console)->Manuals[2].keyStates[3] = 1;
    Tick();
    EXPECT_EQ(panel->LastKeyStates[2][3], 0);
    EXPECT_EQ(panel->redrawn, std::vector<int>{1});
}

// Every key of both manuals pressed and drawn so, the whole console shown
// again (as when a dialog over it closes), then every key let go: a pressed
// key reaches below its keyboard's band, over the background and the pistons
// there, and nothing of it stays behind, in the console's picture or on the
// screen. The suite has a display of its own, so nothing covers the window.
TEST_F(PanelInputGui, KeysLetGoLeaveNothingOfTheirPressedPictureBehind)
{
    PELMORA_REQUIRE_GUI();
    for (int m = 1; m <= 2; ++m)
        for (int i = 0; i < 4; ++i)
            console->AddDivisional(m, "D");
    panel->RebuildConsole();
    const wxImage fresh = panel->ConsoleBitmap.ConvertToImage();
    frame->SetClientSize(fresh.GetWidth(), fresh.GetHeight() + 40);
    frame->Move(0, 0);
    frame->Show();
    ASSERT_TRUE(PumpUntilRepainted(*panel));
    const auto pressAll = [&](int16_t state) {
        for (int m = 1; m <= 2; ++m)
            std::fill_n((*console)->Manuals[m].keyStates, keyboard::MaxKeys, state);
        Tick();
    };
    pressAll(1);
    ASSERT_EQ(panel->redrawn, (std::vector<int>{1, 2}));
    const wxImage pressed = panel->ConsoleBitmap.ConvertToImage();
    ASSERT_NE(WherePicturesDiffer(pressed, fresh), "");
    ASSERT_TRUE(PumpUntilRepainted(*panel));
    pressAll(0);
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_EQ(WherePicturesDiffer(panel->ConsoleBitmap.ConvertToImage(), fresh), "")
        << "in the console's picture; the bands begin at y " << panel->BandTop[1] << " and "
        << panel->BandTop[2];
    // The keyboards and what lies below them (the panel's own strip at the
    // top may reach over the console).
    const wxRect keyboards(0, panel->BandTop[2], fresh.GetWidth(),
                           fresh.GetHeight() - panel->BandTop[2]);
    const wxImage screen = GrabWindow(*panel);
    ASSERT_TRUE(screen.IsOk());
    const wxRect shown(panel->ConsoleOrigin + keyboards.GetTopLeft(), keyboards.GetSize());
    ASSERT_TRUE(wxRect(screen.GetSize()).Contains(shown));
    EXPECT_EQ(WherePicturesDiffer(screen.GetSubImage(shown), fresh.GetSubImage(keyboards)), "")
        << "on the screen, from y " << keyboards.y << " of the console";
}

TEST_F(PanelInputGui, NoticesRepaintTheirControlAndFeedEnclosuresToAnalogOutputs)
{
    PELMORA_REQUIRE_GUI();
    FeedbackRecorder lamps;
    auto sound = std::make_unique<OrgSound>();
    stops[1]->feedback = 0x0140;
    panel->RebuildConsole();
    lamps.Clear();
    // Mark the whole picture: the repaint must replace exactly the stop's rectangle.
    {
        wxMemoryDC dc(panel->ConsoleBitmap);
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        dc.SelectObject(wxNullBitmap);
    }
    stops[1]->OrgDrawstop::SetState(true);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(lamps.Lamps(), (std::vector<std::pair<int16_t, bool>>{{0x0140, true}}));
    const wxImage after = panel->ConsoleBitmap.ConvertToImage();
    const OrgRect16 r = stops[1]->GetRect();
    const wxRect inside(r.x, r.y, r.width, r.height);
    bool changedInside = false;
    bool changedOutside = false;
    const unsigned char marker[3] = {255, 0, 255};
    for (int y = 0; y < after.GetHeight(); y += 3)
        for (int x = 0; x < after.GetWidth(); x += 3) {
            const bool differs = memcmp(after.GetData() + 3 * (y * after.GetWidth() + x), marker, 3) != 0;
            (inside.Contains(x, y) ? changedInside : changedOutside) |= differs;
        }
    EXPECT_TRUE(changedInside);
    EXPECT_FALSE(changedOutside);

    // An enclosure's notice sends its input's level commands.
    OrgEnclosure& swell = *(*console)->Enclosures[0];
    const int input = swell.midiInputNumber + 1;
    sound->analogBits.SetOutCmd(input, 1, 1 << 8 | 0x50);
    sound->analogBits.SetInputValue(input, 4, false);
    lamps.Clear();
    PostRedrawNotice(OrgRedrawKind::EnclosureChanged, &swell);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(lamps.Lamps(), (std::vector<std::pair<int16_t, bool>>{{0x0050, true}}));
}

TEST_F(PanelInputGui, PressSweepWheelAndContextMenu)
{
    PELMORA_REQUIRE_GUI();
    for (OrgStop* stop : stops)
        stop->OrgDrawstop::SetState(true);
    stops[2]->OrgDrawstop::SetState(false);
    // The press turns the first off; the sweep turns the second off and leaves the third.
    Mouse(wxEVT_LEFT_DOWN, Centre(*stops[0]));
    EXPECT_FALSE(stops[0]->IsOn());
    EXPECT_EQ(panel->DragState, 0);
    Mouse(wxEVT_MOTION, Centre(*stops[1]), true);
    Mouse(wxEVT_MOTION, Centre(*stops[2]), true);
    Mouse(wxEVT_LEFT_UP, Centre(*stops[2]));
    EXPECT_FALSE(stops[1]->IsOn());
    EXPECT_FALSE(stops[2]->IsOn());
    Mouse(wxEVT_LEFT_DOWN, Centre(*stops[2]));
    EXPECT_TRUE(stops[2]->IsOn());
    EXPECT_EQ(panel->DragState, 1);
    Mouse(wxEVT_LEFT_UP, Centre(*stops[2]));

    // A label under a stop never wins.
    OrgLabel& label = console->Add((*console)->Labels, "Over");
    panel->RebuildConsole();
    label.rect = stops[0]->GetRect();
    EXPECT_EQ(panel->FindControlAt(Centre(*stops[0]).x, Centre(*stops[0]).y), stops[0]);

    // The wheel steps the enclosure under the pointer by 16 either way.
    OrgEnclosure& swell = *(*console)->Enclosures[0];
    swell.SetValue(64);
    Mouse(wxEVT_MOUSEWHEEL, Centre(swell), false, 120);
    EXPECT_EQ(swell.GetPosition(), 80);
    Mouse(wxEVT_MOUSEWHEEL, Centre(swell), true, -120);
    EXPECT_EQ(swell.GetPosition(), 64);
    Mouse(wxEVT_MOUSEWHEEL, Centre(swell), false, 0);
    EXPECT_EQ(swell.GetPosition(), 64);

    // The right press builds the hit control's menu; its commands reach it.
    panel->ContextControl = &swell;
    Mouse(wxEVT_RIGHT_DOWN, Centre(*stops[1]));
    EXPECT_EQ(panel->ContextControl, stops[1]);
    EXPECT_EQ(panel->menuIds, (std::vector<int>{1001, 1002, 1003}));
    ScriptedShortcutDlg dialog;
    dialog.choose = [](ShortcutDlg& d) { d.keyChoice->SetSelection(7); };
    wxCommandEvent menu(wxEVT_MENU, OrgDispControl::MenuShortcut);
    panel->ProcessWindowEvent(menu);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.label, "Stop");
    EXPECT_EQ(stops[1]->shortcutKey, 71); // G
    dialog.confirm = false;
    dialog.choose = [](ShortcutDlg& d) { d.keyChoice->SetSelection(9); };
    panel->ProcessWindowEvent(menu);
    EXPECT_EQ(stops[1]->shortcutKey, 71);
    // Right press on empty ground: no context control.
    Mouse(wxEVT_RIGHT_DOWN, wxPoint(1, 1));
    EXPECT_EQ(panel->ContextControl, nullptr);
}

TEST_F(PanelInputGui, FunctionKeysPlayNotesOnTheChosenManual)
{
    PELMORA_REQUIRE_GUI();
    const struct {
        bool shift, ctrl;
        const char* note;
    } octaves[] = {{true, false, "1:48"}, {false, false, "1:60"}, {false, true, "1:72"}, {true, true, "1:36"}};
    for (const auto& o : octaves) {
        panel->notes.clear();
        Key(wxEVT_KEY_DOWN, WXK_F1, o.shift, o.ctrl);
        Key(wxEVT_KEY_UP, WXK_F1, o.shift, o.ctrl);
        ASSERT_FALSE(panel->notes.empty());
        EXPECT_EQ(panel->notes.back(), std::string(o.note) + "-");
        EXPECT_EQ(panel->notes[panel->notes.size() - 2], std::string(o.note) + "+");
    }
    Key(wxEVT_KEY_UP, 'X'); // back to octave 2
    panel->notes.clear();
    // Holding F1, Ctrl+F2 moves the held note before F2 sounds.
    Key(wxEVT_KEY_DOWN, WXK_F1);
    Key(wxEVT_KEY_DOWN, WXK_F2, false, true);
    EXPECT_EQ(panel->notes, (std::vector<std::string>{"1:60+", "1:60-", "1:72+", "1:73+"}));
    Key(wxEVT_KEY_UP, WXK_F2, false, true);
    Key(wxEVT_KEY_UP, WXK_F1, false, true);

    // Ctrl+3 on a two-manual organ keeps the manual, sets octave 3; Ctrl+2 picks manual 2.
    Key(wxEVT_KEY_UP, '3', false, true);
    EXPECT_EQ(panel->PcKeys.manual, 1);
    EXPECT_EQ(panel->PcKeys.octave, 3);
    Key(wxEVT_KEY_UP, '2', false, true);
    EXPECT_EQ(panel->PcKeys.manual, 2);
    panel->notes.clear();
    Key(wxEVT_KEY_DOWN, WXK_F1, false, false, true); // Alt: nothing
    EXPECT_TRUE(panel->notes.empty());

    // A manual of an earlier, larger organ falls back to manual 1.
    panel->PcKeys.manual = 5;
    Key(wxEVT_KEY_DOWN, WXK_F3);
    EXPECT_EQ(panel->notes, std::vector<std::string>{"1:62+"});
    EXPECT_EQ(panel->PcKeys.manual, 1);
}

// A function key let go ends its note where it sounds, whatever the
// modifiers became while it was held: Alt (reaching for a menu letter or the
// window manager), Shift or Ctrl; no note of another octave sounds on the way.
// The other keys held move along with Shift and Ctrl, not with Alt.
TEST_F(PanelInputGui, AFunctionKeyLetGoEndsItsNoteWhateverTheModifiers)
{
    PELMORA_REQUIRE_GUI();
    const struct {
        const char* name;
        bool shift, ctrl, alt;
    } modifiers[] = {
        {"Alt", false, false, true},
        {"Shift", true, false, false},
        {"Ctrl", false, true, false},
        {"Shift and Alt", true, false, true},
    };
    for (const auto& m : modifiers) {
        SCOPED_TRACE(m.name);
        Key(wxEVT_KEY_UP, 'X'); // back to octave 2
        panel->notes.clear();
        Key(wxEVT_KEY_DOWN, WXK_F1);
        Key(wxEVT_KEY_UP, WXK_F1, m.shift, m.ctrl, m.alt);
        EXPECT_EQ(panel->notes, (std::vector<std::string>{"1:60+", "1:60-"}));
        EXPECT_EQ(panel->PcKeys.down[0], 0);
    }

    Key(wxEVT_KEY_UP, 'X');
    panel->notes.clear();
    Key(wxEVT_KEY_DOWN, WXK_F1);
    Key(wxEVT_KEY_DOWN, WXK_F2);
    Key(wxEVT_KEY_UP, WXK_F1, true);
    EXPECT_EQ(panel->notes,
              (std::vector<std::string>{"1:60+", "1:61+", "1:60-", "1:61-", "1:49+"}));
    Key(wxEVT_KEY_UP, WXK_F2, true);
    EXPECT_EQ(panel->notes.back(), "1:49-");

    Key(wxEVT_KEY_UP, 'X');
    panel->notes.clear();
    Key(wxEVT_KEY_DOWN, WXK_F1);
    Key(wxEVT_KEY_DOWN, WXK_F2);
    Key(wxEVT_KEY_UP, WXK_F1, true, false, true);
    EXPECT_EQ(panel->notes, (std::vector<std::string>{"1:60+", "1:61+", "1:60-"}));
    EXPECT_EQ(panel->PcKeys.octave, 2);
    Key(wxEVT_KEY_DOWN, WXK_F3, false, false, true); // Alt: nothing
    Key(wxEVT_KEY_UP, WXK_F3, false, false, true);
    Key(wxEVT_KEY_UP, WXK_F2);
    EXPECT_EQ(panel->notes, (std::vector<std::string>{"1:60+", "1:61+", "1:60-", "1:61-"}));
}

// The organ lets go of a function key's note without the console: Panic, or
// a MIDI keyboard's release of the same key (All Notes Off on the MIDI
// thread does the same). The console then holds that key no more: its next
// press plays, a change of octave moves nothing of it, and neither its
// release nor a loss of the keyboard sends anything for it.
TEST_F(PanelInputGui, AFunctionKeyTheOrganLetGoIsNoLongerHeld)
{
    PELMORA_REQUIRE_GUI();
    panel->realKeys = true;
    OrgFile& organ = **console;
    OrgManual& great = organ.Manuals[1];
    const int c4 = 60 - great.firstMidiNote, c3 = 48 - great.firstMidiNote;
    const struct {
        const char* name;
        std::function<void()> letGo;
    } ways[] = {
        {"Panic", [&] { organ.ResetKeyStates(); }},
        {"a MIDI keyboard's release", [&] { great.ReleaseKeyAtIndex(c4); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Key(wxEVT_KEY_DOWN, WXK_F1);
        ASSERT_EQ(great.keyStates[c4], 1);
        way.letGo();
        ASSERT_EQ(great.keyStates[c4], 0);
        panel->notes.clear();
        Key(wxEVT_KEY_DOWN, WXK_F1);
        EXPECT_EQ(panel->notes, std::vector<std::string>{"1:60+"}) << "F1 plays again";
        EXPECT_EQ(great.keyStates[c4], 1);
        Key(wxEVT_KEY_UP, WXK_F1);
        EXPECT_EQ(great.keyStates[c4], 0);

        Key(wxEVT_KEY_DOWN, WXK_F1);
        way.letGo();
        panel->notes.clear();
        Key(wxEVT_KEY_UP, '5', true); // Shift: octave 1
        Key(wxEVT_KEY_UP, WXK_F1, true);
        EXPECT_TRUE(panel->notes.empty()) << panel->notes.front();
        EXPECT_EQ(great.keyStates[c3], 0);
        EXPECT_EQ(panel->PcKeys.down[0], 0);
        Key(wxEVT_KEY_UP, 'X');

        Key(wxEVT_KEY_DOWN, WXK_F1);
        way.letGo();
        panel->notes.clear();
        panel->ReleasePcKeys();
        EXPECT_TRUE(panel->notes.empty()) << panel->notes.front();
    }
}

// A function key the display says is up, before its release came, is let go
// then; until that release comes, the key's presses from the display while it
// is up are its repeats, sent before the release, and play nothing. Keys the
// program makes itself (no hardware keycode) play all the while, and a
// release that comes with the display's word makes no press after it a
// repeat. No key is down on the display here.
TEST_F(PanelInputGui, AFunctionKeyTheDisplayLetGoRepeatsNothingUntilItsReleaseComes)
{
    PELMORA_REQUIRE_GUI();
    const unsigned f1 = DisplayKeycode(0xffbe);
    ASSERT_GE(f1, 8u) << "the display's F1";
    const auto key = [&](wxEventType type, unsigned hardware) {
        wxKeyEvent event(type);
        event.m_keyCode = WXK_F1;
        event.m_rawFlags = hardware;
        event.SetEventObject(panel);
        panel->ProcessWindowEvent(event);
    };
    using Notes = std::vector<std::string>;

    key(wxEVT_KEY_DOWN, f1);
    panel->EndPcKeysTheKeyboardLetGo();
    EXPECT_EQ(panel->notes, (Notes{"1:60+", "1:60-"})) << "the display's word ends F1";
    panel->notes.clear();
    key(wxEVT_KEY_DOWN, f1);
    key(wxEVT_KEY_DOWN, f1);
    EXPECT_TRUE(panel->notes.empty()) << "F1's repeats before its release play nothing";
    key(wxEVT_KEY_DOWN, 0);
    key(wxEVT_KEY_UP, 0);
    EXPECT_EQ(panel->notes, (Notes{"1:60+", "1:60-"})) << "the program's own F1 plays";
    panel->notes.clear();
    key(wxEVT_KEY_DOWN, f1);
    EXPECT_TRUE(panel->notes.empty()) << "until its release comes";
    key(wxEVT_KEY_UP, f1);
    key(wxEVT_KEY_DOWN, f1);
    key(wxEVT_KEY_UP, f1);
    EXPECT_EQ(panel->notes, (Notes{"1:60+", "1:60-"})) << "F1 pressed after its release plays";

    // The release whose own event finds the display's word ahead of it.
    for (int round = 0; round < 2; ++round) {
        panel->notes.clear();
        key(wxEVT_KEY_DOWN, f1);
        key(wxEVT_KEY_UP, f1);
        EXPECT_EQ(panel->notes, (Notes{"1:60+", "1:60-"})) << "round " << round;
    }
    EXPECT_EQ(panel->PcKeys.down[0], 0);
}

TEST_F(PanelInputGui, CommandKeysAndShortcutLetters)
{
    PELMORA_REQUIRE_GUI();
    Key(wxEVT_KEY_DOWN, WXK_BACK);
    Key(wxEVT_KEY_DOWN, WXK_ESCAPE);
    Key(wxEVT_KEY_DOWN, WXK_NUMPAD0);
    Key(wxEVT_KEY_DOWN, WXK_NUMPAD9);
    Key(wxEVT_KEY_DOWN, WXK_NUMPAD_MULTIPLY);
    Key(wxEVT_KEY_DOWN, WXK_NUMPAD_ADD);
    Key(wxEVT_KEY_DOWN, WXK_NUMPAD_SUBTRACT);
    Key(wxEVT_KEY_DOWN, WXK_BACK, false, false, true); // Alt: nothing
    EXPECT_EQ(commands,
              (std::vector<int>{OrgCmd::SetzerDeleteDigit, OrgCmd::Panic, OrgCmd::SetzerDigitFirst,
                                OrgCmd::SetzerDigitLast, OrgCmd::SetzerSet, OrgCmd::SetzerPlus1,
                                OrgCmd::SetzerMinus1}));
    // Also without an organ.
    console.reset();
    panel->RebuildConsole();
    Key(wxEVT_KEY_DOWN, WXK_NUMPAD5);
    EXPECT_EQ(commands.back(), OrgCmd::SetzerDigit(5));
}

TEST_F(PanelInputGui, ShortcutLettersOperateMatchingControlsShownOrNot)
{
    PELMORA_REQUIRE_GUI();
    const struct {
        bool shift, ctrl;
        int code;
    } cases[] = {{true, false, 97}, {false, false, 65}, {false, true, 1}, {true, true, 33}};
    for (const auto& c : cases) {
        for (OrgStop* stop : stops) {
            stop->OrgDrawstop::SetState(false);
            stop->shortcutKey = 0;
        }
        stops[0]->shortcutKey = static_cast<int16_t>(c.code);
        stops[2]->shortcutKey = static_cast<int16_t>(c.code);
        stops[2]->displayed = false;
        Key(wxEVT_KEY_DOWN, 'A', c.shift, c.ctrl);
        EXPECT_TRUE(stops[0]->IsOn()) << c.code;
        EXPECT_FALSE(stops[1]->IsOn()) << c.code;
        EXPECT_TRUE(stops[2]->IsOn()) << c.code;
    }
}

TEST_F(PanelInputGui, EditorMovesAControlAndEscapeRestoresIt)
{
    PELMORA_REQUIRE_GUI();
    RecordingDispoEd editor;
    OrgStop& stop = *stops[0];
    stop.flags = OrgControl::FlagDraggable;
    const wxPoint p = Centre(stop);
    Mouse(wxEVT_LEFT_DOWN, p);
    EXPECT_EQ(editor.selected, &stop);
    Mouse(wxEVT_MOTION, p + wxPoint(4, 4), true);
    EXPECT_EQ(panel->EditState, 1);
    Mouse(wxEVT_MOTION, p + wxPoint(5, 0), true);
    EXPECT_EQ(panel->EditState, 2);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"SelectObject(-1)", "ShowEditor(false)"}));
    // Far enough for another cell, then Escape: back in place.
    Mouse(wxEVT_MOTION, p + wxPoint(0, 200), true);
    Key(wxEVT_CHAR_HOOK, WXK_ESCAPE);
    EXPECT_EQ(panel->EditState, 3);
    EXPECT_EQ(stop.row, 1);
    EXPECT_EQ(stop.column, 1);
    EXPECT_TRUE(commands.empty());
    Mouse(wxEVT_MOTION, p + wxPoint(0, 200), true);
    EXPECT_EQ(stop.row, 1);
    Mouse(wxEVT_LEFT_UP, p + wxPoint(0, 200));
    EXPECT_EQ(panel->EditState, 1);
    EXPECT_EQ(editor.calls,
              (std::vector<std::string>{"SelectObject(-1)", "ShowEditor(false)", "ShowEditor(true)"}));

    // A move that lands elsewhere refreshes the editor and restarts its save timer.
    Mouse(wxEVT_LEFT_DOWN, p);
    Mouse(wxEVT_MOTION, p + wxPoint(0, 10), true);
    Mouse(wxEVT_MOTION, p + wxPoint(0, 200), true);
    const int movedRow = stop.row;
    Mouse(wxEVT_LEFT_UP, p + wxPoint(0, 200));
    EXPECT_NE(movedRow, 1);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"SelectObject(-1)", "ShowEditor(false)", "ShowEditor(true)",
                                                      "SelectObject(-1)", "ShowEditor(false)", "RefreshAllValues",
                                                      "RestartAutoSaveTimer", "ShowEditor(true)"}));
}

TEST(ResizeHandles, HitTable)
{
    OrgLabel control;
    control.rect = OrgRect16{100, 200, 60, 50};
    const struct {
        int x, y, handle;
    } cases[] = {{100, 200, 1}, {125, 200, 2}, {159, 220, 5}, {159, 249, 8}, {130, 225, 0},
                 {150, 200, 3}, {100, 249, 6}, {130, 249, 7}, {100, 225, 4}, {99, 200, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PelmorPanel::HitResizeHandle(&control, c.x, c.y), c.handle) << c.x << "," << c.y;
    control.rect = OrgRect16{0, 0, 20, 20};
    EXPECT_EQ(PelmorPanel::HitResizeHandle(&control, 0, 0), 1);
    EXPECT_EQ(PelmorPanel::HitResizeHandle(&control, 19, 19), 8);
    EXPECT_EQ(PelmorPanel::HitResizeHandle(&control, 19, 0), 0);
    EXPECT_EQ(PelmorPanel::HitResizeHandle(&control, 0, 19), 0);
}

TEST_F(PanelInputGui, ResizeFollowsTheHandleAndKeepsAPositiveSize)
{
    PELMORA_REQUIRE_GUI();
    // A control that records the geometry it is given.
    struct Sized : OrgLabel {
        void SetGeometry(int x, int y, int w, int h) override { given = {x, y, w, h}; }
        std::vector<int> given;
    } control;
    control.savedColumn = 100;
    control.savedRow = 200;
    panel->PressSize = wxSize(60, 50);
    panel->PressPoint = wxPoint(0, 0);
    const struct {
        int handle, dx, dy;
        std::vector<int> geometry;
    } cases[] = {
        {1, 10, 5, {110, 205, 50, 45}}, {2, 10, 5, {100, 205, 60, 45}}, {3, 10, 5, {100, 205, 70, 45}},
        {4, 10, 5, {110, 200, 50, 50}}, {5, 10, 5, {100, 200, 70, 50}}, {6, 10, 5, {110, 200, 50, 55}},
        {7, 10, 5, {100, 200, 60, 55}}, {8, 10, 5, {100, 200, 70, 55}}, {0, 10, 5, {100, 200, 60, 50}},
        // Past the opposite edge: one pixel short of it.
        {1, 500, 500, {159, 249, 1, 1}}, {8, -500, -500, {100, 200, 1, 1}},
    };
    for (const auto& c : cases) {
        panel->Handle = c.handle;
        panel->ResizeSelected(&control, c.dx, c.dy);
        EXPECT_EQ(control.given, c.geometry) << "handle " << c.handle;
    }
}

// ---------------------------------------------------------------------------
// Shortcut text and dialog

TEST(ShortcutText, Forms)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {{65, "A"}, {97, "Sh+A"}, {1, "Ct+A"}, {33, "Sh+Ct+A"}, {91, "["}, {0, "--"}, {200, "--"}, {122, "Sh+Z"}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutText(static_cast<uint8_t>(c.code)), c.text) << c.code;
}

using ShortcutDlgGui = ::testing::Test;

TEST_F(ShortcutDlgGui, CodesGoInAndComeBack)
{
    PELMORA_REQUIRE_GUI();
    ShortcutDlg dialog(nullptr, "Principal");
    for (int code = 0; code < 256; ++code) {
        dialog.SetShortcut(static_cast<uint8_t>(code));
        const int block = code / 32;
        const int index = code - 32 * block;
        const bool letter = code > 0 && code < 128 && index >= 1 && index <= 26;
        EXPECT_EQ(dialog.GetShortcut(), letter ? code : 0) << code;
    }
    dialog.SetShortcut(122);
    EXPECT_EQ(dialog.keyChoice->GetStringSelection(), "Z");
    EXPECT_TRUE(dialog.shiftBox->GetValue());
    EXPECT_FALSE(dialog.ctrlBox->GetValue());
    dialog.SetShortcut(91);
    EXPECT_EQ(dialog.keyChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(dialog.shiftBox->GetValue() || dialog.ctrlBox->GetValue());
    dialog.keyChoice->SetSelection(0);
    dialog.shiftBox->SetValue(true);
    dialog.ctrlBox->SetValue(true);
    EXPECT_EQ(dialog.GetShortcut(), 0);
}

TEST_F(ShortcutDlgGui, RealDialogClosesWithOk)
{
    PELMORA_REQUIRE_GUI();
    int code = 122;
    // Pressed by the event loop of the shown dialog.
    wxTheApp->CallAfter([] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<ShortcutDlg*>(w); d && d->IsModal()) {
                d->keyChoice->SetSelection(2);
                d->EndModal(wxID_OK);
            }
    });
    EXPECT_TRUE(EditShortcutCode(nullptr, "Octave 4'", code));
    EXPECT_EQ(code, 98); // Shift+B
}

using GtkKeysGui = ::testing::Test;

TEST_F(GtkKeysGui, FunctionTenIsFreedFromTheMenuBar)
{
    PELMORA_REQUIRE_GUI();
    wxFrame frame(nullptr, wxID_ANY, "F10");
    PelmorPanel panel(&frame);
    char text[32] = "x";
    ASSERT_TRUE(ReadMenuBarAccel(text, sizeof text));
    EXPECT_STREQ(text, "");
}

} // namespace

// The colour chooser: what the builder reads on each colour, the sixteen
// buttons, the double press that confirms, Enter on a colour button and the
// custom colour.
#include "editor_dialogs/ColorDlg.h"

#include "foundation/OrgIniVocab.h"
#include "support/FakeClock.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>

namespace {

// Converts an OrgColour into the toolkit's colour type so that it can be compared with the
// background of a button or label.
wxColour Wx(const OrgColour& c)
{
    return wxColour(c.red, c.green, c.blue);
}

// Named colours are shown by their name and any other colour as uppercase #RRGGBB, padded with two
// spaces on each side. The text is black when the channels add up to at least 384 and white below
// that. For example, 0x80+0x80+0x80 = 384 gives black, while 0x7F+0x80+0x80 = 383 gives white.
TEST(ColorDlgGui, AColourShowsByItsNameInBlackOnLightAndWhiteOnDark)
{
    PELMORA_REQUIRE_GUI();
    struct Case {
        OrgColour colour;
        const char* text;
        bool blackText;
    };
    const Case cases[] = {
        {{0x80, 0x80, 0x80}, "  DARK GREY  ", true}, // the sum is exactly 384
        {{0x00, 0x80, 0x80}, "  DARK CYAN  ", false}, {{0x12, 0x34, 0x56}, "  #123456  ", false},
        {{0x00, 0x00, 0x81}, "  #000081  ", false},   {{0xFF, 0xFF, 0xFF}, "  WHITE  ", true},
        {{0x7F, 0x80, 0x80}, "  #7F8080  ", false}, // 383
    };
    ColorDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Color selection");
    // A new dialog starts on black before any colour is set.
    EXPECT_EQ(dialog.current->GetLabel(), "  BLACK  ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One call updates both the stored colour and the label's text, background and foreground.
        dialog.SetCurrentColour(c.colour);
        EXPECT_EQ(dialog.colour, c.colour);
        EXPECT_EQ(dialog.current->GetLabel(), c.text);
        EXPECT_EQ(dialog.current->GetBackgroundColour(), Wx(c.colour));
        EXPECT_EQ(dialog.current->GetForegroundColour(), c.blackText ? *wxBLACK : *wxWHITE);
    }
}

// Button i has the id ID_FirstColour + i, so the ids follow the table's row order. The text colour
// obeys the same 384 rule as the label. CYAN (0+255+255 = 510) gets black text, and DARK YELLOW
// (128+128+0 = 256) gets white text.
TEST(ColorDlgGui, TheSixteenButtonsCarryTheFileColoursInGridOrder)
{
    PELMORA_REQUIRE_GUI();
    struct Button {
        const char* name;
        uint32_t rgb;
        bool blackText;
    };
    const Button buttons[] = {
        {"BLACK", 0x000000, false},        {"BLUE", 0x0000FF, false},
        {"GREEN", 0x00FF00, false},        {"RED", 0xFF0000, false},
        {"DARK GREY", 0x808080, true},     {"DARK BLUE", 0x000080, false},
        {"DARK GREEN", 0x008000, false},   {"DARK RED", 0x800000, false},
        {"WHITE", 0xFFFFFF, true},         {"CYAN", 0x00FFFF, true},
        {"MAGENTA", 0xFF00FF, true},       {"YELLOW", 0xFFFF00, true},
        {"LIGHT GREY", 0xC0C0C0, true},    {"DARK CYAN", 0x008080, false},
        {"DARK MAGENTA", 0x800080, false}, {"DARK YELLOW", 0x808000, false},
    };
    ColorDlg dialog(nullptr);
    for (int i = 0; i < 16; ++i) {
        const Button& b = buttons[i];
        SCOPED_TRACE(b.name);
        // Splits 0xRRGGBB into its channels. For example, 0x808000 becomes (0x80, 0x80, 0x00).
        const OrgColour value(b.rgb >> 16, (b.rgb >> 8) & 0xFF, b.rgb & 0xFF);
        // The cast yields null both when no window has the id and when the window is not a button,
        // so the assert below covers both cases.
        auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(ColorDlg::ID_FirstColour + i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetLabel(), wxString("  ") + b.name + "  ");
        EXPECT_EQ(button->GetBackgroundColour(), Wx(value));
        EXPECT_EQ(button->GetForegroundColour(), b.blackText ? *wxBLACK : *wxWHITE);
        // A colour chosen here is written and read back under the same name.
        OrgColour parsed;
        ASSERT_TRUE(ParseColour(b.name, parsed));
        EXPECT_EQ(parsed, value);
        EXPECT_EQ(ColourName(value), b.name);
    }
    // The seventeenth button opens the custom colour chooser.
    EXPECT_NE(dialog.FindWindow(ColorDlg::ID_Custom), nullptr);
}

// The dialog run modally with the given steps; answers how it ended.
class ColorDlgRun : public ::testing::Test {
protected:
    void SetUp() override { PELMORA_REQUIRE_GUI(); }

    // The steps are queued before ShowModal, so they run inside the modal loop. The return value
    // is the code the dialog ended with.
    int Run(ColorDlg& dialog, std::vector<std::function<void()>> steps)
    {
        QueueModalSteps(std::move(steps));
        return dialog.ShowModal();
    }
    // The lambda holds the dialog by reference, so the dialog must outlive the run that executes
    // the step.
    std::function<void()> Press(ColorDlg& dialog, int index)
    {
        return [&dialog, index] { SendButton(&dialog, ColorDlg::ID_FirstColour + index); };
    }
    // The double-press gap is measured on the fake clock, which moves only when a Wait step
    // advances it. This keeps the 300 ms boundary exact.
    std::function<void()> Wait(int64_t ms)
    {
        return [this, ms] { clock.clock.Advance(ms); };
    }

    ScopedFakeClock clock;
};
// The tests use this empty subclass, so the base SetUp, which requires a GUI, still applies.
class ColorDlgRunGui : public ColorDlgRun {};

// These are grid positions: RED is row 3 and BLUE is row 1 in the button table of the previous
// test.
constexpr int Red = 3;
constexpr int Blue = 1;

// A gap of 299 ms confirms, while 300 ms and 301 ms do not, so the window is strictly under 300
// ms. In every case the second press still makes blue the current colour.
TEST_F(ColorDlgRunGui, ASecondPressWithin300MillisecondsConfirmsTheSecondColour)
{
    struct Case {
        const char* name;
        int64_t gap;
        bool ends;
    };
    const Case cases[] = {{"299 ms", 299, true}, {"300 ms", 300, false}, {"301 ms", 301, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorDlg dialog(nullptr);
        dialog.SetCurrentColour(OrgColour(1, 2, 3));
        bool openAfterFirst = false;
        bool openAfterSecond = false;
        wxString shown;
        const int result =
            Run(dialog, {Press(dialog, Red), [&] { openAfterFirst = dialog.IsModal(); },
                         Wait(c.gap), Press(dialog, Blue),
                         [&] {
                             openAfterSecond = dialog.IsModal();
                             shown = dialog.current->GetLabel();
                             // Cancels only if the second press left the dialog open; a confirmed
                             // dialog has already ended.
                             if (openAfterSecond)
                                 SendButton(&dialog, wxID_CANCEL);
                         }});
        EXPECT_TRUE(openAfterFirst);
        EXPECT_EQ(openAfterSecond, !c.ends);
        EXPECT_EQ(result, c.ends ? wxID_OK : wxID_CANCEL);
        // The pressed colour stays in dialog.colour even when the run ends with Cancel.
        EXPECT_EQ(dialog.colour, OrgColour(0, 0, 0xFF));
        if (!c.ends)
            EXPECT_EQ(shown, "  BLUE  ");
    }
}

// Enter on the custom button leaves the dialog open. Enter on the blue button confirms the colour
// already shown (dark red) without taking blue.
TEST_F(ColorDlgRunGui, EnterOnAColourButtonConfirmsTheColourShown)
{
    ColorDlg dialog(nullptr);
    dialog.SetCurrentColour(OrgColour(0x80, 0, 0));
    auto enterOn = [&dialog](int id) {
        return [&dialog, id] {
            // A char-hook event sent to the focused control is how a key press reaches the dialog
            // before the control's own handling.
            wxKeyEvent event(wxEVT_CHAR_HOOK);
            event.m_keyCode = WXK_RETURN;
            wxWindow* target = dialog.FindWindow(id);
            event.SetEventObject(target);
            target->ProcessWindowEvent(event);
        };
    };
    bool openAfterEnterOnCustom = false;
    const int result = Run(dialog, {enterOn(ColorDlg::ID_Custom),
                                    [&] { openAfterEnterOnCustom = dialog.IsModal(); },
                                    enterOn(ColorDlg::ID_FirstColour + Blue)});
    EXPECT_TRUE(openAfterEnterOnCustom);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.colour, OrgColour(0x80, 0, 0));
}

TEST_F(ColorDlgRunGui, ACustomColourEndsTheDialogAndACancelledChooserKeepsItOpen)
{
    ScriptedPrompt& prompt = TestPrompt();
    ColorDlg dialog(nullptr);
    dialog.SetCurrentColour(OrgColour(0x12, 0x34, 0x56));
    // The answers are used in order: the first chooser is cancelled (nullopt), and the second
    // returns 0xABCDEF.
    prompt.AnswerColours({std::nullopt, OrgColour(0xAB, 0xCD, 0xEF)});
    bool openAfterCancel = false;
    wxString shownAfterCancel;
    const int result =
        Run(dialog, {[&] { SendButton(&dialog, ColorDlg::ID_Custom); },
                     [&] {
                         openAfterCancel = dialog.IsModal();
                         shownAfterCancel = dialog.current->GetLabel();
                     },
                     Press(dialog, Red), [&] { SendButton(&dialog, ColorDlg::ID_Custom); }});
    EXPECT_TRUE(openAfterCancel);
    // A cancelled chooser leaves the colour that was current before it opened.
    EXPECT_EQ(shownAfterCancel, "  #123456  ");
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.colour, OrgColour(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(dialog.current->GetLabel(), "  #ABCDEF  ");
    // The chooser starts on the colour kept at that moment.
    ASSERT_EQ(prompt.colours.size(), 2u);
    EXPECT_EQ(prompt.colours[0].start, OrgColour(0x12, 0x34, 0x56));
    // The single Red press made red current without confirming, so the second chooser starts on
    // red.
    EXPECT_EQ(prompt.colours[1].start, OrgColour(0xFF, 0, 0));
    EXPECT_EQ(prompt.colours[0].caption, "Select custom color");
}

} // namespace

/*
 * Checks the test harness itself. The scripted prompt gives its scripted answers and then the
 * defaults, and the fake clock moves only when advanced by hand. ResetGlobalState puts the system
 * clock back, and bitmaps can be drawn under the test display.
 */
#include "foundation/OrgClock.h"
#include "platform/OrgGlobals.h"
#include "foundation/OrgPrompt.h"
#include "support/FakeClock.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>

TEST(Harness, PromptAnswersFromScriptThenByDefault)
{
    TestPrompt().Answer({wxYES});
    EXPECT_EQ(GetPrompt().ShowMessage("Go on?", "Question", wxYES_NO | wxCANCEL), wxYES);
    // The script is used up, so the default applies: Cancel when offered, otherwise No, and OK for
    // an OK-only message.
    EXPECT_EQ(GetPrompt().ShowMessage("Go on?", "Question", wxYES_NO | wxCANCEL), wxCANCEL);
    EXPECT_EQ(GetPrompt().ShowMessage("Sure?", "Question", wxYES_NO), wxNO);
    EXPECT_EQ(GetPrompt().ShowMessage("Done", "Message", wxOK), wxOK);
    ASSERT_EQ(TestPrompt().asked.size(), 4u);
    EXPECT_EQ(TestPrompt().asked[0].caption, "Question");
}

TEST(Harness, FakeClockMovesOnlyByHandAndResetRestoresSystemClock)
{
    {
        // The fake clock is installed for this block only.
        ScopedFakeClock fake;
        int64_t start = GetClock().NowMs();
        fake.clock.Advance(250);
        EXPECT_EQ(GetClock().NowMs() - start, 250);
    }
    FakeClock other;
    SetClock(&other);
    // ResetGlobalState must drop the installed clock, so GetClock no longer returns other.
    ResetGlobalState();
    EXPECT_NE(&GetClock(), static_cast<OrgClock*>(&other));
}

TEST(HarnessGui, BitmapsCanBeDrawnUnderTheTestDisplay)
{
    // Skips the test when no display is available.
    PELMORA_REQUIRE_GUI();
    // A 24-bit bitmap reads red back as exactly 255.
    wxBitmap bitmap(8, 8, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxRED_BRUSH);
    dc.Clear();
    wxColour pixel;
    ASSERT_TRUE(dc.GetPixel(3, 3, &pixel));
    EXPECT_EQ(pixel.Red(), 255);
    EXPECT_EQ(pixel.Green(), 0);
}

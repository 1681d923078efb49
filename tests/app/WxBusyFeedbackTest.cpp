// The busy cursor and the input block of the engine's waits on real windows,
// as start-up installs them.
#include "platform/BusyFeedback.h"

#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/utils.h>

// Expects both guards to nest: an inner guard's end leaves input blocked or the cursor busy while
// an outer guard of the same kind lives.
TEST(BusyFeedbackGui, NestedWaitsKeepInputAndCursorUntilTheOuterEnds)
{
    PELMORA_REQUIRE_GUI();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Busy");
    frame->Show();
    ASSERT_TRUE(frame->IsEnabled());
    ASSERT_FALSE(wxIsBusy());
    {
        OrgInputBlock outer;
        EXPECT_FALSE(frame->IsEnabled());
        {
            OrgInputBlock inner;
            OrgBusyCursor busy;
            EXPECT_FALSE(frame->IsEnabled());
            EXPECT_TRUE(wxIsBusy());
            {
                OrgBusyCursor again;
                EXPECT_TRUE(wxIsBusy());
            }
            EXPECT_TRUE(wxIsBusy()) << "the outer cursor still shows";
        }
        // Cursor and block are checked apart: the last cursor guard has gone, while the outer
        // input block still disables the frame.
        EXPECT_FALSE(wxIsBusy());
        EXPECT_FALSE(frame->IsEnabled()) << "the outer block still holds";
    }
    EXPECT_TRUE(frame->IsEnabled());
    // Destroy, not delete: wx top-level windows are deleted by the framework.
    frame->Destroy();
}

/*
 * Checks the load-progress dialog: how it formats times, how it scales its gauge for large maxima,
 * how it refuses bad arguments, how it stops on cancel, how its time estimate settles, how it lays
 * out and disables other windows, which dialog counts as active, how it reads memory and whether
 * its captions fit. Each GUI test builds a fresh dialog through the fixture, with a fake clock in
 * place. The tests read controls back by their public ids and send button events straight into the
 * dialog's handler chain. Those that need a display pass the guard macro first.
 */
#include "app/OrgProgressDlg.h"

#include "support/CaptionCheck.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>

namespace {

class ProgressDlgGui : public ::testing::Test {
protected:
    // The dialog has no parent and the title "Demo". It is already shown when construction
    // returns, as the gauge test expects right away.
    std::unique_ptr<OrgProgressDlg> Make(int maximum, const wxString& message = "Parsing definitions")
    {
        return std::make_unique<OrgProgressDlg>("Demo", message, maximum, nullptr);
    }
    static wxString Text(OrgProgressDlg& dialog, int id)
    {
        auto* label = wxDynamicCast(dialog.FindWindow(id), wxStaticText);
        // A missing id, or a window that is not a static text, gives "<missing>". The expectation
        // then fails with a readable value instead of dereferencing null.
        return label != nullptr ? label->GetLabel() : wxString("<missing>");
    }
    static wxGauge* Gauge(OrgProgressDlg& dialog, int id) { return wxDynamicCast(dialog.FindWindow(id), wxGauge); }
    static void Click(OrgProgressDlg& dialog, int id)
    {
        // The event goes through the dialog's own handler chain, as a pressed button would send
        // it, so no real mouse input or display focus is needed.
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.ProcessWindowEvent(event);
    }

    // Lives as long as each test. The estimate test sets its current time directly, in
    // milliseconds, so elapsed seconds come out exact.
    ScopedFakeClock time;
};

} // namespace

// Hours are not capped at two digits, and minutes and seconds are zero-padded. For example, 3725 s
// is 1 h, 2 min and 5 s, which gives "1:02:05". The all-ones 32-bit value means no time is known.
TEST(ProgressDlg, TimesAsHoursMinutesSeconds)
{
    const struct {
        unsigned long seconds;
        const char* text;
    } cases[] = {{0, "0:00:00"}, {7, "0:00:07"}, {3725, "1:02:05"}, {43380, "12:03:00"},
                 {360000, "100:00:00"}, {0xFFFFFFFFul, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(OrgProgressDlg::FormatTime(c.seconds), c.text) << c.seconds;
}

// Maxima above 65535 are divided by a factor so the gauge range fits. For example, 70000 / 2 =
// 35000 and 200000 / 4 = 50000, while 65535 itself stays unscaled. Gauge values are divided the
// same way, and reaching the maximum finishes and hides the dialog once.
TEST_F(ProgressDlgGui, GaugeRangeAndTheEnd)
{
    PELMORA_REQUIRE_GUI();
    const struct {
        int maximum;
        int factor;
        int range;
    } cases[] = {{32768, 1, 32768}, {65535, 1, 65535}, {70000, 2, 35000}, {200000, 4, 50000}};
    for (const auto& c : cases) {
        auto dialog = Make(c.maximum);
        EXPECT_EQ(dialog->GetFactor(), c.factor) << c.maximum;
        EXPECT_EQ(dialog->GetMaximum(), c.range) << c.maximum;
        ASSERT_NE(Gauge(*dialog, OrgProgressDlg::IdGauge), nullptr);
        EXPECT_EQ(Gauge(*dialog, OrgProgressDlg::IdGauge)->GetRange(), c.range);
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_TRUE(dialog->UpdateProgress(c.maximum / 2, "half"));
        // For example, at 200000 the half value 100000 shows as 100000 / 4 = 25000 on a 50000
        // range.
        EXPECT_EQ(Gauge(*dialog, OrgProgressDlg::IdGauge)->GetValue(), c.maximum / 2 / c.factor);
        EXPECT_TRUE(dialog->UpdateProgress(c.maximum, wxString()));
        EXPECT_EQ(dialog->GetState(), OrgProgressDlg::ProgressState::Finished) << c.maximum;
        EXPECT_FALSE(dialog->IsShown());
        // Again at the end: true, and it does not come back.
        dialog->Show(true);
        EXPECT_TRUE(dialog->UpdateProgress(c.maximum, wxString()));
        EXPECT_TRUE(dialog->IsShown()) << "a second end does not hide again";
    }
    // A maximum of 0 builds no gauge at all, yet every progress call still answers true.
    auto noGauge = Make(0);
    EXPECT_EQ(noGauge->FindWindow(OrgProgressDlg::IdGauge), nullptr);
    EXPECT_TRUE(noGauge->UpdateProgress(5, "x"));
    EXPECT_TRUE(noGauge->SetProgress(1, 2, "y"));
}

// SetProgress sets the gauge to range * numerator / denominator. For example, 1 of 4 on a range of
// 32768 gives 8192.
TEST_F(ProgressDlgGui, SetProgressRefusesAndComputesWithoutOverflow)
{
    PELMORA_REQUIRE_GUI();
    auto dialog = Make(32768);
    wxGauge* gauge = Gauge(*dialog, OrgProgressDlg::IdGauge);
    EXPECT_TRUE(dialog->SetProgress(1, 4, "bitmaps"));
    EXPECT_EQ(gauge->GetValue(), 8192);
    EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdMessage), "bitmaps");
    // A zero denominator or a negative numerator is refused. The call still answers true, but
    // neither the gauge nor the message moves.
    EXPECT_TRUE(dialog->SetProgress(5, 0, "refused"));
    EXPECT_TRUE(dialog->SetProgress(-1, 4, "refused"));
    EXPECT_EQ(gauge->GetValue(), 8192);
    EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdMessage), "bitmaps");
    // 32768 x 100000 does not fit in 32 bits.
    EXPECT_TRUE(dialog->SetProgress(100000, 200000, wxString()));
    // 32768 * 100000 = 3,276,800,000, which is past the signed 32-bit limit. The expected 16384
    // shows that the product is taken in a wider type.
    EXPECT_EQ(gauge->GetValue(), 16384);
    EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdMessage), "bitmaps") << "an empty message keeps the line";
    EXPECT_TRUE(dialog->UpdateProgress(0, wxString()));
    EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdMessage), "bitmaps");
}

// Both the Cancel button and the close box lead to the same Cancelled state. The dialog then stays
// shown, and only its Cancel button is disabled.
TEST_F(ProgressDlgGui, CancelAndTheCloseBoxStopTheLoad)
{
    PELMORA_REQUIRE_GUI();
    for (const bool closeBox : {false, true}) {
        auto dialog = Make(32768);
        EXPECT_TRUE(dialog->UpdateProgress(100, "a.wav"));
        if (closeBox)
            EXPECT_TRUE(dialog->Close());
        else
            Click(*dialog, wxID_CANCEL);
        EXPECT_EQ(dialog->GetState(), OrgProgressDlg::ProgressState::Cancelled);
        EXPECT_FALSE(dialog->FindWindow(wxID_CANCEL)->IsEnabled());
        EXPECT_TRUE(dialog->IsShown()) << "the loader destroys it, not the close box";
        // After a cancel, every progress call answers false so the loader can stop. The exceptions
        // are refused arguments, and reaching the maximum, which still moves the state to
        // Finished.
        EXPECT_FALSE(dialog->UpdateProgress(200, "b.wav"));
        EXPECT_FALSE(dialog->PulseProgress("waiting"));
        EXPECT_FALSE(dialog->SetProgress(1, 2, wxString()));
        EXPECT_TRUE(dialog->SetProgress(0, 0, wxString())) << "refused arguments still answer true";
        EXPECT_TRUE(dialog->UpdateProgress(32768, wxString()));
        EXPECT_EQ(dialog->GetState(), OrgProgressDlg::ProgressState::Finished);
    }
}

TEST_F(ProgressDlgGui, EstimateFollowsTheLoadCalmly)
{
    PELMORA_REQUIRE_GUI();
    const int m = 32000;
    auto dialog = Make(m);
    // The base 1000000 is where the expected texts put the dialog's start. For example, at(2, ...)
    // shows an elapsed time of exactly 0:00:02.
    auto at = [&](int seconds, int value) {
        time.clock.now = 1000000 + seconds * 1000;
        dialog->UpdateProgress(value, wxString());
    };
    auto shown = [&] {
        return Text(*dialog, OrgProgressDlg::IdElapsed) + " " + Text(*dialog, OrgProgressDlg::IdEstimated) + " " +
               Text(*dialog, OrgProgressDlg::IdRemaining);
    };
    EXPECT_EQ(shown(), "0:00:00 unknown unknown");
    // The clock goes back from 5 s to 2 s on the next step. That only works because a value of 0
    // is ignored entirely.
    at(5, 0);
    EXPECT_EQ(shown(), "0:00:00 unknown unknown") << "value 0 never changes the times";
    // The estimated total is elapsed * maximum / value. Here 2 s * 4 = 8 s, so 6 s remain.
    at(2, m / 4);
    EXPECT_EQ(shown(), "0:00:02 0:00:08 0:00:06") << "in the first seconds an estimate shows at once";
    // The new total is 4 s / 0.4 = 10 s. A single higher result is not enough, so 8 stays and the
    // remaining time is 8 - 4 = 4.
    at(4, m * 4 / 10);
    EXPECT_EQ(shown(), "0:00:04 0:00:08 0:00:04") << "one higher recomputation is not enough";
    at(5, m / 2);
    EXPECT_EQ(shown(), "0:00:05 0:00:08 0:00:03");
    at(5, m * 6 / 10);
    EXPECT_EQ(shown(), "0:00:05 0:00:08 0:00:03") << "at most one recomputation a second";
    at(6, m * 6 / 10);
    // This is the third 10 s result, taken at 4, 5 and 6 s (the second call at 5 s was skipped).
    // The display now switches to 10 s, and 10 - 6 = 4 remain.
    EXPECT_EQ(shown(), "0:00:06 0:00:10 0:00:04") << "the third agreeing one shows";
    at(11, m * 11 / 12);
    // Here the elapsed 11 s is past the shown 10 s. The new total, 11 / (11/12) = 12, is taken
    // without waiting for agreement.
    EXPECT_EQ(shown(), "0:00:11 0:00:12 0:00:01") << "elapsed passed the estimate: shown at once";
    // At twice the maximum the computed total drops below the elapsed time, and the remaining time
    // clamps to zero.
    at(20, m * 2);
    EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdRemaining), "0:00:00") << "never below zero";
    // A pulse gives up the estimate. Its "Unknown" is capitalised, unlike the lowercase
    // placeholder shown at construction.
    EXPECT_EQ(dialog->PulseProgress("waiting"), true);
    EXPECT_EQ(shown(), "0:00:20 Unknown Unknown");
}

TEST_F(ProgressDlgGui, ControlsWidthAndDisabledWindows)
{
    PELMORA_REQUIRE_GUI();
    // The plain frame stands in for any other top-level window, to see whether the modal dialog
    // disables it and gives it back.
    auto* other = new wxFrame(nullptr, wxID_ANY, "other");
    other->Show();
    {
        auto dialog = Make(32768);
        // The given width, unless the captions need more.
        EXPECT_EQ(dialog->GetClientSize().GetWidth(),
                  std::max(OrgProgressDlg::Width, dialog->GetSizer()->GetMinSize().GetWidth()));
        EXPECT_TRUE(dialog->GetExtraStyle() & wxWS_EX_TRANSIENT);
        EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdMessage), "Parsing definitions");
        EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdElapsed), "0:00:00");
        EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdEstimated), "unknown");
        EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdRemaining), "unknown");
        EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdVirtualText), "888.88 MB");
        EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdPhysicalText), "888.88 MB");
        EXPECT_EQ(Gauge(*dialog, OrgProgressDlg::IdVirtualGauge)->GetRange(), 100);
        EXPECT_EQ(Gauge(*dialog, OrgProgressDlg::IdPhysicalGauge)->GetRange(), 100);
        EXPECT_NE(wxDynamicCast(dialog->FindWindow(OrgProgressDlg::IdStopList), wxScrolledWindow), nullptr);
        EXPECT_NE(wxDynamicCast(dialog->FindWindow(OrgProgressDlg::IdEstimatedSize), wxStaticText), nullptr);
        EXPECT_NE(wxDynamicCast(dialog->FindWindow(OrgProgressDlg::IdLoadSetChoice), wxChoice), nullptr);
        EXPECT_NE(wxDynamicCast(dialog->FindWindow(OrgProgressDlg::IdManagedCheck), wxCheckBox), nullptr);
        // The load-set and managed-load controls start disabled, while Cancel stays usable.
        for (int id : {OrgProgressDlg::IdLoadSetChoice, OrgProgressDlg::IdNewLoadSet, OrgProgressDlg::IdDeleteLoadSet,
                       OrgProgressDlg::IdManagedCheck, OrgProgressDlg::IdManagedButton})
            EXPECT_FALSE(dialog->FindWindow(id)->IsEnabled()) << id;
        EXPECT_TRUE(dialog->FindWindow(wxID_CANCEL)->IsEnabled());
        // A newly built dialog becomes the active one at once.
        EXPECT_EQ(OrgProgressDlg::Active(), dialog.get());
        // Before its panel exists the dialog answers as a plain load.
        EXPECT_FALSE(dialog->WaitForManagedLoad());
        EXPECT_TRUE(dialog->MustLoadPipe(1, 2, 3));

        EXPECT_FALSE(other->IsEnabled());
        dialog->Show(false);
        EXPECT_TRUE(other->IsEnabled()) << "hiding gives the other windows back";
    }
    {
        auto dialog = Make(32768);
        EXPECT_FALSE(other->IsEnabled());
        dialog->UpdateProgress(32768, wxString());
        EXPECT_TRUE(other->IsEnabled()) << "so does the end";
    }
    {
        auto dialog = Make(32768);
        EXPECT_FALSE(other->IsEnabled());
    }
    EXPECT_TRUE(other->IsEnabled()) << "and the destruction";
    // With every dialog in this test gone, none is active any more.
    EXPECT_EQ(OrgProgressDlg::Active(), nullptr);
    other->Destroy();
}

// Dialogs go in any order (a finished one is deleted later by the framework):
// the active one is always the newest still there, never one that is gone.
TEST_F(ProgressDlgGui, TheActiveDialogIsTheNewestStillThere)
{
    PELMORA_REQUIRE_GUI();
    auto first = Make(100);
    auto second = Make(100);
    EXPECT_EQ(OrgProgressDlg::Active(), second.get());
    second.reset();
    EXPECT_EQ(OrgProgressDlg::Active(), first.get()) << "the one before comes back";
    second = Make(100);
    first.reset();
    EXPECT_EQ(OrgProgressDlg::Active(), second.get());
    second.reset();
    EXPECT_EQ(OrgProgressDlg::Active(), nullptr) << "not the first one, which went earlier";
}

TEST_F(ProgressDlgGui, MemoryFromTheSystemTexts)
{
    PELMORA_REQUIRE_GUI();
    // The reader returns status parsed from fixed texts, so the expected values do not depend on
    // the machine. The last argument is 4096.
    OrgProgressDlg::SetMemoryReader([] {
        return ParseMemoryStatus("MemTotal: 8000000 kB\nMemAvailable: 2000000 kB\n", "VmSize: 3 kB\n", 4096);
    });
    auto dialog = Make(32768);
    dialog->UpdateProgress(10, wxString());
    // The physical gauge shows used memory: (8000000 - 2000000) / 8000000 = 75 %. The text shows
    // the used size, 6000000 kB / 1024 / 1024, which gives 5.72 GB.
    EXPECT_EQ(Gauge(*dialog, OrgProgressDlg::IdPhysicalGauge)->GetValue(), 75);
    EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdPhysicalText), "5.72 GB");
    EXPECT_EQ(Gauge(*dialog, OrgProgressDlg::IdVirtualGauge)->GetValue(), 75) << "3 of 4 kB, rounded up";
    EXPECT_EQ(Text(*dialog, OrgProgressDlg::IdVirtualText), "3.00 KB");
}

TEST_F(ProgressDlgGui, EveryCaptionAndTimeShowsWhole)
{
    PELMORA_REQUIRE_GUI();
    auto dialog = Make(32768);
    dialog->Show();
    // Captions are first checked as built, then again with each time label holding every form it
    // can show.
    for (const std::string& fault : CaptionFaults(*dialog))
        ADD_FAILURE() << fault;
    // Each time value takes every text it shows without leaving its room.
    for (int id : {OrgProgressDlg::IdElapsed, OrgProgressDlg::IdEstimated, OrgProgressDlg::IdRemaining}) {
        auto* value = wxDynamicCast(dialog->FindWindow(id), wxStaticText);
        ASSERT_NE(value, nullptr);
        // The widest forms are 0, the all-ones "Unknown", and 36000 * 9 + 3599 = 327599 s. The
        // last one formats to the two-digit-hour "90:59:59".
        for (unsigned long seconds : {0ul, 0xFFFFFFFFul, 36000ul * 9 + 3599ul}) {
            const wxString text = OrgProgressDlg::FormatTime(seconds);
            value->SetLabel(text);
            for (const std::string& fault : CaptionFaults(*dialog))
                ADD_FAILURE() << text << ": " << fault;
        }
    }
    dialog->Show(false);
}

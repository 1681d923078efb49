/*
 * Drives a modal splash window in a live GUI: it checks the version text painted onto the picture,
 * and which styles close on a click or key. It also checks that ShowModal returns on a click, and
 * how CloseStartupSplash waits on the program clock or a stop question. Each test holds the splash
 * through a wxWeakRef, which turns null once the window is destroyed, so pumping events until it
 * is null proves the close went through.
 */
#include "app/wxSplashScreenModal.h"

#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/splash.h>

namespace {

// A ground colour that is neither black nor yellow, so Find only ever hits the painted text and
// its shadow.
const wxColour kGround(40, 80, 160);

wxBitmap OneColour()
{
    wxImage image(449, 361);
    image.SetRGB(wxRect(0, 0, 449, 361), kGround.Red(), kGround.Green(), kGround.Blue());
    return wxBitmap(image);
}

struct Extent {
    int top = -1, left = -1;
};

// Scans row by row, so top is the first matching row; left is the smallest matching column over
// all rows. Both stay -1 when no pixel matches.
Extent Find(const wxImage& image, unsigned char r, unsigned char g, unsigned char b)
{
    Extent e;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b) {
                if (e.top < 0)
                    e.top = y;
                if (e.left < 0 || x < e.left)
                    e.left = x;
            }
    return e;
}

} // namespace

TEST(SplashScreenGui, VersionTextIsCentredBelowTheMiddleWithItsShadow)
{
    PELMORA_REQUIRE_GUI();
    const wxBitmap picture = OneColour();
    wxWeakRef<wxSplashScreenModal> splash(
        new wxSplashScreenModal(picture, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 60000, nullptr));
    // The painted result is read back from the picture window, not from the bitmap passed in.
    const wxImage painted = splash->GetPictureWindow()->GetBitmap().ConvertToImage();
    EXPECT_EQ(splash->GetClientSize(), wxSize(449, 361));

    wxMemoryDC measure;
    wxFont font = measure.GetFont().IsOk() ? measure.GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(24);
    measure.SetFont(font);
    const int w = measure.GetTextExtent("Ver.5.0 (build: 8223)").GetWidth();
    // Centre on a 449-pixel-wide picture: with w = 200 the text would start at x = 124.
    const int x = (449 - w) / 2;

    const Extent black = Find(painted, 0, 0, 0);
    const Extent yellow = Find(painted, 255, 255, 0);
    // 180 is half the 361-row height rounded down, so the text must start below the middle; a
    // missing colour gives -1 and fails here too.
    ASSERT_GE(black.top, 180) << "no black pixel above row 180";
    ASSERT_GE(yellow.top, 182) << "no yellow pixel above row 182";
    // The yellow copy sits two rows below and two columns left of the black one.
    EXPECT_EQ(yellow.top - black.top, 2);
    EXPECT_GE(yellow.left, x);
    // A few pixels of slack allow for blank space the font may leave before the first glyph.
    EXPECT_LE(yellow.left, x + 4) << "the yellow copy starts at the centred x";
    EXPECT_EQ(black.left - yellow.left, 2);

    // The bitmap handed in must still hold no black or yellow, so the text went onto a copy.
    const wxImage untouched = picture.ConvertToImage();
    EXPECT_EQ(Find(untouched, 0, 0, 0).top, -1);
    EXPECT_EQ(Find(untouched, 255, 255, 0).top, -1);
    splash->Close(true);
    EXPECT_TRUE(PumpEventsUntil([&] { return !splash; }));
}

TEST(SplashScreenGui, ClickOrKeyClosesOnlyTheSplashWithoutTimeOut)
{
    PELMORA_REQUIRE_GUI();
    // Timed splashes (start-up) ignore a click or key; untimed ones (About) close on either.
    const struct {
        const char* what;
        long style;
        wxEventType type;
        bool closes;
    } cases[] = {
        {"start-up, click", wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, wxEVT_LEFT_DOWN, false},
        {"start-up, key", wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, wxEVT_KEY_DOWN, false},
        {"About, click", wxSPLASH_CENTRE_ON_SCREEN, wxEVT_LEFT_DOWN, true},
        {"About, key", wxSPLASH_CENTRE_ON_SCREEN, wxEVT_KEY_DOWN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A 60-second time-out never fires during the test, so only the sent event can close the
        // splash.
        wxWeakRef<wxSplashScreenModal> splash(new wxSplashScreenModal(OneColour(), c.style, 60000, nullptr));
        wxWindow* picture = splash->GetPictureWindow();
        if (c.type == wxEVT_LEFT_DOWN) {
            wxMouseEvent click(wxEVT_LEFT_DOWN);
            click.SetEventObject(picture);
            picture->ProcessWindowEvent(click);
        } else {
            wxKeyEvent key(wxEVT_KEY_DOWN);
            key.m_keyCode = 'A';
            key.SetEventObject(picture);
            picture->ProcessWindowEvent(key);
        }
        // Closing is queued: every event handled, the splash is gone or not.
        PumpUntilSettled();
        EXPECT_EQ(!splash, c.closes);
        if (splash)
            splash->Close(true);
        ASSERT_TRUE(PumpEventsUntil([&] { return !splash; }));
    }
}

TEST(SplashScreenGui, AboutShowModalReturnsWhenClicked)
{
    PELMORA_REQUIRE_GUI();
    wxWeakRef<wxSplashScreenModal> splash(
        new wxSplashScreenModal(OneColour(), wxSPLASH_CENTRE_ON_SCREEN, 3000, nullptr));
    // The click is queued, so it is delivered from inside the loop ShowModal runs; ShowModal
    // returning shows the click ended that loop.
    splash->CallAfter([&] {
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(splash->GetPictureWindow());
        splash->GetPictureWindow()->ProcessWindowEvent(click);
    });
    splash->ShowModal();
    EXPECT_TRUE(PumpEventsUntil([&] { return !splash; }));
}

TEST(SplashScreenGui, WaitAndCloseFollowsTheProgramClock)
{
    PELMORA_REQUIRE_GUI();
    ScopedFakeClock fake;
    wxWeakRef<wxSplashScreenModal> splash(
        new wxSplashScreenModal(OneColour(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 3000, nullptr));
    // The real time-out is still far away; the program clock is already past it.
    fake.clock.Advance(3001);
    CloseStartupSplash(splash); // would wait for ever if it read another clock
    EXPECT_TRUE(PumpEventsUntil([&] { return !splash; }));
}

TEST(SplashScreenGui, WaitAndCloseEndsWhenAskedToStopEarly)
{
    // A session that ends while the splash is up must not wait out its time.
    PELMORA_REQUIRE_GUI();
    ScopedFakeClock fake; // never advanced: only the question ends the wait
    wxWeakRef<wxSplashScreenModal> splash(new wxSplashScreenModal(
        OneColour(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 3000, nullptr));
    int asked = 0;
    // The stop question is asked once per wait round and answers true on its third call; asked ==
    // 3 shows the wait ended right then and asked no more.
    CloseStartupSplash(splash, [&] { return ++asked == 3; });
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(PumpEventsUntil([&] { return !splash; }));
}

TEST(SplashScreenGui, SplashClosedByItsTimerIsSkipped)
{
    PELMORA_REQUIRE_GUI();
    ScopedFakeClock fake; // never advanced: waiting on this splash would hang
    wxWeakRef<wxSplashScreenModal> splash(
        new wxSplashScreenModal(OneColour(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 20, nullptr));
    ASSERT_TRUE(PumpEventsUntil([&] { return !splash; })) << "the time-out closes and releases the splash";
    // The weak reference is already null here, so the call must return at once; the frozen clock
    // would never end a wait.
    CloseStartupSplash(splash);
}

TEST(SplashScreenGui, OwnPictureHasTheSplashSize)
{
    PELMORA_REQUIRE_GUI();
    const wxImage picture = SplashPicture();
    EXPECT_EQ(picture.GetSize(), wxSize(449, 361));
    EXPECT_FALSE(picture.HasAlpha());
}

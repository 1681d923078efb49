/*
 * Builds the splash dialog around a picture window that shows a copy of the bitmap with the
 * version drawn in, then sizes it, centres it and shows it at once. With wxSPLASH_TIMEOUT a
 * one-shot timer closes it and clicks do not; without it, a click or a key press closes it. Every
 * close goes through OnCloseWindow, which either ends a modal loop and leaves the destruction to
 * ShowModal, or destroys the window directly. SplashPicture draws the default picture pixel by
 * pixel.
 */
#include "app/wxSplashScreenModal.h"

#include "app/OrgVersion.h"
#include "foundation/OrgClock.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/splash.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTimerId = 9999;
}

wxBEGIN_EVENT_TABLE(wxSplashScreenModal, wxDialog)
    EVT_TIMER(kTimerId, wxSplashScreenModal::OnNotify)
    EVT_CLOSE(wxSplashScreenModal::OnCloseWindow)
wxEND_EVENT_TABLE()

wxSplashScreenModal::wxSplashScreenModal(const wxBitmap& bitmap, long splashStyle_, int milliseconds_,
                                         wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                         const wxSize& size, long style)
{
    // Placeholder position and size; the client size is set from the bitmap once the picture
    // window exists, and centring follows that.
    Create(parent, id, wxString(), wxPoint(0, 0), wxSize(100, 100), style, "dialog");
    splashStyle = splashStyle_;
    milliseconds = milliseconds_;

    window = new wxSplashScreenWindow(PaintVersion(bitmap), this, wxID_ANY, pos, size, wxNO_BORDER);
    SetClientSize(bitmap.GetWidth(), bitmap.GetHeight());
    if (splashStyle & wxSPLASH_CENTRE_ON_PARENT)
        CentreOnParent();
    else if (splashStyle & wxSPLASH_CENTRE_ON_SCREEN)
        CentreOnScreen();

    if (splashStyle & wxSPLASH_TIMEOUT) {
        timer.SetOwner(this, kTimerId);
        timer.StartOnce(milliseconds);
    }
    // Set whether or not the timer runs, because WaitAndClose waits on it.
    endTime = GetClock().NowMs() + milliseconds;

    Show(true);
    // Focus on the picture window lets key presses reach OnKey; Refresh and Update paint the
    // window before the constructor returns.
    window->SetFocus();
    Refresh();
    Update();

    window->Bind(wxEVT_LEFT_DOWN, &wxSplashScreenModal::OnMouse, this);
    window->Bind(wxEVT_KEY_DOWN, &wxSplashScreenModal::OnKey, this);
}

wxSplashScreenModal::~wxSplashScreenModal()
{
    timer.Stop();
}

wxBitmap wxSplashScreenModal::PaintVersion(const wxBitmap& bitmap)
{
    // A deep copy: bitmaps share their data, and the caller's must stay as it is.
    wxBitmap copy(bitmap.ConvertToImage());
    wxMemoryDC dc(copy);
    wxFont font = dc.GetFont();
    if (!font.IsOk())
        font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(24);
    dc.SetFont(font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    const wxString text = wxGetTranslation("Ver.") + kOrgVersionBuild;
    const wxSize extent = dc.GetTextExtent(text);
    // Centred across the bitmap, with the text's top on the middle line.
    const int x = (copy.GetWidth() - extent.GetWidth()) / 2;
    const int y = copy.GetHeight() / 2;
    dc.SetTextForeground(wxColour("BLACK"));
    // The black copy sits 2 pixels right of the yellow one and the yellow 2 pixels lower, so each
    // shows past the other as a shadow.
    dc.DrawText(text, x + 2, y);
    dc.SetTextForeground(wxColour("YELLOW"));
    dc.DrawText(text, x, y + 2);
    // Releases the bitmap from the DC, so the drawing is in the copy before it is returned.
    dc.SelectObject(wxNullBitmap);
    return copy;
}

void wxSplashScreenModal::WaitAndClose(const std::function<bool()>& stopEarly)
{
    // The program clock, not the wall clock: tests move it by hand, and a
    // changed system time must not stretch the wait.
    while (GetClock().NowMs() < endTime && !(stopEarly && stopEarly()))
        wxMilliSleep(5);
    // Hidden at once, because the close that follows destroys the window only later.
    Hide();
    Close(true);
}

void wxSplashScreenModal::OnNotify(wxTimerEvent&)
{
    Close(true);
}

void wxSplashScreenModal::OnCloseWindow(wxCloseEvent&)
{
    timer.Stop();
    // Inside a modal loop the destruction is left to ShowModal, which closedWhileModal tells to do
    // it.
    if (IsModal()) {
        closedWhileModal = true;
        EndModal(wxID_OK);
        return;
    }
    Destroy();
}

int wxSplashScreenModal::ShowModal()
{
    const int result = wxDialog::ShowModal();
    if (closedWhileModal)
        Destroy();
    return result;
}

void wxSplashScreenModal::OnMouse(wxMouseEvent& event)
{
    // With a time-out, clicks are passed on and only the timer closes the window.
    if (splashStyle & wxSPLASH_TIMEOUT) {
        event.Skip();
        return;
    }
    Close(true);
}

void wxSplashScreenModal::OnKey(wxKeyEvent& event)
{
    if (!(splashStyle & wxSPLASH_TIMEOUT))
        Close(true);
    event.Skip();
}

void CloseStartupSplash(wxWeakRef<wxSplashScreenModal>& splash,
                        const std::function<bool()>& stopEarly)
{
    // The weak reference is null once the window is destroyed, for example after its own timer has
    // closed it.
    if (splash)
        splash->WaitAndClose(stopEarly);
}

wxImage SplashPicture()
{
    constexpr int width = 449;
    constexpr int height = 361;
    wxImage image(width, height, false);
    unsigned char* rgb = image.GetData();
    auto put = [&](int x, int y, double r, double g, double b) {
        // Three bytes per pixel in rows of `width`; each value is clamped to 0..255 before the
        // cast.
        unsigned char* p = rgb + 3 * (y * width + x);
        p[0] = static_cast<unsigned char>(std::clamp(r, 0.0, 255.0));
        p[1] = static_cast<unsigned char>(std::clamp(g, 0.0, 255.0));
        p[2] = static_cast<unsigned char>(std::clamp(b, 0.0, 255.0));
    };
    // A night-blue church wall, lighter towards the top where the pipes stand.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double t = static_cast<double>(y) / height;
            // A Gaussian brightening around the centre column: at the top centre, t = 0 and glow =
            // 1 give (60, 58, 130), which fades to (20, 24, 60) at the bottom.
            const double glow = std::exp(-std::pow((x - width / 2.0) / 180.0, 2.0));
            put(x, y, 20 + 40 * (1 - t) * glow, 24 + 34 * (1 - t) * glow, 60 + 70 * (1 - t) * glow);
        }
    // A pipe flat: tin pipes in a mitre, tallest in the middle, each with its
    // mouth and a shading that makes it round.
    constexpr int pipes = 17;
    constexpr int pipeWidth = 19;
    constexpr int gap = 5;
    // (449 - 17*19 - 16*5) / 2 = 23, which centres the row of pipes.
    constexpr int left = (width - pipes * pipeWidth - (pipes - 1) * gap) / 2;
    constexpr int foot = 130; // bottom of the pipe bodies; the text goes below
    for (int i = 0; i < pipes; ++i) {
        const int distance = std::abs(i - pipes / 2);
        // The middle pipe (i = 8) starts at y 20 and the outermost ones at 20 + 8*9 = 92.
        const int top = 20 + distance * 9;
        const int x0 = left + i * (pipeWidth + gap);
        for (int y = top; y < foot + 26; ++y) {
            const bool inFoot = y >= foot;
            // The foot tapers to a point below the body.
            const int inset = inFoot ? (y - foot) * (pipeWidth / 2) / 26 : 0;
            // The foot narrows by (y - 130) * 9 / 26 on each side, down to 3 pixels wide at y 155.
            for (int x = x0 + inset; x < x0 + pipeWidth - inset; ++x) {
                const double u = (x - x0 + 0.5) / pipeWidth;
                // u runs from 0 to 1 across the pipe, and the sine darkens its edges towards 0.35
                // of full.
                const double shade = 0.35 + 0.65 * std::sin(u * M_PI) * (0.8 + 0.2 * std::cos((u - 0.3) * 6));
                double level = 200 * shade;
                // Rows 112 to 119 across the pipe's middle half form the mouth.
                const int mouthTop = foot - 18;
                if (!inFoot && y >= mouthTop && y < mouthTop + 8 && u > 0.25 && u < 0.75)
                    level *= 0.25; // the mouth
                put(x, y, level, level, level * 1.04 + 8);
            }
        }
    }
    // The case's impost below the pipes.
    for (int y = foot + 26; y < foot + 34; ++y)
        for (int x = left - 8; x < width - left + 8; ++x)
            put(x, y, 96, 62, 34);
    return image;
}

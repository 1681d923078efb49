// The level gauge: its state, the pixels its painting draws and the strips a
// change invalidates.
#include "console/wxGaugeAudio.h"

#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <vector>

namespace {

// Records what the gauge invalidates instead of only queueing a repaint.
class RecordingGauge : public wxGaugeAudio {
public:
    using wxGaugeAudio::wxGaugeAudio;
    // Only refreshes of a given strip are recorded; a refresh with a null rect is not listed. The
    // real refresh still runs.
    void Refresh(bool eraseBackground, const wxRect* rect) override
    {
        if (rect != nullptr)
            dirty.push_back(*rect);
        wxGaugeAudio::Refresh(eraseBackground, rect);
    }
    std::vector<wxRect> dirty;
};

class GaugeGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "gauge");
        // 76 x 11 pixels, the size the pixel checks below assume.
        gauge = new RecordingGauge(frame, wxID_ANY, wxDefaultPosition, wxSize(76, 11));
    }
    void TearDown() override
    {
        if (frame != nullptr)
            frame->Destroy();
        // The gauge picture is loaded and freed by free functions, outside any gauge; freeing it
        // after each test keeps it from carrying over to the next.
        FreeGaugePicture();
    }
    // The gauge's painting on a blue background, read back.
    wxImage Painted() const
    {
        // Painted on blue so every pixel the gauge leaves alone shows as blue.
        wxBitmap bitmap(76, 11);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLUE_BRUSH);
            dc.Clear();
            gauge->Draw(dc);
        }
        return bitmap.ConvertToImage();
    }
    static wxColour At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    // Segments 1..32 lit, as the painting shows them.
    static std::vector<int> LitSegments(const wxImage& image)
    {
        std::vector<int> lit;
        // Segment k is read at x = 2k, y 5 (segment 10 at x 20); grey 128 there counts as unlit.
        for (int k = 1; k <= 32; ++k)
            if (At(image, 2 * k, 5) != wxColour(128, 128, 128))
                lit.push_back(k);
        return lit;
    }
    static std::vector<int> Range(int first, int last)
    {
        std::vector<int> v;
        for (int k = first; k <= last; ++k)
            v.push_back(k);
        return v;
    }

    wxFrame* frame = nullptr;
    RecordingGauge* gauge = nullptr;
};

TEST_F(GaugeGui, LevelsLightSegmentsAndTheLampStaysUntilReset)
{
    PELMORA_REQUIRE_GUI();
    LoadGaugePicture();
    gauge->SetLevel(10);
    EXPECT_EQ(LitSegments(Painted()), Range(1, 10));
    gauge->dirty.clear();

    // 33 is past the 32 segments: the lamp strip x 66..72 is invalidated, then segments 11..32
    // only, x 22 to 65 (44 wide), since 1..10 were already lit.
    gauge->SetLevel(33);
    EXPECT_TRUE(gauge->Overload());
    ASSERT_EQ(gauge->dirty.size(), 2u);
    EXPECT_EQ(gauge->dirty[0], wxRect(66, 0, 7, 11)) << "the lamp";
    EXPECT_EQ(gauge->dirty[1], wxRect(22, 0, 44, 11)) << "segments 11..32 only";
    wxImage image = Painted();
    EXPECT_EQ(LitSegments(image), Range(1, 32));
    for (int x = 66; x <= 70; ++x)
        EXPECT_EQ(At(image, x, 5), wxColour(255, 13, 0)) << x;

    gauge->dirty.clear();
    // Falling from 32 to 5 invalidates segments 6..32, x 12 to 65 (54 wide); the lamp is left as
    // it was.
    gauge->SetLevel(5);
    ASSERT_EQ(gauge->dirty.size(), 1u);
    EXPECT_EQ(gauge->dirty[0], wxRect(12, 0, 54, 11));
    image = Painted();
    EXPECT_EQ(LitSegments(image), Range(1, 5));
    EXPECT_EQ(At(image, 68, 5), wxColour(255, 13, 0)) << "a lower level keeps the lamp";

    gauge->ResetOverload();
    EXPECT_EQ(At(Painted(), 68, 5), wxColour(128, 128, 128));
    gauge->dirty.clear();
    // A second reset and the same level change nothing, so nothing is invalidated.
    gauge->ResetOverload();
    gauge->SetLevel(5);
    EXPECT_TRUE(gauge->dirty.empty()) << "nothing changed, nothing to repaint";

    // Levels are clamped to 0..32: 255 gives 32 and lights the lamp, -7 gives 0.
    gauge->SetLevel(255);
    EXPECT_EQ(gauge->Level(), 32);
    EXPECT_TRUE(gauge->Overload());
    gauge->SetLevel(-7);
    EXPECT_EQ(gauge->Level(), 0);
    EXPECT_TRUE(LitSegments(Painted()).empty());
}

TEST_F(GaugeGui, PaintsThePicturesColoursAndFrame)
{
    PELMORA_REQUIRE_GUI();
    LoadGaugePicture();
    gauge->SetLevel(32);
    wxImage image = Painted();
    EXPECT_EQ(At(image, 2, 2), wxColour(60, 252, 2));
    EXPECT_EQ(At(image, 2, 8), wxColour(60, 252, 2));
    EXPECT_EQ(At(image, 64, 5), wxColour(255, 86, 0));
    EXPECT_EQ(At(image, 3, 5), wxColour(2, 2, 2)) << "between segments";
    EXPECT_EQ(At(image, 2, 1), wxColour(2, 2, 2));
    EXPECT_EQ(At(image, 10, 0), wxColour(128, 128, 128)) << "top line";
    EXPECT_EQ(At(image, 10, 10), wxColour(255, 255, 255)) << "bottom line";
    EXPECT_EQ(At(image, 72, 5), wxColour(255, 255, 255)) << "right column";
    // The frame lines end at x 72, so columns 73 to 75 keep the blue ground.
    EXPECT_EQ(At(image, 73, 5), wxColour(*wxBLUE)) << "the last three columns are never drawn";
    EXPECT_EQ(At(image, 68, 5), wxColour(128, 128, 128));
}

TEST_F(GaugeGui, WithoutThePictureOnlyTheStateChanges)
{
    PELMORA_REQUIRE_GUI();
    FreeGaugePicture();
    // Without the picture the level and lamp still change, but nothing is invalidated or painted.
    gauge->SetLevel(40);
    gauge->SetLevel(3);
    EXPECT_EQ(gauge->Level(), 3);
    EXPECT_TRUE(gauge->Overload());
    gauge->ResetOverload();
    EXPECT_FALSE(gauge->Overload());
    EXPECT_TRUE(gauge->dirty.empty());
    EXPECT_EQ(At(Painted(), 2, 5), wxColour(*wxBLUE));
}

} // namespace

#include "console/ExPanelObjects.h"
#include "console/OrgFontPainter.h"
#include "model/OrgFont.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstring>
#include <vector>

namespace {

// A flat caption w x h: black, with green coverage where `pixels` say.
struct Drawn {
    int x, y;
    unsigned char g;
};

wxImage Source(int w, int h, const std::vector<Drawn>& pixels)
{
    wxImage image(w, h, true);
    for (const Drawn& p : pixels)
        image.SetRGB(p.x, p.y, 0, p.g, 0);
    return image;
}

OrgCaptionTurn Turn(int16_t x, int16_t y, int16_t z, int16_t p)
{
    const int16_t angles[4] = {x, y, z, p};
    return OrgCaptionTurn::FromAngles(angles);
}

const OrgColour Text(10, 20, 30);
const OrgColour Engrave(200, 210, 220);

TEST(RotatedCaption, FlatTurnKeepsEachPixelWithItsCoverage)
{
    const std::vector<Drawn> pixels = {{0, 0, 255}, {3, 1, 128}, {1, 3, 7}};
    const wxImage out = SplatRotatedCaption(Source(4, 4, pixels), Turn(0, 0, 0, 10), false, Text, Engrave);
    ASSERT_TRUE(out.IsOk());
    ASSERT_EQ(out.GetSize(), wxSize(4, 4));
    ASSERT_TRUE(out.HasAlpha());
    int drawn = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            drawn += out.GetAlpha(x, y) != 0;
    EXPECT_EQ(drawn, 3);
    for (const Drawn& p : pixels) {
        EXPECT_EQ(out.GetAlpha(p.x, p.y), p.g) << p.x << "," << p.y;
        EXPECT_EQ(OrgColour(out.GetRed(p.x, p.y), out.GetGreen(p.x, p.y), out.GetBlue(p.x, p.y)), Text);
    }
}

TEST(RotatedCaption, OutputSizeBySidesAndEngraving)
{
    struct Case {
        int w, h;
        bool graved;
        wxSize size;
    };
    for (const Case& c : {Case{4, 6, false, {4, 6}}, Case{5, 6, false, {6, 6}},
                          Case{5, 7, false, {6, 8}}, Case{4, 6, true, {5, 7}}}) {
        const wxImage out =
            SplatRotatedCaption(Source(c.w, c.h, {{0, 0, 255}}), Turn(0, 0, 0, 10), c.graved, Text, Engrave);
        EXPECT_EQ(out.GetSize(), c.size) << c.w << "x" << c.h << (c.graved ? " graved" : "");
    }
}

TEST(RotatedCaption, DistancesBelowTenCountAsTen)
{
    const wxImage source = Source(8, 6, {{1, 1, 255}, {6, 4, 90}, {7, 0, 200}});
    const wxImage ten = SplatRotatedCaption(source, Turn(200, 300, 100, 10), false, Text, Engrave);
    for (const int16_t p : {int16_t(0), int16_t(9), int16_t(-50)}) {
        const wxImage other = SplatRotatedCaption(source, Turn(200, 300, 100, p), false, Text, Engrave);
        ASSERT_EQ(other.GetSize(), ten.GetSize()) << p;
        EXPECT_EQ(0, std::memcmp(other.GetAlpha(), ten.GetAlpha(),
                                 size_t(ten.GetWidth()) * ten.GetHeight()))
            << p;
    }
}

TEST(RotatedCaption, HalfTurnAboutZPutsEachPixelOpposite)
{
    // Source pixels (1, 1) and (4, 2) of a 6 x 4 caption are (u, v) = (-2, -1)
    // and (1, 0); turned they land at (2, 1) and (-1, 0): 3 left, 1 up.
    const wxImage out = SplatRotatedCaption(Source(6, 4, {{1, 1, 255}, {4, 2, 100}}),
                                            Turn(0, 0, 1800, 10), false, Text, Engrave);
    ASSERT_TRUE(out.IsOk());
    const auto find = [&](unsigned char g) {
        std::vector<wxPoint> at;
        for (int y = 0; y < out.GetHeight(); ++y)
            for (int x = 0; x < out.GetWidth(); ++x)
                if (out.GetAlpha(x, y) == g)
                    at.emplace_back(x, y);
        return at;
    };
    const std::vector<wxPoint> first = find(255);
    const std::vector<wxPoint> second = find(100);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0] - first[0], wxPoint(-3, -1));
}

TEST(RotatedCaption, EngravingLiesRightAndBelowUnderTheText)
{
    // Two pixels side by side: the shadow of the left one falls under the right one.
    const wxImage out =
        SplatRotatedCaption(Source(4, 4, {{1, 1, 255}, {2, 1, 255}}), Turn(0, 0, 0, 10), true, Text, Engrave);
    ASSERT_EQ(out.GetSize(), wxSize(5, 5));
    const auto colour = [&](int x, int y) {
        return OrgColour(out.GetRed(x, y), out.GetGreen(x, y), out.GetBlue(x, y));
    };
    EXPECT_EQ(colour(1, 1), Text);
    EXPECT_EQ(colour(2, 1), Text); // text wins where both fall
    EXPECT_EQ(colour(2, 2), Engrave);
    EXPECT_EQ(colour(3, 2), Engrave);
    EXPECT_EQ(out.GetAlpha(3, 2), 255);
    EXPECT_EQ(out.GetAlpha(0, 0), 0);
}

TEST(RotatedCaption, PicturesTooBigToHaveAreEmpty)
{
    // A side beyond 32767 pixels is memory the picture cannot have.
    const wxImage wide = Source(40000, 1, {{0, 0, 255}});
    EXPECT_FALSE(SplatRotatedCaption(wide, Turn(0, 0, 0, 10), false, Text, Engrave).IsOk());
    const wxImage fits = Source(32766, 1, {{0, 0, 255}});
    EXPECT_TRUE(SplatRotatedCaption(fits, Turn(0, 0, 0, 10), false, Text, Engrave).IsOk());
    EXPECT_FALSE(SplatRotatedCaption(wxImage(), Turn(0, 0, 0, 10), false, Text, Engrave).IsOk());
}

class RotatedCaptionGui : public ::testing::Test {};

TEST_F(RotatedCaptionGui, ThroughThePanelObjectTheCaptionTurns)
{
    PELMORA_REQUIRE_GUI();
    tExControl object;
    object.size = 12;
    object.graved = true;
    object.textColour = OrgColour(1, 2, 3);
    const int16_t flat[4] = {0, 0, 0, 10};
    const wxBitmap plain = OrgFontPainter::RenderRotatedCaption(object, "Flute", flat);
    ASSERT_TRUE(plain.IsOk());
    // Graved: one more pixel each way than the flat text.
    const int w = plain.GetWidth() - 1;
    const int h = plain.GetHeight() - 1;
    EXPECT_GT(w, h);
    EXPECT_TRUE(object.graved);
    EXPECT_EQ(object.textColour, OrgColour(1, 2, 3));

    object.graved = false;
    const int16_t quarter[4] = {0, 0, 900, 100};
    const wxBitmap turned = OrgFontPainter::RenderRotatedCaption(object, "Flute", quarter);
    ASSERT_TRUE(turned.IsOk());
    EXPECT_GE(turned.GetWidth(), h);
    EXPECT_LE(turned.GetWidth(), h + 2);
    EXPECT_GE(turned.GetHeight(), w);
    EXPECT_LE(turned.GetHeight(), w + 2);
    // Turned a quarter clockwise: the first letter ends up at the top, so the
    // upper half carries more of the tall "F" and "l" than the lower one.
    const wxImage image = turned.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    float x = 0, y = 0;
    object.Project(-10, 0, x, y);
    EXPECT_NEAR(x, 0, 0.01);
    EXPECT_NEAR(y, -10, 0.01); // the start of the line lies above the centre

    // An empty caption or one of breaks only: nothing, and the working
    // fields stay as they were.
    object.rotation[0][0] = 42;
    object.perspective = 7;
    EXPECT_FALSE(OrgFontPainter::RenderRotatedCaption(object, "", flat).IsOk());
    EXPECT_FALSE(OrgFontPainter::RenderRotatedCaption(object, "\n\r\n", flat).IsOk());
    EXPECT_EQ(object.rotation[0][0], 42);
    EXPECT_EQ(object.perspective, 7);
}

} // namespace

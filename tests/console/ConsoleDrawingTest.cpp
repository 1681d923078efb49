// The console's drawing: textures with their frames and tile grid, the
// background's areas, the placement of the console in the window, the idle
// picture, and the keyboards (key positions, perspective, shapes, colours,
// the short octave).
#include "console/ConsoleTestSupport.h"
#include "console/ConsoleTextures.h"
#include "console/KeyboardDrawing.h"
#include "console/PelmorPanel.h"

#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <memory>
#include <vector>

// Colours print as numbers in failure messages.
void PrintTo(const wxColour& c, std::ostream* os)
{
    *os << "(" << int(c.Red()) << ", " << int(c.Green()) << ", " << int(c.Blue()) << ")";
}

namespace {

using console_test::ConsoleOrgan;

wxColour Pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Draws into a fresh white picture and hands back its pixels.
template <typename Draw>
wxImage Drawn(int w, int h, Draw draw)
{
    wxBitmap bitmap(w, h, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        draw(dc);
        dc.SelectObject(wxNullBitmap);
    }
    return bitmap.ConvertToImage();
}

// ---------------------------------------------------------------------------
// Textures

TEST(ConsoleTextures, NumbersOutsideTheImagesFallBackToTextureOne)
{
    const struct {
        int n, expected;
    } cases[] = {{1, 1}, {64, 64}, {-64, -64}, {-3, -3}, {0, 1}, {65, 1}, {-65, -1}, {1000, 1}, {-32768, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(console_textures::NormalisedNumber(c.n), c.expected) << c.n;
}

TEST(ConsoleTextures, EvenNumbersTurnTheImageClockwise)
{
    const wxImage& plain = console_textures::TextureImage(3);
    const wxImage& turned = console_textures::TextureImage(4);
    ASSERT_EQ(plain.GetWidth(), 256);
    ASSERT_EQ(plain.GetHeight(), 256);
    EXPECT_EQ(console_textures::TextureImage(-3).GetData(), plain.GetData());
    // Clockwise: the image's left column becomes the top row.
    for (const auto& [x, y] : {std::pair{0, 0}, {17, 200}, {255, 3}})
        EXPECT_EQ(Pixel(turned, 255 - y, x), Pixel(plain, x, y)) << x << "," << y;
    // The images differ from each other and within themselves.
    EXPECT_NE(Pixel(plain, 44, 10), Pixel(plain, 45, 10));
    EXPECT_NE(Pixel(console_textures::TextureImage(5), 44, 10), Pixel(plain, 44, 10));
}

using ConsoleTexturesGui = ::testing::Test;

TEST_F(ConsoleTexturesGui, FramesAndTileGrid)
{
    PELMORA_REQUIRE_GUI();
    // Texture 3 is image 1, frame (120, 60, 0).
    const wxImage framed = Drawn(700, 300, [](wxDC& dc) { PelmorPanel::DrawTexture(dc, 3, 300, 20, 300, 200); });
    EXPECT_EQ(Pixel(framed, 400, 20), wxColour(120, 60, 0));  // outer top
    EXPECT_EQ(Pixel(framed, 300, 100), wxColour(120, 60, 0)); // outer left
    EXPECT_EQ(Pixel(framed, 400, 219), wxColour(128, 64, 0)); // outer bottom
    EXPECT_EQ(Pixel(framed, 599, 100), wxColour(128, 64, 0)); // outer right
    EXPECT_EQ(Pixel(framed, 400, 21), wxColour(108, 51, 0));  // inner top
    EXPECT_EQ(Pixel(framed, 301, 100), wxColour(108, 51, 0)); // inner left
    EXPECT_EQ(Pixel(framed, 400, 218), wxColour(136, 70, 0)); // inner bottom
    EXPECT_EQ(Pixel(framed, 598, 100), wxColour(136, 70, 0)); // inner right
    EXPECT_EQ(Pixel(framed, 299, 100), *wxWHITE);             // clipped
    EXPECT_EQ(Pixel(framed, 600, 100), *wxWHITE);

    // Without a frame the tiles show at multiples of 256: x = 300 shows column 44.
    const wxImage& plain = console_textures::TextureImage(3);
    const wxImage bare = Drawn(700, 300, [](wxDC& dc) { PelmorPanel::DrawTexture(dc, -3, 300, 20, 300, 200); });
    for (const auto& [x, y] : {std::pair{300, 20}, {300, 100}, {511, 200}, {512, 210}, {599, 219}})
        EXPECT_EQ(Pixel(bare, x, y), Pixel(plain, x % 256, y % 256)) << x << "," << y;
    const wxImage turned = Drawn(300, 300, [](wxDC& dc) { PelmorPanel::DrawTexture(dc, -4, 0, 0, 300, 300); });
    EXPECT_EQ(Pixel(turned, 10, 20), Pixel(console_textures::TextureImage(4), 10, 20));

    // An out-of-range number draws texture 1 (image 0, frame (80, 40, 0)).
    const wxImage wild = Drawn(300, 300, [](wxDC& dc) { PelmorPanel::DrawTexture(dc, 99, 0, 0, 300, 300); });
    EXPECT_EQ(Pixel(wild, 100, 0), wxColour(80, 40, 0));
    EXPECT_EQ(Pixel(wild, 100, 150), Pixel(console_textures::TextureImage(1), 100, 150));
}

TEST_F(ConsoleTexturesGui, IdlePictureOnADarkGround)
{
    PELMORA_REQUIRE_GUI();
    const wxImage idle = Drawn(400, 300, [](wxDC& dc) { PelmorPanel::DrawIdlePicture(dc); });
    // Between the middle pipe of the back row and its neighbour.
    EXPECT_EQ(Pixel(idle, 200 + 44, 5), wxColour(64, 64, 64));
    // The middle pipe: dark at its edges, light at its middle.
    const wxColour edge = Pixel(idle, 161, 5);
    const wxColour middle = Pixel(idle, 199, 5);
    EXPECT_GT(middle.Red(), edge.Red());
}

// ---------------------------------------------------------------------------
// Placement of the console picture in the window

TEST(ConsolePlacement, CentredUnderTheToolbarAndCutWhenTooLarge)
{
    const struct {
        wxSize window;
        bool toolbar;
        wxPoint origin;
        size_t margins;
    } cases[] = {
        {{1000, 800}, true, {100, 117}, 4},
        {{700, 800}, true, {0, 117}, 2},   // from the left edge, top and bottom filled
        {{700, 600}, true, {-50, 17}, 0},  // centred, cut on both sides
        {{1000, 800}, false, {100, 102}, 4},
        {{800, 634}, true, {0, 34}, 0},
    };
    for (const auto& c : cases) {
        const PelmorPanel::ConsolePlacement p =
            PelmorPanel::PlaceConsole(c.window, wxSize(800, 600), c.toolbar, wxPoint(0, 0));
        EXPECT_EQ(p.origin, c.origin) << c.window.x << "x" << c.window.y;
        EXPECT_EQ(p.margins.size(), c.margins) << c.window.x << "x" << c.window.y;
    }
    const PelmorPanel::ConsolePlacement p =
        PelmorPanel::PlaceConsole(wxSize(1000, 800), wxSize(800, 600), true, wxPoint(0, 0));
    EXPECT_EQ(p.margins[0], wxRect(0, 34, 100, 766));
    EXPECT_EQ(p.margins[1], wxRect(900, 34, 101, 766));
    EXPECT_EQ(p.margins[2], wxRect(100, 34, 800, 83));
    EXPECT_EQ(p.margins[3], wxRect(100, 717, 800, 84));
}

// ---------------------------------------------------------------------------
// Keyboards as arithmetic

keyboard::Keyboard Board(bool pedal, int keys = 61, int first = 36, int shortOctave = 0)
{
    keyboard::Keyboard b;
    b.pedal = pedal;
    b.visible = true;
    b.x0 = 100;
    b.width = 400;
    b.top = 50;
    b.rectY = 50;
    b.firstNote = first;
    b.keys = keys;
    b.shortOctave = shortOctave;
    return b;
}

TEST(KeyboardDrawing, PerspectiveAndKeyPositions)
{
    const struct {
        int x, k, expected;
    } cases[] = {{100, 32, 140}, {100, 16, 120}, {500, 8, 490}, {300, 32, 300}, {300, 0, 300}, {103, 28, 137}};
    for (const auto& c : cases)
        EXPECT_EQ(keyboard::Perspective(c.x, 100, 400, c.k), c.expected) << c.x << " k " << c.k;
    EXPECT_EQ(keyboard::ManualKeyX(100, 36, 61), 277);
    EXPECT_EQ(keyboard::ManualKeyX(100, 36, 36), 100);
    EXPECT_EQ(keyboard::ManualKeyX(100, 41, 48), 100 + 84 - 36);
    EXPECT_EQ(keyboard::PedalKeyX(100, 36, 41), 142);
    EXPECT_EQ(keyboard::PedalKeyX(100, 36, 48), 198);
    EXPECT_EQ(keyboard::PedalKeyX(100, 36, 40), 128);
}

TEST(KeyboardDrawing, PressedKeysSitLowerAndNotchesFollowTheNeighbours)
{
    const keyboard::Keyboard b = Board(false);
    // Key 2 (D) has both notches: 10 points; pressed the back is 2 lower, the front 4.
    const auto up = keyboard::NaturalOutline(b, 2, false);
    const auto down = keyboard::NaturalOutline(b, 2, true);
    ASSERT_EQ(up.size(), 10u);
    ASSERT_EQ(down.size(), up.size());
    EXPECT_EQ(down[0].y - up[0].y, 2);
    EXPECT_EQ(down[4].y - up[4].y, 4);
    EXPECT_EQ(up[0], wxPoint(b.P(keyboard::KeyX(b, 2) + 4, 28), 54));
    const struct {
        int key;
        size_t points; // 6 plain, +2 per notch
    } notches[] = {{0, 8}, {4, 8}, {5, 8}, {11, 8}, {2, 10}, {60, 6}, {59, 8}, {57, 10}};
    for (const auto& n : notches)
        EXPECT_EQ(keyboard::NaturalOutline(b, n.key, false).size(), n.points) << n.key;
    // C: right notch only (first key, no left); the last key (C) has no right notch.
    const auto first = keyboard::NaturalOutline(b, 0, false);
    EXPECT_EQ(first[0], wxPoint(b.P(100, 28), 54));
    const auto last = keyboard::NaturalOutline(b, 60, false);
    EXPECT_EQ(last.back(), wxPoint(b.P(keyboard::KeyX(b, 60) + 11, 28), 54));

    // Pedal keys drop by 4.
    const keyboard::Keyboard pedal = Board(true, 30);
    const auto pUp = keyboard::PedalFaces(pedal, 0, false);
    const auto pDown = keyboard::PedalFaces(pedal, 0, true);
    for (size_t f = 0; f < pUp.size(); ++f)
        for (size_t i = 0; i < pUp[f].size(); ++i)
            EXPECT_EQ(pDown[f][i] - pUp[f][i], wxPoint(0, 4));
    // A sharp in the lower half shows its right side, in the upper half its left.
    const auto lower = keyboard::SharpFaces(b, 1, true);
    const auto upper = keyboard::SharpFaces(b, 58, true);
    EXPECT_EQ(lower[0][1].y, 50 + 20);
    EXPECT_EQ(upper[0][1].y, 50 + 15);
    EXPECT_EQ(lower[0][0].x, b.P(keyboard::KeyX(b, 1) + 7, 28));
    EXPECT_EQ(upper[0][0].x, b.P(keyboard::KeyX(b, 58), 28));
}

TEST(KeyboardDrawing, ShortOctaveStartsAtTheFourthKey)
{
    const keyboard::Keyboard c = Board(false, 61, 36, 2);
    EXPECT_EQ(keyboard::KeyX(c, 4), 100); // E at x0
    EXPECT_EQ(c.FirstDrawn(), 4);
    const struct {
        int mode, key, source;
    } cases[] = {{2, 4, 0}, {2, 6, 2}, {2, 8, 4}, {2, 5, 5}, {1, 6, 0}, {1, 8, 2}, {1, 4, 4}, {0, 6, 6}};
    for (const auto& s : cases)
        EXPECT_EQ(keyboard::StateSource(Board(false, 61, 36, s.mode), s.key), s.source)
            << s.mode << "/" << s.key;
}

// ---------------------------------------------------------------------------
// Keyboards as pixels

using KeyboardDrawingGui = ::testing::Test;

TEST_F(KeyboardDrawingGui, KeyColours)
{
    PELMORA_REQUIRE_GUI();
    int16_t states[keyboard::MaxKeys] = {};
    states[2] = 1; // D pressed
    states[3] = 1; // D sharp pressed
    const auto draw = [&states](const keyboard::Keyboard& b) {
        return Drawn(600, 120, [&](wxDC& dc) {
            if (b.pedal)
                keyboard::DrawPedalboard(dc, b);
            keyboard::DrawKeyboard(dc, b, states, keyboard::DefaultBrushes());
        });
    };
    // The middle of a natural's front face, of a sharp's top face.
    const auto front = [](const keyboard::Keyboard& b, int key, bool pressed) {
        const int K = keyboard::KeyX(b, key);
        return wxPoint((b.P(K, 8) + b.P(K + 11, 8)) / 2, b.top + 26 + (pressed ? 4 : 0));
    };
    // Edges are smoothed: sample the middle of the sharp's top face.
    const auto sharpTop = [](const keyboard::Keyboard& b, int key, bool pressed) {
        wxPoint sum(0, 0);
        const auto faces = keyboard::SharpFaces(b, key, pressed);
        for (const wxPoint& p : faces[2])
            sum += p;
        return wxPoint(sum.x / 4, sum.y / 4);
    };
    keyboard::Keyboard b = Board(false);
    wxImage image = draw(b);
    const auto at = [&image](wxPoint p) { return Pixel(image, p.x, p.y); };
    EXPECT_EQ(at(front(b, 0, false)), wxColour(255, 255, 255));
    EXPECT_EQ(at(front(b, 2, true)), wxColour(224, 224, 224));
    EXPECT_EQ(at(sharpTop(b, 1, false)), wxColour(0, 0, 0));
    EXPECT_EQ(at(sharpTop(b, 3, true)), wxColour(32, 32, 32));

    b.wooden = true;
    image = draw(b);
    EXPECT_EQ(at(front(b, 0, false)), wxColour(153, 102, 51));

    b.wooden = false;
    b.inverted = true;
    image = draw(b);
    EXPECT_EQ(at(front(b, 0, false)), wxColour(0, 0, 0));
    // A narrow face between grey edges: some pixel of it shows the fill.
    const auto faceShows = [&image, &b](int key, bool pressed, const wxColour& colour) {
        const auto faces = keyboard::SharpFaces(b, key, pressed);
        const int y = (faces[2][0].y + faces[2][1].y) / 2;
        for (int x = faces[2][1].x - 4; x <= faces[2][3].x + 4; ++x)
            if (Pixel(image, x, y) == colour)
                return true;
        return false;
    };
    EXPECT_TRUE(faceShows(1, false, wxColour(255, 255, 255)));
    EXPECT_TRUE(faceShows(3, true, wxColour(224, 224, 224)));

    // The pedal: orange naturals on a brown board.
    const keyboard::Keyboard pedal = Board(true, 30);
    image = draw(pedal);
    const int X = keyboard::KeyX(pedal, 0);
    EXPECT_EQ(Pixel(image, X + 3, pedal.top + 38), wxColour(255, 153, 51));
    // Behind the keys, between the D sharp and the F sharp.
    EXPECT_EQ(Pixel(image, 170, pedal.top + 2), wxColour(108, 54, 0));

    // With the short octave a press of C shows on the E key.
    states[2] = states[3] = 0;
    states[0] = 1;
    const keyboard::Keyboard shortC = Board(false, 61, 36, 2);
    image = draw(shortC);
    EXPECT_EQ(at(front(shortC, 4, true)), wxColour(224, 224, 224));
}

// Every pixel a keyboard draws, with every key up or every key pressed, lies
// within its reach, which a pressed key extends below the keyboard's band (32
// pixels for a manual, 40 for the pedal): what a redraw of the keyboard must
// draw again.
TEST_F(KeyboardDrawingGui, EveryKeyDrawsWithinTheKeyboardsReach)
{
    PELMORA_REQUIRE_GUI();
    const wxColour marker(255, 0, 255);
    const struct {
        const char* name;
        keyboard::Keyboard board;
        int band;
    } cases[] = {{"manual", Board(false), 32},
                 {"pedal", Board(true, 30), 40},
                 {"short octave", Board(false, 61, 36, 2), 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxRect reach = keyboard::Reach(c.board);
        wxRect pressedDrawn;
        for (const int16_t state : {0, 1}) {
            int16_t states[keyboard::MaxKeys];
            std::fill(std::begin(states), std::end(states), state);
            wxBitmap bitmap(600, 160, 24);
            {
                wxMemoryDC dc(bitmap);
                dc.SetBackground(wxBrush(marker));
                dc.Clear();
                keyboard::DrawKeyboard(dc, c.board, states, keyboard::DefaultBrushes());
                dc.SelectObject(wxNullBitmap);
            }
            const wxImage image = bitmap.ConvertToImage();
            wxRect drawn;
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                    if (Pixel(image, x, y) != marker)
                        drawn.Union(wxRect(x, y, 1, 1));
            ASSERT_FALSE(drawn.IsEmpty());
            EXPECT_TRUE(reach.Contains(drawn))
                << "drawn " << drawn.x << "," << drawn.y << " " << drawn.width << "x"
                << drawn.height << ", reach " << reach.x << "," << reach.y << " " << reach.width
                << "x" << reach.height;
            if (state != 0)
                pressedDrawn = drawn;
        }
        EXPECT_GE(pressedDrawn.GetBottom(), c.board.top + c.band) << "a pressed key below the band";
        EXPECT_LE(reach.GetBottom(), pressedDrawn.GetBottom() + 1);
    }
    keyboard::Keyboard hidden = Board(false);
    hidden.visible = false;
    EXPECT_TRUE(keyboard::Reach(hidden).IsEmpty());
}

// ---------------------------------------------------------------------------
// The background of the worked console

class ConsoleBackgroundGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "Background test");
        panel = new PelmorPanel(frame);
        console = std::make_unique<ConsoleOrgan>();
        console->AddWorkedConsole();
        OrgFile& o = **console;
        o.DispDrawstopBackgroundImageNum = 3;     // image 1: (120, 60, 0)
        o.DispConsoleBackgroundImageNum = 31;     // image 15: (200, 200, 100)
        o.DispKeyHorizBackgroundImageNum = 35;    // image 17: (200, 160, 0)
        o.DispKeyVertBackgroundImageNum = 41;     // image 20: (160, 60, 0)
        o.DispDrawstopInsetBackgroundImageNum = 61; // image 30: (40, 30, 0)
    }
    void TearDown() override
    {
        delete frame;
        console.reset();
    }
    wxImage Background()
    {
        panel->RebuildConsole();
        return panel->BackgroundBitmap.ConvertToImage();
    }

    wxFrame* frame = nullptr;
    PelmorPanel* panel = nullptr;
    std::unique_ptr<ConsoleOrgan> console;
};

TEST_F(ConsoleBackgroundGui, JambsCentreAndKeyAreas)
{
    PELMORA_REQUIRE_GUI();
    const wxImage image = Background();
    const ConsoleGeometry& g = panel->Geometry;
    ASSERT_EQ(g.CentreX, 375);
    ASSERT_EQ(g.CentreWidth, 512);
    ASSERT_EQ(panel->BandTop[0], 815);
    ASSERT_EQ((*console)->Manuals[0].pistonsTop, 775);
    const struct {
        int x, y;
        wxColour colour;
        const char* what;
    } cases[] = {
        {100, 0, {120, 60, 0}, "left jamb top"},
        {374, 400, {128, 64, 0}, "left jamb right edge"},
        {887, 400, {120, 60, 0}, "right jamb left edge"},
        {1262, 400, {128, 64, 0}, "right jamb right edge"},
        {500, 0, {200, 200, 100}, "console top"},
        {380, 815, {160, 60, 0}, "pedal key-vertical top"},
        {380, 775, {200, 160, 0}, "pedal key-horizontal top"},
        {380, panel->BandTop[1], {160, 60, 0}, "manual I key-vertical top"},
        {380, (*console)->Manuals[1].pistonsTop, {200, 160, 0}, "manual I key-horizontal top"},
        {380, panel->BandTop[2], {160, 60, 0}, "manual II key-vertical top"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pixel(image, c.x, c.y), c.colour) << c.what;
    // The enclosure's groove: black, its name in white (smoothed: light).
    const OrgRect16 r = (*console)->Enclosures[0]->GetRect();
    EXPECT_EQ(Pixel(image, r.x + 2, r.y + r.height - 2), wxColour(0, 0, 0));
    bool white = false;
    for (int y = r.y; y < r.y + 10; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            white = white || Pixel(image, x, y).Red() > 160;
    EXPECT_TRUE(white);
}

TEST_F(ConsoleBackgroundGui, SmallDrawstopsWithoutCentrePanelAndPairedColumns)
{
    PELMORA_REQUIRE_GUI();
    (*console)->NoCPanel = true;
    (*console)->DrawSmallDS = true;
    wxImage image = Background();
    const wxImage& jamb = console_textures::TextureImage(3);
    // No frame on the jambs, no key areas.
    EXPECT_EQ(Pixel(image, 100, 0), Pixel(jamb, 100, 0));
    const int centre = panel->Geometry.CentreX + 5;
    const int band = panel->BandTop[0];
    EXPECT_NE(Pixel(image, centre, band), wxColour(160, 60, 0));

    (*console)->NoCPanel = false;
    (*console)->DrawSmallDS = false;
    (*console)->DispPairDrawstopCols = true;
    image = Background();
    const ConsoleGeometry& g = panel->Geometry;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Pixel(image, g.LeftJambX + 174 * i - 5 + 80, g.JambTop), wxColour(40, 30, 0)) << i;
        EXPECT_EQ(Pixel(image, g.RightJambX + 174 * i - 5, g.JambTop + 50), wxColour(40, 30, 0)) << i;
        EXPECT_EQ(Pixel(image, g.LeftJambX + 174 * i - 5 + 165, g.JambTop + 50), wxColour(48, 34, 0)) << i;
    }
}

} // namespace

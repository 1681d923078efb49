// The console's side of a caption style: the framework font it asks for, and
// measuring and drawing captions on real device contexts.
#include "console/OrgFontPainter.h"

#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

// ---- Font creation ---------------------------------------------------------------

namespace {

// A caption that falls back to an organ-wide face, as displayed controls do.
class FallbackFont : public OrgFont {
public:
    // An empty face name falls back to "DejaVu Sans"; any other name is kept as set.
    wxString GetFontName() const override { return fontName.empty() ? "DejaVu Sans" : fontName; }
};

} // namespace

TEST(OrgFont, PositiveSizesArePointsAndOthersPixelHeights)
{
    struct Case {
        int size;
        int xSize;
        bool inPixels;
        int points;
        wxSize pixels;
    };
    const Case cases[] = {
        {12, 0, false, 12, {}},
        {12, 30, false, 12, {}}, // xSize counts only for pixel sizes
        {-12, 0, true, 0, {0, 12}},
        {-12, 8, true, 0, {0, 12}}, // Pango cannot set the width: the height holds
        {0, 5, false, 7, {}},       // never a pixel height of 0: the normal size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " xSize " << c.xSize);
        OrgFont font;
        font.size = static_cast<int16_t>(c.size);
        font.xSize = static_cast<int16_t>(c.xSize);
        // Built from the style's fields alone, with no device context, so no GUI is needed.
        const wxFontInfo info = OrgFontPainter::GetFontInfo(font);
        EXPECT_EQ(info.IsUsingSizeInPixels(), c.inPixels);
        if (c.inPixels) {
            EXPECT_EQ(info.GetPixelSize(), c.pixels);
        } else {
            EXPECT_EQ(info.GetPointSize(), c.points);
        }
    }
}

TEST(OrgFont, FontInfoCarriesFaceAndStyleFlags)
{
    // A default style: the fallback face and normal weight, slant and underline.
    FallbackFont font;
    EXPECT_EQ(OrgFontPainter::GetFontInfo(font).GetFaceName(), "DejaVu Sans");
    EXPECT_EQ(OrgFontPainter::GetFontInfo(font).GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(OrgFontPainter::GetFontInfo(font).GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_FALSE(OrgFontPainter::GetFontInfo(font).IsUnderlined());

    font.fontName = "DejaVu Serif";
    font.bold = true;
    font.italic = true;
    font.underline = true;
    const wxFontInfo info = OrgFontPainter::GetFontInfo(font);
    EXPECT_EQ(info.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(info.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(info.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_TRUE(info.IsUnderlined());
    // The family stays default whatever face is named.
    EXPECT_EQ(info.GetFamily(), wxFONTFAMILY_DEFAULT);
}

// ---- On a real device context (Xvfb) --------------------------------------------

TEST(OrgFontGui, RealFontsHonourPointSizeAndPixelHeight)
{
    PELMORA_REQUIRE_GUI();
    FallbackFont font;
    font.size = 12;
    font.xSize = 30;
    const wxFont points = OrgFontPainter::CreateWxFont(font);
    ASSERT_TRUE(points.IsOk());
    EXPECT_EQ(points.GetPointSize(), 12);
    EXPECT_EQ(points.GetFaceName(), "DejaVu Sans");

    // A memory DC on a bitmap, so character heights come from real font metrics.
    wxBitmap bitmap(100, 100, 24);
    wxMemoryDC dc(bitmap);
    int previous = 0;
    for (int height : {12, 24}) {
        font.size = static_cast<int16_t>(-height);
        font.xSize = 0;
        const wxFont pixels = OrgFontPainter::CreateWxFont(font);
        ASSERT_TRUE(pixels.IsOk());
        dc.SetFont(pixels);
        // The character height stays within the requested pixel height and grows from 12 to 24.
        EXPECT_LE(dc.GetCharHeight(), height);
        EXPECT_GT(dc.GetCharHeight(), previous);
        previous = dc.GetCharHeight();
    }
}

TEST(OrgFontGui, MeasureTextTakesTheLineHeightOfJInTheSelectedFont)
{
    PELMORA_REQUIRE_GUI();
    FallbackFont font;
    font.size = 14;
    font.ySpacing = 3;
    wxBitmap bitmap(200, 200, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(OrgFontPainter::CreateWxFont(font));
    // `h` is the line height the painter measures with, taken from "J" in the selected font.
    const int h = dc.GetTextExtent("J").y;
    ASSERT_GT(h, 3);

    const wxString caption = "Open\nDiapason\r8'";
    const wxSize size = OrgFontPainter::MeasureText(font, caption, dc);
    // The widest line is "Diapason", not "Diapason\r8'", so "8'" stands on its own line. With h =
    // 17 the height is 3 + (14 * 5) / 2 = 38.
    EXPECT_EQ(size.y, 3 + ((h - 3) * 5) / 2);
    EXPECT_EQ(size.x, dc.GetTextExtent("Diapason").x);
    // An empty caption has no width but still one line's height.
    EXPECT_EQ(OrgFontPainter::MeasureText(font, "", dc), wxSize(0, h));
    // Measuring selects nothing: the caller's font stays.
    EXPECT_EQ(dc.GetFont().GetPointSize(), 14);
}

namespace {

// Draws `font`'s caption on black and answers the picture.
wxImage DrawOnBlack(const OrgFont& font, const wxString& text, const wxRect& rect,
                    wxMemoryDC* keep = nullptr)
{
    // Four pixels wider and taller than `rect`.
    wxBitmap bitmap(rect.width + 4, rect.height + 4, 24);
    wxMemoryDC own;
    // Passing `keep` lets the caller read the DC's state after drawing.
    wxMemoryDC& dc = keep ? *keep : own;
    dc.SelectObject(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    OrgFontPainter::DrawText(font, text, dc, rect);
    // The bitmap is deselected so it can be converted to an image.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

} // namespace

TEST(OrgFontGui, DrawTextLeavesNoFontAndTheTextColour)
{
    PELMORA_REQUIRE_GUI();
    FallbackFont font;
    font.size = 16;
    font.graved = true;
    font.textColour = OrgColour(10, 200, 30);
    wxMemoryDC dc;
    DrawOnBlack(font, "Trumpet\n8'", wxRect(0, 0, 80, 60), &dc);
    // After drawing, the DC has no font selected but keeps the caption's text colour as its
    // foreground.
    EXPECT_FALSE(dc.GetFont().IsOk());
    EXPECT_EQ(dc.GetTextForeground(), ToWxColour(font.textColour));
}

TEST(OrgFontGui, EngravedShadowLiesOnePixelRightAndDownUnderTheText)
{
    PELMORA_REQUIRE_GUI();
    FallbackFont font;
    font.size = -28;
    font.bold = true;
    font.textColour = OrgColour(0, 255, 0);
    font.engraveColour = OrgColour(255, 0, 0);
    const wxRect rect(0, 0, 120, 50);
    const wxString caption = "HIL";

    // The same caption in green text, drawn once plain and once engraved in red, so each pixel's
    // change can be traced.
    const wxImage plain = DrawOnBlack(font, caption, rect);
    font.graved = true;
    const wxImage engraved = DrawOnBlack(font, caption, rect);

    auto inked = [&plain](int x, int y) { return plain.GetGreen(x, y) > 220; };
    auto blank = [&plain](int x, int y) { return plain.GetGreen(x, y) < 10; };
    int shadowOnly = 0;
    int textOver = 0;
    // Starting at 1 gives every pixel an up-left neighbour to compare with.
    for (int y = 1; y < plain.GetHeight(); ++y) {
        for (int x = 1; x < plain.GetWidth(); ++x) {
            // Without engraving, nothing takes the engrave colour.
            ASSERT_EQ(plain.GetRed(x, y), 0) << x << "," << y;
            // The pixel is one right and one down from ink but blank itself, so only the shadow
            // can cover it: red without green.
            if (inked(x - 1, y - 1) && blank(x, y)) {
                ++shadowOnly;
                EXPECT_GT(engraved.GetRed(x, y), 200) << x << "," << y;
                EXPECT_LT(engraved.GetGreen(x, y), 20) << x << "," << y;
            }
            // The text is drawn over its shadow, so inked pixels stay green.
            if (inked(x, y)) {
                ++textOver;
                EXPECT_GT(engraved.GetGreen(x, y), 220) << x << "," << y;
                EXPECT_LT(engraved.GetRed(x, y), 40) << x << "," << y;
            }
            // Untouched by text and shadow alike, so no red may appear.
            if (blank(x - 1, y - 1) && blank(x, y) && plain.GetGreen(x - 1, y - 1) == 0) {
                EXPECT_EQ(engraved.GetRed(x, y), 0) << x << "," << y;
            }
        }
    }
    // The counts keep the test from passing with no text drawn.
    EXPECT_GT(shadowOnly, 10);
    EXPECT_GT(textOver, 10);
}

// A caption too big for its box is drawn in a smaller size of its style that
// fits, point-sized styles stepping by half points and pixel-sized ones by
// pixels; one that fits keeps its size, and none goes below a readable size.
TEST(OrgFontGui, DrawTextWithinShrinksOnlyWhatDoesNotFit)
{
    PELMORA_REQUIRE_GUI();
    const struct {
        const char* name;
        int size;
        const char* text;
        wxSize box;
        bool shrinks;
        bool fits;
    } cases[] = {
        {"fits in points", 7, "Flute 4'", {43, 42}, false, true},
        {"one wide word in points", 7, "Tremulant", {43, 42}, true, true},
        {"one wide word in pixels", -14, "Tremulant", {43, 42}, true, true},
        {"too many lines", 7, "A\nB\nC\nD", {43, 42}, true, true},
        {"fits in pixels", -10, "Oboe", {43, 42}, false, true},
        {"nothing readable fits", 7, "Contrabombardenregister", {20, 42}, true, false},
    };
    wxBitmap bitmap(60, 60, 24);
    wxMemoryDC dc(bitmap);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FallbackFont font;
        font.size = c.size;
        const wxFont own = OrgFontPainter::CreateWxFont(font);
        // Fitting, like measuring, leaves no font selected on the DC.
        const wxFont fitted = OrgFontPainter::FittingFont(font, c.text, dc, c.box);
        EXPECT_FALSE(dc.GetFont().IsOk());
        dc.SetFont(fitted);
        const wxSize extent = OrgFontPainter::MeasureText(font, c.text, dc);
        // "nothing readable fits" stays too big even at the smallest size.
        EXPECT_EQ(extent.x <= c.box.x && extent.y <= c.box.y, c.fits);
        if (c.size > 0) {
            EXPECT_EQ(fitted.GetFractionalPointSize() < own.GetFractionalPointSize(), c.shrinks);
            // Point sizes are never fitted below 4.
            EXPECT_GE(fitted.GetFractionalPointSize(), 4.0);
        } else {
            EXPECT_EQ(fitted.GetPixelSize().y < own.GetPixelSize().y, c.shrinks);
        }
        // No smaller than it needs: a step is under a tenth of the size.
        if (c.shrinks && c.fits)
            EXPECT_TRUE(extent.x * 10 >= c.box.x * 8 || extent.y * 10 >= c.box.y * 8)
                << extent.x << "x" << extent.y;
        // Deselects the fitted font so the next case's FittingFont starts with no font selected.
        dc.SetFont(wxNullFont);
    }
    dc.SelectObject(wxNullBitmap);
}

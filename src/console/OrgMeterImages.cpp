/*
 * Draws every meter picture in code, pixel by pixel, into wxImage objects and converts each one
 * once into a bitmap of a single module-wide ImageSet. Small helpers set opaque pixels with bounds
 * checks and draw lines, glyphs from '#' row strings, gradients, bevels and scales. Builders
 * combine these into pointers, digits, buttons and the scale backgrounds. LoadImages fills only
 * slots that hold no valid bitmap, so every new meter can call it. Images hands out the set, which
 * holds no valid bitmaps until LoadImages has run.
 */
#include "console/OrgMeterImages.h"

#include "platform/OrgGlobals.h"

#include <algorithm>
#include <cstdlib>

namespace meter_images {

namespace {

ImageSet images_;
// Resetting swaps in an empty set, so the next LoadImages builds every picture again.
const OrgResetHook reset([] { images_ = ImageSet(); });

struct Rgb {
    unsigned char r, g, b;
};

constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Grey{192, 192, 192};
constexpr Rgb DarkGrey{64, 64, 64};

// A picture with a transparent ground.
wxImage Clear(int w, int h)
{
    wxImage image(w, h);
    // Alpha starts at zero everywhere; only pixels drawn with Put become opaque.
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), w * h, 0);
    return image;
}

wxImage Filled(int w, int h, Rgb c)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), c.r, c.g, c.b);
    return image;
}

void Put(wxImage& image, int x, int y, Rgb c)
{
    // Pixels outside the image are ignored, so shapes may overhang the edges.
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return;
    image.SetRGB(x, y, c.r, c.g, c.b);
    // Images made without alpha just take the colour.
    if (image.HasAlpha())
        image.SetAlpha(x, y, 255);
}

void HLine(wxImage& image, int x0, int x1, int y, Rgb c)
{
    for (int x = x0; x <= x1; ++x)
        Put(image, x, y, c);
}

void VLine(wxImage& image, int x, int y0, int y1, Rgb c)
{
    for (int y = y0; y <= y1; ++y)
        Put(image, x, y, c);
}

// Rows of a glyph, one string per row, '#' set.
template <size_t N> void Glyph(wxImage& image, int x, int y, const char* const (&rows)[N], Rgb c)
{
    // Row r of the table becomes image row y + r. Any character other than '#' leaves the pixel as
    // it was.
    for (size_t r = 0; r < N; ++r)
        for (int i = 0; rows[r][i] != '\0'; ++i)
            if (rows[r][i] == '#')
                Put(image, x + i, y + static_cast<int>(r), c);
}

// Ten digits of seven rows and five columns each, drawn from row 1 of a 6 x 10 picture.
const char* const DigitRows[10][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
};

const char* const PercentRows[7] = {"##....#.", "##...#..", "....#...", "...#....",
                                    "..#.....", ".#...##.", "#....##."};

// A vertical gradient from `edge` at the top and bottom to `middle` halfway.
wxImage Panel(int w, int h, Rgb edge, Rgb middle)
{
    wxImage image(w, h);
    for (int y = 0; y < h; ++y) {
        // d is 0 at the middle row and h - 1 at the top and bottom. For h 24, row 0 gives 23 (all
        // edge colour) and row 11 gives 1.
        const int d = std::abs(2 * y - (h - 1));
        const auto mix = [&](unsigned char a, unsigned char b) {
            // std::max keeps a one-row panel from dividing by zero.
            return static_cast<unsigned char>((a * d + b * (h - 1 - d)) / std::max(h - 1, 1));
        };
        const Rgb c{mix(edge.r, middle.r), mix(edge.g, middle.g), mix(edge.b, middle.b)};
        HLine(image, 0, w - 1, y, c);
    }
    return image;
}

void Bevel(wxImage& image, bool raised)
{
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    // Raised means white top and left, dark grey bottom and right; sunken swaps them. The bottom
    // and right lines are drawn last, so they take the far corners.
    const Rgb light = raised ? White : DarkGrey;
    const Rgb dark = raised ? DarkGrey : White;
    HLine(image, 0, w - 1, 0, light);
    VLine(image, 0, 0, h - 1, light);
    HLine(image, 0, w - 1, h - 1, dark);
    VLine(image, w - 1, 0, h - 1, dark);
}

// A scale line with end marks and three ticks between x0 and x1.
void Scale(wxImage& image, int x0, int x1, int y)
{
    HLine(image, x0, x1, y, Black);
    VLine(image, x0, y - 4, y, Black);
    VLine(image, x1, y - 4, y, Black);
    // Quarter ticks: on 3..76 they fall at x 21, 39 and 57.
    for (int i = 1; i <= 3; ++i)
        VLine(image, x0 + (x1 - x0) * i / 4, y - 2, y, Black);
}

wxImage EnclosureScale(bool up)
{
    wxImage image = Panel(80, 24, Rgb{214, 196, 150}, Rgb{245, 235, 205});
    Bevel(image, true);
    // The left 10 columns are repainted grey and then bevelled again as a separate raised button.
    for (int y = 0; y < 24; ++y)
        HLine(image, 0, 9, y, Grey);
    wxImage button = image.GetSubImage(wxRect(0, 0, 10, 24));
    Bevel(button, true);
    image.Paste(button, 0, 0);
    // An arrow of brown down the middle of the button.
    const Rgb brown{128, 64, 0};
    // The arrow head has four rows widening from 2 to 8 pixels, its point at row 7 for up or row
    // 16 for down. A 2-pixel shaft then fills rows 11..16 or 7..12.
    for (int i = 0; i < 4; ++i) {
        const int row = up ? 7 + i : 16 - i;
        HLine(image, 4 - i, 5 + i, row, brown);
    }
    for (int y = 11; y <= 16; ++y)
        HLine(image, 4, 5, up ? y : 23 - y, brown);
    // The scale starts at x 13, clear of the button.
    Scale(image, 13, 76, 10);
    return image;
}

wxImage VolumeScale()
{
    // 70 pixels wide: the 80-pixel meter less the 10-pixel button column.
    wxImage image(70, 24);
    const Rgb left{200, 255, 200};
    const Rgb mid{245, 235, 205};
    const Rgb right{255, 200, 200};
    for (int x = 0; x < 70; ++x) {
        // Two halves of 35 columns: the left colour fades to the middle colour at x 35, then the
        // middle colour fades to the right one.
        const Rgb a = x < 35 ? left : mid;
        const Rgb b = x < 35 ? mid : right;
        const int t = x < 35 ? x : x - 35;
        const auto mix = [t](unsigned char p, unsigned char q) {
            return static_cast<unsigned char>((p * (35 - t) + q * t) / 35);
        };
        VLine(image, x, 0, 23, Rgb{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)});
    }
    Bevel(image, true);
    HLine(image, 3, 66, 12, Black);
    return image;
}

wxImage MidiPanel()
{
    wxImage image = Filled(32, 24, Black);
    HLine(image, 0, 31, 0, White);
    HLine(image, 0, 31, 23, White);
    VLine(image, 0, 0, 23, White);
    VLine(image, 31, 0, 23, White);
    const char* const word[5] = {"#...#.#.###..#", "##.##...#..#..", "#.#.#.#.#..#.#",
                                 "#...#.#.#..#.#", "#...#.#.###..#"};
    Glyph(image, 9, 2, word, White);
    return image;
}

wxBitmap Decode(const wxImage& image)
{
    return wxBitmap(image);
}

void LoadIfEmpty(wxBitmap& slot, const wxImage& image)
{
    // Only empty slots are built, which keeps repeated calls cheap and leaves built bitmaps
    // untouched.
    if (!slot.IsOk())
        slot = Decode(image);
}

} // namespace

wxImage PointerImage(bool up)
{
    wxImage image = Clear(9, 12);
    for (int r = 0; r < 12; ++r) {
        // The half-width grows as r * 4 / 6 (0, 0, 1, 2, 2, 3, 4 over rows 0..6), so row 6 spans
        // all 9 columns. Rows 7..11 form a 3-pixel stem, and up false flips the rows.
        const int half = r < 7 ? r * 4 / 6 : 1;
        HLine(image, 4 - half, 4 + half, up ? r : 11 - r, Black);
    }
    return image;
}

wxImage DigitImage(int digit, DigitColour colour)
{
    // Indexed by the colour value; an out-of-range digit is clamped to 0..9.
    static constexpr Rgb Colours[3] = {Black, {0, 128, 0}, {192, 0, 0}};
    wxImage image = Clear(6, 10);
    Glyph(image, 0, 1, DigitRows[std::clamp(digit, 0, 9)], Colours[colour]);
    return image;
}

wxImage ButtonPicture(ButtonImage which)
{
    wxImage image = Filled(10, 12, Grey);
    // Even values are raised pictures and odd ones their pressed form. which / 2 picks the glyph,
    // and pressed glyphs sit one pixel right and one down.
    const bool pressed = which % 2 == 1;
    Bevel(image, !pressed);
    const int d = pressed ? 1 : 0;
    switch (which / 2) {
    case 0: { // triangle up
        const char* const rows[4] = {"..#..", ".###.", "#####", "....."};
        Glyph(image, 2 + d, 4 + d, rows, Black);
        break;
    }
    case 1: { // triangle down
        const char* const rows[4] = {"#####", ".###.", "..#..", "....."};
        Glyph(image, 2 + d, 4 + d, rows, Black);
        break;
    }
    case 2: {
        const char* const rows[5] = {".#.#.", "#####", ".#.#.", "#####", ".#.#."};
        Glyph(image, 2 + d, 3 + d, rows, Black);
        break;
    }
    case 3: {
        const char* const rows[6] = {"#...", "#...", "###.", "#..#", "#..#", "###."};
        Glyph(image, 3 + d, 3 + d, rows, Black);
        break;
    }
    case 4: {
        const char* const rows[5] = {"..#..", "..#..", "#####", "..#..", "..#.."};
        Glyph(image, 2 + d, 3 + d, rows, Black);
        break;
    }
    default: {
        const char* const rows[1] = {"#####"};
        Glyph(image, 2 + d, 5 + d, rows, Black);
        break;
    }
    }
    return image;
}

void LoadImages()
{
    LoadIfEmpty(images_.pointerDown, PointerImage(false));
    LoadIfEmpty(images_.pointerUp, PointerImage(true));
    // The plain scale runs from x 3 to 76, wider than the enclosure's, because no button takes its
    // left edge.
    if (!images_.plainScale.IsOk()) {
        wxImage plain = Panel(80, 24, Rgb{176, 176, 176}, Rgb{236, 236, 236});
        Bevel(plain, true);
        Scale(plain, 3, 76, 10);
        images_.plainScale = Decode(plain);
    }
    LoadIfEmpty(images_.enclosureUp, EnclosureScale(true));
    LoadIfEmpty(images_.enclosureDown, EnclosureScale(false));
    LoadIfEmpty(images_.volumeScale, VolumeScale());
    for (int i = 0; i < ButtonImageCount; ++i)
        LoadIfEmpty(images_.buttons[i], ButtonPicture(static_cast<ButtonImage>(i)));
    for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 10; ++d)
            LoadIfEmpty(images_.digits[c][d], DigitImage(d, static_cast<DigitColour>(c)));
    // Both percent slots get the same black sign.
    for (wxBitmap& percent : images_.percent) {
        if (!percent.IsOk()) {
            wxImage sign = Clear(8, 10);
            Glyph(sign, 0, 1, PercentRows, Black);
            percent = Decode(sign);
        }
    }
    LoadIfEmpty(images_.midiPanel, MidiPanel());
}

const ImageSet& Images()
{
    // The bitmaps are valid only after LoadImages has run, and again only after it runs following
    // a reset.
    return images_;
}

} // namespace meter_images

// The built-in console pictures are drawn here, pixel by pixel, into images
// with an alpha channel: a handful of shapes (round knobs, rounded tablets,
// plates) shaded towards the upper left, edged and anti-aliased by their
// distance to the outline. They are made once per process; each load only
// copies them into the organ's tables.
#include "files/OrgBuiltInImages.h"

#include "files/OrgDispWriter.h"
#include "files/OrgFile.h"


#include <algorithm>
#include <cmath>

namespace {

constexpr int ButtonPairs = 14;
constexpr int PlateCount = 13;
constexpr int WidePlates = 3; // the last three plates are the larger ones
constexpr int StyleCount = 15;
constexpr int FaceCount = StyleCount * 4;
// Where the painting puts a drawstop's caption: a box of this size at the
// face's caption offset from the cell's corner.
constexpr double CaptionWidth = 51;
constexpr double CaptionHeight = 64;
constexpr int CellWidth = 78;
constexpr int CellHeight = 69;
constexpr int SmallCellWidth = 50;

struct Colour {
    double r, g, b;
};

// Light colours all: the captions are written over them.
const Colour FaceColours[StyleCount] = {
    {240, 230, 200}, {245, 245, 238}, {235, 215, 170}, {215, 178, 125}, {240, 225, 130},
    {235, 172, 160}, {172, 196, 235}, {178, 215, 170}, {202, 202, 202}, {206, 186, 226},
    {240, 196, 142}, {182, 226, 210}, {226, 162, 186}, {226, 210, 160}, {162, 210, 230},
};

// A rounded rectangle around (cx, cy); a circle when both half sizes equal the radius.
struct Shape {
    double cx, cy, halfWidth, halfHeight, radius;
};

// Signed distance of (x, y) to the shape's outline, negative inside.
double Distance(const Shape& s, double x, double y)
{
    const double qx = std::abs(x - s.cx) - (s.halfWidth - s.radius);
    const double qy = std::abs(y - s.cy) - (s.halfHeight - s.radius);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           s.radius;
}

double Clamp01(double v)
{
    return std::min(std::max(v, 0.0), 1.0);
}

OrgImage Transparent(int width, int height)
{
    OrgImage image(width, height);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), static_cast<size_t>(width) * height, 0);
    return image;
}

// Lays `c` with opacity `a` over the pixel.
void Blend(OrgImage& image, int x, int y, const Colour& c, double a)
{
    if (a <= 0)
        return;
    unsigned char* rgb = image.GetData() + 3 * (static_cast<size_t>(y) * image.GetWidth() + x);
    unsigned char& alpha = image.GetAlpha()[static_cast<size_t>(y) * image.GetWidth() + x];
    const double below = alpha / 255.0 * (1 - a);
    const double out = a + below;
    const double src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        const double v = (std::min(src[i], 255.0) * a + rgb[i] * below) / out;
        rgb[i] = static_cast<unsigned char>(std::lround(std::min(v, 255.0)));
    }
    alpha = static_cast<unsigned char>(std::lround(out * 255));
}

// A domed face with a soft shadow below right, a darker rim and, when
// `groove` > 0, a groove that far inside the rim.
void PaintFace(OrgImage& image, const Shape& s, const Colour& base, double light, double groove)
{
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double shadow = Distance(s, px - 1.5, py - 2.0);
            Blend(image, x, y, Colour{0, 0, 0}, 0.3 * Clamp01(0.5 - shadow / 2.0));
            const double d = Distance(s, px, py);
            const double cover = Clamp01(0.5 - d);
            if (cover <= 0)
                continue;
            const double lx = (px - (s.cx - 0.4 * s.halfWidth)) / (1.6 * s.halfWidth);
            const double ly = (py - (s.cy - 0.4 * s.halfHeight)) / (1.6 * s.halfHeight);
            double f = light * (1.0 - 0.35 * std::min(1.0, std::hypot(lx, ly)));
            if (d > -2.0)
                f *= 0.72;
            if (groove > 0 && d > -groove - 1.5 && d < -groove)
                f *= 0.8;
            Blend(image, x, y, Colour{base.r * f, base.g * f, base.b * f}, cover);
        }
    }
}

// Drawstop face `index` (style * 4 + picture * 2 + on): round knobs for the
// even styles, tablets for the odd ones; the second picture has a groove.
// The face is centred where the caption goes, so a face whose caption moves
// when drawn moves with it.
OrgImage DrawstopFace(int index)
{
    const int style = index / 4;
    const bool second = (index / 2) % 2 == 1;
    const bool on = index % 2 == 1;
    // A caption that reaches past the cell keeps the face inside it, full size.
    const double cx = std::clamp(DefaultDrawstopImageOffset(index, 0) + CaptionWidth / 2, 25.0,
                                 CellWidth - 3 - 24.0);
    const double cy = std::max(DefaultDrawstopImageOffset(index, 1) + CaptionHeight / 2, 25.0);
    const double size = std::min({29.0, cx - 1, CellWidth - 3 - cx, cy - 1, CellHeight - 3 - cy});
    const int width = std::clamp(static_cast<int>(std::ceil(cx + size + 3)), 55, CellWidth);
    const int height = std::clamp(static_cast<int>(std::ceil(cy + size + 3)), 55, CellHeight);
    const bool tablet = style % 2 == 1;
    const Shape shape{cx, cy, tablet ? size * 0.8 : size, size, tablet ? 7.0 : size};
    OrgImage image = Transparent(width, height);
    PaintFace(image, shape, FaceColours[style], on ? 1.12 : 0.86, second ? 6.0 : 0.0);
    return image;
}

// The small cells' face: its caption sits lower when the stop is drawn.
OrgImage SmallFace(bool on)
{
    OrgImage image = Transparent(SmallCellWidth, CellHeight);
    const double cy = (on ? 7 : -2) + CaptionHeight / 2;
    PaintFace(image, Shape{25, cy, 23, 23, 23}, FaceColours[0], on ? 1.12 : 0.86, 0.0);
    return image;
}

// Button pair n: round for the first seven, square after; lit is bright.
OrgImage Button(int n, bool lit)
{
    const double half = 13.5;
    const Shape shape{15.5, 15.5, half, half, n < ButtonPairs / 2 ? half : 5.0};
    OrgImage image = Transparent(32, 32);
    PaintFace(image, shape, FaceColours[(n * 2) % StyleCount], lit ? 1.2 : 0.75, 0.0);
    return image;
}

OrgImage Plate(int n)
{
    const bool wide = n >= PlateCount - WidePlates;
    const int width = wide ? 80 : 78;
    const int height = wide ? 25 : 22;
    const Shape shape{width / 2.0 - 1, height / 2.0 - 1, width / 2.0 - 2, height / 2.0 - 2, 4.0};
    OrgImage image = Transparent(width, height);
    PaintFace(image, shape, FaceColours[(n * 4 + 2) % StyleCount], 1.1, 3.0);
    return image;
}

OrgImage Dimmed(const OrgImage& face)
{
    return face.ConvertToGreyscale(0.2, 0.2, 0.2);
}

struct Pictures {
    OrgImage buttons[2 * ButtonPairs];
    OrgImage plates[PlateCount];
    OrgImage faces[FaceCount];
    OrgImage dimmedFaces[FaceCount];
    OrgImage smallFaces[2];
    OrgImage dimmedSmallFaces[2];

    Pictures()
    {
        for (int i = 0; i < 2 * ButtonPairs; ++i)
            buttons[i] = Button(i / 2, i % 2 == 1);
        for (int i = 0; i < PlateCount; ++i)
            plates[i] = Plate(i);
        for (int i = 0; i < FaceCount; ++i) {
            faces[i] = DrawstopFace(i);
            dimmedFaces[i] = Dimmed(faces[i]);
        }
        for (int i = 0; i < 2; ++i) {
            smallFaces[i] = SmallFace(i == 1);
            dimmedSmallFaces[i] = Dimmed(smallFaces[i]);
        }
    }
};

} // namespace

void FillBuiltInImages(OrgFile& organ)
{
    static const Pictures pictures;
    for (int i = 0; i < 2 * ButtonPairs; ++i)
        organ.ButtonImages[i] = pictures.buttons[i];
    for (int i = 0; i < PlateCount; ++i)
        organ.PlateImages[i] = pictures.plates[i];
    for (int i = 0; i < FaceCount; ++i) {
        organ.DrawstopImages[i] = pictures.faces[i];
        organ.DrawstopImagesGrey[i] = pictures.dimmedFaces[i];
        organ.DrawstopImageOffsets[i][0] = DefaultDrawstopImageOffset(i, 0);
        organ.DrawstopImageOffsets[i][1] = DefaultDrawstopImageOffset(i, 1);
    }
    for (int i = 0; i < 2; ++i) {
        organ.AuxDrawstopImages[i] = pictures.smallFaces[i];
        organ.AuxDrawstopImagesGrey[i] = pictures.dimmedSmallFaces[i];
    }
}

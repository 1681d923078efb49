// The console pictures every organ starts with: each table filled with
// pictures of the sizes the painting expects, faces under their captions,
// dimmed copies in grey, and a drawstop of the demo organ painted with one.
#include "files/OrgFileLoadSupport.h"
#include "support/CanvasPaint.h"
#include "console/OrgImages.h"

#include "DemoOrgan.h"

#include "files/OrgBuiltInImages.h"
#include "files/OrgDispWriter.h"
#include "foundation/OrgConfig.h"
#include "model/OrgControlHooks.h"
#include "support/DemoOrganCopy.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <string>

namespace {

using namespace load_test;

// A pixel counts as opaque only when the image carries an alpha channel and that pixel's alpha is
// exactly 255, so half-transparent edge pixels and images without alpha never count.
bool Opaque(const wxImage& image, int x, int y)
{
    return image.HasAlpha() && image.GetAlpha(x, y) == 255;
}

// Counts fully opaque pixels over the whole image to show that something was drawn. For a 32 x 32
// button, 1024 pixels, the threshold of 400 used below asks for roughly two fifths of it.
int OpaquePixels(const wxImage& image)
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            n += Opaque(image, x, y) ? 1 : 0;
    return n;
}

void ExpectSize(const OrgImage& bitmap, int width, int height, const std::string& what)
{
    // An ASSERT failure here only returns from this helper, so the caller's loop goes on with the
    // next picture; the size checks are skipped only for a picture that is not valid.
    ASSERT_TRUE(bitmap.IsOk()) << what;
    EXPECT_EQ(bitmap.GetWidth(), width) << what;
    EXPECT_EQ(bitmap.GetHeight(), height) << what;
}

// The colour face and its dimmed copy: same size and outline, the copy grey
// and not the same picture.
void ExpectDimmedCopy(const OrgImage& face, const OrgImage& grey, const std::string& what)
{
    const wxImage colour = ToWxImage(face);
    const wxImage dimmed = ToWxImage(grey);
    // Both images must have equal sizes before the pixel loop, because the loop walks the colour
    // image's bounds and reads the same coordinates from the grey one.
    ASSERT_EQ(dimmed.GetSize(), colour.GetSize()) << what;
    bool differs = false;
    for (int y = 0; y < colour.GetHeight(); ++y) {
        for (int x = 0; x < colour.GetWidth(); ++x) {
            // Equal alpha at every pixel means the grey copy has exactly the face's outline. Fully
            // transparent pixels are then skipped, since their colour is never seen.
            ASSERT_EQ(dimmed.GetAlpha(x, y), colour.GetAlpha(x, y)) << what;
            if (dimmed.GetAlpha(x, y) == 0)
                continue;
            // Grey means red, green and blue are equal at every visible pixel, checked in two
            // steps.
            ASSERT_EQ(dimmed.GetRed(x, y), dimmed.GetGreen(x, y)) << what;
            ASSERT_EQ(dimmed.GetGreen(x, y), dimmed.GetBlue(x, y)) << what;
            // Only red and blue are compared with the colour face. One visible pixel that differs
            // in either channel is enough.
            differs = differs || dimmed.GetRed(x, y) != colour.GetRed(x, y) ||
                      dimmed.GetBlue(x, y) != colour.GetBlue(x, y);
        }
    }
    // A grey copy that is pixel for pixel the colour face fails here, even if the face were
    // already grey.
    EXPECT_TRUE(differs) << what;
}

TEST(BuiltInImagesGui, EveryTableIsFilledWithPicturesOfItsSize)
{
    PELMORA_REQUIRE_GUI();
    OrgFile organ;
    FillBuiltInImages(organ);

    // All 28 button pictures must be 32 x 32 and mostly opaque; the index goes into each failure
    // message.
    for (int i = 0; i < 28; ++i) {
        ExpectSize(organ.ButtonImages[i], 32, 32, "button " + std::to_string(i));
        EXPECT_GT(OpaquePixels(ToWxImage(organ.ButtonImages[i])), 400) << i;
    }
    // The buttons come in pairs: an even index and the odd one after it. The red channel at the
    // centre pixel (16, 16) must differ between the two halves of each of the 14 pairs.
    for (int i = 0; i < 14; ++i)
        EXPECT_NE(ToWxImage(organ.ButtonImages[2 * i]).GetRed(16, 16),
                  ToWxImage(organ.ButtonImages[2 * i + 1]).GetRed(16, 16))
            << "pair " << i << ": lit differs from unlit";
    // The 13 plates come in two sizes. A plate 80 wide must be 25 high, every other plate must be
    // 78 x 22, and exactly three may be the wide kind.
    int wide = 0;
    for (int i = 0; i < 13; ++i) {
        const OrgImage& plate = organ.PlateImages[i];
        ASSERT_TRUE(plate.IsOk()) << i;
        wide += plate.GetWidth() == 80 ? 1 : 0;
        if (plate.GetWidth() == 80)
            EXPECT_EQ(plate.GetHeight(), 25) << i;
        else
            ExpectSize(plate, 78, 22, "plate " + std::to_string(i));
    }
    EXPECT_EQ(wide, 3);
    EXPECT_EQ(organ.PlateImages[0].GetWidth(), 78) << "the first plate fits a label's 78 x 22";

    // Each of the 60 drawstop faces must lie between 55 and 78 pixels wide and between 55 and 69
    // high.
    for (int i = 0; i < 60; ++i) {
        const std::string what = "face " + std::to_string(i);
        const OrgImage& face = organ.DrawstopImages[i];
        ASSERT_TRUE(face.IsOk()) << what;
        EXPECT_GE(face.GetWidth(), 55) << what;
        EXPECT_LE(face.GetWidth(), 78) << what << ": wider than a drawstop cell";
        EXPECT_GE(face.GetHeight(), 55) << what;
        EXPECT_LE(face.GetHeight(), 69) << what;
        // The caption is written over the face: the middle of its box is covered.
        const int dx = DefaultDrawstopImageOffset(i, 0);
        const int dy = DefaultDrawstopImageOffset(i, 1);
        // The offsets table that FillBuiltInImages fills must match DefaultDrawstopImageOffset on
        // both axes. The point 25 right of and 32 below that offset is where the caption box's
        // middle is checked.
        EXPECT_EQ(organ.DrawstopImageOffsets[i][0], dx) << what;
        EXPECT_EQ(organ.DrawstopImageOffsets[i][1], dy) << what;
        const wxImage image = ToWxImage(face);
        EXPECT_TRUE(Opaque(image, dx + 25, dy + 32)) << what;
        // The face is not a full rectangle: its top-left pixel is transparent, so the drawstop's
        // background shows there.
        EXPECT_FALSE(Opaque(image, 0, 0)) << what << ": the corner stays transparent";
        ExpectDimmedCopy(face, organ.DrawstopImagesGrey[i], what);
    }
    // The two auxiliary faces have one fixed size, 50 x 69. Their centre (25, 35) must be opaque,
    // and each must have a grey copy like the main faces.
    for (int i = 0; i < 2; ++i) {
        const std::string what = "small face " + std::to_string(i);
        ExpectSize(organ.AuxDrawstopImages[i], 50, 69, what);
        EXPECT_TRUE(Opaque(ToWxImage(organ.AuxDrawstopImages[i]), 25, 35)) << what;
        ExpectDimmedCopy(organ.AuxDrawstopImages[i], organ.AuxDrawstopImagesGrey[i], what);
    }
}

TEST(BuiltInImagesGui, DemoDrawstopIsPaintedWithItsFace)
{
    // Loading the demo organ needs the surrounding pieces in place: settings with a temporary user
    // folder, a scripted progress factory, a recording frame and the global organ pointer. Load
    // returns an empty string on success.
    PELMORA_REQUIRE_GUI();
    TempDir dir;
    const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    TestSettings settings;
    TempDir userDir;
    settings.Store().Write("UserPath", wxString::FromUTF8(userDir.Path()));
    settings.Open();
    ProgressScript script;
    ScopedProgressFactory factory{script};
    RecordingFrame frame;
    g_orgConfig->SetPipesFileNotExist(0);
    auto organ = std::make_unique<OrgFile>();
    theOrgan = organ.get();
    ASSERT_EQ(organ->Load(wxString::FromUTF8(demo.dispPath), wxString(), false), "");

    // The grid's top and jamb positions place the drawstop cell away from the canvas origin. The
    // asserts below make sure its rectangle starts at positive x and y.
    OrgDrawstopGrid& grid = ControlHooks().drawstopGrid;
    grid.drawstopTop = 20;
    grid.leftJambLeft = 10;
    grid.rightJambLeft = 300;
    OrgStop& stop = *organ->Manuals[1].stops[0];
    stop.displayed = true;
    stop.caption.clear(); // what is painted is the face alone
    stop.UpdateRect();
    const OrgRect16 r = stop.GetRect();
    ASSERT_GT(r.x, 0);
    ASSERT_GT(r.y, 0);

    // Magenta serves as the background: any pixel in the cell that is not exactly this colour was
    // painted by the drawstop.
    const wxColour background(255, 0, 255);
    // A 24-bit canvas has no alpha, so the painted result can be read back as plain colours. It
    // reaches 10 pixels past the cell's right and bottom edges.
    wxBitmap canvas(r.x + r.width + 10, r.y + r.height + 10, 24);
    {
        wxMemoryDC dc(canvas);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        PaintOn(stop, 0, 0, &dc);
        // The bitmap is released from the memory DC before it is converted, so the image reads the
        // finished drawing.
        dc.SelectObject(wxNullBitmap);
    }
    const wxImage painted = canvas.ConvertToImage();
    int covered = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            covered += wxColour(painted.GetRed(x, y), painted.GetGreen(x, y),
                                painted.GetBlue(x, y)) != background;
    // More than a third of the cell's pixels must be covered. For a 60 x 60 cell that is more than
    // 1200.
    EXPECT_GT(covered, r.width * r.height / 3) << "a face covers much of the cell";
    // Under the middle of where the caption goes.
    const int style = stop.buttonStyle != 0 ? stop.buttonStyle - 1 : organ->DispButtonStyle;
    // A nonzero buttonStyle on the stop is its own style stored one-based, otherwise the organ's
    // style is used. The face index is style * 4 + (imageNum - 1) * 2, plus 1 when the on-state
    // differs from invertedDisplay. For example, style 2, imageNum 2, on and not inverted gives 8
    // + 2 + 1 = 11. The bounds match the 60 faces.
    const int face = style * 4 + (stop.imageNum - 1) * 2 + (stop.IsOn() != stop.invertedDisplay);
    ASSERT_GE(face, 0);
    ASSERT_LT(face, 60);
    // The same caption-middle point as in the table test, shifted into the cell by the chosen
    // face's offsets.
    const int cx = r.x + organ->DrawstopImageOffsets[face][0] + 25;
    const int cy = r.y + organ->DrawstopImageOffsets[face][1] + 32;
    EXPECT_NE(wxColour(painted.GetRed(cx, cy), painted.GetGreen(cx, cy), painted.GetBlue(cx, cy)),
              background);
}

} // namespace

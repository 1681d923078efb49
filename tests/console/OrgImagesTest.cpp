/*
 * Checks the conversions between encoded bytes, wxImage, wxBitmap and OrgImage. A tiny PNG is
 * encoded in memory and decoded again through ImageFromMemory and BitmapFromMemory; garbage,
 * truncated and empty input must still give a non-null image that is not ok. A 16 x 9 picture with
 * varied colours and an optional alpha plane or mask is sent through ToOrgImage and ToWxImage, and
 * through OrgImage's greyscale conversion, then compared byte for byte with wxImage's own result.
 * The last test checks that the cached native form is dropped by a pixel write and is not carried
 * into copies.
 */
#include "console/OrgImages.h"

#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A 3 x 2 PNG with a red, a green and a blue pixel in its first row.
std::vector<unsigned char> SmallPng()
{
    // SaveFile needs a PNG handler, so one is added, and only when none is registered yet; the
    // image handler list takes ownership of it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // The constructor clears the picture to black, so the second row stays (0, 0, 0).
    wxImage image(3, 2);
    image.SetRGB(0, 0, 255, 0, 0);
    image.SetRGB(1, 0, 0, 255, 0);
    image.SetRGB(2, 0, 0, 0, 255);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    // GetSize is the number of bytes written so far, which is the whole encoded file.
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(OrgImages, ImageFromMemoryDecodesPng)
{
    const std::vector<unsigned char> png = SmallPng();
    // A PNG signature alone is 8 bytes, so this proves the encoder wrote more than a header.
    ASSERT_GT(png.size(), 8u);
    // The caller owns the returned image, so the unique_ptr deletes it.
    std::unique_ptr<wxImage> image(ImageFromMemory(png.data(), png.size()));
    ASSERT_TRUE(image && image->IsOk());
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(image->GetRed(0, 0), 255);
    EXPECT_EQ(image->GetGreen(1, 0), 255);
    EXPECT_EQ(image->GetBlue(2, 0), 255);
    // Pixel (2, 0) is pure blue, so a zero red shows the channels were not swapped or mixed.
    EXPECT_EQ(image->GetRed(2, 0), 0);
}

TEST(OrgImages, BytesThatAreNoPngGiveAnInvalidImage)
{
    wxLogNull quiet; // the framework reports the decoding error
    const std::vector<unsigned char> png = SmallPng();
    const unsigned char garbage[] = "no picture at all";
    std::unique_ptr<wxImage> fromGarbage(ImageFromMemory(garbage, sizeof garbage));
    // Half the bytes keeps a valid signature but cuts the data off partway through.
    std::unique_ptr<wxImage> truncated(ImageFromMemory(png.data(), png.size() / 2));
    // Even with no bytes at all, a non-null image object is expected, just not an ok one.
    std::unique_ptr<wxImage> empty(ImageFromMemory(nullptr, 0));
    for (wxImage* image : {fromGarbage.get(), truncated.get(), empty.get()}) {
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->IsOk());
    }
}

TEST(OrgImagesGui, BitmapFromMemoryDecodesPng)
{
    PELMORA_REQUIRE_GUI();
    const std::vector<unsigned char> png = SmallPng();
    const wxBitmap bitmap = BitmapFromMemory(png.data(), png.size());
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    const wxImage back = bitmap.ConvertToImage();
    EXPECT_EQ(back.GetGreen(1, 0), 255);

    wxLogNull quiet;
    // The text starts like a PNG signature, so the failure has to come from the data after it.
    const unsigned char garbage[] = "\x89PNG but not really";
    EXPECT_FALSE(BitmapFromMemory(garbage, sizeof garbage).IsOk());
}

namespace {

// A 16 x 9 picture whose pixels run through many values, with an alpha plane
// or a mask colour as asked.
wxImage Varied(bool alpha, bool mask)
{
    // Red is x * 17, which runs from 0 to 255 over the 16 columns. Green is y * 31 and blue is (x
    // * y * 7) % 256; at (3, 5) this gives 51, 155 and 105.
    wxImage image(16, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 17), static_cast<unsigned char>(y * 31),
                         static_cast<unsigned char>((x * y * 7) % 256));
    if (alpha) {
        // The alpha is (x + y) * 13, cast to a byte, so (3, 5) gets 104 and the larger sums wrap
        // around.
        image.InitAlpha();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 16; ++x)
                image.SetAlpha(x, y, static_cast<unsigned char>((x + y) * 13));
    }
    if (mask)
        image.SetMaskColour(34, 62, 28); // the pixel at (2, 2)
    return image;
}

// The size and the two plane flags are checked with ASSERT, which leaves the function on failure,
// so the raw buffers are compared only when they are the same shape.
void ExpectSamePixels(const wxImage& a, const wxImage& b, const char* what)
{
    ASSERT_EQ(a.GetSize(), b.GetSize()) << what;
    ASSERT_EQ(a.HasAlpha(), b.HasAlpha()) << what;
    ASSERT_EQ(a.HasMask(), b.HasMask()) << what;
    const size_t pixels = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
    // The RGB buffer holds 3 bytes per pixel and the alpha buffer holds 1.
    EXPECT_TRUE(std::equal(a.GetData(), a.GetData() + 3 * pixels, b.GetData())) << what;
    if (a.HasAlpha())
        EXPECT_TRUE(std::equal(a.GetAlpha(), a.GetAlpha() + pixels, b.GetAlpha())) << what;
    if (a.HasMask()) {
        EXPECT_EQ(a.GetMaskRed(), b.GetMaskRed()) << what;
        EXPECT_EQ(a.GetMaskGreen(), b.GetMaskGreen()) << what;
        EXPECT_EQ(a.GetMaskBlue(), b.GetMaskBlue()) << what;
    }
}

} // namespace

TEST(OrgImages, PlainPicturesKeepPixelsAlphaAndMaskBothWays)
{
    const struct {
        const char* what;
        bool alpha, mask;
    } cases[] = {{"opaque", false, false}, {"alpha", true, false}, {"mask", false, true}};
    for (const auto& c : cases) {
        const wxImage image = Varied(c.alpha, c.mask);
        const OrgImage picture = ToOrgImage(image);
        ASSERT_TRUE(picture.IsOk()) << c.what;
        EXPECT_EQ(picture.HasAlpha(), c.alpha) << c.what;
        EXPECT_EQ(picture.HasMask(), c.mask) << c.what;
        // (3, 5) takes its colours from Varied; alpha is 104 with an alpha plane and opaque 255
        // without one.
        EXPECT_EQ(picture.GetPixel(3, 5), OrgColour(51, 155, 105, c.alpha ? 104 : 255)) << c.what;
        ExpectSamePixels(ToWxImage(picture), image, c.what);
    }
    // Default-constructed images are invalid in both directions.
    EXPECT_FALSE(ToOrgImage(wxImage()).IsOk());
    EXPECT_FALSE(ToWxImage(OrgImage()).IsOk());
}

TEST(OrgImages, GreyscaleMatchesTheFrameworksPixelForPixel)
{
    // The dimmed drawstop faces were made by the framework before: the plain
    // pictures must give the same pixels, masked ones and alpha included.
    for (const bool alpha : {false, true}) {
        for (const bool mask : {false, true}) {
            // Varied never combines an alpha plane with a mask, so that pair is skipped.
            if (alpha && mask)
                continue;
            const wxImage image = Varied(alpha, mask);
            for (const double w : {0.2, 0.299, 0.5}) {
                SCOPED_TRACE(testing::Message() << "alpha " << alpha << " mask " << mask << " weight " << w);
                // wxImage's own greyscale result is the reference, computed here for each red
                // weight against the fixed green and blue weights.
                const wxImage expected = image.ConvertToGreyscale(w, 0.587, 0.114);
                ExpectSamePixels(ToWxImage(ToOrgImage(image).ConvertToGreyscale(w, 0.587, 0.114)),
                                 expected, "greyscale");
            }
        }
    }
}

TEST(OrgImages, ChangingPixelsDropsTheCachedFormButCopiesStartWithoutOne)
{
    OrgImage picture(4, 4);
    // NativeCache returns a settable reference; any shared pointer will do as a marker here.
    picture.NativeCache() = std::make_shared<int>(1);
    const OrgImage copy = picture;
    EXPECT_FALSE(copy.NativeCache()) << "a copy makes its own";
    EXPECT_TRUE(picture.NativeCache());
    // Writing through GetData counts as a pixel change.
    picture.GetData()[0] = 9;
    EXPECT_FALSE(picture.NativeCache()) << "changed pixels need a new form";
    // The copy kept the old first byte, so the write did not reach it.
    EXPECT_NE(picture, copy);
}

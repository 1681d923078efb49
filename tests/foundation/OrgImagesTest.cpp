/*
 * Checks that ImageFromMemory and BitmapFromMemory turn PNG bytes held in memory into a wxImage or
 * wxBitmap. SmallPng encodes a tiny image with known pixels through wxWidgets' own PNG handler,
 * and the tests read the size and colours back from the result. Bytes that are not a whole PNG,
 * including an empty buffer, must give an image object that exists but is not ok, not a null
 * pointer.
 */
#include "foundation/OrgImages.h"

#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <memory>
#include <vector>

namespace {

// A 3 x 2 PNG with a red, a green and a blue pixel in its first row.
std::vector<unsigned char> SmallPng()
{
    // SaveFile with wxBITMAP_TYPE_PNG needs the handler registered, and each test calls this
    // helper, so the handler is added only when it is not already there.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(3, 2);
    image.SetRGB(0, 0, 255, 0, 0);
    image.SetRGB(1, 0, 0, 255, 0);
    image.SetRGB(2, 0, 0, 0, 255);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(OrgImages, ImageFromMemoryDecodesPng)
{
    const std::vector<unsigned char> png = SmallPng();
    ASSERT_GT(png.size(), 8u);
    std::unique_ptr<wxImage> image(ImageFromMemory(png.data(), png.size()));
    ASSERT_TRUE(image && image->IsOk());
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(image->GetRed(0, 0), 255);
    EXPECT_EQ(image->GetGreen(1, 0), 255);
    EXPECT_EQ(image->GetBlue(2, 0), 255);
    EXPECT_EQ(image->GetRed(2, 0), 0);
}

TEST(OrgImages, BytesThatAreNoPngGiveAnInvalidImage)
{
    wxLogNull quiet; // the framework reports the decoding error
    const std::vector<unsigned char> png = SmallPng();
    const unsigned char garbage[] = "no picture at all";
    std::unique_ptr<wxImage> fromGarbage(ImageFromMemory(garbage, sizeof garbage));
    // Half of the encoded bytes cuts the stream inside its data, so decoding must fail instead of
    // giving a partial image.
    std::unique_ptr<wxImage> truncated(ImageFromMemory(png.data(), png.size() / 2));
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
    // Starting with the PNG signature makes the bytes look like a PNG at first, so the failure has
    // to come from the content that follows it.
    const unsigned char garbage[] = "\x89PNG but not really";
    EXPECT_FALSE(BitmapFromMemory(garbage, sizeof garbage).IsOk());
}

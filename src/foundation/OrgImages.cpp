/*
 * Converts between the framework's wxImage and OrgImage by copying the colour bytes, the alpha
 * plane and the mask colour across. Both PNG entry points decode through one helper, giving either
 * an image or a screen-depth bitmap. ScaleImageToFit repeats the fitting arithmetic of the
 * OrgImage version but rescales the wxImage itself in high quality.
 */
#include "foundation/OrgImages.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

void DecodePng(const void* data, size_t size, wxImage& image)
{
    // The application registers the handler at start-up; registering it here
    // too keeps the helper usable before that and in tests.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // The handler is registered before this check, so even a null or empty call leaves PNG
    // decoding available; the image then stays not valid.
    if (!data || size == 0)
        return;
    wxMemoryInputStream stream(data, size);
    image.LoadFile(stream, wxBITMAP_TYPE_PNG);
}

} // namespace

OrgImage ToOrgImage(const wxImage& image)
{
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return OrgImage();
    OrgImage picture(image.GetWidth(), image.GetHeight());
    // Both forms store pixels row by row without padding. The colour bytes therefore copy in one
    // run of 3 * width * height, and alpha in one run of width * height.
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    std::copy_n(image.GetData(), 3 * pixels, picture.GetData());
    if (image.HasAlpha()) {
        picture.InitAlpha();
        std::copy_n(image.GetAlpha(), pixels, picture.GetAlpha());
    }
    if (image.HasMask())
        picture.SetMaskColour(
            OrgColour(image.GetMaskRed(), image.GetMaskGreen(), image.GetMaskBlue()));
    return picture;
}

wxImage ToWxImage(const OrgImage& picture)
{
    if (!picture.IsOk())
        return wxImage();
    // The third argument skips clearing the new buffer, which the copy below fills completely.
    wxImage image(picture.GetWidth(), picture.GetHeight(), false);
    const size_t pixels = static_cast<size_t>(picture.GetWidth()) * picture.GetHeight();
    std::copy_n(picture.GetData(), 3 * pixels, image.GetData());
    if (picture.HasAlpha()) {
        image.InitAlpha();
        std::copy_n(picture.GetAlpha(), pixels, image.GetAlpha());
    }
    if (picture.HasMask()) {
        const OrgColour mask = picture.GetMaskColour();
        image.SetMaskColour(mask.red, mask.green, mask.blue);
    }
    return image;
}

wxImage* ImageFromMemory(const void* data, size_t size)
{
    // The image is allocated even when decoding fails, so the caller always receives a non-null
    // pointer to delete.
    auto* image = new wxImage;
    DecodePng(data, size, *image);
    return image;
}

wxBitmap BitmapFromMemory(const void* data, size_t size)
{
    wxImage image;
    DecodePng(data, size, image);
    // A failed decode returns an empty bitmap instead of converting an invalid image.
    if (!image.IsOk())
        return wxBitmap();
    return wxBitmap(image, wxBITMAP_SCREEN_DEPTH);
}

void ScaleImageToFit(wxImage& image, int width, int height)
{
    const int imageWidth = image.IsOk() ? image.GetWidth() : 0;
    const int imageHeight = image.IsOk() ? image.GetHeight() : 0;
    if (width == 0 || height == 0 || imageWidth <= 0 || imageHeight <= 0)
        return;
    if (imageWidth == width && imageHeight == height)
        return;
    int64_t targetWidth;
    int64_t targetHeight;
    if (width >= 0 && height >= 0) {
        targetWidth = width;
        // This is the same arithmetic as the OrgImage version: 400 x 200 into 100 x 100 becomes
        // 100 x 50, while a negative side such as -30 x 40 asks for exactly 30 x 40.
        targetHeight = int64_t(width) * imageHeight / imageWidth;
        if (targetHeight > height) {
            targetHeight = height;
            targetWidth = int64_t(height) * imageWidth / imageHeight;
        }
    } else {
        targetWidth = std::abs(int64_t(width));
        targetHeight = std::abs(int64_t(height));
    }
    // A very long or tall image would otherwise lose a side altogether.
    targetWidth = std::clamp<int64_t>(targetWidth, 1, std::numeric_limits<int>::max());
    targetHeight = std::clamp<int64_t>(targetHeight, 1, std::numeric_limits<int>::max());
    if (targetWidth == imageWidth && targetHeight == imageHeight)
        return;
    // High quality is requested here because this overload calls the framework directly rather
    // than going through the codec.
    image.Rescale(static_cast<int>(targetWidth), static_cast<int>(targetHeight),
                  wxIMAGE_QUALITY_HIGH);
}

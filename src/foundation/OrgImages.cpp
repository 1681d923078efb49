#include "foundation/OrgImages.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>

namespace {

void DecodePng(const void* data, size_t size, wxImage& image)
{
    // The application registers the handler at start-up; registering it here
    // too keeps the helper usable before that and in tests.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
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
    auto* image = new wxImage;
    DecodePng(data, size, *image);
    return image;
}

wxBitmap BitmapFromMemory(const void* data, size_t size)
{
    wxImage image;
    DecodePng(data, size, image);
    if (!image.IsOk())
        return wxBitmap();
    return wxBitmap(image, wxBITMAP_SCREEN_DEPTH);
}

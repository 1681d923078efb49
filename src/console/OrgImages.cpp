#include "console/OrgImages.h"

#include "foundation/OrgImageCodec.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdint>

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

namespace {

class WxImageCodec final : public OrgImageCodec {
public:
    OrgImage LoadFile(const wxString& path) override
    {
        // PNG, the usual format, is made sure of for callers that run before
        // the program registers its handlers.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // The caller's own report says what went wrong; the image handlers'
        // messages would add a second one.
        wxLogNull quiet;
        wxImage image;
        // Only plain files: a device or a pipe named here must not stall a load.
        if (path.empty() || !wxFileName::FileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_ANY))
            return OrgImage();
        return ToOrgImage(image);
    }

    OrgImage Rescale(const OrgImage& picture, int width, int height) override
    {
        if (!picture.IsOk())
            return picture;
        return ToOrgImage(ToWxImage(picture).Scale(width, height, wxIMAGE_QUALITY_HIGH));
    }

    OrgImage Greyscale(const OrgImage& picture, double red, double green, double blue) override
    {
        if (!picture.IsOk())
            return picture;
        return ToOrgImage(ToWxImage(picture).ConvertToGreyscale(red, green, blue));
    }
};

} // namespace

void InstallImageCodec()
{
    static WxImageCodec codec;
    SetRealImageCodec(&codec);
}

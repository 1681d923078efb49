#include "foundation/OrgImages.h"

#include <wx/image.h>
#include <wx/mstream.h>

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

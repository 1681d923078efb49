/*
 * Reads pixels straight from the X server through GDK calls found at run time and copies them into
 * a wxImage. GrabWindow and KeepWindowPicture both go through GrabScreen, while
 * WherePicturesDiffer compares any two images on its own.
 */
#include "support/ScreenGrab.h"

#include <wx/filename.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <cstring>
#include <sstream>

namespace {

// The toolkit's own calls, looked up in the running program (which links
// them already), so that no toolkit header is needed.
template <typename T> T Lookup(const char* name)
{
    // A name that is not found gives a null pointer, which the caller checks before calling.
    return reinterpret_cast<T>(dlsym(RTLD_DEFAULT, name));
}

} // namespace

// Read through the toolkit's root window each time: a screen device context
// keeps serving what it read first, so it cannot show a change.
wxImage GrabScreen(const wxRect& rect)
{
    if (rect.IsEmpty())
        return wxImage();
    // The first six lookups are required; sync and display are optional and only flush the drawing
    // queue first.
    auto root = Lookup<void* (*)()>("gdk_get_default_root_window");
    auto fromWindow = Lookup<void* (*)(void*, int, int, int, int)>("gdk_pixbuf_get_from_window");
    auto pixels = Lookup<unsigned char* (*)(void*)>("gdk_pixbuf_get_pixels");
    auto stride = Lookup<int (*)(void*)>("gdk_pixbuf_get_rowstride");
    auto channels = Lookup<int (*)(void*)>("gdk_pixbuf_get_n_channels");
    auto unref = Lookup<void (*)(void*)>("g_object_unref");
    auto sync = Lookup<void (*)(void*)>("gdk_display_sync");
    auto display = Lookup<void* (*)()>("gdk_display_get_default");
    if (root == nullptr || fromWindow == nullptr || pixels == nullptr || stride == nullptr ||
        channels == nullptr || unref == nullptr)
        return wxImage();
    // Whatever this program drew is on the server before it is read back.
    if (sync != nullptr && display != nullptr && display() != nullptr)
        sync(display());
    void* buffer = fromWindow(root(), rect.x, rect.y, rect.width, rect.height);
    if (buffer == nullptr)
        return wxImage();
    // The wxImage holds three bytes per pixel, row after row, with no alpha.
    wxImage image(rect.width, rect.height, false);
    const unsigned char* source = pixels(buffer);
    const int rowBytes = stride(buffer);
    const int step = channels(buffer);
    unsigned char* target = image.GetData();
    // Rows are addressed by the pixbuf's stride, which may be wider than width times channels, and
    // only the first three channels are copied, so a fourth one is dropped. For example, width 10,
    // four channels and stride 40 put pixel (2,1) at source byte 48 and target byte 36.
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x)
            std::memcpy(target + (y * rect.width + x) * 3, source + y * rowBytes + x * step, 3);
    // The pixbuf is released once copied, since the image keeps its own data.
    unref(buffer);
    return image;
}

wxImage GrabWindow(const wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    // The client area's top-left corner in screen coordinates, with the client size, is the
    // rectangle read.
    return GrabScreen(wxRect(window.ClientToScreen(wxPoint(0, 0)), size));
}

bool KeepWindowPicture(const wxWindow& window, const char* folder, const std::string& name)
{
    const wxImage image = GrabWindow(window);
    if (!image.IsOk())
        return false;
    const wxString where = wxString::FromUTF8(folder);
    wxFileName::Mkdir(where, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The PNG handler is added only when none is registered yet, so repeated calls add just one.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    return image.SaveFile(wxFileName(where, wxString::FromUTF8(name), "png").GetFullPath(),
                          wxBITMAP_TYPE_PNG);
}

std::string WherePicturesDiffer(const wxImage& a, const wxImage& b)
{
    if (a.GetSize() != b.GetSize())
        return "the size";
    wxRect around;
    // One rectangle grows around every differing pixel, so two changes far apart report the whole
    // span between them.
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y))
                around.Union(wxRect(x, y, 1, 1));
    if (around.IsEmpty())
        return {};
    std::ostringstream text;
    text << "x " << around.x << ".." << around.GetRight() << ", y " << around.y << ".."
         << around.GetBottom();
    return text.str();
}

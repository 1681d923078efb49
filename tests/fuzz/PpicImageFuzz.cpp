// Descrambles arbitrary bytes as a ".PPIC" panel picture and decodes them. A
// picture that decodes must have a sane size; scrambling the bytes and
// descrambling them again must give them back unchanged.
#include "FuzzSupport.h"

#include "console/ExImageFiles.h"
#include "files/PpicCipher.h"

#include <wx/image.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <vector>

using fuzz::Check;

// The decoder registers wxWidgets' PNG handler on first use, in the toolkit's
// global list of handlers that an application empties at its end. This target
// has no application object, so it empties the list itself, before the leak
// check that runs at exit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    std::atexit([] { wxImage::CleanUpHandlers(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxLogNull quiet;
    std::vector<uint8_t> bytes(data, data + size);
    ScramblePpic(bytes.data(), bytes.size());
    DescramblePpic(bytes.data(), bytes.size());
    Check(std::equal(bytes.begin(), bytes.end(), data));

    // The input as the scrambled file: descrambled, then decoded.
    wxImage image;
    if (DecodePpicImage(bytes.data(), bytes.size(), image))
        Check(image.IsOk() && image.GetWidth() > 0 && image.GetHeight() > 0);
    else
        Check(!image.IsOk());

    // The input as the PNG that a scrambled file holds.
    std::vector<uint8_t> scrambled(data, data + size);
    ScramblePpic(scrambled.data(), scrambled.size());
    wxImage png;
    DecodePpicImage(scrambled.data(), scrambled.size(), png);
    return 0;
}

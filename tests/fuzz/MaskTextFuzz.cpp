// Reads arbitrary text as a mask text of every width. The mask read must fit
// its width, and its own text must read back as the same mask.
#include "FuzzSupport.h"

#include "combination/OrgMaskText.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    for (int width : {64, 37, 10, 8}) {
        const uint64_t mask = TextToMask(text, width);
        Check(width == 64 || mask >> width == 0);
        const wxString written = MaskToText(mask, width);
        Check(written.empty() == (mask == 0));
        Check(written.empty() || written.length() == static_cast<size_t>((width + 3) / 4));
        Check(TextToMask(written, width) == mask);
    }
    return 0;
}

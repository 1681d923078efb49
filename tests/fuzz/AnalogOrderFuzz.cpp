// Reads arbitrary text as an analog input's order text. Every entry is a level
// 0..31 or the no-level mark, and the text written from it reads back as the
// same order and is written again unchanged.
#include "FuzzSupport.h"

#include "sound/OrgAnalogBits.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    uint8_t order[32];
    ParseAnalogOrder(text, order);
    for (uint8_t entry : order)
        Check(entry <= AnalogNoLevel);
    const wxString written = AnalogOrderText(order);
    Check(written.length() == 32);
    uint8_t again[32];
    ParseAnalogOrder(written, again);
    Check(std::memcmp(order, again, sizeof order) == 0);
    Check(AnalogOrderText(again) == written);
    return 0;
}

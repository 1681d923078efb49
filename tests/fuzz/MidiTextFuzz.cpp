// Checks arbitrary text as a MIDI string the way the settings dialogs do: it
// must answer (no MIDI manager runs here, so nothing could be sent), and a text
// it accepts must stay accepted with blanks around it.
#include "FuzzSupport.h"

#include "sound/OrgSound.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    const wxString error = SendMidiHexText(text, true);
    if (error.empty())
        Check(SendMidiHexText(" " + text + " ", true).empty());
    return 0;
}

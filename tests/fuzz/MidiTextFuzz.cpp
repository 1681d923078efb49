// Checks arbitrary text as a MIDI string the way the settings dialogs do: it
// must answer without sending anything, and a text it accepts must stay
// accepted with blanks around it.
#include "FuzzSupport.h"

#include "midi/MidiOutSeam.h"
#include "sound/OrgSound.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

using fuzz::Check;

namespace {

class CountingOut : public MidiOutSeam {
public:
    void SendShortFirst(uint8_t, uint8_t, uint8_t) override { ++sent; }
    void SendShort(uint8_t, uint8_t, uint8_t) override { ++sent; }
    int sent = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    CountingOut out;
    SetMidiOutSeam(&out);
    const wxString error = SendMidiHexText(text, true);
    Check(out.sent == 0);
    if (error.empty())
        Check(SendMidiHexText(" " + text + " ", true).empty());
    SetMidiOutSeam(nullptr);
    return 0;
}

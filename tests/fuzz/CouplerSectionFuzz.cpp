// Hands arbitrary text to the coupler definition reader as the keys of one
// section. The first byte picks the key form, whether the organ has a pedal,
// its number of manuals and whether the coupler is the organ's bass coupler.
// Every further line "key=value" is one key. The reader must not crash, must
// keep every value in its range and the organ's own bits, and what it read
// must survive a write and a second read unchanged.
#include "files/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgPrompt.h"
#include "model/OrgCoupler.h"

#include <wx/msgdlg.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Answers Yes: ignore every further error, so the whole section is read.
class YesPrompt : public OrgPrompt {
public:
    int ShowMessage(const wxString&, const wxString&, long, wxWindow*) override { return wxYES; }
    OrgCheckedAnswer AskWithCheckBox(const wxString&, const wxString&, const wxString&,
                                     wxWindow*) override
    {
        return {wxOK, false};
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameCoupler(const OrgCoupler& a, const OrgCoupler& b)
{
    return a.couplerFlags == b.couplerFlags && a.destinationManual == b.destinationManual &&
           a.keyShift == b.keyShift && a.firstKey == b.firstKey && a.lastKey == b.lastKey &&
           a.name == b.name && a.number == b.number && a.links == b.links &&
           a.midiKey == b.midiKey && a.midiChannel == b.midiChannel && a.midiType == b.midiType;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static YesPrompt prompt;
    SetPrompt(&prompt);
    if (size < 1)
        return 0;
    OrgFile organ;
    theOrgan = &organ;
    DispKeyMode = data[0] & 1;
    organ.FirstManual = static_cast<int16_t>((data[0] >> 1) & 1 ? 0 : 1);
    organ.LastManual = static_cast<int16_t>(1 + (data[0] >> 2) % 6);
    organ.DispDrawstopCols = 10;
    const bool bass = (data[0] & 0x80) != 0;
    const wxString group = DispKeyMode == 0 ? "Coupler005" : "Cpl5";

    OrgIniFile file;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        const wxString key = wxString::FromUTF8(line.substr(0, eq));
        if (!key.empty())
            file.SetValue(group, key, wxString::FromUTF8(line.substr(eq + 1)));
    }

    OrgIniValues values;
    values.file = &file;
    OrgCoupler coupler;
    coupler.manualIndex = 1;
    if (bass)
        coupler.couplerFlags = OrgCoupler::FlagBass;
    coupler.ReadDefinition(values, group);
    Check(((coupler.couplerFlags & OrgCoupler::FlagBass) != 0) == bass);
    Check((coupler.couplerFlags & OrgCoupler::FlagDiscant) == 0);
    Check(coupler.destinationManual >= organ.FirstManual &&
          coupler.destinationManual <= organ.LastManual);
    Check(coupler.keyShift >= -24 && coupler.keyShift <= 24);
    Check(coupler.firstKey >= 0 && coupler.firstKey <= 127);
    Check(coupler.lastKey >= 0 && coupler.lastKey <= 127);
    Check(coupler.manualIndex == 1);

    OrgIniFile written;
    OrgIniValues writer;
    writer.file = &written;
    coupler.WriteDefinition(writer, group);
    OrgIniValues rereader;
    rereader.file = &written;
    OrgCoupler again;
    again.manualIndex = 1;
    if (bass)
        again.couplerFlags = OrgCoupler::FlagBass;
    again.ReadDefinition(rereader, group);
    // The couple-to-subsequent flags are never written.
    constexpr uint8_t written_bits = OrgCoupler::FlagUnisonOff | OrgCoupler::FlagBass;
    Check((again.couplerFlags & ~written_bits) == 0);
    again.couplerFlags = coupler.couplerFlags;
    Check(SameCoupler(coupler, again));
    theOrgan = nullptr;
    return 0;
}

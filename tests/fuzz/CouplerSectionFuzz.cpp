// Hands arbitrary text to the coupler definition reader as the keys of one
// section. The first byte picks the key form, whether the organ has a pedal,
// its number of manuals and whether the coupler is the organ's bass coupler.
// Every further line "key=value" is one key. The reader must not crash, must
// keep every value in its range and the organ's own bits, and what it read
// must survive a write and a second read unchanged.
#include "FuzzSupport.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"

#include <cstddef>
#include <cstdint>

using fuzz::Check;

namespace {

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
    fuzz::UsePrompt();
    if (size < 1)
        return 0;
    fuzz::TestOrgan organ(data[0]);
    organ->FirstManual = static_cast<int16_t>((data[0] >> 1) & 1 ? 0 : 1);
    organ->LastManual = static_cast<int16_t>(1 + (data[0] >> 2) % 6);
    organ->DispDrawstopCols = 10;
    const bool bass = (data[0] & 0x80) != 0;
    const wxString group = DispKeyMode == 0 ? "Coupler005" : "Cpl5";

    OrgIniFile file;
    fuzz::FillSection(file, group, data + 1, size - 1);

    OrgCoupler coupler;
    coupler.manualIndex = 1;
    if (bass)
        coupler.couplerFlags = OrgCoupler::FlagBass;
    fuzz::ReadFrom(coupler, file, group);
    Check(((coupler.couplerFlags & OrgCoupler::FlagBass) != 0) == bass);
    Check((coupler.couplerFlags & OrgCoupler::FlagDiscant) == 0);
    Check(coupler.destinationManual >= organ->FirstManual &&
          coupler.destinationManual <= organ->LastManual);
    Check(coupler.keyShift >= -24 && coupler.keyShift <= 24);
    Check(coupler.firstKey >= 0 && coupler.firstKey <= 127);
    Check(coupler.lastKey >= 0 && coupler.lastKey <= 127);
    Check(coupler.manualIndex == 1);

    OrgCoupler again;
    again.manualIndex = 1;
    if (bass)
        again.couplerFlags = OrgCoupler::FlagBass;
    fuzz::Reread(coupler, again, group);
    // The couple-to-subsequent flags are never written.
    constexpr uint8_t written_bits = OrgCoupler::FlagUnisonOff | OrgCoupler::FlagBass;
    Check((again.couplerFlags & ~written_bits) == 0);
    again.couplerFlags = coupler.couplerFlags;
    Check(SameCoupler(coupler, again));
    return 0;
}

// Hands arbitrary text to the manual section reader as a small disposition:
// "[name]" lines open a section, "key=value" lines fill it. The first byte
// picks the key form, which manual is read and the organ's manual and
// tremulant counts. Every error is ignored, so the whole section is read with
// its children. The reader must not crash; what it builds must be consistent
// (tremulant entries name existing tremulants, automatic couplers follow the
// definition couplers, stop tables match their pipe counts), and a write and a
// second read must give the same manual.
#include "FuzzSupport.h"

#include "combination/OrgRegSet.h"
#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"

#include <cstddef>
#include <cstdint>

using fuzz::Check;

namespace {

void CheckManual(const OrgManual& m, const OrgFile& organ)
{
    Check(m.logicalKeyCount >= 1 && m.logicalKeyCount <= OrgManual::KeyCount);
    Check(m.firstAccessibleKey >= 1 && m.firstAccessibleKey <= m.logicalKeyCount);
    Check(m.accessibleKeyCount >= 0 && m.accessibleKeyCount <= 85);
    Check(m.midiInput >= 1 && m.midiInput <= 6);
    Check(m.volume >= 20 && m.volume <= 200);
    Check(m.outPort >= 0 && m.outPort <= 5);
    Check(m.tremulantCount >= 0 && m.tremulantCount <= OrgManual::MaxTremulants);
    for (int i = 0; i < m.tremulantCount; ++i)
        Check(m.tremulants[i] >= 1 && m.tremulants[i] <= organ.NumberOfTremulants);
    Check(m.stops.size() <= 90 && m.divisionals.size() <= 32);
    for (const auto& stop : m.stops) {
        Check(stop->manualIndex == m.manualIndex);
        Check(stop->Pipe.size() == static_cast<size_t>(stop->NumberOfLogicalPipes));
    }
    bool automatic = false;
    for (const auto& coupler : m.couplers) {
        Check(coupler->manualIndex == m.manualIndex);
        if (coupler->number > 90) {
            automatic = true;
            Check(!coupler->displayed && coupler->couplerFlags == 0);
        } else {
            Check(!automatic); // definition couplers come first
        }
    }
}

bool SameManual(const OrgManual& a, const OrgManual& b)
{
    if (a.logicalKeyCount != b.logicalKeyCount || a.firstAccessibleKey != b.firstAccessibleKey ||
        a.firstMidiNote != b.firstMidiNote || a.accessibleKeyCount != b.accessibleKeyCount ||
        a.midiInput != b.midiInput || a.keyColourInverted != b.keyColourInverted ||
        a.keyColourWooden != b.keyColourWooden || a.volume != b.volume ||
        a.outPort != b.outPort || a.name != b.name || a.tremulantCount != b.tremulantCount ||
        a.stops.size() != b.stops.size() || a.couplers.size() != b.couplers.size() ||
        a.divisionals.size() != b.divisionals.size())
        return false;
    for (int i = 0; i < a.tremulantCount; ++i)
        if (a.tremulants[i] != b.tremulants[i])
            return false;
    for (size_t i = 0; i < a.stops.size(); ++i)
        if (a.stops[i]->number != b.stops[i]->number || a.stops[i]->name != b.stops[i]->name ||
            a.stops[i]->NumberOfLogicalPipes != b.stops[i]->NumberOfLogicalPipes)
            return false;
    for (size_t i = 0; i < a.couplers.size(); ++i)
        if (a.couplers[i]->number != b.couplers[i]->number ||
            a.couplers[i]->destinationManual != b.couplers[i]->destinationManual ||
            a.couplers[i]->keyShift != b.couplers[i]->keyShift ||
            a.couplers[i]->midiKey != b.couplers[i]->midiKey)
            return false;
    for (size_t i = 0; i < a.divisionals.size(); ++i)
        if (a.divisionals[i]->number != b.divisionals[i]->number)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UsePrompt();
    if (size < 1)
        return 0;
    fuzz::TestOrgan organ(data[0]);
    organ->FirstManual = static_cast<int16_t>((data[0] >> 1) & 1);
    organ->LastManual = static_cast<int16_t>(1 + (data[0] >> 2) % 6);
    organ->NumberOfTremulants = static_cast<int16_t>((data[0] >> 5) & 3);
    organ->NumberOfWindchestGroups = 2;
    organ->DispDrawstopCols = 8;
    const int m = organ->LastManual;
    const wxString section = DispKey(DK_ManualN, m);

    OrgIniFile file;
    fuzz::FillSections(file, "Man", data + 1, size - 1);
    // Without its section the reader only reports the missing keys.
    OrgManual& manual = organ->Manuals[m];
    manual.manualIndex = static_cast<int16_t>(m);
    Check(fuzz::ReadFrom(manual, file, section).empty());
    CheckManual(manual, *organ);

    OrgManual& again = organ->Manuals[m == 6 ? 5 : 6];
    again.manualIndex = static_cast<int16_t>(m);
    Check(fuzz::Reread(manual, again, section).empty());
    Check(SameManual(manual, again));
    return 0;
}

// Hands arbitrary text to the tremulant and windchest-group definition readers
// as the keys of one section. The first byte picks the key form and the
// reader; the second the organ's number of enclosures (0..6) and the third its
// number of tremulants (0..10). Every further line "key=value" is one key.
// The readers must not crash and must keep every value where the program
// relies on it (the period within 150..500, every list entry naming an
// existing enclosure or tremulant), and what they read must survive a write
// and a second read unchanged.
#include "FuzzSupport.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"

#include <cstddef>
#include <cstdint>

using fuzz::Check;
using fuzz::Within;

namespace {

int Parameter(const OrgTremulant& t, int i)
{
    switch (i) {
    case 0: return t.Period;
    case 1: return t.StartRate;
    case 2: return t.StopRate;
    case 3: return t.AmpModDepth;
    case 4: return t.TuneModDepth;
    case 5: return t.PeriodMidiCtrl;
    case 6: return t.AmpMidiCtrl;
    case 7: return t.TuneMidiCtrl;
    case 8: return t.PeriodMidiChannel;
    case 9: return t.AmpMidiChannel;
    case 10: return t.TuneMidiChannel;
    case 11: return t.PeriodMin;
    case 12: return t.AmpMin;
    case 13: return t.TuneMin;
    case 14: return t.PeriodMax;
    case 15: return t.AmpMax;
    case 16: return t.TuneMax;
    case 17: return t.HCtrl;
    case 18: return t.HOn;
    default: return t.HOff;
    }
}

void CheckTremulant(OrgIniFile& file, const wxString& group)
{
    OrgTremulant tremulant;
    fuzz::ReadFrom(tremulant, file, group);
    Check(Within(tremulant.Period, 150, 500));
    Check(Within(tremulant.StartRate, 1, 100) && Within(tremulant.StopRate, 1, 100));
    Check(Within(tremulant.AmpModDepth, 1, 100) && Within(tremulant.TuneModDepth, 0, 100));
    Check(Within(tremulant.PeriodMax, 0, 127) && Within(tremulant.AmpMax, 0, 127) &&
          Within(tremulant.TuneMax, 0, 127));
    Check(Within(tremulant.HOn, 0, 359) && Within(tremulant.HOff, 0, 359));
    // The controllers keep their results within the same ranges.
    for (int value : {0, 1, 63, 64, 126, 127}) {
        OrgTremulant driven(tremulant);
        driven.HandleMidiController(driven.PeriodMidiChannel, driven.PeriodMidiCtrl - 1, value);
        driven.HandleMidiController(driven.AmpMidiChannel, driven.AmpMidiCtrl - 1, value);
        driven.HandleMidiController(driven.TuneMidiChannel, driven.TuneMidiCtrl - 1, value);
        Check(Within(driven.Period, 150, 500) && Within(driven.AmpModDepth, 1, 100) &&
              Within(driven.TuneModDepth, 0, 100));
    }

    OrgTremulant again;
    fuzz::Reread(tremulant, again, group);
    for (int i = 0; i < 20; ++i)
        Check(Parameter(tremulant, i) == Parameter(again, i));
    Check(tremulant.name == again.name && tremulant.links == again.links);
}

void CheckWindchest(OrgIniFile& file, const wxString& group, const OrgFile& organ)
{
    OrgWindchest chest;
    fuzz::ReadFrom(chest, file, group, "Windchest #1");
    Check(Within(chest.NumberOfEnclosures, 0, 6) && Within(chest.NumberOfTremulants, 0, 6));
    for (int i = 0; i < chest.NumberOfEnclosures; ++i)
        Check(Within(chest.Enclosures[i], 0, organ.NumberOfEnclosures - 1));
    for (int i = 0; i < chest.NumberOfTremulants; ++i)
        Check(Within(chest.Tremulants[i], 0, organ.NumberOfTremulants - 1));
    Check(Within(chest.Panpot, 0, 127));

    OrgWindchest again;
    fuzz::Reread(chest, again, group, "Windchest #1");
    Check(again.name == (chest.name.empty() ? wxString("Windchest #1") : chest.name));
    Check(again.Panpot == chest.Panpot);
    Check(again.NumberOfEnclosures == chest.NumberOfEnclosures &&
          again.NumberOfTremulants == chest.NumberOfTremulants);
    for (int i = 0; i < chest.NumberOfEnclosures; ++i)
        Check(again.Enclosures[i] == chest.Enclosures[i]);
    for (int i = 0; i < chest.NumberOfTremulants; ++i)
        Check(again.Tremulants[i] == chest.Tremulants[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UsePrompt();
    if (size < 3)
        return 0;
    fuzz::TestOrgan organ(data[0]);
    const bool tremulant = (data[0] & 2) != 0;
    organ->NumberOfEnclosures = static_cast<int16_t>(data[1] % 7);
    organ->NumberOfTremulants = static_cast<int16_t>(data[2] % 11);
    organ->DispDrawstopCols = 10;
    organ->SetLayoutCount(1);
    const wxString group = tremulant ? DispKey(DK_TremulantN, 1) : DispKey(DK_WindchestGroupN, 1);

    OrgIniFile file;
    fuzz::FillSection(file, group, data + 3, size - 3);

    if (tremulant)
        CheckTremulant(file, group);
    else
        CheckWindchest(file, group, *organ);
    return 0;
}

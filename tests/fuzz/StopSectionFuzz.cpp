// Hands arbitrary text to the stop section reader as the keys of one section.
// The first byte picks the key form and the organ's windchest count; every
// further line "key=value" is one key. The reader must not crash, its per-pipe
// tables must match the pipe count, and what it read must survive a write and a
// second read unchanged.
#include "FuzzSupport.h"

#include "foundation/DispKeyTable.h"
#include "model/OrgStopCommon.h"

#include <cstddef>
#include <cstdint>

using fuzz::Check;

namespace {

bool TablesMatch(const OrgStopCommon& s)
{
    const size_t n = static_cast<size_t>(s.NumberOfLogicalPipes);
    return s.LoadCent.size() == n && s.PipeAmpli.size() == n && s.Pipe.size() == n &&
           s.ShortRelFile.size() == n && s.MidRelFile.size() == n && s.LongRelFile.size() == n &&
           s.PipeShortRelLimit.size() == n && s.PipeMidRelLimit.size() == n &&
           s.PipePanpot.size() == n && s.PipeVolume.size() == n && s.PipePitch.size() == n &&
           s.PipeHFF.size() == n && s.ADSR.size() == n;
}

bool SameRecord(const OrgStopCommon& a, const OrgStopCommon& b)
{
    return a.Percussive == b.Percussive && a.SinglePipe == b.SinglePipe &&
           a.AmplitudeLevel == b.AmplitudeLevel &&
           a.NumberOfLogicalPipes == b.NumberOfLogicalPipes &&
           a.FirstAccessiblePipeLogicalPipeNumber == b.FirstAccessiblePipeLogicalPipeNumber &&
           a.FirstAccessiblePipeLogicalKeyNumber == b.FirstAccessiblePipeLogicalKeyNumber &&
           a.NumberOfAccessiblePipes == b.NumberOfAccessiblePipes &&
           a.WindchestGroup == b.WindchestGroup && a.StopVolume == b.StopVolume &&
           a.StopPitch == b.StopPitch && a.StopLoadCent == b.StopLoadCent &&
           a.LoadCent == b.LoadCent && a.PipeAmpli == b.PipeAmpli && a.Pipe == b.Pipe &&
           a.ShortRelFile == b.ShortRelFile && a.MidRelFile == b.MidRelFile &&
           a.LongRelFile == b.LongRelFile && a.PipeShortRelLimit == b.PipeShortRelLimit &&
           a.PipeMidRelLimit == b.PipeMidRelLimit && a.PipePanpot == b.PipePanpot &&
           a.PipeVolume == b.PipeVolume && a.PipePitch == b.PipePitch && a.PipeHFF == b.PipeHFF &&
           a.ShortRelDir == b.ShortRelDir && a.MidRelDir == b.MidRelDir &&
           a.LongRelDir == b.LongRelDir && a.ShortRelLimit == b.ShortRelLimit &&
           a.MidRelLimit == b.MidRelLimit && a.ADSR == b.ADSR;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UsePrompt();
    if (size == 0)
        return 0;
    DispKeyMode = data[0] & 1;
    const int windchests = (data[0] >> 1) & 15;
    const wxString group = DispKeyMode == 0 ? "Stop001" : "Stp1";

    OrgIniFile file;
    fuzz::FillSection(file, group, data + 1, size - 1);

    OrgStopCommon stop;
    fuzz::ReadFrom(stop, file, group, windchests);
    Check(TablesMatch(stop));

    OrgStopCommon again;
    fuzz::Reread(stop, again, group, windchests);
    Check(TablesMatch(again) && SameRecord(stop, again));
    return 0;
}

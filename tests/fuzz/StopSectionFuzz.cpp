// Hands arbitrary text to the stop section reader as the keys of one section.
// The first byte picks the key form and the organ's windchest count; every
// further line "key=value" is one key. The reader must not crash, its per-pipe
// tables must match the pipe count, and what it read must survive a write and a
// second read unchanged.
#include "files/DispKeyTable.h"
#include "files/OrgStopCommon.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgPrompt.h"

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
    static YesPrompt prompt;
    SetPrompt(&prompt);
    if (size == 0)
        return 0;
    DispKeyMode = data[0] & 1;
    const int windchests = (data[0] >> 1) & 15;
    const wxString group = DispKeyMode == 0 ? "Stop001" : "Stp1";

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
        wxString key = wxString::FromUTF8(line.substr(0, eq));
        wxString value = wxString::FromUTF8(line.substr(eq + 1));
        if (!key.empty())
            file.SetValue(group, key, value);
    }

    OrgIniValues values;
    values.file = &file;
    OrgStopCommon stop;
    stop.ReadDefinition(values, group, windchests);
    if (!TablesMatch(stop))
        std::abort();

    OrgIniFile written;
    OrgIniValues writer;
    writer.file = &written;
    stop.WriteDefinition(writer, group);
    OrgIniValues rereader;
    rereader.file = &written;
    OrgStopCommon again;
    again.ReadDefinition(rereader, group, windchests);
    if (!TablesMatch(again) || !SameRecord(stop, again))
        std::abort();
    return 0;
}

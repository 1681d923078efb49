/*
 * Reads and writes the stop-definition keys of one group through OrgIniValues, and finds the
 * release files of a pipe. ReadDefinition reads the scalar keys and then the numbered per-pipe
 * keys into a copy, which replaces this record only when no error text was set. Writers and
 * release lookups bound their pipe indexes by PipesInTables, the length of the shortest per-pipe
 * table. A release path comes from the pipe's own file first and otherwise from the pipe file's
 * name inside a release folder, and each candidate must exist on disk.
 */
#include "model/OrgStopCommon.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgUtil.h"

#include <wx/filefn.h>

#include <algorithm>
#include <initializer_list>

namespace {

// A missing or failed integer reads as the lower bound of its range; the keys
// whose default lies inside the valid range are read with a range one below it,
// so that bound stands for "use the default".
constexpr int32_t MissingPitch = -1201;

// A missing or failed volume reads as 0, and every value below 20 gives the default: 15 gives 100,
// while 20 stays 20.
int32_t VolumeOrDefault(int32_t value)
{
    return value >= 20 ? value : 100;
}

// Only the out-of-range bound -1201 maps to 0; every value from -1200 to 1200 passes unchanged.
int32_t PitchOrDefault(int32_t value)
{
    return value == MissingPitch ? 0 : value;
}

// The path of the existing regular file that a definition's file text names;
// empty when there is none. Relative texts are taken against `baseFolder` only,
// never against the working directory.
wxString ResolveExistingFile(const wxString& baseFolder, const wxString& text)
{
    if (text.empty())
        return wxString();
    // With no base folder, only a text that begins with a separator is tried, so "pipes/a.wav" or
    // "C:\a.wav" gives an empty path.
    if (baseFolder.empty() && !text.StartsWith("/") && !text.StartsWith("\\"))
        return wxString();
    wxString path;
    if (!ResolveOrganPath(text, baseFolder, path) || !wxFileExists(path))
        return wxString();
    return path;
}

} // namespace

OrgStopCommon::~OrgStopCommon() = default;

void OrgStopCommon::ReadDefinition(OrgIniValues& values, const wxString& group, int windchestCount)
{
    // Everything is read into a copy that replaces this record only after a
    // complete read: a load stopped half-way must not leave a pipe count that
    // the per-pipe tables do not match.
    OrgStopCommon read(*this);

    read.AmplitudeLevel =
        static_cast<int16_t>(values.ReadInteger(group, DispKey(DK_AmplitudeLevel), 0, 1000, false));
    read.NumberOfLogicalPipes = static_cast<int16_t>(
        values.ReadInteger(group, DispKey(DK_NumberOfLogicalPipes), 0, 192, true));
    // The pipe count just read bounds the first-pipe number and the accessible count; with 0 pipes
    // the first-pipe range is 1..1, so it stays a valid range.
    const int pipes = read.NumberOfLogicalPipes;
    read.FirstAccessiblePipeLogicalPipeNumber = static_cast<int16_t>(values.ReadInteger(
        group, DispKey(DK_FirstAccessiblePipeLogicalPipeNumber), 1, pipes > 0 ? pipes : 1, true));
    read.FirstAccessiblePipeLogicalKeyNumber = static_cast<int16_t>(
        values.ReadInteger(group, DispKey(DK_FirstAccessiblePipeLogicalKeyNumber), 1, 128, true));
    read.NumberOfAccessiblePipes = static_cast<int16_t>(
        values.ReadInteger(group, DispKey(DK_NumberOfAccessiblePipes), 0, pipes, true));
    read.WindchestGroup = static_cast<int16_t>(
        values.ReadInteger(group, DispKey(DK_WindchestGroup), 1, windchestCount, true));
    read.Percussive = values.ReadBoolean(group, DispKey(DK_Percussive), false);
    // Read with a lower bound of 0 so that a missing key lands below 20 and VolumeOrDefault turns
    // it into 100.
    read.StopVolume =
        VolumeOrDefault(values.ReadInteger(group, DispKey(DK_StopVolume), 0, 200, false));
    // The lower bound -1201 stands for a missing key, so that 0 can also be given explicitly;
    // StopLoadCent is read the same way.
    read.StopPitch =
        PitchOrDefault(values.ReadInteger(group, DispKey(DK_StopPitch), MissingPitch, 1200, false));
    read.StopLoadCent = PitchOrDefault(
        values.ReadInteger(group, DispKey(DK_StopLoadCent), MissingPitch, 1200, false));
    read.ShortRelDir = values.ReadString(group, DispKey(DK_ShortRelDir), 256, false);
    read.MidRelDir = values.ReadString(group, DispKey(DK_MidRelDir), 256, false);
    read.LongRelDir = values.ReadString(group, DispKey(DK_LongRelDir), 256, false);
    read.ShortRelLimit =
        static_cast<int16_t>(values.ReadInteger(group, DispKey(DK_ShortRelLimit), 0, 10000, false));
    read.MidRelLimit =
        static_cast<int16_t>(values.ReadInteger(group, DispKey(DK_MidRelLimit), 0, 10000, false));
    // Only the copy has been changed so far, so returning leaves this record intact, and the
    // per-pipe keys are not read at all.
    if (!values.errorText.empty())
        return;

    // Not a key of its own: it is derived from the pipe count.
    read.SinglePipe = pipes == 1;
    // LoadCent is filled by index below, so it is sized here, while every other table is emptied
    // and appended to. The copy started from this record's tables, which is why they are cleared.
    read.LoadCent.assign(pipes, 0);
    read.PipeAmpli.clear();
    read.Pipe.clear();
    read.ShortRelFile.clear();
    read.MidRelFile.clear();
    read.LongRelFile.clear();
    read.PipeShortRelLimit.clear();
    read.PipeMidRelLimit.clear();
    read.PipePanpot.clear();
    read.PipeVolume.clear();
    read.PipePitch.clear();
    read.PipeHFF.clear();
    read.ADSR.clear();
    read.PipeAmpli.reserve(pipes);
    read.Pipe.reserve(pipes);
    read.ShortRelFile.reserve(pipes);
    read.MidRelFile.reserve(pipes);
    read.LongRelFile.reserve(pipes);
    read.PipeShortRelLimit.reserve(pipes);
    read.PipeMidRelLimit.reserve(pipes);
    read.PipePanpot.reserve(pipes);
    read.PipeVolume.reserve(pipes);
    read.PipePitch.reserve(pipes);
    read.PipeHFF.reserve(pipes);
    read.ADSR.reserve(pipes);

    // Key numbers run from 1, and key n fills entry n - 1 of every table.
    for (int n = 1; n <= pipes; ++n) {
        // The pipe file key is the only required per-pipe key.
        read.Pipe.push_back(values.ReadString(group, DispKey(DK_PipeN, n), 4096, true));
        read.ShortRelFile.push_back(
            values.ReadString(group, DispKey(DK_ShortRelFileN, n), 256, false));
        read.MidRelFile.push_back(values.ReadString(group, DispKey(DK_MidRelFileN, n), 256, false));
        read.LongRelFile.push_back(
            values.ReadString(group, DispKey(DK_LongRelFileN, n), 256, false));
        read.PipeShortRelLimit.push_back(static_cast<int16_t>(
            values.ReadInteger(group, DispKey(DK_ShortRelLimitN, n), 0, 10000, false)));
        read.PipeMidRelLimit.push_back(static_cast<int16_t>(
            values.ReadInteger(group, DispKey(DK_MidRelLimitN, n), 0, 10000, false)));
        read.ADSR.push_back(values.ReadHex(group, DispKey(DK_ADSRN, n), false));
        // -1201 (missing) and every other failed value give 0 here.
        int32_t cents =
            values.ReadInteger(group, DispKey(DK_LoadCentN, n), MissingPitch, 1200, false);
        // Example: a missing key reads as -1201 and is stored as 0, while -1200 is kept.
        read.LoadCent[n - 1] = static_cast<int16_t>(cents >= -1200 ? cents : 0);
        int32_t amplitude = values.ReadInteger(group, DispKey(DK_PipeAmpliN, n), -1, 1000, false);
        // The range starts at -1 so that a missing key (-1) gives the default 100, while an
        // explicit 0 stays 0.
        read.PipeAmpli.push_back(static_cast<int16_t>(amplitude >= 0 ? amplitude : 100));
        read.PipeVolume.push_back(static_cast<int16_t>(
            VolumeOrDefault(values.ReadInteger(group, DispKey(DK_PipeVolumeN, n), 0, 200, false))));
        int32_t pan = values.ReadInteger(group, DispKey(DK_PipePanpotN, n), -1, 127, false);
        // A missing key (-1) gives the centre, 64; an explicit 0 stays hard left.
        read.PipePanpot.push_back(static_cast<int16_t>(pan >= 0 ? pan : 64));
        read.PipePitch.push_back(static_cast<int16_t>(PitchOrDefault(
            values.ReadInteger(group, DispKey(DK_PipePitchN, n), MissingPitch, 1200, false))));
        int32_t filter = values.ReadInteger(group, DispKey(DK_PipeHFFN, n), 0, 100, false);
        // A missing or failed value reads as 0 and becomes 1, which means no filtering.
        read.PipeHFF.push_back(static_cast<int16_t>(filter >= 1 ? filter : 1));
        // A stop in the middle of the pipes also returns before the copy is moved in, so tables
        // that are only partly filled never reach this record.
        if (!values.errorText.empty())
            return;
    }
    *this = std::move(read);
}

// Writes the scalar keys and then the numbered keys of each pipe, using the same defaults that the
// reader falls back to, so that a value written out and read back is unchanged.
void OrgStopCommon::WriteDefinition(OrgIniValues& values, const wxString& group) const
{
    values.WriteInteger(group, DispKey(DK_AmplitudeLevel), AmplitudeLevel, 0);
    // The counts, the first numbers and the windchest group are given NoIntegerDefault rather than
    // a default value.
    values.WriteInteger(group, DispKey(DK_NumberOfLogicalPipes), NumberOfLogicalPipes,
                        NoIntegerDefault);
    values.WriteInteger(group, DispKey(DK_NumberOfAccessiblePipes), NumberOfAccessiblePipes,
                        NoIntegerDefault);
    values.WriteInteger(group, DispKey(DK_FirstAccessiblePipeLogicalPipeNumber),
                        FirstAccessiblePipeLogicalPipeNumber, NoIntegerDefault);
    values.WriteInteger(group, DispKey(DK_FirstAccessiblePipeLogicalKeyNumber),
                        FirstAccessiblePipeLogicalKeyNumber, NoIntegerDefault);
    values.WriteInteger(group, DispKey(DK_WindchestGroup), WindchestGroup, NoIntegerDefault);
    values.WriteBoolean(group, DispKey(DK_Percussive), Percussive, false);
    values.WriteInteger(group, DispKey(DK_StopVolume), StopVolume, 100);
    values.WriteInteger(group, DispKey(DK_StopPitch), StopPitch, 0);
    values.WriteInteger(group, DispKey(DK_StopLoadCent), StopLoadCent, 0);
    values.WriteString(group, DispKey(DK_ShortRelDir), ShortRelDir, wxString());
    values.WriteString(group, DispKey(DK_MidRelDir), MidRelDir, wxString());
    values.WriteString(group, DispKey(DK_LongRelDir), LongRelDir, wxString());
    values.WriteInteger(group, DispKey(DK_MidRelLimit), MidRelLimit, 0);
    values.WriteInteger(group, DispKey(DK_ShortRelLimit), ShortRelLimit, 0);

    // Bounded by the shortest table, so a table with too few entries cannot be indexed past its
    // end.
    const int pipes = PipesInTables();
    for (int i = 0; i < pipes; ++i) {
        const int n = i + 1;
        // The pipe key is required when read back, so it is written even when
        // its text is empty.
        const wxString pipeKey = DispKey(DK_PipeN, n);
        // An empty pipe text is set only when the key is absent or holds text, so an existing
        // empty key is not written again. Without a file, nothing is written.
        if (Pipe[i].empty()) {
            if (values.file && (!values.file->HasKey(group, pipeKey) ||
                                !values.file->GetValue(group, pipeKey).empty()))
                values.file->SetValue(group, pipeKey, wxString());
        } else {
            values.WriteString(group, pipeKey, Pipe[i], wxString());
        }
        values.WriteString(group, DispKey(DK_ShortRelFileN, n), ShortRelFile[i], wxString());
        values.WriteString(group, DispKey(DK_MidRelFileN, n), MidRelFile[i], wxString());
        values.WriteString(group, DispKey(DK_LongRelFileN, n), LongRelFile[i], wxString());
        values.WriteInteger(group, DispKey(DK_ShortRelLimitN, n), PipeShortRelLimit[i], 0);
        values.WriteInteger(group, DispKey(DK_MidRelLimitN, n), PipeMidRelLimit[i], 0);
        values.WriteInteger(group, DispKey(DK_LoadCentN, n), LoadCent[i], 0);
        values.WriteInteger(group, DispKey(DK_PipeAmpliN, n), PipeAmpli[i], 100);
        values.WriteInteger(group, DispKey(DK_PipeVolumeN, n), PipeVolume[i], 100);
        values.WriteInteger(group, DispKey(DK_PipePanpotN, n), PipePanpot[i], 64);
        values.WriteInteger(group, DispKey(DK_PipePitchN, n), PipePitch[i], 0);
        values.WriteInteger(group, DispKey(DK_PipeHFFN, n), PipeHFF[i], 1);
        values.WriteHex(group, DispKey(DK_ADSRN, n), ADSR[i]);
    }
}

// Writes each value through WriteIntegerOverBase with the same defaults WriteDefinition uses: 100
// for volumes, 0 for pitches, 64 for pans and 1 for filters.
void OrgStopCommon::WriteIntonation(OrgIniValues& values, bool compareWithBase,
                                    const wxString& group) const
{
    values.WriteIntegerOverBase(compareWithBase, group, DispKey(DK_StopVolume), StopVolume, 0, 100);
    values.WriteIntegerOverBase(compareWithBase, group, DispKey(DK_StopPitch), StopPitch, 0, 0);
    const int pipes = PipesInTables();
    for (int i = 0; i < pipes; ++i) {
        const int n = i + 1;
        values.WriteIntegerOverBase(compareWithBase, group, DispKey(DK_PipeVolumeN, n),
                                    PipeVolume[i], 0, 100);
        values.WriteIntegerOverBase(compareWithBase, group, DispKey(DK_PipePanpotN, n),
                                    PipePanpot[i], 0, 64);
        values.WriteIntegerOverBase(compareWithBase, group, DispKey(DK_PipePitchN, n), PipePitch[i],
                                    0, 0);
        values.WriteIntegerOverBase(compareWithBase, group, DispKey(DK_PipeHFFN, n), PipeHFF[i], 0,
                                    1);
    }
}

// Takes the smallest of the pipe count (a negative count counts as 0) and the size of every table.
// For example, 61 pipes with only 60 filter entries gives 60.
int OrgStopCommon::PipesInTables() const
{
    // The tables match the pipe count after every read; an editing slip that
    // broke that must not make a writer index past a table.
    size_t pipes = static_cast<size_t>(std::max<int>(NumberOfLogicalPipes, 0));
    for (size_t size :
         {LoadCent.size(), PipeAmpli.size(), Pipe.size(), ShortRelFile.size(), MidRelFile.size(),
          LongRelFile.size(), PipeShortRelLimit.size(), PipeMidRelLimit.size(), PipePanpot.size(),
          PipeVolume.size(), PipePitch.size(), PipeHFF.size(), ADSR.size()})
        pipes = std::min(pipes, size);
    return static_cast<int>(pipes);
}

// Example: with StopLoadCent 10 and LoadCent[3] of -5, pipe 3 gives 5. A negative or too-large
// index adds nothing, so pipe -1 gives 10.
int OrgStopCommon::LoadCentsOf(int pipe) const
{
    const auto k = static_cast<size_t>(pipe);
    return StopLoadCent + (pipe >= 0 && k < LoadCent.size() ? LoadCent[k] : 0);
}

wxString OrgStopCommon::GetShortReleasePath(int pipeIndex, const wxString& baseFolder) const
{
    return ReleasePath(ShortRelFile, ShortRelDir, pipeIndex, baseFolder);
}

wxString OrgStopCommon::GetMidReleasePath(int pipeIndex, const wxString& baseFolder) const
{
    return ReleasePath(MidRelFile, MidRelDir, pipeIndex, baseFolder);
}

wxString OrgStopCommon::GetLongReleasePath(int pipeIndex, const wxString& baseFolder) const
{
    if (pipeIndex < 0 || pipeIndex >= PipesInTables())
        return wxString();
    const wxString& own = LongRelFile[pipeIndex];
    // The "." checks come before any disk lookup. A folder of "." only suppresses the path when
    // the pipe has no long release file of its own.
    if (own == "." || (own.empty() && LongRelDir == "."))
        return wxString();
    return ReleasePath(LongRelFile, LongRelDir, pipeIndex, baseFolder);
}

wxString OrgStopCommon::ReleaseFolderFile(const wxString& folder, int pipeIndex) const
{
    if (pipeIndex < 0 || pipeIndex >= PipesInTables() || folder.empty())
        return wxString();
    // The release folder goes in as the last folder of the pipe file's path. A
    // folder text that is absolute or names a drive cannot go there; it may hold
    // further folders of its own.
    wxString release = folder;
    // Backslash separators from the definition are turned into "/" before the checks and the join.
    release.Replace("\\", "/");
    if (release.StartsWith("/") || release.Contains(":"))
        return wxString();
    wxString pipe = Pipe[pipeIndex];
    pipe.Replace("\\", "/");
    wxString name;
    // BeforeLast gives the text before the last "/" and puts the rest in `name`. A pipe text
    // ending in "/" leaves the name empty, so there is no release file.
    wxString pipeFolder = pipe.BeforeLast('/', &name);
    if (name.empty())
        return wxString();
    // Examples with folder "rel": "pipes/a.wav" gives "pipes/rel/a.wav", "a.wav" gives
    // "rel/a.wav", and "/a.wav" gives "/rel/a.wav", because a leading "/" keeps the path absolute.
    return pipeFolder.empty() && !pipe.StartsWith("/") ? release + "/" + name
                                                       : pipeFolder + "/" + release + "/" + name;
}

// Shared by the short, mid and long lookups, which differ only in the tables and folder they pass
// in.
wxString OrgStopCommon::ReleasePath(const std::vector<wxString>& ownFiles, const wxString& folder,
                                    int pipeIndex, const wxString& baseFolder) const
{
    if (pipeIndex < 0 || pipeIndex >= PipesInTables())
        return wxString();
    // The pipe's own release file is tried first; an empty or nonexistent name resolves to an
    // empty path.
    wxString path = ResolveExistingFile(baseFolder, ownFiles[pipeIndex]);
    // An existing own file wins. With no release folder, the own result is the answer even when it
    // is empty.
    if (!path.empty() || folder.empty())
        return path;
    const wxString candidate = ReleaseFolderFile(folder, pipeIndex);
    // The folder candidate must also exist on disk, against the same base folder.
    return candidate.empty() ? wxString() : ResolveExistingFile(baseFolder, candidate);
}

#pragma once
// What a definition says about the pipes of one stop: how many there are and how
// they line up with the keys, their windchest group, levels, pans, pitches and
// filters, sample and release files, and one envelope word per pipe. The stop
// drawstop OrgStop carries it as its second base; the stop export file reads and
// writes it too, so these are the only reader and writer of its keys.
#include "model/OrgRelaxed.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

struct OrgIniValues;

class OrgStopCommon {
public:
    OrgStopCommon() = default;
    OrgStopCommon(const OrgStopCommon&) = default;
    OrgStopCommon(OrgStopCommon&&) = default;
    OrgStopCommon& operator=(const OrgStopCommon&) = default;
    OrgStopCommon& operator=(OrgStopCommon&&) = default;
    virtual ~OrgStopCommon();

    // Reads the stop-definition keys of `group` in the current key form.
    // `windchestCount` is the organ's number of windchest groups. Bad values are
    // reported through `values`; when the user stops the load there, `values`
    // keeps the error text and this record is left exactly as it was.
    void ReadDefinition(OrgIniValues& values, const wxString& group, int windchestCount);

    // Writes every stop-definition key into `group`; keys at their default are
    // left out (and removed when present).
    void WriteDefinition(OrgIniValues& values, const wxString& group) const;

    // Writes the intonation subset (stop and pipe volumes and pitches, pipe pans
    // and filters) for the per-organ settings file.
    void WriteIntonation(OrgIniValues& values, bool compareWithBase, const wxString& group) const;

    // The path of an existing release file of pipe `pipeIndex` (from 0): the
    // pipe's own release file, else the pipe file's name inside the stop's
    // release folder; empty when neither exists. Names from the definition may
    // use "\" and a letter case that differs from the disk; relative names are
    // taken against `baseFolder` (the disposition's folder).
    wxString GetShortReleasePath(int pipeIndex, const wxString& baseFolder) const;
    wxString GetMidReleasePath(int pipeIndex, const wxString& baseFolder) const;
    // A long release file or folder "." means the release is the pipe file's
    // own tail, which has no file of its own: the long path is then empty.
    wxString GetLongReleasePath(int pipeIndex, const wxString& baseFolder) const;

    // The file that release folder `folder` holds for pipe `pipeIndex`, as a
    // name relative to the disposition's folder (or absolute, like the pipe's
    // file): the pipe file's folder, then `folder`, then the pipe file's name,
    // with "/" separators. Empty when the folder text is absolute or names a
    // drive, or the pipe file names no file.
    wxString ReleaseFolderFile(const wxString& folder, int pipeIndex) const;

    // The number of pipes that every per-pipe table holds an entry for.
    int PipesInTables() const;
    // The tuning pipe `pipe` (from 0) is prepared with: the stop's load cents
    // and the pipe's own.
    int LoadCentsOf(int pipe) const;

    // Fields are named after the long key that fills them. Every per-pipe table
    // holds exactly NumberOfLogicalPipes entries after a read; entry i belongs to
    // the pipe whose keys carry the number i + 1.
    bool Percussive = false;
    bool SinglePipe = false;          // set by the reader: the stop has exactly one pipe
    int16_t AmplitudeLevel = 100;     // 0..1000
    int16_t NumberOfLogicalPipes = 0; // 0..192
    int16_t FirstAccessiblePipeLogicalPipeNumber = 1; // logical pipe number
    int16_t FirstAccessiblePipeLogicalKeyNumber = 1;  // logical key 1..128
    int16_t NumberOfAccessiblePipes = 0;
    int16_t WindchestGroup = 1; // 1-based
    // Read by the key path as pipes start while the editor previews them.
    OrgRelaxed<int32_t> StopVolume = 100; // percent, 20..200
    OrgRelaxed<int32_t> StopPitch = 0;    // cents, -1200..1200
    int32_t StopLoadCent = 0;             // cents, -1200..1200
    std::vector<int16_t> LoadCent;        // cents
    std::vector<int16_t> PipeAmpli;       // 0..1000
    std::vector<wxString> Pipe;           // sample file, or "REF:" reference
    std::vector<wxString> ShortRelFile;
    std::vector<wxString> MidRelFile;
    std::vector<wxString> LongRelFile;
    std::vector<int16_t> PipeShortRelLimit; // milliseconds, 0..10000
    std::vector<int16_t> PipeMidRelLimit;   // milliseconds, 0..10000
    std::vector<int16_t> PipePanpot;        // 0..127, 64 = centre
    std::vector<int16_t> PipeVolume;        // percent, 20..200
    std::vector<int16_t> PipePitch;         // cents, -1200..1200
    std::vector<int16_t> PipeHFF;           // 1..100, 1 = no filtering
    wxString ShortRelDir;
    wxString MidRelDir;
    wxString LongRelDir;
    int16_t ShortRelLimit = 0;  // milliseconds, 0..10000
    int16_t MidRelLimit = 0;    // milliseconds, 0..10000
    std::vector<uint32_t> ADSR; // envelope words, 0 = none

private:
    wxString ReleasePath(const std::vector<wxString>& ownFiles, const wxString& folder,
                         int pipeIndex, const wxString& baseFolder) const;
};

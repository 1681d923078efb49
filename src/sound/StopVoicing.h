#pragma once
// The intonation of one stop as the voicing tools change it while the organ
// plays: the manual's volume, the windchest group's pan, the stop's volume and
// pitch and every pipe's volume, pan, pitch and treble filter. Each change is
// written into the organ model and into the voices of the pipes that sound
// now, so it is heard from the next block on.
//
// Model writes happen under the MIDI lock, which every caller of PlayPipe
// holds, so a voice that starts meanwhile reads either the old or the new
// value; a sounding voice is rewritten under its windchest group's lock and
// only while it still belongs to its pipe.
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <vector>

class OrgManual;
class OrgStop;
class OrgWindchest;

// One pipe's values in model units: volume in percent, pan 0..127, pitch in
// cents, filter 1..100 (1: none).
struct PipeVoicing {
    int volume = 100;
    int pan = 64;
    int pitch = 0;
    int filter = 1;
    bool operator==(const PipeVoicing& other) const
    {
        return volume == other.volume && pan == other.pan && pitch == other.pitch &&
               filter == other.filter;
    }
    bool operator!=(const PipeVoicing& other) const { return !(*this == other); }
};

// Pans are shown in percent and stored in 0..127.
int PanToPercent(int pan);
int PercentToPan(int percent);

class StopVoicing {
public:
    // The stop `stop` of manual `manual`; null when the organ has no such stop.
    // The windchest group is null when the stop's group names no record.
    static bool Find(int manual, int stop, OrgManual*& m, OrgStop*& s, OrgWindchest*& w);

    StopVoicing(OrgManual& manual, OrgStop& stop, OrgWindchest* windchest);

    int PipeCount() const;
    wxString ManualName() const;
    // The stop's name on one line.
    wxString StopName() const;
    // The stop's windchest group number, and whether it names a record.
    int WindchestNumber() const;
    bool HasWindchest() const { return windchest_ != nullptr; }
    // The MIDI note of pipe `pipe`; pitch classes follow it.
    int NoteOfPipe(int pipe) const { return firstNote_ + pipe; }

    // What the model holds now.
    PipeVoicing Pipe(int pipe) const;
    int ManualVolume() const;
    int WindchestPan() const; // 0..127; 64 without a windchest group
    int StopVolume() const;
    int StopPitch() const;

    // Writes one pipe's values and its sounding voice.
    void SetPipe(int pipe, const PipeVoicing& values);
    // The manual's volume; rewrites the gain of every sounding pipe of the
    // manual's loaded stops.
    void SetManualVolume(int volume);
    // The group's pan; the renderer adds it to every voice at each block.
    void SetWindchestPan(int pan);
    // The stop's volume and pitch; rewrite the gain and pitch of the stop's
    // sounding pipes.
    void SetStopVolume(int volume);
    void SetStopPitch(int cents);

    // The values of now become the ones Restore writes back.
    void Keep();
    // Writes the kept values back into the model; voices are rewritten only
    // when something changed since they were kept, and pipes whose values
    // are the kept ones keep their stored values exactly.
    void Restore();
    const PipeVoicing& Kept(int pipe) const { return kept_[static_cast<size_t>(pipe)]; }

private:
    void RewritePipeVoice(int pipe);
    void RewriteStopVoices(OrgStop& stop);

    OrgManual& manual_;
    OrgStop& stop_;
    OrgWindchest* windchest_;
    int firstNote_ = 0;
    std::vector<PipeVoicing> kept_;
    int keptManualVolume_ = 100;
    int keptWindchestPan_ = 64;
    int keptStopVolume_ = 100;
    int keptStopPitch_ = 0;
    std::vector<bool> touched_;   // pipes written since Keep
    bool manualTouched_ = false;  // the manual's volume was written since Keep
    bool stopTouched_ = false;    // the stop's volume or pitch was written since Keep
};

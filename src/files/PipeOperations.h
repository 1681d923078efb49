#pragma once
// The pipe manager's work on the pipes of one stop of the playing organ, kept
// apart from its window so that every pipe operation shares it: exchanging
// neighbouring pipes with the references that name them, keeping references
// valid before a pipe goes, giving back a pipe's sample slot, the stop's
// release limits and load values, and preparing the stop's samples anew.
// GUI thread only.
#include <wx/string.h>

#include <functional>
#include <map>
#include <vector>

class OrgStop;
class PipeLoader;
struct PipeSample;

// Pipes prepared in one pass of the pipe manager (an addition, an import, a
// rebuild) whose files and load values are the same sound one block, as after
// the organ's load: the first is built, the later ones share it. One object
// serves one pass, in which the loader set-up stays the same; every block it
// keeps must stay in the sample table meanwhile.
class SharedPipeBuilds {
public:
    explicit SharedPipeBuilds(const wxString& organPath) : organPath_(organPath) {}
    // Another use of the block built in this pass for a pipe with the same
    // files and load values as pipe `pipe` of `stop`; null when there is none.
    PipeSample* Share(const OrgStop& stop, int pipe);
    // Keeps `block`, just built for pipe `pipe` of `stop`, for later pipes.
    void Keep(const OrgStop& stop, int pipe, PipeSample* block);
    // Pipe `pipe` of `stop` built with `loader` (its files resolved here), or
    // the block of an earlier pipe of the pass (`shared` true: its memory is
    // counted already). Null, with the loader's error, when it cannot be built.
    PipeSample* Build(PipeLoader& loader, const OrgStop& stop, int pipe, bool& shared);

private:
    wxString KeyOf(const OrgStop& stop, int pipe) const;

    wxString organPath_;
    std::map<wxString, PipeSample*> built_;
};

// The stop at `stopIndex` (from 0) of manual `manual` of the loaded organ;
// null without an organ or for indices out of range.
OrgStop* PipeManagerStop(int manual, int stopIndex);

// Exchanges pipes `p` and `q` (from 0) of `stop` in every per-pipe list: the
// sample slot (so the loaded samples move with the pipes and nothing is
// prepared again), volume, pan, pitch, filter, the main and the three release
// files, both release limits, amplitude, load tuning and envelope word.
void ExchangePipes(OrgStop& stop, int p, int q);

// Throughout the organ, references to pipe `pipe` (from 0) of the stop at
// `stopIndex` of `manual` name the pipe `step` (+1 or -1) away, and those to
// that pipe name `pipe`: the two pipes change places.
void FixReferencesOnMove(int manual, int stopIndex, int pipe, int step);

// Keeps references valid before pipe `pipe` (from 0) of that stop is removed:
// references to later pipes of the stop are lowered by one; the first pipe in
// manual, stop and pipe order that references the pipe becomes a real pipe
// with its main and release files and limits, and every other reference to
// the pipe names that one. True when a reference became a real pipe.
bool FixReferencesOnDelete(int manual, int stopIndex, int pipe);

// Gives back the sample slot of pipe `pipe` of `stop` while the sound is
// closed: the slot's block is freed and the organ's last block takes its place,
// so the table stays dense; every pipe that used the last slot follows it. The
// pipe's own slot entry is left for the caller, which removes the pipe.
// Nothing for a stop whose samples are not loaded or a pipe without a slot.
void FreePipeSample(OrgStop& stop, int pipe);

// Moves the pipes whose flag in `selected` (one per pipe) is set one place up
// (`step` -1) or down (+1), the flags with them, as the pipe manager's "&Up"
// and "Do&wn" do: a selected first pipe stays under "&Up", a selected last one
// under "Do&wn". `confirm` is asked before each exchange and stops the pass
// when it answers false; `exchanged` hears both pipes of each exchange. Held
// keys of the stop are released before the pass and sounded again after it,
// so no voice keeps playing a pipe that moved. False when the pass stopped.
bool MovePipes(int manual, int stopIndex, std::vector<bool>& selected, int step,
               const std::function<bool()>& confirm,
               const std::function<void(int p, int q)>& exchanged);

// Stores the stop's release limits and writes the limits that now apply to
// each real pipe into its loaded sample, where the next key release reads
// them; nothing is prepared again. `basePath` is the disposition's file.
void SetStopReleaseLimits(OrgStop& stop, int midLimit, int shortLimit, const wxString& basePath);

// Stores the stop's amplitude and load tuning. The amplitude is heard at the
// next note; the tuning only once the samples are prepared again.
void SetStopLoadValues(OrgStop& stop, int amplitude, int loadCent);

// Rebuilds one pipe's sample with its current load-time values (tuning,
// amplitude, the engine's stereo and the sample settings) and puts it into
// the organ's sample table, closing a sounding engine meanwhile. False when
// no sample was built: the loader's error has been shown and the old sample
// stays.
// With `shared`, a pipe like one rebuilt before in the same pass shares its
// block.
bool ReloadPipeSample(OrgStop* stop, int pipe, SharedPipeBuilds* shared = nullptr);

// Prepares every real pipe of the stop that has a sample slot anew with the
// current load values, the sound closed meanwhile and the toolbar showing
// "Reloading..." with the progress. Stops at the first pipe that cannot be
// built (its loader's message has been shown); the later pipes keep their
// samples. Nothing for a stop whose samples are not loaded. False after a
// failure.
bool ReloadAllPipes(OrgStop& stop);

// Ends the toolbar's status text and progress display.
void ClearStatusText();

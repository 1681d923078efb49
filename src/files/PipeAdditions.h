#pragma once
// The pipe manager's additions and deletions on one stop of the playing
// organ: new pipes from WAV files or as references to other pipes, and the
// removal of chosen pipes. Each keeps three things in step: the stop's
// per-pipe lists, the organ's sample table and the caller's rows. The sample
// table changes only while the sound is closed, and every path that closed
// the sound opens it again, a failure or an exception included. The questions
// before a change (the `.pipes` cache, the pipe limit, the confirmation) are
// the caller's. GUI thread only.
#include <wx/string.h>

#include <functional>
#include <vector>

class OrgStop;
struct PipeSample;

// The most logical pipes a stop holds: the bound of its definition and the
// pipe bits of a managed load set.
constexpr int MaxLogicalPipes = 192;

// Prepares the block of pipe `pipe` (from 0) of `stop`: null with the
// loader's message in `error` when it cannot. The caller owns the block.
using PipeBlockMaker = std::function<PipeSample*(const OrgStop& stop, int pipe, wxString& error)>;

// The block as the organ's load prepares it: the program's loader set-up,
// the pipe's and the stop's load tuning, the stop's percussive switch.
PipeSample* MakePipeBlock(const OrgStop& stop, int pipe, wxString& error);

// Whether `count` more pipes stay within MaxLogicalPipes; otherwise the
// limit box has been shown.
bool AcceptPipeCount(const OrgStop& stop, size_t count);

// Gives the stop `count` new pipes at the end of every per-pipe list (and
// the run-time lists) with the values a new pipe starts with: volume 100,
// pan 64, pitch 0, filter 1, no sample slot, load tuning 0, amplitude 100,
// no envelope, release limits 0 and no files. The pipe count stays.
void AppendNewPipes(OrgStop& stop, size_t count);
// Cuts every per-pipe list back to `count` entries.
void KeepPipes(OrgStop& stop, size_t count);
// Removes entry `pipe` (from 0) from every per-pipe list.
void RemovePipeEntries(OrgStop& stop, int pipe);

// Adds one pipe per file of `paths` (full paths), in the order of their
// names' character codes, each stored relative to the disposition's folder
// and built by `make`. The toolbar shows each step with its progress.
// `added` hears each new pipe once its block is in the table. A file that
// cannot be built ends the addition with the box "stored path\nmessage": the
// pipes before it stay, it and the later ones are not added. Answers the
// number of pipes added.
int AddPipeFiles(int manual, int stopIndex, std::vector<wxString> paths,
                 const std::function<void(int pipe)>& added,
                 const PipeBlockMaker& make = MakePipeBlock);

// Adds one reference pipe per text of `references`, each sounding the slot
// of the pipe it names when that pipe has a loaded block, and no slot
// otherwise. No block is built.
int AddPipeReferences(int manual, int stopIndex, const std::vector<wxString>& references,
                      const std::function<void(int pipe)>& added);

// Deletes the pipes `rows` (from 0, ascending) of the stop, the highest
// first. References to them elsewhere in the organ stay valid (the first one
// to a deleted pipe takes over its files and its block); the block of a real
// pipe nobody references is freed and the table kept dense. `progress` hears
// (step, message): "Stoping sound engine..." at 0, "Deleting " and the
// pipe's text for steps 1 to n, "Restarting sound engine..." at n + 1.
// `deleting` hears each row just before it goes.
void DeletePipes(int manual, int stopIndex, const std::vector<int>& rows,
                 const std::function<void(int step, const wxString& message)>& progress,
                 const std::function<void(int row)>& deleting);

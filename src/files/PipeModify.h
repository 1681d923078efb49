#pragma once
// The pipe manager's rebuilding work, apart from its window: re-pointing
// references, preparing chosen pipes anew after their settings changed or
// after a release folder of the stop changed, and replacing a stop by an
// imported definition. Samples change only while the sound is closed, and
// every pass that closed it restarts it, also when it throws. GUI thread only.
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

class OrgStop;
class OrgStopCommon;

// The eight values the pipe settings dialog writes (the four files, the two
// release limits, amplitude and load tuning) of some pipes of a stop, kept
// so that they can be put back.
struct KeptPipeSettings {
    std::vector<size_t> pipes;
    std::vector<wxString> main, longFile, midFile, shortFile;
    std::vector<int16_t> midLimit, shortLimit, amplitude, cents;
};
KeptPipeSettings KeepPipeSettings(const OrgStopCommon& stop, const std::vector<int>& pipes);
void RestorePipeSettings(OrgStopCommon& stop, const KeptPipeSettings& kept);

// Makes pipe `rows[k]` of the stop at `stopIndex` of `manual` a reference
// given by `references[k]`, in order, each taking its target's sample slot;
// `repointed` hears each row done. Stops with a message at a text the range
// check refuses ("Invalid reference!") or one naming the pipe itself; the
// rows done before keep their references. The sound stays open: only slot
// numbers change. The count of rows re-pointed.
int RepointReferences(int manual, int stopIndex, const std::vector<int>& rows,
                      const std::vector<wxString>& references,
                      const std::function<void(int)>& repointed);

// Prepares pipes `rows` of the stop anew with the loaded organ's loader
// settings and the pipes' load values, with "Reloading pipes..." and the
// progress on the status line; `rebuilt` hears each row rebuilt. Stops at the
// first pipe that cannot be built, after showing the loader's message: the
// pipes before keep their new samples, that one and the rest their old ones.
// Nothing for a stop whose samples are not loaded. False after a failure.
bool RebuildPipes(OrgStop& stop, const std::vector<int>& rows,
                  const std::function<void(int)>& rebuilt);

// The stop's release folders by kind.
enum class ReleaseKind { Long, Mid, Short };

// Stores `folder` as the stop's release folder of `kind`; false (nothing
// stored) when it is the stored text already, compared case and all.
bool SetReleaseFolder(OrgStop& stop, ReleaseKind kind, const wxString& folder);

// After a change of the stop's release folder of `kind`: prepares anew every
// real pipe with a sample slot whose release of that kind comes from the
// folder (a pipe with its own file of that kind keeps its sample). `step`
// hears the progress as a value from 0 to NumberOfLogicalPipes + 1 with the
// text to show; `rebuilt` hears each row rebuilt. A pipe that cannot be built
// ends the pass after a message with its main entry and the loader's text.
// Nothing for a stop whose samples are not loaded. False after a failure.
bool RebuildForReleaseFolder(OrgStop& stop, ReleaseKind kind,
                             const std::function<void(int value, const wxString& text)>& step,
                             const std::function<void(int)>& rebuilt);

// Replaces the stop at `stopIndex` of `manual` by `imported`, a stop read
// from an export file: references from elsewhere to its pipes first become
// real pipes (as when the pipes are deleted) and the pipes' samples are given
// back, with "Deleting..." and the progress on the status line; then the
// stop takes the imported pipes (every per-pipe table, and the pipe count
// they are sized by), its real pipes are prepared (when the stop's samples
// are loaded) and its references take their targets' slots. The stop keeps
// its own windchest, volume, pitch, release folders and other settings; its
// keys reach the new pipes as they reached the old ones, within the new
// count. `imported` is left with the stop's old pipes.
void ImportStopDefinition(int manual, int stopIndex, OrgStop& imported);

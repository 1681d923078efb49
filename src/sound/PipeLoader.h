#pragma once
// Prepares the WAV files of one pipe into its sample block: reads the main
// file and the release files that PipeFiles names, brings them to 44100 frames
// per second with the pipe's load tuning, chooses the loops and the release
// point, and feeds the attack, the loop data and the releases to the block
// encoder. One loader serves many pipes in a row; its file buffer is reused and
// the loop statistics gather over all of them.
#include "sound/PipeFiles.h"
#include "sound/PipeSample.h"
#include "sound/WavReader.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <vector>

class OrgStopCommon;
class PipeBlockBuilder;
struct PipeLoopPoints;

// The largest data area a block made from `sourceBytes` of WAV files may
// take: a sample may grow a few times by resampling and tuning, a small file
// up to a fixed allowance, but a low-rate file tuned down is refused before
// its memory is taken. The cache reader holds its records to it as well.
int64_t LargestBlockFrom(int64_t sourceBytes);

class PipeLoader {
public:
    PipeLoader() = default;
    PipeLoader(const PipeLoader&) = delete;
    PipeLoader& operator=(const PipeLoader&) = delete;

    // Works out the files of pipe `pipe` (from 0) of `stop` against basePath.
    void ResolveFiles(const OrgStopCommon& stop, int pipe);

    // Builds the block of the pipe whose files were resolved last. `cents` is
    // the pipe's plus the stop's load tuning (held to -1200..+1200); a
    // percussive pipe is one-shot whatever loops its file holds. The first
    // argument is not used. The caller owns the block (ReleasePipeSample); on
    // null, `error` holds the message.
    PipeSample* Build(int32_t unused, int32_t cents, bool percussive);

    wxString basePath; // the organ's file; relative pipe files are taken against its folder
    wxString error;    // message of the last failure
    PipeFiles files;
    bool stereo = true;       // false: stereo files are mixed to mono
    bool compress = true;     // false: every part raw
    bool multiRelease = true; // also the middle and the short release
    int32_t loopMode = 0;     // 0 all loops, 1 the longest only, 2 the one starting last
    int32_t blockSize = 0;    // bytes of the last block built (header and data area)
    int32_t minLoops = 16;    // fewest loops met in the main file of a sustained pipe
    int32_t maxLoops = 0;     // most such loops
    bool loopsDropped = false; // a loop mode reduced some file's loops to one
    WavReader reader;
    // Set from another thread, this makes a Build under way give up soon,
    // with the message "X". Null: never stops.
    const std::atomic<bool>* stop = nullptr;
    // Non-null: the trace lines of a Build are kept here for the caller to
    // write in an order of its own, instead of being written at once.
    std::vector<wxString>* traceLines = nullptr;

    // Takes the options every pipe of the loaded organ is prepared with: the
    // engine's stereo switch (the stored setting before an engine exists),
    // lossless compression, the loop mode and the extra releases, with
    // `organPath` (the organ's file) as basePath. Whatever prepares a pipe of
    // the organ starts here, so that a pipe added or reloaded later gets the
    // same block as one prepared by the organ's load.
    void UseProgramSettings(const wxString& organPath);

    // Sample files read by every loader of the process so far (main and
    // release files alike); lets a caller see how often a file was read.
    static int64_t FilesRead();

private:
    bool ReadFile(const wxString& path);
    bool Stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
    // Stopped, with the message "X" for the caller.
    bool GivenUp();
    void Trace(const wxString& line);
    bool LoadWav(int32_t cents, bool noLoops);
    // Picks the loops of the main file by loopMode, with the release point.
    void ChooseLoops();
    // The output values of source values [start, start + count) of the file
    // loaded last, in `outChannels` (a file of the other channel count is
    // mixed or spread), whole frames, one frame more for the encoder's last
    // step; `evenFrames` rounds the frame count up to even.
    void MakeOutput(int64_t start, int64_t count, int outChannels, bool evenFrames = false);
    // Bytes the output of `count` source values takes, padding included.
    int64_t OutputBytes(int64_t count, int outChannels) const;
    // Whether the data area planned so far may be made from the files read
    // for this block; else `error` says why not.
    bool PlannedBlockFits();
    // A single loop of `count` source values from `start`, resampled to a
    // whole even number of output frames that holds one or more exact passes
    // of it; the passes are read round the loop (the frame after its last is
    // its first), beginning `phase` source frames into it (may be negative).
    struct LoopPlan {
        int64_t frames = 0; // output frames of the loop data
        double step = 1.0;  // source frames per output frame
    };
    LoopPlan PlanLoop(int64_t count) const;
    // Output frames of `count` source values at the tuned rate.
    int64_t OutputFrames(int64_t count) const;
    // The 16-bit value of `channel` a fraction `f` of the way from frame
    // `from` to frame `to`, frames counted from value `start`.
    int16_t Between(int64_t start, int64_t from, int64_t to, double f, int channel) const;
    // Several loops that need resampling: each is prepared round itself into
    // whole passes, as a single loop is, and the loops follow one another in
    // the order of their starts, joined by the source from one start on to
    // the next at the same step. Every loop then plays its own length and
    // seam, and every start falls on a step. The walk from a start reaches
    // the loops that start at or after it.
    struct ChainLink {
        int64_t start = 0; // loop start and length in source frames
        int64_t length = 0;
        double entry = 0; // source frames from its start to its first frame
        LoopPlan plan;
        int64_t bridge = 0; // output frames from its passes on to the next loop
    };
    // Plans the links; `entry` is where in the first loop the frame after the
    // attack lies. Answers the output frames of the whole.
    int64_t PlanChain(ChainLink* links, double entry) const;
    // The loop data of planned links, with their loop points.
    void MakeChain(const ChainLink* links, PipeLoopPoints& points);
    void MakeLoop(int64_t start, int64_t count, double phase, const LoopPlan& plan, int outChannels);
    bool AddRelease(PipeBlockBuilder& builder, const wxString& path, int r, int32_t cents,
                    int outChannels);

    std::vector<uint8_t> fileBuffer_;
    size_t fileSize_ = 0;
    std::vector<int16_t> output_; // values of the part being encoded
    std::vector<int16_t> chain_;  // loop data being joined from its loops
    int32_t outputCount_ = 0;     // of them, the part's own (the rest is the extra frame)
    int64_t bytesPlanned_ = 0;    // data area the block will take so far
    int64_t sourceBytes_ = 0;     // bytes of the files read for this block

    // Of the file loaded last.
    int64_t total_ = 0;    // sample values (frames x channels)
    int channels_ = 1;
    double effectiveRate_ = 44100; // source frames per second after tuning
    bool converted_ = false;       // the values were brought to 44100 in place
    int64_t loopStart_ = 0;        // sample value index where the loop data begins
    int64_t loopEnd_ = 0;          // where it ends (exclusive)
    int64_t releaseStart_ = 0;     // where the tail release begins
    int32_t level_ = 0;            // peak as a 16-bit magnitude
    uint32_t fileLoops_ = 0;       // loop records the sampler chunk lists
    int loopCount_ = 0;
    int64_t loopStarts_[PipeSample::MaxLoops] = {};
    int64_t loopEnds_[PipeSample::MaxLoops] = {};
    int32_t loopPairs_[PipeSample::MaxLoops] = {};
};

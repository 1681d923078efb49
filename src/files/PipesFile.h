#pragma once
// The `.pipes` sample cache: a 6-byte header, then one record per real pipe
// in walk order. A record is the block's data length (int32), a descriptor
// that packs the block's header, then the data area byte for byte. All numbers
// are little-endian. Version 5 (code 0x0E) is written: its records are those
// of version 4, except that pipes sounding one block (one WAV file with the
// same settings) store it once: a later pipe's record is only a negative
// length word, -(k + 1), naming the earlier record k that holds the block.
// Versions 1 to 4 (codes 0x9C, 0xAC, 0x0D, 0x0B) are still read and reported
// as old, so that the loader offers to write them again with the blocks
// shared; a reader that knows only version 4 refuses a version-5 cache as of
// an unknown version.
//
// A cache is bound to its definition only by name (same folder and base name)
// and to the pipes only by position, so everything read from it is checked
// before a voice may play it.
#include "platform/ReplaceFile.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct PipeSample;

namespace pipes_file {

constexpr int HeaderSize = 6;
// What the writer puts at the start of every cache.
constexpr uint8_t Header[HeaderSize] = {0x06, 0x50, 0x49, 0x30, 0x30, 0x0E};
// The version written.
constexpr int CurrentVersion = 5;

// Descriptor sizes of versions 1 to 4.
constexpr int DescriptorSizeV1 = 1432;
constexpr int DescriptorSizeV2 = 4008;
constexpr int DescriptorSizeV3 = 4361;
constexpr int DescriptorSizeV4 = 4359;
// Bytes a version-4 record takes besides its data area: length word and descriptor.
constexpr int RecordOverhead = 4 + DescriptorSizeV4;
// Bytes of a version-5 record that shares an earlier record's block.
constexpr int SharedRecordSize = 4;

// The version (1..5) of a header's code byte; 0 for an unknown code.
int VersionOfCode(uint8_t code);
// The descriptor size of version 1..5; 0 for any other.
int DescriptorSize(int version);

// Packs the header of `block` into a version-4 descriptor of DescriptorSizeV4
// bytes. At most 16 loops travel; a sustained block without loops
// (lastLoop -1) is marked by the loop count byte 0xFF.
void PackDescriptor(const PipeSample& block, uint8_t* out);

// Fills the header `block` (zeroed by the caller) from a descriptor of
// `version` and sets dataLength to `dataLength`. Old versions are converted to
// the current header: one loop, loop pairs 0. Absent parts come back all zero
// (every loop and release of a one-shot block, which keeps lastLoop 0; loop
// records after lastLoop; a release with end 0, with its restart tables), so a
// block reads back the same after a rewrite. Fields not stored (loopOverlap)
// stay to be rebuilt by RebuildLoopOverlap.
void UnpackDescriptor(int version, const uint8_t* bytes, int32_t dataLength, PipeSample& block);

// loopOverlap[k] for every loop record k: the records j whose end lies at or
// after k's start. One-shot blocks own no loop records and keep theirs 0.
void RebuildLoopOverlap(PipeSample& block);

// The definition file beside the cache at `cachePath`: the same folder and
// base name with the extension "disp", else "organ", matched in any letter
// case. Empty when there is none.
wxString FindDefinitionBeside(const wxString& cachePath);

// What a load says of the cache at `cachePath` when no definition stands
// beside it: the cache, that it is read with its definition, and the
// definition's name that was looked for.
wxString NoDefinitionText(const wxString& cachePath);

} // namespace pipes_file

// Reads a cache: Open, then per pipe in walk order ReadRecord or SkipRecord,
// then CheckEnd. Every failure leaves its text in `error`; none throws.
// A record that shares an earlier record's block gives no block of its own:
// `sharedWith` names the record holding it, which the caller has read (its
// block is then shared) or skipped (ReadEarlierRecord reads it then).
class PipesReader {
public:
    enum State {
        StateClosed = 0,  // new, or closed
        StateOk = 1,      // open and readable
        StateMissing = 2, // opening, or the file is missing
        StateBad = 3,     // the file is bad; every further read is refused
        StateOld = 4,     // every record read from a cache of an old version
    };

    PipesReader() = default;
    ~PipesReader();
    PipesReader(const PipesReader&) = delete;
    PipesReader& operator=(const PipesReader&) = delete;

    // OpenFile, keeping its answer in `error`; true when it is empty.
    bool Open(const wxString& path);
    // Opens `path` and checks its header; the error text, empty on success.
    // The file then stands at its first record.
    wxString OpenFile(const wxString& path);

    // The full path of the definition the open cache belongs to (.disp, else
    // .organ, beside it); empty, with `error` set, when there is none.
    wxString FindDefinition();

    // The next record as a new block (the caller frees it with
    // ReleasePipeSample), loops reduced by `loopMode`; null on failure, and
    // null without an error for a record sharing an earlier one's block
    // (`sharedWith` >= 0).
    PipeSample* ReadRecord();
    // Passes over the next record without reading its data.
    bool SkipRecord();
    // Reads record `record`, one passed before that holds a block of its own
    // (a `sharedWith` answer), out of turn as a new block, and goes back to
    // where the reader stood. Null on failure, with `error` set.
    PipeSample* ReadEarlierRecord(int64_t record);
    // The records passed (read or skipped) since the first one.
    int64_t RecordsPassed() const { return static_cast<int64_t>(records_.size()); }
    // After the last record: true when the file ends there. A cache of an old
    // version then moves to StateOld.
    bool CheckEnd();
    // Goes back to the first record (a managed load restarting its walk).
    bool Rewind();

    // Keeps one loop of a block with several, as `loopMode` says (1: the loop
    // that starts first, longest on a tie; 2: the first loop's start with the
    // end of the last loop whose pair is 0), and closes the gap between that
    // loop's end and the releases. `block` may move; lastBlockSize follows.
    void ReduceLoops(PipeSample*& block);

    wxString error;
    int32_t loopMode = 0;      // the LoopType setting: 0 keeps every loop
    bool loopsReduced = false; // some record lost loops to loopMode
    int32_t lastBlockSize = 0; // header + data bytes of the last block returned
    // The largest data area the next record may announce (what its pipe's
    // files can make); -1 for no limit beyond the file and the memory.
    int64_t recordLimit = -1;
    int32_t version = 0; // 1..5
    int32_t state = StateClosed;
    // After ReadRecord or SkipRecord: the record (counted from 0) holding the
    // block that the record just passed shares; -1 for a block of its own.
    int64_t sharedWith = -1;
    wxString path;

private:
    void Close();
    bool ReadBytes(void* buffer, size_t n);
    // Reads the length word of the next record and checks it against the file.
    // A shared record ends there: `length` is then negative and `sharedWith`
    // names the record holding its block.
    bool ReadLength(int32_t& length);
    // Sets the state and the error text, which names the file.
    void Fail(State newState, const wxString& text);
    wxString Named(const wxString& text) const;
    int64_t Position() const
    {
        return filePosition_ - static_cast<int64_t>(bufferEnd_ - bufferAt_);
    }
    bool Seek(int64_t position);

    int fd_ = -1;
    int64_t fileSize_ = 0;
    int64_t filePosition_ = 0; // of the descriptor, behind what the buffer holds
    std::vector<uint8_t> buffer_;
    size_t bufferAt_ = 0;
    size_t bufferEnd_ = 0;
    std::vector<uint8_t> descriptor_;
    // Per record passed: where its length word lies (-1 for a shared one)
    // and the record holding its block (itself when it holds one).
    struct Passed {
        int64_t start;
        int64_t holder;
    };
    std::vector<Passed> records_;
};

// Writes a cache: Open, WriteRecord per block in the order the reader hands
// the records out (one per real pipe, manual, stop and pipe order), Close.
// A block is written once: a later record of the same block, or of a block
// with the very same bytes, shares the first one's record. The blocks handed
// over must therefore stay as they are until Close.
// The records go to a new file beside the cache, which Close renames over it,
// so the old cache stays whole until the new one is complete. A writer
// destroyed before Close removes its own file and nothing else. A name held by
// anything but a regular file (or a link to one, which is replaced itself) is
// refused.
class PipesWriter {
public:
    PipesWriter() = default;
    ~PipesWriter();
    PipesWriter(const PipesWriter&) = delete;
    PipesWriter& operator=(const PipesWriter&) = delete;

    bool Open(const wxString& path);
    // Null is refused: a cache must hold every pipe.
    bool WriteRecord(const PipeSample* block);
    // Puts the finished file in place; false, with `error` set, when it could
    // not be completed (the old cache then stays).
    bool Close();

    wxString error;
    // data length + RecordOverhead, or SharedRecordSize; 6 after the header
    int32_t lastRecordSize = 0;
    wxString path;

private:
    wxString CreateFile(const wxString& target);
    bool WriteBytes(const void* buffer, size_t n);
    // The record written before whose block has the same bytes as `block`,
    // whose packed record head is `head`; -1 when none.
    int64_t SameBytesAs(const PipeSample& block, const std::vector<uint8_t>& head,
                        size_t hash) const;

    int64_t records_ = 0; // written since the header
    std::unordered_map<const PipeSample*, int64_t> recordOf_;
    // Per content hash the records holding a block of their own, with it.
    std::unordered_multimap<size_t, std::pair<int64_t, const PipeSample*>> byContent_;

    replace_file::ReplacingFile file_;
    std::vector<uint8_t> record_;
};

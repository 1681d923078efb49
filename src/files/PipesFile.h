#pragma once
// The `.pipes` sample cache: a 6-byte header, then one record per sample block
// in the order of the organ's sample table. A record is the block's data length
// (int32), a descriptor that packs the block's header, then the data area byte
// for byte. All numbers are little-endian. Version 4 (code 0x0B) is written;
// versions 1 to 3 (codes 0x9C, 0xAC, 0x0D) are still read and reported as old.
//
// A cache is bound to its definition only by name (same folder and base name)
// and to the pipes only by position, so everything read from it is checked
// before a voice may play it.
#include "platform/ReplaceFile.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PipeSample;

namespace pipes_file {

constexpr int HeaderSize = 6;
// What the writer puts at the start of every cache.
constexpr uint8_t Header[HeaderSize] = {0x06, 0x50, 0x49, 0x30, 0x30, 0x0B};

// Descriptor sizes of versions 1 to 4.
constexpr int DescriptorSizeV1 = 1432;
constexpr int DescriptorSizeV2 = 4008;
constexpr int DescriptorSizeV3 = 4361;
constexpr int DescriptorSizeV4 = 4359;
// Bytes a version-4 record takes besides its data area: length word and descriptor.
constexpr int RecordOverhead = 4 + DescriptorSizeV4;

// The version (1..4) of a header's code byte; 0 for an unknown code.
int VersionOfCode(uint8_t code);
// The descriptor size of version 1..4; 0 for any other.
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

// The refusal of a save whose name is held by something other than a file.
wxString NotRegularFile(const wxString& path);

} // namespace pipes_file

// Reads a cache: Open, then per pipe in walk order ReadRecord or SkipRecord,
// then CheckEnd. Every failure leaves its text in `error`; none throws.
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
    // ReleasePipeSample), loops reduced by `loopMode`; null on failure.
    PipeSample* ReadRecord();
    // Passes over the next record without reading its data.
    bool SkipRecord();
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
    int32_t version = 0;       // 1..4
    int32_t state = StateClosed;
    wxString path;

private:
    void Close();
    bool ReadBytes(void* buffer, size_t n);
    // Reads the length word of the next record and checks it against the file.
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
};

// Writes a cache: Open, WriteRecord per block in the order the reader hands
// the records out (one per real pipe, manual, stop and pipe order), Close.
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
    int32_t lastRecordSize = 0; // data length + RecordOverhead; 6 after the header
    wxString path;

private:
    wxString CreateFile(const wxString& target);
    bool WriteBytes(const void* buffer, size_t n);

    replace_file::ReplacingFile file_;
    std::vector<uint8_t> record_;
};

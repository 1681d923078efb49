#include "files/PipesFile.h"

#include "foundation/SaveProblemText.h"
#include "platform/MemoryStatus.h"
#include "platform/RegularFile.h"
#include "sound/PipeSample.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pipes_file {

namespace {

// Little-endian fields of a descriptor.
int32_t Get32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}
int16_t Get16(const uint8_t* p)
{
    return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}
void Put32(uint8_t* p, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
void Put16(uint8_t* p, int16_t value)
{
    const uint16_t v = static_cast<uint16_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void GetLanes(const uint8_t* p, int16_t lanes[4])
{
    for (int i = 0; i < 4; ++i)
        lanes[i] = Get16(p + 2 * i);
}
void PutLanes(uint8_t* p, const int16_t lanes[4])
{
    for (int i = 0; i < 4; ++i)
        Put16(p + 2 * i, lanes[i]);
}

// An int32 result of old-version arithmetic on untrusted numbers; a value out
// of range becomes -1, which the block check refuses.
int32_t Narrow(int64_t value)
{
    return value < std::numeric_limits<int32_t>::min() ||
                   value > std::numeric_limits<int32_t>::max()
               ? -1
               : static_cast<int32_t>(value);
}

// The three restart tables, stored as in the header: offsets, values, deltas.
constexpr int RestartTablesSize = 3 * PipeSample::RestartPoints * (4 + 8 + 8);

void GetRestartTables(const uint8_t* p, PipeSample& block, int releases)
{
    const int n = PipeSample::RestartPoints;
    for (int r = 0; r < releases; ++r)
        for (int i = 0; i < n; ++i)
            block.restartOffsets[r][i] = Get32(p + 4 * (r * n + i));
    p += 4 * releases * n;
    for (int r = 0; r < releases; ++r)
        for (int i = 0; i < n; ++i)
            GetLanes(p + 8 * (r * n + i), block.restartValues[r][i]);
    p += 8 * releases * n;
    for (int r = 0; r < releases; ++r)
        for (int i = 0; i < n; ++i)
            GetLanes(p + 8 * (r * n + i), block.restartDeltas[r][i]);
}

void PutRestartTables(uint8_t* p, const PipeSample& block)
{
    const int n = PipeSample::RestartPoints;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < n; ++i)
            Put32(p + 4 * (r * n + i), block.restartOffsets[r][i]);
    p += 4 * 3 * n;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < n; ++i)
            PutLanes(p + 8 * (r * n + i), block.restartValues[r][i]);
    p += 8 * 3 * n;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < n; ++i)
            PutLanes(p + 8 * (r * n + i), block.restartDeltas[r][i]);
}

// Version 4: offsets of the descriptor's fields.
namespace v4 {
constexpr int Sustained = 0;
constexpr int MidReleaseLimit = 1;
constexpr int ShortReleaseLimit = 5;
constexpr int LevelOffset = 9;
constexpr int LevelScale = 13;
constexpr int Restart = 17;
constexpr int LoopCount = 3857;
constexpr int AttackFormat = 3858;
constexpr int LoopFormat = 3859;
constexpr int ReleaseFormats = 3860;
constexpr int LoopPairs = 3863;
constexpr int Attack = 3879; // then the three releases, 24 bytes each
constexpr int Loops = 3975;  // 16 entries of 24 bytes
constexpr int PartSize = 24;
// The loop count byte of a sustained block without loops.
constexpr uint8_t NoLoops = 0xFF;
static_assert(Restart + RestartTablesSize == LoopCount, "version-4 layout");
static_assert(Loops + PipeSample::MaxLoops * PartSize == DescriptorSizeV4, "version-4 layout");
} // namespace v4

// A version-4 part entry: start, end, values, deltas (the format travels apart).
void GetPart24(const uint8_t* p, PipePart& part)
{
    part.start = Get32(p);
    part.end = Get32(p + 4);
    GetLanes(p + 8, part.startValues);
    GetLanes(p + 16, part.startDeltas);
}
void PutPart24(uint8_t* p, const PipePart& part)
{
    Put32(p, part.start);
    Put32(p + 4, part.end);
    PutLanes(p + 8, part.startValues);
    PutLanes(p + 16, part.startDeltas);
}

void UnpackV4(const uint8_t* d, PipeSample& block)
{
    block.sustained = d[v4::Sustained];
    block.midReleaseLimit = Get32(d + v4::MidReleaseLimit);
    block.shortReleaseLimit = Get32(d + v4::ShortReleaseLimit);
    block.levelOffset = Get32(d + v4::LevelOffset);
    block.levelScale = Get32(d + v4::LevelScale);
    GetRestartTables(d + v4::Restart, block, 3);
    const uint8_t count = d[v4::LoopCount];
    block.lastLoop = count == v4::NoLoops ? -1 : std::min<int>(count, PipeSample::MaxLoops - 1);
    block.attack.format = d[v4::AttackFormat];
    for (int r = 0; r < 3; ++r)
        block.releases[r].format = d[v4::ReleaseFormats + r];
    GetPart24(d + v4::Attack, block.attack);
    for (int r = 0; r < 3; ++r)
        GetPart24(d + v4::Attack + v4::PartSize * (r + 1), block.releases[r]);
    for (int k = 0; k <= block.lastLoop; ++k) {
        GetPart24(d + v4::Loops + v4::PartSize * k, block.loops[k]);
        block.loops[k].format = d[v4::LoopFormat];
        block.loopPair[k] = d[v4::LoopPairs + k];
    }
}

// Version 3: 25-byte part records {position, end, format, values, deltas}.
void GetPart25(const uint8_t* p, PipePart& part)
{
    const int32_t position = Get32(p);
    const int32_t end = Get32(p + 4);
    if (end != 0) {
        part.end = end;
        part.start = Narrow(int64_t(end) + position);
    }
    part.format = p[8];
    GetLanes(p + 9, part.startValues);
    GetLanes(p + 17, part.startDeltas);
}

void UnpackV3(const uint8_t* d, PipeSample& block)
{
    block.sustained = d[0];
    block.midReleaseLimit = Get32(d + 1);
    block.shortReleaseLimit = Get32(d + 5);
    block.levelOffset = Get32(d + 9);
    block.levelScale = Get32(d + 13);
    GetRestartTables(d + 17, block, 3);
    GetPart25(d + 3861, block.attack);
    for (int r = 0; r < 3; ++r)
        GetPart25(d + 3886 + 25 * r, block.releases[r]);
    GetPart25(d + 3961, block.loops[0]);
    block.lastLoop = 0;
}

// Versions 1 and 2 keep their parts one after the other from offset 0: each
// part's start is the sum of the sizes before it.
struct OldParts {
    int count;                // 3 (version 1) or 5 (version 2)
    const uint8_t* positions; // int32 each
    const uint8_t* sizes;     // count - 1 int32
    const uint8_t* formats;   // int32 each
    const uint8_t* values;    // 8 bytes each
    const uint8_t* deltas;    // 8 bytes each
};

void GetOldParts(const OldParts& old, PipeSample& block)
{
    PipePart* parts[5] = {&block.attack, &block.loops[0], &block.releases[0], &block.releases[1],
                          &block.releases[2]};
    int64_t start = 0;
    for (int i = 0; i < old.count; ++i) {
        PipePart& part = *parts[i];
        const int32_t position = Get32(old.positions + 4 * i);
        // An empty release is an absent one, and an absent part is all zero
        // whatever its format and start values said: the current version keeps
        // nothing of it either, so it reads back the same after a rewrite.
        if (i < 2 || position != 0) {
            part.format = Get32(old.formats + 4 * i);
            GetLanes(old.values + 8 * i, part.startValues);
            GetLanes(old.deltas + 8 * i, part.startDeltas);
            part.start = Narrow(start);
            part.end = Narrow(start - position);
        }
        if (i < old.count - 1)
            start += Get32(old.sizes + 4 * i);
    }
    block.lastLoop = 0;
}

void UnpackV2(const uint8_t* d, PipeSample& block)
{
    block.sustained = Get32(d) >= 0 ? 1 : 0;
    GetOldParts({5, d + 4, d + 24, d + 44, d + 64, d + 104}, block);
    block.midReleaseLimit = Get32(d + 144);
    block.shortReleaseLimit = Get32(d + 148);
    block.levelOffset = Get32(d + 160);
    block.levelScale = Get32(d + 164);
    GetRestartTables(d + 168, block, 3);
}

void UnpackV1(const uint8_t* d, PipeSample& block)
{
    block.sustained = Get32(d + 20) >= 0 ? 1 : 0;
    GetOldParts({3, d + 52, d + 64, d + 76, d + 88, d + 112}, block);
    block.levelOffset = Get32(d + 144);
    block.levelScale = Get32(d + 148);
    GetRestartTables(d + 152, block, 1);
}

// Empties every part a voice never plays, with the restart tables of an absent
// release: nothing of it is kept by any version, yet the old versions store
// 32-bit formats that the current one narrows to a byte, and every version may
// carry leftovers there. Emptied, a block reads back the same after a rewrite,
// and a block from the cache looks like the one the WAV files make.
void ClearAbsentParts(PipeSample& block)
{
    const auto clearRelease = [&block](int r) {
        block.releases[r] = PipePart{};
        std::fill_n(block.restartOffsets[r], PipeSample::RestartPoints, 0);
        std::memset(block.restartValues[r], 0, sizeof block.restartValues[r]);
        std::memset(block.restartDeltas[r], 0, sizeof block.restartDeltas[r]);
    };
    if (!block.sustained) {
        // A one-shot voice never leaves its attack: no loops, no releases.
        block.lastLoop = 0;
        std::fill_n(block.loops, PipeSample::MaxLoops, PipePart{});
        std::fill_n(block.loopPair, PipeSample::MaxLoops, uint8_t{0});
        for (int r = 0; r < 3; ++r)
            clearRelease(r);
        return;
    }
    for (int k = std::max(block.lastLoop + 1, 0); k < PipeSample::MaxLoops; ++k) {
        block.loops[k] = PipePart{};
        block.loopPair[k] = 0;
    }
    for (int r = 0; r < 3; ++r)
        if (block.releases[r].end == 0)
            clearRelease(r);
}

} // namespace

int VersionOfCode(uint8_t code)
{
    switch (code) {
    case 0x9C:
        return 1;
    case 0xAC:
        return 2;
    case 0x0D:
        return 3;
    case 0x0B:
        return 4;
    case 0x0E:
        return 5;
    default:
        return 0;
    }
}

int DescriptorSize(int version)
{
    switch (version) {
    case 1:
        return DescriptorSizeV1;
    case 2:
        return DescriptorSizeV2;
    case 3:
        return DescriptorSizeV3;
    case 4:
    case 5:
        return DescriptorSizeV4;
    default:
        return 0;
    }
}

void PackDescriptor(const PipeSample& block, uint8_t* d)
{
    std::memset(d, 0, DescriptorSizeV4);
    d[v4::Sustained] = block.sustained;
    Put32(d + v4::MidReleaseLimit, block.midReleaseLimit);
    Put32(d + v4::ShortReleaseLimit, block.shortReleaseLimit);
    Put32(d + v4::LevelOffset, block.levelOffset);
    Put32(d + v4::LevelScale, block.levelScale);
    PutRestartTables(d + v4::Restart, block);
    const int last = std::min(block.lastLoop, PipeSample::MaxLoops - 1);
    d[v4::LoopCount] = last < 0 ? v4::NoLoops : static_cast<uint8_t>(last);
    d[v4::AttackFormat] = static_cast<uint8_t>(block.attack.format);
    d[v4::LoopFormat] = static_cast<uint8_t>(block.loops[0].format);
    for (int r = 0; r < 3; ++r)
        d[v4::ReleaseFormats + r] = static_cast<uint8_t>(block.releases[r].format);
    PutPart24(d + v4::Attack, block.attack);
    for (int r = 0; r < 3; ++r)
        PutPart24(d + v4::Attack + v4::PartSize * (r + 1), block.releases[r]);
    for (int k = 0; k <= last; ++k) {
        PutPart24(d + v4::Loops + v4::PartSize * k, block.loops[k]);
        d[v4::LoopPairs + k] = block.loopPair[k];
    }
}

void UnpackDescriptor(int version, const uint8_t* bytes, int32_t dataLength, PipeSample& block)
{
    switch (version) {
    case 1:
        UnpackV1(bytes, block);
        break;
    case 2:
        UnpackV2(bytes, block);
        break;
    case 3:
        UnpackV3(bytes, block);
        break;
    default:
        UnpackV4(bytes, block);
        break;
    }
    block.dataLength = dataLength;
    ClearAbsentParts(block);
}

void RebuildLoopOverlap(PipeSample& block)
{
    if (!block.sustained)
        return;
    const int last = std::min(block.lastLoop, PipeSample::MaxLoops - 1);
    for (int k = 0; k <= last; ++k) {
        int overlap = 0;
        for (int j = 0; j <= last; ++j)
            overlap += block.loops[j].end >= block.loops[k].start ? 1 : 0;
        block.loopOverlap[k] = static_cast<uint8_t>(overlap);
    }
}

wxString NoDefinitionText(const wxString& cachePath)
{
    const wxFileName cache(cachePath);
    const wxString wanted = wxFileName(cache.GetPath(), cache.GetName(), "disp").GetFullPath();
    return cachePath + "\n" + _("This file can be loaded using .DISP or .ORGAN file.") + "\n" +
           _("File not found: ") + wanted;
}

wxString FindDefinitionBeside(const wxString& cachePath)
{
    const wxFileName cache(cachePath);
    wxDir folder(cache.GetPath().empty() ? wxString(".") : cache.GetPath());
    if (!folder.IsOpened())
        return wxString();
    // The base name must match exactly and the extension in any case. Of
    // several spellings the lower-case one wins, then the upper-case one, then
    // the first in name order, so the choice does not depend on the listing.
    const wxString wanted[2] = {"disp", "organ"};
    wxString found[2];
    int foundRank[2] = {3, 3};
    wxString name;
    for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more;
         more = folder.GetNext(&name)) {
        const wxFileName candidate(folder.GetName(), name);
        if (candidate.GetName() != cache.GetName())
            continue;
        const wxString ext = candidate.GetExt();
        for (int i = 0; i < 2; ++i) {
            if (ext.CmpNoCase(wanted[i]) != 0)
                continue;
            const int rank = ext == wanted[i] ? 0 : ext == wanted[i].Upper() ? 1 : 2;
            if (rank < foundRank[i] ||
                (rank == foundRank[i] && candidate.GetFullPath() < found[i])) {
                foundRank[i] = rank;
                found[i] = candidate.GetFullPath();
            }
        }
    }
    for (const wxString& path : found)
        if (!path.empty()) {
            wxFileName full(path);
            full.MakeAbsolute();
            return full.GetFullPath();
        }
    return wxString();
}

} // namespace pipes_file

using namespace pipes_file;

// ---------------------------------------------------------------------------
// PipesReader

namespace {

// Records are small beside their data: the length words and descriptors come
// through this buffer, data areas larger than it straight into their blocks.
constexpr size_t ReadBufferSize = 256 * 1024;

// Blocks up to this size are allocated without asking how much memory is left.
constexpr int32_t SmallRecord = 16 * 1024 * 1024;

bool MemoryCanHold(int32_t length)
{
    if (length <= SmallRecord)
        return true;
    const MemoryStatus memory = ReadMemoryStatus();
    return memory.physicalTotal == 0 ||
           static_cast<uint64_t>(length) + sizeof(PipeSample) < memory.physicalAvailable;
}

} // namespace

PipesReader::~PipesReader()
{
    Close();
}

void PipesReader::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    bufferAt_ = bufferEnd_ = 0;
    filePosition_ = fileSize_ = 0;
}

void PipesReader::Fail(State newState, const wxString& text)
{
    state = newState;
    error = Named(text);
}

wxString PipesReader::Named(const wxString& text) const
{
    return path.empty() ? text : text + "\n" + path;
}

bool PipesReader::Open(const wxString& file)
{
    error = OpenFile(file);
    return error.empty();
}

wxString PipesReader::OpenFile(const wxString& file)
{
    Close();
    error.clear();
    path.clear();
    version = 0;
    loopMode = 0;
    recordLimit = -1;
    loopsReduced = false;
    lastBlockSize = 0;
    sharedWith = -1;
    records_.clear();
    state = StateMissing;
    if (file.empty())
        return _("No file specified!");
    if (!wxFileName::FileExists(file))
        return _("File not found!");
    state = StateBad;
    // A FIFO under the name cannot hold the load, nor a device feed it.
    regular_file::Problem problem = regular_file::Problem::None;
    struct stat info;
    fd_ = regular_file::Open(std::string(file.fn_str()), problem, -1, &info);
    if (fd_ < 0)
        return _("File open error!");
    path = file;
    fileSize_ = info.st_size;
    // No larger than the file: a small cache is opened often (a check, a
    // rewrite), and a quarter megabyte cleared for each open cost more than
    // reading it.
    buffer_.resize(static_cast<size_t>(std::min<int64_t>(ReadBufferSize, fileSize_)));
    uint8_t header[HeaderSize];
    if (!ReadBytes(header, sizeof header))
        return Named(_("File read error!"));
    if (header[0] != Header[0] || header[1] != Header[1] || header[2] != Header[2])
        return _("Not a valid .PIPES file!");
    version = VersionOfCode(header[5]);
    if (header[3] != '0' || header[4] != '0' || version == 0) {
        version = 0;
        return _("Unknown .PIPES version!");
    }
    descriptor_.resize(static_cast<size_t>(DescriptorSize(version)));
    state = StateOk;
    return wxString();
}

bool PipesReader::ReadBytes(void* to, size_t n)
{
    auto* out = static_cast<uint8_t*>(to);
    const size_t buffered = std::min(n, bufferEnd_ - bufferAt_);
    if (buffered > 0)
        std::memcpy(out, buffer_.data() + bufferAt_, buffered);
    bufferAt_ += buffered;
    size_t done = buffered;
    bool ok = true;
    if (done < n && fd_ >= 0) {
        size_t got = 0;
        if (n - done >= buffer_.size()) {
            ok = regular_file::ReadFully(fd_, out + done, n - done, got);
            filePosition_ += static_cast<int64_t>(got);
            done += got;
        } else {
            ok = regular_file::ReadFully(fd_, buffer_.data(), buffer_.size(), got);
            filePosition_ += static_cast<int64_t>(got);
            bufferAt_ = 0;
            bufferEnd_ = got;
            const size_t take = std::min(n - done, got);
            std::memcpy(out + done, buffer_.data(), take);
            bufferAt_ = take;
            done += take;
        }
    }
    if (ok && done == n)
        return true;
    Fail(StateBad, _("Bad .PIPES file size - please delete!"));
    return false;
}

bool PipesReader::Seek(int64_t position)
{
    bufferAt_ = bufferEnd_ = 0;
    if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
        return false;
    filePosition_ = position;
    return true;
}

bool PipesReader::ReadLength(int32_t& length)
{
    if (state != StateOk) {
        error = _("Invalid read!");
        return false;
    }
    sharedWith = -1;
    const int64_t start = Position();
    uint8_t word[4];
    if (!ReadBytes(word, sizeof word))
        return false;
    length = static_cast<int32_t>(uint32_t(word[0]) | uint32_t(word[1]) << 8 |
                                  uint32_t(word[2]) << 16 | uint32_t(word[3]) << 24);
    const auto index = static_cast<int64_t>(records_.size());
    if (version >= 5 && length < 0) {
        // Only a record passed before can hold the block.
        const int64_t earlier = -static_cast<int64_t>(length) - 1;
        if (earlier >= index) {
            Fail(StateBad, _(".PIPES file corrupted - please delete!"));
            return false;
        }
        sharedWith = records_[static_cast<size_t>(earlier)].holder;
        records_.push_back({-1, sharedWith});
        return true;
    }
    // Checked before anything is allocated for it.
    if (length < 0 || length > fileSize_ - Position()) {
        Fail(StateBad, _(".PIPES file corrupted - please delete!"));
        return false;
    }
    records_.push_back({start, index});
    return true;
}

PipeSample* PipesReader::ReadRecord()
{
    int32_t length = 0;
    if (!ReadLength(length) || sharedWith >= 0)
        return nullptr;
    if (!ReadBytes(descriptor_.data(), descriptor_.size()))
        return nullptr;
    // The header is checked before the data is read: its parts must lie inside
    // the data area this record announces.
    PipeSample header;
    std::memset(static_cast<void*>(&header), 0, sizeof header);
    UnpackDescriptor(version, descriptor_.data(), length, header);
    if (!PipeSampleIsSound(header)) {
        Fail(StateBad, _(".PIPES file corrupted - please delete!"));
        return nullptr;
    }
    // A record larger than its pipe's files could make, or than the memory
    // there is, comes from a damaged (or sparse) file: allocating it would
    // only use up the memory. Such a cache is offered for renewal as a bad one.
    if ((recordLimit >= 0 && length > recordLimit) || !MemoryCanHold(length)) {
        Fail(StateBad, _("Out of memory"));
        return nullptr;
    }
    PipeSample* block = AllocatePipeSample(length);
    if (!block) {
        Fail(StateBad, _("Out of memory"));
        return nullptr;
    }
    lastBlockSize = static_cast<int32_t>(sizeof(PipeSample)) + length;
    std::memcpy(static_cast<void*>(block), &header, sizeof header);
    if (!ReadBytes(block->Data(), static_cast<size_t>(length))) {
        ReleasePipeSample(block);
        return nullptr;
    }
    ReduceLoops(block);
    if (!PipeSampleIsSound(*block)) {
        ReleasePipeSample(block);
        Fail(StateBad, _(".PIPES file corrupted - please delete!"));
        return nullptr;
    }
    RebuildLoopOverlap(*block);
    return block;
}

bool PipesReader::SkipRecord()
{
    int32_t length = 0;
    if (!ReadLength(length))
        return false;
    if (sharedWith >= 0)
        return true;
    const int64_t skip = static_cast<int64_t>(descriptor_.size()) + length;
    if (skip > fileSize_ - Position()) {
        Fail(StateBad, _("Bad .PIPES file size - please delete!"));
        return false;
    }
    const size_t buffered = bufferEnd_ - bufferAt_;
    if (static_cast<uint64_t>(skip) <= buffered) {
        bufferAt_ += static_cast<size_t>(skip);
        return true;
    }
    if (!Seek(Position() + skip)) {
        Fail(StateBad, _("File read error!"));
        return false;
    }
    return true;
}

PipeSample* PipesReader::ReadEarlierRecord(int64_t record)
{
    if (state != StateOk || record < 0 || record >= RecordsPassed() ||
        records_[static_cast<size_t>(record)].start < 0) {
        error = _("Invalid read!");
        return nullptr;
    }
    const int64_t back = Position();
    const size_t passed = records_.size();
    if (!Seek(records_[static_cast<size_t>(record)].start)) {
        Fail(StateBad, _("File read error!"));
        return nullptr;
    }
    PipeSample* block = ReadRecord();
    // The record was passed already: it is not counted again.
    records_.resize(passed);
    sharedWith = -1;
    if (state == StateOk && !Seek(back)) {
        ReleasePipeSample(block);
        Fail(StateBad, _("File read error!"));
        return nullptr;
    }
    return block;
}

bool PipesReader::CheckEnd()
{
    if (state != StateOk)
        return false;
    // Bytes behind the last record mean the cache holds more pipes than this
    // organ: it was written for another one.
    if (Position() != fileSize_) {
        Fail(StateBad, _("Bad .PIPES file size - please delete!"));
        return false;
    }
    if (version < CurrentVersion)
        state = StateOld;
    return true;
}

bool PipesReader::Rewind()
{
    if (state != StateOk) {
        error = _("Invalid read!");
        return false;
    }
    if (!Seek(HeaderSize)) {
        Fail(StateBad, _("File read error!"));
        return false;
    }
    records_.clear();
    sharedWith = -1;
    return true;
}

void PipesReader::ReduceLoops(PipeSample*& block)
{
    PipeSample& b = *block;
    // One-shot blocks own no loops, and a block without loops has nothing to
    // choose among.
    if (loopMode == 0 || !b.sustained || b.lastLoop <= 0)
        return;
    const int last = std::min(b.lastLoop, PipeSample::MaxLoops - 1);
    for (int k = 0; k <= last; ++k)
        if (b.loopPair[k] > last)
            return; // a broken pair table; the block check refuses the block
    loopsReduced = true;

    int keep = 0;
    int32_t start = 0;
    int32_t end = 0;
    if (loopMode == 1) {
        for (int k = 0; k <= last; ++k) {
            const int e = b.loopPair[k];
            const int32_t s = b.loops[e].start;
            const int32_t c = b.loops[k].end;
            if (k == 0 || s < start || (s == start && c > end)) {
                keep = e;
                start = s;
                end = c;
            }
        }
    } else {
        if (b.loopPair[0] == 0) {
            start = b.loops[0].start;
            end = b.loops[0].end;
        }
        for (int k = 1; k <= last; ++k)
            if (b.loopPair[k] == 0) {
                start = b.loops[0].start;
                end = b.loops[k].end;
            }
    }

    PipePart& loop = b.loops[0];
    const PipePart kept = b.loops[keep];
    b.lastLoop = 0;
    loop.start = start;
    loop.end = end;
    std::copy(kept.startValues, kept.startValues + 4, loop.startValues);
    std::copy(kept.startDeltas, kept.startDeltas + 4, loop.startDeltas);
    b.loopPair[0] = 0;
    for (int k = 1; k < PipeSample::MaxLoops; ++k) {
        b.loops[k] = PipePart{};
        b.loopPair[k] = 0;
        b.loopOverlap[k] = 0;
    }

    // The loop data behind the kept loop's end is no longer played: the
    // releases move down over it.
    const int32_t gap = b.releases[0].start - end;
    if (gap <= 0 || b.releases[0].end == 0 || end < 0 || b.releases[0].start > b.dataLength)
        return;
    std::memmove(b.Data() + end, b.Data() + b.releases[0].start,
                 static_cast<size_t>(b.dataLength - b.releases[0].start));
    for (PipePart& release : b.releases)
        if (release.end != 0) {
            release.start -= gap;
            release.end -= gap;
        }
    b.dataLength -= gap;
    lastBlockSize -= gap;
    if (PipeSample* smaller = AllocatePipeSample(b.dataLength)) {
        std::memcpy(static_cast<void*>(smaller), block,
                    sizeof(PipeSample) + static_cast<size_t>(b.dataLength));
        ReleasePipeSample(block);
        block = smaller;
    }
}

wxString PipesReader::FindDefinition()
{
    if (state != StateOk) {
        error = _("Invalid read!");
        return wxString();
    }
    const wxString definition = FindDefinitionBeside(path);
    if (definition.empty())
        error = NoDefinitionText(path);
    return definition;
}

// ---------------------------------------------------------------------------
// PipesWriter

namespace {

// What a record would store of `block`, its packed head `head` included, as
// one hash: blocks of the same bytes store the same record.
size_t ContentHash(const std::vector<uint8_t>& head, const PipeSample& block)
{
    const std::hash<std::string_view> hash;
    const size_t a =
        hash(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
    const size_t b = hash(std::string_view(reinterpret_cast<const char*>(block.Data()),
                                           static_cast<size_t>(block.dataLength)));
    return a ^ (b + 0x9E3779B97F4A7C15ULL + (a << 6) + (a >> 2));
}

} // namespace

PipesWriter::~PipesWriter() = default;

bool PipesWriter::Open(const wxString& file)
{
    path = file;
    error = CreateFile(file);
    return error.empty();
}

wxString PipesWriter::CreateFile(const wxString& target)
{
    file_.Discard();
    error.clear();
    lastRecordSize = 0;
    records_ = 0;
    recordOf_.clear();
    byContent_.clear();
    if (target.empty())
        return _("No file specified!");
    if (!file_.Open(std::string(target.fn_str())))
        return FileProblemText(target, file_.problem, file_.systemError);
    if (!WriteBytes(Header, HeaderSize)) {
        file_.Discard();
        return error;
    }
    lastRecordSize = HeaderSize;
    return wxString();
}

bool PipesWriter::WriteBytes(const void* from, size_t n)
{
    if (file_.IsOpen() && file_.Write(from, n))
        return true;
    // A full disk or a failing device: the file and the system's reason.
    error = file_.IsOpen() ? FileProblemText(path, file_.problem, file_.systemError)
                           : _("Error writing .PIPES file!");
    return false;
}

bool PipesWriter::WriteRecord(const PipeSample* block)
{
    if (!block) {
        error = _("Not all pipes are loaded - please reload dispo with full register set.");
        return false;
    }
    if (block->dataLength < 0 || !file_.IsOpen()) {
        error = _("Error writing .PIPES file!");
        return false;
    }
    // The length word and the descriptor in one write, the data straight from
    // the block.
    record_.resize(RecordOverhead);
    const int32_t length = block->dataLength;
    Put32(record_.data(), length);
    PackDescriptor(*block, record_.data() + 4);
    int64_t earlier = -1;
    size_t hash = 0;
    const auto seen = recordOf_.find(block);
    if (seen != recordOf_.end()) {
        earlier = seen->second;
    } else {
        hash = ContentHash(record_, *block);
        earlier = SameBytesAs(*block, record_, hash);
    }
    if (earlier >= 0 && earlier < std::numeric_limits<int32_t>::max()) {
        uint8_t word[SharedRecordSize];
        Put32(word, static_cast<int32_t>(-earlier - 1));
        if (!WriteBytes(word, sizeof word))
            return false;
        recordOf_.emplace(block, earlier);
        ++records_;
        lastRecordSize = SharedRecordSize;
        return true;
    }
    if (!WriteBytes(record_.data(), record_.size()) ||
        !WriteBytes(block->Data(), static_cast<size_t>(length)))
        return false;
    recordOf_.emplace(block, records_);
    byContent_.emplace(hash, std::make_pair(records_, block));
    ++records_;
    lastRecordSize = length + RecordOverhead;
    return true;
}

int64_t PipesWriter::SameBytesAs(const PipeSample& block, const std::vector<uint8_t>& head,
                                 size_t hash) const
{
    std::vector<uint8_t> other(head.size());
    const auto range = byContent_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        const PipeSample& candidate = *it->second.second;
        if (candidate.dataLength != block.dataLength)
            continue;
        Put32(other.data(), candidate.dataLength);
        PackDescriptor(candidate, other.data() + 4);
        if (other == head &&
            std::memcmp(candidate.Data(), block.Data(), static_cast<size_t>(block.dataLength)) == 0)
            return it->second.first;
    }
    return -1;
}

bool PipesWriter::Close()
{
    if (!file_.IsOpen())
        return true;
    if (file_.Commit())
        return true;
    error = FileProblemText(path, file_.problem, file_.systemError);
    return false;
}

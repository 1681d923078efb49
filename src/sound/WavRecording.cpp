// Recording what the organ plays: 32-bit float stereo at 44100 Hz.
#include "sound/WavRecording.h"

#include "model/OrgFrameLink.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/SaveProblemText.h"
#include "platform/RealTimeThread.h"
#include "platform/ReplaceFile.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t HeaderSize = 44;

void Put16(unsigned char* at, uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The header of a recording whose file is `length` bytes long.
void MakeHeader(unsigned char* header, uint64_t length)
{
    std::memcpy(header, "RIFF", 4);
    Put32(header + 4, static_cast<uint32_t>(length - 8));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 3); // IEEE float
    Put16(header + 22, 2);
    Put32(header + 24, 44100);
    Put32(header + 28, 44100 * 8);
    Put16(header + 32, 8);
    Put16(header + 34, 32);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, static_cast<uint32_t>(length - HeaderSize));
}

wxConfigBase* Store()
{
    return g_orgConfig ? g_orgConfig->config : wxConfigBase::Get();
}

// Writes all `count` bytes at the file's position; answers how many went,
// with `systemError` set when that is fewer.
size_t WriteAll(int fd, const void* bytes, size_t count, int& systemError)
{
    const char* at = static_cast<const char*>(bytes);
    size_t written = 0;
    while (written < count) {
        const ssize_t w = ::write(fd, at + written, count - written);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A write that takes nothing and says nothing has no room.
            systemError = w < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<size_t>(w);
    }
    return written;
}

// Removes the file that `fd` is open on from where `path` (its links
// followed) names it, and nothing else: should another file have taken the
// name meanwhile, it stays.
void RemoveFileMade(const std::string& path, int fd)
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return;
    char* target = ::realpath(path.c_str(), nullptr);
    if (target == nullptr)
        return;
    struct stat there;
    if (::stat(target, &there) == 0 && there.st_dev == made.st_dev && there.st_ino == made.st_ino)
        ::unlink(target);
    std::free(target);
}

// The recording's file at `path`, its header written, or null after the
// user was told which file could not be written and why. It is written in
// place rather than replaced at the end, so that whatever the program's end
// the recording is on disk as far as it got; but it is opened the way every
// save opens its name, so that a FIFO, a device or a folder there is refused
// and nothing waits. A file it made whose header could not be written (a
// full disk) is removed again: an empty file no player reads. A file that was
// there is the user's, chosen to be replaced: it stays, emptied.
std::FILE* OpenRecordingFile(const wxString& path)
{
    NoteRealTimeFileOp();
    replace_file::Problem problem = replace_file::Problem::None;
    int systemError = 0;
    const std::string name(path.fn_str());
    struct stat before;
    const bool existed = ::stat(name.c_str(), &before) == 0;
    const int fd = replace_file::OpenInPlace(name, problem, systemError);
    unsigned char header[HeaderSize];
    MakeHeader(header, HeaderSize);
    std::FILE* file = nullptr;
    if (fd >= 0) {
        const size_t written = WriteAll(fd, header, HeaderSize, systemError);
        file = written == HeaderSize ? ::fdopen(fd, "wb") : nullptr;
        if (!file) {
            problem = replace_file::Problem::WriteFailed;
            if (systemError == 0)
                systemError = errno;
            if (!existed)
                RemoveFileMade(name, fd);
            ::close(fd);
        }
    }
    if (!file)
        GetPrompt().ShowMessage(RecordingFileProblemText(path, problem, systemError),
                                wxGetTranslation("Error found!"), wxOK | wxICON_ERROR);
    return file;
}

// Stores the header of a take of `dataBytes` sample bytes over the one at
// the start of the file, leaving the file's position where it is.
bool StoreHeader(int fd, uint64_t dataBytes, int& systemError)
{
    unsigned char header[HeaderSize];
    MakeHeader(header, HeaderSize + dataBytes);
    size_t written = 0;
    while (written < HeaderSize) {
        const ssize_t w =
            ::pwrite(fd, header + written, HeaderSize - written, static_cast<off_t>(written));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            systemError = w < 0 ? errno : ENOSPC;
            return false;
        }
        written += static_cast<size_t>(w);
    }
    return true;
}

} // namespace

WavWriter::WavWriter(OrgSound& sound, std::FILE* file, const wxString& path)
    : sound_(sound), file_(file), path_(path)
{
    thread_ = std::thread([this] { Run(); });
}

WavWriter::~WavWriter()
{
    End(WavProblem::None);
    Join();
}

void WavWriter::End(WavProblem why)
{
    if (why != WavProblem::None) {
        int none = static_cast<int>(WavProblem::None);
        problem_.compare_exchange_strong(none, static_cast<int>(why), std::memory_order_relaxed);
    }
    // release: every value appended before is in the ring for the last drain.
    ended_.store(true, std::memory_order_release);
}

void WavWriter::Join()
{
    {
        std::lock_guard<std::mutex> lock(wakeLock_);
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void WavWriter::Fail(int systemError)
{
    int none = 0;
    systemError_.compare_exchange_strong(none, systemError, std::memory_order_relaxed);
    End(WavProblem::WriteFailed);
    sound_.wavTaking.store(false, std::memory_order_relaxed);
}

void WavWriter::Run()
{
    constexpr size_t Chunk = 16384;
    std::unique_ptr<float[]> chunk = std::make_unique<float[]>(Chunk);
    // Written with the descriptor itself, never through the stream's buffer,
    // so that what a write answers is what the system has: the sizes stored
    // in the header never tell more than that, whatever ends the program.
    const int fd = ::fileno(file_);
    uint64_t data = 0;    // sample bytes written
    uint64_t claimed = 0; // sample bytes the header tells
    bool failed = false;
    for (;;) {
        // Read before draining: after it is seen set, the drain below takes
        // everything that was appended.
        const bool last = ended_.load(std::memory_order_acquire);
        size_t taken;
        while ((taken = ring_.PopSome(chunk.get(), Chunk)) > 0) {
            if (failed)
                continue;
            const uint64_t bytes = taken * sizeof(float);
            NoteRealTimeFileOp();
            if (data + bytes - claimed > SizesLagBytes) {
                // The samples so far are the system's: tell them before the
                // next ones go. A header that cannot be stored now is stored
                // at the end or the end says why.
                int ignored = 0;
                StoreHeader(fd, data, ignored);
                claimed = data;
            }
            int systemError = 0;
            const size_t written =
                WriteAll(fd, chunk.get(), static_cast<size_t>(bytes), systemError);
            data += written;
            if (written != bytes) {
                failed = true;
                Fail(systemError);
            }
        }
        if (last)
            break;
        std::unique_lock<std::mutex> lock(wakeLock_);
        wake_.wait_for(lock, std::chrono::milliseconds(5));
    }
    // A full disk can take part of a frame: the take ends at its last whole one.
    const uint64_t whole = data - data % 8;
    int systemError = 0;
    if (whole != data && ::ftruncate(fd, static_cast<off_t>(HeaderSize + whole)) != 0)
        Fail(errno);
    if (!StoreHeader(fd, whole, systemError))
        Fail(systemError);
    if (std::fclose(file_) != 0)
        Fail(errno);
    sound_.wavStopRequest.store(false, std::memory_order_release);
    sound_.wavFile.store(nullptr, std::memory_order_release);
    done_.store(true, std::memory_order_release);
}

void EndWavTaking(OrgSound& sound, WavProblem why)
{
    if (!sound.wavTaking.load(std::memory_order_relaxed))
        return;
    sound.wavTaking.store(false, std::memory_order_relaxed);
    if (WavWriter* writer = sound.wavWriter.get())
        writer->End(why);
}

void WriteWavValues(OrgSound& sound, const float* values, size_t count)
{
    WavWriter* writer = sound.wavWriter.get();
    if (!writer || !sound.wavTaking.load(std::memory_order_relaxed) || count == 0)
        return;
    const uint64_t bytes = count * sizeof(float);
    if (sound.wavBytes + bytes > sound.wavByteLimit) {
        EndWavTaking(sound, WavProblem::TooLarge);
        return;
    }
    if (!writer->Append(values, count)) {
        // The writer fell more than its ring behind: say so rather than
        // leave a gap in the recording.
        EndWavTaking(sound, WavProblem::WriteFailed);
        return;
    }
    sound.wavBytes += bytes;
}

wxString RecordingFileProblemText(const wxString& path, replace_file::Problem problem,
                                  int systemError)
{
    return wxGetTranslation("Can not write file") + "\n" +
           FileProblemText(path, problem, systemError);
}

void ReportWavProblem(WavProblem problem, const wxString& path, int systemError)
{
    if (problem == WavProblem::None)
        return;
    OrgFrameLink* frame = GetOrgFrameLink();
    if (!frame)
        return;
    frame->PostError(
        problem == WavProblem::TooLarge
            ? wxGetTranslation("The recording reached the largest size a WAV file can "
                               "hold and was finished.")
            : RecordingFileProblemText(path, replace_file::Problem::WriteFailed, systemError) +
                  "\n" +
                  wxGetTranslation("The recording has ended; the file holds what was "
                                   "recorded until then."));
}

namespace {

// Waits for the writer to complete its file and tells the user why the
// recording ended early, if it did (GUI thread).
void JoinWriter(std::unique_ptr<WavWriter>& writer)
{
    writer->Join();
    ReportWavProblem(writer->Problem(), writer->Path(), writer->SystemError());
    writer.reset();
}

} // namespace

void OrgSound::OpenWAV()
{
    if (wavFile.load(std::memory_order_acquire))
        return;
    wxConfigBase* store = Store();
    wxString folder;
    if (!store || !store->Read("wavPath", &folder))
        folder = wxStandardPaths::Get().GetDocumentsDir();
    const wxString path = GetPrompt().ChooseSaveFile(wxGetTranslation("Save as"),
                                                     wxGetTranslation("WAV files (*.wav)|*.wav"),
                                                     folder);
    if (path.empty())
        return;
    if (store)
        store->Write("wavPath", wxFileName(path).GetPath());

    std::FILE* file = OpenRecordingFile(path);
    if (!file)
        return;
    // A recording that ended by itself may still have its writer to join.
    if (wavWriter)
        JoinWriter(wavWriter);
    wavWriter = std::make_unique<WavWriter>(*this, file, path);
    {
        // The device threads take blocks only once wavTaking is set; nothing
        // in here allocates, writes a file or calls the toolkit.
        std::lock_guard<std::mutex> lock(wavLock);
        wavStopRequest.store(false, std::memory_order_relaxed);
        ClearMixRing();
        wavHeld.store(false, std::memory_order_relaxed);
        wavBytes = HeaderSize;
        wavTaking.store(true, std::memory_order_relaxed);
    }
    wavFile.store(file, std::memory_order_release);
}

void OrgSound::FinishWAV()
{
    if (!wavWriter)
        return;
    {
        // Ends a recording no device thread has ended (no block came since
        // the stop request, or none was asked for).
        std::lock_guard<std::mutex> lock(wavLock);
        EndWavTaking(*this, WavProblem::None);
    }
    JoinWriter(wavWriter);
}

void OrgSound::ClearMixRing()
{
    std::fill(std::begin(mixRing), std::end(mixRing), 0.0f);
    for (SoundPort& port : ports)
        port.pendingSamples = 0;
}

void OrgSound::ReapWavWriter()
{
    if (wavWriter && wavWriter->Done())
        JoinWriter(wavWriter);
}

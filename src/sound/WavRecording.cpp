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
#include <cstring>
#include <string>
#include <thread>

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

// The recording's file at `path`, its header written, or null after the
// user was told which file could not be written and why. It is written in
// place rather than replaced at the end, so that whatever the program's end
// the recording is on disk as far as it got; but it is opened the way every
// save opens its name, so that a FIFO, a device or a folder there is refused
// and nothing waits.
std::FILE* OpenRecordingFile(const wxString& path)
{
    NoteRealTimeFileOp();
    replace_file::Problem problem = replace_file::Problem::None;
    int systemError = 0;
    const int fd = replace_file::OpenInPlace(std::string(path.fn_str()), problem, systemError);
    unsigned char header[HeaderSize];
    MakeHeader(header, HeaderSize);
    std::FILE* file = nullptr;
    if (fd >= 0) {
        size_t written = 0;
        while (written < HeaderSize) {
            const ssize_t w = ::write(fd, header + written, HeaderSize - written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A write that takes nothing and says nothing has no room.
                systemError = w < 0 ? errno : ENOSPC;
                break;
            }
            written += static_cast<size_t>(w);
        }
        file = written == HeaderSize ? ::fdopen(fd, "wb") : nullptr;
        if (!file) {
            problem = replace_file::Problem::WriteFailed;
            if (systemError == 0)
                systemError = errno;
            ::close(fd);
        }
    }
    if (!file)
        GetPrompt().ShowMessage(wxGetTranslation("Can not write file") + "\n" +
                                    FileProblemText(path, problem, systemError),
                                wxGetTranslation("Error found!"), wxOK | wxICON_ERROR);
    return file;
}

} // namespace

WavWriter::WavWriter(OrgSound& sound, std::FILE* file) : sound_(sound), file_(file)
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

void WavWriter::Run()
{
    constexpr size_t Chunk = 16384;
    std::unique_ptr<float[]> chunk = std::make_unique<float[]>(Chunk);
    uint64_t bytes = HeaderSize;
    bool failed = false;
    for (;;) {
        // Read before draining: after it is seen set, the drain below takes
        // everything that was appended.
        const bool last = ended_.load(std::memory_order_acquire);
        size_t taken;
        while ((taken = ring_.PopSome(chunk.get(), Chunk)) > 0) {
            if (failed)
                continue;
            NoteRealTimeFileOp();
            const size_t written = std::fwrite(chunk.get(), sizeof(float), taken, file_);
            bytes += written * sizeof(float);
            if (written != taken) {
                failed = true;
                End(WavProblem::WriteFailed);
                sound_.wavTaking.store(false, std::memory_order_relaxed);
            }
        }
        if (last)
            break;
        std::unique_lock<std::mutex> lock(wakeLock_);
        wake_.wait_for(lock, std::chrono::milliseconds(5));
    }
    unsigned char header[HeaderSize];
    MakeHeader(header, bytes);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header, 1, HeaderSize, file_) != HeaderSize)
        End(WavProblem::WriteFailed);
    if (std::fclose(file_) != 0)
        End(WavProblem::WriteFailed);
    ReportWavProblem(static_cast<WavProblem>(problem_.load(std::memory_order_relaxed)));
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

void ReportWavProblem(WavProblem problem)
{
    if (problem == WavProblem::None)
        return;
    OrgFrameLink* frame = GetOrgFrameLink();
    if (!frame)
        return;
    frame->PostError(problem == WavProblem::TooLarge
                         ? wxGetTranslation("The recording reached the largest size a WAV file can "
                                            "hold and was finished.")
                         : wxGetTranslation("Can not write file"));
}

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
    if (wavWriter) {
        wavWriter->Join();
        wavWriter.reset();
    }
    wavWriter = std::make_unique<WavWriter>(*this, file);
    {
        // The device threads take blocks only once wavTaking is set; nothing
        // in here allocates, writes a file or calls the toolkit.
        std::lock_guard<std::mutex> lock(wavLock);
        wavStopRequest.store(false, std::memory_order_relaxed);
        std::fill(std::begin(mixRing), std::end(mixRing), 0.0f);
        for (SoundPort& port : ports)
            port.pendingSamples = 0;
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
    wavWriter->Join();
    wavWriter.reset();
}

void OrgSound::ReapWavWriter()
{
    if (wavWriter && wavWriter->Done()) {
        wavWriter->Join();
        wavWriter.reset();
    }
}

// Recording what the organ plays: 32-bit float stereo at 44100 Hz.
#include "sound/WavRecording.h"

#include "app/OrgFrameLink.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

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

} // namespace

void WriteWavValues(OrgSound& sound, const float* values, size_t count)
{
    std::FILE* file = sound.wavFile.load(std::memory_order_relaxed);
    if (!file || count == 0)
        return;
    const uint64_t bytes = count * sizeof(float);
    if (sound.wavBytes + bytes > sound.wavByteLimit) {
        sound.wavProblem = WavProblem::TooLarge;
        FinishWavLocked(sound);
        return;
    }
    const size_t written = std::fwrite(values, sizeof(float), count, file);
    sound.wavBytes += written * sizeof(float);
    if (written != count) {
        sound.wavProblem = WavProblem::WriteFailed;
        FinishWavLocked(sound);
    }
}

void FinishWavLocked(OrgSound& sound)
{
    std::FILE* file = sound.wavFile.load(std::memory_order_relaxed);
    if (!file)
        return;
    unsigned char header[HeaderSize];
    MakeHeader(header, sound.wavBytes);
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, HeaderSize, file) != HeaderSize)
        sound.wavProblem = WavProblem::WriteFailed;
    if (std::fclose(file) != 0)
        sound.wavProblem = WavProblem::WriteFailed;
    sound.wavStopRequest.store(false, std::memory_order_release);
    sound.wavFile.store(nullptr, std::memory_order_release);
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

    std::FILE* file = std::fopen(path.fn_str(), "wb");
    unsigned char header[HeaderSize];
    MakeHeader(header, HeaderSize);
    if (file && std::fwrite(header, 1, HeaderSize, file) != HeaderSize) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file) {
        GetPrompt().ShowMessage(wxGetTranslation("Can not write file"),
                                wxGetTranslation("Error found!"), wxOK | wxICON_ERROR);
        return;
    }
    std::lock_guard<std::mutex> lock(wavLock);
    wavStopRequest.store(false, std::memory_order_relaxed);
    std::fill(std::begin(mixRing), std::end(mixRing), 0.0f);
    for (SoundPort& port : ports)
        port.pendingSamples = 0;
    wavBytes = HeaderSize;
    wavProblem = WavProblem::None;
    wavFile.store(file, std::memory_order_release);
}

void OrgSound::FinishWAV()
{
    WavProblem problem;
    {
        std::lock_guard<std::mutex> lock(wavLock);
        FinishWavLocked(*this);
        problem = wavProblem;
        wavProblem = WavProblem::None;
    }
    ReportWavProblem(problem);
}

#include "sound/OrgSound.h"

#include "FakeAudioOutput.h"
#include "TakeSupport.h"
#include "model/OrgFrameLink.h"
#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "support/Poll.h"
#include "support/RecordingFrameLink.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {


// What the renderer double writes: the value of each port, per call.
float renderValue[OrgSound::PortCount] = {};
// Two device threads call the double at once in the recording test.
std::atomic<int> renderCalls{0};
bool renderThrows = false;
std::atomic<unsigned> largestPiece{0};

int FakeRender(float* out, unsigned frames, SoundPort& port)
{
    ++renderCalls;
    unsigned seen = largestPiece.load();
    while (frames > seen && !largestPiece.compare_exchange_weak(seen, frames)) {
    }
    if (renderThrows)
        throw std::runtime_error("render failed");
    for (unsigned i = 0; i < 2 * frames; ++i)
        out[i] = renderValue[port.index] + (i % 2 ? 0.5f : 0.0f);
    return 0;
}

// An engine without devices whose ports the test opens by hand.
struct Engine {
    Engine()
    {
        renderCalls = 0;
        renderThrows = false;
        largestPiece = 0;
        std::fill(std::begin(renderValue), std::end(renderValue), 0.0f);
        SetRenderFunction(FakeRender);
        sound = std::make_unique<OrgSound>();
    }
    void Open(std::initializer_list<int> ports)
    {
        for (int p : ports)
            sound->ports[p].flags = SoundPort::Active;
        sound->openPorts = static_cast<int32_t>(ports.size());
        sound->mainPort = *ports.begin();
    }
    std::vector<float> Call(int port, unsigned frames)
    {
        std::vector<float> block(2 * frames, -9.0f);
        AudioCallback(block.data(), nullptr, frames, 0.0, 0, &sound->ports[port]);
        return block;
    }
    std::string Record(const TempDir& dir)
    {
        const std::string path = dir.File("take.wav");
        StartTake(*sound, path);
        return path;
    }
    FakeAudio audio;
    std::unique_ptr<OrgSound> sound;
};

uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::vector<float> Samples(const std::string& b)
{
    std::vector<float> v((b.size() - 44) / 4);
    std::memcpy(v.data(), b.data() + 44, v.size() * 4);
    return v;
}

TEST(AudioCallback, GuardsAgainstAbsentInactiveAndOverlappingCalls)
{
    Engine e;
    RecordingFrameLink link;
    std::vector<float> block(8, -9.0f);
    EXPECT_EQ(AudioCallback(block.data(), nullptr, 4, 0, 0, nullptr), 0);
    EXPECT_EQ(block, std::vector<float>(8, 0.0f)) << "no port: silence";
    // The buffer still holds the block before: left alone, the device
    // would play it a second time while the port closes.
    EXPECT_EQ(e.Call(1, 4), std::vector<float>(8, 0.0f)) << "inactive port: silence";
    EXPECT_EQ(renderCalls, 0);

    e.Open({1});
    SoundPort& port = e.sound->ports[1];
    port.flags |= SoundPort::InCallback; // another call is still rendering
    for (int call = 1; call <= 9; ++call)
        EXPECT_EQ(e.Call(1, 4), std::vector<float>(8, 0.0f));
    DrainAudioNotices(); // the GUI thread's look into the port's notices
    EXPECT_TRUE(link.errors.empty()) << "nine overruns post nothing";
    e.Call(1, 4);
    EXPECT_TRUE(link.errors.empty()) << "the device thread itself posts nothing";
    DrainAudioNotices();
    ASSERT_EQ(link.errors.size(), 1u);
    EXPECT_EQ(link.errors[0], "Audio driver overrun occured. Try to set higher delay.");
    e.Call(1, 4);
    DrainAudioNotices();
    EXPECT_EQ(link.errors.size(), 2u) << "an eleventh overrun posts again";
    EXPECT_TRUE(port.flags & SoundPort::InCallback) << "the bit belongs to the running call";

    port.flags = SoundPort::Active; // the slow call ends; a normal call restarts the count
    e.Call(1, 4);
    EXPECT_EQ(renderCalls, 1);
    port.flags |= SoundPort::InCallback;
    for (int call = 1; call <= 9; ++call)
        e.Call(1, 4);
    DrainAudioNotices();
    EXPECT_EQ(link.errors.size(), 2u);

    port.flags = SoundPort::Active;
    renderThrows = true;
    e.Call(1, 4);
    EXPECT_EQ(port.flags.load(), SoundPort::Active) << "a throwing renderer leaves the bit clear";
}

TEST(AudioCallback, RendersLongBlocksInPiecesTheRingCanTake)
{
    Engine e;
    e.Open({0});
    const std::vector<float> block = e.Call(0, 2500);
    EXPECT_EQ(largestPiece, 1024u);
    EXPECT_EQ(renderCalls, 3);
    EXPECT_EQ(block.back(), 0.5f);
}

TEST(WavRecording, OnePortWritesExactlyTheBlocksWithTheFloatHeader)
{
    for (unsigned frames : {0u, 1u, 300u}) {
        Engine e;
        TempDir dir;
        e.Open({0});
        const std::string path = e.Record(dir);
        std::vector<float> played;
        renderValue[0] = 0.25f;
        if (frames) {
            played = e.Call(0, frames);
        }
        e.sound->wavStopRequest = true;
        e.Call(0, 1); // the next block ends it
        played.resize(played.size() + 2, 0.0f);
        played[played.size() - 2] = 0.25f;
        played.back() = 0.75f;
        e.sound->FinishWAV(); // nothing left to do when the block above finished it
        const std::string b = ReadAll(path);
        frames += 1;
        ASSERT_EQ(b.size(), 44 + 8 * frames);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        EXPECT_EQ(U32(b, 4), 36 + 8 * frames);
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(U32(b, 16), 16u);
        EXPECT_EQ(U32(b, 20), 3u | 2u << 16); // float, two channels
        EXPECT_EQ(U32(b, 24), 44100u);
        EXPECT_EQ(U32(b, 28), 352800u);
        EXPECT_EQ(U32(b, 32), 8u | 32u << 16);
        EXPECT_EQ(b.substr(36, 4), "data");
        EXPECT_EQ(U32(b, 40), 8 * frames);
        EXPECT_EQ(Samples(b), played);
        EXPECT_EQ(e.sound->wavFile.load(), nullptr);
    }
}

// Between the start and the end of a take its header tells what is on disk
// but at most its last second, so that a program killed mid-take leaves a
// file a player plays; the end tells all of it.
TEST(WavRecording, TheHeaderKeepsUpWithTheTakeToAboutItsLastSecond)
{
    Engine e;
    TempDir dir;
    e.Open({0});
    const std::string path = e.Record(dir);
    renderValue[0] = 0.25f;
    constexpr uint64_t Second = 44100 * 8;
    constexpr unsigned Blocks = 3 * 44100 / 1024 + 1;
    for (unsigned block = 0; block < Blocks; ++block)
        e.Call(0, 1024);
    const uint64_t taken = uint64_t{8} * 1024 * Blocks;
    const auto onDisk = [&path] {
        std::error_code error;
        const uint64_t size = std::filesystem::file_size(path, error);
        return error ? 0 : size;
    };
    EXPECT_TRUE(PollUntil([&] { return onDisk() == 44 + taken; }))
        << "the writer has the take on disk: " << onDisk() << " bytes";
    std::string b = ReadAll(path);
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(U32(b, 4), U32(b, 40) + 36);
    EXPECT_EQ(U32(b, 40) % 8, 0u) << "whole frames";
    EXPECT_LE(U32(b, 40), b.size() - 44) << "never more than is on disk";
    EXPECT_LE(b.size() - 44 - U32(b, 40), Second) << "at most the last second untold";
    e.sound->FinishWAV();
    b = ReadAll(path);
    ASSERT_EQ(b.size(), 44 + taken);
    EXPECT_EQ(U32(b, 4), 36 + taken);
    EXPECT_EQ(U32(b, 40), taken);
}

TEST(WavRecording, TwoPortsRecordTheirSumAndALaggingPortFallsBehindTheRing)
{
    Engine e;
    TempDir dir;
    e.Open({0, 2});
    const std::string path = e.Record(dir);
    renderValue[0] = 0.125f;
    renderValue[2] = 0.25f;
    for (int round = 0; round < 3; ++round) {
        e.Call(0, 64);
        e.Call(2, 64);
        for (float v : e.sound->mixRing)
            ASSERT_EQ(v, 0.0f) << "the second port's call writes the sum";
    }
    // Only port 0 goes on: the ring fills, then each block pushes out as many.
    for (int block = 0; block < 40; ++block)
        e.Call(0, 128);
    EXPECT_EQ(e.sound->ports[0].pendingSamples, 4096);
    e.sound->FinishWAV();
    const std::vector<float> s = Samples(ReadAll(path));
    ASSERT_EQ(s.size(), 3u * 128 + 40 * 256 - 4096);
    EXPECT_EQ(s[0], 0.375f);
    EXPECT_EQ(s[1], 1.375f);
    EXPECT_EQ(s[3 * 128], 0.125f) << "port 0 alone after the rounds";
}

TEST(WavRecording, OpeningAsksForAFileAndFailsVisibly)
{
    Engine e;
    TempDir dir;
    e.Record(dir);
    ASSERT_EQ(TestPrompt().choosers.size(), 1u);
    EXPECT_EQ(TestPrompt().choosers[0].folder, wxStandardPaths::Get().GetDocumentsDir())
        << "no folder stored yet";
    EXPECT_EQ(TestPrompt().choosers[0].title, "Save as");
    EXPECT_EQ(TestPrompt().choosers[0].wildcard, "WAV files (*.wav)|*.wav");
    std::FILE* file = e.sound->wavFile;
    ASSERT_NE(file, nullptr);
    e.sound->OpenWAV();
    EXPECT_EQ(TestPrompt().choosers.size(), 1u) << "a call while recording does nothing";
    e.sound->FinishWAV();

    // The chooser starts in the folder of the last recording; Cancel changes nothing.
    e.sound->OpenWAV();
    EXPECT_EQ(TestPrompt().choosers.back().folder, wxString(dir.Path()));
    EXPECT_EQ(e.sound->wavFile.load(), nullptr);

    TestPrompt().ChooseFiles({wxString(dir.File("no/such/folder/x.wav"))});
    e.sound->OpenWAV();
    EXPECT_EQ(e.sound->wavFile.load(), nullptr);
    ASSERT_FALSE(TestPrompt().asked.empty());
    // The file once, and the system's reason.
    EXPECT_EQ(TestPrompt().asked.back().message.utf8_string(),
              "Can not write file\n" + dir.File("no/such/folder/x.wav") +
                  " could not be created.\nNo new file could be made in " +
                  dir.File("no/such/folder") + ": " + wxSysErrorMsgStr(ENOENT).utf8_string());
}

TEST(WavRecording, ARecordingThatWouldOutgrowItsSizesIsFinishedAndReported)
{
    Engine e;
    RecordingFrameLink link;
    TempDir dir;
    e.Open({0});
    const std::string path = e.Record(dir);
    e.sound->wavByteLimit = 44 + 8 * 100;
    e.Call(0, 64);
    e.Call(0, 64);
    EXPECT_FALSE(e.sound->wavTaking.load()) << "the device thread took no more";
    e.sound->FinishWAV(); // waits for the writer
    EXPECT_EQ(e.sound->wavFile.load(), nullptr);
    EXPECT_EQ(ReadAll(path).size(), 44u + 8 * 64);
    ASSERT_EQ(link.errors.size(), 1u);
}

TEST(WavRecording, ClosingTheSoundFinishesARecordingNoBlockEnds)
{
    for (unsigned frames : {0u, 10u}) {
        Engine e;
        TempDir dir;
        e.Open({0});
        const std::string path = e.Record(dir);
        if (frames)
            e.Call(0, frames);
        e.sound->CloseAllSounds();
        EXPECT_EQ(e.sound->wavFile.load(), nullptr);
        const std::string b = ReadAll(path);
        ASSERT_EQ(b.size(), 44 + 8 * frames) << "stopped before any block: an empty, valid file";
        EXPECT_EQ(U32(b, 4), 36 + 8 * frames);
        EXPECT_EQ(U32(b, 40), 8 * frames);
    }
}

TEST(WavRecordingThreads, TwoDeviceThreadsSeeingOneStopRequestFinishOnce)
{
    Engine e;
    TempDir dir;
    e.Open({0, 1});
    const std::string path = e.Record(dir);
    // Both device threads run on, as their streams would, until one of them
    // has ended the recording: the request comes while both are taking blocks,
    // however slowly a busy machine runs them. The bound only keeps a broken
    // program from hanging the test.
    std::atomic<int> running{0};
    auto device = [&](int port) {
        e.Call(port, 32);
        ++running;
        for (int i = 0; i < 1000000 && e.sound->wavTaking.load(); ++i)
            e.Call(port, 32);
    };
    std::thread a(device, 0), b(device, 1);
    while (running < 2)
        std::this_thread::yield();
    e.sound->wavStopRequest = true;
    a.join();
    b.join();
    EXPECT_FALSE(e.sound->wavTaking.load()) << "a device thread ended it";
    // The writer completes the file on its own thread.
    for (int i = 0; i < 5000 && e.sound->wavFile.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(e.sound->wavFile.load(), nullptr);
    const std::string bytes = ReadAll(path);
    EXPECT_EQ(U32(bytes, 40), bytes.size() - 44) << "the header tells the whole file";
}

// Two device threads go on calling while the sound is closed for a restart
// and opened again: the recording is the same take throughout, nothing is
// taken from the closed ports, and once stopped the header tells the whole
// file.
TEST(WavRecordingThreads, TwoDeviceThreadsRecordOnThroughARestart)
{
    Engine e;
    TempDir dir;
    e.Open({0, 1});
    const std::string path = e.Record(dir);
    std::FILE* const file = e.sound->wavFile.load();
    std::atomic<bool> stop{false};
    std::atomic<int> calls[2] = {};
    auto device = [&](int port) {
        // The bound only keeps a broken program from hanging the test.
        for (int i = 0; i < 1000000 && !stop.load(); ++i) {
            e.Call(port, 32);
            ++calls[port];
        }
    };
    std::thread a(device, 0), b(device, 1);
    const auto bothCalled = [&] {
        const int seen[2] = {calls[0].load(), calls[1].load()};
        return PollUntil([&] { return calls[0] > seen[0] + 10 && calls[1] > seen[1] + 10; });
    };
    // The bytes the device threads have handed to the writer.
    const auto taken = [&e] {
        std::lock_guard<std::mutex> lock(e.sound->wavLock);
        return e.sound->wavBytes;
    };
    EXPECT_TRUE(bothCalled());
    e.sound->CloseAllSounds(RecordingOnClose::Keep);
    const uint64_t closedAt = taken();
    EXPECT_TRUE(bothCalled());
    EXPECT_EQ(taken(), closedAt) << "nothing taken while the ports are closed";
    e.sound->OpenAllSounds();
    e.Open({0, 1});
    EXPECT_TRUE(bothCalled());
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(e.sound->wavFile.load(), file) << "the same take";
    const uint64_t atEnd = taken();
    EXPECT_GT(atEnd, closedAt) << "taken on after the restart";
    e.sound->FinishWAV();
    const std::string bytes = ReadAll(path);
    EXPECT_EQ(bytes.size(), atEnd);
    EXPECT_EQ(U32(bytes, 40), bytes.size() - 44) << "the header tells the whole file";
    EXPECT_EQ((bytes.size() - 44) % 8, 0u);
}

TEST(AudioLevels, OnlyTheMainPortReportsEveryFullRoundOfFrames)
{
    RecordingReceiver frame;
    RegisterEventReceiver(OrgEventTarget::MainFrame, &frame);
    struct Case {
        unsigned frames;
        int blocks;
    };
    for (const Case c : {Case{1024, 12}, Case{128, 96}}) {
        Engine e;
        e.Open({1, 2});
        e.sound->voiceLimit = 100;
        frame.calls.clear();
        for (int i = 0; i < 2 * c.blocks; ++i) {
            e.sound->peakLeft = 1.0f;
            e.sound->peakRight = 0.5f;
            e.sound->peakVoices = 100;
            e.Call(2, c.frames); // not the main port
            if (i + 1 != c.blocks && i + 1 != 2 * c.blocks) {
                e.Call(1, c.frames);
                continue;
            }
            e.Call(1, c.frames);
            DeliverPendingEvents();
            ASSERT_EQ(frame.calls.size(), static_cast<size_t>((i + 1) / c.blocks)) << c.frames;
            EXPECT_EQ(frame.calls.back().type, EVT_ORG_AUDIO_LEVELS);
            EXPECT_EQ(frame.calls.back().value, 33 << 16 | 16 << 8 | 33);
            EXPECT_EQ(e.sound->peakLeft.load(), 0.0f) << "peaks cleared after a report";
            EXPECT_EQ(e.sound->peakVoices.load(), 0);
        }
        DeliverPendingEvents();
        EXPECT_EQ(frame.calls.size(), 2u);
    }
    UnregisterEventReceiver(OrgEventTarget::MainFrame, &frame);
}

} // namespace

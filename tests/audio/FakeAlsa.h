/*
 * Provides a fake AlsaBackend that installs itself for its lifetime and serves playback PCMs,
 * capture PCMs and device hints from a vector of FakeAlsaDevice settings. One mutex guards the
 * devices, the record and the counters, so render-thread calls and the test's Record, Written and
 * Change calls can interleave. A playback PCM finds its table row from the format and rate it is
 * asked about, and that row also sets how many bytes Write copies per frame. Tests set fields
 * through the reference Add returns before opening, then use Change for anything altered while a
 * stream runs.
 */
#pragma once
// An ALSA backend in memory: devices answer per mode and share mode as the
// test sets them, and every open, parameter request and write is recorded.
#include "audio/OutputConverters.h"
#include "platform/AlsaPcm.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct FakeAlsaDevice {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> ioid;
    // Indexed by OutputModeTable row; Supports says yes to a row only in the share mode whose
    // array marks it.
    bool exclusiveRows[kOutputModeCount] = {};
    bool sharedRows[kOutputModeCount] = {};
    // Reported in microseconds by PeriodTimeMin, even when periodFails makes that call fail.
    unsigned minPeriodUs = 3000;
    unsigned long grantedPeriod = 0; // 0: as asked
    bool openFails = false, periodFails = false, configureFails = false;
    int waitResult = 1;       // what Wait answers: 1 room, 0 timeout
    long delayFrames = 0;     // what Delay answers
    std::deque<long> writeErrors; // answered by the next writes, in order
    bool captureFails = false;
    std::vector<uint8_t> captured; // what capture delivers, over and over; silence when empty
};

struct FakeAlsaRecord {
    // One entry per OpenPlayback call, failed ones included.
    struct Open { std::string name; bool exclusive, forStream; };
    std::vector<Open> opens;
    // Each Supports query in call order, whatever the answer.
    std::vector<std::pair<AlsaSampleFormat, unsigned>> supportsAsked;
    // The period and buffer frames passed to the last Configure, recorded before it can fail.
    unsigned long askedPeriod = 0, askedBuffer = 0;
    // Playback PCMs created and not yet destroyed; zero means the renderer released every handle.
    int livePcms = 0;
    int starts = 0, recovers = 0, drops = 0;
    // Set once, on the first Start.
    int writesBeforeStart = 0;
    std::vector<unsigned long> writeFrames; // frames asked per write call
    std::vector<uint8_t> bytes;             // the first bytes written, in order
    std::vector<std::string> captureOpens;  // names, in order
    unsigned captureRate = 0;
    unsigned long capturePeriod = 0;
    int liveCaptures = 0, captureDrops = 0;
};

class FakeAlsa : public AlsaBackend {
public:
    // Bytes keeps at most 1 << 20 bytes so a long stream cannot grow the record without bound;
    // Written still counts every frame.
    static constexpr size_t kKeptBytes = 1 << 20;

    // The PCMs and hints hold references back into this object, so it must outlive everything
    // opened through it.
    FakeAlsa() { SetAlsaBackend(this); }
    ~FakeAlsa() override { SetAlsaBackend(nullptr); }

    // Returns a reference into devices_ that stays valid only until the next Add. Tests set fields
    // through it, outside the lock, before any renderer runs.
    FakeAlsaDevice& Add(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_.push_back(FakeAlsaDevice{});
        devices_.back().name = name;
        devices_.back().description = "Fake " + name;
        return devices_.back();
    }
    // A copy taken under the lock, so the test can read it while the render thread keeps writing.
    FakeAlsaRecord Record()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return record_;
    }
    // Frames accepted by successful writes, counted past the kKeptBytes cap.
    size_t Written()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return writtenFrames_;
    }
    // Runs f on the device list under the lock; use it to alter a device the render thread is
    // using.
    template <class F>
    void Change(F f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        f(devices_);
    }
    // How often a hint's field was read, by hint index and field name.
    int HintReads(size_t index, const std::string& field)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // operator[] adds a zero entry for a field never read, so the answer is then 0.
        return hintReads_[{index, field}];
    }

    std::unique_ptr<AlsaDeviceHints> DeviceHints() override { return std::make_unique<Hints>(*this); }

    // Records the attempt, then opens the first device with that name. A missing name and
    // openFails both end in -ENOENT with no PCM. livePcms goes up here and down in the Pcm
    // destructor.
    std::unique_ptr<AlsaPcm> OpenPlayback(const std::string& name, bool exclusive, bool forStream,
                                          int& error) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        record_.opens.push_back({name, exclusive, forStream});
        for (size_t i = 0; i < devices_.size(); ++i) {
            if (devices_[i].name != name)
                continue;
            if (devices_[i].openFails)
                break;
            ++record_.livePcms;
            return std::make_unique<Pcm>(*this, i, exclusive);
        }
        error = -ENOENT;
        return nullptr;
    }

    // Works like OpenPlayback, and also keeps the rate and period of the latest attempt, failed or
    // not.
    std::unique_ptr<AlsaCapturePcm> OpenCapture(const std::string& name, unsigned rate, unsigned long periodFrames,
                                                int& error) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        record_.captureOpens.push_back(name);
        record_.captureRate = rate;
        record_.capturePeriod = periodFrames;
        for (size_t i = 0; i < devices_.size(); ++i) {
            if (devices_[i].name != name)
                continue;
            if (devices_[i].captureFails)
                break;
            ++record_.liveCaptures;
            return std::make_unique<CapturePcm>(*this, i);
        }
        error = -ENOENT;
        return nullptr;
    }

private:
    // Hands out the device's bytes in odd-sized pieces, as a device may.
    class CapturePcm : public AlsaCapturePcm {
    public:
        static constexpr unsigned long kPiece = 300;
        CapturePcm(FakeAlsa& fake, size_t device) : fake_(fake), device_(device) {}
        ~CapturePcm() override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            --fake_.record_.liveCaptures;
        }
        // Always reports room after a short sleep, so a capture loop is paced but never times out.
        int Wait(int) override
        {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return 1;
        }
        // Copies min(count, kPiece) bytes and reports that many, so a request for 1000 gets 300.
        // The bytes cycle through captured from position_, which carries over between reads: with
        // 4 captured bytes, two reads of 3 give bytes 0, 1, 2, then 3, 0, 1.
        long Read(void* frames, unsigned long count) override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            const std::vector<uint8_t>& source = fake_.devices_[device_].captured;
            auto* out = static_cast<uint8_t*>(frames);
            const unsigned long n = std::min(count, kPiece);
            for (unsigned long i = 0; i < n; ++i)
                out[i] = source.empty() ? 128 : source[position_++ % source.size()];
            return static_cast<long>(n);
        }
        int Recover(int) override { return 0; }
        void Drop() override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            ++fake_.record_.captureDrops;
        }

    private:
        FakeAlsa& fake_;
        size_t device_;
        size_t position_ = 0;
    };

    class Hints : public AlsaDeviceHints {
    public:
        explicit Hints(FakeAlsa& fake) : fake_(fake) {}
        // Snapshots the device list under the lock, so Count and Get answer from a fixed list even
        // if the test changes devices later.
        bool Load() override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            devices_ = fake_.devices_;
            return true;
        }
        size_t Count() const override { return devices_.size(); }
        // Counts the read, then answers NAME, DESC or IOID from the snapshot; any other field
        // gives nullopt. The index must be below Count().
        std::optional<std::string> Get(size_t index, const char* field) override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            ++fake_.hintReads_[{index, field}];
            const std::string f = field;
            if (f == "NAME")
                return devices_[index].name;
            if (f == "DESC")
                return devices_[index].description;
            if (f == "IOID")
                return devices_[index].ioid;
            return std::nullopt;
        }

    private:
        FakeAlsa& fake_;
        std::vector<FakeAlsaDevice> devices_;
    };

    class Pcm : public AlsaPcm {
    public:
        Pcm(FakeAlsa& fake, size_t device, bool exclusive) : fake_(fake), device_(device), exclusive_(exclusive) {}
        ~Pcm() override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            --fake_.record_.livePcms;
        }
        // Records every query. A format and rate outside the table give row -1 and the answer
        // false. The answer depends on the share mode this PCM was opened with.
        bool Supports(AlsaSampleFormat format, unsigned rate) override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            fake_.record_.supportsAsked.push_back({format, rate});
            const int row = Row(format, rate);
            const FakeAlsaDevice& d = fake_.devices_[device_];
            return row >= 0 && (exclusive_ ? d.exclusiveRows[row] : d.sharedRows[row]);
        }
        // Sets us before returning, so the caller sees minPeriodUs even when periodFails makes the
        // call return -EINVAL.
        int PeriodTimeMin(AlsaSampleFormat, unsigned, unsigned& us) override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            us = fake_.devices_[device_].minPeriodUs;
            return fake_.devices_[device_].periodFails ? -EINVAL : 0;
        }
        // Row is called only for its side effect: it sets frameBytes_ so Write copies the right
        // byte count. A granted period replaces the asked one and the buffer becomes twice that,
        // so granting 96 returns period 96 and buffer 192.
        int Configure(AlsaSampleFormat format, unsigned rate, unsigned long& period, unsigned long& buffer) override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            Row(format, rate);
            const FakeAlsaDevice& d = fake_.devices_[device_];
            fake_.record_.askedPeriod = period;
            fake_.record_.askedBuffer = buffer;
            if (d.configureFails)
                return -EINVAL;
            if (d.grantedPeriod) {
                period = d.grantedPeriod;
                buffer = 2 * period;
            }
            return 0;
        }
        // Only the first Start stores the write count, so a restart does not overwrite it.
        int Start() override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            if (fake_.record_.starts++ == 0)
                fake_.record_.writesBeforeStart = static_cast<int>(fake_.record_.writeFrames.size());
            return 0;
        }
        int Delay(long& frames) override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            frames = fake_.devices_[device_].delayFrames;
            return 0;
        }
        // Sleeps outside the lock so the test thread is not held up while the writer is paced.
        int Wait(int) override
        {
            int result;
            {
                std::lock_guard<std::mutex> lock(fake_.mutex_);
                result = fake_.devices_[device_].waitResult;
            }
            // A device that plays paces the writer a little.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return result;
        }
        // Every call is recorded, failing ones too. A queued error is used up by exactly one
        // write, and no data is kept for that write. frameBytes_ is 8 until a matching Row sets
        // it, for example to 6 for a 24-bit row.
        long Write(const void* frames, unsigned long count) override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            FakeAlsaDevice& d = fake_.devices_[device_];
            fake_.record_.writeFrames.push_back(count);
            if (!d.writeErrors.empty()) {
                const long err = d.writeErrors.front();
                d.writeErrors.pop_front();
                return err;
            }
            const auto* p = static_cast<const uint8_t*>(frames);
            std::vector<uint8_t>& bytes = fake_.record_.bytes;
            const size_t n = count * frameBytes_;
            if (bytes.size() < kKeptBytes)
                bytes.insert(bytes.end(), p, p + std::min(n, kKeptBytes - bytes.size()));
            fake_.writtenFrames_ += count;
            return static_cast<long>(count);
        }
        int Recover(int) override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            ++fake_.record_.recovers;
            return 0;
        }
        void Drop() override
        {
            std::lock_guard<std::mutex> lock(fake_.mutex_);
            ++fake_.record_.drops;
        }

    private:
        // Bits 0 means float, 32 and 16 the signed integers, anything else packed 24-bit. The
        // first table row with that format and rate wins.
        int Row(AlsaSampleFormat format, unsigned rate)
        {
            for (int i = 0; i < kOutputModeCount; ++i) {
                const OutputMode& m = OutputModeTable[i];
                const AlsaSampleFormat f = m.bits == 0 ? AlsaSampleFormat::Float
                                           : m.bits == 32 ? AlsaSampleFormat::S32
                                           : m.bits == 16 ? AlsaSampleFormat::S16
                                                          : AlsaSampleFormat::S24Packed;
                if (f == format && static_cast<unsigned>(m.rate) == rate) {
                    frameBytes_ = static_cast<size_t>(BytesPerDeviceFrame(m));
                    return i;
                }
            }
            return -1;
        }

        FakeAlsa& fake_;
        size_t device_;
        bool exclusive_;
        size_t frameBytes_ = 8;
    };

    // Guards devices_, record_, writtenFrames_ and hintReads_; the nested PCM and hint classes
    // lock it through their reference to this object.
    std::mutex mutex_;
    std::vector<FakeAlsaDevice> devices_;
    FakeAlsaRecord record_;
    size_t writtenFrames_ = 0;
    std::map<std::pair<size_t, std::string>, int> hintReads_;
};

/*
 * Implements the ALSA backend on libasound and chooses which backend the program uses. RealPcm
 * adapts one playback PCM, RealHints wraps the device name hint list, and RealBackend builds both
 * and forwards capture to OpenLibAsoundCapture. GetAlsaBackend answers through backend_, whose
 * default is resolved by DefaultBackend from standIn or the libasound singleton. AlsaQuietErrors
 * swaps ALSA's process-wide error handler under a mutex-guarded nesting count.
 */
#include "platform/AlsaPcm.h"

#include "platform/OrgReplaceable.h"
#include "platform/AlsaCapture.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace {

// Guard the nesting count shared by every AlsaQuietErrors on any thread.
std::mutex quietLock;
int quietDepth = 0;

// Matches the signature of ALSA's error handler and discards every message.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Every format maps to a little-endian ALSA format; S24Packed means three bytes per sample.
// Out-of-range enum values map to UNKNOWN.
snd_pcm_format_t ToAlsa(AlsaSampleFormat format)
{
    switch (format) {
    case AlsaSampleFormat::Float: return SND_PCM_FORMAT_FLOAT_LE;
    case AlsaSampleFormat::S32: return SND_PCM_FORMAT_S32_LE;
    case AlsaSampleFormat::S16: return SND_PCM_FORMAT_S16_LE;
    case AlsaSampleFormat::S24Packed: return SND_PCM_FORMAT_S24_3LE;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

class RealPcm : public AlsaPcm {
public:
    explicit RealPcm(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~RealPcm() override { snd_pcm_close(pcm_); }

    // Tests a fresh parameter space without applying anything to the device. test_rate checks the
    // exact rate without narrowing the space.
    bool Supports(AlsaSampleFormat format, unsigned rate) override
    {
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        return Restrict(hw, format) == 0 && snd_pcm_hw_params_test_rate(pcm_, hw, rate, 0) == 0;
    }

    // On failure, `microseconds` keeps the caller's value, because it is written only by the final
    // call.
    int PeriodTimeMin(AlsaSampleFormat format, unsigned rate, unsigned& microseconds) override
    {
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        int err = Restrict(hw, format);
        if (err == 0)
            err = snd_pcm_hw_params_set_rate(pcm_, hw, rate, 0);
        int dir = 0;
        if (err == 0)
            err = snd_pcm_hw_params_get_period_time_min(hw, &microseconds, &dir);
        return err;
    }

    // snd_pcm_hw_params installs and prepares the configuration. snd_pcm_get_params then reads
    // back what the device actually granted. For example, asking for 256/1024 might return
    // 240/960. Both outputs are written only on success, so on error they still hold the asked
    // values.
    int Configure(AlsaSampleFormat format, unsigned rate, unsigned long& periodFrames,
                  unsigned long& bufferFrames) override
    {
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        int err = Restrict(hw, format);
        if (err == 0)
            err = snd_pcm_hw_params_set_rate(pcm_, hw, rate, 0);
        snd_pcm_uframes_t period = periodFrames, buffer = bufferFrames;
        int dir = 0;
        if (err == 0)
            err = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, &dir);
        if (err == 0)
            err = snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer);
        if (err == 0)
            err = snd_pcm_hw_params(pcm_, hw);
        if (err == 0)
            err = snd_pcm_get_params(pcm_, &buffer, &period);
        if (err < 0)
            return err;
        periodFrames = period;
        bufferFrames = buffer;
        // Playback starts once a period is written, and again by itself after
        // an underrun has been recovered.
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        err = snd_pcm_sw_params_current(pcm_, sw);
        if (err == 0)
            err = snd_pcm_sw_params_set_start_threshold(pcm_, sw, period);
        // Wait then wakes once a whole period of room is free.
        if (err == 0)
            err = snd_pcm_sw_params_set_avail_min(pcm_, sw, period);
        if (err == 0)
            err = snd_pcm_sw_params(pcm_, sw);
        return err;
    }

    int Start() override
    {
        // Once the start threshold is reached, writes have already moved the PCM past PREPARED, so
        // there is nothing to do and it answers 0.
        return snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED ? snd_pcm_start(pcm_) : 0;
    }

    int Delay(long& frames) override
    {
        snd_pcm_sframes_t delay = 0;
        const int err = snd_pcm_delay(pcm_, &delay);
        frames = delay;
        return err;
    }

    int Wait(int milliseconds) override { return snd_pcm_wait(pcm_, milliseconds); }
    long Write(const void* frames, unsigned long count) override { return snd_pcm_writei(pcm_, frames, count); }
    int Recover(int error) override { return snd_pcm_recover(pcm_, error, 1); }
    void Drop() override { snd_pcm_drop(pcm_); }

private:
    // Returns 0 or a negative error. Any positive return is folded to 0 so callers can test with
    // == 0. Channels are fixed at two.
    int Restrict(snd_pcm_hw_params_t* hw, AlsaSampleFormat format)
    {
        int err = snd_pcm_hw_params_any(pcm_, hw);
        if (err >= 0)
            err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
        if (err == 0)
            err = snd_pcm_hw_params_set_channels(pcm_, hw, 2);
        if (err == 0)
            err = snd_pcm_hw_params_set_format(pcm_, hw, ToAlsa(format));
        return err < 0 ? err : 0;
    }

    snd_pcm_t* pcm_;
};

class RealHints : public AlsaDeviceHints {
public:
    ~RealHints() override
    {
        if (hints_)
            snd_device_name_free_hint(hints_);
    }
    bool Load() override
    {
        // -1 lists the PCMs of every card. On failure, hints_ is cleared so the destructor does
        // not free it.
        if (snd_device_name_hint(-1, "pcm", &hints_) < 0) {
            hints_ = nullptr;
            return false;
        }
        count_ = 0;
        while (hints_[count_])
            ++count_;
        return true;
    }
    size_t Count() const override { return count_; }
    std::optional<std::string> Get(size_t index, const char* field) override
    {
        if (index >= count_)
            return std::nullopt;
        // ALSA returns a malloc'd copy, which is copied into `text` and then freed here.
        char* value = snd_device_name_get_hint(hints_[index], field);
        if (!value)
            return std::nullopt;
        std::string text = value;
        std::free(value);
        return text;
    }

private:
    void** hints_ = nullptr;
    size_t count_ = 0;
};

class RealBackend : public AlsaBackend {
public:
    std::unique_ptr<AlsaDeviceHints> DeviceHints() override { return std::make_unique<RealHints>(); }
    std::unique_ptr<AlsaPcm> OpenPlayback(const std::string& name, bool exclusive, bool forStream,
                                          int& error) override
    {
        // Always opened non-blocking, so a busy device fails at once instead of waiting.
        int mode = SND_PCM_NONBLOCK;
        if (exclusive)
            mode |= SND_PCM_NO_AUTO_RESAMPLE | SND_PCM_NO_AUTO_FORMAT | SND_PCM_NO_AUTO_CHANNELS;
        snd_pcm_t* pcm = nullptr;
        error = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, mode);
        if (error < 0)
            return nullptr;
        // For streams the PCM is switched back to blocking. On failure, `error` holds that call's
        // result and the handle is closed.
        if (forStream && (error = snd_pcm_nonblock(pcm, 0)) < 0) {
            snd_pcm_close(pcm);
            return nullptr;
        }
        return std::make_unique<RealPcm>(pcm);
    }
    std::unique_ptr<AlsaCapturePcm> OpenCapture(const std::string& name, unsigned rate,
                                                unsigned long periodFrames, int& error) override
    {
        return OpenLibAsoundCapture(name, rate, periodFrames, error);
    }
};

// The default that test programs choose once; outlives the resets between tests.
AlsaBackend* standIn = nullptr;

// Reads standIn on every call, so a SetDefaultAlsaBackend made after backend_ was built still
// applies.
AlsaBackend& DefaultBackend()
{
    return standIn ? *standIn : LibAsoundBackend();
}

OrgReplaceable<AlsaBackend*> backend_(DefaultBackend);

} // namespace

// The base class has no capture and reports -ENODEV, so a fake backend without capture looks like
// a machine with no capture device.
std::unique_ptr<AlsaCapturePcm> AlsaBackend::OpenCapture(const std::string&, unsigned, unsigned long, int& error)
{
    error = -ENODEV;
    return nullptr;
}

AlsaBackend& LibAsoundBackend()
{
    // Built on first use and kept until the process exits.
    static RealBackend real;
    return real;
}

AlsaBackend& GetAlsaBackend()
{
    return backend_.Get();
}

void SetDefaultAlsaBackend(AlsaBackend* backend)
{
    standIn = backend;
}

AlsaBackend* SetAlsaBackend(AlsaBackend* backend)
{
    return backend_.Set(backend);
}

AlsaQuietErrors::AlsaQuietErrors()
{
    std::lock_guard<std::mutex> lock(quietLock);
    // The handler is installed only when the count goes from 0 to 1. With two nested scopes, only
    // the second destructor restores the default handler.
    if (quietDepth++ == 0)
        snd_lib_error_set_handler(&IgnoreAlsaError);
}

AlsaQuietErrors::~AlsaQuietErrors()
{
    std::lock_guard<std::mutex> lock(quietLock);
    if (--quietDepth == 0)
        snd_lib_error_set_handler(nullptr);
}

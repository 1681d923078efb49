/*
 * Captures 8-bit unsigned mono audio from an ALSA PCM on a dedicated thread. OpenLibAsoundCapture
 * opens the device non-blocking, configures and starts it, and wraps it in RealCapturePcm.
 * AlsaCapture::Open gets a capture PCM from the installed backend and launches Run. Run waits in
 * 20 ms slices, reads into the fixed-size chunk_, and passes only full chunks to the sink. Close
 * sets stop_, joins the thread, and only then drops and releases the PCM. The thread therefore
 * never outlives pcm_ or sink_.
 */
#include "platform/AlsaCapture.h"

#include "platform/AlsaPcm.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>

namespace {

// How long the capture thread waits for data before it looks at the stop
// flag again; bounds how long Close takes.
constexpr int WaitMilliseconds = 20;

class RealCapturePcm : public AlsaCapturePcm {
public:
    explicit RealCapturePcm(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~RealCapturePcm() override { snd_pcm_close(pcm_); }

    int Wait(int milliseconds) override { return snd_pcm_wait(pcm_, milliseconds); }
    long Read(void* frames, unsigned long count) override { return snd_pcm_readi(pcm_, frames, count); }
    // snd_pcm_recover is called in silent mode, so it prints nothing for overruns or suspends. Any
    // error it cannot handle comes back negative, and Run then ends the capture.
    int Recover(int error) override
    {
        const int err = snd_pcm_recover(pcm_, error, 1);
        // A recovered capture stream is only prepared; waiting on it would
        // never see data.
        if (err < 0 || snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED)
            return err;
        return snd_pcm_start(pcm_);
    }
    void Drop() override { snd_pcm_drop(pcm_); }

private:
    snd_pcm_t* pcm_;
};

// Requests interleaved U8 mono at exactly `rate`, letting ALSA resample when needed. The buffer
// asked for is four periods; for example, periodFrames 256 asks for 1024. The period and buffer
// are requested with the "near" setters, so the device may grant other sizes. Each step runs only
// if the previous one returned 0, and the first error is returned.
int Configure(snd_pcm_t* pcm, unsigned rate, unsigned long periodFrames)
{
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(pcm, hw);
    if (err >= 0)
        err = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
    if (err == 0)
        err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (err == 0)
        err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_U8);
    if (err == 0)
        err = snd_pcm_hw_params_set_channels(pcm, hw, 1);
    if (err == 0)
        err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0);
    snd_pcm_uframes_t period = periodFrames, buffer = periodFrames * 4;
    int dir = 0;
    if (err == 0)
        err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);
    if (err == 0)
        err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    if (err == 0)
        err = snd_pcm_hw_params(pcm, hw);
    if (err < 0)
        return err;
    // Wake the reader only once a whole chunk can be taken.
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    err = snd_pcm_sw_params_current(pcm, sw);
    if (err == 0)
        err = snd_pcm_sw_params_set_avail_min(pcm, sw, std::min<snd_pcm_uframes_t>(periodFrames, buffer));
    if (err == 0)
        err = snd_pcm_sw_params(pcm, sw);
    // Capture starts here, before the thread exists. Frames gathered until Run first reads are
    // kept or, on overrun, recovered.
    if (err == 0)
        err = snd_pcm_start(pcm);
    return err;
}

} // namespace

std::unique_ptr<AlsaCapturePcm> OpenLibAsoundCapture(const std::string& name, unsigned rate,
                                                     unsigned long periodFrames, int& error)
{
    snd_pcm_t* pcm = nullptr;
    // Non-blocking: the capture thread waits with a timeout so that it can stop.
    error = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (error < 0)
        return nullptr;
    error = Configure(pcm, rate, periodFrames);
    // No RealCapturePcm owns the handle yet, so it is closed here.
    if (error < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<RealCapturePcm>(pcm);
}

AlsaCapture::AlsaCapture() = default;

AlsaCapture::~AlsaCapture()
{
    Close();
}

bool AlsaCapture::Open(const std::string& pcmName, unsigned rate, int chunkFrames, Sink sink)
{
    // Joins any previous thread before pcm_, sink_ and chunk_ are replaced under it.
    Close();
    if (chunkFrames <= 0)
        return false;
    int error = 0;
    pcm_ = GetAlsaBackend().OpenCapture(pcmName, rate, static_cast<unsigned long>(chunkFrames), error);
    if (!pcm_)
        return false;
    sink_ = std::move(sink);
    // Sized to exactly one chunk, which Run fills before each sink call. 128 is the U8 midpoint,
    // i.e. silence.
    chunk_.assign(static_cast<size_t>(chunkFrames), 128);
    // Clears the flag a previous Close left set; otherwise the new thread would exit at once.
    stop_.store(false);
    // The thread uses `this`, so the object must stay put until Close; copying is deleted and the
    // destructor closes.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void AlsaCapture::Close()
{
    if (!pcm_)
        return;
    // The order matters: stop, join, then drop and reset. This ensures Run is no longer touching
    // pcm_ when it is destroyed.
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
    pcm_->Drop();
    pcm_.reset();
    sink_ = nullptr;
}

void AlsaCapture::Run()
{
    // Kept across iterations so short reads add up. With a 256-frame chunk, reads of 100 and then
    // 156 produce one sink call of 256.
    size_t filled = 0;
    while (!stop_.load()) {
        const int ready = pcm_->Wait(WaitMilliseconds);
        if (ready < 0) {
            // When recovery fails, the thread ends but pcm_ stays set. IsOpen remains true until
            // Close.
            if (pcm_->Recover(ready) < 0)
                return; // the device is gone: capture ends quietly
            continue;
        }
        if (ready == 0)
            continue;
        const long n = pcm_->Read(chunk_.data() + filled, chunk_.size() - filled);
        // The PCM is non-blocking, so a wake without data shows up as -EAGAIN and is simply
        // retried.
        if (n == -EAGAIN)
            continue;
        if (n < 0) {
            if (pcm_->Recover(static_cast<int>(n)) < 0)
                return;
            continue;
        }
        filled += static_cast<size_t>(n);
        if (filled == chunk_.size()) {
            sink_(chunk_.data(), static_cast<int>(filled));
            filled = 0;
        }
    }
}

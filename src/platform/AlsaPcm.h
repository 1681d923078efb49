#pragma once
// Our layer over ALSA playback: the device hints and one open PCM with the few
// operations the own audio output needs. The real one calls libasound; tests
// install a fake backend with SetAlsaBackend.
#include <memory>
#include <optional>
#include <string>

enum class AlsaSampleFormat { Float, S32, S16, S24Packed };

// One open playback PCM. Errors are negative errno values, as ALSA gives them.
class AlsaPcm {
public:
    virtual ~AlsaPcm() = default; // closes the PCM
    // Interleaved access, two channels, `format` and exactly `rate` all at once.
    virtual bool Supports(AlsaSampleFormat format, unsigned rate) = 0;
    // The smallest period the device offers for this format and rate, in µs.
    virtual int PeriodTimeMin(AlsaSampleFormat format, unsigned rate, unsigned& microseconds) = 0;
    // Sets the hardware parameters with the nearest period and buffer sizes the
    // device grants (both in: asked, out: granted, in frames) and prepares it.
    virtual int Configure(AlsaSampleFormat format, unsigned rate, unsigned long& periodFrames,
                          unsigned long& bufferFrames) = 0;
    // Starts playback unless the written frames have started it already.
    virtual int Start() = 0;
    // Frames written but not yet played.
    virtual int Delay(long& frames) = 0;
    // 1 when there is room for a period, 0 after `milliseconds` without, or an error.
    virtual int Wait(int milliseconds) = 0;
    // Frames taken, or an error.
    virtual long Write(const void* frames, unsigned long count) = 0;
    // Puts the PCM back into a playable state after an underrun or a suspend.
    virtual int Recover(int error) = 0;
    // Stops at once, dropping what has not been played.
    virtual void Drop() = 0;
};

// One open capture PCM: 8-bit unsigned mono, interleaved, already started.
class AlsaCapturePcm {
public:
    virtual ~AlsaCapturePcm() = default; // closes the PCM
    // 1 when frames can be read, 0 after `milliseconds` without, or an error.
    virtual int Wait(int milliseconds) = 0;
    // Frames read (never waits for more), -EAGAIN when none, or an error.
    virtual long Read(void* frames, unsigned long count) = 0;
    // Restarts capture after an overrun or a suspend.
    virtual int Recover(int error) = 0;
    // Stops at once, dropping what has not been read.
    virtual void Drop() = 0;
};

// The PCM device hints ("NAME", "DESC", "IOID"), loaded once.
class AlsaDeviceHints {
public:
    virtual ~AlsaDeviceHints() = default;
    virtual bool Load() = 0;
    virtual size_t Count() const = 0;
    // A hint's field; nothing when the hint does not carry it.
    virtual std::optional<std::string> Get(size_t index, const char* field) = 0;
};

class AlsaBackend {
public:
    virtual ~AlsaBackend() = default;
    virtual std::unique_ptr<AlsaDeviceHints> DeviceHints() = 0;
    // Opens without waiting for a busy device. `exclusive` allows only what the
    // device itself takes (no resampling, format or channel conversion);
    // `forStream` makes later writes and waits block. Null with `error` set on failure.
    virtual std::unique_ptr<AlsaPcm> OpenPlayback(const std::string& name, bool exclusive, bool forStream,
                                                  int& error) = 0;
    // Opens capture with ALSA's conversions allowed, 8-bit unsigned, one
    // channel at `rate`, in periods near `periodFrames`, and starts it.
    // Null with `error` set on failure; a backend without capture has no devices.
    virtual std::unique_ptr<AlsaCapturePcm> OpenCapture(const std::string& name, unsigned rate,
                                                        unsigned long periodFrames, int& error);
};

// The installed backend, libasound's unless a test installed one.
AlsaBackend& GetAlsaBackend();
// Installs a backend (not owned); null restores the default. Reset between
// tests. Answers the backend installed before.
AlsaBackend* SetAlsaBackend(AlsaBackend* backend);
// The default itself: libasound's unless replaced here (null restores it).
// Test programs replace it with a machine without devices.
void SetDefaultAlsaBackend(AlsaBackend* backend);
AlsaBackend& LibAsoundBackend();

// Keeps ALSA's own error messages, which it prints to stderr by default, quiet
// while it lives: probing for devices on a machine without a sound card makes
// ALSA print a line for every configuration step it fails. Scopes nest; the
// default handler is back when the outermost one ends.
class AlsaQuietErrors {
public:
    AlsaQuietErrors();
    ~AlsaQuietErrors();
    AlsaQuietErrors(const AlsaQuietErrors&) = delete;
    AlsaQuietErrors& operator=(const AlsaQuietErrors&) = delete;
};

#pragma once
// What the fine-tune meter's auto-tuning run needs of an audio input: find a
// capture device by name, open it, start collecting periods and read the
// measured frequency. The real one is AudioInput over ALSA capture; tests
// install a factory that makes scripted inputs.
#include <functional>
#include <memory>
#include <string>

class AutoTuneInput {
public:
    virtual ~AutoTuneInput() = default;
    // The device id of `name`, or -1 when no capture device has that name.
    virtual int FindDevice(const std::string& name) = 0;
    // 8-bit mono at 11025 Hz; false when the device cannot be opened.
    virtual bool Open(int deviceId) = 0;
    // Forgets any result so far and starts measuring.
    virtual void StartCollecting() = 0;
    // Hz when a new result came in since the last call, else 0.
    virtual float MeasureFrequency() = 0;
};

using AutoTuneInputFactory = std::function<std::unique_ptr<AutoTuneInput>()>;

// A new input from the factory in force (the real audio input by default).
std::unique_ptr<AutoTuneInput> MakeAutoTuneInput();
// Installs `factory`; an empty one restores the real input. Reset between tests.
AutoTuneInputFactory SetAutoTuneInputFactory(AutoTuneInputFactory factory);

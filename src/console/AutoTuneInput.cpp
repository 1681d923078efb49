/*
 * Supplies the audio input that auto-tuning measures pitch with. By default it wraps a real audio
 * device, but an installed factory can supply something else. An organ reset hook drops the
 * factory, so after a reset the real input is made again.
 */
#include "console/AutoTuneInput.h"

#include "audio/AudioInput.h"
#include "foundation/OrgGlobals.h"

namespace {

class RealAutoTuneInput : public AutoTuneInput {
public:
    int FindDevice(const std::string& name) override { return input_.FindDevice(name); }
    bool Open(int deviceId) override { return input_.Open(deviceId); }
    void StartCollecting() override { input_.StartCollecting(); }
    float MeasureFrequency() override { return input_.MeasureFrequency(); }

private:
    AudioInput input_; // its destructor stops and closes the device
};

AutoTuneInputFactory factory_;
const OrgResetHook reset([] { factory_ = nullptr; });

} // namespace

std::unique_ptr<AutoTuneInput> MakeAutoTuneInput()
{
    // An installed factory takes over entirely: whatever it returns is handed back unchanged.
    if (factory_)
        return factory_();
    return std::make_unique<RealAutoTuneInput>();
}

void SetAutoTuneInputFactory(AutoTuneInputFactory factory)
{
    factory_ = std::move(factory);
}

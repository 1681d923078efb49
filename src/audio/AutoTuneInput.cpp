/*
 * MakeAutoTuneInput returns the product of an installed factory, or else a RealAutoTuneInput that
 * forwards every call to the AudioInput it owns.
 */
#include "audio/AutoTuneInput.h"

#include "audio/AudioInput.h"
#include "platform/OrgReplaceable.h"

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

OrgReplaceable<AutoTuneInputFactory> factory_;

} // namespace

std::unique_ptr<AutoTuneInput> MakeAutoTuneInput()
{
    // An empty std::function tests false, so when no factory is installed the real input is made.
    if (const AutoTuneInputFactory& factory = factory_.Get())
        return factory();
    return std::make_unique<RealAutoTuneInput>();
}

AutoTuneInputFactory SetAutoTuneInputFactory(AutoTuneInputFactory factory)
{
    return factory_.Set(std::move(factory));
}

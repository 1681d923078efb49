#include "midi/AnalogInputSeam.h"

#include "files/OrgFile.h"
#include "foundation/OrgGlobals.h"
#include "model/OrgEnclosure.h"
#include "model/OrgRedrawSink.h"

namespace {

constexpr int InputCount = 9;
constexpr int FirstEnclosureInput = 2;
constexpr int LastEnclosureInput = 7;

AnalogInputSeam* inputs_ = nullptr;
int lastValues_[InputCount] = {};
bool running_ = false;

const OrgResetHook hook([] {
    inputs_ = nullptr;
    for (int& v : lastValues_)
        v = 0;
    running_ = false;
});

void StandInSetInputValue(int input, int value, bool post)
{
    // Each enclosure's SetValue calls back here; the guard ends that recursion.
    if (running_)
        return;
    running_ = true;
    // Any input 0..8 is recorded, but only inputs 2..7 move enclosures; input 3, for example, sets
    // every enclosure whose midiInputNumber is 2.
    if (input >= 0 && input < InputCount)
        lastValues_[input] = value;
    // Without a loaded organ the value is only recorded.
    if (input >= FirstEnclosureInput && input <= LastEnclosureInput && theOrgan != nullptr) {
        for (size_t i = 0; i < theOrgan->Enclosures.size(); ++i) {
            OrgEnclosure* enclosure = theOrgan->Enclosures[i].get();
            if (enclosure == nullptr || enclosure->midiInputNumber != input - 1)
                continue;
            enclosure->SetValue(value);
            if (post)
                PostRedrawNotice(OrgRedrawKind::EnclosureChanged, enclosure);
        }
    }
    running_ = false;
}

} // namespace

AnalogInputSeam* GetAnalogInputSeam()
{
    return inputs_;
}

void SetAnalogInputSeam(AnalogInputSeam* inputs)
{
    inputs_ = inputs;
}

void SetAnalogInputValue(int input, int value, bool post)
{
    if (inputs_ != nullptr)
        inputs_->SetInputValue(input, value, post);
    else
        StandInSetInputValue(input, value, post);
}

int GetAnalogInputValue(int input)
{
    return input >= 0 && input < InputCount ? lastValues_[input] : 0;
}

/*
 * Implements the reverb that ReverbModel.h declares. The constructor carves one zeroed allocation
 * into sixteen combs and eight all-passes. Each setter clamps and scales its argument, stores it,
 * lets Update recompute the derived mix and comb factors (SetDry skips this), then reports to the
 * shared observer. Process and ProcessSample take a Params snapshot through LoadParams and pass it
 * to Frame. Frame sums the parallel combs, runs the sum through the series all-passes for each
 * channel, then mixes wet and dry.
 */
#include "sound/ReverbModel.h"

#include "platform/OrgReplaceable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

// Zero when all eight exponent bits are clear (zero or denormal): decaying
// tails would otherwise run into denormals, which cost many cycles each.
inline float Flush(float x)
{
    // memcpy reads the bit pattern without breaking aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0 ? 0.0f : x;
}

// Flushed as above, and NaN (from an input that was already NaN) as 0.
inline float CleanOutput(float x)
{
    return std::isnan(x) ? 0.0f : Flush(x);
}

inline float Unit(float x)
{
    return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
}

// Keeps position within 0..length-1, so the line is a ring buffer.
inline void Advance(int32_t& position, int32_t length)
{
    if (++position >= length)
        position = 0;
}

// One observer for every model in the process, not one per instance.
OrgReplaceable<ReverbModel::SettingObserver> settingObserver;

} // namespace

ReverbModel::SettingObserver ReverbModel::SetSettingObserver(SettingObserver observer)
{
    return settingObserver.Set(std::move(observer));
}

void ReverbModel::Notify(Setting setting, float x) const
{
    if (const SettingObserver& observer = settingObserver.Get())
        observer(*this, setting, x);
}

ReverbModel::ReverbModel()
{
    // Each comb pair needs 2 × tuning + 23 floats, for example 2 × 1116 + 23 = 2255 for the first
    // pair.
    int total = 0;
    for (int i = 0; i < CombCount; ++i)
        total += 2 * CombTuning[i] + StereoSpread;
    for (int i = 0; i < AllpassCount; ++i)
        total += 2 * AllpassTuning[i] + StereoSpread;
    // Value-initialised: the lines start silent.
    memory_.reset(new float[static_cast<size_t>(total)]());

    float* next = memory_.get();
    // Hands out consecutive slices in the same order and sizes as the sum above, so next ends
    // exactly at the end of the allocation.
    auto place = [&next](Line& line, int length) {
        line.buffer = next;
        line.length = length;
        next += length;
    };
    for (int i = 0; i < CombCount; ++i) {
        place(combLeft_[i], CombTuning[i]);
        place(combRight_[i], CombTuning[i] + StereoSpread);
    }
    for (int i = 0; i < AllpassCount; ++i) {
        place(allpassLeft_[i], AllpassTuning[i]);
        place(allpassRight_[i], AllpassTuning[i] + StereoSpread);
    }

    // The initial settings, in scaled form: wet 1.0, room 0.84, dry 0, damp
    // 0.2, width 1.0.
    SetWet(1.0f / 3.0f);
    SetRoomSize(0.5f);
    SetDry(0.0f);
    SetDamp(0.5f);
    SetWidth(1.0f);
}

ReverbModel::~ReverbModel() = default;

void ReverbModel::Silence()
{
    // Adding up the stored lengths gives the constructor's total again, so the fill clears the
    // whole allocation.
    int total = 0;
    for (int i = 0; i < CombCount; ++i) {
        total += combLeft_[i].length + combRight_[i].length;
        combLeft_[i].position = combRight_[i].position = 0;
        combLeft_[i].filterState = combRight_[i].filterState = 0.0f;
    }
    for (int i = 0; i < AllpassCount; ++i) {
        total += allpassLeft_[i].length + allpassRight_[i].length;
        allpassLeft_[i].position = allpassRight_[i].position = 0;
    }
    std::fill(memory_.get(), memory_.get() + total, 0.0f);
}

void ReverbModel::SetRoomSize(float x)
{
    // x = 0.5 gives 0.84, and x = 1 gives 0.98, which keeps the feedback below 1.
    roomSize_.store(0.28f * Unit(x) + 0.7f, relaxed);
    Update();
    Notify(Setting::RoomSize, x);
}

void ReverbModel::SetDamp(float x)
{
    damp_.store(0.4f * Unit(x), relaxed);
    Update();
    Notify(Setting::Damp, x);
}

void ReverbModel::SetWet(float x)
{
    wet_.store(3.0f * Unit(x), relaxed);
    Update();
    Notify(Setting::Wet, x);
}

void ReverbModel::SetDry(float x)
{
    // Dry goes straight into Params and feeds no derived factor, so Update is not needed.
    dry_.store(2.0f * Unit(x), relaxed);
    Notify(Setting::Dry, x);
}

void ReverbModel::SetWidth(float x)
{
    width_.store(Unit(x), relaxed);
    Update();
    Notify(Setting::Width, x);
}

void ReverbModel::Update()
{
    const float wet = GetWet();
    const float width = GetWidth();
    // With wet 1 and width 1, wetMain is 1 and wetCross is 0. With width 0, both are 0.5 × wet, so
    // each output is the same mono mix.
    wetMain_.store((1.0f + width) * 0.5f * wet, relaxed);
    wetCross_.store(wet * (1.0f - width) / 2.0f, relaxed);
    combFeedback_.store(GetRoomSize(), relaxed);
    combDamp_.store(GetDamp(), relaxed);
}

ReverbModel::Params ReverbModel::LoadParams() const
{
    // Damp and undamp are the two weights of each comb's one-pole low-pass and always add up to 1.
    const float damp = combDamp_.load(relaxed);
    return {combFeedback_.load(relaxed), damp, 1.0f - damp, GetWetMain(), GetWetCross(),
            GetDry()};
}

void ReverbModel::Frame(const Params& p, float inLeft, float inRight, float* outLeft,
                        float* outRight)
{
    float input = (inLeft + inRight) * Gain;
    // A non-finite input would poison the delay lines for as long as the port
    // stays open; let it through only on the dry path (cleaned below).
    if (!std::isfinite(input))
        input = 0.0f;

    auto comb = [&p, input](Comb& c) {
        // Reads the sample written one line length ago and low-pass filters it. It then writes the
        // new input plus the filtered value scaled by the room feedback.
        const float y = Flush(c.buffer[c.position]);
        c.filterState = Flush(y * p.undamp + c.filterState * p.damp);
        c.buffer[c.position] = input + c.filterState * p.feedback;
        Advance(c.position, c.length);
        return y;
    };
    auto allpass = [](Line& a, float v) {
        const float b = Flush(a.buffer[a.position]);
        // Stores the input plus half of the delayed value, and returns the delayed value minus the
        // input.
        a.buffer[a.position] = v + b * 0.5f;
        Advance(a.position, a.length);
        return b - v;
    };

    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < CombCount; ++i) {
        left += comb(combLeft_[i]);
        right += comb(combRight_[i]);
    }
    for (int i = 0; i < AllpassCount; ++i) {
        left = allpass(allpassLeft_[i], left);
        right = allpass(allpassRight_[i], right);
    }
    *outLeft = CleanOutput(left * p.wetMain + right * p.wetCross + inLeft * p.dry);
    *outRight = CleanOutput(right * p.wetMain + left * p.wetCross + inRight * p.dry);
}

void ReverbModel::ProcessSample(float inLeft, float inRight, float* outLeft, float* outRight)
{
    // Loads the parameters again for every frame, unlike Process.
    Frame(LoadParams(), inLeft, inRight, outLeft, outRight);
}

void ReverbModel::Process(const float* inLeft, const float* inRight, float* outLeft,
                          float* outRight, int frames)
{
    const Params p = LoadParams();
    for (int k = 0; k < frames; ++k)
        Frame(p, inLeft[k], inRight[k], &outLeft[k], &outRight[k]);
}

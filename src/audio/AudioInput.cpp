#include "audio/AudioInput.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Intervals this close to the one that opened a group start the next period.
constexpr int IntervalMatch = 9;
// Flat crossings in a row, or intervals in one group, before the detector
// forgets its reference.
constexpr int GiveUpAfter = 9;
} // namespace

AudioInput::AudioInput() = default;

void AudioInput::StartCollecting()
{
    newPeriods_.store(false);
    collect_.store(true);
}

void AudioInput::ClearHistory()
{
    std::lock_guard<std::mutex> guard(lock_);
    std::fill(std::begin(history_), std::end(history_), 0.0f);
}

std::array<int32_t, AudioInput::RingSize> AudioInput::Periods() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return ring_;
}

int AudioInput::RingIndex() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return ringIndex_;
}

float AudioInput::MeasureFrequency()
{
    if (!newPeriods_.load())
        return 0.0f;
    std::lock_guard<std::mutex> guard(lock_);
    newPeriods_.store(false);
    std::array<int32_t, RingSize> sorted = ring_;
    std::sort(sorted.begin(), sorted.end());
    const int32_t median = sorted[RingSize / 2];
    if (median <= 0)
        return 0.0f;
    const float f = static_cast<float>(static_cast<double>(SampleRate) / median);
    std::copy(std::begin(history_) + 1, std::end(history_), std::begin(history_));
    history_[3] = f;
    return (history_[0] + history_[1] + history_[2] + history_[3]) * 0.25f;
}

void AudioInput::RecordPeriod(int32_t period)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!collect_.load())
        return;
    ring_[ringIndex_] = period;
    newPeriods_.store(true);
    ringIndex_ = (ringIndex_ + 1) % RingSize;
}

void AudioInput::Restart()
{
    groupCount_ = 0;
    referenceRise_ = 1;
    tolerance_ = 0;
    rejectCount_ = 0;
}

void AudioInput::AnalyseSamples(const uint8_t* samples, int count)
{
    for (int i = 0; i < count; ++i) {
        const int s = samples[i];
        if (!(previous_ < 128 && s >= 128)) {
            ++sampleCounter_;
            previous_ = s;
            continue;
        }
        const int rise = s - previous_;
        const int distance = std::abs(rise - referenceRise_);
        if (distance > tolerance_ && rise > referenceRise_) {
            referenceRise_ = rise;
            tolerance_ = rise / 5;
            rejectCount_ = 0;
            groupCount_ = 0;
            sampleCounter_ = 1;
        } else if (distance > tolerance_) {
            ++rejectCount_;
            ++sampleCounter_;
            if (rejectCount_ > GiveUpAfter)
                Restart();
        } else {
            const int n = sampleCounter_;
            if (groupCount_ == 0) {
                groupSum_ = n;
                referenceInterval_ = n;
                groupCount_ = 1;
                rejectCount_ = 0;
            } else if (std::abs(referenceInterval_ - n) > IntervalMatch) {
                groupSum_ += n;
                if (++groupCount_ > GiveUpAfter)
                    Restart();
            } else {
                RecordPeriod(groupSum_);
                groupSum_ = n;
                referenceInterval_ = n;
                groupCount_ = 1;
                rejectCount_ = 0;
            }
            sampleCounter_ = 1;
        }
        previous_ = s;
    }
}

/*
 * Lists capture devices from the ALSA hints and opens one by its hint index with a capture whose
 * chunks reach AnalyseSamples on the capture thread. The detector finds upward crossings of the
 * 128 line whose rise is close to a reference rise, and sums the intervals between them into one
 * period until an interval repeats the one that opened the group. RecordPeriod stores periods in
 * the ring under the lock once StartCollecting allows it; MeasureFrequency, on the GUI thread,
 * reads the ring's median and averages recent answers.
 */
#include "audio/AudioInput.h"

#include "audio/AudioEndpointList.h"
#include "platform/AlsaPcm.h"

#include <wx/string.h>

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

AudioInput::~AudioInput()
{
    Close();
}

int AudioInput::ListDevices()
{
    // The list is read only once per object, so a device that appears later is not seen; ids are
    // hint indices and need not be consecutive.
    if (!deviceNames_.empty())
        return static_cast<int>(deviceNames_.size());
    std::unique_ptr<AlsaDeviceHints> hints = GetAlsaBackend().DeviceHints();
    if (!hints || !hints->Load())
        return 0;
    for (size_t i = 0; i < hints->Count(); ++i) {
        const auto pcm = hints->Get(i, "NAME");
        if (!pcm || !AudioEndpointList::IsEndpoint(*pcm, hints->Get(i, "IOID"), "Input"))
            continue;
        // The name is what the user picks and what the settings keep, so a
        // device without a description goes by its PCM name.
        const auto description = hints->Get(i, "DESC");
        std::string name = description ? AudioEndpointList::JoinLines(*description) : std::string();
        deviceNames_.push_back(name.empty() ? *pcm : name);
        pcmNames_.push_back(*pcm);
        deviceIds_.push_back(static_cast<int16_t>(i));
    }
    return static_cast<int>(deviceNames_.size());
}

std::string AudioInput::GetDeviceName(int index)
{
    if (index < 0 || index >= ListDevices())
        return std::string();
    return deviceNames_[static_cast<size_t>(index)];
}

int AudioInput::GetDeviceId(int index)
{
    if (index < 0 || index >= ListDevices())
        return 0;
    return deviceIds_[static_cast<size_t>(index)];
}

int AudioInput::FindDevice(const std::string& name)
{
    const wxString wanted = wxString::FromUTF8(name);
    // Walking backwards returns the last match; the length test is a cheap reject before the
    // case-blind compare.
    for (int i = ListDevices() - 1; i >= 0; --i) {
        const wxString listed = wxString::FromUTF8(deviceNames_[static_cast<size_t>(i)]);
        if (listed.length() == wanted.length() && listed.CmpNoCase(wanted) == 0)
            return deviceIds_[static_cast<size_t>(i)];
    }
    return -1;
}

bool AudioInput::Open(int deviceId)
{
    Close();
    const int count = ListDevices();
    int entry = -1;
    for (int i = 0; i < count && entry < 0; ++i)
        if (deviceIds_[static_cast<size_t>(i)] == deviceId)
            entry = i;
    if (entry < 0)
        return false;
    if (!capture_.Open(pcmNames_[static_cast<size_t>(entry)], SampleRate, ChunkFrames,
                       [this](const uint8_t* samples, int count) { AnalyseSamples(samples, count); }))
        return false;
    // Only the GUI thread reads the history, so it may be cleared while
    // capture already runs.
    ClearHistory();
    return true;
}

void AudioInput::Close()
{
    capture_.Close();
}

void AudioInput::StartCollecting()
{
    // The flag is cleared before collection opens, so MeasureFrequency waits for a period recorded
    // after this call; the ring keeps its earlier periods.
    newPeriods_.store(false);
    collect_.store(true);
}

void AudioInput::ClearHistory()
{
    std::lock_guard<std::mutex> guard(lock_);
    std::fill(std::begin(history_), std::end(history_), 0.0f);
    answers_ = 0;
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
    // Example: a median of 25 samples gives 11025 / 25 = 441 Hz.
    const float f = static_cast<float>(static_cast<double>(SampleRate) / median);
    // The history shifts left and the newest answer lands in slot 3; with answers_ at 2, the loop
    // below averages slots 2 and 3.
    std::copy(std::begin(history_) + 1, std::end(history_), std::begin(history_));
    history_[3] = f;
    // Only the answers since the history was cleared count: the zeros of a
    // fresh history would pull the first three results far below the tone,
    // and the auto-tuning, which averages its readings, could never succeed.
    answers_ = std::min(answers_ + 1, 4);
    float sum = 0.0f;
    for (int i = 4 - answers_; i < 4; ++i)
        sum += history_[i];
    return sum / static_cast<float>(answers_);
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

// A referenceRise_ of 1 with zero tolerance makes the next crossing steeper than 1 the new
// reference; sampleCounter_ and previous_ keep running.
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
        // An upward crossing is a sample at or above 128 after one below it; any other sample only
        // lengthens the current interval.
        if (!(previous_ < 128 && s >= 128)) {
            ++sampleCounter_;
            previous_ = s;
            continue;
        }
        const int rise = s - previous_;
        const int distance = std::abs(rise - referenceRise_);
        // A crossing steeper than the reference beyond the tolerance becomes the new reference,
        // with 20% tolerance: a rise of 40 gives a tolerance of 8, so later rises from 32 to 48
        // are accepted and a rise of 49 resets again.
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
            // n is the number of samples since the last accepted crossing; a tone with a 25-sample
            // period reaches 25 here.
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

// Hands arbitrary bytes to WavReader as a pipe sample file. The first byte
// picks the stereo option, the next two a tuning in cents; the rest is the file.
// Loading, tuning, rate conversion and reads must not crash or read outside the
// buffer, and a conversion must keep its promises.
#include "FuzzSupport.h"

#include "sound/WavReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool keepStereo = (data[0] & 1) != 0;
    const int cents = static_cast<int16_t>(data[1] | (data[2] << 8)) % 1500;
    // An exact-size copy, so that any read past the file is caught.
    std::vector<uint8_t> bytes(data + 3, data + size);

    WavReader reader;
    reader.keepStereo = keepStereo;
    if (!reader.Load(bytes.data(), bytes.size())) {
        Check(!reader.error.empty());
        Check(reader.GetCount() == 0 && reader.SampleAt(0) == 0);
        reader.SetTuning(cents);
        Check(reader.ConvertRate() == nullptr);
        return 0;
    }
    const uint32_t channels = reader.Channels();
    Check(channels == 1 || channels == 2);
    Check(!keepStereo ? channels == 1 : true);
    const uint32_t before = reader.GetCount();
    Check(static_cast<uint64_t>(before) * (reader.BitsPerSample() / 8) <= bytes.size());

    reader.SetTuning(cents);
    Check(reader.step > 0);
    const double step = reader.step;
    if (reader.ConvertRate()) {
        Check(step >= 1.0);
        Check(reader.step == 1.0);
        Check(reader.SampleRate() == 44100);
        Check(reader.GetCount() <= before);
        Check(reader.GetCount() % channels == 0);
    }

    // Reads across the data, at its ends and beyond them.
    const int64_t count = reader.GetCount();
    const int64_t frames = static_cast<int64_t>(count / channels / reader.step) + 2;
    const int64_t stride = std::max<int64_t>(1, frames / 512);
    for (int64_t n = -2; n < frames; n += stride) {
        reader.FrameSample(n, 0);
        reader.FrameSample(n, 1);
        reader.MonoSample(n);
    }
    for (int64_t i : {int64_t{-1}, int64_t{0}, count - 1, count, count + 7})
        reader.SampleAt(i);
    // A window, as the sample preparation sets one for each part.
    reader.windowStart = static_cast<int32_t>(count / 3);
    reader.windowEnd = static_cast<int32_t>(count / 2);
    for (int64_t i = -1; i < count && i < 64; ++i)
        reader.SampleAt(i);
    return 0;
}

#pragma once
// 8-bit unsigned test tones around the zero line 128.
#include <cmath>
#include <cstdint>
#include <vector>

// `periods` periods of a sine of `period` samples.
inline std::vector<uint8_t> Tone(int period, int periods, double amplitude = 100.0)
{
    std::vector<uint8_t> samples;
    for (int i = 0; i < period * periods; ++i)
        samples.push_back(static_cast<uint8_t>(
            std::lround(128.0 + amplitude * std::sin(2.0 * M_PI * (i + 0.5) / period))));
    return samples;
}

#pragma once
// What a test hears of the program: level and pitch of a recorded stretch of
// sound, so that a change the organist should hear is checked in the output
// itself. The samples are full scale at 1.0, one channel at a time.
#include <vector>

// Both channels of a recording, as taken from the program's two outputs.
struct StereoTake {
    std::vector<double> left, right;
    double rate = 44100.0;
    bool Empty() const { return left.empty() || right.empty(); }
};

// Silence, in the level measures: lower than anything a recording holds.
constexpr double SilenceDb = -200.0;

// The RMS level of `x` in dB relative to full scale; SilenceDb when all zero.
double RmsDb(const std::vector<double>& x);
// The loudest sample of `x` in dB relative to full scale; SilenceDb when all zero.
double PeakDb(const std::vector<double>& x);
// The pitch of the steady tone in `x` in Hz, from its normalised
// autocorrelation: the first lag whose correlation comes near the best one
// within the periods of `lowHz`..`highHz`, refined between samples by a
// parabola through its neighbours. Precise to well under a cent on a steady
// tone of a few hundred periods. 0 when no period repeats (silence, noise).
double PitchHz(const std::vector<double>& x, double rate, double lowHz, double highHz);
// The pitch of a steady tone measured as PitchHz does in each of `pieces`
// equal pieces of `x`, and the median of those that have one taken: one
// piece off the steady tone (frames the recorder lost on a busy machine, a
// change caught) does not count.
// 0 when no piece has a pitch.
double SteadyPitchHz(const std::vector<double>& x, double rate, double lowHz, double highHz,
                     int pieces = 3);
// How far `hz` lies above `referenceHz`, in cents.
double CentsBetween(double hz, double referenceHz);

#include "support/HeardSound.h"

#include <algorithm>
#include <cmath>

namespace {

double ToDb(double amplitude)
{
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : SilenceDb;
}

// The correlation of `x` with itself shifted by `lag`, normalised so that a
// periodic signal scores 1 at its period whatever its level. `energy` holds
// the running sums of squares (energy[i]: of the first i samples).
double Correlation(const std::vector<double>& x, const std::vector<double>& energy, size_t lag)
{
    const size_t count = x.size() - lag;
    const double* a = x.data();
    const double* b = x.data() + lag;
    double product = 0.0;
    for (size_t i = 0; i < count; ++i)
        product += a[i] * b[i];
    const double both = energy[count] + (energy[x.size()] - energy[lag]);
    return both > 0.0 ? 2.0 * product / both : 0.0;
}

} // namespace

double RmsDb(const std::vector<double>& x)
{
    if (x.empty())
        return SilenceDb;
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return ToDb(std::sqrt(sum / double(x.size())));
}

double PeakDb(const std::vector<double>& x)
{
    double peak = 0.0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    return ToDb(peak);
}

double PitchHz(const std::vector<double>& x, double rate, double lowHz, double highHz)
{
    if (lowHz <= 0.0 || highHz <= lowHz)
        return 0.0;
    const size_t shortest = std::max<size_t>(2, size_t(std::floor(rate / highHz)));
    const size_t longest = size_t(std::ceil(rate / lowHz)) + 1;
    // At least a few periods must overlap for a lag to mean anything.
    if (x.size() < 4 * longest)
        return 0.0;
    std::vector<double> energy(x.size() + 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        energy[i + 1] = energy[i] + x[i] * x[i];
    std::vector<double> r(longest + 2, 0.0);
    double best = 0.0;
    for (size_t lag = shortest - 1; lag <= longest + 1; ++lag) {
        r[lag] = Correlation(x, energy, lag);
        if (lag >= shortest && lag <= longest)
            best = std::max(best, r[lag]);
    }
    if (best < 0.5)
        return 0.0;
    // The first peak near the best: its multiples (the octaves below) score
    // as high on a steady tone and must not be taken for it.
    for (size_t lag = shortest; lag <= longest; ++lag) {
        if (r[lag] < 0.9 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1])
            continue;
        const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        const double bend = a - 2.0 * b + c;
        const double shift = bend < 0.0 ? 0.5 * (a - c) / bend : 0.0;
        return rate / (double(lag) + shift);
    }
    return 0.0;
}

double SteadyPitchHz(const std::vector<double>& x, double rate, double lowHz, double highHz,
                     int pieces)
{
    if (pieces < 1)
        return 0.0;
    const size_t length = x.size() / size_t(pieces);
    std::vector<double> found;
    for (int p = 0; p < pieces; ++p) {
        const auto begin = x.begin() + long(size_t(p) * length);
        const double hz =
            PitchHz(std::vector<double>(begin, begin + long(length)), rate, lowHz, highHz);
        if (hz > 0.0)
            found.push_back(hz);
    }
    if (found.empty())
        return 0.0;
    std::sort(found.begin(), found.end());
    // An even count: the lower middle one, a pitch that was measured.
    return found[(found.size() - 1) / 2];
}

double CentsBetween(double hz, double referenceHz)
{
    return 1200.0 * std::log2(hz / referenceHz);
}

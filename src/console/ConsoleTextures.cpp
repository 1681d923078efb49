#include "console/ConsoleTextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace console_textures {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb Frames[ImageCount] = {
    {80, 40, 0},   {120, 60, 0},  {80, 40, 0},    {80, 40, 0},   {80, 40, 0},   {120, 80, 0},
    {100, 60, 0},  {120, 80, 0},  {120, 80, 0},   {120, 80, 0},  {80, 40, 0},   {60, 40, 0},
    {80, 60, 0},   {80, 60, 0},   {100, 60, 40},  {200, 200, 100}, {60, 40, 0}, {200, 160, 0},
    {80, 40, 0},   {120, 60, 0},  {160, 60, 0},   {80, 40, 0},   {80, 40, 0},   {120, 80, 0},
    {200, 160, 0}, {120, 80, 0},  {60, 40, 0},    {60, 40, 0},   {80, 40, 0},   {200, 160, 100},
    {40, 30, 0},   {160, 80, 40},
};

// A small integer hash: the same noise on every run and every machine.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double Noise(int x, int y, int seed)
{
    return (Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(seed)) &
            0xFFFF) / 65535.0;
}

uint8_t Clamp(double v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

// The images' recipes: the surface lies between a dark and a light shade of
// the frame colour; the kind of surface decides how the shade varies. The
// patterns repeat every 256 pixels so that tiles meet without seams.
wxImage Generate(int index)
{
    const Rgb f = Frames[index];
    const double base[3] = {f.r * 1.35 + 40, f.g * 1.35 + 28, f.b * 1.35 + 14};
    const int kind = index % 4;
    const double tau = 2 * M_PI / TileSize;
    const int waves = 2 + index % 5;
    const int grain = 6 + (index * 7) % 11;
    wxImage image(TileSize, TileSize, false);
    unsigned char* data = image.GetData();
    for (int y = 0; y < TileSize; ++y)
        for (int x = 0; x < TileSize; ++x) {
            double shade = 0;
            switch (kind) {
            case 0: // long-grain wood: vertical stripes bent by a slow wave
                shade = 0.5 + 0.5 * std::sin(grain * tau * x + 1.6 * std::sin(waves * tau * y + index));
                break;
            case 1: // veneer: rings around an off-centre knot
                shade = 0.5 + 0.5 * std::sin(grain * tau * x + 2.2 * std::cos(tau * y) +
                                             1.3 * std::sin(2 * tau * x + index));
                break;
            case 2: // cloth: a fine weave
                shade = 0.35 + 0.3 * ((x / 2 + y / 2) % 2) + 0.15 * std::sin(grain * tau * x);
                break;
            default: // stone: soft clouds
                shade = 0.5 + 0.25 * std::sin(waves * tau * x + std::sin(3 * tau * y)) +
                        0.25 * std::cos(waves * tau * y + std::cos(2 * tau * x + index));
                break;
            }
            const double light = 0.72 + 0.22 * shade + 0.08 * Noise(x, y, index);
            unsigned char* p = data + 3 * (y * TileSize + x);
            for (int c = 0; c < 3; ++c)
                p[c] = Clamp(base[c] * light);
        }
    return image;
}

} // namespace

int NormalisedNumber(int n)
{
    const int magnitude = std::abs(n);
    if (magnitude == 0 || magnitude > 2 * ImageCount)
        return n < 0 ? -1 : 1;
    return n;
}

const wxImage& TextureImage(int n)
{
    // Built on first use; the GUI thread is the only drawer, the lock only
    // keeps a stray caller from building the same image twice.
    static std::array<wxImage, 2 * ImageCount> cache;
    static std::mutex lock;
    const int magnitude = std::abs(NormalisedNumber(n));
    std::lock_guard<std::mutex> guard(lock);
    wxImage& slot = cache[magnitude - 1];
    if (!slot.IsOk()) {
        const wxImage plain = Generate((magnitude - 1) / 2);
        slot = magnitude % 2 == 0 ? plain.Rotate90(true) : plain;
    }
    return slot;
}

wxColour FrameColour(int index)
{
    const Rgb f = Frames[std::clamp(index, 0, ImageCount - 1)];
    return wxColour(f.r, f.g, f.b);
}

} // namespace console_textures

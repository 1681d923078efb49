#pragma once
// A colour as the organ's files and controls keep it: red, green and blue
// bytes and an opacity. Plain data, so that the engine needs no drawing
// library; the console turns it into the framework's colour where it draws.
#include <cstdint>
#include <ostream>

struct OrgColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255; // 255 opaque

    constexpr OrgColour() = default;
    constexpr OrgColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
        : red(r), green(g), blue(b), alpha(a)
    {
    }

    friend constexpr bool operator==(const OrgColour& a, const OrgColour& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    }
    friend constexpr bool operator!=(const OrgColour& a, const OrgColour& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const OrgColour& c)
    {
        return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", "
                   << int(c.alpha) << ")";
    }
};

#pragma once
// Plain console geometry in pixels, free of any drawing library.
#include <cstdint>

// A rectangle on the console bitmap, in pixels.
struct OrgRect16 {
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 1;
    int16_t height = 1;
};

// A console pixel.
struct OrgPixel {
    int x = 0;
    int y = 0;
    friend bool operator==(const OrgPixel& a, const OrgPixel& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const OrgPixel& a, const OrgPixel& b) { return !(a == b); }
};

// A width and a height in pixels.
struct OrgExtent {
    int width = 0;
    int height = 0;
    friend bool operator==(const OrgExtent& a, const OrgExtent& b)
    {
        return a.width == b.width && a.height == b.height;
    }
    friend bool operator!=(const OrgExtent& a, const OrgExtent& b) { return !(a == b); }
};

// A rectangle in full-range pixels: a caption's box, a label's frame.
struct OrgBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const OrgBox& a, const OrgBox& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    friend bool operator!=(const OrgBox& a, const OrgBox& b) { return !(a == b); }
};

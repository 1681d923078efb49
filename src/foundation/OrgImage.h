#pragma once
// A picture held as plain pixels: rows of red, green and blue bytes and, when
// the picture has one, an alpha plane (0 transparent, 255 opaque). The engine
// builds, scales and keeps the organ's pictures in this form; the console
// turns them into the framework's bitmaps where it draws and keeps the one it
// made in the picture's cache (a copy starts with an empty one).
#include "foundation/OrgColour.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class OrgImage {
public:
    OrgImage() = default;
    // width x height black pixels, opaque and without an alpha plane.
    OrgImage(int width, int height);
    OrgImage(const OrgImage& other);
    OrgImage& operator=(const OrgImage& other);
    OrgImage(OrgImage&& other) noexcept = default;
    OrgImage& operator=(OrgImage&& other) noexcept = default;

    // True when the picture has pixels.
    bool IsOk() const { return width_ > 0 && height_ > 0; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }

    bool HasAlpha() const { return !alpha_.empty(); }
    // Gives the picture an alpha plane, every pixel opaque.
    void InitAlpha();

    // Three bytes per pixel, row by row; writing through them drops the cache.
    const uint8_t* GetData() const { return rgb_.data(); }
    uint8_t* GetData();
    // One byte per pixel, or null without an alpha plane.
    const uint8_t* GetAlpha() const { return alpha_.empty() ? nullptr : alpha_.data(); }
    uint8_t* GetAlpha();

    OrgColour GetPixel(int x, int y) const;

    // A colour that marks transparent pixels (pictures read from files without
    // an alpha plane may have one).
    bool HasMask() const { return hasMask_; }
    OrgColour GetMaskColour() const { return mask_; }
    void SetMaskColour(const OrgColour& colour);

    // Every pixel turned grey by the weights: round(r * wr + g * wg + b * wb)
    // in all three channels; alpha, the mask and masked pixels stay.
    OrgImage ConvertToGreyscale(double weightRed, double weightGreen, double weightBlue) const;

    // Same size, pixels, alpha plane and mask.
    friend bool operator==(const OrgImage& a, const OrgImage& b)
    {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.rgb_ == b.rgb_ &&
               a.alpha_ == b.alpha_ && a.hasMask_ == b.hasMask_ &&
               (!a.hasMask_ || a.mask_ == b.mask_);
    }
    friend bool operator!=(const OrgImage& a, const OrgImage& b) { return !(a == b); }

    // The console's ready-to-draw form of this picture, made on its first
    // drawing; dropped when the pixels change.
    std::shared_ptr<const void>& NativeCache() const { return native_; }

private:
    void Changed() { native_.reset(); }

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> rgb_;
    std::vector<uint8_t> alpha_;
    bool hasMask_ = false;
    OrgColour mask_;
    mutable std::shared_ptr<const void> native_;
};

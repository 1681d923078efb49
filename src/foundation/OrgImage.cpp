/*
 * Keeps a picture as a byte vector of three colour bytes per pixel, an optional alpha vector of
 * one byte per pixel and an optional mask colour. The writable accessors and the setters call
 * Changed() before handing out or changing pixels, so the console's cached bitmap is dropped
 * before any write. Copy construction and copy assignment leave the copy with an empty cache.
 */
#include "foundation/OrgImage.h"

#include <cmath>

OrgImage::OrgImage(int width, int height)
{
    // A zero or negative side leaves the default empty picture, so IsOk() stays false.
    if (width <= 0 || height <= 0)
        return;
    width_ = width;
    height_ = height;
    rgb_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
}

OrgImage::OrgImage(const OrgImage& other)
    : width_(other.width_), height_(other.height_), rgb_(other.rgb_), alpha_(other.alpha_),
      hasMask_(other.hasMask_), mask_(other.mask_)
{
}

OrgImage& OrgImage::operator=(const OrgImage& other)
{
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        rgb_ = other.rgb_;
        alpha_ = other.alpha_;
        hasMask_ = other.hasMask_;
        mask_ = other.mask_;
        // The cache described this object's previous pixels, so it is dropped rather than kept or
        // taken from `other`.
        native_.reset();
    }
    return *this;
}

void OrgImage::InitAlpha()
{
    Changed();
    alpha_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 255);
}

uint8_t* OrgImage::GetData()
{
    Changed();
    return rgb_.data();
}

uint8_t* OrgImage::GetAlpha()
{
    Changed();
    return alpha_.empty() ? nullptr : alpha_.data();
}

OrgColour OrgImage::GetPixel(int x, int y) const
{
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    return OrgColour(rgb_[3 * at], rgb_[3 * at + 1], rgb_[3 * at + 2],
                     alpha_.empty() ? 255 : alpha_[at]);
}

void OrgImage::SetMaskColour(const OrgColour& colour)
{
    Changed();
    hasMask_ = true;
    mask_ = OrgColour(colour.red, colour.green, colour.blue);
}

OrgImage OrgImage::ConvertToGreyscale(double weightRed, double weightGreen, double weightBlue) const
{
    OrgImage grey;
    grey.width_ = width_;
    grey.height_ = height_;
    grey.rgb_.resize(rgb_.size());
    grey.alpha_ = alpha_;
    grey.hasMask_ = hasMask_;
    grey.mask_ = mask_;
    for (size_t i = 0; i + 2 < rgb_.size(); i += 3) {
        // Pixels equal to the mask colour are copied unchanged so they still match the mask
        // afterwards.
        if (hasMask_ && rgb_[i] == mask_.red && rgb_[i + 1] == mask_.green &&
            rgb_[i + 2] == mask_.blue) {
            grey.rgb_[i] = rgb_[i];
            grey.rgb_[i + 1] = rgb_[i + 1];
            grey.rgb_[i + 2] = rgb_[i + 2];
            continue;
        }
        // For example, weights 0.299, 0.587 and 0.114 turn (200, 100, 50) into 59.8 + 58.7 + 5.7 =
        // 124.2, which rounds to 124 in all three channels.
        const double luma = rgb_[i] * weightRed + rgb_[i + 1] * weightGreen + rgb_[i + 2] * weightBlue;
        const auto value = static_cast<uint8_t>(std::lround(luma));
        grey.rgb_[i] = grey.rgb_[i + 1] = grey.rgb_[i + 2] = value;
    }
    return grey;
}

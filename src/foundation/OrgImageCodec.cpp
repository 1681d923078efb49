/*
 * Holds the process-wide image codec behind a pointer that starts at a built-in codec, which reads
 * no file and returns pictures unchanged. ScaleImageToFit works out the target size itself and
 * passes only the resampling to whichever codec is installed.
 */
#include "foundation/OrgImageCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Where no GUI reads pictures.
class NoImageCodec final : public OrgImageCodec {
public:
    OrgImage LoadFile(const wxString&) override { return OrgImage(); }
    OrgImage Rescale(const OrgImage& picture, int, int) override { return picture; }
    OrgImage Greyscale(const OrgImage& picture, double, double, double) override { return picture; }
};

NoImageCodec noCodec;
OrgImageCodec* realCodec = &noCodec;

} // namespace

OrgImageCodec& GetImageCodec()
{
    return *realCodec;
}

OrgImageCodec* SetRealImageCodec(OrgImageCodec* codec)
{
    // A null argument installs the built-in codec, so GetImageCodec() never dereferences null.
    // When none was installed before, the returned previous codec is the built-in one, not null.
    return std::exchange(realCodec, codec != nullptr ? codec : &noCodec);
}

void ScaleImageToFit(OrgImage& picture, int width, int height)
{
    const int imageWidth = picture.IsOk() ? picture.GetWidth() : 0;
    const int imageHeight = picture.IsOk() ? picture.GetHeight() : 0;
    if (width == 0 || height == 0 || imageWidth <= 0 || imageHeight <= 0)
        return;
    if (imageWidth == width && imageHeight == height)
        return;
    int64_t targetWidth;
    int64_t targetHeight;
    if (width >= 0 && height >= 0) {
        targetWidth = width;
        // The width is fitted first. Fitting 400 x 200 into 100 x 100 gives 100 x 50. For 200 x
        // 400 the height comes out at 200, which is too tall, so the height becomes 100 and the
        // width 50.
        targetHeight = int64_t(width) * imageHeight / imageWidth;
        if (targetHeight > height) {
            targetHeight = height;
            targetWidth = int64_t(height) * imageWidth / imageHeight;
        }
    } else {
        targetWidth = std::abs(int64_t(width));
        targetHeight = std::abs(int64_t(height));
    }
    // A very long or tall picture would otherwise lose a side altogether.
    targetWidth = std::clamp<int64_t>(targetWidth, 1, std::numeric_limits<int>::max());
    targetHeight = std::clamp<int64_t>(targetHeight, 1, std::numeric_limits<int>::max());
    // For example, 10000 x 1 fitted into 100 x 100 computes a height of 0, which the clamp raises
    // to 1.
    if (targetWidth == imageWidth && targetHeight == imageHeight)
        return;
    picture = GetImageCodec().Rescale(picture, static_cast<int>(targetWidth),
                                      static_cast<int>(targetHeight));
}

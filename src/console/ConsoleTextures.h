#pragma once
// The console's 32 surface textures (wood, veneer, cloth and stone), each a
// 256 x 256 picture of our own, generated from a fixed recipe the first time
// it is asked for and kept in memory. A texture number n (1..64, as an organ's
// display settings give it) picks image (|n| - 1) / 2, drawn as stored for odd
// |n| and turned 90 degrees clockwise for even |n|; a negative n draws no
// frame.
#include <wx/colour.h>
#include <wx/image.h>

namespace console_textures {

constexpr int ImageCount = 32;
constexpr int TileSize = 256;

// Texture numbers outside 1..64 (by magnitude) fall back to texture 1 with the
// same sign, so that no organ can index past the images.
int NormalisedNumber(int n);
// The picture of texture n as it is tiled (rotated for even |n|).
const wxImage& TextureImage(int n);
// The frame colour of image `index` (0..31).
wxColour FrameColour(int index);

} // namespace console_textures

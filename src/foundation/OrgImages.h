#pragma once
// Images and bitmaps decoded from PNG data held in memory (the built-in console
// graphics and dialog pictures), and the framework's images turned into the
// organ's plain pictures and back.
#include "foundation/OrgImage.h"

#include <wx/bitmap.h>

#include <cstddef>

class wxImage;

// The pixels, alpha plane and mask colour of `image`; empty for an image that
// is not valid.
OrgImage ToOrgImage(const wxImage& image);
// The framework's image of `picture`, alpha plane and mask colour included.
wxImage ToWxImage(const OrgImage& picture);

// A new image decoded from `size` bytes of PNG at `data`; the caller deletes it.
// Bytes that are no PNG give an image that is not valid (IsOk() false).
wxImage* ImageFromMemory(const void* data, size_t size);

// The PNG at `data` as a bitmap of the screen's colour depth; not valid when the
// bytes are no PNG. Needs the GUI.
wxBitmap BitmapFromMemory(const void* data, size_t size);

// Rescales `image` to fit into width x height keeping its aspect ratio, or,
// when either is negative, to exactly |width| x |height|. Nothing for a 0 side
// or an empty image; no side of the result is below 1.
void ScaleImageToFit(wxImage& image, int width, int height);

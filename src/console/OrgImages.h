#pragma once
// Images and bitmaps decoded from PNG data held in memory (the built-in console
// graphics and dialog pictures), the framework's images turned into the
// organ's plain pictures and back, and the picture codec of the engine
// (OrgImageCodec) over the framework's image library.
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

// Makes the framework's image library the engine's picture codec.
void InstallImageCodec();

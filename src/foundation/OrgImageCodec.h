#pragma once
// Reading and resampling pictures: the picture files of a disposition and its
// skins, and the scaling and greying that fit them to the console. The GUI
// implements it with the framework's image library and installs it at
// start-up; without one no picture file can be read and pictures keep their
// size and colours.
#include "foundation/OrgImage.h"

#include <wx/string.h>

class OrgImageCodec {
public:
    virtual ~OrgImageCodec() = default;

    // The picture in the file at `path`, in any format the codec reads; a
    // picture that is not ok when the file cannot be read. Reports nothing.
    virtual OrgImage LoadFile(const wxString& path) = 0;
    // `picture` resampled to width x height (each at least 1) in high quality.
    virtual OrgImage Rescale(const OrgImage& picture, int width, int height) = 0;
    // `picture` in grey: every pixel weighs its red, green and blue by the
    // factors; the mask colour's pixels stay as they are.
    virtual OrgImage Greyscale(const OrgImage& picture, double red, double green, double blue) = 0;
};

// The real codec, or one that reads nothing and changes nothing.
OrgImageCodec& GetImageCodec();
// Makes `codec` (not owned) the real one, kept across ResetGlobalState();
// null: none. Answers the codec of before.
OrgImageCodec* SetRealImageCodec(OrgImageCodec* codec);

// Rescales `picture` to fit into width x height keeping its aspect ratio, or,
// when either is negative, to exactly |width| x |height|. Nothing for a 0 side
// or an empty picture; no side of the result is below 1.
void ScaleImageToFit(OrgImage& picture, int width, int height);

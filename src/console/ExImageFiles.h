#pragma once
// Where the bitmap panels' pictures and skin files lie, and loading one picture.
//
// A stored picture path is either "*" and a path inside the program's
// "hdimages" folder (the skins and their pictures, shared by every organ), or a
// path relative to the loaded organ's disposition folder (or absolute). "\" and
// "/" both separate folders on reading; stored paths are written with "/".
// Everything here needs a loaded organ (theOrgan): without one the path
// functions answer their argument and LoadExImage fails.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class wxBitmap;
class wxImage;

// The full path of a stored picture path. "*" paths lie in "hdimages" inside
// the program's folder; when the folder they point into is not there, in the
// "hdimages" beside the program's folder. A name whose letter case differs
// from the file on disk finds the file.
wxString ResolveExImagePath(const wxString& stored);

// The stored form of a full path: "*" and the rest when the file lies in one of
// the two "hdimages" folders (the prefix compared without regard to case), else
// relative to the disposition's folder.
wxString MakeExImagePath(const wxString& full);

// Loads the picture named by a stored path; `out` is emptied first and keeps
// nothing on failure. Files ending in ".PPIC" (any case) are descrambled before
// they are decoded. Shows no message of its own.
bool LoadExImage(wxBitmap& out, const wxString& stored);

// Descrambles `size` bytes of a ".PPIC" file in place and decodes them as PNG;
// false (and `image` not valid) when they are no picture or exceed the cap.
bool DecodePpicImage(uint8_t* data, size_t size, wxImage& image);

// The program's executable, whose folder holds "hdimages". Tests point it at a
// temporary folder; an empty path returns to the running executable.
wxString GetExProgramPath();
void SetExProgramPath(const wxString& path);

#pragma once
// The disposition's own console pictures (section "Img"): push-button images
// Btn0..Btn27 and drawstop images DS0..DS59 with their caption offsets
// DSX/DSY. OrgFile::ReadConsoleImages reads them into the organ's tables.
#include <wx/string.h>

class OrgFile;
class OrgImage;

// Push-button pictures fit a 32 x 32 box, drawstop pictures a 78 x 69 box.
constexpr int SkinButtonWidth = 32;
constexpr int SkinButtonHeight = 32;
constexpr int SkinDrawstopWidth = 78;
constexpr int SkinDrawstopHeight = 69;

// The folder of the organ's disposition file, where its relative names start.
wxString DispositionFolder(const OrgFile& organ);

// The file that a skin image name stands for: "~" is the home folder, a
// relative name is taken against `folder` (the disposition's), and a name
// written on Windows is matched as the disposition's other names are.
wxString ResolveSkinImagePath(const wxString& name, const wxString& folder);

// Loads image file `name` (resolved as above) and scales it to fit
// boxWidth x boxHeight keeping its aspect ratio; false when it cannot be
// loaded. Logs nothing: the caller reports.
bool LoadSkinImage(const wxString& name, const wxString& folder, int boxWidth, int boxHeight,
                   OrgImage& image);

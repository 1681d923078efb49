/*
 * Reads the disposition's skin image names from its image section, loads each named file from the
 * disposition's folder, and scales it to fit a fixed box before storing it in the organ's tables.
 * The names are recorded whether or not their files load. Drawstop images also get a greyscale
 * copy and optional caption offsets. Each file that fails to load is reported once, through the
 * same reader that supplied its name.
 */
#include "files/OrgSkinImages.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgImageCodec.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgUtil.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace {

constexpr int ButtonImageCount = 28;
constexpr int DrawstopImageCount = 60;
// What the offset reader gives for a missing key: keep the current offset.
constexpr int KeepOffset = -100;

void ReportUnloadable(OrgIniValues& values, const wxString& name)
{
    values.ReportError(_("Can not load image file") + "\n" + name);
}

} // namespace

wxString DispositionFolder(const OrgFile& organ)
{
    // A disposition file with no full path falls back to the stored DispositionPath.
    if (organ.DispositionFile.IsOk() && !organ.DispositionFile.GetFullPath().empty())
        return organ.DispositionFile.GetPath();
    return wxFileName(organ.DispositionPath).GetPath();
}

wxString ResolveSkinImagePath(const wxString& name, const wxString& folder)
{
    wxString written = name;
    // "~/a.bmp" becomes the home folder plus "/a.bmp"; a name like "~x" is left as written.
    if (written == "~" || written.StartsWith("~/") || written.StartsWith("~\\"))
        written = wxGetHomeDir() + written.Mid(1);
    wxString path;
    ResolveOrganPath(written, folder, path);
    return path;
}

bool LoadSkinImage(const wxString& name, const wxString& folder, int boxWidth, int boxHeight,
                   OrgImage& image)
{
    // The caller's one report says what went wrong; the codec reports nothing.
    OrgImage loaded = GetImageCodec().LoadFile(ResolveSkinImagePath(name, folder));
    if (!loaded.IsOk())
        return false;
    ScaleImageToFit(loaded, boxWidth, boxHeight);
    image = std::move(loaded);
    return true;
}

void OrgFile::ReadConsoleImages(OrgIniValues& values)
{
    const wxString section = DispKey(DK_Img);
    const wxString folder = DispositionFolder(*this);

    for (int i = 0; i < ButtonImageCount; ++i) {
        const wxString name = values.ReadString(section, DispKey(DK_BtnN, i), 9999, false);
        // The name is kept even when empty or unloadable, so the table mirrors the section.
        ButtonImageFiles[i] = name;
        if (name.empty())
            continue;
        OrgImage image;
        if (LoadSkinImage(name, folder, SkinButtonWidth, SkinButtonHeight, image))
            ButtonImages[i] = std::move(image);
        else
            ReportUnloadable(values, name);
    }

    for (int i = 0; i < DrawstopImageCount; ++i) {
        const wxString name = values.ReadString(section, DispKey(DK_DSN, i), 9999, false);
        DrawstopImageFiles[i] = name;
        if (name.empty())
            continue;
        // Offsets are read before loading but applied only after a successful load.
        const int offsetX = values.ReadInteger(section, DispKey(DK_DSXN, i), KeepOffset, 99, false);
        const int offsetY = values.ReadInteger(section, DispKey(DK_DSYN, i), KeepOffset, 99, false);
        OrgImage image;
        if (!LoadSkinImage(name, folder, SkinDrawstopWidth, SkinDrawstopHeight, image)) {
            ReportUnloadable(values, name);
            continue;
        }
        // The grey copy must be made before the image is moved into the table.
        DrawstopImagesGrey[i] = GetImageCodec().Greyscale(image, 0.2, 0.2, 0.2);
        DrawstopImages[i] = std::move(image);
        // A missing DSX key keeps the slot's current offset.
        if (offsetX != KeepOffset)
            DrawstopImageOffsets[i][0] = offsetX;
        if (offsetY != KeepOffset)
            DrawstopImageOffsets[i][1] = offsetY;
    }
}

#include "files/OrgSkinImages.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgImages.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgUtil.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagpng.h>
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
    if (organ.DispositionFile.IsOk() && !organ.DispositionFile.GetFullPath().empty())
        return organ.DispositionFile.GetPath();
    return wxFileName(organ.DispositionPath).GetPath();
}

wxString ResolveSkinImagePath(const wxString& name, const wxString& folder)
{
    wxString written = name;
    if (written == "~" || written.StartsWith("~/") || written.StartsWith("~\\"))
        written = wxGetHomeDir() + written.Mid(1);
    wxString path;
    ResolveOrganPath(written, folder, path);
    return path;
}

bool LoadSkinImage(const wxString& name, const wxString& folder, int boxWidth, int boxHeight,
                   wxImage& image)
{
    // The program registers the image handlers at start; PNG, the skins'
    // usual format, is made sure of here for callers that run earlier.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const wxString path = ResolveSkinImagePath(name, folder);
    // The caller's one report says what went wrong; the image handlers' own
    // messages would add a second box.
    wxLogNull quiet;
    wxImage loaded;
    if (path.empty() || !wxFileName::FileExists(path) || !loaded.LoadFile(path) || !loaded.IsOk())
        return false;
    ScaleImageToFit(loaded, boxWidth, boxHeight);
    image = loaded;
    return true;
}

void OrgFile::ReadConsoleImages(OrgIniValues& values)
{
    const wxString section = DispKey(DK_Img);
    const wxString folder = DispositionFolder(*this);

    for (int i = 0; i < ButtonImageCount; ++i) {
        const wxString name = values.ReadString(section, DispKey(DK_BtnN, i), 9999, false);
        ButtonImageFiles[i] = name;
        if (name.empty())
            continue;
        wxImage image;
        if (LoadSkinImage(name, folder, SkinButtonWidth, SkinButtonHeight, image))
            ButtonImages[i] = ToOrgImage(image);
        else
            ReportUnloadable(values, name);
    }

    for (int i = 0; i < DrawstopImageCount; ++i) {
        const wxString name = values.ReadString(section, DispKey(DK_DSN, i), 9999, false);
        DrawstopImageFiles[i] = name;
        if (name.empty())
            continue;
        const int offsetX = values.ReadInteger(section, DispKey(DK_DSXN, i), KeepOffset, 99, false);
        const int offsetY = values.ReadInteger(section, DispKey(DK_DSYN, i), KeepOffset, 99, false);
        wxImage image;
        if (!LoadSkinImage(name, folder, SkinDrawstopWidth, SkinDrawstopHeight, image)) {
            ReportUnloadable(values, name);
            continue;
        }
        DrawstopImages[i] = ToOrgImage(image);
        DrawstopImagesGrey[i] = ToOrgImage(image.ConvertToGreyscale(0.2, 0.2, 0.2));
        if (offsetX != KeepOffset)
            DrawstopImageOffsets[i][0] = offsetX;
        if (offsetY != KeepOffset)
            DrawstopImageOffsets[i][1] = offsetY;
    }
}

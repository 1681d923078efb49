// Reading and writing the bitmap panel windows: the disposition's panel keys,
// the skin files and the user's panel settings.
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "console/ExPanelFiles.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "platform/OrgGlobals.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

// Skin panels use a group named after the skin, both in the disposition and in the skin file, so
// the two files hold the same group name for one panel.
const wxString SkinGroupPrefix = "Skin_";
// x and y are read within NoPosition to -NoPosition, that is -99999 to 99999.
constexpr int NoPosition = -99999;
constexpr int MaxName = 9999;

wxString SkinGroup(const wxString& skin)
{
    return SkinGroupPrefix + skin;
}

wxString PanelGroup(int number)
{
    return DispKey(DK_PanelN, number);
}

int FirstManual()
{
    // With no organ loaded, the manual range becomes 0 to -1, which is empty, so no keyboard falls
    // inside it.
    return theOrgan ? theOrgan->FirstManual : 0;
}

int LastManual()
{
    return theOrgan ? theOrgan->LastManual : -1;
}

// Windows need the GUI; a program without one (a converter, a check of a
// disposition) still reads every key, so bad values are reported the same.
bool CanCreateWindows()
{
    // A console-mode application answers false to IsGUI, and no application object at all answers
    // false here too.
    const wxAppConsole* app = wxAppConsole::GetInstance();
    return app && app->IsGUI();
}

// Reads the same keys in the same order as ExFrame::ReadDefinition, so each bad value is reported
// as it would be with windows, but into local lists that are dropped afterwards. Skin panels read
// no geometry here because their geometry lives in the skin file, which is not opened on this
// path.
void ReadWithoutWindow(OrgIniValues& values, const wxString& group, bool skin)
{
    std::vector<tExControl> objects;
    ExKeyboards keyboards;
    wxString background;
    values.ReadString(group, DispKey(DK_Name), MaxName, false);
    if (!skin)
        ReadExGeometry(values, group, objects, keyboards, background);
    values.ReadInteger(group, DispKey(DK_X), NoPosition, -NoPosition, false);
    values.ReadInteger(group, DispKey(DK_Y), NoPosition, -NoPosition, false);
    ReadExObjectSettings(values, group, objects, keyboards, FirstManual(), LastManual());
    values.ReadInteger(group, DispKey(DK_W), 0, 9999, false);
    values.ReadBoolean(group, DispKey(DK_Displayed), false);
}

} // namespace

// ---------------------------------------------------------------------------
// ExPanel

void ExPanel::ReadDefinition(OrgIniValues& values, const wxString& group)
{
    // Drops the old picture, because the geometry may name another backgroundFile; the new picture
    // is loaded later by LoadBitmaps, through ReadObjectSettings.
    background = wxBitmap();
    ReadExGeometry(values, group, objects, keyboards, backgroundFile);
}

void ExPanel::WriteDefinition(OrgIniValues& writer, const wxString& group) const
{
    WriteExGeometry(writer, group, objects, keyboards, backgroundFile);
}

void ExPanel::ReadObjectSettings(OrgIniValues& values, const wxString& group,
                                 OrgLoadProgress* progress, int base, int total)
{
    ReadExObjectSettings(values, group, objects, keyboards, FirstManual(), LastManual());
    for (tExControl& object : objects) {
        // Each link is cleared first, so an object with an empty or unknown reference never keeps
        // a link from an earlier read.
        object.control = nullptr;
        if (object.controlName.empty())
            continue;
        object.control = theOrgan ? theOrgan->FindControlByRef(object.controlName) : nullptr;
        if (!object.control)
            values.ReportError(_("Invalid CtrlID: ") + object.controlName);
    }
    // A picture that does not load leaves its place empty; it is not reported.
    LoadBitmaps(progress, base, total);
}

void ExPanel::WriteObjectSettings(OrgIniValues& writer, const wxString& group) const
{
    // Holds one entry per object: the reference of objects[i]'s control at index i, or empty text
    // when the object is unlinked or no organ is loaded. WriteExObjectSettings pairs the two by
    // index.
    std::vector<wxString> references;
    references.reserve(objects.size());
    for (const tExControl& object : objects)
        references.push_back(object.control && theOrgan ? theOrgan->GetControlRef(object.control)
                                                        : wxString());
    WriteExObjectSettings(writer, group, objects, references, keyboards, FirstManual(),
                          LastManual());
}

// ---------------------------------------------------------------------------
// ExFrame

ExFrame::WindowKeys ExFrame::GetWindowKeys() const
{
    // Reads the window's present state, not storedX and storedY.
    WindowKeys keys;
    const wxPoint where = GetPosition();
    keys.x = where.x;
    keys.y = where.y;
    keys.width = GetSize().x;
    keys.shown = IsShown();
    return keys;
}

void ExFrame::WriteDefinition(OrgIniValues& writer, const wxString& group)
{
    WriteName(writer, group);
    // Only a plain panel writes its geometry here; a skin panel's geometry goes to its skin file
    // through SaveSkinFile.
    if (skinName.empty() && panel)
        panel->WriteDefinition(writer, group);
    const WindowKeys keys = GetWindowKeys();
    writer.WriteInteger(group, DispKey(DK_X), keys.x, NoIntegerDefault);
    writer.WriteInteger(group, DispKey(DK_Y), keys.y, NoIntegerDefault);
    writer.WriteInteger(group, DispKey(DK_W), keys.width, NoIntegerDefault);
    writer.WriteBoolean(group, DispKey(DK_Displayed), keys.shown, false);
    if (panel)
        panel->WriteObjectSettings(writer, group);
}

void ExFrame::ReadDefinition(OrgIniValues& values, const wxString& group,
                             OrgLoadProgress* progress, int base, int total)
{
    // A skin panel takes its name and geometry from the skin file first, then a non-empty name key
    // in the disposition replaces that name.
    if (skinName.empty()) {
        ReadName(values, group);
        panel->ReadDefinition(values, group);
    } else {
        LoadSkinFile();
        const wxString own = values.ReadString(group, DispKey(DK_Name), MaxName, false);
        if (!own.empty())
            name = own;
    }
    SetTitle(name);

    // The place is read here but applied only after the size and shown flag are set, because the
    // test below depends on the final size.
    const int x = values.ReadInteger(group, DispKey(DK_X), NoPosition, -NoPosition, false);
    const int y = values.ReadInteger(group, DispKey(DK_Y), NoPosition, -NoPosition, false);
    // This also loads the pictures, so the logical size used below comes from the background.
    panel->ReadObjectSettings(values, group, progress, base, total);

    const int width = values.ReadInteger(group, DispKey(DK_W), 0, 9999, false);
    // A width of 0 means none was stored. Example: width 800 with a 1024 x 768 background gives a
    // height of 800 * 768 / 1024 = 600, and LimitSize then clamps the result.
    if (width > 0 && GetMaxSize().x > 0) {
        const wxSize logical = panel->GetLogicalSize();
        const wxSize size = LimitSize(wxSize(width, width * logical.y / logical.x));
        SetSize(size);
        panel->SetSize(size);
    }
    Show(values.ReadBoolean(group, DispKey(DK_Displayed), false));

    const wxSize size = GetSize();
    // The stored place is used only while the right and bottom edges lie beyond 0. Example: with a
    // width of 600, x = -500 moves the window but x = -700 does not; NoPosition fails for any
    // window narrower than 99999.
    if (x > -size.x && y > -size.y)
        Move(x, y);
    // Records the actual position, which is the old one when the window was not moved.
    const wxPoint where = GetPosition();
    storedX = where.x;
    storedY = where.y;
}

void ExFrame::SaveSettings(OrgIniValues& writer, bool compare, const wxString& group)
{
    // Only a skin panel saves its name with the settings.
    if (!skinName.empty())
        writer.WriteStringOverBase(compare, group, DispKey(DK_Name), name, wxString());
    const WindowKeys keys = GetWindowKeys();
    // The stored place is updated to exactly what is written.
    storedX = keys.x;
    storedY = keys.y;
    writer.WriteIntegerOverBase(compare, group, DispKey(DK_X), keys.x, 0, NoIntegerDefault);
    writer.WriteIntegerOverBase(compare, group, DispKey(DK_Y), keys.y, 0, NoIntegerDefault);
    writer.WriteIntegerOverBase(compare, group, DispKey(DK_W), keys.width, 0, NoIntegerDefault);
    writer.WriteBooleanOverBase(compare, group, DispKey(DK_Displayed), keys.shown, false);
}

bool ExFrame::SaveSkinFile()
{
    // A NoWindow frame has no panel. An unsafe name could lead outside the skin folder.
    if (skinName.empty() || !IsSafeSkinName(skinName) || !panel)
        return false;
    // A new, empty file object means the skin file is rewritten as a whole from the panel's
    // present name and geometry.
    OrgIniFile file;
    OrgIniValues writer;
    writer.file = &file;
    const wxString group = SkinGroup(skinName);
    WriteName(writer, group);
    panel->WriteDefinition(writer, group);
    const wxString path = GetSkinFilePath();
    // Refuses to overwrite a file that LoadSkinFile could not read, since it would be replaced by
    // the empty panel that read produced.
    if (path == unreadSkinFile)
        return false;
    // Creates any missing parent folders; only Save's result is answered.
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return file.Save(path);
}

bool ExFrame::LoadSkinFile()
{
    if (skinName.empty() || !IsSafeSkinName(skinName) || !panel)
        return false;
    OrgIniFile file;
    // A missing file reads as empty: a panel without objects or background.
    const wxString path = GetSkinFilePath();
    regular_file::Problem problem = regular_file::Problem::None;
    file.Load(path, &problem);
    // Cleared on every load, so a later load that reads the file, or finds it missing, allows
    // saving again.
    unreadSkinFile.clear();
    if (problem != regular_file::Problem::None && problem != regular_file::Problem::Missing)
        unreadSkinFile = path;
    // The read still happens after a failed load and yields an empty panel; the answer is true
    // either way.
    OrgIniValues values;
    values.file = &file;
    const wxString group = SkinGroup(skinName);
    ReadName(values, group);
    panel->ReadDefinition(values, group);
    return true;
}

// ---------------------------------------------------------------------------
// ExFrameList

void ExFrameList::WriteDefinition(OrgIniValues& writer)
{
    const wxString main = DispKey(DK_Organ);
    // Both counts come first. Skin names are then numbered from 1 in list order, and plain panels
    // get groups from 1. Example: the list [plain, skin A, plain] writes Skins 1 = A, then panel
    // groups 1 and 2.
    writer.WriteInteger(main, DispKey(DK_NPanels), CountWithoutSkin(), 0);
    writer.WriteInteger(main, DispKey(DK_NSkin), CountWithSkin(), 0);
    int skins = 0;
    int plain = 0;
    for (ExFrame* frame : Frames) {
        if (!frame->skinName.empty()) {
            ++skins;
            writer.WriteString(DispKey(DK_Skins), wxString::Format("%d", skins), frame->skinName,
                               wxString());
            frame->WriteDefinition(writer, SkinGroup(frame->skinName));
        } else {
            frame->WriteDefinition(writer, PanelGroup(++plain));
        }
    }
}

void ExFrameList::ReadDefinition(OrgIniValues& values, OrgLoadProgress* progress)
{
    // The old windows go away even on the path without windows.
    DestroyAll();
    const wxString main = DispKey(DK_Organ);
    const int skins = values.ReadInteger(main, DispKey(DK_NSkin), 0, 999, false);
    const int plain = values.ReadInteger(main, DispKey(DK_NPanels), 0, 999, false);
    // Each panel gets 100 progress units. Example: 2 skins and 3 plain panels give a total of 500,
    // and the first plain panel (p = 2) reports 200 to 299.
    const int total = 100 * (skins + plain);
    if (!CanCreateWindows()) {
        for (int k = 1; k <= skins; ++k)
            ReadWithoutWindow(values,
                              SkinGroup(values.ReadString(
                                  DispKey(DK_Skins), wxString::Format("%d", k), ExMaxPath, true)),
                              true);
        for (int k = 1; k <= plain; ++k)
            ReadWithoutWindow(values, PanelGroup(k), false);
        return;
    }
    int p = 0;
    for (int k = 1; k <= skins; ++k, ++p) {
        ExFrame* frame = AddPanel();
        frame->skinName =
            values.ReadString(DispKey(DK_Skins), wxString::Format("%d", k), ExMaxPath, true);
        // An empty name leaves the window a plain panel, which then reads the group SkinGroup
        // makes from the empty name.
        if (!frame->skinName.empty() && !IsSafeSkinName(frame->skinName)) {
            // Only files inside the skin folder may be named; such a panel
            // stays empty and its skin file is never written.
            values.ReportError(_("Invalid skin name: ") + frame->skinName);
        }
        // p runs on through both loops, so progress keeps rising from the skins to the plain
        // panels.
        frame->ReadDefinition(values, SkinGroup(frame->skinName), progress, 100 * p, total);
    }
    for (int k = 1; k <= plain; ++k, ++p)
        AddPanel()->ReadDefinition(values, PanelGroup(k), progress, 100 * p, total);
    // Runs once, after every panel and its control links are in place.
    UpdateAllBitmaps();
}

void ExFrameList::SaveSettings(OrgIniValues& writer, bool compare)
{
    // Only the plain count is written here. Plain groups are numbered in list order, skipping
    // skins, just as in WriteDefinition, so each window meets its own group.
    writer.WriteIntegerOverBase(compare, DispKey(DK_Organ), DispKey(DK_NPanels),
                                CountWithoutSkin(), 0, NoIntegerDefault);
    int plain = 0;
    for (ExFrame* frame : Frames) {
        if (frame->skinName.empty())
            frame->SaveSettings(writer, compare, PanelGroup(++plain));
        else
            frame->SaveSettings(writer, compare, SkinGroup(frame->skinName));
    }
}

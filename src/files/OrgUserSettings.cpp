// The per-organ user settings: everything the organist changes on a loaded
// organ without editing its disposition, written as the user file (only what
// differs from the definition, in "_" sections) or as a .cmb export.
#include "files/MakeUserFilePath.h"
#include "foundation/ShowErrorBox.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "foundation/DispKeyTable.h"
#include "files/OrgDefinitionParser.h"
#include "files/OrgStatusLine.h"
#include "files/OrgFile.h"
#include "files/OrgFileLoad.h"
#include "files/PipesFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "foundation/SaveProblemText.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <exception>

namespace {

// Clears the toolbar's status on every way out of a save.
struct StatusEnd {
    ~StatusEnd() { ShowToolbarStatus(wxString()); }
};

bool HasExtension(const wxString& path, const wxString& extension)
{
    return wxFileName(path).GetExt().Lower() == extension;
}

// The definition the user settings are compared with: the disposition file,
// or for a cache path the .disp (else .organ) beside it. When none exists,
// the path that was looked for.
wxString DefinitionOf(const wxString& path)
{
    if (!HasExtension(path, "pipes"))
        return path;
    const wxString found = pipes_file::FindDefinitionBeside(path);
    if (!found.empty())
        return found;
    const wxFileName cache(path);
    return wxFileName(cache.GetPath(), cache.GetName(), "disp").GetFullPath();
}

int16_t LayoutValue(const OrgFile& organ, int layout)
{
    const std::vector<int16_t>& values = organ.LayoutValues[OrgFile::LV_ButtonStyle];
    if (static_cast<size_t>(layout) < values.size())
        return values[static_cast<size_t>(layout)];
    return organ.DispButtonStyle;
}

void WriteMainSection(OrgFile& organ, OrgIniValues& values, bool overBase)
{
    const wxString main = DispKey(DK_Organ);
    // The main section's numbers and flags have no default: an empty text
    // equals none of them, so they are always written (unless equal to the
    // base's).
    auto number = [&](int row, int32_t value) {
        values.WriteIntegerOverBase(overBase, main, DispKey(row), value, 0, NoIntegerDefault);
    };
    auto flag = [&](int row, bool value) {
        values.WriteStringOverBase(overBase, main, DispKey(row), IniBooleanText(value),
                                   wxString());
    };

    values.WriteStringOverBase(overBase, main, DispKey(DK_ChurchAddress), organ.ChurchAddress,
                               wxString());
    organ.StoreLayout(organ.CurrLay);
    const int layouts = std::max<int>(1, organ.NLay);
    for (int layout = 0; layout < layouts; ++layout)
        values.WriteIntegerOverBase(overBase, main, DispLayoutKey(DK_DispButtonStyle, layout),
                                    LayoutValue(organ, layout), 0, NoIntegerDefault);
    number(DK_Volume, g_orgConfig ? g_orgConfig->GetVolume() : 0);
    flag(DK_HideRelease, organ.HideRelease);
    number(DK_DispDrawstopBackgroundImageNum, organ.DispDrawstopBackgroundImageNum);
    number(DK_DispConsoleBackgroundImageNum, organ.DispConsoleBackgroundImageNum);
    number(DK_DispKeyHorizBackgroundImageNum, organ.DispKeyHorizBackgroundImageNum);
    number(DK_DispKeyVertBackgroundImageNum, organ.DispKeyVertBackgroundImageNum);
    number(DK_DispDrawstopInsetBackgroundImageNum, organ.DispDrawstopInsetBackgroundImageNum);
    number(DK_VolumeAdjust, organ.VolumeAdjust);
    number(DK_PanelMode, organ.PanelMode);
    flag(DK_WndMaximized, organ.WndMaximized);
    number(DK_MainWndX, organ.MainWndX);
    number(DK_MainWndY, organ.MainWndY);
    number(DK_LeftWndX, organ.LeftWndX);
    number(DK_LeftWndY, organ.LeftWndY);
    number(DK_CenterWndX, organ.CenterWndX);
    number(DK_CenterWndY, organ.CenterWndY);
    number(DK_RightWndX, organ.RightWndX);
    number(DK_RightWndY, organ.RightWndY);
    flag(DK_HideEnclosure, organ.HideEnclosure);
    flag(DK_HideManuals, organ.HideManuals);
    number(DK_TuneSystem, organ.TuneSystem);
    number(DK_SkinLock, organ.SkinLock ? 1 : 0);
    number(DK_CurrLay, organ.CurrLay);
}

void WriteParts(OrgFile& organ, OrgIniValues& values, bool overBase)
{
    organ.LoadSets.WriteSettings(values, overBase);
    organ.Panels->SaveSettings(values, overBase);

    for (int m = std::max<int>(organ.FirstManual, 0); m <= std::min<int>(organ.LastManual, 6);
         ++m) {
        ShowToolbarProgress(20 + m);
        OrgManual& manual = organ.Manuals[m];
        manual.WriteSettings(values, overBase, DispKey(DK_ManualN, m));
        for (const auto& stop : manual.stops)
            if (stop)
                stop->WriteSettings(values, overBase);
        for (const auto& coupler : manual.couplers)
            if (coupler)
                coupler->WriteSettings(values, overBase);
        for (const auto& divisional : manual.divisionals)
            if (divisional)
                divisional->WriteSettings(values, overBase, wxString());
    }
    ShowToolbarProgress(30);
    if (organ.BassCoupler)
        organ.BassCoupler->WriteSettings(values, overBase);
    if (organ.DiscantCoupler)
        organ.DiscantCoupler->WriteSettings(values, overBase);
    ShowToolbarProgress(35);
    for (size_t n = 1; n <= organ.Tremulants.size(); ++n)
        organ.Tremulants[n - 1]->WriteSettings(values, overBase,
                                               DispKey(DK_TremulantN, static_cast<int>(n)));
    ShowToolbarProgress(40);
    for (const auto& coupler : organ.DivisionalCouplers)
        coupler->WriteSettings(values, overBase);
    ShowToolbarProgress(50);
    for (const auto& general : organ.Generals)
        general->WriteSettings(values, overBase, wxString());
    // Hundreds of Setzer generals move the bar by ten: each report repaints
    // the toolbar before the save goes on, so only a new value is reported.
    const size_t setzer = organ.SetzerGenerals.size();
    const wxString setzerPrefix = DispKey(DK_General);
    int shown = 50;
    for (size_t j = 0; j < setzer; ++j) {
        const int percent = 50 + static_cast<int>(10 * j / setzer);
        if (percent != shown) {
            ShowToolbarProgress(percent);
            shown = percent;
        }
        organ.SetzerGenerals[j]->WriteSettings(values, overBase, setzerPrefix);
    }
    ShowToolbarProgress(60);
    for (const auto& general : organ.FixGenerals)
        general->WriteSettings(values, overBase, DispKey(DK_FixGen));
    ShowToolbarProgress(70);
    for (const auto& piston : organ.Pistons)
        piston->WriteSettings(values, overBase);
    ShowToolbarProgress(80);
    // Group 0 is built in and has no section.
    for (size_t n = 1; n < organ.Windchests.size(); ++n)
        organ.Windchests[n]->WriteSettings(values, overBase,
                                           DispKey(DK_WindchestGroupN, static_cast<int>(n)));
    ShowToolbarProgress(90);
    if (organ.GeneralClear)
        organ.GeneralClear->WriteSettings(values, overBase, DispKey(DK_General000));
    if (organ.GeneralMain)
        organ.GeneralMain->WriteSettings(values, overBase, DispKey(DK_General999));
    if (organ.Locker) {
        wxString prefix = DispKey(DK_Locker);
        organ.Locker->WriteSettings(values, overBase, prefix);
    }
    if (organ.Sostenuto) {
        wxString prefix = DispKey(DK_Sost);
        organ.Sostenuto->WriteSettings(values, overBase, prefix);
    }
    if (organ.CrescendoInhibitor) {
        wxString prefix = DispKey(DK_CrInhib);
        organ.CrescendoInhibitor->WriteSettings(values, overBase, prefix);
    }
    for (const auto& collective : organ.CollAdd)
        collective->WriteSettings(values, overBase, DispKey(DK_CollAdd));
    for (const auto& collective : organ.CollSub)
        collective->WriteSettings(values, overBase, DispKey(DK_CollSub));
    ShowToolbarProgress(100);
}

} // namespace

bool OrgFile::DoSave(const wxString& path, bool plain)
{
    ShowToolbarStatus(_("Saving..."));
    ShowToolbarProgress(0);
    StatusEnd statusEnd;

    const bool exportForm = plain || HasExtension(path, "cmb");
    const bool overBase = !exportForm;
    const wxString target = exportForm ? path : MakeUserFilePath(path);
    // The organist was told at the load that this file stays as it is.
    if (overBase && SettingsUnread && target == SettingsPath)
        return true;
    // The settings merge back only in the form the definition was read in,
    // whatever form a registration-set file left the switch in.
    DispKeyModeGuard keyForm(DefinitionKeyMode);

    OrgIniFile file;
    OrgIniFile base;
    OrgIniValues values;
    values.file = &file;
    values.WriteStringOverBase(overBase, DispKey(DK_Organ), DispKey(DK_ChurchName), ChurchName,
                               wxString());

    const wxString failed = wxString::Format(_("Could not save the settings to %s"), target);
    if (overBase) {
        const wxString definition = DefinitionOf(path);
        // The definition is read as the load reads it, a FIFO or a folder
        // refused before it is opened; why it cannot be read is why the
        // settings cannot be saved.
        regular_file::Problem problem = regular_file::Problem::None;
        if (!base.Load(definition, &problem)) {
            TellSaveFailure(overBase, failed + "\n" +
                                          (problem != regular_file::Problem::None
                                               ? OrganFileProblemText(definition, problem)
                                               : _("Error reading file: ") + definition));
            return false;
        }
        values.baseFile = &base;
        const wxString folder = wxFileName(target).GetPath();
        wxLogNull quiet; // the error box below is the one report
        if (!folder.empty() && !wxDirExists(folder))
            wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }

    try {
        WriteMainSection(*this, values, overBase);
        ShowToolbarProgress(10);
        WriteParts(*this, values, overBase);
    } catch (const std::exception& e) {
        TellSaveFailure(overBase, failed + "\n" + wxString::FromUTF8(e.what()));
        return false;
    }
    values.baseFile = nullptr;

    if (!file.Save(target)) {
        wxString text = failed;
        if (replace_file::CheckTarget(std::string(target.fn_str())) ==
            replace_file::Problem::NotRegular)
            text += "\n" + NotRegularFileText(target);
        TellSaveFailure(overBase, text);
        return false;
    }
    SettingsWritten = true;
    if (overBase)
        settingsFailureTold_.clear();
    return true;
}

void OrgFile::TellSaveFailure(bool ownSettings, const wxString& text)
{
    if (ownSettings) {
        settingsSaveFailed_ = true;
        // Every change of the organ saves its settings again, and each would
        // fail as the last did: the organist is told once, until the reason
        // changes or a save gets through.
        if (text == settingsFailureTold_)
            return;
        settingsFailureTold_ = text;
    }
    ShowErrorBox(text);
}

bool OrgFile::MergeUserSettings(OrgIniFile& definition, const wxString& dispositionPath,
                                const wxString& importPath)
{
    SettingsPath = MakeUserFilePath(dispositionPath);
    // What interrupted saves of this organ's settings left behind.
    replace_file::RemoveStaleTemporaries(std::string(SettingsPath.fn_str()));
    const wxString merged = importPath.empty() ? SettingsPath : importPath;
    // The frame's load names the organ's own file as well: that is no import.
    const bool ownFile =
        importPath.empty() || wxFileName(importPath).SameAs(wxFileName(SettingsPath));
    regular_file::Problem problem = regular_file::Problem::None;
    const bool done = definition.MergeFile(merged, &problem);
    SettingsUnread = ownFile && problem != regular_file::Problem::None &&
                     problem != regular_file::Problem::Missing;
    if (problem != regular_file::Problem::None && problem != regular_file::Problem::Missing) {
        wxString text = wxString::Format(_("The settings file %s could not be read: %s."), merged,
                                         UnreadableReason(merged, problem));
        if (SettingsUnread)
            text += "\n" + _("The organ starts on the settings of its disposition and leaves the "
                             "file as it is; settings changed now are not saved to it.");
        ShowErrorBox(text);
    }
    return done;
}

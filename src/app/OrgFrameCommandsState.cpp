// Which menu items (and the toolbar buttons that carry their ids) are enabled
// and checked. Every id of the command range is answered here; an id without
// a row of its own is enabled exactly while a usable organ is loaded.
#include "app/OrgFrame.h"
#include "console/OrgMainMenu.h"
#include "console/SetzerFrame.h"
#include "console/CouplerFrame.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "model/OrgCoupler.h"
#include "sound/OrgSound.h"

#include <wx/filename.h>
#include <wx/menu.h>

namespace {

constexpr int LanguageSettingHungarian = 102;
constexpr int LanguageSettingEnglish = 58;
constexpr int LanguageSettingGerman = 89;

bool CouplerOn(const std::unique_ptr<OrgCoupler>& coupler)
{
    return theOrgan != nullptr && coupler != nullptr && coupler->IsOn();
}

bool Recording()
{
    return theSound != nullptr && theSound->wavFile.load() != nullptr &&
           !theSound->wavStopRequest.load();
}

} // namespace

void OrgFrame::OnMenuOpen(wxMenuEvent& event)
{
    DoMenuUpdates(event.GetMenu());
    event.Skip();
}

void OrgFrame::OnUpdateUI(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    // A model still being loaded is not usable yet.
    const bool organ = theOrgan != nullptr && !loading_;
    const OrgConfig* config = g_orgConfig;
    const int viewMode = panel_ != nullptr ? panel_->ViewMode : 0;
    bool enabled = organ;

    if ((id >= 6000 && id <= 6002) || (id >= 6006 && id <= 6014) || id == 6078 || id == 6079 ||
        (id >= 6284 && id <= 7283) || id == 7285 || id == 7286 || id == 7287 || id == 7289 ||
        id == 7298 || id == 7299) {
        enabled = true;
    } else if (id == 6004) {
        // Revert needs settings of the organ's own to delete.
        enabled = organ &&
                  (theOrgan->SettingsWritten || (!theOrgan->SettingsPath.empty() &&
                                                 wxFileName::FileExists(theOrgan->SettingsPath)));
    } else if (id == 6017) {
        enabled = true;
        event.Check(config != nullptr && config->GetAutoSave());
    } else if (id == CmdSetzerSet) {
        event.Check(theSound != nullptr && theSound->setzerSetArmed.load());
    } else if (id == 6032) {
        enabled = true;
        event.Check(IsSetzerFrameOpen());
    } else if (id == 6073) {
        event.Check(organ && theOrgan->CrescendoOut);
    } else if (id == CmdCouplerSettings) {
        enabled = true;
        event.Check(GetCouplerFrame() != nullptr);
    } else if (id == 6076) {
        if (config == nullptr || config->GetBassCouplerSource() == 0)
            enabled = false;
        event.Check(organ && CouplerOn(theOrgan->BassCoupler));
    } else if (id == 6077) {
        if (config == nullptr || config->GetDiscantCouplerSource() == 0 ||
            config->GetDiscantCouplerDest() == 0)
            enabled = false;
        event.Check(organ && CouplerOn(theOrgan->DiscantCoupler));
    } else if (id >= OrgMainMenu::TuningFirst &&
               id < OrgMainMenu::TuningFirst + OrgMainMenu::TuningBlock) {
        event.Check(organ && id - (OrgMainMenu::TuningFirst - 1) == theOrgan->TuneSystem);
    } else if (id >= OrgMainMenu::ShortOctaveFirst && id <= 6281) {
        enabled = true;
        event.Check(config != nullptr &&
                    id - OrgMainMenu::ShortOctaveFirst == config->GetShortOctave());
    } else if (id == CmdRecord) {
        event.Check(Recording());
    } else if (id == OrgMainMenu::NoDispositions) {
        enabled = false;
    } else if (id >= 7316 && id <= 7318) {
        enabled = true;
        event.Check(viewMode == id - 7316);
    } else if (id == 7319 || id == 7320) {
        enabled = viewMode != 2;
        const bool shown =
            panel_ != nullptr && (id == 7319 ? panel_->EnclosurePedalsShown : panel_->ManualsShown);
        event.Check(shown);
    } else if (id == 7321) {
        event.Check(panel_ != nullptr && panel_->DivisionalsShown);
    } else if (id == CmdSkinLock) {
        event.Check(organ && theOrgan->SkinLock);
    } else if (id == CmdShowMainWindow) {
        event.Check(organ && theOrgan->Panels.LastShownSkin() == nullptr);
    } else if (id >= OrgMainMenu::PanelFirst &&
               id < OrgMainMenu::PanelFirst + OrgMainMenu::PanelBlock) {
        const int index = id - OrgMainMenu::PanelFirst;
        event.Check(organ && index < theOrgan->Panels.Count() &&
                    theOrgan->Panels.Frames[index] != nullptr &&
                    theOrgan->Panels.Frames[index]->IsShown());
    } else if (id >= OrgMainMenu::LayoutFirst &&
               id < OrgMainMenu::LayoutFirst + OrgMainMenu::LayoutBlock) {
        event.Check(organ && id - OrgMainMenu::LayoutFirst == theOrgan->CurrLay);
    } else if (id >= OrgMainMenu::LanguageFirst && id <= OrgMainMenu::LanguageFirst + 2) {
        enabled = true;
        // The stored numbers of the language list the setting has always used
        // (not this framework's enumeration, which has moved since).
        static const int languages[] = {LanguageSettingHungarian, LanguageSettingEnglish,
                                        LanguageSettingGerman};
        event.Check(config != nullptr &&
                    config->GetLanguage() == languages[id - OrgMainMenu::LanguageFirst]);
    }
    event.Enable(enabled);
}

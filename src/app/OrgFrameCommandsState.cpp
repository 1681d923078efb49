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
#include "foundation/OrgCommandIds.h"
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
    // A menu takes the keyboard without the window losing it: a function
    // key held now would be let go in the menu, unseen.
    if (panel_ != nullptr)
        panel_->ReleasePcKeys();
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

    if (OrgCmd::InRange(id, OrgCmd::Open, OrgCmd::OpenManaged) ||
        OrgCmd::InRange(id, OrgCmd::RecentFirst, OrgCmd::RecentLast) || id == OrgCmd::MidiLog ||
        id == OrgCmd::DispositionEditor ||
        OrgCmd::InRange(id, OrgCmd::DispositionFirst, OrgCmd::DispositionLast) ||
        id == OrgCmd::ModifyDispositions || id == OrgCmd::MidiSettings ||
        id == OrgCmd::AudioSettings || id == OrgCmd::Preferences || id == OrgCmd::About ||
        id == OrgCmd::WaveDump) {
        enabled = true;
    } else if (id == OrgCmd::Revert) {
        // Revert needs settings of the organ's own to delete.
        enabled = organ &&
                  (theOrgan->SettingsWritten || (!theOrgan->SettingsPath.empty() &&
                                                 wxFileName::FileExists(theOrgan->SettingsPath)));
    } else if (id == OrgCmd::ToggleAutoSave) {
        enabled = true;
        event.Check(config != nullptr && config->GetAutoSave());
    } else if (id == OrgCmd::SetzerSet) {
        event.Check(theSound != nullptr && theSound->setzerSetArmed.load());
    } else if (id == OrgCmd::SetzerPanel) {
        enabled = true;
        event.Check(IsSetzerFrameOpen());
    } else if (id == OrgCmd::CrescOut) {
        event.Check(organ && theOrgan->CrescendoOut);
    } else if (id == OrgCmd::CouplerSettings) {
        enabled = true;
        event.Check(GetCouplerFrame() != nullptr);
    } else if (id == OrgCmd::BassCoupler) {
        if (config == nullptr || config->GetBassCouplerSource() == 0)
            enabled = false;
        event.Check(organ && CouplerOn(theOrgan->BassCoupler));
    } else if (id == OrgCmd::DiscantCoupler) {
        if (config == nullptr || config->GetDiscantCouplerSource() == 0 ||
            config->GetDiscantCouplerDest() == 0)
            enabled = false;
        event.Check(organ && CouplerOn(theOrgan->DiscantCoupler));
    } else if (OrgCmd::InRange(id, OrgCmd::TuningFirst, OrgCmd::TuningLast)) {
        event.Check(organ && id - (OrgCmd::TuningFirst - 1) == theOrgan->TuneSystem);
    } else if (OrgCmd::InRange(id, OrgCmd::ShortOctaveFirst, OrgCmd::ShortOctaveLast)) {
        enabled = true;
        event.Check(config != nullptr && id - OrgCmd::ShortOctaveFirst == config->GetShortOctave());
    } else if (id == OrgCmd::Record) {
        event.Check(Recording());
    } else if (id == OrgCmd::NoDispositions) {
        enabled = false;
    } else if (OrgCmd::InRange(id, OrgCmd::ViewNormal, OrgCmd::ViewCompact)) {
        enabled = true;
        event.Check(viewMode == id - OrgCmd::ViewNormal);
    } else if (id == OrgCmd::ShowEnclosurePedals || id == OrgCmd::ShowManuals) {
        enabled = viewMode != 2;
        const bool shown =
            panel_ != nullptr && (id == OrgCmd::ShowEnclosurePedals ? panel_->EnclosurePedalsShown
                                                                    : panel_->ManualsShown);
        event.Check(shown);
    } else if (id == OrgCmd::ShowDivisionals) {
        event.Check(panel_ != nullptr && panel_->DivisionalsShown);
    } else if (id == OrgCmd::SkinLock) {
        event.Check(organ && theOrgan->SkinLock);
    } else if (id == OrgCmd::NoSkin) {
        event.Check(organ && PanelWindows(*theOrgan).LastShownSkin() == nullptr);
    } else if (OrgCmd::InRange(id, OrgCmd::PanelFirst, OrgCmd::PanelLast)) {
        const int index = id - OrgCmd::PanelFirst;
        event.Check(organ && index < PanelWindows(*theOrgan).Count() &&
                    PanelWindows(*theOrgan).Frames[index] != nullptr &&
                    PanelWindows(*theOrgan).Frames[index]->IsShown());
    } else if (OrgCmd::InRange(id, OrgCmd::LayoutFirst, OrgCmd::LayoutLast)) {
        event.Check(organ && id - OrgCmd::LayoutFirst == theOrgan->CurrLay);
    } else if (id == OrgCmd::RecentMenu || id == OrgCmd::LayoutsMenu || id == OrgCmd::PanelsMenu) {
        // An empty submenu would open a blank box. The organ's lists stay
        // shut while a load replaces them.
        const wxMenu* submenu = nullptr;
        if (mainMenu_ != nullptr)
            submenu = id == OrgCmd::RecentMenu    ? mainMenu_->GetRecentMenu()
                      : id == OrgCmd::LayoutsMenu ? mainMenu_->GetLayoutsMenu()
                                                  : mainMenu_->GetPanelsMenu();
        enabled = (id == OrgCmd::RecentMenu || organ) && submenu != nullptr &&
                  submenu->GetMenuItemCount() > 0;
    } else if (OrgCmd::InRange(id, OrgCmd::LanguageHungarian, OrgCmd::LanguageGerman)) {
        enabled = true;
        // The stored numbers of the language list the setting has always used
        // (not this framework's enumeration, which has moved since).
        static const int languages[] = {LanguageSettingHungarian, LanguageSettingEnglish,
                                        LanguageSettingGerman};
        event.Check(config != nullptr &&
                    config->GetLanguage() == languages[id - OrgCmd::LanguageHungarian]);
    }
    event.Enable(enabled);
}

// The play and view commands and the organ-wide program events of the main
// frame: Setzer and crescendo, couplers, recording, panic, tuning, views,
// layouts, languages, and what MIDI and the audio thread post to the frame.
#include "app/OrgFrame.h"

#include "app/FrameMenuCommand.h"
#include "app/OrgApp.h"
#include "sound/OrgEvents.h"
#include "app/OrgInstanceLink.h"
#include "console/OrgMainMenu.h"
#include "console/OrgTuneList.h"
#include "console/OrgSetzer.h"
#include "console/SetzerFrame.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgMeter.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "foundation/OrgPrompt.h"
#include "files/OrgTune.h"
#include "foundation/MidiLcd.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgEnclosure.h"
#include "sound/OrgSound.h"

#include <wx/filefn.h>
#include <wx/intl.h>

namespace {

// A Panic restarts the sound only when the one before lies more than this
// far back: a held Escape must not restart it over and over.
constexpr int64_t PanicRestartGapMs = 1000;
// When the last Panic was, on the monotonic clock; none yet at start.
int64_t lastPanicMs = 0;
bool panicBefore = false;
const OrgResetHook resetPanic([] { panicBefore = false; });

// The wx language codes the language menu stores.
constexpr int LanguageHungarian = 102;
constexpr int LanguageEnglish = 58;
constexpr int LanguageGerman = 89;

void SendOutCommands(const OrgEvent& event)
{
    if (theSound != nullptr)
        theSound->analogBits.SendOutCommandsForEvent(event);
}

} // namespace

void OrgFrame::OnReload(wxCommandEvent&)
{
    // The first recent entry is the organ loaded last.
    ChooseMenuItem(this, OrgCmd::RecentFirst);
}

void OrgFrame::OnToggleAutoSave(wxCommandEvent&)
{
    if (g_orgConfig == nullptr)
        return;
    g_orgConfig->SetAutoSave(!g_orgConfig->GetAutoSave());
    if (theOrgan != nullptr && theOrgan->SettingsModified)
        StartSaveTimer();
}

void OrgFrame::OnSetzerPanel(wxCommandEvent&)
{
    ToggleSetzerFrame();
}

void OrgFrame::OnSetzerCommand(wxCommandEvent& event)
{
    if (OrgSetzer* setzer = GetSetzer())
        setzer->DoCommand(event.GetId(), 0);
}

void OrgFrame::OnCrescStep(wxCommandEvent& event)
{
    if (theOrgan != nullptr)
        theOrgan->StepCrescendo(event.GetId() == OrgCmd::CrescPlus1 ? 1 : -1);
}

void OrgFrame::OnCrescOut(wxCommandEvent& event)
{
    if (theOrgan == nullptr)
        return;
    theOrgan->CrescendoOut = !theOrgan->CrescendoOut;
    // Shown and sent out as any other change of the crescendo.
    OrgEvent changed(EVT_ORG_CRESCENDO_CHANGED, event.GetId());
    changed.SetInt(event.GetInt());
    OnCrescendoEvent(changed);
}

void OrgFrame::OnTuningSystem(wxCommandEvent& event)
{
    if (theOrgan == nullptr)
        return;
    const int index = event.GetId() - OrgCmd::TuningFirst;
    if (index < 0 || index >= OrgCmd::TuningCount)
        return;
    // An entry the list lacks (the lone "Equal" of an empty list) tunes equally.
    const OrgTune tune =
        theTuneList != nullptr ? theTuneList->GetName(index) : EqualTemperamentName();
    theOrgan->ApplyTuning(tune);
    theOrgan->TuneSystem = index + 1;
    MarkModified();
}

void OrgFrame::OnShortOctave(wxCommandEvent& event)
{
    // Only the three menu choices: the keyboards map keys through the value.
    const int mode = event.GetId() - OrgCmd::ShortOctaveFirst;
    if (mode < 0 || mode > 2)
        return;
    if (g_orgConfig != nullptr)
        g_orgConfig->SetShortOctave(mode);
    if (panel_ != nullptr) {
        panel_->RebuildConsole();
        panel_->RefreshAll();
    }
}

void OrgFrame::OnViewMode(wxCommandEvent& event)
{
    if (panel_ != nullptr)
        panel_->SetDividedScreen(event.GetId() - OrgCmd::ViewNormal);
}

void OrgFrame::OnViewOption(wxCommandEvent& event)
{
    if (panel_ == nullptr)
        return;
    switch (event.GetId()) {
    case OrgCmd::ShowEnclosurePedals:
        panel_->ShowEnclosurePedals(!panel_->EnclosurePedalsShown);
        break;
    case OrgCmd::ShowManuals:
        panel_->ShowManuals(!panel_->ManualsShown);
        break;
    case OrgCmd::ShowDivisionals:
        panel_->ShowDivisionals(!panel_->DivisionalsShown);
        break;
    default:
        break;
    }
}

void OrgFrame::OnLayoutMenu(wxCommandEvent& event)
{
    if (theOrgan == nullptr)
        return;
    if (theOrgan->SelectLayout(event.GetId() - OrgCmd::LayoutFirst) && theOrgan != nullptr)
        MarkModified();
}

void OrgFrame::OnPanic(wxCommandEvent&)
{
    // Silences what sounds: the sound restarts and every held key is let go,
    // its key echo going out as a release. No title change, and nothing sent
    // that would switch sounds on connected gear.
    if (theSound == nullptr)
        return;
    const int64_t now = GetClock().NowMs();
    const bool restart = !panicBefore || now - lastPanicMs > PanicRestartGapMs;
    lastPanicMs = now;
    panicBefore = true;
    if (restart)
        theSound->RestartSound();
    if (theOrgan != nullptr)
        theOrgan->ResetKeyStates();
}

void OrgFrame::OnRecord(wxCommandEvent&)
{
    if (theSound == nullptr)
        return;
    if (theSound->wavFile.load() != nullptr) {
        theSound->wavStopRequest.store(true);
        // Finished here, at once: a take must not wait for a block that a
        // stream may never run (no port open, a lost server, a client that
        // hangs while it still counts as open).
        theSound->FinishWAV();
    } else {
        theSound->OpenWAV();
    }
}

void OrgFrame::OnBassDiscantCoupler(wxCommandEvent& event)
{
    if (theOrgan == nullptr)
        return;
    const auto& coupler =
        event.GetId() == OrgCmd::BassCoupler ? theOrgan->BassCoupler : theOrgan->DiscantCoupler;
    if (coupler != nullptr)
        coupler->Push();
}

void OrgFrame::OnDispositionMenu(wxCommandEvent& event)
{
    if (g_orgConfig == nullptr)
        return;
    const wxString file = g_orgConfig->GetDispositionFile(event.GetId() - OrgCmd::DispositionFirst);
    if (file.empty())
        return;
    if (OrgApp* app = GetOrgApp()) {
        app->OpenFile(file);
        return;
    }
    // Without the program's application object (embedded in a test) the
    // request goes to this frame the same way.
    auto* open = new OrgEvent(EVT_ORG_OPEN_FILE, 0);
    open->SetString(HandOffPath(file, wxGetCwd()));
    wxQueueEvent(this, open);
}

void OrgFrame::OnLanguage(wxCommandEvent& event)
{
    int language = LanguageEnglish;
    if (event.GetId() == OrgCmd::LanguageHungarian)
        language = LanguageHungarian;
    else if (event.GetId() == OrgCmd::LanguageGerman)
        language = LanguageGerman;
    if (g_orgConfig == nullptr || g_orgConfig->GetLanguage() == language)
        return;
    g_orgConfig->SetLanguage(language);
    GetPrompt().ShowMessage(_("To realise language settings, please restart program."),
                            _("Language changed"), wxOK | wxCENTRE, nullptr);
}

void OrgFrame::OnLevelsEvent(OrgEvent& event)
{
    const int w = event.GetInt();
    const int left = w & 0xFF;
    const int right = w >> 8 & 0xFF;
    if (OrgOldMeter* control = volumeControl_) {
        control->SetLevel(0, left);
        control->SetLevel(1, right);
    }
    if (OrgOldMeter* control = polyphonyControl_)
        control->SetLevel(0, w >> 16 & 0xFF);
    if (OrgMeter* volume = FrameMeters().volume) {
        volume->SetValue(left);
        volume->SetValue2(right);
    }
}

void OrgFrame::OnSetzerCommandEvent(OrgEvent& event)
{
    if (OrgSetzer* setzer = GetSetzer())
        setzer->DoCommand(event.GetInt(), static_cast<int>(event.GetExtraLong()));
}

void OrgFrame::OnCrescendoEvent(OrgEvent& event)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return;
    if (OrgMeter* crescendo = FrameMeters().crescendo) {
        crescendo->SetValue(organ->GetCrescendoStep());
        crescendo->SetAlternate(organ->CrescendoOut);
    }
    if (organ->CrescendoInhibitor != nullptr)
        organ->CrescendoInhibitor->SetState(organ->CrescendoOut);
    SendOutCommands(event);
    LcdShowCrescendo(organ->GetCrescendoStep());
}

void OrgFrame::OnVolumeEvent(OrgEvent& event)
{
    if (OrgMeter* volume = FrameMeters().volume)
        volume->SetVolume(event.GetInt());
    SendOutCommands(event);
    if (theOrgan != nullptr)
        MarkModified();
}

void OrgFrame::OnCrescendoSetEvent(OrgEvent&)
{
    if (theOrgan != nullptr && theOrgan->CrescendoSet())
        MarkModified();
}

void OrgFrame::OnEnclosureMeter(OrgEvent& event)
{
    const int i = event.GetId() - OrgCmd::EnclosureMeterFirst;
    OrgFile* organ = theOrgan;
    if (i < 0 || organ == nullptr || i >= organ->NumberOfEnclosures ||
        i >= static_cast<int>(organ->Enclosures.size()) || organ->Enclosures[i] == nullptr ||
        GetEnclosureMeter(i) == nullptr)
        return;
    // The direction the click chose travels with the event: an enclosure
    // update handled before this one has already shown the stored direction
    // on the meter again.
    if (g_orgConfig != nullptr)
        g_orgConfig->SetMidiDown(organ->Enclosures[i]->midiInputNumber + 1, event.GetInt() != 0);
    UpdateEnclosureMeters();
}

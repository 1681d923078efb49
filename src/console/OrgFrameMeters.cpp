#include "console/OrgFrameMeters.h"

#include "app/OrgEvents.h"
#include "app/OrgFrameLink.h"
#include "combination/OrgSetzer.h"
#include "console/MidiMeter.h"
#include "console/OrgMeter.h"
#include "console/OrgTransMeter.h"
#include "console/OrgToolbar.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgGlobals.h"
#include "midi/MidiLcd.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgEnclosure.h"
#include "sound/OrgSound.h"

#include <wx/frame.h>
#include <wx/intl.h>

namespace {

OrgFrameMeters meters_;
const OrgResetHook reset([] { meters_ = OrgFrameMeters(); });

constexpr int TransposeId = 7306;
constexpr int FineTuneId = 7307;
constexpr int CrescendoId = 7308;
constexpr int VolumeId = 7309;
constexpr int EnclosureLastId = OrgEnclosureMeterFirstId + 5;

// The meters of a frame go with its toolbar: forget them when they do.
template <typename T> void ForgetOnDestroy(T*& slot)
{
    slot->Bind(wxEVT_DESTROY, [&slot, meter = slot](wxWindowDestroyEvent& event) {
        if (slot == meter)
            slot = nullptr;
        event.Skip();
    });
}

void SendOutCommands(const wxCommandEvent& event)
{
    if (theSound != nullptr)
        theSound->analogBits.SendOutCommandsForEvent(event);
}

void OnVolumeEvent(wxCommandEvent& event)
{
    if (meters_.volume != nullptr)
        meters_.volume->SetVolume(event.GetInt());
    SendOutCommands(event);
    if (theOrgan != nullptr)
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->SetModified(true, false);
}

void OnCrescendoEvent(wxCommandEvent& event)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return;
    if (meters_.crescendo != nullptr) {
        meters_.crescendo->SetValue(organ->GetCrescendoStep());
        meters_.crescendo->SetAlternate(organ->CrescendoOut);
    }
    if (organ->CrescendoInhibitor != nullptr)
        organ->CrescendoInhibitor->SetState(organ->CrescendoOut);
    SendOutCommands(event);
    LcdShowCrescendo(organ->GetCrescendoStep());
}

void OnLevelsEvent(wxCommandEvent& event)
{
    const int w = event.GetInt();
    if (meters_.volume != nullptr) {
        meters_.volume->SetValue(w & 0xFF);
        meters_.volume->SetValue2(w >> 8 & 0xFF);
    }
    event.Skip(); // the audio settings page's gauges may listen too
}

void OnEnclosureMeterEvent(wxFrame* frame, wxCommandEvent& event)
{
    const int i = event.GetId() - OrgEnclosureMeterFirstId;
    OrgFile* organ = theOrgan;
    if (i < 0 || organ == nullptr || i >= organ->NumberOfEnclosures ||
        i >= static_cast<int>(organ->Enclosures.size()) || organ->Enclosures[i] == nullptr)
        return;
    if (dynamic_cast<OrgMeter*>(frame->FindWindow(event.GetId())) == nullptr)
        return;
    // The direction the click chose travels with the event: an enclosure
    // update handled before this one has already shown the stored direction
    // on the meter again.
    if (g_orgConfig != nullptr)
        g_orgConfig->SetMidiDown(organ->Enclosures[i]->midiInputNumber + 1, event.GetInt() != 0);
    if (OrgFrameLink* link = GetOrgFrameLink())
        link->UpdateEnclosureMeters();
}

void OnSetzerCommand(wxCommandEvent& event)
{
    if (OrgSetzer* setzer = GetSetzer())
        setzer->DoCommand(event.GetId(), 0);
}

} // namespace

OrgFrameMeters& FrameMeters()
{
    return meters_;
}

void CreateFrameMeters(wxFrame* frame)
{
    OrgToolbar* toolbar = GetToolbar();
    if (toolbar == nullptr || frame == nullptr)
        return;
    meters_.transpose = new OrgTransMeter(toolbar, TransposeId, 0);
    meters_.transpose->SetToolTip(_("Transpose"));
    meters_.fineTune = new OrgTransMeter(toolbar, FineTuneId, 1);
    meters_.fineTune->SetToolTip(_("Finetune (cent)"));
    meters_.volume = new OrgMeter(toolbar, VolumeId, OrgMeter::Volume);
    meters_.volume->SetToolTip(_("Volume"));
    meters_.volume->SetMaximum(33);
    meters_.midi = new MidiMeter(toolbar, wxID_ANY);
    meters_.midi->SetToolTip(_("Midi activity"));
    meters_.crescendo = new OrgMeter(toolbar, CrescendoId, OrgMeter::Crescendo);
    meters_.crescendo->SetToolTip(_("Crescendo"));
    ForgetOnDestroy(meters_.transpose);
    ForgetOnDestroy(meters_.fineTune);
    ForgetOnDestroy(meters_.volume);
    ForgetOnDestroy(meters_.midi);
    ForgetOnDestroy(meters_.crescendo);
    toolbar->SetMidiMeter(meters_.midi);
    toolbar->CreateButtons();

    // Program events carry id 0, the enclosure meter's event the meter's id.
    const auto tag = [](wxEventType type) { return wxEventTypeTag<wxCommandEvent>(type); };
    frame->Bind(tag(EVT_ORG_MAIN_VOLUME), OnVolumeEvent, 0);
    frame->Bind(tag(EVT_ORG_CRESCENDO_CHANGED), OnCrescendoEvent, 0);
    frame->Bind(tag(EVT_ORG_AUDIO_LEVELS), OnLevelsEvent, 0);
    frame->Bind(
        tag(EVT_ORG_ENCLOSURE_REVERSE),
        [frame](wxCommandEvent& event) { OnEnclosureMeterEvent(frame, event); },
        OrgEnclosureMeterFirstId, EnclosureLastId);
    frame->Bind(wxEVT_MENU, OnSetzerCommand, OrgSetzer::CmdPlus1, OrgSetzer::CmdGeneralClear);
    frame->Bind(wxEVT_MENU, OnSetzerCommand, OrgSetzer::CmdDigit0, OrgSetzer::CmdBlockA + 7);
    frame->Bind(wxEVT_MENU, OnSetzerCommand, OrgSetzer::CmdPrevious, OrgSetzer::CmdNext);
    frame->Bind(wxEVT_MENU, OnSetzerCommand, OrgSetzer::CmdFixGeneral);
}

void ResetEnclosureMeterPlace()
{
    if (OrgToolbar* toolbar = GetToolbar())
        toolbar->nextX = toolbar->fixedEndX;
}

wxWindow* CreateEnclosureMeter(int index, const wxString& toolTip)
{
    OrgToolbar* toolbar = GetToolbar();
    if (toolbar == nullptr)
        return nullptr;
    auto* meter = new OrgMeter(toolbar, OrgEnclosureMeterFirstId + index, OrgMeter::Enclosure);
    meter->SetLabel(wxString::Format("%d.", index + 1));
    meter->SetToolTip(toolTip);
    toolbar->AddControl(meter);
    // A status run hides every control of the strip, these included.
    meter->Show(!toolbar->IsStatusShown());
    return meter;
}

void ShowEnclosureMeter(wxWindow* window, int position, int midiInput)
{
    auto* meter = dynamic_cast<OrgMeter*>(window);
    if (meter == nullptr)
        return;
    meter->SetInverted(g_orgConfig != nullptr && g_orgConfig->GetMidiDown(midiInput + 1));
    meter->SetFromMidi(position);
}

/*
 * Keeps one set of fixed toolbar meters in a file-local struct and hands it out through
 * FrameMeters. CreateFrameMeters builds the transpose, fine-tune, volume, MIDI and crescendo
 * meters on the toolbar, and has each one null its own slot when it is destroyed. It then gives
 * the MIDI meter to the toolbar and asks the toolbar to build its button row. Per-organ enclosure
 * meters are placed after ResetEnclosureMeterPlace, and ShowEnclosureMeter feeds a MIDI position
 * into one of them.
 */
#include "console/OrgFrameMeters.h"

#include "sound/OrgEvents.h"
#include "console/MidiMeter.h"
#include "console/OrgMeter.h"
#include "console/OrgTransMeter.h"
#include "console/OrgToolbar.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"

#include <wx/frame.h>
#include <wx/intl.h>

namespace {

OrgFrameMeters meters_;
// The hook swaps in a default-constructed struct, so all five meter pointers go back to null.
const OrgResetHook reset([] { meters_ = OrgFrameMeters(); });

// The meters of a frame go with its toolbar: forget them when they do.
template <typename T> void ForgetOnDestroy(T*& slot)
{
    // The slot is captured by reference and the meter by value. The slot is cleared only while it
    // still holds this meter, so a slot already refilled with a newer meter keeps its pointer.
    // Skip lets other handlers still see the destroy event.
    slot->Bind(wxEVT_DESTROY, [&slot, meter = slot](wxWindowDestroyEvent& event) {
        if (slot == meter)
            slot = nullptr;
        event.Skip();
    });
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
    meters_.transpose = new OrgTransMeter(toolbar, OrgCmd::TransposeMeter, 0);
    meters_.transpose->SetToolTip(_("Transpose"));
    meters_.fineTune = new OrgTransMeter(toolbar, OrgCmd::FineTuneMeter, 1);
    meters_.fineTune->SetToolTip(_("Finetune (cent)"));
    meters_.volume = new OrgMeter(toolbar, OrgCmd::VolumeMeter, OrgMeter::Volume);
    meters_.volume->SetToolTip(_("Volume"));
    meters_.volume->SetMaximum(33);
    meters_.midi = new MidiMeter(toolbar, wxID_ANY);
    meters_.midi->SetToolTip(_("Midi activity"));
    meters_.crescendo = new OrgMeter(toolbar, OrgCmd::CrescendoMeter, OrgMeter::Crescendo);
    meters_.crescendo->SetToolTip(_("Crescendo"));
    ForgetOnDestroy(meters_.transpose);
    ForgetOnDestroy(meters_.fineTune);
    ForgetOnDestroy(meters_.volume);
    ForgetOnDestroy(meters_.midi);
    ForgetOnDestroy(meters_.crescendo);
    toolbar->SetMidiMeter(meters_.midi);
    toolbar->CreateButtons();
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
    auto* meter = new OrgMeter(toolbar, OrgCmd::EnclosureMeter(index), OrgMeter::Enclosure);
    // The label counts from one, so index 0 shows "1.".
    meter->SetLabel(wxString::Format("%d.", index + 1));
    meter->SetToolTip(toolTip);
    toolbar->AddControl(meter);
    // A status run hides every control of the strip, these included.
    meter->Show(!toolbar->IsStatusShown());
    return meter;
}

void ShowEnclosureMeter(wxWindow* window, int position, int midiInput)
{
    // A null window, or a window that is not an OrgMeter, is ignored.
    auto* meter = dynamic_cast<OrgMeter*>(window);
    if (meter == nullptr)
        return;
    // With no configuration the meter is not inverted. The setting is looked up one above the
    // input, so input 0 reads setting 1.
    meter->SetInverted(g_orgConfig != nullptr && g_orgConfig->GetMidiDown(midiInput + 1));
    meter->SetFromMidi(position);
}

#include "console/OrgOldMeter.h"

#include "console/wxGaugeAudio.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgFrameLink.h"
#include "foundation/OrgConfig.h"
#include "sound/OrgSound.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

OrgOldMeter::OrgOldMeter(wxWindow* parent, int id, int kind_)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                wxDefaultValidator, "control"),
      kind(kind_)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const bool volume = kind == Volume;
    spin = new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, 1, volume ? 100 : 16384, 0);
    // 50 or 70 pixels, or the width GTK needs for the digits and both arrows.
    spin->SetInitialSize(wxSize(std::max(volume ? 50 : 70, spin->GetBestSize().x), -1));
    row->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
    if (kind > 1) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        for (int i = 0; i < kind - 1 && i < 2; ++i) {
            gauges[i] = new wxGaugeAudio(this, id + 1 + i, wxDefaultPosition, wxSize(76, 11));
            column->Add(gauges[i], 0, wxFIXED_MINSIZE);
        }
        row->Add(column, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    }
    SetSizer(row);
    // 150 x 25 at least, and as tall as the spin needs to show whole.
    const wxSize needed = row->CalcMin();
    SetMinSize(wxSize(std::max(150, needed.x), std::max(25, needed.y)));
    Fit();
    Layout();
    if (g_orgConfig != nullptr)
        spin->SetValue(volume ? g_orgConfig->GetVolume() : g_orgConfig->GetPolyphony());

    // The handlers go by the field's id, as the page's two fields have theirs.
    if (id == OrgCmd::VolumeControl)
        spin->Bind(wxEVT_TEXT, &OrgOldMeter::OnVolumeText, this);
    else if (id == OrgCmd::PolyphonyControl)
        spin->Bind(wxEVT_TEXT, &OrgOldMeter::OnPolyphonyText, this);
    spin->Bind(wxEVT_TEXT_ENTER, &OrgOldMeter::OnTextEnter, this);
}

int OrgOldMeter::GetValue() const
{
    return spin->GetValue();
}

void OrgOldMeter::SetValue(int v)
{
    spin->SetValue(v);
}

void OrgOldMeter::SetLevel(int i, int level)
{
    if (i >= 0 && i < 2 && gauges[i] != nullptr)
        gauges[i]->SetLevel(level % 256);
}

int OrgOldMeter::CheckedValue()
{
    // Typing over a selection first empties the field, then inserts the key:
    // the empty text is a step of the edit, not a value to put back.
    // The text is read first: asking the field for its value may rewrite it.
    const wxString text = spin->GetTextValue();
    if (text.empty())
        return -1;
    const int v = spin->GetValue();
    long typed = 0;
    if (text.ToLong(&typed, 10) && typed == v)
        return v;
    // Not the field's own value (empty, not a number, out of range): put it
    // back and select it, ready to be typed over.
    spin->SetValue(v);
    spin->SetSelection(-1, -1);
    return -1;
}

void OrgOldMeter::OnVolumeText(wxCommandEvent&)
{
    const int v = CheckedValue();
    if (v < 0)
        return;
    if (theSound != nullptr)
        theSound->volume.store(v);
    for (wxGaugeAudio* gauge : gauges)
        if (gauge != nullptr)
            gauge->ResetOverload();
    if (g_orgConfig != nullptr)
        g_orgConfig->SetVolume(v);
}

void OrgOldMeter::OnPolyphonyText(wxCommandEvent&)
{
    const int v = CheckedValue();
    if (v < 0)
        return;
    if (theSound != nullptr)
        theSound->SetVoiceLimit(v);
    if (gauges[0] != nullptr)
        gauges[0]->ResetOverload();
    if (g_orgConfig != nullptr)
        g_orgConfig->SetPolyphony(v);
}

void OrgOldMeter::OnTextEnter(wxCommandEvent&)
{
    if (auto* frame = dynamic_cast<wxWindow*>(GetOrgFrameLink()))
        frame->SetFocus();
}

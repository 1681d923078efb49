/*
 * Three dialogs for the console's look (screen size, background numbers and button style) share
 * one pattern. Each copies its starting values into `kept` and sends every control change through
 * ReportPreview, so the console follows live. Its OK handler copies the controls into `kept`, and
 * its destructor reports `kept` once more. After Cancel that last report restores the starting
 * values; after OK it repeats the confirmed ones. The OK handlers skip the event so the dialog's
 * own OK handling still closes it.
 */
#include "editor_dialogs/ConsoleLookDlgs.h"

#include "editor/PreviewCallback.h"
#include "foundation/OrgIniVocab.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

wxIMPLEMENT_CLASS(ScrsizeDlg, wxDialog);
wxIMPLEMENT_CLASS(OrgBkgndDlg, wxDialog);
wxIMPLEMENT_CLASS(BtnStyleDlg, wxDialog);

// ---- ScrsizeDlg ----

ScrsizeDlg::ScrsizeDlg(wxWindow* parent, int widthCode, int heightCode)
    : wxDialog(parent, wxID_ANY, _("Screen size settings")), keptWidth(widthCode),
      keptHeight(heightCode)
{
    wxArrayString choices;
    // Codes 0 to 3 name the first four entries. Any larger code is a pixel count and selects the
    // last entry.
    for (const char* name : {"SMALL", "MEDIUM", "MEDIUM LARGE", "LARGE", "Other:"})
        choices.Add(wxGetTranslation(name));
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    auto* spinRow = new wxBoxSizer(wxHORIZONTAL);
    const char* const labels[2] = {"X size", "Y size"};
    for (int axis = 0; axis < 2; ++axis) {
        const int code = axis == 0 ? widthCode : heightCode;
        axes[axis] =
            new wxRadioBox(this, ID_Width + axis, wxGetTranslation(labels[axis]), wxDefaultPosition,
                           wxDefaultSize, choices, 1, wxRA_SPECIFY_COLS);
        // The spin accepts 500 to 2500 pixels and starts at ScreenSizeFromPreset's answer for the
        // code.
        pixels[axis] = new wxSpinCtrl(this, ID_WidthPixels + axis, wxString(), wxDefaultPosition,
                                      wxDefaultSize, wxSP_ARROW_KEYS, 500, 2500,
                                      ScreenSizeFromPreset(code, axis == 1));
        // A negative code falls back to the first entry. The spin is enabled only for a pixel
        // code.
        axes[axis]->SetSelection(code <= 3 ? std::max(code, 0) : OtherChoice);
        pixels[axis]->Enable(code > 3);
        boxes->Add(axes[axis], 1, wxEXPAND | wxALL, 5);
        spinRow->Add(pixels[axis], 1, wxEXPAND | wxALL, 5);
    }
    outer->Add(boxes, 0, wxEXPAND);
    outer->Add(spinRow, 0, wxEXPAND);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(outer);

    Bind(
        wxEVT_RADIOBOX, [this](wxCommandEvent&) { OnChange(); }, ID_Width, ID_Height);
    Bind(
        wxEVT_SPINCTRL, [this](wxSpinEvent&) { OnChange(); }, ID_WidthPixels, ID_HeightPixels);
    Bind(wxEVT_BUTTON, &ScrsizeDlg::OnOK, this, wxID_OK);
}

ScrsizeDlg::~ScrsizeDlg()
{
    ReportPreview(keptWidth, keptHeight);
}

int ScrsizeDlg::ShownCode(bool height) const
{
    const int axis = height ? 1 : 0;
    const int selection = axes[axis]->GetSelection();
    // A named choice answers its index 0 to 3, while "Other:" answers the spin's pixels. Because
    // the spin starts at 500, the two ranges cannot overlap.
    return selection < OtherChoice ? selection : pixels[axis]->GetValue();
}

void ScrsizeDlg::OnChange()
{
    for (int axis = 0; axis < 2; ++axis) {
        const int selection = axes[axis]->GetSelection();
        pixels[axis]->Enable(selection >= OtherChoice);
        // A named size shows its pixels, from which "Other:" then starts.
        if (selection < OtherChoice)
            pixels[axis]->SetValue(ScreenSizePreset(selection, axis == 1));
    }
    // Both axes are reported together, even when only one changed.
    ReportPreview(ShownCode(false), ShownCode(true));
}

void ScrsizeDlg::OnOK(wxCommandEvent& event)
{
    keptWidth = ShownCode(false);
    keptHeight = ShownCode(true);
    event.Skip();
}

// ---- OrgBkgndDlg ----

OrgBkgndDlg::OrgBkgndDlg(wxWindow* parent, int console, int drawstop, int keyHorizontal,
                         int keyVertical, int drawstopInset)
    : wxDialog(parent, wxID_ANY, _("Organ background settings")), kept{console, drawstop,
                                                                       keyHorizontal, keyVertical,
                                                                       drawstopInset}
{
    // Captions follow the order of `kept` and of ReportPreview's five arguments.
    const char* const captions[Count] = {
        "Console background:", "Drawstop background:", "Key horizontal background:",
        "Key vertical background:", "Drawstop inset background:"};
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(Count, 2, 5, 5);
    for (int i = 0; i < Count; ++i) {
        grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(captions[i])), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        // Each value is limited to 1 to 64 and starts at its kept value.
        spins[i] = new wxSpinCtrl(this, ID_FirstSpin + i, wxString(), wxDefaultPosition,
                                  wxDefaultSize, wxSP_ARROW_KEYS, 1, 64, kept[i]);
        grid->Add(spins[i], 0);
    }
    outer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(outer);

    Bind(
        wxEVT_SPINCTRL, [this](wxSpinEvent&) { OnSpin(); }, ID_FirstSpin, ID_FirstSpin + Count - 1);
    Bind(wxEVT_BUTTON, &OrgBkgndDlg::OnOK, this, wxID_OK);
}

OrgBkgndDlg::~OrgBkgndDlg()
{
    ReportPreview(kept[0], kept[1], kept[2], kept[3], kept[4]);
}

void OrgBkgndDlg::OnSpin()
{
    // All five current values are reported together on every spin change.
    ReportPreview(spins[0]->GetValue(), spins[1]->GetValue(), spins[2]->GetValue(),
                  spins[3]->GetValue(), spins[4]->GetValue());
}

void OrgBkgndDlg::OnOK(wxCommandEvent& event)
{
    for (int i = 0; i < Count; ++i)
        kept[i] = spins[i]->GetValue();
    event.Skip();
}

// ---- BtnStyleDlg ----

BtnStyleDlg::BtnStyleDlg(wxWindow* parent, int style, int maxStyle, int defaultStyle)
    : wxDialog(parent, wxID_ANY, _("Button style settings")), kept(style)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    // The check box exists only when a default style is given. Otherwise `useDefault` stays null,
    // and GetStyle and SetStyle switch their encoding on that.
    if (defaultStyle > 0) {
        useDefault = new wxCheckBox(this, ID_Default, _("Default style"));
        outer->Add(useDefault, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, _("Button Style:")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    spin = new wxSpinCtrl(this, ID_Style, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, 1, std::max(maxStyle, 1),
                          defaultStyle > 0 ? defaultStyle : 1);
    row->Add(spin, 0);
    outer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(outer);
    // This runs after layout so the box and spin show `kept`. Until then the spin shows the
    // default style, or 1 when there is none.
    SetStyle(kept);

    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            // Ticking the default greys out the spin but keeps its number for when it is unticked.
            spin->Enable(!useDefault->GetValue());
            OnReport();
        },
        ID_Default);
    Bind(
        wxEVT_SPINCTRL, [this](wxSpinEvent&) { OnReport(); }, ID_Style);
    Bind(wxEVT_BUTTON, &BtnStyleDlg::OnOK, this, wxID_OK);
}

BtnStyleDlg::~BtnStyleDlg()
{
    ReportPreview(kept);
}

int BtnStyleDlg::GetStyle() const
{
    // With a default, 0 means "use the default" and any other value is the spin's number as it
    // stands. For example, spin 3 gives 3, and a ticked box gives 0.
    if (useDefault != nullptr)
        return useDefault->GetValue() ? 0 : spin->GetValue();
    // Without a default, styles count from 0 while the spin counts from 1, so spin 3 gives style
    // 2.
    return spin->GetValue() - 1;
}

void BtnStyleDlg::SetStyle(int style)
{
    if (useDefault == nullptr) {
        spin->SetValue(style + 1);
        return;
    }
    // On the default the spin keeps showing the organ's default style.
    if (style != 0)
        spin->SetValue(style);
    spin->Enable(style > 0);
    useDefault->SetValue(style == 0);
}

void BtnStyleDlg::OnReport()
{
    ReportPreview(GetStyle());
}

void BtnStyleDlg::OnOK(wxCommandEvent& event)
{
    kept = GetStyle();
    // Skipping lets the dialog's own OK handling close it after `kept` is stored.
    event.Skip();
}

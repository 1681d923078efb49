#include "editor_dialogs/CrescendoDlg.h"

#include "console/BareCheckBox.h"
#include "editor/PreviewCallback.h"

#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(CrescendoDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CrescendoDlg, wxDialog)
    EVT_COMMAND_RANGE(CrescendoDlg::ID_FirstCheck, CrescendoDlg::ID_FirstCheck + MaxSteps - 1,
                      wxEVT_CHECKBOX, CrescendoDlg::OnStepCheck)
    EVT_COMMAND_RANGE(CrescendoDlg::ID_FirstStart, CrescendoDlg::ID_FirstStart + MaxSteps - 1,
                      wxEVT_TOGGLEBUTTON, CrescendoDlg::OnStartButton)
wxEND_EVENT_TABLE()
    // clang-format on

    CrescendoDlg::CrescendoDlg(wxWindow* parent, const wxString& title, int steps_)
    : wxDialog(parent, wxID_ANY, title), steps(std::clamp(steps_, 0, static_cast<int>(MaxSteps)))
{
    // The steps scroll sideways where the display is narrower than all of
    // them; the controls' events reach the dialog through the area.
    auto* area = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL);
    auto* grid = new wxFlexGridSizer(2, std::max(steps, 1), 5, 5);
    for (int i = 0; i < steps; ++i) {
        starts.push_back(new wxToggleButton(area, ID_FirstStart + i, wxString::Format("%d", i + 1),
                                            wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
        grid->Add(starts.back(), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    }
    for (int i = 0; i < steps; ++i) {
        auto* bare = new BareCheckBox(area, ID_FirstCheck + i);
        checks.push_back(bare->Box());
        grid->Add(bare, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("Use the buttons to set the start position of drawstop, or the "
                                "checkboxes to set individual on/off states.")),
             0, wxALL, 5);
    area->SetSizer(grid);
    area->SetScrollRate(10, 0);
    const wxSize all = grid->CalcMin();
    const int room = wxDisplay(this).GetClientArea().width - 40;
    if (all.x <= room)
        area->SetMinSize(all);
    else
        area->SetMinSize(wxSize(room, all.y + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, area)));
    top->Add(area, 0, wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    Centre();
}

void CrescendoDlg::SetStepCheck(int step, bool on)
{
    if (step >= 0 && step < steps)
        checks[static_cast<size_t>(step)]->SetValue(on);
}

void CrescendoDlg::UpdateStartButtons()
{
    if (steps <= 0)
        return;
    constexpr int none = -1;
    int start = 0;
    for (int i = 0; i < steps && start != none; ++i) {
        const bool on = checks[static_cast<size_t>(i)]->GetValue();
        if (i == start) {
            if (!on)
                start = i + 1;
        } else if (!on) {
            start = none;
        }
    }
    for (int i = 0; i < steps; ++i)
        starts[static_cast<size_t>(i)]->SetValue(start != none && i >= start);
}

void CrescendoDlg::OnStepCheck(wxCommandEvent& event)
{
    const int i = event.GetId() - ID_FirstCheck;
    if (i < 0 || i >= steps)
        return;
    ReportPreview(i, checks[static_cast<size_t>(i)]->GetValue() ? 1 : 0, 0, 0, 0);
    UpdateStartButtons();
}

void CrescendoDlg::OnStartButton(wxCommandEvent& event)
{
    const int k = event.GetId() - ID_FirstStart;
    if (k < 0 || k >= steps)
        return;
    for (int i = 0; i < steps; ++i) {
        const bool on = i >= k;
        starts[static_cast<size_t>(i)]->SetValue(on);
        wxCheckBox* box = checks[static_cast<size_t>(i)];
        if (box->GetValue() != on) {
            box->SetValue(on);
            ReportPreview(i, on ? 1 : 0, 0, 0, 0);
        }
    }
}

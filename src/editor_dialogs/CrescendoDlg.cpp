#include "editor_dialogs/CrescendoDlg.h"

#include "console/BareCheckBox.h"
#include "editor/PreviewCallback.h"

#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/scrolbar.h>
#include <wx/scrolwin.h>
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
    // them, under a bar of the dialog's own: the toolkit's bar of a scrolled
    // area shows only while the pointer is over its edge. The controls'
    // events reach the dialog through the area.
    area = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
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
    area->SetScrollRate(ScrollUnit, 0);
    const wxSize all = grid->CalcMin();
    const int room = wxDisplay(this).GetClientArea().width - 40;
    area->SetMinSize(wxSize(std::min(all.x, room), all.y));
    top->Add(area, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    if (all.x > room) {
        bar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
        const int page = room / ScrollUnit;
        const int lines = (all.x + ScrollUnit - 1) / ScrollUnit;
        bar->SetScrollbar(0, page, lines, page);
        for (const auto& type :
             {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
              wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
              wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
            bar->Bind(type, [this](wxScrollEvent& event) { ScrollStepsTo(event.GetPosition()); });
        top->Add(bar, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    }
    top->AddSpacer(5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    // The wheel over any step turns to the dialog; a control that takes the
    // focus by the keyboard is scrolled into view by the area, and the bar
    // follows once it has.
    area->Bind(wxEVT_MOUSEWHEEL, &CrescendoDlg::OnWheel, this);
    for (wxWindow* step : area->GetChildren()) {
        step->Bind(wxEVT_MOUSEWHEEL, &CrescendoDlg::OnWheel, this);
        for (wxWindow* inner : step->GetChildren())
            inner->Bind(wxEVT_MOUSEWHEEL, &CrescendoDlg::OnWheel, this);
    }
    area->Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
        event.Skip();
        CallAfter([this] { ScrollStepsTo(area->GetViewStart().x); });
    });
    SetSizerAndFit(top);
    Centre();
}

void CrescendoDlg::OnWheel(wxMouseEvent& event)
{
    if (event.GetWheelDelta() <= 0)
        return;
    wheelRest += event.GetWheelRotation();
    const int notches = wheelRest / event.GetWheelDelta();
    wheelRest -= notches * event.GetWheelDelta();
    if (notches == 0)
        return;
    // The steps only scroll sideways, so the vertical wheel moves them too:
    // turned down (towards the user) it goes on to the later steps, as it
    // goes down a list. The sideways wheel moves them its own way.
    const int columns = (event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL ? -notches : notches) *
                        std::max(1, event.GetLinesPerAction());
    int pitch = ScrollUnit;
    if (steps >= 2)
        pitch = std::max(pitch, starts[1]->GetPosition().x - starts[0]->GetPosition().x);
    ScrollStepsTo(area->GetViewStart().x + columns * pitch / ScrollUnit);
}

void CrescendoDlg::ScrollStepsTo(int x)
{
    area->Scroll(std::max(0, x), -1);
    if (bar != nullptr)
        bar->SetThumbPosition(area->GetViewStart().x);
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

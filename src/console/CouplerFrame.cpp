/*
 * A floating tool window with one row per manual from the first to the last manual (limited to
 * 0..6): the manual's name, then a toggle button per coupler. Toggling sets the coupler's state
 * and hands focus back to the console, a right click opens the coupler's menu, and key presses and
 * releases are forwarded to the main panel. openFrame tracks the frame that is open:
 * ShowCouplerFrame opens or closes it, and the showCouplers hook routes coupler changes to
 * UpdateManual while a frame exists. Geometry is stored in the configuration on closing or
 * destruction.
 */
#include "console/CouplerFrame.h"

#include "console/SavedGeometry.h"
#include "console/PelmorPanel.h"
#include "console/ToolWindowClose.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "model/OrgControlHooks.h"
#include "model/OrgCoupler.h"

#include <wx/display.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

CouplerFrame* openFrame = nullptr;

int BassSource()
{
    // Without a configuration the source is 0. Because row 0 is excluded below, the bass and
    // discant couplers then get no button.
    return g_orgConfig ? g_orgConfig->GetBassCouplerSource() : 0;
}

int DiscantSource()
{
    return g_orgConfig ? g_orgConfig->GetDiscantCouplerSource() : 0;
}

// The couplers of manual m's row in button order: its own, then the bass and
// the discant coupler when their source settings name m. A special coupler
// the organ does not have gets no button.
std::vector<OrgCoupler*> RowCouplers(int m)
{
    std::vector<OrgCoupler*> row;
    for (const auto& coupler : theOrgan->Manuals[m].couplers)
        row.push_back(coupler.get());
    // The pedal row never takes the special couplers, even when a setting names it.
    if (BassSource() == m && m != 0 && theOrgan->BassCoupler)
        row.push_back(theOrgan->BassCoupler.get());
    if (DiscantSource() == m && m != 0 && theOrgan->DiscantCoupler)
        row.push_back(theOrgan->DiscantCoupler.get());
    return row;
}

void FocusConsole()
{
    if (PelmorPanel* console = GetMainPanel())
        console->SetFocus();
}

} // namespace

wxBEGIN_EVENT_TABLE(CouplerFrame, wxFrame)
    EVT_COMMAND_RANGE(CouplerFrame::FirstButtonId, CouplerFrame::LastButtonId,
                      wxEVT_TOGGLEBUTTON, CouplerFrame::OnToggle)
    EVT_KEY_DOWN(CouplerFrame::OnKey)
    EVT_KEY_UP(CouplerFrame::OnKey)
    EVT_SET_FOCUS(CouplerFrame::OnSetFocus)
    EVT_CLOSE(CouplerFrame::OnClose)
wxEND_EVENT_TABLE()

CouplerFrame::CouplerFrame(wxWindow* parent)
    // A tool window floating over the main frame; under X11 these are hints.
    : wxFrame(parent, wxID_ANY, _("Couplers"),
              g_orgConfig ? SavedPos(g_orgConfig->GetCouplerFramePos()) : wxDefaultPosition,
              wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                  wxFRAME_FLOAT_ON_PARENT)
{
    // openFrame is set before the hook is installed, so the hook's first call already reaches this
    // frame.
    openFrame = this;
    // Couplers switched elsewhere (console, MIDI, combinations) show here.
    ControlHooks().showCouplers = [](int manual) { UpdateCouplerFrameManual(manual); };
    SetMinSize(wxSize(MinWidth, MinHeight));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxHSCROLL | wxVSCROLL, "panel");
    // The panel scrolls in units of 5 pixels.
    panel_->SetScrollRate(5, 5);
    // Key events stay with the window that has the keyboard: the panel and
    // every button hand both presses and releases on.
    panel_->Bind(wxEVT_KEY_DOWN, &CouplerFrame::OnKey, this);
    panel_->Bind(wxEVT_KEY_UP, &CouplerFrame::OnKey, this);
    PelmorPanel::KeepPcKeysWhileKeyboardStays(*this);
    BuildContent();
    sizer->Add(panel_, 1, wxEXPAND, 0);
    SetSizer(sizer);

    wxSize size = g_orgConfig ? SavedSize(g_orgConfig->GetCouplerFrameSize()) : wxSize();
    size.x = std::max(size.x, MinWidth);
    // A missing or small saved size is raised to the minimum.
    size.y = std::max(size.y, MinHeight);
    SetSize(size);
    // Runs after SetSize, so the saved size is the floor that the content may only enlarge.
    GrowToContent();
}

void CouplerFrame::GrowToContent()
{
    // The rows show whole where the screen has room; beyond that the panel
    // scrolls. The window never shrinks here: a larger size stays the user's.
    if (!grid_)
        return;
    const wxSize content = grid_->GetMinSize();
    // A window on no display (-1) is measured against display 0.
    const wxRect screen = wxDisplay(static_cast<unsigned>(std::max(wxDisplay::GetFromWindow(this), 0)))
                              .GetClientArea();
    const wxSize border = GetSize() - GetClientSize();
    const wxSize client = GetClientSize();
    // Each side takes the larger of the current client size and the content, capped by the
    // screen's client area minus the frame border. For example, a client of 300 x 200, content of
    // 450 x 1200 and a screen of 1920 x 1000 with a 16 x 40 border give 450 x 960.
    const wxSize wanted(std::min(std::max(client.x, content.x), screen.width - border.x),
                        std::min(std::max(client.y, content.y), screen.height - border.y));
    if (wanted.x > client.x || wanted.y > client.y)
        SetClientSize(wxSize(std::max(wanted.x, client.x), std::max(wanted.y, client.y)));
}

CouplerFrame::~CouplerFrame()
{
    // A frame closed through CloseWindow has already left openFrame and stored its geometry, so
    // only the open frame stores here.
    if (openFrame == this) {
        StoreGeometry();
        openFrame = nullptr;
    }
    // The hook is cleared only when no newer frame has opened in the meantime.
    if (openFrame == nullptr)
        ControlHooks().showCouplers = nullptr;
    ClearContent();
}

void CouplerFrame::StoreGeometry()
{
    if (!g_orgConfig)
        return;
    const wxPoint where = GetPosition();
    const wxSize size = GetSize();
    g_orgConfig->SetCouplerFramePos(where.x, where.y);
    g_orgConfig->SetCouplerFrameSize(size.x, size.y);
}

void CouplerFrame::BuildContent()
{
    // With no organ, no grid is built and GrowToContent leaves the size alone.
    if (!theOrgan)
        return;
    const int first = std::max<int>(theOrgan->FirstManual, 0);
    const int last = std::min<int>(theOrgan->LastManual, 6);
    if (last < first)
        return;
    // Two columns (name and buttons) with 5-pixel gaps.
    grid_ = new wxFlexGridSizer(last - first + 1, 2, 5, 5);
    for (int m = first; m <= last; ++m) {
        grid_->Add(new wxStaticText(panel_, wxID_ANY, theOrgan->Manuals[m].GetPlainName()), 0,
                   wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        const std::vector<OrgCoupler*> couplers = RowCouplers(m);
        // Ids beyond 99 per row would fall into the next manual's range.
        const int count = std::min<int>(static_cast<int>(couplers.size()), 100);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // The row's slots match its buttons, which FindButton relies on to bound the index.
        rows_[m].resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            OrgCoupler* coupler = couplers[static_cast<size_t>(i)];
            auto* button = new wxToggleButton(panel_, ButtonId(m, i), coupler->GetPlainName(),
                                              wxDefaultPosition, wxDefaultSize, 0,
                                              wxDefaultValidator, "check");
            rows_[m][static_cast<size_t>(i)] = Button{button, coupler};
            button->SetValue(coupler->IsOnBit());
            // Hidden couplers still get a button, so every later button keeps its index and id.
            if (coupler->hidden)
                button->Hide();
            button->Bind(wxEVT_RIGHT_DOWN, &CouplerFrame::OnButtonRightDown, this);
            button->Bind(wxEVT_KEY_DOWN, &CouplerFrame::OnKey, this);
            button->Bind(wxEVT_KEY_UP, &CouplerFrame::OnKey, this);
            row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
        }
        grid_->Add(row, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    }
    // FitInside updates the virtual size, so the panel's scroll bars cover the new rows.
    panel_->SetSizer(grid_, true);
    panel_->FitInside();
    panel_->Layout();
}

void CouplerFrame::ClearContent()
{
    // The rows are emptied first, so no entry points at a button about to be destroyed.
    for (auto& row : rows_)
        row.clear();
    if (!grid_)
        return;
    // The sizer is detached without deletion, then Clear(true) destroys the labels and buttons
    // along with their row sizers, and the grid itself is deleted last.
    panel_->SetSizer(nullptr, false);
    grid_->Clear(true);
    delete grid_;
    grid_ = nullptr;
}

void CouplerFrame::UpdateAll()
{
    ClearContent();
    BuildContent();
    Layout();
    GrowToContent();
}

void CouplerFrame::UpdateManual(int manual)
{
    // A manual outside the rows is ignored.
    if (manual < 0 || manual >= static_cast<int>(rows_.size()))
        return;
    // The bass and discant couplers sit in the row their source setting
    // names, which need not be the manual the model gives them.
    const OrgCoupler* bass = theOrgan ? theOrgan->BassCoupler.get() : nullptr;
    const OrgCoupler* discant = theOrgan ? theOrgan->DiscantCoupler.get() : nullptr;
    // All rows are scanned because the bass and discant buttons may sit in a row other than their
    // manual's.
    for (int m = 0; m < static_cast<int>(rows_.size()); ++m)
        for (const Button& button : rows_[m])
            if (button.window && button.coupler &&
                (m == manual || button.coupler == bass || button.coupler == discant))
                button.window->SetValue(button.coupler->IsOnBit());
}

wxToggleButton* CouplerFrame::GetButton(int manual, int index) const
{
    const Button* button = FindButton(ButtonId(manual, index));
    return button ? button->window : nullptr;
}

const CouplerFrame::Button* CouplerFrame::FindButton(int id) const
{
    if (id < FirstButtonId || id > LastButtonId)
        return nullptr;
    // An id decodes as FirstButtonId + 100 * manual + index: FirstButtonId + 203 is manual 2,
    // button 3.
    const int m = (id - FirstButtonId) / 100;
    const int index = (id - FirstButtonId) % 100;
    // A manual or index with no stored button gives null rather than indexing past the vectors.
    if (m >= static_cast<int>(rows_.size()) || index >= static_cast<int>(rows_[m].size()))
        return nullptr;
    return &rows_[m][static_cast<size_t>(index)];
}

OrgCoupler* CouplerFrame::GetCoupler(int id) const
{
    const Button* button = FindButton(id);
    return button ? button->coupler : nullptr;
}

void CouplerFrame::OnToggle(wxCommandEvent& event)
{
    if (OrgCoupler* coupler = GetCoupler(event.GetId()))
        coupler->SetState(event.IsChecked());
    // Focus goes back to the console so that the keyboard keeps playing there after a click.
    FocusConsole();
}

void CouplerFrame::OnButtonRightDown(wxMouseEvent& event)
{
    // The handler is bound to each button, so the event object is the button, and its id finds the
    // coupler.
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (OrgCoupler* coupler = window ? GetCoupler(window->GetId()) : nullptr)
        coupler->ShowContextMenu(nullptr);
}

void CouplerFrame::OnKey(wxKeyEvent& event)
{
    // The console's key handling plays and commands as in the main window.
    if (PelmorPanel* console = GetMainPanel())
        console->ForwardKeyEvent(event);
    else
        event.Skip();
}

void CouplerFrame::OnSetFocus(wxFocusEvent& event)
{
    // Only focus on the frame itself is passed to the console; focus on a child stays where it is.
    if (event.GetEventObject() == this)
        FocusConsole();
    event.Skip();
}

void CouplerFrame::OnClose(wxCloseEvent&)
{
    CloseWindow();
}

void CouplerFrame::CloseWindow()
{
    // From now on the window is closed for everyone.
    const bool open = openFrame == this;
    if (open)
        openFrame = nullptr;
    CloseToolWindow(*this, [this, open] {
        if (open)
            StoreGeometry();
    });
}

void ShowCouplerFrame(wxWindow* parent)
{
    // A second call closes the open frame instead of opening another one.
    if (CouplerFrame* open = openFrame) {
        open->CloseWindow();
        return;
    }
    auto* frame = new CouplerFrame(parent);
    frame->Show();
}

CouplerFrame* GetCouplerFrame()
{
    return openFrame;
}

void UpdateCouplerFrameManual(int manual)
{
    // With no frame open, coupler updates are dropped.
    if (openFrame)
        openFrame->UpdateManual(manual);
}

void UpdateCouplerFrameAll()
{
    if (openFrame)
        openFrame->UpdateAll();
}

/*
 * Provides the part windows of the divided console. Each SubFrame is a captioned frame owned by
 * the main frame and holds one SubPanel. The SubPanel blits its slice of the main panel's
 * ConsoleBitmap, starting at PartOffset, and passes keys and mouse events to the main panel. Mouse
 * events go through ProcessPartMouse, which shifts them into panel coordinates. Moving a frame
 * writes its screen position into the organ's stored pair for its part and marks the settings
 * modified. Destroying a frame detaches it from the panel's slots, and closing one asks the main
 * frame to close.
 */
#include "console/SubFrame.h"

#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "platform/OrgGlobals.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

// ---------------------------------------------------------------------------
// SubFrame

SubFrame::SubFrame(wxWindow* mainFrame, const wxPoint& position)
    : wxFrame(mainFrame, wxID_ANY, wxEmptyString, position, wxDefaultSize,
              wxCAPTION | wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxFRAME_NO_TASKBAR, "frame")
{
    Bind(wxEVT_CLOSE_WINDOW, &SubFrame::OnClose, this);
    Bind(wxEVT_MOVE, &SubFrame::OnMove, this);
    Bind(wxEVT_SET_FOCUS, &SubFrame::OnSetFocus, this);
    Bind(wxEVT_KEY_DOWN, &SubFrame::OnKey, this);
    Bind(wxEVT_KEY_UP, &SubFrame::OnKey, this);
    Bind(wxEVT_CHAR, &SubFrame::OnKey, this);
    PelmorPanel::KeepPcKeysWhileKeyboardStays(*this);
}

SubFrame::~SubFrame()
{
    // Clears the panel's slots so they no longer point at this window or its panel.
    if (PelmorPanel* panel = GetMainPanel())
        panel->DetachSubFrame(this);
}

void SubFrame::OnClose(wxCloseEvent&)
{
    // The part windows have no life of their own: closing one ends the program.
    if (wxWindow* main = GetParent())
        main->Close(false);
}

void SubFrame::OnMove(wxMoveEvent& event)
{
    // Skipped first so the default move handling runs whatever the checks below decide.
    event.Skip();
    PelmorPanel* panel = GetMainPanel();
    // Moves made during RestoreWindowLayout, or before the SubPanel has registered itself, are not
    // recorded.
    if (theOrgan == nullptr || panel == nullptr || GetParent() == nullptr || panel->LayoutBusy ||
        Panel == nullptr)
        return;
    const wxPoint at = GetPosition();
    const auto x = static_cast<int16_t>(at.x);
    const auto y = static_cast<int16_t>(at.y);
    // Part 1 stores the left pair, 2 the centre pair, and anything else the right pair, matching
    // StoredPair's slots 0, 1 and 2.
    switch (Panel->GetPart()) {
    case 1:
        theOrgan->LeftWndX = x;
        theOrgan->LeftWndY = y;
        break;
    case 2:
        theOrgan->CenterWndX = x;
        theOrgan->CenterWndY = y;
        break;
    default:
        theOrgan->RightWndX = x;
        theOrgan->RightWndY = y;
        break;
    }
    panel->MarkSettingsModified();
}

void SubFrame::OnSetFocus(wxFocusEvent&)
{
    // Typing always reaches the console.
    if (PelmorPanel* panel = GetMainPanel())
        panel->SetFocus();
}

void SubFrame::OnKey(wxKeyEvent& event)
{
    PelmorPanel* panel = GetMainPanel();
    // Keys the panel leaves unhandled go on to default processing.
    if (panel == nullptr || !panel->GetEventHandler()->ProcessEvent(event))
        event.Skip();
}

// ---------------------------------------------------------------------------
// SubPanel

SubPanel::SubPanel(SubFrame* frame, int part)
    : wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
      frame_(frame),
      part_(part)
{
    // Registering here lets OnMove find which part this window shows.
    frame->Panel = this;
    // The paint handler covers the whole window.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SubPanel::OnPaint, this);
    Bind(wxEVT_KEY_DOWN, &SubPanel::OnKey, this);
    Bind(wxEVT_KEY_UP, &SubPanel::OnKey, this);
    Bind(wxEVT_CHAR, &SubPanel::OnKey, this);
    for (wxEventType type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
          wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
          wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK,
          wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(wxEventTypeTag<wxMouseEvent>(type), &SubPanel::OnMouse, this);
}

void SubPanel::FitToPart()
{
    PelmorPanel* panel = GetMainPanel();
    // For an organ with NoCPanel, the centre part destroys its window instead of sizing it.
    if (theOrgan != nullptr && theOrgan->NoCPanel && part_ == 2) {
        frame_->Destroy();
        return;
    }
    // Without a main panel the idle sizes apply, such as 400 by 495 for the centre part.
    const wxSize size = panel != nullptr ? panel->PartSize(part_) : PelmorPanel::IdlePartSize(part_);
    SetSize(0, 0, size.x, size.y);
    frame_->SetClientSize(size);
}

void SubPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PaintTo(dc);
}

void SubPanel::PaintTo(wxDC& dc)
{
    PelmorPanel* panel = GetMainPanel();
    if (panel != nullptr && theOrgan != nullptr && panel->ConsoleBitmap.IsOk()) {
        wxMemoryDC source(panel->ConsoleBitmap);
        const wxSize size = GetClientSize();
        // Copies this part's slice of the console bitmap. For the right part with CentreX 300 and
        // CentreWidth 400, the source starts at x 700.
        dc.Blit(0, 0, size.x, size.y, &source, panel->PartOffset(part_), 0);
        source.SelectObject(wxNullBitmap);
        return;
    }
    PelmorPanel::DrawIdlePicture(dc);
}

void SubPanel::OnKey(wxKeyEvent& event)
{
    PelmorPanel* panel = GetMainPanel();
    if (panel == nullptr) {
        event.Skip();
        return;
    }
    if (!panel->GetEventHandler()->ProcessEvent(event))
        event.Skip();
    // Focus returns to the panel after every key, so later typing goes straight to it.
    panel->SetFocus();
}

void SubPanel::OnMouse(wxMouseEvent& event)
{
    PelmorPanel* panel = GetMainPanel();
    if (panel == nullptr) {
        event.Skip();
        return;
    }
    // A click at x 10 in the centre part with CentreX 300 reaches the panel at x 310.
    if (!panel->ProcessPartMouse(event, part_))
        event.Skip();
    panel->SetFocus();
}

#include "console/SetzerFrame.h"

#include "console/SavedGeometry.h"
#include "console/OrgSetzer.h"
#include "console/PelmorPanel.h"
#include "console/ToolWindowClose.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/sizer.h>

namespace {

SetzerFrame* openFrame = nullptr;
wxWindow* focusTarget = nullptr;
const OrgResetHook resetHook([] {
    openFrame = nullptr;
    focusTarget = nullptr;
});

const wxColour DarkGrey(47, 47, 47);

// Hands the focus back to the console panel, when there is one.
void FocusConsole()
{
    if (wxWindow* target = GetSetzerFocusTarget())
        target->SetFocus();
}

// Hands a key to the console panel: a press to its key-down handling, every
// other key event to its key-up handling.
void ForwardKey(const wxKeyEvent& event)
{
    wxWindow* target = GetSetzerFocusTarget();
    if (target == nullptr)
        return;
    wxKeyEvent copy(event);
    copy.SetEventType(event.GetEventType() == wxEVT_KEY_DOWN ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
    copy.SetEventObject(target);
    copy.SetId(target->GetId());
    target->GetEventHandler()->ProcessEvent(copy);
}

// The size after `points` in the sequence of tried sizes; 10 or less ends it.
int NextSmallerSize(int points)
{
    if (points > 60)
        return points - 4;
    if (points > 30)
        return points - 2;
    return points - 1;
}

} // namespace

int SetzerClickCommand(int x, int y, int w, int h)
{
    const SetzerCells cells = SetzerCells::ForWidth(w);
    int plus = 0;
    int minus = 0;
    if (x >= cells.off + 2 * cells.q) {
        plus = OrgCmd::SetzerPlus1;
        minus = OrgCmd::SetzerMinus1;
    } else if (x >= cells.off + cells.q) {
        plus = OrgCmd::SetzerPlus10;
        minus = OrgCmd::SetzerMinus10;
    } else if (x >= cells.off) {
        plus = OrgCmd::SetzerPlus100;
        minus = OrgCmd::SetzerMinus100;
    } else {
        return 0;
    }
    return y < h / 2 ? plus : minus;
}

int FitSetzerFontSize(int w, int h, const std::function<wxSize(int points)>& measure)
{
    for (int points = 256; points > 10; points = NextSmallerSize(points)) {
        const wxSize text = measure(points);
        if (text.y < h - 10 && text.x < w / 3)
            return points;
    }
    return 11;
}

// clang-format off
wxIMPLEMENT_CLASS(SetzerFrame, wxFrame);
wxBEGIN_EVENT_TABLE(SetzerFrame, wxFrame)
    EVT_SET_FOCUS(SetzerFrame::OnSetFocus)
    EVT_KEY_DOWN(SetzerFrame::OnKey)
    EVT_KEY_UP(SetzerFrame::OnKey)
    EVT_CLOSE(SetzerFrame::OnClose)
wxEND_EVENT_TABLE()

wxIMPLEMENT_CLASS(SetzerFrameCtrl, wxControl);
wxBEGIN_EVENT_TABLE(SetzerFrameCtrl, wxControl)
    EVT_PAINT(SetzerFrameCtrl::OnPaint)
    EVT_SIZE(SetzerFrameCtrl::OnSize)
    EVT_LEFT_DOWN(SetzerFrameCtrl::OnMouse)
    EVT_LEFT_DCLICK(SetzerFrameCtrl::OnMouse)
    EVT_KEY_DOWN(SetzerFrameCtrl::OnKey)
    EVT_KEY_UP(SetzerFrameCtrl::OnKey)
wxEND_EVENT_TABLE()
// clang-format on

SetzerFrame::SetzerFrame(wxWindow* parent)
{
    const wxPoint pos = SavedPos(g_orgConfig != nullptr ? g_orgConfig->GetSetzerFramePos() : OrgWindowPos());
    Create(parent, wxID_ANY, _("Setzer"), pos, wxDefaultSize,
           wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT |
               wxFRAME_TOOL_WINDOW,
           "frame");
    openFrame = this;
    SetMinSize(wxSize(100, 60));
    ctrl_ = new SetzerFrameCtrl(this);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(ctrl_, 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);
    const wxSize size = SavedSize(g_orgConfig != nullptr ? g_orgConfig->GetSetzerFrameSize() : OrgWindowSize());
    if (size.x != 0 && size.y != 0)
        SetSize(size);
    PelmorPanel::KeepPcKeysWhileKeyboardStays(*this);
}

SetzerFrame::~SetzerFrame()
{
    // Closing normally stored the geometry already; a window destroyed with
    // its parent stores it here.
    if (!closing_)
        StoreGeometry();
    if (openFrame == this)
        openFrame = nullptr;
}

void SetzerFrame::StoreGeometry()
{
    if (g_orgConfig == nullptr)
        return;
    const wxPoint pos = GetPosition();
    const wxSize size = GetSize();
    g_orgConfig->SetSetzerFramePos(pos.x, pos.y);
    g_orgConfig->SetSetzerFrameSize(size.x, size.y);
}

void SetzerFrame::CloseNow()
{
    // The window is gone for everyone at once; the framework deletes it
    // later, so a second close or a replacement in between cannot reach it.
    if (closing_)
        return;
    closing_ = true;
    if (openFrame == this)
        openFrame = nullptr;
    CloseToolWindow(*this, [this] { StoreGeometry(); });
}

void SetzerFrame::SetDigit(unsigned index, const wxString& text, const wxColour& colour)
{
    if (index > 2)
        return;
    ctrl_->texts[index] = text;
    ctrl_->colours[index] = colour;
    Refresh(true);
}

wxString SetzerFrame::GetDigitText(unsigned index) const
{
    return index <= 2 ? ctrl_->texts[index] : wxString();
}

wxColour SetzerFrame::GetDigitColour(unsigned index) const
{
    return index <= 2 ? ctrl_->colours[index] : wxColour();
}

void SetzerFrame::OnSetFocus(wxFocusEvent&)
{
    FocusConsole();
}

void SetzerFrame::OnKey(wxKeyEvent& event)
{
    ForwardKey(event);
    event.Skip();
}

void SetzerFrame::OnClose(wxCloseEvent&)
{
    CloseNow();
}

SetzerFrameCtrl::SetzerFrameCtrl(wxWindow* parent)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                wxDefaultValidator, "control")
{
    for (int i = 0; i < 3; ++i) {
        texts[i] = "0";
        colours[i] = DarkGrey;
    }
}

void SetzerFrameCtrl::OnSize(wxSizeEvent& event)
{
    const wxSize size = event.GetSize();
    // The cells are painted with the fitted font through the DC; the
    // control's own style is never touched. Giving GTK a font for every size
    // tried re-styles the widget, which sizes it again, and the sizes that
    // GTK cannot take fill the log with theme parsing errors.
    if (size != fittedFor_) {
        fittedFor_ = size;
        wxClientDC dc(this);
        fontSize_ = FitSetzerFontSize(size.x, size.y, [&](int points) {
            font_ = wxFont(wxFontInfo(points).Family(wxFONTFAMILY_ROMAN));
            dc.SetFont(font_);
            return dc.GetTextExtent("G");
        });
        Refresh(true);
    }
    FocusConsole();
}

void SetzerFrameCtrl::PaintCells(wxDC& dc, int w, int h) const
{
    if (font_.IsOk())
        dc.SetFont(font_);
    dc.SetTextForeground(wxColour(255, 0, 0));
    dc.SetPen(wxPen(wxColour(0, 0, 0), 1, wxPENSTYLE_SOLID));
    const SetzerCells cells = SetzerCells::ForWidth(w);
    for (int i = 0; i < 3; ++i) {
        const int x = cells.off + i * cells.q;
        dc.SetBrush(wxBrush(colours[i], wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(cells.CellRect(i, h));
        dc.SetBrush(wxNullBrush);
        const wxSize text = dc.GetTextExtent(texts[i]);
        dc.DrawText(texts[i], x + (cells.q - text.x) / 2, (h - text.y) / 2);
    }
}

void SetzerFrameCtrl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    PaintCells(dc, size.x, size.y);
}

void SetzerFrameCtrl::OnMouse(wxMouseEvent& event)
{
    const wxSize size = GetClientSize();
    const int command = SetzerClickCommand(event.GetX(), event.GetY(), size.x, size.y);
    if (command != 0) {
        // The main frame's menu decides: a disabled or missing step item does nothing.
        wxWindow* top = GetParent() != nullptr ? GetParent()->GetParent() : nullptr;
        if (auto* mainFrame = wxDynamicCast(top, wxFrame))
            mainFrame->ProcessCommand(command);
    }
    FocusConsole();
}

void SetzerFrameCtrl::OnKey(wxKeyEvent& event)
{
    ForwardKey(event);
}

SetzerFrame* GetSetzerFrame()
{
    return openFrame;
}

bool IsSetzerFrameOpen()
{
    return openFrame != nullptr;
}

void CloseSetzerFrame()
{
    if (openFrame != nullptr)
        openFrame->CloseNow();
}

void ToggleSetzerFrame()
{
    OrgSetzer* setzer = GetSetzer();
    if (setzer == nullptr)
        return;
    if (IsSetzerFrameOpen())
        CloseSetzerFrame();
    else
        setzer->OpenFrame();
}

void SetSetzerFocusTarget(wxWindow* target)
{
    focusTarget = target;
}

wxWindow* GetSetzerFocusTarget()
{
    if (focusTarget != nullptr)
        return focusTarget;
    return GetMainPanel();
}

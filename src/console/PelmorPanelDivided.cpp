// The console panel's views and window layout: Normal, Divided (three part
// windows beside a main frame shrunk to the toolbar strip) and Compact, and
// the placing of the main frame and the part windows from the organ's stored
// positions.
#include "console/PelmorPanel.h"

#include "console/ConsoleNeighbours.h"
#include "console/OrgToolbar.h"
#include "console/SubFrame.h"
#include "files/OrgFile.h"
#include "platform/OrgGlobals.h"

#include <wx/intl.h>
#include <wx/toplevel.h>

namespace {

// Marks a stored coordinate that was never set. If either coordinate of a pair holds this value,
// RestoreWindowLayout places the window by default and stores the real place.
constexpr int16_t NotStored = -9999;

// The organ's stored position pair of part window `slot` (0 left, 1 centre, 2 right).
std::pair<int16_t*, int16_t*> StoredPair(OrgFile& organ, int slot)
{
    // Slot 0 gives the left pair, 1 the centre pair, and any other value the right pair; the slot
    // is the part number minus one.
    switch (slot) {
    case 0:
        return {&organ.LeftWndX, &organ.LeftWndY};
    case 1:
        return {&organ.CenterWndX, &organ.CenterWndY};
    default:
        return {&organ.RightWndX, &organ.RightWndY};
    }
}

} // namespace

wxTopLevelWindow* PelmorPanel::MainFrameWindow() const
{
    // Null when the top-level parent is missing or is not a wxTopLevelWindow; every caller here
    // then does nothing.
    return dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<PelmorPanel*>(this)));
}

int PelmorPanel::PartOffset(int part) const
{
    if (theOrgan == nullptr)
        return 0;
    // Parts are numbered 1 left, 2 centre, 3 right. With CentreX 300 and CentreWidth 400, part 2
    // starts at 300 and part 3 at 700.
    switch (part) {
    case 2:
        return Geometry.CentreX;
    case 3:
        return Geometry.CentreX + Geometry.CentreWidth;
    default:
        return 0;
    }
}

wxSize PelmorPanel::IdlePartSize(int part)
{
    // 240 + 400 + 240 is 880, the client width that the idle divided layout gives the main frame.
    return wxSize(part == 2 ? 400 : 240, 495);
}

wxSize PelmorPanel::PartSize(int part) const
{
    if (theOrgan == nullptr)
        return IdlePartSize(part);
    const int W = theOrgan->DispScreenSizeHoriz;
    const int H = theOrgan->DispScreenSizeVert;
    // The three widths add up to the organ's screen width. Width 1000, CentreX 300 and CentreWidth
    // 400 give 300, 400 and 300, each at full screen height.
    switch (part) {
    case 1:
        return wxSize(Geometry.CentreX, H);
    case 2:
        return wxSize(Geometry.CentreWidth, H);
    default:
        return wxSize(W - Geometry.CentreX - Geometry.CentreWidth, H);
    }
}

bool PelmorPanel::ProcessPartMouse(wxMouseEvent& event, int part)
{
    const int offset = PartOffset(part);
    // Shifts x into main-panel coordinates and back again after dispatch, so a caller that skips
    // the event sees it unchanged.
    event.m_x += offset;
    partInput_ = true;
    const bool processed = GetEventHandler()->ProcessEvent(event);
    partInput_ = false;
    event.m_x -= offset;
    return processed;
}

void PelmorPanel::RefreshParts(const wxRect& rect)
{
    for (int i = 0; i < 3; ++i) {
        if (SubPanels[i] == nullptr)
            continue;
        // rect is in main-panel coordinates. With CentreX 300, a rect at x 350 is clipped away by
        // the 300-wide left part and lands at x 50 in the centre part.
        const wxRect local(rect.x - PartOffset(i + 1), rect.y, rect.width, rect.height);
        const wxRect shown = local.Intersect(wxRect(SubPanels[i]->GetClientSize()));
        if (!shown.IsEmpty())
            SubPanels[i]->RefreshRect(shown, false);
    }
}

void PelmorPanel::SetDividedScreen(int mode)
{
    const int old = ViewMode;
    ViewMode = mode;
    // A load applies the stored mode: that is no change to save.
    if (old != mode && theOrgan != nullptr && theOrgan->PanelMode != mode) {
        theOrgan->PanelMode = mode;
        MarkSettingsModified();
    }
    // Only entering or leaving mode 2 rebuilds: going from 0 to 1 does not, from 1 to 2 does.
    if ((old == 2) != (mode == 2) && theOrgan != nullptr)
        RebuildAndRefresh();
    // Mode 1 has part windows; every other mode closes them.
    if (mode == 1) {
        CreateSubFrames();
        return;
    }
    CloseSubFrames();
}

void PelmorPanel::CreateSubFrames()
{
    wxTopLevelWindow* frame = MainFrameWindow();
    if (theOrgan == nullptr || frame == nullptr)
        return;
    const int left[3] = {0, Geometry.CentreX, Geometry.CentreX + Geometry.CentreWidth};
    // Each part window says which part of which organ it shows.
    const wxString parts[3] = {_("left stops"), _("keyboards"), _("right stops")};
    for (int i = 0; i < 3; ++i) {
        // Windows that already exist are kept, and the centre window is left out when the organ
        // has NoCPanel.
        if (SubFrames[i] != nullptr || (i == 1 && theOrgan->NoCPanel))
            continue;
        auto* sub = new SubFrame(frame, frame->ClientToScreen(wxPoint(left[i], 44)));
        SubFrames[i] = sub;
        sub->SetTitle(theOrgan->ChurchName + " - " + parts[i]);
        // Slot i shows part i + 1, the numbering used by PartOffset, PartSize and
        // SubFrame::OnMove.
        SubPanels[i] = new SubPanel(sub, i + 1);
        SubPanels[i]->FitToPart();
        if (SubFrames[i] != nullptr)
            sub->Show();
    }
    // When reached from RestoreWindowLayout itself, this call returns at once and the outer call
    // places the windows.
    RestoreWindowLayout();
}

void PelmorPanel::CloseSubFrames()
{
    for (SubFrame* frame : SubFrames)
        if (frame != nullptr)
            ForgetSubFrame(frame);
    RestoreWindowLayout();
}

void PelmorPanel::DetachSubFrame(SubFrame* frame)
{
    for (int i = 0; i < 3; ++i) {
        // Every slot holding frame is cleared, so a later call for the same frame, such as from
        // its destructor, finds nothing.
        if (SubFrames[i] == frame) {
            SubFrames[i] = nullptr;
            SubPanels[i] = nullptr;
        }
    }
}

void PelmorPanel::ForgetSubFrame(SubFrame* frame)
{
    if (frame == nullptr)
        return;
    DetachSubFrame(frame);
    // Its panel must not paint from a panel that forgot it.
    frame->Hide();
    frame->Destroy();
}

void PelmorPanel::RestoreWindowLayout()
{
    wxTopLevelWindow* frame = MainFrameWindow();
    // LayoutBusy stops re-entry: SetDividedScreen below ends in CreateSubFrames or CloseSubFrames,
    // which call back here. SubFrame::OnMove also ignores moves while it is set.
    if (frame == nullptr || LayoutBusy)
        return;
    LayoutBusy = true;
    // t is the height of the toolbar strip: 34 with the toolbar shown, 4 without.
    const int t = IsToolbarShown() ? 34 : 4;
    // Un-maximizing and clearing the size limits let the sizes below apply. The divided view pins
    // the limits again, and a stored maximized state is reapplied at the end.
    if (frame->IsMaximized())
        frame->Maximize(false);
    frame->SetMinSize(wxDefaultSize);
    frame->SetMaxSize(wxDefaultSize);

    if (theOrgan == nullptr) {
        // Without a bitmap, the part windows draw the idle picture.
        ConsoleBitmap = wxNullBitmap;
        switch (ViewMode) {
        case 1:
            frame->SetClientSize(880, t);
            frame->CentreOnScreen(wxHORIZONTAL);
            for (SubPanel* part : SubPanels)
                if (part != nullptr)
                    part->FitToPart();
            break;
        case 2:
            frame->SetClientSize(820, t + 495);
            frame->CentreOnScreen();
            break;
        default:
            frame->SetClientSize(880, t + 495);
            frame->CentreOnScreen();
            break;
        }
    } else {
        // Applies the organ's stored view mode, which may create or close part windows.
        SetDividedScreen(theOrgan->PanelMode);
        OrgFile& organ = *theOrgan;
        const int W = organ.DispScreenSizeHoriz;
        const int H = organ.DispScreenSizeVert;
        if (ViewMode == 1) {
            // The panel keeps the full console size while the frame shows only the strip; setting
            // min and max to the outer size pins the frame.
            SetSize(0, t, W, H);
            frame->SetClientSize(W, t);
            const wxSize outer = frame->GetSize();
            frame->SetMinSize(outer);
            frame->SetMaxSize(outer);
            // On first use the frame is centred across the screen, and that x with y 0 is stored
            // and marked for saving.
            if (organ.MainWndX == NotStored || organ.MainWndY == NotStored) {
                frame->CentreOnScreen(wxHORIZONTAL);
                organ.MainWndX = static_cast<int16_t>(frame->GetPosition().x);
                organ.MainWndY = 0;
                MarkSettingsModified();
            } else {
                frame->Move(organ.MainWndX, organ.MainWndY);
            }
            for (SubPanel* part : SubPanels)
                if (part != nullptr)
                    part->FitToPart();
            const int left[3] = {0, Geometry.CentreX, Geometry.CentreX + Geometry.CentreWidth};
            for (int i = 0; i < 3; ++i) {
                if (SubFrames[i] == nullptr)
                    continue;
                auto [x, y] = StoredPair(organ, i);
                // A window with no stored place goes 34 pixels below the frame's client origin at
                // its part's left edge, stored as int16_t.
                if (*x == NotStored || *y == NotStored) {
                    const wxPoint at = frame->ClientToScreen(wxPoint(left[i], 34));
                    *x = static_cast<int16_t>(at.x);
                    *y = static_cast<int16_t>(at.y);
                    MarkSettingsModified();
                }
                SubFrames[i]->Move(*x, *y);
            }
        } else {
            // Compact is 820 wide and CompactHeight plus twice the strip height high; Normal is
            // the whole console plus the strip.
            if (ViewMode == 2)
                frame->SetClientSize(820, CompactHeight + 2 * t);
            else
                frame->SetClientSize(W, H + t);
            if (organ.MainWndX == NotStored || organ.MainWndY == NotStored) {
                frame->CentreOnScreen();
                organ.MainWndX = static_cast<int16_t>(frame->GetPosition().x);
                organ.MainWndY = static_cast<int16_t>(frame->GetPosition().y);
                MarkSettingsModified();
            } else {
                frame->Move(organ.MainWndX, organ.MainWndY);
            }
            if (organ.WndMaximized)
                frame->Maximize(true);
        }
        frame->SetBackgroundStyle(wxBG_STYLE_PAINT);
        frame->Refresh();
    }
    LayoutBusy = false;
    LayoutInFrame();
}

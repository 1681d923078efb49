/*
 * Checks a top-level window's layout by walking its child windows and appending one readable line
 * per fault to a list. Checker measures against the client area of the display the window is on,
 * or display 0 when it is on none. It first compares the whole window with that room, then
 * recurses only into windows that hold controls. For each visible child it checks placement within
 * its parent, size against best size, rows of report lists, and scrolled panels that could have
 * been shown whole.
 */
#include "support/LayoutCheck.h"

#include <wx/anybutton.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// A list shows at least this many rows, or all it holds.
constexpr int MinListRows = 4;

// A size of 640 by 480 gives "640x480".
std::string LayoutSizeText(const wxSize& size)
{
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}

// A rect at 10,20 of 30 by 40 gives "10,20 30x40".
std::string LayoutRectText(const wxRect& rect)
{
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
           LayoutSizeText(rect.GetSize());
}

// Class name, then the label in quotes when there is one, then the id, so a fault names the
// control a maintainer must find.
std::string DescribeControl(const wxWindow& window)
{
    std::string text = wxString(window.GetClassInfo()->GetClassName()).ToStdString();
    const wxString label = window.GetLabel();
    if (!label.empty())
        text += " \"" + label.ToStdString() + "\"";
    return text + " (id " + std::to_string(window.GetId()) + ")";
}

// Controls whose best size is what they need to show their text and parts.
bool HasNeededSize(const wxWindow& window)
{
    // An empty static text or a multi-line entry has no best size that says what it needs, so
    // neither is size-checked.
    if (const auto* text = dynamic_cast<const wxStaticText*>(&window))
        return !text->GetLabel().empty();
    if (const auto* entry = dynamic_cast<const wxTextCtrl*>(&window))
        return !entry->IsMultiLine();
    return dynamic_cast<const wxAnyButton*>(&window) != nullptr ||
           dynamic_cast<const wxCheckBox*>(&window) != nullptr ||
           dynamic_cast<const wxRadioButton*>(&window) != nullptr ||
           dynamic_cast<const wxSpinCtrl*>(&window) != nullptr ||
           dynamic_cast<const wxSpinCtrlDouble*>(&window) != nullptr ||
           dynamic_cast<const wxChoice*>(&window) != nullptr ||
           dynamic_cast<const wxComboBox*>(&window) != nullptr ||
           dynamic_cast<const wxSlider*>(&window) != nullptr ||
           dynamic_cast<const wxStaticBitmap*>(&window) != nullptr;
}

// Windows whose children are ours to place: panels, boxes, books, plain
// windows and controls made of other controls. A list, a tree or a grid lays
// out its own parts.
bool HoldsControls(const wxWindow& window)
{
    // The panel test comes first, so a scrolling panel is still walked. Only the exact class
    // wxControl counts among controls, not its subclasses. Any non-control that does not scroll
    // counts as well.
    return dynamic_cast<const wxPanel*>(&window) != nullptr ||
           window.GetClassInfo() == wxCLASSINFO(wxControl) ||
           dynamic_cast<const wxStaticBox*>(&window) != nullptr ||
           dynamic_cast<const wxBookCtrlBase*>(&window) != nullptr ||
           (dynamic_cast<const wxControl*>(&window) == nullptr &&
            dynamic_cast<const wxScrollHelperBase*>(&window) == nullptr);
}

const wxScrollHelperBase* ScrolledArea(const wxWindow& window)
{
    // Only panels that scroll what we put on them; a tree or a list scrolls
    // its own rows.
    if (dynamic_cast<const wxPanel*>(&window) == nullptr)
        return nullptr;
    return dynamic_cast<const wxScrollHelperBase*>(&window);
}

class Checker {
public:
    Checker(const wxWindow& top, std::vector<std::string>& faults) : top_(top), faults_(faults)
    {
        // GetFromWindow answers wxNOT_FOUND when the window is on no display; display 0 is used
        // then. The client area leaves out what the desktop reserves.
        const int display = wxDisplay::GetFromWindow(&top);
        room_ = wxDisplay(display == wxNOT_FOUND ? 0 : static_cast<unsigned>(display))
                    .GetClientArea()
                    .GetSize();
    }

    void Run()
    {
        const wxSize size = top_.GetSize();
        // Either dimension larger than the room is a fault.
        if (size.x > room_.x || size.y > room_.y)
            faults_.push_back("the window is " + LayoutSizeText(size) +
                              ", larger than the display's " + LayoutSizeText(room_));
        Walk(top_);
    }

private:
    void Walk(const wxWindow& parent)
    {
        // Only a book's inactive pages are hidden, so hidden children are kept when the parent is
        // a book.
        const bool book = dynamic_cast<const wxBookCtrlBase*>(&parent) != nullptr;
        for (const wxWindow* child : parent.GetChildren()) {
            // A book's pages are all laid out, the one on top and the others.
            if (child->IsTopLevel() || (!book && !child->IsShown()))
                continue;
            // A book places its pages itself, so they are not checked against its client area.
            if (!book)
                CheckPlace(parent, *child);
            if (HasNeededSize(*child))
                CheckSize(*child);
            if (const auto* list = dynamic_cast<const wxListCtrl*>(child))
                CheckRows(*list);
            if (const wxScrollHelperBase* area = ScrolledArea(*child))
                CheckScrolledArea(*child, *area);
            // Lists, trees and grids are not descended into: their children are their own parts.
            if (HoldsControls(*child))
                Walk(*child);
        }
    }

    void CheckSize(const wxWindow& control)
    {
        const wxSize size = control.GetSize();
        const wxSize best = control.GetBestSize();
        // Too small in either dimension is a fault: 80x20 against a best of 90x20 gives "is 80x20,
        // needs 90x20".
        if (size.x < best.x || size.y < best.y)
            faults_.push_back(DescribeControl(control) + " is " + LayoutSizeText(size) +
                              ", needs " + LayoutSizeText(best));
    }

    void CheckPlace(const wxWindow& parent, const wxWindow& child)
    {
        wxRect rect = child.GetRect();
        // GetRect is relative to the visible part, so the view start is added. A view start of 0,3
        // in units of 10 pixels moves the rect 30 pixels down.
        if (const wxScrollHelperBase* area = ScrolledArea(parent)) {
            // Where the child lies in all that the area scrolls over.
            int unitX = 0, unitY = 0;
            area->GetScrollPixelsPerUnit(&unitX, &unitY);
            const wxPoint start = area->GetViewStart();
            rect.Offset(start.x * unitX, start.y * unitY);
            const wxSize all = parent.GetVirtualSize();
            const wxSize shown = parent.GetClientSize();
            if (!wxRect(all).Contains(rect))
                faults_.push_back(DescribeControl(child) + " at " + LayoutRectText(rect) +
                                  " lies outside all that its scrolled area holds, " +
                                  LayoutSizeText(all));
            else if ((rect.GetRight() >= shown.x && unitX == 0) ||
                     (rect.GetBottom() >= shown.y && unitY == 0))
                faults_.push_back(DescribeControl(child) + " at " + LayoutRectText(rect) +
                                  " lies where its area does not scroll to, past " +
                                  LayoutSizeText(shown));
            // The plain containment check below is for parents that do not scroll.
            return;
        }
        // A static box's children are placed in the whole box.
        const wxSize inside = dynamic_cast<const wxStaticBox*>(&parent) != nullptr
                                  ? parent.GetSize()
                                  : parent.GetClientSize();
        // The rect must lie wholly within 0,0 and the parent's inside size.
        if (!wxRect(inside).Contains(rect))
            faults_.push_back(DescribeControl(child) + " at " + LayoutRectText(rect) +
                              " lies outside its " + DescribeControl(parent) + ", " +
                              LayoutSizeText(inside));
    }

    void CheckRows(const wxListCtrl& list)
    {
        // Only report views that hold items are checked.
        if (!list.InReportView() || list.GetItemCount() == 0)
            return;
        // Ten items want 4 rows, and two items want 2.
        const int wanted = std::min(list.GetItemCount(), MinListRows);
        if (list.GetCountPerPage() < wanted)
            faults_.push_back(DescribeControl(list) + " shows " +
                              std::to_string(list.GetCountPerPage()) + " rows of " +
                              std::to_string(list.GetItemCount()));
    }

    // An area that scrolls although the display has room for all it holds.
    void CheckScrolledArea(const wxWindow& area, const wxScrollHelperBase&)
    {
        const wxSize all = area.GetVirtualSize();
        const wxSize shown = area.GetClientSize();
        const wxSize top = top_.GetSize();
        // Hidden extent per axis, 0 when it all shows. An area showing 300 of 500 pixels high
        // hides 200. A 600-high window could grow to 800 within a 900-high room, so that is a
        // fault.
        const int moreX = std::max(0, all.x - shown.x);
        const int moreY = std::max(0, all.y - shown.y);
        if ((moreX > 0 && top.x + moreX <= room_.x) || (moreY > 0 && top.y + moreY <= room_.y))
            faults_.push_back(DescribeControl(area) + " shows " + LayoutSizeText(shown) + " of " +
                              LayoutSizeText(all) + " although the display has room for it");
    }

    // Both references must outlive the Checker, which LayoutFaults keeps true by using a
    // temporary.
    const wxWindow& top_;
    std::vector<std::string>& faults_;
    // The client area size of the window's display, as measured once at construction.
    wxSize room_;
};

} // namespace

// Faults come in walking order, with the whole-window fault, if any, first.
std::vector<std::string> LayoutFaults(const wxWindow& top)
{
    std::vector<std::string> faults;
    Checker(top, faults).Run();
    return faults;
}
